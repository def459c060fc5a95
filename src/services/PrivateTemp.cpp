#include "PrivateTemp.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QMutex folderLock;

// A folder we may use as it is: a real folder (a link is never followed), ours, closed to
// everyone else (its mode is tightened when it is ours but looser).
bool isOwnPrivateFolder(const QByteArray &path)
{
    struct stat st
    {
    };
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

QString makeFolder(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST) {
        if (isOwnPrivateFolder(encoded))
            return path;
    }
    return {};
}

QString resolveFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isOwnPrivateFolder(runtime)) {
        const QString folder = makeFolder(QFile::decodeName(runtime) + QStringLiteral("/korvane"));
        if (!folder.isEmpty())
            return folder;
    }
    const QString shared =
        QDir::tempPath() + QStringLiteral("/korvane-") + QString::number(getuid());
    QString folder = makeFolder(shared);
    if (!folder.isEmpty())
        return folder;
    // Someone else holds the predictable name: a random one of our own for this process.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/korvane-XXXXXX"));
    if (mkdtemp(pattern.data()))
        return QFile::decodeName(pattern);
    return {};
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

void clearFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

std::optional<QString> makeFolderIn(const QString &folder, const QString &prefix)
{
    if (folder.isEmpty())
        return std::nullopt;
    QByteArray pattern = QFile::encodeName(folder + u'/' + prefix + QStringLiteral("XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return std::nullopt;
    return QFile::decodeName(pattern);
}

} // namespace

QString privateTempFolder()
{
    QMutexLocker lock(&folderLock);
    static QString folder;
    static QByteArray forRuntime;
    static QByteArray forTemp;
    // Tests move XDG_RUNTIME_DIR and TMPDIR between cases; the folder follows them, and is made
    // again when something removed it.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temp = qgetenv("TMPDIR");
    if (folder.isEmpty() || runtime != forRuntime || temp != forTemp ||
        !isOwnPrivateFolder(QFile::encodeName(folder))) {
        folder = resolveFolder();
        forRuntime = runtime;
        forTemp = temp;
    }
    return folder;
}

QString privateDiskFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        return {};
    // The cache folder and ours in it may not exist yet; each part is made closed to others.
    const QString app = cache + QStringLiteral("/korvane");
    for (const QString &part : {cache, app}) {
        const QByteArray encoded = QFile::encodeName(part);
        if (mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
            return {};
    }
    return makeFolder(app + QStringLiteral("/private"));
}

namespace {

// The private folder on disk when it is there already, without making it.
QString existingPrivateDiskFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString disk = cache + QStringLiteral("/korvane/private");
    if (cache.isEmpty() || !isOwnPrivateFolder(QFile::encodeName(disk)))
        return {};
    return disk;
}

} // namespace

QString ownClosedFolder(const QString &path)
{
    return makeFolder(path);
}

void clearPrivateTempFolder()
{
    clearFolder(privateTempFolder());
    // Only a folder that is there already: a start makes none on disk.
    clearFolder(existingPrivateDiskFolder());
}

std::optional<QString> makePrivateTempFolder(const QString &prefix)
{
    return makeFolderIn(privateTempFolder(), prefix);
}

std::optional<QString> makePrivateTempFolder(const QString &prefix, qint64 bytes)
{
    // Besides the bytes themselves: the index SQLite makes beside a copied log, and a margin
    // so the copy never fills a file system others use too.
    const qint64 needed = bytes + std::max<qint64>(qint64(8) << 20, bytes / 32);
    const QString runtime = privateTempFolder();
    if (!runtime.isEmpty() && roomIn(runtime).value_or(0) >= needed)
        return makeFolderIn(runtime, prefix);
    const QString disk = privateDiskFolder();
    if (!disk.isEmpty() && roomIn(disk).value_or(0) >= needed)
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
    if (path.isEmpty())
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
    const QFileInfo info(clean);
    if (info.isDir() && !info.isSymLink())
        return QDir(clean).removeRecursively();
    return QFile::remove(clean);
}
