#pragma once

#include "SQLite.h"

#include "DeviceModelAppCacheRow.h"
#include "DeviceModelAppEntry.h"
#include "DeviceModelDomainSummary.h"

#include <QList>
#include <QMap>
#include <QString>

// The apps of a backup seen through their domains: an app's own container ("AppDomain-"),
// its shared group containers ("AppDomainGroup-") and extensions ("AppDomainPlugin-").
namespace AppDomains {

// The most manifest rows one measurement reads.
inline constexpr int kManifestRowCap = 1000000;

// Starts with "AppDomain", exact letter case.
[[nodiscard]] bool isAppDomain(const QString &domain);

// One entry per app domain, the first of each display name only; known apps first, then by
// file count, largest first (stable).
[[nodiscard]] QList<DeviceModelAppEntry> entries(const QList<DeviceModelDomainSummary> &domains);

// One row per display name with the files of all its domains and its measured bytes; most
// bytes first, then most files. The bundle identifier comes from the app's own domain when
// it has one, else from its first other domain.
[[nodiscard]] QList<DeviceModelAppCacheRow>
cacheRows(const QList<DeviceModelDomainSummary> &domains, const QMap<QString, qint64> &appBytes);

// The bytes of the stored files of each app domain of a manifest's "Files" table (its first
// kManifestRowCap rows), summed by the database itself; each file costs one status read and
// files of other domains are never touched. Rows whose file id has not the shape of one, or
// whose stored file is missing or no regular file, count nothing. Empty when the table lacks a
// "domain" or "fileID" column or can't be read. Blocks; any thread.
// links: Refuse for the backup's own Manifest.db (spelled by BackupPath::realFile).
[[nodiscard]] QMap<QString, qint64>
storedBytesByDomain(const QString &manifest, const QString &folder,
                    SQLite::Links links = SQLite::Links::Follow);

// The totals of domains folded onto their display names.
[[nodiscard]] QMap<QString, qint64> bytesByName(const QMap<QString, qint64> &byDomain);

} // namespace AppDomains
