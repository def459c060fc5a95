#include "Sha256.h"

#include <QFile>
#include <QThreadPool>
#include <QThread>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Fetched once: an implicit fetch on every digest costs a provider lookup per file.
const EVP_MD *sha256Method()
{
    static EVP_MD *method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return method ? method : EVP_sha256();
}

struct ContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

namespace Sha256 {

std::optional<QByteArray> ofFile(const QString &path)
{
    return ofNativeFile(QFile::encodeName(path));
}

std::optional<QByteArray> ofNativeFile(const QByteArray &name)
{
    // O_NONBLOCK keeps the open itself from waiting on a pipe; only regular files are read.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), sha256Method(), nullptr) != 1) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<unsigned char> buffer(kChunkBytes);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.data(), size_t(got));
    }
    ::close(fd);
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length);
    digest.truncate(int(length));
    return digest;
}

QList<std::optional<QByteArray>> ofFiles(const QStringList &paths, int threads)
{
    QList<QByteArray> names;
    names.reserve(paths.size());
    for (const QString &path : paths)
        names << QFile::encodeName(path);
    return ofNativeFiles(names, threads);
}

QList<std::optional<QByteArray>> ofNativeFiles(const QList<QByteArray> &paths, int threads)
{
    QList<std::optional<QByteArray>> digests(paths.size());
    if (paths.isEmpty())
        return digests;
    if (threads <= 0)
        threads = QThread::idealThreadCount();
    threads = int(std::min<qsizetype>(threads, paths.size()));
    if (threads == 1) {
        for (qsizetype i = 0; i < paths.size(); ++i)
            digests[i] = ofNativeFile(paths[i]);
        return digests;
    }
    // A pool of its own: the caller may itself be a task of the global pool, and waiting for
    // tasks queued behind it there could stall.
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    std::atomic<qsizetype> next = 0;
    for (int t = 0; t < threads; ++t) {
        pool.start([&] {
            for (qsizetype i = next++; i < paths.size(); i = next++)
                digests[i] = ofNativeFile(paths[i]);
        });
    }
    pool.waitForDone();
    return digests;
}

QByteArray ofBytes(const QByteArray &bytes)
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()),
               reinterpret_cast<unsigned char *>(digest.data()), &length, sha256Method(), nullptr);
    digest.truncate(int(length));
    return digest;
}

Stream::Stream() : m_context(EVP_MD_CTX_new()), m_ok(false)
{
    m_ok = m_context &&
           EVP_DigestInit_ex(static_cast<EVP_MD_CTX *>(m_context), sha256Method(), nullptr) == 1;
}

Stream::~Stream()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(m_context));
}

void Stream::add(const char *data, size_t size)
{
    if (m_ok)
        m_ok = EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(m_context), data, size) == 1;
}

QByteArray Stream::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_ok || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(m_context), digest, &length) != 1)
        return {};
    m_ok = false;
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

QString hex(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

bool isHexDigest(const QString &text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

} // namespace Sha256
