#include "BackupMediaScan.h"

#include "BackupFiles.h"
#include "BackupMediaKind.h"
#include "BackupPath.h"

namespace BackupMediaScan {
namespace {

const QString kScanCameraRoll = QStringLiteral("CameraRollDomain");

// One file of the backup as the scans see it.
struct Candidate
{
    QString id;
    QString domain;
    QString relativePath;              // empty in an unpacked folder
    QString text;                      // the path the rules look at: the one inside its domain
    std::optional<QString> directPath; // unpacked or plain: the file itself
    std::optional<BackupCrypto::FileInfo> info; // natively decrypted: its record
    // The file as it is read: below which folder of the backup, and where below it (the
    // stored, encrypted file for a natively decrypted backup); below is empty when unknown.
    QString root;
    QString below;
};

// The natively decrypted heads of one run, against their limit.
struct HeadBudget
{
    int limit = 0;
    int attempts = 0;
    qint64 bytes = 0;
};

std::optional<QByteArray> headOf(const BackupSources &sources, const Candidate &file,
                                 HeadBudget &budget)
{
    if (file.directPath)
        return BackupPath::readHead(file.root, file.below, BackupMediaKind::kHeadBytes);
    if (!sources.nativeFolder || !sources.keybag || !file.info || budget.attempts >= budget.limit)
        return std::nullopt;
    // An attempt counts whether or not it decrypts.
    ++budget.attempts;
    if (file.below.isEmpty())
        return std::nullopt;
    const BackupPath::Fd stored = BackupPath::openRegular(file.root, file.below);
    if (!stored.ok())
        return std::nullopt;
    auto head = BackupCrypto::decryptPrefix(stored.get(), *file.info, *sources.keybag,
                                            BackupMediaKind::kHeadBytes);
    if (head)
        budget.bytes += head->size();
    return head;
}

qint64 sizeOf(const Candidate &file)
{
    if (file.directPath) {
        qint64 size = 0;
        return BackupPath::entry(file.root, file.below, &size) == BackupPath::Entry::Regular ? size
                                                                                             : 0;
    }
    return file.info ? file.info->size.value_or(0) : 0;
}

// Each file of the chosen form, in list order, until visit answers false. domain: that one
// domain exactly; none: every domain but the camera roll.
template<typename Visit>
void forEachFile(const BackupSources &sources, const std::optional<QString> &domain,
                 const QStringList &domains, const Limits &limits, Visit visit)
{
    const bool native = domain ? bool(sources.nativeManifestDB) : sources.isNative();
    if (native) {
        const QStringList wanted = domain ? QStringList{*domain} : domains;
        for (const QString &name : wanted) {
            if (!domain && name == kScanCameraRoll)
                continue;
            for (const auto &row :
                 BackupCrypto::listFiles(*sources.nativeManifestDB, name, limits.nativeRows)) {
                Candidate file{row.fileID,       name,         row.relativePath,
                               row.relativePath, std::nullopt, BackupCrypto::fileInfo(row.blob),
                               QString(),        QString()};
                if (sources.nativeFolder) {
                    file.root = *sources.nativeFolder;
                    file.below = BackupFiles::storedRelative(row.fileID).value_or(QString());
                }
                if (!visit(file))
                    return;
            }
        }
        return;
    }
    if (sources.decryptedPath) {
        if (!sources.extracted)
            return;
        const BackupFileList &list = *sources.extracted;
        QList<qsizetype> entries;
        if (domain) {
            entries = list.entriesOf(*domain);
        } else {
            for (qsizetype i = 0; i < list.size(); ++i)
                entries.append(i);
        }
        const qsizetype end = std::min(limits.folderFiles, entries.size());
        for (qsizetype i = 0; i < end; ++i) {
            const qsizetype index = entries.at(i);
            const QString own = list.domain(index);
            if (!domain && own == kScanCameraRoll)
                continue;
            const QString path = list.fullPath(*sources.decryptedPath, index);
            const Candidate file{path,
                                 own,
                                 QString(),
                                 list.relativePath(index),
                                 path,
                                 std::nullopt,
                                 *sources.decryptedPath,
                                 own + u'/' + list.relativePath(index)};
            if (!visit(file))
                return;
        }
        return;
    }
    if (sources.backupPath && sources.manifest) {
        const BackupFileList &list = *sources.manifest;
        QList<qsizetype> entries;
        if (domain) {
            entries = list.entriesOf(*domain, limits.manifestRows);
        } else {
            const qsizetype end = std::min(limits.manifestRows, list.size());
            for (qsizetype i = 0; i < end; ++i)
                entries.append(i);
        }
        for (const qsizetype index : entries) {
            const QString own = list.domain(index);
            if (!domain && own == kScanCameraRoll)
                continue;
            const QString fileID = list.fileID(index);
            const auto stored = BackupFiles::storedFilePath(*sources.backupPath, fileID);
            const auto below = BackupFiles::storedRelative(fileID);
            if (!stored || !below ||
                BackupPath::entry(*sources.backupPath, *below) != BackupPath::Entry::Regular)
                continue;
            const QString relativePath = list.relativePath(index);
            const Candidate file{fileID,  own,          relativePath,        relativePath,
                                 *stored, std::nullopt, *sources.backupPath, *below};
            if (!visit(file))
                return;
        }
    }
}

DeviceModelMediaFile mediaFileOf(const Candidate &file, const QString &kind)
{
    return {file.id,
            BackupFiles::fileName(file.directPath && file.relativePath.isEmpty()
                                      ? *file.directPath
                                      : file.relativePath),
            file.domain,
            file.relativePath,
            file.directPath,
            kind,
            sizeOf(file)};
}

DeviceModelBackupPhoto photoOf(const Candidate &file)
{
    return {file.id,
            BackupFiles::fileName(file.directPath && file.relativePath.isEmpty()
                                      ? *file.directPath
                                      : file.relativePath),
            file.domain,
            file.relativePath,
            file.directPath,
            sizeOf(file)};
}

Scan scan(const BackupSources &sources, const std::optional<QString> &domain,
          const QStringList &domains, const Limits &limits)
{
    Scan result;
    HeadBudget budget{limits.headDecryptions};
    forEachFile(sources, domain, domains, limits, [&](const Candidate &file) {
        if (result.photos.size() >= limits.cap)
            return false;
        const auto kind =
            BackupMediaKind::mediaKind(BackupMediaKind::lowerExtension(file.text), file.text,
                                       [&] { return headOf(sources, file, budget); });
        if (kind == BackupMediaKind::kImage || kind == BackupMediaKind::kVideo)
            result.photos.append(photoOf(file));
        else if ((kind == BackupMediaKind::kAudio || kind == BackupMediaKind::kDocument) &&
                 result.others.size() < limits.otherCap)
            result.others.append(mediaFileOf(file, *kind));
        return true;
    });
    result.headsDecrypted = budget.attempts;
    result.bytesDecrypted = budget.bytes;
    return result;
}

} // namespace

Limits mediaSearchLimits()
{
    return {};
}

Limits appScanLimits()
{
    Limits limits;
    limits.cap = 8'000;
    limits.headDecryptions = 12'000;
    return limits;
}

Limits allAppsScanLimits()
{
    Limits limits;
    limits.folderFiles = 60'000;
    limits.manifestRows = 800'000;
    limits.cap = 30'000;
    limits.headDecryptions = 40'000;
    return limits;
}

QList<DeviceModelMediaFile> findMedia(const BackupSources &sources, const QString &domain,
                                      const std::optional<QString> &folder, const Limits &limits)
{
    QList<DeviceModelMediaFile> found;
    HeadBudget budget{limits.headDecryptions};
    forEachFile(sources, domain, {}, limits, [&](const Candidate &file) {
        if (found.size() >= limits.cap)
            return false;
        if (folder && !file.text.contains(*folder, Qt::CaseInsensitive))
            return true;
        const auto kind =
            BackupMediaKind::otherMediaKind(BackupMediaKind::lowerExtension(file.text), file.text,
                                            [&] { return headOf(sources, file, budget); });
        if (kind)
            found.append(mediaFileOf(file, *kind));
        return true;
    });
    return found;
}

Scan scanDomain(const BackupSources &sources, const QString &domain, const Limits &limits)
{
    return scan(sources, domain, {}, limits);
}

Scan scanAllApps(const BackupSources &sources, const QStringList &domains, const Limits &limits)
{
    return scan(sources, std::nullopt, domains, limits);
}

} // namespace BackupMediaScan
