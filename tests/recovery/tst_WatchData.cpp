#include "HealthReader.h"
#include "Plist.h"
#include "SqlFixture.h"
#include "TempHome.h"
#include "WatchBackups.h"
#include "WatchRecoveryModel.h"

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
    return !finished.isEmpty() || finished.wait(30000);
}

} // namespace

class TestWatchData : public QObject
{
    Q_OBJECT

private slots:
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
        QCOMPARE(model.status(), QStringLiteral("Found 3 iPhone backups in Finder."));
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
