#include "Files.h"

#include "HomeFolder.h"
#include "LinkFreePath.h"
#include "NativePath.h"
#include "Shell.h"
#include "TrashError.h"
#include "TrashFolder.h"
#include "WorkPool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>

Q_LOGGING_CATEGORY(lcFiles, "korvane.files")

namespace {

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifndef __APPLE__
// The home Trash, held open and made where it is missing; throws when it can't be made or used.
TrashFolder::Held madeHomeTrash()
{
    // Qt creates the home trash with single mkdirs and, when one fails (no data folder, a
    // file or a dangling link named Trash, a folder it may not write), moves the item into
    // "files" of the current folder and reports success. So the Trash folders are made
    // first, and if they can't be, nothing is moved.
    const QString files = trashFolder();
    const QString trash = QFileInfo(files).path();
    TrashFolder::Held held = TrashFolder::open(QFile::encodeName(trash), true);
    if (!held.refusal.isEmpty())
        throw TrashError(held.refusal + QStringLiteral(", so nothing is moved into it."));
    if (!held.usable() || ::faccessat(held.files.get(), ".", W_OK, AT_EACCESS) != 0)
        throw TrashError(QStringLiteral("Could not create the Trash folder in %1.")
                             .arg(QFileInfo(trash).path()));
    return held;
}

// The freedesktop move of the entry name of the open folder parentFd, whose whole path is
// native, into a held Trash, its record naming recorded. False, with nothing done, when the
// item is on another file system or mount than the Trash (a rename can't cross into another).
bool trashFrom(int parentFd, const QByteArray &name, const QByteArray &recorded,
               const TrashFolder::Held &trash)
{
    const TrashFolder::Moved moved = TrashFolder::moveInto(trash, parentFd, name, recorded);
    if (moved.done)
        return true;
    if (moved.otherDevice)
        return false;
    if (moved.error == EEXIST)
        throw TrashError(QStringLiteral("The Trash already holds too many items of this name."));
    throw TrashError(systemMessage(moved.error));
}

// Whether the folder held as fd is the top of its mount: the kernel says so, or the folder
// above it is on another device, or it is the root.
bool isMountTop(int fd, const DescriptorWalk::ItemStat &seen)
{
    if (seen.mountRoot)
        return *seen.mountRoot;
    int error = 0;
    const DescriptorWalk::UniqueFd up(::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto above = up.valid() ? DescriptorWalk::statDescriptor(up.get(), &error) : std::nullopt;
    return !above || above->device != seen.device || above->sameItem(seen);
}

// The top of the mount that holds the folder parentFd (whose path is parent), found by going
// up by descriptor; its path is parent less the levels gone up. Throws when it can't be found.
DescriptorWalk::UniqueFd mountTopOf(int parentFd, const QByteArray &parent, QByteArray *topPath)
{
    constexpr int kMostLevels = 4096;
    DescriptorWalk::UniqueFd at(::openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QByteArray path = parent;
    for (int level = 0; at.valid() && level < kMostLevels; ++level) {
        int error = 0;
        const auto seen = DescriptorWalk::statDescriptor(at.get(), &error);
        if (!seen)
            break;
        if (isMountTop(at.get(), *seen)) {
            *topPath = path.isEmpty() ? QByteArrayLiteral("/") : path;
            return at;
        }
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0)
            break;
        path.truncate(slash);
        at.reset(::openat(at.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    throw TrashError(QStringLiteral("The top of the drive that holds this item can't be found, "
                                    "so it was left where it is."));
}

// Moves the entry name of the open folder parentFd (whose path is parent) into the Trash of
// the file system that holds it (see TrashFolder::openOnDrive), made where missing, held by
// descriptor and on the item's own file system and mount, or nothing is used. Its records
// name the item below the top. Throws when it can't be used.
void trashOnItsDrive(int parentFd, const QByteArray &parent, const QByteArray &name,
                     const QByteArray &native)
{
    QByteArray top;
    const DescriptorWalk::UniqueFd topFd = mountTopOf(parentFd, parent, &top);
    int error = 0;
    const auto topSeen = DescriptorWalk::statDescriptor(topFd.get(), &error);
    const TrashFolder::Held held = TrashFolder::openOnDrive(topFd.get(), top, true);
    if (!held.refusal.isEmpty())
        throw TrashError(held.refusal + QStringLiteral(", so the item was left where it is."));
    if (!held.usable() || !held.info.valid() ||
        ::faccessat(held.files.get(), ".", W_OK, AT_EACCESS) != 0)
        throw TrashError(QStringLiteral("Could not create the Trash folder of this drive in %1, "
                                        "so the item was left where it is.")
                             .arg(LinkFreePath::shownPath(top)));
    // Below the top, as the drive may be mounted elsewhere when it is looked at again; the
    // whole path where the top's name does not lead to the top found (a link on its way).
    const QByteArray below = top == "/" ? native.mid(1) : native.mid(top.size() + 1);
    struct stat named = {};
    const bool relative = native.startsWith(top == "/" ? top : top + '/') && topSeen &&
                          ::stat(top.constData(), &named) == 0 && named.st_dev == topSeen->device &&
                          named.st_ino == topSeen->inode;
    if (!trashFrom(parentFd, name, relative ? below : native, held))
        throw TrashError(QStringLiteral("This item is on another file system than the Trash of "
                                        "its drive, so it was left where it is."));
}
#endif

} // namespace

namespace {

// Qt's move of a text path; macOS's Trash is the system's own.
[[maybe_unused]] void trashWithQt(const QString &path)
{
    QFile file(path);
    if (!file.moveToTrash()) {
        qCDebug(lcFiles) << "could not move to the Trash:" << path << file.errorString();
        throw TrashError(file.errorString());
    }
}

} // namespace

namespace {

// The folder that holds an item the user reached by going through folders as their paths say:
// opened as the path says, links and all.
LinkFreePath::Opened openParentAsNamed(const QByteArray &native, QByteArray *name)
{
    const QByteArray folder = native.left(std::max<qsizetype>(native.lastIndexOf('/'), 1));
    *name = native.mid(native.lastIndexOf('/') + 1);
    if (!native.startsWith('/') || name->isEmpty() || *name == "." || *name == "..")
        throw TrashError(QStringLiteral("Only a whole path can go to the Trash."));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw TrashError(systemMessage(errno));
    LinkFreePath::Opened opened;
    opened.fd.reset(fd);
    return opened;
}

// The folder that holds the item, opened as place says, and checked: with listed (what a list
// saw at the path, none when it saw nothing), only that item is there to be moved. Throws
// TrashError with why otherwise.
LinkFreePath::Opened checkedParent(const QByteArray &native, TrashPlace place,
                                   const std::optional<ListedItem::Identity> *listed,
                                   QByteArray *name)
{
    // The folder that holds the item is opened first, with no link followed below its root:
    // a cleared folder that is a link (or lies below one) leads elsewhere, and what is there
    // is not what the tool listed. Below the home folder, a mount where a tool's folder should
    // be is refused too; an item the user chose may lie on a drive mounted there.
    LinkFreePath::Opened parent = place == TrashPlace::BrowsedItem ? openParentAsNamed(native, name)
                                  : place == TrashPlace::ChosenItem
                                      ? LinkFreePath::openParentOfChosen(native, name)
                                      : LinkFreePath::openParent(native, name);
    if (!parent.refusal.isEmpty())
        throw TrashError(parent.refusal + QStringLiteral(", so it was left where it is."));
    // A listed item gone since, or another one in its place, is refused with what changed and
    // what to do (the system's "No such file or directory" says neither).
    if (!parent.usable()) {
        if (listed && *listed)
            throw TrashError(ListedItem::goneSinceListed(native) + u'.');
        throw TrashError(systemMessage(ENOENT));
    }
    if (listed) {
        if (const QString other = ListedItem::refusal(*listed, parent.fd.get(), *name, native);
            !other.isEmpty())
            throw TrashError(other + u'.');
    }
    return parent;
}

// The one move to the Trash. With listed, only that item is moved, looked at through the folder
// it is moved from; without it, whatever stands at the path.
TrashedInto trashNow(const QByteArray &native, TrashPlace place,
                     const std::optional<ListedItem::Identity> *listed)
{
    QByteArray name;
    const LinkFreePath::Opened parent = checkedParent(native, place, listed, &name);
#ifdef __APPLE__
    // Every name there is text; bytes that aren't name nothing.
    if (!NativePath::isText(native))
        throw TrashError(systemMessage(ENOENT));
    trashWithQt(QFile::decodeName(native));
    return TrashedInto::HomeTrash;
#else
    // A mount point can't be moved: what is mounted there would be trashed with it.
    if (const QString mounted = LinkFreePath::itemRefusal(parent.fd.get(), name, native);
        !mounted.isEmpty())
        throw TrashError(mounted + QStringLiteral(", so it was left where it is."));
    // Moved from the folder that was checked, by its descriptor.
    if (trashFrom(parent.fd.get(), name, native, madeHomeTrash()))
        return TrashedInto::HomeTrash;
    trashOnItsDrive(parent.fd.get(), native.left(native.lastIndexOf('/')), name, native);
    return TrashedInto::VolumeTrash;
#endif
}

} // namespace

TrashedInto moveBytesToTrashNow(const QByteArray &native, TrashPlace place,
                                const std::optional<ListedItem::Identity> &listed)
{
    return trashNow(native, place, listed ? &listed : nullptr);
}

QFuture<void> moveBytesToTrash(const QByteArray &native, TrashPlace place)
{
    return QtConcurrent::run(workPool(),
                             [native, place] { (void)moveBytesToTrashNow(native, place); });
}

QFuture<TrashedInto> moveBytesToTrashTelling(const QByteArray &native, TrashPlace place,
                                             const std::optional<ListedItem::Identity> &listed)
{
    return QtConcurrent::run(
        workPool(), [native, place, listed] { return moveBytesToTrashNow(native, place, listed); });
}

TrashedInto moveListedToTrashNow(const QByteArray &native,
                                 const std::optional<ListedItem::Identity> &listed,
                                 TrashPlace place)
{
    return trashNow(native, place, &listed);
}

QFuture<void> moveListedToTrash(const QByteArray &native,
                                const std::optional<ListedItem::Identity> &listed, TrashPlace place)
{
    return QtConcurrent::run(
        workPool(), [native, place, listed] { (void)moveListedToTrashNow(native, listed, place); });
}

QString listedMoveRefusal(const QByteArray &native,
                          const std::optional<ListedItem::Identity> &listed, TrashPlace place)
{
    try {
        QByteArray name;
        const LinkFreePath::Opened parent = checkedParent(native, place, &listed, &name);
#ifndef __APPLE__
        if (const QString mounted = LinkFreePath::itemRefusal(parent.fd.get(), name, native);
            !mounted.isEmpty())
            return mounted + QStringLiteral(", so it was left where it is.");
#endif
    } catch (const TrashError &error) {
        return error.message();
    }
    return {};
}

QFuture<void> moveToTrash(const QString &path)
{
    // Its own task: the caller may await it from the GUI thread, and cancelling the caller's
    // work must not leave a half-done move behind. The move and its record are the app's own
    // (Qt writes a record's path unencoded, and follows links to a drive's Trash).
    const QByteArray native =
        QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    return QtConcurrent::run(
        workPool(), [native] { (void)moveBytesToTrashNow(native, TrashPlace::BrowsedItem); });
}

namespace {

bool openRegular(QFile &file, const QByteArray &nativePath, QIODevice::OpenMode mode,
                 int extraFlags)
{
    if (nativePath.isEmpty())
        return false;
    // Without O_NONBLOCK the open itself waits for a pipe's writer; the kind is then checked
    // on what was opened, so a swap between a check and the open can't fool it.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
    if (fd < 0)
        return false;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    // The name is only a label here: the file is the descriptor just checked.
    file.setFileName(NativePath::shown(nativePath));
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

bool openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    return openRegular(file, QFile::encodeName(path), mode, 0);
}

bool openRegularFile(QFile &file, const QByteArray &nativePath, QIODevice::OpenMode mode)
{
    return openRegular(file, nativePath, mode, 0);
}

bool openRegularFileNoFollow(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    return openRegular(file, QFile::encodeName(path), mode, O_NOFOLLOW);
}

QString diskUsageCommand(const QString &path)
{
    // "--" keeps a path that starts with a dash from reading as an option. du ends its line
    // with the path, which may hold line feeds: only the first line carries the size. What
    // is mounted below the path is not counted (-x): clearing the folder leaves it alone.
    return QStringLiteral("du -skx -- ") + shellQuoted(path) +
           QStringLiteral(" 2>/dev/null | head -n 1 | cut -f1");
}

qint64 parseDiskUsage(const QString &output)
{
    const QString text = output.trimmed();
    if (text.isEmpty())
        return 0;
    // A size is never negative: a minus sign makes the text no size at all.
    qsizetype at = text[0] == u'+' ? 1 : 0;
    if (at == text.size())
        return 0;
    // A count that would overflow in bytes is no number we can show.
    constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 1024;
    qint64 blocks = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c - u'0';
        if (blocks > (kLimit - digit) / 10)
            return 0;
        blocks = blocks * 10 + digit;
    }
    return blocks * 1024;
}

namespace {

// A real folder (not a link to one) in which nothing but folders was found, every one of
// them read. A folder that could not be read all through may hold files: du decides then.
bool holdsNoFile(const QString &path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(QFile::encodeName(path).toStdString());
    if (!fs::is_directory(fs::symlink_status(root, error)))
        return false;
    fs::recursive_directory_iterator it(root, error);
    if (error)
        return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error || !it->is_directory(error) || it->is_symlink(error))
            return false;
    }
    return !error;
}

} // namespace

qint64 diskUsageBytes(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path) || holdsNoFile(path))
        return 0;
    return parseDiskUsage(runShell(diskUsageCommand(path)));
}

std::optional<QByteArray> readFileTail(const QString &path, qint64 maxBytes, bool *fromStart)
{
    QFile file;
    if (maxBytes < 0 || !openRegularFile(file, path))
        return std::nullopt;
    const qint64 size = file.size();
    const qint64 start = std::max<qint64>(0, size - maxBytes);
    if (start > 0 && !file.seek(start))
        return std::nullopt;
    // Never more than asked, even when the file grew since its size was read. Read in pieces:
    // QIODevice::read makes a buffer of the size asked, whatever the file holds.
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray bytes;
    bytes.reserve(qsizetype(std::clamp<qint64>(size - start, 0, maxBytes)));
    while (bytes.size() < maxBytes) {
        const QByteArray piece = file.read(std::min(kPiece, maxBytes - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (fromStart)
        *fromStart = start == 0;
    return bytes;
}

QString lastLines(const QByteArray &bytes, int count, bool fromStart)
{
    if (count <= 0 || bytes.isEmpty())
        return {};
    // A final line feed ends the last line rather than starting an empty one.
    qsizetype searchTo = bytes.endsWith('\n') ? bytes.size() - 1 : bytes.size();
    qsizetype start = 0;
    int found = 0;
    while (found < count && searchTo > 0) {
        const qsizetype feed = bytes.lastIndexOf('\n', searchTo - 1);
        if (feed < 0)
            break;
        ++found;
        start = feed + 1;
        searchTo = feed;
    }
    // Fewer lines than asked: the piece before the first line feed is a whole line only
    // when it begins the file, or when it is all there is.
    if (found < count && (fromStart || found == 0))
        start = 0;
    return QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
}

Emptying emptyRegularFile(const QString &path)
{
    // Without waiting for a reader (a pipe), without following a link at the name itself.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return Emptying::Missing;
        if (errno == ELOOP)
            return Emptying::Link;
        if (errno == ENXIO || errno == EISDIR)
            return Emptying::NotRegular;
        return Emptying::Failed;
    }
    struct stat info = {};
    Emptying outcome = Emptying::Failed;
    if (::fstat(fd, &info) != 0)
        outcome = Emptying::Failed;
    else if (!S_ISREG(info.st_mode))
        outcome = Emptying::NotRegular;
    else if (info.st_nlink != 1)
        outcome = Emptying::OtherNames;
    else if (::ftruncate(fd, 0) == 0)
        outcome = Emptying::Emptied;
    ::close(fd);
    return outcome;
}

QString lastUsedLabel(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return {};
    const qint64 days = date->secsTo(QDateTime::currentDateTimeUtc()) / 86400;
    if (days < 1)
        return QStringLiteral("used today");
    if (days < 30)
        return QStringLiteral("used %1 d ago").arg(days);
    if (days < 365)
        return QStringLiteral("used %1 mo ago").arg(days / 30);
    return QStringLiteral("used %1 y ago").arg(days / 365);
}

std::optional<QDateTime> modificationDate(const QString &path)
{
    return nativeModificationDate(QFile::encodeName(path));
}

std::optional<QDateTime> nativeModificationDate(const QByteArray &path)
{
    // lstat, so a symbolic link reports its own date rather than its target's.
    struct stat info = {};
    if (path.isEmpty() || ::lstat(path.constData(), &info) != 0)
        return std::nullopt;
#ifdef __APPLE__
    const timespec &mtime = info.st_mtimespec;
#else
    const timespec &mtime = info.st_mtim;
#endif
    const qint64 msecs = qint64(mtime.tv_sec) * 1000 + mtime.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QString prettyPath(const QString &path)
{
    const QString home = homeFolder();
    const QString projects = home + QStringLiteral("/Documents/GitHub/");
    if (path.startsWith(projects))
        return path.mid(projects.size());
    const QString homePrefix = home + u'/';
    if (path.startsWith(homePrefix))
        return QStringLiteral("~/") + path.mid(homePrefix.size());
    return path;
}

QString trashFolder()
{
#ifdef __APPLE__
    return homeFolder() + QStringLiteral("/.Trash");
#else
    // The home trash of the freedesktop Trash standard, which QFile::moveToTrash fills
    // for files on the home folder's volume.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash/files");
#endif
}

QString ByteFormatter::string(qint64 bytes) const
{
    const bool negative = bytes < 0;
    // Unsigned, so the most negative count has a magnitude too.
    const quint64 magnitude = negative ? quint64(0) - quint64(bytes) : quint64(bytes);
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < 1000)
        return sign + QString::number(magnitude) +
               (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    struct Unit
    {
        const char *name;
        int decimals;
    };
    // Kilobytes whole, megabytes with one decimal, larger units with two, as the system's
    // file-size texts do.
    static constexpr Unit kUnits[] = {{"KB", 0}, {"MB", 1}, {"GB", 2},
                                      {"TB", 2}, {"PB", 2}, {"EB", 2}};
    constexpr int kLast = int(std::size(kUnits)) - 1;
    double scaled = double(magnitude) / 1000.0;
    int unit = 0;
    while (unit < kLast && scaled >= 1000.0) {
        scaled /= 1000.0;
        ++unit;
    }
    double factor = std::pow(10.0, kUnits[unit].decimals);
    double rounded = std::round(scaled * factor) / factor;
    // 999.6 KB rounds up to the next unit rather than showing "1000 KB".
    if (rounded >= 1000.0 && unit < kLast) {
        ++unit;
        scaled /= 1000.0;
        factor = std::pow(10.0, kUnits[unit].decimals);
        rounded = std::round(scaled * factor) / factor;
    }
    QString number = QString::number(rounded, 'f', kUnits[unit].decimals);
    if (number.contains(u'.')) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    return sign + number + u' ' + QLatin1String(kUnits[unit].name);
}

const ByteFormatter &sharedByteFormatter()
{
    static const ByteFormatter formatter;
    return formatter;
}

QString formatBytes(qint64 bytes)
{
    return sharedByteFormatter().string(bytes);
}

bool writeWholly(int fd, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size_t(size - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

bool copyRest(int from, int to, qsizetype pieceBytes)
{
    QByteArray piece(pieceBytes, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(from, piece.data(), size_t(piece.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeWholly(to, piece.constData(), got))
            return false;
    }
}

QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

std::optional<QByteArray> readWholeFile(int fd, qint64 maxBytes)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return std::nullopt;
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    const qint64 read = readAt(fd, bytes.data(), bytes.size(), 0);
    if (read < 0)
        return std::nullopt;
    bytes.truncate(qsizetype(read));
    return bytes;
}

qint64 readAt(int fd, char *into, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, into + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}
