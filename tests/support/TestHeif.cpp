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
