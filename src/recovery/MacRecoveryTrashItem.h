#pragma once

#include "ListedItem.h"
#include "VisibleText.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One entry of a Trash folder. `infoPath` is the entry's freedesktop record (the place it was
// deleted from and when), which is removed when the entry is put back. The entry is stored in
// the Trash folder `trash` under `slot`, which need not be its own name (a second "notes.txt"
// is stored as "notes.txt.2"): it goes back under `restoreName`, the name its record names.
struct MacRecoveryTrashItem
{
    Q_GADGET
    QML_VALUE_TYPE(trashItem)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    // The name for one line: a line feed or other control character in it shown as a mark.
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(bool hasDeleted READ hasDeleted)
    Q_PROPERTY(QDateTime deleted READ deletedOrNull)
    Q_PROPERTY(bool isDir MEMBER isDir)

public:
    QString id;
    QString name;          // shown: bytes that are not text written out (see NativePath::shown)
    QString path;          // shown the same way
    QByteArray nativePath; // the entry's own bytes, which putting it back acts on
    qint64 bytes = 0;
    std::optional<QDateTime> deleted;
    bool isDir = false;
    QByteArray infoPath;
    QByteArray trash;        // the Trash folder that holds "files" and "info"
    QByteArray driveTop;     // the drive below the home whose Trash it is; empty for others
    QByteArray slot;         // the entry's name in "files"
    QByteArray originalPath; // where its record says it was deleted from; empty when none
    // The drive's top that originalPath lies below, for a drive's Trash; empty for the home one.
    QByteArray originalTop;
    QByteArray restoreName; // the name it goes back under
    // What was listed, which putting it back finds again or refuses: the entry itself, its
    // Trash's "files" folder and, for a drive's Trash below the home, the drive at driveTop.
    // A drive is found again by the drive rule (see DriveTrashes::sameDrive), not its mount.
    std::optional<ListedItem::Identity> listed;
    std::optional<ListedItem::Identity> listedFiles;
    std::optional<ListedItem::Identity> listedDrive;
    QByteArray listedUuid; // the file system's UUID, where it has one (see DriveTrashes)

    [[nodiscard]] QString displayName() const { return visibleText(name); }
    [[nodiscard]] bool hasDeleted() const { return deleted.has_value(); }
    [[nodiscard]] QDateTime deletedOrNull() const { return deleted.value_or(QDateTime()); }

    friend bool operator==(const MacRecoveryTrashItem &, const MacRecoveryTrashItem &) = default;
};
