#include "ArtifactData.h"

#include "BackupFiles.h"
#include "PrivateTemp.h"
#include "SQLite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

#include <memory>

namespace ArtifactData {
namespace {

using Outcome = Read::Outcome;

Read found(QByteArray bytes)
{
    return {Outcome::Found, std::move(bytes)};
}

Read readNative(const BackupSources &sources, const QString &domain, const QString &relativePath)
{
    const auto row = BackupCrypto::lookupFile(*sources.nativeManifestDB, domain, relativePath);
    if (!row)
        return {};
    auto bytes =
        BackupFiles::decryptStored(*sources.nativeFolder, row->fileID, row->blob, *sources.keybag);
    if (!bytes)
        return {Outcome::Failed, {}};
    return found(std::move(*bytes));
}

Read readUnpacked(const BackupSources &sources, const QString &domain, const QString &relativePath)
{
    const auto path = unpackedPath(*sources.decryptedPath, domain, relativePath);
    if (!path || !QFileInfo::exists(*path))
        return {};
    auto bytes = BackupFiles::readFile(*path);
    if (!bytes)
        return {Outcome::Failed, {}};
    return found(std::move(*bytes));
}

Read readPlain(const BackupSources &sources, const QString &domain, const QString &relativePath)
{
    if (!sources.manifest)
        return {};
    const auto index = sources.manifest->find(domain, relativePath, BackupFiles::kManifestRows);
    if (!index)
        return {};
    const auto stored =
        BackupFiles::storedFilePath(*sources.backupPath, sources.manifest->fileID(*index));
    if (!stored)
        return {Outcome::Failed, {}};
    // Listed, but its stored file is gone: the backup doesn't hold it.
    if (!QFileInfo::exists(*stored) && !QFileInfo(*stored).isSymLink())
        return {};
    auto bytes = BackupFiles::readFile(*stored);
    if (!bytes)
        return {Outcome::Failed, {}};
    return found(std::move(*bytes));
}

bool isPlainComponent(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement prepared(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return Statement(raw);
}

} // namespace

Read read(const BackupSources &sources, const QString &domain, const QString &relativePath)
{
    if (sources.isNative())
        return readNative(sources, domain, relativePath);
    if (sources.decryptedPath)
        return readUnpacked(sources, domain, relativePath);
    if (sources.backupPath)
        return readPlain(sources, domain, relativePath);
    return {};
}

std::optional<QString> unpackedPath(const QString &root, const QString &domain,
                                    const QString &relativePath)
{
    if (!isPlainComponent(domain) || relativePath.isEmpty())
        return std::nullopt;
    for (const QString &part : relativePath.split(u'/')) {
        if (!isPlainComponent(part))
            return std::nullopt;
    }
    const QString path = root + u'/' + domain + u'/' + relativePath;
    // Folders on the way that are links could lead out of the unpacked folder.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString realFolder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (realRoot.isEmpty() || (!realFolder.isEmpty() && !realFolder.startsWith(realRoot + u'/')))
        return std::nullopt;
    return path;
}

Rows rowTest(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return Rows::Failed;
    // SQLite reads a file of no bytes as a database without tables.
    if (file.size() == 0)
        return Rows::Empty;
    if (!SQLite::isDatabase(path))
        return Rows::Failed;
    std::unique_ptr<sqlite3, void (*)(sqlite3 *)> db(SQLite::openUntrusted(path), SQLite::close);
    if (!db)
        return Rows::Failed;
    const Statement names = prepared(db.get(), "SELECT name FROM sqlite_master WHERE type = "
                                               "'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE "
                                               "'\\' ORDER BY name");
    if (!names)
        return Rows::Failed;
    QStringList tables;
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(names.get())) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(names.get(), 0));
        tables.append(QString::fromUtf8(text, sqlite3_column_bytes(names.get(), 0)));
    }
    if (status != SQLITE_DONE)
        return Rows::Failed;
    bool unreadable = false;
    for (QString table : std::as_const(tables)) {
        table.replace(u'"', QStringLiteral("\"\""));
        const Statement probe =
            prepared(db.get(), "SELECT 1 FROM \"" + table.toUtf8() + "\" LIMIT 1");
        const int step = probe ? sqlite3_step(probe.get()) : SQLITE_ERROR;
        if (step == SQLITE_ROW)
            return Rows::HasData;
        // A table this reader can't read (a module it lacks, a damaged page) says nothing.
        unreadable = unreadable || step != SQLITE_DONE;
    }
    return unreadable ? Rows::Failed : Rows::Empty;
}

Rows rowTestOfCopy(const QByteArray &database, const std::optional<QByteArray> &wal)
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return Rows::Failed;
    const QString copy = folder + QStringLiteral("/vxs_") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                         QStringLiteral(".sqlite");
    if (!writePrivateFile(copy, database))
        return Rows::Failed;
    if (wal)
        BackupFiles::writeCompanion(copy, QStringLiteral("-wal"), *wal);
    const Rows rows = rowTest(copy);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        removePrivateTempItem(copy + suffix);
    return rows;
}

} // namespace ArtifactData
