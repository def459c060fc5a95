#include "SQLite.h"

#include "Counted.h"
#include "Files.h"
#include "PrivateTemp.h"
#include "VisibleText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <optional>

Q_LOGGING_CATEGORY(lcSqlite, "korvane.sqlite")

namespace {

constexpr int kReadOnly = SQLITE_OPEN_READONLY;
constexpr int kReadWrite = SQLITE_OPEN_READWRITE; // never SQLITE_OPEN_CREATE
constexpr int kReadOnlyUri = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;

const QString kCouldNotOpen = QStringLiteral("Could not open the database.");
const QString kCouldNotOpenReadWrite = QStringLiteral("Couldn't open the database.");

sqlite3 *tryOpen(const QByteArray &name, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) == SQLITE_OK)
        return db;
    qCDebug(lcSqlite) << "open failed:" << name << (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
}

// "file:" and the path escaped like a URL path, so a blank, "?", "#" or "%" in a folder
// name can't end the path or start the query part.
QByteArray immutableUri(const QString &path)
{
    return "file:" + QUrl::toPercentEncoding(path, "!$&'()*+,/:;=@") + "?immutable=1";
}

// Whether path is a regular file; with links refused, one that is no link itself.
bool isRegular(const QString &path, SQLite::Links links)
{
    if (links == SQLite::Links::Follow)
        return QFileInfo(path).isFile();
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool hasLiveLog(const QString &path, SQLite::Links links = SQLite::Links::Follow)
{
    const QString log = path + QStringLiteral("-wal");
    return isRegular(log, links) && QFileInfo(log).size() > 0;
}

// Opens a regular file for reading; with links refused, a link in its place is not followed.
bool openSource(QFile &file, const QString &path, SQLite::Links links)
{
    return links == SQLite::Links::Follow ? openRegularFile(file, path)
                                          : openRegularFileNoFollow(file, path);
}

// Whether the schema can be read: an open that succeeded may still fail at the first read
// (a log whose index can't be set up, a locked file).
bool readsSchema(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    const bool ok = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement,
                                       nullptr) == SQLITE_OK &&
                    sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    return ok;
}

// Folders of the private copies that open handles read; each goes when its handle closes.
QMutex copiesLock;
QSet<QString> copyFolders;

// A new file only we can read (0600) holding the bytes of a regular file; or why not: the
// source couldn't be read (Unreadable), the copy ran out of room (NoRoom), or the copy
// couldn't be written for another reason (NotCopied).
SQLite::LogMissed copyPrivately(const QString &from, const QString &to, SQLite::Links links)
{
    using SQLite::LogMissed;
    QFile source;
    if (!openSource(source, from, links))
        return LogMissed::Unreadable;
    const int target = ::open(QFile::encodeName(to).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (target < 0)
        return LogMissed::NotCopied;
    const auto written = [target](const char *data, qint64 size) {
        errno = 0;
        if (writeWholly(target, data, size))
            return LogMissed::No;
        return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? LogMissed::NoRoom
                                                                    : LogMissed::NotCopied;
    };
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    LogMissed outcome = LogMissed::No;
    for (;;) {
        const qint64 got = source.read(buffer.data(), buffer.size());
        if (got < 0) {
            outcome = LogMissed::Unreadable;
            break;
        }
        if (got == 0)
            break;
        outcome = written(buffer.constData(), got);
        if (outcome != LogMissed::No)
            break;
    }
    if (::close(target) != 0 && outcome == LogMissed::No)
        outcome = errno == ENOSPC || errno == EDQUOT ? LogMissed::NoRoom : LogMissed::NotCopied;
    return outcome;
}

// The copy of source that folder holds, opened read-only; none when it can't be read.
sqlite3 *openCopyIn(const QString &folder, const QString &source)
{
    sqlite3 *db =
        tryOpen(QFile::encodeName(folder + u'/' + QFileInfo(source).fileName()), kReadOnly);
    if (db && !readsSchema(db)) {
        sqlite3_close(db);
        db = nullptr;
    }
    return db;
}

// The database and its log copied into a new folder of our own (0700) inside the private
// temp folder, opened there: reading the log in place would make its shared-memory index
// (-shm) beside the owner's files, or write into the one the owner keeps, and the immutable
// form would silently miss the log's rows. A copy too large for the runtime folder goes to
// the private folder on disk, and none is begun where it can't fit. The folder and the
// handle; no handle (and no folder left) when any of it fails, and then whether a copy was
// begun at all and why it failed.
struct Copied
{
    QString folder;
    sqlite3 *db = nullptr;
    bool begun = false;
    SQLite::LogMissed why = SQLite::LogMissed::No;
};

Copied copyAndOpen(const QString &path, SQLite::Links links = SQLite::Links::Follow)
{
    const qint64 bytes = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
    const std::optional<QString> made = makePrivateTempFolder(QStringLiteral("db-"), bytes);
    if (!made)
        return {{}, nullptr, false, SQLite::LogMissed::NoRoom};
    const QString folder = *made;
    const QString copy = folder + u'/' + QFileInfo(path).fileName();
    const QString log = QStringLiteral("-wal");
    sqlite3 *db = nullptr;
    SQLite::LogMissed why = copyPrivately(path, copy, links);
    if (why == SQLite::LogMissed::No)
        why = copyPrivately(path + log, copy + log, links);
    if (why == SQLite::LogMissed::No) {
        db = openCopyIn(folder, path);
        if (!db)
            why = SQLite::LogMissed::NotCopied;
    }
    if (!db) {
        (void)removePrivateTempItem(folder);
        return {{}, nullptr, true, why};
    }
    return {folder, db, true, SQLite::LogMissed::No};
}

// A private copy that goes when its handle closes.
sqlite3 *openPrivateCopy(const QString &path, SQLite::Links links = SQLite::Links::Follow)
{
    const Copied copied = copyAndOpen(path, links);
    if (!copied.db)
        return nullptr;
    QMutexLocker lock(&copiesLock);
    copyFolders.insert(copied.folder);
    return copied.db;
}

// What says a file is still the one that was copied: the same file (device and inode) with
// the same size and modification time.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

std::optional<FileStamp> stampOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, qint64(info.st_mtim.tv_sec),
                     qint64(info.st_mtim.tv_nsec)};
}

// A private copy of a live database kept for the next read while the database and its log
// are as they were when it was made.
struct KeptCopy
{
    QString source;
    FileStamp database;
    FileStamp log;
    int readers = 0;
    // A newer copy of the source replaced this one: it goes when its last reader closes.
    bool stale = false;
};

// By the folder that holds the copy; guarded by copiesLock.
QHash<QString, KeptCopy> keptCopies;

// Sources whose copy was begun and could not be finished, with the database and log as they
// were then and why: the next read of the same state goes straight to what can be read
// without the log instead of copying again. Guarded by copiesLock.
struct FailedCopy
{
    FileStamp database;
    FileStamp log;
    SQLite::LogMissed why = SQLite::LogMissed::NotCopied;
};
QHash<QString, FailedCopy> failedCopies;

void removeKeptCopyLocked(const QString &folder)
{
    keptCopies.remove(folder);
    (void)removePrivateTempItem(folder);
}

// Marks the kept copies of source stale, removing those no one reads.
void retireKeptCopiesLocked(const QString &source)
{
    QStringList unused;
    for (auto it = keptCopies.begin(); it != keptCopies.end(); ++it) {
        if (it->source != source || it->stale)
            continue;
        it->stale = true;
        if (it->readers == 0)
            unused.append(it.key());
    }
    for (const QString &folder : unused)
        removeKeptCopyLocked(folder);
}

// The database file alone, without its log: creates and writes nothing.
sqlite3 *openImmutable(const QString &path)
{
    return tryOpen(immutableUri(path), kReadOnlyUri);
}

sqlite3 *openReadOnly(const QString &path)
{
    const QByteArray plain = QFile::encodeName(path);
    // The immutable form ignores the write-ahead log, whose rows are the newest ones. With a
    // non-empty log beside the file, a private copy of both is read: even a read-only
    // connection would make the log's index file beside them, or write to the owner's. The
    // immutable form, which creates and writes nothing, stays the last resort.
    if (hasLiveLog(path)) {
        if (sqlite3 *db = openPrivateCopy(path))
            return db;
    }
    if (sqlite3 *db = tryOpen(immutableUri(path), kReadOnlyUri))
        return db;
    // A plain connection would apply a live log in place.
    return hasLiveLog(path) ? nullptr : tryOpen(plain, kReadOnly);
}

// Settings for a schema that may have been written to attack its reader.
void distrustSchema(sqlite3 *db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
}

sqlite3 *openDistrusted(const QString &path, SQLite::Links links = SQLite::Links::Follow)
{
    if (!isRegular(path, links))
        return nullptr;
    sqlite3 *db = nullptr;
    if (hasLiveLog(path, links))
        db = openPrivateCopy(path, links);
    // Refused links: SQLite itself then refuses a link in any component of the path.
    if (!db)
        db = tryOpen(immutableUri(path),
                     kReadOnlyUri | (links == SQLite::Links::Refuse ? SQLITE_OPEN_NOFOLLOW : 0));
    if (db)
        distrustSchema(db);
    return db;
}

QString doubleText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buffer, end - buffer);
    // Whole values keep a point and a zero, so a REAL column never reads like an INTEGER one.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

enum class BlobStyle { Length, Placeholder };

QString cellText(sqlite3_stmt *statement, int column, BlobStyle blobs)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return doubleText(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    case SQLITE_BLOB:
        if (blobs == BlobStyle::Length)
            return QStringLiteral("\u2039blob ") +
                   counted(sqlite3_column_bytes(statement, column), QStringLiteral("byte")) +
                   QStringLiteral("\u203a");
        return QStringLiteral("\u2039blob\u203a");
    default:
        return {};
    }
}

bool bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool fits = false;
        const qint64 number = value.toLongLong(&fits);
        if (fits && value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_int64(statement, index, number) == SQLITE_OK;
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), quint64(bytes.size()),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), quint64(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
    }
    }
}

// Prepares, binds, steps and renders. A failed step reports SQLite's message and keeps the
// rows read before it, so a refused write (a read-only fallback, a locked file) or a corrupt
// page never reads as success.
SQLResult run(sqlite3 *db, const QByteArray &sql, const QVariantList &params, BlobStyle blobs)
{
    SQLResult result;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        result.error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        return result;
    }
    if (!statement) // only blanks or comments
        return result;
    for (int i = 0; i < params.size(); ++i) {
        if (!bind(statement, i + 1, params[i])) {
            result.error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(statement);
            return result;
        }
    }
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i)
        result.columns.append(QString::fromUtf8(sqlite3_column_name(statement, i)));
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        if (columns == 0)
            continue;
        QStringList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(cellText(statement, i, blobs));
        result.rows.append(std::move(row));
    }
    if (status != SQLITE_DONE) {
        result.error = QString::fromUtf8(sqlite3_errmsg(db));
        qCDebug(lcSqlite) << "step failed:" << result.error;
    }
    sqlite3_finalize(statement);
    return result;
}

SQLResult openAndRun(const QString &path, bool readWrite, const QString &openError,
                     const QByteArray &sql, const QVariantList &params, BlobStyle blobs)
{
    sqlite3 *db = SQLite::open(path, readWrite);
    if (!db)
        return SQLResult{{}, {}, openError};
    SQLResult result = run(db, sql, params, blobs);
    SQLite::close(db);
    return result;
}

QByteArray previewSql(const QString &table, int limit)
{
    QString quoted = table;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return (QStringLiteral("SELECT * FROM \"") + quoted + QStringLiteral("\" LIMIT ") +
            QString::number(limit))
        .toUtf8();
}

} // namespace

namespace SQLite {

void close(sqlite3 *db)
{
    if (!db)
        return;
    const char *name = sqlite3_db_filename(db, "main");
    const QString folder = name ? QFileInfo(QFile::decodeName(name)).path() : QString();
    sqlite3_close(db);
    QMutexLocker lock(&copiesLock);
    if (folder.isEmpty())
        return;
    if (copyFolders.remove(folder)) {
        (void)removePrivateTempItem(folder);
        return;
    }
    const auto kept = keptCopies.find(folder);
    if (kept != keptCopies.end() && --kept->readers <= 0 && kept->stale)
        removeKeptCopyLocked(folder);
}

sqlite3 *openReusingCopy(const QString &path, LogMissed *logMissed)
{
    if (logMissed)
        *logMissed = LogMissed::No;
    if (!QFileInfo(path).isFile())
        return nullptr;
    if (!hasLiveLog(path))
        return openReadOnly(path);
    const QString source = QFileInfo(path).absoluteFilePath();
    const QString logPath = path + QStringLiteral("-wal");
    const auto database = stampOf(path);
    const auto log = stampOf(logPath);
    if (!database || !log)
        return openReadOnly(path);
    // Without its log: the rows only the log holds, the newest, are missing.
    const auto withoutLog = [&path, logMissed](LogMissed why) {
        sqlite3 *db = openImmutable(path);
        if (db && logMissed)
            *logMissed = why;
        return db;
    };
    {
        QMutexLocker lock(&copiesLock);
        const auto failed = failedCopies.constFind(source);
        if (failed != failedCopies.cend() && failed->database == *database && failed->log == *log) {
            const LogMissed why = failed->why;
            lock.unlock();
            return withoutLog(why);
        }
        for (auto it = keptCopies.begin(); it != keptCopies.end(); ++it) {
            if (it->source != source || it->stale)
                continue;
            if (it->database == *database && it->log == *log) {
                ++it->readers;
                const QString folder = it.key();
                lock.unlock();
                if (sqlite3 *db = openCopyIn(folder, source))
                    return db;
                lock.relock();
                // Gone or unreadable (the private folder was emptied): copied afresh below.
                const auto again = keptCopies.find(folder);
                if (again != keptCopies.end())
                    --again->readers;
            }
            break;
        }
        retireKeptCopiesLocked(source);
    }
    const auto [folder, db, begun, why] = copyAndOpen(path);
    if (!db) {
        // Room is looked for again at the next read (a cheap question, and space may have been
        // freed); a copy that was begun and failed is not tried again for the same state.
        if (begun) {
            QMutexLocker lock(&copiesLock);
            failedCopies.insert(source, {*database, *log, why});
        }
        return withoutLog(why);
    }
    // Written to while it was copied: this copy serves this read only, the next one copies
    // again.
    const bool unchanged = stampOf(path) == database && stampOf(logPath) == log;
    QMutexLocker lock(&copiesLock);
    failedCopies.remove(source);
    keptCopies.insert(folder, KeptCopy{source, *database, *log, 1, !unchanged});
    return db;
}

void retryFailedCopies(const QString &path)
{
    QMutexLocker lock(&copiesLock);
    failedCopies.remove(QFileInfo(path).absoluteFilePath());
}

void dropKeptCopies(const QString &path)
{
    QMutexLocker lock(&copiesLock);
    const QString source = QFileInfo(path).absoluteFilePath();
    retireKeptCopiesLocked(source);
    failedCopies.remove(source);
}

sqlite3 *open(const QString &path, bool readWrite)
{
    // SQLite's own open waits for a named pipe's writer; only regular files are databases.
    if (!QFileInfo(path).isFile())
        return nullptr;
    if (!readWrite)
        return openReadOnly(path);
    const QByteArray plain = QFile::encodeName(path);
    if (sqlite3 *db = tryOpen(plain, kReadWrite))
        return db;
    return tryOpen(plain, kReadOnly);
}

// Closes db.
static QStringList tableNames(sqlite3 *db)
{
    QStringList names;
    if (!db)
        return names;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type='table' AND name NOT "
                           "LIKE 'sqlite_%' ORDER BY name",
                           -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (sqlite3_column_type(statement, 0) == SQLITE_NULL)
                continue;
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            names.append(QString::fromUtf8(text, sqlite3_column_bytes(statement, 0)));
        }
    }
    sqlite3_finalize(statement);
    close(db);
    return names;
}

QStringList tables(const QString &path, bool readWrite)
{
    return tableNames(open(path, readWrite));
}

sqlite3 *openUntrusted(const QString &path, Links links)
{
    return openDistrusted(path, links);
}

QStringList untrustedTables(const QString &path)
{
    return tableNames(openDistrusted(path));
}

SQLResult untrustedQuery(const QString &path, const QString &sql, const QVariantList &params,
                         Links links)
{
    sqlite3 *db = openDistrusted(path, links);
    if (!db)
        return SQLResult{{}, {}, kCouldNotOpen};
    SQLResult result = run(db, sql.toUtf8(), params, BlobStyle::Placeholder);
    close(db);
    return result;
}

SQLResult untrustedPreview(const QString &path, const QString &table, int limit)
{
    sqlite3 *db = openDistrusted(path);
    if (!db)
        return SQLResult{{}, {}, kCouldNotOpenReadWrite};
    SQLResult result = run(db, previewSql(table, limit), {}, BlobStyle::Placeholder);
    close(db);
    return result;
}

namespace {

// A text cell's first codePoints code points, decoding no more of it than they can take.
QString textHead(sqlite3_stmt *statement, int column, qsizetype codePoints, bool *cut)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    const qsizetype size = sqlite3_column_bytes(statement, column);
    // A code point takes at most four bytes: a longer text is cut, and what is decoded of it
    // holds more than codePoints whole code points before any sequence the limit splits.
    const qsizetype decoded = std::min(size, codePoints * 4 + 4);
    const QString head = QString::fromUtf8(text, decoded);
    const QString shown = shownPart(head, codePoints);
    *cut = decoded < size || shown.size() != head.size();
    return shown;
}

} // namespace

PreviewHeads untrustedPreviewHeads(const QString &path, const QString &table, int limit,
                                   qsizetype headCodePoints)
{
    PreviewHeads out;
    sqlite3 *db = openDistrusted(path);
    if (!db) {
        out.heads.error = kCouldNotOpen;
        return out;
    }
    const QByteArray sql = previewSql(table, limit);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        out.heads.error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        close(db);
        return out;
    }
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i)
        out.heads.columns.append(
            shownPart(QString::fromUtf8(sqlite3_column_name(statement, i)), headCodePoints));
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList row;
        QList<qint64> bytes;
        QList<bool> cut;
        for (int i = 0; i < columns; ++i) {
            bool cellCut = false;
            if (sqlite3_column_type(statement, i) == SQLITE_TEXT)
                row.append(textHead(statement, i, headCodePoints, &cellCut));
            else
                row.append(cellText(statement, i, BlobStyle::Length));
            bytes.append(sqlite3_column_bytes(statement, i));
            cut.append(cellCut);
        }
        out.heads.rows.append(row);
        out.bytes.append(bytes);
        out.cut.append(cut);
    }
    if (status != SQLITE_DONE)
        out.heads.error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    close(db);
    return out;
}

PreviewCell untrustedPreviewCell(const QString &path, const QString &table, int limit, int row,
                                 int column)
{
    PreviewCell out;
    sqlite3 *db = openDistrusted(path);
    if (!db) {
        out.error = kCouldNotOpen;
        return out;
    }
    const QByteArray sql = previewSql(table, limit);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        out.error = QString::fromUtf8(sqlite3_errmsg(db));
    } else if (column < 0 || column >= sqlite3_column_count(statement) || row < 0) {
        out.error = QStringLiteral("The table has no such cell any more.");
    } else {
        int status = SQLITE_ROW;
        int at = 0;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW && at < row)
            ++at;
        if (status == SQLITE_ROW) {
            out.value = cellText(statement, column, BlobStyle::Length);
            out.bytes = sqlite3_column_bytes(statement, column);
        } else if (status == SQLITE_DONE) {
            out.error = QStringLiteral("The table has no such cell any more.");
        } else {
            out.error = QString::fromUtf8(sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(statement);
    close(db);
    return out;
}

SQLResult preview(const QString &path, const QString &table, int limit, bool readWrite)
{
    if (readWrite)
        return openAndRun(path, true, kCouldNotOpenReadWrite, previewSql(table, limit), {},
                          BlobStyle::Placeholder);
    return openAndRun(path, false, kCouldNotOpen, previewSql(table, limit), {}, BlobStyle::Length);
}

SQLResult query(const QString &path, const QString &sql, bool readWrite)
{
    return query(path, sql, QVariantList(), readWrite);
}

SQLResult query(const QString &path, const QString &sql, const QVariantList &params, bool readWrite)
{
    return openAndRun(path, readWrite, kCouldNotOpen, sql.toUtf8(), params, BlobStyle::Placeholder);
}

bool isDatabase(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return false;
    return file.read(16).startsWith("SQLite format 3");
}

} // namespace SQLite
