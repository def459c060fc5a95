#pragma once

#include "FolderBelow.h"

#include <QString>

#include <memory>

// The folders the app makes on the archive drive for a phone (its backups, its crash logs).
// They are made and opened from the drive's root by descriptor, one component at a time, so a
// link on the way (a "DeviceArchives" that points somewhere else), a file, or another file
// system mounted there is refused and named, never followed: what is written there lands on
// the drive the status names. Blocking; off the GUI thread.
namespace ArchiveFolder {

// A folder of the drive made and held open for the tool that writes into it.
struct Held
{
    std::shared_ptr<FolderBelow::Folder> folder; // open when problem is empty
    QString problem;                             // why the folder can't be used
};

// Makes folder, a path below driveRoot (as BackupLaunch builds it), and the folders on its
// way, and keeps it open.
[[nodiscard]] Held hold(const QString &driveRoot, const QString &folder);

// The name by which another process reaches the held folder itself: this process's entry for
// the descriptor in /proc. Whatever becomes of the folder's path after it was checked (a link
// put in its place, the drive's folder moved), what a tool writes there lands in the folder
// that was checked. Not /proc/self: a sleep inhibitor between the app and the tool closes the
// descriptors it was given, so the tool could not inherit it.
[[nodiscard]] QString heldPath(const FolderBelow::Folder &folder);

} // namespace ArchiveFolder
