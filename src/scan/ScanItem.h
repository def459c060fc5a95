#pragma once

#include "DriveTrashes.h"
#include "ListedItem.h"
#include "ListedTwin.h"

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One thing a scanner found: what to show, what it reclaims, where it is grouped, how it is
// removed and how careful the user should be. Rows with equal `id` are one row for ticking
// and removal.
struct ScanItem
{
    Q_GADGET
    QML_VALUE_TYPE(scanItem)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString path READ pathText)
    Q_PROPERTY(bool hasPath READ hasPath)
    // Whether path names the item exactly (it does unless the name does not read as itself,
    // see NativePath::readsAsItself).
    Q_PROPERTY(bool pathIsText READ pathIsText)
    // The path as a local file address with every byte of the name kept, for revealing and
    // copying it; empty without a path.
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(QString group MEMBER group)
    Q_PROPERTY(Action action MEMBER action)
    Q_PROPERTY(QString actionRaw READ actionRaw)
    Q_PROPERTY(QString command MEMBER command)
    Q_PROPERTY(Risk risk MEMBER risk)
    Q_PROPERTY(QString riskRaw READ riskRaw)
    Q_PROPERTY(bool tickable READ isTickable)
    Q_PROPERTY(bool safePick READ isSafePick)
    Q_PROPERTY(bool permanent MEMBER permanent)

public:
    // How the row is removed. Command, CommandThenTrash and Admin carry their command line
    // in `command`; the others leave it empty.
    enum class Action { Command, CommandThenTrash, Admin, Trash, None };
    Q_ENUM(Action)

    enum class Risk { Safe, Caution };
    Q_ENUM(Risk)

    QString id;
    QString title;
    QString subtitle;
    std::optional<QString> path;
    // The path's own bytes where the name does not read as itself: path then only shows it
    // (its bad bytes written out), and whatever acts on the row uses these. Empty when path
    // names the item exactly.
    QByteArray nativePath;
    qint64 bytes = 0;
    QString group;
    Action action = Action::None;
    QString command;
    Risk risk = Risk::Safe;
    // Removing the row deletes for good (nothing goes to the Trash): such a row is ticked
    // only by the user's own hand, and the confirmation names it apart.
    bool permanent = false;
    // A Command row's retry with administrator rights when the command fails as the user:
    // a sudo inside a child that has no terminal could never ask for the password. Empty for
    // none.
    QString adminFallback;
    // What stood at the path when the row was listed: acting on the row later is refused when
    // another item stands there then (see ListedItem.h). None where nothing was there to see.
    std::optional<ListedItem::Identity> listed;
    // A row that empties the Trash of a drive below the home: the drive it listed, whose Trash
    // is found again by the drive rule alone (listed is then that Trash's "files" folder).
    std::optional<DriveTrashes::Listed> listedDrive;
    // For a row that stands for the items in its folder (a Trash, a cache or log folder it
    // clears): the entries the folder held when it was listed. The row acts on exactly these;
    // an item that arrived since stays, for the next scan to list. None for a row of one item.
    std::optional<QList<ListedItem::Entry>> contents;
    // For a duplicate: its twin that stays and both files as they were listed. Acting on the row
    // is refused unless the twin still holds the listed bytes and the copy is unchanged.
    std::optional<ListedTwin> twin;

    [[nodiscard]] QString pathText() const { return path.value_or(QString()); }
    [[nodiscard]] bool hasPath() const { return path.has_value(); }
    [[nodiscard]] bool pathIsText() const { return nativePath.isEmpty(); }
    // What acting on the row's path acts on: nativePath, else the bytes of path.
    [[nodiscard]] QByteArray pathBytes() const;
    [[nodiscard]] QUrl url() const;
    // Sets id and path (and nativePath where needed) for an item found by its bytes. The id
    // of a name that is not text can't be any text path, so it never joins another row.
    void setFoundPath(const QByteArray &native);
    [[nodiscard]] QString actionRaw() const { return toRaw(action); }
    [[nodiscard]] QString riskRaw() const { return toRaw(risk); }

    // Only rows that do something can be ticked; a safe pick is ticked without asking.
    [[nodiscard]] bool isTickable() const { return action != Action::None; }
    [[nodiscard]] bool isSafePick() const { return isBulkPick() && risk == Risk::Safe; }
    // Ticked by "Select all" and a group's tick: anything but a permanent deletion.
    [[nodiscard]] bool isBulkPick() const { return isTickable() && !permanent; }

    // The case names: "command", "commandThenTrash", "admin", "trash", "none";
    // "safe", "caution".
    [[nodiscard]] static QString toRaw(Action action);
    [[nodiscard]] static std::optional<Action> actionFromRaw(const QString &raw);
    [[nodiscard]] static QString toRaw(Risk risk);
    [[nodiscard]] static std::optional<Risk> riskFromRaw(const QString &raw);

    friend bool operator==(const ScanItem &, const ScanItem &) = default;
};

size_t qHash(const ScanItem &item, size_t seed = 0) noexcept;
