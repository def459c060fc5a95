#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A spot on the photo map: the first photo's coordinate of a group and how many photos fell
// into it.
struct GeoModelPlace
{
    Q_GADGET
    QML_VALUE_TYPE(geoPlace)
    Q_PROPERTY(double latitude MEMBER latitude)
    Q_PROPERTY(double longitude MEMBER longitude)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(QString id READ id)

public:
    double latitude = 0;
    double longitude = 0;
    int count = 1;

    // The coordinate with four decimals, "%.4f,%.4f".
    [[nodiscard]] QString id() const;

    friend bool operator==(const GeoModelPlace &, const GeoModelPlace &) = default;
};
Q_DECLARE_METATYPE(GeoModelPlace)
