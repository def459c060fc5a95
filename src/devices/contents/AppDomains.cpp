#include "AppDomains.h"

#include "BackupFiles.h"
#include "BackupPath.h"
#include "DeviceNames.h"
#include "SQLite.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace AppDomains {
namespace {

// The size of the stored file of one file id in the folder given as the function's user
// data; NULL (which SUM skips) when the id has another shape or the file is missing or no
// regular file.
void storedSizeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const auto *folder = static_cast<const QString *>(sqlite3_user_data(context));
    const QString fileID = QString::fromUtf8(
        reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    const std::optional<QString> relative = BackupFiles::storedRelative(fileID);
    qint64 size = 0;
    if (!relative || BackupPath::entry(*folder, *relative, &size) != BackupPath::Entry::Regular) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int64(context, size);
}

// Whether the table "Files" has columns named exactly "domain" and "fileID".
bool hasSizingColumns(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM Files LIMIT 0", -1, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    bool domain = false;
    bool fileID = false;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const QLatin1StringView name(sqlite3_column_name(statement, i));
        domain = domain || name == QLatin1StringView("domain");
        fileID = fileID || name == QLatin1StringView("fileID");
    }
    sqlite3_finalize(statement);
    return domain && fileID;
}

} // namespace

bool isAppDomain(const QString &domain)
{
    return domain.startsWith(QLatin1StringView("AppDomain"));
}

QList<DeviceModelAppEntry> entries(const QList<DeviceModelDomainSummary> &domains)
{
    QList<DeviceModelAppEntry> list;
    QSet<QString> names;
    for (const DeviceModelDomainSummary &summary : domains) {
        if (!isAppDomain(summary.domain))
            continue;
        DeviceModelAppEntry entry;
        entry.id = summary.domain;
        entry.domain = summary.domain;
        entry.name = DeviceNames::domainDisplayName(summary.domain);
        entry.files = summary.files;
        entry.known = DeviceNames::isKnownAppDomain(summary.domain);
        // A later domain of the same app is dropped with its files.
        if (names.contains(entry.name))
            continue;
        names.insert(entry.name);
        list.append(entry);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const DeviceModelAppEntry &a, const DeviceModelAppEntry &b) {
                         if (a.known != b.known)
                             return a.known;
                         return a.files > b.files;
                     });
    return list;
}

QList<DeviceModelAppCacheRow> cacheRows(const QList<DeviceModelDomainSummary> &domains,
                                        const QMap<QString, qint64> &appBytes)
{
    QMap<QString, int> files;
    QHash<QString, QString> bundleIds;
    for (const DeviceModelDomainSummary &summary : domains) {
        if (!isAppDomain(summary.domain))
            continue;
        const QString name = DeviceNames::domainDisplayName(summary.domain);
        files[name] += summary.files;
        if (summary.domain.startsWith(QLatin1StringView("AppDomain-")) || !bundleIds.contains(name))
            bundleIds.insert(name, DeviceNames::containerStripped(summary.domain));
    }
    QList<DeviceModelAppCacheRow> rows;
    rows.reserve(files.size());
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        DeviceModelAppCacheRow row;
        row.id = it.key();
        row.name = it.key();
        row.bundleId = bundleIds.value(it.key(), it.key());
        row.bytes = appBytes.value(it.key(), 0);
        row.files = it.value();
        rows.append(row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DeviceModelAppCacheRow &a, const DeviceModelAppCacheRow &b) {
                         if (a.bytes != b.bytes)
                             return a.bytes > b.bytes;
                         return a.files > b.files;
                     });
    return rows;
}

QMap<QString, qint64> storedBytesByDomain(const QString &manifest, const QString &folder,
                                          SQLite::Links links)
{
    QMap<QString, qint64> totals;
    sqlite3 *db = SQLite::openUntrusted(manifest, links);
    if (!db)
        return totals;
    if (!hasSizingColumns(db)) {
        SQLite::close(db);
        return totals;
    }
    // The grouping's sort stays in memory: a few megabytes even for a million rows, and
    // nothing is written to a temporary file.
    sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    // The folder outlives the statement: the function is dropped with the connection.
    if (sqlite3_create_function_v2(db, "korvane_stored_size", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                   const_cast<QString *>(&folder), storedSizeFunction, nullptr,
                                   nullptr, nullptr) != SQLITE_OK) {
        SQLite::close(db);
        return totals;
    }
    // The manifest's first rows as one table would read them, app domains summed by domain;
    // the test on the domain's first letters is exact in letter case.
    const QByteArray sql =
        "SELECT d, SUM(korvane_stored_size(f)) FROM (SELECT CAST(domain AS TEXT) AS d, fileID AS "
        "f FROM Files LIMIT " +
        QByteArray::number(kManifestRowCap) + ") WHERE substr(d, 1, 9) = 'AppDomain' GROUP BY d";
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (sqlite3_column_type(statement, 1) == SQLITE_NULL)
                continue;
            const QString domain =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                  sqlite3_column_bytes(statement, 0));
            totals[domain] += sqlite3_column_int64(statement, 1);
        }
    }
    sqlite3_finalize(statement);
    SQLite::close(db);
    return totals;
}

QMap<QString, qint64> bytesByName(const QMap<QString, qint64> &byDomain)
{
    QMap<QString, qint64> byName;
    for (auto it = byDomain.cbegin(); it != byDomain.cend(); ++it)
        byName[DeviceNames::domainDisplayName(it.key())] += it.value();
    return byName;
}

} // namespace AppDomains
