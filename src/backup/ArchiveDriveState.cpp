#include "ArchiveDriveState.h"

#include "Volumes.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <climits>
#include <sys/statvfs.h>
#include <unistd.h>

QStringList snapshotNames(const QStringList &entries)
{
    QStringList names;
    for (const QString &name : entries) {
        if (!name.isEmpty() && name.at(0).isNumber())
            names.append(name);
    }
    std::sort(names.begin(), names.end(), std::greater<QString>());
    return names;
}

namespace {

std::optional<qint64> freeBytesAt(const QString &path)
{
    struct statvfs fs
    {
    };
    if (statvfs(QFile::encodeName(path).constData(), &fs) != 0)
        return std::nullopt;
    const unsigned long long bytes =
        static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_frsize);
    if (fs.f_frsize != 0 && bytes / fs.f_frsize != fs.f_bavail)
        return std::nullopt;
    if (bytes > static_cast<unsigned long long>(LLONG_MAX))
        return std::nullopt;
    return qint64(bytes);
}

std::optional<QString> linkTarget(const QString &path)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    if (length < 0 || size_t(length) >= sizeof buffer)
        return std::nullopt;
    return QFile::decodeName(QByteArray(buffer, length));
}

} // namespace

ArchiveDriveState readArchiveDriveState(const QString &root, const QString &snapshotFolder)
{
    ArchiveDriveState state;
    if (!isMountedVolume(root))
        return state;
    state.mounted = true;
    state.freeBytes = freeBytesAt(root);
    state.latest = linkTarget(snapshotFolder + QStringLiteral("/latest"));
    state.snapshots = snapshotNames(
        QDir(snapshotFolder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    return state;
}
