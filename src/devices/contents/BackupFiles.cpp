#include "BackupFiles.h"

#include "PrivateTemp.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BackupFiles {

bool isFileID(const QString &text)
{
    if (text.size() < 2 || text.size() > 128)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

std::optional<QString> storedFilePath(const QString &folder, const QString &fileID)
{
    if (!isFileID(fileID))
        return std::nullopt;
    return folder + u'/' + fileID.left(2) + u'/' + fileID;
}

QString fileName(const QString &relativePath)
{
    return relativePath.sliced(relativePath.lastIndexOf(u'/') + 1);
}

std::optional<QByteArray> readFile(const QString &path, qint64 maxBytes)
{
    // The kind is checked on what was opened; O_NOFOLLOW refuses a link planted in a backup
    // to lead the read elsewhere, O_NONBLOCK keeps a FIFO from holding the thread.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    // A file that grew while it was read is cut at the size measured; one that shrank ends
    // where it ends.
    ::close(fd);
    bytes.truncate(done);
    return bytes;
}

std::optional<QString> writeCopy(const QString &prefix, const QString &name,
                                 const QByteArray &bytes)
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return std::nullopt;
    // The name is the last component of a path from the backup: it holds no "/", and "." or
    // ".." behind the prefix are ordinary names.
    const QString path = folder + u'/' + prefix +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'_' +
                         fileName(name);
    if (!writePrivateFile(path, bytes))
        return std::nullopt;
    return path;
}

bool writeCompanion(const QString &copy, const QString &suffix, const QByteArray &bytes)
{
    return isInPrivateTempFolder(copy) && writePrivateFile(copy + suffix, bytes);
}

std::optional<QByteArray> decryptStored(const QString &folder, const QString &fileID,
                                        const QByteArray &record,
                                        const BackupCrypto::Keybag &keybag)
{
    const auto path = storedFilePath(folder, fileID);
    const auto info = BackupCrypto::fileInfo(record);
    if (!path || !info)
        return std::nullopt;
    // decryptFile reads only regular files, but would follow a link: refuse one here.
    struct stat st
    {
    };
    if (lstat(QFile::encodeName(*path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return BackupCrypto::decryptFile(*path, *info, keybag);
}

std::optional<QByteArray> decryptNative(const BackupSources &sources, const QString &domain,
                                        const QString &relativePath)
{
    if (!sources.isNative())
        return std::nullopt;
    const auto row = BackupCrypto::lookupFile(*sources.nativeManifestDB, domain, relativePath);
    if (!row)
        return std::nullopt;
    return decryptStored(*sources.nativeFolder, row->fileID, row->blob, *sources.keybag);
}

std::optional<QString> nativeCopy(const BackupSources &sources, const QString &domain,
                                  const QString &relativePath)
{
    const auto bytes = decryptNative(sources, domain, relativePath);
    if (!bytes)
        return std::nullopt;
    const auto copy = writeCopy(QStringLiteral("vxf_"), fileName(relativePath), *bytes);
    if (!copy)
        return std::nullopt;
    // The companions only from the same domain and folder: a log of another database of the
    // same name must never be read as this one's.
    writeCompanions(*copy, [&](const QString &suffix) {
        return decryptNative(sources, domain, relativePath + suffix);
    });
    return copy;
}

std::optional<QString> manifestFile(const BackupSources &sources, const QString &domain,
                                    const QString &relativePath)
{
    if (!sources.backupPath || !sources.manifest)
        return std::nullopt;
    const auto index = sources.manifest->find(domain, relativePath, kManifestRows);
    if (!index)
        return std::nullopt;
    const auto path = storedFilePath(*sources.backupPath, sources.manifest->fileID(*index));
    if (!path)
        return std::nullopt;
    struct stat st
    {
    };
    if (lstat(QFile::encodeName(*path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::nullopt;
    return path;
}

std::optional<QString> findExtracted(const BackupSources &sources, const QString &name,
                                     const QString &hint)
{
    if (!sources.decryptedPath || !sources.extracted)
        return std::nullopt;
    const auto index = sources.extracted->findByName(name, hint, *sources.decryptedPath);
    if (!index)
        return std::nullopt;
    const QString path = sources.extracted->fullPath(*sources.decryptedPath, *index);
    struct stat st
    {
    };
    if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return path;
}

} // namespace BackupFiles
