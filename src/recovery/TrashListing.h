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
    QByteArray trash; // the Trash folder, holding "files" and "info"
    // The volume's top for a Trash at the top of a volume, whose records name paths below it;
    // empty for the home Trash, whose records name whole paths.
    QByteArray top;

    friend bool operator==(const Folder &, const Folder &) = default;
};

// The home Trash (homeTrashFiles is its "files" folder), then the per-user Trash of every
// volume under each mount root, in the order the file system lists the volumes. Folders that
// don't exist are left out.
[[nodiscard]] QList<Folder> trashFolders(const QString &homeTrashFiles, uint uid,
                                         const QStringList &volumeRoots);

// Every entry of the folders, hidden names too, newest deletion first, those without a date
// last; entries with equal dates keep the listing order. Each Trash is opened as TrashFolder
// opens it: one whose "files" or "info" is a link, a file or a mount is not read, and refused
// (when given) gets why. An entry's name is the one its record names (an item may be stored
// under another, "notes.txt.2" or a shortened long name), and its date the record's
// DeletionDate: an entry without a record has none. Names are read as bytes: an entry keeps
// them in nativePath, and its name and path show them as text.
[[nodiscard]] QList<MacRecoveryTrashItem> listItems(const QList<Folder> &folders,
                                                    QStringList *refused = nullptr);

// The DeletionDate of a .trashinfo record, in local time; none when it has none or it
// doesn't parse.
[[nodiscard]] std::optional<QDateTime> deletionDate(const QByteArray &trashinfo);

// Paths and names below are their own bytes, which need not be text (see NativePath.h).

// "photo (2).jpg" for ("photo.jpg", 2); "Notes (1)" for a name without an extension; only the
// last extension is split off ("archive.tar (1).gz").
[[nodiscard]] QByteArray numberedName(const QByteArray &name, int number);

// The first of name, "name (1)", "name (2)", ... that nothing in the open folder is called.
[[nodiscard]] QByteArray freeName(int folderFd, const QByteArray &name);

// Moves the entry fromName of the open folder fromFd into the open folder toFd under the first
// free name (see freeName), never replacing anything: a rename within a file system, a copy
// and a removal across them (a copy that fails part way is removed and the item stays); a name
// taken by someone else in the meantime moves on to the next. The error's description when it
// failed, none on success.
[[nodiscard]] std::optional<QString> moveIntoFolder(int fromFd, const QByteArray &fromName,
                                                    int toFd, const QByteArray &name);

} // namespace TrashListing
