#include "InspectorPreview.h"

#include "Files.h"
#include "ImageDecode.h"
#include "InspectorModel.h"
#include "SQLite.h"
#include "Shell.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The pane shows images at most 900 points wide; twice that keeps them sharp.
constexpr int kLargestSide = 2400;

} // namespace

bool InspectorPreview::isImageExtension(const QString &extension)
{
    static const QStringList extensions{"png",  "jpg", "jpeg",  "heic", "gif",
                                        "tiff", "bmp", "thumb", "icns"};
    return extensions.contains(extension);
}

QImage InspectorPreview::loadImage(const QString &path)
{
    return ImageDecode::fromFile(path, kLargestSide);
}

QImage InspectorPreview::imageFromData(const QByteArray &bytes)
{
    return ImageDecode::fromBytes(bytes, kLargestSide);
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
