#pragma once

#include "MacRecoveryTrashItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Trash on this system, in the freedesktop layout: deleted items in a "files" folder and,
// beside it in "info", one "<name>.trashinfo" record each saying where and when it was
// deleted. Besides the home Trash, every mounted volume may have one per user at its top
// (".Trash-<uid>", or "<uid>" inside a shared ".Trash").
namespace TrashListing {

struct Folder
{
    QByteArray files; // the entries
    QByteArray info;  // their .trashinfo records

    friend bool operator==(const Folder &, const Folder &) = default;
};

// The home Trash, then the per-user Trash of every volume under each mount root, in the
// order the file system lists the volumes. Folders that don't exist are left out.
[[nodiscard]] QList<Folder> trashFolders(const QString &homeTrashFiles, uint uid,
                                         const QStringList &volumeRoots);

// Every entry of the folders whose name does not begin with ".", newest deletion first, those
// without a date last; entries with equal dates keep the listing order. Names are read as
// bytes: an entry keeps them in nativePath, and its name and path show them as text.
[[nodiscard]] QList<MacRecoveryTrashItem> listItems(const QList<Folder> &folders);

// A file's own size (a link counts as itself); a folder's is the sum over everything in it.
[[nodiscard]] qint64 itemSize(const QByteArray &path, bool isDirectory);

// The DeletionDate of a .trashinfo record, in local time; none when it has none or it
// doesn't parse.
[[nodiscard]] std::optional<QDateTime> deletionDate(const QByteArray &trashinfo);

// Paths and names below are their own bytes, which need not be text (see NativePath.h).

// "photo (2).jpg" for ("photo.jpg", 2); "Notes (1)" for a name without an extension; only the
// last extension is split off ("archive.tar (1).gz").
[[nodiscard]] QByteArray numberedName(const QByteArray &name, int number);

// The first of name, "name (1)", "name (2)", ... that nothing in folder is called.
[[nodiscard]] QByteArray freeDestination(const QByteArray &folder, const QByteArray &name);

// Moves an item to a path where nothing is, never replacing anything: a rename within a
// volume, a copy and a removal across volumes (a copy that fails part way is removed and the
// item stays). The error's description when it failed, none on success.
[[nodiscard]] std::optional<QString> moveItem(const QByteArray &from, const QByteArray &to);

// Moves the item at path into folder under the first free name (see freeDestination); a name
// taken by someone else in the meantime moves on to the next. The error's description when it
// failed, none on success.
[[nodiscard]] std::optional<QString>
moveIntoFolder(const QByteArray &path, const QByteArray &folder, const QByteArray &name);

} // namespace TrashListing
