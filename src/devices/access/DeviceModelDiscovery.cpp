// Finding the connected devices, describing each, pairing, and the automatic backup and
// archive of a newly connected device.

#include "DeviceModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "DeviceToolOutput.h"
#include "DeviceTools.h"
#include "Shell.h"
#include "Volumes.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QtConcurrent>
#include <QFuture>

#include <memory>

namespace {

// What a refresh found, and what the tools left unsaid.
struct Listing
{
    QList<DeviceModelDevice> devices;
    QString unanswered;        // the lister didn't answer in time: why nothing was found
    QString notRun;            // the lister could not be run: why nothing was found
    QStringList partly;        // devices some of whose values couldn't be read in time, with why
    bool archiveDrive = false; // the archive drive was there, as the devices were listed
};

Listing listDevices(const QStringList &folders, int limitMs)
{
    Listing listing;
    const QString lister = DeviceTools::toolPath(QStringLiteral("idevice_id"), folders);
    const ShellResult listed =
        DeviceTools::run(lister, DeviceTools::listArguments(), DeviceTools::Errors::Discarded,
                         limitMs, std::make_shared<ProcessControl>(), {}, &listing.notRun);
    if (!listing.notRun.isEmpty())
        return listing;
    if (listed.timedOut) {
        listing.unanswered = DeviceTools::timedOutText(lister, limitMs);
        return listing;
    }
    // A lister that died of a signal answered nothing.
    if (listed.crashed) {
        listing.notRun = QFileInfo(lister).fileName() + QStringLiteral(" ended without an answer");
        return listing;
    }
    // A failing lister lists nothing, whatever it printed.
    if (listed.status != 0)
        return listing;
    for (const QString &udid : DeviceToolOutput::parseUdids(listed.output)) {
        QString unanswered;
        listing.devices.append(DeviceModel::deviceInfo(udid, folders, limitMs, &unanswered));
        if (!unanswered.isEmpty())
            listing.partly.append(QStringLiteral("Some details of ") +
                                  listing.devices.constLast().name +
                                  QStringLiteral(" couldn't be read: ") + unanswered);
    }
    return listing;
}

} // namespace

DeviceModelDevice DeviceModel::deviceInfo(const QString &udid, const QStringList &toolFolders,
                                          int timeLimitMs, QString *unanswered)
{
    const QString info = DeviceTools::toolPath(QStringLiteral("ideviceinfo"), toolFolders);
    // Once a tool has hung on this device, the rest is not asked: each value would wait as
    // long again.
    QString stuck;
    const auto ask = [&](const QString &tool, const QStringList &arguments,
                         DeviceTools::Errors errors) -> ShellResult {
        if (!stuck.isEmpty())
            return {};
        ShellResult result = DeviceTools::run(tool, arguments, errors, timeLimitMs);
        if (result.timedOut) {
            stuck = DeviceTools::timedOutText(tool, timeLimitMs);
            return {};
        }
        return result;
    };
    const auto read = [&](const QString &key, const QString &domain = {}) {
        return DeviceToolOutput::value(ask(info, DeviceTools::infoArguments(udid, key, domain),
                                           DeviceTools::Errors::Discarded));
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
    const ShellResult pairing = ask(
        DeviceTools::toolPath(QStringLiteral("idevicepair"), toolFolders),
        DeviceTools::pairArguments(udid, QStringLiteral("validate")), DeviceTools::Errors::Merged);
    values.paired = DeviceToolOutput::pairingValidated(pairing);
    // Only an answer decides: a test skipped after a hang, stopped at its limit, never started,
    // crashed or otherwise silent on trust leaves it unknown, not refused.
    values.pairingChecked = values.paired || DeviceToolOutput::pairingRefused(pairing);
    if (unanswered)
        *unanswered = stuck;
    return DeviceToolOutput::deviceFrom(udid, values);
}

QFuture<void> DeviceModel::refreshDevices()
{
    // Busy at once, though the tools are looked for first: with them missing, nothing runs and
    // the work of another step (whose flag this is too) is left as it was.
    const bool busyBefore = m_isWorking;
    setWorking(true);
    setProgress(QStringLiteral("Looking for devices…"));
    const QStringList folders = m_toolFolders;
    const int limitMs = m_queryLimitMs;
    return Continuation::after(lookForTools())
        .then(this,
              [this, folders, limitMs](bool installed) -> QFuture<std::optional<Listing>> {
                  if (!installed)
                      return QtFuture::makeReadyFuture(std::optional<Listing>());
                  setDeviceListing(ListState::Reading);
                  return QtConcurrent::run(processPool(), [folders, limitMs] {
                      Listing listing = listDevices(folders, limitMs);
                      // Looked for here too, for a device that is new (checkAutoArchive).
                      listing.archiveDrive = archiveDrivePresent();
                      return std::optional<Listing>(std::move(listing));
                  });
              })
        .unwrap()
        .then(this, [this, busyBefore](const std::optional<Listing> &listed) {
            if (!listed) {
                if (!busyBefore)
                    setWorking(false);
                return;
            }
            const Listing &listing = *listed;
            const QList<Device> &found = listing.devices;
            setDevices(found);
            // A hung lister, or one that never ran, found nothing: that is no empty port.
            if (!listing.notRun.isEmpty())
                setDeviceListing(ListState::Failed, listing.notRun);
            else
                setDeviceListing(listing.unanswered.isEmpty() ? ListState::Read
                                                              : ListState::Unanswered);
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
            if (!listing.notRun.isEmpty()) {
                setStatus(QStringLiteral("Devices not read: ") + listing.notRun +
                          QStringLiteral(", so whether a device is connected is not known."));
            } else if (!listing.unanswered.isEmpty()) {
                // A hung lister found nothing: that is no empty port.
                setStatus(QStringLiteral("The device tools didn't answer: ") + listing.unanswered +
                          QStringLiteral(" Unplug the device, plug it in again, unlock it, and "
                                         "scan again."));
            } else {
                QString status =
                    found.isEmpty()
                        ? QStringLiteral("No device found. Connect one, unlock it, and tap Trust.")
                        : counted(found.size(), QStringLiteral("device")) +
                              QStringLiteral(" connected.");
                for (const QString &partly : listing.partly)
                    status += u' ' + partly;
                setStatus(status);
            }
            setWorking(false);
            checkAutoArchive(listing.archiveDrive);
        });
}

QFuture<void> DeviceModel::pair(const Device &device)
{
    setWorking(true);
    setProgress(QStringLiteral("Pairing: check the device and tap Trust…"));
    auto failed = std::make_shared<bool>(false);
    auto unanswered = std::make_shared<QString>();
    const QString tool = QStringLiteral("idevicepair");
    return Continuation::after(DeviceTools::runAsync(
                                   this->tool(tool),
                                   DeviceTools::pairArguments(device.udid, QStringLiteral("pair")),
                                   DeviceTools::Errors::Merged, DeviceTools::kPairLimitMs))
        .then(this,
              [this, failed, unanswered, tool](const ShellResult &result) {
                  appendLog({result.output});
                  *failed = result.status != 0;
                  if (result.timedOut)
                      *unanswered = DeviceTools::timedOutText(tool, DeviceTools::kPairLimitMs);
                  return refreshDevices();
              })
        .unwrap()
        .then(this, [this, failed, unanswered] {
            // A refused or unanswered pairing is not reported as the device count alone.
            if (*failed)
                setStatus(QStringLiteral("Pairing did not complete. ") +
                          (unanswered->isEmpty() ? QString() : *unanswered + u' ') +
                          QStringLiteral("Unlock the device, tap Trust, and try again."));
            setWorking(false);
        });
}

bool DeviceModel::archiveDrivePresent()
{
    return isMountedVolume(archiveDriveRoot());
}

void DeviceModel::checkAutoArchive(std::optional<bool> drivePresent)
{
    QSet<QString> current;
    for (const Device &device : m_devices.items())
        current.insert(device.udid);
    const bool anyNew = !(current - m_lastSeenUDIDs).isEmpty();
    setLastSeenUDIDs(current);
    if (!m_autoArchiveOnConnect || !anyNew || m_autoArchiveInFlight || !m_archiveDest ||
        m_archiveSelection.isEmpty())
        return;
    const auto paired = std::find_if(m_devices.items().cbegin(), m_devices.items().cend(),
                                     [](const Device &d) { return d.paired; });
    if (paired == m_devices.items().cend())
        return;
    const Device device = *paired;
    // The run goes on by itself: the refresh ends now.
    const auto start = [this, device](bool present) {
        if (!present) {
            setAutoArchiveInFlight(false);
            return;
        }
        setArchiveStatus(QStringLiteral("Auto-archiving ") + device.name +
                         QStringLiteral(" to Storage…"));
        QMetaObject::invokeMethod(
            this,
            [this, device] {
                if (m_autoArchiveRunner)
                    (void)m_autoArchiveRunner(device);
                else
                    (void)autoArchiveAfterBackup(device);
            },
            Qt::QueuedConnection);
    };
    // Held for this device from now, while the drive is looked for on a worker when the
    // refresh did not (it may need to wake up).
    setAutoArchiveInFlight(true);
    if (drivePresent)
        start(*drivePresent);
    else
        Continuation::after(QtConcurrent::run(workPool(), [] {
            return archiveDrivePresent();
        })).then(this, start);
}

void DeviceModel::setAutoArchiveRunner(std::function<QFuture<void>(const Device &)> runner)
{
    m_autoArchiveRunner = std::move(runner);
}
