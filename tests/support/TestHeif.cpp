#include "TestHeif.h"

#include <QFile>

#include <algorithm>

#ifdef KORVANE_HAVE_HEIF
#include <libheif/heif.h>
#endif

bool writeTestHeif(const QString &path, int width, int height, const QByteArray &exifBlock)
{
#ifndef KORVANE_HAVE_HEIF
    Q_UNUSED(path)
    Q_UNUSED(width)
    Q_UNUSED(height)
    Q_UNUSED(exifBlock)
    return false;
#else
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code) {
        heif_context_free(context);
        return false;
    }
    heif_image *image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    uint8_t *pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    std::fill(pixels, pixels + stride * height, uint8_t(90));
    heif_image_handle *handle = nullptr;
    bool ok =
        heif_context_encode_image(context, image, encoder, nullptr, &handle).code == heif_error_Ok;
    if (ok && !exifBlock.isEmpty())
        ok = heif_context_add_exif_metadata(context, handle, exifBlock.constData(),
                                            int(exifBlock.size()))
                 .code == heif_error_Ok;
    if (ok)
        ok = heif_context_write_to_file(context, QFile::encodeName(path).constData()).code ==
             heif_error_Ok;
    if (handle)
        heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
#endif
}

bool writeTestHeifWithThumbnail(const QString &path, int width, int height, int thumbnailSide,
                                QSize declared)
{
#ifndef KORVANE_HAVE_HEIF
    Q_UNUSED(path)
    Q_UNUSED(width)
    Q_UNUSED(height)
    Q_UNUSED(thumbnailSide)
    Q_UNUSED(declared)
    return false;
#else
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code) {
        heif_context_free(context);
        return false;
    }
    const auto filled = [width, height](uint8_t r, uint8_t g, uint8_t b) {
        heif_image *image = nullptr;
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &image);
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
        int stride = 0;
        uint8_t *pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t *at = pixels + y * stride + 3 * x;
                at[0] = r;
                at[1] = g;
                at[2] = b;
            }
        }
        return image;
    };
    heif_image *picture = filled(90, 90, 90);
    heif_image *red = filled(220, 30, 30);
    heif_image_handle *handle = nullptr;
    heif_image_handle *thumbnail = nullptr;
    bool ok = heif_context_encode_image(context, picture, encoder, nullptr, &handle).code ==
              heif_error_Ok;
    if (ok)
        ok = heif_context_encode_thumbnail(context, red, handle, encoder, nullptr, thumbnailSide,
                                           &thumbnail)
                 .code == heif_error_Ok;
    heif_context_set_primary_image(context, handle);
    QByteArray bytes;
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
    if (ok && declared.isValid()) {
        // The picture's size box ("ispe": version and flags, then width and height).
        QByteArray own("ispe\0\0\0\0", 8);
        QByteArray claimed = own;
        const auto bigEndian = [](int value) {
            QByteArray out(4, '\0');
            for (int i = 0; i < 4; ++i)
                out[i] = char((quint32(value) >> (24 - 8 * i)) & 0xFF);
            return out;
        };
        own += bigEndian(width) + bigEndian(height);
        claimed += bigEndian(declared.width()) + bigEndian(declared.height());
        const qsizetype at = bytes.indexOf(own);
        ok = at >= 0;
        if (ok)
            bytes.replace(at, own.size(), claimed);
    }
    if (ok) {
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    if (thumbnail)
        heif_image_handle_release(thumbnail);
    if (handle)
        heif_image_handle_release(handle);
    heif_image_release(picture);
    heif_image_release(red);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
#endif
}
