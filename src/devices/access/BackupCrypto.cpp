#include "BackupCrypto.h"
#include "BackupCryptoLog.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <sys/mman.h>

#include <algorithm>
#include <limits>
#include <memory>

Q_LOGGING_CATEGORY(lcBackupCrypto, "korvane.devices.backupcrypto")

namespace BackupCrypto {
namespace {

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const EVP_CIPHER *cbcCipher(qsizetype keyLength)
{
    switch (keyLength) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

const EVP_CIPHER *wrapCipher(qsizetype keyLength)
{
    switch (keyLength) {
    case 16:
        return EVP_aes_128_wrap();
    case 24:
        return EVP_aes_192_wrap();
    case 32:
        return EVP_aes_256_wrap();
    default:
        return nullptr;
    }
}

// A CBC decryption context with a zero initial value and no padding.
CipherContext cbcDecryptor(const QByteArray &key)
{
    const EVP_CIPHER *cipher = cbcCipher(key.size());
    if (!cipher)
        return {};
    CipherContext ctx(EVP_CIPHER_CTX_new());
    static const unsigned char zeroIv[16] = {};
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), cipher, nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), zeroIv) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return {};
    return ctx;
}

// Decrypts whole blocks (in place when in == out), in pieces the library's int length takes.
bool decryptBlocks(EVP_CIPHER_CTX *ctx, const char *in, char *out, qsizetype length)
{
    constexpr qsizetype kPiece = qsizetype(1) << 30;
    for (qsizetype done = 0; done < length;) {
        const qsizetype piece = std::min(kPiece, length - done);
        int written = 0;
        if (EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(out + done), &written,
                              reinterpret_cast<const unsigned char *>(in + done),
                              int(piece)) != 1 ||
            written != int(piece))
            return false;
        done += piece;
    }
    return true;
}

// Large plaintexts go into fresh memory; faulting it in 4 KiB pages costs more than the
// decryption itself on some machines, so ask for huge pages (advice only, failure ignored).
void preferHugePages(char *data, qsizetype length)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr kHuge = 2 * 1024 * 1024;
    if (length < 4 * qsizetype(kHuge))
        return;
    const quintptr begin = (quintptr(data) + kHuge - 1) & ~(kHuge - 1);
    const quintptr end = (quintptr(data) + quintptr(length)) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(length);
#endif
}

} // namespace

quint32 readUInt32BE(QByteArrayView bytes)
{
    quint32 value = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, bytes.size()); ++i)
        value = value * 256 + quint8(bytes[i]);
    return value;
}

quint32 readUInt32LE(QByteArrayView bytes)
{
    quint32 value = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, bytes.size()); ++i)
        value |= quint32(quint8(bytes[i])) << (8 * i);
    return value;
}

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, quint32 rounds, int keyLength,
                  Prf prf)
{
    if (keyLength <= 0 || rounds == 0 || rounds > quint32(std::numeric_limits<int>::max()) ||
        password.size() > std::numeric_limits<int>::max() ||
        salt.size() > std::numeric_limits<int>::max())
        return {};
    QByteArray out(keyLength, '\0');
    const EVP_MD *digest = prf == Prf::HmacSha256 ? EVP_sha256() : EVP_sha1();
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), int(rounds), digest, keyLength,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}

std::optional<QByteArray> aesUnwrap(const QByteArray &kek, const QByteArray &wrapped)
{
    // RFC 3394 wraps at least two 64-bit blocks behind its 64-bit integrity value.
    const EVP_CIPHER *cipher = wrapCipher(kek.size());
    if (!cipher || wrapped.size() < 24 || wrapped.size() % 8 != 0 ||
        wrapped.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    if (EVP_DecryptInit_ex(ctx.get(), cipher, nullptr,
                           reinterpret_cast<const unsigned char *>(kek.constData()), nullptr) != 1)
        return std::nullopt;
    QByteArray out(wrapped.size(), '\0');
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(wrapped.constData()),
                          int(wrapped.size())) != 1 ||
        written != int(wrapped.size() - 8)) {
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        return std::nullopt;
    }
    out.truncate(written);
    return out;
}

std::optional<QByteArray> aesDecrypt(QByteArrayView ciphertext, const QByteArray &key)
{
    if (ciphertext.isEmpty() || ciphertext.size() % 16 != 0)
        return std::nullopt;
    CipherContext ctx = cbcDecryptor(key);
    if (!ctx)
        return std::nullopt;
    QByteArray out(ciphertext.size(), Qt::Uninitialized);
    preferHugePages(out.data(), out.size());
    if (!decryptBlocks(ctx.get(), ciphertext.data(), out.data(), ciphertext.size()))
        return std::nullopt;
    return out;
}

std::optional<QByteArray> aesDecryptFile(const QString &path, const QByteArray &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 length = file.size();
    if (length <= 0 || length % 16 != 0)
        return std::nullopt;
    CipherContext ctx = cbcDecryptor(key);
    if (!ctx)
        return std::nullopt;
    // Read a piece into the output and decrypt it there while it is still in the cache.
    constexpr qint64 kPiece = 256 * 1024;
    QByteArray out(length, Qt::Uninitialized);
    preferHugePages(out.data(), out.size());
    for (qint64 done = 0; done < length;) {
        const qint64 piece = std::min(kPiece, length - done);
        if (file.read(out.data() + done, piece) != piece ||
            !decryptBlocks(ctx.get(), out.constData() + done, out.data() + done, piece))
            return std::nullopt;
        done += piece;
    }
    // A file that grew while it was read is not the file that was measured.
    char extra = 0;
    if (file.read(&extra, 1) != 0)
        return std::nullopt;
    return out;
}

} // namespace BackupCrypto
