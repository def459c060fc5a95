#pragma once

#include "FolderBelow.h"

#include <QString>

#include <memory>
#include <optional>

// The folders the app makes on the archive drive for a phone (its backups, its crash logs).
// They are made and opened from the drive's root by descriptor, one component at a time, so a
// link on the way (a "DeviceArchives" that points somewhere else), a file, or another file
// system mounted there is refused and named, never followed: what is written there lands on
// the drive the status names. A run's own folder is always new: its name can be guessed to the
// minute, and one made beforehand (with a link inside where the tool will write) must not be
// taken over. Blocking; off the GUI thread.
namespace ArchiveFolder {

// A folder of the drive made or opened, and held open for the tool that writes into it.
struct Held
{
    std::shared_ptr<FolderBelow::Folder> folder; // open when problem is empty
    QString path;                                // the folder's path as made or opened
    QString problem;                             // why the folder can't be used
};

// How many names a new run's folder tries ("<name>", "<name>-2", ...) before it gives up.
inline constexpr int kNameAttempts = 100;

// Makes a new folder for one run, folder being a path below driveRoot (as BackupLaunch builds
// it): the folders on its way are made where missing and opened as real folders of the drive;
// the run's own folder is made here, never taken as it stands: when its name is taken, the
// next free one ("<name>-2", "<name>-3", ...) is made instead, and path says which.
[[nodiscard]] Held makeFresh(const QString &driveRoot, const QString &folder);

// Opens the folder of an earlier run (to go on with it), every component a real folder of the
// drive; nothing is made.
[[nodiscard]] Held holdExisting(const QString &driveRoot, const QString &folder);

// Makes the folder name inside the held folder, for a tool that writes into it, before the
// tool starts; with mayExist (going on with an earlier run) one already there is taken when it
// is a real folder of the same drive. Empty when it may be used, else why not (a link, a file,
// another file system).
[[nodiscard]] QString prepareInside(const FolderBelow::Folder &held, const QString &name,
                                    bool mayExist, FolderBelow::Identity *identity = nullptr);

// Whether the folder name inside the held folder is still the folder identity (a real folder
// of the same drive, not a link or another folder put in its place).
[[nodiscard]] bool stillInside(const FolderBelow::Folder &held, const QString &name,
                               const FolderBelow::Identity &identity);

// The name by which another process reaches the held folder itself: this process's entry for
// the descriptor in /proc. Whatever becomes of the folder's path after it was checked (a link
// put in its place, the drive's folder moved), what a tool writes there lands in the folder
// that was checked. Not /proc/self: a sleep inhibitor between the app and the tool closes the
// descriptors it was given, so the tool could not inherit it.
[[nodiscard]] QString heldPath(const FolderBelow::Folder &folder);

// What a tool that writes into "<folder>/<name>" (the backup tool names the phone's folder in
// the folder it is handed) is handed instead of the held folder: a new folder of the app's own
// inside it, holding only a link called name to the phone's folder that was checked, by this
// process's descriptor. Whatever is put at name in the held folder after the check (a link to
// elsewhere), the tool writes into the folder that was checked; and the free space it asks
// about is the drive's.
struct ToolFolder
{
    std::shared_ptr<FolderBelow::Folder> inside; // the checked folder name, held open
    FolderBelow::Identity identity;              // ... and what it is
    std::shared_ptr<FolderBelow::Folder> folder; // the folder the tool is handed, held open
    QString folderName;                          // its name in the held folder
    QString path;                                // how the tool reaches it (see heldPath)
    QString problem;                             // why none could be made
};

// Opens the folder name inside the held folder as prepareInside() does (with mayExist), and
// makes the tool's folder for it. Remove it with discard() once the tool is done.
[[nodiscard]] ToolFolder prepareToolFolder(const FolderBelow::Folder &held, const QString &name);
// Removes the tool's folder and its link from the held folder (nothing else).
void discard(const FolderBelow::Folder &held, const ToolFolder &tool, const QString &name);

// Where the held folder is now: the path the system gives its descriptor, when that path
// still leads to it; none when no path does (it was removed, or is out of this process's
// sight).
[[nodiscard]] std::optional<QString> currentPath(const FolderBelow::Folder &folder);

} // namespace ArchiveFolder
