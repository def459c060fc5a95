#include "FolderBelow.h"

#include "DescriptorWalk.h"
#include "GuiThread.h"
#include "NativePath.h"
#include "WorkPool.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderBelow {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString quotedName(const QString &name)
{
    return u'\u201c' + name + u'\u201d';
}

// Why name inside dir could not be opened as a real folder, from what is really there.
QString whyNotAFolder(int dir, const QByteArray &encoded, const QString &name, int code)
{
    struct stat st
    {
    };
    if (::fstatat(dir, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return quotedName(name) + QStringLiteral(" on the drive is a link, not a real folder");
        if (!S_ISDIR(st.st_mode))
            return quotedName(name) + QStringLiteral(" on the drive is a file, not a folder");
    }
    return quotedName(name) +
           QStringLiteral(" on the drive can't be opened (%1)").arg(errorText(code));
}

} // namespace

Folder &Folder::operator=(Folder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void letGo(std::vector<std::shared_ptr<Folder>> folders)
{
    if (!GuiThread::isCurrent())
        return;
    workPool()->start([folders = std::move(folders)]() mutable { folders.clear(); });
}

int Folder::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

std::optional<Identity> identityOf(const QByteArray &path)
{
    struct stat st
    {
    };
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

std::optional<Identity> identityOf(int fd)
{
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

namespace {

// openChild for the name's bytes, shown in problems as name.
Opened openNamedChild(const Folder &parent, dev_t device, const QByteArray &encoded,
                      const QString &name, bool create)
{
    Opened opened;
    if (create && ::mkdirat(parent.fd(), encoded.constData(), 0777) != 0 && errno != EEXIST) {
        opened.error = errno;
        opened.problem =
            quotedName(name) +
            QStringLiteral(" can't be made on the drive (%1)").arg(errorText(opened.error));
        return opened;
    }
    // O_NOFOLLOW: a link where a folder should be is refused, not entered.
    Folder child(::openat(parent.fd(), encoded.constData(), kFolderFlags));
    if (!child.isOpen()) {
        opened.error = errno;
        opened.problem = whyNotAFolder(parent.fd(), encoded, name, opened.error);
        return opened;
    }
    const auto identity = identityOf(child.fd());
    if (!identity) {
        opened.error = errno;
        opened.problem = whyNotAFolder(parent.fd(), encoded, name, opened.error);
        return opened;
    }
    // A mount root on the same device is a bind mount: it shows a folder from elsewhere.
    int statError = 0;
    const auto item = DescriptorWalk::statDescriptor(child.fd(), &statError);
    if (identity->device != device || (item && item->mountRoot.value_or(false))) {
        opened.problem =
            quotedName(name) + QStringLiteral(" on the drive is another file system mounted there");
        return opened;
    }
    opened.folder = std::move(child);
    opened.identity = *identity;
    return opened;
}

} // namespace

Opened openChild(const Folder &parent, dev_t device, const QString &name, bool create)
{
    return openNamedChild(parent, device, QFile::encodeName(name), name, create);
}

Opened openChild(const Folder &parent, dev_t device, const QByteArray &name, bool create)
{
    return openNamedChild(parent, device, name, NativePath::visible(name), create);
}

Opened makeChild(const Folder &parent, dev_t device, const QString &name)
{
    const QByteArray encoded = QFile::encodeName(name);
    if (::mkdirat(parent.fd(), encoded.constData(), 0777) != 0) {
        Opened opened;
        opened.error = errno;
        opened.problem =
            quotedName(name) +
            (opened.error == EEXIST
                 ? QStringLiteral(" is already on the drive")
                 : QStringLiteral(" can't be made on the drive (%1)").arg(errorText(opened.error)));
        return opened;
    }
    return openChild(parent, device, name, false);
}

Opened openBelow(const QString &root, const QStringList &components, bool create)
{
    Opened opened;
    Folder folder(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto rootIdentity = identityOf(folder.fd());
    if (!folder.isOpen() || !rootIdentity) {
        opened.error = errno;
        opened.problem =
            QStringLiteral("%1 can't be opened (%2)")
                .arg(quotedName(QDir::toNativeSeparators(root)), errorText(opened.error));
        return opened;
    }
    Identity identity = *rootIdentity;
    for (const QString &name : components) {
        Opened next = openChild(folder, rootIdentity->device, name, create);
        if (!next.problem.isEmpty())
            return next;
        folder = std::move(next.folder);
        identity = next.identity;
    }
    opened.folder = std::move(folder);
    opened.identity = identity;
    return opened;
}

Opened openExistingBelow(const QString &root, const QStringList &components, qsizetype *reached)
{
    *reached = 0;
    Opened opened = openBelow(root, {}, false);
    if (!opened.problem.isEmpty())
        return opened;
    const dev_t device = opened.identity.device;
    for (const QString &name : components) {
        Opened next = openChild(opened.folder, device, name, false);
        if (next.error == ENOENT)
            break;
        if (!next.problem.isEmpty())
            return next;
        opened = std::move(next);
        ++*reached;
    }
    return opened;
}

} // namespace FolderBelow
