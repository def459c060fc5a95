#include "ConfinedFolder.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kCopyChunk = qint64(1) << 20;

QByteArray confinedName(const QString &name)
{
    return QFile::encodeName(name);
}

// Moves tmp to name inside one folder only when name is free.
int renameWithoutReplacing(int dir, const char *tmp, const char *name)
{
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(dir, tmp, dir, name, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // A hard link fails on a taken name as well; file systems without links (a FAT drive)
    // get a check just before the rename instead.
    if (::linkat(dir, tmp, dir, name, 0) == 0) {
        ::unlinkat(dir, tmp, 0);
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat st
    {
    };
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(dir, tmp, dir, name) == 0 ? 0 : errno;
}

QString inTheWay()
{
    return QStringLiteral("a file or link of that name is in the way");
}

} // namespace

ConfinedFolder::ConfinedFolder(const QString &path, bool create) : m_path(path)
{
    if (create)
        QDir().mkpath(path); // when it fails, the open below says why
    m_root = ::open(confinedName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_root < 0) {
        int code = errno;
        // A folder that could not be made: mkdir tells why better than the open.
        if (code == ENOENT && create && ::mkdir(confinedName(path).constData(), 0755) != 0 &&
            errno != EEXIST)
            code = errno;
        noteError(code);
    }
}

ConfinedFolder::~ConfinedFolder()
{
    if (m_root >= 0)
        ::close(m_root);
}

void ConfinedFolder::noteError(int code)
{
    m_error = QString::fromLocal8Bit(std::strerror(code));
}

std::optional<QStringList> ConfinedFolder::components(const QString &relativePath)
{
    QStringList parts;
    for (const QString &part : relativePath.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..") || part.contains(QChar(0)))
            return std::nullopt;
        parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts;
}

int ConfinedFolder::openParent(const QStringList &parts, Outcome &why)
{
    int dir = ::dup(m_root);
    if (dir < 0) {
        noteError(errno);
        why = Outcome::Failed;
        return -1;
    }
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray name = confinedName(parts.at(i));
        if (::mkdirat(dir, name.constData(), 0755) != 0 && errno != EEXIST) {
            noteError(errno);
            ::close(dir);
            why = Outcome::Failed;
            return -1;
        }
        // O_NOFOLLOW: a link where a folder should be is refused, not entered.
        const int next =
            ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int code = errno;
        ::close(dir);
        if (next < 0) {
            if (code == ELOOP || code == ENOTDIR)
                m_error = inTheWay();
            else
                noteError(code);
            why = (code == ELOOP || code == ENOTDIR) ? Outcome::Unsafe : Outcome::Failed;
            return -1;
        }
        dir = next;
    }
    return dir;
}

ConfinedFolder::Outcome ConfinedFolder::makeFolder(const QStringList &parts)
{
    if (!ok() || parts.isEmpty())
        return Outcome::Failed;
    Outcome why = Outcome::Failed;
    const int dir = openParent(parts, why);
    if (dir < 0)
        return why;
    const QByteArray name = confinedName(parts.constLast());
    Outcome outcome = Outcome::Written;
    if (::mkdirat(dir, name.constData(), 0755) != 0) {
        const int code = errno;
        struct stat st
        {
        };
        if (code == EEXIST && ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            outcome = S_ISDIR(st.st_mode) ? Outcome::Exists : Outcome::Unsafe;
            if (outcome == Outcome::Unsafe)
                m_error = inTheWay();
        } else {
            noteError(code);
            outcome = Outcome::Failed;
        }
    }
    ::close(dir);
    return outcome;
}

std::optional<QString> ConfinedFolder::makeNewFolder(const QString &name)
{
    if (!ok() || name.isEmpty() || name.contains(u'/') || name == QStringLiteral(".") ||
        name == QStringLiteral(".."))
        return std::nullopt;
    for (int n = 1; n < 1000; ++n) {
        const QString candidate =
            n == 1 ? name : name + QStringLiteral(" (") + QString::number(n) + u')';
        if (::mkdirat(m_root, confinedName(candidate).constData(), 0755) == 0)
            return candidate;
        if (errno != EEXIST) {
            noteError(errno);
            return std::nullopt;
        }
    }
    m_error = QStringLiteral("Every free name is taken.");
    return std::nullopt;
}

template<typename Fill>
ConfinedFolder::Outcome ConfinedFolder::publish(const QStringList &parts, Fill fill)
{
    if (!ok())
        return Outcome::Failed;
    // The reason of this file's write only, never an earlier one's.
    m_error.clear();
    Outcome why = Outcome::Failed;
    const int dir = openParent(parts, why);
    if (dir < 0)
        return why;
    const QByteArray name = confinedName(parts.constLast());
    struct stat st
    {
    };
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        ::close(dir);
        return Outcome::Exists;
    }
    const QByteArray tmp =
        ".korvane-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + ".part";
    const int fd =
        ::openat(dir, tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        noteError(errno);
        ::close(dir);
        return Outcome::Failed;
    }
    Outcome outcome = fill(fd);
    if (::close(fd) != 0 && outcome == Outcome::Written) {
        noteError(errno);
        outcome = Outcome::Failed;
    }
    if (outcome == Outcome::Written) {
        const int code = renameWithoutReplacing(dir, tmp.constData(), name.constData());
        if (code == EEXIST) {
            outcome = Outcome::Exists;
        } else if (code != 0) {
            noteError(code);
            outcome = Outcome::Failed;
        }
    }
    // Whatever did not become the file is removed (after a publish it is gone already).
    ::unlinkat(dir, tmp.constData(), 0);
    ::close(dir);
    return outcome;
}

ConfinedFolder::Outcome ConfinedFolder::writeFile(const QStringList &parts, const QByteArray &bytes)
{
    return publish(parts, [&](int fd) {
        if (writeWholly(fd, bytes.constData(), bytes.size()))
            return Outcome::Written;
        noteError(errno);
        return Outcome::Failed;
    });
}

ConfinedFolder::Outcome ConfinedFolder::writeWith(const QStringList &parts,
                                                  const std::function<Outcome(int fd)> &fill)
{
    return publish(parts, [&](int fd) {
        errno = 0;
        const Outcome outcome = fill(fd);
        if (outcome != Outcome::Written && errno != 0)
            noteError(errno);
        return outcome == Outcome::Written ? outcome : Outcome::Failed;
    });
}

ConfinedFolder::Outcome ConfinedFolder::copyFrom(const QStringList &parts, int in,
                                                 const std::atomic<bool> *stop)
{
    struct stat st
    {
    };
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
        return Outcome::NoSource;
    return publish(parts, [&](int fd) {
        QByteArray buffer(qsizetype(kCopyChunk), Qt::Uninitialized);
        for (;;) {
            if (stop && stop->load()) {
                m_error = QStringLiteral("stopped");
                return Outcome::Failed;
            }
            const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                noteError(errno);
                return Outcome::Failed;
            }
            if (got == 0)
                return Outcome::Written;
            if (!writeWholly(fd, buffer.constData(), got)) {
                noteError(errno);
                return Outcome::Failed;
            }
        }
    });
}
