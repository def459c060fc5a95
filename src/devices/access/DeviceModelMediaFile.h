#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One media or data file found in an app's domains. Identity: id.
struct DeviceModelMediaFile
{
    Q_GADGET
    QML_VALUE_TYPE(mediaFile)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString domain MEMBER domain)
    Q_PROPERTY(QString relativePath MEMBER relativePath)
    // undefined when the bytes must be decrypted first
    Q_PROPERTY(QVariant directPath READ directPathValue)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(qint64 bytes MEMBER bytes)

public:
    QString id;
    QString name;
    QString domain;
    QString relativePath;
    std::optional<QString> directPath;
    QString kind;
    qint64 bytes = 0;

    [[nodiscard]] QVariant directPathValue() const
    {
        return directPath ? QVariant(*directPath) : QVariant();
    }

    friend bool operator==(const DeviceModelMediaFile &, const DeviceModelMediaFile &) = default;
};

inline size_t qHash(const DeviceModelMediaFile &m, size_t seed = 0) noexcept
{
    return qHashMulti(seed, m.id, m.name, m.domain, m.relativePath, m.directPath.has_value(),
                      m.directPath.value_or(QString()), m.kind, m.bytes);
}
