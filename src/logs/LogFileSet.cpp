#include "LogFileSet.h"

#include "DescriptorWalk.h"
#include "Files.h"
#include "LinkFreePath.h"
#include "NativePath.h"

#include <QFile>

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

LogFileSet::Files LogFileSet::readFiles() const
{
    Files read;
    // Opened with no link followed below the home folder: a reports folder that is a link
    // (or lies below one) would show, and have cleared, whatever folder it leads to.
    LinkFreePath::Opened opened = LinkFreePath::openFolder(QFile::encodeName(folder));
    if (!opened.usable()) {
        read.refusal = opened.refusal;
        return read;
    }
    const int dirFd = opened.fd.get();
    QList<QByteArray> suffixBytes;
    for (const QString &suffix : suffixes)
        suffixBytes << QFile::encodeName(suffix);

    QList<LogFileEntry> entries;
    std::vector<std::string> names;
    int error = 0;
    if (DescriptorWalk::readNames(dirFd, names, &error)) {
        for (const std::string &raw : names) {
            const QByteArray name = QByteArray::fromStdString(raw);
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
    }
    std::sort(entries.begin(), entries.end(), newerFirst);
    if (entries.size() > count)
        entries.resize(std::max(count, 0));

    for (const LogFileEntry &entry : std::as_const(entries)) {
        // The descriptor that was opened is the one checked and read: a name swapped for a
        // link, a pipe or a device since the listing is left alone.
        const int fd =
            ::openat(dirFd, entry.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info = {};
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            read.files.append({entry.name, QStringLiteral("(this file could not be opened)\n")});
            continue;
        }
        const qint64 size = qint64(info.st_size);
        const qint64 offset = fromEnd ? std::max<qint64>(0, size - bytesPerFile) : 0;
        const QByteArray part = bytesAt(fd, offset, std::min(size - offset, bytesPerFile));
        ::close(fd);
        read.files.append({entry.name, QString::fromUtf8(fromEnd ? trailingLines(part, lines)
                                                                 : leadingLines(part, lines))});
    }
    return read;
}

QString LogFileSet::format(const Files &files)
{
    if (!files.refusal.isEmpty())
        return files.refusal + QStringLiteral(", so it is not read.\n");
    QString text;
    for (const File &file : files.files)
        text += QStringLiteral("===== ") + NativePath::visible(file.name) +
                QStringLiteral(" =====\n") + file.lines + QLatin1Char('\n');
    return text;
}

QString LogFileSet::read() const
{
    return format(readFiles());
}
