#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class DeviceModel;

// Where the Watch screens get a file of a backup: the device tool's decrypted copy of one
// file of the backup it has unlocked with its password. Plain backups, and backups unpacked
// through the phone, give none.
namespace WatchHealthFile {

[[nodiscard]] QFuture<std::optional<QString>>
unlockedBackupFile(DeviceModel *device, const QString &domain, const QString &relativePath);

} // namespace WatchHealthFile
