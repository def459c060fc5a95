#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One mounted volume of a plugged-in drive that can be carved.
struct MacRecoveryDrive
{
    Q_GADGET
    QML_VALUE_TYPE(recoveryDrive)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString mount MEMBER mount)
    Q_PROPERTY(QString device MEMBER device)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(bool removable MEMBER removable)

public:
    QString id;
    QString name;
    QString mount;
    QString device;
    qint64 size = 0;
    bool removable = false;

    friend bool operator==(const MacRecoveryDrive &, const MacRecoveryDrive &) = default;
};
