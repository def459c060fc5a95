#pragma once

#include "BackupSources.h"
#include "DeviceModelBackupPhoto.h"
#include "DeviceModelMediaFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Media that apps keep in their own domains of the open backup: the media search (video,
// audio, documents, caches) and the deep scans, which sort every file of one domain or of the
// whole backup by extension and, where that tells nothing, by its first bytes. Blocking; run
// off the GUI thread on a copy of the sources. A file's head is read (or decrypted in memory)
// at most once and only when its extension decides nothing, never more than 64 bytes.
namespace BackupMediaScan {

struct Limits
{
    int nativeRows = 100'000;         // decrypted file list rows (per domain)
    qsizetype folderFiles = 20'000;   // files of an unpacked folder
    qsizetype manifestRows = 500'000; // rows of a plain Manifest.db
    qsizetype cap = 5'000;            // the result list stops at this length
    int headDecryptions = 8'000;      // natively decrypted heads attempted per run
    qsizetype otherCap = 5'000;       // a scan's other-files list keeps at most this many
};
[[nodiscard]] Limits mediaSearchLimits();
[[nodiscard]] Limits appScanLimits();
[[nodiscard]] Limits allAppsScanLimits();

struct Scan
{
    QList<DeviceModelBackupPhoto> photos;
    QList<DeviceModelMediaFile> others; // audio and documents
    int headsDecrypted = 0;             // natively decrypted heads attempted
    qint64 bytesDecrypted = 0;          // of those heads
};

// Video, audio, document and cache files of one domain (exactly that one); with folder, only
// those whose path contains it, letter case ignored.
[[nodiscard]] QList<DeviceModelMediaFile> findMedia(const BackupSources &sources,
                                                    const QString &domain,
                                                    const std::optional<QString> &folder,
                                                    const Limits &limits = mediaSearchLimits());
// Every file of one domain.
[[nodiscard]] Scan scanDomain(const BackupSources &sources, const QString &domain,
                              const Limits &limits = appScanLimits());
// Every file of the backup outside the camera roll; domains are those of the open backup's
// summary (a natively decrypted backup is read domain by domain).
[[nodiscard]] Scan scanAllApps(const BackupSources &sources, const QStringList &domains,
                               const Limits &limits = allAppsScanLimits());

} // namespace BackupMediaScan
