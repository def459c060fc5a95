#include "ThumbnailImage.h"

#include "PictureCache.h"

#include "OutsideDecode.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

PictureCache &thumbnailCache()
{
    static PictureCache cache(ThumbnailImage::cacheLimitBytes);
    return cache;
}

// Each decode holds a thread while it waits for the decoding process: a grid of hundreds of
// tiles asks a few at a time (as many as there are processes) and never starves the app's
// other work.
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
QString thumbnailFileKey(const QString &path, int maxPixel)
{
    const QFileInfo info(path);
    return QStringLiteral("f:%1:%2:%3:%4")
        .arg(path)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(maxPixel);
}

} // namespace

ThumbnailImage::ThumbnailImage(QQuickItem *parent) : AsyncPictureItem(thumbnailCache(), parent) {}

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
    if (crop == cropped())
        return;
    setCropped(crop);
    emit cropChanged();
}

bool ThumbnailImage::hasSource() const
{
    return !m_bytes.isEmpty() || !m_path.isEmpty();
}

QString ThumbnailImage::pictureKey() const
{
    if (!m_bytes.isEmpty())
        return m_bytesKey.isEmpty() ? QString()
                                    : QStringLiteral("b:%1:%2").arg(m_bytesKey).arg(m_maxPixel);
    return (m_video ? QStringLiteral("v:") : QString()) + thumbnailFileKey(m_path, m_maxPixel);
}

QFuture<DecodedPicture> ThumbnailImage::makePicture(const std::shared_ptr<DecodeCancel> &cancel,
                                                    std::function<bool()>)
{
    const QString path = m_path;
    const QByteArray bytes = m_bytes;
    const bool video = m_video && bytes.isEmpty();
    const int maxPixel = m_maxPixel;
    return QtConcurrent::run(decodePool(), [path, bytes, video, maxPixel, cancel] {
        return video             ? OutsideDecode::still(path, maxPixel, cancel)
               : bytes.isEmpty() ? OutsideDecode::picture(path, maxPixel, cancel)
                                 : OutsideDecode::picture(bytes, maxPixel, cancel);
    });
}

qint64 ThumbnailImage::cachedBytes()
{
    return thumbnailCache().cachedBytes();
}

void ThumbnailImage::clearCache()
{
    thumbnailCache().clear();
}
