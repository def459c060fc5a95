#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

// Looking at and walking a tree by open descriptors, for tools that delete, overwrite or
// mirror: every step is taken relative to a folder descriptor held open, never a link is
// followed, and what a path names is decided by the item itself (device and inode), not by
// how the path is spelled. A folder swapped for a link, or a parent moved while the walk
// runs, can't redirect it. Names are bytes: Linux names need not be UTF-8.
//
// Plain C++ and POSIX only (no Qt): privileged helpers build it too.
namespace DescriptorWalk {

// An owned descriptor, closed when its holder goes.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// What the file system says of one item, a final link not followed.
struct ItemStat
{
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    uid_t owner = 0;
    off_t size = 0;
    // The item is the root of a mount (a bind mount of the same file system included), where
    // the kernel can tell; none where it can't.
    std::optional<bool> mountRoot;
    // The kernel's number of the mount the item is reached through (a bind mount of the same
    // file system has one of its own), where the kernel says; none where it can't.
    std::optional<std::uint64_t> mountId;
    // When the item was made (nanoseconds since the epoch), where the file system keeps it: the
    // one thing that tells a new file system from one taken out when it got the same device
    // number and the same inodes (a tmpfs made again the same way); none where it isn't kept.
    std::optional<std::int64_t> born;

    [[nodiscard]] bool isFolder() const;
    [[nodiscard]] bool isRegular() const;
    [[nodiscard]] bool sameItem(const ItemStat &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

// The entry name of the open folder dirFd (a final link not followed); none with errno in
// *error when it can't be read.
[[nodiscard]] std::optional<ItemStat> statEntry(int dirFd, const std::string &name, int *error);
// The item an open descriptor stands for.
[[nodiscard]] std::optional<ItemStat> statDescriptor(int fd, int *error);

// The folder part and the last name of an absolute path written without "." and ".." ("/a/b"
// gives "/a" and "b"; "/a" gives "/" and "a"; "/" gives "/" and "").
[[nodiscard]] std::pair<std::string, std::string> splitLast(const std::string &path);
// An absolute path with doubled and trailing slashes and "." components removed; ".." is kept
// (only the file system can say where it leads).
[[nodiscard]] std::string tidyPath(const std::string &path);
// Whether a path is written as a canonical path is: absolute, no doubled or trailing slash, no
// "." or ".." component (whether it holds links only the file system can say).
[[nodiscard]] bool hasCanonicalForm(const std::string &path);
// Whether path is folder or lies inside it, both canonical.
[[nodiscard]] bool isSameOrInside(const std::string &path, const std::string &folder);

// Every link resolved (realpath); none when the path does not exist.
[[nodiscard]] std::optional<std::string> canonicalPath(const std::string &path);
// What a path names, canonically: its folder with every link resolved, its own last name kept,
// so a path that ends in a link names the link, not what it points to. A path ending in "/",
// "." or ".." goes through a final link to a folder and is resolved whole. None when the folder
// does not exist or the path is not absolute.
[[nodiscard]] std::optional<std::string> canonicalItemPath(const std::string &absolutePath);
// The path of what an open descriptor stands for, as the kernel knows it now; none when it
// can't tell (the item was deleted, or /proc is missing).
[[nodiscard]] std::optional<std::string> pathOfDescriptor(int fd);

// Opens a folder given by its canonical path one component at a time from "/", refusing a
// link anywhere on the way (errno ELOOP or ENOTDIR in *error): a parent swapped for a link
// since the path was made canonical is caught here. The descriptor can be used as the folder
// of the *at() calls; it can't be read.
[[nodiscard]] UniqueFd openFolderNoLinks(const std::string &canonicalFolder, int *error);

// Opens the entry name of dirFd as a folder for reading its entries, only when it still is
// the folder that expected describes; none (errno in *error, ESTALE when it is another item)
// otherwise.
[[nodiscard]] UniqueFd openCheckedFolder(int dirFd, const std::string &name,
                                         const ItemStat &expected, int *error);

// The names in an open folder, "." and ".." left out; false with errno in *error when it
// can't be read.
bool readNames(int dirFd, std::vector<std::string> &names, int *error);

// Lets an open folder of this account's own lose its entries before it is removed: a folder
// its owner may not write (a read-only folder trashed, or copied in from a backup) is made
// writable for its owner. Folders of other accounts are left as they are.
void letOwnFolderLoseEntries(int dirFd);

// One entry met by walk().
struct Entry
{
    int folderFd;            // the open folder that holds it
    const std::string &name; // its name in that folder
    const std::string &path; // the path it was reached by, for reports
    const ItemStat &stat;    // as it was when it was met
    int depth;               // 0 for the item the walk started at
};

// Why walk() could not look at or into an entry.
enum class Unreached {
    Vanished,   // gone before it was looked at
    Unreadable, // its details or (a folder's) entries can't be read; error says why
    Replaced,   // it turned into another item between two looks
    TooDeep,    // folders nested deeper than the walk goes
};

class Visitor
{
public:
    virtual ~Visitor() = default;
    // Asked before every entry; true ends the walk there.
    [[nodiscard]] virtual bool stopRequested() { return false; }
    // Told before an entry is looked at (tests change the tree here).
    virtual void beforeEntry(const std::string &path) { (void)path; }
    // A folder, open as dirFd: true to walk its entries (then leaveFolder follows).
    virtual bool enterFolder(const Entry &entry, int dirFd) = 0;
    // A folder entered, after its entries.
    virtual void leaveFolder(const Entry &entry, int dirFd) = 0;
    // Anything that is not a folder.
    virtual void visitItem(const Entry &entry) = 0;
    // An entry on another file system or mount than the start: neither entered nor touched.
    virtual void otherFileSystem(const Entry &entry) = 0;
    // An entry that could not be looked at or into.
    virtual void unreached(const std::string &path, Unreached why, int error) = 0;
};

// Walks the entry name of the open folder parentFd (the start, already looked at: start is
// what it was then), depth first, a folder's entries before the folder itself. Stays on the
// start's file system and mount: an entry with another device, or the root of another mount,
// is handed to otherFileSystem and left alone. Folders deeper than maxDepth are not entered.
// Holds one descriptor per folder level.
void walk(int parentFd, const std::string &name, const std::string &path, const ItemStat &start,
          Visitor &visitor, int maxDepth = 256);

} // namespace DescriptorWalk
