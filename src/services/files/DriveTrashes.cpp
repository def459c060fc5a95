#include "DriveTrashes.h"

#include "LinkFreePath.h"
#include "MountInfo.h"

#include <climits>
#include <string>
#include <vector>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DriveTrashes {

namespace {

QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// Whether the folder held as fd is the top of a mount: the kernel says so, or (where it can't
// tell) the folder above it, held as aboveFd, is on another device.
bool isDriveTop(int fd, int aboveFd)
{
    int error = 0;
    const auto seen = DescriptorWalk::statDescriptor(fd, &error);
    if (!seen || !seen->isFolder())
        return false;
    if (seen->mountRoot)
        return *seen->mountRoot;
    const auto above = DescriptorWalk::statDescriptor(aboveFd, &error);
    return above && above->device != seen->device;
}

} // namespace

QList<QByteArray> drivesBelow(const QByteArray &home, const char *mountinfo)
{
    QList<QByteArray> drives;
    const QByteArray given = withoutTrailingSlashes(home);
    if (!given.startsWith('/'))
        return drives;
    // The table names canonical paths: a home reached through a link is matched by where it
    // leads, and each drive named below the home as it was given.
    QByteArray canonical = given;
    if (char *resolved = ::realpath(given.constData(), nullptr)) {
        canonical = resolved;
        std::free(resolved);
    }
    const auto mounts = MountInfo::read(mountinfo);
    if (!mounts)
        return drives;
    for (const MountInfo::Mount &mount : *mounts) {
        const QByteArray point = QByteArray::fromStdString(mount.mountPoint);
        for (const QByteArray &base : {canonical, given}) {
            const QByteArray prefix = base == "/" ? base : base + '/';
            if (!point.startsWith(prefix) || point.size() == prefix.size())
                continue;
            const QByteArray drive = withoutTrailingSlashes(given + '/' + point.mid(prefix.size()));
            if (!drives.contains(drive))
                drives.append(drive);
            break;
        }
    }
    return drives;
}

namespace {

// The folder at top opened as the user reaches it (links on the way refused, mounts gone into),
// held only when it is the top of a mount now.
struct Top
{
    DescriptorWalk::UniqueFd fd;
    QString refusal; // a link or a file on the way
};

Top openTop(const QByteArray &top)
{
    Top opened;
    QByteArray name;
    const LinkFreePath::Opened parent = LinkFreePath::openParentOfChosen(top, &name);
    if (!parent.usable()) {
        opened.refusal = parent.refusal;
        return opened;
    }
    DescriptorWalk::UniqueFd topFd(
        ::openat(parent.fd.get(), name.constData(),
                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // No drive there now (it was taken out, or a link or a plain folder stands in its place):
    // then there is no drive's Trash either.
    if (topFd.valid() && isDriveTop(topFd.get(), parent.fd.get()))
        opened.fd = std::move(topFd);
    return opened;
}

TrashFolder::Held refused(const QByteArray &top, const QString &why)
{
    TrashFolder::Held held;
    held.path = top;
    held.refusal = why;
    return held;
}

} // namespace

TrashFolder::Held open(const QByteArray &top, std::optional<ListedItem::Identity> *drive)
{
    const Top opened = openTop(top);
    if (!opened.fd.valid()) {
        TrashFolder::Held none = refused(top, opened.refusal);
        none.missing = opened.refusal.isEmpty();
        return none;
    }
    if (drive)
        *drive = ListedItem::ofDescriptor(opened.fd.get());
    return TrashFolder::openOnDrive(opened.fd.get(), top, false);
}

std::vector<OnDrive> below(const QByteArray &home)
{
    std::vector<OnDrive> trashes;
    for (const QByteArray &drive : drivesBelow(home)) {
        std::optional<ListedItem::Identity> identity;
        TrashFolder::Held trash = open(drive, &identity);
        if (trash.usable() || !trash.refusal.isEmpty())
            trashes.push_back({drive, std::move(trash), identity});
    }
    return trashes;
}

QByteArray fileSystemUuid(dev_t device, const char *byUuid)
{
    const DescriptorWalk::UniqueFd folder(
        ::open(byUuid, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    std::vector<std::string> names;
    int error = 0;
    if (!folder.valid() || !DescriptorWalk::readNames(folder.get(), names, &error))
        return {};
    for (const std::string &name : names) {
        // Each name is a link to the device node: followed here, to the node's number.
        struct stat node = {};
        if (::fstatat(folder.get(), name.c_str(), &node, 0) == 0 && S_ISBLK(node.st_mode) &&
            node.st_rdev == device)
            return QByteArray::fromStdString(name);
    }
    return {};
}

bool sameDrive(const ListedItem::Identity &listed, const QByteArray &listedUuid,
               const ListedItem::Identity &now)
{
    return listed.sameFileAs(now) &&
           (listedUuid.isEmpty() || fileSystemUuid(now.device) == listedUuid);
}

TrashFolder::Held openListed(const Listed &drive, const ListedItem::Identity &files)
{
    const QString at = LinkFreePath::shownPath(drive.top);
    const Top opened = openTop(drive.top);
    if (!opened.refusal.isEmpty())
        return refused(drive.top, opened.refusal);
    if (!opened.fd.valid())
        return refused(drive.top, ListedItem::driveTakenOut(at));
    const auto now = ListedItem::ofDescriptor(opened.fd.get());
    if (!now || !sameDrive(drive.drive, drive.uuid, *now))
        return refused(drive.top, ListedItem::replaced(QStringLiteral("the drive at ") + at));
    TrashFolder::Held held = TrashFolder::openOnDrive(opened.fd.get(), drive.top, false);
    if (!held.refusal.isEmpty())
        return held;
    const QString trash = QStringLiteral("the Trash on the drive at ") + at;
    if (!held.usable())
        return refused(drive.top, ListedItem::gone(trash));
    const auto filesNow = ListedItem::ofDescriptor(held.files.get());
    if (!filesNow || !sameDrive(files, drive.uuid, *filesNow))
        return refused(drive.top, ListedItem::replaced(trash));
    return held;
}

TrashFolder::Held openListedAt(const QByteArray &trash, const ListedItem::Identity &files,
                               const QByteArray &uuid)
{
    TrashFolder::Held opened = TrashFolder::open(trash, false);
    if (!opened.refusal.isEmpty())
        return opened;
    if (!opened.usable())
        return refused(trash, ListedItem::goneSinceListed(trash + "/files"));
    const auto now = ListedItem::ofDescriptor(opened.files.get());
    if (now && sameDrive(files, uuid, *now))
        return opened;
    return refused(trash, ListedItem::notTheOneListed(trash + "/files"));
}

} // namespace DriveTrashes
