#include "ArtifactData.h"

#include "BackupFiles.h"
#include "BackupPath.h"
#include "PrivateTemp.h"

#include <QUuid>

#include <sqlite3.h>

#include <memory>

namespace ArtifactData {
namespace {

using Outcome = Read::Outcome;

// A file beneath root: missing is absent, anything but a regular file reached without a link
// a failure.
std::optional<BackupCopies::Source> locateBeneath(const QString &root, const QString &relative,
                                                  Outcome &why)
{
    switch (BackupPath::entry(root, relative)) {
    case BackupPath::Entry::Missing:
        why = Outcome::Absent;
        return std::nullopt;
    case BackupPath::Entry::Unusable:
        why = Outcome::Failed;
        return std::nullopt;
    case BackupPath::Entry::Regular:
        break;
    }
    return BackupCopies::Source{root, relative, std::nullopt};
}

std::optional<BackupCopies::Source> locateNative(const BackupSources &sources,
                                                 const QString &domain, const QString &relativePath,
                                                 Outcome &why)
{
    const auto row = BackupCrypto::lookupFile(*sources.nativeManifestDB, domain, relativePath);
    if (!row) {
        why = Outcome::Absent;
        return std::nullopt;
    }
    const auto stored = BackupFiles::storedRelative(row->fileID);
    const auto info = BackupCrypto::fileInfo(row->blob);
    if (!stored || !info) {
        why = Outcome::Failed;
        return std::nullopt;
    }
    // A stored file that is missing can't be decrypted: the backup lists it but can't give it.
    auto located = locateBeneath(*sources.nativeFolder, *stored, why);
    if (!located) {
        why = Outcome::Failed;
        return std::nullopt;
    }
    located->info = info;
    return located;
}

std::optional<BackupCopies::Source> locatePlain(const BackupSources &sources, const QString &domain,
                                                const QString &relativePath, Outcome &why)
{
    why = Outcome::Absent;
    if (!sources.manifest)
        return std::nullopt;
    const auto index = sources.manifest->find(domain, relativePath, BackupFiles::kManifestRows);
    if (!index)
        return std::nullopt;
    const auto stored = BackupFiles::storedRelative(sources.manifest->fileID(*index));
    if (!stored) {
        why = Outcome::Failed;
        return std::nullopt;
    }
    // Listed, but its stored file is gone: the backup doesn't hold it.
    return locateBeneath(*sources.backupPath, *stored, why);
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

std::optional<BackupCopies::Source> locate(const BackupSources &sources, const QString &domain,
                                           const QString &relativePath, Read::Outcome *why)
{
    Outcome outcome = Outcome::Absent;
    std::optional<BackupCopies::Source> located;
    if (sources.isNative()) {
        located = locateNative(sources, domain, relativePath, outcome);
    } else if (sources.decryptedPath) {
        if (const auto relative = unpackedRelative(domain, relativePath))
            located = locateBeneath(*sources.decryptedPath, *relative, outcome);
    } else if (sources.backupPath) {
        located = locatePlain(sources, domain, relativePath, outcome);
    }
    if (why)
        *why = located ? Outcome::Found : outcome;
    return located;
}

Read read(const BackupSources &sources, const QString &domain, const QString &relativePath)
{
    Outcome why = Outcome::Absent;
    const auto located = locate(sources, domain, relativePath, &why);
    if (!located)
        return {why, {}};
    std::optional<QByteArray> bytes;
    if (located->info) {
        const BackupPath::Fd stored = BackupPath::openRegular(located->root, located->relative);
        if (stored.ok())
            bytes = BackupCrypto::decryptFile(stored.get(), *located->info, *sources.keybag);
    } else {
        bytes = BackupPath::read(located->root, located->relative, BackupFiles::kMaxFileBytes);
    }
    if (!bytes)
        return {Outcome::Failed, {}};
    return {Outcome::Found, std::move(*bytes)};
}

std::optional<QString> unpackedRelative(const QString &domain, const QString &relativePath)
{
    if (!isPlainComponent(domain) || relativePath.isEmpty())
        return std::nullopt;
    for (const QString &part : relativePath.split(u'/')) {
        if (!isPlainComponent(part))
            return std::nullopt;
    }
    return domain + u'/' + relativePath;
}

Rows rowTest(const QString &root, const QString &relative)
{
    qint64 size = 0;
    if (BackupPath::entry(root, relative, &size) != BackupPath::Entry::Regular)
        return Rows::Failed;
    // SQLite reads a file of no bytes as a database without tables.
    if (size == 0)
        return Rows::Empty;
    const auto head = BackupPath::readHead(root, relative, 16);
    const auto path = BackupPath::realFile(root, relative);
    if (!head || !head->startsWith("SQLite format 3") || !path)
        return Rows::Failed;
    return rowTestAt(*path, SQLite::Links::Refuse);
}

Rows rowTestAt(const QString &path, SQLite::Links links)
{
    std::unique_ptr<sqlite3, void (*)(sqlite3 *)> db(SQLite::openUntrusted(path, links),
                                                     SQLite::close);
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
    const Rows rows = SQLite::isDatabase(copy) ? rowTestAt(copy, SQLite::Links::Follow)
                                               : (database.isEmpty() ? Rows::Empty : Rows::Failed);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        removePrivateTempItem(copy + suffix);
    return rows;
}

} // namespace ArtifactData
