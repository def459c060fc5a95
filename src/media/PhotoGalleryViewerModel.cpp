#include "PhotoGalleryViewerModel.h"

#include "BackupPhotoAccess.h"
#include "BackupPhotosGalleryModel.h"
#include "BackupThumbnail.h"
#include "Continuation.h"
#include "DeviceModel.h"
#include "PrivateTemp.h"

#include <QUuid>

PhotoGalleryViewerModel::PhotoGalleryViewerModel(QObject *parent) : QObject(parent)
{
    m_details.setShortTimes(true);
}

PhotoGalleryViewerModel::~PhotoGalleryViewerModel()
{
    // Closing by any way leaves no playback copy behind.
    stopPlayer();
}

void PhotoGalleryViewerModel::setVm(DeviceModel *vm)
{
    if (vm == m_vm)
        return;
    m_vm = vm;
    emit vmChanged();
    load();
}

QVariantList PhotoGalleryViewerModel::photoValues() const
{
    QVariantList list;
    list.reserve(m_photos.size());
    for (const DeviceModelBackupPhoto &photo : m_photos)
        list.append(QVariant::fromValue(photo));
    return list;
}

void PhotoGalleryViewerModel::setPhotos(const QVariantList &photos)
{
    QList<DeviceModelBackupPhoto> list;
    list.reserve(photos.size());
    for (const QVariant &value : photos)
        list.append(value.value<DeviceModelBackupPhoto>());
    setPhotoList(list);
}

void PhotoGalleryViewerModel::setPhotoList(const QList<DeviceModelBackupPhoto> &photos)
{
    if (photos == m_photos)
        return;
    m_photos = photos;
    emit photosChanged();
    emit indexChanged();
    load();
}

void PhotoGalleryViewerModel::setIndex(int index)
{
    if (index == m_index)
        return;
    stopPlayer();
    m_index = index;
    emit indexChanged();
    load();
}

QString PhotoGalleryViewerModel::counterText() const
{
    return QStringLiteral("%1 of %2").arg(qint64(m_index) + 1).arg(qint64(m_photos.size()));
}

bool PhotoGalleryViewerModel::isVideo() const
{
    return BackupPhotosGalleryModel::isVideoName(currentName());
}

QString PhotoGalleryViewerModel::currentName() const
{
    return m_index >= 0 && m_index < m_photos.size() ? m_photos.at(m_index).name : QString();
}

QUrl PhotoGalleryViewerModel::playerSource() const
{
    return m_playerPath ? QUrl::fromLocalFile(*m_playerPath) : QUrl();
}

void PhotoGalleryViewerModel::setItem(const QVariant &item)
{
    m_item = item;
    emit itemChanged();
}

void PhotoGalleryViewerModel::step(int change)
{
    const qint64 target = qint64(m_index) + change;
    if (target < 0 || target >= m_photos.size())
        return;
    setIndex(int(target));
}

void PhotoGalleryViewerModel::load()
{
    stopPlayer();
    const quint64 generation = ++m_generation;
    m_bytes.clear();
    m_details.clear();
    setItem(QVariant());
    if (!m_vm || m_index < 0 || m_index >= m_photos.size())
        return;
    const DeviceModelBackupPhoto photo = m_photos.at(m_index);
    DeviceModel *vm = m_vm;
    // Each answer is checked against the latest load: a slow read of a file the user has
    // moved past never fills in the shown one.
    Continuation::after(BackupPhotoAccess::source(vm, photo))
        .then(this, [this, vm, photo, generation](const DeviceModelPhotoSource &source) {
            if (generation != m_generation)
                return;
            Continuation::after(BackupPhotoAccess::data(vm, photo))
                .then(this, [this, photo, source,
                             generation](const std::optional<QByteArray> &bytes) {
                    if (generation != m_generation)
                        return;
                    // Nothing to show still says why, in place of the picture.
                    if (!bytes || bytes->isEmpty()) {
                        m_details.refuse(BackupPhotoAccess::unreadReason(photo));
                        return;
                    }
                    m_bytes = *bytes;
                    const auto date = [](const std::optional<QDateTime> &d) {
                        return d ? QVariant(*d) : QVariant();
                    };
                    setItem(QVariantMap{
                        {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {QStringLiteral("data"), *bytes},
                        {QStringLiteral("name"), photo.name},
                        {QStringLiteral("app"), source.app},
                        {QStringLiteral("domain"), source.domain},
                        {QStringLiteral("folder"), source.folder},
                        {QStringLiteral("created"), date(source.created)},
                        {QStringLiteral("modified"), date(source.modified)},
                    });
                    // Videos get their still only: no metadata.
                    m_details.load(*bytes, photo.name, maxPixel,
                                   !BackupPhotosGalleryModel::isVideoName(photo.name));
                });
        });
}

void PhotoGalleryViewerModel::stopPlayer()
{
    if (!m_playerPath)
        return;
    removePrivateTempItem(*m_playerPath);
    m_playerPath.reset();
    emit playerChanged();
}

void PhotoGalleryViewerModel::playVideo()
{
    if (!m_item.isValid() || m_bytes.isEmpty())
        return;
    const QByteArray bytes = m_bytes;
    stopPlayer();
    QString ext = BackupPhotosGalleryModel::extensionOf(currentName());
    if (ext.isEmpty())
        ext = QStringLiteral("mov");
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return;
    const QString path =
        folder + u'/' + BackupThumbnail::tempFileName(QStringLiteral("vxplay_"), ext);
    if (!writePrivateFile(path, bytes))
        return;
    m_playerPath = path;
    emit playerChanged();
}

void PhotoGalleryViewerModel::togglePlayback()
{
    if (m_playerPath)
        stopPlayer();
    else
        playVideo();
}

QVariant PhotoGalleryViewerModel::photoAt(int position) const
{
    if (position < 0 || position >= m_photos.size())
        return {};
    return QVariant::fromValue(m_photos.at(position));
}
