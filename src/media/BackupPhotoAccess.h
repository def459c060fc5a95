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

// Why a photo's bytes gave nothing to show (a read that gave none, or an empty file): one listed
// above the viewers' in-memory cap is named so, with both sizes, not as unreadable.
[[nodiscard]] QString unreadReason(const DeviceModelBackupPhoto &photo);

// Tests answer the byte reads themselves (to order late answers); empty restores the model's.
using DataReader =
    std::function<QFuture<std::optional<QByteArray>>(const DeviceModelBackupPhoto &)>;
void setDataReader(DataReader reader);

} // namespace BackupPhotoAccess
