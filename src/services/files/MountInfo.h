#pragma once

#include <optional>
#include <string>
#include <vector>

// The mounts this process sees, from the kernel's mount table (/proc/self/mountinfo): where
// each file system is mounted, what it is and where it comes from. Tools that delete or mirror
// ask it whether a folder is a mount point or holds one.
//
// Plain C++ (no Qt): privileged helpers build it too.
namespace MountInfo {

struct Mount
{
    std::string mountPoint; // as bytes, the kernel's escapes undone
    std::string root;       // the folder of the file system that is mounted there
    std::string device;     // the file system's "major:minor", as the table gives it
    std::string fsType;
    std::string source;
};

inline constexpr const char *kDefaultPath = "/proc/self/mountinfo";

// The mounts of a mountinfo text, in its order; lines that are not of its form are skipped.
[[nodiscard]] std::vector<Mount> parse(const std::string &mountinfo);

// A field of the table with the kernel's octal escapes (\040 for a blank, \011, \012, \134)
// turned back into bytes.
[[nodiscard]] std::string unescapeField(const std::string &field);

// The mounts listed in the file at path (the running system's table by default); none when it
// can't be read, is no regular file, is larger than any real table or lists nothing mounted
// at "/" (so a caller never takes an empty answer for "no mounts").
[[nodiscard]] std::optional<std::vector<Mount>> read(const std::string &path = kDefaultPath);

// Every mount point of the table, in its order.
[[nodiscard]] std::vector<std::string> mountPoints(const std::vector<Mount> &mounts);

// The other paths at which the item at a canonical path is shown: a bind mount shows a folder
// of a file system at a second path, so the item lies at the same place of that file system
// under every other mount of it that reaches the place (and that nothing is mounted over).
// Bind mounts of /usr/share at /mnt/y make /mnt/y/doc give /usr/share/doc, and back.
[[nodiscard]] std::vector<std::string> samePlaceElsewhere(const std::string &path,
                                                          const std::vector<Mount> &mounts);

} // namespace MountInfo
