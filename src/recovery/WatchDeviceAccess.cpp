#include "WatchDeviceAccess.h"

#include "DeviceModel.h"

#include <QFileInfo>

QFuture<std::optional<QString>> WatchDeviceAccess::unlockedBackupFile(DeviceModel *device,
                                                                      const QString &domain,
                                                                      const QString &relativePath)
{
    std::optional<QString> copy;
    // Only while the device tool holds the backup unlocked natively: its decrypted manifest,
    // its folder and its keybag.
    if (device && device->nativeManifestDB() && device->nativeFolder() &&
        device->hasNativeKeybag()) {
        const QString path = device->nativeDBs().value(domain + u'|' + relativePath);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            copy = path;
    }
    return QtFuture::makeReadyFuture(copy);
}

void WatchDeviceAccess::openBackupFolder(DeviceModel *device, const QString &folder)
{
    // The device tool comes up with the hand-over; the user opens the backup there.
    Q_UNUSED(device);
    Q_UNUSED(folder);
}
