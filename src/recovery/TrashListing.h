#pragma once

#include "LinkFreePath.h"
#include "MacRecoveryTrashItem.h"
#include "TrashFolder.h"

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
    // The Trash of a drive mounted below the home folder, at top: opened as Move to Trash
    // opens it (see DriveTrashes), not as a folder below the home.
    bool belowHome = false;

    friend bool operator==(const Folder &, const Folder &) = default;
};

// The home Trash (homeTrashFiles is its "files" folder), then the per-user Trash of every
// volume under each mount root, in the order the file system lists the volumes, then the Trash
// the app keeps on each drive mounted below home (none when home is empty), as the mount
// table lists them. Folders that don't exist are left out; a drive's Trash that is refused is
// kept, so that the listing says why it was not read.
[[nodiscard]] QList<Folder> trashFolders(const QString &homeTrashFiles, uint uid,
                                         const QStringList &volumeRoots,
                                         const QByteArray &home = {});

// Opens the Trash folder trash to list it, found as a Trash below the home at driveTop when
// driveTop is not empty (see Folder::belowHome), whose top's identity then goes in *drive: a
// link or a mount there, or a Trash the app no longer uses, is refused or missing.
[[nodiscard]] TrashFolder::Held openTrash(const QByteArray &trash, const QByteArray &driveTop,
                                          std::optional<ListedItem::Identity> *drive = nullptr);

// Opens again the Trash an item was listed in, to put it back: only when it is the Trash that
// was listed (a drive's below the home found by the drive rule alone, never as a path), else
// refused with why ("the drive at ~/usb is not the one listed", "no drive is mounted at ~/usb
// any more", "“~/.local/share/Trash/files” is not the one listed").
[[nodiscard]] TrashFolder::Held openListed(const MacRecoveryTrashItem &item);

// Every entry of the folders, hidden names too, newest deletion first, those without a date
// last; entries with equal dates keep the listing order. Each Trash is opened as TrashFolder
// opens it: one whose "files" or "info" is a link, a file or a mount is not read, and refused
// (when given) gets why. An entry's name is the one its record names (an item may be stored
// under another, "notes.txt.2" or a shortened long name), and its date the record's
// DeletionDate: an entry without a record has none. Names are read as bytes: an entry keeps
// them in nativePath, and its name and path show them as text.
[[nodiscard]] QList<MacRecoveryTrashItem> listItems(const QList<Folder> &folders,
                                                    QStringList *refused = nullptr);

// The folder an item was deleted from (the one holding its originalPath), opened one folder at a
// time with no link followed: from the drive's top for a drive's Trash (and not into another
// file system below it), else from the home folder (or "/", see LinkFreePath). A link or a file
// on the way is refused and named: a record whose folder can't be reached so names no place to
// put the item back (a link "cfg" on a stick to "../.config/autostart" would put it where it
// runs at the next login). Missing (nothing refused) when a folder on the way is not there.
[[nodiscard]] LinkFreePath::Opened openOriginalFolder(const MacRecoveryTrashItem &item);

// The DeletionDate of a .trashinfo record, in local time; none when it has none or it
// doesn't parse.
[[nodiscard]] std::optional<QDateTime> deletionDate(const QByteArray &trashinfo);

// Paths and names below are their own bytes, which need not be text (see NativePath.h).

// "photo (2).jpg" for ("photo.jpg", 2); "Notes (1)" for a name without an extension; only the
// last extension is split off ("archive.tar (1).gz").
[[nodiscard]] QByteArray numberedName(const QByteArray &name, int number);

// The first of name, "name (1)", "name (2)", ... that nothing in the open folder is called.
[[nodiscard]] QByteArray freeName(int folderFd, const QByteArray &name);

// How a move out of the Trash went: the name the item was really stored under (which need
// not be the one asked for), or why it was not moved.
struct PutBack
{
    QByteArray written;           // the name in the folder, when it was moved
    std::optional<QString> error; // the error's description when it failed
};

// Moves the entry fromName of the open folder fromFd into the open folder toFd under the first
// free name (see freeName), never replacing anything: a rename within a file system, a copy
// and a removal across them (a copy that fails part way is removed and the item stays); a name
// taken by someone else in the meantime moves on to the next. What is said of the move names
// the item by written, the name it now has.
[[nodiscard]] PutBack moveIntoFolder(int fromFd, const QByteArray &fromName, int toFd,
                                     const QByteArray &name);

} // namespace TrashListing
