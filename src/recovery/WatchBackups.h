#pragma once

#include "WatchRecords.h"

#include <QHash>
#include <QString>

#include <optional>

// Phone backups as the Watch tool sees them: found under the backup folder, described from
// their Info.plist and Manifest.plist, and the kinds of Watch data their catalogue lists.
// Blocking; off the GUI thread.
namespace WatchBackups {

// The folder where phone backups are kept under a home folder.
[[nodiscard]] QString backupRoot(const QString &home);

// A backup folder's record; none when neither property list can be read.
[[nodiscard]] std::optional<WatchBackup> record(const QString &folder);

// Every backup folder directly under root (hidden names skipped), newest first, undated last.
[[nodiscard]] QList<WatchBackup> findBackups(const QString &root);

// The backup folder a picked folder means: itself when it holds Info.plist or Manifest.plist,
// else the first folder directly inside it that does (in name order); none otherwise.
[[nodiscard]] std::optional<QString> locate(const QString &picked);

// The Watch data kinds of a catalogue's per-domain file counts, in catalogue order.
[[nodiscard]] QList<WatchItem> itemsFromDomainCounts(const QHash<QString, qint64> &counts);

// Whether the device tool's open backup (its folder, if any) is the backup at path: the same
// folder, or a folder of the same name elsewhere (a copy of the same phone's backup).
[[nodiscard]] bool isOpenedIn(const std::optional<QString> &deviceBackupPath, const QString &path);

// The per-domain file counts of the Manifest.db in a backup folder (one grouped query), or
// none when it can't be read, and then why in why (the end of a sentence: "it has no
// Manifest.db."). The file is opened beneath the folder like every other file of a backup: a
// Manifest.db that is a link, or lies behind one, is not read.
[[nodiscard]] std::optional<QHash<QString, qint64>> domainCounts(const QString &backupFolder,
                                                                 QString *why = nullptr);

} // namespace WatchBackups
