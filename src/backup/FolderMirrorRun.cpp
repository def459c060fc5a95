#include "FolderMirrorRun.h"

#include "FolderMirrorPlan.h"
#include "MirrorOwners.h"
#include "MirrorPaths.h"

#include "LaunchError.h"
#include "Shell.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMirrorRun, "korvane.backup.mirror")

namespace FolderMirrorRun {

namespace {

using MirrorPaths::Identity;

const QString kRsyncTool = QStringLiteral("/usr/bin/rsync");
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
};

// A listed folder that is there.
struct PresentSource
{
    QString path;
    QByteArray canonical;
    Identity identity;
};

BackupFolder openBackupFolder(const Setup &setup, bool create)
{
    BackupFolder folder;
    folder.opened = MirrorPaths::openBelow(setup.root, setup.components, create);
    if (!folder.opened.problem.isEmpty()) {
        folder.problem = folder.opened.problem;
        return folder;
    }
    const auto canonical = MirrorPaths::canonical(QFile::encodeName(setup.destination));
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

} // namespace

Prepared prepare(const Setup &setup)
{
    Prepared prepared;
    const BackupFolder backup = openBackupFolder(setup, true);
    if (!backup.problem.isEmpty()) {
        prepared.refusal =
            QStringLiteral("The backup folder can't be used: %1. Nothing was copied.")
                .arg(backup.problem);
        return prepared;
    }
    const QList<PresentSource> sources = presentSources(setup.sources);
    // With the backup inside a folder it backs up, each run would copy the last copy again,
    // and a mirror of that folder would delete in it.
    for (const PresentSource &source : sources) {
        if (MirrorPaths::liesWithin(backup.canonical, source.canonical, source.identity)) {
            prepared.refusal = QStringLiteral("The backup folder is inside \"%1\", which it backs "
                                              "up. Choose a backup folder outside the folders to "
                                              "back up.")
                                   .arg(source.path);
            return prepared;
        }
    }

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
    if (MirrorPaths::liesWithin(backup.canonical, self->canonical, self->identity))
        return refused(QStringLiteral("the backup folder lies inside it"));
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

    // An empty (perhaps unmounted or emptied) source never wipes its copy on the drive.
    const bool empty = MirrorPaths::holdsNothingToCopy(self->canonical);
    const QStringList args = FolderMirrorPlan::rsyncArguments(
        MirrorPaths::argumentPath(self->canonical, job.source),
        MirrorPaths::argumentPath(targetPath, setup.destination + u'/' + job.target),
        mirror && !empty);
    qCDebug(lcMirrorRun) << "rsync" << args;
    QString firstLine;
    try {
        const int status = runProcess(kRsyncTool, args, [&firstLine](const QString &line) {
            if (firstLine.isEmpty() && !line.trimmed().isEmpty())
                firstLine = line.trimmed().left(kReasonLimit);
        });
        if (status == 0)
            return {Outcome::Copied, {}, mirror && empty};
        return {Outcome::Failed,
                firstLine.isEmpty() ? QStringLiteral("rsync stopped with status %1").arg(status)
                                    : firstLine,
                false};
    } catch (const LaunchError &error) {
        return {Outcome::Failed, QStringLiteral("rsync could not start (%1)").arg(error.message()),
                false};
    }
}

} // namespace FolderMirrorRun
