#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One tile of the storage map: a folder, a file or a group of small items.
struct StorageSlice
{
    Q_GADGET
    QML_VALUE_TYPE(storageSlice)

    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(QString path READ pathText)
    Q_PROPERTY(bool hasPath READ hasPath)
    Q_PROPERTY(QString colorName MEMBER colorName)
    Q_PROPERTY(bool isDir MEMBER isDir)

public:
    QString name;
    qint64 bytes = 0;
    std::optional<QString> path; // none for a group of small items
    QString colorName;
    bool isDir = false;

    [[nodiscard]] QString pathText() const { return path.value_or(QString()); }
    [[nodiscard]] bool hasPath() const { return path.has_value(); }

    friend bool operator==(const StorageSlice &, const StorageSlice &) = default;
};

// One step of the trail above the drilled folder.
struct StorageCrumb
{
    Q_GADGET
    QML_VALUE_TYPE(storageCrumb)

    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString path MEMBER path)

public:
    QString name;
    QString path;

    friend bool operator==(const StorageCrumb &, const StorageCrumb &) = default;
};
