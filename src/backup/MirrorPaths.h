#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// What a path on disk is, for the folder mirror: canonical paths, device and inode pairs, and
// folders opened one component at a time so that a link or another file system on the way is
// seen, never followed. Everything here blocks on the file system: call it off the GUI thread.
namespace MirrorPaths {

struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const Identity &, const Identity &) = default;
};

// An open folder, closed when it goes.
class Folder
{
public:
    Folder() = default;
    explicit Folder(int fd) : m_fd(fd) {}
    Folder(Folder &&other) noexcept : m_fd(other.release()) {}
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder();

    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    int release();

private:
    int m_fd = -1;
};

// A folder opened for the mirror, or why it can't be used.
struct Opened
{
    Folder folder;
    Identity identity;
    QString problem; // empty when the folder is usable
    int error = 0;   // with a problem, the system's error number where there was one
};

// The path with every link resolved (realpath); none when it doesn't lead anywhere.
[[nodiscard]] std::optional<QByteArray> canonical(const QByteArray &path);

// The device and inode at path (links followed), or of an open descriptor.
[[nodiscard]] std::optional<Identity> identityOf(const QByteArray &path);
[[nodiscard]] std::optional<Identity> identityOf(int fd);

// Whether the canonical path is the folder or lies inside it: by the text of the two
// canonical paths, or because the path itself or a folder above it is that very folder
// (same device and inode; a bind mount shows a folder under a second name).
[[nodiscard]] bool liesWithin(const QByteArray &canonicalPath, const QByteArray &canonicalFolder,
                              const Identity &folder);

// Opens root (links in root's own path are the system's layout and are followed), then each
// of components below it as a real folder: a link, a file or another file system on the way is
// refused and named in problem. Missing folders are made when create is set.
[[nodiscard]] Opened openBelow(const QString &root, const QStringList &components, bool create);

// The same, without making anything: as far down components as the folders exist now. reached
// tells how many of them were opened; a missing folder is no problem, anything else on the way
// is.
[[nodiscard]] Opened openExistingBelow(const QString &root, const QStringList &components,
                                       qsizetype *reached);

// One more real folder, name, inside an open folder on device.
[[nodiscard]] Opened openChild(const Folder &parent, dev_t device, const QString &name,
                               bool create);

// Whether name inside the open folder may become a copy's folder: nothing is there, or an
// empty real folder on the same device.
[[nodiscard]] bool isClaimable(const Folder &parent, dev_t device, const QString &name);

// A folder given by its canonical path, held open for reading (no link followed on the way),
// when it still is the folder identity describes; closed otherwise, with the system's error
// number in error (ENOTDIR for anything but a folder, ESTALE for another folder).
[[nodiscard]] Folder holdFolder(const QByteArray &canonicalPath, const Identity &identity,
                                int *error);

// Whether the open folder holds nothing but entries the copy leaves out anyway (.DS_Store).
[[nodiscard]] bool holdsNothingToCopy(const Folder &folder);

// The path under which a child process that inherits the descriptor reaches the folder.
[[nodiscard]] QString descriptorPath(const Folder &folder);

// A file system mounted inside the canonical folder (below it, not the folder itself) that
// shows a folder which is or holds the canonical path other, or with insideCounts also one
// that lies inside it: through it, the folder holds (part of) the other one. Its mount point,
// or none.
[[nodiscard]] std::optional<QByteArray> mountShowing(const QByteArray &canonicalFolder,
                                                     const QByteArray &canonicalOther,
                                                     bool insideCounts);

// A regular file inside an open folder, at most limit bytes; absent is set when nothing is
// there. none with why in error for a link, anything but a regular file, a larger file or a
// read that fails.
[[nodiscard]] std::optional<QByteArray> readFileIn(const Folder &parent, const char *name,
                                                   qint64 limit, bool *absent, QString *error);

// Replaces a file inside an open folder with bytes, written first as draft and renamed over
// it (a link of that name is replaced, never followed). Empty on success, else why.
[[nodiscard]] QString replaceFileIn(const Folder &parent, const char *name, const char *draft,
                                    const QByteArray &bytes);

// This process's mount table (/proc/self/mountinfo); empty when it can't be read.
[[nodiscard]] QByteArray mountTable();

// The system's message for an error number.
[[nodiscard]] QString errorText(int code);

} // namespace MirrorPaths
