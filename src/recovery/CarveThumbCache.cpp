#include "CarveThumbCache.h"

#include "ImageDecode.h"
#include "WorkPool.h"

#include <QFile>
#include <QtConcurrent>

#include <sys/stat.h>

CarveThumbCache &CarveThumbCache::shared()
{
    static CarveThumbCache cache;
    return cache;
}

CarveThumbCache::CarveThumbCache(qint64 maxBytes) : m_pictures(maxBytes) {}

QString CarveThumbCache::keyFor(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return path + QStringLiteral("|%1:%2:%3:%4.%5:%6.%7")
                      .arg(st.st_dev)
                      .arg(st.st_ino)
                      .arg(st.st_size)
                      .arg(st.st_mtim.tv_sec)
                      .arg(st.st_mtim.tv_nsec)
                      .arg(st.st_ctim.tv_sec)
                      .arg(st.st_ctim.tv_nsec);
}

QImage CarveThumbCache::decode(const QString &path, int maxPixel)
{
    if (maxPixel < 1)
        return {};
    return ImageDecode::fromFile(path, maxPixel);
}

QImage CarveThumbCache::countedDecode(const QString &path, int maxPixel)
{
    ++m_decodes;
    return decode(path, maxPixel);
}

QFuture<QImage> CarveThumbCache::decodeInBackground(const QString &path, int maxPixel)
{
    return QtConcurrent::run(workPool(),
                             [this, path, maxPixel] { return countedDecode(path, maxPixel); });
}

QFuture<QImage> CarveThumbCache::thumbnail(const QString &path, int maxPixel)
{
    const QString key = keyFor(path);
    if (key.isEmpty())
        return QtFuture::makeReadyFuture(QImage());
    if (const auto kept = m_pictures.find(key))
        return QtFuture::makeReadyFuture(*kept);
    return QtConcurrent::run(workPool(), [this, path, key, maxPixel] {
        const QImage image = countedDecode(path, maxPixel);
        // A failed decode keeps nothing, so the next look tries again.
        m_pictures.insert(key, image);
        return image;
    });
}

qint64 CarveThumbCache::bytesKept() const
{
    return m_pictures.cachedBytes();
}

int CarveThumbCache::decodes() const
{
    return m_decodes;
}
