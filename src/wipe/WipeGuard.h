#pragma once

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
};

struct Context
{
    // Canonical home folders (the user's; the helper adds the one of the user who asked).
    std::vector<std::string> homes;
    // Canonical paths of the running programs: they and every folder holding them are refused.
    std::vector<std::string> programs;
    // Every mount point; none when the table could not be read.
    std::optional<std::vector<std::string>> mountPoints;
};

// Adds a home folder as both what it is (every link resolved) and the path that names it
// ($HOME may itself be a link: that link is refused too, not taken as a mere link).
void addHome(Context &context, const std::string &path);
// Adds a running program by its canonical path.
void addProgram(Context &context, const std::string &path);

// Why the item at a canonical path must not be wiped, or none.
[[nodiscard]] std::optional<Refusal> refusalFor(const std::string &canonicalPath,
                                                const Context &context);

// The folders of the system itself (their contents are never wiped, unless they are inside a
// home folder, as with /var/home/<user>).
[[nodiscard]] const std::vector<std::string> &systemFolders();

} // namespace WipeGuard
