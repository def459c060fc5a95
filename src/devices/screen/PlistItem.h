#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// A property list the device screen opens in its viewer: the file's bytes and a display
// name, under a fresh identity each time so each opening starts a fresh sheet.
struct PlistItem
{
    Q_GADGET
    QML_VALUE_TYPE(plistItem)
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QByteArray data MEMBER data)
    Q_PROPERTY(QString name MEMBER name)

public:
    QUuid id;
    QByteArray data;
    QString name;

    friend bool operator==(const PlistItem &, const PlistItem &) = default;
};
