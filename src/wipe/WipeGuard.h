#pragma once

#include "MountInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a secure wipe must never take, decided on canonical paths (every link resolved), so the
// home folder reached through a linked parent, or a mounted drive inside a folder, is seen for
// what it is. The app checks when an item is added and again when the run starts; the
// privileged helper checks once more.
//
// Plain C++ (no Qt): the privileged helper builds it too.
namespace WipeGuard {

enum class Refusal {
    NotFullPath,
    WholeDisk,
    HomeOrHoldsHome,
    TopLevel,
    MountRoot, // /media, /media/<user>, /run/media/<user>, /mnt
    SystemFolder,
    MountPoint,
    HoldsMountPoint,
    HoldsApp,
    MountsUnknown, // the mount table could not be read, so nothing can be cleared
    OtherUsersItem, // the item itself belongs to another user (not to root)
};
inline constexpr int kRefusalCount = int(Refusal::OtherUsersItem) + 1;

// A folder the refusals name, by what it is: a bind mount shows a folder under a second path,
// and that path must be refused as the folder itself.
struct KnownItem
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string path; // canonical

    friend bool operator==(const KnownItem &, const KnownItem &) = default;
};

struct Context
{
    // Canonical home folders (the user's; the helper adds the one of the user who asked).
    std::vector<std::string> homes;
    // Canonical paths of the running programs: they and every folder holding them are refused.
    std::vector<std::string> programs;
    // Every mount point; none when the table could not be read.
    std::optional<std::vector<std::string>> mountPoints;
    // The mount table itself (set with setMounts), which tells where a bind mount shows a
    // folder at a second path.
    std::vector<MountInfo::Mount> mounts;
    // The homes, the programs, every folder holding one of them, "/", the system folders and
    // the mount roots, as the file system identifies them now.
    std::vector<KnownItem> knownItems;
    // The user the wipe is for. An item named for wiping that belongs to someone else (root
    // apart: what was made with administrator rights is the reason the helper exists) is not
    // theirs to destroy, even when administrator rights could reach it.
    std::optional<std::uint32_t> owner;

    // Whether device and inode are one of knownItems.
    [[nodiscard]] bool isKnownItem(std::uint64_t device, std::uint64_t inode) const;
};

// Adds a home folder as both what it is (every link resolved) and the path that names it
// ($HOME may itself be a link: that link is refused too, not taken as a mere link).
void addHome(Context &context, const std::string &path);
// Adds a running program by its canonical path.
void addProgram(Context &context, const std::string &path);
// Adds "/", the system folders and the mount roots by what they are (addHome and addProgram
// add theirs and the folders holding them).
void addSystemItems(Context &context);
// Takes the mount table (none when it could not be read: then nothing is cleared).
void setMounts(Context &context, const std::optional<std::vector<MountInfo::Mount>> &mounts);

// Why the item at a canonical path must not be wiped, or none. Besides its spelling, each
// folder on its way (and the item itself) is looked at: one that is a known item under a
// second name (a bind mount) makes the path be judged as the path it stands for too, and so
// does every other path the mount table shows the same folder at. What the item is (the
// system's, a home) is judged under all its names before where it lies among mounts.
[[nodiscard]] std::optional<Refusal> refusalFor(const std::string &canonicalPath,
                                                const Context &context);

// Why an item named for wiping, owned by itemOwner, is not the user's to wipe, or none.
[[nodiscard]] std::optional<Refusal> ownerRefusal(std::uint32_t itemOwner, const Context &context);

// The folders of the system itself (their contents are never wiped, unless they are inside a
// home folder, as with /var/home/<user>).
[[nodiscard]] const std::vector<std::string> &systemFolders();

} // namespace WipeGuard
