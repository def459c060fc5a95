#include "FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace FuzzInput {

QByteArray nextPart(QByteArray &rest)
{
    static const QByteArray mark("\xFF\xFEKV", 4);
    const qsizetype end = rest.indexOf(mark);
    QByteArray part = end < 0 ? rest : rest.left(end);
    rest = end < 0 ? QByteArray() : rest.mid(end + mark.size());
    return part;
}

bool writeDatabase(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    if (bytes.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // SQLite owns the copy (and frees it when the connection closes).
    auto *copy = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(bytes.size())));
    if (!copy) {
        sqlite3_close(db);
        return false;
    }
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    bool ok = sqlite3_deserialize(db, "main", copy, bytes.size(), bytes.size(),
                                  SQLITE_DESERIALIZE_FREEONCLOSE |
                                      SQLITE_DESERIALIZE_READONLY) == SQLITE_OK;
    // Damaged pages are refused rather than copied.
    sqlite3_stmt *statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &statement, nullptr) == SQLITE_OK;
    const QByteArray target = QFile::encodeName(path);
    ok = ok && sqlite3_bind_text(statement, 1, target.constData(), int(target.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    ok = ok && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (!ok)
        QFile::remove(path);
    return ok;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace FuzzInput
