#include "BackupCrypto.h"

#include "Files.h"
#include "Plist.h"

#include <QFile>

#include <openssl/crypto.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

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

std::optional<qint64> decryptedLength(qint64 stored, const FileInfo &info, qint64 cap, QString *why)
{
    const auto refuse = [why](const QString &reason) -> std::optional<qint64> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (stored < 0)
        return std::nullopt;
    qint64 length = stored;
    if (info.size && *info.size >= 1) {
        // Whole blocks up to the record's end; the padding of a whole last block adds one.
        const qint64 blocks = *info.size > std::numeric_limits<qint64>::max() - 15
                                  ? std::numeric_limits<qint64>::max() / 16
                                  : (*info.size + 15) / 16;
        const qint64 rounded = blocks * 16;
        if (stored > rounded && stored - rounded > 16)
            return refuse(QStringLiteral("its stored file is %1, far longer than the %2 its "
                                         "record gives")
                              .arg(formatBytes(stored), formatBytes(*info.size)));
        length = std::min(stored, rounded);
    }
    if (length > cap)
        return refuse(QStringLiteral("it is %1, more than the %2 read into memory at once")
                          .arg(formatBytes(length), formatBytes(cap)));
    return length;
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
    const qint64 stored = storedSize(fd);
    // Stored files are whole blocks; any other length is no stored file.
    if (stored < 0 || stored % 16 != 0)
        return std::nullopt;
    // Measured before the key is unwrapped: a file refused for its length is refused whatever
    // its key.
    const auto length = decryptedLength(stored, info, kMaxInMemoryBytes, why);
    if (!length)
        return std::nullopt;
    auto key = fileKey(info, keybag);
    if (!key)
        return std::nullopt;
    // An empty file is stored as no bytes at all, which no decryption accepts; only a record
    // that says so tells it from a failure.
    if (info.size == 0 && stored == 0) {
        wipeFileKey(*key);
        return QByteArray();
    }
    auto plain = aesDecryptFilePrefix(fd, *key, *length, threads);
    wipeFileKey(*key);
    if (!plain)
        return std::nullopt;
    // A whole file read is checked against its growing meanwhile.
    if (*length == stored) {
        char extra = 0;
        if (readAt(fd, &extra, 1, stored) != 0)
            return std::nullopt;
    }
    // Stored files are padded to whole blocks; the record knows the real length.
    if (info.size && *info.size >= 1 && plain->size() >= *info.size)
        plain->truncate(qsizetype(*info.size));
    return plain;
}

std::optional<qint64> decryptFileTo(int in, int out, const FileInfo &info, const Keybag &keybag,
                                    QString *why)
{
    const qint64 stored = storedSize(in);
    if (stored < 0 || stored % 16 != 0)
        return std::nullopt;
    // Written piece by piece: no memory cap, only the record's own length.
    const auto length = decryptedLength(stored, info, std::numeric_limits<qint64>::max(), why);
    if (!length)
        return std::nullopt;
    auto key = fileKey(info, keybag);
    if (!key)
        return std::nullopt;
    if (info.size == 0 && stored == 0) {
        wipeFileKey(*key);
        return 0;
    }
    const auto written =
        aesDecryptFileTo(in, out, *key, info.size && *info.size >= 1 ? *info.size : -1,
                         *length == stored ? -1 : *length);
    wipeFileKey(*key);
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
