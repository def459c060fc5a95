#include "TestHeif.h"

#include <QFile>
#include <QImage>

#ifdef KORVANE_HAVE_HEIF
#include <libheif/heif.h>

#include <cstring>
#endif

#ifdef KORVANE_HAVE_HEIF
namespace {

heif_image *heifImageOf(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_image *image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                      heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    return image;
}

} // namespace
#endif

QByteArray heifBytes(const QImage &picture, const QImage &thumbnail, int thumbnailSide,
                     const QByteArray &exifBlock, bool fast)
{
#ifndef KORVANE_HAVE_HEIF
    Q_UNUSED(picture)
    Q_UNUSED(thumbnail)
    Q_UNUSED(thumbnailSide)
    Q_UNUSED(exifBlock)
    Q_UNUSED(fast)
    return {};
#else
    QByteArray bytes;
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code) {
        heif_context_free(context);
        return bytes;
    }
    if (fast) {
        heif_encoder_set_lossy_quality(encoder, 60);
        heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
    }
    heif_image *image = heifImageOf(picture);
    heif_image *small = thumbnailSide > 0 ? heifImageOf(thumbnail) : nullptr;
    heif_image_handle *handle = nullptr;
    heif_image_handle *thumbnailHandle = nullptr;
    bool ok =
        heif_context_encode_image(context, image, encoder, nullptr, &handle).code == heif_error_Ok;
    if (ok && small)
        ok = heif_context_encode_thumbnail(context, small, handle, encoder, nullptr,
                                           thumbnailSide, &thumbnailHandle)
                 .code == heif_error_Ok;
    if (ok && !exifBlock.isEmpty())
        ok = heif_context_add_exif_metadata(context, handle, exifBlock.constData(),
                                            int(exifBlock.size()))
                 .code == heif_error_Ok;
    if (ok) {
        heif_writer writer = {};
        writer.writer_api_version = 1;
        writer.write = [](heif_context *, const void *data, size_t size, void *out) {
            static_cast<QByteArray *>(out)->append(static_cast<const char *>(data),
                                                   qsizetype(size));
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
        };
        ok = heif_context_write(context, &writer, &bytes).code == heif_error_Ok;
    }
    if (!ok)
        bytes.clear();
    if (thumbnailHandle)
        heif_image_handle_release(thumbnailHandle);
    if (handle)
        heif_image_handle_release(handle);
    if (small)
        heif_image_release(small);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
#endif
}

namespace {

bool writeEncoded(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray bigEndian(int value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((quint32(value) >> (24 - 8 * i)) & 0xFF);
    return out;
}

} // namespace

bool writeTestHeif(const QString &path, int width, int height, const QByteArray &exifBlock)
{
    return writeEncoded(path, heifBytes(filled(width, height, QColor(90, 90, 90)), {}, 0, exifBlock));
}

QByteArray withDeclaredSize(QByteArray heif, QSize own, QSize declared)
{
    // The size box: its type, version and flags, then width and height.
    const QByteArray head("ispe\0\0\0\0", 8);
    const qsizetype at = heif.indexOf(head + bigEndian(own.width()) + bigEndian(own.height()));
    if (at < 0)
        return {};
    return heif.replace(at + head.size(), 8,
                        bigEndian(declared.width()) + bigEndian(declared.height()));
}

QByteArray testHeifDeclaring(int width, int height, QSize declared)
{
    return withDeclaredSize(heifBytes(filled(width, height, QColor(90, 90, 90))),
                            QSize(width, height), declared);
}

bool writeTestHeifWithThumbnail(const QString &path, int width, int height, int thumbnailSide,
                                QSize declared)
{
    QByteArray bytes = heifBytes(filled(width, height, QColor(90, 90, 90)),
                                 filled(width, height, QColor(220, 30, 30)), thumbnailSide);
    if (!bytes.isEmpty() && declared.isValid())
        bytes = withDeclaredSize(bytes, QSize(width, height), declared);
    return writeEncoded(path, bytes);
}
