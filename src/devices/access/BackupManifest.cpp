#include "BackupCrypto.h"
#include "BackupCryptoLog.h"
#include "BackupPath.h"

#include "Plist.h"
#include "PrivateTemp.h"
#include "SQLite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <openssl/crypto.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

namespace BackupCrypto {
namespace {

const QByteArray kSqliteHeader = QByteArrayLiteral("SQLite format 3");
// The keybag and a few keys; this bounds a crafted one.
constexpr qint64 kManifestPlistBytes = 128 * 1024 * 1024;

void wipeManifestBytes(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
}

struct StatementFinalize
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
struct DatabaseClose
{
    void operator()(sqlite3 *db) const { SQLite::close(db); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;
using Database = std::unique_ptr<sqlite3, DatabaseClose>;

// Runs one read-only statement with text parameters and hands each row to onRow until it
// returns false.
template<typename OnRow>
void forEachRow(const QString &db, const char *sql, const QStringList &params, OnRow onRow)
{
    Database handle(SQLite::open(db));
    if (!handle)
        return;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(handle.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return;
    }
    Statement statement(raw);
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray text = params.at(i).toUtf8();
        if (sqlite3_bind_text(statement.get(), i + 1, text.constData(), int(text.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK)
            return;
    }
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        if (!onRow(statement.get()))
            return;
    }
}

QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

QByteArray columnBlob(sqlite3_stmt *statement, int column)
{
    const void *blob = sqlite3_column_blob(statement, column);
    const int length = sqlite3_column_bytes(statement, column);
    if (!blob || length <= 0)
        return {};
    return QByteArray(static_cast<const char *>(blob), length);
}

// A row of (fileID, file): none unless the id is there and the record has bytes.
std::optional<ManifestFile> singleFile(const QString &db, const char *sql,
                                       const QStringList &params)
{
    std::optional<ManifestFile> found;
    forEachRow(db, sql, params, [&found](sqlite3_stmt *row) {
        QByteArray blob = columnBlob(row, 1);
        if (sqlite3_column_type(row, 0) != SQLITE_NULL && !blob.isEmpty())
            found = ManifestFile{columnText(row, 0), QString(), blob};
        return false;
    });
    return found;
}

// Whether a decrypted file list reads as a whole database with its "Files" table: a list cut
// at a block boundary still decrypts and still begins with the database header.
bool readableFileList(const QString &path)
{
    Database handle(SQLite::open(path));
    if (!handle)
        return false;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(handle.get(), "PRAGMA quick_check(1);", -1, &raw, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(raw);
        return false;
    }
    Statement check(raw);
    if (sqlite3_step(check.get()) != SQLITE_ROW ||
        qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0)), "ok") != 0)
        return false;
    raw = nullptr;
    const bool hasFiles = sqlite3_prepare_v2(handle.get(),
                                             "SELECT fileID, domain, relativePath, file FROM "
                                             "Files LIMIT 0;",
                                             -1, &raw, nullptr) == SQLITE_OK;
    sqlite3_finalize(raw);
    return hasFiles;
}

// The text for a LIKE pattern that matches only itself ("\" is the escape character).
QString likeEscaped(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('%'), QLatin1String("\\%"));
    text.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return text;
}

} // namespace

std::optional<EncryptedBackup> openEncryptedBackup(const QString &folder, const QString &password,
                                                   const CancelFlag *cancel, OpenFailure *why)
{
    const auto fail = [why](OpenFailure failure) {
        if (why)
            *why = failure;
        return std::nullopt;
    };
    // Both files are the backup's own: neither is read through a link.
    const auto plistBytes =
        BackupPath::read(folder, QStringLiteral("Manifest.plist"), kManifestPlistBytes);
    const auto plist = plistBytes ? Plist::parse(*plistBytes) : std::nullopt;
    if (!plist || plist->metaType().id() != QMetaType::QVariantMap) {
        qCDebug(lcBackupCrypto) << "no readable Manifest.plist in" << folder;
        return fail(OpenFailure::NoManifest);
    }
    const QVariantMap manifest = plist->toMap();
    const QVariant keybagValue = manifest.value(QStringLiteral("BackupKeyBag"));
    const QVariant manifestKeyValue = manifest.value(QStringLiteral("ManifestKey"));
    if (keybagValue.metaType().id() != QMetaType::QByteArray ||
        manifestKeyValue.metaType().id() != QMetaType::QByteArray)
        return fail(OpenFailure::NoManifest);
    const QByteArray manifestKey = manifestKeyValue.toByteArray();
    if (manifestKey.size() < 44)
        return fail(OpenFailure::NoManifest);

    OpenFailure unlockFailure = OpenFailure::Unusable;
    const auto keybag =
        unlock(parseKeybag(keybagValue.toByteArray()), password, cancel, &unlockFailure);
    if (!keybag) {
        qCDebug(lcBackupCrypto) << "the keybag did not unlock";
        return fail(unlockFailure);
    }
    auto key =
        unwrapFileKey(*keybag, readUInt32LE(manifestKey.first(4)), manifestKey.sliced(4, 40));
    if (!key) {
        qCDebug(lcBackupCrypto) << "the manifest key did not unwrap";
        return fail(OpenFailure::Damaged);
    }
    if (cancel && cancel->load()) {
        wipeManifestBytes(*key);
        return fail(OpenFailure::Cancelled);
    }
    const BackupPath::Fd stored = BackupPath::openRegular(folder, QStringLiteral("Manifest.db"));
    if (!stored.ok()) {
        qCDebug(lcBackupCrypto) << "no Manifest.db to decrypt";
        wipeManifestBytes(*key);
        return fail(OpenFailure::Damaged);
    }

    // The plaintext manifest names every file of the phone: it goes into a folder of our
    // own, readable by us alone, decrypted there piece by piece (a list of a million files is
    // hundreds of megabytes, and memory stays at one piece).
    const auto privateFolder = makePrivateTempFolder(QStringLiteral("vx_"));
    if (!privateFolder) {
        wipeManifestBytes(*key);
        return fail(OpenFailure::WriteFailed);
    }
    const QString path = *privateFolder + QStringLiteral("/vx_manifest_") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                         QStringLiteral(".db");
    const auto discard = [&] {
        QFile::remove(path);
        QDir().rmdir(*privateFolder);
    };
    const QByteArray encoded = QFile::encodeName(path);
    const int out =
        isInPrivateTempFolder(path)
            ? ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
            : -1;
    if (out < 0) {
        wipeManifestBytes(*key);
        discard();
        return fail(OpenFailure::WriteFailed);
    }
    int writeError = 0;
    const auto written = aesDecryptFileTo(stored.get(), out, *key, -1, -1, &writeError, cancel);
    wipeManifestBytes(*key);
    char head[16] = {};
    const bool database = written && ::pread(out, head, sizeof head, 0) == qint64(sizeof head) &&
                          QByteArrayView(head, sizeof head).startsWith(kSqliteHeader);
    const bool closed = ::close(out) == 0;
    if (cancel && cancel->load()) {
        discard();
        return fail(OpenFailure::Cancelled);
    }
    if (writeError != 0 || (written && !closed)) {
        qCWarning(lcBackupCrypto) << "could not write the decrypted manifest to" << path;
        discard();
        return fail(OpenFailure::WriteFailed);
    }
    if (!database) {
        qCDebug(lcBackupCrypto) << "Manifest.db did not decrypt to a database";
        discard();
        return fail(OpenFailure::Damaged);
    }
    if (!readableFileList(path)) {
        qCDebug(lcBackupCrypto) << "Manifest.db decrypted to a damaged database";
        removeDecryptedCopy(path);
        return fail(OpenFailure::Damaged);
    }
    if (why)
        *why = OpenFailure::None;
    return EncryptedBackup{path, *keybag};
}

void removeDecryptedCopy(const QString &manifestDB)
{
    const QFileInfo info(manifestDB);
    if (!info.fileName().startsWith(QLatin1String("vx_manifest_")))
        return;
    QFile::remove(manifestDB);
    if (info.dir().dirName().startsWith(QLatin1String("vx_")))
        QDir().rmdir(info.absolutePath()); // only when nothing else is left in it
}

std::optional<ManifestFile> lookupFile(const QString &db, const QString &domain,
                                       const QString &relativePath)
{
    return singleFile(
        db, "SELECT fileID, file FROM Files WHERE domain = ? AND relativePath = ? LIMIT 1;",
        {domain, relativePath});
}

QList<ManifestFile> listFiles(const QString &db, const QString &domain, int limit)
{
    const QByteArray sql = "SELECT fileID, relativePath, file FROM Files WHERE domain = ? AND "
                           "file IS NOT NULL LIMIT " +
                           QByteArray::number(limit) + ";";
    QList<ManifestFile> files;
    forEachRow(db, sql.constData(), {domain}, [&files](sqlite3_stmt *row) {
        QByteArray blob = columnBlob(row, 2);
        if (sqlite3_column_type(row, 0) == SQLITE_NULL || blob.isEmpty())
            return true;
        const QString fileID = columnText(row, 0);
        const QString relativePath =
            sqlite3_column_type(row, 1) == SQLITE_NULL ? fileID : columnText(row, 1);
        files.append(ManifestFile{fileID, relativePath, blob});
        return true;
    });
    return files;
}

std::optional<ManifestFile> findFile(const QString &db, const QString &name)
{
    // The name is outside text: escaped, a "%" or "_" in it matches only itself.
    return singleFile(db,
                      "SELECT fileID, file FROM Files WHERE (relativePath = ? OR relativePath "
                      "LIKE ? ESCAPE '\\') AND file IS NOT NULL LIMIT 1;",
                      {name, QStringLiteral("%/") + likeEscaped(name)});
}

} // namespace BackupCrypto
