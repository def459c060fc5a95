#include "SyntheticBackup.h"
#include "StallWatchdog.h"

#include "Plist.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <memory>

namespace {

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, quint32 rounds,
                  const EVP_MD *digest)
{
    QByteArray out(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), int(rounds), digest, 32,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

SyntheticBackup::SyntheticBackup(QString password, quint32 seed)
    : m_password(std::move(password)), m_random(seed)
{
    m_salt = randomBytes(20);
    m_dpsl = randomBytes(20);
    m_uuid = randomBytes(16);
    for (quint32 c = 0; c < 16; ++c)
        m_classKeys.insert(c, randomBytes(32));
    m_manifestKey = randomBytes(32);
}

QByteArray SyntheticBackup::randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (char &b : bytes)
        b = char(m_random.bounded(256));
    return bytes;
}

QByteArray SyntheticBackup::tlv(const char tag[4], const QByteArray &value)
{
    return QByteArray(tag, 4) + uint32BE(quint32(value.size())) + value;
}

QByteArray SyntheticBackup::uint32BE(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

QByteArray SyntheticBackup::uint32LE(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

QByteArray SyntheticBackup::wrap(const QByteArray &kek, const QByteArray &key)
{
    const EVP_CIPHER *cipher = kek.size() == 16   ? EVP_aes_128_wrap()
                               : kek.size() == 24 ? EVP_aes_192_wrap()
                                                  : EVP_aes_256_wrap();
    CipherContext ctx(EVP_CIPHER_CTX_new());
    EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    if (EVP_EncryptInit_ex(ctx.get(), cipher, nullptr,
                           reinterpret_cast<const unsigned char *>(kek.constData()), nullptr) != 1)
        return {};
    QByteArray out(key.size() + 16, '\0');
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(key.constData()),
                          int(key.size())) != 1)
        return {};
    out.truncate(written);
    return out;
}

QByteArray SyntheticBackup::encrypt(const QByteArray &key, const QByteArray &plain, bool pad)
{
    CipherContext ctx(EVP_CIPHER_CTX_new());
    static const unsigned char zeroIv[16] = {};
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), zeroIv) != 1)
        return {};
    EVP_CIPHER_CTX_set_padding(ctx.get(), pad ? 1 : 0);
    QByteArray out(plain.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written,
                            &tail) != 1)
        return {};
    out.truncate(written + tail);
    return out;
}

std::optional<QByteArray> SyntheticBackup::decryptPadded(const QByteArray &key,
                                                         const QByteArray &stored)
{
    CipherContext ctx(EVP_CIPHER_CTX_new());
    static const unsigned char zeroIv[16] = {};
    QByteArray out(stored.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), zeroIv) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(stored.constData()),
                          int(stored.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written,
                            &tail) != 1)
        return std::nullopt;
    out.truncate(written + tail);
    return out;
}

QByteArray SyntheticBackup::archivedRecord(quint32 protectionClass, const QByteArray &key44,
                                           std::optional<qint64> size, qint64 modified,
                                           qint64 birth, bool keyInNsData)
{
    using Plist::Uid;
    QVariantMap file{
        {"$class", QVariant::fromValue(Uid{3})},
        {"ProtectionClass", qint64(protectionClass)},
        {"LastModified", modified},
        {"Birth", birth},
        {"Mode", qint64(0100644)},
        {"EncryptionKey", QVariant::fromValue(Uid{2})},
    };
    if (size)
        file.insert(QStringLiteral("Size"), *size);
    const QVariant key =
        keyInNsData
            ? QVariant(QVariantMap{{"NS.data", key44}, {"$class", QVariant::fromValue(Uid{4})}})
            : QVariant(key44);
    const QVariantList objects{
        QStringLiteral("$null"),
        file,
        key,
        QVariantMap{{"$classname", QStringLiteral("MBFile")},
                    {"$classes", QStringList{"MBFile", "NSObject"}}},
        QVariantMap{{"$classname", QStringLiteral("NSMutableData")},
                    {"$classes", QStringList{"NSMutableData", "NSData", "NSObject"}}},
    };
    return Plist::toBinary(QVariantMap{
        {"$archiver", QStringLiteral("NSKeyedArchiver")},
        {"$version", qint64(100000)},
        {"$top", QVariantMap{{"root", QVariant::fromValue(Uid{1})}}},
        {"$objects", objects},
    });
}

QString SyntheticBackup::fileIdOf(const QString &domain, const QString &relativePath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((domain + QLatin1Char('-') + relativePath).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex());
}

QByteArray SyntheticBackup::passwordKey() const
{
    if (dpIterations == 0)
        return pbkdf2(m_password.toUtf8(), m_salt, iterations, EVP_sha1());
    const QByteArray first = pbkdf2(m_password.toUtf8(), m_dpsl, dpIterations, EVP_sha256());
    return pbkdf2(first, m_salt, iterations, EVP_sha1());
}

QByteArray SyntheticBackup::keybag() const
{
    const QByteArray kek = passwordKey();
    QByteArray bytes = tlv("VERS", uint32BE(3)) + tlv("TYPE", uint32BE(1)) + tlv("UUID", m_uuid) +
                       tlv("HMCK", QByteArray(40, '\x11')) + tlv("WRAP", uint32BE(0)) +
                       tlv("SALT", m_salt) + tlv("ITER", uint32BE(iterations));
    if (dpIterations != 0)
        bytes +=
            tlv("DPWT", uint32BE(1)) + tlv("DPIC", uint32BE(dpIterations)) + tlv("DPSL", m_dpsl);
    for (const quint32 c : classes) {
        bytes += tlv("UUID", QByteArray(16, char(c))) + tlv("CLAS", uint32BE(c)) +
                 tlv("WRAP", uint32BE(2)) + tlv("KTYP", uint32BE(0)) +
                 tlv("WPKY", wrap(kek, m_classKeys.value(c)));
    }
    return bytes;
}

QString SyntheticBackup::addFile(const File &file)
{
    const QString id = fileIdOf(file.domain, file.relativePath);
    const QByteArray key = randomBytes(32);
    const QByteArray key44 =
        uint32LE(file.protectionClass) + wrap(m_classKeys.value(file.protectionClass), key);
    m_files.append(file);
    m_fileKeys.insert(id, key);
    const std::optional<qint64> size =
        file.sizeInRecord ? std::optional<qint64>(file.recordedSize.value_or(file.content.size()))
                          : std::nullopt;
    m_records.insert(id, archivedRecord(file.protectionClass, key44, size, file.modified,
                                        file.birth, file.keyInNsData));
    return id;
}

QByteArray SyntheticBackup::wrappedFileKey(const QString &fileID) const
{
    for (const File &file : m_files)
        if (fileIdOf(file.domain, file.relativePath) == fileID)
            return wrap(m_classKeys.value(file.protectionClass), m_fileKeys.value(fileID));
    return {};
}

bool SyntheticBackup::write(const QString &folder)
{
    // Writing a fixture is the test's own work, not a screen's.
    const StallWatchdog::Exempt fixture;
    if (!QDir().mkpath(folder))
        return false;

    // The manifest database, built in plaintext, then encrypted whole.
    QTemporaryDir scratch;
    const QString plainPath = scratch.filePath(QStringLiteral("Manifest.db"));
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(plainPath).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = exec(db, "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, "
                       "relativePath TEXT, flags INTEGER, file BLOB);"
                       "CREATE INDEX FilesDomainIdx ON Files(domain);"
                       "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);");
    sqlite3_stmt *insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO Files VALUES (?, ?, ?, 1, ?)", -1, &insert,
                                  nullptr) == SQLITE_OK;
    for (const File &file : m_files) {
        if (!ok)
            break;
        const QString id = fileIdOf(file.domain, file.relativePath);
        const QByteArray idText = id.toUtf8();
        const QByteArray domain = file.domain.toUtf8();
        const QByteArray path = file.relativePath.toUtf8();
        const QByteArray record = m_records.value(id);
        sqlite3_bind_text(insert, 1, idText.constData(), int(idText.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, domain.constData(), int(domain.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 4, record.constData(), int(record.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    QFile plainFile(plainPath);
    if (!ok || !plainFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray plainManifest = plainFile.readAll();

    const QByteArray manifestKey = uint32LE(manifestClass) +
                                   wrap(m_classKeys.value(manifestClass), m_manifestKey) +
                                   manifestKeyTail;
    const QByteArray plist = Plist::toBinary(QVariantMap{
        {"BackupKeyBag", keybag()},
        {"ManifestKey", manifestKey},
        {"IsEncrypted", true},
        {"Version", QStringLiteral("10.0")},
        {"SystemDomainsVersion", QStringLiteral("24.0")},
        {"Lockdown", QVariantMap{{"DeviceName", QStringLiteral("Test Phone")}}},
    });
    if (!writeFile(folder + QStringLiteral("/Manifest.plist"), plist) ||
        !writeFile(folder + QStringLiteral("/Manifest.db"),
                   encrypt(m_manifestKey, plainManifest, false)))
        return false;

    for (const File &file : m_files) {
        const QString id = fileIdOf(file.domain, file.relativePath);
        if (!writeFile(folder + QLatin1Char('/') + id.left(2) + QLatin1Char('/') + id,
                       encrypt(m_fileKeys.value(id), file.content, true)))
            return false;
    }
    return true;
}

bool SyntheticBackup::slowDown(const QString &folder)
{
    const auto read = Plist::readFile(folder + QStringLiteral("/Manifest.plist"));
    if (!read)
        return false;
    QVariantMap manifest = read->toMap();
    QByteArray keybag = manifest.value(QStringLiteral("BackupKeyBag")).toByteArray();
    const QByteArray quick = tlv("DPIC", uint32BE(100));
    if (!keybag.contains(quick))
        return false;
    keybag.replace(quick, tlv("DPIC", uint32BE(40'000'000)));
    manifest.insert(QStringLiteral("BackupKeyBag"), keybag);
    QFile file(folder + QStringLiteral("/Manifest.plist"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(Plist::toXml(manifest)) > 0;
}
