// Copying the device's crash and diagnostic reports to the archive drive.

#include "DeviceModel.h"

#include "ArchiveFolder.h"
#include "BackupLaunch.h"
#include "Continuation.h"
#include "DeviceNames.h"
#include "DeviceTools.h"
#include "FileReveal.h"
#include "Volumes.h"
#include "WorkPool.h"

#include <QDir>
#include <QDirIterator>
#include <QtConcurrent>
#include <QFuture>

namespace {

// Regular files below folder, at any depth; links are not followed.
qint64 countFiles(const QString &folder)
{
    qint64 count = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace

QFuture<void> DeviceModel::copyCrashLogs(const Device &device)
{
    if (!archiveDrivePresent()) {
        setStatus(QStringLiteral("Connect the Storage drive first."));
        return QtFuture::makeReadyFuture();
    }
    setWorking(true);
    const QString root = archiveDriveRoot();
    const QString folder =
        BackupLaunch::crashLogFolder(root, device.name, DeviceNames::archiveStamp());
    const QString tool = toolPath(QStringLiteral("idevicecrashreport"));
    const QStringList arguments = BackupLaunch::crashReportArguments(device.udid, folder);
    // Made only as real folders of the drive: a link on the way is refused, never followed.
    auto refusal = std::make_shared<QString>();
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [root, folder] { return ArchiveFolder::make(root, folder); }))
        .then(this,
              [this, tool, arguments, refusal](const QString &problem) {
                  if (!problem.isEmpty()) {
                      *refusal = problem;
                      return QtFuture::makeReadyFuture(ShellResult{});
                  }
                  setProgress(QStringLiteral("Copying crash and diagnostic logs…"));
                  return DeviceTools::runAsync(tool, arguments, DeviceTools::Errors::Merged,
                                               DeviceTools::kCrashReportLimitMs);
              })
        .unwrap()
        .then(this,
              [this, folder, tool, refusal](const ShellResult &result) -> QFuture<void> {
                  if (!refusal->isEmpty()) {
                      setStatus(QStringLiteral("Could not copy crash logs: %1. Nothing was "
                                               "written.")
                                    .arg(*refusal));
                      setWorking(false);
                      return QtFuture::makeReadyFuture();
                  }
                  appendLogTail(result.output, 8);
                  if (result.timedOut) {
                      setStatus(QStringLiteral("Could not copy crash logs: ") +
                                DeviceTools::timedOutText(tool, DeviceTools::kCrashReportLimitMs) +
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
                  return Continuation::after(
                             QtConcurrent::run(workPool(), [folder] { return countFiles(folder); }))
                      .then(this, [this, folder](qint64 count) {
                          setStatus(QStringLiteral("Saved ") + QString::number(count) +
                                    QStringLiteral(" crash/diagnostic log") +
                                    (count == 1 ? QString() : QStringLiteral("s")) +
                                    QStringLiteral(". Opening the folder: double-click a "
                                                   ".ips/.crash file to read it (they're text; "
                                                   "Console.app also opens them)."));
                          revealInFileManager(folder);
                          setWorking(false);
                      });
              })
        .unwrap();
}
