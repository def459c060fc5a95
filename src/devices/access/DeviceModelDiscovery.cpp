// Finding the connected devices, describing each, pairing, and the automatic backup and
// archive of a newly connected device.

#include "DeviceModel.h"

#include "Continuation.h"
#include "DeviceToolOutput.h"
#include "DeviceTools.h"
#include "Shell.h"
#include "Volumes.h"

#include <QMetaObject>
#include <QtConcurrent>
#include <QFuture>

#include <memory>

namespace {

QList<DeviceModelDevice> listDevices(const QStringList &folders)
{
    const ShellResult listed =
        DeviceTools::run(DeviceTools::toolPath(QStringLiteral("idevice_id"), folders),
                         DeviceTools::listArguments(), DeviceTools::Errors::Discarded);
    QList<DeviceModelDevice> devices;
    // A failing lister lists nothing, whatever it printed.
    if (listed.status != 0)
        return devices;
    for (const QString &udid : DeviceToolOutput::parseUdids(listed.output))
        devices.append(DeviceModel::deviceInfo(udid, folders));
    return devices;
}

} // namespace

DeviceModelDevice DeviceModel::deviceInfo(const QString &udid, const QStringList &toolFolders)
{
    const QString info = DeviceTools::toolPath(QStringLiteral("ideviceinfo"), toolFolders);
    const auto read = [&](const QString &key, const QString &domain = {}) {
        return DeviceToolOutput::value(DeviceTools::run(
            info, DeviceTools::infoArguments(udid, key, domain), DeviceTools::Errors::Discarded));
    };
    const QString diskUsage = QStringLiteral("com.apple.disk_usage");
    DeviceToolOutput::DeviceValues values;
    values.name = read(QStringLiteral("DeviceName"));
    values.product = read(QStringLiteral("ProductType"));
    values.version = read(QStringLiteral("ProductVersion"));
    values.build = read(QStringLiteral("BuildVersion"));
    values.deviceClass = read(QStringLiteral("DeviceClass"));
    values.serial = read(QStringLiteral("SerialNumber"));
    values.wifiMac = read(QStringLiteral("WiFiAddress"));
    values.totalCapacity = read(QStringLiteral("TotalDataCapacity"), diskUsage);
    values.available = read(QStringLiteral("TotalDataAvailable"), diskUsage);
    values.battery =
        read(QStringLiteral("BatteryCurrentCapacity"), QStringLiteral("com.apple.mobile.battery"));
    values.paired = DeviceToolOutput::pairingValidated(
        DeviceTools::run(DeviceTools::toolPath(QStringLiteral("idevicepair"), toolFolders),
                         DeviceTools::pairArguments(udid, QStringLiteral("validate"))));
    return DeviceToolOutput::deviceFrom(udid, values);
}

QFuture<void> DeviceModel::refreshDevices()
{
    checkTools();
    if (!m_toolsInstalled)
        return QtFuture::makeReadyFuture();
    setWorking(true);
    setProgress(QStringLiteral("Looking for devices…"));
    const QStringList folders = m_toolFolders;
    return Continuation::after(
               QtConcurrent::run(processPool(), [folders] { return listDevices(folders); }))
        .then(this, [this](const QList<Device> &found) {
            setDevices(found);
            // The selected device follows the refresh: its fresh record while it is still
            // connected, none once it has gone, then the first device when there is none.
            if (m_selected) {
                const auto same = std::find_if(found.cbegin(), found.cend(), [&](const Device &d) {
                    return d.udid == m_selected->udid;
                });
                setSelected(same == found.cend() ? std::nullopt : std::optional<Device>(*same));
            }
            if (!m_selected && !found.isEmpty())
                setSelected(found.constFirst());
            setStatus(
                found.isEmpty()
                    ? QStringLiteral("No device found. Connect one, unlock it, and tap Trust.")
                    : QString::number(found.size()) + QStringLiteral(" device(s) connected."));
            setWorking(false);
            checkAutoArchive();
        });
}

QFuture<void> DeviceModel::pair(const Device &device)
{
    setWorking(true);
    setProgress(QStringLiteral("Pairing: check the device and tap Trust…"));
    auto failed = std::make_shared<bool>(false);
    return Continuation::after(DeviceTools::runAsync(
                                   toolPath(QStringLiteral("idevicepair")),
                                   DeviceTools::pairArguments(device.udid, QStringLiteral("pair"))))
        .then(this,
              [this, failed](const ShellResult &result) {
                  appendLog({result.output});
                  *failed = result.status != 0;
                  return refreshDevices();
              })
        .unwrap()
        .then(this, [this, failed] {
            // A refused or unanswered pairing is not reported as the device count alone.
            if (*failed)
                setStatus(QStringLiteral(
                    "Pairing did not complete. Unlock the device, tap Trust, and try again."));
            setWorking(false);
        });
}

bool DeviceModel::archiveDrivePresent()
{
    return isMountedVolume(archiveDriveRoot());
}

void DeviceModel::checkAutoArchive()
{
    QSet<QString> current;
    for (const Device &device : std::as_const(m_devices))
        current.insert(device.udid);
    const bool anyNew = !(current - m_lastSeenUDIDs).isEmpty();
    setLastSeenUDIDs(current);
    if (!m_autoArchiveOnConnect || !anyNew || m_autoArchiveInFlight || !m_archiveDest ||
        m_archiveSelection.isEmpty() || !archiveDrivePresent())
        return;
    const auto paired = std::find_if(m_devices.cbegin(), m_devices.cend(),
                                     [](const Device &d) { return d.paired; });
    if (paired == m_devices.cend())
        return;
    const Device device = *paired;
    setAutoArchiveInFlight(true);
    setArchiveStatus(QStringLiteral("Auto-archiving ") + device.name +
                     QStringLiteral(" to Storage…"));
    // Not awaited: the refresh ends now, the run goes on by itself.
    QMetaObject::invokeMethod(
        this,
        [this, device] {
            if (m_autoArchiveRunner)
                (void)m_autoArchiveRunner(device);
            else
                (void)autoArchiveAfterBackup(device);
        },
        Qt::QueuedConnection);
}

void DeviceModel::setAutoArchiveRunner(std::function<QFuture<void>(const Device &)> runner)
{
    m_autoArchiveRunner = std::move(runner);
}
