#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One app ranked by the space its data holds in the open backup. Identity: id (the name).
struct DeviceModelAppCacheRow
{
    Q_GADGET
    QML_VALUE_TYPE(appCacheRow)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString bundleId MEMBER bundleId)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(int files MEMBER files)

public:
    QString id;
    QString name;
    QString bundleId; // the display name when none was found
    qint64 bytes = 0; // 0 before sizes were measured
    int files = 0;
};
