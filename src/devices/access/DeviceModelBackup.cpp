// The full backup run: destination, launch under the sleep blocker, streamed progress, the
// one-second ticker and the stall flag.

#include "DeviceModel.h"

#include "ArchiveFolder.h"
#include "BackupEnd.h"
#include "BackupLaunch.h"
#include "BackupProgress.h"
#include "BackupRunState.h"
#include "Continuation.h"
#include "DeviceNames.h"
#include "DeviceTools.h"
#include "LaunchError.h"
#include "Shell.h"
#include "SleepBlocker.h"
#include "Volumes.h"
#include "WorkPool.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QTimer>
#include <QtConcurrent>
#include <QFuture>

Q_LOGGING_CATEGORY(lcBackup, "korvane.devices.backup")

namespace {

// Lines applied per turn of the event loop, so the GUI thread never stalls on a flood.
constexpr qsizetype kLineBatch = 1000;

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

double secondsSince(const QDateTime &moment)
{
    return double(moment.msecsTo(now())) / 1000.0;
}

double secondsSinceEpoch(const QDateTime &moment)
{
    return double(moment.toMSecsSinceEpoch()) / 1000.0;
}

// The line with every mention of a descriptor's path (as "/proc/<pid>/fd/<n>") put as the
// folder's own path; a longer descriptor number that merely starts the same is left alone.
QString namedAs(const QString &line, const QString &path, const QString &folder)
{
    QString out;
    qsizetype from = 0;
    for (qsizetype at = line.indexOf(path); at >= 0; at = line.indexOf(path, from)) {
        const qsizetype end = at + path.size();
        const bool whole = end >= line.size() || !line.at(end).isDigit();
        out += line.mid(from, at - from) + (whole ? folder : path);
        from = end;
    }
    return out + line.mid(from);
}

} // namespace

QFuture<void> DeviceModel::startBackup(const Device &device)
{
    // The drive is looked for on a worker: it may need to wake up.
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 []() -> std::optional<QString> {
                                                     if (!archiveDrivePresent())
                                                         return std::nullopt;
                                                     return archiveDriveRoot();
                                                 }))
        .then(this,
              [this, device](const std::optional<QString> &root) -> QFuture<void> {
                  if (!root) {
                      setStatus(QStringLiteral(
                          "Connect the Storage drive first. Archives are written there."));
                      return QtFuture::makeReadyFuture();
                  }
                  // One run at a time: a second one would take over the stop button from the
                  // first.
                  if (m_run)
                      return QtFuture::makeReadyFuture();
                  return backUpInto(
                      BackupLaunch::backupFolder(*root, device.name, DeviceNames::archiveStamp()),
                      device, false);
              })
        .unwrap();
}

QFuture<void> DeviceModel::backUpInto(const QString &dest, const Device &device, bool resume)
{
    const QString udid = device.udid;
    // The drive may need to wake up: made off the GUI thread, and only as real folders of the
    // drive (a link on the way is refused, never followed). A new backup's folder is always
    // new, and the folder the tool writes into (named by the phone) is made in it by the app,
    // before the tool starts: a link left there would send the whole backup elsewhere.
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [dest, udid, resume] {
                                     const QString root = archiveDriveRoot();
                                     ArchiveFolder::Held held =
                                         resume ? ArchiveFolder::holdExisting(root, dest)
                                                : ArchiveFolder::makeFresh(root, dest);
                                     if (held.problem.isEmpty())
                                         held.problem = ArchiveFolder::prepareInside(*held.folder,
                                                                                     udid, resume);
                                     return held;
                                 }))
        .then(this,
              [this, device, resume](const ArchiveFolder::Held &held) {
                  if (!held.problem.isEmpty()) {
                      setStatus(QStringLiteral("Can't back up to the Storage drive: %1. Nothing "
                                               "was written.")
                                    .arg(held.problem));
                      return QtFuture::makeReadyFuture();
                  }
                  if (!resume) {
                      setLastDest(held.path);
                      setLastDevice(device);
                  }
                  return runBackup(held.path, held.folder, device, resume);
              })
        .unwrap();
}

QFuture<void> DeviceModel::runBackup(const QString &dest,
                                     const std::shared_ptr<FolderBelow::Folder> &held,
                                     const Device &device, bool resume)
{
    auto run = std::make_shared<BackupRun>();
    run->dest = dest;
    run->held = held;
    run->heldPath = ArchiveFolder::heldPath(*held);
    run->device = device;
    run->resume = resume;
    run->done.start();
    // Whatever ran before is superseded: its end no longer writes anything here.
    m_run = run;
    m_backupSucceeded.reset();

    setWorking(true);
    setBackingUp(true);
    setLog({});
    setBackupPercent(std::nullopt);
    setStalled(false);
    setEtaText({});
    m_etaLast.reset();
    m_etaPreviousAt.reset();
    setBackupDetail(resume ? QStringLiteral("Resuming: reconnecting…")
                           : QStringLiteral("Starting…"));
    const QDateTime start = now();
    setBackupStart(start);
    setLastOutputAt(start);
    startBackupTicker();

    if (!resume) {
        setStatus(QStringLiteral("Backing up ") + device.name +
                  QStringLiteral(". Keep the phone unlocked and awake."));
        launchBackup(run);
        return run->done.future();
    }
    setStatus(QStringLiteral("Resuming backup of ") + device.name +
              QStringLiteral(". Keep the phone unlocked."));
    setBackupDetail(QStringLiteral("Reconnecting to the device…"));
    setStalled(false);
    reconnectThenLaunch(run);
    return run->done.future();
}

void DeviceModel::reconnectThenLaunch(const std::shared_ptr<BackupRun> &run)
{
    // The pairing check wakes the connection; its answer is not needed.
    Continuation::after(DeviceTools::runAsync(tool(QStringLiteral("idevicepair")),
                                              DeviceTools::pairArguments(
                                                  run->device.udid, QStringLiteral("validate"))))
        .then(this, [this, run](const ShellResult &) {
            QTimer::singleShot(m_timings.reconnectPauseMs, this,
                               [this, run] { launchBackup(run); });
        });
}

void DeviceModel::launchBackup(const std::shared_ptr<BackupRun> &run)
{
    if (run != m_run) {
        discardToolFolder(run);
        finishBackupRun(run);
        return;
    }
    if (run->stopRequested) {
        // Stopped between two launches: nothing runs, so it ends as a stopped run does.
        endBackupRun(run, 15);
        return;
    }
    // The phone's folder in the held one is checked right before each launch, not only when
    // the run began (a pairing check and a pause ago), and held open for the tool, which is
    // handed it through a folder of the app's own (a new backup and a resumed one alike). The
    // run keeps that folder for its retries while the phone's folder is still the one checked.
    const bool haveTool = run->tool.folder != nullptr;
    const FolderBelow::Identity checkedBefore = run->inside;
    // The backup tool is looked for there too: that reads the disk as well.
    struct Checked
    {
        QString problem;
        ArchiveFolder::ToolFolder tool;
        QString program;
    };
    Continuation::after(QtConcurrent::run(workPool(), [run, haveTool, checkedBefore,
                                                       backupTool =
                                                           tool(QStringLiteral("idevicebackup2"))] {
        Checked checked;
        checked.program = backupTool.path();
        if (!run->held)
            return checked;
        FolderBelow::Identity inside;
        ArchiveFolder::ToolFolder &tool = checked.tool;
        tool.problem = ArchiveFolder::prepareInside(*run->held, run->device.udid, true, &inside);
        if (tool.problem.isEmpty() && (!haveTool || inside != checkedBefore))
            tool = ArchiveFolder::prepareToolFolder(*run->held, run->device.udid);
        checked.problem = tool.problem;
        return checked;
    })).then(this, [this, run](const Checked &checked) {
        const ArchiveFolder::ToolFolder &tool = checked.tool;
        if (tool.folder) {
            discardToolFolder(run);
            run->tool = tool;
            run->inside = tool.identity;
            run->insideHeld = tool.inside;
        }
        if (run != m_run) {
            discardToolFolder(run);
            finishBackupRun(run);
            return;
        }
        if (!checked.problem.isEmpty()) {
            refuseBackupLaunch(run, checked.problem);
            return;
        }
        startBackupTool(run, checked.program);
    });
}

void DeviceModel::startBackupTool(const std::shared_ptr<BackupRun> &run, const QString &program)
{
    if (run->stopRequested) {
        endBackupRun(run, 15);
        return;
    }
    setBackupPercent(std::nullopt);
    const QDateTime start = now();
    setBackupStart(start);
    setLastOutputAt(start);

    const bool full = run->attempt == 0 && !run->resume;
    // A fresh backup starts at 0 %; one that goes on from an earlier launch starts wherever
    // the tool says, so its rate is measured from the first percentage it prints.
    m_etaFromStart = full;
    m_etaBase.reset();
    m_etaLast.reset();
    m_etaPreviousAt.reset();
    const SleepBlocker::Launch launch = SleepBlocker::wrapped(
        m_sleepBlocker, program,
        BackupLaunch::backupArguments(
            run->device.udid, run->tool.path.isEmpty() ? run->heldPath : run->tool.path, full),
        m_sleepBlockerProgram);

    if (!run->lines) {
        const std::shared_ptr<BackupLineRelay> relay = m_lineRelay;
        auto queue = std::make_shared<std::weak_ptr<ConsoleFeed>>();
        run->lines = std::make_shared<ConsoleFeed>([relay, queue] {
            QMutexLocker locker(&relay->lock);
            DeviceModel *model = relay->model;
            if (!model)
                return;
            QMetaObject::invokeMethod(
                model,
                [model, queue] {
                    if (const auto lines = queue->lock())
                        model->drainBackupLines(lines, kLineBatch);
                },
                Qt::QueuedConnection);
        });
        *queue = run->lines;
    }
    const std::shared_ptr<ConsoleFeed> lines = run->lines;
    // The tool names the folder as it was handed it; the user knows it by its path.
    Continuation::after(stream(launch.program, launch.arguments, {},
                               [lines, held = run->heldPath, tool = run->tool.path,
                                dest = run->dest](QString line) {
                                   if (!tool.isEmpty())
                                       line = namedAs(line, tool, dest);
                                   lines->push(namedAs(line, held, dest));
                               }))
        .then(this, [this, run](int status) { backupLaunchEnded(run, status); });
}

void DeviceModel::discardToolFolder(const std::shared_ptr<BackupRun> &run)
{
    // Two removals through folders held open, which the tool has just used: on a worker, since
    // they wait on the drive the backup has just filled; the folders go with the work.
    if (run->held && run->tool.folder)
        run->releases.append(
            QtConcurrent::run(workPool(), [held = run->held, tool = std::exchange(run->tool, {}),
                                           udid = run->device.udid]() mutable {
                ArchiveFolder::discard(*held, tool, udid);
                tool = {};
                held.reset();
            }));
    run->tool = {};
}

void DeviceModel::finishBackupRun(const std::shared_ptr<BackupRun> &run)
{
    const QList<QFuture<void>> releases = std::exchange(run->releases, {});
    if (releases.isEmpty()) {
        run->done.finish();
        return;
    }
    // Nothing of the run is left on the drive once it is done: its caller (a quit among them)
    // goes on only then. Ended by the worker, however this model fares meanwhile.
    (void)QtConcurrent::run(workPool(), [run, releases] {
        for (QFuture<void> release : releases)
            release.waitForFinished();
        run->done.finish();
    });
}

QFuture<int> DeviceModel::stream(const QString &program, const QStringList &arguments,
                                 const QMap<QString, QString> &env,
                                 std::function<void(const QString &)> onLine)
{
    return stream([program] { return program; }, arguments, env, std::move(onLine));
}

QFuture<int> DeviceModel::stream(const DeviceTools::Tool &tool, const QStringList &arguments,
                                 const QMap<QString, QString> &env,
                                 std::function<void(const QString &)> onLine)
{
    return stream([tool] { return tool.path(); }, arguments, env, std::move(onLine));
}

QFuture<int> DeviceModel::stream(const std::function<QString()> &program,
                                 const QStringList &arguments, const QMap<QString, QString> &env,
                                 std::function<void(const QString &)> onLine)
{
    ProcessOptions options;
    options.environment = env;
    // Stopping the run reaches the tool under the sleep blocker too, as every run's group does;
    // a stop asked for before the tool starts ends it as it starts.
    options.control = std::make_shared<ProcessControl>();
    setBackupProcess(options.control);
    // The program is known on the children's pool (finding a tool reads the disk).
    return Continuation::after(QtConcurrent::run(processPool(), program))
        .then(this,
              [arguments, onLine = std::move(onLine), options](const QString &path) mutable {
                  qCDebug(lcBackup) << "launch" << path << arguments;
                  return shell(path, arguments, std::move(onLine), std::move(options));
              })
        .unwrap()
        .then(this, [](QFuture<int> done) {
            try {
                return done.result();
            } catch (const LaunchError &) {
                return -1;
            }
        });
}

void DeviceModel::drainBackupLines(const std::shared_ptr<ConsoleFeed> &queue, qsizetype limit)
{
    const ConsoleFeed::Batch batch = queue->take(limit);
    // Lines of a run that has been superseded are dropped.
    if (!m_run || m_run->lines != queue)
        return;
    handleBackupLines(batch.lines, batch.dropped);
    // The rest after a turn of the event loop (a zero timer lets timers and input in first,
    // which a posted call would not).
    if (batch.more)
        QTimer::singleShot(0, this, [this, queue] { drainBackupLines(queue, kLineBatch); });
}

void DeviceModel::handleBackupLine(const QString &line)
{
    handleBackupLines({line});
}

void DeviceModel::handleBackupLines(const QStringList &lines, qint64 dropped)
{
    constexpr qsizetype kLogCap = 400;
    // Lines let go on their way (the tool printed faster than they were applied) still count.
    qint64 counter = m_lineCounter + dropped;
    std::optional<double> percent = m_backupPercent;
    bool percentSeen = false;
    QString detail = m_backupDetail;
    QStringList logged;
    bool any = dropped > 0;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        any = true;
        ++counter;
        const std::optional<double> p = BackupProgress::parsePercent(line);
        if (p) {
            // Per-file progress bars run 0 to 100 between overall figures: what is shown
            // never goes back within a launch.
            const double fraction = *p / 100.0;
            if (!percent || fraction >= *percent)
                percent = fraction;
            percentSeen = true;
        }
        if (BackupProgress::isDetailLine(line, counter, p.has_value()))
            detail = line;
        if (m_log.total() + logged.size() < kLogCap)
            logged.append(line);
        if (m_run) {
            m_run->tail.append(line);
            if (m_run->tail.size() > BackupEnd::kTailLines)
                m_run->tail.removeFirst();
        }
    }
    if (!any)
        return;
    setLastOutputAt(now());
    setStalled(false);
    setLineCounter(counter);
    if (percentSeen) {
        setBackupPercent(percent);
        const BackupProgress::ProgressPoint point{*percent, secondsSinceEpoch(now())};
        if (!m_etaBase)
            m_etaBase = point;
        // The same figure again is no progress: the quiet since the last rise goes on.
        if (!m_etaLast || point.fraction != m_etaLast->fraction) {
            m_etaPreviousAt = m_etaLast ? std::optional(m_etaLast->at) : std::nullopt;
            m_etaLast = point;
        }
        updateETA();
    }
    setBackupDetail(detail);
    if (!logged.isEmpty())
        appendLog(logged);
}

void DeviceModel::updateETA()
{
    if (!m_etaLast)
        return;
    std::optional<BackupProgress::ProgressPoint> base = m_etaBase;
    if (m_etaFromStart && m_backupStart)
        base = BackupProgress::ProgressPoint{0.0, secondsSinceEpoch(*m_backupStart)};
    setEtaText(
        BackupProgress::remainingText(base, *m_etaLast, secondsSinceEpoch(now()), m_etaPreviousAt));
}

void DeviceModel::startBackupTicker()
{
    if (!m_ticker) {
        m_ticker = new QTimer(this);
        connect(m_ticker, &QTimer::timeout, this, &DeviceModel::tickBackup);
    }
    m_ticker->start(m_timings.tickMs);
}

void DeviceModel::tickBackup()
{
    if (m_backupStart)
        setElapsedText(BackupProgress::durationText(secondsSince(*m_backupStart)));
    // The estimate goes on from the last rate between the tool's lines, until progress stops.
    if (m_isBackingUp)
        updateETA();
    if (m_lastOutputAt && secondsSince(*m_lastOutputAt) > m_timings.stallSeconds)
        setStalled(true);
}

void DeviceModel::setBackupTimings(const BackupTimings &timings)
{
    m_timings = timings;
}
