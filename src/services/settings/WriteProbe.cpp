#include "WriteProbe.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name of an error as the C library's headers spell it, for the errors a save meets.
const char *errorNameOfProbe(int error)
{
    switch (error) {
    case ENOSPC: return "ENOSPC";
    case EDQUOT: return "EDQUOT";
    case EACCES: return "EACCES";
    case EPERM: return "EPERM";
    case EROFS: return "EROFS";
    case ENOTDIR: return "ENOTDIR";
    case EISDIR: return "EISDIR";
    case ENOENT: return "ENOENT";
    case EIO: return "EIO";
    case ENAMETOOLONG: return "ENAMETOOLONG";
    case ELOOP: return "ELOOP";
    case EMFILE: return "EMFILE";
    case EFBIG: return "EFBIG";
    default: return nullptr;
    }
}

} // namespace

namespace WriteProbe {

QString Refusal::text() const
{
    QString text = step + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    if (const char *name = errorNameOfProbe(error))
        text += QStringLiteral(" (%1)").arg(QLatin1String(name));
    else
        text += QStringLiteral(" (error %1)").arg(error);
    return text;
}

std::optional<Refusal> whyNotSaved(const QString &fileName, qint64 bytes)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    // The folders, from the top, as a save makes them.
    const QByteArray path = QFile::encodeName(folder);
    QByteArray made;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty())
            continue;
        made += '/' + part;
        struct stat info = {};
        if (::stat(made.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return Refusal{QStringLiteral("%1 is not a folder").arg(QFile::decodeName(made)),
                               ENOTDIR};
            continue;
        }
        if (errno != ENOENT)
            return Refusal{QStringLiteral("%1 can't be looked at").arg(QFile::decodeName(made)),
                           errno};
        // Nothing is made here: the save makes the missing folders itself, and what stands in
        // its way is told by the folder that would hold them, where the room is looked for too.
        made.chop(part.size() + 1);
        if (::access(made.isEmpty() ? "/" : made.constData(), W_OK | X_OK) != 0)
            return Refusal{QStringLiteral("the folder %1 can't be made")
                               .arg(QFile::decodeName(path.left(made.size() + part.size() + 1))),
                           errno};
        break;
    }
    // A new file beside the old one, as big as the saved file is: what a save writes before it
    // renames it into place.
    const QString probed = made.isEmpty() ? QStringLiteral("/") : QFile::decodeName(made);
    QByteArray probe = made + "/.korvane-save-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return Refusal{QStringLiteral("no file can be made in %1").arg(probed), errno};
    const int room = ::posix_fallocate(fd, 0, std::max<qint64>(bytes, 4096));
    ::close(fd);
    ::unlink(probe.constData());
    // A file system that can't set room aside says so; only a refusal of the room itself counts.
    if (room == ENOSPC || room == EDQUOT || room == EIO || room == EFBIG)
        return Refusal{QStringLiteral("%1 has no room for the file").arg(probed), room};
    struct stat info = {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return Refusal{QStringLiteral("%1 is a folder").arg(fileName), EISDIR};
    return std::nullopt;
}

} // namespace WriteProbe
