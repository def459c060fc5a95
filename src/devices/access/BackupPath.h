#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

// Files inside a phone backup, or inside the folder it was unpacked into. Both come from
// outside: a folder of the backup replaced by a link would lead a reader anywhere on the
// disk. Every path below such a root is therefore resolved beneath it with no link in any
// component (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it,
// otherwise one component at a time with O_NOFOLLOW); ".." and absolute paths never leave it.
// The root itself is the user's choice and may be reached through a link.
//
// Every reader of backup contents goes through here. Blocking; any thread.
namespace BackupPath {

// An open descriptor that closes itself; -1 when there is none.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool ok() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset();

private:
    int m_fd = -1;
};

// What lies at a path below a root.
enum class Entry {
    Missing,  // nothing of that name (or a folder on the way is missing)
    Regular,  // a regular file, reached without a link
    Unusable, // something else: a link (at the end or on the way), a folder, a pipe, a
              // device, or a name that can't be looked at
};

// Opens relative beneath root (components split at "/", empty and "." ones skipped) with
// flags (O_NOFOLLOW and O_CLOEXEC are added). Fails with errno ELOOP for a link met on the
// way, EXDEV for a path that would leave the root.
[[nodiscard]] Fd open(const QString &root, const QString &relative, int flags = O_RDONLY);

// A regular file beneath root, opened for reading; the kind is checked on the opened
// descriptor (a pipe never blocks the open). info, when given, receives its fstat.
[[nodiscard]] Fd openRegular(const QString &root, const QString &relative,
                             struct stat *info = nullptr);

// What is at relative beneath root; size receives a regular file's size.
[[nodiscard]] Entry entry(const QString &root, const QString &relative, qint64 *size = nullptr);

// The whole of a regular file beneath root of at most maxBytes; none otherwise.
[[nodiscard]] std::optional<QByteArray> read(const QString &root, const QString &relative,
                                             qint64 maxBytes);
// Its first count bytes (fewer for a shorter file); none when it is no regular file.
[[nodiscard]] std::optional<QByteArray> readHead(const QString &root, const QString &relative,
                                                 qint64 count);

// For readers that need a path (SQLite): the regular file's path spelled from the root's real
// location, so that no component of it is a link, checked to name the file that was opened
// beneath the root. Such readers open it refusing links (SQLite's SQLITE_OPEN_NOFOLLOW).
// None when the file is missing, no regular file, or reached through a link.
[[nodiscard]] std::optional<QString> realFile(const QString &root, const QString &relative);

// The part of path below root, for a path that was built as root, "/" and a relative path;
// none for a path outside root. Only the spelling is compared: the relative part is then
// opened beneath root like any other.
[[nodiscard]] std::optional<QString> relativeTo(const QString &root, const QString &path);

// Tests: false makes every open walk one component at a time, as on a kernel without
// openat2.
void setBeneathCallForTesting(bool enabled);

} // namespace BackupPath
