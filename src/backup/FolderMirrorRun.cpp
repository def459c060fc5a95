#include "FolderMirrorRun.h"

#include "FolderMirrorPlan.h"
#include "MirrorOwners.h"
#include "MirrorPaths.h"

#include "LaunchError.h"
#include "Shell.h"
#include "VisibleText.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>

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
    const QList<QByteArray> mounts = FolderMirrorPlan::mountPoints(MirrorPaths::mountTable());
    for (const QByteArray &mount : mounts) {
        if (mount != *root && FolderMirrorPlan::isInside(mount, *root) &&
            FolderMirrorPlan::isInside(*canonical, mount)) {
            folder.problem = quoted(QFile::decodeName(mount)) +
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
                       .arg(source.path, quoted(QFile::decodeName(*mount))) +
                   advice;
    }
    return {};
}

enum class Place { Kept, Changed, Unknown };

// Whether the copy's folder is still where it belongs: the backup folder's path leads to the
// folder held through the copy, and the copy's name inside it to the folder rsync wrote into.
// Unknown when the backup folder can't be opened at all (the drive went away).
Place placeAfterCopy(const Setup &setup, const QString &name, const Identity &backupFolder,
                     const Identity &target)
{
    const BackupFolder again = openBackupFolder(setup, false);
    if (!again.problem.isEmpty())
        return again.opened.error == ENOENT || again.opened.error == EIO ||
                       again.opened.error == ENODEV
                   ? Place::Unknown
                   : Place::Changed;
    if (again.opened.identity != backupFolder)
        return Place::Changed;
    const MirrorPaths::Opened child =
        MirrorPaths::openChild(again.opened.folder, backupFolder.device, name, false);
    return child.problem.isEmpty() && child.identity == target ? Place::Kept : Place::Changed;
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

    bool absent = false;
    QString error;
    const auto bytes = MirrorPaths::readFileIn(backup.opened.folder, MirrorOwners::kRecordName,
                                               MirrorOwners::kRecordLimit, &absent, &error);
    std::optional<MirrorOwners::Record> record =
        absent ? std::optional<MirrorOwners::Record>(MirrorOwners::Record{}) : std::nullopt;
    if (bytes && !absent)
        record = MirrorOwners::parse(*bytes, &error);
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
                    added.append({*target, source.canonical, computer});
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
                           .arg(quoted(QFile::decodeName(*mount))));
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
    const QList<QByteArray> mounts = FolderMirrorPlan::mountPoints(MirrorPaths::mountTable());
    for (const QByteArray &mount : mounts) {
        if (FolderMirrorPlan::isInside(mount, targetPath))
            return refused(QStringLiteral("another file system is mounted at %1, inside its "
                                          "folder on the drive")
                               .arg(quoted(QFile::decodeName(mount))));
    }

    // An empty (perhaps unmounted or emptied) source never wipes its copy on the drive; asked
    // of the folder that is held, so it is true of what rsync reads.
    const bool empty = MirrorPaths::holdsNothingToCopy(source);
    const QString sourceArgument = MirrorPaths::descriptorPath(source);
    const QString targetArgument = MirrorPaths::descriptorPath(target.folder);
    const QStringList args =
        FolderMirrorPlan::rsyncArguments(sourceArgument, targetArgument, mirror && !empty);
    qCDebug(lcMirrorRun) << "rsync" << args << "for" << job.source;
    ProcessOptions options;
    options.inheritedDescriptors = {source.fd(), target.folder.fd()};
    // rsync names the folders as it was handed them; the user knows them by their paths.
    const QList<std::pair<QString, QString>> names{
        {sourceArgument, job.source}, {targetArgument, setup.destination + u'/' + job.target}};
    FolderMirrorPlan::RsyncReport report;
    int status = -1;
    try {
        status = runProcess(
            setup.rsync, args,
            [&report, &names](const QString &line) {
                report.add(FolderMirrorPlan::withNames(line, names));
            },
            options);
    } catch (const LaunchError &error) {
        return {Outcome::Failed, QStringLiteral("rsync could not start (%1)").arg(error.message()),
                false, false};
    }

    // The copy went into the folder that was checked; if that is no longer the one its name
    // leads to, the copy is not where it belongs.
    if (placeAfterCopy(setup, job.target, backup.opened.identity, target.identity) ==
        Place::Changed)
        return {Outcome::Failed,
                QStringLiteral("its folder on the drive was moved or replaced while it was being "
                               "copied; the copy went into the folder that was checked"),
                false, false};
    if (status != 0) {
        const bool fromSource = report.fromSource(status);
        return {Outcome::Failed, shownPart(report.reason(status), kReasonLimit), false,
                !fromSource};
    }
    const auto now = MirrorPaths::canonical(QFile::encodeName(job.source));
    const bool replaced = !now || MirrorPaths::identityOf(*now) != self->identity;
    return {Outcome::Copied, {}, mirror && empty, true, replaced};
}

} // namespace FolderMirrorRun
