#pragma once

#include "DeviceModelBackupPhoto.h"
#include "DeviceModelPhotoSource.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DeviceModel;

// How the gallery, its tiles, the preview and the viewer reach a backup photo: its bytes,
// its origin and saving, all through the device model.
namespace BackupPhotoAccess {

[[nodiscard]] QFuture<std::optional<QByteArray>> data(DeviceModel *vm,
                                                      const DeviceModelBackupPhoto &photo);
[[nodiscard]] QFuture<DeviceModelPhotoSource> source(DeviceModel *vm,
                                                     const DeviceModelBackupPhoto &photo);
void save(DeviceModel *vm, const QList<DeviceModelBackupPhoto> &photos, const QString &folder);

// Tests answer the byte reads themselves (to order late answers); empty restores the model's.
using DataReader =
    std::function<QFuture<std::optional<QByteArray>>(const DeviceModelBackupPhoto &)>;
void setDataReader(DataReader reader);

} // namespace BackupPhotoAccess
