#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One user app installed on the connected device. Identity: id (the bundle identifier).
struct DeviceModelInstalledApp
{
    Q_GADGET
    QML_VALUE_TYPE(deviceApp)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString version MEMBER version)

public:
    QString id;
    QString name;
    QString version;

    friend bool operator==(const DeviceModelInstalledApp &,
                           const DeviceModelInstalledApp &) = default;
};

inline size_t qHash(const DeviceModelInstalledApp &a, size_t seed = 0) noexcept
{
    return qHashMulti(seed, a.id, a.name, a.version);
}
