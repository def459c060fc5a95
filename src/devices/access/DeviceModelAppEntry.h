#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One app domain of the open backup, as a row of the apps list. Identity: id (the domain).
struct DeviceModelAppEntry
{
    Q_GADGET
    QML_VALUE_TYPE(appEntry)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString domain MEMBER domain)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int files MEMBER files)
    Q_PROPERTY(bool known MEMBER known)

public:
    QString id;
    QString domain;
    QString name;
    int files = 0;
    bool known = false; // the domain belongs to an app of the display-name table
};
