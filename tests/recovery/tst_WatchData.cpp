#include "AsAnotherUser.h"
#include "BackupDiscovery.h"
#include "HealthReader.h"
#include "HostilePlist.h"
#include "Plist.h"
#include "SqlFixture.h"
#include "TempHome.h"
#include "DeviceModel.h"
#include "WatchBackups.h"
#include "WatchChart.h"
#include "WatchDetailState.h"
#include "WatchFormat.h"
#include "WatchHealthFixture.h"
#include "WatchRecoveryModel.h"

#include <QPromise>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

namespace {

const QDateTime kReference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
// "Now" for every Health test: a Monday noon in 2026.
const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());

qint64 healthSeconds(const QDateTime &when)
{
    return kReference.secsTo(when);
}

// A Health database with the tables the readers use; samples are added by the tests.
QByteArray healthSchema()
{
    return "CREATE TABLE samples (data_id INTEGER PRIMARY KEY, data_type INTEGER, start_date REAL);"
           "CREATE TABLE quantity_samples (data_id INTEGER, quantity REAL);";
}

// One sample of a type on a day before kNow, with a quantity.
QByteArray sample(int id, int type, int daysAgo, double quantity, int hour = 9)
{
    const qint64 when = healthSeconds(kNow.addDays(-daysAgo)) - 12 * 3600 + hour * 3600;
    return QStringLiteral("INSERT INTO samples VALUES (%1, %2, %3);"
                          "INSERT INTO quantity_samples VALUES (%1, %4);")
        .arg(id)
        .arg(type)
        .arg(when)
        .arg(quantity, 0, 'f', 3)
        .toUtf8();
}

void writeBackup(const TempHome &home, const QString &folder, const QVariantMap &info,
                 const QVariantMap &manifest, bool binary)
{
    if (!info.isEmpty())
        home.write(folder + "/Info.plist", binary ? Plist::toBinary(info) : Plist::toXml(info));
    if (!manifest.isEmpty())
        home.write(folder + "/Manifest.plist",
                   binary ? Plist::toBinary(manifest) : Plist::toXml(manifest));
}

bool waitFinished(WatchRecoveryModel &model, const std::function<void()> &start)
{
    QSignalSpy finished(&model, &WatchRecoveryModel::finished);
    start();
    return !finished.isEmpty() || finished.wait(kTryLimitMs);
}

} // namespace

class TestWatchData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Grouping is the user's: the figures below are written for an English one.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void texts_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("per day 9.96") << WatchFormat::perDayText(9.96) << "10.0";
        QTest::newRow("per day 10") << WatchFormat::perDayText(10.0) << "10";
        QTest::newRow("per day truncates") << WatchFormat::perDayText(1234.9) << "1,234";
        QTest::newRow("per day 0") << WatchFormat::perDayText(0) << "0.0";
        QTest::newRow("metric 2.0") << WatchFormat::metricValueText(2.0) << "2.0";
        QTest::newRow("metric 10.5 rounds up") << WatchFormat::metricValueText(10.5) << "11";
        QTest::newRow("metric grouped half") << WatchFormat::metricValueText(8213.5) << "8,214";
        QTest::newRow("metric not finite") << WatchFormat::metricValueText(qInf()) << "—";
        QTest::newRow("count") << WatchFormat::countText(1234567) << "1,234,567";
        QTest::newRow("share 12.5 away from zero")
            << WatchFormat::shareText(125, 1000) << "13% of all";
        QTest::newRow("share 12.4") << WatchFormat::shareText(124, 1000) << "12% of all";
        QTest::newRow("share of nothing") << WatchFormat::shareText(5, 0) << "0% of all";
        QTest::newRow("duration 3599") << WatchFormat::durationText(3599) << "59m 59s";
        QTest::newRow("duration 3600") << WatchFormat::durationText(3600) << "1h 0m";
        QTest::newRow("duration 7322") << WatchFormat::durationText(7322) << "2h 2m";
        QTest::newRow("duration 59.9") << WatchFormat::durationText(59.9) << "0m 59s";
        QTest::newRow("duration 0") << WatchFormat::durationText(0) << "0m 0s";
        QTest::newRow("duration not finite") << WatchFormat::durationText(qQNaN()) << "—";
        QTest::newRow("duration beyond 64 bits") << WatchFormat::durationText(1e300) << "—";
        QTest::newRow("detail both")
            << WatchFormat::workoutDetailLine(3.1, 250) << "3.10 km · 250 kcal";
        QTest::newRow("detail 0.01 km hidden") << WatchFormat::workoutDetailLine(0.01, 0) << "";
        QTest::newRow("detail distance only")
            << WatchFormat::workoutDetailLine(5.2, 0) << "5.20 km";
        QTest::newRow("detail 0.4 kcal") << WatchFormat::workoutDetailLine(0, 0.4) << "0 kcal";
        QTest::newRow("detail kcal ungrouped")
            << WatchFormat::workoutDetailLine(0, 1234.9) << "1234 kcal";
        QTest::newRow("detail infinite energy")
            << WatchFormat::workoutDetailLine(1, qInf()) << "1.00 km";
        QTest::newRow("no date") << WatchFormat::dateLine(QDateTime()) << "No date";
        QTest::newRow("backup line empty") << WatchFormat::backupLine({}, {}, false) << "";
        QTest::newRow("backup line version and lock")
            << WatchFormat::backupLine({}, "18.1", true) << "iOS 18.1 · Encrypted";
        QStringList twelve;
        for (int i = 1; i <= 12; ++i)
            twelve << QStringLiteral("t%1").arg(i);
        QTest::newRow("12 tables") << WatchFormat::tablesLine(twelve)
                                   << "Tables: t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12";
        QTest::newRow("13 tables") << WatchFormat::tablesLine(twelve + QStringList{"t13"})
                                   << "Tables: t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12…";
        QTest::newRow("no tables") << WatchFormat::tablesLine({}) << "Tables: ";
        QTest::newRow("settings card")
            << WatchFormat::settingsText("Watch apps & faces", 37)
            << "“Watch apps & faces” is kept as settings and preference files (37 of them) rather "
               "than one database, so there's no single chart to draw. Use “Open the phone” on "
               "the previous screen to browse these files in the iOS viewer.";
        QTest::newRow("reading") << WatchFormat::readingText("Health & activity")
                                 << "Reading health & activity…";
        QTest::newRow("one file") << WatchFormat::filesText(1) << "1 file";
        QTest::newRow("month letter")
            << WatchFormat::monthLetter(QDateTime(QDate(2026, 1, 15), QTime(12, 0))) << "J";
    }
    void texts()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    // Dates follow the user's language: its order of day, month and year and its month names.
    void datesInTheUsersLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("date");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << "Mar 5, 2025";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                                << QStringLiteral("5. M\u00e4rz 2025");
        QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "5 mars 2025";
    }
    void datesInTheUsersLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, date);
        QLocale::setDefault(locale);
        const QDateTime moment(QDate(2025, 3, 5), QTime(14, 30));
        const QString shortDate = WatchFormat::shortDate(moment);
        const QString line = WatchFormat::dateLine(moment);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(shortDate, date);
        QCOMPARE(line, date + u' ' + locale.toString(QTime(14, 30), QLocale::ShortFormat));
    }

    void paletteRepeatsAfterTwelve()
    {
        QCOMPARE(WatchFormat::paletteColor(12), WatchFormat::paletteColor(0));
        QCOMPARE(WatchFormat::paletteColor(11), QColor::fromRgbF(0.8f, 0.5f, 0.3f));
        QVERIFY(WatchFormat::paletteColor(1) != WatchFormat::paletteColor(0));
    }

    void chartGeometry()
    {
        // Round steps from zero that hold the largest value.
        const auto steps = WatchChart::scaleFor(9800);
        QCOMPARE(steps.top, 10000.0);
        QCOMPARE(steps.ticks, (QList<double>{0, 5000, 10000}));
        QCOMPARE(WatchChart::scaleFor(4.2).top, 6.0);
        QCOMPARE(WatchChart::scaleFor(qQNaN()).top, 1.0);
        QCOMPARE(WatchChart::scale(0.3).value("labels").toList().at(1).toString(),
                 QStringLiteral("0.1"));

        // The curve runs through every point, in order, and stays finite over coincident ones.
        const QList<QPointF> points{{0, 50}, {40, 10}, {80, 60}, {80, 60}, {160, 30}};
        const QList<QPointF> curve = WatchChart::smoothCurve(points, 8);
        QCOMPARE(curve.first(), points.first());
        QCOMPARE(curve.last(), points.last());
        for (const QPointF &p : points)
            QVERIFY(curve.contains(p));
        for (const QPointF &p : curve)
            QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        QCOMPARE(WatchChart::smoothCurve({{0, 0}, {1, 1}}), (QList<QPointF>{{0, 0}, {1, 1}}));

        // Month marks: the local first of each month in the range.
        const auto months = WatchChart::monthStartsIn(QDateTime(QDate(2026, 1, 10), QTime(0, 0)),
                                                      QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
        QCOMPARE(months.size(), 3);
        QCOMPARE(months.first().date(), QDate(2026, 2, 1));
        QCOMPARE(months.last().date(), QDate(2026, 4, 1));
        QCOMPARE(
            WatchChart::nextMonth(QDateTime(QDate(2025, 12, 1), QTime(0, 0), QTimeZone::utc())),
            QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()));
    }

    void openedAndUnlocked_data()
    {
        QTest::addColumn<QString>("devicePath");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("decrypted");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("nothing open") << QString() << true << true << false << false;
        QTest::newRow("same folder, not decrypted")
            << "/b/MobileSync/Backup/00008" << true << false << true << false;
        QTest::newRow("same folder, decrypted")
            << "/b/MobileSync/Backup/00008/" << true << true << true << true;
        QTest::newRow("same name elsewhere")
            << "/Volumes/Storage/00008" << true << true << true << true;
        QTest::newRow("another backup")
            << "/b/MobileSync/Backup/00009" << true << true << false << false;
        QTest::newRow("plain backup never unlocked")
            << "/b/MobileSync/Backup/00008" << false << true << true << false;
    }
    void openedAndUnlocked()
    {
        QFETCH(QString, devicePath);
        QFETCH(bool, encrypted);
        QFETCH(bool, decrypted);
        QFETCH(bool, opened);
        QFETCH(bool, unlocked);
        WatchBackup backup;
        backup.id = backup.path = QStringLiteral("/b/MobileSync/Backup/00008");
        backup.encrypted = encrypted;
        const std::optional<QString> open =
            devicePath.isEmpty() ? std::nullopt : std::optional<QString>(devicePath);
        QCOMPARE(WatchBackups::isOpenedIn(open, backup.path), opened);
        const QList<DeviceModelDomainSummary> domains{
            {"HealthDomain", 3, 0}, {"HomeDomain", 9, 0}, {"HealthDomain", 5, 0}};
        const auto items = WatchRecoveryModel::unlockedItems(backup, open, decrypted, domains);
        QCOMPARE(items.has_value(), unlocked);
        if (unlocked) {
            // A later entry of a domain replaces the earlier one.
            QCOMPARE(items->size(), 1);
            QCOMPARE(items->first().files, qint64(5));
        }
    }

    void detailContentChoice_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("item");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("hasDb");
        QTest::addColumn<int>("workouts");
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("content");
        QTest::newRow("reading") << true << "workout" << qint64(9) << true << 3 << 9 << "reading";
        QTest::newRow("workouts") << false << "workout" << qint64(9) << true << 3 << 0
                                  << "workouts";
        QTest::newRow("route alone")
            << false << "workout" << qint64(0) << true << 0 << 2 << "workouts";
        QTest::newRow("one route point: summary")
            << false << "workout" << qint64(9) << true << 0 << 1 << "summary";
        QTest::newRow("one route point, no samples")
            << false << "workout" << qint64(0) << true << 0 << 1 << "noSamples";
        QTest::newRow("summary") << false << "HealthDomain" << qint64(1) << true << 0 << 0
                                 << "summary";
        QTest::newRow("activity without samples")
            << false << "activity" << qint64(0) << true << 0 << 0 << "noSamples";
        QTest::newRow("no database")
            << false << "HealthDomain" << qint64(-1) << false << 0 << 0 << "settings";
        QTest::newRow("settings kind")
            << false << "nano" << qint64(5) << true << 0 << 0 << "settings";
    }
    void detailContentChoice()
    {
        QFETCH(bool, loading);
        QFETCH(QString, item);
        QFETCH(qint64, total);
        QFETCH(bool, hasDb);
        QFETCH(int, workouts);
        QFETCH(int, route);
        QFETCH(QString, content);
        std::optional<HealthSummary> health;
        if (total >= 0) {
            health = HealthSummary();
            health->total = total;
        }
        QCOMPARE(WatchDetailState::toRaw(
                     WatchDetailState::contentFor(loading, item, health, hasDb, workouts, route)),
                 content);
    }

    // The detail sheet's reads: the secure database first, the plain one only without it,
    // nothing for other kinds; an earlier load that ends late is dropped.
    void detailLoading()
    {
        TempHome home;
        const QString full = home.file("full.sqlite");
        const QString empty = home.file("empty.sqlite");
        QVERIFY(execSql(full, WatchHealthFixture::full(kNow)));
        QVERIFY(execSql(empty, WatchHealthFixture::schema()));

        QStringList asked;
        QMap<QString, QString> available;
        const auto source = [&](const QString &domain, const QString &path) {
            asked << domain + u'|' + path;
            const auto it = available.constFind(path);
            return QtFuture::makeReadyFuture(it == available.constEnd()
                                                 ? std::optional<QString>()
                                                 : std::optional<QString>(*it));
        };
        const auto run = [&](WatchDetailState &state) {
            QSignalSpy finished(&state, &WatchDetailState::finished);
            state.load();
            return !finished.isEmpty() || finished.wait(kTryLimitMs);
        };
        WatchItem health{"HealthDomain", "Health & activity", "", 12, "heart.fill"};
        WatchItem workout{"workout", "Workouts", "", 4, "figure.run"};
        WatchItem nano{"nano", "Watch apps & faces", "", 37, "applewatch"};

        WatchDetailState state;
        state.setNow(kNow);
        state.setFileSource(source);
        state.setItem(health);
        available = {{"Health/healthdb_secure.sqlite", full}, {"Health/healthdb.sqlite", empty}};
        QVERIFY(run(state));
        QCOMPARE(asked, QStringList{"HealthDomain|Health/healthdb_secure.sqlite"});
        QCOMPARE(*state.dbPath(), full);
        QCOMPARE(state.content(), QStringLiteral("summary"));
        QCOMPARE(state.largestCount(), qint64(400)); // steps, twice a day for 200 days
        QStringList ids;
        for (const MetricSeries &series : state.metrics())
            ids << QString::number(series.id);
        QCOMPARE(ids, (QStringList{"100007", "100008", "70", "16"}));
        QVERIFY(state.workouts().isEmpty()); // only the workout kind reads them

        asked.clear();
        available = {{"Health/healthdb.sqlite", empty}};
        QVERIFY(run(state));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(state.content(), QStringLiteral("noSamples"));
        QVERIFY(state.metrics().isEmpty());

        available.clear();
        QVERIFY(run(state));
        QVERIFY(!state.dbPath());
        QCOMPARE(state.content(), QStringLiteral("settings"));

        asked.clear();
        state.setItem(nano);
        QVERIFY(run(state));
        QVERIFY(asked.isEmpty());
        QCOMPARE(state.content(), QStringLiteral("settings"));

        available = {{"Health/healthdb_secure.sqlite", full}};
        state.setItem(workout);
        QVERIFY(run(state));
        QCOMPARE(state.content(), QStringLiteral("workouts"));
        QCOMPARE(state.workouts().size(), WatchHealthFixture::kWorkouts);
        QCOMPARE(state.route().size(), WatchHealthFixture::kRoutePoints);

        // A load whose database arrives after a newer load has ended shows nothing of it.
        QPromise<std::optional<QString>> late;
        state.setFileSource([&](const QString &, const QString &) { return late.future(); });
        state.setItem(health);
        state.load();
        QVERIFY(state.loading());
        state.setFileSource(source);
        available = {{"Health/healthdb_secure.sqlite", empty}};
        QVERIFY(run(state));
        QFutureWatcher<std::optional<QString>> lateEnded;
        QSignalSpy ended(&lateEnded, &QFutureWatcherBase::finished);
        lateEnded.setFuture(late.future());
        late.start();
        late.addResult(std::optional<QString>(full));
        late.finish();
        QVERIFY(ended.wait(kTryLimitMs));
        QCoreApplication::processEvents();
        QCOMPARE(*state.dbPath(), empty);
        QCOMPARE(state.content(), QStringLiteral("noSamples"));
    }

    // Without a stand-in source the sheet asks the device tool only about the backup the item
    // came from, and loads again when the device tool's open backup changes.
    void detailFollowsTheDeviceTool()
    {
        TempHome home;
        DeviceModel device;
        WatchDetailState state;
        state.setItem({"HealthDomain", "Health & activity", "", 12, "heart.fill"});
        state.setDevice(&device);
        state.setBackupPath(home.file("Backup/00008"));
        QSignalSpy finished(&state, &WatchDetailState::finished);
        state.load();
        QVERIFY(!finished.isEmpty() || finished.wait(kTryLimitMs));
        QCOMPARE(state.content(), QStringLiteral("settings"));
        finished.clear();
        device.setBackupPath(home.file("Backup/00009"));
        QVERIFY(!finished.isEmpty() || finished.wait(kTryLimitMs));
        QCOMPARE(state.content(), QStringLiteral("settings"));
    }
    void backupsAreFoundNewestFirst()
    {
        TempHome home;
        const QString root = "Library/Application Support/MobileSync/Backup/";
        const QDateTime older(QDate(2025, 1, 2), QTime(10, 0), QTimeZone::utc());
        const QDateTime newer(QDate(2026, 3, 4), QTime(10, 0), QTimeZone::utc());
        writeBackup(home, root + "AAA",
                    {{"Device Name", "Ana's iPhone"},
                     {"Last Backup Date", older},
                     {"Product Type", "iPhone15,2"},
                     {"Product Version", "18.1"}},
                    {{"IsEncrypted", false}}, false);
        writeBackup(home, root + "BBB", {}, {{"Date", newer}, {"IsEncrypted", true}}, true);
        // A wrong-typed key counts as absent.
        writeBackup(home, root + "CCC", {{"Device Name", 42}, {"Last Backup Date", "yesterday"}},
                    {}, false);
        writeBackup(home, root + ".hidden", {{"Device Name", "Hidden"}}, {}, false);
        home.mkdir(root + "empty-folder");

        const auto found = WatchBackups::findBackups(home.file(root.chopped(1)));
        QCOMPARE(found.size(), 3);
        QCOMPARE(found.at(0).deviceName, QStringLiteral("iPhone"));
        QCOMPARE(*found.at(0).date, newer);
        QVERIFY(found.at(0).encrypted);
        QCOMPARE(found.at(1).deviceName, QStringLiteral("Ana's iPhone"));
        QCOMPARE(found.at(1).product, QStringLiteral("iPhone15,2"));
        QCOMPARE(found.at(1).iosVersion, QStringLiteral("18.1"));
        QCOMPARE(found.at(2).deviceName, QStringLiteral("iPhone"));
        QVERIFY(!found.at(2).date);
        QCOMPARE(found.at(2).id, home.file(root + "CCC"));

        WatchRecoveryModel model;
        QVERIFY(waitFinished(model, [&] { model.scan(); }));
#ifdef Q_OS_MACOS
        QCOMPARE(model.status(), QStringLiteral("Found 3 iPhone backups in Finder."));
#else
        QCOMPARE(model.status(), QStringLiteral("Found 3 iPhone backups on this computer."));
#endif
        QVERIFY(model.selected());
        // The newest is encrypted: selected, never read.
        QVERIFY(model.selected()->encrypted);
        QVERIFY(model.watchItems().isEmpty());
        QVERIFY(!model.isReading());
    }

    void noBackupFolder()
    {
        TempHome home;
        WatchRecoveryModel model;
        QVERIFY(waitFinished(model, [&] { model.scan(); }));
        QVERIFY(model.backups().isEmpty());
        QVERIFY(model.status().startsWith("No iPhone backup found automatically."));
    }

    void openingAFolderAndCountingWatchData()
    {
        TempHome home;
        writeBackup(home, "picked/one-level/Backup1", {{"Device Name", "Ben's iPhone"}},
                    {{"IsEncrypted", false}}, false);
        QVERIFY(execSql(home.file("picked/one-level/Backup1/Manifest.db"),
                        "CREATE TABLE Files (fileID TEXT, domain TEXT, relativePath TEXT);"
                        "INSERT INTO Files VALUES ('a', 'HealthDomain', 'Health/healthdb.sqlite');"
                        "INSERT INTO Files VALUES ('b', 'HealthDomain', 'Health/x');"
                        "INSERT INTO Files VALUES ('c', 'AppDomain-com.apple.NanoWatchFaces', 'f');"
                        "INSERT INTO Files VALUES ('d', 'HomeDomain', 'Library/Preferences/x');"));
        WatchRecoveryModel model;
        // Two levels down is too deep; one level down is found.
        QVERIFY(waitFinished(model, [&] { model.openFolder(home.file("picked")); }));
        QCOMPARE(
            model.status(),
            QStringLiteral("That folder isn't an iPhone backup (no Info.plist / Manifest.plist)."));
        QVERIFY(waitFinished(model, [&] { model.openFolder(home.file("picked/one-level")); }));
        QCOMPARE(model.backups().size(), 1);
        QCOMPARE(model.selected()->path, home.file("picked/one-level/Backup1"));
        QStringList kinds;
        for (const WatchItem &item : model.watchItems())
            kinds.append(item.id + u'=' + QString::number(item.files));
        // "NanoWatchFaces" holds both "nano" and "watch": it counts for both kinds.
        QCOMPARE(kinds, (QStringList{"HealthDomain=2", "nano=1", "watch=1"}));
        QCOMPARE(model.status(),
                 QStringLiteral("Found 3 kinds of Watch data in Ben's iPhone's backup."));
        // Opening the same folder again lists it once.
        QVERIFY(
            waitFinished(model, [&] { model.openFolder(home.file("picked/one-level/Backup1")); }));
        QCOMPARE(model.backups().size(), 1);

        const QVariantList fromCounts = WatchRecoveryModel::watchItemsFromDomainCounts(
            {{"HealthDomain", 5}, {"SysContainerDomain-com.apple.Carousel", 2}});
        QCOMPARE(fromCounts.size(), 2);
        QCOMPARE(fromCounts.at(1).value<WatchItem>().files, qint64(2));
    }

    // The backup's file list is opened beneath its folder like every other file of a backup:
    // a Manifest.db that is a link is not read, wherever it points, and what it points at is
    // left as it was. A list that can't be read says nothing of the Watch data: the model says
    // what couldn't be read, never "No Watch data found".
    void aFileListThatCantBeReadIsNamed_data()
    {
        QTest::addColumn<QString>("shape"); // what stands where the list should be
        QTest::addColumn<QString>("why");
        QTest::newRow("a link to a list elsewhere")
            << "link"
            << "its Manifest.db is a link to a file elsewhere, and only the backup's own files "
               "are read.";
        QTest::newRow("no list at all") << "missing"
                                        << "it has no Manifest.db.";
        QTest::newRow("a folder in its place") << "folder"
                                               << "its Manifest.db is not a regular file.";
        QTest::newRow("not a database")
            << "text"
            << "its Manifest.db couldn't be read as a file list (file is not a database).";
        QTest::newRow("no one may read it (mode 000)")
            << "unreadable"
            << "its Manifest.db can't be read: permission denied.";
    }
    void aFileListThatCantBeReadIsNamed()
    {
        QFETCH(QString, shape);
        QFETCH(QString, why);
        TempHome home;
        // A database elsewhere that would read as a list of Watch data.
        const QString elsewhere = home.file("elsewhere/Manifest.db");
        QVERIFY(execSql(elsewhere,
                        "CREATE TABLE Files (fileID TEXT, domain TEXT, relativePath TEXT);"
                        "INSERT INTO Files VALUES ('a', 'HealthDomain', 'Health/x');"));
        const auto decoy = TempHome::readNative(QFile::encodeName(elsewhere));
        QVERIFY(decoy);
        writeBackup(home, "Backups/Phone", {{"Device Name", "Ben's iPhone"}},
                    {{"IsEncrypted", false}}, false);
        const QString list = home.file("Backups/Phone/Manifest.db");
        if (shape == "link")
            QVERIFY(QFile::link(elsewhere, list));
        else if (shape == "folder")
            QVERIFY(QDir().mkpath(list));
        else if (shape == "text")
            home.write("Backups/Phone/Manifest.db", "no database, just words in a file");
        // The superuser reads any file: the model then runs as another user, whom the mode
        // stops.
        std::optional<AsAnotherUser> other;
        if (shape == "unreadable") {
            QVERIFY(QFile::copy(elsewhere, list));
            QVERIFY(QFile::setPermissions(list, {}));
            other.emplace(QStringList{home.path()});
            QVERIFY2(other->ok(), "not checked: the tests could not run as another user");
            QVERIFY(!QFileInfo(list).isReadable());
        }
        WatchRecoveryModel model;
        QVERIFY(waitFinished(model, [&] { model.openFolder(home.file("Backups/Phone")); }));
        QVERIFY(model.watchItems().isEmpty());
        QCOMPARE(model.fileListProblem(), why);
        QCOMPARE(model.status(),
                 QStringLiteral("Couldn't read the file list of Ben's iPhone's backup: ") + why);
        QCOMPARE(TempHome::readNative(QFile::encodeName(elsewhere)), decoy);
    }

    // An Info.plist beyond what listing reads is not read: the backup is still listed, its
    // line says which list was too large, and its Manifest.plist still gives what it holds.
    // One far larger than real ones, but within the bound, is read for its keys alone.
    void largeInfoPlists()
    {
        TempHome home;
        const QDateTime date(QDate(2026, 3, 4), QTime(10, 0), QTimeZone::utc());
        writeBackup(home, "Backups/Huge", {}, {{"Date", date}, {"IsEncrypted", true}}, false);
        const QString huge = home.write("Backups/Huge/Info.plist", "<?xml");
        QVERIFY(QFile::resize(huge, BackupDiscovery::kMaxListedBytes + 1));
        const auto tooLarge = WatchBackups::record(home.file("Backups/Huge"));
        QVERIFY(tooLarge);
        QCOMPARE(tooLarge->deviceName, QStringLiteral("iPhone"));
        QCOMPARE(tooLarge->date, date);
        QVERIFY(tooLarge->encrypted);
        QVERIFY2(tooLarge->note.startsWith(QStringLiteral("Info.plist too large to list (")),
                 qPrintable(tooLarge->note));
        QVERIFY(WatchFormat::backupLine({}, {}, true, tooLarge->note)
                    .startsWith(QStringLiteral("Encrypted · Info.plist too large to list (")));
        // Alone it is still a backup.
        QVERIFY(QFile::remove(home.file("Backups/Huge/Manifest.plist")));
        QVERIFY(WatchBackups::record(home.file("Backups/Huge")));

        home.write("Backups/Large/Info.plist",
                   HostilePlist::largeXmlInfo(BackupDiscovery::kWholeBytes * 2,
                                              {{"Device Name", "Ana's iPhone"},
                                               {"Product Type", "iPhone15,2"},
                                               {"Product Version", "18.1"}}));
        const auto large = WatchBackups::record(home.file("Backups/Large"));
        QVERIFY(large);
        QCOMPARE(large->deviceName, QStringLiteral("Ana's iPhone"));
        QCOMPARE(large->product, QStringLiteral("iPhone15,2"));
        QCOMPARE(large->iosVersion, QStringLiteral("18.1"));
        QVERIFY(large->note.isEmpty());
    }

    // The backup's property lists are read beneath its folder too: one that is a link to a
    // list elsewhere is not read, and a folder holding only links is no backup.
    void linkedPropertyListsAreNotRead()
    {
        TempHome home;
        writeBackup(home, "elsewhere", {{"Device Name", "Elsewhere Phone"}},
                    {{"IsEncrypted", true}}, false);
        writeBackup(home, "Backups/Phone", {{"Device Name", "Ben's iPhone"}}, {}, false);
        QVERIFY(QFile::link(home.file("elsewhere/Manifest.plist"),
                            home.file("Backups/Phone/Manifest.plist")));
        const auto phone = WatchBackups::record(home.file("Backups/Phone"));
        QVERIFY(phone);
        QCOMPARE(phone->deviceName, QStringLiteral("Ben's iPhone"));
        QVERIFY(!phone->encrypted); // what the linked list says is not taken
        QVERIFY(QDir().mkpath(home.file("Backups/Links")));
        QVERIFY(
            QFile::link(home.file("elsewhere/Info.plist"), home.file("Backups/Links/Info.plist")));
        QVERIFY(!WatchBackups::record(home.file("Backups/Links")));
    }

    void healthSummary()
    {
        TempHome home;
        const QString db = home.file("health.sqlite");
        QByteArray sql = healthSchema();
        int id = 1;
        // Steps on 183 distinct days of the past year, one old sample and one of type 999.
        for (int day = 1; day <= 183; ++day)
            sql += sample(id++, 7, day, 100);
        sql += sample(id++, 5, 500, 70);
        sql += sample(id++, 999, 10, 1);
        QVERIFY(execSql(db, "BEGIN;" + sql + "COMMIT;"));
        const HealthSummary s = HealthReader::summary(db, kNow);
        QCOMPARE(s.tables, (QStringList{"quantity_samples", "samples"}));
        QCOMPARE(s.total, qint64(185));
        QCOMPARE(s.byType.first().type, QStringLiteral("Step count"));
        QCOMPARE(s.byType.first().count, qint64(183));
        QVERIFY(std::any_of(s.byType.begin(), s.byType.end(),
                            [](const HealthStat &t) { return t.type == "Health type 999"; }));
        QCOMPARE(s.yearCoveragePct, 50);
        QVERIFY(s.start && s.end);
        QVERIFY(s.perDayAvg > 0);
        QVERIFY(s.monthly.size() >= 6 && s.monthly.size() <= 13);
        for (const MonthCount &m : s.monthly)
            QCOMPARE(m.date.timeZone(), QTimeZone::utc());

        // Empty samples, no samples table, not a database at all.
        QVERIFY(execSql(home.file("empty.sqlite"), healthSchema()));
        const HealthSummary empty = HealthReader::summary(home.file("empty.sqlite"), kNow);
        QCOMPARE(empty.total, qint64(0));
        QVERIFY(!empty.start);
        QCOMPARE(empty.perDayAvg, 0.0);
        QVERIFY(execSql(home.file("other.sqlite"), "CREATE TABLE other (x);"));
        const HealthSummary other = HealthReader::summary(home.file("other.sqlite"), kNow);
        QCOMPARE(other.tables, QStringList{"other"});
        QVERIFY(other.byType.isEmpty());
        home.write("text.sqlite", "not a database");
        QVERIFY(HealthReader::summary(home.file("text.sqlite"), kNow).tables.isEmpty());
    }

    // A sample whose date is no date (a text, nothing, a number no calendar reaches, one
    // before any phone or after now) is left out of every figure, which then reads as without
    // it, and the summary says how many were left out.
    void samplesWithoutADateAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("date"); // the odd sample's start_date, as SQL
        QTest::newRow("a text") << QByteArray("'yesterday'");
        QTest::newRow("no value") << QByteArray("NULL");
        QTest::newRow("past any calendar") << QByteArray("1e13");
        QTest::newRow("before 1970") << QByteArray("-1500000000");
        QTest::newRow("years after now") << QByteArray::number(healthSeconds(kNow.addYears(5)));
        // A clock never set: day 0 of the phone's own count, or years before any phone kept
        // health data.
        QTest::newRow("day 0 (2001)") << QByteArray("0");
        QTest::newRow("in 1970") << QByteArray("-978307000");
        QTest::newRow("in 2009") << QByteArray::number(
            healthSeconds(QDateTime(QDate(2009, 6, 1), QTime(12, 0), QTimeZone::utc())));
        QTest::newRow("the day before phones kept health data")
            << QByteArray::number(healthSeconds(HealthReader::earliestHealthSample()) - 1);
    }
    void samplesWithoutADateAreLeftOut()
    {
        QFETCH(QByteArray, date);
        TempHome home;
        // Steps on 350 days of the past year, two weeks of walking.
        QByteArray sql = healthSchema();
        int id = 1;
        for (int day = 1; day <= 350; ++day)
            sql += sample(id++, 7, day, 8000);
        for (int day = 1; day <= 14; ++day)
            sql += sample(id++, 8, day, 3000);
        const QString clean = home.file("clean.sqlite");
        QVERIFY(execSql(clean, "BEGIN;" + sql + "COMMIT;"));
        const QString odd = home.file("odd.sqlite");
        const QByteArray oddSample = "INSERT INTO samples VALUES (" + QByteArray::number(id) +
                                     ", 7, " + date + ");INSERT INTO quantity_samples VALUES (" +
                                     QByteArray::number(id) + ", 90000);";
        QVERIFY(execSql(odd, "BEGIN;" + sql + oddSample + "COMMIT;"));

        const HealthSummary expected = HealthReader::summary(clean, kNow);
        const HealthSummary s = HealthReader::summary(odd, kNow);
        QCOMPARE(expected.undated, qint64(0));
        QCOMPARE(s.undated, qint64(1));
        QCOMPARE(s.total, expected.total);
        QCOMPARE(s.byType.first().count, expected.byType.first().count);
        QVERIFY(s.start && s.end);
        QCOMPARE(*s.start, expected.start.value_or(QDateTime()));
        QCOMPARE(*s.end, expected.end.value_or(QDateTime()));
        QCOMPARE(s.perDayAvg, expected.perDayAvg);
        QCOMPARE(s.yearCoveragePct, 96);
        QCOMPARE(s.yearCoveragePct, expected.yearCoveragePct);
        QStringList months;
        for (const MonthCount &m : s.monthly)
            months << m.id + u'=' + QString::number(m.count);
        QStringList expectedMonths;
        for (const MonthCount &m : expected.monthly)
            expectedMonths << m.id + u'=' + QString::number(m.count);
        QCOMPARE(months, expectedMonths);
        const auto series = [](const QList<MetricSeries> &all) {
            QStringList out;
            for (const MetricSeries &m : all) {
                out << m.name + u'=' + QString::number(m.overall, 'f', 3);
                for (const MetricPoint &p : m.points)
                    out << p.id + u':' + QString::number(p.avg, 'f', 3);
            }
            return out;
        };
        QCOMPARE(series(HealthReader::metricSeries(odd, s, kNow)),
                 series(HealthReader::metricSeries(clean, expected, kNow)));
        QCOMPARE(WatchFormat::undatedText(s.undated),
                 QStringLiteral("1 sample was left out of these figures: its date is missing, "
                                "unreadable, in the future or from before phones kept health "
                                "data (September 2014)."));
        QCOMPARE(WatchFormat::undatedText(3),
                 QStringLiteral("3 samples were left out of these figures: their dates are "
                                "missing, unreadable, in the future or from before phones kept "
                                "health data (September 2014)."));
    }

    void metricSeriesAndRatings()
    {
        TempHome home;
        const QString db = home.file("health.sqlite");
        QByteArray sql = healthSchema();
        int id = 1;
        // Walking distance: 4200 m a day over four weeks (two samples a day).
        for (int day = 1; day <= 28; ++day) {
            sql += sample(id++, 8, day, 2100, 8);
            sql += sample(id++, 8, day, 2100, 18);
        }
        // Resting heart rate 55 every week; a metric in one week only gives no series.
        for (int day = 1; day <= 21; day += 7)
            sql += sample(id++, 70, day, 55);
        sql += sample(id++, 16, 3, 97);
        sql += sample(id++, 16, 4, 98);
        QVERIFY(execSql(db, "BEGIN;" + sql + "COMMIT;"));

        const auto walking = HealthReader::weeklyTotalSeries(db, 8, 1000, kNow);
        QVERIFY(walking);
        QVERIFY(walking->points.size() >= 4);
        QVERIFY(qAbs(walking->overall - 4.2) < 1e-9);
        QVERIFY(!HealthReader::weeklyAverageSeries(db, 16, kNow)); // one week only

        const auto all = HealthReader::metricSeries(db, HealthReader::summary(db, kNow), kNow);
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).id, qint64(100008));
        QCOMPARE(all.at(0).unit, QStringLiteral("km/day"));
        QCOMPARE(all.at(0).ratingLabel, QStringLiteral("Good"));
        QCOMPARE(all.at(0).rating, 1);
        QCOMPARE(all.at(1).name, QStringLiteral("Resting heart rate"));
        QCOMPARE(all.at(1).ratingLabel, QStringLiteral("Good")); // 55 is not "Athletic"
    }

    // The phone stores blood oxygen as a fraction of one; the card speaks percent, so 0.97
    // reads 97 % and "Normal", not 1.0 % and "Very low". A store that already holds percent
    // reads the same, and so does one whose samples mix the two: each is read by its own
    // value (one 97.0 among fractions once made a week of 33 and the series "1.3 %").
    void bloodOxygenInPercent_data()
    {
        QTest::addColumn<QList<double>>("firstWeek");
        QTest::addColumn<QList<double>>("secondWeek");
        QTest::addColumn<double>("overall");
        QTest::addColumn<QString>("label");
        QTest::newRow("fractions")
            << QList<double>{0.96} << QList<double>{0.98} << 97.0 << "Normal";
        QTest::newRow("percent") << QList<double>{96.0} << QList<double>{98.0} << 97.0 << "Normal";
        QTest::newRow("low fractions")
            << QList<double>{0.91} << QList<double>{0.93} << 92.0 << "Low";
        QTest::newRow("a full week")
            << QList<double>{1.0} << QList<double>{1.0} << 100.0 << "Normal";
        QTest::newRow("one percent value among fractions")
            << QList<double>{0.97, 97.0, 0.97} << QList<double>{0.98, 0.98} << 97.5 << "Normal";
        QTest::newRow("fractions among percent values")
            << QList<double>{90.0, 0.9} << QList<double>{91.0, 91.0, 0.91} << 90.5 << "Low";
    }
    void bloodOxygenInPercent()
    {
        QFETCH(QList<double>, firstWeek);
        QFETCH(QList<double>, secondWeek);
        QFETCH(double, overall);
        QFETCH(QString, label);
        TempHome home;
        const QString db = home.file("health.sqlite");
        QByteArray sql = healthSchema();
        int id = 1;
        for (const auto &[daysAgo, week] : {std::pair{3, firstWeek}, std::pair{10, secondWeek}}) {
            int hour = 8;
            for (const double value : week)
                sql += sample(id++, 16, daysAgo, value, hour++);
        }
        QVERIFY(execSql(db, "BEGIN;" + sql + "COMMIT;"));
        const auto all = HealthReader::metricSeries(db, HealthReader::summary(db, kNow), kNow);
        QCOMPARE(all.size(), 1);
        const MetricSeries &oxygen = all.first();
        QCOMPARE(oxygen.name, QStringLiteral("Blood oxygen"));
        QCOMPARE(oxygen.unit, QStringLiteral("%"));
        QVERIFY2(qAbs(oxygen.overall - overall) < 1e-9,
                 qPrintable(QString::number(oxygen.overall)));
        QCOMPARE(oxygen.ratingLabel, label);
        for (const MetricPoint &point : oxygen.points)
            QVERIFY(point.avg >= 90 && point.avg <= 100);
        QCOMPARE(WatchFormat::metricValueText(oxygen.overall) + " " + oxygen.unit,
                 QString::number(qRound(overall)) + " %");
    }

    void ratingBounds_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("rating");
        QTest::newRow("steps 10000") << qint64(7) << 10000.0 << "Excellent" << 1;
        QTest::newRow("steps just under") << qint64(7) << 9999.99 << "Good" << 1;
        QTest::newRow("steps under 5000") << qint64(7) << 4999.0 << "Low" << -1;
        QTest::newRow("resting 85") << qint64(70) << 85.0 << "Average" << 0;
        QTest::newRow("resting 85.01") << qint64(70) << 85.01 << "Elevated" << -1;
        QTest::newRow("resting 54.9") << qint64(70) << 54.9 << "Athletic" << 1;
        QTest::newRow("walking hr 100") << qint64(75) << 100.0 << "Typical" << 1;
        QTest::newRow("respiratory 12") << qint64(20) << 12.0 << "Normal" << 1;
        QTest::newRow("respiratory 20.1") << qint64(20) << 20.1 << "Outside typical" << 0;
        QTest::newRow("all-day heart rate") << qint64(5) << 190.0 << "Average" << 0;
        QTest::newRow("wrist temperature") << qint64(173) << -3.0 << "Info" << 0;
    }
    void ratingBounds()
    {
        QFETCH(qint64, type);
        QFETCH(double, value);
        QFETCH(QString, label);
        QFETCH(int, rating);
        QList<HealthReader::Metric> all = HealthReader::dailyTotalMetrics();
        all.append(HealthReader::averageMetrics());
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const HealthReader::Metric &m) { return m.type == type; });
        QVERIFY(it != all.end());
        const auto [gotLabel, gotRating] = it->rate(value);
        QCOMPARE(gotLabel, label);
        QCOMPARE(gotRating, rating);
    }

    void workoutsAndRoutes()
    {
        TempHome home;
        const QString db = home.file("health.sqlite");
        QByteArray sql =
            "CREATE TABLE workouts (Activity_Type TEXT, workout_type INTEGER, duration REAL,"
            " total_distance REAL, TOTAL_ACTIVE_ENERGY_BURNED REAL, start_date REAL);"
            "CREATE TABLE \"odd-name\" (latitude REAL, longitude REAL);"
            "CREATE TABLE zeros (latitude REAL, longitude REAL);"
            "CREATE TABLE location_series (latitude REAL, longitude REAL, t REAL);"
            "INSERT INTO \"odd-name\" VALUES (10, 10);"
            "INSERT INTO \"odd-name\" VALUES (11, 11);"
            "INSERT INTO zeros VALUES (0, 0);"
            "INSERT INTO zeros VALUES (0, 0);"
            "INSERT INTO location_series VALUES (90, -180, 1);"
            "INSERT INTO location_series VALUES (90.01, 5, 2);"
            "INSERT INTO location_series VALUES (48.85, 2.35, 3);"
            "INSERT INTO location_series VALUES ('nan', 2, 4);"
            "BEGIN;";
        for (int i = 0; i < 800; ++i)
            sql += QStringLiteral("INSERT INTO workouts VALUES ('%1', 52, 1800, 5230, 310, %2);")
                       .arg(i == 799   ? QStringLiteral("37.0")
                            : i == 798 ? QStringLiteral("x1")
                                       : QStringLiteral("37"))
                       .arg(700000000 + i)
                       .toUtf8();
        sql += "COMMIT;";
        QVERIFY(execSql(db, sql));
        const auto rows = HealthReader::workouts(db);
        QCOMPARE(rows.size(), 500);
        QCOMPARE(rows.first().id, QStringLiteral("0"));
        QCOMPARE(rows.first().activity,
                 QStringLiteral("Running"));                      // "37.0", and activity_type first
        QCOMPARE(rows.at(1).activity, QStringLiteral("Workout")); // letters in the cell
        QCOMPARE(rows.first().distanceKm, 5.23);
        QCOMPARE(rows.first().kcal, 310.0);
        QCOMPARE(kReference.secsTo(*rows.first().date), qint64(700000799));
        QCOMPARE(rows.last().id, QStringLiteral("499"));

        const auto track = HealthReader::route(db);
        QCOMPARE(track.size(), 2);
        QCOMPARE(track.at(0), qMakePair(90.0, -180.0));
        QCOMPARE(track.at(1), qMakePair(48.85, 2.35));
        QVERIFY(HealthReader::workouts(home.file("missing.sqlite")).isEmpty());
        QVERIFY(HealthReader::route(home.file("missing.sqlite")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWatchData)
#include "tst_WatchData.moc"
