#include "InspectorPreview.h"

#include "Files.h"
#include "InspectorModel.h"
#include "SQLite.h"
#include "Shell.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QStringDecoder>

#ifdef KORVANE_HAVE_HEIF
#include <libheif/heif.h>

#include <memory>
#endif

namespace {

// The pane shows images at most 900 points wide; twice that keeps them sharp.
constexpr int kLargestSide = 2400;

QImage readScaled(QImageReader &reader)
{
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kLargestSide)
        reader.setScaledSize(size.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio));
    return reader.read();
}

#ifdef KORVANE_HAVE_HEIF
// Qt has no HEIF reader here; libheif decodes the primary picture.
QImage decodeHeif(const QString *path, const QByteArray *data)
{
    using ContextPtr = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
    ContextPtr context(heif_context_alloc(), &heif_context_free);
    if (!context)
        return {};
    const heif_error opened =
        data ? heif_context_read_from_memory_without_copy(context.get(), data->constData(),
                                                          size_t(data->size()), nullptr)
             : heif_context_read_from_file(context.get(), QFile::encodeName(*path).constData(),
                                           nullptr);
    if (opened.code != heif_error_Ok)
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
    QImage copy = QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
    if (std::max(width, height) > kLargestSide)
        copy =
            copy.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return copy;
}
#endif

} // namespace

bool InspectorPreview::isImageExtension(const QString &extension)
{
    static const QStringList extensions{"png",  "jpg", "jpeg",  "heic", "gif",
                                        "tiff", "bmp", "thumb", "icns"};
    return extensions.contains(extension);
}

QImage InspectorPreview::loadImage(const QString &path)
{
    QImageReader reader(path);
    QImage image = readScaled(reader);
#ifdef KORVANE_HAVE_HEIF
    if (image.isNull())
        image = decodeHeif(&path, nullptr);
#endif
    return image;
}

QImage InspectorPreview::imageFromData(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QImage image = readScaled(reader);
#ifdef KORVANE_HAVE_HEIF
    if (image.isNull())
        image = decodeHeif(nullptr, &bytes);
#endif
    return image;
}

InspectorPreview InspectorPreview::build(const QString &path, const QString &extension,
                                         qint64 bytes)
{
    InspectorPreview preview;
    const QString size = formatBytes(bytes);

    // A database, whatever its name says.
    if (SQLite::isDatabase(path)) {
        preview.kind = Kind::Database;
        preview.tables = SQLite::tables(path);
        return preview;
    }
    if (isImageExtension(extension)) {
        preview.image = loadImage(path);
        if (!preview.image.isNull()) {
            preview.kind = Kind::Image;
            return preview;
        }
    }
    if (bytes < wholeFileLimit) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // Never more than the limit, even if the file grew since it was listed.
            const QByteArray data = file.read(wholeFileLimit);
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(data);
            if (!utf8.hasError()) {
                preview.kind = Kind::Text;
                preview.text = InspectorModel::clip(text, maxChars, maxLines);
                return preview;
            }
            preview.image = imageFromData(data);
            if (!preview.image.isNull()) {
                preview.kind = Kind::Image;
                return preview;
            }
            preview.kind = Kind::Unsupported;
            preview.text = size + QStringLiteral(" · binary file");
            return preview;
        }
    }
    const QString tail =
        runShell(QStringLiteral("tail -c ") + QString::number(wholeFileLimit) + QLatin1Char(' ') +
                 shellQuoted(path) + QStringLiteral(" 2>/dev/null"));
    bool blank = true;
    for (const QChar c : tail) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            blank = false;
            break;
        }
    }
    if (!blank) {
        const QString header = bytes > wholeFileLimit
                                   ? QStringLiteral("… showing the last part of a ") + size +
                                         QStringLiteral(" file …\n\n")
                                   : QString();
        preview.kind = Kind::Text;
        preview.text = header + InspectorModel::clip(tail, maxChars, maxLines);
        return preview;
    }
    preview.kind = Kind::Unsupported;
    preview.text = size + QStringLiteral(" · ") +
                   (extension.isEmpty() ? QStringLiteral("no extension") : extension);
    return preview;
}
