#include "DriveTrashes.h"

#include "LinkFreePath.h"
#include "MountInfo.h"

#include <climits>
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

TrashFolder::Held open(const QByteArray &top)
{
    TrashFolder::Held none;
    none.path = top;
    none.missing = true;
    QByteArray name;
    // A drive the user reaches below the home: links on the way are refused, mounts gone into.
    const LinkFreePath::Opened parent = LinkFreePath::openParentOfChosen(top, &name);
    if (!parent.usable()) {
        none.refusal = parent.refusal;
        none.missing = parent.refusal.isEmpty();
        return none;
    }
    const DescriptorWalk::UniqueFd topFd(
        ::openat(parent.fd.get(), name.constData(),
                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // No drive there now (it was taken out, or a link or a plain folder stands in its place):
    // then there is no drive's Trash either.
    if (!topFd.valid() || !isDriveTop(topFd.get(), parent.fd.get()))
        return none;
    return TrashFolder::openOnDrive(topFd.get(), top, false);
}

std::vector<OnDrive> below(const QByteArray &home)
{
    std::vector<OnDrive> trashes;
    for (const QByteArray &drive : drivesBelow(home)) {
        TrashFolder::Held trash = open(drive);
        if (trash.usable() || !trash.refusal.isEmpty())
            trashes.push_back({drive, std::move(trash)});
    }
    return trashes;
}

std::optional<TrashFolder::Held> holding(const QByteArray &home, const QByteArray &files)
{
    const QByteArray wanted = withoutTrailingSlashes(files);
    for (OnDrive &drive : below(home)) {
        if (drive.trash.path + "/files" == wanted)
            return std::move(drive.trash);
    }
    return std::nullopt;
}

} // namespace DriveTrashes
