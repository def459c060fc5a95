#pragma once

#include "FolderBelow.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// What a path on disk is, for the folder mirror: canonical paths, device and inode pairs, and
// folders opened one component at a time so that a link or another file system on the way is
// seen, never followed. Everything here blocks on the file system: call it off the GUI thread.
namespace MirrorPaths {

using Identity = FolderBelow::Identity;
using Folder = FolderBelow::Folder;
using Opened = FolderBelow::Opened;
using FolderBelow::errorText;
using FolderBelow::identityOf;
using FolderBelow::openBelow;
using FolderBelow::openChild;
using FolderBelow::openExistingBelow;

// The path with every link resolved (realpath); none when it doesn't lead anywhere.
[[nodiscard]] std::optional<QByteArray> canonical(const QByteArray &path);

// What a backup folder's path is: the part of it that exists with every link resolved
// (realpath), the rest joined as written. A link to a mounted drive is that drive. A path with
// "." or ".." in the part that does not exist is given back as it is, for the plan to refuse.
[[nodiscard]] QString resolvedFolder(const QString &path);

// Whether the canonical path is the folder or lies inside it: by the text of the two
// canonical paths, or because the path itself or a folder above it is that very folder
// (same device and inode; a bind mount shows a folder under a second name).
[[nodiscard]] bool liesWithin(const QByteArray &canonicalPath, const QByteArray &canonicalFolder,
                              const Identity &folder);

// Whether name inside the open folder may become a copy's folder: nothing is there, or an
// empty real folder on the same device.
[[nodiscard]] bool isClaimable(const Folder &parent, dev_t device, const QString &name);

// A folder given by its canonical path, held open for reading (no link followed on the way),
// when it still is the folder identity describes; closed otherwise, with the system's error
// number in error (ENOTDIR for anything but a folder, ESTALE for another folder).
[[nodiscard]] Folder holdFolder(const QByteArray &canonicalPath, const Identity &identity,
                                int *error);

// Whether the open folder holds nothing but entries the copy leaves out anyway (.DS_Store).
[[nodiscard]] bool holdsNothingToCopy(const Folder &folder);

// The names directly inside the open folder, as their bytes (".DS_Store" left out, as the
// copy leaves it out); none when it can't be read.
[[nodiscard]] std::optional<QList<QByteArray>> namesIn(const Folder &folder);

// Whether the open folder has been removed from its parent since it was opened (no name
// leads to it any more).
[[nodiscard]] bool isRemoved(const Folder &folder);

// What stands at a relative path below an open folder, the folders on the way reached one
// real folder at a time (no link followed) and the last entry itself not followed: nothing, a
// folder, anything else (a file, a link), or unknown when it can't be told (a share whose
// server is gone).
enum class Kind { Nothing, Folder, Other, Unknown };
[[nodiscard]] Kind kindBelow(const Folder &folder, const QByteArray &relative);

// The mount points below the canonical folder (not the folder itself), each as its path
// relative to it, in the mount table's order, each once.
[[nodiscard]] QList<QByteArray> mountsInside(const QByteArray &canonicalFolder);

// What stands at a relative path below an open folder, reached one real folder at a time (no
// link followed): no real folder (missing, a link, a file), or a folder that holds nothing to
// copy or something, and whether a file system is mounted on it.
struct BelowState
{
    bool folder = false;
    bool empty = false;
    bool mounted = false;
};
[[nodiscard]] BelowState stateBelow(const Folder &folder, const QByteArray &relative);

// The path under which a child process that inherits the descriptor reaches the folder.
[[nodiscard]] QString descriptorPath(const Folder &folder);

// A file system mounted inside the canonical folder (below it, not the folder itself) that
// shows a folder which is or holds the canonical path other, or with insideCounts also one
// that lies inside it: through it, the folder holds (part of) the other one. Its mount point,
// or none.
[[nodiscard]] std::optional<QByteArray> mountShowing(const QByteArray &canonicalFolder,
                                                     const QByteArray &canonicalOther,
                                                     bool insideCounts);

// A regular file inside an open folder, at most limit bytes; absent is set when nothing is
// there. none with why in error for a link, anything but a regular file, a larger file or a
// read that fails.
[[nodiscard]] std::optional<QByteArray> readFileIn(const Folder &parent, const char *name,
                                                   qint64 limit, bool *absent, QString *error);

// Replaces a file inside an open folder with bytes, written first as draft and renamed over
// it (a link of that name is replaced, never followed). Empty on success, else why.
[[nodiscard]] QString replaceFileIn(const Folder &parent, const char *name, const char *draft,
                                    const QByteArray &bytes);

// Every mount point of this process's mount table (see SameFileSystem::mountTable), as the
// file system's bytes; none when it can't be read.
[[nodiscard]] QList<QByteArray> mountPointsNow();

// The folder at a relative path below an open folder, reached one real folder at a time (no
// link followed), held open for reading; closed when there is none. above (when given) gets
// the identity of the folder that holds it.
[[nodiscard]] Folder openHeldBelow(const Folder &folder, const QByteArray &relative,
                                   std::optional<Identity> *above = nullptr);

} // namespace MirrorPaths
