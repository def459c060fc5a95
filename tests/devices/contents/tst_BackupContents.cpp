#include "AppDataExtraction.h"
#include "BackupDiscovery.h"
#include "BackupCrypto.h"
#include "BackupFileList.h"
#include "BackupReports.h"
#include "DeviceModel.h"
#include "Files.h"
#include "HostilePlist.h"
#include "PlainBackup.h"
#include "Plist.h"
#include "PlistShape.h"
#include "PrivateTemp.h"
#include "SqlFixture.h"
#include "SyntheticBackup.h"
#include "SystemWords.h"
#include "TempHome.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimeZone>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// What closing a backup says of the copies it made, in this system's words.
QString nothingGatheredRemains()
{
    return onThisSystem(QStringLiteral("Nothing gathered remains on this Mac."),
                        QStringLiteral("Nothing gathered remains on this computer."));
}

const QString kSystemRoot = QStringLiteral("Library/Application Support/MobileSync/Backup");

// The most memory this process has held at once so far, in bytes.
qint64 peakMemory()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

template<typename T> bool waitFor(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, kTryLimitMs);
}

// Points the archive drive at a folder of the home.
QString useArchiveDrive(const TempHome &home)
{
    const QString drive = home.mkdir(QStringLiteral("Storage"));
    SettingsStore::setValue(QStringLiteral("vxArchiveDrive"), drive);
    return drive;
}

QStringList foldersOf(const QList<DeviceModel::BackupRef> &backups)
{
    QStringList folders;
    for (const auto &b : backups)
        folders << b.folder;
    return folders;
}

QStringList domainLines(const QList<DeviceModel::DomainSummary> &domains)
{
    QStringList lines;
    for (const auto &d : domains)
        lines << QStringLiteral("%1=%2/%3").arg(d.domain).arg(d.files).arg(d.bytes);
    return lines;
}

// The usual small plain backup: 5 camera-roll files, 3 home files, 1 app file.
PlainBackup threeDomains()
{
    PlainBackup backup;
    backup.addFiles(QStringLiteral("HomeDomain"), 3);
    backup.addFiles(QStringLiteral("CameraRollDomain"), 5);
    backup.addFiles(QStringLiteral("AppDomain-com.example.app"), 1);
    return backup;
}

int modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// The longest text any record of a list QML is given holds, in code points.
qsizetype longestText(const QVariantList &records)
{
    qsizetype longest = 0;
    for (const QVariant &record : records) {
        const QMetaObject *meta = record.metaType().metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QVariant value = meta->property(i).readOnGadget(record.constData());
            if (value.typeId() == QMetaType::QString)
                longest = std::max(longest, value.toString().toUcs4().size());
        }
    }
    return longest;
}

class EnglishLocale
{
public:
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(QLocale::system()); }
};

} // namespace

class TestBackupContents : public QObject
{
    Q_OBJECT

private slots:
    void backupsFoundInBothRootsSortedByDate()
    {
        TempHome home;
        EnglishLocale english;
        const QString drive = useArchiveDrive(home);
        const QString system = home.file(kSystemRoot);

        PlainBackup december;
        december.deviceName = QStringLiteral("Anna's iPhone");
        QVERIFY(december.write(system + QStringLiteral("/00008110-AAAA")));
        // The device tool's own backups lie three levels down on the archive drive.
        PlainBackup april;
        april.lastBackup = QDateTime(QDate(2026, 4, 2), QTime(12, 0), Qt::UTC);
        const QString onDrive =
            drive + QStringLiteral("/DeviceArchives/Anna - 2026-04-02_1010/00008110-BBBB");
        QVERIFY(april.write(onDrive));
        PlainBackup undated;
        undated.writeInfo = false;
        undated.encrypted = true;
        QVERIFY(undated.write(system + QStringLiteral("/00008110-CCCC")));
        // Four levels down is out of reach.
        PlainBackup deep;
        QVERIFY(deep.write(system + QStringLiteral("/a/b/c/00008110-DDDD")));
        // Look-alikes: none is a backup folder.
        home.write(kSystemRoot + QStringLiteral("/lookalikes/manifest.db"), "x");
        home.write(kSystemRoot + QStringLiteral("/lookalikes/Manifest.db.bak"), "x");
        home.write(kSystemRoot + QStringLiteral("/lookalikes/Info.plist"), "x");
        home.mkdir(kSystemRoot + QStringLiteral("/folder/Manifest.db"));
        home.mkdir(kSystemRoot + QStringLiteral("/linked"));
        QVERIFY(QFile::link(onDrive + QStringLiteral("/Manifest.db"),
                            system + QStringLiteral("/linked/Manifest.db")));

        DeviceModel model;
        QVERIFY(waitFor(model.refreshBackups()));
        // By the date itself: April 2026 before December 2025, although "Dec" sorts after
        // "Apr" as text; no date last.
        QCOMPARE(foldersOf(model.existingBackups()),
                 (QStringList{onDrive, system + QStringLiteral("/00008110-AAAA"),
                              system + QStringLiteral("/00008110-CCCC")}));
        const auto &first = model.existingBackups().at(1);
        QCOMPARE(first.name, QStringLiteral("Anna's iPhone"));
        QCOMPARE(first.date, QStringLiteral("Dec 1, 2025"));
        QCOMPARE(model.existingBackups().at(2).name, QStringLiteral("00008110-CCCC"));
        QCOMPARE(model.existingBackups().at(2).subtitle(), QStringLiteral("encrypted"));
    }

    void backupInfoAndSubtitle_data()
    {
        QTest::addColumn<QByteArray>("info"); // "" writes none
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subtitle");

        const auto plist = [](const QVariantMap &map) { return Plist::toXml(map); };
        const QDateTime date(QDate(2025, 12, 1), QTime(12, 0), Qt::UTC);
        const QString dot = QStringLiteral("  \u00b7  ");
        QTest::newRow("everything")
            << plist({{"Device Name", "Anna"},
                      {"Product Name", "iPhone 15 Pro"},
                      {"Product Type", "iPhone16,1"},
                      {"Product Version", "17.4"},
                      {"Last Backup Date", date}})
            << true << "Anna"
            << "iPhone 15 Pro" + dot + "iOS 17.4" + dot + "Dec 1, 2025" + dot + "encrypted";
        QTest::newRow("product type when there is no product name")
            << plist({{"Display Name", "Anna's"}, {"Product Type", "iPhone16,1"}}) << false
            << "Anna's"
            << "iPhone16,1";
        QTest::newRow("no product: the version leads")
            << plist({{"Device Name", ""}, {"Product Version", "17.4"}}) << false << ""
            << "iOS 17.4";
        QTest::newRow("values of other types are left out")
            << plist({{"Device Name", 42}, {"Product Name", true}, {"Last Backup Date", "today"}})
            << false << "backup-folder"
            << "";
        QTest::newRow("no Info.plist") << QByteArray() << true << "backup-folder"
                                       << "encrypted";
        // A list that is there but can't be read is named, never shown as a sound backup.
        QTest::newRow("malformed Info.plist")
            << QByteArray("<?xml version=\"1.0\"?><plist><dict><key>Device") << false
            << "backup-folder"
            << "Info.plist can't be read";
        QTest::newRow("not a dictionary")
            << plist(QVariantMap()).replace("<dict/>", "<array/>") << false << "backup-folder"
            << "Info.plist can't be read";
        // Past a bound: the row says which one, and nothing of the file is shown.
        const QByteArray bomb =
            HostilePlist::sharedBytes(QStringLiteral("Bytes Phone"), 20000, 2048);
        QTest::newRow("a small binary Info.plist expanding past the bytes bound")
            << bomb << false << "backup-folder"
            << "Info.plist can't be read (text and data expanding past " +
                   formatBytes(PlistShape::kMaxExpandedBytes + bomb.size()) + ")";
        const QByteArray nested = "<key>Junk</key>" + QByteArray("<array>").repeated(300) +
                                  QByteArray("</array>").repeated(300);
        QTest::newRow("a large XML Info.plist nested past the bound before its name")
            << HostilePlist::largeXmlInfo(BackupDiscovery::kWholeBytes + 4096,
                                          {{"Device Name", "Deep Phone"}})
                   .replace("\t<key>Applications</key>", nested + "\n\t<key>Applications</key>")
            << false << "backup-folder"
            << "Info.plist can't be read (nested more than 256 levels deep)";
    }

    void backupInfoAndSubtitle()
    {
        QFETCH(QByteArray, info);
        QFETCH(bool, encrypted);
        QFETCH(QString, name);
        QFETCH(QString, subtitle);
        TempHome home;
        EnglishLocale english;
        const QString folder = home.mkdir(QStringLiteral("backup-folder"));
        if (!info.isEmpty())
            home.write(QStringLiteral("backup-folder/Info.plist"), info);
        home.write(QStringLiteral("backup-folder/Manifest.plist"),
                   Plist::toBinary(QVariantMap{{"IsEncrypted", encrypted}}));
        const DeviceModel::BackupRef ref = DeviceModel::readBackupInfo(folder);
        QCOMPARE(ref.folder, folder);
        QCOMPARE(ref.name, name);
        QCOMPARE(ref.encrypted, encrypted);
        QCOMPARE(ref.subtitle(), subtitle);
    }

    // A backup whose Info.plist can't be read is listed all the same, saying why, and the
    // list goes on to the next: a 254 KB Info.plist naming one 16 KiB text 250,000 times took
    // the list to 5.9 GB, then ended it silently with "No backups found" still shown.
    void listingGoesOnPastABomb()
    {
        TempHome home;
        EnglishLocale english;
        const QString system = home.file(kSystemRoot);
        PlainBackup bombed;
        QVERIFY(bombed.write(system + QStringLiteral("/00008110-AAAA")));
        const QByteArray bomb =
            HostilePlist::sharedBytes(QStringLiteral("Bomb Phone"), 250000, 16384);
        home.write(kSystemRoot + QStringLiteral("/00008110-AAAA/Info.plist"), bomb);
        PlainBackup sound;
        sound.deviceName = QStringLiteral("Anna's iPhone");
        QVERIFY(sound.write(system + QStringLiteral("/00008110-BBBB")));

        DeviceModel model;
        QVERIFY(waitFor(model.refreshBackups()));
        QCOMPARE(foldersOf(model.existingBackups()),
                 (QStringList{system + QStringLiteral("/00008110-BBBB"),
                              system + QStringLiteral("/00008110-AAAA")}));
        QCOMPARE(model.existingBackups().at(0).name, QStringLiteral("Anna's iPhone"));
        const DeviceModel::BackupRef &refused = model.existingBackups().at(1);
        QCOMPARE(refused.name, QStringLiteral("00008110-AAAA"));
        QVERIFY2(refused.subtitle().endsWith(
                     "Info.plist can't be read (text and data expanding past " +
                     formatBytes(PlistShape::kMaxExpandedBytes + bomb.size()) + ")"),
                 qPrintable(refused.subtitle()));
    }

    // An XML Info.plist far larger than real ones (a huge app list before the phone's name):
    // listing reads the keys its row shows as the file streams by, and holds little memory
    // for it (parsed whole, a 105 MB one took 2.3 GB).
    void largeXmlInfoIsListedFromItsKeys()
    {
        TempHome home;
        const QString folder = home.mkdir(QStringLiteral("backup-folder"));
        home.write(QStringLiteral("backup-folder/Info.plist"),
                   HostilePlist::largeXmlInfo(40 * 1024 * 1024, {{"Device Name", "Big Phone"},
                                                                 {"Product Name", "iPhone 15 Pro"},
                                                                 {"Product Version", "17.4"}}));
        const qint64 peakBefore = peakMemory();
        const DeviceModel::BackupRef ref = DeviceModel::readBackupInfo(folder);
        const qint64 grown = peakMemory() - peakBefore;
        QCOMPARE(ref.name, QStringLiteral("Big Phone"));
        QCOMPARE(ref.subtitle(), QStringLiteral("iPhone 15 Pro  \u00b7  iOS 17.4"));
        QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QString::number(grown)));
    }

    // A binary Info.plist as a backup with many apps writes it (12 MB, mostly each app's own
    // metadata and icon as data) is read whole and listed by the phone's name, model, iOS and
    // date, not named too large.
    void largeBinaryInfoOfManyAppsIsListed()
    {
        TempHome home;
        EnglishLocale english;
        const QString folder = home.mkdir(QStringLiteral("backup-folder"));
        QVariantMap apps;
        for (int i = 0; i < 300; ++i)
            apps.insert(QStringLiteral("com.example.app%1").arg(i),
                        QVariantMap{{QStringLiteral("iTunesMetadata"),
                                     QByteArray(24 * 1024, char('a' + i % 26))},
                                    {QStringLiteral("PlaceholderIcon"),
                                     QByteArray(16 * 1024, char('A' + i % 26))}});
        const QDateTime date(QDate(2025, 3, 4), QTime(5, 6), QTimeZone::utc());
        const QByteArray info = Plist::toBinary(
            QVariantMap{{QStringLiteral("Applications"), apps},
                        {QStringLiteral("Device Name"), QStringLiteral("Anna's iPhone")},
                        {QStringLiteral("Product Name"), QStringLiteral("iPhone 15 Pro")},
                        {QStringLiteral("Product Version"), QStringLiteral("17.4")},
                        {QStringLiteral("Last Backup Date"), date}});
        QVERIFY(info.size() > 12 * 1000 * 1000 && info.size() < BackupDiscovery::kBinaryWholeBytes);
        home.write(QStringLiteral("backup-folder/Info.plist"), info);
        const DeviceModel::BackupRef ref = DeviceModel::readBackupInfo(folder);
        QCOMPARE(ref.name, QStringLiteral("Anna's iPhone"));
        QCOMPARE(ref.note, QString());
        QVERIFY(!ref.date.isEmpty());
        QVERIFY2(
            ref.subtitle().startsWith(QStringLiteral("iPhone 15 Pro  \u00b7  iOS 17.4  \u00b7  ")),
            qPrintable(ref.subtitle()));
    }

    // A property list beyond what listing reads is not read, and the row says so; the backup
    // is still listed under its folder's name.
    void plistTooLargeToList_data()
    {
        QTest::addColumn<QString>("plist");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        QTest::newRow("Info.plist above the listing bound")
            << "Info.plist" << QByteArray("<?xml") << BackupDiscovery::kMaxListedBytes + 1;
        QTest::newRow("binary Info.plist above the whole-read bound")
            << "Info.plist" << QByteArray("bplist00") << BackupDiscovery::kBinaryWholeBytes + 1;
        QTest::newRow("Manifest.plist above the listing bound")
            << "Manifest.plist" << QByteArray("<?xml") << BackupDiscovery::kMaxListedBytes + 1;
    }

    void plistTooLargeToList()
    {
        QFETCH(QString, plist);
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        TempHome home;
        const QString folder = home.mkdir(QStringLiteral("backup-folder"));
        const QString path = home.write(QStringLiteral("backup-folder/") + plist, head);
        QVERIFY(QFile::resize(path, size)); // sparse: nothing of it is written
        const DeviceModel::BackupRef ref = DeviceModel::readBackupInfo(folder);
        QCOMPARE(ref.name, QStringLiteral("backup-folder"));
        QVERIFY2(ref.subtitle().startsWith(plist + QStringLiteral(" too large to list (")),
                 qPrintable(ref.subtitle()));
    }

    void openPlainBackup()
    {
        TempHome home;
        EnglishLocale english;
        const QString folder = home.file(QStringLiteral("backups/plain"));
        QVERIFY(threeDomains().write(folder));

        DeviceModel model;
        const DeviceModel::BackupRef ref = DeviceModel::readBackupInfo(folder);
        QVERIFY(waitFor(model.openBackup(ref)));
        QCOMPARE(model.backupPath(), folder);
        QVERIFY(!model.currentEncrypted());
        QVERIFY(!model.isWorking());
        QVERIFY(!model.domainsCut());
        QCOMPARE(domainLines(model.domains()),
                 (QStringList{"CameraRollDomain=5/0", "HomeDomain=3/0",
                              "AppDomain-com.example.app=1/0"}));
        QCOMPARE(model.status(),
                 QStringLiteral("Opened \u201cTest Phone\u201d \u00b7 3 data domains. Use the "
                                "buttons below to view messages, links and photos."));
        QCOMPARE(model.report().split(u'\n'),
                 (QStringList{"# Backup: Test Phone", "iPhone 15 Pro iOS 17.4",
                              "Last backup: Dec 1, 2025", "Encrypted: false", "Folder: " + folder,
                              "", "## Contents by domain", "- CameraRollDomain: 5 files",
                              "- HomeDomain: 3 files", "- AppDomain-com.example.app: 1 file"}));
    }

    // A backup whose names run to a megabyte (crafted, or broken): every list and line the
    // screen is given holds them cut to what a label shows, while the model keeps them whole
    // for the work they start. An app shown by its cut domain is scanned in its own domain,
    // and not at all when another app's domain is shown alike.
    void namesFromTheBackupReachTheScreenCut_data()
    {
        QTest::addColumn<bool>("lookAlike");
        QTest::newRow("names of a megabyte") << false;
        QTest::newRow("two app domains alike as far as they are shown") << true;
    }

    void namesFromTheBackupReachTheScreenCut()
    {
        QFETCH(bool, lookAlike);
        TempHome home;
        const QString mega(1'000'000, u'n');
        PlainBackup backup;
        backup.deviceName = QStringLiteral("Phone ") + mega;
        backup.productName.reset();
        backup.productType = QStringLiteral("iPhone") + mega;
        backup.productVersion = QStringLiteral("17.") + mega;
        const QString domain = QStringLiteral("HomeDomain-") + mega;
        const QString app = QStringLiteral("AppDomain-com.example.") + mega;
        backup.addFiles(domain, 1);
        backup.addFile({app, QStringLiteral("Documents/") + mega + QStringLiteral(".m4a"),
                        QByteArray(1500, 'v')});
        if (lookAlike)
            backup.addFiles(app + QStringLiteral("-other"), 1);
        QVERIFY(backup.write(home.file(kSystemRoot + QStringLiteral("/00008110-LONG"))));

        DeviceModel model;
        QVERIFY(waitFor(model.refreshBackups()));
        QCOMPARE(model.existingBackups().size(), 1);
        QVERIFY(waitFor(model.openBackup(model.existingBackups().constFirst())));
        const qsizetype label = kShownCodePoints + 1;
        QVERIFY(longestText(model.existingBackupsValue()) <= label);
        QVERIFY(longestText(model.domainsValue()) <= label);
        QVERIFY(longestText(model.appEntriesValue()) <= label);
        QVERIFY(longestText(model.appCacheRowsValue()) <= label);
        QVERIFY(model.status().size() < 200);
        QVERIFY(model.status().startsWith(QStringLiteral("Opened \u201cPhone nnn")));
        QVERIFY(domainLines(model.domains()).contains(domain + QStringLiteral("=1/0")));
        QCOMPARE(model.appEntries().constFirst().domain, app);

        const auto shown = model.appEntriesValue().constFirst().value<DeviceModel::AppEntry>();
        model.startDeepScan(shown.domain, shown.name);
        if (lookAlike) {
            QVERIFY(!model.appDomainShownAs(shown.domain));
            QVERIFY(!model.mediaRequested());
            QVERIFY(!model.photosRequested());
            return;
        }
        QCOMPARE(model.appDomainShownAs(shown.domain), std::optional<QString>(app));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoadingMedia() && !model.isLoadingPhotos(), kTryLimitMs);
        QCOMPARE(model.otherMedia().size(), 1);
        QCOMPARE(model.status(), shown.name + QStringLiteral(": 0 images, 1 other file."));
        QVERIFY(model.status().size() < 500);
    }

    void openEncryptedBackup()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("backups/locked"));
        SyntheticBackup backup(QStringLiteral("secret"));
        backup.addFile({QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"), "x"});
        QVERIFY(backup.write(folder));

        DeviceModel model;
        model.setArtifactStates({{QStringLiteral("sms"), DeviceModel::ArtifactState::HasData}});
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(model.currentEncrypted());
        // Its file list is encrypted: nothing to count until it is decrypted.
        QVERIFY(model.domains().isEmpty());
        QCOMPARE(model.status(),
                 QStringLiteral("Opened \u201cfolder\u201d. It is encrypted, so messages, links "
                                "and photos can't be read without the backup password.")
                     .replace(QStringLiteral("folder"), QStringLiteral("locked")));
        QVERIFY(model.report().contains(QStringLiteral("\nEncrypted: true\n")));
        QVERIFY(model.report().endsWith(QStringLiteral("## Contents by domain\n")));
        QVERIFY(model.artifactStates().isEmpty());
        QVERIFY(!model.manifestFile(QStringLiteral("HomeDomain"),
                                    QStringLiteral("Library/SMS/sms.db")));
        QVERIFY(!model.smsDB());
    }

    // A two-character folder of the backup replaced by a link to a folder outside, holding the
    // same stored files: no state, copy, query or extraction reads through it.
    void linkedFolderIsNeverReadThrough()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("backups/linked"));
        PlainBackup backup = threeDomains();
        const QString sms = backup.addFile(
            {QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"),
             PlainBackup::databaseBytes(
                 "CREATE TABLE handle(ROWID INTEGER PRIMARY KEY, id TEXT);"
                 "CREATE TABLE message(ROWID INTEGER PRIMARY KEY, date INTEGER, is_from_me "
                 "INTEGER, handle_id INTEGER, text TEXT);"
                 "INSERT INTO message VALUES (1, 0, 1, 0, 'a message from outside');")});
        const QString note =
            backup.addFile({QStringLiteral("AppDomain-com.example.notes"),
                            QStringLiteral("Documents/outside.txt"), "an outside secret"});
        const QString photo = backup.addFile({QStringLiteral("CameraRollDomain"),
                                              QStringLiteral("Media/DCIM/100APPLE/IMG_0001.JPG"),
                                              "\xff\xd8\xff\xe0"});
        QVERIFY(backup.write(folder));
        const QString outside = home.mkdir(QStringLiteral("outside"));
        for (const QString &id : {sms, note, photo}) {
            const QString two = id.left(2);
            if (QFileInfo(folder + u'/' + two).isSymLink())
                continue;
            QVERIFY(QDir().rename(folder + u'/' + two, outside + u'/' + two));
            QVERIFY(QFile::link(outside + u'/' + two, folder + u'/' + two));
        }

        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(waitFor(model.refreshArtifactStates()));
        // The database is listed, but what lies behind the link is not read as its content.
        QCOMPARE(model.artifactStates().value(QStringLiteral("sms")),
                 DeviceModel::ArtifactState::Failed);
        const auto smsArtifact = DeviceModel::artifactCatalogue().first();
        const auto copy = model.artifactFile(smsArtifact);
        QVERIFY(waitFor(copy));
        QCOMPARE(copy.result(), std::nullopt);
        const auto messages = model.messages(10);
        QVERIFY(waitFor(messages));
        QVERIFY(messages.result().rows.isEmpty());
        QCOMPARE(model.smsDB(), std::nullopt);
        const QString dest = home.file(QStringLiteral("Extracted"));
        QVERIFY(waitFor(model.extractAppData(QStringLiteral("AppDomain-com.example.notes"), dest)));
        QVERIFY2(model.status().startsWith(QStringLiteral("Extracted 0 files")),
                 qPrintable(model.status()));
        QVERIFY(QDir(dest).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        // Neither listed as a photo nor found as media.
        QVERIFY(waitFor(model.loadPhotos(QStringLiteral("CameraRollDomain"), std::nullopt,
                                         std::nullopt, true, QStringLiteral("Photos"))));
        QVERIFY(model.backupPhotos().isEmpty());
        QVERIFY(
            waitFor(model.deepScan(QStringLiteral("CameraRollDomain"), QStringLiteral("Roll"))));
        QVERIFY(model.backupPhotos().isEmpty() && model.otherMedia().isEmpty());
        // The outside folder is as it was.
        QCOMPARE(readAll(outside + u'/' + note.left(2) + u'/' + note),
                 QByteArray("an outside secret"));
    }

    // A Manifest.db that is no database is not an empty backup: the status and the report say
    // the file list can't be read, and why.
    void unreadableFileListIsSaid()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("backups/damaged"));
        QVERIFY(threeDomains().write(folder));
        home.write(QStringLiteral("backups/damaged/Manifest.db"), QByteArray(4096, 'x'));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(model.domains().isEmpty());
        QCOMPARE(model.status(),
                 QStringLiteral("Opened \u201cTest Phone\u201d, but its file list (Manifest.db) "
                                "can't be read: file is not a database. The backup may be "
                                "damaged or incomplete, so none of its contents can be shown."));
        QVERIFY(model.report().endsWith(QStringLiteral(
            "## Contents by domain\nThe file list (Manifest.db) can't be read: file is not a "
            "database.")));
    }

    // The device tool's "_unback_" beside the backup: one folder per domain, files at any depth.
    void summaryOfUnpackedFolder()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("backups/phone"));
        PlainBackup backup = threeDomains();
        QVERIFY(backup.write(folder));
        const QString unpacked = home.file(QStringLiteral("backups/_unback_"));
        PlainBackup layout;
        for (int i = 0; i < 12; ++i)
            layout.addFile({QStringLiteral("MediaDomain"),
                            QStringLiteral("a/b%1/.c/file%2").arg(i % 3).arg(i), "x"});
        layout.addFile({QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"), "x"});
        QVERIFY(layout.writeUnpacked(unpacked));
        home.mkdir(QStringLiteral("backups/_unback_/EmptyDomain/inner"));
        home.write(QStringLiteral("backups/_unback_/.hidden/file"), "x");
        QVERIFY(QFile::link(folder + QStringLiteral("/Manifest.db"),
                            unpacked + QStringLiteral("/HomeDomain/linked.db")));

        DeviceModel model;
        model.setBackupPath(folder);
        model.setDecryptedPath(unpacked);
        QVERIFY(waitFor(model.summarizeDomains()));
        QCOMPARE(domainLines(model.domains()), (QStringList{"MediaDomain=12/0", "HomeDomain=1/0"}));
        QCOMPARE(model.smsDB(), unpacked + QStringLiteral("/HomeDomain/Library/SMS/sms.db"));

        // An unpacked folder of another backup says nothing about this one.
        model.setDecryptedPath(home.mkdir(QStringLiteral("elsewhere/_unback_")));
        QVERIFY(waitFor(model.summarizeDomains()));
        QCOMPARE(domainLines(model.domains()),
                 (QStringList{"CameraRollDomain=5/0", "HomeDomain=3/0",
                              "AppDomain-com.example.app=1/0"}));
    }

    void summaryWithoutManifestOrBackup()
    {
        TempHome home;
        DeviceModel model;
        model.setDomains({{QStringLiteral("Kept"), 1, 0}});
        QVERIFY(waitFor(model.summarizeDomains()));
        QCOMPARE(domainLines(model.domains()), QStringList{"Kept=1/0"});
        model.setBackupPath(home.mkdir(QStringLiteral("no-manifest")));
        QVERIFY(waitFor(model.summarizeDomains()));
        QVERIFY(model.domains().isEmpty());
    }

    void openChosenFolder_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the backup folder itself") << "Backups/phone" << true;
        QTest::newRow("its parent") << "Backups" << true;
        QTest::newRow("its parent's parent") << "" << false;
    }

    void openChosenFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, opens);
        TempHome home;
        QVERIFY(threeDomains().write(home.file(QStringLiteral("Backups/phone"))));
        QVERIFY(threeDomains().write(home.file(QStringLiteral("Backups/zz-second"))));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackupFolder(home.file(chosen))));
        if (opens) {
            // Of several below the chosen folder, the first is opened.
            QCOMPARE(model.backupPath(), home.file(QStringLiteral("Backups/phone")));
            QCOMPARE(model.domains().size(), 3);
        } else {
            QVERIFY(!model.backupPath());
            QCOMPARE(model.status(),
                     QStringLiteral("That folder doesn't contain an iOS backup (no Manifest.db)."));
        }
    }

    // The chosen folder is searched and its property lists read on a worker: with every
    // worker of the app's pool held, the call returns before anything of the backup is known
    // (a read on the calling thread had named the phone by then), and opens it once a worker
    // is free.
    void openChosenFolderReadsOffTheCallingThread()
    {
        TempHome home;
        QVERIFY(threeDomains().write(home.file(QStringLiteral("Backups/phone"))));
        DeviceModel model;
        QThreadPool *pool = workPool();
        const int workers = pool->maxThreadCount();
        QSemaphore started;
        QSemaphore gate;
        for (int i = 0; i < workers; ++i) {
            pool->start([&started, &gate] {
                started.release();
                gate.acquire();
            });
        }
        started.acquire(workers);
        const QFuture<void> opening = model.openBackupFolder(home.file(QStringLiteral("Backups")));
        const QString statusOnReturn = model.status();
        const bool pathOnReturn = model.backupPath().has_value();
        gate.release(workers);
        QVERIFY2(!statusOnReturn.contains(QStringLiteral("Test Phone")),
                 qPrintable(statusOnReturn));
        QVERIFY(!pathOnReturn);
        QVERIFY(waitFor(opening));
        QCOMPARE(model.backupPath(), home.file(QStringLiteral("Backups/phone")));
        QVERIFY2(model.status().startsWith(QStringLiteral("Opened \u201cTest Phone\u201d")),
                 qPrintable(model.status()));
    }

    // Two folders chosen one after the other: the second is the one opened, whichever
    // record is read first.
    void laterChoiceWins()
    {
        TempHome home;
        QVERIFY(threeDomains().write(home.file(QStringLiteral("First/phone"))));
        QVERIFY(threeDomains().write(home.file(QStringLiteral("Second/phone"))));
        DeviceModel model;
        const QFuture<void> first = model.openBackupFolder(home.file(QStringLiteral("First")));
        const QFuture<void> second = model.openBackupFolder(home.file(QStringLiteral("Second")));
        QVERIFY(waitFor(first));
        QVERIFY(waitFor(second));
        QCOMPARE(model.backupPath(), home.file(QStringLiteral("Second/phone")));
    }

    // A destination inside the open backup (however it is written) is refused before
    // anything is made; one beside it is extracted into.
    void extractionNeverWritesIntoTheBackup_data()
    {
        QTest::addColumn<QString>("destination"); // below the home
        QTest::addColumn<bool>("inside");
        QTest::newRow("the backup folder") << "Backups/phone" << true;
        QTest::newRow("below it") << "Backups/phone/App" << true;
        QTest::newRow("below it, not made yet") << "Backups/phone/new/App" << true;
        QTest::newRow("through a dot") << "Backups/./phone/App" << true;
        QTest::newRow("through a link") << "Link/App" << true;
        QTest::newRow("a trailing slash") << "Backups/phone/" << true;
        QTest::newRow("a name that begins the same") << "Backups/phone-2/App" << false;
        QTest::newRow("its parent") << "Backups/App" << false;
    }

    void extractionNeverWritesIntoTheBackup()
    {
        QFETCH(QString, destination);
        QFETCH(bool, inside);
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backups/phone"));
        QVERIFY(threeDomains().write(folder));
        home.mkdir(QStringLiteral("Backups/other"));
        QVERIFY(QFile::link(folder, home.file(QStringLiteral("Link"))));
        const QStringList before =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        const QString dest = home.file(destination);
        QCOMPARE(AppDataExtraction::isInsideFolder(dest, folder), inside);
        QVERIFY(waitFor(model.extractAppData(QStringLiteral("AppDomain-com.example.app"), dest)));
        QVERIFY(!model.isWorking());
        if (inside) {
            QCOMPARE(
                model.status(),
                QStringLiteral("Nothing was extracted: the destination folder ") + dest +
                    QStringLiteral(" is inside the backup, and a backup is never written to."));
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     before);
        } else {
            QVERIFY2(model.status().startsWith(QStringLiteral("Extracted 1 file from ")),
                     qPrintable(model.status()));
        }
    }

    void storedFilesOfPlainBackup()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("plain"));
        PlainBackup backup;
        const QString sms = backup.addFile(
            {QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"), "messages"});
        backup.addRow(QStringLiteral("ab0000000000000000000000000000000000cdef"),
                      QStringLiteral("HomeDomain"), QStringLiteral("Library/Notes/missing.db"));
        // A crafted list: ids that would lead out of the backup.
        backup.addRow(QStringLiteral("../../../../outside"), QStringLiteral("HomeDomain"),
                      QStringLiteral("Library/escape.db"));
        backup.addRow(QStringLiteral("..%2F..%2Foutside"), QStringLiteral("HomeDomain"),
                      QStringLiteral("Library/escape2.db"));
        const QString linked = backup.addFile(
            {QStringLiteral("HomeDomain"), QStringLiteral("Library/linked.db"), "x"});
        QVERIFY(backup.write(folder));
        const QString linkPath = folder + u'/' + linked.left(2) + u'/' + linked;
        QVERIFY(QFile::remove(linkPath));
        QVERIFY(QFile::link(home.write(QStringLiteral("secret.txt"), "secret"), linkPath));

        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        const QString home_ = QStringLiteral("HomeDomain");
        QCOMPARE(model.manifestFile(home_, QStringLiteral("Library/SMS/sms.db")),
                 folder + u'/' + sms.left(2) + u'/' + sms);
        QCOMPARE(model.smsDB(), folder + u'/' + sms.left(2) + u'/' + sms);
        // Exact text only.
        QVERIFY(!model.manifestFile(home_, QStringLiteral("library/sms/sms.db")));
        QVERIFY(!model.manifestFile(QStringLiteral("homedomain"),
                                    QStringLiteral("Library/SMS/sms.db")));
        // The stored path even when its two-character folder is missing.
        QCOMPARE(model.manifestFile(home_, QStringLiteral("Library/Notes/missing.db")),
                 folder + QStringLiteral("/ab/ab0000000000000000000000000000000000cdef"));
        QVERIFY(!model.manifestFile(home_, QStringLiteral("Library/escape.db")));
        QVERIFY(!model.manifestFile(home_, QStringLiteral("Library/escape2.db")));
        // A stored file that is a link leads nowhere.
        QVERIFY(!model.manifestFile(home_, QStringLiteral("Library/linked.db")));
        QVERIFY(!model.callHistoryDB());
    }

    void databaseAccessorsPreferDecryptedThenUnpackedThenPlain()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("backups/phone"));
        PlainBackup backup;
        const QString sms = backup.addFile(
            {QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"), "plain"});
        QVERIFY(backup.write(folder));
        const QString unpacked = home.file(QStringLiteral("backups/_unback_"));
        PlainBackup layout;
        layout.addFile({QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"), "x"});
        layout.addFile(
            {QStringLiteral("AppDomain-com.other"), QStringLiteral("Library/History.db"), "other"});
        layout.addFile(
            {QStringLiteral("HomeDomain"), QStringLiteral("Library/Safari/History.db"), "safari"});
        QVERIFY(layout.writeUnpacked(unpacked));
        // A link named like a database, pointing out of the unpacked folder, is never found.
        home.write(QStringLiteral("outside/CallHistory.storedata"), "outside");
        QVERIFY(QFile::link(home.file(QStringLiteral("outside/CallHistory.storedata")),
                            unpacked + QStringLiteral("/HomeDomain/CallHistory.storedata")));

        DeviceModel model;
        model.setBackupPath(folder);
        QCOMPARE(model.smsDB(), folder + u'/' + sms.left(2) + u'/' + sms);
        model.setDecryptedPath(unpacked);
        QCOMPARE(model.smsDB(), unpacked + QStringLiteral("/HomeDomain/Library/SMS/sms.db"));
        QCOMPARE(model.safariHistoryDB(),
                 unpacked + QStringLiteral("/HomeDomain/Library/Safari/History.db"));
        QCOMPARE(model.findExtracted(QStringLiteral("History.db")),
                 unpacked + QStringLiteral("/AppDomain-com.other/Library/History.db"));
        QVERIFY(!model.callHistoryDB());
        model.insertNativeDB(QStringLiteral("sms"), QStringLiteral("/decrypted/copy.sqlite"));
        QCOMPARE(model.smsDB(), QStringLiteral("/decrypted/copy.sqlite"));
    }

    void nativeFileDecryptsOnceIntoThePrivateFolder()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("encrypted"));
        SyntheticBackup backup(QStringLiteral("pw"));
        const QByteArray db =
            PlainBackup::databaseBytes("CREATE TABLE t(x); INSERT INTO t VALUES(1);");
        backup.addFile(
            {QStringLiteral("HomeDomain"), QStringLiteral("Library/Notes/notes.db"), db});
        backup.addFile(
            {QStringLiteral("HomeDomain"), QStringLiteral("Library/Notes/notes.db-wal"), "log"});
        // The log of a database of the same name elsewhere is not this one's.
        backup.addFile({QStringLiteral("HomeDomain"), QStringLiteral("Other/notes.db-shm"), "no"});
        backup.addFile({QStringLiteral("HomeDomain"), QStringLiteral("../../escape.db"), "esc"});
        backup.addFile({QStringLiteral("HomeDomain"), QStringLiteral("Library/no-record.db"), "r"});
        QVERIFY(backup.write(folder));
        const auto opened = BackupCrypto::openEncryptedBackup(folder, QStringLiteral("pw"));
        QVERIFY(opened);
        QVERIFY(
            execSql(opened->manifestDB,
                    "UPDATE Files SET file = NULL WHERE relativePath = 'Library/no-record.db'"));

        DeviceModel model;
        model.setBackupPath(folder);
        model.setNativeManifestDB(opened->manifestDB);
        model.setNativeKeybag(opened->keybag);
        model.setNativeFolder(folder);
        const QString domain = QStringLiteral("HomeDomain");
        auto first = model.nativeFile(domain, QStringLiteral("Library/Notes/notes.db"));
        QVERIFY(waitFor(first));
        const auto path = first.result();
        QVERIFY(path);
        QVERIFY(isInPrivateTempFolder(*path));
        QVERIFY(QFileInfo(*path).fileName().startsWith(QLatin1String("vxf_")));
        QVERIFY(QFileInfo(*path).fileName().endsWith(QLatin1String("_notes.db")));
        QCOMPARE(modeOf(*path), 0600);
        QCOMPARE(readAll(*path), db);
        QCOMPARE(readAll(*path + QStringLiteral("-wal")), QByteArray("log"));
        QVERIFY(!QFileInfo::exists(*path + QStringLiteral("-shm")));
        QCOMPARE(model.nativeDBs().value(domain + QStringLiteral("|Library/Notes/notes.db")),
                 *path);

        auto again = model.nativeFile(domain, QStringLiteral("Library/Notes/notes.db"));
        QVERIFY(again.isFinished()); // served from the cache, nothing decrypted
        QCOMPARE(again.result(), path);
        QVERIFY(QFile::remove(*path));
        auto anew = model.nativeFile(domain, QStringLiteral("Library/Notes/notes.db"));
        QVERIFY(waitFor(anew));
        QVERIFY(anew.result());
        QVERIFY(*anew.result() != *path);

        auto noRecord = model.nativeFile(domain, QStringLiteral("Library/no-record.db"));
        QVERIFY(waitFor(noRecord));
        QVERIFY(!noRecord.result());
        // A relative path that climbs is only a name: the copy stays in the private folder.
        auto escape = model.nativeFile(domain, QStringLiteral("../../escape.db"));
        QVERIFY(waitFor(escape));
        QVERIFY(escape.result());
        QVERIFY(isInPrivateTempFolder(*escape.result()));
        QCOMPARE(QFileInfo(*escape.result()).absolutePath(), privateTempFolder());

        // Without native decryption there is nothing to decrypt.
        DeviceModel plain;
        auto none = plain.nativeFile(domain, QStringLiteral("Library/Notes/notes.db"));
        QVERIFY(none.isFinished());
        QVERIFY(!none.result());
        model.closeBackup();
        QVERIFY(!QFileInfo::exists(*anew.result()));
    }

    void closeRemovesOnlyTheAppsOwnCopies()
    {
        TempHome home;
        const QString folder = privateTempFolder();
        QVERIFY(!folder.isEmpty());
        clearPrivateTempFolder();
        QVERIFY(writePrivateFile(folder + QStringLiteral("/vxf_one_sms.db"), "a"));
        QVERIFY(writePrivateFile(folder + QStringLiteral("/vxf_one_sms.db-wal"), "b"));
        QVERIFY(writePrivateFile(folder + QStringLiteral("/vxthumb_x.png"), "c"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/vx_manifest_dir/inner")));
        QVERIFY(writePrivateFile(folder + QStringLiteral("/keep.txt"), "mine, not a copy"));
        // Another program's file in the shared temporary folder, named like ours.
        const QString shared =
            QDir::tempPath() +
            QStringLiteral("/vx_other_program_%1").arg(QCoreApplication::applicationPid());
        QVERIFY(QFile(shared).open(QIODevice::WriteOnly));
        // And a link of ours leading out: removed as a link, its target kept.
        const QString target = home.write(QStringLiteral("target.txt"), "kept");
        QVERIFY(QFile::link(target, folder + QStringLiteral("/vxlink")));

        DeviceModel model;
        model.setBackupPath(home.path());
        model.setDomains({{QStringLiteral("HomeDomain"), 1, 0}});
        model.setReport(QStringLiteral("report"));
        model.setNativeDBs({{QStringLiteral("sms"), folder + QStringLiteral("/vxf_one_sms.db")}});
        model.setDecryptedPath(home.path());
        model.setCurrentEncrypted(true);
        model.setThreatScanned(true);
        model.setDecryptError(QStringLiteral("kept"));
        model.closeBackup();
        QCOMPARE(model.status(),
                 QStringLiteral("Cleared 5 extracted files and closed the backup. ") +
                     nothingGatheredRemains());
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/keep.txt")));
        QVERIFY(QFileInfo::exists(shared));
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{QString::fromLatin1(kPrivateFolderMark), QStringLiteral("keep.txt")}));
        QFile::remove(shared);
        QVERIFY(!model.backupPath());
        QVERIFY(model.domains().isEmpty());
        QVERIFY(model.report().isEmpty());
        QVERIFY(model.nativeDBs().isEmpty());
        QVERIFY(!model.decryptedPath());
        QVERIFY(!model.currentEncrypted());
        QVERIFY(!model.threatScanned());
        QCOMPARE(model.decryptError(), QStringLiteral("kept"));

        model.closeBackup();
        QCOMPARE(model.status(),
                 QStringLiteral("Cleared 0 extracted files and closed the backup. ") +
                     nothingGatheredRemains());
        QVERIFY(writePrivateFile(folder + QStringLiteral("/vxa_x"), "x"));
        model.closeBackup();
        QCOMPARE(model.status(),
                 QStringLiteral("Cleared 1 extracted file and closed the backup. ") +
                     nothingGatheredRemains());
    }

    void trashOneBackup()
    {
        TempHome home;
        const QString system = home.file(kSystemRoot);
        QVERIFY(threeDomains().write(system + QStringLiteral("/open")));
        PlainBackup other = threeDomains();
        other.deviceName = QStringLiteral("Other");
        QVERIFY(other.write(system + QStringLiteral("/other")));
        DeviceModel model;
        QVERIFY(waitFor(model.refreshBackups()));
        QCOMPARE(model.existingBackups().size(), 2);
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(system + "/open"))));

        // Trashing another backup leaves the open one open.
        QVERIFY(waitFor(model.trashBackup(DeviceModel::readBackupInfo(system + "/other"))));
        QCOMPARE(model.status(), QStringLiteral("Moved \u201cOther\u201d to the Trash."));
        QCOMPARE(foldersOf(model.existingBackups()), QStringList{system + "/open"});
        QVERIFY(QFileInfo::exists(trashFolder() + QStringLiteral("/other/Manifest.db")));
        QCOMPARE(model.backupPath(), system + "/open");
        QVERIFY(!model.isWorking());
        QVERIFY(model.progress().isEmpty());

        QVERIFY(waitFor(model.trashBackup(DeviceModel::readBackupInfo(system + "/open"))));
        QVERIFY(!model.backupPath());
        QVERIFY(model.domains().isEmpty());
        QVERIFY(model.existingBackups().isEmpty());
    }

    void trashFailuresAreReported()
    {
        TempHome home;
        const QString system = home.file(kSystemRoot);
        QVERIFY(threeDomains().write(system + QStringLiteral("/first")));
        QVERIFY(threeDomains().write(system + QStringLiteral("/second")));
        // A file where the Trash folder must be: no move can happen.
        home.write(QStringLiteral(".local/share/Trash"), "not a folder");
        DeviceModel model;
        QVERIFY(waitFor(model.refreshBackups()));
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(system + "/first"))));

        QVERIFY(waitFor(model.trashBackup(model.existingBackups().first())));
        QVERIFY2(model.status().startsWith(
                     QStringLiteral("Couldn't move \u201cTest Phone\u201d to the Trash: ")),
                 qPrintable(model.status()));
        QCOMPARE(model.backupPath(), system + "/first");
        QCOMPARE(model.existingBackups().size(), 2);

        QVERIFY(waitFor(model.trashAllBackups()));
        QVERIFY2(model.status().startsWith(
                     QStringLiteral("Moved 0 backups to the Trash. 2 couldn't be moved: ")),
                 qPrintable(model.status()));
        QCOMPARE(model.existingBackups().size(), 2);

        QVERIFY(QFile::remove(home.file(QStringLiteral(".local/share/Trash"))));
        QVERIFY(waitFor(model.trashAllBackups()));
        QCOMPARE(model.status(), QStringLiteral("Moved 2 backups to the Trash."));
        QVERIFY(model.existingBackups().isEmpty());
        QVERIFY(!model.backupPath());
        QVERIFY(waitFor(model.trashAllBackups()));
        QCOMPARE(model.status(), QStringLiteral("Moved 0 backups to the Trash."));
    }

    void archiveReport()
    {
        TempHome home;
        DeviceModel::Device device;
        device.udid = QStringLiteral("00008110-AAAA");
        device.name = QStringLiteral("Anna's iPhone");
        device.product = QStringLiteral("iPhone16,1");
        device.deviceClass = QStringLiteral("iPhone");
        device.version = QStringLiteral("17.4");

        DeviceModel model;
        model.makeArchiveReport(device);
        QStringList lines = model.report().split(u'\n');
        QCOMPARE(lines.takeLast(), QString()); // ends with a line feed
        QCOMPARE(lines.mid(0, 6),
                 (QStringList{"# Korvane device archive report", "", "Device: Anna's iPhone",
                              "Model: iPhone16,1 (iPhone)", "iOS: 17.4", "UDID: 00008110-AAAA"}));
        QVERIFY(lines.at(6).startsWith(QStringLiteral("Backed up: ")));
        // Nothing was looked at: nothing is claimed either way.
        const QString notChecked = QStringLiteral("not checked (its files can't be read yet)");
        QCOMPARE(
            lines.mid(7),
            (QStringList{"Location: -", "", "## Contents by domain", "", "",
                         "## Personal data located", "- Messages database: " + notChecked,
                         "- Safari history (links): " + notChecked, "- Call history: " + notChecked,
                         "- Camera roll domain: not present", "", "Written to: -"}));

        const QString folder = home.file(QStringLiteral("archive/udid"));
        PlainBackup backup = threeDomains();
        backup.addFile({QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"),
                        PlainBackup::databaseBytes("CREATE TABLE message(text TEXT);"
                                                   "INSERT INTO message VALUES ('hi');")});
        // Listed in the file list, but their stored files are missing.
        backup.addRow(QStringLiteral("aa01"), QStringLiteral("HomeDomain"),
                      QStringLiteral("Library/Safari/History.db"));
        backup.addRow(QStringLiteral("aa02"), QStringLiteral("HomeDomain"),
                      QStringLiteral("Library/CallHistoryDB/CallHistory.storedata"));
        QVERIFY(backup.write(folder));
        QVERIFY(
            QFile::link(home.file(QStringLiteral("archive")), home.file(QStringLiteral("via"))));
        model.setBackupPath(home.file(QStringLiteral("via/udid")));
        QVERIFY(waitFor(model.summarizeDomains()));
        model.makeArchiveReport(device);
        // The states come in later and the report follows them.
        QVERIFY(waitFor(model.refreshArtifactStates()));
        lines = model.report().split(u'\n');
        QVERIFY(lines.contains(QStringLiteral("- HomeDomain: 6 files")));
        QVERIFY(lines.contains(QStringLiteral("- Messages database: found")));
        // One truth with the important-data list: rows without their files are not data.
        QVERIFY(lines.contains(QStringLiteral("- Safari history (links): not found")));
        QVERIFY(lines.contains(QStringLiteral("- Call history: not found")));
        QCOMPARE(model.artifactStates().value(QStringLiteral("safari")),
                 DeviceModel::ArtifactState::Absent);
        QCOMPARE(model.artifactStates().value(QStringLiteral("calls")),
                 DeviceModel::ArtifactState::Absent);
        QVERIFY(lines.contains(QStringLiteral("- Camera roll domain: present")));
        QVERIFY(lines.contains("Location: " + home.file(QStringLiteral("via/udid"))));
        // It ends with the folder as it really lies, links resolved.
        QCOMPARE(lines.at(lines.size() - 2),
                 "Written to: " + QFileInfo(folder).canonicalFilePath());
    }

    // Names from the phone or the backup are outside text: each stays on its own line.
    void reportTextStaysOnItsLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Anna's iPhone"
                               << "Anna's iPhone";
        QTest::newRow("forged lines")
            << "iPhone\nEncrypted: true\n## Contents by domain\n- HomeDomain: 9 files"
            << "iPhone\\nEncrypted: true\\n## Contents by domain\\n- HomeDomain: 9 files";
        QTest::newRow("carriage return and tab") << "a\rb\tc"
                                                 << "a\\rb\\tc";
        QTest::newRow("other controls and separators")
            << QStringLiteral("a\u0001b\u0085c\u2028d\u2029e")
            << "a\\u{0001}b\\u{0085}c\\u{2028}d\\u{2029}e";
        QTest::newRow("a backslash of its own") << "a\\nb"
                                                << "a\\\\nb";
        QTest::newRow("direction controls")
            << QStringLiteral("photo\u202Egpj.exe \u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069"
                              "\u200E\u200F\u061C")
            << "photo\\u{202E}gpj.exe \\u{202A}\\u{202B}\\u{202C}\\u{202D}\\u{2066}\\u{2067}"
               "\\u{2068}\\u{2069}\\u{200E}\\u{200F}\\u{061C}";
    }

    void reportTextStaysOnItsLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        DeviceModel::Device device;
        device.name = name;
        device.udid = name;
        const QStringList archive =
            BackupReports::archiveReport(device, QStringLiteral("now"), name, std::nullopt,
                                         {{name, 2, 0}}, false, {})
                .split(u'\n');
        QCOMPARE(archive.size(), 21);
        QCOMPARE(archive.at(2), "Device: " + shown);
        QCOMPARE(archive.at(5), "UDID: " + shown);
        QCOMPARE(archive.at(7), "Location: " + shown);
        QCOMPARE(archive.at(11), "- " + shown + ": 2 files");
        QCOMPARE(archive.at(19), "Written to: " + shown);

        DeviceModel::BackupRef ref;
        ref.name = name;
        ref.folder = name;
        const QStringList opened =
            BackupReports::openedReport(ref, {{name, 2, 0}}, false).split(u'\n');
        QCOMPARE(opened.size(), 8);
        QCOMPARE(opened.at(0), "# Backup: " + shown);
        QCOMPARE(opened.at(4), "Folder: " + shown);
        QCOMPARE(opened.at(7), "- " + shown + ": 2 files");
    }

    void fileListLongerThanTheLimitSaysItWasCut()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("plain"));
        QVERIFY(threeDomains().write(folder));
        const auto list = BackupFileList::fromManifest(folder + QStringLiteral("/Manifest.db"), 4);
        QVERIFY(list);
        QCOMPARE(list->size(), 4);
        QVERIFY(!list->complete());
        QVERIFY(list->cutAt(10));
        QCOMPARE(domainLines(list->domainCounts()),
                 (QStringList{"HomeDomain=3/0", "CameraRollDomain=1/0"}));
        const auto whole = BackupFileList::fromManifest(folder + QStringLiteral("/Manifest.db"));
        QVERIFY(whole->complete());
        QVERIFY(!whole->cutAt(9));
        QVERIFY(whole->cutAt(8));

        DeviceModel::BackupRef ref;
        ref.name = QStringLiteral("Big");
        const QString report = BackupReports::openedReport(ref, list->domainCounts(), true);
        QVERIFY(report.endsWith(BackupReports::cutNote()));
        QVERIFY(BackupReports::cutNote().contains(QStringLiteral("500000")));
    }

    void openingAnotherBackupForgetsTheFirstOnesDecryption()
    {
        TempHome home;
        QVERIFY(threeDomains().write(home.file(QStringLiteral("a"))));
        QVERIFY(threeDomains().write(home.file(QStringLiteral("b"))));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(home.file("a")))));
        model.setNativeFolder(home.file(QStringLiteral("a")));
        model.setNativeManifestDB(QStringLiteral("/private/vx_manifest_a.db"));
        model.insertNativeDB(QStringLiteral("sms"), QStringLiteral("/private/vx_sms_a.sqlite"));
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(home.file("b")))));
        QVERIFY(!model.nativeFolder());
        QVERIFY(!model.nativeManifestDB());
        QVERIFY(model.nativeDBs().isEmpty());
        QCOMPARE(model.smsDB(), std::nullopt);
    }

private:
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QTEST_GUILESS_MAIN(TestBackupContents)
#include "tst_BackupContents.moc"
