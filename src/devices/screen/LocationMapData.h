#pragma once

#include "QueryResult.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// What the photo-location card shows of a location result: the pins for the map (the first
// 400, as {id, latitude, longitude, label, shownLabel}, the last cut to what a label shows),
// how many there are in all, and the region the map starts at (over all of them).
class LocationMapData : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QueryResult result READ result WRITE setResult NOTIFY changed)
    Q_PROPERTY(QVariantList pins READ pins NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QVariantMap region READ region NOTIFY changed)

public:
    explicit LocationMapData(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QueryResult result() const { return m_result; }
    void setResult(const QueryResult &result);
    [[nodiscard]] QVariantList pins() const { return m_pins; }
    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] QVariantMap region() const { return m_region; }

signals:
    void changed();

private:
    QueryResult m_result;
    QVariantList m_pins;
    int m_count = 0;
    QVariantMap m_region;
};
