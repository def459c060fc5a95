// The apps installed on a connected device: listing them and removing one with its data.

#include "DeviceModel.h"

#include "Continuation.h"
#include "DeviceTools.h"
#include "InstalledAppsOutput.h"
#include "Shell.h"

#include <QtConcurrent>

QFuture<void> DeviceModel::listInstalledApps(const Device &device)
{
    setListingApps(true);
    setStatus(QStringLiteral("Reading installed apps from ") + device.name + u'…');
    const QString tool = toolPath(QStringLiteral("ideviceinstaller"));
    const QString udid = device.udid;
    return Continuation::after(
               QtConcurrent::run(processPool(),
                                 [tool, udid] {
                                     using namespace InstalledAppsOutput;
                                     ShellResult listed =
                                         DeviceTools::run(tool, listUserArguments(udid),
                                                          DeviceTools::Errors::Discarded);
                                     if (listed.output.trimmed().isEmpty())
                                         listed = DeviceTools::run(tool, listAllArguments(udid),
                                                                   DeviceTools::Errors::Discarded);
                                     return parseListing(listed.output);
                                 }))
        .then(this, [this, device](const QList<InstalledApp> &apps) {
            // The list and the device it was read from change together.
            setInstalledAppsUdid(device.udid);
            setInstalledApps(apps);
            setListingApps(false);
            setStatus(apps.isEmpty()
                          ? QStringLiteral(
                                "No installed apps found (is the device unlocked and trusted?).")
                          : QString::number(apps.size()) + QStringLiteral(" apps installed on ") +
                                device.name + u'.');
        });
}

QFuture<void> DeviceModel::uninstall(const InstalledApp &app, const Device &device)
{
    setWorking(true);
    setProgress(QStringLiteral("Removing ") + app.name + QStringLiteral(" from ") + device.name +
                u'…');
    return Continuation::after(
               DeviceTools::runAsync(toolPath(QStringLiteral("ideviceinstaller")),
                                     InstalledAppsOutput::uninstallArguments(device.udid, app.id)))
        .then(this, [this, app, device](const ShellResult &result) {
            setWorking(false);
            setProgress(QString());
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
            QList<InstalledApp> left = m_installedApps;
            left.removeIf([&](const InstalledApp &a) { return a.id == app.id; });
            setInstalledApps(left);
        });
}
