// The phone tools: presence, location, install and update.

#include "DeviceModel.h"

#include "Continuation.h"
#include "DeviceToolOutput.h"
#include "DeviceTools.h"
#include "Homebrew.h"
#include "Shell.h"

#include <QFuture>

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

void DeviceModel::checkTools()
{
    setToolsInstalled(!DeviceTools::firstMissingTool(m_toolFolders).has_value());
    if (!m_toolsInstalled)
        setStatus(kToolsMissing);
}

QString DeviceModel::toolPath(const QString &name) const
{
    return DeviceTools::toolPath(name, m_toolFolders);
}

QFuture<void> DeviceModel::installTools()
{
    const std::optional<QString> brew = Homebrew::brewPath();
    if (!brew) {
        // Nothing to run: say what to do instead.
        checkTools();
        setStatus(noHomebrewText(kInstallFailed));
        return QtFuture::makeReadyFuture();
    }
    setInstalling(true);
    setStatus(QStringLiteral("Installing device tools with Homebrew…"));
    return Continuation::after(runShellAsync(DeviceTools::installCommand(*brew)))
        .then(this, [this](const ShellResult &result) {
            appendLogTail(result.output, 6);
            checkTools();
            setStatus(result.status == 0 && m_toolsInstalled
                          ? QStringLiteral("Device tools installed.")
                          : kInstallFailed);
            setInstalling(false);
        });
}

QFuture<void> DeviceModel::updateTools()
{
    const std::optional<QString> brew = Homebrew::brewPath();
    if (!brew) {
        checkTools();
        setStatus(noHomebrewText(QStringLiteral("Update did not complete. Is Homebrew set up?")));
        return QtFuture::makeReadyFuture();
    }
    setWorking(true);
    setInstalling(true);
    setStatus(QStringLiteral("Updating device tools (Homebrew)…"));
    return Continuation::after(runShellAsync(DeviceTools::updateCommand(*brew)))
        .then(this, [this](const ShellResult &result) {
            appendLogTail(result.output, 8);
            checkTools();
            // A failed update is not reported as done.
            setStatus(result.status == 0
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
