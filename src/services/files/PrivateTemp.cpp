#include "PrivateTemp.h"

#include "DescriptorWalk.h"
#include "Files.h"
#include "LinkFreePath.h"
#include "SameFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using DescriptorWalk::UniqueFd;

// How many names a private folder is looked for under in one place.
constexpr int kNameAttempts = 9;

// Whether the open folder fd is one of the user's alone: theirs, and closed to everyone else.
bool isUsersClosedFolder(int fd)
{
    struct stat st = {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0777) == 0700;
}

QMutex folderLock;

// Set as the app goes, once its work has stopped: nothing new is made or written there after the
// last clean-up.
std::atomic<bool> privateFolderClosed{false};

// A folder of the app's own opened for reading its entries: never through a link at its name,
// never waiting on a pipe swapped in.
constexpr int kOwnFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

QString quotedOwn(const QByteArray &path)
{
    return u'\u201c' + LinkFreePath::shownPath(path) + u'\u201d';
}

// What stands at name inside parentFd where one of the app's folders should be.
QString notOwnFolder(int parentFd, const QByteArray &name, const QByteArray &path, int code)
{
    struct stat st = {};
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            QByteArray target(4096, '\0');
            const ssize_t size =
                ::readlinkat(parentFd, name.constData(), target.data(), size_t(target.size()));
            target.truncate(size > 0 ? qsizetype(size) : 0);
            return quotedOwn(path) + QStringLiteral(" is a link to ") + quotedOwn(target) +
                   QStringLiteral(", not a real folder");
        }
        if (!S_ISDIR(st.st_mode))
            return quotedOwn(path) + QStringLiteral(" is not a folder");
    }
    return quotedOwn(path) + QStringLiteral(" can't be opened (%1)")
                                 .arg(QString::fromLocal8Bit(std::strerror(code)));
}

// A folder we may use as it is, given by an open descriptor: a real folder, ours, closed to
// everyone else. Empty when it is. Its mode is never changed: one that is open to others was
// not made by the app, which makes its folders closed (0700), and is not taken over.
QString notOurs(int fd, const QByteArray &path)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return quotedOwn(path) + QStringLiteral(" is not a folder");
    if (st.st_uid != ::getuid())
        return quotedOwn(path) + QStringLiteral(" belongs to someone else");
    if ((st.st_mode & 077) != 0)
        return quotedOwn(path) + QStringLiteral(" is open to others");
    return {};
}

// Whether the open folder fd carries the app's mark: a regular file of ours by that name, made
// by the app in the folder it made.
bool carriesMark(int fd)
{
    struct stat st = {};
    return ::fstatat(fd, kPrivateFolderMark, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

bool putMark(int fd)
{
    const int mark = ::openat(fd, kPrivateFolderMark,
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark < 0)
        return false;
    return ::close(mark) == 0;
}

// One of the app's folders, held open, or why it can't be used.
struct OwnFolder
{
    UniqueFd fd;
    QByteArray path;
    QString problem;      // something stood in its place: said, never gone through
    bool missing = false; // not there (and not asked to be made)

    [[nodiscard]] bool usable() const { return fd.valid(); }
};

// Whether an own folder must carry the app's mark to be used: the private folder, which the
// app clears, in a folder others' things may stand in too (the runtime folder may be any
// folder of the user's, the temporary folder is everyone's).
enum class Mark { NotNeeded, Needed };

// The folder name inside the open folder parentFd (whose path is parent) as one of the app's
// own: made with mode 0700 when missing and make is set (and then given the app's mark), opened
// with no link followed, then checked as notOurs() does, and, where the mark is needed, taken
// only when it carries it. One made by someone else meanwhile is taken only if it passes.
OwnFolder ownFolderIn(int parentFd, const QByteArray &parent, const QByteArray &name, bool make,
                      Mark mark = Mark::NotNeeded)
{
    OwnFolder folder;
    folder.path = (parent == "/" ? QByteArray() : parent) + '/' + name;
    UniqueFd fd(::openat(parentFd, name.constData(), kOwnFolderFlags));
    bool made = false;
    if (!fd.valid() && errno == ENOENT && make &&
        ((made = ::mkdirat(parentFd, name.constData(), 0700) == 0) || errno == EEXIST))
        fd.reset(::openat(parentFd, name.constData(), kOwnFolderFlags));
    if (!fd.valid()) {
        const int code = errno;
        if (code == ENOENT && !make)
            folder.missing = true;
        else
            folder.problem = notOwnFolder(parentFd, name, folder.path, code);
        return folder;
    }
    folder.problem = notOurs(fd.get(), folder.path);
    if (!folder.problem.isEmpty())
        return folder;
    if (mark == Mark::Needed && !(made ? putMark(fd.get()) : carriesMark(fd.get()))) {
        folder.problem = quotedOwn(folder.path) + QStringLiteral(" is not a folder the app made");
        return folder;
    }
    folder.fd = std::move(fd);
    return folder;
}

// The folder at path (no "." or ".." in it) as one of the app's own, held open. The folder that
// holds it is the system's layout (the temporary folder) and is opened as it stands, except the
// user's runtime folder, which must itself be a real folder of the user's closed to others,
// as it is for any session; it is never changed.
OwnFolder openOwnFolder(const QByteArray &path, bool make, Mark mark = Mark::NotNeeded)
{
    OwnFolder folder;
    folder.path = path;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    const QByteArray parent = slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
    if (!path.startsWith('/') || name.isEmpty() || name == "." || name == "..") {
        folder.problem = quotedOwn(path) + QStringLiteral(" is not a plain path");
        return folder;
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    UniqueFd parentFd(::open(parent.constData(), parent == runtime
                                                     ? kOwnFolderFlags
                                                     : O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd.valid()) {
        folder.problem = quotedOwn(parent) + QStringLiteral(" can't be opened (%1)")
                                                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return folder;
    }
    if (parent == runtime && !isUsersClosedFolder(parentFd.get())) {
        folder.problem = quotedOwn(parent) + QStringLiteral(" is not a runtime folder of the "
                                                            "user's alone");
        return folder;
    }
    return ownFolderIn(parentFd.get(), parent, name, make, mark);
}

// The private folder: "korvane" in the user's runtime folder, else "korvane-<uid>" in the
// temporary folder, each one the app made and marked; where such a name holds a folder that is
// not (the user's own, or one an earlier version left unmarked), the next of "<name>-2" ...
// "<name>-9" that is. Failing those, a new randomly named one of this process's own.
QByteArray resolveFolder()
{
    QList<QByteArray> bases;
    const QString runtime = userRuntimeFolder();
    if (!runtime.isEmpty())
        bases.append(QFile::encodeName(runtime) + "/korvane");
    const QByteArray temp = QFile::encodeName(QDir::tempPath());
    bases.append(temp + "/korvane-" + QByteArray::number(::getuid()));
    for (const QByteArray &base : std::as_const(bases)) {
        for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
            const QByteArray path = attempt == 1 ? base : base + '-' + QByteArray::number(attempt);
            if (openOwnFolder(path, true, Mark::Needed).usable())
                return path;
        }
    }
    QByteArray pattern = temp + "/korvane-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    const UniqueFd made(::open(pattern.constData(), kOwnFolderFlags));
    return made.valid() && putMark(made.get()) ? pattern : QByteArray();
}

// The private folder on disk, "korvane/private" in the user's cache folder: every folder on
// the way opened one component at a time with no link followed (and, below the home folder,
// on the home folder's own file system), made where missing when make is set.
OwnFolder openDiskFolder(bool make)
{
    OwnFolder folder;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        folder.missing = true;
        return folder;
    }
    const QByteArray app = QFile::encodeName(cache) + "/korvane";
    const LinkFreePath::Opened opened =
        make ? LinkFreePath::makeFolder(app, 0700) : LinkFreePath::openFolder(app);
    if (!opened.usable()) {
        folder.missing = opened.missing;
        folder.problem = opened.refusal;
        return folder;
    }
    return ownFolderIn(opened.fd.get(), app, QByteArrayLiteral("private"), make);
}

QMutex probeLock;
RoomProbe roomProbe;

std::optional<qint64> statvfsRoom(const QString &folder)
{
    struct statvfs info
    {
    };
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

std::optional<qint64> roomIn(const QString &folder)
{
    RoomProbe probe;
    {
        QMutexLocker lock(&probeLock);
        probe = roomProbe;
    }
    return probe ? probe(folder) : statvfsRoom(folder);
}

// Removes what a walk meets, deepest first; a folder goes once its entries have. Another file
// system mounted inside (a phone's mount point) is neither entered nor removed.
class PrivateItemRemover : public DescriptorWalk::Visitor
{
public:
    bool whole = true;

    bool enterFolder(const DescriptorWalk::Entry &, int dirFd) override
    {
        DescriptorWalk::letOwnFolderLoseEntries(dirFd);
        return true;
    }
    void leaveFolder(const DescriptorWalk::Entry &entry, int) override
    {
        removeEntry(entry, AT_REMOVEDIR);
    }
    void visitItem(const DescriptorWalk::Entry &entry) override { removeEntry(entry, 0); }
    void otherFileSystem(const DescriptorWalk::Entry &) override { whole = false; }
    void unreached(const std::string &, DescriptorWalk::Unreached why, int) override
    {
        if (why != DescriptorWalk::Unreached::Vanished)
            whole = false;
    }

private:
    void removeEntry(const DescriptorWalk::Entry &entry, int flags)
    {
        if (::unlinkat(entry.folderFd, entry.name.c_str(), flags) != 0 && errno != ENOENT)
            whole = false;
    }
};

// Removes the entry name of the open folder dirFd (a link itself, never what it points to;
// a folder with everything in it on the folder's own file system). True when it is gone.
bool removeEntryIn(int dirFd, const QByteArray &folderPath, const QByteArray &name)
{
    int error = 0;
    const auto folder = DescriptorWalk::statDescriptor(dirFd, &error);
    const auto item = DescriptorWalk::statEntry(dirFd, name.toStdString(), &error);
    if (!item)
        return error == ENOENT;
    if (!item->isFolder())
        return ::unlinkat(dirFd, name.constData(), 0) == 0 || errno == ENOENT;
    if (!folder || !SameFileSystem::staysOn(*item, folder->device))
        return false;
    PrivateItemRemover remover;
    DescriptorWalk::walk(dirFd, name.toStdString(), (folderPath + '/' + name).toStdString(),
                         *item, remover);
    return remover.whole;
}

// Empties one of the app's folders through its held descriptor.
void clearHeldFolder(const OwnFolder &folder)
{
    if (!folder.usable())
        return;
    std::vector<std::string> names;
    int error = 0;
    if (!DescriptorWalk::readNames(folder.fd.get(), names, &error))
        return;
    for (const std::string &name : names) {
        if (name != kPrivateFolderMark)
            (void)removeEntryIn(folder.fd.get(), folder.path, QByteArray::fromStdString(name));
    }
}

// A new folder "<prefix>XXXXXX" inside one of the app's folders, made through its descriptor.
std::optional<QString> makeFolderIn(const OwnFolder &folder, const QString &prefix)
{
    if (!folder.usable())
        return std::nullopt;
    static const char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray start = QFile::encodeName(prefix);
    if (start.contains('/'))
        return std::nullopt;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = start;
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
        if (::mkdirat(folder.fd.get(), name.constData(), 0700) == 0)
            return QFile::decodeName(folder.path + '/' + name);
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QString userRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.startsWith('/'))
        return {};
    const UniqueFd fd(::open(runtime.constData(), kOwnFolderFlags));
    return fd.valid() && isUsersClosedFolder(fd.get()) ? QFile::decodeName(runtime) : QString();
}

QString privateTempFolder()
{
    if (privateFolderClosed.load())
        return {};
    QMutexLocker lock(&folderLock);
    static QByteArray folder;
    static QByteArray forRuntime;
    static QByteArray forTemp;
    // Tests move XDG_RUNTIME_DIR and TMPDIR between cases; the folder follows them, and is made
    // again when something removed it.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temp = qgetenv("TMPDIR");
    if (folder.isEmpty() || runtime != forRuntime || temp != forTemp ||
        !openOwnFolder(folder, true, Mark::Needed).usable()) {
        folder = resolveFolder();
        forRuntime = runtime;
        forTemp = temp;
    }
    return QFile::decodeName(folder);
}

namespace {

// The private folder held open (made again when something removed it).
OwnFolder heldPrivateFolder()
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return {};
    return openOwnFolder(QFile::encodeName(folder), true, Mark::Needed);
}

} // namespace

QString privateDiskFolder()
{
    const OwnFolder folder = openDiskFolder(true);
    return folder.usable() ? QFile::decodeName(folder.path) : QString();
}

QString privateDiskFolderRefusal()
{
    return openDiskFolder(false).problem;
}

namespace {

// The private folder on disk when it is there already, without making it.
QString existingPrivateDiskFolder()
{
    const OwnFolder folder = openDiskFolder(false);
    return folder.usable() ? QFile::decodeName(folder.path) : QString();
}

} // namespace

QString ownClosedFolder(const QString &path)
{
    const OwnFolder folder = openOwnFolder(QFile::encodeName(QDir::cleanPath(path)), true);
    return folder.usable() ? QDir::cleanPath(path) : QString();
}

void clearPrivateTempFolder()
{
    clearHeldFolder(heldPrivateFolder());
    // Only a folder that is there already: a start makes none on disk.
    clearHeldFolder(openDiskFolder(false));
}

void closeAndClearPrivateTempFolder()
{
    const OwnFolder runtime = heldPrivateFolder();
    const OwnFolder disk = openDiskFolder(false);
    privateFolderClosed.store(true);
    clearHeldFolder(runtime);
    clearHeldFolder(disk);
}

void reopenPrivateTempFolder()
{
    privateFolderClosed.store(false);
}

std::optional<QString> makePrivateTempFolder(const QString &prefix)
{
    return makeFolderIn(heldPrivateFolder(), prefix);
}

std::optional<QString> makePrivateTempFolder(const QString &prefix, qint64 bytes)
{
    // Besides the bytes themselves: the index SQLite makes beside a copied log, and a margin
    // so the copy never fills a file system others use too.
    const qint64 needed = bytes + std::max<qint64>(qint64(8) << 20, bytes / 32);
    if (privateFolderClosed.load())
        return std::nullopt;
    const OwnFolder runtime = heldPrivateFolder();
    if (runtime.usable() && roomIn(QFile::decodeName(runtime.path)).value_or(0) >= needed)
        return makeFolderIn(runtime, prefix);
    const OwnFolder disk = openDiskFolder(true);
    if (disk.usable() && roomIn(QFile::decodeName(disk.path)).value_or(0) >= needed)
        return makeFolderIn(disk, prefix);
    return std::nullopt;
}

void setRoomProbe(RoomProbe probe)
{
    QMutexLocker lock(&probeLock);
    roomProbe = std::move(probe);
}

std::optional<QString> makePrivateTempFile(const QString &prefix, const QString &suffix)
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return std::nullopt;
    const QByteArray encodedSuffix = QFile::encodeName(suffix);
    QByteArray pattern =
        QFile::encodeName(folder + u'/' + prefix + QStringLiteral("XXXXXX")) + encodedSuffix;
    const int fd = mkstemps(pattern.data(), int(encodedSuffix.size()));
    if (fd < 0)
        return std::nullopt;
    fchmod(fd, 0600);
    close(fd);
    return QFile::decodeName(pattern);
}

bool writePrivateFile(const QString &path, const QByteArray &bytes)
{
    if (privateFolderClosed.load())
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    const int fd =
        open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeWholly(fd, bytes.constData(), bytes.size());
    if (close(fd) != 0)
        ok = false;
    if (!ok)
        unlink(encoded.constData());
    return ok;
}

bool isInPrivateTempFolder(const QString &path)
{
    if (path.isEmpty() || privateFolderClosed.load())
        return false;
    for (const QString &folder : {privateTempFolder(), existingPrivateDiskFolder()}) {
        if (folder.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
        if (clean.startsWith(folder + u'/'))
            return true;
    }
    return false;
}

bool removePrivateTempItem(const QString &path)
{
    if (!isInPrivateTempFolder(path))
        return false;
    const QString clean = QDir::cleanPath(path);
    // Gone through from the private folder itself, held open, one name at a time: a folder
    // inside swapped for a link leads nowhere else.
    OwnFolder folders[] = {heldPrivateFolder(), openDiskFolder(false)};
    for (OwnFolder &folder : folders) {
        if (!folder.usable())
            continue;
        const QString base = QFile::decodeName(folder.path) + u'/';
        if (!clean.startsWith(base))
            continue;
        const QList<QByteArray> names = QFile::encodeName(clean.mid(base.size())).split('/');
        QByteArray reached = folder.path;
        for (qsizetype i = 0; i + 1 < names.size(); ++i) {
            LinkFreePath::Opened next =
                LinkFreePath::openChild(folder.fd.get(), reached, names.at(i));
            if (!next.usable())
                return false;
            folder.fd = std::move(next.fd);
            reached += '/' + names.at(i);
        }
        return removeEntryIn(folder.fd.get(), reached, names.constLast());
    }
    return false;
}
