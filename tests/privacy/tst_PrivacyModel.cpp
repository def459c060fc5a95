#include "Awaited.h"
#include "Files.h"
#include "NativePath.h"
#include "PrivacyModel.h"
#include "SqlFixture.h"
#include "TempHome.h"

#include <QLocale>
#include <QtTest>

namespace {

void exec(const QString &path, const QByteArray &sql)
{
    QVERIFY(execSql(path, sql));
}

ScanItem row(const QString &title, const QString &subtitle)
{
    ScanItem item;
    item.id = title;
    item.title = title;
    item.subtitle = subtitle;
    item.action = ScanItem::Action::Trash;
    return item;
}

struct Fixture
{
    TempHome home;
    PrivacyModel model;

    Fixture() { model.setRoots({home.path(), home.file("system")}); }
};

} // namespace

class TestPrivacyModel : public QObject
{
    Q_OBJECT

private slots:
    void reportBeforeAnything();
    void reportGolden();
    void firewallActivity();
    void loadsExtras();
    void failedTrashStaysListed();
    void clearReportsKeepsFailures();
    void inventoryRemovalRefreshesTheLists();
    void namesThatAreNotTextActByTheirBytes_data();
    void namesThatAreNotTextActByTheirBytes();
    void overlappingLoadsKeepTheNewest();
    void saveReport();
    void appearLoadsOnce();
};

void TestPrivacyModel::reportBeforeAnything()
{
    Fixture f;
    const QDateTime now(QDate(2026, 3, 4), QTime(9, 41));
    QCOMPARE(f.model.report(now), "# Korvane privacy report\n" +
                                      QLocale().toString(now, QLocale::ShortFormat) +
                                      "\n\n## What is collected\n\n"
                                      "## Apps with sensitive permissions\n");
}

void TestPrivacyModel::reportGolden()
{
    Fixture f;
    exec(f.home.file("Library/Application Support/com.apple.TCC/TCC.db"),
         "CREATE TABLE access (service TEXT, client TEXT, auth_value INTEGER);"
         "INSERT INTO access VALUES ('kTCCServiceCamera', 'com.zoom.us', 2);"
         "INSERT INTO access VALUES ('kTCCServiceCamera', "
         "'/Applications/Tool.app/Contents/MacOS/tool', 2);"
         "INSERT INTO access VALUES ('kTCCServiceCamera', 'com.denied', 0);"
         "INSERT INTO access VALUES ('kTCCServiceMicrophone', 'com.denied', 0);"
         "INSERT INTO access VALUES ('kTCCServiceScreenCapture', 'com.rec', 3);");
    QFuture<void> load = f.model.loadPermissions();
    QTRY_VERIFY(load.isFinished());
    f.model.inventory()->setItems(
        {row("Saved application state", "Snapshots.  ·  ~/Library/Saved Application State"),
         row("Location client list", "Apps.  ·  /x  ·  admin  ·  view only")});
    const QDateTime now(QDate(2026, 3, 4), QTime(9, 41));
    const QString expected = "# Korvane privacy report\n" +
                             QLocale().toString(now, QLocale::ShortFormat) +
                             "\n\n## What is collected\n"
                             "- Saved application state: Snapshots.  ·  ~/Library/Saved "
                             "Application State\n"
                             "- Location client list: Apps.  ·  /x  ·  admin  ·  view only\n"
                             "\n## Apps with sensitive permissions\n"
                             "### Camera\n"
                             "- com.zoom.us\n"
                             "- tool\n"
                             "### Screen Recording\n"
                             "- com.rec\n";
    // No answer from the local model: no analysis section.
    QCOMPARE(f.model.report(now), expected);
}

void TestPrivacyModel::firewallActivity()
{
    TempHome home;
    const QString log = home.write("var/log/appfirewall.log", "one\n\ntwo\n");
    QCOMPARE(offGuiThread([&] { return PrivacyModel::firewallActivity(log); }),
             (QStringList{"one", "two"}));
    // Its last 60 lines, however long the log.
    QByteArray many;
    for (int i = 1; i <= 100; ++i)
        many += "line " + QByteArray::number(i) + '\n';
    home.write("var/log/appfirewall.log", many);
    const QStringList last = offGuiThread([&] { return PrivacyModel::firewallActivity(log); });
    QCOMPARE(last.size(), 60);
    QCOMPARE(last.first(), QStringLiteral("line 41"));

    // An empty log file falls back to the unified log.
    home.write("var/log/appfirewall.log", "");
    home.installScript("log",
                       "#!/bin/sh\n[ \"$1\" = show ] && printf 'a socketfilterfw\\n\\nb\\n'\n");
    QCOMPARE(offGuiThread([&] { return PrivacyModel::firewallActivity(log); }),
             (QStringList{"a socketfilterfw", "b"}));
    QCOMPARE(
        PrivacyModel::unifiedLogCommand(),
        QStringLiteral("command log show --last 30m --predicate 'process == \"socketfilterfw\"' "
                       "--style compact 2>/dev/null | tail -n 40"));
}

void TestPrivacyModel::loadsExtras()
{
    Fixture f;
    f.home.write("Library/Group Containers/group.com.apple.VoiceMemos.shared/Recordings/a.m4a",
                 "a");
    f.home.write("system/Library/Logs/DiagnosticReports/App-1.ips", "x");
    QSignalSpy loaded(&f.model, &PrivacyModel::extrasLoadedChanged);
    QFuture<void> load = f.model.loadExtras();
    QTRY_VERIFY(load.isFinished());
    QCOMPARE(loaded.size(), 1);
    QVERIFY(f.model.extrasLoaded());
    QCOMPARE(f.model.recordings().size(), 1);
    QCOMPARE(f.model.dataLogs().size(), 1);
    QCOMPARE(f.model.recordingsVariant().size(), 1);
}

void TestPrivacyModel::failedTrashStaysListed()
{
    Fixture f;
    const QString dir = "Library/Application Support/com.apple.voicememos/Recordings/";
    const QString kept = f.home.write(dir + "kept.m4a", "a");
    const QString gone = f.home.write(dir + "gone.m4a", "b");
    QFuture<void> load = f.model.loadExtras();
    QTRY_VERIFY(load.isFinished());
    QCOMPARE(f.model.recordings().size(), 2);
    QString keptId, goneId;
    for (const Recording &r : f.model.recordings())
        (r.path == kept ? keptId : goneId) = r.id;

    // The file vanished after the listing: the move did not happen, so its row stays and says
    // why, and the file beside it is untouched.
    QVERIFY(QFile::remove(gone));
    f.model.deleteRecording(goneId);
    QTRY_VERIFY(!f.model.fileStatus().isEmpty());
    QCOMPARE(f.model.fileStatus(),
             "Couldn't move gone to the Trash: “~/" + dir +
                 "gone.m4a” was moved or deleted since the scan; scan again.");
    QCOMPARE(f.model.recordings().size(), 2);
    QVERIFY(QFileInfo::exists(kept));

    // A move that really fails (no Trash can be made) keeps the row and says why.
    QVERIFY(QDir(f.home.file(".local/share/Trash")).removeRecursively());
    const QString trash = f.home.write(".local/share/Trash", "a file, not a folder");
    f.model.deleteRecording(keptId);
    QTRY_VERIFY(!f.model.fileStatus().isEmpty());
    QVERIFY(f.model.fileStatus().startsWith(QStringLiteral("Couldn't move kept to the Trash")));
    QCOMPARE(f.model.recordings().size(), 2);
    QVERIFY(QFileInfo::exists(kept));

    QVERIFY(QFile::remove(trash));
    f.model.deleteRecording(keptId);
    QTRY_COMPARE(f.model.recordings().size(), 1);
    QVERIFY(!QFileInfo::exists(kept));
    QVERIFY(f.model.fileStatus().isEmpty());
}

void TestPrivacyModel::clearReportsKeepsFailures()
{
    Fixture f;
    QStringList paths;
    for (const char *name : {"A-1.ips", "B-2.ips", "C-3.spin"})
        paths << f.home.write(QStringLiteral("Library/Logs/DiagnosticReports/") + name, "r");
    QFuture<void> load = f.model.loadExtras();
    QTRY_VERIFY(load.isFinished());
    QCOMPARE(f.model.dataLogs().size(), 3);

    // Moves that fail keep their rows and are counted.
    const QString trash = f.home.write(".local/share/Trash", "a file, not a folder");
    f.model.clearDataLogs();
    QTRY_VERIFY(f.model.fileStatus().startsWith(
        QStringLiteral("3 reports couldn't be moved to the Trash; the first: ")));
    QCOMPARE(f.model.dataLogs().size(), 3);

    // A report gone since the list was made was not moved either: its row stays, with why,
    // and the others go.
    QVERIFY(QFile::remove(trash));
    QVERIFY(QFile::remove(paths.at(1)));
    f.model.clearDataLogs();
    QTRY_COMPARE(f.model.dataLogs().size(), 1);
    QTRY_COMPARE(f.model.fileStatus(),
                 QStringLiteral("1 report couldn't be moved to the Trash: "
                                "“~/Library/Logs/DiagnosticReports/B-2.ips” was moved or deleted "
                                "since the scan; scan again."));
    QCOMPARE(f.model.dataLogs().first().path, paths.at(1));
    QVERIFY(!QFileInfo::exists(paths.at(0)));
    QVERIFY(!QFileInfo::exists(paths.at(2)));
}

// Removing the reports folder from the inventory leaves no row for a report that is gone.
void TestPrivacyModel::inventoryRemovalRefreshesTheLists()
{
    Fixture f;
    f.home.write("Library/Logs/DiagnosticReports/A-1.ips", "report");
    QFuture<void> load = f.model.loadExtras();
    QTRY_VERIFY(load.isFinished());
    QCOMPARE(f.model.dataLogs().size(), 1);

    ScanListModel *inventory = f.model.inventory();
    QFuture<void> scan = inventory->scan();
    QTRY_VERIFY(scan.isFinished());
    QString reportsRow;
    for (const ScanItem &item : inventory->items()) {
        if (item.title == QStringLiteral("Diagnostic & crash reports"))
            reportsRow = item.id;
    }
    QVERIFY(!reportsRow.isEmpty());
    inventory->setSelectedList({reportsRow});
    QFuture<void> clean = inventory->clean();
    QTRY_VERIFY(clean.isFinished());
    QVERIFY(!QFileInfo::exists(f.home.file("Library/Logs/DiagnosticReports/A-1.ips")));
    QTRY_VERIFY(f.model.dataLogs().isEmpty());
}

// A name that is not UTF-8 beside its look-alike (U+FFFD where the bad byte is): the row
// shows the bad byte written out, reading and deleting reach the named file by its bytes,
// and the look-alike stays as it was, byte for byte.
void TestPrivacyModel::namesThatAreNotTextActByTheirBytes_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QByteArray>("lookAlikeName");
    QTest::newRow("recording")
        << true << QByteArray("Library/Application Support/com.apple.voicememos/Recordings/")
        << QByteArray("memo-\xFF"
                      "1.m4a")
        << QStringLiteral("memo-\uFFFDFF1")
        << QByteArray("memo-\uFFFD"
                      "1.m4a");
    QTest::newRow("report") << false << QByteArray("Library/Logs/DiagnosticReports/")
                            << QByteArray("App-\xFF"
                                          "1.ips")
                            << QStringLiteral("App-\uFFFDFF1.ips")
                            << QByteArray("App-\uFFFD"
                                          "1.ips");
    // Text names spelling the byte as it is shown, and as it used to be.
    QTest::newRow("report beside its shown name")
        << false << QByteArray("Library/Logs/DiagnosticReports/")
        << QByteArray("App-\xFF"
                      "1.ips")
        << QStringLiteral("App-\uFFFDFF1.ips")
        << QByteArray("App-\xEF\xBF\xBD"
                      "FF1.ips");
    QTest::newRow("report beside a backslash escape")
        << false << QByteArray("Library/Logs/DiagnosticReports/")
        << QByteArray("App-\xFF"
                      "1.ips")
        << QStringLiteral("App-\uFFFDFF1.ips") << QByteArray("App-\\xFF1.ips");
}

void TestPrivacyModel::namesThatAreNotTextActByTheirBytes()
{
    QFETCH(bool, recording);
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, name);
    QFETCH(QString, shownName);
    QFETCH(QByteArray, lookAlikeName);
    Fixture f;
    const QByteArray named = f.home.writeNative(folder + name, "the named file");
    const QByteArray decoy = "the look-alike, which must survive";
    const QByteArray lookAlike = f.home.writeNative(folder + lookAlikeName, decoy);

    QFuture<void> load = f.model.loadExtras();
    QTRY_VERIFY(load.isFinished());
    QString id;
    QString path;
    if (recording) {
        QCOMPARE(f.model.recordings().size(), 2);
        for (const Recording &r : f.model.recordings()) {
            if (r.nativePath == named) {
                id = r.id;
                path = r.path;
                QCOMPARE(r.name, shownName);
                QCOMPARE(NativePath::fromUrl(r.url()), named);
            }
        }
    } else {
        QCOMPARE(f.model.dataLogs().size(), 2);
        for (const DataLog &log : f.model.dataLogs()) {
            if (log.nativePath == named) {
                id = log.id;
                path = log.path;
                QCOMPARE(log.name, shownName);
                QCOMPARE(log.bytes, 14);
            }
        }
        // The report's text is the named file's, not the look-alike's.
        QSignalSpy read(&f.model, &PrivacyModel::shownDataLogRead);
        f.model.readDataLog(id);
        QTRY_COMPARE(read.size(), 1);
        QCOMPARE(read.first().at(1).toString(), QStringLiteral("the named file"));
    }
    QVERIFY(!id.isEmpty());
    QCOMPARE(path, NativePath::shown(named));

    if (recording)
        f.model.deleteRecording(id);
    else
        f.model.deleteDataLog(id);
    QTRY_COMPARE(recording ? f.model.recordings().size() : f.model.dataLogs().size(), 1);
    QVERIFY(f.model.fileStatus().isEmpty());
    QVERIFY(!TempHome::readNative(named));
    QCOMPARE(TempHome::readNative(QFile::encodeName(trashFolder()) + '/' + name),
             QByteArray("the named file"));
    QCOMPARE(TempHome::readNative(lookAlike), decoy);
}

void TestPrivacyModel::overlappingLoadsKeepTheNewest()
{
    Fixture f;
    const QString db = f.home.file("Library/Application Support/com.apple.TCC/TCC.db");
    exec(db, "CREATE TABLE access (service TEXT, client TEXT, auth_value INTEGER);"
             "INSERT INTO access VALUES ('kTCCServiceCamera', 'old', 2);");
    QFuture<void> first = f.model.loadPermissions();
    exec(db, "DELETE FROM access; INSERT INTO access VALUES ('kTCCServiceCamera', 'new', 2);");
    QFuture<void> second = f.model.loadPermissions();
    QTRY_VERIFY(first.isFinished() && second.isFinished());
    QCOMPARE(f.model.grants().size(), 1);
    QCOMPARE(f.model.grants().first().client, QStringLiteral("new"));
}

void TestPrivacyModel::saveReport()
{
    Fixture f;
    const QString target = f.home.write("out/privacy-report.md", "an older, longer report text");
    QVERIFY(awaited(f.model.saveReport(QUrl::fromLocalFile(target))));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("# Korvane privacy report\n"));

    QVERIFY(!awaited(f.model.saveReport(QUrl::fromLocalFile(f.home.file("no/such/folder/r.md")))));
    QVERIFY(f.model.fileStatus().startsWith(QStringLiteral("Couldn't save the report")));
}

void TestPrivacyModel::appearLoadsOnce()
{
    Fixture f;
    f.home.write("Library/Caches/com.apple.ap.adprivacyd/a", "ad");
    f.model.appear();
    QTRY_VERIFY(f.model.extrasLoaded());
    QVERIFY(f.model.loadedPermissions());
    QCOMPARE(f.model.inventory()->items().size(), 1);
    QCOMPARE(f.model.inventory()->selectedCount(), 1);

    f.model.rescan();
    QTRY_VERIFY(!f.model.inventory()->isBusy());
}

QTEST_MAIN(TestPrivacyModel)
#include "tst_PrivacyModel.moc"
