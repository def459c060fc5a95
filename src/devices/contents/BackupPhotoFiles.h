#pragma once

#include "BackupSources.h"
#include "DeviceModelBackupPhoto.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Single photo files of the open backup: the bytes of a listed record, its dates and folder, a
// camera-roll file found by name, and saving a copy into a folder of the user's. Blocking;
// run off the GUI thread. Nothing is written into the backup, and a save never replaces a
// file that is already there.
namespace BackupPhotoFiles {

// The whole file of a record: read at its direct path, else decrypted by its domain and
// relative path from a natively decrypted backup; none when it can't be.
[[nodiscard]] std::optional<QByteArray> photoBytes(const BackupSources &sources,
                                                   const DeviceModelBackupPhoto &photo);

struct Dates
{
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
};
// From the file system for a record with a direct path, else from its encryption record in a
// natively decrypted backup (a time before 1 s is none).
[[nodiscard]] Dates photoDates(const BackupSources &sources, const DeviceModelBackupPhoto &photo);

// The record's relative path without its last component, else its direct path's.
[[nodiscard]] QString photoFolder(const DeviceModelBackupPhoto &photo);

// The camera-roll file named name (exactly). With folder (the library's directory of the
// asset, such as "DCIM/100APPLE", or a relative folder such as "Media/DCIM/100APPLE"), a file in
// that folder is preferred to a same-named one elsewhere; otherwise the first in list order.
[[nodiscard]] std::optional<QByteArray>
cameraRollFile(const BackupSources &sources, const QString &name, const QString &folder = {});

// The name a saved copy gets: the record's name, with the extension its first bytes show when
// it has none. A name that is no usable file name becomes "photo".
[[nodiscard]] QString savedName(const QString &name, const QByteArray &bytes);
// name with " (n)" before its extension ("IMG_1.JPG" -> "IMG_1 (2).JPG").
[[nodiscard]] QString numberedName(const QString &name, int n);
// Writes bytes as a new file in folder under name, or the first of name (2), name (3), ...
// that is free; never replaces or follows anything there. The path written, or none (and
// nothing left behind) when it fails.
[[nodiscard]] std::optional<QString> writeNewFile(const QString &folder, const QString &name,
                                                  const QByteArray &bytes);
// Each record's bytes written as a new file into folder (savedName, then writeNewFile); the
// number of files really written. An empty folder writes nothing (it would mean the root).
[[nodiscard]] int saveCopies(const BackupSources &sources,
                             const QList<DeviceModelBackupPhoto> &photos, const QString &folder);

} // namespace BackupPhotoFiles
