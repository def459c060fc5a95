#include "PlainBackup.h"
#include "StallWatchdog.h"

#include "Plist.h"
#include "SqlFixture.h"
#include "SyntheticBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariantMap>

#include <sqlite3.h>

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

QString PlainBackup::addFile(const File &file)
{
    const QString id = SyntheticBackup::fileIdOf(file.domain, file.relativePath);
    m_files.append(file);
    m_rows.append({id, file.domain, file.relativePath});
    return id;
}

void PlainBackup::addFiles(const QString &domain, int n)
{
    for (int i = 1; i <= n; ++i)
        addFile({domain, QStringLiteral("f%1").arg(i), QByteArray(1, char('a' + i % 26))});
}

void PlainBackup::addRow(const QString &fileID, const QString &domain, const QString &relativePath)
{
    m_rows.append({fileID, domain, relativePath});
}

bool PlainBackup::write(const QString &folder) const
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    if (!QDir().mkpath(folder))
        return false;
    if (writeInfo) {
        QVariantMap info;
        const auto put = [&info](const char *key, const std::optional<QString> &value) {
            if (value)
                info.insert(QString::fromLatin1(key), *value);
        };
        put("Device Name", deviceName);
        put("Display Name", displayName);
        put("Product Name", productName);
        put("Product Type", productType);
        put("Product Version", productVersion);
        if (lastBackup)
            info.insert(QStringLiteral("Last Backup Date"), *lastBackup);
        if (!writeBytes(folder + QStringLiteral("/Info.plist"), Plist::toXml(info)))
            return false;
    }
    const QVariantMap manifest{{QStringLiteral("IsEncrypted"), encrypted},
                               {QStringLiteral("Version"), QStringLiteral("10.0")}};
    const QVariantMap status{{QStringLiteral("SnapshotState"), QStringLiteral("finished")}};
    if (!writeBytes(folder + QStringLiteral("/Manifest.plist"), Plist::toBinary(manifest)) ||
        !writeBytes(folder + QStringLiteral("/Status.plist"), Plist::toBinary(status)))
        return false;

    const QString database = folder + QStringLiteral("/Manifest.db");
    QFile::remove(database);
    if (!execSql(database, "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, "
                           "relativePath TEXT, flags INTEGER, file BLOB);"
                           "CREATE INDEX FilesDomainIdx ON Files(domain);"
                           "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);"))
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(database).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    bool ok = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO Files VALUES (?, ?, ?, 1, ?)", -1,
                                 &insert, nullptr) == SQLITE_OK;
    // Plain backups keep a record per file too; its contents are not read from them.
    static const QByteArray record = Plist::toBinary(
        QVariantMap{{QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")}});
    for (const Row &row : m_rows) {
        if (!ok)
            break;
        const QByteArray id = row.fileID.toUtf8();
        const QByteArray domain = row.domain.toUtf8();
        const QByteArray path = row.relativePath.toUtf8();
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, domain.constData(), int(domain.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 4, record.constData(), int(record.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok)
        return false;

    for (const File &file : m_files) {
        const QString id = SyntheticBackup::fileIdOf(file.domain, file.relativePath);
        if (!writeBytes(folder + u'/' + id.left(2) + u'/' + id, file.content))
            return false;
    }
    return true;
}

bool PlainBackup::writeUnpacked(const QString &folder) const
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    for (const File &file : m_files) {
        if (!writeBytes(folder + u'/' + file.domain + u'/' + file.relativePath, file.content))
            return false;
    }
    return true;
}

QByteArray PlainBackup::databaseBytes(const QByteArray &sql)
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("made.db"));
    if (!execSql(path, sql))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
