#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class ProcessControl;

// The blocking steps of one mirror run, for worker threads: preparing the backup folder and
// the copies' folders, then each copy with its checks made again right before rsync starts.
// rsync --delete removes whatever its target holds that its source does not, so a copy only
// ever goes into a real folder of the drive that belongs to its own source, and never into
// a folder that is, holds or lies inside a folder being backed up.
namespace FolderMirrorRun {

struct Setup
{
    QString destination;    // the backup folder as chosen
    QString root;           // the drive's root, or the backup folder itself on the start-up disk
    QStringList components; // the folders from root down to the backup folder
    QStringList sources;    // every listed folder, in order
    QString rsync = QStringLiteral("/usr/bin/rsync");
    // root is the drive's own mount point: a backup folder that can't be reached after a copy
    // may mean the drive went away. Elsewhere it was moved or replaced.
    bool onDrive = false;
    // Every rsync of the run runs under it: a stop ends the one running and starts no other.
    std::shared_ptr<ProcessControl> control = {};
};

struct Job
{
    QString source;  // as listed
    QString name;    // shown in the progress line
    QString target;  // the folder inside the backup folder; empty when refused
    QString refusal; // why it is not copied, decided while preparing
};

struct Prepared
{
    QString refusal; // why nothing is copied; empty when the jobs may run
    QList<Job> jobs; // the sources that exist, in order
};

enum class Outcome { Copied, Failed, Refused };

// A folder inside a source where a file system is or was mounted, whose copy was kept as it
// was because nothing could be copied from it.
struct KeptMount
{
    enum class Why {
        NotMounted,       // not mounted (any more): an empty folder, no folder, or no real folder
        Empty,            // mounted, and shows nothing
        Unreadable,       // mounted, and can't be opened (a network share whose server is gone)
        MountedMeanwhile, // mounted while the copy ran: rsync did not go into it
    };
    QString name; // the source's name and the path inside it
    Why why = Why::NotMounted;

    friend bool operator==(const KeptMount &, const KeptMount &) = default;
};

struct Result
{
    Outcome outcome = Outcome::Failed;
    QString reason; // for a failure or a refusal
    // copied without deleting: the source held nothing, or rsync found it emptied once the
    // checks were over
    bool keptEmpty = false;
    // A failure the drive may be to blame for (full, read-only, gone); false when the reason
    // lies elsewhere (the source, a folder that changed during the copy) and says so.
    bool drive = true;
    // Copied from the folder that was checked, but the source's path no longer leads there
    // (it was unmounted, moved or replaced while rsync ran).
    bool sourceReplaced = false;
    // Removed once the checks were over, before rsync read it: rsync found nothing, and
    // nothing of its copy was deleted.
    bool sourceRemoved = false;
    // Why a mirror copied the source without deleting anything from its copy (a path inside
    // it that rsync could not be told to keep); empty when it deleted as asked.
    QString copiedWithoutDeleting = {};
    // Mirror mode: mounts inside the source whose copies nothing was deleted from.
    QList<KeptMount> keptMounts = {};
};

// Refuses a backup folder inside a folder it backs up, then opens (making it where needed)
// the backup folder below the drive's root, reads the ownership record and chooses each
// source's folder, writing new owners to the record before anything is copied.
[[nodiscard]] Prepared prepare(const Setup &setup);

// Checks one job again and runs rsync for it (mirror adds --delete). rsync is handed the
// source and the copy's folder that were checked, held open, never their names again, and
// stays on the source's file system. The file systems mounted inside the source are written
// to the ownership record first, and so is whether the source is one itself; one that is
// mounted and shows something is copied by a run of its own, one that is, or was when
// recorded, and now is empty, unreadable or not mounted keeps its copy: nothing is read or
// deleted there. A source recorded as a mount point that is not mounted now is not copied.
[[nodiscard]] Result copy(const Setup &setup, const Job &job, bool mirror);

} // namespace FolderMirrorRun
