#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The pure decisions of a folder mirror run, apart from the model so they are tested alone.
namespace FolderMirrorPlan {

// The volume that holds a path: "/Volumes/<name>" for a path inside it (and the same for
// this system's own mount roots, "<root>/<name>"); any other path is its own root.
[[nodiscard]] QString volumeRoot(const QString &path, const QStringList &mountRoots);

// The drive a path lies on, when it lies inside "/Volumes/<name>" or one of this system's
// mount roots; none for a path on the start-up disk.
[[nodiscard]] std::optional<QString> driveRoot(const QString &path, const QStringList &mountRoots);

// The folder name inside the destination for each source, in the same order: the source's
// last path component, and for a later source whose name an earlier one already took, the
// name followed by its parent folder's name in parentheses (then a number), so that two
// copies never share one folder (with --delete, each run would wipe the other's copy).
[[nodiscard]] QStringList targetNames(const QStringList &sources);

// Whether path is the folder itself or lies inside it (whole path components compared).
[[nodiscard]] bool isInside(const QString &path, const QString &folder);

// rsync's arguments for one source: archive mode, .DS_Store left out, --delete in mirror
// mode; each path is its own argument with a trailing slash, so the folder's contents land
// in the target.
[[nodiscard]] QStringList rsyncArguments(const QString &source, const QString &target, bool mirror);

// The run's closing line.
[[nodiscard]] QString summary(int ok, int failed);

} // namespace FolderMirrorPlan
