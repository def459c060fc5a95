#pragma once

#include <QString>
#include <QStringList>

// Where a device's backup and crash logs go and how the backup tool is called; pure.
namespace BackupLaunch {

// "<drive>/DeviceArchives/<folder-safe name>-<stamp>".
[[nodiscard]] QString backupFolder(const QString &driveRoot, const QString &deviceName,
                                   const QString &stamp);
// "<drive>/DeviceArchives/<folder-safe name>-crashlogs-<stamp>".
[[nodiscard]] QString crashLogFolder(const QString &driveRoot, const QString &deviceName,
                                     const QString &stamp);

// The backup tool's arguments: "-u", the UDID, "backup", "--full" for a fresh full backup
// only, and the destination folder.
[[nodiscard]] QStringList backupArguments(const QString &udid, const QString &dest, bool full);
[[nodiscard]] QStringList crashReportArguments(const QString &udid, const QString &folder);

// The files whose presence means an interrupted backup can be continued, in the order tested.
[[nodiscard]] QStringList resumeMarkers(const QString &dest, const QString &udid);

} // namespace BackupLaunch
