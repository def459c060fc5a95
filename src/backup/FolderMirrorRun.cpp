#include "FolderMirrorRun.h"

#include "FolderMirrorPlan.h"
#include "MirrorOwners.h"
#include "MirrorPaths.h"
#include "RsyncTempFolder.h"

#include "LaunchError.h"
#include "NativePath.h"
#include "SameFileSystem.h"
#include "Shell.h"
#include "VisibleText.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMirrorRun, "korvane.backup.mirror")

namespace FolderMirrorRun {

namespace {

using MirrorPaths::Identity;

// rsync's first error line says why a copy failed; a line longer than this is cut.
constexpr qsizetype kReasonLimit = 300;

QString quoted(const QString &text)
{
    return u'\u201c' + text + u'\u201d';
}

// The backup folder, opened and checked.
struct BackupFolder
{
    MirrorPaths::Opened opened;
    QByteArray canonical;
    QString problem;
    bool whole = true; // false: only the part of its path that exists so far was opened
};

// A listed folder that is there.
struct PresentSource
{
    QString path;
    QByteArray canonical;
    Identity identity;
};

// The backup folder, opened and checked; with existingOnly, nothing is made and the deepest
// folder of its path that exists now is opened instead.
BackupFolder openBackupFolder(const Setup &setup, bool create, bool existingOnly = false)
{
    BackupFolder folder;
    QString path = setup.destination;
    if (existingOnly) {
        qsizetype reached = 0;
        folder.opened = MirrorPaths::openExistingBelow(setup.root, setup.components, &reached);
        if (reached < setup.components.size()) {
            folder.whole = false;
            path = setup.root + u'/' + setup.components.mid(0, reached).join(u'/');
        }
    } else {
        folder.opened = MirrorPaths::openBelow(setup.root, setup.components, create);
    }
    if (!folder.opened.problem.isEmpty()) {
        folder.problem = folder.opened.problem;
        return folder;
    }
    const auto canonical = MirrorPaths::canonical(QFile::encodeName(path));
    const auto root = MirrorPaths::canonical(QFile::encodeName(setup.root));
    // The path must still lead to the folder that was checked, one component at a time.
    if (!canonical || !root || MirrorPaths::identityOf(*canonical) != folder.opened.identity) {
        folder.problem = QStringLiteral("it changed while it was being checked");
        return folder;
    }
    folder.canonical = *canonical;
    // A file system mounted on the way below the drive's root (a bind mount shares the
    // drive's device number, so only the mount table shows it).
    const QList<QByteArray> mounts = MirrorPaths::mountPointsNow();
    for (const QByteArray &mount : mounts) {
        if (mount != *root && FolderMirrorPlan::isInside(mount, *root) &&
            FolderMirrorPlan::isInside(*canonical, mount)) {
            folder.problem = quoted(NativePath::visible(mount)) +
                             QStringLiteral(" on the drive is another file system mounted there");
            return folder;
        }
    }
    return folder;
}

QList<PresentSource> presentSources(const QStringList &sources)
{
    QList<PresentSource> present;
    for (const QString &path : sources) {
        if (!QFileInfo::exists(path))
            continue;
        const auto canonical = MirrorPaths::canonical(QFile::encodeName(path));
        const auto identity = canonical ? MirrorPaths::identityOf(*canonical) : std::nullopt;
        if (canonical && identity)
            present.append({path, *canonical, *identity});
    }
    return present;
}

Result refused(const QString &reason)
{
    return {Outcome::Refused, reason, false};
}

// Why the backup folder (or, while it is not made yet, the deepest folder of its path that
// exists: wholeFolder false) can't be used with these sources: it lies inside one of them, or
// one of them holds a mount that shows it. With the backup inside a folder it backs up, each
// run would copy the last copy again, one level deeper, and a mirror of that folder would
// delete in it. Empty when it may be used.
QString insideASource(const QByteArray &backup, const QList<PresentSource> &sources,
                      bool wholeFolder)
{
    const QString advice = QStringLiteral("Choose a backup folder outside the folders to back up.");
    for (const PresentSource &source : sources) {
        if (MirrorPaths::liesWithin(backup, source.canonical, source.identity))
            return QStringLiteral("The backup folder is inside \"%1\", which it backs up. ")
                       .arg(source.path) +
                   advice;
        if (const auto mount = MirrorPaths::mountShowing(source.canonical, backup, wholeFolder))
            return QStringLiteral("The backup folder is inside \"%1\", which it backs up, "
                                  "through the mount at %2. ")
                       .arg(source.path, quoted(NativePath::visible(*mount))) +
                   advice;
    }
    return {};
}

enum class Place { Kept, FolderChanged, BackupFolderChanged, Unknown };

// Whether the copy's folder is still where it belongs: the backup folder's path leads to the
// folder held through the copy, and the copy's name inside it to the folder rsync wrote into.
// Unknown only when the drive itself went away (its root is no longer the one there before
// the copy, or it fails to be read); a backup folder renamed or removed on a drive that is
// still there, or on the start-up disk, is no longer where the copy was meant to be.
Place placeAfterCopy(const Setup &setup, const QString &name, const Identity &backupFolder,
                     const Identity &target, const std::optional<Identity> &driveBefore)
{
    const BackupFolder again = openBackupFolder(setup, false);
    if (!again.problem.isEmpty()) {
        const int error = again.opened.error;
        const bool driveGone =
            setup.onDrive &&
            (error == EIO || error == ENODEV || !driveBefore ||
             MirrorPaths::identityOf(QFile::encodeName(setup.root)) != driveBefore);
        return driveGone ? Place::Unknown : Place::BackupFolderChanged;
    }
    if (again.opened.identity != backupFolder)
        return Place::BackupFolderChanged;
    const MirrorPaths::Opened child =
        MirrorPaths::openChild(again.opened.folder, backupFolder.device, name, false);
    return child.problem.isEmpty() && child.identity == target ? Place::Kept : Place::FolderChanged;
}

// The ownership record in the open backup folder: an empty one when there is none yet; none
// with why in error when it can't be read or relied on.
std::optional<MirrorOwners::Record> readRecord(const MirrorPaths::Folder &backup, QString *error)
{
    bool absent = false;
    const auto bytes = MirrorPaths::readFileIn(backup, MirrorOwners::kRecordName,
                                               MirrorOwners::kRecordLimit, &absent, error);
    if (absent)
        return MirrorOwners::Record{};
    if (!bytes)
        return std::nullopt;
    return MirrorOwners::parse(*bytes, error);
}

// What the file systems mounted inside a source mean for its copy.
struct MountPlan
{
    QList<QByteArray> kept;   // nothing is read or deleted at or below these (relative paths)
    QList<QByteArray> copied; // mounted and showing something: each copied by a run of its own
    QList<KeptMount> shown;   // the kept ones, as the status names them
    QList<QByteArray> record; // what the ownership record keeps for the source from now on
    QList<QByteArray> seen;   // every mount point inside the source when the plan was made
};

// Each folder inside the held source that is a mount point now, or was recorded as one: one
// that is mounted and shows something is copied (by a run of its own, rsync staying on each
// file system) and stays recorded; one that is mounted but empty or can't be read keeps its
// copy, and so does one that is not mounted now, whatever its bare folder holds (a program
// may have written there while the share was away): it stays recorded. A file bound over a
// file is no folder whose copy needs keeping: rsync copies a file whichever file system it
// comes from, so it is copied as any file, and is not recorded; nor is a path recorded once
// where a file stands now while the copy holds no folder there (a bound file noted by an
// earlier run): judged again at each run, from what stands on both sides.
MountPlan planMounts(const MirrorPaths::Folder &source, const QByteArray &canonicalSource,
                     const QList<QByteArray> &recorded, const QString &sourceName,
                     const MirrorPaths::Folder &copy)
{
    MountPlan plan;
    const QList<QByteArray> listed = MirrorPaths::mountsInside(canonicalSource);
    plan.seen = listed;
    QList<QByteArray> candidates = listed;
    for (const QByteArray &path : recorded) {
        if (!candidates.contains(path))
            candidates.append(path);
    }
    // A folder sorts before what lies inside it.
    std::sort(candidates.begin(), candidates.end());
    for (const QByteArray &path : std::as_const(candidates)) {
        if (MirrorPaths::kindBelow(source, path) == MirrorPaths::Kind::Other &&
            (listed.contains(path) ||
             MirrorPaths::kindBelow(copy, path) != MirrorPaths::Kind::Folder))
            continue;
        MirrorPaths::BelowState state = MirrorPaths::stateBelow(source, path);
        // The mount table may know a mount the descriptor can't tell (a bind mount of the
        // same file system, where the kernel doesn't say), or can't reach at all.
        const bool unreadable = !state.folder && listed.contains(path);
        state.mounted = state.mounted || (state.folder && listed.contains(path));
        const bool insideKept =
            std::any_of(plan.kept.cbegin(), plan.kept.cend(), [&path](const QByteArray &kept) {
                return FolderMirrorPlan::isInside(path, kept);
            });
        if (insideKept) {
            // Kept with the folder that holds it.
            if (state.mounted || recorded.contains(path))
                plan.record.append(path);
            continue;
        }
        plan.record.append(path);
        if (state.mounted && !state.empty) {
            plan.copied.append(path);
            continue;
        }
        plan.kept.append(path);
        plan.shown.append({FolderMirrorPlan::shownInside(sourceName, path),
                           unreadable      ? KeptMount::Why::Unreadable
                           : state.mounted ? KeptMount::Why::Empty
                                           : KeptMount::Why::NotMounted});
    }
    return plan;
}

// The paths of list strictly inside folder, relative to it.
QList<QByteArray> pathsInside(const QList<QByteArray> &list, const QByteArray &folder)
{
    QList<QByteArray> found;
    for (const QByteArray &path : list) {
        if (path.size() > folder.size() && FolderMirrorPlan::isInside(path, folder))
            found.append(path.mid(folder.size() + 1));
    }
    return found;
}

// Whether a file system is mounted now at the folder held as folder, at path, which lies in
// the folder holder.
bool mountedNow(const MirrorPaths::Folder &folder, const QByteArray &path,
                const std::optional<MirrorPaths::Identity> &holder)
{
    return folder.isOpen() &&
           SameFileSystem::isMountedAt(
               folder.fd(), path.toStdString(),
               holder ? std::optional<dev_t>(holder->device) : std::optional<dev_t>(),
               SameFileSystem::mountTable().value_or(SameFileSystem::Table{}));
}

// How one copy's rsync went.
struct RsyncRun
{
    int status = -1;
    FolderMirrorPlan::RsyncReport report;
    QString launchError; // rsync did not start
    // The held source held nothing to copy once the first step was over (nothing but what the
    // rules keep out), so nothing of the copy was deleted.
    bool sawNothing = false;
    // Why a mirror copied without deleting anything; empty when it deleted as asked.
    QString notDeleted;
};

// The rules of one step handed to rsync by their bytes (an argument would have to be text),
// through a pipe rsync reads as /proc/self/fd/N (rsync opens a path by its name, which a
// memory file has none of). A thread of its own writes them, however many there are, with
// SIGPIPE blocked there: a rsync that ends without reading them all leaves it an error.
class RulesPipe
{
public:
    explicit RulesPipe(QByteArray rules)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            m_problem = MirrorPaths::errorText(errno);
            return;
        }
        m_read = MirrorPaths::Folder(ends[0]);
        m_writer = std::thread([write = ends[1], rules = std::move(rules)] {
            sigset_t pipeSignal;
            ::sigemptyset(&pipeSignal);
            ::sigaddset(&pipeSignal, SIGPIPE);
            ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            for (qsizetype done = 0; done < rules.size();) {
                const ssize_t wrote =
                    ::write(write, rules.constData() + done, size_t(rules.size() - done));
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote <= 0)
                    break;
                done += wrote;
            }
            ::close(write);
            // A SIGPIPE the failed write left pending on this thread goes with it.
            const timespec none{};
            while (::sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
            }
        });
    }
    ~RulesPipe()
    {
        // Closed first: a writer still waiting for a reader then stops.
        m_read = MirrorPaths::Folder();
        if (m_writer.joinable())
            m_writer.join();
    }
    RulesPipe(const RulesPipe &) = delete;
    RulesPipe &operator=(const RulesPipe &) = delete;

    [[nodiscard]] const MirrorPaths::Folder &readEnd() const { return m_read; }
    [[nodiscard]] const QString &problem() const { return m_problem; }

private:
    MirrorPaths::Folder m_read;
    std::thread m_writer;
    QString m_problem;
};

// One step of rsync from a held folder into a held folder, handed both as descriptors: at and
// below what is kept nothing is read or deleted, and what is copied separately is left out.
// The names are the folders as the user knows them, for rsync's messages.
RsyncRun runStep(const Setup &setup, const MirrorPaths::Folder &from,
                 const MirrorPaths::Folder &into, const MirrorPaths::Folder &unfinished,
                 FolderMirrorPlan::Step step, const QList<QByteArray> &kept,
                 const QList<QByteArray> &separate, const QList<QByteArray> &present,
                 const QString &shownFrom, const QString &shownInto)
{
    RsyncRun run;
    const QByteArray rules = FolderMirrorPlan::filterRules(step, kept, separate, present);
    std::optional<RulesPipe> rulesPipe;
    if (!rules.isEmpty()) {
        rulesPipe.emplace(rules);
        if (!rulesPipe->problem().isEmpty()) {
            run.launchError =
                QStringLiteral("its filter rules can't be handed over: ") + rulesPipe->problem();
            return run;
        }
    }
    const QString sourceArgument = MirrorPaths::descriptorPath(from);
    const QString targetArgument = MirrorPaths::descriptorPath(into);
    const QString rulesArgument =
        rulesPipe ? MirrorPaths::descriptorPath(rulesPipe->readEnd()) : QString();
    const QStringList args =
        FolderMirrorPlan::rsyncArguments(sourceArgument, targetArgument, step, rulesArgument,
                                         MirrorPaths::descriptorPath(unfinished));
    qCDebug(lcMirrorRun) << "rsync" << args << "for" << shownFrom;
    ProcessOptions options;
    options.control = setup.control;
    options.inheritedDescriptors = {from.fd(), into.fd(), unfinished.fd()};
    if (rulesPipe)
        options.inheritedDescriptors.append(rulesPipe->readEnd().fd());
    const QList<std::pair<QString, QString>> names{{sourceArgument, shownFrom},
                                                   {targetArgument, shownInto}};
    try {
        run.status = runProcess(
            setup.rsync, args,
            [&run, &names](const QString &line) {
                run.report.add(FolderMirrorPlan::withNames(line, names));
            },
            options);
    } catch (const LaunchError &error) {
        run.launchError = error.message();
    }
    return run;
}

// rsync from a held folder into a held folder, deleting from the copy what the source does not
// hold when deletes is set. The deletions directly in the copy's folder wait until the held
// source is found holding something besides what the rules keep out, and then spare every name
// the source held before or after that first step: a source removed or emptied after the checks
// (its held folder then reads as empty) never empties its copy. A path rsync could not be told
// to keep (its rule past rsync's limit, which rsync drops) makes the run a copy that deletes
// nothing.
RsyncRun runRsync(const Setup &setup, const MirrorPaths::Folder &from,
                  const MirrorPaths::Folder &into, const MirrorPaths::Folder &unfinished,
                  bool deletes, const QList<QByteArray> &kept, const QList<QByteArray> &separate,
                  const QString &shownFrom, const QString &shownInto)
{
    using FolderMirrorPlan::Step;
    const std::optional<QByteArray> tooLong =
        deletes ? FolderMirrorPlan::firstPastRuleLimit(kept + separate) : std::nullopt;
    // Without the names to spare, nothing is deleted (rsync then says why it can't read).
    const std::optional<QList<QByteArray>> before =
        deletes && !tooLong ? MirrorPaths::namesIn(from) : std::nullopt;
    RsyncRun run = runStep(setup, from, into, unfinished, before ? Step::Mirror : Step::Copy, kept,
                           separate, {}, shownFrom, shownInto);
    if (tooLong)
        run.notDeleted =
            QStringLiteral("the path of %1 inside it is too long for rsync to be told to keep "
                           "its copy (%2 bytes at most)")
                .arg(quoted(shownPart(NativePath::visible(*tooLong), kShownInSentence)))
                .arg(FolderMirrorPlan::kRsyncPatternLimit - 1);
    if (!run.launchError.isEmpty() || run.status != 0)
        return run;
    // What the held folder holds now, less what the rules keep out: what rsync read (a
    // source whose only entries are file systems copied by runs of their own holds them).
    const std::optional<QList<QByteArray>> after = MirrorPaths::namesIn(from);
    run.sawNothing =
        after && std::all_of(after->cbegin(), after->cend(),
                             [&kept](const QByteArray &name) { return kept.contains(name); });
    if (!before || !after || run.sawNothing)
        return run;
    const std::optional<QList<QByteArray>> copied = MirrorPaths::namesIn(into);
    if (!copied)
        return run;
    QSet<QByteArray> held(before->cbegin(), before->cend());
    QList<QByteArray> present = *before;
    for (const QByteArray &name : *after) {
        if (!held.contains(name)) {
            held.insert(name);
            present.append(name);
        }
    }
    // Most runs find nothing to delete there and need no second rsync.
    const bool extra = std::any_of(copied->cbegin(), copied->cend(), [&](const QByteArray &name) {
        return !held.contains(name) && !kept.contains(name) && !separate.contains(name);
    });
    if (!extra)
        return run;
    return runStep(setup, from, into, unfinished, Step::TopLevelDeletions, kept, separate, present,
                   shownFrom, shownInto);
}

// The folder at a relative path inside a copy's folder on the drive, made where it is missing,
// each one a real folder of the drive named with the source's own bytes: a name that is not
// text must not become its look-alike, or the next run, keeping the mount's folder by its
// bytes, would not know the copy and a mirror would delete it.
MirrorPaths::Opened copysFolderBelow(const MirrorPaths::Folder &copy, dev_t drive,
                                     const QByteArray &relative)
{
    MirrorPaths::Opened reached;
    reached.folder =
        MirrorPaths::Folder(::openat(copy.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const QByteArray &name : relative.split('/')) {
        if (name.isEmpty() || name == "." || name == "..") {
            reached.folder = {};
            reached.problem = quoted(NativePath::visible(relative)) +
                              QStringLiteral(" is not a folder inside the source");
            break;
        }
        reached = MirrorPaths::openChild(reached.folder, drive, name, true);
        if (!reached.problem.isEmpty())
            break;
    }
    return reached;
}

} // namespace

Prepared prepare(const Setup &setup)
{
    Prepared prepared;
    const QList<PresentSource> sources = presentSources(setup.sources);
    // Refused before anything is made: a backup folder that would lie inside a source must not
    // leave an empty folder there.
    if (const BackupFolder existing = openBackupFolder(setup, false, true);
        existing.problem.isEmpty()) {
        prepared.refusal = insideASource(existing.canonical, sources, existing.whole);
        if (!prepared.refusal.isEmpty())
            return prepared;
    }
    const BackupFolder backup = openBackupFolder(setup, true);
    if (!backup.problem.isEmpty()) {
        prepared.refusal =
            QStringLiteral("The backup folder can't be used: %1. Nothing was copied.")
                .arg(backup.problem);
        return prepared;
    }
    prepared.refusal = insideASource(backup.canonical, sources, true);
    if (!prepared.refusal.isEmpty())
        return prepared;

    QString error;
    const std::optional<MirrorOwners::Record> record = readRecord(backup.opened.folder, &error);
    if (!record) {
        prepared.refusal =
            QStringLiteral("The list of which folder on the drive belongs to which folder here "
                           "(%1 in the backup folder) can't be read: %2. Nothing was copied; "
                           "move that file away to start a new list.")
                .arg(quoted(QString::fromLatin1(MirrorOwners::kRecordName)), error);
        return prepared;
    }

    const QString computer = MirrorOwners::thisComputer();
    const dev_t device = backup.opened.identity.device;
    const auto isFree = [&backup, device](const QString &name) {
        return MirrorPaths::isClaimable(backup.opened.folder, device, name);
    };
    QSet<QString> taken;
    QList<MirrorOwners::Owner> added;
    for (const PresentSource &source : sources) {
        Job job{source.path, FolderMirrorPlan::nameCandidate(source.path, 0), {}, {}};
        if (MirrorPaths::liesWithin(source.canonical, backup.canonical, backup.opened.identity)) {
            job.refusal = QStringLiteral("it lies inside the backup folder on the drive");
        } else {
            bool claimed = false;
            const auto target = MirrorOwners::targetFor(source.path, source.canonical, computer,
                                                        record->owners, taken, isFree, &claimed);
            if (!target) {
                job.refusal = QStringLiteral("no free name is left for its folder on the drive");
            } else {
                job.target = *target;
                taken.insert(*target);
                if (claimed)
                    added.append({*target, source.canonical, computer, {}});
            }
        }
        prepared.jobs.append(job);
    }
    // The owners are on the drive before anything is copied: a run cut short still leaves
    // each folder it made known as its source's.
    if (!added.isEmpty()) {
        const QString failure = MirrorPaths::replaceFileIn(
            backup.opened.folder, MirrorOwners::kRecordName, MirrorOwners::kRecordDraftName,
            MirrorOwners::serialize(*record, added));
        if (!failure.isEmpty()) {
            prepared.jobs.clear();
            prepared.refusal =
                QStringLiteral("Couldn't write to the backup folder on the drive (%1). Nothing "
                               "was copied.")
                    .arg(failure);
        }
    }
    return prepared;
}

Result copy(const Setup &setup, const Job &job, bool mirror)
{
    if (!job.refusal.isEmpty())
        return refused(job.refusal);
    const BackupFolder backup = openBackupFolder(setup, false);
    if (!backup.problem.isEmpty())
        return refused(QStringLiteral("the backup folder can't be used: ") + backup.problem);
    const QList<PresentSource> sources = presentSources(setup.sources);
    const auto self = std::find_if(sources.begin(), sources.end(),
                                   [&job](const PresentSource &s) { return s.path == job.source; });
    if (self == sources.end())
        return refused(QStringLiteral("it is no longer there"));
    // Held from here on: the checks below and rsync itself see this very folder, whatever its
    // path leads to later (an unmounted drive's empty mount point, a link put in its place).
    int error = 0;
    const MirrorPaths::Folder source =
        MirrorPaths::holdFolder(self->canonical, self->identity, &error);
    if (!source.isOpen())
        return refused(
            error == ENOTDIR ? QStringLiteral("it is not a folder")
            : error == ESTALE || error == ELOOP || error == ENOENT
                ? QStringLiteral("it changed while it was being checked")
                : QStringLiteral("it can't be opened (%1)").arg(MirrorPaths::errorText(error)));
    if (MirrorPaths::liesWithin(backup.canonical, self->canonical, self->identity))
        return refused(QStringLiteral("the backup folder lies inside it"));
    if (const auto mount = MirrorPaths::mountShowing(self->canonical, backup.canonical, true))
        return refused(QStringLiteral("the backup folder lies inside it, through the mount at %1")
                           .arg(quoted(NativePath::visible(*mount))));
    if (MirrorPaths::liesWithin(self->canonical, backup.canonical, backup.opened.identity))
        return refused(QStringLiteral("it lies inside the backup folder on the drive"));

    const MirrorPaths::Opened target = MirrorPaths::openChild(
        backup.opened.folder, backup.opened.identity.device, job.target, true);
    if (!target.problem.isEmpty())
        return refused(target.problem);
    const QByteArray targetPath = backup.canonical + '/' + QFile::encodeName(job.target);
    if (MirrorPaths::identityOf(targetPath) != target.identity)
        return refused(
            QStringLiteral("its folder on the drive changed while it was being checked"));
    for (const PresentSource &other : sources) {
        if (MirrorPaths::liesWithin(other.canonical, targetPath, target.identity))
            return refused(
                QStringLiteral("its folder on the drive, %1, holds %2, which is also backed up")
                    .arg(quoted(job.target), quoted(other.path)));
        if (MirrorPaths::liesWithin(targetPath, other.canonical, other.identity))
            return refused(
                QStringLiteral("its folder on the drive, %1, lies inside %2, which is also backed "
                               "up")
                    .arg(quoted(job.target), quoted(other.path)));
    }
    // rsync --delete would go on into a file system mounted inside the folder.
    const QList<QByteArray> mounts = MirrorPaths::mountPointsNow();
    for (const QByteArray &mount : mounts) {
        if (FolderMirrorPlan::isInside(mount, targetPath))
            return refused(QStringLiteral("another file system is mounted at %1, inside its "
                                          "folder on the drive")
                               .arg(quoted(NativePath::visible(mount))));
    }

    // The file systems mounted inside the source, and whether the source is one itself, are
    // noted on the drive before anything is copied, so that a later run, when one is not
    // mounted, still knows its copy is to be kept.
    QString recordError;
    const std::optional<MirrorOwners::Record> record =
        readRecord(backup.opened.folder, &recordError);
    if (!record)
        return refused(QStringLiteral("the list of which folder on the drive belongs to which "
                                      "folder here can't be read: ") +
                       recordError);
    const QString computer = MirrorOwners::thisComputer();
    const auto recorded = MirrorOwners::mountsOf(*record, job.target, self->canonical, computer);
    if (!recorded)
        return refused(QStringLiteral("it changed while it was being checked"));
    const bool sourceWasMount =
        MirrorOwners::sourceWasMount(*record, job.target, self->canonical, computer);
    const qsizetype slash = self->canonical.lastIndexOf('/');
    const bool sourceMounted = mountedNow(
        source, self->canonical,
        MirrorPaths::identityOf(slash <= 0 ? QByteArray("/") : self->canonical.left(slash)));
    // A card or share at the source's own path that is not mounted now: its bare folder is not
    // what was copied, whatever it holds, and nothing of the copy is touched.
    if (sourceWasMount && !sourceMounted) {
        Result kept;
        kept.outcome = Outcome::Copied;
        kept.keptMounts = {{FolderMirrorPlan::shownInside(job.name), KeptMount::Why::NotMounted}};
        return kept;
    }
    const MountPlan inside =
        planMounts(source, self->canonical, *recorded, job.name, target.folder);
    QList<QByteArray> before = *recorded;
    std::sort(before.begin(), before.end());
    if (inside.record != before || sourceMounted != sourceWasMount) {
        const QString failure = MirrorPaths::replaceFileIn(
            backup.opened.folder, MirrorOwners::kRecordName, MirrorOwners::kRecordDraftName,
            MirrorOwners::withMounts(*record, job.target, self->canonical, computer, inside.record,
                                     sourceMounted));
        if (!failure.isEmpty())
            return refused(
                QStringLiteral("the folders mounted inside it can't be noted on the drive (%1)")
                    .arg(failure));
    }

    // An empty (perhaps unmounted or emptied) source never wipes its copy on the drive; asked
    // of the folder that is held, so it is true of what rsync reads.
    const bool empty = MirrorPaths::holdsNothingToCopy(source);
    const bool deletes = mirror && !empty;
    const auto driveBefore = MirrorPaths::identityOf(QFile::encodeName(setup.root));
    const QString shownTarget = setup.destination + u'/' + job.target;
    // Whatever rsync has not finished when it ends (stopped, killed) is removed with this.
    RsyncTempFolder unfinished(backup.opened.folder, backup.opened.identity.device);
    if (!unfinished.problem().isEmpty())
        return {Outcome::Failed,
                QStringLiteral("no folder for the files being copied can be made in the backup "
                               "folder on the drive: ") +
                    unfinished.problem(),
                false, true};
    RsyncRun run = runRsync(setup, source, target.folder, unfinished.folder(), deletes, inside.kept,
                            inside.copied, job.source, shownTarget);
    // The held source holds nothing now though it held something when it was checked: it was
    // removed or emptied since, as its held folder tells, and nothing of its copy was deleted.
    const bool removed = !empty && run.sawNothing && MirrorPaths::isRemoved(source);
    const bool emptied = run.sawNothing && !removed && MirrorPaths::holdsNothingToCopy(source);
    QList<KeptMount> keptMounts = inside.shown;
    QString notDeleted = run.notDeleted;
    // Each file system mounted inside that shows something is copied on its own into the same
    // place of the copy, rsync staying on it in turn.
    for (const QByteArray &path : inside.copied) {
        if (!run.launchError.isEmpty() || run.status != 0 || removed || emptied)
            break;
        const QString shownName = FolderMirrorPlan::shownInside(job.name, path);
        std::optional<MirrorPaths::Identity> holder;
        const MirrorPaths::Folder from = MirrorPaths::openHeldBelow(source, path, &holder);
        const bool stillMounted = mountedNow(from, self->canonical + '/' + path, holder);
        if (!stillMounted || MirrorPaths::holdsNothingToCopy(from)) {
            keptMounts.append(
                {shownName, stillMounted ? KeptMount::Why::Empty : KeptMount::Why::NotMounted});
            continue;
        }
        const MirrorPaths::Opened into =
            copysFolderBelow(target.folder, target.identity.device, path);
        if (!into.problem.isEmpty())
            return {Outcome::Failed,
                    QStringLiteral("the copy of %1 can't be made on the drive: %2")
                        .arg(quoted(shownName), into.problem),
                    false, false};
        const QString below = u'/' + NativePath::visible(path);
        run = runRsync(setup, from, into.folder, unfinished.folder(), mirror,
                       pathsInside(inside.kept, path), pathsInside(inside.copied, path),
                       job.source + below, shownTarget + below);
        if (notDeleted.isEmpty())
            notDeleted = run.notDeleted;
    }
    if (!run.launchError.isEmpty())
        return {Outcome::Failed, QStringLiteral("rsync could not start (%1)").arg(run.launchError),
                false, false};
    const int status = run.status;

    // The copy went into the folder that was checked; if that is no longer the one its name
    // leads to, the copy is not where it belongs.
    switch (
        placeAfterCopy(setup, job.target, backup.opened.identity, target.identity, driveBefore)) {
    case Place::FolderChanged:
        return {Outcome::Failed,
                QStringLiteral("its folder on the drive was moved or replaced while it was being "
                               "copied; the copy went into the folder that was checked"),
                false, false};
    case Place::BackupFolderChanged:
        return {Outcome::Failed,
                QStringLiteral("the backup folder on the drive was moved or replaced while it "
                               "was being copied; the copy went into the folder that was "
                               "checked"),
                false, false};
    case Place::Kept:
    case Place::Unknown:
        break;
    }
    if (status != 0) {
        const bool fromSource = run.report.fromSource(status);
        return {Outcome::Failed, shownPart(run.report.reason(status), kReasonLimit), false,
                !fromSource};
    }
    // A file system mounted inside the source while it was copied: rsync did not go into one of
    // its own (that folder's copy is as it was), but one that shows the same file system again
    // (another folder bound there) it can't tell from a folder, and a mirror may have changed
    // that folder's copy.
    for (const QByteArray &path : MirrorPaths::mountsInside(self->canonical)) {
        if (inside.seen.contains(path))
            continue;
        const MirrorPaths::Folder there = MirrorPaths::openHeldBelow(source, path);
        const auto seen = there.isOpen() ? MirrorPaths::identityOf(there.fd()) : std::nullopt;
        const QString shownName = FolderMirrorPlan::shownInside(job.name, path);
        if (deletes && seen && seen->device == self->identity.device)
            return {Outcome::Failed,
                    QStringLiteral("another folder was mounted at %1 while it was being copied, "
                                   "so the copy of that folder may hold what was mounted there; "
                                   "back up again to copy it as it is")
                        .arg(quoted(shownName)),
                    false, false};
        keptMounts.append({shownName, KeptMount::Why::MountedMeanwhile});
    }
    const auto now = MirrorPaths::canonical(QFile::encodeName(job.source));
    Result copied;
    copied.outcome = Outcome::Copied;
    copied.keptEmpty = mirror && (empty || emptied);
    copied.sourceRemoved = removed;
    copied.copiedWithoutDeleting = notDeleted;
    copied.sourceReplaced = !now || MirrorPaths::identityOf(*now) != self->identity;
    if (deletes)
        copied.keptMounts = keptMounts;
    return copied;
}

} // namespace FolderMirrorRun
