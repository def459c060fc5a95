#include "CarveThumbCache.h"

#include "Files.h"

#include <QFile>
#include <QImageReader>
#include <QtConcurrent>

#include <sys/stat.h>

#ifdef KORVANE_HAVE_HEIF
#include <libheif/heif.h>
#endif

namespace {

// Carved files come from anywhere; a picture file bigger than this is not read for a tile.
constexpr qint64 kMaxFileBytes = 200LL * 1024 * 1024;

QSize fitted(QSize size, int maxPixel)
{
    if (size.width() <= maxPixel && size.height() <= maxPixel)
        return size;
    return size.scaled(maxPixel, maxPixel, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

#ifdef KORVANE_HAVE_HEIF
QImage decodeHeif(const QByteArray &bytes, int maxPixel)
{
    using ContextPtr = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
    using HandlePtr = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
    using ImagePtr = std::unique_ptr<heif_image, decltype(&heif_image_release)>;
    ContextPtr context(heif_context_alloc(), &heif_context_free);
    if (!context || heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                               size_t(bytes.size()), nullptr)
                            .code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    HandlePtr handle(rawHandle, &heif_image_handle_release);
    heif_image *rawImage = nullptr;
    // libheif applies the stored rotation and mirroring while decoding.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return {};
    ImagePtr image(rawImage, &heif_image_release);
    int stride = 0;
    const uint8_t *pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        return {};
    const QImage view(pixels, width, height, stride, QImage::Format_RGBA8888);
    return view
        .scaled(fitted(view.size(), maxPixel), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .copy();
}
#endif

} // namespace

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
    QFile file;
    if (!openRegularFile(file, path) || file.size() > kMaxFileBytes)
        return {};
#ifdef KORVANE_HAVE_HEIF
    if (path.endsWith(QLatin1String(".heic"), Qt::CaseInsensitive))
        return decodeHeif(file.readAll(), maxPixel);
#endif
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        // The stored size is before turning upright; the bound is the same either way round.
        reader.setScaledSize(fitted(size, maxPixel));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (!size.isValid())
        image = image.scaled(fitted(image.size(), maxPixel), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

QImage CarveThumbCache::countedDecode(const QString &path, int maxPixel)
{
    ++m_decodes;
    return decode(path, maxPixel);
}

QFuture<QImage> CarveThumbCache::decodeInBackground(const QString &path, int maxPixel)
{
    return QtConcurrent::run([this, path, maxPixel] { return countedDecode(path, maxPixel); });
}

QFuture<QImage> CarveThumbCache::thumbnail(const QString &path, int maxPixel)
{
    const QString key = keyFor(path);
    if (key.isEmpty())
        return QtFuture::makeReadyFuture(QImage());
    if (const auto kept = m_pictures.find(key))
        return QtFuture::makeReadyFuture(*kept);
    return QtConcurrent::run([this, path, key, maxPixel] {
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
