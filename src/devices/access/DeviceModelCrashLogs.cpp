// Copying the device's crash and diagnostic reports to the archive drive.

#include "DeviceModel.h"

#include "ArchiveFolder.h"
#include "BackupLaunch.h"
#include "Continuation.h"
#include "DeviceNames.h"
#include "DeviceTools.h"
#include "FileReveal.h"
#include "SystemWords.h"
#include "Volumes.h"
#include "WorkPool.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFuture>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <utility>

// One copy while it runs: the tool's control, and when it was last heard from (a line of its
// output, or a change in what the folder holds). A tool that hangs (a phone gone half away)
// would otherwise hold every device button for the copy's whole time limit.
struct CrashLogRun
{
    CrashLogRun() = default;
    // The folder is let go off the GUI thread, where the copy ends (FolderBelow::letGo).
    ~CrashLogRun()
    {
        std::vector<std::shared_ptr<FolderBelow::Folder>> folders;
        folders.push_back(std::move(held));
        FolderBelow::letGo(std::move(folders));
    }
    CrashLogRun(const CrashLogRun &) = delete;
    CrashLogRun &operator=(const CrashLogRun &) = delete;

    std::shared_ptr<ProcessControl> control = std::make_shared<ProcessControl>();
    QString folder; // as the user knows it
    // The folder that was checked, held open for the copy; the tool writes, and the app
    // counts, through heldPath, never through the folder's name again.
    std::shared_ptr<FolderBelow::Folder> held;
    QString heldPath;
    QElapsedTimer clock;                    // from the tool's start
    std::atomic<qint64> lastLineMs{0};      // on clock; written by the thread that runs the tool
    qint64 lastChangeMs = 0;                // on clock
    std::pair<qint64, qint64> seen{-1, -1}; // the folder's files and bytes at the last look
    bool looking = false;                   // a look at the folder is under way
    bool stopped = false;                   // the user stopped it
    bool silent = false;                    // it went quiet past the limit and was stopped
    QTimer *watch = nullptr;
};

namespace {

// Regular files below folder, at any depth, and their bytes; links are not followed.
std::pair<qint64, qint64> filesIn(const QString &folder)
{
    std::pair<qint64, qint64> found{0, 0};
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++found.first;
        found.second += it.fileInfo().size();
    }
    return found;
}

QString logsText(qint64 count)
{
    return QString::number(count) + QStringLiteral(" crash/diagnostic log") +
           (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QFuture<void> DeviceModel::copyCrashLogs(const Device &device)
{
    // One copy at a time: Stop and the watch belong to it.
    if (m_crashLogRun)
        return QtFuture::makeReadyFuture();
    setWorking(true);
    const QString name = device.name;
    const QString stamp = DeviceNames::archiveStamp();
    const DeviceTools::Tool tool = this->tool(QStringLiteral("idevicecrashreport"));
    const QString udid = device.udid;
    // Made only as real folders of the drive: a link on the way is refused, never followed.
    auto refusal = std::make_shared<QString>();
    auto absent = std::make_shared<bool>(false);
    auto run = std::make_shared<CrashLogRun>();
    m_crashLogRun = run;
    emit isCopyingCrashLogsChanged();
    // Always a new folder: one made beforehand could hold a link where the tool writes. The
    // drive is looked for there too: it may need to wake up.
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [name, stamp, absent] {
                                     if (!archiveDrivePresent()) {
                                         *absent = true;
                                         return ArchiveFolder::Held{};
                                     }
                                     const QString root = archiveDriveRoot();
                                     return ArchiveFolder::makeFresh(
                                         root, BackupLaunch::crashLogFolder(root, name, stamp));
                                 }))
        .then(this,
              [this, tool, udid, refusal, absent, run](const ArchiveFolder::Held &held) {
                  if (*absent)
                      return QtFuture::makeReadyFuture(ShellResult{});
                  if (!held.problem.isEmpty()) {
                      *refusal = held.problem;
                      return QtFuture::makeReadyFuture(ShellResult{});
                  }
                  run->folder = held.path;
                  run->held = held.folder;
                  run->heldPath = ArchiveFolder::heldPath(*held.folder);
                  const QStringList arguments =
                      BackupLaunch::crashReportArguments(udid, run->heldPath);
                  setProgress(QStringLiteral("Copying crash and diagnostic logs…"));
                  run->clock.start();
                  watchCrashLogs(run);
                  // A stop asked for meanwhile ends the tool as soon as it starts.
                  return QtConcurrent::run(processPool(), [tool, arguments, run] {
                      return DeviceTools::run(
                          tool.path(), arguments, DeviceTools::Errors::Merged,
                          DeviceTools::kCrashReportLimitMs, run->control,
                          [run] { run->lastLineMs.store(run->clock.elapsed()); });
                  });
              })
        .unwrap()
        .then(this,
              [this, tool, refusal, absent, run](const ShellResult &result) -> QFuture<void> {
                  if (run->watch) {
                      run->watch->stop();
                      run->watch->deleteLater();
                      run->watch = nullptr;
                  }
                  m_crashLogRun.reset();
                  emit isCopyingCrashLogsChanged();
                  if (*absent) {
                      setStatus(QStringLiteral("Connect the Storage drive first."));
                      setWorking(false);
                      return QtFuture::makeReadyFuture();
                  }
                  if (!refusal->isEmpty()) {
                      setStatus(QStringLiteral("Could not copy crash logs: %1. Nothing was "
                                               "written.")
                                    .arg(*refusal));
                      setWorking(false);
                      return QtFuture::makeReadyFuture();
                  }
                  // The tool names the folder as it was handed it; the user knows its path.
                  QString output = result.output;
                  if (!run->heldPath.isEmpty())
                      output.replace(run->heldPath, run->folder);
                  appendLogTail(output, 8);
                  if (run->stopped || run->silent) {
                      // What was copied before the stop stays, and is counted.
                      return Continuation::after(
                                 QtConcurrent::run(workPool(),
                                                   [run] { return filesIn(run->heldPath).first; }))
                          .then(this, [this, tool, run](qint64 count) {
                              const QString saved = QStringLiteral("Saved ") + logsText(count) +
                                                    QStringLiteral(" before it stopped.");
                              if (run->stopped)
                                  setStatus(QStringLiteral("Stopped copying crash logs. ") + saved);
                              else
                                  setStatus(QStringLiteral("Could not copy crash logs: ") +
                                            tool.name +
                                            QStringLiteral(" printed nothing and copied no file "
                                                           "for ") +
                                            DeviceTools::spanText(m_crashLogSilenceMs) +
                                            QStringLiteral(", so it was stopped. ") + saved +
                                            QStringLiteral(" Keep the phone unlocked and "
                                                           "trusted, then try again."));
                              setWorking(false);
                          });
                  }
                  if (result.timedOut) {
                      setStatus(
                          QStringLiteral("Could not copy crash logs: ") +
                          DeviceTools::timedOutText(tool.name, DeviceTools::kCrashReportLimitMs) +
                          QStringLiteral(" Keep the phone unlocked and trusted, then try "
                                         "again."));
                      setWorking(false);
                      return QtFuture::makeReadyFuture();
                  }
                  if (result.status != 0) {
                      setStatus(QStringLiteral("Could not copy crash logs (see log). Keep the "
                                               "phone unlocked and trusted, then try again."));
                      setWorking(false);
                      return QtFuture::makeReadyFuture();
                  }
                  // Shown where the folder the tool wrote into is now: its path may lead
                  // elsewhere by now (a link put in place of a folder on the way).
                  return Continuation::after(
                             QtConcurrent::run(workPool(),
                                               [run] {
                                                   return std::pair(
                                                       filesIn(run->heldPath).first,
                                                       ArchiveFolder::currentPath(*run->held)
                                                           .value_or(run->folder));
                                               }))
                      .then(this, [this](const std::pair<qint64, QString> &copied) {
                          const auto &[count, folder] = copied;
                          setStatus(QStringLiteral("Saved ") + logsText(count) +
                                    onThisSystem(QStringLiteral(". Opening the folder: "
                                                                "double-click a .ips/.crash file "
                                                                "to read it (they're text; "
                                                                "Console.app also opens them)."),
                                                 QStringLiteral(". Opening the folder: a "
                                                                ".ips/.crash file is text, so "
                                                                "any text editor reads it.")));
                          revealInFileManager(folder);
                          setWorking(false);
                      });
              })
        .unwrap();
}

void DeviceModel::stopCrashLogs()
{
    const std::shared_ptr<CrashLogRun> run = m_crashLogRun;
    if (!run || run->stopped || run->silent)
        return;
    run->stopped = true;
    // Only the tool this copy started (and what it started); killed if it ignores the ask.
    run->control->terminate();
    escalateStop(run->control, nullptr);
    setProgress(QStringLiteral("Stopping the crash log copy…"));
}

void DeviceModel::watchCrashLogs(const std::shared_ptr<CrashLogRun> &run)
{
    const int limit = m_crashLogSilenceMs;
    run->watch = new QTimer(this);
    // Looked at a few times within the limit, at most once a second.
    run->watch->setInterval(std::clamp(limit / 4, 10, 1000));
    const std::weak_ptr<CrashLogRun> watched = run;
    connect(run->watch, &QTimer::timeout, this, [this, watched, limit] {
        const std::shared_ptr<CrashLogRun> run = watched.lock();
        if (!run || run->looking || run->stopped || run->silent)
            return;
        // The folder is walked off the GUI thread: a phone can hold thousands of reports.
        run->looking = true;
        Continuation::after(QtConcurrent::run(workPool(), [folder = run->heldPath] {
            return filesIn(folder);
        })).then(this, [this, watched, limit](const std::pair<qint64, qint64> &found) {
            const std::shared_ptr<CrashLogRun> run = watched.lock();
            if (!run)
                return;
            run->looking = false;
            const qint64 now = run->clock.elapsed();
            if (found != run->seen) {
                run->seen = found;
                run->lastChangeMs = now;
            }
            const qint64 heard = std::max(run->lastChangeMs, run->lastLineMs.load());
            if (run->stopped || run->silent || run->control->hasFinished() || now - heard < limit)
                return;
            run->silent = true;
            run->control->terminate();
            escalateStop(run->control, nullptr);
            setProgress(QStringLiteral("Stopping the crash log copy…"));
        });
    });
    run->watch->start();
}
