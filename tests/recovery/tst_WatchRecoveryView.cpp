#include "AppModel.h"
#include "AppSettings.h"
#include "ChooserDriver.h"
#include "BackupCrypto.h"
#include "DeviceModel.h"
#include "HealthReader.h"
#include "Plist.h"
#include "SQLite.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SqlFixture.h"
#include "Sub.h"
#include "SyntheticBackup.h"
#include "TempHome.h"
#include "WatchDetailState.h"
#include "WatchFormat.h"
#include "WatchHealthFixture.h"
#include "WatchRecoveryModel.h"

#include <QFile>
#include <QPromise>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

using ScreenQuery::findItem;
using ScreenQuery::findVisibleItem;
using ScreenQuery::itemsNamed;
using ScreenQuery::shownItem;
using ScreenQuery::shownNamed;

namespace {

const QString kRoot = QStringLiteral("Library/Application Support/MobileSync/Backup/");
const QString kPassword = QStringLiteral("correct horse");

void writeInfo(const TempHome &home, const QString &folder, const QString &name,
               const QDateTime &date, const QString &version)
{
    home.write(kRoot + folder + "/Info.plist",
               Plist::toXml(QVariantMap{{"Device Name", name},
                                        {"Last Backup Date", date},
                                        {"Product Type", "iPhone16,1"},
                                        {"Product Version", version}}));
}

// The bytes of an SQLite database made by running sql on a new file.
QByteArray databaseBytes(const QByteArray &sql)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.sqlite"));
    if (!execSql(path, sql))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An encrypted backup whose Health database is built from sql (none when empty), with files
// of the Watch's faces and workouts beside it.
QString encryptedBackup(const TempHome &home, const QString &folder, const QByteArray &healthSql,
                        const QDateTime &date)
{
    SyntheticBackup backup(kPassword, 7);
    if (!healthSql.isEmpty())
        backup.addFile({"HealthDomain", "Health/healthdb_secure.sqlite", databaseBytes(healthSql)});
    backup.addFile({"HealthDomain", "Health/Preferences.plist", "x"});
    backup.addFile(
        {"AppDomainGroup-group.com.apple.NanoWatchFaces", "Library/Faces/faces.plist", "x"});
    backup.addFile({"AppDomainGroup-group.com.apple.WorkoutKit", "Library/workouts.plist", "x"});
    backup.addFile({"HomeDomain", "Library/Preferences/x.plist", "x"});
    const QString path = home.file(kRoot + folder);
    if (!backup.write(path))
        return {};
    writeInfo(home, folder, "Ana's iPhone", date, "18.1");
    return path;
}

// A plain backup at folder (inside the home): its property lists and a catalogue of files,
// three of the Watch's faces and two of its layout when withWatch.
QString plainBackup(const TempHome &home, const QString &folder, bool withWatch,
                    const QDateTime &date)
{
    home.write(folder + "/Info.plist",
               Plist::toXml(QVariantMap{{"Device Name", withWatch ? "Ben's iPhone" : "Old iPhone"},
                                        {"Last Backup Date", date},
                                        {"Product Version", "17.4"}}));
    home.write(folder + "/Manifest.plist", Plist::toXml(QVariantMap{{"IsEncrypted", false}}));
    QByteArray sql = "CREATE TABLE Files (fileID TEXT, domain TEXT, relativePath TEXT, flags "
                     "INTEGER, file BLOB);";
    int id = 0;
    const auto add = [&](const char *domain, int count) {
        for (int i = 0; i < count; ++i)
            sql += QStringLiteral("INSERT INTO Files VALUES ('%1', '%2', 'f%3', 1, NULL);")
                       .arg(++id, 40, 16, QChar('0'))
                       .arg(QLatin1String(domain))
                       .arg(i)
                       .toUtf8();
    };
    if (withWatch) {
        add("AppDomainGroup-group.com.apple.NanoWatchFaces", 3);
        add("SysContainerDomain-com.apple.Carousel", 2);
    }
    add("HomeDomain", 4);
    const QString path = home.file(folder);
    return execSql(path + "/Manifest.db", sql) ? path : QString();
}

// What the device tool holds once it has opened and decrypted a backup with its password:
// the unlocked keybag, the decrypted manifest and the per-domain counts read from it. It
// decrypts the Health database itself when the sheet asks for it.
bool unlock(DeviceModel &device, const QString &folder)
{
    const auto opened = BackupCrypto::openEncryptedBackup(folder, kPassword);
    if (!opened)
        return false;
    // In the order the device tool itself keeps: the backup open before is forgotten first
    // (its keys and copies with it), so nothing asked for under the new path is read with the
    // old keys and kept as the new backup's; then the new keys, the manifest last.
    device.setNativeManifestDB(std::nullopt);
    device.setNativeKeybag(std::nullopt);
    device.setNativeFolder(std::nullopt);
    device.setNativeDBs({});
    device.setBackupPath(folder);
    device.setNativeKeybag(opened->keybag);
    device.setNativeFolder(folder);
    device.setNativeManifestDB(opened->manifestDB);
    const SQLResult counts = SQLite::query(
        opened->manifestDB, QStringLiteral("SELECT domain, COUNT(*) FROM Files GROUP BY domain"));
    QList<DeviceModelDomainSummary> domains;
    for (const QStringList &row : counts.rows)
        domains.append({row.at(0), row.at(1).toInt(), 0});
    device.setDomains(domains);
    return true;
}

WatchItem itemOf(const QString &id, const QString &label, qint64 files, const QString &icon)
{
    return {id, label, QString(), files, icon};
}

bool press(ScreenHarness &harness, QQuickItem *item)
{
    if (!item)
        return false;
    for (int i = 0; i < 2; ++i) {
        harness.settle(60);
        ScreenQuery::scrollIntoView(item);
    }
    harness.settle(60);
    return ScreenQuery::clickItem(harness.window(), item);
}

// The item of that name once it is shown (what a step shows may come a turn of the event loop
// after the state the test waited for), pressed as above.
bool press(ScreenHarness &harness, QQuickItem *root, const char *name)
{
    QObject *shown =
        ScreenQuery::awaitShownByProperty(root, "objectName", QString::fromLatin1(name));
    return press(harness, qobject_cast<QQuickItem *>(shown));
}

bool showsText(QQuickItem *root, const QString &text)
{
    return ScreenQuery::shownTexts(root).contains(text);
}

// The row of a backup, found by its name.
Found<QQuickItem> backupRow(QQuickItem *root, const QString &deviceName)
{
    for (QQuickItem *row : shownNamed(root, "backupRow")) {
        if (row->property("backup").value<WatchBackup>().deviceName == deviceName)
            return row;
    }
    return nullptr;
}

Found<QQuickItem> childNamed(QQuickItem *parent, const QString &name)
{
    return parent ? findItem(parent, name) : nullptr;
}

WatchDetailState *detailState(QQuickItem *root)
{
    return qobject_cast<WatchDetailState *>(
        ScreenQuery::findByProperty(root, "objectName", "watchDetailState"));
}

QStringList valuesOf(QQuickItem *chart)
{
    QStringList values;
    for (const QVariant &v : chart->property("values").toList())
        values << QString::number(v.toDouble(), 'g', 12);
    return values;
}

// The drawn charts hold the values the Health database reads give for the same file: the
// weekly series in catalogue order, the months' counts and one ring per data type.
void checkCharts(QQuickItem *root, const QString &dbPath)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const HealthSummary summary = HealthReader::summary(dbPath, now);
    const QList<MetricSeries> series = HealthReader::metricSeries(dbPath, summary, now);
    QVERIFY(series.size() >= 3);
    const QList<QQuickItem *> cards = shownNamed(root, "weeklyChart");
    QCOMPARE(cards.size(), series.size());
    for (qsizetype i = 0; i < series.size(); ++i) {
        QStringList expected;
        for (const MetricPoint &p : series.at(i).points)
            expected << QString::number(p.avg, 'g', 12);
        QCOMPARE(valuesOf(cards.at(i)), expected);
        QCOMPARE(cards.at(i)->property("overall").toDouble(), series.at(i).overall);
        // Each week is a point of the line, and the rule stands at the overall figure.
        QCOMPARE(cards.at(i)->property("pixels").toList().size(), series.at(i).points.size());
    }
    auto monthly = shownItem(root, "monthlyChart");
    QVERIFY(monthly);
    QStringList months;
    for (const MonthCount &m : summary.monthly)
        months << QString::number(m.count);
    QCOMPARE(valuesOf(monthly), months);
    const QList<QQuickItem *> bars = itemsNamed(monthly, "monthBar");
    QCOMPARE(bars.size(), summary.monthly.size());
    // Taller bars for larger counts.
    for (qsizetype i = 1; i < bars.size(); ++i) {
        const bool taller = summary.monthly.at(i).count > summary.monthly.at(i - 1).count;
        if (summary.monthly.at(i).count != summary.monthly.at(i - 1).count)
            QCOMPARE(bars.at(i)->height() > bars.at(i - 1)->height(), taller);
    }
    const QList<QQuickItem *> rings = shownNamed(root, "typeRing");
    QCOMPARE(rings.size(), summary.byType.size());
    QCOMPARE(rings.first()->property("fraction").toDouble(), 1.0);
}

// Every route point lies inside the map as it is shown.
bool routeFitted(QQuickItem *map, int points)
{
    for (int i = 0; i < points; ++i) {
        const auto [latitude, longitude] = WatchHealthFixture::routePoint(i);
        QVariant at;
        QMetaObject::invokeMethod(map, "pointFor", Q_RETURN_ARG(QVariant, at),
                                  Q_ARG(QVariant, latitude), Q_ARG(QVariant, longitude));
        const QPointF p = at.toPointF();
        if (p.x() < 0 || p.y() < 0 || p.x() > map->width() || p.y() > map->height())
            return false;
    }
    return true;
}

} // namespace

class WatchRecoveryViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { AppSettings::instance()->setTextScale(0); }

    // The recovery screen alone: no backup yet, then a locked, a plain and an unlocked one.
    void backupsAndWatchData()
    {
        TempHome home;
        AppModel model;
        WatchRecoveryModel *vm = model.watchRecovery();
        DeviceModel *device = model.deviceModel();
        ScreenHarness harness;
        QVERIFY(
            harness.load("recovery/WatchRecoveryView.qml",
                         {{"vm", QVariant::fromValue(vm)}, {"model", QVariant::fromValue(&model)}},
                         QSize(980, 900)));
        QQuickItem *root = harness.window()->contentItem();
        // Shown with nothing listed: one scan, whose outcome stands in the card.
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isScanning() && !vm->status().isEmpty(), kTryLimitMs);
        harness.settle(100);
        QVERIFY(vm->status().startsWith("No iPhone backup found automatically."));
        QVERIFY(ScreenQuery::isShown(findItem(root, "backupsStatus")));
        QVERIFY(!ScreenQuery::isShown(findItem(root, "lockedNote")));
        QVERIFY(!harness.savePng("watch-no-backups").isEmpty());

        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString locked =
            encryptedBackup(home, "00008-LOCKED", WatchHealthFixture::full(now), now.addDays(-1));
        QVERIFY(!locked.isEmpty());
        QVERIFY(!plainBackup(home, kRoot + "00007-PLAIN", true, now.addDays(-3)).isEmpty());
        QVERIFY(!plainBackup(home, kRoot + "00006-OLD", false, now.addDays(-40)).isEmpty());
        QVERIFY(press(harness, findItem(root, "rescanBackups")));
        QTRY_VERIFY_WITH_TIMEOUT(shownNamed(root, "backupRow").size() == 3, kTryLimitMs);
        // A scan while one is selected keeps it; here nothing was, so the newest is.
        QTRY_VERIFY_WITH_TIMEOUT(vm->selected() && !vm->isReading(), kTryLimitMs);
        harness.settle(100);
        QCOMPARE(vm->selected()->path, locked);
        QVERIFY(!ScreenQuery::isShown(findItem(root, "backupsStatus")));
        auto lockedRow = backupRow(root, "Ana's iPhone");
        QVERIFY(lockedRow);
        QVERIFY(ScreenQuery::isShown(childNamed(lockedRow, "backupLock")));
        QCOMPARE(childNamed(lockedRow, "handOverButton")->property("text").toString(),
                 QStringLiteral("Open & unlock"));
        QVERIFY(childNamed(lockedRow, "backupLine")
                    ->property("text")
                    .toString()
                    .endsWith(" · iOS 18.1 · Encrypted"));
        QVERIFY(ScreenQuery::isShown(findItem(root, "lockedNote")));
        QVERIFY(!ScreenQuery::isShown(findItem(root, "unlockedLabel")));
        QVERIFY(!ScreenQuery::isShown(findItem(root, "noWatchData")));
        QVERIFY(!harness.savePng("watch-locked").isEmpty());

        // The plain backup's kinds, read from its catalogue.
        QVERIFY(press(harness, backupRow(root, "Ben's iPhone")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->selected()->deviceName == "Ben's iPhone" && !vm->isReading() &&
                                     !vm->watchItems().isEmpty(),
                                 kTryLimitMs);
        harness.settle(100);
        QCOMPARE(childNamed(backupRow(root, "Ben's iPhone"), "handOverButton")
                     ->property("text")
                     .toString(),
                 QStringLiteral("Open the phone"));
        QVERIFY(shownItem(root, "watchItem_nano"));
        QVERIFY(shownItem(root, "watchItem_carousel"));
        QCOMPARE(
            childNamed(shownItem(root, "watchItem_nano"), "itemFiles")->property("text").toString(),
            QStringLiteral("3 files"));
        QVERIFY(!ScreenQuery::isShown(findItem(root, "lockedNote")));
        QVERIFY(!harness.savePng("watch-plain").isEmpty());

        // A backup without Watch data.
        QVERIFY(press(harness, backupRow(root, "Old iPhone")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->selected()->deviceName == "Old iPhone" && !vm->isReading(),
                                 kTryLimitMs);
        harness.settle(100);
        QVERIFY(ScreenQuery::isShown(findItem(root, "noWatchData")));
        QVERIFY(!ScreenQuery::isShown(findItem(root, "fileListUnread")));
        QCOMPARE(findItem(root, "browsePhone")->property("text").toString(),
                 QStringLiteral("Open the phone"));

        // Its file list replaced by a link, which is rightly not read: that says nothing of
        // what the backup holds, so the card says what couldn't be read.
        const QString oldList = vm->selected()->path + "/Manifest.db";
        QVERIFY(QFile::rename(oldList, home.file("elsewhere.db")));
        QVERIFY(QFile::link(home.file("elsewhere.db"), oldList));
        vm->select(vm->selected()->id);
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isReading() && !vm->fileListProblem().isEmpty(), kTryLimitMs);
        harness.settle(100);
        QVERIFY(!ScreenQuery::isShown(findItem(root, "noWatchData")));
        QVERIFY(ScreenQuery::isShown(findItem(root, "fileListUnread")));
        QVERIFY(showsText(root, "Couldn't read this backup's file list"));
        QVERIFY(!showsText(root, "No Apple Watch data in this backup"));
        QVERIFY(!harness.savePng("watch-file-list-unread").isEmpty());

        // Back to the encrypted one: open in the device tool, not yet decrypted, then decrypted.
        QVERIFY(press(harness, backupRow(root, "Ana's iPhone")));
        QTRY_VERIFY(vm->selected()->path == locked);
        device->setBackupPath(locked);
        harness.settle(100);
        lockedRow = backupRow(root, "Ana's iPhone");
        QCOMPARE(childNamed(lockedRow, "handOverButton")->property("text").toString(),
                 QStringLiteral("Opened"));
        QVERIFY(!ScreenQuery::isShown(childNamed(lockedRow, "backupLock")));
        QVERIFY(ScreenQuery::isShown(findItem(root, "lockedNote")));
        QVERIFY(!ScreenQuery::isShown(findItem(root, "unlockedLabel")));
        QVERIFY(unlock(*device, locked));
        harness.settle(100);
        QVERIFY(ScreenQuery::isShown(findItem(root, "unlockedLabel")));
        QVERIFY(!ScreenQuery::isShown(findItem(root, "lockedNote")));
        QVERIFY(shownItem(root, "watchItem_HealthDomain"));
        QVERIFY(shownItem(root, "watchItem_nano"));
        QCOMPARE(childNamed(shownItem(root, "watchItem_HealthDomain"), "itemFiles")
                     ->property("text")
                     .toString(),
                 QStringLiteral("2 files"));
        QVERIFY(!harness.savePng("watch-unlocked").isEmpty());

        auto dialog = ScreenQuery::findByProperty(root, "objectName", "backupFolderDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->property("currentFolder").toUrl(),
                 QUrl::fromLocalFile(home.file(kRoot.chopped(1))));
        // A folder picked by hand that is no backup: said beside the list, which stays.
        const QString notBackup = home.mkdir("Not a backup");
        home.write("Not a backup/notes.txt", "notes");
        const qsizetype listed = vm->backups().size();
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(notBackup));
        QVERIFY(press(harness, findItem(root, "openBackupFolder")));
        QVERIFY(ChooserDriver::choose(dialog, notBackup));
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::isShown(findItem(root, "openProblem")), kTryLimitMs);
        QCOMPARE(findItem(root, "openProblem")->property("text").toString(),
                 QStringLiteral("That folder isn't an iPhone backup (no Info.plist / "
                                "Manifest.plist)."));
        QCOMPARE(vm->backups().size(), listed);
        QVERIFY(!harness.savePng("watch-not-a-backup").isEmpty());

        // A folder picked by hand: a folder that holds a backup one level down.
        const QString picked = home.mkdir("Picked");
        QVERIFY(!plainBackup(home, "Picked/Copy", true, now).isEmpty());
        // The panel answers with the folder it shows.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(picked));
        QVERIFY(press(harness, findItem(root, "openBackupFolder")));
        QVERIFY(ChooserDriver::choose(dialog, picked));
        QTRY_VERIFY2_WITH_TIMEOUT(
            vm->backups().size() == 4 && vm->selected() &&
                vm->selected()->path == picked + "/Copy" && !vm->isReading(),
            qPrintable(vm->status() + " | " + (vm->selected() ? vm->selected()->path : QString()) +
                       " | " + dialog->property("chosenUrl").toUrl().toString()),
            kTryLimitMs);
        QVERIFY(!ScreenQuery::isShown(findItem(root, "openProblem")));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The detail sheet alone, over the Health database of an unlocked backup: reading, the
    // summary with its charts, the workouts with the route, no samples, settings files; and the
    // database viewer on top of it.
    void detailSheetStates()
    {
        TempHome home;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // One sample whose date is a word: left out of every figure, and said so.
        const QString full = encryptedBackup(home, "FULL",
                                             WatchHealthFixture::full(now) +
                                                 "INSERT INTO samples VALUES (9999999, 7, 'soon');",
                                             now);
        const QString empty = encryptedBackup(home, "EMPTY", WatchHealthFixture::schema(), now);
        QVERIFY(!full.isEmpty() && !empty.isEmpty());
        DeviceModel device;
        QVERIFY(unlock(device, full));

        const auto open = [&](ScreenHarness &harness, const WatchItem &item, const QString &path) {
            return harness.load("recovery/WatchDetailView.qml",
                                {{"item", QVariant::fromValue(item)},
                                 {"device", QVariant::fromValue(&device)},
                                 {"backupPath", path}},
                                QSize(680, 600));
        };
        {
            ScreenHarness harness;
            QVERIFY(
                open(harness, itemOf("HealthDomain", "Health & activity", 2, "heart.fill"), full));
            QQuickItem *root = harness.window()->contentItem();
            WatchDetailState *state = detailState(root);
            QVERIFY(state);
            QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), kTryLimitMs);
            harness.settle(1200); // the rings' growth
            QCOMPARE(state->content(), QStringLiteral("summary"));
            QVERIFY(state->dbPath());
            // A decrypted copy in the private folder, never the backup's own file.
            QVERIFY(!state->dbPath()->startsWith(full));
            checkCharts(root, *state->dbPath());
            QCOMPARE(findItem(root, "tileTotal")->property("value").toString(),
                     WatchFormat::countText(state->health()->total));
            QVERIFY(ScreenQuery::isShown(findItem(root, "tileCoverage")));
            QVERIFY(ScreenQuery::isShown(findItem(root, "coverageSentence")));
            QCOMPARE(state->health()->undated, qint64(1));
            QVERIFY(ScreenQuery::isShown(findItem(root, "undatedNote")));
            QCOMPARE(findItem(root, "undatedNote")->property("text").toString(),
                     WatchFormat::undatedText(1));
            QCOMPARE(
                findItem(root, "tablesLine")->property("text").toString(),
                QStringLiteral("Tables: location_series, quantity_samples, samples, workouts"));
            QVERIFY(!harness.savePng("watch-detail-summary").isEmpty());
            ScreenQuery::scrollIntoView(findItem(root, "typeGrid"));
            harness.settle(100);
            QVERIFY(!harness.savePng("watch-detail-rings").isEmpty());

            // The database viewer on the same copy; its Done comes back here.
            QVERIFY(press(harness, findItem(root, "browseFullDatabase")));
            auto sheet = ScreenQuery::findByProperty(root, "objectName", "databaseSheet");
            QTRY_VERIFY(sheet->property("opened").toBool());
            QQuickItem *title = nullptr;
            QTRY_VERIFY((title = findItem(root, "sheetTitle")) != nullptr);
            QCOMPARE(title->property("text").toString(),
                     "Database · " + QFileInfo(*state->dbPath()).fileName());
            harness.settle(200);
            QVERIFY(!harness.savePng("watch-detail-database").isEmpty());
            QVERIFY(press(harness, findItem(root, "doneButton")));
            QTRY_VERIFY(!sheet->property("visible").toBool());
            QCOMPARE(state->content(), QStringLiteral("summary"));

            // Reading: a load that waits for its database shows the reading row until it comes.
            QPromise<std::optional<QString>> pending;
            state->setFileSource(
                [&](const QString &, const QString &) { return pending.future(); });
            state->load();
            harness.settle(50);
            QCOMPARE(state->content(), QStringLiteral("reading"));
            QVERIFY(showsText(root, "Reading health & activity…"));
            QVERIFY(!harness.savePng("watch-detail-reading").isEmpty());
            pending.start();
            pending.addResult(std::optional<QString>());
            pending.finish();
            QTRY_COMPARE(state->content(), QStringLiteral("settings"));
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
        {
            ScreenHarness harness;
            QVERIFY(open(harness, itemOf("workout", "Workouts", 1, "figure.run"), full));
            QQuickItem *root = harness.window()->contentItem();
            WatchDetailState *state = detailState(root);
            QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), kTryLimitMs);
            harness.settle(200);
            QCOMPARE(state->content(), QStringLiteral("workouts"));
            QCOMPARE(findItem(root, "workoutsHeader")->property("text").toString(),
                     QStringLiteral("Workouts · 5"));
            const QList<QQuickItem *> rows = shownNamed(root, "workoutRow");
            QCOMPARE(rows.size(), WatchHealthFixture::kWorkouts);
            QCOMPARE(childNamed(rows.first(), "workoutDetail")->property("text").toString(),
                     QStringLiteral("5.23 km · 410 kcal"));
            QCOMPARE(childNamed(rows.at(2), "workoutDuration")->property("text").toString(),
                     QStringLiteral("2h 2m"));
            QCOMPARE(childNamed(rows.last(), "workoutDate")->property("text").toString(),
                     QStringLiteral("No date"));
            auto map = findItem(root, "routeMap");
            QVERIFY(ScreenQuery::isShown(map));
            QCOMPARE(map->property("polyline").toList().size(), WatchHealthFixture::kRoutePoints);
            QVERIFY(routeFitted(map, WatchHealthFixture::kRoutePoints));
            QVERIFY(map->property("zoom").toDouble() > 10);
            QVERIFY(ScreenQuery::isShown(findItem(root, "browseWorkouts")));
            QVERIFY(!harness.savePng("watch-detail-workouts").isEmpty());
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
        {
            // Only the item's own backup is read: another one open in the device tool gives
            // no database.
            ScreenHarness harness;
            QVERIFY(
                open(harness, itemOf("HealthDomain", "Health & activity", 2, "heart.fill"), empty));
            QQuickItem *root = harness.window()->contentItem();
            WatchDetailState *state = detailState(root);
            QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), kTryLimitMs);
            QCOMPARE(state->content(), QStringLiteral("settings"));
            // Unlocking it in the device tool loads it again: no samples in it.
            QVERIFY(unlock(device, empty));
            QTRY_VERIFY_WITH_TIMEOUT(!state->loading() && state->dbPath(), kTryLimitMs);
            harness.settle(100);
            QCOMPARE(state->content(), QStringLiteral("noSamples"));
            QVERIFY(showsText(root, "No readable samples"));
            QVERIFY(ScreenQuery::isShown(findItem(root, "browseDatabase")));
            QVERIFY(!harness.savePng("watch-detail-no-samples").isEmpty());
            QVERIFY(press(harness, findItem(root, "browseDatabase")));
            auto sheet = ScreenQuery::findByProperty(root, "objectName", "databaseSheet");
            QTRY_VERIFY(sheet->property("opened").toBool());
            QVERIFY(press(harness, findItem(root, "doneButton")));
            QTRY_VERIFY(!sheet->property("visible").toBool());
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
        {
            ScreenHarness harness;
            QVERIFY(open(harness, itemOf("nano", "Watch apps & faces", 37, "applewatch"), empty));
            QQuickItem *root = harness.window()->contentItem();
            WatchDetailState *state = detailState(root);
            QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), kTryLimitMs);
            QCOMPARE(state->content(), QStringLiteral("settings"));
            QVERIFY(findItem(root, "settingsText")
                        ->property("text")
                        .toString()
                        .startsWith("“Watch apps & faces” is kept as settings and preference "
                                    "files (37 of them) rather than one database"));
            QVERIFY(!harness.savePng("watch-detail-settings").isEmpty());
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
    }

    void largestTextAtTheSmallestWindow()
    {
        TempHome home;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString locked =
            encryptedBackup(home, "00008-LOCKED", WatchHealthFixture::full(now), now);
        QVERIFY(!plainBackup(home, kRoot + "00007-PLAIN", true, now.addDays(-3)).isEmpty());
        AppSettings::instance()->setTextScale(4);
        AppModel model;
        QVERIFY(unlock(*model.deviceModel(), locked));
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        model.open(Module::RecoveryWatch);
        QQuickItem *root = harness.window()->contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(root, "watchItem_HealthDomain") != nullptr, kTryLimitMs);
        harness.settle(200);
        // The buttons stay inside the window.
        for (const char *name : {"openBackupFolder", "rescanBackups", "handOverButton"}) {
            auto button = shownItem(root, name);
            QVERIFY2(button, qPrintable(name));
            const QPointF right = button->mapToScene(QPointF(button->width(), 0));
            QVERIFY2(right.x() <= harness.window()->width(), qPrintable(name));
        }
        QVERIFY(!harness.savePng("watch-largest-text").isEmpty());
        QVERIFY(press(harness, root, "watchItem_HealthDomain"));
        WatchDetailState *state = nullptr;
        QTRY_VERIFY((state = detailState(root)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), kTryLimitMs);
        harness.settle(1200);
        auto done = shownItem(root, "detailDone");
        QVERIFY(done);
        QVERIFY(done->mapToScene(QPointF(done->width(), done->height())).x() <=
                harness.window()->width());
        QVERIFY(!harness.savePng("watch-detail-largest-text").isEmpty());
        QVERIFY(press(harness, done));
        QTRY_VERIFY(detailState(root) == nullptr);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Inside the real window, from the sidebar: an encrypted backup handed to the device tool,
    // unlocked there, and read here: the summary with its charts, the workouts with their
    // route, a backup whose database has no samples, and a settings kind of a plain backup.
    void inTheWindow()
    {
        TempHome home;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString locked =
            encryptedBackup(home, "00008-LOCKED", WatchHealthFixture::full(now), now);
        const QString empty =
            encryptedBackup(home, "00009-EMPTY", WatchHealthFixture::schema(), now.addDays(-2));
        QVERIFY(!plainBackup(home, kRoot + "00007-PLAIN", true, now.addDays(-5)).isEmpty());
        AppModel model;
        WatchRecoveryModel *vm = model.watchRecovery();
        DeviceModel *device = model.deviceModel();
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QQuickItem *root = harness.window()->contentItem();
        const auto openTool = [&] {
            if (!press(harness, findItem(harness.rootItem(), "row-recover")))
                return false;
            QQuickItem *card = nullptr;
            const auto found = [&] {
                for (QQuickItem *item : ScreenQuery::itemsOfType(root, "SubFeatureCard")) {
                    if (item->property("sub").value<Sub>().module == Module::RecoveryWatch)
                        card = item;
                }
                return card != nullptr;
            };
            for (int i = 0; i < 100 && !found(); ++i)
                harness.settle(50);
            return press(harness, card);
        };
        QVERIFY(openTool());
        QTRY_VERIFY_WITH_TIMEOUT(findItem(root, "watchScroll") && !vm->isScanning() &&
                                     vm->backups().size() == 3 && vm->selected() &&
                                     !vm->isReading(),
                                 kTryLimitMs);
        harness.settle(200);
        QCOMPARE(vm->selected()->path, locked);
        QVERIFY(ScreenQuery::isShown(findItem(root, "lockedNote")));
        QVERIFY(!harness.savePng("watch-window-locked").isEmpty());

        // Handed to the device tool, which opens it; its password is entered there.
        QVERIFY(press(harness, childNamed(backupRow(root, "Ana's iPhone"), "handOverButton")));
        QTRY_VERIFY_WITH_TIMEOUT(device->backupPath() == locked && !device->isWorking(), kTryLimitMs);
        QTRY_VERIFY(!ScreenQuery::isShown(findVisibleItem(root, "watchScroll")));
        QCOMPARE(model.path().last(), Module::Devices);
        QVERIFY(unlock(*device, locked));

        // Back here: unlocked, with the kinds from the device tool's counts; the backups are
        // listed already, so nothing is scanned.
        QSignalSpy scans(vm, &WatchRecoveryModel::isScanningChanged);
        QVERIFY(openTool());
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::isShown(findItem(root, "unlockedLabel")), kTryLimitMs);
        harness.settle(200);
        QCOMPARE(scans.count(), 0);
        QCOMPARE(childNamed(backupRow(root, "Ana's iPhone"), "handOverButton")
                     ->property("text")
                     .toString(),
                 QStringLiteral("Opened"));
        QVERIFY(!harness.savePng("watch-window-unlocked").isEmpty());

        // Health & activity: reading, then the summary and its charts.
        QVERIFY(press(harness, root, "watchItem_HealthDomain"));
        WatchDetailState *state = nullptr;
        QTRY_VERIFY((state = detailState(root)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), kTryLimitMs);
        harness.settle(1200);
        QCOMPARE(state->content(), QStringLiteral("summary"));
        checkCharts(root, *state->dbPath());
        QVERIFY(!harness.savePng("watch-window-summary").isEmpty());
        // Loading again shows the reading row until the reads end; the copy comes from the
        // device tool's cache.
        const QString copy = *state->dbPath();
        QMetaObject::invokeMethod(state, "load");
        QCOMPARE(state->content(), QStringLiteral("reading"));
        QVERIFY(showsText(root, "Reading health & activity…"));
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), kTryLimitMs);
        QCOMPARE(*state->dbPath(), copy);
        QVERIFY(press(harness, root, "browseFullDatabase"));
        QTRY_VERIFY(shownItem(root, "sheetTitle") != nullptr);
        QVERIFY(press(harness, root, "doneButton"));
        QTRY_VERIFY(shownItem(root, "sheetTitle") == nullptr);
        QVERIFY(press(harness, root, "detailDone"));
        QTRY_VERIFY(detailState(root) == nullptr);

        // Workouts and their route.
        QVERIFY(press(harness, root, "watchItem_workout"));
        QTRY_VERIFY((state = detailState(root)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), kTryLimitMs);
        harness.settle(300);
        QCOMPARE(state->content(), QStringLiteral("workouts"));
        QCOMPARE(shownNamed(root, "workoutRow").size(), WatchHealthFixture::kWorkouts);
        QVERIFY(routeFitted(shownItem(root, "routeMap"), WatchHealthFixture::kRoutePoints));
        QVERIFY(!harness.savePng("watch-window-workouts").isEmpty());
        QVERIFY(press(harness, root, "detailDone"));
        QTRY_VERIFY(detailState(root) == nullptr);

        // Another encrypted backup, unlocked in the device tool: its database has no samples.
        QVERIFY(unlock(*device, empty));
        QQuickItem *emptyRow = nullptr;
        for (QQuickItem *row : shownNamed(root, "backupRow")) {
            if (row->property("backup").value<WatchBackup>().path == empty)
                emptyRow = row;
        }
        QVERIFY(press(harness, emptyRow));
        QTRY_VERIFY_WITH_TIMEOUT(vm->selected()->path == empty &&
                                     shownItem(root, "watchItem_HealthDomain") != nullptr,
                                 kTryLimitMs);
        QVERIFY(press(harness, root, "watchItem_HealthDomain"));
        QTRY_VERIFY((state = detailState(root)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), kTryLimitMs);
        harness.settle(100);
        QCOMPARE(state->content(), QStringLiteral("noSamples"));
        QVERIFY(!harness.savePng("watch-window-no-samples").isEmpty());
        QVERIFY(press(harness, root, "detailDone"));
        QTRY_VERIFY(detailState(root) == nullptr);

        // The plain backup: a settings kind.
        QVERIFY(press(harness, backupRow(root, "Ben's iPhone")));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(root, "watchItem_nano") != nullptr && !vm->isReading(),
                                 kTryLimitMs);
        QVERIFY(press(harness, root, "watchItem_nano"));
        QTRY_VERIFY((state = detailState(root)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), kTryLimitMs);
        QCOMPARE(state->content(), QStringLiteral("settings"));
        // Escape closes the sheet as Done does.
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(detailState(root) == nullptr);
        QVERIFY(ScreenQuery::isShown(findItem(root, "watchScroll")));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(WatchRecoveryViewTest)
#include "tst_WatchRecoveryView.moc"
