#include "SaveAs.h"

#include "Files.h"
#include "NativePath.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

QString saveAs(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return QStringLiteral("no file was chosen");
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return systemError(errno);
    const QString problem = saveAsIn(dir, QFile::encodeName(info.fileName()), bytes);
    ::close(dir);
    return problem;
}

QString saveAsIn(int dir, const QByteArray &name, const QByteArray &bytes, int mode)
{
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return QStringLiteral("it is not a file's name");
    struct stat existing = {};
    const bool exists = ::fstatat(dir, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return QStringLiteral("it is a folder");
    if (exists && S_ISLNK(existing.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlinkat(dir, name.constData(), target, sizeof target);
        return QStringLiteral("it is a link to “%1”")
            .arg(NativePath::visible(QByteArray(target, std::max<ssize_t>(length, 0))));
    }
    if (exists && !S_ISREG(existing.st_mode))
        return QStringLiteral("it is not a regular file");
    // A new name beside it, never one that is there already.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = '.' + name.left(200) + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
        fd = ::openat(dir, temporary.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return systemError(errno);
    QString problem;
    if (!writeWholly(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0)
        problem = systemError(errno);
    else if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        problem = systemError(errno);
    ::close(fd);
    if (problem.isEmpty() && ::renameat(dir, temporary.constData(), dir, name.constData()) != 0)
        problem = systemError(errno);
    if (!problem.isEmpty())
        ::unlinkat(dir, temporary.constData(), 0);
    return problem;
}

QFuture<QString> saveLater(const QString &path, const QByteArray &bytes)
{
    static QThreadPool *const saves = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return QtConcurrent::run(saves, [path, bytes] { return saveAs(path, bytes); });
}
