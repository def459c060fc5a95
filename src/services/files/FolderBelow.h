#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

// Folders on a drive opened from its root one component at a time, by descriptor: a link, a
// file or another file system (a mount, a bind mount of the same one included) where a folder
// should be is refused and named, never followed, so what is written there lands on the drive
// that was named. The folder mirror and the phone archives make their folders through it.
// Blocking: call it off the GUI thread.
namespace FolderBelow {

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

// Lets go of folders held open (moved in, so that none is left behind to close here); called on
// the GUI thread, on a worker instead. A run that held them often ends there, and the last close
// of a folder removed meanwhile frees it on the disk, which waits as long as the disk does
// (seconds while a backup fills it).
void letGo(std::vector<std::shared_ptr<Folder>> folders);

// A folder opened below a root, or why it can't be used.
struct Opened
{
    Folder folder;
    Identity identity;
    QString problem; // empty when the folder is usable
    int error = 0;   // with a problem, the system's error number where there was one
};

// The system's message for an error number.
[[nodiscard]] QString errorText(int code);

// The device and inode at path (links followed), or of an open descriptor.
[[nodiscard]] std::optional<Identity> identityOf(const QByteArray &path);
[[nodiscard]] std::optional<Identity> identityOf(int fd);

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
// The same for a name as the file system's own bytes (a Linux name need not be text): the very
// name is opened or made, never the look-alike its text would give; problems show it escaped.
[[nodiscard]] Opened openChild(const Folder &parent, dev_t device, const QByteArray &name,
                               bool create);

// A new folder, name, made inside an open folder on device and opened: never one that was
// there before (its error is then EEXIST), so nothing put there earlier (a link inside it, a
// file) is taken over with it.
[[nodiscard]] Opened makeChild(const Folder &parent, dev_t device, const QString &name);

} // namespace FolderBelow
