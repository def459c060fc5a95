#include "ThumbnailImage.h"

#include "Continuation.h"
#include "ImageDecode.h"
#include "VideoFrame.h"

#include <QCache>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace {

QMutex cacheLock;

QCache<QString, QImage> &cache()
{
    // Costs are in kibibytes, so the limit fits QCache's int.
    static QCache<QString, QImage> images(int(ThumbnailImage::cacheLimitBytes / 1024));
    return images;
}

int costOf(const QImage &image)
{
    return std::max(1, int(image.sizeInBytes() / 1024));
}

// Decoding is memory- and processor-hungry: a grid of hundreds of tiles decodes a few at a
// time and never starves the app's other work.
QThreadPool *decodePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        return p;
    }();
    return pool;
}

// A file's cache key changes when the file does.
QString fileKey(const QString &path, int maxPixel)
{
    const QFileInfo info(path);
    return QStringLiteral("f:%1:%2:%3:%4")
        .arg(path)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(maxPixel);
}

} // namespace

ThumbnailImage::ThumbnailImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ThumbnailImage::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    reload();
}

void ThumbnailImage::setBytes(const QByteArray &bytes)
{
    if (bytes.isSharedWith(m_bytes) || bytes == m_bytes)
        return;
    m_bytes = bytes;
    emit bytesChanged();
    reload();
}

void ThumbnailImage::setBytesKey(const QString &key)
{
    if (key == m_bytesKey)
        return;
    m_bytesKey = key;
    emit bytesKeyChanged();
    reload();
}

void ThumbnailImage::setMaxPixel(int pixels)
{
    if (pixels == m_maxPixel)
        return;
    m_maxPixel = pixels;
    emit maxPixelChanged();
    reload();
}

void ThumbnailImage::setVideo(bool video)
{
    if (video == m_video)
        return;
    m_video = video;
    emit videoChanged();
    reload();
}

void ThumbnailImage::setCrop(bool crop)
{
    if (crop == m_crop)
        return;
    m_crop = crop;
    emit cropChanged();
    update();
}

void ThumbnailImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void ThumbnailImage::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void ThumbnailImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    reload();
}

void ThumbnailImage::reload()
{
    if (!isComponentComplete())
        return;
    // Several properties are often set together: decode once, after the last of them.
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadPending = false;
        const quint64 generation = ++m_generation;
        m_image = QImage();
        update();
        const bool fromBytes = !m_bytes.isEmpty();
        if (!fromBytes && m_path.isEmpty()) {
            setStatus(Status::Null);
            return;
        }
        const int maxPixel = m_maxPixel;
        const QString key =
            fromBytes
                ? (m_bytesKey.isEmpty() ? QString()
                                        : QStringLiteral("b:%1:%2").arg(m_bytesKey).arg(maxPixel))
                : (m_video ? QStringLiteral("v:") : QString()) + fileKey(m_path, maxPixel);
        if (!key.isEmpty()) {
            QMutexLocker lock(&cacheLock);
            if (const QImage *hit = cache().object(key)) {
                m_image = *hit;
                lock.unlock();
                setStatus(Status::Ready);
                update();
                return;
            }
        }
        setStatus(Status::Loading);
        const QString path = m_path;
        const QByteArray bytes = m_bytes;
        const bool video = m_video && bytes.isEmpty();
        QPointer<ThumbnailImage> self(this);
        Continuation::after(QtConcurrent::run(decodePool(), [path, bytes, video, maxPixel, key] {
            QImage image = video             ? VideoFrame::grab(path, maxPixel)
                           : bytes.isEmpty() ? ImageDecode::fromFile(path, maxPixel)
                                             : ImageDecode::fromBytes(bytes, maxPixel);
            if (!image.isNull() && !key.isEmpty()) {
                QMutexLocker lock(&cacheLock);
                cache().insert(key, new QImage(image), costOf(image));
            }
            return image;
        })).then(this, [self, generation](const QImage &image) {
            // A late decode of a picture this item no longer shows is dropped.
            if (!self || generation != self->m_generation)
                return;
            self->m_image = image;
            self->setStatus(image.isNull() ? Status::Error : Status::Ready);
            self->update();
        });
    });
}

void ThumbnailImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF box(width(), height());
    QSizeF drawn = QSizeF(m_image.size())
                       .scaled(box, m_crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), box), m_radius, m_radius);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}

qint64 ThumbnailImage::cachedBytes()
{
    QMutexLocker lock(&cacheLock);
    return qint64(cache().totalCost()) * 1024;
}

void ThumbnailImage::clearCache()
{
    QMutexLocker lock(&cacheLock);
    cache().clear();
}
