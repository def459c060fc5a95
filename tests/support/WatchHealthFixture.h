#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QPair>
#include <QString>

// A phone's Health database as the Watch screens read it: samples with quantities, workouts
// and a table of route locations, dated back from a given "now" (times in seconds since
// 2001-01-01 UTC, as the phone stores them).
namespace WatchHealthFixture {

// The tables, empty.
[[nodiscard]] QByteArray schema();
// One sample of a type, daysAgo days before now at the given hour, with a quantity.
[[nodiscard]] QByteArray sample(int id, int type, int daysAgo, double quantity,
                                const QDateTime &now, int hour = 9);
// The schema and a year's worth of rows: steps twice a day and walking distance daily for 200
// days, resting heart rate every other day, blood oxygen for 60 days, a type without a name,
// all-day heart rate from before the past year; five workouts; a 40-point route.
[[nodiscard]] QByteArray full(const QDateTime &now);

// The route of full(): latitude and longitude of point i.
[[nodiscard]] QPair<double, double> routePoint(int i);
inline constexpr int kRoutePoints = 40;
inline constexpr int kWorkouts = 5;

} // namespace WatchHealthFixture
