#pragma once

#include <QString>

// The folders the app makes on the archive drive for a phone (its backups, its crash logs).
// They are made and opened from the drive's root by descriptor, one component at a time, so a
// link on the way (a "DeviceArchives" that points somewhere else), a file, or another file
// system mounted there is refused and named, never followed: what is written there lands on
// the drive the status names. Blocking; off the GUI thread.
namespace ArchiveFolder {

// Makes folder, a path below driveRoot (as BackupLaunch builds it), and the folders on its
// way. Empty when it is there as a real folder of the drive, otherwise why it can't be used.
[[nodiscard]] QString make(const QString &driveRoot, const QString &folder);

} // namespace ArchiveFolder
