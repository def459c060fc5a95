#include "AppDataExtraction.h"
#include "ArchiveCategories.h"
#include "ConfinedFolder.h"
#include "DeviceModel.h"
#include "DeviceNames.h"
#include "FakeDevices.h"
#include "PlainBackup.h"
#include "SyntheticBackup.h"
#include "TempHome.h"
#include "Volumes.h"

#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

using Device = DeviceModel::Device;

namespace {

const QString kPassword = QStringLiteral("correct horse");
const QString kApp = QStringLiteral("AppDomain-com.example.notes");

template<typename T> bool waitFor(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, kTryLimitMs);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every path below folder (links not followed), relative to it.
QStringList tree(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

struct AppFile
{
    QString relativePath;
    QByteArray content;
};

// One app's files as a crafted backup may list them: ordinary ones, one without a path, an
// absolute path, two that climb out with "..", one that runs into a link the user has in the
// destination, one the user already has there, and one whose stored copy is a link.
QList<AppFile> craftedAppFiles()
{
    return {
        {"Documents/notes.txt", "notes"},
        {"Library/Preferences/app.plist", "prefs"},
        {"", "no path"},
        {"/abs/absolute.txt", "absolute"},
        {"../escape.txt", "escaped"},
        {"Documents/../../escape2.txt", "escaped"},
        {"Linked/inside.txt", "through the user's link"},
        {"Documents/mine.txt", "from the backup"},
        {"Documents/link.txt", "stored copy becomes a link"},
    };
}

const QString kHomeDomain = QStringLiteral("HomeDomain");
const QString kWhatsAppDomain = QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsApp.shared");
const QString kNotesDomain = QStringLiteral("AppDomainGroup-group.com.apple.notes");

// One small database per archived table, with a message that names its backup (marker) and
// needs quoting in CSV.
QList<PlainBackup::File> dataFiles(const QString &marker, bool withoutWhatsApp = false)
{
    const QByteArray when = "725857445"; // 2024-01-02, in seconds since 2001
    const QByteArray text = "hello, \"" + marker.toUtf8() + "\"\nsecond line";
    QList<PlainBackup::File> files{
        {kHomeDomain, "Library/SMS/sms.db",
         PlainBackup::databaseBytes(
             "CREATE TABLE handle(ROWID INTEGER PRIMARY KEY, id TEXT);"
             "CREATE TABLE message(ROWID INTEGER PRIMARY KEY, date INTEGER, is_from_me INTEGER,"
             " text TEXT, handle_id INTEGER);"
             "INSERT INTO handle VALUES (1, '+15550100');"
             "INSERT INTO message VALUES (1, " +
             when + ", 0, '" + QByteArray(text).replace("'", "''") + "', 1);")},
        {kHomeDomain, "Library/CallHistoryDB/CallHistory.storedata",
         PlainBackup::databaseBytes(
             "CREATE TABLE ZCALLRECORD(Z_PK INTEGER PRIMARY KEY, ZDATE REAL, ZORIGINATED INTEGER,"
             " ZANSWERED INTEGER, ZSERVICE_PROVIDER TEXT, ZADDRESS BLOB, ZDURATION REAL);"
             "INSERT INTO ZCALLRECORD VALUES (1, " +
             when + ", 1, 0, 'com.apple.Telephony', '+15550100', 59.6);")},
        {kHomeDomain, "Library/Safari/History.db",
         PlainBackup::databaseBytes(
             "CREATE TABLE history_items(id INTEGER PRIMARY KEY, url TEXT);"
             "CREATE TABLE history_visits(id INTEGER PRIMARY KEY, history_item INTEGER,"
             " visit_time REAL);"
             "INSERT INTO history_items VALUES (1, 'https://example.com/');"
             "INSERT INTO history_visits VALUES (1, 1, " +
             when + ");")},
        {kHomeDomain, "Library/AddressBook/AddressBook.sqlitedb",
         PlainBackup::databaseBytes(
             "CREATE TABLE ABPerson(ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT,"
             " Organization TEXT);"
             "CREATE TABLE ABMultiValue(record_id INTEGER, property INTEGER, value TEXT);"
             "INSERT INTO ABPerson VALUES (1, 'Anna', 'Berg', NULL);"
             "INSERT INTO ABMultiValue VALUES (1, 3, '+15550100');"
             "INSERT INTO ABMultiValue VALUES (1, 4, 'anna@example.com');")},
        {kHomeDomain, "Library/Calendar/Calendar.sqlitedb",
         PlainBackup::databaseBytes(
             "CREATE TABLE Calendar(ROWID INTEGER PRIMARY KEY, title TEXT);"
             "CREATE TABLE CalendarItem(ROWID INTEGER PRIMARY KEY, summary TEXT, start_date REAL,"
             " end_date REAL, calendar_id INTEGER);"
             "INSERT INTO Calendar VALUES (1, 'Home');"
             "INSERT INTO CalendarItem VALUES (1, 'Dentist', " +
             when + ", " + when + " + 3600, 1);")},
        {kNotesDomain, "NoteStore.sqlite",
         PlainBackup::databaseBytes(
             "CREATE TABLE ZICCLOUDSYNCINGOBJECT(Z_PK INTEGER PRIMARY KEY, ZTITLE1 TEXT,"
             " ZSNIPPET TEXT, ZMODIFICATIONDATE1 REAL);"
             "INSERT INTO ZICCLOUDSYNCINGOBJECT VALUES (1, 'Shopping', 'milk', " +
             when + ");")},
    };
    if (!withoutWhatsApp) {
        files.append(
            {kWhatsAppDomain, "ChatStorage.sqlite",
             PlainBackup::databaseBytes(
                 "CREATE TABLE ZWAMESSAGE(Z_PK INTEGER PRIMARY KEY, ZMESSAGEDATE REAL,"
                 " ZISFROMME INTEGER, ZTEXT TEXT, ZCHATSESSION INTEGER, ZMEDIAITEM INTEGER);"
                 "CREATE TABLE ZWACHATSESSION(Z_PK INTEGER PRIMARY KEY, ZPARTNERNAME TEXT);"
                 "CREATE TABLE ZWAMEDIAITEM(Z_PK INTEGER PRIMARY KEY, ZMEDIALOCALPATH TEXT);"
                 "INSERT INTO ZWACHATSESSION VALUES (1, 'Anna');"
                 "INSERT INTO ZWAMESSAGE VALUES (1, " +
                 when + ", 1, 'hi Anna', 1, NULL);")});
    }
    return files;
}

// A camera-roll photo and screenshot whose bytes name their backup (marker).
QList<PlainBackup::File> cameraRollFiles(const QString &marker)
{
    const QString roll = QStringLiteral("CameraRollDomain");
    return {{roll, "Media/DCIM/100APPLE/IMG_0001.JPG", "photo " + marker.toUtf8()},
            {roll, "Media/DCIM/100APPLE/IMG_0002.PNG", "screenshot " + marker.toUtf8()}};
}

bool writeDataBackup(const QString &folder, const QString &marker, bool withoutWhatsApp,
                     bool encrypted = false, bool withCameraRoll = false)
{
    PlainBackup backup;
    backup.encrypted = encrypted;
    for (const PlainBackup::File &f : dataFiles(marker, withoutWhatsApp))
        backup.addFile(f);
    if (withCameraRoll) {
        for (const PlainBackup::File &f : cameraRollFiles(marker))
            backup.addFile(f);
    }
    return backup.write(folder);
}

// A stand-in for the file manager's reveal call that adds the item it was asked to show to a
// file, one a line.
QString installRevealRecorder(const TempHome &home)
{
    const QString revealed = home.file(QStringLiteral("revealed"));
    home.installScript(QStringLiteral("dbus-send"),
                       "#!/bin/sh\nprintf '%s\\n' \"$6\" >> '" + revealed.toUtf8() + "'\n");
    return revealed;
}

QList<QByteArray> revealedItems(const QString &recorded)
{
    QFile file(recorded);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> items = file.readAll().split('\n');
    items.removeAll(QByteArray());
    return items;
}

QByteArray revealItem(const QString &folder)
{
    return QByteArray("array:string:") + QUrl::fromLocalFile(folder).toEncoded();
}

// The records of a CSV file: fields split at commas, double-quoted fields with "" inside and
// line breaks kept.
QList<QStringList> csvRows(const QString &path)
{
    const QString text = QString::fromUtf8(readAll(path));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

} // namespace

class TestDeviceArchive : public QObject
{
    Q_OBJECT

    static bool isRoot() { return ::geteuid() == 0; }

private slots:
    // --- Paths

    void destinationForApp_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("destination");
        QTest::newRow("blanks become hyphens") << "/u/Downloads"
                                               << "My App"
                                               << "/u/Downloads/My-App";
        QTest::newRow("a slash stays inside") << "/u/Downloads"
                                              << "../../etc"
                                              << "/u/Downloads/..-..-etc";
        QTest::newRow("dots only") << "/u/Downloads"
                                   << ".."
                                   << "/u/Downloads/App-data";
        QTest::newRow("no name") << "/u/Downloads/"
                                 << ""
                                 << "/u/Downloads/App-data";
        QTest::newRow("the root") << "/"
                                  << "Notes"
                                  << "/Notes";
    }

    void destinationForApp()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, destination);
        QCOMPARE(DeviceModel::appDataDestination(folder, name), destination);
        QVERIFY(AppDataExtraction::usableDestination(destination));
    }

    void relativePathComponents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("parts"); // empty: refused
        QTest::newRow("plain") << "a/b.txt" << QStringList{"a", "b.txt"};
        QTest::newRow("absolute counts from the folder")
            << "/etc/passwd" << QStringList{"etc", "passwd"};
        QTest::newRow("dots and doubled slashes") << "./a//./b" << QStringList{"a", "b"};
        QTest::newRow("climbing out") << "a/../../b" << QStringList{};
        QTest::newRow("climbing at once") << ".." << QStringList{};
        QTest::newRow("nothing left") << "/./" << QStringList{};
        QTest::newRow("a NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b")
                               << QStringList{};
    }

    void relativePathComponents()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, parts);
        QCOMPARE(ConfinedFolder::components(path).value_or(QStringList{}), parts);
    }

    // --- Extraction, in each form a backup is open in

    void extractionStaysInside_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<int>("unsafe");
        const QString id = SyntheticBackup::fileIdOf(kApp, QString());
        QTest::newRow("plain") << "plain"
                               << QStringList{"Documents/notes.txt",
                                              "Library/Preferences/app.plist", id,
                                              "abs/absolute.txt"}
                               << 3;
        QTest::newRow("natively decrypted")
            << "encrypted"
            << QStringList{"Documents/notes.txt", "Library/Preferences/app.plist", id,
                           "abs/absolute.txt"}
            << 3;
        // A real folder has no ".." entries; its links are what could lead out.
        QTest::newRow("unpacked") << "unpacked"
                                  << QStringList{"Documents/notes.txt",
                                                 "Library/Preferences/app.plist"}
                                  << 1;
    }

    void extractionStaysInside()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, written);
        QFETCH(int, unsafe);
        TempHome home;
        const QString backupFolder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        const QString outside = home.mkdir(QStringLiteral("Outside"));
        const QString secret = home.write(QStringLiteral("Outside/secret.txt"), "secret");
        const QString picked = home.mkdir(QStringLiteral("Downloads"));
        const QString dest = DeviceModel::appDataDestination(picked, QStringLiteral("Notes App"));
        // The user's own things in the destination: a file and a link to elsewhere.
        QVERIFY(writeAll(dest + QStringLiteral("/Documents/mine.txt"), "mine"));
        QVERIFY(QFile::link(outside, dest + QStringLiteral("/Linked")));

        DeviceModel model;
        if (form == QStringLiteral("unpacked")) {
            const QString unpacked = home.file(QStringLiteral("Backup/_unback_"));
            PlainBackup files;
            const QStringList inFolder{"Documents/notes.txt", "Library/Preferences/app.plist",
                                       "Linked/inside.txt", "Documents/mine.txt"};
            for (const AppFile &f : craftedAppFiles()) {
                if (inFolder.contains(f.relativePath))
                    files.addFile({kApp, f.relativePath, f.content});
            }
            files.addFile({"OtherDomain", "other.txt", "other"});
            QVERIFY(files.writeUnpacked(unpacked));
            const QString appFolder = unpacked + u'/' + kApp;
            QVERIFY(QFile::link(secret, appFolder + QStringLiteral("/Documents/link.txt")));
            QVERIFY(QFile::link(outside, appFolder + QStringLiteral("/LinkedFolder")));
            model.setDecryptedPath(unpacked);
        } else {
            QMap<QString, QString> ids;
            if (form == QStringLiteral("plain")) {
                PlainBackup backup;
                for (const AppFile &f : craftedAppFiles())
                    ids.insert(f.relativePath, backup.addFile({kApp, f.relativePath, f.content}));
                backup.addFile({"OtherDomain", "other.txt", "other"});
                QVERIFY(backup.write(backupFolder));
            } else {
                SyntheticBackup backup(kPassword);
                for (const AppFile &f : craftedAppFiles())
                    ids.insert(f.relativePath, backup.addFile({kApp, f.relativePath, f.content}));
                backup.addFile({"OtherDomain", "other.txt", "other"});
                QVERIFY(backup.write(backupFolder));
            }
            const QString linked = ids.value(QStringLiteral("Documents/link.txt"));
            const QString stored = backupFolder + u'/' + linked.left(2) + u'/' + linked;
            QVERIFY(QFile::remove(stored));
            QVERIFY(QFile::link(secret, stored));
            QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(backupFolder))));
            if (form == QStringLiteral("encrypted")) {
                QVERIFY(waitFor(model.decrypt(kPassword)));
                QVERIFY(model.nativeManifestDB());
            }
        }
        const QStringList outsideBefore = tree(outside);

        // Busy from the start to the end of the copying. A copy that is over before the call
        // returns (the pool may finish it before its follow-up is attached, which then runs at
        // once) has raised and lowered the flag already, so its changes are what is checked.
        QList<bool> busy;
        connect(&model, &DeviceModel::isWorkingChanged, &model, [&] { busy << model.isWorking(); });
        QStringList progress;
        connect(&model, &DeviceModel::progressChanged, &model,
                [&] { progress << model.progress(); });
        const QFuture<void> done = model.extractAppData(kApp, dest);
        QVERIFY(waitFor(done));
        QCOMPARE(busy, (QList<bool>{true, false}));
        QCOMPARE(progress, QStringList{QStringLiteral("Extracting ") + kApp + QStringLiteral("…")});
        QVERIFY(!model.isWorking());
        QString expected = QStringLiteral("Extracted %1 files from %2 to %3 · kept 1 file that was "
                                          "already there · left out %4 file%5 whose path leads "
                                          "outside the folder")
                               .arg(written.size())
                               .arg(kApp, dest)
                               .arg(unsafe)
                               .arg(unsafe == 1 ? QString() : QStringLiteral("s"));
        QCOMPARE(model.status(), expected);

        QStringList files = written;
        files << "Documents"
              << "Documents/mine.txt"
              << "Linked"
              << "Library"
              << "Library/Preferences";
        if (written.contains(QStringLiteral("abs/absolute.txt")))
            files << "abs";
        files.sort();
        QCOMPARE(tree(dest), files);
        QCOMPARE(readAll(dest + QStringLiteral("/Documents/mine.txt")), QByteArray("mine"));
        QCOMPARE(readAll(dest + QStringLiteral("/Documents/notes.txt")), QByteArray("notes"));
        QCOMPARE(tree(outside), outsideBefore);
        QVERIFY(!QFileInfo::exists(picked + QStringLiteral("/escape.txt")));
        QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("escape2.txt"))));
        QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/escape2.txt")));

        // Again into the same folder: every file is there already, none is counted.
        QVERIFY(waitFor(model.extractAppData(kApp, dest)));
        QVERIFY2(model.status().startsWith(QStringLiteral("Extracted 0 files from ")),
                 qPrintable(model.status()));
        QVERIFY(model.status().contains(
            QStringLiteral(" · kept %1 files that were already there").arg(written.size() + 1)));
        QCOMPARE(tree(dest), files);
    }

    void extractionWithoutFiles()
    {
        TempHome home;
        const QString dest = home.file(QStringLiteral("Downloads/Ghost"));
        DeviceModel model;
        // No open backup: nothing happens, nothing is said.
        const QString before = model.status();
        QVERIFY(waitFor(model.extractAppData(kApp, dest)));
        QCOMPARE(model.status(), before);
        QVERIFY(!model.isWorking());

        // An unpacked backup without the domain's folder: nothing made.
        const QString unpacked = home.mkdir(QStringLiteral("Backup/_unback_"));
        model.setDecryptedPath(unpacked);
        QVERIFY(waitFor(model.extractAppData(kApp, dest)));
        QCOMPARE(model.status(),
                 QStringLiteral("Extracted 0 files from ") + kApp + QStringLiteral(" to ") + dest);
        QVERIFY(!QFileInfo::exists(dest));
        // A domain naming a way out of the unpacked folder reads nothing.
        QVERIFY(waitFor(model.extractAppData(QStringLiteral(".."), dest)));
        QVERIFY(!QFileInfo::exists(dest));

        // A destination that climbs is refused before anything is made.
        const QString climbing = home.file(QStringLiteral("Downloads/../../Elsewhere"));
        QVERIFY(waitFor(model.extractAppData(kApp, climbing)));
        QCOMPARE(model.status(), QStringLiteral("Nothing was extracted: the destination folder ") +
                                     climbing + QStringLiteral(" can't be used."));
        QVERIFY(!model.isWorking());
    }

    void extractionIntoAnUnwritableFolder_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("below a file") << false;
        QTest::newRow("in a read-only folder") << true;
    }

    void extractionIntoAnUnwritableFolder()
    {
        QFETCH(bool, readOnly);
        if (readOnly && isRoot())
            QSKIP("the superuser writes into read-only folders");
        TempHome home;
        const QString backupFolder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        PlainBackup backup;
        backup.addFile({kApp, "Documents/notes.txt", "notes"});
        QVERIFY(backup.write(backupFolder));
        QString parent;
        if (readOnly) {
            parent = home.mkdir(QStringLiteral("Locked"));
            QVERIFY(QFile::setPermissions(parent, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            parent = home.write(QStringLiteral("a-file"), "x");
        }
        const QString dest = parent + QStringLiteral("/Notes");
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(backupFolder))));
        QVERIFY(waitFor(model.extractAppData(kApp, dest)));
        QVERIFY2(model.status().startsWith(QStringLiteral("Nothing was extracted from ") + kApp +
                                           QStringLiteral(": the folder ") + dest +
                                           QStringLiteral(" could not be created (")),
                 qPrintable(model.status()));
        QVERIFY(!model.isWorking());
        if (readOnly)
            QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // --- The archive

    void photoFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("webp of 2 MB") << "IMG_1.WEBP" << qint64(2'000'000) << false;
        QTest::newRow("small video") << "IMG_2.MOV" << qint64(10'000) << true;
        QTest::newRow("image just under the size") << "IMG_3.jpg" << qint64(29'999) << false;
        QTest::newRow("image at the size") << "IMG_4.JPG" << qint64(30'000) << true;
        QTest::newRow("size unknown") << "IMG_5.HEIC" << qint64(0) << true;
        QTest::newRow("tiny file without extension") << "thumb" << qint64(12) << false;
    }

    void photoFilter()
    {
        QFETCH(QString, name);
        QFETCH(qint64, bytes);
        QFETCH(bool, kept);
        const QSet<QString> videos{"mov", "mp4", "m4v"};
        QCOMPARE(ArchiveCategories::keptInPhotos(name, bytes, videos), kept);
    }

    void selectionFromSetting_data()
    {
        using C = DeviceModel::ArchiveCategory;
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QList<C>>("selection"); // in declaration order
        QTest::newRow("repeats and unknown texts")
            << QVariant(QStringList{"messages", "selfies", "messages"}) << QList<C>{C::Messages};
        QTest::newRow("a single text")
            << QVariant(QStringLiteral("messages")) << QList<C>{C::Messages};
        QTest::newRow("a list with a number") << QVariant(QVariantList{"notes", 3}) << QList<C>{};
        QStringList all;
        for (const C c : DeviceModel::allArchiveCategories())
            all.prepend(DeviceModel::toRaw(c));
        QTest::newRow("all nine, stored backwards")
            << QVariant(all) << DeviceModel::allArchiveCategories();
    }

    void selectionFromSetting()
    {
        using C = DeviceModel::ArchiveCategory;
        QFETCH(QVariant, stored);
        QFETCH(QList<C>, selection);
        const QSet<C> read = DeviceModel::archiveSelectionFromSetting(stored);
        QList<C> ordered;
        for (const C c : DeviceModel::allArchiveCategories()) {
            if (read.contains(c))
                ordered.append(c);
        }
        QCOMPARE(ordered, selection);
    }

    void sameSelectionIsSavedWithoutNotice()
    {
        using C = DeviceModel::ArchiveCategory;
        TempHome home;
        DeviceModel model;
        model.setArchiveSelection({C::Notes});
        SettingsStore::remove(QStringLiteral("vxArchiveCats"));
        QSignalSpy changed(&model, &DeviceModel::archiveSelectionChanged);
        model.setArchiveSelection({C::Notes});
        QCOMPARE(changed.count(), 0);
        SettingsStore::flush();
        const QSettings settings(QStringLiteral("Korvane"), QStringLiteral("Korvane"));
        QCOMPARE(settings.value(QStringLiteral("vxArchiveCats")).toStringList(),
                 QStringList{"notes"});
    }

    void archiveRefusals()
    {
        using C = DeviceModel::ArchiveCategory;
        TempHome home;
        const QString dest = home.mkdir(QStringLiteral("Archives"));
        PlainBackup encrypted;
        encrypted.encrypted = true;
        const QString folder = home.file(QStringLiteral("Backup/locked"));
        QVERIFY(encrypted.write(folder));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(model.currentEncrypted());
        // The destination is asked for first, even of an encrypted backup.
        model.setArchiveSelection({C::Messages});
        QVERIFY(waitFor(model.runArchive()));
        QCOMPARE(model.archiveStatus(),
                 QStringLiteral("Choose a destination folder and at least one category first."));
        model.setArchiveDest(dest);
        model.setArchiveSelection({});
        QVERIFY(waitFor(model.runArchive()));
        QCOMPARE(model.archiveStatus(),
                 QStringLiteral("Choose a destination folder and at least one category first."));
        model.setArchiveSelection({C::Messages});
        QVERIFY(waitFor(model.runArchive()));
        QCOMPARE(model.archiveStatus(),
                 QStringLiteral("Decrypt the backup first (enter its password above)."));
        QVERIFY(!model.isArchiving());
        QVERIFY(QDir(dest).isEmpty());
    }

    void everyCategoryExported()
    {
        TempHome home;
        const QString revealed = installRevealRecorder(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        QVERIFY(writeDataBackup(folder, QStringLiteral("from this backup"), false));
        const QString dest = home.mkdir(QStringLiteral("Archives"));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        model.setArchiveDest(dest);
        const QList<DeviceModel::ArchiveCategory> all = DeviceModel::allArchiveCategories();
        model.setArchiveSelection(QSet<DeviceModel::ArchiveCategory>(all.cbegin(), all.cend()));
        Device device;
        device.name = QStringLiteral("iPad (2)");
        model.setSelected(device);

        QStringList progress;
        connect(&model, &DeviceModel::archiveProgressChanged, &model,
                [&] { progress << model.archiveProgress(); });
        const QString stamp = DeviceNames::archiveStamp();
        // The run is shown as going, then as done (on a loaded machine every step can have
        // finished before runArchive returns, so the states are read as they change).
        QList<bool> archiving;
        connect(&model, &DeviceModel::isArchivingChanged, &model,
                [&] { archiving << model.isArchiving(); });
        const QFuture<void> done = model.runArchive();
        QVERIFY(waitFor(done));
        QCOMPARE(archiving, QList<bool>({true, false}));
        QVERIFY(model.archiveProgress().isEmpty());

        const QStringList made = QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        QVERIFY2(made.constFirst().startsWith(QStringLiteral("iPad-2- - ")),
                 qPrintable(made.constFirst()));
        QVERIFY(made.constFirst().mid(10) >= stamp);
        const QString archive = dest + u'/' + made.constFirst();
        // The backup has no camera roll: those two are named apart, not counted.
        QCOMPARE(model.archiveStatus(), QStringLiteral("Archived 7 categories to ") + archive +
                                            QStringLiteral(". Nothing to archive in this backup "
                                                           "for: Photos, Screenshots."));
        // The archive folder alone is shown, not each photo folder as it is saved.
        QTRY_COMPARE(revealedItems(revealed), QList<QByteArray>{revealItem(archive)});
        // In the categories' own order, one at a time.
        QCOMPARE(progress.filter(QStringLiteral("Archiving")),
                 (QStringList{"Archiving Photos…", "Archiving Screenshots…", "Archiving Messages…",
                              "Archiving WhatsApp…", "Archiving Contacts…", "Archiving Calendar…",
                              "Archiving Call & FaceTime log…", "Archiving Notes…",
                              "Archiving Safari history…"}));

        QCOMPARE(tree(archive),
                 (QStringList{"Calendar", "Calendar/calendar.ics", "Call & FaceTime log",
                              "Call & FaceTime log/calls.csv", "Contacts", "Contacts/contacts.vcf",
                              "Messages", "Messages/messages.csv", "Notes", "Notes/notes.csv",
                              "Photos", "Safari history", "Safari history/safari-history.csv",
                              "Screenshots", "WhatsApp", "WhatsApp/whatsapp.csv"}));
        const QList<QStringList> messages =
            csvRows(archive + QStringLiteral("/Messages/messages.csv"));
        QCOMPARE(messages.value(0), (QStringList{"date", "who", "message"}));
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.value(1).mid(1),
                 (QStringList{"+15550100", "hello, \"from this backup\"\nsecond line"}));
        QCOMPARE(csvRows(archive + QStringLiteral("/WhatsApp/whatsapp.csv")).value(1).value(3),
                 QStringLiteral("hi Anna"));
        QCOMPARE(
            csvRows(archive + QStringLiteral("/Call & FaceTime log/calls.csv")).value(1).mid(1),
            (QStringList{"Outgoing", "Phone", "+15550100", "1m 0s"}));
        QCOMPARE(csvRows(archive + QStringLiteral("/Notes/notes.csv")).value(1).mid(0, 2),
                 (QStringList{"Shopping", "milk"}));
        QCOMPARE(csvRows(archive + QStringLiteral("/Safari history/safari-history.csv"))
                     .value(1)
                     .value(1),
                 QStringLiteral("https://example.com/"));
        QCOMPARE(readAll(archive + QStringLiteral("/Contacts/contacts.vcf")),
                 QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Anna;;;\r\nFN:Anna Berg\r\n"
                            "TEL;TYPE=CELL:+15550100\r\nEMAIL:anna@example.com\r\nEND:VCARD\r\n"));
        const QByteArray calendar = readAll(archive + QStringLiteral("/Calendar/calendar.ics"));
        QVERIFY(calendar.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(calendar.endsWith("END:VCALENDAR\r\n"));
        QCOMPARE(calendar.count("BEGIN:VEVENT"), 1);
        QVERIFY(calendar.contains("SUMMARY:Dentist\r\n"));

        // A second run in the same minute makes a folder of its own; the first stays as it was.
        const QByteArray before = readAll(archive + QStringLiteral("/Messages/messages.csv"));
        model.setArchiveSelection({DeviceModel::ArchiveCategory::Messages});
        QVERIFY(QFile::remove(revealed));
        QVERIFY(waitFor(model.runArchive()));
        QTRY_COMPARE(revealedItems(revealed).size(), 1);
        const QStringList twice = QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(twice.size(), 2);
        QCOMPARE(readAll(archive + QStringLiteral("/Messages/messages.csv")), before);
        QVERIFY2(model.archiveStatus().startsWith(QStringLiteral("Archived 1 category to ") + dest),
                 qPrintable(model.archiveStatus()));
    }

    void cameraRollCategories_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QStringList>("photos"); // what the Photos folder holds
        QTest::addColumn<QString>("partly");     // what the final text says of a partial copy
        // A plain backup records no sizes, so only the webp file is left out of the photos.
        QTest::newRow("plain") << false
                               << QStringList{"IMG_0001.JPG", "IMG_0003.MOV", "IMG_0004.PNG",
                                              "IMG_0006.JPG"}
                               << QString();
        // A decrypted file list has the sizes: small pictures stay out, a small video stays in.
        // A photo whose protection class the keybag lacks is counted and named with why.
        QTest::newRow("natively decrypted")
            << true << QStringList{"IMG_0003.MOV", "IMG_0006.JPG"}
            << QStringLiteral(" Photos: 2 of 3 files; 1 left out: IMG_0007.JPG (the backup's "
                              "keybag holds no key of its protection class 7).");
    }

    void cameraRollCategories()
    {
        QFETCH(bool, encrypted);
        QFETCH(QStringList, photos);
        QFETCH(QString, partly);
        using C = DeviceModel::ArchiveCategory;
        TempHome home;
        const QString revealed = installRevealRecorder(home);
        const QString roll = QStringLiteral("CameraRollDomain");
        QList<PlainBackup::File> files = dataFiles(QStringLiteral("x"));
        files << PlainBackup::File{roll, "Media/DCIM/100APPLE/IMG_0001.JPG", QByteArray(40, 'j')}
              << PlainBackup::File{roll, "Media/DCIM/100APPLE/IMG_0002.WEBP",
                                   QByteArray(40000, 'w')}
              << PlainBackup::File{roll, "Media/DCIM/100APPLE/IMG_0003.MOV", QByteArray(40, 'm')}
              << PlainBackup::File{roll, "Media/DCIM/101APPLE/IMG_0004.PNG", QByteArray(40, 'p')}
              << PlainBackup::File{roll, "Media/PhotoData/Thumbnails/IMG_0005.JPG",
                                   QByteArray(40, 't')}
              << PlainBackup::File{roll, "Media/DCIM/101APPLE/IMG_0006.JPG",
                                   QByteArray(30000, 'b')};
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        if (encrypted) {
            SyntheticBackup backup(kPassword);
            for (const PlainBackup::File &f : files)
                backup.addFile({f.domain, f.relativePath, f.content});
            backup.addFile({roll, "Media/DCIM/101APPLE/IMG_0007.JPG", QByteArray(30000, 'c'), 7});
            backup.classes.removeAll(7u);
            QVERIFY(backup.write(folder));
        } else {
            PlainBackup backup;
            for (const PlainBackup::File &f : files)
                backup.addFile(f);
            QVERIFY(backup.write(folder));
        }
        const QString dest = home.mkdir(QStringLiteral("Archives"));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        if (encrypted) {
            QVERIFY(waitFor(model.decrypt(kPassword)));
            QVERIFY(model.nativeManifestDB());
        }
        model.setArchiveDest(dest);
        // Messages come after the photos whatever order they were chosen in.
        model.setArchiveSelection({C::Messages, C::Screenshots, C::Photos});
        QStringList progress;
        connect(&model, &DeviceModel::archiveProgressChanged, &model,
                [&] { progress << model.archiveProgress(); });
        const QString statusBefore = model.status();
        QSignalSpy working(&model, &DeviceModel::isWorkingChanged);
        QSignalSpy listed(&model, &DeviceModel::backupPhotosChanged);
        QVERIFY(waitFor(model.runArchive()));
        const QString archive =
            dest + u'/' + QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
        QCOMPARE(model.archiveStatus(),
                 QStringLiteral("Archived 3 categories to ") + archive + u'.' + partly);
        // The photos are listed and copied for the archive alone: the photo view's list, the
        // status line and the busy flag are the user's and stay as they were.
        QCOMPARE(model.status(), statusBefore);
        QCOMPARE(working.count(), 0);
        QCOMPARE(listed.count(), 0);
        QVERIFY(!model.photosRequested());
        QCOMPARE(
            progress.filter(QStringLiteral("Archiving")),
            (QStringList{"Archiving Photos…", "Archiving Screenshots…", "Archiving Messages…"}));
        QStringList expected{"Messages", "Messages/messages.csv", "Photos", "Screenshots",
                             "Screenshots/IMG_0004.PNG"};
        for (const QString &name : photos)
            expected << QStringLiteral("Photos/") + name;
        expected.sort();
        QCOMPARE(tree(archive), expected);
        QCOMPARE(readAll(archive + QStringLiteral("/Photos/IMG_0003.MOV")), QByteArray(40, 'm'));
        QCOMPARE(readAll(archive + QStringLiteral("/Screenshots/IMG_0004.PNG")),
                 QByteArray(40, 'p'));
        QTRY_COMPARE(revealedItems(revealed), QList<QByteArray>{revealItem(archive)});
    }

    // Camera-roll rows whose files the backup lacks, and a notes table without a row: nothing
    // of them is archived, so they are named apart and not counted.
    void emptyCategoriesAreNamedApart()
    {
        using C = DeviceModel::ArchiveCategory;
        TempHome home;
        installRevealRecorder(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        PlainBackup backup;
        for (const PlainBackup::File &f : dataFiles(QStringLiteral("x")))
            backup.addFile(f);
        backup.addFile(
            {QStringLiteral("AppDomainGroup-group.com.apple.notes"),
             QStringLiteral("NoteStore.sqlite"),
             PlainBackup::databaseBytes("CREATE TABLE ZICCLOUDSYNCINGOBJECT(ZTITLE1 "
                                        "TEXT, ZSNIPPET TEXT, ZMODIFICATIONDATE1 REAL);")});
        for (int i = 0; i < 290; ++i)
            backup.addRow(
                QStringLiteral("ee%1").arg(i, 38, 10, QLatin1Char('0')),
                QStringLiteral("CameraRollDomain"),
                QStringLiteral("Media/DCIM/100APPLE/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        QVERIFY(backup.write(folder));
        const QString dest = home.mkdir(QStringLiteral("Archives"));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        model.setArchiveDest(dest);
        model.setArchiveSelection({C::Photos, C::Messages, C::Notes});
        QVERIFY(waitFor(model.runArchive()));
        const QString archive =
            dest + u'/' + QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
        QCOMPARE(model.archiveStatus(),
                 QStringLiteral("Archived 1 category to ") + archive +
                     QStringLiteral(". Nothing to archive in this backup for: Photos, Notes."));
        QVERIFY(QDir(archive + QStringLiteral("/Photos")).isEmpty());
    }

    void categoriesThatCantBeRead()
    {
        using C = DeviceModel::ArchiveCategory;
        TempHome home;
        const QString revealed = installRevealRecorder(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        QVERIFY(writeDataBackup(folder, QStringLiteral("x"), /*withoutWhatsApp*/ true));
        const QString dest = home.mkdir(QStringLiteral("Archives"));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        model.setArchiveDest(dest);
        model.setArchiveSelection({C::Messages, C::Whatsapp, C::Contacts, C::Notes});
        // Something in the way of the contacts' folder when their turn comes.
        connect(&model, &DeviceModel::archiveProgressChanged, &model, [&] {
            if (model.archiveProgress() == QStringLiteral("Archiving Contacts…")) {
                const QString archive =
                    dest + u'/' + QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
                writeAll(archive + QStringLiteral("/Contacts"), "in the way");
            }
        });
        QVERIFY(waitFor(model.runArchive()));
        const QString archive =
            dest + u'/' + QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
        QCOMPARE(model.archiveStatus(),
                 QStringLiteral("Archived 2 categories to ") + archive +
                     QStringLiteral(". Nothing to archive in this backup for: WhatsApp. Could "
                                    "not write: Contacts (a file or link of that name is in the "
                                    "way)."));
        // The query's file holds its sentence, as a table file does.
        const QByteArray whatsapp = readAll(archive + QStringLiteral("/WhatsApp/whatsapp.csv"));
        QVERIFY2(whatsapp.startsWith("# "), whatsapp.constData());
        QCOMPARE(readAll(archive + QStringLiteral("/Contacts")), QByteArray("in the way"));
        QVERIFY(QFile::exists(archive + QStringLiteral("/Notes/notes.csv")));
        QTRY_COMPARE(revealedItems(revealed), QList<QByteArray>{revealItem(archive)});
    }

    void archiveIntoAnUnwritableFolder_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("below a file") << false;
        QTest::newRow("a read-only folder") << true;
    }

    void archiveIntoAnUnwritableFolder()
    {
        QFETCH(bool, readOnly);
        if (readOnly && isRoot())
            QSKIP("the superuser writes into read-only folders");
        TempHome home;
        const QString revealed = installRevealRecorder(home);
        const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
        QVERIFY(writeDataBackup(folder, QStringLiteral("x"), false));
        QString dest;
        if (readOnly) {
            dest = home.mkdir(QStringLiteral("Locked"));
            QVERIFY(QFile::setPermissions(dest, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            dest = home.write(QStringLiteral("a-file"), "x") + QStringLiteral("/Archives");
        }
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        model.setArchiveDest(dest);
        model.setArchiveSelection({DeviceModel::ArchiveCategory::Messages});
        QVERIFY(waitFor(model.runArchive()));
        QVERIFY2(model.archiveStatus().startsWith(
                     QStringLiteral("Nothing was archived: no folder could be made in ") + dest +
                     QStringLiteral(" (")),
                 qPrintable(model.archiveStatus()));
        QVERIFY(!model.isArchiving());
        QVERIFY(!QFile::exists(revealed));
        if (readOnly) {
            QVERIFY(QDir(dest).isEmpty());
            QFile::setPermissions(dest, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    // --- Backup, then archive

    void autoArchive_data()
    {
        QTest::addColumn<QString>("earlier"); // what was open before: "plain" or "decrypted"
        QTest::addColumn<bool>("succeeds");   // the backup run
        QTest::addColumn<bool>("newLocked");  // the new backup is encrypted
        QTest::addColumn<QString>("status");  // its start; "archived" for a run
        QTest::newRow("after success, from the new backup only")
            << "plain" << true << false << "archived";
        QTest::newRow("another phone's decrypted backup open before")
            << "decrypted" << true << false << "archived";
        QTest::newRow("failed backup: nothing written")
            << "decrypted" << false << false
            << "The backup of Anna's iPhone did not finish, so nothing was archived.";
        QTest::newRow("new encrypted backup: the password is asked for")
            << "decrypted" << true << true
            << "Backed up Anna's iPhone. Enter its password once to let auto-archive extract "
               "your selected data.";
    }

    void autoArchive()
    {
        QFETCH(QString, earlier);
        QFETCH(bool, succeeds);
        QFETCH(bool, newLocked);
        QFETCH(QString, status);
        TempHome home;
        FakeDevices fakes(home);
        const QString revealed = installRevealRecorder(home);
        const QString drive = home.mkdir(QStringLiteral("Storage"));
        SettingsStore::setValue(QStringLiteral("vxArchiveDrive"), drive);
        setMountTestForTesting([drive](const QString &p) { return p == drive; });
        const auto unmount = qScopeGuard([] { setMountTestForTesting({}); });

        // What the phone's backup will hold, copied in by the stand-in backup tool.
        const QString prepared = home.file(QStringLiteral("prepared"));
        QVERIFY(writeDataBackup(prepared, QStringLiteral("from the new backup"), false, newLocked,
                                true));
        QStringList script{"Backup Successful.", "@exit 0"};
        if (succeeds)
            script.prepend(QStringLiteral("@copy ") + prepared);
        else
            script = QStringList{"ERROR: Not enough free space on the destination", "@exit 1"};
        home.write(QStringLiteral("fakedevice/backup/1"), script.join(u'\n').toUtf8() + '\n');

        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        DeviceModel::BackupTimings quick;
        quick.tickMs = 50;
        quick.retryPauseMs = 50;
        quick.reconnectPauseMs = 50;
        model.setBackupTimings(quick);
        // Another phone's backup, open before the device was connected.
        const QString old = home.file(QStringLiteral("Backup/00008120-EVE"));
        if (earlier == QStringLiteral("plain")) {
            QVERIFY(writeDataBackup(old, QStringLiteral("from the earlier backup"), false, false,
                                    true));
            QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(old))));
        } else {
            SyntheticBackup backup(kPassword);
            for (const PlainBackup::File &f :
                 dataFiles(QStringLiteral("from the earlier backup")) +
                     cameraRollFiles(QStringLiteral("from the earlier backup")))
                backup.addFile({f.domain, f.relativePath, f.content});
            QVERIFY(backup.write(old));
            QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(old))));
            QVERIFY(waitFor(model.decrypt(kPassword)));
            QVERIFY(model.nativeManifestDB());
        }
        const QString dest = home.mkdir(QStringLiteral("Archives"));
        model.setArchiveDest(dest);
        using C = DeviceModel::ArchiveCategory;
        model.setArchiveSelection({C::Messages, C::Photos, C::Screenshots});
        // The status line as the backup left it, when the archive starts.
        std::optional<QString> statusAtArchive;
        connect(&model, &DeviceModel::isArchivingChanged, &model, [&] {
            if (model.isArchiving())
                statusAtArchive = model.status();
        });
        QStringList archiveTexts;
        connect(&model, &DeviceModel::archiveStatusChanged, &model,
                [&] { archiveTexts << model.archiveStatus(); });

        Device anna;
        anna.udid = FakeDevices::kAnna;
        anna.name = QStringLiteral("Anna's iPhone");
        anna.paired = true;
        model.setAutoArchiveInFlight(true);
        const QFuture<void> done = model.autoArchiveAfterBackup(anna);
        QVERIFY(QTest::qWaitFor([&] { return done.isFinished(); }, 60000));
        QVERIFY(!model.autoArchiveInFlight());
        QVERIFY(!model.isArchiving());

        const QStringList made = QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (status != QStringLiteral("archived")) {
            QCOMPARE(model.archiveStatus(), status);
            QVERIFY(made.isEmpty());
            return;
        }
        QCOMPARE(made.size(), 1);
        QVERIFY(made.constFirst().startsWith(QStringLiteral("Anna-s-iPhone - ")));
        const QString archive = dest + u'/' + made.constFirst();
        // The archive's final text, naming its folder, is the last word: nothing the photo
        // copies say comes after it, and the status line still tells how the backup went.
        const QString archived =
            QStringLiteral("Archived 3 categories to ") + archive + QStringLiteral(".");
        QCOMPARE(model.archiveStatus(), archived);
        QCOMPARE(archiveTexts.value(archiveTexts.size() - 1), archived);
        QVERIFY(statusAtArchive);
        QVERIFY2(statusAtArchive->startsWith(QStringLiteral("Backup complete in ")),
                 qPrintable(*statusAtArchive));
        QCOMPARE(model.status(), *statusAtArchive);
        // The photos of the new backup alone.
        QCOMPARE(tree(archive),
                 (QStringList{"Messages", "Messages/messages.csv", "Photos", "Photos/IMG_0001.JPG",
                              "Photos/IMG_0002.PNG", "Screenshots", "Screenshots/IMG_0002.PNG"}));
        QCOMPARE(readAll(archive + QStringLiteral("/Photos/IMG_0001.JPG")),
                 QByteArray("photo from the new backup"));
        QCOMPARE(readAll(archive + QStringLiteral("/Screenshots/IMG_0002.PNG")),
                 QByteArray("screenshot from the new backup"));
        const QList<QStringList> rows = csvRows(archive + QStringLiteral("/Messages/messages.csv"));
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows.value(1).value(2).contains(QStringLiteral("from the new backup")),
                 qPrintable(rows.value(1).value(2)));
        QVERIFY(model.backupPath()->startsWith(drive));
        QVERIFY(!model.nativeManifestDB());
        QTRY_COMPARE(revealedItems(revealed), QList<QByteArray>{revealItem(archive)});
    }
};

QTEST_GUILESS_MAIN(TestDeviceArchive)
#include "tst_DeviceArchive.moc"
