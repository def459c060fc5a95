#include "SqlFixture.h"
#include "StallWatchdog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// The database at path, its folder made first; null when it can't be opened.
sqlite3 *openFixture(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

} // namespace

bool execSql(const QString &path, const QByteArray &sql)
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    sqlite3 *db = openFixture(path);
    if (!db)
        return false;
    char *error = nullptr;
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (error)
        qWarning() << "SQL failed:" << error;
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

bool execSqlWith(const QString &path, const QByteArray &sql, const QVariantList &values)
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    sqlite3 *db = openFixture(path);
    if (!db)
        return false;
    sqlite3_stmt *statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) ==
              SQLITE_OK;
    for (int i = 0; ok && i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        switch (value.typeId()) {
        case QMetaType::QString: {
            const QString text = value.toString();
            ok = sqlite3_bind_text16(statement, i + 1, text.utf16(), int(text.size() * 2),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            ok = sqlite3_bind_blob(statement, i + 1, bytes.constData(), int(bytes.size()),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
            break;
        }
        case QMetaType::UnknownType:
            ok = sqlite3_bind_null(statement, i + 1) == SQLITE_OK;
            break;
        default:
            ok = sqlite3_bind_int64(statement, i + 1, value.toLongLong()) == SQLITE_OK;
        }
    }
    if (ok)
        ok = sqlite3_step(statement) == SQLITE_DONE;
    if (!ok)
        qWarning() << "SQL failed:" << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}
