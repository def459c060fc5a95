#include "ArchiveFolder.h"

#include "DescriptorWalk.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ArchiveFolder {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString quoted(const QString &name)
{
    return u'\u201c' + name + u'\u201d';
}

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Why name inside dir could not be opened as a real folder, from what is really there.
QString whyNotAFolder(int dir, const QByteArray &encoded, const QString &name, int code)
{
    struct stat st
    {
    };
    if (::fstatat(dir, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return quoted(name) + QStringLiteral(" on the drive is a link, not a real folder");
        if (!S_ISDIR(st.st_mode))
            return quoted(name) + QStringLiteral(" on the drive is a file, not a folder");
    }
    return quoted(name) + QStringLiteral(" on the drive can't be opened (%1)").arg(errorText(code));
}

} // namespace

QString make(const QString &driveRoot, const QString &folder)
{
    const QString root = QDir::cleanPath(driveRoot);
    const QString path = QDir::cleanPath(folder);
    if (root.isEmpty() || !path.startsWith(root == QStringLiteral("/") ? root : root + u'/'))
        return QStringLiteral("the folder is not on the drive");
    const QStringList parts = path.mid(root.size()).split(u'/', Qt::SkipEmptyParts);
    // The drive's own root is where the system mounted it, and may be reached through a link.
    DescriptorWalk::UniqueFd current(
        ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int error = 0;
    const auto rootStat =
        current.valid() ? DescriptorWalk::statDescriptor(current.get(), &error) : std::nullopt;
    if (!rootStat)
        return QStringLiteral("the drive can't be opened (%1)")
            .arg(errorText(current.valid() ? error : errno));
    for (const QString &part : parts) {
        const QByteArray name = QFile::encodeName(part);
        if (::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST)
            return quoted(part) +
                   QStringLiteral(" can't be made on the drive (%1)").arg(errorText(errno));
        // O_NOFOLLOW: a link where a folder should be is refused, not entered.
        DescriptorWalk::UniqueFd next(::openat(current.get(), name.constData(), kFolderFlags));
        if (!next.valid())
            return whyNotAFolder(current.get(), name, part, errno);
        const auto stat = DescriptorWalk::statDescriptor(next.get(), &error);
        if (!stat)
            return quoted(part) +
                   QStringLiteral(" on the drive can't be opened (%1)").arg(errorText(error));
        if (stat->device != rootStat->device || stat->mountRoot.value_or(false))
            return quoted(part) +
                   QStringLiteral(" on the drive is another file system mounted there");
        current = std::move(next);
    }
    return {};
}

} // namespace ArchiveFolder
