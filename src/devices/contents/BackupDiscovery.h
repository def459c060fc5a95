#pragma once

#include "DeviceModelBackupRef.h"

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
// values of a few keys of its top dictionary. Read beneath the folder (no link followed, only a
// regular file). A list needs only these, so a large plist is not parsed whole: an XML one
// above kWholeBytes is read as it streams, keeping only those keys' values (a 105 MB one
// parsed whole took 2.3 GB), and one above kMaxListedBytes, or a binary one above
// kWholeBytes, is not read at all and named too large.
inline constexpr qint64 kWholeBytes = qint64(8) * 1024 * 1024;
inline constexpr qint64 kMaxListedBytes = qint64(128) * 1024 * 1024;

struct ListedKeys
{
    // The keys asked for that the top dictionary holds; none when the file is missing, can't
    // be read or parsed, or its top level is no dictionary.
    std::optional<QVariantMap> values;
    // The file's size when it is too large to list; 0 otherwise.
    qint64 tooLargeBytes = 0;
    // The file is a regular file of the folder but no property list whose top level is a
    // dictionary (malformed, or past the parser's limits): the list says so rather than
    // dropping the backup or showing it as sound.
    bool unreadable = false;
};
[[nodiscard]] ListedKeys listedKeys(const QString &folder, const QString &name,
                                    const QStringList &keys);

// The sentence a row shows for a property list too large to list.
[[nodiscard]] QString tooLargeNote(const QString &name, qint64 bytes);
// What a row says of a backup's Info.plist and Manifest.plist as listed: each one too large
// or unreadable named ("Info.plist can't be read"), empty when both were read or are missing.
[[nodiscard]] QString listNote(const ListedKeys &info, const ListedKeys &manifest);

// The record of one backup folder. Missing or malformed property lists leave fields empty.
[[nodiscard]] Found read(const QString &folder);

// Newest first by the last backup's date; backups without one last; equal dates keep their
// order.
void sortByDate(QList<Found> &found);

// A date in the user's locale in its medium form ("Dec 1, 2025" in English (United States)).
[[nodiscard]] QString mediumDate(const QDate &date);

} // namespace BackupDiscovery
