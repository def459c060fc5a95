#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class DeviceModel;

// How the Watch screens reach the device tool's open backup: a decrypted copy of one of its
// files, and handing it a backup folder to open.
//
// Seam: the device tool's own file access and folder opening (DeviceModel::nativeFile and
// DeviceModel::openBackupFolder) are being built beside these screens. Until they are in,
// the copy is the one the device tool already holds in its cache of decrypted files, and the
// hand-over only brings up the device tool, where the user opens the backup. When they are
// in, each body below becomes the one call to the device tool.
namespace WatchDeviceAccess {

// The local path of a readable, decrypted copy of a file of the backup the device tool has
// unlocked with its password; none for a plain backup, a backup unpacked through the phone,
// or a file it has no copy of.
[[nodiscard]] QFuture<std::optional<QString>>
unlockedBackupFile(DeviceModel *device, const QString &domain, const QString &relativePath);

// Opens a backup folder in the device tool.
void openBackupFolder(DeviceModel *device, const QString &folder);

} // namespace WatchDeviceAccess
