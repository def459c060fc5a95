#pragma once

#include "DescriptorWalk.h"
#include "MountInfo.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Whether a folder is the file system it was, or the one a record names. A file system mounted
// where a folder is expected (a network share at ~/Movies/nas, another folder bound at
// Trash/files, a card unmounted from ~/Card that left its bare folder behind) shows other files
// under the same path, and whatever lists, clears, copies or deletes there would act on them.
// Every such question is answered here: from the item a held descriptor stands for (its device,
// and whether it is the root of a mount, which is all that shows a bind mount of the same file
// system) and from the kernel's mount table.
//
// Plain C++ (no Qt): privileged helpers build it too.
namespace SameFileSystem {

using Seen = DescriptorWalk::ItemStat;
using Table = std::vector<MountInfo::Mount>;

// Whether an item stays on the file system `device` and on the mount of the folder that holds
// it: the same device, and not itself the root of a mount.
[[nodiscard]] bool staysOn(const Seen &item, dev_t device);

// The same asked of the entry name of an open folder, or of the folder itself for an empty
// name: false also when it can't be looked at.
[[nodiscard]] bool entryStaysOn(int dirFd, const std::string &name, dev_t device);

// The kernel's mount table as this process sees it (none when it can't be read), or the one a
// test put in its place.
[[nodiscard]] std::optional<Table> mountTable();

// The mount points strictly inside a canonical folder, as paths relative to it, each once, in
// the table's order.
[[nodiscard]] std::vector<std::string> mountsInside(const std::string &canonicalFolder,
                                                    const Table &table);

// Whether a file system is mounted now at a folder held open as fd whose canonical path is
// canonicalPath: the kernel says the folder is the root of a mount, or its device differs
// from the folder above's (above: none when not known), or the table lists a mount there (a
// bind mount where the kernel can't tell).
[[nodiscard]] bool isMountedAt(int fd, const std::string &canonicalPath,
                               const std::optional<dev_t> &above, const Table &table);

// Tests: a view of the system in which temp folders are mounts. adjust is handed what the
// kernel said of the entry name of an open folder ("" for the folder itself) and may change it;
// table gives the mount table in place of the kernel's. Empty functions restore the real view.
// Set only while no check runs.
using Adjust = std::function<void(int dirFd, const std::string &name, Seen &seen)>;
void setViewForTesting(Adjust adjust, std::function<std::optional<Table>()> table);

// What DescriptorWalk's looks go through: the test's adjustment, when one is set.
void adjustSeen(int dirFd, const std::string &name, Seen &seen);

} // namespace SameFileSystem
