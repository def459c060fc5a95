#pragma once

#include "MacRecoveryDrive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The plugged-in drives that can be carved, from the block device list `lsblk` gives as JSON
// in bytes: every mounted file system on a removable or hot-plugged disk. The built-in disks
// (neither) are never offered.
namespace DriveListing {

[[nodiscard]] QStringList lsblkArguments();

// The drives of lsblk's JSON, in its order; nothing for output that isn't its JSON.
[[nodiscard]] QList<MacRecoveryDrive> parseLsblk(const QByteArray &json);

// Runs lsblk (blocks) and parses what it printed; nothing when it can't run.
[[nodiscard]] QList<MacRecoveryDrive> listDrives();

// The node a drive's blocks are read through: macOS's unbuffered "/dev/rdisk" twin of a
// "/dev/disk" node; elsewhere the node itself.
[[nodiscard]] QString rawDevicePath(const QString &device);

} // namespace DriveListing
