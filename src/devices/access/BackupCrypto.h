#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <optional>

// Stateless operations on encrypted phone backups: the keybag and its unlock with the backup
// password, per-file keys, AES decryption of stored files, the encrypted manifest database
// and the lookups in it, and a file's kind told from its first bytes.
//
// A backup is outside input: every failure is an empty optional or an empty list, never a
// text (only a stored file that was there and was not given says why, for the user), and a
// wrong password is not told apart from an unusable keybag. Nothing here logs or stores a
// password or a key. Every call blocks; run them off the GUI thread.
namespace BackupCrypto {

struct ClassKey
{
    quint32 clas = 0;      // protection class
    quint32 wrap = 0;      // wrap flags; only bit 1 (value 2) means "wrapped by the password"
    QByteArray wrappedKey; // kept at any length; only 40 bytes are ever unwrapped
    std::optional<QByteArray> key; // the unwrapped 32-byte class key, once unlocked

    friend bool operator==(const ClassKey &, const ClassKey &) = default;
};

struct Keybag
{
    QMap<QString, QByteArray> attrs; // header records ("SALT", "ITER", "DPSL", "DPIC", ...)
    std::optional<QByteArray> uuid;
    std::optional<quint32> wrap;
    QMap<quint32, ClassKey> classKeys;

    friend bool operator==(const Keybag &, const Keybag &) = default;
};

// A stored file's encryption record.
struct FileInfo
{
    quint32 protectionClass = 0;
    QByteArray wrappedKey; // 40-byte RFC 3394 wrapped file key
    // The plaintext length; none when the record gives none (a record may say 0: an
    // empty file, stored as no bytes at all).
    std::optional<qint64> size;
    qint64 modified = 0; // seconds since 1970; 0 when absent
    qint64 birth = 0;    // seconds since 1970; 0 when absent

    friend bool operator==(const FileInfo &, const FileInfo &) = default;
};

// An opened encrypted backup: its manifest decrypted into a private temporary file (owned by
// the caller; see removeDecryptedCopy) and the unlocked keybag.
struct EncryptedBackup
{
    QString manifestDB;
    Keybag keybag;
};

// One row of the manifest's "Files" table.
struct ManifestFile
{
    QString fileID;
    QString relativePath; // filled by listFiles only
    QByteArray blob;      // the "file" column: the encryption record

    friend bool operator==(const ManifestFile &, const ManifestFile &) = default;
};

enum class Prf { HmacSha1, HmacSha256 };

// Set by another thread to stop a key derivation: it is looked at between batches of rounds,
// so a stop takes effect within milliseconds.
using CancelFlag = std::atomic<bool>;

// Why a backup could not be opened with its password.
enum class OpenFailure {
    None,
    NoManifest,    // no readable "Manifest.plist" with a keybag and a manifest key
    Unusable,      // a keybag without what an unlock needs
    WrongPassword, // a complete keybag whose password-wrapped class keys all failed to unwrap
    Damaged,       // unlocked, but the manifest key or the file list would not decrypt or read
    Cancelled,
    WriteFailed, // the decrypted file list could not be written
};

// Real backups use at most 10 000 000 rounds per derivation step; a keybag asking for more
// than this is refused, so a crafted count cannot keep a thread busy for hours.
inline constexpr quint32 kMaxKeybagRounds = 50'000'000;

// The open class-key block while a keybag is parsed: its records by tag.
using KeyBlock = std::optional<QMap<QString, QByteArray>>;

// --- Keybag and unlock

[[nodiscard]] Keybag parseKeybag(QByteArrayView bytes);
// Turns the open block (if any) into a class key of the keybag and closes the block.
void finishClassKey(KeyBlock &block, Keybag &into);
// With cancel, the derivation stops early when it is set (why then says Cancelled); why says
// WrongPassword only for a complete keybag whose keys all failed their integrity check.
[[nodiscard]] std::optional<Keybag> unlock(const Keybag &keybag, const QString &password,
                                           const CancelFlag *cancel = nullptr,
                                           OpenFailure *why = nullptr);
[[nodiscard]] std::optional<QByteArray> unwrapFileKey(const Keybag &keybag, quint32 protectionClass,
                                                      const QByteArray &wrappedKey);

// --- Primitives

// PBKDF2 (RFC 8018); empty on failure (no rounds, no length, library error) and when cancel
// was set before it ended.
[[nodiscard]] QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, quint32 rounds,
                                int keyLength, Prf prf, const CancelFlag *cancel = nullptr);
// AES key unwrap (RFC 3394, default initial value) with a 16, 24 or 32-byte key; none when
// the integrity check fails.
[[nodiscard]] std::optional<QByteArray> aesUnwrap(const QByteArray &kek, const QByteArray &wrapped);
// AES-CBC decryption, zero initial value, no padding removed; none for empty input or input
// that is not whole 16-byte blocks.
[[nodiscard]] std::optional<QByteArray> aesDecrypt(QByteArrayView ciphertext,
                                                   const QByteArray &key);
// The same over a whole file, without holding its ciphertext in memory; a large file on up
// to `threads` threads (0: every idle one of the decryption pool). The descriptor form reads
// a file that was opened and checked by the caller.
[[nodiscard]] std::optional<QByteArray> aesDecryptFile(const QString &path, const QByteArray &key,
                                                       int threads = 0);
[[nodiscard]] std::optional<QByteArray> aesDecryptFile(int fd, const QByteArray &key,
                                                       int threads = 0);
// Only the first length bytes (whole blocks, no more than the file holds) of the file.
[[nodiscard]] std::optional<QByteArray> aesDecryptFilePrefix(int fd, const QByteArray &key,
                                                             qint64 length, int threads = 0);
// The same written to out piece by piece (memory stays at one piece), keeping only the first
// keep bytes of plaintext when keep is 0 or more; the number of bytes written, or none. With
// length 0 or more (whole blocks, no more than the file holds), only that much of the file is
// read and decrypted. writeError, when given, is set to the system's error code of a write to
// out that failed (0 when none did).
[[nodiscard]] std::optional<qint64> aesDecryptFileTo(int in, int out, const QByteArray &key,
                                                     qint64 keep = -1, qint64 length = -1,
                                                     int *writeError = nullptr,
                                                     const CancelFlag *cancel = nullptr);
// The first (at most) four bytes as a number.
[[nodiscard]] quint32 readUInt32BE(QByteArrayView bytes);
[[nodiscard]] quint32 readUInt32LE(QByteArrayView bytes);

// --- Stored files

// The largest plaintext decrypted into memory at once: the most a plain backup's file is read
// whole (a stored file claims its own length, and a hole of any size costs it nothing).
inline constexpr qint64 kMaxInMemoryBytes = qint64(2) << 30;

// A manifest "file" record (a keyed archive) read into its encryption record.
[[nodiscard]] std::optional<FileInfo> fileInfo(const QByteArray &record);
// A stored file's own bytes, decrypted. They end at the record's size when the record gives
// one and the plaintext reaches it, and otherwise where the PKCS#7 padding of the last block
// says (a padding that is not valid is no end: the file is refused). Never more than
// kMaxInMemoryBytes are decrypted into memory; empty bytes for a record of size 0 whose stored
// file is empty. The descriptor forms read a regular file the caller opened (and keep it
// open). why, when given, says why a stored file that was there was not given (the end of a
// sentence: "changed after the backup: its stored file is …"); it stays empty only when the
// stored file itself could not be opened.
[[nodiscard]] std::optional<QByteArray> decryptFile(const QString &path, const FileInfo &info,
                                                    const Keybag &keybag, int threads = 0,
                                                    QString *why = nullptr);
[[nodiscard]] std::optional<QByteArray> decryptFile(int fd, const FileInfo &info,
                                                    const Keybag &keybag, int threads = 0,
                                                    QString *why = nullptr);
// decryptFile written to out piece by piece instead of into memory (so with no cap but the
// record's, and memory of one piece whatever the size): the same bytes; the number written.
// writeError, when given, is set to the system's error code when writing to out failed (why
// then says so), and to 0 otherwise. A stop asked for through cancel is heard between pieces:
// nothing more is written, and why says it was stopped.
[[nodiscard]] std::optional<qint64> decryptFileTo(int in, int out, const FileInfo &info,
                                                  const Keybag &keybag, QString *why = nullptr,
                                                  int *writeError = nullptr,
                                                  const CancelFlag *cancel = nullptr);
// How many bytes decryptFileTo gives of the stored file the caller opened (its last block is
// read for its padding); none, with why, when it would give none.
[[nodiscard]] std::optional<qint64> contentLength(int fd, const FileInfo &info,
                                                  const Keybag &keybag, QString *why = nullptr);
// Only the first blocks: count rounded up to whole blocks (at least one), not cut to size.
[[nodiscard]] std::optional<QByteArray> decryptPrefix(const QString &path, const FileInfo &info,
                                                      const Keybag &keybag, int count);
[[nodiscard]] std::optional<QByteArray> decryptPrefix(int fd, const FileInfo &info,
                                                      const Keybag &keybag, int count);

// --- Encrypted manifest and lookups

// The decrypted file list goes to a new "vx_" folder of the app's private temporary folder;
// nothing is written when any step fails. why, when given, says which step failed.
[[nodiscard]] std::optional<EncryptedBackup> openEncryptedBackup(const QString &folder,
                                                                 const QString &password,
                                                                 const CancelFlag *cancel = nullptr,
                                                                 OpenFailure *why = nullptr);
// Removes a decrypted manifest copy and the private folder that holds it.
void removeDecryptedCopy(const QString &manifestDB);
[[nodiscard]] std::optional<ManifestFile> lookupFile(const QString &db, const QString &domain,
                                                     const QString &relativePath);
// Every file of a domain that has a record, in database order; a negative limit lists all.
[[nodiscard]] QList<ManifestFile> listFiles(const QString &db, const QString &domain, int limit);
// A file known only by its name: a relative path equal to it or ending in "/" and the name
// (ASCII case ignored).
[[nodiscard]] std::optional<ManifestFile> findFile(const QString &db, const QString &name);

// --- File kinds (from the first 16 bytes; at least 12 are needed)

[[nodiscard]] bool isImage(QByteArrayView head);
// Lower-case extension without a dot.
[[nodiscard]] std::optional<QString> fileExtension(QByteArrayView head);

} // namespace BackupCrypto
