#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One photo or video file of the open backup. Identity: id.
struct DeviceModelBackupPhoto
{
    Q_GADGET
    QML_VALUE_TYPE(backupPhoto)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString domain MEMBER domain)
    Q_PROPERTY(QString relativePath MEMBER relativePath)
    // undefined when the bytes must be decrypted first
    Q_PROPERTY(QVariant directPath READ directPathValue)
    Q_PROPERTY(qint64 bytes MEMBER bytes)

public:
    QString id; // manifest file id; the full path for a file of an unpacked folder
    QString name;
    QString domain;
    QString relativePath; // empty for a file of an unpacked folder
    std::optional<QString> directPath;
    qint64 bytes = 0;

    [[nodiscard]] QVariant directPathValue() const
    {
        return directPath ? QVariant(*directPath) : QVariant();
    }

    friend bool operator==(const DeviceModelBackupPhoto &,
                           const DeviceModelBackupPhoto &) = default;
};

inline size_t qHash(const DeviceModelBackupPhoto &p, size_t seed = 0) noexcept
{
    return qHashMulti(seed, p.id, p.name, p.domain, p.relativePath, p.directPath.has_value(),
                      p.directPath.value_or(QString()), p.bytes);
}
