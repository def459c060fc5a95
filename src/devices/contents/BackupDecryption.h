#pragma once

#include "BackupCrypto.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Decrypting an encrypted backup with its password: in this process (the native road), or
// by the device tool, which unpacks the backup with the connected phone (the device road).
// The pieces here block and touch no model; the model runs them off the GUI thread.
namespace BackupDecryption {

// The five personal databases decrypted at once, in order, with the keys the database
// accessors look them up by.
struct MainDatabase
{
    QString key;
    QString domain;
    QString relativePath;
};
[[nodiscard]] const QList<MainDatabase> &mainDatabases();

// How far the name fallback looks into one domain.
inline constexpr int kFallbackRows = 100'000;

// What the native road gives: the decrypted file list and the unlocked keybag with the
// copies of the five databases (key -> path), or why it failed.
struct NativeResult
{
    std::optional<BackupCrypto::EncryptedBackup> opened;
    QMap<QString, QString> copies;
    BackupCrypto::OpenFailure failure = BackupCrypto::OpenFailure::None;
    // A sentence for each database the backup holds that was not decrypted, with why, by its
    // key ("sms" -> "Messages (sms.db) was not decrypted: changed after the backup: its stored
    // file is 34.36 GB, 34.36 GB longer than …").
    QMap<QString, QString> notDecrypted;
    // The memory for it could not be had: nothing was kept, and nothing is tried further.
    bool outOfMemory = false;
};

// Opens the backup in folder with the password and decrypts the five databases with their
// "-wal" and "-shm" into the private temporary folder ("vx_<key>_<UUID>.sqlite"). A stop
// asked for through cancel is heard between pieces of a database, removes whatever was written
// and says Cancelled. reached, when given, is told (from the worker) what is being decrypted.
[[nodiscard]] NativeResult
decryptNatively(const QString &folder, const QString &password,
                const BackupCrypto::CancelFlag &cancel,
                const std::function<void(const QString &)> &reached = {});

// One file for the native road: the row of exactly this domain and relative path, or else the
// first row of the domain with the same file name (its relative path says where its companions
// are looked for). A row that is there is taken even when it won't decrypt: the same file is
// not looked for again by its name.
[[nodiscard]] std::optional<BackupCrypto::ManifestFile>
rowByPathOrName(const QString &manifestDB, const QString &domain, const QString &relativePath);
// The stored file of a row decrypted piece by piece into a new file at path in the private
// folder (mode 0600, never replacing anything); false, with why and nothing left at path, when
// it was not given or could not be written.
[[nodiscard]] bool decryptRowTo(const QString &folder, const BackupCrypto::ManifestFile &row,
                                const BackupCrypto::Keybag &keybag, const QString &path,
                                QString *why = nullptr,
                                const BackupCrypto::CancelFlag *cancel = nullptr);

// Removes copies of decryptNatively and the decrypted file list.
void removeNativeCopies(const NativeResult &result);

// --- The device road

// The device tool unpacks "_unback_" beside the backup folder it is pointed at, and a backup
// is never written, nor a decrypted copy left outside the private folder: so the tool is
// pointed at a staging folder of the private one (on disk when the backup would not fit in
// memory) that holds only a link to the backup under its own name. None when no such folder
// could be made (no room for a copy of the backup's size).
[[nodiscard]] std::optional<QString> stageForDevice(const QString &backupFolder);
// Removes the staging folder's link to the backup (the link itself, never what it points to).
void unlinkBackup(const QString &staging, const QString &backupFolder);
// Where the tool unpacks within a staging folder.
[[nodiscard]] QString unpackedFolderOf(const QString &staging);
// The tool's folder beside a backup, as it makes it when pointed at the backup's own parent.
[[nodiscard]] QString unpackedFolderBeside(const QString &backupFolder);
// The tool's arguments: "-s", the backup folder's name, "unback", the staging folder. None for
// a folder name the tool would read as an option.
[[nodiscard]] std::optional<QStringList> unbackArguments(const QString &backupFolder,
                                                         const QString &staging);
// A line of the tool's output as it may be shown: every occurrence of the password replaced
// by four bullets, then cut to 120 characters.
[[nodiscard]] QString maskedLine(const QString &line, const QString &password);
// The sentence for a failed device run from its last lines (oldest first).
[[nodiscard]] QString failureMessage(const QStringList &lastLines);

inline constexpr int kKeptLines = 8;

// Overwrites the characters of a text in place, for a password once it is no longer needed.
void wipe(QString &text);

} // namespace BackupDecryption
