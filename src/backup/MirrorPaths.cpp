#include "MirrorPaths.h"

#include "DescriptorWalk.h"
#include "Files.h"
#include "MountInfo.h"
#include "SameFileSystem.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MirrorPaths {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

std::optional<QByteArray> canonical(const QByteArray &path)
{
    if (path.isEmpty())
        return std::nullopt;
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

QString resolvedFolder(const QString &path)
{
    if (!path.startsWith(u'/'))
        return path;
    QStringList rest;
    QString existing = path;
    while (existing.size() > 1 && existing.endsWith(u'/'))
        existing.chop(1);
    for (;;) {
        if (const auto resolved = canonical(QFile::encodeName(existing))) {
            QString whole = QFile::decodeName(*resolved);
            for (const QString &part : std::as_const(rest))
                whole += (whole.endsWith(u'/') ? QString() : QStringLiteral("/")) + part;
            return whole;
        }
        const qsizetype slash = existing.lastIndexOf(u'/');
        const QString part = existing.mid(slash + 1);
        if (part == u"." || part == u"..")
            return path;
        if (!part.isEmpty())
            rest.prepend(part);
        if (slash <= 0)
            return path;
        existing = existing.left(slash);
    }
}

namespace {

// Where a canonical path lies within its own file system: the file system (as the mount table
// names it) and the path from that file system's root. Two names of one folder, such as a
// folder and a bind mount of it, give the same place.
std::optional<std::pair<std::string, std::string>>
placeInFileSystem(const std::string &path, const std::vector<MountInfo::Mount> &mounts)
{
    const MountInfo::Mount *holder = nullptr;
    for (const MountInfo::Mount &mount : mounts) {
        // The longest mount point holding the path; of equal ones the last, mounted on top.
        if (DescriptorWalk::isSameOrInside(path, mount.mountPoint) &&
            (!holder || mount.mountPoint.size() >= holder->mountPoint.size()))
            holder = &mount;
    }
    if (!holder || holder->device.empty() || holder->root.empty() || holder->root[0] != '/')
        return std::nullopt;
    const std::string rest =
        holder->mountPoint == "/" ? path : path.substr(holder->mountPoint.size());
    const std::string inside = holder->root == "/" ? rest : holder->root + rest;
    return std::make_pair(holder->device, inside.empty() ? std::string(1, '/') : inside);
}

} // namespace

bool liesWithin(const QByteArray &canonicalPath, const QByteArray &canonicalFolder,
                const Identity &folder)
{
    if (canonicalPath.isEmpty() || canonicalFolder.isEmpty())
        return false;
    if (canonicalPath == canonicalFolder ||
        canonicalPath.startsWith(canonicalFolder.endsWith('/') ? canonicalFolder
                                                               : canonicalFolder + '/'))
        return true;
    QByteArray up = canonicalPath;
    while (!up.isEmpty()) {
        if (identityOf(up) == folder)
            return true;
        if (up == "/")
            break;
        const qsizetype slash = up.lastIndexOf('/');
        up = slash <= 0 ? QByteArray("/") : up.left(slash);
    }
    // A bind mount of a folder inside the folder shows it under a name of its own: both are
    // placed within their file system.
    if (const auto mounts = SameFileSystem::mountTable()) {
        const auto place = placeInFileSystem(canonicalPath.toStdString(), *mounts);
        const auto folderPlace = placeInFileSystem(canonicalFolder.toStdString(), *mounts);
        if (place && folderPlace && place->first == folderPlace->first &&
            DescriptorWalk::isSameOrInside(place->second, folderPlace->second))
            return true;
    }
    return false;
}

std::optional<QByteArray> mountShowing(const QByteArray &canonicalFolder,
                                       const QByteArray &canonicalOther, bool insideCounts)
{
    const auto mounts = SameFileSystem::mountTable();
    if (!mounts)
        return std::nullopt;
    const std::string folder = canonicalFolder.toStdString();
    const auto other = placeInFileSystem(canonicalOther.toStdString(), *mounts);
    if (!other)
        return std::nullopt;
    for (const MountInfo::Mount &mount : *mounts) {
        if (mount.mountPoint == folder || !DescriptorWalk::isSameOrInside(mount.mountPoint, folder))
            continue;
        if (mount.device != other->first || mount.root.empty() || mount.root[0] != '/')
            continue;
        if (DescriptorWalk::isSameOrInside(other->second, mount.root) ||
            (insideCounts && DescriptorWalk::isSameOrInside(mount.root, other->second)))
            return QByteArray::fromStdString(mount.mountPoint);
    }
    return std::nullopt;
}

bool isClaimable(const Folder &parent, dev_t device, const QString &name)
{
    const QByteArray encoded = QFile::encodeName(name);
    struct stat st
    {
    };
    if (::fstatat(parent.fd(), encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode) || st.st_dev != device)
        return false;
    const int fd = ::openat(parent.fd(), encoded.constData(), kFolderFlags);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool empty = true;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

Folder holdFolder(const QByteArray &canonicalPath, const Identity &identity, int *error)
{
    const DescriptorWalk::UniqueFd walked =
        DescriptorWalk::openFolderNoLinks(canonicalPath.toStdString(), error);
    if (!walked.valid())
        return {};
    // The walk's descriptor can't be read; the folder it reached is opened again for reading.
    Folder folder(::openat(walked.get(), ".", kFolderFlags));
    if (!folder.isOpen()) {
        *error = errno;
        return {};
    }
    if (identityOf(folder.fd()) != identity) {
        *error = ESTALE;
        return {};
    }
    return folder;
}

bool holdsNothingToCopy(const Folder &folder)
{
    // A descriptor of its own, so reading the entries leaves the held one as it was.
    const int fd = ::openat(folder.fd(), ".", kFolderFlags);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool nothing = true;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
            std::strcmp(entry->d_name, ".DS_Store") != 0) {
            nothing = false;
            break;
        }
    }
    ::closedir(dir);
    return nothing;
}

std::optional<QList<QByteArray>> namesIn(const Folder &folder)
{
    // A descriptor of its own, so reading the entries leaves the held one as it was.
    const int fd = ::openat(folder.fd(), ".", kFolderFlags);
    if (fd < 0)
        return std::nullopt;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QList<QByteArray> names;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
            std::strcmp(entry->d_name, ".DS_Store") != 0)
            names.append(QByteArray(entry->d_name));
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(dir);
    if (failed)
        return std::nullopt;
    return names;
}

bool isRemoved(const Folder &folder)
{
    struct stat st
    {
    };
    return folder.isOpen() && ::fstat(folder.fd(), &st) == 0 && st.st_nlink == 0;
}

Kind kindBelow(const Folder &folder, const QByteArray &relative)
{
    const qsizetype slash = relative.lastIndexOf('/');
    const QByteArray name = slash < 0 ? relative : relative.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return Kind::Unknown;
    Folder parent = slash < 0 ? Folder(::openat(folder.fd(), ".", kFolderFlags))
                              : openHeldBelow(folder, relative.left(slash));
    if (!parent.isOpen())
        return Kind::Nothing;
    struct stat st
    {
    };
    if (::fstatat(parent.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::Nothing : Kind::Unknown;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

QList<QByteArray> mountsInside(const QByteArray &canonicalFolder)
{
    QList<QByteArray> inside;
    const auto mounts = SameFileSystem::mountTable();
    if (!mounts)
        return inside;
    for (const std::string &path :
         SameFileSystem::mountsInside(canonicalFolder.toStdString(), *mounts))
        inside.append(QByteArray::fromStdString(path));
    return inside;
}

QList<QByteArray> mountPointsNow()
{
    QList<QByteArray> points;
    for (const std::string &point :
         MountInfo::mountPoints(SameFileSystem::mountTable().value_or(SameFileSystem::Table{})))
        points.append(QByteArray::fromStdString(point));
    return points;
}

Folder openHeldBelow(const Folder &folder, const QByteArray &relative,
                     std::optional<Identity> *above)
{
    Folder parent(::openat(folder.fd(), ".", kFolderFlags));
    if (!parent.isOpen())
        return {};
    for (const QByteArray &name : relative.split('/')) {
        if (name.isEmpty() || name == "." || name == "..")
            return {};
        Folder child(::openat(parent.fd(), name.constData(), kFolderFlags));
        if (!child.isOpen())
            return {};
        if (above)
            *above = identityOf(parent.fd());
        parent = std::move(child);
    }
    return parent;
}

BelowState stateBelow(const Folder &folder, const QByteArray &relative)
{
    BelowState state;
    std::optional<Identity> above;
    const Folder found = openHeldBelow(folder, relative, &above);
    if (!found.isOpen())
        return state;
    state.folder = true;
    state.empty = holdsNothingToCopy(found);
    // Where the kernel can't say, another device than the folder above's tells.
    state.mounted = SameFileSystem::isMountedAt(
        found.fd(), std::string(),
        above ? std::optional<dev_t>(above->device) : std::optional<dev_t>(), {});
    return state;
}

std::optional<QByteArray> readFileIn(const Folder &parent, const char *name, qint64 limit,
                                     bool *absent, QString *error)
{
    *absent = false;
    auto fail = [error](const QString &why) {
        *error = why;
        return std::nullopt;
    };
    const int fd = ::openat(parent.fd(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT) {
            *absent = true;
            return QByteArray();
        }
        return fail(code == ELOOP ? QStringLiteral("it is a link") : errorText(code));
    }
    Folder closer(fd); // closes the file the same way
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return fail(errorText(errno));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("it is not a file"));
    if (st.st_size > limit)
        return fail(QStringLiteral("it is too large"));
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(errorText(errno));
        if (got == 0)
            break;
        bytes.append(buffer, got);
        if (bytes.size() > limit)
            return fail(QStringLiteral("it is too large"));
    }
    return bytes;
}

QString replaceFileIn(const Folder &parent, const char *name, const char *draft,
                      const QByteArray &bytes)
{
    const QByteArray temporary(draft);
    // A leftover from an interrupted write; a folder of that name stays and fails the open.
    ::unlinkat(parent.fd(), temporary.constData(), 0);
    const int fd = ::openat(parent.fd(), temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return errorText(errno);
    const bool written = writeWholly(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    if (!written) {
        ::unlinkat(parent.fd(), temporary.constData(), 0);
        return errorText(code);
    }
    if (::renameat(parent.fd(), temporary.constData(), parent.fd(), name) != 0) {
        const int renameCode = errno;
        ::unlinkat(parent.fd(), temporary.constData(), 0);
        return errorText(renameCode);
    }
    ::fsync(parent.fd());
    return {};
}

QString descriptorPath(const Folder &folder)
{
    return QStringLiteral("/proc/self/fd/%1").arg(folder.fd());
}

} // namespace MirrorPaths
