// The open backup's photos: the listings by domain and from the Photos library, one record's
// bytes and source, saving records into a folder, and a camera-roll file by name.

#include "DeviceModel.h"

#include "BackupMediaKind.h"
#include "BackupPhotoFiles.h"
#include "BackupPhotoListing.h"
#include "Continuation.h"
#include "FileReveal.h"
#include "RunningWork.h"
#include "WorkPool.h"

#include <QPointer>
#include <QUrl>
#include <QtConcurrent>

namespace {

const QString kPhotosCameraRoll = QStringLiteral("CameraRollDomain");

// Each word's first letter in upper case and the rest in lower case ("WhatsApp photos" ->
// "Whatsapp Photos").
QString capitalisedWords(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        out += wordStart ? c.toUpper() : c.toLower();
        wordStart = c.isSpace();
    }
    return out;
}

// How many of a kind of photo a list holds: "3 screenshots", "1 screenshot", "1 photo or
// video" (the kinds' names are plural nouns).
QString countedPhotos(qsizetype count, const QString &kind)
{
    if (count != 1)
        return QString::number(count) + u' ' + kind;
    QStringList words = kind.split(u' ');
    for (QString &word : words) {
        const QString lower = word.toLower();
        if (lower == QLatin1String("photos") || lower == QLatin1String("videos") ||
            lower == QLatin1String("screenshots"))
            word.chop(1);
        else if (word == QLatin1String("&"))
            word = QStringLiteral("or");
    }
    return QStringLiteral("1 ") + words.join(u' ');
}

} // namespace

bool DeviceModel::photoPathMatches(const QString &path, const QSet<QString> &extensions,
                                   const std::optional<QString> &pathPrefix)
{
    return BackupMediaKind::photoPathMatches(path, extensions, pathPrefix);
}

QFuture<void> DeviceModel::loadPhotos(const QString &domain,
                                      const std::optional<QString> &pathPrefix,
                                      const std::optional<QString> &ext, bool videos,
                                      const QString &title)
{
    const quint64 run = ++m_photosRun;
    setLoadingPhotos(true);
    setPhotosRequested(true);
    setPhotosTitle(capitalisedWords(title));
    setStatus(QStringLiteral("Finding ") + title + QStringLiteral("…"));
    setBackupPhotos({});
    const BackupPhotoListing::Request request{domain, pathPrefix, ext, videos};
    return Continuation::after(backupSourcesReady())
        .then(this,
              [request](const BackupSources &sources) {
                  return QtConcurrent::run(workPool(), [sources, request] {
                      return BackupPhotoListing::list(sources, request);
                  });
              })
        .unwrap()
        .then(this, [this, run, title](const QList<BackupPhoto> &photos) {
            if (run != m_photosRun)
                return;
            setBackupPhotos(photos);
            setLoadingPhotos(false);
            setStatus(photos.isEmpty() ? QStringLiteral("No ") + title + QStringLiteral(" found.")
                                       : countedPhotos(photos.size(), title) +
                                             QStringLiteral(" in this backup."));
        });
}

void DeviceModel::startLoadPhotos(const QString &domain, const QString &pathPrefix,
                                  const QString &ext, bool videos, const QString &title)
{
    (void)loadPhotos(domain, pathPrefix.isEmpty() ? std::nullopt : std::optional(pathPrefix),
                     ext.isEmpty() ? std::nullopt : std::optional(ext), videos, title);
}

QFuture<void> DeviceModel::loadLibraryPhotos(const QString &filter, const QString &title)
{
    const quint64 run = ++m_photosRun;
    setLoadingPhotos(true);
    setPhotosRequested(true);
    setPhotosTitle(title);
    setBackupPhotos({});
    setStatus(QStringLiteral("Reading the Photos library…"));
    const DatabaseLookup library =
        lookupByForm(kPhotosCameraRoll, QStringLiteral("Media/PhotoData/Photos.sqlite"),
                     QStringLiteral("Photos.sqlite"), QStringLiteral("PhotoData"));
    return Continuation::after(library)
        .then(this,
              [this, filter](
                  const std::optional<BackupQueries::Database> &db) -> QFuture<QList<BackupPhoto>> {
                  if (!db)
                      return QtFuture::makeReadyFuture(QList<BackupPhoto>());
                  return Continuation::after(backupSourcesReady())
                      .then(this,
                            [db = *db, filter](const BackupSources &sources) {
                                return QtConcurrent::run(workPool(), [db, filter, sources] {
                                    return BackupPhotoListing::libraryFiles(
                                        sources, BackupPhotoListing::libraryPaths(db, filter));
                                });
                            })
                      .unwrap();
              })
        .unwrap()
        .then(this, [this, run, title](const QList<BackupPhoto> &photos) {
            if (run != m_photosRun)
                return;
            setBackupPhotos(photos);
            setLoadingPhotos(false);
            const QString lower = title.toLower();
            setStatus(photos.isEmpty()
                          ? QStringLiteral("No ") + lower + QStringLiteral(" found in this backup.")
                          : countedPhotos(photos.size(), lower) + u'.');
        });
}

QFuture<std::optional<QByteArray>> DeviceModel::photoData(const BackupPhoto &photo)
{
    if (!photo.directPath && !(m_nativeManifestDB && m_nativeFolder && m_nativeKeybag))
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    const BackupSources sources = backupForms();
    return QtConcurrent::run(
        workPool(), [sources, photo] { return BackupPhotoFiles::photoBytes(sources, photo); });
}

QFuture<DeviceModel::PhotoSource> DeviceModel::photoSource(const BackupPhoto &photo)
{
    PhotoSource source;
    if (photo.domain == kPhotosCameraRoll)
        source.app = QStringLiteral("Camera Roll (Photos)");
    else if (photo.domain.isEmpty())
        source.app = QStringLiteral("-");
    else
        source.app = domainDisplayName(photo.domain);
    source.domain = photo.domain;
    source.folder = BackupPhotoFiles::photoFolder(photo);
    const BackupSources sources = backupForms();
    return QtConcurrent::run(workPool(), [sources, photo, source]() mutable {
        const BackupPhotoFiles::Dates dates = BackupPhotoFiles::photoDates(sources, photo);
        source.created = dates.created;
        source.modified = dates.modified;
        return source;
    });
}

QFuture<void> DeviceModel::savePhotos(const QList<BackupPhoto> &photos, const QString &folder)
{
    setWorking(true);
    setProgress(QStringLiteral("Saving photos…"));
    const BackupSources sources = backupForms();
    // In the record of running work from the press to the end: a quit asks about it, and its
    // stop is heard between files (and between pieces of a large one).
    auto stop = std::make_shared<BackupCrypto::CancelFlag>(false);
    // Held by the step that ends the run; the record's own fail only looks at it.
    auto work = std::make_shared<RunningWork::Registration>();
    const auto end = [self = QPointer(this)](RunningWork::Registration &registration) {
        if (!registration.isActive())
            return false;
        registration.end();
        if (self) {
            self->setWorking(false);
            self->setProgress(QString());
        }
        return bool(self);
    };
    *work = RunningWork::begin(
        {QStringLiteral("A save of the backup's photos"),
         [self = QPointer(this)] { return self ? self->m_progress : QString(); },
         [stop] { stop->store(true); },
         [self = QPointer(this), end, weak = std::weak_ptr(work)](const QString &why) {
             const auto registration = weak.lock();
             if (registration && end(*registration) && self)
                 self->setStatus(QStringLiteral("The photo save stopped: ") + why + u'.');
         }});
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [sources, photos, folder, stop] {
                                                     return BackupPhotoFiles::saveCopies(
                                                         sources, photos, folder, stop.get());
                                                 }))
        .then(this, [this, folder, end, work](const BackupPhotoFiles::SaveTally &tally) {
            if (!end(*work))
                return;
            setStatus(BackupPhotoFiles::savedText(tally, folder));
            // A save cut short by a quit opens no file manager.
            if (!tally.stopped)
                revealInFileManager(folder);
        });
}

void DeviceModel::startSavePhotos(const QVariantList &photos, const QString &folder)
{
    QList<BackupPhoto> list;
    for (const QVariant &value : photos) {
        if (value.canConvert<BackupPhoto>())
            list.append(value.value<BackupPhoto>());
    }
    const QUrl url(folder);
    (void)savePhotos(list, url.isLocalFile() ? url.toLocalFile() : folder);
}

QFuture<std::optional<QByteArray>> DeviceModel::photoFile(const QString &name,
                                                          const QString &folder)
{
    return Continuation::after(backupSourcesReady())
        .then(this,
              [name, folder](const BackupSources &sources) {
                  return QtConcurrent::run(workPool(), [sources, name, folder] {
                      return BackupPhotoFiles::cameraRollFile(sources, name, folder);
                  });
              })
        .unwrap();
}
