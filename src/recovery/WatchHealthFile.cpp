#include "WatchHealthFile.h"

#include "DeviceModel.h"

QFuture<std::optional<QString>> WatchHealthFile::unlockedBackupFile(DeviceModel *device,
                                                                    const QString &domain,
                                                                    const QString &relativePath)
{
    if (!device)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    return device->nativeFile(domain, relativePath);
}
