#include "BackupPhotoAccess.h"

#include "BackupFiles.h"
#include "ByteSizes.h"
#include "DeviceModel.h"

#include <QtConcurrent>

namespace {

BackupPhotoAccess::DataReader &dataReaderOverride()
{
    static BackupPhotoAccess::DataReader reader;
    return reader;
}

} // namespace

namespace BackupPhotoAccess {

void setDataReader(DataReader reader)
{
    dataReaderOverride() = std::move(reader);
}

QFuture<std::optional<QByteArray>> data(DeviceModel *vm, const DeviceModelBackupPhoto &photo)
{
    if (dataReaderOverride())
        return dataReaderOverride()(photo);
    if (!vm)
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    return vm->photoData(photo);
}

QFuture<DeviceModelPhotoSource> source(DeviceModel *vm, const DeviceModelBackupPhoto &photo)
{
    if (!vm)
        return QtFuture::makeReadyFuture(DeviceModelPhotoSource());
    return vm->photoSource(photo);
}

void save(DeviceModel *vm, const QList<DeviceModelBackupPhoto> &photos, const QString &folder)
{
    if (vm)
        (void)vm->savePhotos(photos, folder);
}

QString unreadReason(const DeviceModelBackupPhoto &photo)
{
    if (photo.bytes > BackupFiles::kMaxViewedBytes) {
        const auto [listed, cap] = ByteSizes::apart(photo.bytes, BackupFiles::kMaxViewedBytes);
        return QStringLiteral("at %1 it is more than the %2 a picture is read at").arg(listed, cap);
    }
    return QStringLiteral("its bytes can't be read from the backup");
}

} // namespace BackupPhotoAccess
