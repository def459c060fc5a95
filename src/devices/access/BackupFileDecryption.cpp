#include "BackupCrypto.h"

#include "ByteSizes.h"
#include "Files.h"
#include "Plist.h"

#include <QFile>

#include <openssl/crypto.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace BackupCrypto {
namespace {

std::optional<qint64> integer(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::LongLong)
        return std::nullopt;
    return value.toLongLong();
}

// The file key unwrapped with its class key; none when the keybag cannot give it.
std::optional<QByteArray> fileKey(const FileInfo &info, const Keybag &keybag)
{
    return unwrapFileKey(keybag, info.protectionClass, info.wrappedKey);
}

// The size of an open regular file; -1 when it can't be read.
qint64 storedSize(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
}

void wipeFileKey(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
}

} // namespace

std::optional<FileInfo> fileInfo(const QByteArray &record)
{
    const auto root = Plist::parse(record);
    if (!root || root->metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant objects = root->toMap().value(QStringLiteral("$objects"));
    if (objects.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;

    std::optional<quint32> protectionClass;
    bool badClass = false;
    QByteArray wrappedKey;
    FileInfo info;
    // Every object is looked at, in order; a later one overrides what an earlier one set.
    for (const QVariant &object : objects.toList()) {
        if (object.metaType().id() == QMetaType::QVariantMap) {
            const QVariantMap map = object.toMap();
            if (const auto value = integer(map.value(QStringLiteral("ProtectionClass")))) {
                // A class outside 32 bits names no class key: a record carrying one is
                // damaged, whatever class another object names.
                if (*value >= 0 && *value <= std::numeric_limits<quint32>::max())
                    protectionClass = quint32(*value);
                else
                    badClass = true;
            }
            if (const auto value = integer(map.value(QStringLiteral("Size"))))
                info.size = *value;
            if (const auto value = integer(map.value(QStringLiteral("LastModified"))))
                info.modified = *value;
            if (const auto value = integer(map.value(QStringLiteral("Birth"))))
                info.birth = *value;
            const QVariant data = map.value(QStringLiteral("NS.data"));
            if (data.metaType().id() == QMetaType::QByteArray && data.toByteArray().size() == 44)
                wrappedKey = data.toByteArray().sliced(4);
        } else if (object.metaType().id() == QMetaType::QByteArray &&
                   object.toByteArray().size() == 44) {
            wrappedKey = object.toByteArray().sliced(4);
        }
    }
    if (!protectionClass || badClass || wrappedKey.isEmpty())
        return std::nullopt;
    info.protectionClass = *protectionClass;
    info.wrappedKey = wrappedKey;
    return info;
}

namespace {

// Two sizes in words, each in exact bytes where the rounded figures would read the same.
std::pair<QString, QString> twoSizes(qint64 one, qint64 other)
{
    return ByteSizes::apart(one, other);
}

std::nullopt_t refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

QString changed(const QString &what)
{
    return QStringLiteral("changed after the backup: ") + what;
}

// What of a stored file is the file's own content: its first `read` bytes are decrypted and
// the first `keep` bytes of their plaintext are the file.
struct Content
{
    qint64 read = 0;
    qint64 keep = 0;
};

// The length PKCS#7 padding leaves of a stored file of stored bytes (whole blocks, at least
// one): its last block is decrypted from it and the ciphertext block before it. None when the
// padding is not valid or the blocks can't be read.
std::optional<qint64> paddedLength(int fd, qint64 stored, const QByteArray &key)
{
    const qint64 tail = std::min<qint64>(stored, 32);
    QByteArray last(qsizetype(tail), Qt::Uninitialized);
    if (readAt(fd, last.data(), tail, stored - tail) != tail)
        return std::nullopt;
    auto plain = aesDecrypt(last, key);
    if (!plain)
        return std::nullopt;
    const int pad = quint8(plain->back());
    bool valid = pad >= 1 && pad <= 16;
    for (int i = 1; valid && i <= pad; ++i)
        valid = quint8(plain->at(plain->size() - i)) == pad;
    OPENSSL_cleanse(plain->data(), size_t(plain->size()));
    if (!valid)
        return std::nullopt;
    return stored - pad;
}

// The one rule every road out of a stored file goes through: which of its bytes are the
// file's. The record's size ends it when the plaintext reaches that size; otherwise the
// padding does; padding is never given as content. key is the file key, unwrapped by the
// caller from keybag; cap bounds what is read (checked before the key is used, so a file refused
// for its length is refused whatever its key).
std::optional<Content> contentOf(int fd, const FileInfo &info, const Keybag &keybag, qint64 cap,
                                 const std::optional<QByteArray> &key, QString *why)
{
    const qint64 stored = storedSize(fd);
    if (stored < 0)
        return refuse(why, QStringLiteral("its stored file can't be read"));
    // A record's size of 0 (or less) gives no length: the padding does.
    const qint64 size = std::max<qint64>(info.size.value_or(0), 0);
    const bool sized = size >= 1;
    // Stored files are whole blocks; any other length is not what the phone wrote.
    if (stored % 16 != 0) {
        const auto [shown, block] = twoSizes(stored, 16);
        return refuse(
            why,
            changed(
                QStringLiteral("its stored file is %1, not whole blocks of %2").arg(shown, block)));
    }
    qint64 bound = stored;
    if (sized) {
        // Whole blocks up to the record's end; the padding of a whole last block adds one.
        const qint64 blocks = size > std::numeric_limits<qint64>::max() - 15
                                  ? std::numeric_limits<qint64>::max() / 16
                                  : (size + 15) / 16;
        const qint64 rounded = blocks * 16;
        if (stored > rounded && stored - rounded > 16) {
            const auto [shown, recorded] = twoSizes(stored, size);
            return refuse(why,
                          changed(QStringLiteral("its stored file is %1, %2 longer than "
                                                 "the %3 its record gives")
                                      .arg(shown, ByteSizes::difference(stored, size), recorded)));
        }
        bound = std::min(stored, rounded);
    }
    if (bound > cap)
        return refuse(why, QStringLiteral("it is %1, more than the %2 read into memory at once")
                               .arg(twoSizes(bound, cap).first, twoSizes(bound, cap).second));
    if (!key) {
        const auto classKey = keybag.classKeys.constFind(info.protectionClass);
        if (classKey == keybag.classKeys.cend() || !classKey->key)
            return refuse(why, QStringLiteral("the backup's keybag holds no key of its protection "
                                              "class %1")
                                   .arg(info.protectionClass));
        return refuse(why, QStringLiteral("its key does not unwrap with the key of its protection "
                                          "class %1")
                               .arg(info.protectionClass));
    }
    if (stored == 0) {
        // An empty file is stored as no bytes at all, which no decryption accepts; only a
        // record that says so tells it from a file that lost its bytes.
        if (info.size == 0)
            return Content{};
        if (sized) {
            const auto [shown, recorded] = twoSizes(0, size);
            return refuse(why, changed(QStringLiteral("its stored file is %1, shorter than the "
                                                      "%2 its record gives")
                                           .arg(shown, recorded)));
        }
        return refuse(why, changed(QStringLiteral("its stored file is empty")));
    }
    const std::optional<qint64> padded = paddedLength(fd, stored, *key);
    qint64 keep = 0;
    if (padded) {
        keep = sized ? std::min(size, *padded) : *padded;
    } else if (sized && stored >= size) {
        // No padding to go by, but the record's size lies within the stored file.
        keep = size;
    } else if (sized && stored < size) {
        const auto [shown, recorded] = twoSizes(stored, size);
        return refuse(why, changed(QStringLiteral("its stored file is %1, shorter than the %2 its "
                                                  "record gives, and its padding is not valid")
                                       .arg(shown, recorded)));
    } else {
        return refuse(why, changed(QStringLiteral("its stored file does not end in valid "
                                                  "padding")));
    }
    return Content{std::min(stored, (keep + 15) / 16 * 16), keep};
}

} // namespace

std::optional<qint64> contentLength(int fd, const FileInfo &info, const Keybag &keybag,
                                    QString *why)
{
    auto key = fileKey(info, keybag);
    const auto content = contentOf(fd, info, keybag, std::numeric_limits<qint64>::max(), key, why);
    if (key)
        wipeFileKey(*key);
    if (!content)
        return std::nullopt;
    return content->keep;
}

std::optional<QByteArray> decryptFile(const QString &path, const FileInfo &info,
                                      const Keybag &keybag, int threads, QString *why)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    return decryptFile(file.handle(), info, keybag, threads, why);
}

std::optional<QByteArray> decryptFile(int fd, const FileInfo &info, const Keybag &keybag,
                                      int threads, QString *why)
{
    auto key = fileKey(info, keybag);
    const auto content = contentOf(fd, info, keybag, kMaxInMemoryBytes, key, why);
    if (!content || content->keep == 0) {
        if (key)
            wipeFileKey(*key);
        return content ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    }
    auto plain = aesDecryptFilePrefix(fd, *key, content->read, threads);
    wipeFileKey(*key);
    if (!plain)
        return refuse(why, QStringLiteral("its stored file can't be read"));
    // A whole file read is checked against its growing meanwhile.
    if (content->read == storedSize(fd)) {
        char extra = 0;
        if (readAt(fd, &extra, 1, content->read) != 0)
            return refuse(why, changed(QStringLiteral("its stored file grew while it was read")));
    }
    plain->truncate(qsizetype(content->keep));
    return plain;
}

std::optional<qint64> decryptFileTo(int in, int out, const FileInfo &info, const Keybag &keybag,
                                    QString *why, int *writeError, const CancelFlag *cancel)
{
    if (writeError)
        *writeError = 0;
    auto key = fileKey(info, keybag);
    // Written piece by piece: no memory cap, only the record's own length.
    const auto content = contentOf(in, info, keybag, std::numeric_limits<qint64>::max(), key, why);
    if (!content || content->keep == 0) {
        if (key)
            wipeFileKey(*key);
        return content ? std::optional<qint64>(0) : std::nullopt;
    }
    int failedWrite = 0;
    const auto written = aesDecryptFileTo(in, out, *key, content->keep,
                                          content->read == storedSize(in) ? -1 : content->read,
                                          &failedWrite, cancel);
    wipeFileKey(*key);
    if (writeError)
        *writeError = failedWrite;
    if (!written && cancel && cancel->load())
        return refuse(why, QStringLiteral("the decryption was stopped"));
    if (!written && failedWrite != 0)
        return refuse(why, QStringLiteral("it could not be written (%1)")
                               .arg(QString::fromLocal8Bit(std::strerror(failedWrite))));
    if (!written)
        return refuse(why, QStringLiteral("its stored file can't be read"));
    return written;
}

std::optional<QByteArray> decryptPrefix(const QString &path, const FileInfo &info,
                                        const Keybag &keybag, int count)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    return decryptPrefix(file.handle(), info, keybag, count);
}

std::optional<QByteArray> decryptPrefix(int fd, const FileInfo &info, const Keybag &keybag,
                                        int count)
{
    auto key = fileKey(info, keybag);
    if (!key)
        return std::nullopt;
    const qint64 wanted = std::max<qint64>(16, ((qint64(count) + 15) / 16) * 16);
    // Never ask for more than the file holds: a huge count must not reserve huge memory.
    QByteArray head(qsizetype(std::min(wanted, std::max<qint64>(storedSize(fd), 0))),
                    Qt::Uninitialized);
    head.truncate(std::max<qint64>(readAt(fd, head.data(), head.size(), 0), 0));
    std::optional<QByteArray> plain;
    if (head.size() > 15 && head.size() % 16 == 0)
        plain = aesDecrypt(head, *key);
    wipeFileKey(*key);
    return plain;
}

} // namespace BackupCrypto
