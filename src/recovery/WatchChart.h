#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The geometry of the Watch screens' charts, drawn with shapes: a value axis with round
// steps, a smooth curve through weekly points, and the month marks of a time range.
class WatchChart : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit WatchChart(QObject *parent = nullptr) : QObject(parent) {}

    struct Scale
    {
        double top = 1;      // the axis runs from 0 to top
        QList<double> ticks; // 0, step, 2 step, ... top
    };
    // A value axis from 0 that holds maxValue, in steps of 1, 2 or 5 times a power of ten,
    // about `steps` of them. A value that is not finite, or not above 0, gives 0 to 1.
    [[nodiscard]] static Scale scaleFor(double maxValue, int steps = 4);
    // The same for the screen: {top, ticks: [numbers], labels: [texts with grouping]}.
    Q_INVOKABLE [[nodiscard]] static QVariantMap scale(double maxValue, int steps = 4);

    // A smooth curve through the points, in order (centripetal Catmull-Rom, each segment
    // drawn as `steps` straight pieces), starting and ending on the first and last point.
    // Fewer than three points are joined straight.
    [[nodiscard]] static QList<QPointF> smoothCurve(const QList<QPointF> &points, int steps = 12);
    Q_INVOKABLE [[nodiscard]] static QVariantList curve(const QVariantList &points, int steps = 12);

    // The first moment of every local calendar month from..to (both included).
    [[nodiscard]] static QList<QDateTime> monthStartsIn(const QDateTime &from, const QDateTime &to);
    Q_INVOKABLE [[nodiscard]] static QVariantList monthStarts(const QDateTime &from,
                                                              const QDateTime &to);
    // The first moment of the UTC month after the one that holds date.
    Q_INVOKABLE [[nodiscard]] static QDateTime nextMonth(const QDateTime &date);
};
