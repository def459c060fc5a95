#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The pure decisions of a folder mirror run, apart from the model so they are tested alone.
namespace FolderMirrorPlan {

// The volume that holds a path: "/Volumes/<name>" for a path inside it (and the same for
// this system's own mount roots, "<root>/<name>"); any other path is its own root.
[[nodiscard]] QString volumeRoot(const QString &path, const QStringList &mountRoots);

// The drive a path lies on, when it lies inside "/Volumes/<name>" or one of this system's
// mount roots; none for a path on the start-up disk.
[[nodiscard]] std::optional<QString> driveRoot(const QString &path, const QStringList &mountRoots);

// The folder names that lead from root down to path (empty for the root itself); none when
// path does not lie below root or climbs with "..".
[[nodiscard]] std::optional<QStringList> componentsBelow(const QString &path, const QString &root);

// Whether path is the folder itself or lies inside it (whole path components compared).
[[nodiscard]] bool isInside(const QString &path, const QString &folder);
// The same for a file system's own bytes (canonical paths, mount points).
[[nodiscard]] bool isInside(const QByteArray &path, const QByteArray &folder);

// Whether a name can be one folder inside the backup folder: not empty, no slash or NUL,
// not "." or "..".
[[nodiscard]] bool isUsableFolderName(const QString &name);

// The names a source's copy may take inside the backup folder, tried in turn until one is
// free: attempt 0 is the source's own folder name, then the name followed by its parent
// folder's name in parentheses, then that with a number (2, 3, ...).
[[nodiscard]] QString nameCandidate(const QString &source, int attempt);

// rsync's arguments for one source: archive mode, holes kept as holes and hard links kept
// linked (a sparse disk image would otherwise fill the drive, and each link would become a
// copy), .DS_Store left out, --delete in mirror mode, with each kept path (relative to the
// source, as bytes) left as its copy has it; each path is its own argument with a
// trailing slash, so the folder's contents land in the target. rsync stays on the source's
// file system (--one-file-system): a file system mounted inside it after the run's checks
// is neither read nor has its copy emptied; the mounts the checks saw and chose to copy
// (separate) are left out of this copy, each copied by a run of its own.
[[nodiscard]] QStringList rsyncArguments(const QString &source, const QString &target, bool mirror,
                                         const QList<QByteArray> &kept = {},
                                         const QList<QByteArray> &separate = {});

// rsync's filter rule that leaves a path relative to the copy's root out of the copy,
// whatever stands there: nothing is sent from it and nothing of its copy is deleted. Wildcard
// characters in the name are escaped; a byte that is not text (which an argument can't
// carry) becomes a one-character wildcard, so the rule may keep a look-alike too, never less.
[[nodiscard]] QString keepRule(const QByteArray &relative);

// The run's closing line. With failures it points at the drive (room, write access) only when
// driveFailed of them may be the drive's doing; the others say their own reasons after it.
[[nodiscard]] QString summary(int ok, int failed, int driveFailed);

// A line of rsync's output with the paths it was handed as descriptors ("/proc/self/fd/N")
// put back as the folders' own names: each pair is the path given and the name to show.
[[nodiscard]] QString withNames(QString line, const QList<std::pair<QString, QString>> &names);

// What rsync's output says of a copy, read line by line: the reason to show for a failure,
// and whether it failed because of its source (a file that can't be read, files that vanished
// while they were copied) rather than the drive.
class RsyncReport
{
public:
    void add(const QString &line);
    // The first message about the source when the source is to blame, else the first line.
    [[nodiscard]] QString reason(int status) const;
    // Every error named is on the source's side, and the status says only some files were
    // not copied (23) or vanished (24).
    [[nodiscard]] bool fromSource(int status) const;

private:
    QString m_first;
    QString m_firstSource;
    bool m_source = false;
    bool m_destination = false;
};

} // namespace FolderMirrorPlan
