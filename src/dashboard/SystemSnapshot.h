#pragma once

#include <QMetaType>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One sample of the live system statistics. The starting values are those shown before the
// first refresh.
struct SystemSnapshot
{
    Q_GADGET
    QML_VALUE_TYPE(systemSnapshot)

    Q_PROPERTY(double cpuUsage MEMBER cpuUsage)
    Q_PROPERTY(double loadAvg MEMBER loadAvg)
    Q_PROPERTY(int cores MEMBER cores)
    Q_PROPERTY(qint64 memTotal MEMBER memTotal)
    Q_PROPERTY(qint64 memUsed MEMBER memUsed)
    Q_PROPERTY(qint64 swapUsed MEMBER swapUsed)
    Q_PROPERTY(qint64 diskTotal MEMBER diskTotal)
    Q_PROPERTY(qint64 diskFree MEMBER diskFree)
    Q_PROPERTY(int battery MEMBER battery)
    Q_PROPERTY(bool charging MEMBER charging)
    Q_PROPERTY(double uptime MEMBER uptime)
    Q_PROPERTY(int processes MEMBER processes)
    Q_PROPERTY(QVariantList topMemory MEMBER topMemory)
    Q_PROPERTY(int memoryPressure MEMBER memoryPressure)
    Q_PROPERTY(int healthScore MEMBER healthScore)
    Q_PROPERTY(QStringList notes MEMBER notes)

public:
    double cpuUsage = 0;
    double loadAvg = 0;
    int cores = 1;
    qint64 memTotal = 0;
    qint64 memUsed = 0;
    qint64 swapUsed = 0;
    qint64 diskTotal = 0;
    qint64 diskFree = 0;
    int battery = -1; // -1: no battery
    bool charging = false;
    double uptime = 0; // seconds
    int processes = 0;
    QVariantList topMemory; // name and bytes of the largest processes
    int memoryPressure = 1;
    int healthScore = 100;
    QStringList notes;

    friend bool operator==(const SystemSnapshot &, const SystemSnapshot &) = default;
};
