#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Where a backup photo came from.
struct DeviceModelPhotoSource
{
    Q_GADGET
    QML_VALUE_TYPE(photoSource)

    Q_PROPERTY(QString app MEMBER app)
    Q_PROPERTY(QString domain MEMBER domain)
    Q_PROPERTY(QString folder MEMBER folder)
    // undefined when unknown
    Q_PROPERTY(QVariant created READ createdValue)
    Q_PROPERTY(QVariant modified READ modifiedValue)

public:
    QString app;
    QString domain;
    QString folder; // the file's path without its last component
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;

    [[nodiscard]] QVariant createdValue() const
    {
        return created ? QVariant(*created) : QVariant();
    }
    [[nodiscard]] QVariant modifiedValue() const
    {
        return modified ? QVariant(*modified) : QVariant();
    }
};
