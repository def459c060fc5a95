#pragma once

#include "DescriptorWalk.h"
#include "ListedItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

// A Trash as the freedesktop Trash standard keeps it: a folder holding "files", the
// trashed items, and "info", one "<name>.trashinfo" record per item saying where it was
// deleted from and when. Both are opened by descriptor and held: no link is followed on the
// way (see LinkFreePath.h), and "files" and "info" must be real folders on the Trash folder's
// own file system and mount, so a link or a bind mount there never takes what is trashed,
// listed, put back or emptied to another folder. Every record is written, read and removed
// through the held "info", every item moved and removed through the held "files". Names are
// bytes. Blocking: call it off the GUI thread.
namespace TrashFolder {

// A Trash folder held open, or why it can't be used.
struct Held
{
    DescriptorWalk::UniqueFd folder; // the Trash folder itself (its "directorysizes")
    DescriptorWalk::UniqueFd files;
    DescriptorWalk::UniqueFd info;
    QByteArray path;      // the Trash folder (holding "files" and "info"), for reports
    dev_t device = 0;     // the file system of "files"
    QString refusal;      // a link, a file or a mount in a folder's place: one sentence, no end
    bool missing = false; // nothing there: no Trash yet, and nothing refused

    // "info" may be missing from a Trash that is only read or emptied (then no record is).
    [[nodiscard]] bool usable() const { return files.valid(); }
};

// The record's file name for an item stored under slot.
[[nodiscard]] QByteArray recordName(const QByteArray &slot);

// Opens the Trash folder at trash (making it, its "files" and its "info" with mode 0700 where
// they are missing when create is set, inside folders that were opened first: nothing is made
// through a link).
[[nodiscard]] Held open(const QByteArray &trash, bool create);

// The same for the Trash folder name inside the open folder parentFd, whose path is
// parentPath (a drive's top, for its own Trash): nothing is made or opened through a link,
// and a folder on another file system or mount than parentFd's is refused.
[[nodiscard]] Held openIn(int parentFd, const QByteArray &parentPath, const QByteArray &name,
                          bool create);

// The user's Trash on the drive whose top is the open folder topFd (whose path is top), as the
// freedesktop Trash has it for a drive and as the app moves items into it: "<top>/.Trash/<uid>"
// when "<top>/.Trash" is a real folder (no link) with the sticky bit on the top's own file
// system, else "<top>/.Trash-<uid>"; made where missing when create is set. One that another
// account made, or one open to others (group or world bits), is refused as other desktops
// refuse it: its refusal names it and nothing of it is held.
[[nodiscard]] Held openOnDrive(int topFd, const QByteArray &top, bool create);

// The name an item called name is stored under at the given attempt (1, 2, ...): the name
// itself, then "name.2", "name.3", ...; cut short, at a character's end and keeping a short
// extension, where its record's name ("<slot>.trashinfo") would pass the 255 bytes a file
// name may have.
[[nodiscard]] QByteArray slotName(const QByteArray &name, int attempt);

// A record saying that the item at path (bytes, percent-encoded in it) was deleted at when.
[[nodiscard]] QByteArray record(const QByteArray &path, const QDateTime &when);

// What a record says: the path the item was deleted from (percent escapes undone; empty when
// it names none) and when.
struct Record
{
    QByteArray path;
    std::optional<QDateTime> deleted;
};
[[nodiscard]] Record parseRecord(const QByteArray &bytes);

// The record of the item stored under slot, read through the held "info" (a regular file, its
// first 16 MiB); none when there is none or it can't be read. A line longer than a record's
// line can be (a path past PATH_MAX) names nothing: such a path reads as empty.
[[nodiscard]] std::optional<Record> readRecord(const Held &trash, const QByteArray &slot);

// How a move into the Trash went.
struct Moved
{
    bool done = false;
    bool otherDevice = false; // the item is on another file system: nothing was done
    QByteArray slot;          // where it went, when done
    int error = 0;            // the system's error number when it failed
};

// Moves the entry name of the open folder parentFd into the Trash: its record (naming
// recordedPath, deleted now) is made first in the held "info" under a name nobody holds, then
// the item is renamed from the folder that was checked into the held "files" under the same
// name, never over another item. Nothing is done for an item on another file system.
[[nodiscard]] Moved moveInto(const Held &trash, int parentFd, const QByteArray &name,
                             const QByteArray &recordedPath);

// Removes the record of the item stored under slot, through the held "info", and the line of
// "directorysizes" that names a folder no longer stored.
void forgetRecord(const Held &trash, const QByteArray &slot);

// The bytes an item occupies on paper, a folder's with everything in it, counted by
// descriptor (links as themselves, other file systems inside not entered).
[[nodiscard]] qint64 entrySize(int folderFd, const QByteArray &name);

// The sizes of the files the Trash holds, what emptying it frees as Removal::bytes counts it,
// counted by descriptor (links as themselves, other file systems inside not entered).
[[nodiscard]] qint64 storedBytes(const Held &trash);

// What removing items did: what went, and what stayed and why.
struct Removal
{
    qint64 items = 0;     // entries of "files" removed whole, with their records
    qint64 bytes = 0;     // the sizes of the files removed
    qint64 leftAlone = 0; // file systems mounted inside an item: not entered, left as they are
    qint64 failed = 0;    // files and folders that could not be removed
    QString firstError;   // the system's message for the first failure
    qint64 gone = 0;      // listed items no longer there (put back or removed since)
    qint64 arrived = 0;   // items trashed since the listing (or in a listed one's place): kept
};

// Removes the entry name of the open folder folderFd for good, walking it by descriptor:
// nothing on another file system inside it is entered or removed. whole tells whether nothing
// of it is left.
[[nodiscard]] Removal removeEntry(int folderFd, const QByteArray &name, bool *whole);

// Empties the Trash: every item in "files" removed for good, each record with its item, the
// records whose items are gone, and the lines of "directorysizes" (the sizes other programs
// keep of trashed folders) whose folders are gone.
[[nodiscard]] Removal empty(const Held &trash);

// Empties the Trash of the items a list saw in its "files" folder (listed, by name and
// identity) and of nothing else: each one still there as it was listed is removed for good
// with its record; one gone since counts in gone; an item trashed since, or standing under a
// listed name in place of the one listed, stays with its record for the next listing and counts
// in arrived. Lines of "directorysizes" whose folders are gone go as with empty().
[[nodiscard]] Removal emptyListed(const Held &trash, const QList<ListedItem::Entry> &listed);

} // namespace TrashFolder
