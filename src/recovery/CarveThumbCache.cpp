#include "CarveThumbCache.h"

#include "OutsideDecode.h"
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

DecodedPicture CarveThumbCache::decode(const QString &path, int maxPixel,
                                       const std::shared_ptr<DecodeCancel> &cancel)
{
    if (maxPixel < 1)
        return DecodedPicture::refused(QStringLiteral("no size was asked for"));
    return OutsideDecode::picture(path, maxPixel, cancel);
}

DecodedPicture CarveThumbCache::countedDecode(const QString &path, int maxPixel,
                                              const std::shared_ptr<DecodeCancel> &cancel)
{
    ++m_decodes;
    return decode(path, maxPixel, cancel);
}

QFuture<DecodedPicture>
CarveThumbCache::decodeInBackground(const QString &path, int maxPixel,
                                    const std::shared_ptr<DecodeCancel> &cancel)
{
    return QtConcurrent::run(workPool(), [this, path, maxPixel, cancel] {
        return countedDecode(path, maxPixel, cancel);
    });
}

QFuture<QImage> CarveThumbCache::thumbnail(const QString &path, int maxPixel)
{
    const QString key = keyFor(path);
    if (key.isEmpty())
        return QtFuture::makeReadyFuture(QImage());
    if (const auto kept = m_pictures.find(key))
        return QtFuture::makeReadyFuture(kept->image);
    return QtConcurrent::run(workPool(), [this, path, key, maxPixel] {
        const QImage image = countedDecode(path, maxPixel, {}).image;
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
