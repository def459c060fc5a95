// What happens when a backup launch ends (success, pause, failure, automatic retry), and
// resume, stop and the USB reset.

#include "DeviceModel.h"

#include "ArchiveFolder.h"
#include "BackupEnd.h"
#include "BackupLaunch.h"
#include "BackupProgress.h"
#include "BackupRunState.h"
#include "Continuation.h"
#include "DeviceTools.h"
#include "Shell.h"
#include "UsbReset.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QTimer>
#include <QFuture>
#include <QtConcurrent>

namespace {
constexpr qsizetype kEndBatch = 1000;
} // namespace

void DeviceModel::backupLaunchEnded(const std::shared_ptr<BackupRun> &run, int status)
{
    if (run != m_run) {
        // A resumed or newer run has taken over: this one's end changes nothing.
        discardToolFolder(run);
        finishBackupRun(run);
        return;
    }
    // Every line the tool printed is applied before its end is judged: the last ones
    // usually carry the error. A backlog is applied in batches, a turn of the event loop
    // apart, like the lines during the run.
    if (run->lines) {
        const ConsoleFeed::Batch batch = run->lines->take(kEndBatch);
        handleBackupLines(batch.lines, batch.dropped);
        if (batch.more) {
            QTimer::singleShot(0, this, [this, run, status] { backupLaunchEnded(run, status); });
            return;
        }
    }
    const BackupEnd::Outcome outcome = BackupEnd::outcome(status, run->tail, run->attempt);
    if (outcome != BackupEnd::Outcome::Retry || run->stopRequested) {
        endBackupRun(run, status);
        return;
    }
    ++run->attempt;
    setStatus(BackupEnd::retryText(run->attempt));
    setBackupDetail(QStringLiteral("Reconnecting to the device…"));
    setStalled(false);
    Continuation::after(DeviceTools::runAsync(tool(QStringLiteral("idevicepair")),
                                              DeviceTools::pairArguments(
                                                  run->device.udid, QStringLiteral("validate"))))
        .then(this, [this, run](const ShellResult &) {
            QTimer::singleShot(m_timings.retryPauseMs, this, [this, run] { launchBackup(run); });
        });
}

void DeviceModel::refuseBackupLaunch(const std::shared_ptr<BackupRun> &run, const QString &problem)
{
    closeBackupRun(run);
    setStatus(QStringLiteral("Can't back up to the Storage drive: %1. Nothing was written.")
                  .arg(problem));
    setWorking(false);
    finishBackupRun(run);
}

void DeviceModel::failBackupRun(const QString &why)
{
    const std::shared_ptr<BackupRun> run = m_run;
    if (run)
        run->stopRequested = true;
    if (m_backupProcess) {
        m_backupProcess->terminate();
        escalateStop(m_backupProcess, nullptr);
    }
    closeBackupRun(run);
    setStatus(QStringLiteral("The backup stopped: %1.").arg(why));
    setWorking(false);
    if (run)
        finishBackupRun(run);
}

void DeviceModel::closeBackupRun(const std::shared_ptr<BackupRun> &run)
{
    // The folder the tool was handed goes with the run; the phone's folder stays held for
    // reading what was written.
    if (run)
        discardToolFolder(run);
    if (m_ticker)
        m_ticker->stop();
    setBackupProcess(nullptr);
    setBackingUp(false);
    m_run.reset();
}

void DeviceModel::endBackupRun(const std::shared_ptr<BackupRun> &run, int status)
{
    // What the tool left to go on from, and where its folder is now, are looked at first (on
    // workers), so that the run's end shows all at once and names Resume only where it is
    // offered. The backup is in the folder that was held for the tool, wherever that is now:
    // the path it was made at may lead elsewhere by now (a link put in place of a folder on the
    // way), so it is named by where the held folder really is.
    Continuation::after(QtConcurrent::run(workPool(), [held = run->held, dest = run->dest] {
        return held ? ArchiveFolder::currentPath(*held).value_or(dest) : dest;
    })).then(this, [this, run, status](const QString &runFolder) {
        Continuation::after(lookForResume())
            .then(this, [this, run, status, runFolder](bool resumable) {
                concludeBackupRun(run, status, resumable, runFolder);
            });
    });
}

void DeviceModel::concludeBackupRun(const std::shared_ptr<BackupRun> &run, int status,
                                    bool resumable, const QString &runFolder)
{
    closeBackupRun(run);
    // The time as it is now, not as the ticker last wrote it (or the previous run did).
    if (m_backupStart)
        setElapsedText(BackupProgress::durationText(
            double(m_backupStart->msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0));
    const QString elapsed = m_elapsedText;

    // A stopped run reads as paused however the tool took the stop.
    const BackupEnd::Outcome outcome =
        run->stopRequested && status != 0
            ? BackupEnd::Outcome::Paused
            : BackupEnd::outcome(status, run->tail, BackupEnd::kMaxRetries);
    switch (outcome) {
    case BackupEnd::Outcome::Succeeded: {
        setBackupPercent(1.0);
        setStalled(false);
        // Whatever went wrong before, this backup worked. It is read through the held folder.
        setTroubleshoot(false);
        const QString made = runFolder + u'/' + run->device.udid;
        // Read through the phone's folder the tool wrote into, held open.
        const QString readVia = run->insideHeld ? ArchiveFolder::heldPath(*run->insideHeld)
                                : run->held     ? run->heldPath + u'/' + run->device.udid
                                                : made;
        setStatus(QStringLiteral("Backup complete in ") + elapsed +
                  QStringLiteral(". Reading its contents…"));
        // Its property lists are the phone's, read on a worker like every outside plist. The
        // report says what the important-data list says: the states are read first. The run
        // (and with it the held folder read through) lives until the report is made. What the
        // tool wrote counts only when the phone's folder is still the one checked before it
        // started: one put in its place meanwhile may have sent the backup elsewhere.
        auto replaced = std::make_shared<bool>(false);
        Continuation::after(
            QtConcurrent::run(workPool(),
                              [run, readVia] {
                                  const bool intact =
                                      !run->held || ArchiveFolder::stillInside(
                                                        *run->held, run->device.udid, run->inside);
                                  return std::pair(intact,
                                                   intact && readBackupInfo(readVia).encrypted);
                              }))
            .then(this,
                  [this, run, made, readVia, replaced](const std::pair<bool, bool> &read) {
                      if (!read.first) {
                          *replaced = true;
                          return QtFuture::makeReadyFuture();
                      }
                      // What was decrypted or read from the backup open before (perhaps of
                      // another phone) must not be read as this one's.
                      if (m_backupPath != made || (m_nativeFolder && *m_nativeFolder != made))
                          forgetOpenBackup();
                      setBackupPath(made);
                      setCurrentEncrypted(read.second);
                      return summarizeDomains(readVia);
                  })
            .unwrap()
            .then(this,
                  [this, replaced] {
                      return *replaced ? QtFuture::makeReadyFuture() : refreshArtifactStates();
                  })
            .unwrap()
            .then(this, [this, run, elapsed, made, runFolder, replaced] {
                if (*replaced) {
                    // The tool wrote into the folder that was checked, wherever it is now; the
                    // folder at its name is another one, and this backup is not called done.
                    const std::optional<QString> wrote =
                        run->insideHeld ? ArchiveFolder::currentPath(*run->insideHeld)
                                        : std::nullopt;
                    setBackupFailure(BackupFailure::Other);
                    setTroubleshoot(true);
                    setStatus(QStringLiteral("The backup didn't finish on the drive: the phone's "
                                             "folder in ") +
                              runFolder +
                              QStringLiteral(" was replaced while the backup ran. What the backup "
                                             "tool wrote went into the folder that was checked") +
                              (wrote ? QStringLiteral(", now at ") + *wrote : QString()) +
                              QStringLiteral(", not where that name leads now. Back up again."));
                } else {
                    makeArchiveReport(run->device);
                    setStatus(BackupEnd::successText(elapsed, runFolder, m_domains.size()));
                    setLastDest(std::nullopt);
                    m_backupSucceeded = made;
                }
                setWorking(false);
                finishBackupRun(run);
            });
        return;
    }
    case BackupEnd::Outcome::Paused:
        // Resume is named only where it is offered: a run stopped before it saved anything
        // left nothing to go on from.
        setStatus((resumable ? BackupEnd::pausedText(elapsed) : BackupEnd::stoppedText(elapsed)) +
                  (run->forced ? QStringLiteral(" The backup tool didn't stop when asked, so it "
                                                "was forced to quit.")
                               : QString()));
        break;
    case BackupEnd::Outcome::Retry:
    case BackupEnd::Outcome::Failed:
        // The help names the connection only when the tool's last lines told of a drop.
        setBackupFailure(BackupEnd::toldOfError256(run->tail) ? BackupFailure::Error256
                         : BackupEnd::toldOfDroppedConnection(run->tail)
                             ? BackupFailure::ConnectionDropped
                             : BackupFailure::Other,
                         BackupEnd::lastWords(run->tail));
        setTroubleshoot(true);
        setStatus(BackupEnd::failureText(run->tail, m_backupPercent, elapsed, resumable));
        break;
    }
    setWorking(false);
    finishBackupRun(run);
}

QFuture<void> DeviceModel::resumeBackup()
{
    if (!m_lastDest || !m_lastDevice)
        return QtFuture::makeReadyFuture();
    const QString dest = *m_lastDest;
    const Device device = *m_lastDevice;
    if (!m_isBackingUp)
        return backUpInto(dest, device, true);
    // Stop the running child, then continue in the same folder; the old run's end, whenever
    // it comes, no longer writes anything. The new run starts once every process of the old
    // one is gone (two tools must never write into one backup), after the usual pause.
    const std::shared_ptr<BackupRun> old = m_run;
    if (m_run) {
        m_run->stopRequested = true;
        m_run.reset();
    }
    if (m_backupProcess) {
        m_backupProcess->terminate();
        escalateStop(m_backupProcess, nullptr);
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> oldEnded = old ? old->done.future() : QtFuture::makeReadyFuture();
    Continuation::after(oldEnded).then(this, [this, dest, device, promise] {
        QTimer::singleShot(m_timings.reconnectPauseMs, this, [this, dest, device, promise] {
            Continuation::after(backUpInto(dest, device, true)).then(this, [promise] {
                promise->finish();
            });
        });
    });
    return promise->future();
}

QFuture<bool> DeviceModel::lookForResume()
{
    const std::optional<QString> dest = m_lastDest;
    const QString udid = m_lastDevice ? m_lastDevice->udid : QString();
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [dest, udid] {
                                                     if (!dest || udid.isEmpty())
                                                         return false;
                                                     const QStringList markers =
                                                         BackupLaunch::resumeMarkers(*dest, udid);
                                                     return std::any_of(
                                                         markers.cbegin(), markers.cend(),
                                                         [](const QString &path) {
                                                             return QFileInfo::exists(path);
                                                         });
                                                 }))
        .then(this, [this, dest, udid](bool can) {
            // An answer about a run that is no longer the last one says nothing of it.
            if (m_lastDest == dest && (m_lastDevice ? m_lastDevice->udid : QString()) == udid)
                assign(m_canResume, can, &DeviceModel::canResumeChanged);
            return can;
        });
}

void DeviceModel::stopBackup()
{
    // Only the child this run started (and what it started), never other processes of the
    // same name.
    if (m_run)
        m_run->stopRequested = true;
    if (m_backupProcess) {
        m_backupProcess->terminate();
        escalateStop(m_backupProcess, m_run);
    }
    setStalled(false);
    // Said once what the tool saved so far is known (looked at on a worker).
    const std::shared_ptr<BackupRun> run = m_run;
    Continuation::after(lookForResume()).then(this, [this, run](bool can) {
        // The stopped run may have ended meanwhile; a newer one has words of its own.
        if (m_run && m_run != run)
            return;
        setBackupDetail(can ? QStringLiteral("Stopping: your progress so far is kept for Resume…")
                            : QStringLiteral("Stopping…"));
    });
}

void DeviceModel::escalateStop(const std::shared_ptr<ProcessControl> &process,
                               const std::shared_ptr<BackupRun> &run)
{
    // A tool that ignores the terminate signal would leave the run stopping for good.
    const std::weak_ptr<ProcessControl> watched = process;
    const std::weak_ptr<BackupRun> stopped = run;
    QTimer::singleShot(m_timings.stopGraceMs, this, [this, watched, stopped] {
        const std::shared_ptr<ProcessControl> process = watched.lock();
        if (!process || process->hasFinished())
            return;
        process->kill();
        if (const auto run = stopped.lock()) {
            run->forced = true;
            if (run == m_run)
                Continuation::after(lookForResume()).then(this, [this, run](bool can) {
                    if (m_run && m_run != run)
                        return;
                    setBackupDetail(QStringLiteral("The backup tool didn't stop when asked, so "
                                                   "it was forced to quit.") +
                                    (can ? QStringLiteral(" Your progress so far is kept for "
                                                          "Resume…")
                                         : QString()));
                });
        }
    });
}

QFuture<void> DeviceModel::resetUSB()
{
    setWorking(true);
    setStatus(QStringLiteral("Resetting the USB connection…"));
    return Continuation::after(runShellAsAdmin(usbResetCommand()))
        .then(this,
              [this](const ShellResult &result) -> QFuture<void> {
                  if (isAdminCancelled(result)) {
                      setStatus(QStringLiteral("USB reset cancelled. Nothing was changed."));
                      setWorking(false);
                      return QtFuture::makeReadyFuture();
                  }
                  if (result.status != 0) {
                      appendLogTail(result.output, 8);
                      setStatus(QStringLiteral("Could not reset the USB connection (see log)."));
                      setWorking(false);
                      return QtFuture::makeReadyFuture();
                  }
                  auto promise = std::make_shared<QPromise<void>>();
                  promise->start();
                  QTimer::singleShot(m_timings.reconnectPauseMs, this, [this, promise] {
                      Continuation::after(refreshDevices()).then(this, [this, promise] {
                          setStatus(m_devices.items().isEmpty()
                                        ? QStringLiteral("Connection reset. Reconnect the device, "
                                                         "unlock it, and tap Trust.")
                                        : QStringLiteral("Connection reset. Unlock the phone and "
                                                         "try the backup again."));
                          setTroubleshoot(false);
                          setWorking(false);
                          promise->finish();
                      });
                  });
                  return promise->future();
              })
        .unwrap();
}
