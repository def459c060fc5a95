// Media that apps keep in the open backup: the media search of one domain and the deep scans
// of one app or of every app, with the kind rules they share.

#include "DeviceModel.h"

#include "BackupCopies.h"
#include "BackupFiles.h"
#include "BackupMediaKind.h"
#include "BackupMediaScan.h"
#include "Continuation.h"
#include "Counted.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QtConcurrent>

std::optional<QString>
DeviceModel::mediaKind(const QString &extension, const QString &text,
                       const std::function<std::optional<QByteArray>()> &head)
{
    return BackupMediaKind::mediaKind(extension, text, head);
}

std::optional<QString> DeviceModel::mediaKind(const QString &extension, const QString &text,
                                              const QString &path)
{
    return BackupMediaKind::mediaKindAt(extension, text, path);
}

std::optional<QString>
DeviceModel::otherMediaKind(const QString &extension, const QString &text,
                            const std::function<std::optional<QByteArray>()> &head)
{
    return BackupMediaKind::otherMediaKind(extension, text, head);
}

QString DeviceModel::viewabilityNote(const QString &app)
{
    return BackupMediaKind::viewabilityNote(app);
}

QFuture<void> DeviceModel::findMedia(const QString &domain, const QString &wholeName,
                                     const std::optional<QString> &folder)
{
    // An app's name comes from the backup: the titles and the status hold what a label shows.
    const QString name = shownPart(wholeName);
    const quint64 run = ++m_mediaRun;
    setLoadingMedia(true);
    setMediaRequested(true);
    setMediaTitle(name + QStringLiteral(" media"));
    setStatus(QStringLiteral("Finding media in ") + name + QStringLiteral("…"));
    setOtherMedia({});
    return Continuation::after(backupSourcesReady())
        .then(this,
              [domain, folder](const BackupSources &sources) {
                  return QtConcurrent::run(workPool(), [sources, domain, folder] {
                      return BackupMediaScan::findMedia(sources, domain, folder);
                  });
              })
        .unwrap()
        .then(this, [this, run, name](const QList<MediaFile> &found) {
            if (run != m_mediaRun)
                return;
            setOtherMedia(found);
            setLoadingMedia(false);
            setStatus(found.isEmpty() ? QStringLiteral("No other media found in ") + name + u'.'
                                      : QString::number(found.size()) +
                                            QStringLiteral(" media files in ") + name + u'.');
        });
}

QFuture<void> DeviceModel::deepScan(const QString &domain, const QString &wholeName)
{
    const QString name = shownPart(wholeName);
    const quint64 photosRun = ++m_photosRun;
    const quint64 mediaRun = ++m_mediaRun;
    setLoadingPhotos(true);
    setLoadingMedia(true);
    setPhotosRequested(true);
    setMediaRequested(false);
    setPhotosTitle(name + QStringLiteral(" media"));
    setMediaTitle(name + QStringLiteral(" media"));
    setStatus(QStringLiteral("Deep scanning ") + name + QStringLiteral("…"));
    setBackupPhotos({});
    setOtherMedia({});
    return Continuation::after(backupSourcesReady())
        .then(this,
              [domain](const BackupSources &sources) {
                  return QtConcurrent::run(workPool(), [sources, domain] {
                      return BackupMediaScan::scanDomain(sources, domain);
                  });
              })
        .unwrap()
        .then(this, [this, photosRun, mediaRun, name](const BackupMediaScan::Scan &scan) {
            const bool latestPhotos = photosRun == m_photosRun;
            const bool latestMedia = mediaRun == m_mediaRun;
            if (latestPhotos)
                setBackupPhotos(scan.photos);
            if (latestMedia)
                setOtherMedia(scan.others);
            if (latestPhotos)
                setLoadingPhotos(false);
            if (latestMedia)
                setLoadingMedia(false);
            if (latestPhotos && latestMedia)
                setStatus(name + QStringLiteral(": ") +
                          counted(scan.photos.size(), QStringLiteral("image")) +
                          QStringLiteral(", ") +
                          counted(scan.others.size(), QStringLiteral("other file")) + u'.');
        });
}

QFuture<void> DeviceModel::deepScanAllApps()
{
    const quint64 photosRun = ++m_photosRun;
    const quint64 mediaRun = ++m_mediaRun;
    setLoadingPhotos(true);
    setLoadingMedia(true);
    setPhotosRequested(true);
    setMediaRequested(false);
    setPhotosTitle(QStringLiteral("Media hidden in apps"));
    setStatus(QStringLiteral(
        "Deep scanning every app (skipping the camera roll). This can take a minute…"));
    setBackupPhotos({});
    setOtherMedia({});
    QStringList domains;
    for (const DomainSummary &summary : m_domains)
        domains.append(summary.domain);
    return Continuation::after(backupSourcesReady())
        .then(this,
              [domains](const BackupSources &sources) {
                  return QtConcurrent::run(workPool(), [sources, domains] {
                      return BackupMediaScan::scanAllApps(sources, domains);
                  });
              })
        .unwrap()
        .then(this, [this, photosRun, mediaRun](const BackupMediaScan::Scan &scan) {
            const bool latestPhotos = photosRun == m_photosRun;
            const bool latestMedia = mediaRun == m_mediaRun;
            if (latestPhotos)
                setBackupPhotos(scan.photos);
            if (latestMedia)
                setOtherMedia(scan.others);
            if (latestPhotos)
                setLoadingPhotos(false);
            if (latestMedia)
                setLoadingMedia(false);
            if (latestPhotos && latestMedia)
                setStatus(QStringLiteral("Whole backup: ") +
                          counted(scan.photos.size(), QStringLiteral("image")) +
                          QStringLiteral(", ") +
                          counted(scan.others.size(), QStringLiteral("other media file")) + u'.');
        });
}

QFuture<std::optional<QByteArray>> DeviceModel::mediaData(const MediaFile &file)
{
    const BackupSources sources = backupForms();
    if (file.directPath) {
        // Only below the open backup's own folders, beneath them without a link.
        const auto root = BackupFiles::rootOf(sources, *file.directPath);
        if (!root)
            return QtFuture::makeReadyFuture(std::optional<QByteArray>());
        return QtConcurrent::run(workPool(), [root = *root, path = *file.directPath] {
            return BackupFiles::readBelow(root, path, BackupFiles::kMaxViewedBytes);
        });
    }
    if (!sources.isNative())
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    return QtConcurrent::run(workPool(), [sources, domain = file.domain, path = file.relativePath] {
        return BackupFiles::decryptNative(sources, domain, path, BackupFiles::kMaxViewedBytes);
    });
}

QFuture<std::optional<QString>> DeviceModel::mediaCopy(const MediaFile &file, const QString &name)
{
    const BackupSources sources = backupForms();
    return QtConcurrent::run(workPool(), [sources, file, name, copies = copies()] {
        const auto source =
            file.directPath ? BackupFiles::directSource(sources, *file.directPath)
                            : BackupFiles::nativeSource(sources, file.domain, file.relativePath);
        if (!source)
            return std::optional<QString>();
        return copies->copyInFolder(*source, sources.keybag, QStringLiteral("vxopen_"), name);
    });
}
