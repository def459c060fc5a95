#include "WipeGuard.h"

#include "DescriptorWalk.h"

#include <algorithm>
#include <sys/stat.h>

namespace WipeGuard {

using DescriptorWalk::isSameOrInside;

namespace {

void addKnownItem(Context &context, const std::string &path)
{
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    const KnownItem item{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), path};
    if (std::find(context.knownItems.begin(), context.knownItems.end(), item) ==
        context.knownItems.end())
        context.knownItems.push_back(item);
}

// A canonical path and every folder holding it.
void addKnownChain(Context &context, const std::string &path)
{
    if (!DescriptorWalk::hasCanonicalForm(path))
        return;
    addKnownItem(context, "/");
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        addKnownItem(context, path.substr(0, slash));
    if (path != "/")
        addKnownItem(context, path);
}

} // namespace

bool Context::isKnownItem(std::uint64_t device, std::uint64_t inode) const
{
    return std::any_of(knownItems.begin(), knownItems.end(), [&](const KnownItem &item) {
        return item.device == device && item.inode == inode;
    });
}

const std::vector<std::string> &systemFolders()
{
    static const std::vector<std::string> folders{
        "/bin",  "/boot",   "/dev",     "/etc",     "/lib",          "/lib32", "/lib64",  "/libx32",
        "/proc", "/run",    "/sbin",    "/sys",     "/usr",          "/var",   "/opt",    "/snap",
        "/srv",  "/System", "/Library", "/private", "/Applications", "/cores", "/Volumes"};
    return folders;
}

void addHome(Context &context, const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return;
    const auto resolved = DescriptorWalk::canonicalPath(path);
    context.homes.push_back(resolved ? *resolved : DescriptorWalk::tidyPath(path));
    addKnownChain(context, context.homes.back());
    const auto named = DescriptorWalk::canonicalItemPath(path);
    if (named && *named != context.homes.back()) {
        context.homes.push_back(*named);
        addKnownChain(context, *named);
    }
}

void addProgram(Context &context, const std::string &path)
{
    if (path.empty() || path[0] != '/')
        return;
    const auto resolved = DescriptorWalk::canonicalPath(path);
    context.programs.push_back(resolved ? *resolved : DescriptorWalk::tidyPath(path));
    addKnownChain(context, context.programs.back());
}

void setMounts(Context &context, const std::optional<std::vector<MountInfo::Mount>> &mounts)
{
    if (!mounts) {
        context.mountPoints.reset();
        context.mounts.clear();
        return;
    }
    context.mountPoints = MountInfo::mountPoints(*mounts);
    context.mounts = *mounts;
}

void addSystemItems(Context &context)
{
    addKnownItem(context, "/");
    for (const std::string &folder : systemFolders())
        addKnownItem(context, folder);
    for (const char *root : {"/media", "/run/media", "/mnt"})
        addKnownItem(context, root);
}

namespace {

// What the path names, by its spelling: the whole disk, a home, the system.
std::optional<Refusal> identityRefusal(const std::string &path, const Context &context)
{
    if (!DescriptorWalk::hasCanonicalForm(path))
        return Refusal::NotFullPath;
    if (path == "/")
        return Refusal::WholeDisk;
    for (const std::string &home : context.homes) {
        if (isSameOrInside(home, path))
            return Refusal::HomeOrHoldsHome;
    }
    if (path.find('/', 1) == std::string::npos)
        return Refusal::TopLevel;
    // The folders drives are mounted in, and each user's folder there.
    for (const char *root : {"/media", "/run/media"}) {
        const std::string folder(root);
        if (path == folder || (isSameOrInside(path, folder) &&
                               path.find('/', folder.size() + 1) == std::string::npos))
            return Refusal::MountRoot;
    }
    if (path == "/mnt")
        return Refusal::MountRoot;
    bool inHome = false;
    for (const std::string &home : context.homes)
        inHome = inHome || (home != "/" && isSameOrInside(path, home));
    if (!inHome) {
        for (const std::string &folder : systemFolders()) {
            if (isSameOrInside(path, folder))
                return Refusal::SystemFolder;
        }
    }
    return std::nullopt;
}

// Where the path lies among mounts and running programs.
std::optional<Refusal> placeRefusal(const std::string &path, const Context &context)
{
    if (!context.mountPoints)
        return Refusal::MountsUnknown;
    for (const std::string &mount : *context.mountPoints) {
        if (mount == path)
            return Refusal::MountPoint;
    }
    for (const std::string &mount : *context.mountPoints) {
        if (isSameOrInside(mount, path))
            return Refusal::HoldsMountPoint;
    }
    for (const std::string &program : context.programs) {
        if (!program.empty() && isSameOrInside(program, path))
            return Refusal::HoldsApp;
    }
    return std::nullopt;
}

} // namespace

std::optional<Refusal> ownerRefusal(std::uint32_t itemOwner, const Context &context)
{
    if (!context.owner || itemOwner == *context.owner || itemOwner == 0)
        return std::nullopt;
    return Refusal::OtherUsersItem;
}

std::optional<Refusal> refusalFor(const std::string &canonicalPath, const Context &context)
{
    const std::string &path = canonicalPath;
    if (const auto why = identityRefusal(path, context))
        return why;
    // Every other name of the item. A bind mount shows a folder at a second path: the mount
    // table says where (/mnt/y bound from /usr/share makes /mnt/y/doc /usr/share/doc) ...
    std::vector<std::string> names = MountInfo::samePlaceElsewhere(path, context.mounts);
    // ... and each folder on the way, and the item itself, is looked at: a known folder met
    // under another path (a bind mount of the root, of a system folder, of the folder that
    // holds a home) makes the rest of the path lie where that folder's own path says.
    for (std::size_t end = path.find('/', 1); !context.knownItems.empty();
         end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        struct stat st = {};
        if (::lstat(prefix.c_str(), &st) == 0) {
            const std::string rest = end == std::string::npos ? std::string() : path.substr(end);
            for (const KnownItem &item : context.knownItems) {
                if (item.device != std::uint64_t(st.st_dev) ||
                    item.inode != std::uint64_t(st.st_ino) || item.path == prefix)
                    continue;
                const std::string alias =
                    item.path == "/" ? (rest.empty() ? std::string("/") : rest) : item.path + rest;
                if (std::find(names.begin(), names.end(), alias) == names.end())
                    names.push_back(alias);
            }
        }
        if (end == std::string::npos)
            break;
    }
    // What it is, under any name, comes first: a system folder bound elsewhere is refused as
    // the system's, whatever happens to be mounted inside it.
    for (const std::string &name : names) {
        if (const auto why = identityRefusal(name, context))
            return why;
    }
    if (const auto why = placeRefusal(path, context))
        return why;
    for (const std::string &name : names) {
        if (const auto why = placeRefusal(name, context))
            return why;
    }
    return std::nullopt;
}

} // namespace WipeGuard
