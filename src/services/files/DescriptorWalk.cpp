#include "DescriptorWalk.h"

#include "SameFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

namespace DescriptorWalk {

namespace {

#ifdef O_PATH
constexpr int kWalkPathFlag = O_PATH;
#else
constexpr int kWalkPathFlag = O_RDONLY;
#endif

ItemStat itemFromStat(const struct stat &st)
{
    ItemStat item;
    item.mode = st.st_mode;
    item.device = st.st_dev;
    item.inode = st.st_ino;
    item.links = st.st_nlink;
    item.owner = st.st_uid;
    item.size = st.st_size;
    return item;
}

#ifdef __linux__
// The mount's number that is never given to another mount (Linux 6.8 on); older kernels ignore
// the ask and give the number a later mount may take again.
constexpr unsigned int kStatxUniqueMountId = 0x4000U;

// statx tells, beside what stat does, whether the item is the root of a mount: the one way to
// see a bind mount of the same file system, whose device number is that of its surroundings.
std::optional<ItemStat> walkStatx(int dirFd, const char *name, int flags, int *error)
{
    struct statx sx = {};
    if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID | kStatxUniqueMountId, &sx) != 0) {
        if (errno != ENOSYS) {
            *error = errno;
            return std::nullopt;
        }
        struct stat st = {};
        if (::fstatat(dirFd, name, &st, flags | AT_SYMLINK_NOFOLLOW) != 0) {
            *error = errno;
            return std::nullopt;
        }
        return itemFromStat(st);
    }
    ItemStat item;
    item.mode = sx.stx_mode;
    item.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    item.inode = sx.stx_ino;
    item.links = sx.stx_nlink;
    item.owner = sx.stx_uid;
    item.size = off_t(sx.stx_size);
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        item.mountRoot = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    if (sx.stx_mask & (STATX_MNT_ID | kStatxUniqueMountId))
        item.mountId = sx.stx_mnt_id;
    if (sx.stx_mask & STATX_BTIME)
        item.born = std::int64_t(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
    return item;
}
#endif

// The names a path is made of, empty ones (doubled or trailing slashes) left out.
std::vector<std::string> walkComponents(const std::string &path)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t end = std::min(path.find('/', i), path.size());
        if (end > i)
            parts.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

} // namespace

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool ItemStat::isFolder() const
{
    return S_ISDIR(mode);
}

bool ItemStat::isRegular() const
{
    return S_ISREG(mode);
}

std::optional<ItemStat> statEntry(int dirFd, const std::string &name, int *error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    if (name.empty() || name.find('/') != std::string::npos) {
        *error = EINVAL;
        return std::nullopt;
    }
#ifdef __linux__
    std::optional<ItemStat> item = walkStatx(dirFd, name.c_str(), 0, error);
#else
    std::optional<ItemStat> item;
    struct stat st = {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        *error = errno;
    else
        item = itemFromStat(st);
#endif
    if (item)
        SameFileSystem::adjustSeen(dirFd, name, *item);
    return item;
}

std::optional<ItemStat> statDescriptor(int fd, int *error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
#ifdef __linux__
    std::optional<ItemStat> item = walkStatx(fd, "", AT_EMPTY_PATH, error);
#else
    std::optional<ItemStat> item;
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        *error = errno;
    else
        item = itemFromStat(st);
#endif
    if (item)
        SameFileSystem::adjustSeen(fd, std::string(), *item);
    return item;
}

std::pair<std::string, std::string> splitLast(const std::string &path)
{
    const std::string tidy = tidyPath(path);
    if (tidy == "/")
        return {"/", ""};
    const auto slash = tidy.rfind('/');
    if (slash == std::string::npos)
        return {"", tidy};
    return {slash == 0 ? std::string("/") : tidy.substr(0, slash), tidy.substr(slash + 1)};
}

std::string tidyPath(const std::string &path)
{
    std::string out;
    out.reserve(path.size());
    for (const std::string &part : walkComponents(path)) {
        if (part == ".")
            continue;
        out += '/';
        out += part;
    }
    if (out.empty())
        return path.empty() || path[0] != '/' ? std::string() : std::string("/");
    if (path[0] != '/')
        out.erase(0, 1);
    return out;
}

bool hasCanonicalForm(const std::string &path)
{
    if (path.empty() || path[0] != '/' || tidyPath(path) != path)
        return false;
    return path.find("/../") == std::string::npos &&
           (path.size() < 3 || path.compare(path.size() - 3, 3, "/..") != 0);
}

bool isSameOrInside(const std::string &path, const std::string &folder)
{
    if (folder.empty() || path.empty())
        return false;
    if (folder == "/")
        return path[0] == '/';
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

std::optional<std::string> canonicalPath(const std::string &path)
{
    if (path.empty())
        return std::nullopt;
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::optional<std::string> canonicalItemPath(const std::string &absolutePath)
{
    if (absolutePath.empty() || absolutePath[0] != '/')
        return std::nullopt;
    // A trailing slash, "." or ".." at the end makes the system go through a final link, so
    // such a path names the folder the link leads to.
    const auto lastSlash = absolutePath.rfind('/');
    const std::string rawLast = absolutePath.substr(lastSlash + 1);
    if (rawLast.empty() || rawLast == "." || rawLast == "..")
        return canonicalPath(absolutePath);
    const std::string tidy = tidyPath(absolutePath);
    const auto [folder, name] = splitLast(tidy);
    if (name.empty())
        return canonicalPath(tidy);
    const auto canonicalFolder = canonicalPath(folder);
    if (!canonicalFolder)
        return std::nullopt;
    return *canonicalFolder == "/" ? "/" + name : *canonicalFolder + "/" + name;
}

std::optional<std::string> pathOfDescriptor(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || std::size_t(length) >= buffer.size())
        return std::nullopt;
    buffer.resize(std::size_t(length));
    if (buffer[0] != '/')
        return std::nullopt;
    // A deleted item's path gets " (deleted)" added, and a real name may end so too: the
    // answer counts only when that path leads to the same item now.
    int error = 0;
    const auto held = statDescriptor(fd, &error);
    struct stat named = {};
    if (!held || ::lstat(buffer.c_str(), &named) != 0 || held->device != named.st_dev ||
        held->inode != named.st_ino)
        return std::nullopt;
    return buffer;
}

UniqueFd openFolderNoLinks(const std::string &canonicalFolder, int *error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    if (canonicalFolder.empty() || canonicalFolder[0] != '/') {
        *error = EINVAL;
        return UniqueFd();
    }
    UniqueFd current(::open("/", kWalkPathFlag | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) {
        *error = errno;
        return current;
    }
    for (const std::string &part : walkComponents(canonicalFolder)) {
        if (part == "." || part == "..") {
            *error = EINVAL;
            return UniqueFd();
        }
        UniqueFd next(::openat(current.get(), part.c_str(),
                               kWalkPathFlag | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            *error = errno;
            return UniqueFd();
        }
        current = std::move(next);
    }
    return current;
}

UniqueFd openCheckedFolder(int dirFd, const std::string &name, const ItemStat &expected, int *error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    UniqueFd fd(
        ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        *error = errno;
        return fd;
    }
    const auto now = statDescriptor(fd.get(), error);
    if (!now)
        return UniqueFd();
    if (!now->sameItem(expected)) {
        *error = ESTALE;
        return UniqueFd();
    }
    return fd;
}

void letOwnFolderLoseEntries(int dirFd)
{
    struct stat st = {};
    if (::fstat(dirFd, &st) == 0 && st.st_uid == ::geteuid() && !(st.st_mode & S_IWUSR))
        (void)::fchmod(dirFd, (st.st_mode & 07777) | S_IRWXU);
}

bool readNames(int dirFd, std::vector<std::string> &names, int *error)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    // A descriptor of its own: the directory stream takes it over and moves its offset.
    const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) {
        *error = errno;
        return false;
    }
    DIR *dir = ::fdopendir(own);
    if (!dir) {
        *error = errno;
        ::close(own);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                *error = errno;
                ::closedir(dir);
                return false;
            }
            break;
        }
        const std::string name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return true;
}

void walk(int parentFd, const std::string &name, const std::string &path, const ItemStat &start,
          Visitor &visitor, int maxDepth)
{
    if (start.mountRoot.value_or(false)) {
        visitor.otherFileSystem(Entry{parentFd, name, path, start, 0});
        return;
    }
    if (!start.isFolder()) {
        visitor.visitItem(Entry{parentFd, name, path, start, 0});
        return;
    }
    struct Frame
    {
        UniqueFd fd;
        std::string name;
        std::string path;
        ItemStat stat;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    const auto enter = [&](int holder, const std::string &folderName, const std::string &folderPath,
                           const ItemStat &stat, int depth) {
        if (depth > maxDepth) {
            visitor.unreached(folderPath, Unreached::TooDeep, 0);
            return;
        }
        int error = 0;
        UniqueFd fd = openCheckedFolder(holder, folderName, stat, &error);
        if (!fd.valid()) {
            visitor.unreached(folderPath,
                              error == ESTALE   ? Unreached::Replaced
                              : error == ENOENT ? Unreached::Vanished
                                                : Unreached::Unreadable,
                              error);
            return;
        }
        if (!visitor.enterFolder(Entry{holder, folderName, folderPath, stat, depth}, fd.get()))
            return;
        std::vector<std::string> names;
        if (!readNames(fd.get(), names, &error)) {
            visitor.unreached(folderPath, Unreached::Unreadable, error);
            return;
        }
        stack.push_back(Frame{std::move(fd), folderName, folderPath, stat, std::move(names)});
    };
    enter(parentFd, name, path, start, 0);
    while (!stack.empty()) {
        if (visitor.stopRequested())
            return;
        Frame &top = stack.back();
        if (top.next < top.names.size()) {
            const std::string childName = top.names[top.next++];
            const std::string childPath =
                top.path == "/" ? "/" + childName : top.path + "/" + childName;
            const int holder = top.fd.get();
            const int depth = int(stack.size());
            visitor.beforeEntry(childPath);
            int error = 0;
            const auto stat = statEntry(holder, childName, &error);
            if (!stat) {
                visitor.unreached(childPath,
                                  error == ENOENT ? Unreached::Vanished : Unreached::Unreadable,
                                  error);
                continue;
            }
            const Entry entry{holder, childName, childPath, *stat, depth};
            if (!SameFileSystem::staysOn(*stat, start.device))
                visitor.otherFileSystem(entry);
            else if (stat->isFolder())
                enter(holder, childName, childPath, *stat, depth); // may grow the stack
            else
                visitor.visitItem(entry);
            continue;
        }
        Frame done = std::move(stack.back());
        stack.pop_back();
        const int holder = stack.empty() ? parentFd : stack.back().fd.get();
        visitor.leaveFolder(Entry{holder, done.name, done.path, done.stat, int(stack.size())},
                            done.fd.get());
    }
}

} // namespace DescriptorWalk
