#include "MountInfo.h"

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

} // namespace MountInfo
