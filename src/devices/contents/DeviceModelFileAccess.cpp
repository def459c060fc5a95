// Files of the open backup: decrypted copies, stored files, files of the unpacked folder, and
// the five main personal databases.

#include "DeviceModel.h"

#include "BackupCopies.h"
#include "BackupDatabases.h"
#include "BackupFileCache.h"
#include "BackupFiles.h"
#include "Continuation.h"
#include "PrivateTemp.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QtConcurrent>

namespace {

// The file lists a snapshot still lacks, read off the GUI thread.
struct MissingLists
{
    std::optional<QString> manifestFolder;
    std::optional<QString> extractedFolder;
    std::shared_ptr<const BackupFileList> manifest;
    std::shared_ptr<const BackupFileList> extracted;
    QString manifestError;
};

MissingLists readLists(MissingLists wanted)
{
    if (wanted.manifestFolder)
        wanted.manifest =
            BackupFileList::fromBackupFolder(*wanted.manifestFolder, &wanted.manifestError);
    if (wanted.extractedFolder)
        wanted.extracted = BackupFileList::fromFolder(*wanted.extractedFolder);
    return wanted;
}

} // namespace

std::shared_ptr<BackupCopies> DeviceModel::copies()
{
    if (!m_copies)
        m_copies = std::make_shared<BackupCopies>();
    return m_copies;
}

BackupFileCache &DeviceModel::fileCache()
{
    if (!m_fileCache)
        m_fileCache = std::make_shared<BackupFileCache>();
    return *m_fileCache;
}

BackupSources DeviceModel::backupForms() const
{
    BackupSources sources;
    sources.backupPath = m_backupPath;
    sources.decryptedPath = m_decryptedPath;
    sources.nativeManifestDB = m_nativeManifestDB;
    sources.nativeFolder = m_nativeFolder;
    sources.keybag = m_nativeKeybag;
    return sources;
}

BackupSources DeviceModel::backupSources()
{
    BackupSources sources = backupForms();
    BackupFileCache &cache = fileCache();
    if (m_backupPath) {
        if (!cache.manifestRead || cache.manifestFolder != *m_backupPath) {
            const MissingLists read = readLists({m_backupPath, std::nullopt, {}, {}, {}});
            cache.manifestFolder = *m_backupPath;
            cache.manifestRead = true;
            cache.manifest = read.manifest;
            cache.manifestError = read.manifestError;
        }
        sources.manifest = cache.manifest;
    }
    if (m_decryptedPath) {
        if (!cache.extractedRead || cache.extractedFolder != *m_decryptedPath) {
            const MissingLists read = readLists({std::nullopt, m_decryptedPath, {}, {}, {}});
            cache.extractedFolder = *m_decryptedPath;
            cache.extractedRead = true;
            cache.extracted = read.extracted;
        }
        sources.extracted = cache.extracted;
    }
    return sources;
}

QFuture<BackupSources> DeviceModel::backupSourcesReady()
{
    const BackupFileCache &cache = fileCache();
    MissingLists wanted;
    if (m_backupPath && (!cache.manifestRead || cache.manifestFolder != *m_backupPath))
        wanted.manifestFolder = m_backupPath;
    if (m_decryptedPath && (!cache.extractedRead || cache.extractedFolder != *m_decryptedPath))
        wanted.extractedFolder = m_decryptedPath;
    if (!wanted.manifestFolder && !wanted.extractedFolder)
        return QtFuture::makeReadyFuture(backupSources());
    return Continuation::after(
               QtConcurrent::run(workPool(), [wanted] { return readLists(wanted); }))
        .then(this, [this](const MissingLists &read) {
            BackupFileCache &cache = fileCache();
            if (read.manifestFolder) {
                cache.manifestFolder = *read.manifestFolder;
                cache.manifestRead = true;
                cache.manifest = read.manifest;
                cache.manifestError = read.manifestError;
            }
            if (read.extractedFolder) {
                cache.extractedFolder = *read.extractedFolder;
                cache.extractedRead = true;
                cache.extracted = read.extracted;
            }
            // A backup opened meanwhile has its lists read here, blocking: rare, and correct.
            return backupSources();
        });
}

QFuture<std::optional<QString>> DeviceModel::nativeFile(const QString &domain,
                                                        const QString &relativePath)
{
    if (!m_nativeManifestDB || !m_nativeFolder || !m_nativeKeybag)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    const QString key = domain + u'|' + relativePath;
    const auto cached = m_nativeDBs.constFind(key);
    if (cached != m_nativeDBs.constEnd() && QFileInfo::exists(*cached))
        return QtFuture::makeReadyFuture(std::optional<QString>(*cached));
    const BackupSources sources = backupForms();
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [sources, domain, relativePath] {
                                                     return BackupFiles::nativeCopy(sources, domain,
                                                                                    relativePath);
                                                 }))
        .then(this, [this, key, manifest = *m_nativeManifestDB](std::optional<QString> copy) {
            if (!copy)
                return copy;
            // The backup was closed or decrypted anew meanwhile: the copy belongs to nothing.
            if (m_nativeManifestDB != manifest) {
                for (const QString &suffix :
                     {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                    removePrivateTempItem(*copy + suffix);
                return std::optional<QString>();
            }
            insertNativeDB(key, *copy);
            return copy;
        });
}

std::optional<QString> DeviceModel::manifestFile(const QString &domain, const QString &relativePath)
{
    if (!m_backupPath)
        return std::nullopt;
    return BackupFiles::manifestFile(backupSources(), domain, relativePath);
}

std::optional<QString> DeviceModel::findExtracted(const QString &name, const QString &pathContains)
{
    if (!m_decryptedPath)
        return std::nullopt;
    return BackupFiles::findExtracted(backupSources(), name, pathContains);
}

std::optional<QString> DeviceModel::mainDatabase(const QString &key)
{
    if (const auto it = m_nativeDBs.constFind(key); it != m_nativeDBs.constEnd())
        return *it;
    const BackupDatabases::MainDatabase *db = BackupDatabases::mainDatabase(key);
    if (!db)
        return std::nullopt;
    if (auto found = findExtracted(QString::fromLatin1(db->name),
                                   db->hint ? QString::fromLatin1(db->hint) : QString()))
        return found;
    return manifestFile(QString::fromLatin1(db->domain), QString::fromLatin1(db->relativePath));
}

std::optional<QString> DeviceModel::smsDB()
{
    return mainDatabase(QStringLiteral("sms"));
}

std::optional<QString> DeviceModel::safariHistoryDB()
{
    return mainDatabase(QStringLiteral("safari"));
}

std::optional<QString> DeviceModel::callHistoryDB()
{
    return mainDatabase(QStringLiteral("calls"));
}

std::optional<QString> DeviceModel::contactsDB()
{
    return mainDatabase(QStringLiteral("contacts"));
}

std::optional<QString> DeviceModel::calendarDB()
{
    return mainDatabase(QStringLiteral("calendar"));
}
