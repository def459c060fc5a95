#include "OwnFiles.h"

#include "Files.h"
#include "LinkFreePath.h"
#include "SaveAs.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFiles {

namespace {

QString quoted(const QByteArray &path)
{
    return u'\u201c' + LinkFreePath::shownPath(path) + u'\u201d';
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Why the app's own file at path could not be opened, from the open's error.
QString notOpened(const QByteArray &path, int code)
{
    return code == ELOOP
               ? quoted(path) + QStringLiteral(" is a link, not the app's own file")
               : quoted(path) + QStringLiteral(" can't be opened (%1)").arg(systemError(code));
}

// fd when it is a regular file; else it is closed and problem says so.
int regularOrClosed(int fd, const QByteArray &path, QString *problem)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *problem = quoted(path) + QStringLiteral(" is not a regular file");
        return -1;
    }
    return fd;
}

// The folder of path, split from its name.
QByteArray folderOf(const QByteArray &path, QByteArray *name)
{
    const qsizetype slash = path.lastIndexOf('/');
    *name = path.mid(slash + 1);
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

int renameNoReplace(int dir, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(dir, from.constData(), dir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a hard link never replaces, and the old name goes after.
    if (::linkat(dir, from.constData(), dir, to.constData(), 0) != 0)
        return -1;
    return ::unlinkat(dir, from.constData(), 0);
}

// The regular file at name in the held folder, opened for reading, or why not.
int openOwnFile(int folderFd, const QByteArray &name, const QByteArray &path, QString *problem,
                bool *missing)
{
    const int fd = ::openat(folderFd, name.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT)
            *missing = true;
        else
            *problem = notOpened(path, code);
        return -1;
    }
    return regularOrClosed(fd, path, problem);
}

} // namespace

QString save(const QString &path, const QByteArray &bytes)
{
    QByteArray name;
    const QByteArray file = native(path);
    const QByteArray folder = folderOf(file, &name);
    const LinkFreePath::Opened held = LinkFreePath::makeFolder(folder);
    if (!held.usable())
        return held.refusal.isEmpty() ? quoted(folder) + QStringLiteral(" can't be made")
                                      : held.refusal;
    // The app's own files are its user's alone.
    const QString problem = saveAsIn(held.fd.get(), name, bytes, 0600);
    if (problem.isEmpty())
        return {};
    return quoted(file) + QStringLiteral(" can't be written: ") + problem;
}

Read read(const QString &path, qint64 maxBytes)
{
    Read result;
    QByteArray name;
    const QByteArray file = native(path);
    const LinkFreePath::Opened held = LinkFreePath::openFolder(folderOf(file, &name));
    if (!held.usable()) {
        result.missing = held.missing;
        result.problem = held.refusal;
        return result;
    }
    // O_NONBLOCK: a pipe put in the file's place is refused, never waited on.
    const int fd = openOwnFile(held.fd.get(), name, file, &result.problem, &result.missing);
    if (fd < 0)
        return result;
    struct stat st = {};
    (void)::fstat(fd, &st);
    if (qint64(st.st_size) > maxBytes) {
        ::close(fd);
        result.problem = quoted(file) + QStringLiteral(" is larger than the app ever writes it");
        return result;
    }
    result.bytes = readWholeFile(fd, maxBytes);
    if (!result.bytes)
        result.problem = quoted(file) + QStringLiteral(" can't be read");
    ::close(fd);
    return result;
}

QString moveAside(const QString &path, const QString &suffix, QString *movedTo)
{
    QByteArray name;
    const QByteArray file = native(path);
    const QByteArray folder = folderOf(file, &name);
    const LinkFreePath::Opened held = LinkFreePath::openFolder(folder);
    if (!held.usable())
        return held.refusal.isEmpty() ? quoted(file) + QStringLiteral(" is not there")
                                      : held.refusal;
    const QByteArray base = name + QFile::encodeName(suffix);
    constexpr int kAttempts = 100;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const QByteArray aside = attempt == 1 ? base : base + '-' + QByteArray::number(attempt);
        if (renameNoReplace(held.fd.get(), name, aside) == 0) {
            if (movedTo)
                *movedTo = QFile::decodeName(folder + '/' + aside);
            return {};
        }
        if (errno != EEXIST)
            return quoted(file) +
                   QStringLiteral(" can't be moved aside (%1)").arg(systemError(errno));
    }
    return quoted(file) + QStringLiteral(" can't be moved aside: the names beside it are taken");
}

QString copyTo(const QString &path, const QString &destination, bool *missing)
{
    QByteArray name;
    const QByteArray file = native(path);
    const LinkFreePath::Opened held = LinkFreePath::openFolder(folderOf(file, &name));
    bool none = held.missing;
    QString problem = held.refusal;
    int from = -1;
    if (held.usable())
        from = openOwnFile(held.fd.get(), name, file, &problem, &none);
    if (missing)
        *missing = none;
    if (from < 0)
        return problem;
    const QByteArray to = QFile::encodeName(destination);
    const int out =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int code = errno;
        ::close(from);
        return quoted(to) + QStringLiteral(" can't be made (%1)").arg(systemError(code));
    }
    const bool copied = copyRest(from, out);
    const int code = errno;
    ::close(from);
    if (::close(out) != 0 || !copied) {
        ::unlink(to.constData());
        return quoted(file) + QStringLiteral(" can't be copied (%1)").arg(systemError(code));
    }
    return {};
}

QString replaceWithCopyOf(const QString &path, const QString &source)
{
    QByteArray name;
    const QByteArray file = native(path);
    const QByteArray folder = folderOf(file, &name);
    const LinkFreePath::Opened held = LinkFreePath::makeFolder(folder);
    if (!held.usable())
        return held.refusal.isEmpty() ? quoted(folder) + QStringLiteral(" can't be made")
                                      : held.refusal;
    const QByteArray from = QFile::encodeName(source);
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st = {};
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = in < 0 ? errno : EINVAL;
        if (in >= 0)
            ::close(in);
        return quoted(from) + QStringLiteral(" can't be read (%1)").arg(systemError(code));
    }
    // Checked as save() checks the name, then written beside it and renamed over it.
    struct stat existing = {};
    if (::fstatat(held.fd.get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(existing.st_mode)) {
        ::close(in);
        return quoted(file) + (S_ISLNK(existing.st_mode)
                                   ? QStringLiteral(" is a link, not the app's own file")
                                   : QStringLiteral(" is not a regular file"));
    }
    // A new name beside it, never one that is there already.
    QByteArray temporary;
    int out = -1;
    for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
        temporary = '.' + name.left(200) + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
        out = ::openat(held.fd.get(), temporary.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return quoted(file) + QStringLiteral(" can't be written (%1)").arg(systemError(code));
    }
    bool ok = copyRest(in, out) && ::fsync(out) == 0;
    int code = errno;
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok &&
        ::renameat(held.fd.get(), temporary.constData(), held.fd.get(), name.constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        (void)::unlinkat(held.fd.get(), temporary.constData(), 0);
        return quoted(file) + QStringLiteral(" can't be written (%1)").arg(systemError(code));
    }
    return {};
}

int openForAppend(const QString &path, QString *problem)
{
    QByteArray name;
    const QByteArray file = native(path);
    const QByteArray folder = folderOf(file, &name);
    const LinkFreePath::Opened held = LinkFreePath::makeFolder(folder);
    if (!held.usable()) {
        *problem = held.refusal.isEmpty() ? quoted(folder) + QStringLiteral(" can't be made")
                                          : held.refusal;
        return -1;
    }
    const int fd = ::openat(
        held.fd.get(), name.constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        *problem = notOpened(file, errno);
        return -1;
    }
    return regularOrClosed(fd, file, problem);
}

QString makeFolder(const QString &path)
{
    const QByteArray folder = native(path);
    const LinkFreePath::Opened held = LinkFreePath::makeFolder(folder);
    if (held.usable())
        return {};
    return held.refusal.isEmpty() ? quoted(folder) + QStringLiteral(" can't be made")
                                  : held.refusal;
}

} // namespace OwnFiles
