#include "MacFolderSyncModel.h"

#include "FolderMirrorPlan.h"
#include "MirrorPaths.h"
#include "MountWatcher.h"

#include "Continuation.h"
#include "HomeFolder.h"
#include "SettingsStore.h"
#include "Shell.h"
#include "StoredList.h"
#include "Volumes.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent>

#include <utility>

namespace {

const QString kSources = QStringLiteral("vxSyncSources");
const QString kDest = QStringLiteral("vxSyncDest");
const QString kAuto = QStringLiteral("vxSyncAuto");
const QString kMirror = QStringLiteral("vxSyncMirror");
const QString kLastRun = QStringLiteral("vxSyncLastRun");
// When the latest run was stopped before its end (by Stop, or by the app's quit); gone once a
// later run goes to its end. Its copies on the drive then hold only part of what was asked.
const QString kStoppedAt = QStringLiteral("vxSyncStoppedAt");
// When the run going now began; gone at its end, however it ends. Found at a start, it is a
// run the app never saw end (killed, the computer off): stopped partway.
const QString kRunningSince = QStringLiteral("vxSyncRunningSince");

QStringList defaultSources()
{
    const QString home = homeFolder();
    return {home + QStringLiteral("/Documents"), home + QStringLiteral("/Desktop"),
            home + QStringLiteral("/Downloads")};
}

// "in 3 hours", "2 days ago": the relative part of the last-run line, in whole units.
QString relativeTime(const QDateTime &when, const QDateTime &now)
{
    const qint64 seconds = when.secsTo(now);
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    struct Unit
    {
        qint64 seconds;
        const char *one;
        const char *many;
    };
    static const Unit units[] = {{365 * 86400, "year", "years"}, {30 * 86400, "month", "months"},
                                 {7 * 86400, "week", "weeks"},   {86400, "day", "days"},
                                 {3600, "hour", "hours"},        {60, "minute", "minutes"},
                                 {1, "second", "seconds"}};
    if (magnitude < 1)
        return QStringLiteral("now");
    for (const Unit &unit : units) {
        if (magnitude < unit.seconds)
            continue;
        const qint64 count = magnitude / unit.seconds;
        const QString text =
            QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? unit.one : unit.many);
        return seconds < 0 ? QStringLiteral("in ") + text : text + QStringLiteral(" ago");
    }
    return QStringLiteral("now");
}

} // namespace

MacFolderSyncModel::MacFolderSyncModel(QObject *parent)
    : MacFolderSyncModel(volumeMountRoots(), parent)
{
}

MacFolderSyncModel::MacFolderSyncModel(const QStringList &mountRoots, QObject *parent)
    : QObject(parent), m_mountRoots(mountRoots)
{
    load();
    refreshMounted();
}

void MacFolderSyncModel::load()
{
    const QVariant stored = SettingsStore::value(kSources);
    const QStringList sources = storedTextList(stored).value_or(QStringList());
    m_sources = !sources.isEmpty() ? sources : defaultSources();

    const QVariant dest = SettingsStore::value(kDest);
    if (dest.isValid() && dest.typeId() == QMetaType::QString)
        m_destination = dest.toString();
    m_autoOnConnect = SettingsStore::value(kAuto, false).toBool();
    m_mirror = SettingsStore::value(kMirror, false).toBool();
    const QVariant last = SettingsStore::value(kLastRun);
    setLastRun(last.typeId() == QMetaType::QDateTime && last.toDateTime().isValid()
                   ? std::optional<QDateTime>(last.toDateTime())
                   : std::nullopt);
    const QVariant stopped = SettingsStore::value(kStoppedAt);
    setStoppedAt(stopped.typeId() == QMetaType::QDateTime && stopped.toDateTime().isValid()
                     ? std::optional<QDateTime>(stopped.toDateTime())
                     : std::nullopt);
    const QVariant unended = SettingsStore::value(kRunningSince);
    if (unended.isValid()) {
        SettingsStore::remove(kRunningSince);
        setStoppedAt(unended.typeId() == QMetaType::QDateTime && unended.toDateTime().isValid()
                         ? unended.toDateTime()
                         : QDateTime::currentDateTime());
    }
}

void MacFolderSyncModel::setSources(const QStringList &sources)
{
    const bool changed = sources != m_sources;
    m_sources = sources;
    saveSources();
    if (changed)
        emit sourcesChanged();
}

void MacFolderSyncModel::saveSources()
{
    SettingsStore::setValue(kSources, QVariant(m_sources));
}

void MacFolderSyncModel::setDestination(const std::optional<QString> &destination)
{
    if (destination)
        SettingsStore::setValue(kDest, *destination);
    else
        SettingsStore::remove(kDest);
    if (destination == m_destination)
        return;
    m_destination = destination;
    emit destinationChanged();
    emit driveTextChanged();
}

QVariant MacFolderSyncModel::destinationValue() const
{
    return m_destination ? QVariant(*m_destination) : QVariant();
}

void MacFolderSyncModel::setDestinationValue(const QVariant &value)
{
    setDestination(value.isValid() && !value.isNull() ? std::optional<QString>(value.toString())
                                                      : std::nullopt);
}

void MacFolderSyncModel::setAutoOnConnect(bool on)
{
    SettingsStore::setValue(kAuto, on);
    if (on == m_autoOnConnect)
        return;
    m_autoOnConnect = on;
    emit autoOnConnectChanged();
}

void MacFolderSyncModel::setMirror(bool on)
{
    SettingsStore::setValue(kMirror, on);
    if (on == m_mirror)
        return;
    m_mirror = on;
    emit mirrorChanged();
}

void MacFolderSyncModel::setLastRun(const std::optional<QDateTime> &when)
{
    if (when)
        SettingsStore::setValue(kLastRun, *when);
    else
        SettingsStore::remove(kLastRun);
    if (when == m_lastRun)
        return;
    m_lastRun = when;
    emit lastRunChanged();
}

void MacFolderSyncModel::setStoppedAt(const std::optional<QDateTime> &when)
{
    if (when)
        SettingsStore::setValue(kStoppedAt, *when);
    else
        SettingsStore::remove(kStoppedAt);
    if (when == m_stoppedAt)
        return;
    m_stoppedAt = when;
    emit lastRunChanged();
}

QVariant MacFolderSyncModel::lastRunValue() const
{
    return m_lastRun ? QVariant(*m_lastRun) : QVariant();
}

QString MacFolderSyncModel::lastRunText() const
{
    const QDateTime now = QDateTime::currentDateTime();
    QString text = m_lastRun ? QStringLiteral("Last backup ") + relativeTime(*m_lastRun, now) + u'.'
                             : QStringLiteral("Never backed up yet.");
    // The copies on the drive hold only part of what that run was to copy.
    if (m_stoppedAt) {
        const QString when = relativeTime(*m_stoppedAt, now);
        text += QStringLiteral(" The last run was stopped partway ") +
                (when == QStringLiteral("now") ? QStringLiteral("just now") : when) + u'.';
    }
    return text;
}

void MacFolderSyncModel::setSyncing(bool syncing)
{
    if (syncing == m_isSyncing)
        return;
    m_isSyncing = syncing;
    emit isSyncingChanged();
}

void MacFolderSyncModel::setProgress(const QString &text)
{
    if (text == m_progress)
        return;
    m_progress = text;
    emit progressChanged();
}

void MacFolderSyncModel::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged();
}

void MacFolderSyncModel::setDestMounted(bool mounted)
{
    if (mounted == m_destMounted)
        return;
    m_destMounted = mounted;
    emit destMountedChanged();
    emit driveTextChanged();
}

QString MacFolderSyncModel::driveText() const
{
    if (!m_destination)
        return QStringLiteral("No drive chosen");
    return m_destMounted ? QStringLiteral("Drive connected")
                         : QStringLiteral("Drive not connected");
}

QUrl MacFolderSyncModel::drivesFolder() const
{
    // The first mount root that exists; a folder that isn't there would open the chooser
    // somewhere arbitrary.
    for (const QString &root : m_mountRoots) {
        if (QFileInfo(root).isDir())
            return QUrl::fromLocalFile(root);
    }
    return QUrl::fromLocalFile(QStringLiteral("/"));
}

bool MacFolderSyncModel::pathExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString MacFolderSyncModel::volumeRoot(const QString &path)
{
    return FolderMirrorPlan::volumeRoot(path, volumeMountRoots());
}

QStringList MacFolderSyncModel::mountRootsAsTheyAre() const
{
    // A mount root may itself be reached through a link: the resolved path lies below where it
    // leads.
    QStringList roots = m_mountRoots;
    for (const QString &root : m_mountRoots) {
        const QString resolved = MirrorPaths::resolvedFolder(root);
        if (!roots.contains(resolved))
            roots.append(resolved);
    }
    return roots;
}

QString MacFolderSyncModel::destinationAsItIs(const QString &destination) const
{
    // Resolved one folder at a time from the top, until a folder leads onto a drive: a link to
    // the mounted drive (or into it) is that drive. The folders below the drive's root stay as
    // written, for the run to check one by one (a link there is refused and named).
    const QStringList roots = mountRootsAsTheyAre();
    const QStringList parts = destination.split(u'/', Qt::SkipEmptyParts);
    if (!destination.startsWith(u'/') || parts.contains(QStringLiteral("..")))
        return destination;
    QString prefix;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        prefix += u'/' + parts.at(i);
        const QString resolved = MirrorPaths::resolvedFolder(prefix);
        if (!FolderMirrorPlan::driveRoot(resolved, roots))
            continue;
        QString whole = resolved;
        for (qsizetype j = i + 1; j < parts.size(); ++j)
            whole += u'/' + parts.at(j);
        return whole;
    }
    return MirrorPaths::resolvedFolder(destination);
}

bool MacFolderSyncModel::isDestinationThere(const QString &destination) const
{
    // Judged on what the path is: a link to the mounted drive is that drive.
    const QString resolved = destinationAsItIs(destination);
    if (const auto drive = FolderMirrorPlan::driveRoot(resolved, mountRootsAsTheyAre()))
        return isMountedVolume(*drive);
    return QFileInfo::exists(resolved);
}

void MacFolderSyncModel::refreshMounted()
{
    setDestMounted(m_destination && isDestinationThere(*m_destination));
}

void MacFolderSyncModel::startWatching()
{
    if (m_watching)
        return;
    m_watching = true;
    m_watcher = new MountWatcher(this);
    connect(m_watcher, &MountWatcher::mountsChanged, this, &MacFolderSyncModel::driveChanged);
    emit watchingChanged();
}

void MacFolderSyncModel::driveChanged()
{
    const bool was = m_destMounted;
    refreshMounted();
    if (m_destMounted && !was && m_autoOnConnect && !m_isSyncing) {
        setStatus(QStringLiteral("Backup drive connected. Syncing your folders…"));
        sync();
    }
}

void MacFolderSyncModel::addSource(const QUrl &folder)
{
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    if (path.isEmpty() || m_sources.contains(path))
        return;
    m_sources.append(path);
    saveSources();
    emit sourcesChanged();
}

void MacFolderSyncModel::removeSource(const QString &path)
{
    const qsizetype removed = m_sources.removeAll(path);
    saveSources();
    if (removed > 0)
        emit sourcesChanged();
}

void MacFolderSyncModel::chooseDestination(const QUrl &folder)
{
    if (!folder.isValid() || folder.isEmpty())
        return;
    setDestination(folder.isLocalFile() ? folder.toLocalFile() : folder.toString());
    refreshMounted();
}

void MacFolderSyncModel::setTargetFolders(const QVariantMap &folders)
{
    if (folders == m_targetFolders)
        return;
    m_targetFolders = folders;
    emit targetFoldersChanged();
}

void MacFolderSyncModel::setSourceProblems(const QVariantMap &problems)
{
    if (problems == m_sourceProblems)
        return;
    m_sourceProblems = problems;
    emit sourceProblemsChanged();
}

void MacFolderSyncModel::sync()
{
    if (!m_destination) {
        setStatus(QStringLiteral("Choose a backup folder on your drive first."));
        return;
    }
    if (m_isSyncing)
        return;
    // What the chosen path is, links on its way resolved: the drive and the folders below its
    // root are judged and checked on that.
    const QString destination = destinationAsItIs(*m_destination);
    const QStringList mountRoots = mountRootsAsTheyAre();
    refreshMounted();
    if (!m_destMounted) {
        setStatus(QStringLiteral("Plug in the backup drive first: ") +
                  FolderMirrorPlan::volumeRoot(destination, mountRoots) +
                  QStringLiteral(" isn't mounted."));
        return;
    }
    setSyncing(true);
    SettingsStore::setValue(kRunningSince, QDateTime::currentDateTime());
    const quint64 run = ++m_run;
    m_stopAsked = false;
    m_cutOff.clear();
    m_copiedNames.clear();
    m_control = std::make_shared<ProcessControl>();
    // Where it is, as the folder and its place in the run: "Documents (1 of 3)".
    const auto reached = [this] {
        QString where = m_progress;
        if (where.startsWith(QStringLiteral("Backing up ")))
            where.remove(0, int(qstrlen("Backing up ")));
        return where;
    };
    m_work = RunningWork::begin({QStringLiteral("A folder backup"), reached, [this] { stopSync(); },
                                 [this](const QString &why) {
                                     if (m_control)
                                         m_control->terminate();
                                     ++m_run;
                                     finishRun(QStringLiteral("The backup stopped: ") + why +
                                                   QStringLiteral(". What was copied before "
                                                                  "stays on the drive."),
                                               true);
                                 }});
    m_jobs.clear();
    m_keptEmpty.clear();
    m_removed.clear();
    m_notMounted.clear();
    m_unreadableMounts.clear();
    m_mountedMeanwhile.clear();
    m_emptyThenChanged.clear();
    m_replaced.clear();
    m_failures.clear();
    m_notDeleted.clear();
    m_notBackedUp.clear();
    m_next = 0;
    m_ok = 0;
    m_failed = 0;
    m_driveFailed = 0;
    setSourceProblems({});

    // On a drive, the folders below its root are checked one by one; on the start-up disk
    // the backup folder itself is the root (it exists: the mounted test said so).
    m_setup = FolderMirrorRun::Setup{destination, destination, {}, m_sources, m_rsync};
    m_setup.control = m_control;
    if (const auto drive = FolderMirrorPlan::driveRoot(destination, mountRoots)) {
        const auto components = FolderMirrorPlan::componentsBelow(destination, *drive);
        if (!components) {
            finishRun(QStringLiteral("The backup folder can't be used: its path climbs out of "
                                     "the drive. Nothing was copied."));
            return;
        }
        m_setup.root = *drive;
        m_setup.components = *components;
        m_setup.onDrive = true;
    }
    QPointer<MacFolderSyncModel> self(this);
    Continuation::after(QtConcurrent::run([setup = m_setup] {
        return FolderMirrorRun::prepare(setup);
    })).then(this, [self, run](const FolderMirrorRun::Prepared &prepared) {
        if (self && self->m_run == run)
            self->startJobs(prepared);
    });
}

void MacFolderSyncModel::stopSync()
{
    if (!m_isSyncing || m_stopAsked)
        return;
    // The copy under way ends where it is (rsync leaves no half-written file behind), and no
    // other folder is started; the run then says what was copied.
    m_stopAsked = true;
    if (m_control)
        m_control->terminate();
    setProgress(QStringLiteral("Stopping…"));
}

void MacFolderSyncModel::startJobs(const FolderMirrorRun::Prepared &prepared)
{
    if (!prepared.refusal.isEmpty()) {
        finishRun(prepared.refusal);
        return;
    }
    m_jobs = prepared.jobs;
    QVariantMap targets = m_targetFolders;
    for (const FolderMirrorRun::Job &job : std::as_const(m_jobs)) {
        if (!job.target.isEmpty())
            targets.insert(job.source, job.target);
    }
    setTargetFolders(targets);
    runNext();
}

void MacFolderSyncModel::runNext()
{
    if (m_next >= m_jobs.size() || m_stopAsked) {
        finishRun();
        return;
    }
    const FolderMirrorRun::Job job = m_jobs.at(m_next);
    ++m_next;
    setProgress(
        QStringLiteral("Backing up %1 (%2 of %3)…").arg(job.name).arg(m_next).arg(m_jobs.size()));
    // The switch is read again for every folder.
    const bool mirror = m_mirror;
    QPointer<MacFolderSyncModel> self(this);
    const quint64 run = m_run;
    Continuation::after(QtConcurrent::run(processPool(), [setup = m_setup, job, mirror] {
        return FolderMirrorRun::copy(setup, job, mirror);
    })).then(this, [self, job, run](const FolderMirrorRun::Result &result) {
        if (!self || self->m_run != run)
            return;
        // A copy the stop cut short is neither copied nor failed: it is where the stop found it.
        if (self->m_stopAsked && result.outcome != FolderMirrorRun::Outcome::Copied)
            self->m_cutOff = job.name;
        else
            self->noteResult(job, result);
        self->runNext();
    });
}

void MacFolderSyncModel::noteResult(const FolderMirrorRun::Job &job,
                                    const FolderMirrorRun::Result &result)
{
    QVariantMap problems = m_sourceProblems;
    switch (result.outcome) {
    case FolderMirrorRun::Outcome::Copied:
        ++m_ok;
        m_copiedNames.append(job.name);
        // Empty when the copy began and something else there by its end: the copy kept what
        // it held, and holds nothing of what came since.
        if (result.sourceRemoved)
            m_removed.append(job.name);
        else if (result.keptEmpty && result.sourceReplaced)
            m_emptyThenChanged.append(job.name);
        else if (result.keptEmpty)
            m_keptEmpty.append(job.name);
        else if (result.sourceReplaced)
            m_replaced.append(job.name);
        if (!result.copiedWithoutDeleting.isEmpty())
            m_notDeleted.append(QStringLiteral("%1 was copied without deleting anything from its "
                                               "copy on the drive: %2.")
                                    .arg(job.name, result.copiedWithoutDeleting));
        for (const FolderMirrorRun::KeptMount &mount : result.keptMounts) {
            switch (mount.why) {
            case FolderMirrorRun::KeptMount::Why::NotMounted:
                m_notMounted.append(mount.name);
                break;
            case FolderMirrorRun::KeptMount::Why::Empty:
                m_keptEmpty.append(mount.name);
                break;
            case FolderMirrorRun::KeptMount::Why::Unreadable:
                m_unreadableMounts.append(mount.name);
                break;
            case FolderMirrorRun::KeptMount::Why::MountedMeanwhile:
                m_mountedMeanwhile.append(mount.name);
                break;
            }
        }
        break;
    case FolderMirrorRun::Outcome::Failed:
        ++m_failed;
        if (result.drive)
            ++m_driveFailed;
        else
            m_failures.append(
                QStringLiteral("The copy of %1 failed: %2.").arg(job.name, result.reason));
        problems.insert(job.source, QStringLiteral("The copy failed: ") + result.reason);
        break;
    case FolderMirrorRun::Outcome::Refused:
        m_notBackedUp.append(
            QStringLiteral("%1 was not backed up: %2.").arg(job.name, result.reason));
        problems.insert(job.source, QStringLiteral("Not backed up: ") + result.reason + u'.');
        break;
    }
    setSourceProblems(problems);
}

QString MacFolderSyncModel::stoppedText() const
{
    // What the stop left on the drive, folder by folder, in run order.
    QStringList notStarted;
    for (qsizetype i = m_next; i < m_jobs.size(); ++i)
        notStarted.append(m_jobs.at(i).name);
    QString text = QStringLiteral("Backup stopped.");
    text += m_copiedNames.isEmpty()
                ? QStringLiteral(" No folder was copied in full.")
                : u' ' + m_copiedNames.join(QStringLiteral(", ")) +
                      (m_copiedNames.size() == 1 ? QStringLiteral(" was copied.")
                                                 : QStringLiteral(" were copied."));
    if (!m_cutOff.isEmpty())
        text += u' ' + m_cutOff +
                QStringLiteral(" was stopped partway: its copy on the drive holds what was "
                               "copied before the stop.");
    if (!notStarted.isEmpty())
        text += u' ' + notStarted.join(QStringLiteral(", ")) +
                (notStarted.size() == 1 ? QStringLiteral(" was not started.")
                                        : QStringLiteral(" were not started."));
    return text;
}

void MacFolderSyncModel::finishRun(const QString &refusal, bool cutOff)
{
    // Kept for the next start: a run stopped before its end (by Stop, by the quit, or cut off
    // by the app's end) left copies that hold only part of what it was to copy; a later run
    // that goes to its end makes that no longer so.
    SettingsStore::remove(kRunningSince);
    if (m_stopAsked || cutOff)
        setStoppedAt(QDateTime::currentDateTime());
    else if (refusal.isEmpty())
        setStoppedAt(std::nullopt);
    // Only a run that copied something, each folder it was given, counts as a backup: a
    // source removed as its copy began had nothing copied, and a stopped run is no backup.
    if (refusal.isEmpty() && !m_stopAsked && m_failed == 0 && m_notBackedUp.isEmpty() &&
        m_removed.isEmpty() && m_ok > 0)
        setLastRun(QDateTime::currentDateTime());
    setSyncing(false);
    setProgress(QString());
    QString status = refusal;
    if (refusal.isEmpty() && m_stopAsked) {
        status = stoppedText();
    } else if (refusal.isEmpty()) {
        status = FolderMirrorPlan::summary(m_ok, m_failed, m_driveFailed);
        // Each folder whose copy was not brought up to date, and why, by what was found.
        const std::pair<const QStringList *, QString> notes[] = {
            {&m_keptEmpty,
             QStringLiteral("was empty, so its copy on the drive was kept as it was.")},
            {&m_notMounted,
             QStringLiteral("was not mounted, so its copy on the drive was kept as it was.")},
            {&m_unreadableMounts,
             QStringLiteral("could not be read, so its copy on the drive was kept as it was.")},
            {&m_mountedMeanwhile,
             QStringLiteral("was mounted while it was being copied, so its copy on the drive was "
                            "kept as it was.")},
            {&m_emptyThenChanged,
             QStringLiteral("was empty when its copy began, so its copy on the drive was kept as "
                            "it was; it was mounted, moved or replaced since, so back up again "
                            "to copy what it holds now.")},
            {&m_removed,
             QStringLiteral("was removed as its copy began, so its copy on the drive was kept "
                            "as it was.")},
            {&m_replaced,
             QStringLiteral("was unmounted, moved or replaced while it was being copied; its copy "
                            "holds it as it was when the copy began.")},
        };
        for (const auto &[names, text] : notes) {
            if (!names->isEmpty())
                status += u' ' + names->join(QStringLiteral(", ")) + u' ' + text;
        }
        for (const QString &line : std::as_const(m_notDeleted))
            status += u' ' + line;
        for (const QString &line : std::as_const(m_failures))
            status += u' ' + line;
        for (const QString &line : std::as_const(m_notBackedUp))
            status += u' ' + line;
    }
    m_jobs.clear();
    m_control.reset();
    setStatus(status);
    m_work.end();
    emit syncFinished();
}
