#include "LogFileSet.h"

#include "Files.h"
#include "NativePath.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

struct LogFileEntry
{
    QByteArray name;
    timespec modified = {};
};

bool newerFirst(const LogFileEntry &a, const LogFileEntry &b)
{
    if (a.modified.tv_sec != b.modified.tv_sec)
        return a.modified.tv_sec > b.modified.tv_sec;
    if (a.modified.tv_nsec != b.modified.tv_nsec)
        return a.modified.tv_nsec > b.modified.tv_nsec;
    return a.name < b.name;
}

// Up to size bytes from offset; none after a read error.
QByteArray bytesAt(int fd, qint64 offset, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    bytes.truncate(std::max<qint64>(readAt(fd, bytes.data(), size, offset), 0));
    return bytes;
}

// The first count lines, each with its line feed; all of it when it holds fewer.
QByteArray leadingLines(const QByteArray &bytes, int count)
{
    qsizetype end = 0;
    for (int line = 0; line < count; ++line) {
        const qsizetype feed = bytes.indexOf('\n', end);
        if (feed < 0)
            return bytes;
        end = feed + 1;
    }
    return bytes.left(end);
}

// The last count lines; a last line without a line feed counts as one.
QByteArray trailingLines(const QByteArray &bytes, int count)
{
    if (count <= 0)
        return {};
    qsizetype start = bytes.size();
    if (bytes.endsWith('\n'))
        --start;
    for (int line = 0; line < count; ++line) {
        const qsizetype feed = start > 0 ? bytes.lastIndexOf('\n', start - 1) : -1;
        if (feed < 0)
            return bytes;
        start = feed;
    }
    return bytes.mid(start + 1);
}

} // namespace

QString LogFileSet::read() const
{
    const QByteArray folderBytes = QFile::encodeName(folder);
    // O_NONBLOCK and O_DIRECTORY: a name swapped for a pipe is refused, never waited on.
    const int dirFd =
        ::open(folderBytes.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (dirFd < 0)
        return {};
    QList<QByteArray> suffixBytes;
    for (const QString &suffix : suffixes)
        suffixBytes << QFile::encodeName(suffix);

    QList<LogFileEntry> entries;
    // The listing gets a descriptor of its own: closedir closes it, and dirFd stays for the
    // reads.
    const int listFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir && listFd >= 0)
        ::close(listFd);
    if (dir) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name.startsWith('.'))
                continue;
            if (std::none_of(suffixBytes.cbegin(), suffixBytes.cend(),
                             [&](const QByteArray &suffix) {
                                 return name.size() > suffix.size() && name.endsWith(suffix);
                             }))
                continue;
            struct stat info = {};
            if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(info.st_mode))
                continue;
            entries.append({name, info.st_mtim});
        }
        ::closedir(dir);
    }
    std::sort(entries.begin(), entries.end(), newerFirst);
    if (entries.size() > count)
        entries.resize(std::max(count, 0));

    QString text;
    for (const LogFileEntry &entry : std::as_const(entries)) {
        text +=
            QStringLiteral("===== ") + NativePath::visible(entry.name) + QStringLiteral(" =====\n");
        // The descriptor that was opened is the one checked and read: a name swapped for a
        // link, a pipe or a device since the listing is left alone.
        const int fd =
            ::openat(dirFd, entry.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info = {};
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            text += QStringLiteral("(this file could not be opened)\n\n");
            continue;
        }
        const qint64 size = qint64(info.st_size);
        const qint64 offset = fromEnd ? std::max<qint64>(0, size - bytesPerFile) : 0;
        const QByteArray part = bytesAt(fd, offset, std::min(size - offset, bytesPerFile));
        ::close(fd);
        text +=
            QString::fromUtf8(fromEnd ? trailingLines(part, lines) : leadingLines(part, lines)) +
            QLatin1Char('\n');
    }
    ::close(dirFd);
    return text;
}
