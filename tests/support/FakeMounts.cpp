#include "FakeMounts.h"

#include "DescriptorWalk.h"
#include "MountInfo.h"
#include "SameFileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Faked
{
    std::string path;
    bool otherFileSystem = true;
    dev_t device = 0;
};

std::string canonicalOf(const QString &folder)
{
    return QFile::encodeName(QFileInfo(folder).canonicalFilePath()).toStdString();
}

// Where a canonical path lies within its own file system, by the real table: the device as
// the table writes it and the path from that file system's root.
std::pair<std::string, std::string> placeOf(const std::string &path,
                                            const std::vector<MountInfo::Mount> &table)
{
    const MountInfo::Mount *holder = nullptr;
    for (const MountInfo::Mount &mount : table) {
        if (DescriptorWalk::isSameOrInside(path, mount.mountPoint) &&
            (!holder || mount.mountPoint.size() >= holder->mountPoint.size()))
            holder = &mount;
    }
    if (!holder)
        return {"0:0", path};
    const std::string rest =
        holder->mountPoint == "/" ? path : path.substr(holder->mountPoint.size());
    const std::string root = holder->root == "/" ? std::string() : holder->root;
    const std::string place = root + rest;
    return {holder->device, place.empty() ? std::string("/") : place};
}

// The path an entry of an open folder is reached by ("" for the folder itself).
std::string pathOf(int dirFd, const std::string &name)
{
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
    const ssize_t size = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (size <= 0)
        return {};
    std::string folder(buffer, std::size_t(size));
    if (name.empty())
        return folder;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

FakeMounts::FakeMounts(const QList<Mount> &mounts)
{
    const std::vector<MountInfo::Mount> real =
        MountInfo::read().value_or(std::vector<MountInfo::Mount>{});
    auto faked = std::make_shared<std::vector<Faked>>();
    auto table = std::make_shared<std::vector<MountInfo::Mount>>(real);
    int number = 0;
    for (const Mount &mount : mounts) {
        Faked fake;
        fake.path = canonicalOf(mount.folder);
        fake.otherFileSystem = mount.kind == Kind::OtherFileSystem;
        // Numbers no real device has.
        fake.device = makedev(4000 + number, 77);
        ++number;
        MountInfo::Mount entry;
        entry.mountPoint = fake.path;
        if (fake.otherFileSystem) {
            entry.device =
                std::to_string(major(fake.device)) + ':' + std::to_string(minor(fake.device));
            entry.root = "/";
            entry.fsType = "fakefs";
            entry.source = "fake";
        } else {
            const auto [device, place] =
                placeOf(canonicalOf(mount.shows.isEmpty() ? mount.folder : mount.shows), real);
            entry.device = device;
            entry.root = place;
            entry.fsType = "bind";
            entry.source = "fake";
        }
        table->push_back(entry);
        faked->push_back(fake);
    }
    SameFileSystem::setViewForTesting(
        [faked](int dirFd, const std::string &name, SameFileSystem::Seen &seen) {
            const std::string path = pathOf(dirFd, name);
            for (const Faked &fake : *faked) {
                if (!DescriptorWalk::isSameOrInside(path, fake.path))
                    continue;
                if (path == fake.path)
                    seen.mountRoot = true;
                if (fake.otherFileSystem)
                    seen.device = fake.device;
            }
        },
        [table] { return std::optional<std::vector<MountInfo::Mount>>(*table); });
}

FakeMounts::~FakeMounts()
{
    SameFileSystem::setViewForTesting({}, {});
}
