#pragma once

#include "DeviceModelBackupRef.h"
#include "PlistKeys.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Finding the phone backups on this computer and describing each from its property lists.
// Pure file reads; they block, so the model runs them off the GUI thread.
namespace BackupDiscovery {

// A backup as found: its record, and the date its display text was made from (to sort by).
struct Found
{
    DeviceModelBackupRef ref;
    std::optional<QDateTime> lastBackup;
};

// The two places searched, in order: the system's backup folder in the home folder and the
// archive drive's "DeviceArchives".
[[nodiscard]] QStringList searchRoots();

// Every folder at most maxDepth levels below root (root itself is level 0) that holds a
// regular file named exactly "Manifest.db", in name order level by level. A backup folder is
// not searched further (its two-character folders hold only stored files), links are not
// followed, and a root that doesn't exist gives nothing.
[[nodiscard]] QStringList backupFolders(const QString &root, int maxDepth = 2);

// The first backup folder of a folder the user chose: the folder itself, else the first of
// its immediate subfolders (by name) that holds "Manifest.db"; none otherwise.
[[nodiscard]] std::optional<QString> backupFolderIn(const QString &folder);

// What a list row reads of the property list name directly inside a backup folder: the
// values of a few keys of its top dictionary, read beneath the folder (no link followed, only
// a regular file) with the bounded reader of PlistKeys.h: a large XML one as it streams, one
// too large or past a bound named as such.
inline constexpr qint64 kWholeBytes = PlistKeys::kWholeBytes;
inline constexpr qint64 kBinaryWholeBytes = PlistKeys::kBinaryWholeBytes;
inline constexpr qint64 kMaxListedBytes = PlistKeys::kMaxBytes;
using ListedKeys = PlistKeys::Listed;
[[nodiscard]] ListedKeys listedKeys(const QString &folder, const QString &name,
                                    const QStringList &keys);

// What a row says of a backup's Info.plist and Manifest.plist as listed: each one too large
// or unreadable named ("Info.plist can't be read", with the bound it is past in brackets),
// empty when both were read or are missing.
[[nodiscard]] QString listNote(const ListedKeys &info, const ListedKeys &manifest);

// The record of one backup folder. Missing or malformed property lists leave fields empty.
[[nodiscard]] Found read(const QString &folder);

// Newest first by the last backup's date; backups without one last; equal dates keep their
// order.
void sortByDate(QList<Found> &found);

// A date in the user's locale in its medium form ("Dec 1, 2025" in English (United States)).
[[nodiscard]] QString mediumDate(const QDate &date);

} // namespace BackupDiscovery
