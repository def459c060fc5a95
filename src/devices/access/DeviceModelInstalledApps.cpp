// The apps installed on a connected device: listing them and removing one with its data.

#include "DeviceModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "DeviceTools.h"
#include "InstalledAppsOutput.h"
#include "Shell.h"

#include <QtConcurrent>

QFuture<void> DeviceModel::listInstalledApps(const Device &device)
{
    setListingApps(true);
    setStatus(QStringLiteral("Reading installed apps from ") + device.name + u'…');
    const DeviceTools::Tool installer = tool(QStringLiteral("ideviceinstaller"));
    const QString udid = device.udid;
    using Listed = std::pair<QList<InstalledApp>, QString>; // the apps, or why none
    return Continuation::after(
               QtConcurrent::run(processPool(),
                                 [installer, udid]() -> Listed {
                                     using namespace InstalledAppsOutput;
                                     constexpr int kLimit = DeviceTools::kInstallerLimitMs;
                                     const QString tool = installer.path();
                                     ShellResult listed =
                                         DeviceTools::run(tool, listUserArguments(udid),
                                                          DeviceTools::Errors::Discarded, kLimit);
                                     if (!listed.timedOut && listed.output.trimmed().isEmpty())
                                         listed = DeviceTools::run(tool, listAllArguments(udid),
                                                                   DeviceTools::Errors::Discarded,
                                                                   kLimit);
                                     if (listed.timedOut)
                                         return {{}, DeviceTools::timedOutText(tool, kLimit)};
                                     return {parseListing(listed.output), QString()};
                                 }))
        .then(this, [this, device](const Listed &listed) {
            const QList<InstalledApp> &apps = listed.first;
            // The list and the device it was read from change together.
            setInstalledAppsUdid(device.udid);
            setInstalledApps(apps);
            setListingApps(false);
            if (!listed.second.isEmpty()) {
                setStatus(QStringLiteral("Couldn't read the installed apps: ") + listed.second +
                          QStringLiteral(" Unlock the device and try again."));
                return;
            }
            setStatus(apps.isEmpty()
                          ? QStringLiteral(
                                "No installed apps found (is the device unlocked and trusted?).")
                          : counted(apps.size(), QStringLiteral("app")) +
                                QStringLiteral(" installed on ") + device.name + u'.');
        });
}

QFuture<void> DeviceModel::uninstall(const InstalledApp &app, const Device &device)
{
    setWorking(true);
    setProgress(QStringLiteral("Removing ") + app.name + QStringLiteral(" from ") + device.name +
                u'…');
    const QString tool = QStringLiteral("ideviceinstaller");
    return Continuation::after(
               DeviceTools::runAsync(this->tool(tool),
                                     InstalledAppsOutput::uninstallArguments(device.udid, app.id),
                                     DeviceTools::Errors::Merged, DeviceTools::kInstallerLimitMs))
        .then(this, [this, app, device, tool](const ShellResult &result) {
            setWorking(false);
            setProgress(QString());
            if (result.timedOut) {
                setStatus(QStringLiteral("Couldn't remove ") + app.name + QStringLiteral(": ") +
                          DeviceTools::timedOutText(tool, DeviceTools::kInstallerLimitMs));
                return;
            }
            if (!InstalledAppsOutput::removalSucceeded(result.status, result.output)) {
                setStatus(QStringLiteral("Couldn't remove ") + app.name + QStringLiteral(": ") +
                          InstalledAppsOutput::removalFailureReason(result.output));
                return;
            }
            setStatus(QStringLiteral("Removed ") + app.name + QStringLiteral(" from ") +
                      device.name + u'.');
            // Only the list read from this device loses the app; another device's list may
            // hold the same app, still installed there.
            if (m_installedAppsUdid != device.udid)
                return;
            QList<InstalledApp> left = m_installedApps.items();
            left.removeIf([&](const InstalledApp &a) { return a.id == app.id; });
            setInstalledApps(left);
        });
}
