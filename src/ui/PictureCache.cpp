#include "PictureCache.h"

#include <QMutexLocker>

#include <algorithm>

PictureCache::PictureCache(qint64 limitBytes) : m_pictures(int(limitBytes / 1024)) {}

std::optional<DecodedPicture> PictureCache::find(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    if (const DecodedPicture *hit = m_pictures.object(key))
        return *hit;
    return std::nullopt;
}

bool PictureCache::contains(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_pictures.contains(key);
}

void PictureCache::insert(const QString &key, const QImage &image)
{
    if (key.isEmpty() || image.isNull())
        return;
    auto *picture = new DecodedPicture;
    picture->image = image;
    QMutexLocker lock(&m_lock);
    m_pictures.insert(key, picture, std::max(1, int(image.sizeInBytes() / 1024)));
}

void PictureCache::insertFailure(const QString &key, const QString &why)
{
    if (key.isEmpty())
        return;
    QMutexLocker lock(&m_lock);
    m_pictures.insert(key, new DecodedPicture(DecodedPicture::refused(why)), 1);
}

qint64 PictureCache::cachedBytes() const
{
    QMutexLocker lock(&m_lock);
    return qint64(m_pictures.totalCost()) * 1024;
}

void PictureCache::clear()
{
    QMutexLocker lock(&m_lock);
    m_pictures.clear();
}
