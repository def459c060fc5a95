#pragma once

#include "WatchRecords.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Reading a phone's Health database (a decrypted copy from a backup), read-only. Times in it
// are seconds since 2001-01-01 00:00:00 UTC; "now" is passed in, so the past-year window is
// testable. All counting and grouping is done by the database engine. Blocking; off the GUI
// thread.
namespace HealthReader {

// The first day a phone kept health data (September 2014): a sample dated before it is no
// sample of such a phone's, but a clock that was never set, and is counted apart.
[[nodiscard]] const QDateTime &earliestHealthSample();

// The Health data type names; others read "Health type <n>".
[[nodiscard]] QString typeName(qint64 type);
// The workout activity names; others read "Workout".
[[nodiscard]] QString activityName(qint64 activity);

[[nodiscard]] HealthSummary summary(const QString &dbPath, const QDateTime &now);

struct Series
{
    QList<MetricPoint> points;
    double overall = 0;
};
// Weekly averages of daily totals (divided by divisor), and of all samples.
[[nodiscard]] std::optional<Series> weeklyTotalSeries(const QString &dbPath, qint64 type,
                                                      double divisor, const QDateTime &now);
// percentFromFractions: each sample of at most 1 is a fraction of one and counts as that many
// hundred percent, each larger one is percent already, before any average is taken.
[[nodiscard]] std::optional<Series> weeklyAverageSeries(const QString &dbPath, qint64 type,
                                                        const QDateTime &now,
                                                        bool percentFromFractions = false);

// One catalogued metric and its plain-words rating.
struct Metric
{
    qint64 type = 0;
    QString name;
    QString unit;
    std::function<std::pair<QString, int>(double)> rate;
    // Shown and rated in percent, while the phone stores a fraction of one (0.97 for 97 %);
    // a store may hold some samples in percent among them, so each is read by its own value.
    bool percentStoredAsFraction = false;
};
[[nodiscard]] const QList<Metric> &dailyTotalMetrics();
[[nodiscard]] const QList<Metric> &averageMetrics();

// The series of every catalogued metric the summary lists, in catalogue order.
[[nodiscard]] QList<MetricSeries> metricSeries(const QString &dbPath, const HealthSummary &summary,
                                               const QDateTime &now);

// The latest workouts (at most 500, newest first) and one route of latitude/longitude pairs.
[[nodiscard]] QList<WorkoutRow> workouts(const QString &dbPath);
[[nodiscard]] QList<QPair<double, double>> route(const QString &dbPath);

// The index of the first column matching a candidate (compared lower-cased), candidates in
// order.
[[nodiscard]] std::optional<qsizetype> columnIndex(const QStringList &candidates,
                                                   const QStringList &columns);

} // namespace HealthReader
