#include "DashboardText.h"

#include "DashboardRules.h"

QString DashboardText::heroHeadline(bool isWiping, bool isScanning, bool hasScanned,
                                    double safeTotal) const
{
    return DashboardRules::heroHeadline(DashboardRules::heroState(isWiping, isScanning, hasScanned),
                                        qint64(safeTotal));
}

bool DashboardText::heroOffersClean(double safeTotal, int pendingUpdates) const
{
    return DashboardRules::heroOffersClean(qint64(safeTotal), pendingUpdates);
}

QString DashboardText::healthLabel(int score) const
{
    return DashboardRules::healthLabel(score);
}

QString DashboardText::summary() const
{
    return DashboardRules::summary();
}

QVariantList DashboardText::sparklinePoints(const QList<double> &values, double width,
                                            double height) const
{
    QVariantList points;
    for (const QPointF &point : DashboardRules::sparklinePoints(values, width, height))
        points.append(point);
    return points;
}
