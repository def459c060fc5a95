#include "PictureCache.h"

#include <QMutexLocker>

#include <algorithm>

PictureCache::PictureCache(qint64 limitBytes) : m_images(int(limitBytes / 1024)) {}

std::optional<QImage> PictureCache::find(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    if (const QImage *hit = m_images.object(key))
        return *hit;
    return std::nullopt;
}

bool PictureCache::contains(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_images.contains(key);
}

void PictureCache::insert(const QString &key, const QImage &image)
{
    if (key.isEmpty() || image.isNull())
        return;
    QMutexLocker lock(&m_lock);
    m_images.insert(key, new QImage(image), std::max(1, int(image.sizeInBytes() / 1024)));
}

void PictureCache::insertFailure(const QString &key)
{
    if (key.isEmpty())
        return;
    QMutexLocker lock(&m_lock);
    m_images.insert(key, new QImage(), 1);
}

qint64 PictureCache::cachedBytes() const
{
    QMutexLocker lock(&m_lock);
    return qint64(m_images.totalCost()) * 1024;
}

void PictureCache::clear()
{
    QMutexLocker lock(&m_lock);
    m_images.clear();
}
