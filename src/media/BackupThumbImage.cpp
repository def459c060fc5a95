#include "BackupThumbImage.h"

#include "BackupPhotoAccess.h"
#include "BackupPhotosGalleryModel.h"
#include "BackupThumbnail.h"
#include "Continuation.h"

#include <QCache>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

QMutex thumbCacheLock;

QCache<QString, QImage> &thumbCache()
{
    // Costs in kibibytes, so the limit fits QCache's int.
    static QCache<QString, QImage> images(int(BackupThumbImage::cacheLimitBytes / 1024));
    return images;
}

// Ids repeat across backups of one phone, so the whole record names the picture.
QString thumbCacheKey(const DeviceModelBackupPhoto &photo, int maxPixel)
{
    return QStringList{photo.id,
                       photo.name,
                       photo.domain,
                       photo.relativePath,
                       photo.directPath.value_or(QStringLiteral("-")),
                       QString::number(photo.bytes),
                       QString::number(maxPixel)}
        .join(QChar(0));
}

} // namespace

BackupThumbImage::BackupThumbImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BackupThumbImage::setVm(DeviceModel *vm)
{
    if (vm == m_vm)
        return;
    m_vm = vm;
    emit vmChanged();
    reload();
}

void BackupThumbImage::setPhoto(const DeviceModelBackupPhoto &photo)
{
    if (photo == m_photo)
        return;
    m_photo = photo;
    emit photoChanged();
    reload();
}

bool BackupThumbImage::isVideo() const
{
    return BackupPhotosGalleryModel::isVideoName(m_photo.name);
}

void BackupThumbImage::setMaxPixel(int pixels)
{
    if (pixels == m_maxPixel)
        return;
    m_maxPixel = pixels;
    emit maxPixelChanged();
    reload();
}

void BackupThumbImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void BackupThumbImage::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void BackupThumbImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    reload();
}

void BackupThumbImage::reload()
{
    if (!isComponentComplete() || m_reloadPending)
        return;
    // Several properties are often set together: fetch once, after the last of them.
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadPending = false;
        const quint64 generation = ++m_generation;
        m_image = QImage();
        update();
        if (!m_vm || m_photo.id.isEmpty()) {
            setStatus(Status::Null);
            return;
        }
        const QString key = thumbCacheKey(m_photo, m_maxPixel);
        {
            QMutexLocker lock(&thumbCacheLock);
            if (const QImage *hit = thumbCache().object(key)) {
                m_image = *hit;
                lock.unlock();
                setStatus(Status::Ready);
                update();
                return;
            }
        }
        setStatus(Status::Loading);
        const DeviceModelBackupPhoto photo = m_photo;
        const int maxPixel = m_maxPixel;
        const QString ext = BackupPhotosGalleryModel::extensionOf(photo.name);
        const auto fail = [this, photo] {
            setStatus(Status::Failed);
            emit failed(photo.id);
        };
        Continuation::after(BackupPhotoAccess::data(m_vm, photo))
            .then(this, [this, generation, ext, maxPixel, key,
                         fail](const std::optional<QByteArray> &bytes) {
                if (generation != m_generation)
                    return;
                if (!bytes || bytes->isEmpty()) {
                    fail();
                    return;
                }
                Continuation::after(BackupThumbnail::start(*bytes, ext, maxPixel))
                    .then(this, [this, generation, key, fail](const QImage &image) {
                        // A picture of a photo this tile no longer shows is dropped.
                        if (generation != m_generation)
                            return;
                        if (image.isNull()) {
                            fail();
                            return;
                        }
                        {
                            QMutexLocker lock(&thumbCacheLock);
                            thumbCache().insert(key, new QImage(image),
                                                std::max(1, int(image.sizeInBytes() / 1024)));
                        }
                        m_image = image;
                        setStatus(Status::Ready);
                        update();
                    });
            });
    });
}

void BackupThumbImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF box(width(), height());
    const QSizeF drawn = QSizeF(m_image.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), box), m_radius, m_radius);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}

qint64 BackupThumbImage::cachedBytes()
{
    QMutexLocker lock(&thumbCacheLock);
    return qint64(thumbCache().totalCost()) * 1024;
}

void BackupThumbImage::clearCache()
{
    QMutexLocker lock(&thumbCacheLock);
    thumbCache().clear();
}

bool BackupThumbImage::isCached(const DeviceModelBackupPhoto &photo, int maxPixel)
{
    QMutexLocker lock(&thumbCacheLock);
    return thumbCache().contains(thumbCacheKey(photo, maxPixel));
}
