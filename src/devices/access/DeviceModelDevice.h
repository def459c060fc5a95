#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One connected iPhone or iPad as the device tools describe it. Identity: udid.
struct DeviceModelDevice
{
    Q_GADGET
    QML_VALUE_TYPE(device)

    Q_PROPERTY(QString udid MEMBER udid)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString product MEMBER product)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QString build MEMBER build)
    Q_PROPERTY(QString deviceClass MEMBER deviceClass)
    Q_PROPERTY(QString serial MEMBER serial)
    Q_PROPERTY(QString wifiMac MEMBER wifiMac)
    Q_PROPERTY(qint64 capacityTotal MEMBER capacityTotal)
    Q_PROPERTY(qint64 capacityUsed MEMBER capacityUsed)
    Q_PROPERTY(bool freeSpaceRead MEMBER freeSpaceRead)
    Q_PROPERTY(int batteryPercent MEMBER batteryPercent)
    Q_PROPERTY(bool paired MEMBER paired)
    Q_PROPERTY(bool trustChecked MEMBER trustChecked)

public:
    QString udid;
    QString name = QStringLiteral("iOS device");
    QString product;
    QString version;
    QString build;
    QString deviceClass;
    QString serial;
    QString wifiMac;
    qint64 capacityTotal = 0; // bytes; 0 when not readable
    qint64 capacityUsed = 0;  // bytes, never below 0; 0 when the free space was not read
    // The device said how much of its capacity is free: without it no used figure is known.
    bool freeSpaceRead = false;
    int batteryPercent = -1; // -1 when not readable
    bool paired = false;
    // The pairing test ran to an answer; when it didn't (a hung tool, none started), paired
    // false says nothing about trust.
    bool trustChecked = false;

    friend bool operator==(const DeviceModelDevice &, const DeviceModelDevice &) = default;
};

inline size_t qHash(const DeviceModelDevice &d, size_t seed = 0) noexcept
{
    return qHashMulti(seed, d.udid, d.name, d.product, d.version, d.build, d.deviceClass, d.serial,
                      d.wifiMac, d.capacityTotal, d.capacityUsed, d.freeSpaceRead, d.batteryPercent,
                      d.paired, d.trustChecked);
}
