#include "LinkFreePath.h"

#include "Files.h"
#include "HomeFolder.h"
#include "NativePath.h"
#include "SameFileSystem.h"

#include <QFile>

#include <cerrno>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LinkFreePath {

namespace {

#ifdef O_PATH
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kPassFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif
// O_NONBLOCK: a name swapped for a pipe is refused by O_DIRECTORY, never waited on.
constexpr int kReadFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

QByteArray tidied(const QByteArray &path)
{
    QByteArray out = path;
    while (out.contains("//"))
        out.replace("//", "/");
    while (out.size() > 1 && out.endsWith('/'))
        out.chop(1);
    return out;
}

QString quoted(const QString &text)
{
    return u'\u201c' + text + u'\u201d';
}

// What stands at name inside dirFd in a folder's place, from what is really there.
QString whyNotAFolder(int dirFd, const QByteArray &name, const QByteArray &path, int code)
{
    struct stat st = {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            QByteArray target(4096, '\0');
            const ssize_t size =
                ::readlinkat(dirFd, name.constData(), target.data(), size_t(target.size()));
            target.truncate(size > 0 ? qsizetype(size) : 0);
            if (target.isEmpty())
                return quoted(shownPath(path)) + QStringLiteral(" is a link, not a real folder");
            return quoted(shownPath(path)) + QStringLiteral(" is a link to ") +
                   quoted(target.startsWith('/') ? shownPath(target)
                                                 : NativePath::visible(target)) +
                   QStringLiteral(", not a real folder");
        }
        if (!S_ISDIR(st.st_mode))
            return quoted(shownPath(path)) + QStringLiteral(" is not a folder");
    }
    return quoted(shownPath(path)) +
           QStringLiteral(" can't be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(code)));
}

// The device of the file system a path below the home folder must stay on: the home folder's.
// None for the system's own folders, whose mounts are its layout (an administrator made them).
std::optional<dev_t> deviceToStayOn(const QByteArray &root, int rootFd)
{
    if (root == "/")
        return std::nullopt;
    int error = 0;
    const auto seen = DescriptorWalk::statDescriptor(rootFd, &error);
    return seen ? std::optional<dev_t>(seen->device) : std::optional<dev_t>(dev_t(-1));
}

// Opens the components of path below its root; the last one with lastFlags, the others only
// to pass through. With none left (path is its root) the root itself is opened. Below the home
// folder each one must be a folder of the home folder's own file system and mount: a share or
// a bind mount where a folder should be shows other files under the same path. With a mode
// other than 0, a missing component is made (with that mode) inside the one opened before it.
Opened openComponents(const QByteArray &path, qsizetype count, int lastFlags, mode_t makeMode = 0,
                      bool acrossMounts = false)
{
    Opened opened;
    const QByteArray clean = tidied(path);
    const QByteArray root = rootOf(clean);
    if (!clean.startsWith('/')) {
        opened.refusal =
            quoted(NativePath::visible(clean)) + QStringLiteral(" is not a whole path");
        return opened;
    }
    const QByteArray below = clean.mid(root.size());
    const QList<QByteArray> parts = below.split('/');
    QList<QByteArray> names;
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            continue;
        if (part == "." || part == "..") {
            opened.refusal =
                quoted(NativePath::visible(clean)) + QStringLiteral(" is not a plain path");
            return opened;
        }
        names.append(part);
    }
    if (count < 0)
        count = names.size();
    DescriptorWalk::UniqueFd fd(
        ::open(root.constData(),
               (count == 0 ? (lastFlags & ~O_NOFOLLOW) : O_RDONLY | O_DIRECTORY) | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) {
            opened.missing = true;
            return opened;
        }
        opened.refusal =
            quoted(shownPath(root)) + QStringLiteral(" can't be opened (%1)")
                                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return opened;
    }
    const std::optional<dev_t> device =
        acrossMounts ? std::nullopt : deviceToStayOn(root, fd.get());
    QByteArray reached = root == "/" ? QByteArray() : root;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray &name = names.at(i);
        reached += '/' + name;
        const int flags = i + 1 == count ? lastFlags : kPassFlags;
        DescriptorWalk::UniqueFd next(::openat(fd.get(), name.constData(), flags));
        // Made where it is missing, then opened like any other: one made by someone else
        // meanwhile is taken only if it is a real folder.
        if (!next.valid() && errno == ENOENT && makeMode != 0 &&
            (::mkdirat(fd.get(), name.constData(), makeMode) == 0 || errno == EEXIST))
            next.reset(::openat(fd.get(), name.constData(), flags));
        if (!next.valid()) {
            const int code = errno;
            if (code == ENOENT) {
                opened.missing = true;
                return opened;
            }
            opened.refusal = whyNotAFolder(fd.get(), name, reached, code);
            return opened;
        }
        if (device && !SameFileSystem::entryStaysOn(next.get(), std::string(), *device)) {
            opened.refusal = mountedThere(reached);
            return opened;
        }
        fd = std::move(next);
    }
    opened.fd = std::move(fd);
    return opened;
}

qsizetype componentCount(const QByteArray &path)
{
    const QByteArray clean = tidied(path);
    qsizetype count = 0;
    for (const QByteArray &part : clean.mid(rootOf(clean).size()).split('/')) {
        if (!part.isEmpty())
            ++count;
    }
    return count;
}

class FileCollector : public DescriptorWalk::Visitor
{
public:
    explicit FileCollector(Files &files) : m_files(files) {}
    bool enterFolder(const DescriptorWalk::Entry &, int) override { return true; }
    void leaveFolder(const DescriptorWalk::Entry &, int) override {}
    void visitItem(const DescriptorWalk::Entry &entry) override
    {
        if (entry.stat.isRegular()) {
            m_files.paths.append(QByteArray::fromStdString(entry.path));
            m_files.listed.append(ListedItem::of(entry.stat));
        }
    }
    void otherFileSystem(const DescriptorWalk::Entry &) override { ++m_files.unreached; }
    void unreached(const std::string &, DescriptorWalk::Unreached, int) override
    {
        ++m_files.unreached;
    }

private:
    Files &m_files;
};

} // namespace

QByteArray rootOf(const QByteArray &path)
{
    const QByteArray home = tidied(QFile::encodeName(homeFolder()));
    if (home.startsWith('/') && home != "/" &&
        (path == home || (path.startsWith(home) && path.at(home.size()) == '/')))
        return home;
    return QByteArrayLiteral("/");
}

Opened openFolder(const QByteArray &folder)
{
    return openComponents(folder, -1, kReadFlags);
}

Opened makeFolder(const QByteArray &folder, mode_t mode)
{
    return openComponents(folder, -1, kReadFlags, mode);
}

QList<QByteArray> namesIn(const QByteArray &folder, QString *refused)
{
    const Opened opened = openFolder(folder);
    if (refused)
        *refused = opened.refusal;
    std::vector<std::string> names;
    int error = 0;
    if (!opened.usable() || !DescriptorWalk::readNames(opened.fd.get(), names, &error))
        return {};
    QList<QByteArray> list;
    list.reserve(qsizetype(names.size()));
    for (const std::string &name : names)
        list.append(QByteArray::fromStdString(name));
    return list;
}

Opened openChild(int parentFd, const QByteArray &parentPath, const QByteArray &name)
{
    Opened opened;
    const QByteArray path = tidied(parentPath) + '/' + name;
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..") {
        opened.refusal = quoted(NativePath::visible(path)) + QStringLiteral(" is not a plain path");
        return opened;
    }
    DescriptorWalk::UniqueFd fd(::openat(parentFd, name.constData(), kReadFlags));
    if (!fd.valid()) {
        const int code = errno;
        if (code == ENOENT)
            opened.missing = true;
        else
            opened.refusal = whyNotAFolder(parentFd, name, path, code);
        return opened;
    }
    int error = 0;
    const auto parent = DescriptorWalk::statDescriptor(parentFd, &error);
    if (!parent || !SameFileSystem::entryStaysOn(fd.get(), std::string(), parent->device)) {
        opened.refusal = mountedThere(path);
        return opened;
    }
    opened.fd = std::move(fd);
    return opened;
}

namespace {

// The folder that holds path, held open, and the item's name in it; chosen: see
// openParentOfChosen.
Opened openParentOf(const QByteArray &path, QByteArray *name, bool chosen)
{
    const QByteArray clean = tidied(path);
    *name = clean.mid(clean.lastIndexOf('/') + 1);
    const qsizetype count = componentCount(clean);
    if (count == 0 || name->isEmpty()) {
        Opened opened;
        opened.refusal = quoted(shownPath(clean)) + QStringLiteral(" is not an item in a folder");
        return opened;
    }
    return openComponents(clean, count - 1, kPassFlags, 0, chosen);
}

} // namespace

Opened openParent(const QByteArray &path, QByteArray *name)
{
    return openParentOf(path, name, false);
}

Opened openParentOfChosen(const QByteArray &path, QByteArray *name)
{
    return openParentOf(path, name, true);
}

QString refusal(const QByteArray &path, bool itemMayBeLink)
{
    QByteArray name;
    const Opened parent = openParent(path, &name);
    if (!parent.refusal.isEmpty() || !parent.usable())
        return parent.refusal;
    if (const QString mounted = itemRefusal(parent.fd.get(), name, path); !mounted.isEmpty())
        return mounted;
    if (itemMayBeLink)
        return {};
    struct stat st = {};
    if (::fstatat(parent.fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode))
        return {};
    return whyNotAFolder(parent.fd.get(), name, tidied(path), ELOOP);
}

QString itemRefusal(int parentFd, const QByteArray &name, const QByteArray &path)
{
    const QByteArray clean = tidied(path);
    if (rootOf(clean) == "/")
        return {};
    int error = 0;
    const auto folder = DescriptorWalk::statDescriptor(parentFd, &error);
    const auto item = DescriptorWalk::statEntry(parentFd, name.toStdString(), &error);
    if (!folder || !item || SameFileSystem::staysOn(*item, folder->device))
        return {};
    return mountedThere(clean);
}

Files regularFilesBelow(const QByteArray &folder, int maxDepth)
{
    Files files;
    QByteArray name;
    const Opened parent = openParent(folder, &name);
    if (!parent.usable()) {
        files.refusal = parent.refusal;
        return files;
    }
    int error = 0;
    const auto start = DescriptorWalk::statEntry(parent.fd.get(), name.toStdString(), &error);
    if (!start)
        return files; // nothing there
    const QByteArray path = tidied(folder);
    if (!start->isFolder()) {
        files.refusal = whyNotAFolder(parent.fd.get(), name, path, ENOTDIR);
        return files;
    }
    const auto holder = DescriptorWalk::statDescriptor(parent.fd.get(), &error);
    if (!holder || !SameFileSystem::staysOn(*start, holder->device)) {
        files.refusal = mountedThere(path);
        return files;
    }
    FileCollector collector(files);
    DescriptorWalk::walk(parent.fd.get(), name.toStdString(), path.toStdString(), *start, collector,
                         maxDepth);
    return files;
}

QString removeFile(const QByteArray &path)
{
    QByteArray name;
    const Opened parent = openParent(path, &name);
    if (!parent.usable())
        return parent.refusal;
    if (::unlinkat(parent.fd.get(), name.constData(), 0) != 0 && errno != ENOENT)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

QString mountedThere(const QByteArray &path)
{
    return quoted(shownPath(tidied(path))) +
           QStringLiteral(" is another file system mounted there");
}

QString shownPath(const QByteArray &path)
{
    if (NativePath::readsAsItself(path))
        return prettyPath(QFile::decodeName(path));
    // Inside the home folder as any other path there is: "~/" and the rest, its bad bytes
    // written out.
    const QByteArray home = QFile::encodeName(homeFolder());
    if (home.size() > 1 && path.startsWith(home + '/'))
        return QStringLiteral("~/") + NativePath::visible(path.mid(home.size() + 1));
    return NativePath::visible(path);
}

} // namespace LinkFreePath
