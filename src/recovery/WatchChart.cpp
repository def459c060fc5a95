#include "WatchChart.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

WatchChart::Scale WatchChart::scaleFor(double maxValue, int steps)
{
    Scale scale;
    steps = std::max(1, steps);
    if (!std::isfinite(maxValue) || maxValue <= 0) {
        scale.ticks = {0, 0.5, 1};
        return scale;
    }
    const double rough = maxValue / steps;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude * 10;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (magnitude * factor >= rough) {
            step = magnitude * factor;
            break;
        }
    }
    const double count = std::ceil(maxValue / step - 1e-9);
    scale.top = step * count;
    for (int i = 0; i <= int(count); ++i)
        scale.ticks.append(step * i);
    return scale;
}

QVariantMap WatchChart::scale(double maxValue, int steps)
{
    const Scale s = scaleFor(maxValue, steps);
    QVariantList ticks;
    QVariantList labels;
    // As many decimals as the step needs.
    const double step = s.ticks.size() > 1 ? s.ticks.at(1) : s.top;
    const int decimals = step >= 1 ? 0 : std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
    const QLocale locale;
    for (const double tick : s.ticks) {
        ticks.append(tick);
        labels.append(locale.toString(tick, 'f', decimals));
    }
    return {{QStringLiteral("top"), s.top},
            {QStringLiteral("ticks"), ticks},
            {QStringLiteral("labels"), labels}};
}

QList<QPointF> WatchChart::smoothCurve(const QList<QPointF> &points, int steps)
{
    if (points.size() < 3 || steps < 1)
        return points;
    // Ends extended by reflection, so the first and last segments curve like the others.
    QList<QPointF> p;
    p.reserve(points.size() + 2);
    p.append(2 * points.at(0) - points.at(1));
    p.append(points);
    p.append(2 * points.last() - points.at(points.size() - 2));
    const auto knot = [](double t, const QPointF &a, const QPointF &b) {
        const QPointF d = b - a;
        return t + std::sqrt(std::hypot(d.x(), d.y()));
    };
    QList<QPointF> out;
    out.reserve((points.size() - 1) * steps + 1);
    out.append(points.first());
    for (qsizetype i = 1; i + 2 < p.size(); ++i) {
        const QPointF &p0 = p.at(i - 1);
        const QPointF &p1 = p.at(i);
        const QPointF &p2 = p.at(i + 1);
        const QPointF &p3 = p.at(i + 2);
        const double t0 = 0;
        const double t1 = knot(t0, p0, p1);
        const double t2 = knot(t1, p1, p2);
        const double t3 = knot(t2, p2, p3);
        // Coincident points leave no room for a curve: a straight piece.
        if (t1 - t0 < 1e-9 || t2 - t1 < 1e-9 || t3 - t2 < 1e-9) {
            out.append(p2);
            continue;
        }
        for (int s = 1; s <= steps; ++s) {
            const double t = t1 + (t2 - t1) * s / steps;
            const QPointF a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
            const QPointF a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
            const QPointF a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
            const QPointF b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
            const QPointF b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
            out.append(s == steps ? p2 : (t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2);
        }
    }
    return out;
}

QVariantList WatchChart::curve(const QVariantList &points, int steps)
{
    QList<QPointF> in;
    in.reserve(points.size());
    for (const QVariant &point : points) {
        const QPointF p = point.toPointF();
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            in.append(p);
    }
    QVariantList out;
    for (const QPointF &p : smoothCurve(in, steps))
        out.append(p);
    return out;
}

QList<QDateTime> WatchChart::monthStartsIn(const QDateTime &from, const QDateTime &to)
{
    QList<QDateTime> starts;
    if (!from.isValid() || !to.isValid() || to < from)
        return starts;
    const QDate first = from.toLocalTime().date();
    QDateTime month(QDate(first.year(), first.month(), 1), QTime(0, 0));
    if (month < from)
        month = month.addMonths(1);
    // A year of weeks holds 13 month starts; a bound keeps a strange range short.
    while (month <= to && starts.size() < 240) {
        starts.append(month);
        month = month.addMonths(1);
    }
    return starts;
}

QVariantList WatchChart::monthStarts(const QDateTime &from, const QDateTime &to)
{
    QVariantList list;
    for (const QDateTime &start : monthStartsIn(from, to))
        list.append(start);
    return list;
}

QDateTime WatchChart::nextMonth(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDate day = date.toUTC().date();
    return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0), QTimeZone::utc()).addMonths(1);
}
