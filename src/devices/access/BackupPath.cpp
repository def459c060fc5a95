#include "BackupPath.h"

#include "Files.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <unistd.h>

#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace BackupPath {
namespace {

// Whether openat2 is still worth asking: cleared once the kernel says it doesn't have it.
std::atomic<bool> beneathCall{true};
std::atomic<bool> beneathForTests{true};

// The components of a relative path; none when one is ".." or holds a NUL.
std::optional<QList<QByteArray>> componentsOf(const QString &relative)
{
    QList<QByteArray> parts;
    for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..") || part.contains(QChar(0)))
            return std::nullopt;
        parts.append(QFile::encodeName(part));
    }
    return parts;
}

int openRoot(const QString &root)
{
    return ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// One component at a time from the root's descriptor, none of them followed when a link.
int openByComponents(int rootFd, const QList<QByteArray> &parts, int flags)
{
    if (parts.isEmpty())
        return ::openat(rootFd, ".", flags);
    int dir = rootFd;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next =
            ::openat(dir, parts.at(i).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int code = errno;
        struct stat st
        {
        };
        // The system says "not a folder" for a link there; it is named a link, as openat2 does.
        if (next < 0 && code == ENOTDIR &&
            ::fstatat(dir, parts.at(i).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            code = ELOOP;
        if (dir != rootFd)
            ::close(dir);
        // A link where a folder should be is refused (ELOOP), like the kernel's own walk.
        if (next < 0) {
            errno = code;
            return -1;
        }
        dir = next;
    }
    const int fd = ::openat(dir, parts.constLast().constData(), flags);
    const int code = errno;
    if (dir != rootFd)
        ::close(dir);
    errno = code;
    return fd;
}

#if defined(__linux__) && defined(SYS_openat2)
// -2 when the kernel (or a sandbox's filter) has no openat2; the walk is then done by hand.
int openBeneathCall(int rootFd, const QByteArray &relative, int flags)
{
    if (!beneathCall.load(std::memory_order_relaxed) || !beneathForTests.load())
        return -2;
    open_how how{};
    how.flags = quint64(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        const long fd = ::syscall(
            SYS_openat2, rootFd, relative.isEmpty() ? "." : relative.constData(), &how, sizeof how);
        if (fd >= 0)
            return int(fd);
        if (errno == EINTR || errno == EAGAIN)
            continue;
        if (errno == ENOSYS) {
            beneathCall.store(false, std::memory_order_relaxed);
            return -2;
        }
        // A filter may refuse the call itself; the walk by hand then says what is there.
        if (errno == EPERM || errno == EINVAL || errno == E2BIG)
            return -2;
        return -1;
    }
}
#else
int openBeneathCall(int, const QByteArray &, int)
{
    return -2;
}
#endif

} // namespace

void Fd::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

Fd open(const QString &root, const QString &relative, int flags)
{
    const auto parts = componentsOf(relative);
    if (!parts) {
        errno = EXDEV;
        return Fd();
    }
    // An absolute path counts from the root as well: only the components matter.
    Fd rootFd(openRoot(root));
    if (!rootFd.ok())
        return Fd();
    flags |= O_NOFOLLOW | O_CLOEXEC;
    const int fd = openBeneathCall(rootFd.get(), parts->join('/'), flags);
    if (fd != -2)
        return Fd(fd);
    return Fd(openByComponents(rootFd.get(), *parts, flags));
}

Fd openRegular(const QString &root, const QString &relative, struct stat *info)
{
    // Non-blocking for the open only: a pipe where a file should be must not hold the thread.
    Fd fd = open(root, relative, O_RDONLY | O_NONBLOCK);
    if (!fd.ok())
        return fd;
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
        errno = EINVAL;
        return Fd();
    }
    if (info)
        *info = st;
    return fd;
}

Entry entry(const QString &root, const QString &relative, qint64 *size)
{
    // A handle on the name alone: nothing is opened for reading, so a pipe or a device is
    // only looked at, and a link at the end is seen as the link it is.
    const Fd fd = open(root, relative, O_PATH);
    if (!fd.ok())
        return errno == ENOENT ? Entry::Missing : Entry::Unusable;
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Entry::Unusable;
    if (size)
        *size = qint64(st.st_size);
    return Entry::Regular;
}

std::optional<QByteArray> read(const QString &root, const QString &relative, qint64 maxBytes)
{
    const Fd fd = openRegular(root, relative);
    if (!fd.ok())
        return std::nullopt;
    return readWholeFile(fd.get(), maxBytes);
}

std::optional<QByteArray> readHead(const QString &root, const QString &relative, qint64 count)
{
    struct stat st
    {
    };
    const Fd fd = openRegular(root, relative, &st);
    if (!fd.ok())
        return std::nullopt;
    QByteArray bytes(
        qsizetype(std::clamp<qint64>(std::min<qint64>(count, st.st_size), 0, qint64(1) << 20)),
        Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

std::optional<QString> realFile(const QString &root, const QString &relative)
{
    struct stat opened
    {
    };
    const Fd fd = openRegular(root, relative, &opened);
    if (!fd.ok())
        return std::nullopt;
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const auto parts = componentsOf(relative);
    if (realRoot.isEmpty() || !parts)
        return std::nullopt;
    QString path = realRoot == QLatin1String("/") ? QString() : realRoot;
    for (const QByteArray &part : *parts)
        path += u'/' + QFile::decodeName(part);
    // The spelling must name what was opened: no link on the way, so the same file.
    struct stat named
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &named) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return std::nullopt;
    return path;
}

std::optional<QString> relativeTo(const QString &root, const QString &path)
{
    QString base = root;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (base == QLatin1String("/"))
        return path.startsWith(u'/') ? std::optional<QString>(path.mid(1)) : std::nullopt;
    if (!path.startsWith(base + u'/'))
        return std::nullopt;
    return path.mid(base.size() + 1);
}

void setBeneathCallForTesting(bool enabled)
{
    beneathForTests.store(enabled);
}

} // namespace BackupPath
