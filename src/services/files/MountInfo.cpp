#include "MountInfo.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MountInfo {

namespace {

// Thousands of mounts (container hosts) stay far below this.
constexpr std::size_t kMountTableCap = std::size_t(32) << 20;

std::vector<std::string> mountFields(const std::string &line)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t end = line.find(' ', i);
        if (end == std::string::npos) {
            fields.push_back(line.substr(i));
            break;
        }
        fields.push_back(line.substr(i, end - i));
        i = end + 1;
    }
    return fields;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

} // namespace

std::string unescapeField(const std::string &field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xff) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<Mount> parse(const std::string &mountinfo)
{
    std::vector<Mount> mounts;
    std::size_t start = 0;
    while (start < mountinfo.size()) {
        std::size_t end = mountinfo.find('\n', start);
        if (end == std::string::npos)
            end = mountinfo.size();
        const std::vector<std::string> fields = mountFields(mountinfo.substr(start, end - start));
        start = end + 1;
        // id parent major:minor root mountpoint options [optional...] - fstype source super
        if (fields.size() < 10)
            continue;
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        if (separator + 2 >= fields.size() || fields[4].empty() || fields[4][0] != '/')
            continue;
        Mount mount;
        mount.device = fields[2];
        mount.root = unescapeField(fields[3]);
        mount.mountPoint = unescapeField(fields[4]);
        mount.fsType = unescapeField(fields[separator + 1]);
        mount.source = unescapeField(fields[separator + 2]);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::optional<std::vector<Mount>> read(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    // The kernel's table is a regular file (of size 0); a pipe or device in its place is not
    // a table.
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || text.size() + std::size_t(got) > kMountTableCap) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        text.append(buffer, std::size_t(got));
    }
    ::close(fd);
    // Every system mounts something at "/": a table without it is not one to trust.
    std::vector<Mount> mounts = parse(text);
    for (const Mount &mount : mounts) {
        if (mount.mountPoint == "/")
            return mounts;
    }
    return std::nullopt;
}

std::vector<std::string> mountPoints(const std::vector<Mount> &mounts)
{
    std::vector<std::string> points;
    points.reserve(mounts.size());
    for (const Mount &mount : mounts)
        points.push_back(mount.mountPoint);
    return points;
}

namespace {

bool sameOrInside(const std::string &path, const std::string &folder)
{
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

// The mount that shows path: the one with the longest mount point holding it, of equal ones
// the last (mounted on top); none when no mount holds it.
const Mount *holderOf(const std::string &path, const std::vector<Mount> &mounts)
{
    const Mount *holder = nullptr;
    for (const Mount &mount : mounts) {
        if (sameOrInside(path, mount.mountPoint) &&
            (!holder || mount.mountPoint.size() >= holder->mountPoint.size()))
            holder = &mount;
    }
    return holder;
}

// folder + rest, where rest is "" or starts with "/".
std::string joined(const std::string &folder, const std::string &rest)
{
    if (rest.empty())
        return folder;
    return folder == "/" ? rest : folder + rest;
}

} // namespace

std::vector<std::string> samePlaceElsewhere(const std::string &path,
                                            const std::vector<Mount> &mounts)
{
    std::vector<std::string> others;
    const Mount *holder = holderOf(path, mounts);
    if (!holder || holder->device.empty() || holder->root.empty() || holder->root[0] != '/')
        return others;
    // The place within the file system: the mount's own folder of it, then the rest.
    const std::string rest = holder->mountPoint == "/" ? (path == "/" ? std::string() : path)
                                                       : path.substr(holder->mountPoint.size());
    const std::string place = joined(holder->root, rest);
    for (const Mount &mount : mounts) {
        if (&mount == holder || mount.device != holder->device || mount.root.empty() ||
            !sameOrInside(place, mount.root))
            continue;
        const std::string inside = mount.root == "/" ? (place == "/" ? std::string() : place)
                                                     : place.substr(mount.root.size());
        const std::string other = joined(mount.mountPoint, inside);
        // Only where this mount is what shows that path (nothing mounted over it there).
        if (other != path && holderOf(other, mounts) == &mount &&
            std::find(others.begin(), others.end(), other) == others.end())
            others.push_back(other);
    }
    return others;
}

} // namespace MountInfo
