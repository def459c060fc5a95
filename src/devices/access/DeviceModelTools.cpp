// The phone tools: presence, location, install and update.

#include "DeviceModel.h"

#include "Continuation.h"
#include "DeviceToolOutput.h"
#include "DeviceTools.h"
#include "Homebrew.h"
#include "Shell.h"

#include <QFuture>
#include <QtConcurrent>

namespace {

const QString kToolsMissing = QStringLiteral("Device tools are not installed yet.");
const QString kInstallFailed = QStringLiteral("Install did not complete. Is Homebrew set up?");

// Off macOS without Homebrew the distribution's packages are the way; on macOS Homebrew is.
QString noHomebrewText(const QString &macText)
{
#ifdef Q_OS_MACOS
    return macText;
#else
    Q_UNUSED(macText);
    return DeviceTools::systemPackagesAdvice();
#endif
}

} // namespace

QFuture<bool> DeviceModel::lookForTools()
{
    if (m_toolChecks++ == 0)
        emit isCheckingToolsChanged();
    const QStringList folders = m_toolFolders;
    return Continuation::after(
               QtConcurrent::run(
                   processPool(),
                   [folders] { return !DeviceTools::firstMissingTool(folders).has_value(); }))
        .then(this, [this](bool installed) {
            setToolsInstalled(installed);
            if (!installed)
                setStatus(kToolsMissing);
            if (--m_toolChecks == 0)
                emit isCheckingToolsChanged();
            return installed;
        });
}

QFuture<void> DeviceModel::checkTools()
{
    return Continuation::after(lookForTools()).then(this, [](bool) {});
}

QFuture<void> DeviceModel::withHomebrew(
    std::function<QString(const QString &)> command, int logged,
    std::function<void(const std::optional<ShellResult> &, bool installed)> done)
{
    // Homebrew is looked for on the children's pool, as the tools are: both read the disk.
    return Continuation::after(
               QtConcurrent::run(processPool(), [] { return Homebrew::brewPath(); }))
        .then(this,
              [this, command, logged, done](const std::optional<QString> &brew) -> QFuture<void> {
                  if (!brew) {
                      return Continuation::after(lookForTools()).then(this, [done](bool installed) {
                          done(std::nullopt, installed);
                      });
                  }
                  return Continuation::after(runShellAsync(command(*brew)))
                      .then(this,
                            [this, logged, done](const ShellResult &result) {
                                appendLogTail(result.output, logged);
                                return Continuation::after(lookForTools())
                                    .then(this, [result, done](bool installed) {
                                        done(result, installed);
                                    });
                            })
                      .unwrap();
              })
        .unwrap();
}

QFuture<void> DeviceModel::installTools()
{
    setInstalling(true);
    setStatus(QStringLiteral("Installing device tools with Homebrew…"));
    return withHomebrew(&DeviceTools::installCommand, 6,
                        [this](const std::optional<ShellResult> &result, bool installed) {
                            // Without Homebrew nothing ran: what to do instead.
                            setStatus(!result ? noHomebrewText(kInstallFailed)
                                      : result->status == 0 && installed
                                          ? QStringLiteral("Device tools installed.")
                                          : kInstallFailed);
                            setInstalling(false);
                        });
}

QFuture<void> DeviceModel::updateTools()
{
    setWorking(true);
    setInstalling(true);
    setStatus(QStringLiteral("Updating device tools (Homebrew)…"));
    return withHomebrew(
        &DeviceTools::updateCommand, 8, [this](const std::optional<ShellResult> &result, bool) {
            // A failed update is not reported as done.
            setStatus(!result ? noHomebrewText(
                                    QStringLiteral("Update did not complete. Is Homebrew set up?"))
                      : result->status == 0
                          ? QStringLiteral(
                                "Device tools updated. Unlock the phone and try the backup again.")
                          : QStringLiteral("Device tools update did not complete (see log)."));
            setInstalling(false);
            setWorking(false);
        });
}

void DeviceModel::appendLogTail(const QString &output, int count)
{
    const QStringList tail = DeviceToolOutput::lastLines(output, count);
    if (!tail.isEmpty())
        appendLog(tail);
}
