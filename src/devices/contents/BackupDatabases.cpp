#include "BackupDatabases.h"

#include "BackupCrypto.h"
#include "BackupFiles.h"

#include <QFileInfo>

namespace BackupDatabases {
namespace {

constexpr MainDatabase kMainDatabases[] = {
    {"sms", "sms.db", nullptr, "HomeDomain", "Library/SMS/sms.db"},
    {"safari", "History.db", "Safari", "HomeDomain", "Library/Safari/History.db"},
    {"calls", "CallHistory.storedata", nullptr, "HomeDomain",
     "Library/CallHistoryDB/CallHistory.storedata"},
    {"contacts", "AddressBook.sqlitedb", nullptr, "HomeDomain",
     "Library/AddressBook/AddressBook.sqlitedb"},
    {"calendar", "Calendar.sqlitedb", nullptr, "HomeDomain", "Library/Calendar/Calendar.sqlitedb"},
    // Not decrypted with the others; read for its deleted records.
    {"voicemail", "voicemail.db", nullptr, "HomeDomain", "Library/Voicemail/voicemail.db"},
};

// The stored file of a plain backup's row that is really there.
std::optional<QString> existingStored(const BackupSources &sources, qsizetype index)
{
    const auto path =
        BackupFiles::storedFilePath(*sources.backupPath, sources.manifest->fileID(index));
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

} // namespace

const MainDatabase *mainDatabase(const QString &key)
{
    for (const MainDatabase &db : kMainDatabases) {
        if (key == QLatin1String(db.key))
            return &db;
    }
    return nullptr;
}

std::optional<Database> plain(const BackupSources &sources, const QString &domain,
                              const QString &relativePath)
{
    // A row whose stored file isn't there is no database of this backup: it reads as one the
    // backup lacks, as the important-data card says, not as one that failed to open.
    const auto path = BackupFiles::manifestFile(sources, domain, relativePath);
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    Database db{*path, std::nullopt};
    const auto log =
        BackupFiles::manifestFile(sources, domain, relativePath + QStringLiteral("-wal"));
    if (log && QFileInfo(*log).isFile())
        db.wal = log;
    return db;
}

std::optional<Database> extracted(const BackupSources &sources, const QString &name,
                                  const QString &hint)
{
    const auto path = BackupFiles::findExtracted(sources, name, hint);
    if (!path)
        return std::nullopt;
    // A log beside it is found and applied by the reader itself.
    return Database{*path, std::nullopt};
}

std::optional<Database> main(const BackupSources &sources, const QMap<QString, QString> &nativeDBs,
                             const QString &key)
{
    if (const auto it = nativeDBs.constFind(key); it != nativeDBs.constEnd())
        return Database{*it, std::nullopt};
    const MainDatabase *db = mainDatabase(key);
    if (!db)
        return std::nullopt;
    return unpackedOrPlain(sources, QString::fromLatin1(db->name),
                           db->hint ? QString::fromLatin1(db->hint) : QString(),
                           QString::fromLatin1(db->domain), QString::fromLatin1(db->relativePath));
}

std::optional<Database> unpackedOrPlain(const BackupSources &sources, const QString &name,
                                        const QString &hint, const QString &domain,
                                        const QString &relativePath)
{
    if (auto found = extracted(sources, name, hint))
        return found;
    return plain(sources, domain, relativePath);
}

std::optional<Database> inDomain(const BackupSources &sources, const QString &domain,
                                 const QString &fragment)
{
    // Among the files whose path holds the fragment, one ending in ".sqlite" is taken before
    // the first of the others (such as its own log, which is no database).
    std::optional<Database> anyEnding;
    const auto consider = [&](const QString &relativePath, const Database &db) {
        if (relativePath.endsWith(QLatin1String(".sqlite")))
            return true;
        if (!anyEnding)
            anyEnding = db;
        return false;
    };
    if (sources.decryptedPath) {
        if (!sources.extracted)
            return std::nullopt;
        for (const qsizetype i : sources.extracted->entriesOf(domain)) {
            const QString relativePath = sources.extracted->relativePath(i);
            if (!relativePath.contains(fragment, Qt::CaseInsensitive))
                continue;
            const QString path = sources.extracted->fullPath(*sources.decryptedPath, i);
            if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink())
                continue;
            const Database db{path, std::nullopt};
            if (consider(relativePath, db))
                return db;
        }
        return anyEnding;
    }
    if (!sources.backupPath || !sources.manifest)
        return std::nullopt;
    for (const qsizetype i : sources.manifest->entriesOf(domain, BackupFiles::kManifestRows)) {
        const QString relativePath = sources.manifest->relativePath(i);
        if (!relativePath.contains(fragment, Qt::CaseInsensitive))
            continue;
        const auto stored = existingStored(sources, i);
        if (!stored)
            continue;
        const Database db =
            plain(sources, domain, relativePath).value_or(Database{*stored, std::nullopt});
        if (consider(relativePath, db))
            return db;
    }
    return anyEnding;
}

std::optional<QString> nativeCandidate(const QString &manifestDB, const QString &domain,
                                       const QString &fragment)
{
    const QList<BackupCrypto::ManifestFile> rows =
        BackupCrypto::listFiles(manifestDB, domain, BackupFiles::kNativeDomainRows);
    std::optional<QString> anyEnding;
    for (const BackupCrypto::ManifestFile &row : rows) {
        if (!row.relativePath.contains(fragment, Qt::CaseInsensitive))
            continue;
        if (row.relativePath.endsWith(QLatin1String(".sqlite")))
            return row.relativePath;
        if (!anyEnding)
            anyEnding = row.relativePath;
    }
    return anyEnding;
}

} // namespace BackupDatabases
