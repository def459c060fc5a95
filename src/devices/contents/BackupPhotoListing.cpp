#include "BackupPhotoListing.h"

#include "BackupFiles.h"
#include "BackupMediaKind.h"
#include "BackupPath.h"

namespace BackupPhotoListing {
namespace {

const QString kListingCameraRoll = QStringLiteral("CameraRollDomain");

// A stored file that is really there below its folder, reached without a link.
bool listingHasStored(const QString &folder, const QString &fileID)
{
    const auto relative = BackupFiles::storedRelative(fileID);
    return relative && BackupPath::entry(folder, *relative) == BackupPath::Entry::Regular;
}

std::optional<QByteArray> listingHead(const QString &root, const std::optional<QString> &relative)
{
    if (!relative)
        return std::nullopt;
    return BackupPath::readHead(root, *relative, BackupMediaKind::kHeadBytes);
}

qint64 listingRecordedSize(const QByteArray &blob)
{
    const auto info = BackupCrypto::fileInfo(blob);
    return info ? info->size.value_or(0) : 0;
}

bool sniffsAsPicture(const std::optional<QByteArray> &head)
{
    return head && BackupCrypto::isImage(*head);
}

QList<DeviceModelBackupPhoto> listNative(const BackupSources &sources, const Request &request,
                                         const QSet<QString> &extensions, bool sniff,
                                         const Limits &limits)
{
    QList<DeviceModelBackupPhoto> photos;
    int sniffed = 0;
    const auto rows =
        BackupCrypto::listFiles(*sources.nativeManifestDB, request.domain, limits.nativeRows);
    for (const BackupCrypto::ManifestFile &row : rows) {
        if (photos.size() >= limits.records)
            break;
        DeviceModelBackupPhoto photo{row.fileID,     BackupFiles::fileName(row.relativePath),
                                     request.domain, row.relativePath,
                                     std::nullopt,   0};
        if (BackupMediaKind::photoPathMatches(row.relativePath, extensions, request.pathText)) {
            photo.bytes = listingRecordedSize(row.blob);
            photos.append(photo);
            continue;
        }
        if (!sniff || sniffed >= limits.sniffs || !sources.nativeFolder || !sources.keybag)
            continue;
        const auto info = BackupCrypto::fileInfo(row.blob);
        const auto stored = BackupFiles::storedRelative(row.fileID);
        if (!info)
            continue;
        ++sniffed;
        // The decrypted head stays in memory; a link planted in the backup is not followed.
        const BackupPath::Fd fd =
            stored ? BackupPath::openRegular(*sources.nativeFolder, *stored) : BackupPath::Fd();
        if (!fd.ok())
            continue;
        if (sniffsAsPicture(BackupCrypto::decryptPrefix(fd.get(), *info, *sources.keybag,
                                                        BackupMediaKind::kHeadBytes))) {
            photo.bytes = info->size.value_or(0);
            photos.append(photo);
        }
    }
    return photos;
}

QList<DeviceModelBackupPhoto> listUnpacked(const BackupSources &sources, const Request &request,
                                           const QSet<QString> &extensions, bool sniff,
                                           const Limits &limits)
{
    QList<DeviceModelBackupPhoto> photos;
    if (!sources.extracted)
        return photos;
    const QList<qsizetype> entries = sources.extracted->entriesOf(request.domain);
    const qsizetype end = std::min(limits.folderFiles, entries.size());
    for (qsizetype i = 0; i < end && photos.size() < limits.records; ++i) {
        const qsizetype index = entries.at(i);
        // The test looks at the path inside the domain, as in the other forms: where the
        // unpacked folder itself lies says nothing about the file.
        const QString relativePath = sources.extracted->relativePath(index);
        const QString path = sources.extracted->fullPath(*sources.decryptedPath, index);
        const bool matches =
            BackupMediaKind::photoPathMatches(relativePath, extensions, request.pathText);
        if (matches ||
            (sniff && sniffsAsPicture(listingHead(*sources.decryptedPath,
                                                  request.domain + u'/' + relativePath))))
            photos.append({path, BackupFiles::fileName(path), request.domain, QString(), path, 0});
    }
    return photos;
}

QList<DeviceModelBackupPhoto> listPlain(const BackupSources &sources, const Request &request,
                                        const QSet<QString> &extensions, bool sniff,
                                        const Limits &limits)
{
    QList<DeviceModelBackupPhoto> photos;
    if (!sources.manifest)
        return photos;
    const BackupFileList &manifest = *sources.manifest;
    for (const qsizetype index : manifest.entriesOf(request.domain, limits.manifestRows)) {
        if (photos.size() >= limits.records)
            break;
        const QString fileID = manifest.fileID(index);
        const auto stored = BackupFiles::storedFilePath(*sources.backupPath, fileID);
        if (!stored || !listingHasStored(*sources.backupPath, fileID))
            continue;
        const QString relativePath = manifest.relativePath(index);
        const bool matches =
            BackupMediaKind::photoPathMatches(relativePath, extensions, request.pathText);
        if (matches || (sniff && sniffsAsPicture(listingHead(*sources.backupPath,
                                                             BackupFiles::storedRelative(fileID)))))
            photos.append({fileID, BackupFiles::fileName(relativePath), request.domain,
                           relativePath, *stored, 0});
    }
    return photos;
}

} // namespace

QSet<QString> extensionsFor(const Request &request)
{
    if (request.extension)
        return {*request.extension};
    const QStringList &images = BackupMediaKind::imageExtensions();
    QSet<QString> set(images.cbegin(), images.cend());
    if (request.videos)
        set.unite(BackupMediaKind::videoExtensions());
    return set;
}

QList<DeviceModelBackupPhoto> list(const BackupSources &sources, const Request &request,
                                   const Limits &limits)
{
    const QSet<QString> extensions = extensionsFor(request);
    const bool sniff = !request.pathText && !request.extension;
    if (sources.nativeManifestDB)
        return listNative(sources, request, extensions, sniff, limits);
    if (sources.decryptedPath)
        return listUnpacked(sources, request, extensions, sniff, limits);
    if (sources.backupPath)
        return listPlain(sources, request, extensions, sniff, limits);
    return {};
}

QString libraryStatement(const QString &table, const QString &filter)
{
    return QStringLiteral("SELECT ZDIRECTORY, ZFILENAME FROM ") + table +
           QStringLiteral(" WHERE ") + filter;
}

QSet<QString> libraryPaths(const BackupQueries::Database &library, const QString &filter)
{
    QSet<QString> paths;
    for (const QString &table : BackupQueries::kPhotoTables) {
        const SQLResult result = BackupQueries::run(library, libraryStatement(table, filter));
        if (!result.ok())
            continue;
        for (const QStringList &row : result.rows) {
            if (row.size() >= 2 && !row.at(1).isEmpty())
                paths.insert((QStringLiteral("media/") + row.at(0) + u'/' + row.at(1)).toLower());
        }
        break;
    }
    return paths;
}

QList<DeviceModelBackupPhoto> libraryFiles(const BackupSources &sources, const QSet<QString> &paths,
                                           const Limits &limits)
{
    QList<DeviceModelBackupPhoto> photos;
    if (paths.isEmpty())
        return photos;
    if (sources.nativeManifestDB) {
        for (const auto &row : BackupCrypto::listFiles(*sources.nativeManifestDB,
                                                       kListingCameraRoll, limits.nativeRows)) {
            if (paths.contains(row.relativePath.toLower()))
                photos.append({row.fileID, BackupFiles::fileName(row.relativePath),
                               kListingCameraRoll, row.relativePath, std::nullopt,
                               listingRecordedSize(row.blob)});
        }
        return photos;
    }
    // A backup the device unpacked is matched in its own folder: its Manifest.db stays
    // encrypted, so the plain form would find nothing.
    if (sources.decryptedPath) {
        if (!sources.extracted)
            return photos;
        for (const qsizetype index : sources.extracted->entriesOf(kListingCameraRoll)) {
            if (!paths.contains(sources.extracted->relativePath(index).toLower()))
                continue;
            const QString path = sources.extracted->fullPath(*sources.decryptedPath, index);
            photos.append(
                {path, BackupFiles::fileName(path), kListingCameraRoll, QString(), path, 0});
        }
        return photos;
    }
    if (sources.backupPath && sources.manifest) {
        const BackupFileList &manifest = *sources.manifest;
        for (const qsizetype index : manifest.entriesOf(kListingCameraRoll, limits.manifestRows)) {
            const QString relativePath = manifest.relativePath(index);
            if (!paths.contains(relativePath.toLower()))
                continue;
            const QString fileID = manifest.fileID(index);
            const auto stored = BackupFiles::storedFilePath(*sources.backupPath, fileID);
            if (stored && listingHasStored(*sources.backupPath, fileID))
                photos.append({fileID, BackupFiles::fileName(relativePath), kListingCameraRoll,
                               relativePath, *stored, 0});
        }
    }
    return photos;
}

} // namespace BackupPhotoListing
