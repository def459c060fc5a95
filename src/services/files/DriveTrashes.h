#pragma once

#include "ListedItem.h"
#include "TrashFolder.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <vector>

// The Trashes of the drives mounted below the home folder (a drive at ~/usb, a Documents
// folder that is a partition of its own). An item the user chose on such a drive goes to that
// drive's own Trash, not the home one (see moveBytesToTrashNow), so what lists or empties the
// user's Trash takes these in too: each one the app itself would move items into, opened the
// same way (TrashFolder::openOnDrive) and refused for the same reasons. Paths are bytes.
// Blocking: call it off the GUI thread.
namespace DriveTrashes {

// The mount points strictly below home in the mount table (mountinfo, the running system's by
// default), each once, in the table's order, written below home as it is given (a home reached
// through a link is matched by where it leads).
[[nodiscard]] QList<QByteArray> drivesBelow(const QByteArray &home,
                                            const char *mountinfo = "/proc/self/mountinfo");

// The Trash of the drive mounted at top (below the home folder), opened as Move to Trash opens
// it, nothing made: top is opened with no link followed on its way and must be a mount's top
// now; otherwise it is missing. drive (when given) gets the identity of the drive's top.
[[nodiscard]] TrashFolder::Held open(const QByteArray &top,
                                     std::optional<ListedItem::Identity> *drive = nullptr);

// A drive's Trash, the drive's top and what that top was when it was listed.
struct OnDrive
{
    QByteArray top;
    TrashFolder::Held trash;
    std::optional<ListedItem::Identity> drive; // the drive's top: its file system and mount
};

// The Trash of every drive mounted below home that has one: opened, or refused with why.
[[nodiscard]] std::vector<OnDrive> below(const QByteArray &home);

// What a list saw of a drive below the home: where it was mounted and the drive it was (its
// top's device and inode and, where it has one, its file system's UUID). The mount number is
// not part of it: the same drive unplugged and plugged back, or mounted again, is the one listed.
struct Listed
{
    QByteArray top;
    ListedItem::Identity drive;
    QByteArray uuid = {};

    friend bool operator==(const Listed &, const Listed &) = default;
};

// The UUID of the file system on the block device whose number is device, as the system names
// it in /dev/disk/by-uuid; empty where it has none (a tmpfs, a network share).
[[nodiscard]] QByteArray fileSystemUuid(dev_t device, const char *byUuid = "/dev/disk/by-uuid");

// The drive rule, the one place that judges whether a drive (or a Trash folder on it) a list saw
// is the one there now: the same device and inode and, where it was listed with one, the same
// file system UUID. The mount number is not part of it: the same stick unplugged and plugged
// back, or mounted again, is the one listed. A new small file system that got the old one's
// device number and top is told apart by its Trash folder's inode (or its UUID).
[[nodiscard]] bool sameDrive(const ListedItem::Identity &listed, const QByteArray &listedUuid,
                             const ListedItem::Identity &now);

// The listed drive's Trash, opened again by the drive rule alone (never the path opened as a
// folder in its place) and only when it is what was listed: the same drive at top, and a Trash
// there whose "files" folder is files (by device and inode, and the file system's UUID where it
// was listed with one: a drive mounted again is the one listed). Otherwise refused with why: "no
// drive is mounted at
// ~/usb any more", "the drive at ~/usb is not the one listed", "the Trash on the drive at ~/usb
// is not the one listed" (or what the drive rule refuses of its Trash).
[[nodiscard]] TrashFolder::Held openListed(const Listed &drive, const ListedItem::Identity &files);
// The same for a Trash anywhere else (the home Trash, one at the top of a volume under a mount
// root), opened at its path, whose "files" folder was listed as files on a file system with the
// UUID uuid (empty for none): refused with why when it is not the one listed.
[[nodiscard]] TrashFolder::Held openListedAt(const QByteArray &trash,
                                             const ListedItem::Identity &files,
                                             const QByteArray &uuid = {});

} // namespace DriveTrashes
