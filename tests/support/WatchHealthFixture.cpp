#include "WatchHealthFixture.h"

#include <QTimeZone>

#include <cmath>

namespace WatchHealthFixture {

namespace {

qint64 healthSecondsOf(const QDateTime &when)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference.secsTo(when);
}

} // namespace

QByteArray schema()
{
    return "CREATE TABLE samples (data_id INTEGER PRIMARY KEY, data_type INTEGER, start_date "
           "REAL);"
           "CREATE TABLE quantity_samples (data_id INTEGER, quantity REAL);"
           "CREATE TABLE workouts (activity_type INTEGER, duration REAL, total_distance REAL, "
           "total_energy_burned REAL, start_date REAL);"
           "CREATE TABLE location_series (latitude REAL, longitude REAL, timestamp REAL);";
}

QByteArray sample(int id, int type, int daysAgo, double quantity, const QDateTime &now, int hour)
{
    const QDateTime day(now.toUTC().date().addDays(-daysAgo), QTime(hour, 0), QTimeZone::utc());
    return QStringLiteral("INSERT INTO samples VALUES (%1, %2, %3);"
                          "INSERT INTO quantity_samples VALUES (%1, %4);")
        .arg(id)
        .arg(type)
        .arg(healthSecondsOf(day))
        .arg(quantity, 0, 'f', 3)
        .toUtf8();
}

QPair<double, double> routePoint(int i)
{
    return {38.70 + i * 0.0012, -9.15 + std::sin(i / 5.0) * 0.004};
}

QByteArray full(const QDateTime &now)
{
    QByteArray sql = "BEGIN;" + schema();
    int id = 1;
    for (int day = 1; day <= 200; ++day) {
        sql += sample(id++, 7, day, 4000 + (day % 7) * 300, now, 8);
        sql += sample(id++, 7, day, 4200 + (day % 5) * 250, now, 18);
        sql += sample(id++, 8, day, 3000 + (day % 5) * 200, now, 19);
        if (day % 2 == 0)
            sql += sample(id++, 70, day, 56 + day % 6, now, 6);
        if (day <= 60)
            sql += sample(id++, 16, day, 96 + day % 3, now, 3);
        if (day <= 10)
            sql += sample(id++, 999, day, 1, now, 12);
    }
    for (int i = 0; i < 3; ++i)
        sql += sample(id++, 5, 500 + i, 70, now, 10);
    const qint64 base = healthSecondsOf(now) - 30 * 86400;
    sql += QStringLiteral("INSERT INTO workouts VALUES (63, 3599, 0, 0, NULL);"
                          "INSERT INTO workouts VALUES (999, 59.9, 0, 0, %1);"
                          "INSERT INTO workouts VALUES (13, 7322, 20500, 610.5, %2);"
                          "INSERT INTO workouts VALUES (52, 3600, 4100, 250.7, %3);"
                          "INSERT INTO workouts VALUES (37, 1850, 5230, 410, %4);")
               .arg(base)
               .arg(base + 86400)
               .arg(base + 2 * 86400)
               .arg(base + 3 * 86400)
               .toUtf8();
    for (int i = 0; i < kRoutePoints; ++i) {
        const auto [latitude, longitude] = routePoint(i);
        sql += QStringLiteral("INSERT INTO location_series VALUES (%1, %2, %3);")
                   .arg(latitude, 0, 'f', 6)
                   .arg(longitude, 0, 'f', 6)
                   .arg(base + i)
                   .toUtf8();
    }
    return sql + "COMMIT;";
}

} // namespace WatchHealthFixture
