#pragma once

#include "ListedItem.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One backup found on this computer. Identity: folder.
struct DeviceModelBackupRef
{
    Q_GADGET
    QML_VALUE_TYPE(backupRef)

    Q_PROPERTY(QString folder MEMBER folder)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString product MEMBER product)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QString date MEMBER date)
    Q_PROPERTY(bool encrypted MEMBER encrypted)
    Q_PROPERTY(QString note MEMBER note)
    Q_PROPERTY(QString subtitle READ subtitle)

public:
    QString folder;
    QString name;
    QString product;
    QString version;
    QString date; // the last backup's date as display text
    bool encrypted = false;
    // What could not be read for the row (a property list too large to list); empty when all
    // was read.
    QString note;
    // What stood at folder when the backup was listed: moving it to the Trash later acts only
    // on that same folder (see ListedItem.h).
    std::optional<ListedItem::Identity> listed;

    // The row's second line: product, "iOS " and version, date, "encrypted", the note, each
    // only when there is one, joined by a spaced middle dot.
    [[nodiscard]] QString subtitle() const;

    friend bool operator==(const DeviceModelBackupRef &, const DeviceModelBackupRef &) = default;
};

inline size_t qHash(const DeviceModelBackupRef &b, size_t seed = 0) noexcept
{
    return qHashMulti(seed, b.folder, b.name, b.product, b.version, b.date, b.encrypted, b.note);
}
