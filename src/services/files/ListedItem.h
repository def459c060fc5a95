#pragma once

#include "DescriptorWalk.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <sys/types.h>

// What a list saw at a path when it listed it, for the click that acts on the row later: a
// folder renamed away and another put in its place, a drive swapped for another at the same
// mount point or a folder bound there show other things under the same path, and acting on the
// path again would act on them. A row keeps the identity of what it listed and is refused,
// with the reason, when what stands at its path now is another item; it never opens the path
// afresh in its place. Blocking where it looks at the disk: call it off the GUI thread.
namespace ListedItem {

// An item as the kernel tells it apart: its file system, its inode, the mount it is reached
// through and when it was made (each where the kernel says).
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<std::uint64_t> mountId;
    // A file system made again the same way (a tmpfs, a stick formatted and filled alike) can
    // get the old one's device number and the same inodes throughout: only when each item was
    // made tells it apart. Compared where both are known.
    std::optional<std::int64_t> born = {};

    // The same item reached the same way: the mount numbers are compared where both are
    // known.
    [[nodiscard]] bool sameAs(const Identity &now) const;
    // The same item on the same file system, whatever mount it is reached through: a drive
    // unplugged and plugged back, or mounted again, keeps its device and inodes but gets a new
    // mount number.
    [[nodiscard]] bool sameFileAs(const Identity &now) const
    {
        return device == now.device && inode == now.inode &&
               (!born || !now.born || *born == *now.born);
    }

    friend bool operator==(const Identity &, const Identity &) = default;
};

// An entry of a folder as a list saw it: its name's bytes and the item standing there.
struct Entry
{
    QByteArray name;
    Identity identity;

    friend bool operator==(const Entry &, const Entry &) = default;
};

[[nodiscard]] Identity of(const DescriptorWalk::ItemStat &seen);
// Every entry of the open folder folderFd ("." and ".." left out), in the order the folder
// gives them; none when the folder can't be read. An entry gone while it was read is left out.
[[nodiscard]] std::optional<QList<Entry>> entriesOf(int folderFd);
// The entry name of the open folder dirFd (a final link not followed), or what the open
// descriptor fd stands for; none when it can't be looked at (errno in *error when given).
[[nodiscard]] std::optional<Identity> ofEntry(int dirFd, const QByteArray &name,
                                              int *error = nullptr);
[[nodiscard]] std::optional<Identity> ofDescriptor(int fd);
// The item at path, a final link not followed; none when nothing is there.
[[nodiscard]] std::optional<Identity> ofPath(const QByteArray &path);

// How a listed item is found again: reached through the same mount, or (for an item on a drive
// already found again by the drive rule, see DriveTrashes::sameDrive) on the same file system
// whatever mount number it has now: the same stick unplugged and plugged back gets a new one.
enum class Mount { Same, Any };

// Why the entry name of the open folder dirFd (whose path is path) is not what was listed:
// another item stands there now (notTheOneListed), or, when something was listed there, nothing
// does (goneSinceListed). Empty when it is the same one. A list that saw nothing at the path
// (listed empty) listed nothing there: any item standing there now is not the one listed, and
// where nothing stands, nothing is refused (what acts on it then finds nothing to act on).
[[nodiscard]] QString refusal(const std::optional<Identity> &listed, int dirFd,
                              const QByteArray &name, const QByteArray &path,
                              Mount mount = Mount::Same);

// Every refusal of something a list listed is worded here, each as what changed and then what
// to do, one sentence without its end. subject is what is named ("“~/Library/Caches/big”", "the
// drive at ~/usb").
// "<subject> is not the one listed: another stands there now; scan again".
[[nodiscard]] QString replaced(const QString &subject);
// "<subject> changed since the scan; scan again".
[[nodiscard]] QString changed(const QString &subject);
// "<subject> was moved or deleted since the scan; scan again".
[[nodiscard]] QString gone(const QString &subject);
// "<subject> was not looked at when it was listed; scan again".
[[nodiscard]] QString notLookedAt(const QString &subject);
// "no drive is mounted at <at> any more; plug it in and scan again".
[[nodiscard]] QString driveTakenOut(const QString &at);

// A path as refusals name it: “~/Library/Caches/big”.
[[nodiscard]] QString quotedPath(const QByteArray &path);
// replaced() of a path: "“~/Library/Caches/big” is not the one listed: …".
[[nodiscard]] QString notTheOneListed(const QByteArray &path);
// gone() of a path: "“~/Library/Caches/big” was moved or deleted since the scan; scan again".
[[nodiscard]] QString goneSinceListed(const QByteArray &path);

} // namespace ListedItem
