#include "AppDataExtraction.h"
#include "ArtifactData.h"
#include "BackupDecryption.h"
#include "BackupFiles.h"
#include "BackupPhotoFiles.h"
#include "ConfinedFolder.h"
#include "ByteSizes.h"
#include "DeviceModel.h"
#include "FakeDevices.h"
#include "Files.h"
#include "LittleMemory.h"
#include "PlainBackup.h"
#include "Plist.h"
#include "PrivateTemp.h"
#include "SyntheticBackup.h"
#include "SystemWords.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "VisibleText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using State = DeviceModel::ArtifactState;
using StateMap = QMap<QString, State>;

const QString kPassword = QStringLiteral("s3cret pass");
const QString kNativeSuccess =
    QStringLiteral("Backup decrypted with your password. No device needed.");
const QString kDeviceSuccess =
    QStringLiteral("Backup decrypted. Messages, links and photos are now readable.");
const QString kWrongPassword = QStringLiteral("That password didn't work. Check it and try again.");
const QString kCouldNotDecrypt = QStringLiteral(
    "Couldn't decrypt. Check the password, or connect the phone unlocked and retry.");

template<typename T> bool waitFor(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, kTryLimitMs);
}

// What the private folder holds but the app's mark.
QStringList privateEntries()
{
    QStringList entries =
        QDir(privateTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.removeAll(QString::fromLatin1(kPrivateFolderMark));
    return entries;
}

// What the private folder and the one on disk hold, whichever a copy went to.
QStringList privateEntriesEverywhere()
{
    const QString disk = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QStringLiteral("/korvane/private");
    QStringList entries = privateEntries();
    for (const QString &name :
         QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        entries << QStringLiteral("disk/") + name;
    return entries;
}

int modeOf(const QString &path)
{
    struct stat st
    {
    };
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QByteArray readHead(const QString &path, qint64 length)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(length) : QByteArray();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Bytes that are no text and end in no padding of their own.
QByteArray pattern(int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = char(i * 7 + 100);
    return bytes;
}

QByteArray db(const QByteArray &sql)
{
    return PlainBackup::databaseBytes(sql);
}

// The contents every form of a test backup holds, with the decoys the lookups must ignore.
struct Content
{
    QString domain;
    QString relativePath;
    QByteArray bytes;
};

QList<Content> artifactContent()
{
    const QByteArray rows = db("CREATE TABLE message(text); INSERT INTO message VALUES ('hi');");
    const QByteArray noRows = db("CREATE TABLE call(x); CREATE TABLE other(y);");
    const QString home = QStringLiteral("HomeDomain");
    return {
        {home, "Library/SMS/sms.db", rows},
        // Same names elsewhere: another domain, another folder; and a log beside the decoy.
        {"AppDomain-com.example.decoy", "Library/SMS/sms.db", rows},
        {home, "Library/Other/sms.db-wal", "not this database's log"},
        {home, "Library/Other/CallHistory.storedata", rows},
        {home, "Library/CallHistoryDB/CallHistory.storedata", noRows},
        {home, "Library/AddressBook/AddressBook.sqlitedb", "this is not a database at all"},
        {"AppDomain-com.example.decoy", "Library/Voicemail/1.amr", "decoy"},
        {home, "Library/Voicemail/2.AMR", "recording"},
        {"SystemPreferencesDomain", "SystemConfiguration/com.apple.wifi.plist",
         Plist::toXml(QVariantMap{{"List", 1}})},
        {home, "Library/Preferences/Decoy/.GlobalPreferences.plist", "decoy"},
        // Above the size a state reads into memory: taken as holding data, unread.
        {home, "Library/Calendar/Calendar.sqlitedb", QByteArray(26'000'000, 'c')},
    };
}

// What the states of artifactContent() are, in every readable form.
StateMap expectedStates()
{
    StateMap states;
    for (const auto &artifact : DeviceModel::artifactCatalogue())
        states.insert(artifact.id, State::Absent);
    states.insert(QStringLiteral("sms"), State::HasData);
    states.insert(QStringLiteral("calls"), State::Empty);
    states.insert(QStringLiteral("contacts"), State::Failed);
    states.insert(QStringLiteral("voicemailAudio"), State::HasData);
    states.insert(QStringLiteral("wifi"), State::HasData);
    states.insert(QStringLiteral("calendar"), State::HasData);
    return states;
}

StateMap allStates(State state)
{
    StateMap states;
    for (const auto &artifact : DeviceModel::artifactCatalogue())
        states.insert(artifact.id, state);
    return states;
}

QString describe(const StateMap &states)
{
    QStringList parts;
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        parts << it.key() + u'=' + DeviceModel::toRaw(it.value());
    return parts.join(u' ');
}

QStringList messages;
void collectMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages.append(message);
}

} // namespace

class TestBackupDecryption : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearPrivateTempFolder(); }

    void nativeDecryption()
    {
        TempHome home;
        FakeDevices fake(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        SyntheticBackup backup(kPassword);
        const QByteArray sms = db("CREATE TABLE message(text); INSERT INTO message VALUES ('x');");
        // Stored in another folder than usual: found by its name in its domain, with the log
        // that lies beside it, not the one beside a database of the same name elsewhere.
        backup.addFile({"HomeDomain", "Library/SMS2/sms.db", sms});
        backup.addFile({"HomeDomain", "Library/SMS2/sms.db-wal", "its own log"});
        backup.addFile({"HomeDomain", "Library/Elsewhere/sms.db-shm", "another's index"});
        backup.addFile({"HomeDomain", "Library/Safari/History.db", sms});
        backup.addFile({"CameraRollDomain", "Media/DCIM/IMG_1.HEIC", "photo"});
        QVERIFY(backup.write(folder));

        DeviceModel model;
        model.setToolFolders({fake.folder()});
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(model.currentEncrypted());
        // Opened, its file list is still encrypted: the report has no domain yet.
        QVERIFY(model.report().endsWith(QStringLiteral("## Contents by domain\n")));
        fake.clearCalls();
        const auto done = model.decrypt(kPassword);
        QVERIFY(model.isDecrypting());
        QVERIFY(waitFor(done));
        QCOMPARE(model.status(), kNativeSuccess);
        QVERIFY(!model.isDecrypting());
        QVERIFY(model.progress().isEmpty());
        QVERIFY(!model.decryptError());
        QCOMPARE(model.nativeFolder(), folder);
        QCOMPARE(model.nativeDBs().keys(), (QStringList{"safari", "sms"}));
        const QString copy = model.nativeDBs().value(QStringLiteral("sms"));
        QVERIFY(isInPrivateTempFolder(copy));
        QVERIFY(QFileInfo(copy).fileName().startsWith(QLatin1String("vx_sms_")));
        QCOMPARE(modeOf(copy), 0600);
        QCOMPARE(readAll(copy), sms);
        QCOMPARE(readAll(copy + QStringLiteral("-wal")), QByteArray("its own log"));
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("-shm")));
        QVERIFY(isInPrivateTempFolder(*model.nativeManifestDB()));
        QCOMPARE(model.smsDB(), copy);
        QCOMPARE(model.domains().size(), 2);
        QCOMPARE(model.domains().first().domain, QStringLiteral("HomeDomain"));
        QCOMPARE(model.domains().first().files, 4);
        // The report is built again with what the decryption made readable.
        QVERIFY2(model.report().endsWith(QStringLiteral(
                     "## Contents by domain\n- HomeDomain: 4 files\n- CameraRollDomain: 1 file")),
                 qPrintable(model.report()));
        QVERIFY(fake.calls().isEmpty()); // no device was asked
        // The states follow without being awaited.
        QTRY_COMPARE_WITH_TIMEOUT(model.artifactStates().value(QStringLiteral("safari")),
                                  State::HasData, kTryLimitMs);
        // Only by its own path: the Messages database lies elsewhere here.
        QCOMPARE(model.artifactStates().value(QStringLiteral("sms")), State::Absent);

        // Closing leaves nothing decrypted behind. The row tests of the states work on copies
        // of their own, each removed as its test ends, so the folder is read once every
        // refresh the decryption started has ended.
        QVERIFY(waitFor(model.refreshArtifactStates()));
        model.closeBackup();
        QCOMPARE(privateEntries(), QStringList());
    }

    void wrongPasswordSaysSoAtOnceAndWritesNothing()
    {
        TempHome home;
        FakeDevices fake(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        SyntheticBackup backup(kPassword);
        backup.addFile({"HomeDomain", "Library/SMS/sms.db", "x"});
        QVERIFY(backup.write(folder));
        DeviceModel model;
        model.setToolFolders({fake.folder()});
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        fake.clearCalls();
        QVERIFY(waitFor(model.decrypt(QStringLiteral("not it"))));
        QCOMPARE(model.status(), kWrongPassword);
        QCOMPARE(model.decryptError(), kWrongPassword);
        QVERIFY(!model.isDecrypting());
        QVERIFY(!model.nativeManifestDB());
        QVERIFY(fake.calls().isEmpty());
        QCOMPARE(privateEntries(), QStringList());
        QVERIFY(!QFileInfo::exists(BackupDecryption::unpackedFolderBeside(folder)));
    }

    void nothingHappensWithoutBackupOrPassword()
    {
        TempHome home;
        DeviceModel model;
        QSignalSpy statusChanges(&model, &DeviceModel::statusChanged);
        QVERIFY(waitFor(model.decrypt(kPassword)));
        model.setBackupPath(home.path());
        QVERIFY(waitFor(model.decrypt(QString())));
        QCOMPARE(statusChanges.size(), 0);
        QVERIFY(!model.isDecrypting());
    }

    void cancelStopsTheKeyDerivation()
    {
        TempHome home;
        FakeDevices fake(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        SyntheticBackup backup(kPassword);
        backup.addFile({"HomeDomain", "Library/SMS/sms.db", "x"});
        QVERIFY(backup.write(folder));
        QVERIFY(SyntheticBackup::slowDown(folder));
        DeviceModel model;
        model.setToolFolders({fake.folder()});
        model.setBackupPath(folder);
        const auto done = model.decrypt(kPassword);
        model.cancelDecrypt();
        QVERIFY(waitFor(done));
        QCOMPARE(model.status(), QStringLiteral("Decryption cancelled."));
        QVERIFY(!model.isDecrypting());
        QVERIFY(!model.decryptError());
        QVERIFY(!model.nativeManifestDB());
        QVERIFY(fake.calls().isEmpty());
        QCOMPARE(privateEntries(), QStringList());
    }

    // A stored database far longer than its record (a hole of 32 GiB after its blocks) is
    // refused unread: the run ends, saying which database and why, the others are decrypted,
    // and a second decryption starts and ends the same way.
    void aDatabaseFarLongerThanItsRecordIsNamedAndTheRunEnds()
    {
        TempHome home;
        FakeDevices fake(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        SyntheticBackup backup(kPassword);
        const QByteArray sms = db("CREATE TABLE message(text); INSERT INTO message VALUES ('x');");
        const QString smsID = backup.addFile({"HomeDomain", "Library/SMS/sms.db", sms});
        backup.addFile({"HomeDomain", "Library/Safari/History.db", sms});
        QVERIFY(backup.write(folder));
        QVERIFY(QFile::resize(folder + u'/' + smsID.left(2) + u'/' + smsID, qint64(32) << 30));

        DeviceModel model;
        model.setToolFolders({fake.folder()});
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        const QString expected =
            kNativeSuccess + QStringLiteral(" Messages (sms.db) was not decrypted: changed after "
                                            "the backup: its stored file is %1, %2 longer than "
                                            "the %3 its record gives.")
                                 .arg(formatBytes(qint64(32) << 30),
                                      formatBytes((qint64(32) << 30) - sms.size()),
                                      formatBytes(sms.size()));
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(waitFor(model.decrypt(kPassword)));
            QCOMPARE(model.status(), expected);
            QVERIFY(!model.isDecrypting());
            QCOMPARE(model.nativeDBs().keys(), QStringList{QStringLiteral("safari")});
            QCOMPARE(model.notDecryptedValue().size(), 1);
            QVERIFY(expected.endsWith(model.notDecryptedValue().constFirst()));
        }
        model.closeBackup();
        QCOMPARE(privateEntries(), QStringList());
    }

    // A file list that decrypts to no whole database (cut in half at a block boundary, cut by
    // a few bytes, empty, missing) is said to be damaged, with the password right: no phone is
    // tried and nothing is left in the private folder.
    void aDamagedFileListIsSaidWithoutAPhone_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut in half at a block boundary") << "half";
        QTest::newRow("cut by 5 bytes") << "five";
        QTest::newRow("empty") << "empty";
        QTest::newRow("missing") << "missing";
    }

    void aDamagedFileListIsSaidWithoutAPhone()
    {
        QFETCH(QString, damage);
        TempHome home;
        FakeDevices fake(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        SyntheticBackup backup(kPassword);
        // Enough rows that the list spans many pages of its database.
        for (int i = 0; i < 400; ++i)
            backup.addFile({"HomeDomain", QStringLiteral("Library/Notes/%1.txt").arg(i), "note"});
        QVERIFY(backup.write(folder));
        const QString list = folder + QStringLiteral("/Manifest.db");
        const qint64 size = QFileInfo(list).size();
        if (damage == u"half")
            QVERIFY(QFile::resize(list, size / 2 / 16 * 16));
        else if (damage == u"five")
            QVERIFY(QFile::resize(list, size - 5));
        else if (damage == u"empty")
            QVERIFY(QFile::resize(list, 0));
        else
            QVERIFY(QFile::remove(list));

        DeviceModel model;
        model.setToolFolders({fake.folder()});
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        fake.clearCalls();
        QVERIFY(waitFor(model.decrypt(kPassword)));
        const QString damaged =
            QStringLiteral("Couldn't decrypt: the password is right, but the backup's file list "
                           "(Manifest.db) is damaged or missing, so its files can't be found.");
        QCOMPARE(model.status(), damaged);
        QCOMPARE(model.decryptError(), damaged);
        QVERIFY(!model.nativeManifestDB());
        QVERIFY(fake.calls().isEmpty());
        QCOMPARE(privateEntries(), QStringList());
        // The wrong password is still told as such, damaged list or not.
        QVERIFY(waitFor(model.decrypt(QStringLiteral("not it"))));
        QCOMPARE(model.status(), kWrongPassword);
    }

    // A database the backup holds but that could not be decrypted (its class key is not in the
    // keybag) is named in the status, in the model's list the card shows instead of
    // "readable", and by the view that would have read it, not as a backup without it.
    void aDatabaseNotDecryptedIsNamedWhereverItWouldBeRead()
    {
        TempHome home;
        FakeDevices fake(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        SyntheticBackup backup(kPassword);
        const QByteArray sms = db("CREATE TABLE message(text); INSERT INTO message VALUES ('x');");
        backup.addFile({"HomeDomain", "Library/SMS/sms.db", sms, 7});
        backup.addFile({"HomeDomain", "Library/Safari/History.db", sms});
        backup.classes.removeAll(7u);
        QVERIFY(backup.write(folder));

        DeviceModel model;
        model.setToolFolders({fake.folder()});
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(waitFor(model.decrypt(kPassword)));
        const QString named = QStringLiteral("Messages (sms.db) was not decrypted: the backup's "
                                             "keybag holds no key of its protection class 7.");
        QCOMPARE(model.status(), kNativeSuccess + u' ' + named);
        QCOMPARE(model.nativeDBs().keys(), QStringList{QStringLiteral("safari")});
        QCOMPARE(model.notDecryptedValue(), QStringList{named});
        const QFuture<SQLResult> messages = model.messages(10);
        QVERIFY(waitFor(messages));
        QCOMPARE(messages.result().error, named);
        QVERIFY(fake.calls().isEmpty());
        model.closeBackup();
        QVERIFY(model.notDecryptedValue().isEmpty());
        QCOMPARE(privateEntries(), QStringList());
    }

    // A database the record says is large is decrypted piece by piece into its copy: it is
    // written whole with memory bounded far below its size (here where the process may not
    // grow by more than 64 MiB, for a record of 100 MiB), and "Extract all" writes it the same
    // way.
    void aLargeDatabaseDecryptsInLittleMemory()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        SyntheticBackup backup(kPassword);
        const qint64 large = qint64(100) << 20;
        const QByteArray head(4096, 's');
        const QString smsID =
            backup.addFile({"HomeDomain", "Library/SMS/sms.db", head, 3, 0, 0, true, large});
        QVERIFY(backup.write(folder));
        QVERIFY(QFile::resize(folder + u'/' + smsID.left(2) + u'/' + smsID, large + 16));
        const QString dest = home.file(QStringLiteral("Extracted/Home"));
        QVERIFY(succeedsWithLittleMemory(
            [&] {
                BackupCrypto::CancelFlag cancel{false};
                const auto result = BackupDecryption::decryptNatively(folder, kPassword, cancel);
                const QString copy = result.copies.value(QStringLiteral("sms"));
                bool whole = !result.outOfMemory && result.notDecrypted.isEmpty() &&
                             QFileInfo(copy).size() == large && readHead(copy, head.size()) == head;
                if (whole) {
                    const AppDataExtraction::Tally tally = AppDataExtraction::fromNative(
                        result.opened->manifestDB, folder, result.opened->keybag,
                        QStringLiteral("HomeDomain"), dest);
                    whole = tally.copied == 1 && tally.notDecrypted == 0 &&
                            QFileInfo(dest + QStringLiteral("/Library/SMS/sms.db")).size() == large;
                }
                BackupDecryption::removeNativeCopies(result);
                return whole && privateEntriesEverywhere().isEmpty();
            },
            64 * 1024 * 1024));
        QCOMPARE(privateEntriesEverywhere(), QStringList());
    }

    // What was decrypted from a backup belongs to it: opening another one removes its file
    // list, its databases and the copies made of its files, and coming back and decrypting
    // again makes one set, not a second.
    void decryptedCopiesGoWhenAnotherBackupOpens()
    {
        TempHome home;
        FakeDevices fake(home);
        const QString first = home.file(QStringLiteral("Backup/00008110-AAAA"));
        const QString second = home.file(QStringLiteral("Backup/00008110-BBBB"));
        SyntheticBackup backup(kPassword);
        const QByteArray sms = db("CREATE TABLE message(text); INSERT INTO message VALUES ('x');");
        backup.addFile({"HomeDomain", "Library/SMS/sms.db", sms});
        backup.addFile({"HomeDomain", "Library/SMS/sms.db-wal", "its log"});
        backup.addFile({"HomeDomain", "Library/Notes/notes.db", sms});
        QVERIFY(backup.write(first));
        QVERIFY(SyntheticBackup(kPassword, 2).write(second));
        DeviceModel model;
        model.setToolFolders({fake.folder()});
        QStringList afterFirst;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(first))));
            QVERIFY(waitFor(model.decrypt(kPassword)));
            QCOMPARE(model.status(), kNativeSuccess);
            const QFuture<std::optional<QString>> asked = model.nativeFile(
                QStringLiteral("HomeDomain"), QStringLiteral("Library/Notes/notes.db"));
            QVERIFY(waitFor(asked));
            const std::optional<QString> onDemand = asked.result();
            QVERIFY(onDemand && QFileInfo::exists(*onDemand));
            // What the states' row tests copy for themselves lasts only while they run.
            QVERIFY(waitFor(model.refreshArtifactStates()));
            const QStringList made = privateEntriesEverywhere();
            // The file list's folder, the database with its log, the copy made on demand.
            QVERIFY2(made.size() == 4, qPrintable(made.join(QStringLiteral(", "))));
            if (round == 0)
                afterFirst = made;
            QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(second))));
            QTRY_COMPARE_WITH_TIMEOUT(privateEntriesEverywhere(), QStringList(), kTryLimitMs);
        }
        QCOMPARE(afterFirst.size(), 4);
    }

    // "Extract all" counts a file it could not decrypt, and names it with why; the files that
    // did decrypt are extracted, and a stop between files says how far it got.
    void extractionNamesAFileItCouldNotDecrypt()
    {
        TempHome home;
        FakeDevices fake(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        const QString domain = QStringLiteral("AppDomain-com.example.notes");
        SyntheticBackup backup(kPassword);
        backup.addFile({domain, "Documents/a.txt", "first"});
        const QString broken = backup.addFile({domain, "Documents/b.db", "second"});
        backup.addFile({domain, "Documents/c.txt", "third"});
        QVERIFY(backup.write(folder));
        QVERIFY(QFile::resize(folder + u'/' + broken.left(2) + u'/' + broken, qint64(1) << 30));
        DeviceModel model;
        model.setToolFolders({fake.folder()});
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(waitFor(model.decrypt(kPassword)));
        const QString dest = home.file(QStringLiteral("Extracted/Notes"));
        QVERIFY(waitFor(model.extractAppData(domain, dest)));
        QCOMPARE(model.status(),
                 QStringLiteral("Extracted 2 files from %1 to %2 · 1 file could not be decrypted "
                                "(Documents/b.db: changed after the backup: its stored file is %3, "
                                "%4 longer than the %5 its record gives)")
                     .arg(domain, dest, formatBytes(qint64(1) << 30),
                          formatBytes((qint64(1) << 30) - 6), formatBytes(6)));
        QCOMPARE(readAll(dest + QStringLiteral("/Documents/a.txt")), QByteArray("first"));
        QCOMPARE(readAll(dest + QStringLiteral("/Documents/c.txt")), QByteArray("third"));
        QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/Documents/b.db")));

        // Stopped before its first file: nothing copied, and said so.
        AppDataExtraction::StopFlag stop{true};
        const AppDataExtraction::Tally tally =
            AppDataExtraction::fromNative(*model.nativeManifestDB(), folder, *model.nativeKeybag(),
                                          domain, home.file(QStringLiteral("Stopped")), &stop);
        QVERIFY(tally.stopped);
        QCOMPARE(tally.copied, 0);
        QVERIFY(AppDataExtraction::statusText(tally, domain, home.file("Stopped"))
                    .startsWith(QStringLiteral("Stopped after extracting 0 files")));

        // A file the folder can't take (here the process may write no more than 4 bytes of a
        // file, as a full disk would refuse it) is named with the system's reason, nothing of it
        // is left, and a decoy beside it is untouched.
        {
            const QString limited = home.file(QStringLiteral("Limited"));
            QVERIFY(QDir().mkpath(limited));
            QVERIFY(writeBytes(limited + QStringLiteral("/decoy.txt"), "decoy"));
            struct rlimit was
            {
            };
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &was), 0);
            const auto previousSignal = ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = was;
            small.rlim_cur = 4;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            const AppDataExtraction::Tally full = AppDataExtraction::fromNative(
                *model.nativeManifestDB(), folder, *model.nativeKeybag(), domain, limited, nullptr);
            ::setrlimit(RLIMIT_FSIZE, &was);
            ::signal(SIGXFSZ, previousSignal);
            const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
            QCOMPARE(full.copied, 0);
            QCOMPARE(full.failed, 2);
            QCOMPARE(full.failedNames,
                     (QStringList{QStringLiteral("Documents/a.txt: ") + tooLarge,
                                  QStringLiteral("Documents/c.txt: ") + tooLarge}));
            QVERIFY(AppDataExtraction::statusText(full, domain, limited)
                        .contains(QStringLiteral(" · 2 files could not be written "
                                                 "(Documents/a.txt: %1; Documents/c.txt: %1)")
                                      .arg(tooLarge)));
            QCOMPARE(QDir(limited + QStringLiteral("/Documents"))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
            QCOMPARE(readAll(limited + QStringLiteral("/decoy.txt")), QByteArray("decoy"));
        }

        // A stop heard inside a file's copy leaves nothing of it, and is no failed write.
        {
            const QString plainDest = home.file(QStringLiteral("PlainStopped"));
            ConfinedFolder out(plainDest);
            QVERIFY(out.ok());
            QFile source(folder + QStringLiteral("/Manifest.plist"));
            QVERIFY(source.open(QIODevice::ReadOnly));
            const std::atomic<bool> halt{true};
            QCOMPARE(out.copyFrom({QStringLiteral("copy.plist")}, source.handle(), &halt),
                     ConfinedFolder::Outcome::Failed);
            QCOMPARE(out.error(), QStringLiteral("stopped"));
            QCOMPARE(
                QDir(plainDest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList());
        }
    }

    // Real-shaped records over files stored as the phone pads them: the bytes each road gives
    // (in memory, a private copy, "Extract all", a photo save) are the file's own, held against an
    // independent decryption of the stored file cut to the record's size where that is
    // smaller; a file that can't be given is left out and named with why, never its padding.
    void everyRoadGivesTheFilesOwnBytes()
    {
        TempHome home;
        FakeDevices fake(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        const QString domain = QStringLiteral("HomeDomain");
        SyntheticBackup backup(kPassword);
        struct Row
        {
            QString path;
            int length;
            std::optional<qint64> size; // none: the record has no "Size"
            quint32 protectionClass = 3;
            QString why; // refused with this reason; empty: given
        };
        const QList<Row> rows = {
            {"Library/a-size-0.txt", 20, 0, 3, {}},
            {"Library/b-no-size.txt", 32, std::nullopt, 3, {}},
            {"Library/c-plus-16.txt", 20, 36, 3, {}},
            {"Library/d-plus-16-whole.txt", 16, 32, 3, {}},
            {"Library/e-shorter-stored.txt", 20, 40, 3, {}},
            {"Library/f-longer-by-1.txt", 40, 47, 3, {}},
            {"Library/g-longer-by-17.txt", 40, 31, 3, {}},
            {"Library/h-longer-by-33.txt", 40, 15, 3,
             "changed after the backup: its stored file is 48 bytes, 33 bytes longer than the 15 "
             "bytes its record gives"},
            {"Library/i-class-not-in-keybag.txt", 20, 20, 7,
             "the backup's keybag holds no key of its protection class 7"},
            {"Library/j-as-recorded.txt", 5000, 5000, 3, {}},
            {"Library/l-size-stored-plus-16.txt", 20, 48, 3, {}},
            {"Library/m-exactly-one-block.txt", 16, 16, 3, {}},
            {"Library/n-empty.txt", 0, 0, 3, {}},
            // A name longer than a file name may be: its private copy's name is cut to fit.
            {QStringLiteral("Library/k-") + QString(290, u'n') + QStringLiteral(".txt"),
             64,
             64,
             3,
             {}},
        };
        QMap<QString, QString> ids;
        for (const Row &row : rows) {
            SyntheticBackup::File file{domain, row.path, pattern(row.length), row.protectionClass};
            file.recordedSize = row.size;
            file.sizeInRecord = row.size.has_value();
            ids.insert(row.path, backup.addFile(file));
        }
        backup.classes.removeAll(7u);
        QVERIFY(backup.write(folder));

        DeviceModel model;
        model.setToolFolders({fake.folder()});
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(waitFor(model.decrypt(kPassword)));
        QCOMPARE(model.status(), kNativeSuccess);

        const QString parent = home.file(QStringLiteral("Extracted"));
        QVERIFY(QDir().mkpath(parent));
        const QString decoy = parent + QStringLiteral("/decoy.txt");
        QVERIFY(writeBytes(decoy, "decoy"));
        const QString dest = parent + QStringLiteral("/Home");
        QVERIFY(waitFor(model.extractAppData(domain, dest)));

        QStringList named;
        QStringList leftOut;
        QList<DeviceModel::BackupPhoto> photos;
        QMap<QString, QByteArray> savedBytes; // by the name as listed
        int given = 0;
        int unwritten = 0;
        for (const Row &row : rows) {
            const QString id = ids.value(row.path);
            const QByteArray stored = readAll(folder + u'/' + id.left(2) + u'/' + id);
            std::optional<QByteArray> expected;
            if (row.why.isEmpty()) {
                const auto independent = SyntheticBackup::decryptPadded(backup.fileKey(id), stored);
                QVERIFY2(independent.has_value(), qPrintable(row.path));
                expected = *independent;
                if (row.size && *row.size >= 1 && *row.size < expected->size())
                    expected->truncate(*row.size);
                ++given;
            } else {
                named << row.path + QStringLiteral(": ") + row.why;
                leftOut << BackupFiles::fileName(row.path) + QStringLiteral(" (") + row.why + u')';
            }
            DeviceModel::BackupPhoto photo;
            photo.id = id;
            photo.name = BackupFiles::fileName(row.path);
            photo.domain = domain;
            photo.relativePath = row.path;
            photos.append(photo);
            if (expected)
                savedBytes.insert(photo.name, *expected);

            QString why;
            const auto inMemory = BackupFiles::decryptStored(folder, id, backup.record(id),
                                                             *model.nativeKeybag(), &why);
            QCOMPARE(inMemory, expected);
            QCOMPARE(why, row.why);
            // A viewer's read is bounded by the file's own content: at its size it is given, a
            // byte below it is refused with both sizes.
            if (expected && expected->size() > 0) {
                QCOMPARE(BackupFiles::decryptStored(folder, id, backup.record(id),
                                                    *model.nativeKeybag(), nullptr,
                                                    expected->size()),
                         expected);
                QString capped;
                QVERIFY(!BackupFiles::decryptStored(folder, id, backup.record(id),
                                                    *model.nativeKeybag(), &capped,
                                                    expected->size() - 1));
                QCOMPARE(capped,
                         QStringLiteral("it is %1, more than the %2 read into memory at "
                                        "once")
                             .arg(ByteSizes::apart(expected->size(), expected->size() - 1).first,
                                  ByteSizes::apart(expected->size(), expected->size() - 1).second));
            }

            const QFuture<std::optional<QString>> asked = model.nativeFile(domain, row.path);
            QVERIFY(waitFor(asked));
            const std::optional<QString> copy = asked.result();
            QCOMPARE(copy.has_value(), expected.has_value());
            if (copy) {
                QCOMPARE(readAll(*copy), *expected);
                // Its name, and a companion's behind it, fit a file name, its kind kept.
                const QString copyName = QFileInfo(*copy).fileName();
                QVERIFY2(copyName.toUtf8().size() <= 251, qPrintable(copyName));
                QVERIFY(copyName.endsWith(QFileInfo(row.path).suffix()));
            }

            // A name no folder can hold is not written by "Extract all", and said.
            const bool nameFits = BackupFiles::fileName(row.path).toUtf8().size() <= 255;
            if (expected && !nameFits) {
                --given;
                ++unwritten;
                continue;
            }
            const QString extracted = dest + u'/' + row.path;
            QCOMPARE(QFileInfo::exists(extracted), expected.has_value());
            if (expected)
                QCOMPARE(readAll(extracted), *expected);
        }
        named.sort();
        QCOMPARE(unwritten, 1);
        // The file no folder can hold is named with the system's reason.
        const QString unwritable = shownLabel(rows.last().path, kShownInSentence) +
                                   QStringLiteral(": ") +
                                   QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
        QCOMPARE(model.status(),
                 QStringLiteral("Extracted %1 files from %2 to %3 · 1 file could not be written "
                                "(%6) · %4 files could not be decrypted (%5)")
                     .arg(QString::number(given), domain, dest, QString::number(named.size()),
                          named.join(QStringLiteral("; ")), unwritable));

        // A photo save writes each file's own bytes into the user's folder, piece by piece, its
        // name cut to fit a file name; every record is counted and each left out is named.
        const QString saved = parent + QStringLiteral("/Saved");
        QVERIFY(QDir().mkpath(saved));
        QVERIFY(waitFor(model.savePhotos(photos, saved)));
        QCOMPARE(model.status(),
                 QStringLiteral("Saved %1 of %2 photos to %3; %4 left out: %5")
                     .arg(QString::number(savedBytes.size()), QString::number(rows.size()), saved,
                          QString::number(leftOut.size()), leftOut.join(QStringLiteral(", "))));
        const QStringList savedNames = QDir(saved).entryList(QDir::Files);
        QCOMPARE(savedNames.size(), savedBytes.size());
        for (auto it = savedBytes.cbegin(); it != savedBytes.cend(); ++it) {
            const QString name =
                it.key().toUtf8().size() <= 255
                    ? it.key()
                    : *std::find_if(savedNames.cbegin(), savedNames.cend(), [](const QString &n) {
                          return n.startsWith(QStringLiteral("k-nnn"));
                      });
            QVERIFY2(name.toUtf8().size() <= 255 && name.endsWith(QStringLiteral(".txt")),
                     qPrintable(name));
            QCOMPARE(readAll(saved + u'/' + name), it.value());
        }

        // A write that fails partway (here the process may write no more than 100 bytes of a
        // file) names its reason, and nothing of the file is left.
        {
            const QString limited = parent + QStringLiteral("/Limited");
            QVERIFY(QDir().mkpath(limited));
            struct rlimit was
            {
            };
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &was), 0);
            const auto previousSignal = ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = was;
            small.rlim_cur = 100;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            const auto big = std::find_if(photos.cbegin(), photos.cend(), [](const auto &p) {
                return p.name == QStringLiteral("j-as-recorded.txt");
            });
            QString why;
            const bool written =
                BackupPhotoFiles::saveCopy(model.backupSources(), *big, limited, nullptr, &why);
            ::setrlimit(RLIMIT_FSIZE, &was);
            ::signal(SIGXFSZ, previousSignal);
            QVERIFY(!written);
            QCOMPARE(why, QStringLiteral("file too large"));
            QCOMPARE(QDir(limited).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList());
        }

        QCOMPARE(readAll(decoy), QByteArray("decoy"));
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"decoy.txt", "Home", "Limited", "Saved"}));
        model.closeBackup();
    }

    void deviceRoad_data()
    {
        QTest::addColumn<QStringList>("script"); // empty: the tool is not installed
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("unpacked");

        QTest::newRow("unpacked") << QStringList{"Starting unback",
                                                 "@password",
                                                 "@sqlite HomeDomain/Library/SMS/sms.db",
                                                 "@file MediaDomain/a/b.jpg",
                                                 "@file MediaDomain/c.jpg",
                                                 "@password"}
                                  << kDeviceSuccess << true;
        QTest::newRow("failure naming the password")
            << QStringList{"@password", "ERROR: Backup is encrypted, wrong PASSWORD?", "@exit 1"}
            << kWrongPassword << false;
        QTest::newRow("failure naming decryption")
            << QStringList{"Could not Decrypt the backup", "@exit 2"} << kWrongPassword << false;
        QTest::newRow("failure part-way, a database already unpacked")
            << QStringList{"@sqlite HomeDomain/Library/SMS/sms.db", "ERROR: Device disconnected",
                           "@exit 255"}
            << kCouldNotDecrypt << false;
        QTest::newRow("other failure")
            << QStringList{"ERROR: No device found.", "@exit 255"} << kCouldNotDecrypt << false;
        QTest::newRow("success without an unpacked folder")
            << QStringList{"done"} << kCouldNotDecrypt << false;
        QTest::newRow("tool not installed") << QStringList() << kCouldNotDecrypt << false;
    }

    // A backup the native road can't open (no keybag) goes to the connected device.
    void deviceRoad()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, status);
        QFETCH(bool, unpacked);
        TempHome home;
        FakeDevices fake(home);
        const QString parent = home.file(QStringLiteral("Backup"));
        const QString folder = parent + QStringLiteral("/00008110-AAAA");
        QVERIFY(PlainBackup().write(folder));
        const QMap<QString, QString> backupBefore = treeState(parent);
        if (!script.isEmpty())
            home.write(QStringLiteral("fakedevice/unback"), script.join(u'\n').toUtf8() + '\n');

        DeviceModel model;
        model.setToolFolders(
            {script.isEmpty() ? home.mkdir(QStringLiteral("no-tools")) : fake.folder()});
        model.setBackupPath(folder);
        QStringList shown;
        connect(&model, &DeviceModel::progressChanged, this,
                [&] { shown.append(model.progress()); });
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.*=true"));
        messages.clear();
        const auto previous = qInstallMessageHandler(collectMessage);
        const auto done = model.decrypt(kPassword);
        const bool finished = waitFor(done);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(finished);

        QCOMPARE(model.status(), status);
        QVERIFY(!model.isDecrypting());
        QVERIFY(model.progress().isEmpty());
        QVERIFY(shown.contains(QStringLiteral("Trying with the connected device\u2026")));
        // The password is never shown nor logged; the lines that held it are shown masked.
        for (const QString &text : shown + messages)
            QVERIFY2(!text.contains(kPassword), qPrintable(text));
        // Only the newest line waiting is shown: here the password's line is the last one.
        if (script.endsWith(QStringLiteral("@password")))
            QVERIFY(shown.contains(QStringLiteral(
                "Backup password from the environment: \u2022\u2022\u2022\u2022 (ok)")));
        // The tool unpacks in a staging folder of the private one: beside the backup nothing
        // is written, and the backup itself is unchanged.
        QCOMPARE(treeDifferences(backupBefore, treeState(parent)), QStringList());
        QString staging;
        if (!script.isEmpty()) {
            // By argument list, the password only in the environment.
            const QStringList call = fake.calls().value(0);
            QCOMPARE(call.mid(0, 4),
                     (QStringList{"idevicebackup2", "-s", "00008110-AAAA", "unback"}));
            staging = call.value(4);
            QVERIFY2(isInPrivateTempFolder(staging), qPrintable(staging));
        }
        if (unpacked) {
            QCOMPARE(model.decryptedPath(), staging + QStringLiteral("/_unback_"));
            // Its link to the backup went as soon as the tool had ended.
            QCOMPARE(
                QDir(staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                QStringList{QStringLiteral("_unback_")});
            QVERIFY(!model.decryptError());
            QCOMPARE(model.domains().size(), 2);
            QCOMPARE(model.domains().first().domain, QStringLiteral("MediaDomain"));
            QVERIFY(!model.nativeManifestDB());
            QTRY_COMPARE_WITH_TIMEOUT(model.artifactStates().value(QStringLiteral("sms")),
                                      State::HasData, kTryLimitMs);
            // What the device unpacked for this session goes with the backup.
            model.closeBackup();
            QVERIFY(!QFileInfo::exists(staging));
            QCOMPARE(
                model.status(),
                QStringLiteral("Cleared 1 extracted file and closed the backup. ") +
                    onThisSystem(QStringLiteral("Nothing gathered remains on this Mac."),
                                 QStringLiteral("Nothing gathered remains on this computer.")));
        } else {
            QCOMPARE(model.decryptError(), status);
            QVERIFY(!model.decryptedPath());
        }
        // Whatever the end, nothing decrypted stays behind (removed off the GUI thread).
        QTRY_COMPARE_WITH_TIMEOUT(privateEntriesEverywhere(), QStringList(), kTryLimitMs);
        QCOMPARE(treeDifferences(backupBefore, treeState(parent)), QStringList());
    }

    void cancelStopsTheDeviceRun()
    {
        TempHome home;
        FakeDevices fake(home);
        const QString parent = home.file(QStringLiteral("Backup"));
        const QString folder = parent + QStringLiteral("/00008110-AAAA");
        QVERIFY(PlainBackup().write(folder));
        home.write(QStringLiteral("fakedevice/unback"),
                   "@file HomeDomain/Library/SMS/sms.db\nunpacking\n@wait\n");
        DeviceModel model;
        model.setToolFolders({fake.folder()});
        model.setBackupPath(folder);
        const auto done = model.decrypt(kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(model.progress(), QStringLiteral("unpacking"), kTryLimitMs);
        model.cancelDecrypt();
        QVERIFY(waitFor(done));
        QCOMPARE(model.status(), QStringLiteral("Decryption cancelled."));
        QVERIFY(!model.decryptedPath());
        // The half-unpacked folder this run made is taken away; beside the backup nothing was
        // ever written.
        QTRY_COMPARE_WITH_TIMEOUT(privateEntriesEverywhere(), QStringList(), kTryLimitMs);
        QCOMPARE(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("00008110-AAAA")});
    }

    void maskedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("masked");
        const QString bullets = QStringLiteral("\u2022\u2022\u2022\u2022");
        QTest::newRow("every occurrence")
            << "pw=" + kPassword + " again " + kPassword << "pw=" + bullets + " again " + bullets;
        QTest::newRow("cut after masking")
            << kPassword + QString(200, u'x') << bullets + QString(116, u'x');
        QTest::newRow("untouched") << "Receiving files"
                                   << "Receiving files";
    }

    void maskedLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, masked);
        QCOMPARE(BackupDecryption::maskedLine(line, kPassword), masked);
    }

    void catalogue()
    {
        const auto &catalogue = DeviceModel::artifactCatalogue();
        QCOMPARE(catalogue.size(), 14);
        QStringList ids;
        for (const auto &artifact : catalogue)
            ids << artifact.id;
        QCOMPARE(ids, (QStringList{"sms", "calls", "photosdb", "contacts", "routined", "knowledge",
                                   "safari", "notes", "calendar", "accounts", "voicemail",
                                   "voicemailAudio", "wifi", "globalprefs"}));
        QCOMPARE(catalogue.at(11).kind, DeviceModel::Artifact::Kind::Audio);
        QCOMPARE(catalogue.at(7).domain, QStringLiteral("AppDomainGroup-group.com.apple.notes"));
        QCOMPARE(catalogue.at(13).path,
                 QStringLiteral("Library/Preferences/.GlobalPreferences.plist"));
    }

    void artifactStatesInEveryForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("plain") << "plain";
        QTest::newRow("natively decrypted") << "native";
        QTest::newRow("unpacked by the device") << "unpacked";
    }

    // The same contents in each form give the same states; decoys of the same name in another
    // domain or folder are never taken.
    void artifactStatesInEveryForm()
    {
        QFETCH(QString, form);
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/phone"));
        DeviceModel model;
        if (form == QLatin1String("native")) {
            SyntheticBackup backup(kPassword);
            for (const Content &c : artifactContent()) {
                SyntheticBackup::File file{c.domain, c.relativePath, c.bytes};
                // A large file's record gives no size: it is measured by its own content.
                file.sizeInRecord = c.bytes.size() < 1'000'000;
                backup.addFile(file);
            }
            QVERIFY(backup.write(folder));
            model.setBackupPath(folder);
            QVERIFY(waitFor(model.decrypt(kPassword)));
            QCOMPARE(model.status(), kNativeSuccess);
        } else {
            PlainBackup backup;
            for (const Content &c : artifactContent())
                backup.addFile({c.domain, c.relativePath, c.bytes});
            if (form == QLatin1String("plain")) {
                QVERIFY(backup.write(folder));
                QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
            } else {
                QVERIFY(backup.writeUnpacked(home.file(QStringLiteral("Backup/_unback_"))));
                model.setBackupPath(folder);
                model.setDecryptedPath(home.file(QStringLiteral("Backup/_unback_")));
            }
        }
        // Opening and decrypting start a refresh of their own: one asked for meanwhile ends
        // after every earlier one, whose row tests then hold no copies either.
        const auto earlier = model.refreshArtifactStates();
        QVERIFY(waitFor(model.refreshArtifactStates()));
        QVERIFY(earlier.isFinished());
        QCOMPARE(describe(model.artifactStates()), describe(expectedStates()));
        // The row tests leave no copies behind.
        for (const QString &entry : privateEntries())
            QVERIFY2(!entry.startsWith(QLatin1String("vxs_")), qPrintable(entry));

        // A readable copy of an artifact, with only its own log beside it.
        const auto &sms = DeviceModel::artifactCatalogue().at(0);
        QVERIFY(model.hasDomain(sms) || form == QLatin1String("unpacked"));
        auto copy = model.artifactFile(sms);
        QVERIFY(waitFor(copy));
        QVERIFY(copy.result());
        const QString path = *copy.result();
        QVERIFY(isInPrivateTempFolder(path));
        QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("vxa_")));
        QVERIFY(QFileInfo(path).fileName().endsWith(QLatin1String("_sms.db")));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(readAll(path), artifactContent().first().bytes);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        // Opened again: the same copy, not one more of the same stored file.
        auto again = model.artifactFile(sms);
        QVERIFY(waitFor(again));
        QCOMPARE(again.result(), path);
        // Once it is gone (a sweep, a clearing), the next opening makes a new one.
        QVERIFY(removePrivateTempItem(path));
        auto fresh = model.artifactFile(sms);
        QVERIFY(waitFor(fresh));
        QVERIFY(fresh.result() && *fresh.result() != path);
        QCOMPARE(readAll(*fresh.result()), artifactContent().first().bytes);
        auto absent = model.artifactFile(DeviceModel::artifactCatalogue().at(2));
        QVERIFY(waitFor(absent));
        QVERIFY(!absent.result());
    }

    void artifactFailuresAreShownAsFailures()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/phone"));
        SyntheticBackup backup(kPassword);
        const QString sms = backup.addFile({"HomeDomain", "Library/SMS/sms.db",
                                            db("CREATE TABLE t(x); INSERT INTO t VALUES(1);")});
        backup.addFile(
            {"SystemPreferencesDomain", "SystemConfiguration/com.apple.wifi.plist", "p"});
        QVERIFY(backup.write(folder));
        // The stored file is damaged: it won't decrypt.
        QFile stored(folder + u'/' + sms.left(2) + u'/' + sms);
        QVERIFY(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stored.write("12345");
        stored.close();

        DeviceModel model;
        model.setBackupPath(folder);
        QVERIFY(waitFor(model.decrypt(kPassword)));
        QVERIFY(waitFor(model.refreshArtifactStates()));
        QCOMPARE(model.artifactStates().value(QStringLiteral("sms")), State::Failed);
        QCOMPARE(model.artifactStates().value(QStringLiteral("wifi")), State::HasData);
        auto copy = model.artifactFile(DeviceModel::artifactCatalogue().at(0));
        QVERIFY(waitFor(copy));
        QVERIFY(!copy.result());
    }

    void statesWithoutReadableForms()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/locked"));
        SyntheticBackup backup(kPassword);
        backup.addFile({"HomeDomain", "Library/SMS/sms.db", "x"});
        QVERIFY(backup.write(folder));
        DeviceModel model;
        // Nothing open: nothing is in it.
        QVERIFY(waitFor(model.refreshArtifactStates()));
        QCOMPARE(describe(model.artifactStates()), describe(allStates(State::Absent)));
        // Encrypted and not decrypted: nothing can be known.
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(model.artifactStates().isEmpty());
        QVERIFY(waitFor(model.refreshArtifactStates()));
        QCOMPARE(describe(model.artifactStates()), describe(allStates(State::Unknown)));
    }

    void unpackedReadsStayInside_data()
    {
        using Outcome = ArtifactData::Read::Outcome;
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<int>("outcomeValue"); // an ArtifactData::Read::Outcome
        QTest::newRow("ordinary") << "HomeDomain"
                                  << "Library/SMS/sms.db" << int(Outcome::Found);
        QTest::newRow("missing") << "HomeDomain"
                                 << "Library/SMS/gone.db" << int(Outcome::Absent);
        QTest::newRow("climbing path") << "HomeDomain"
                                       << "../../outside/secret.txt" << int(Outcome::Absent);
        QTest::newRow("climbing domain") << ".."
                                         << "outside/secret.txt" << int(Outcome::Absent);
        QTest::newRow("domain with a slash") << "Home/Domain"
                                             << "x" << int(Outcome::Absent);
        QTest::newRow("empty path") << "HomeDomain"
                                    << "" << int(Outcome::Absent);
        QTest::newRow("through a linked folder") << "HomeDomain"
                                                 << "linked/secret.txt" << int(Outcome::Failed);
        QTest::newRow("a linked file") << "HomeDomain"
                                       << "Library/SMS/secret.txt" << int(Outcome::Failed);
    }

    void unpackedReadsStayInside()
    {
        using Outcome = ArtifactData::Read::Outcome;
        QFETCH(QString, domain);
        QFETCH(QString, relativePath);
        QFETCH(int, outcomeValue);
        const auto outcome = Outcome(outcomeValue);
        TempHome home;
        const QString root = home.mkdir(QStringLiteral("_unback_"));
        home.write(QStringLiteral("_unback_/HomeDomain/Library/SMS/sms.db"), "inside");
        home.write(QStringLiteral("outside/secret.txt"), "secret");
        QVERIFY(QFile::link(home.file(QStringLiteral("outside")),
                            root + QStringLiteral("/HomeDomain/linked")));
        QVERIFY(QFile::link(home.file(QStringLiteral("outside/secret.txt")),
                            root + QStringLiteral("/HomeDomain/Library/SMS/secret.txt")));
        BackupSources sources;
        sources.decryptedPath = root;
        const ArtifactData::Read read = ArtifactData::read(sources, domain, relativePath);
        QCOMPARE(read.outcome, outcome);
        QCOMPARE(read.bytes, outcome == Outcome::Found ? QByteArray("inside") : QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestBackupDecryption)
#include "tst_BackupDecryption.moc"
