#pragma once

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
// now; otherwise it is missing.
[[nodiscard]] TrashFolder::Held open(const QByteArray &top);

// A drive's Trash and the drive's top.
struct OnDrive
{
    QByteArray top;
    TrashFolder::Held trash;
};

// The Trash of every drive mounted below home that has one: opened, or refused with why.
[[nodiscard]] std::vector<OnDrive> below(const QByteArray &home);

// The Trash among below(home) whose "files" folder is files, opened again (or refused with
// why); none when no drive below home has that Trash.
[[nodiscard]] std::optional<TrashFolder::Held> holding(const QByteArray &home,
                                                       const QByteArray &files);

} // namespace DriveTrashes
