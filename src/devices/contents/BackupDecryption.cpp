#include "BackupDecryption.h"

#include "BackupFiles.h"
#include "BackupPath.h"
#include "Files.h"
#include "PrivateTemp.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <openssl/crypto.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace BackupDecryption {
namespace {

// Where a decrypted database goes: "vx_<key>_<UUID>.sqlite" in the private folder.
std::optional<QString> mainCopyPath(const QString &key)
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return std::nullopt;
    return folder + QStringLiteral("/vx_") + key + u'_' +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".sqlite");
}

} // namespace

const QList<MainDatabase> &mainDatabases()
{
    static const QList<MainDatabase> databases = {
        {QStringLiteral("sms"), QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db")},
        {QStringLiteral("calls"), QStringLiteral("HomeDomain"),
         QStringLiteral("Library/CallHistoryDB/CallHistory.storedata")},
        {QStringLiteral("safari"), QStringLiteral("HomeDomain"),
         QStringLiteral("Library/Safari/History.db")},
        {QStringLiteral("contacts"), QStringLiteral("HomeDomain"),
         QStringLiteral("Library/AddressBook/AddressBook.sqlitedb")},
        {QStringLiteral("calendar"), QStringLiteral("HomeDomain"),
         QStringLiteral("Library/Calendar/Calendar.sqlitedb")},
    };
    return databases;
}

std::optional<BackupCrypto::ManifestFile>
rowByPathOrName(const QString &manifestDB, const QString &domain, const QString &relativePath)
{
    if (auto row = BackupCrypto::lookupFile(manifestDB, domain, relativePath)) {
        row->relativePath = relativePath;
        return row;
    }
    // The same database may lie in another folder of its domain on other system versions.
    const QString name = BackupFiles::fileName(relativePath);
    if (name.isEmpty())
        return std::nullopt;
    const QList<BackupCrypto::ManifestFile> rows =
        BackupCrypto::listFiles(manifestDB, domain, kFallbackRows);
    for (const BackupCrypto::ManifestFile &row : rows) {
        if (BackupFiles::fileName(row.relativePath) == name)
            return row;
    }
    return std::nullopt;
}

bool decryptRowTo(const QString &folder, const BackupCrypto::ManifestFile &row,
                  const BackupCrypto::Keybag &keybag, const QString &path, QString *why,
                  const BackupCrypto::CancelFlag *cancel)
{
    const auto said = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    const auto stored = BackupFiles::storedRelative(row.fileID);
    if (!stored)
        return said(QStringLiteral("its id in the file list is not a file id"));
    const auto info = BackupCrypto::fileInfo(row.blob);
    if (!info)
        return said(QStringLiteral("its record in the file list can't be read"));
    const BackupPath::Fd in = BackupPath::openRegular(folder, *stored);
    if (!in.ok())
        return said(QStringLiteral("its stored file is missing or not a regular file"));
    if (!isInPrivateTempFolder(path))
        return said(QStringLiteral("the app's private folder can't be used"));
    const QByteArray encoded = QFile::encodeName(path);
    const int out =
        ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return said(QStringLiteral("it could not be written (%1)")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    bool ok =
        BackupCrypto::decryptFileTo(in.get(), out, *info, keybag, why, nullptr, cancel).has_value();
    if (::close(out) != 0 && ok) {
        ok = false;
        said(QStringLiteral("it could not be written (%1)")
                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Half a database is no database: what was written of it goes.
    if (!ok)
        ::unlink(encoded.constData());
    return ok;
}

namespace {

// How the user knows each of the five databases.
QString shownName(const QString &key)
{
    static const QMap<QString, QString> names = {
        {QStringLiteral("sms"), QStringLiteral("Messages")},
        {QStringLiteral("calls"), QStringLiteral("Call history")},
        {QStringLiteral("safari"), QStringLiteral("Safari history")},
        {QStringLiteral("contacts"), QStringLiteral("Contacts")},
        {QStringLiteral("calendar"), QStringLiteral("Calendar")},
    };
    return names.value(key, key);
}

void decryptDatabases(const QString &folder, const BackupCrypto::CancelFlag &cancel,
                      NativeResult &result, const std::function<void(const QString &)> &reached)
{
    const QString &manifestDB = result.opened->manifestDB;
    const BackupCrypto::Keybag &keybag = result.opened->keybag;
    for (const MainDatabase &db : mainDatabases()) {
        if (cancel.load())
            break;
        const auto row = rowByPathOrName(manifestDB, db.domain, db.relativePath);
        // No row at all is a backup without it; a row that gave nothing is named.
        if (!row)
            continue;
        const auto path = mainCopyPath(db.key);
        if (reached)
            reached(QStringLiteral("Decrypting %1 (%2)\u2026")
                        .arg(shownName(db.key), BackupFiles::fileName(db.relativePath)));
        QString why = QStringLiteral("the app's private folder can't be used");
        if (!path || !decryptRowTo(folder, *row, keybag, *path, &why, &cancel)) {
            if (cancel.load())
                break;
            result.notDecrypted.insert(
                db.key, QStringLiteral("%1 (%2) was not decrypted: %3.")
                            .arg(shownName(db.key), BackupFiles::fileName(db.relativePath), why));
            continue;
        }
        result.copies.insert(db.key, *path);
        // The log and index of this very database: the row beside the one taken.
        for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (const auto companion =
                    BackupCrypto::lookupFile(manifestDB, db.domain, row->relativePath + suffix))
                (void)decryptRowTo(folder, *companion, keybag, *path + suffix, nullptr, &cancel);
        }
    }
}

} // namespace

NativeResult decryptNatively(const QString &folder, const QString &password,
                             const BackupCrypto::CancelFlag &cancel,
                             const std::function<void(const QString &)> &reached)
{
    NativeResult result;
    if (!QFileInfo::exists(folder + QStringLiteral("/Manifest.plist"))) {
        result.failure = BackupCrypto::OpenFailure::NoManifest;
        return result;
    }
    try {
        result.opened =
            BackupCrypto::openEncryptedBackup(folder, password, &cancel, &result.failure);
        if (!result.opened)
            return result;
        decryptDatabases(folder, cancel, result, reached);
    } catch (const std::bad_alloc &) {
        // What was written goes; the run says why it ended.
        removeNativeCopies(result);
        result = NativeResult();
        result.outOfMemory = true;
        return result;
    }
    if (cancel.load()) {
        removeNativeCopies(result);
        result = NativeResult();
        result.failure = BackupCrypto::OpenFailure::Cancelled;
    }
    return result;
}

void removeNativeCopies(const NativeResult &result)
{
    for (const QString &copy : result.copies) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            removePrivateTempItem(copy + suffix);
    }
    if (result.opened)
        BackupCrypto::removeDecryptedCopy(result.opened->manifestDB);
}

std::optional<QString> stageForDevice(const QString &backupFolder)
{
    const QFileInfo backup(backupFolder);
    const qint64 bytes = std::max<qint64>(diskUsageBytes(backup.absoluteFilePath()), 0);
    const std::optional<QString> staging = makePrivateTempFolder(QStringLiteral("unback-"), bytes);
    if (!staging)
        return std::nullopt;
    if (!QFile::link(backup.absoluteFilePath(), *staging + u'/' + backup.fileName())) {
        removePrivateTempItem(*staging);
        return std::nullopt;
    }
    return staging;
}

void unlinkBackup(const QString &staging, const QString &backupFolder)
{
    if (staging.isEmpty())
        return;
    const QString link = staging + u'/' + QFileInfo(backupFolder).fileName();
    if (QFileInfo(link).isSymLink())
        QFile::remove(link);
}

QString unpackedFolderBeside(const QString &backupFolder)
{
    return unpackedFolderOf(QFileInfo(backupFolder).absolutePath());
}

QString unpackedFolderOf(const QString &staging)
{
    return staging + QStringLiteral("/_unback_");
}

std::optional<QStringList> unbackArguments(const QString &backupFolder, const QString &staging)
{
    const QString name = QFileInfo(backupFolder).fileName();
    if (name.isEmpty() || name.startsWith(u'-'))
        return std::nullopt;
    return QStringList{QStringLiteral("-s"), name, QStringLiteral("unback"), staging};
}

QString maskedLine(const QString &line, const QString &password)
{
    QString masked = line;
    if (!password.isEmpty())
        masked.replace(password, QStringLiteral("\u2022\u2022\u2022\u2022"));
    return masked.left(120);
}

QString failureMessage(const QStringList &lastLines)
{
    const QString tail = lastLines.join(u' ').toLower();
    if (tail.contains(QLatin1String("password")) || tail.contains(QLatin1String("decrypt")))
        return QStringLiteral("That password didn't work. Check it and try again.");
    return QStringLiteral(
        "Couldn't decrypt. Check the password, or connect the phone unlocked and retry.");
}

void wipe(QString &text)
{
    // Only our own buffer: a shared one is left to its other owners.
    if (!text.isDetached()) {
        text.clear();
        return;
    }
    if (!text.isEmpty())
        OPENSSL_cleanse(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace BackupDecryption
