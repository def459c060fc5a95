#pragma once

#include "BackupCopies.h"
#include "BackupCrypto.h"
#include "BackupSources.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading single files of the open backup, in each of its three forms (see BackupSources).
// Everything here blocks and touches no model: run it off the GUI thread (the lookups in a
// cached file list are quick enough for it). A backup is outside input and evidence: paths
// built from its file list are opened beneath the backup's folder with no link in any
// component (BackupPath), only regular files are read, and nothing is ever written into it;
// copies go to the private temporary folder.
namespace BackupFiles {

// How far readers look into a file list: a plain Manifest.db's first rows, a natively
// decrypted list's rows per domain.
inline constexpr qsizetype kManifestRows = 500'000;
inline constexpr int kNativeDomainRows = 100'000;
// The largest file read whole into memory, on the plain road as on the encrypted one.
inline constexpr qint64 kMaxFileBytes = BackupCrypto::kMaxInMemoryBytes;
// The largest file a viewer reads whole into memory (a photo shown or made a thumbnail, a
// pin's photo): the most the image decoders take. Everything else goes file to file.
inline constexpr qint64 kMaxViewedBytes = qint64(512) << 20;

// Whether text has the shape of a stored file's id: 2 to 128 hexadecimal digits. Every stored
// path goes through this, so a list naming "../x" as an id never leads out of the backup.
[[nodiscard]] bool isFileID(const QString &text);
// The id's first two characters, "/", the id: where a stored file lies below its folder; none
// for an id of another shape.
[[nodiscard]] std::optional<QString> storedRelative(const QString &fileID);
// folder, "/" and storedRelative.
[[nodiscard]] std::optional<QString> storedFilePath(const QString &folder, const QString &fileID);
// The last component of a relative path (empty for one that ends in "/").
[[nodiscard]] QString fileName(const QString &relativePath);

// The whole of a regular file at path, a path below root (as a listing built it), of at
// most maxBytes; none otherwise.
[[nodiscard]] std::optional<QByteArray> readBelow(const QString &root, const QString &path,
                                                  qint64 maxBytes = kMaxFileBytes);
// The root of the open backup's plain or unpacked form that path lies below; none for a path
// below neither.
[[nodiscard]] std::optional<QString> rootOf(const BackupSources &sources, const QString &path);

// name cut to at most maxBytes bytes of UTF-8: its stem shortened between characters, its
// extension (up to 16 characters) kept.
[[nodiscard]] QString cutToBytes(const QString &name, qsizetype maxBytes);
// The name of a new private copy: prefix, a new UUID, "_" and the file name of name, cut (its
// extension kept) so that it and a companion's "-wal" or "-shm" behind it fit the 255 bytes a
// file name may have.
[[nodiscard]] QString copyName(const QString &prefix, const QString &name);
// A new file in the private temporary folder named by copyName from prefix and name, holding
// bytes (mode 0600, never replacing anything); its path, or none when it can't be written.
[[nodiscard]] std::optional<QString> writeCopy(const QString &prefix, const QString &name,
                                               const QByteArray &bytes);
// Beside a database copy: for "-wal" and then "-shm" (or "-wal" only), the bytes that fetch
// gives for the suffix, written at the copy's path followed by it. A companion that fetch
// doesn't give, or that can't be written, is left out.
template<typename Fetch>
void writeCompanions(const QString &copy, Fetch fetch, bool withShm = true);
bool writeCompanion(const QString &copy, const QString &suffix, const QByteArray &bytes);

// A stored file of a natively decrypted backup, decrypted with its record (exactly the file's
// bytes, see BackupCrypto::decryptFile); none when the id has another shape, the record
// doesn't parse, the stored file is missing, its content is more than maxBytes or decryption
// fails, and why says which.
[[nodiscard]] std::optional<QByteArray> decryptStored(const QString &folder, const QString &fileID,
                                                      const QByteArray &record,
                                                      const BackupCrypto::Keybag &keybag,
                                                      QString *why = nullptr,
                                                      qint64 maxBytes = kMaxFileBytes);
// The file of exactly this domain and relative path in a natively decrypted backup; none when
// the backup isn't open that way, the list has no such row with a record, or it won't decrypt.
[[nodiscard]] std::optional<QByteArray> decryptNative(const BackupSources &sources,
                                                      const QString &domain,
                                                      const QString &relativePath,
                                                      qint64 maxBytes = kMaxFileBytes);
// Where a natively decrypted backup keeps the file of exactly this domain and relative path,
// with the record that decrypts it; none when the list has no such row or its record or id
// don't parse.
[[nodiscard]] std::optional<BackupCopies::Source>
nativeSource(const BackupSources &sources, const QString &domain, const QString &relativePath);
// The system's reason for an error number as the end of a sentence ("no space left on
// device").
[[nodiscard]] QString systemReason(int code);
// A listed file's source, its own path's when it has one, else a natively decrypted backup's.
template<typename Listed>
[[nodiscard]] std::optional<BackupCopies::Source> sourceOf(const BackupSources &sources,
                                                           const Listed &file);
// The file's own bytes of a source the caller opened (in), written to out piece by piece:
// copied, or decrypted with its record (BackupCrypto::decryptFileTo); memory stays at one
// piece whatever the size. False, with why (the end of a sentence: "no space left on device",
// "changed after the backup: …"), when not all of it was written; a stop asked for through
// stop is heard between pieces.
[[nodiscard]] bool writeSource(int in, int out, const BackupCopies::Source &source,
                               const std::optional<BackupCrypto::Keybag> &keybag, QString *why,
                               const BackupCrypto::CancelFlag *stop = nullptr);
// A file listed with its own path below the backup's plain or unpacked folder, as a source.
[[nodiscard]] std::optional<BackupCopies::Source> directSource(const BackupSources &sources,
                                                               const QString &path);
// decryptNative streamed into a "vxf_" copy, with the "-wal" and "-shm" of the same domain and
// folder beside it when the backup holds them; the copy's path or none.
[[nodiscard]] std::optional<QString> nativeCopy(const BackupSources &sources, const QString &domain,
                                                const QString &relativePath);

// Where a plain backup keeps the file of exactly this domain and relative path: the first such
// row among the list's first kManifestRows; a file that is there as BackupPath::realFile
// spells it. It need not exist; but none when something other than a regular file reached
// without a link is there, or the row's id has another shape.
[[nodiscard]] std::optional<QString>
manifestFile(const BackupSources &sources, const QString &domain, const QString &relativePath);
// The first regular file of the unpacked folder named name (exactly) whose path contains hint
// (any path when hint is empty), as BackupPath::realFile spells it.
[[nodiscard]] std::optional<QString> findExtracted(const BackupSources &sources,
                                                   const QString &name, const QString &hint = {});

} // namespace BackupFiles

template<typename Listed>
std::optional<BackupCopies::Source> BackupFiles::sourceOf(const BackupSources &sources,
                                                          const Listed &file)
{
    return file.directPath ? directSource(sources, *file.directPath)
                           : nativeSource(sources, file.domain, file.relativePath);
}

template<typename Fetch>
void BackupFiles::writeCompanions(const QString &copy, Fetch fetch, bool withShm)
{
    for (const char *suffix : {"-wal", "-shm"}) {
        if (!withShm && qstrcmp(suffix, "-shm") == 0)
            break;
        const QString text = QString::fromLatin1(suffix);
        if (const std::optional<QByteArray> bytes = fetch(text))
            writeCompanion(copy, text, *bytes);
    }
}
