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

// The steps of one copy. A mirror copies in two: first everything, deleting only inside the
// folders rsync found in the source, never an entry directly in the copy's folder; then, only
// once rsync has found the source holding something, the entries directly in the copy's
// folder that the source did not hold. A source removed or emptied once the checks are over
// reads as empty to rsync: nothing of its copy is deleted.
enum class Step {
    Copy,              // everything, nothing deleted
    Mirror,            // everything, deleting below the copy's folder only
    TopLevelDeletions, // nothing sent; deletes directly in the copy's folder only
};

// rsync's arguments for one step: archive mode, holes kept as holes and hard links kept
// linked (a sparse disk image would otherwise fill the drive, and each link would become a
// copy), .DS_Store left out, and the counts of what rsync saw (--stats; see
// RsyncReport::filesSeen). rules, when given, is the path rsync reads the step's filter rules
// from (see filterRules), each ended by a NUL. Each path is its own argument with a trailing
// slash, so the folder's contents land in the target. rsync stays on the source's file system
// (--one-file-system): a file system mounted inside it after the run's checks is neither read
// nor has its copy emptied. unfinished, when given, is the folder rsync keeps the files it has
// not finished in (--temp-dir) instead of beside them in the copy.
[[nodiscard]] QStringList rsyncArguments(const QString &source, const QString &target, Step step,
                                         const QString &rules = {}, const QString &unfinished = {});

// rsync's filter rule of one kind for exactly one path relative to the copy's root, matched by
// its own bytes (a name need not be text) and by nothing else: '-' leaves it out of the copy
// whatever stands there (nothing is sent from it, nothing of its copy is deleted), 'P' only
// keeps its copy from being deleted. Anchored at the copy's root; where the path holds a
// wildcard character, each wildcard character and backslash is escaped (rsync reads a
// backslash as an escape only in a pattern with a wildcard). Without a trailing slash it
// matches whatever type stands there (an empty folder, a link, a file).
[[nodiscard]] QByteArray filterRule(char kind, const QByteArray &relative);

// rsync reads a filter rule's pattern (the rule less its kind and blank) only when it is shorter
// than its path limit, MAXPATHLEN (4,096 bytes here): a longer one is dropped with a warning and
// the run goes on as if it were not there (status 0).
inline constexpr qsizetype kRsyncPatternLimit = 4096;

// The first of paths whose rule (filterRule, escaped) rsync would drop; none when every one fits.
[[nodiscard]] std::optional<QByteArray> firstPastRuleLimit(const QList<QByteArray> &paths);

// The filter rules of one step, each ended by a NUL (rsync reads them with --from0, so a name
// may hold a line feed): the paths copied by runs of their own (separate) left out; where the
// step deletes, the kept paths left out too, and kept from deletion every entry directly in
// the copy's folder (Mirror) or each name the source held there (present, TopLevelDeletions).
// Empty when there is no rule.
[[nodiscard]] QByteArray filterRules(Step step, const QList<QByteArray> &kept,
                                     const QList<QByteArray> &separate,
                                     const QList<QByteArray> &present = {});

// A folder inside a source (a mount) as the status names it in a list: the source's name, "/"
// and the path inside it, each name with its line breaks, tabs and other control characters
// marked (see NativePath::visible) and its trailing blanks too ("Card " reads "Card\u2420"), so
// no name in a list reads as another. An empty path names the source itself.
[[nodiscard]] QString shownInside(const QString &sourceName, const QByteArray &relative = {});

// The run's closing line. With failures it points at the drive (room, write access) only when
// driveFailed of them may be the drive's doing; the others say their own reasons after it.
[[nodiscard]] QString summary(int ok, int failed, int driveFailed);

// A line of rsync's output with the paths it was handed as descriptors ("/proc/self/fd/N")
// put back as the folders' own names: each pair is the path given and the name to show.
[[nodiscard]] QString withNames(QString line, const QList<std::pair<QString, QString>> &names);

// What rsync's output says of a copy, read line by line: the reason to show for a failure,
// and whether it failed because of its source (a file that can't be read, files or folders
// that vanished while they were copied) rather than the drive.
class RsyncReport
{
public:
    void add(const QString &line);
    // The first message about the source when the source is to blame, else the first line.
    [[nodiscard]] QString reason(int status) const;
    // Every error named is on the source's side, and the status says only some files were
    // not copied (23) or vanished (24).
    [[nodiscard]] bool fromSource(int status) const;
    // How many entries rsync found in the source, the source folder itself counted (1: it
    // saw an empty folder); none when its counts were not printed.
    [[nodiscard]] std::optional<qint64> filesSeen() const { return m_filesSeen; }

private:
    std::optional<qint64> m_filesSeen;
    QString m_first;
    QString m_firstSource;
    bool m_source = false;
    bool m_destination = false;
};

} // namespace FolderMirrorPlan
