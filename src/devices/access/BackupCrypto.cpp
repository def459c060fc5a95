#include "BackupCrypto.h"
#include "BackupCryptoLog.h"
#include "DecryptionStretches.h"

#include "Files.h"

#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>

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

// Within a stretch each piece is read into the output and decrypted there while it is still
// in the processor's cache.
constexpr qint64 kReadPiece = 256 * 1024;

struct FileDecryption
{
    FileDecryption(int fd, const QByteArray &key, char *out, qint64 length)
        : fd(fd), key(key), out(out), plan(length, quintptr(out))
    {
    }

    void helperStarted()
    {
        std::lock_guard lock(mutex);
        ++running;
    }
    void helperFinished()
    {
        // Notified under the lock: the caller may free this state as soon as it sees zero.
        std::lock_guard lock(mutex);
        if (--running == 0)
            done.notify_all();
    }
    void waitForHelpers()
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return running == 0; });
    }

    const int fd;
    const QByteArray &key;
    char *const out;
    const StretchPlan plan;
    std::atomic<qint64> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable done;
    int running = 0; // helpers started and not yet finished
};

// Claims stretches until none is left or one has failed; one cipher context per thread.
void decryptStretches(FileDecryption &job)
{
    CipherContext ctx;
    for (qint64 i = job.next++; i < job.plan.count() && !job.failed; i = job.next++) {
        if (!ctx && !(ctx = cbcDecryptor(job.key))) {
            job.failed = true;
            return;
        }
        const auto [begin, end] = job.plan.at(i);
        unsigned char iv[16] = {};
        if (begin > 0 && readAt(job.fd, reinterpret_cast<char *>(iv), 16, begin - 16) != 16) {
            job.failed = true;
            return;
        }
        if (EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, iv) != 1 ||
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
            job.failed = true;
            return;
        }
        for (qint64 at = begin; at < end; at += kReadPiece) {
            const qint64 piece = std::min(kReadPiece, end - at);
            // A file that shrank while it was read ends early here.
            if (readAt(job.fd, job.out + at, piece, at) != piece ||
                !decryptBlocks(ctx.get(), job.out + at, job.out + at, piece)) {
                job.failed = true;
                return;
            }
        }
    }
}

// Threads of their own, so that decrypting a large file never takes the threads that scans
// and child processes run on.
struct DecryptionPool : QThreadPool
{
    DecryptionPool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); }
};

QThreadPool &decryptionPool()
{
    static DecryptionPool pool;
    return pool;
}

struct DigestContextFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// PBKDF2 written out, so that a derivation of millions of rounds can be stopped: the library's
// own call runs to its end. HMAC keeps the digest states after the padded key, each round
// starts from copies of them.
QByteArray stoppablePbkdf2(const QByteArray &password, const QByteArray &salt, quint32 rounds,
                           int keyLength, const EVP_MD *digest, const CancelFlag &cancel)
{
    constexpr quint32 kRoundsBetweenChecks = 4096;
    const int hashLength = EVP_MD_get_size(digest);
    const int blockSize = EVP_MD_get_block_size(digest);
    if (hashLength <= 0 || blockSize <= 0 || blockSize > 128)
        return {};
    DigestContext inner(EVP_MD_CTX_new());
    DigestContext outer(EVP_MD_CTX_new());
    DigestContext work(EVP_MD_CTX_new());
    if (!inner || !outer || !work)
        return {};

    unsigned char key[128] = {};
    unsigned int keyUsed = 0;
    if (password.size() > blockSize) {
        if (EVP_Digest(password.constData(), size_t(password.size()), key, &keyUsed, digest,
                       nullptr) != 1)
            return {};
    } else {
        std::copy(password.cbegin(), password.cend(), key);
    }
    unsigned char pad[128];
    for (int i = 0; i < blockSize; ++i)
        pad[i] = key[i] ^ 0x36;
    bool ok = EVP_DigestInit_ex(inner.get(), digest, nullptr) == 1 &&
              EVP_DigestUpdate(inner.get(), pad, size_t(blockSize)) == 1;
    for (int i = 0; i < blockSize; ++i)
        pad[i] = key[i] ^ 0x5c;
    ok = ok && EVP_DigestInit_ex(outer.get(), digest, nullptr) == 1 &&
         EVP_DigestUpdate(outer.get(), pad, size_t(blockSize)) == 1;
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    if (!ok)
        return {};

    unsigned char u[EVP_MAX_MD_SIZE];
    unsigned char t[EVP_MAX_MD_SIZE];
    unsigned char innerHash[EVP_MAX_MD_SIZE];
    // One HMAC of message into u.
    const auto hmac = [&](const unsigned char *message, size_t length,
                          const unsigned char *more = nullptr, size_t moreLength = 0) {
        unsigned int got = 0;
        return EVP_MD_CTX_copy_ex(work.get(), inner.get()) == 1 &&
               EVP_DigestUpdate(work.get(), message, length) == 1 &&
               (!more || EVP_DigestUpdate(work.get(), more, moreLength) == 1) &&
               EVP_DigestFinal_ex(work.get(), innerHash, &got) == 1 &&
               EVP_MD_CTX_copy_ex(work.get(), outer.get()) == 1 &&
               EVP_DigestUpdate(work.get(), innerHash, got) == 1 &&
               EVP_DigestFinal_ex(work.get(), u, &got) == 1;
    };

    QByteArray out(keyLength, '\0');
    bool failed = false;
    for (int offset = 0, block = 1; offset < keyLength && !failed; offset += hashLength, ++block) {
        const unsigned char index[4] = {quint8(block >> 24), quint8(block >> 16),
                                        quint8(block >> 8), quint8(block)};
        if (!hmac(reinterpret_cast<const unsigned char *>(salt.constData()), size_t(salt.size()),
                  index, 4)) {
            failed = true;
            break;
        }
        std::copy(u, u + hashLength, t);
        for (quint32 round = 1; round < rounds; ++round) {
            if (round % kRoundsBetweenChecks == 0 && cancel.load(std::memory_order_relaxed)) {
                failed = true;
                break;
            }
            if (!hmac(u, size_t(hashLength))) {
                failed = true;
                break;
            }
            for (int i = 0; i < hashLength; ++i)
                t[i] ^= u[i];
        }
        const int take = std::min(hashLength, keyLength - offset);
        std::copy(t, t + take, out.data() + offset);
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    OPENSSL_cleanse(innerHash, sizeof innerHash);
    if (failed || cancel.load()) {
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        return {};
    }
    return out;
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
                  Prf prf, const CancelFlag *cancel)
{
    if (keyLength <= 0 || rounds == 0 || rounds > quint32(std::numeric_limits<int>::max()) ||
        password.size() > std::numeric_limits<int>::max() ||
        salt.size() > std::numeric_limits<int>::max())
        return {};
    const EVP_MD *digest = prf == Prf::HmacSha256 ? EVP_sha256() : EVP_sha1();
    if (cancel)
        return stoppablePbkdf2(password, salt, rounds, keyLength, digest, *cancel);
    QByteArray out(keyLength, '\0');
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

std::optional<QByteArray> aesDecryptFile(const QString &path, const QByteArray &key, int threads)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    return aesDecryptFile(file.handle(), key, threads);
}

std::optional<QByteArray> aesDecryptFile(int fd, const QByteArray &key, int threads)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const qint64 length = qint64(st.st_size);
    // Never more than memory is asked for at once: a file claims its own length (a hole costs
    // it nothing), and an allocation that large fails or takes the machine's memory.
    if (length > kMaxInMemoryBytes)
        return std::nullopt;
    auto out = aesDecryptFilePrefix(fd, key, length, threads);
    if (!out)
        return std::nullopt;
    // A file that grew while it was read is not the file that was measured.
    char extra = 0;
    if (readAt(fd, &extra, 1, length) != 0)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> aesDecryptFilePrefix(int fd, const QByteArray &key, qint64 length,
                                               int threads)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (length <= 0 || length % 16 != 0 || length > qint64(st.st_size) ||
        length > kMaxInMemoryBytes || !cbcCipher(key.size()))
        return std::nullopt;
    QByteArray out(length, Qt::Uninitialized);
    preferHugePages(out.data(), out.size());
    if (!aesDecryptFileInto(fd, key, out.data(), length, threads))
        return std::nullopt;
    return out;
}

bool aesDecryptFileInto(int fd, const QByteArray &key, char *out, qint64 length, int threads)
{
    if (length <= 0 || length % 16 != 0 || !cbcCipher(key.size()))
        return false;
    FileDecryption job(fd, key, out, length);

    // Helpers are only started on idle threads, so a busy pool never makes this call wait:
    // whatever they don't take, this thread decrypts itself.
    QThreadPool &pool = decryptionPool();
    const qint64 helpers =
        std::min<qint64>({job.plan.count() - 1, qint64(pool.maxThreadCount()),
                          threads > 0 ? qint64(threads - 1) : std::numeric_limits<qint64>::max()});
    for (qint64 h = 0; h < helpers; ++h) {
        job.helperStarted();
        if (!pool.tryStart([&job] {
                decryptStretches(job);
                job.helperFinished();
            })) {
            job.helperFinished();
            break;
        }
    }
    decryptStretches(job);
    job.waitForHelpers();
    return !job.failed;
}

std::optional<qint64> aesDecryptFileTo(int in, int out, const QByteArray &key, qint64 keep,
                                       qint64 length, int *writeError, const CancelFlag *cancel)
{
    if (writeError)
        *writeError = 0;
    struct stat st
    {
    };
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const qint64 stored = qint64(st.st_size);
    const bool whole = length < 0;
    if (whole)
        length = stored;
    if (length <= 0 || length % 16 != 0 || length > stored)
        return std::nullopt;
    CipherContext ctx = cbcDecryptor(key);
    if (!ctx)
        return std::nullopt;
    // One chained decryption over pieces of the file: memory stays at one piece however
    // large the file is. Each piece is read, decrypted in place and written from the same
    // reused buffer, small enough to stay in the processor's cache between the three; pieces
    // of several MiB spill out of it and make the whole copy slower.
    QByteArray piece(qsizetype(std::min<qint64>(kReadPiece, length)), Qt::Uninitialized);
    const qint64 wanted = keep >= 0 ? std::min(keep, length) : length;
    qint64 written = 0;
    bool ok = true;
    for (qint64 at = 0; at < length && ok;) {
        // A stop is heard between pieces, not only between files: a database of gigabytes
        // takes a minute.
        if (cancel && cancel->load()) {
            ok = false;
            break;
        }
        const qint64 size = std::min<qint64>(piece.size(), length - at);
        ok = readAt(in, piece.data(), size, at) == size &&
             decryptBlocks(ctx.get(), piece.constData(), piece.data(), size);
        const qint64 useful = std::clamp<qint64>(wanted - written, 0, size);
        if (ok && !writeWholly(out, piece.constData(), useful)) {
            ok = false;
            if (writeError)
                *writeError = errno != 0 ? errno : EIO;
        }
        written += useful;
        at += size;
    }
    OPENSSL_cleanse(piece.data(), size_t(piece.size()));
    if (!ok)
        return std::nullopt;
    // A file read whole that grew while it was read is not the file that was measured.
    char extra = 0;
    if (whole && readAt(in, &extra, 1, length) != 0)
        return std::nullopt;
    return written;
}

} // namespace BackupCrypto
