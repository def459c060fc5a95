#pragma once

#include "BackupCrypto.h"
#include "BackupSources.h"
#include "DeviceModelBackupPhoto.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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
// The same with the file's content written by fill into the new file's descriptor; when fill
// fails (saying why) or the file can't be made, nothing is left behind and why says so.
[[nodiscard]] std::optional<QString>
writeNewFileWith(const QString &folder, const QString &name,
                 const std::function<bool(int fd, QString *why)> &fill, QString *why = nullptr);

// One save of records into a folder: how many there were, how many were written, and each one
// left out with why ("IMG_1.JPG (no space left on device)").
struct SaveTally
{
    qsizetype total = 0;
    int saved = 0;
    QStringList leftOut;
    bool stopped = false; // a stop was asked for before every record was tried
};
// How many records left out are named in a sentence; the rest are counted.
inline constexpr qsizetype kNamedLeftOut = 5;

// One record's file written as a new file into folder (savedName, cut to fit a file name, then
// writeNewFileWith), copied or decrypted piece by piece (memory stays at one piece whatever
// its size); false, with why, when it was not.
[[nodiscard]] bool saveCopy(const BackupSources &sources, const DeviceModelBackupPhoto &photo,
                            const QString &folder, const BackupCrypto::CancelFlag *stop,
                            QString *why);
// Each record saved with saveCopy. An empty folder writes nothing (it would mean the root).
// A stop asked for through stop is heard between files and between pieces of one.
[[nodiscard]] SaveTally saveCopies(const BackupSources &sources,
                                   const QList<DeviceModelBackupPhoto> &photos,
                                   const QString &folder,
                                   const BackupCrypto::CancelFlag *stop = nullptr);
// Tests hold a save before each record (on its worker) until they let it go on; an empty
// function restores the plain run. Set while no save runs.
void setBeforeEachForTesting(std::function<void()> hook);
// "2 left out: a.jpg (why), b.jpg (why)", with at most kNamedLeftOut named and "and N more";
// empty when none was.
[[nodiscard]] QString leftOutText(const SaveTally &tally);
// "Saved 306 of 308 photos to <folder>; 2 left out: …" ("Saved 3 photos to <folder>" when
// every one was).
[[nodiscard]] QString savedText(const SaveTally &tally, const QString &folder);

} // namespace BackupPhotoFiles
