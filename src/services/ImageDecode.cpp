#include "ImageDecode.h"

#include "Files.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#ifdef KORVANE_HAVE_HEIF
#include <libheif/heif.h>

#include <memory>
#endif

namespace ImageDecode {

namespace {

QImage bounded(QImage image, int largestSide)
{
    if (!image.isNull() && largestSide > 0 && std::max(image.width(), image.height()) > largestSide)
        image =
            image.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage readScaled(QIODevice *device, int largestSide)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (largestSide > 0 && size.isValid() && std::max(size.width(), size.height()) > largestSide) {
        // The stored size is before the orientation is applied; scaling keeps the ratio, so
        // the longer side is bounded either way.
        reader.setScaledSize(size.scaled(largestSide, largestSide, Qt::KeepAspectRatio));
    }
    // A reader that can't tell the size beforehand reads it whole: bounded afterwards.
    return bounded(reader.read(), largestSide);
}

#ifdef KORVANE_HAVE_HEIF
// libheif decodes the primary picture with its rotation and mirroring applied.
QImage decodeHeif(const QByteArray &data)
{
    using ContextPtr = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
    ContextPtr context(heif_context_alloc(), &heif_context_free);
    if (!context)
        return {};
    if (heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                   size_t(data.size()), nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, &heif_image_handle_release);
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, &heif_image_release);
    int stride = 0;
    const uint8_t *pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        return {};
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}
#endif

bool looksLikeHeif(const QByteArray &head)
{
    return head.size() >= 12 && head.mid(4, 4) == "ftyp";
}

} // namespace

QImage fromBytes(const QByteArray &bytes, int largestSide)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImage image = readScaled(&buffer, largestSide);
#ifdef KORVANE_HAVE_HEIF
    if (image.isNull() && looksLikeHeif(bytes))
        image = bounded(decodeHeif(bytes), largestSide);
#endif
    return image;
}

QImage fromFile(const QString &path, int largestSide)
{
    QFile file;
    if (!openRegularFile(file, path) || file.size() > maxFileBytes)
        return {};
    QImage image = readScaled(&file, largestSide);
#ifdef KORVANE_HAVE_HEIF
    if (image.isNull()) {
        file.seek(0);
        const QByteArray head = file.peek(12);
        if (looksLikeHeif(head)) {
            file.seek(0);
            image = bounded(decodeHeif(file.readAll()), largestSide);
        }
    }
#endif
    return image;
}

} // namespace ImageDecode
