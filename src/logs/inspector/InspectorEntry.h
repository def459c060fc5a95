#pragma once

#include "ListedItem.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One item of a folder listing, as the listing found it: a link to a folder counts as a
// folder; size and date are the item's own (a link is not followed for them).
struct InspectorEntry
{
    Q_GADGET
    QML_VALUE_TYPE(inspectorEntry)

    Q_PROPERTY(QString path MEMBER path)
    // Tells the item apart from every other: its path where that is text.
    Q_PROPERTY(QString key READ id)
    // The item's local file address, for showing it in the file manager.
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QString name READ name)
    // The name and the path as a label shows them: cut and marked.
    Q_PROPERTY(QString shownName READ shownName)
    Q_PROPERTY(QString shownPath READ shownPath)
    Q_PROPERTY(bool isDir MEMBER isDir)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(bool hasModified READ hasModified)
    Q_PROPERTY(QString detail READ detail)
    Q_PROPERTY(QString icon READ icon)

public:
    // The path as text: exact where the name reads as itself; where it does not (native holds
    // the bytes), its bytes escaped (NativePath::shown), for display only.
    QString path;
    // The path's own bytes where they are not text; empty where path names the item exactly.
    QByteArray native;
    bool isDir = false;
    qint64 bytes = 0;
    std::optional<QDateTime> modified;
    // What stood at the path when the folder was listed: moving the row to the Trash later acts
    // only on that same item (see ListedItem.h).
    std::optional<ListedItem::Identity> listed;

    [[nodiscard]] QString id() const;
    [[nodiscard]] QUrl url() const;
    // The bytes that name the item, for whatever acts on it.
    [[nodiscard]] QByteArray nativePath() const;
    [[nodiscard]] bool hasTextName() const { return native.isEmpty(); }
    // The last path component (escaped where it is not text).
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString shownName() const;
    [[nodiscard]] QString shownPath() const;
    // The lower-cased extension: what follows the last dot of the name, empty for a name
    // without one or whose only dot leads it (".bashrc").
    [[nodiscard]] QString extension() const;
    [[nodiscard]] bool hasModified() const { return modified.has_value(); }
    // A file row's second line: size, separator, how long ago it changed.
    [[nodiscard]] QString detail() const;
    // The symbol of a file row by its extension.
    [[nodiscard]] QString icon() const;

    friend bool operator==(const InspectorEntry &, const InspectorEntry &) = default;
};

size_t qHash(const InspectorEntry &entry, size_t seed = 0) noexcept;
