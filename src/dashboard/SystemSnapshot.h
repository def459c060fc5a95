#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One of the biggest memory users of a sample: the program's name and its resident memory.
struct MemoryUser
{
    Q_GADGET
    QML_VALUE_TYPE(memoryUser)

    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 bytes MEMBER bytes)

public:
    QString name;
    qint64 bytes = 0;

    friend bool operator==(const MemoryUser &, const MemoryUser &) = default;
};

// One sample of the live system statistics. The starting values are those shown before the
// first refresh, and each figure falls back to its starting value when it can't be read.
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
    Q_PROPERTY(QVariantList topMemory READ topMemoryVariant)
    Q_PROPERTY(int memoryPressure MEMBER memoryPressure)
    Q_PROPERTY(int healthScore MEMBER healthScore)
    Q_PROPERTY(QStringList notes MEMBER notes)
    Q_PROPERTY(QString uptimeText READ uptimeText)

public:
    double cpuUsage = 0; // share of processor time in use, 0 to 1
    double loadAvg = 0;
    int cores = 1;
    qint64 memTotal = 0;
    qint64 memUsed = 0;
    qint64 swapUsed = 0;
    qint64 diskTotal = 0;
    qint64 diskFree = 0;
    int battery = -1; // percent; -1: no battery reading
    bool charging = false;
    double uptime = 0; // seconds
    int processes = 0;
    QList<MemoryUser> topMemory; // largest first, at most 7
    int memoryPressure = 1;      // 1 normal, 2 warning, 4 critical
    int healthScore = 100;
    QStringList notes; // advice lines behind the score's deductions

    [[nodiscard]] QVariantList topMemoryVariant() const;
    // "42m", "5h 12m", "3d 4h".
    [[nodiscard]] QString uptimeText() const;
    // Memory in use as a share of physical memory; 0 when the total is unknown.
    [[nodiscard]] double memShare() const;

    friend bool operator==(const SystemSnapshot &, const SystemSnapshot &) = default;
};
