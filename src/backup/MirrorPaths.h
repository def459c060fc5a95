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

// One more real folder, name, inside an open folder on device.
[[nodiscard]] Opened openChild(const Folder &parent, dev_t device, const QString &name,
                               bool create);

// Whether name inside the open folder may become a copy's folder: nothing is there, or an
// empty real folder on the same device.
[[nodiscard]] bool isClaimable(const Folder &parent, dev_t device, const QString &name);

// Whether the folder holds nothing but entries the copy leaves out anyway (.DS_Store).
[[nodiscard]] bool holdsNothingToCopy(const QByteArray &path);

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

// A path's bytes as an argument for a child process, when they survive the round trip
// through text; otherwise fallback (the same place as the user wrote it).
[[nodiscard]] QString argumentPath(const QByteArray &path, const QString &fallback);

// The system's message for an error number.
[[nodiscard]] QString errorText(int code);

} // namespace MirrorPaths
