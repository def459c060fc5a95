#include "SameFileSystem.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace SameFileSystem {

namespace {

struct SameFsView
{
    Adjust adjust;
    std::function<std::optional<Table>()> table;
};

// Read on every look, by walks running on many threads at once: a plain pointer, set and
// cleared only while nothing looks.
std::atomic<const SameFsView *> sameFsTestView{nullptr};
std::unique_ptr<SameFsView> &ownedSameFsView()
{
    static std::unique_ptr<SameFsView> view;
    return view;
}

} // namespace

bool staysOn(const Seen &item, dev_t device)
{
    return item.device == device && !item.mountRoot.value_or(false);
}

bool entryStaysOn(int dirFd, const std::string &name, dev_t device)
{
    int error = 0;
    const auto seen = name.empty() ? DescriptorWalk::statDescriptor(dirFd, &error)
                                   : DescriptorWalk::statEntry(dirFd, name, &error);
    return seen && staysOn(*seen, device);
}

std::optional<Table> mountTable()
{
    if (const SameFsView *view = sameFsTestView.load(std::memory_order_acquire);
        view && view->table)
        return view->table();
    return MountInfo::read();
}

std::vector<std::string> mountsInside(const std::string &canonicalFolder, const Table &table)
{
    std::vector<std::string> inside;
    if (canonicalFolder.empty() || canonicalFolder[0] != '/')
        return inside;
    for (const MountInfo::Mount &mount : table) {
        if (mount.mountPoint == canonicalFolder ||
            !DescriptorWalk::isSameOrInside(mount.mountPoint, canonicalFolder))
            continue;
        const std::string relative =
            mount.mountPoint.substr(canonicalFolder == "/" ? 1 : canonicalFolder.size() + 1);
        if (!relative.empty() && std::find(inside.begin(), inside.end(), relative) == inside.end())
            inside.push_back(relative);
    }
    return inside;
}

bool isMountedAt(int fd, const std::string &canonicalPath, const std::optional<dev_t> &above,
                 const Table &table)
{
    int error = 0;
    if (const auto seen = DescriptorWalk::statDescriptor(fd, &error)) {
        if (seen->mountRoot.value_or(false) || (above && seen->device != *above))
            return true;
    }
    return std::any_of(table.cbegin(), table.cend(), [&](const MountInfo::Mount &mount) {
        return mount.mountPoint == canonicalPath;
    });
}

void setViewForTesting(Adjust adjust, std::function<std::optional<Table>()> table)
{
    std::unique_ptr<SameFsView> &owned = ownedSameFsView();
    if (!adjust && !table) {
        sameFsTestView.store(nullptr, std::memory_order_release);
        owned.reset();
        return;
    }
    auto next = std::make_unique<SameFsView>(SameFsView{std::move(adjust), std::move(table)});
    sameFsTestView.store(next.get(), std::memory_order_release);
    owned = std::move(next);
}

void adjustSeen(int dirFd, const std::string &name, Seen &seen)
{
    if (const SameFsView *view = sameFsTestView.load(std::memory_order_acquire);
        view && view->adjust)
        view->adjust(dirFd, name, seen);
}

} // namespace SameFileSystem
