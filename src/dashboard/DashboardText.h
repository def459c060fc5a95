#pragma once

#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The dashboard's and the widget's fixed rules, for their screens.
class DashboardText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DashboardText(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE [[nodiscard]] QString heroHeadline(bool isWiping, bool isScanning, bool hasScanned,
                                                   double safeTotal) const;
    Q_INVOKABLE [[nodiscard]] bool heroOffersClean(double safeTotal, int pendingUpdates) const;
    Q_INVOKABLE [[nodiscard]] QString healthLabel(int score) const;
    Q_INVOKABLE [[nodiscard]] QString summary() const;
    // Points of a sparkline for a PathPolyline; empty for fewer than two values.
    Q_INVOKABLE [[nodiscard]] QVariantList sparklinePoints(const QList<double> &values,
                                                           double width, double height) const;
};
