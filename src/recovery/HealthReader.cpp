#include "HealthReader.h"

#include "SQLite.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace HealthReader {

namespace {

const QDateTime &healthReference()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

// A whole-text number: no blanks around it, finite.
std::optional<double> healthNumber(const QString &text)
{
    if (text.isEmpty() || text.at(0).isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> healthInteger(const QString &text)
{
    const auto value = healthNumber(text);
    if (!value || *value < -9.2e18 || *value > 9.2e18)
        return std::nullopt;
    return qint64(*value);
}

// A date from seconds since the reference date; none beyond what a date can hold.
std::optional<QDateTime> healthDate(const QString &text)
{
    const auto seconds = healthNumber(text);
    if (!seconds || std::fabs(*seconds) > 1e12)
        return std::nullopt;
    return healthReference().addMSecs(qint64(*seconds * 1000.0));
}

// The past-year cut-off in the database's time, written with no decimals.
QString pastYearCutoff(const QDateTime &now)
{
    const double seconds = double(healthReference().msecsTo(now)) / 1000.0 - 31536000.0;
    return QString::number(seconds, 'f', 0);
}

// The SQL test of a sample whose start_date (of the table named by alias, which may be
// empty) is a date: a number from the day phones began keeping health data up to a day after
// now. A text, a blob, no value or a number outside that span is no date: the database would
// compare a text above every number and read it as day 0 of 2001, and a sample dated day 0 or
// years before any such phone (a clock that was never set) would pull every average down and
// the first date back to 1970, so such a sample is kept out of every figure and counted apart.
QString datedSample(const QDateTime &now, const QString &alias = QString())
{
    const QString column = alias.isEmpty() ? QStringLiteral("start_date")
                                           : alias + u'.' + QStringLiteral("start_date");
    const qint64 earliest = healthReference().secsTo(earliestHealthSample());
    const double latest = double(healthReference().msecsTo(now)) / 1000.0 + 86400.0;
    return QStringLiteral("(typeof(") + column + QStringLiteral(") IN ('integer', 'real') AND ") +
           column + QStringLiteral(" BETWEEN ") + QString::number(earliest) +
           QStringLiteral(" AND ") + QString::number(latest, 'f', 0) + u')';
}

QString healthCell(const QStringList &row, qsizetype index)
{
    return index < row.size() ? row.at(index) : QString();
}

QList<MetricPoint> healthPointsOf(const SQLResult &result, double divisor)
{
    QList<MetricPoint> points;
    for (const QStringList &row : result.rows) {
        if (row.size() < 2)
            continue;
        const auto week = healthNumber(row.at(0));
        const auto value = healthNumber(row.at(1));
        if (!week || !value || *value <= 0)
            continue;
        const double avg = *value / divisor;
        if (!std::isfinite(avg))
            continue;
        points.append({row.at(0), healthReference().addSecs(qint64(*week) * 604800), avg});
    }
    return points;
}

double healthMeanOf(const QList<MetricPoint> &points)
{
    double sum = 0;
    for (const MetricPoint &p : points)
        sum += p.avg;
    return points.isEmpty() ? 0 : sum / double(points.size());
}

} // namespace

const QDateTime &earliestHealthSample()
{
    static const QDateTime earliest(QDate(2014, 9, 1), QTime(0, 0), QTimeZone::utc());
    return earliest;
}

QString typeName(qint64 type)
{
    static const QHash<qint64, QString> names{{3, "Height"},
                                              {4, "Body mass"},
                                              {5, "Heart rate"},
                                              {7, "Step count"},
                                              {8, "Walking + running distance"},
                                              {9, "Resting energy"},
                                              {10, "Active energy"},
                                              {12, "Flights climbed"},
                                              {13, "Cycling distance"},
                                              {16, "Blood oxygen"},
                                              {20, "Respiratory rate"},
                                              {63, "Sleep analysis"},
                                              {65, "Mindful minutes"},
                                              {70, "Resting heart rate"},
                                              {75, "Walking heart rate avg"},
                                              {78, "Heart rate variability"},
                                              {118, "Environmental sound"},
                                              {173, "Wrist temperature"}};
    return names.value(type, QStringLiteral("Health type ") + QString::number(type));
}

QString activityName(qint64 activity)
{
    static const QHash<qint64, QString> names{{13, "Cycling"},
                                              {16, "Elliptical"},
                                              {24, "Hiking"},
                                              {35, "Rowing"},
                                              {37, "Running"},
                                              {44, "Stairs"},
                                              {46, "Swimming"},
                                              {52, "Walking"},
                                              {63, "Yoga"},
                                              {20, "Functional strength"},
                                              {50, "Strength training"},
                                              {70, "HIIT"},
                                              {3000, "Other"},
                                              {79, "Pilates"},
                                              {62, "Wheelchair"},
                                              {78, "Core training"},
                                              {83, "Cooldown"}};
    return names.value(activity, QStringLiteral("Workout"));
}

HealthSummary summary(const QString &dbPath, const QDateTime &now)
{
    HealthSummary s;
    s.tables = SQLite::tables(dbPath);
    if (!s.tables.contains(QStringLiteral("samples")))
        return s;
    const QString dated = datedSample(now);
    const SQLResult undated =
        SQLite::query(dbPath, QStringLiteral("SELECT COUNT(*) FROM samples WHERE NOT ") + dated);
    if (undated.ok() && !undated.rows.isEmpty())
        s.undated = healthInteger(healthCell(undated.rows.first(), 0)).value_or(0);
    const SQLResult types = SQLite::query(
        dbPath, QStringLiteral("SELECT data_type, COUNT(*) FROM samples WHERE ") + dated +
                    QStringLiteral(" GROUP BY data_type ORDER BY 2 DESC LIMIT 24"));
    if (types.ok()) {
        for (const QStringList &row : types.rows) {
            if (row.size() < 2)
                continue;
            const qint64 number = healthInteger(row.at(0)).value_or(-1);
            const qint64 count = healthInteger(row.at(1)).value_or(0);
            s.total += count;
            s.byType.append({row.at(0), typeName(number), count});
        }
    }
    const SQLResult span = SQLite::query(
        dbPath,
        QStringLiteral("SELECT MIN(start_date), MAX(start_date) FROM samples WHERE ") + dated);
    if (span.ok() && !span.rows.isEmpty() && span.rows.first().size() >= 2) {
        s.start = healthDate(span.rows.first().at(0));
        s.end = healthDate(span.rows.first().at(1));
    }
    if (s.start && s.end) {
        const double days = std::max(1.0, double(s.start->msecsTo(*s.end)) / 1000.0 / 86400.0);
        s.perDayAvg = double(s.total) / days;
    }
    const QString cutoff = pastYearCutoff(now);
    const SQLResult coverage = SQLite::query(
        dbPath, QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT CAST(start_date/86400 AS "
                               "INT) FROM samples WHERE ") +
                    dated + QStringLiteral(" AND start_date > ") + cutoff + u')');
    if (coverage.ok() && !coverage.rows.isEmpty()) {
        if (const auto days = healthInteger(healthCell(coverage.rows.first(), 0)))
            s.yearCoveragePct =
                int(std::min<double>(100, std::round(double(*days) / 365.0 * 100.0)));
    }
    const SQLResult months = SQLite::query(
        dbPath, QStringLiteral("SELECT strftime('%Y-%m', datetime(start_date + "
                               "978307200,'unixepoch')) AS ym, COUNT(*) FROM samples WHERE ") +
                    dated + QStringLiteral(" AND start_date > ") + cutoff +
                    QStringLiteral(" GROUP BY ym ORDER BY ym"));
    if (months.ok()) {
        for (const QStringList &row : months.rows) {
            if (row.size() < 2)
                continue;
            QDateTime date = QDateTime::fromString(row.at(0), QStringLiteral("yyyy-MM"));
            const auto count = healthInteger(row.at(1));
            if (!date.isValid() || !count)
                continue;
            date = QDateTime(date.date(), QTime(0, 0), QTimeZone::utc());
            s.monthly.append({row.at(0), date, *count});
        }
    }
    return s;
}

std::optional<Series> weeklyTotalSeries(const QString &dbPath, qint64 type, double divisor,
                                        const QDateTime &now)
{
    const QString inner =
        QStringLiteral("SELECT CAST(s.start_date/604800 AS INT) wk, CAST(s.start_date/86400 AS "
                       "INT) day, SUM(q.quantity) dt FROM samples s JOIN quantity_samples q ON "
                       "q.data_id = s.data_id WHERE s.data_type = ") +
        QString::number(type) + QStringLiteral(" AND ") + datedSample(now, QStringLiteral("s")) +
        QStringLiteral(" AND s.start_date > ") + pastYearCutoff(now) +
        QStringLiteral(" GROUP BY day");
    const SQLResult weeks =
        SQLite::query(dbPath, QStringLiteral("SELECT wk, AVG(dt) FROM (") + inner +
                                  QStringLiteral(") GROUP BY wk ORDER BY wk"));
    if (!weeks.ok() || weeks.rows.isEmpty())
        return std::nullopt;
    Series series;
    series.points = healthPointsOf(weeks, divisor);
    if (series.points.size() < 2)
        return std::nullopt;
    const SQLResult overall =
        SQLite::query(dbPath, QStringLiteral("SELECT AVG(dt) FROM (") + inner + u')');
    std::optional<double> figure;
    if (overall.ok() && !overall.rows.isEmpty())
        figure = healthNumber(healthCell(overall.rows.first(), 0));
    series.overall = figure && std::isfinite(*figure / divisor) ? *figure / divisor
                                                                : healthMeanOf(series.points);
    return series;
}

std::optional<Series> weeklyAverageSeries(const QString &dbPath, qint64 type, const QDateTime &now,
                                          bool percentFromFractions)
{
    // Converted sample by sample: one stored 97.0 among hundreds of fractions must not turn
    // a week's average, or the decision of what the whole series holds, into nonsense.
    const QString value = percentFromFractions
                              ? QStringLiteral("CASE WHEN q.quantity <= 1 THEN q.quantity * 100.0 "
                                               "ELSE q.quantity END")
                              : QStringLiteral("q.quantity");
    const SQLResult weeks = SQLite::query(
        dbPath, QStringLiteral("SELECT CAST(s.start_date/604800 AS INT) AS wk, AVG(") + value +
                    QStringLiteral(")\nFROM samples s JOIN quantity_samples q ON "
                                   "q.data_id = s.data_id\nWHERE s.data_type = ") +
                    QString::number(type) + QStringLiteral(" AND ") +
                    datedSample(now, QStringLiteral("s")) + QStringLiteral(" AND s.start_date > ") +
                    pastYearCutoff(now) + QStringLiteral("\nGROUP BY wk ORDER BY wk"));
    if (!weeks.ok() || weeks.rows.isEmpty())
        return std::nullopt;
    Series series;
    series.points = healthPointsOf(weeks, 1.0);
    if (series.points.size() < 2)
        return std::nullopt;
    series.overall = healthMeanOf(series.points);
    return series;
}

const QList<Metric> &dailyTotalMetrics()
{
    static const QList<Metric> metrics{
        {7, "Steps", "/day",
         [](double v) -> std::pair<QString, int> {
             if (v >= 10000)
                 return {"Excellent", 1};
             if (v >= 7000)
                 return {"Good", 1};
             if (v >= 5000)
                 return {"Fair", 0};
             return {"Low", -1};
         }},
        {10, "Active energy", "kcal/day",
         [](double v) -> std::pair<QString, int> {
             if (v >= 500)
                 return {"Good", 1};
             if (v >= 300)
                 return {"Fair", 0};
             return {"Low", -1};
         }},
        {12, "Flights climbed", "/day",
         [](double v) -> std::pair<QString, int> {
             if (v >= 10)
                 return {"Great", 1};
             if (v >= 5)
                 return {"Good", 1};
             return {"Info", 0};
         }},
        {8, "Walking + running", "km/day", [](double v) -> std::pair<QString, int> {
             if (v >= 5)
                 return {"Active", 1};
             if (v >= 2)
                 return {"Good", 1};
             return {"Info", 0};
         }}};
    return metrics;
}

const QList<Metric> &averageMetrics()
{
    static const QList<Metric> metrics{
        {70, "Resting heart rate", "bpm",
         [](double v) -> std::pair<QString, int> {
             if (v < 55)
                 return {"Athletic", 1};
             if (v <= 70)
                 return {"Good", 1};
             if (v <= 85)
                 return {"Average", 0};
             return {"Elevated", -1};
         }},
        {75, "Walking heart rate", "bpm",
         [](double v) -> std::pair<QString, int> {
             if (v <= 100)
                 return {"Typical", 1};
             return {"High", -1};
         }},
        {5, "Heart rate (all-day)", "bpm",
         [](double) -> std::pair<QString, int> {
             return {"Average", 0};
         }},
        {78, "Heart-rate variability", "ms",
         [](double v) -> std::pair<QString, int> {
             if (v >= 40)
                 return {"Healthy", 1};
             if (v >= 20)
                 return {"Fair", 0};
             return {"Low", -1};
         }},
        {16, "Blood oxygen", "%",
         [](double v) -> std::pair<QString, int> {
             if (v >= 95)
                 return {"Normal", 1};
             if (v >= 90)
                 return {"Low", 0};
             return {"Very low", -1};
         },
         true},
        {20, "Respiratory rate", "br/min",
         [](double v) -> std::pair<QString, int> {
             if (v >= 12 && v <= 20)
                 return {"Normal", 1};
             return {"Outside typical", 0};
         }},
        {173, "Wrist temperature", "\u00b0", [](double) -> std::pair<QString, int> {
             return {"Info", 0};
         }}};
    return metrics;
}

QList<MetricSeries> metricSeries(const QString &dbPath, const HealthSummary &summary,
                                 const QDateTime &now)
{
    QSet<qint64> present;
    for (const HealthStat &stat : summary.byType) {
        if (const auto number = healthInteger(stat.id))
            present.insert(*number);
    }
    QList<MetricSeries> all;
    auto add = [&](const Metric &metric, std::optional<Series> read, qint64 id) {
        if (!read)
            return;
        const auto [label, rating] = metric.rate(read->overall);
        all.append({id, metric.name, metric.unit, read->points, read->overall, label, rating});
    };
    for (const Metric &metric : dailyTotalMetrics()) {
        if (present.contains(metric.type))
            add(metric,
                weeklyTotalSeries(dbPath, metric.type, metric.type == 8 ? 1000.0 : 1.0, now),
                metric.type + 100000);
    }
    for (const Metric &metric : averageMetrics()) {
        if (present.contains(metric.type))
            add(metric,
                weeklyAverageSeries(dbPath, metric.type, now, metric.percentStoredAsFraction),
                metric.type);
    }
    return all;
}

std::optional<qsizetype> columnIndex(const QStringList &candidates, const QStringList &columns)
{
    for (const QString &candidate : candidates) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns.at(i).toLower() == candidate)
                return i;
        }
    }
    return std::nullopt;
}

QList<WorkoutRow> workouts(const QString &dbPath)
{
    QList<WorkoutRow> rows;
    if (!SQLite::tables(dbPath).contains(QStringLiteral("workouts")))
        return rows;
    const SQLResult result = SQLite::query(
        dbPath, QStringLiteral("SELECT * FROM workouts ORDER BY ROWID DESC LIMIT 500"));
    if (!result.ok())
        return rows;
    const auto activity = columnIndex({"activity_type", "workout_type"}, result.columns);
    const auto duration = columnIndex({"duration"}, result.columns);
    const auto distance = columnIndex({"total_distance"}, result.columns);
    const auto energy =
        columnIndex({"total_energy_burned", "total_active_energy_burned"}, result.columns);
    const auto date = columnIndex({"start_date", "creation_date"}, result.columns);
    for (qsizetype i = 0; i < result.rows.size(); ++i) {
        const QStringList &row = result.rows.at(i);
        WorkoutRow workout;
        workout.id = QString::number(i);
        if (activity && *activity < row.size())
            workout.activity = activityName(healthInteger(row.at(*activity)).value_or(-1));
        if (date && *date < row.size())
            workout.date = healthDate(row.at(*date));
        if (duration)
            workout.duration = healthNumber(healthCell(row, *duration)).value_or(0);
        if (distance)
            workout.distanceKm = healthNumber(healthCell(row, *distance)).value_or(0) / 1000.0;
        if (energy)
            workout.kcal = healthNumber(healthCell(row, *energy)).value_or(0);
        rows.append(workout);
    }
    return rows;
}

QList<QPair<double, double>> route(const QString &dbPath)
{
    const SQLResult tables = SQLite::query(
        dbPath, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND sql "
                               "LIKE '%latitude%'"));
    if (!tables.ok())
        return {};
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9_]+$"));
    for (const QStringList &table : tables.rows) {
        if (table.size() < 2)
            continue;
        // The name goes into SQL text, so only plain names are ever queried.
        const QString name = table.at(0);
        if (!safeName.match(name).hasMatch())
            continue;
        const SQLResult points =
            SQLite::query(dbPath, QStringLiteral("SELECT latitude, longitude FROM ") + name +
                                      QStringLiteral(" LIMIT 8000"));
        if (!points.ok())
            continue;
        QList<QPair<double, double>> track;
        for (const QStringList &row : points.rows) {
            if (row.size() < 2)
                continue;
            const auto latitude = healthNumber(row.at(0));
            const auto longitude = healthNumber(row.at(1));
            if (!latitude || !longitude || std::fabs(*latitude) > 90 ||
                std::fabs(*longitude) > 180 || (*latitude == 0 && *longitude == 0))
                continue;
            track.append({*latitude, *longitude});
        }
        if (track.size() >= 2)
            return track;
    }
    return {};
}

} // namespace HealthReader
