#include "CarveThumbImage.h"

#include "CarveThumbCache.h"

CarveThumbImage::CarveThumbImage(QQuickItem *parent)
    : AsyncPictureItem(CarveThumbCache::shared().pictures(), parent)
{
}

void CarveThumbImage::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit pathChanged();
    reload();
}

void CarveThumbImage::setMaxPixel(int maxPixel)
{
    if (m_maxPixel == maxPixel)
        return;
    m_maxPixel = maxPixel;
    emit maxPixelChanged();
    reload();
}

bool CarveThumbImage::hasSource() const
{
    return !m_path.isEmpty();
}

QString CarveThumbImage::pictureKey() const
{
    return CarveThumbCache::keyFor(m_path);
}

QFuture<DecodedPicture> CarveThumbImage::makePicture(const std::shared_ptr<DecodeCancel> &cancel,
                                                     std::function<bool()>)
{
    return CarveThumbCache::shared().decodeInBackground(m_path, m_maxPixel, cancel);
}
