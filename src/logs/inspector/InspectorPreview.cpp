#include "InspectorPreview.h"

#include "Files.h"
#include "InspectorEntry.h"
#include "OutsideDecode.h"
#include "InspectorModel.h"
#include "SQLite.h"
#include "VisibleText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/stat.h>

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

QImage InspectorPreview::loadImage(const QString &path, const std::shared_ptr<DecodeCancel> &cancel)
{
    return OutsideDecode::picture(path, kLargestSide, cancel).image;
}

QImage InspectorPreview::imageFromData(const QByteArray &bytes,
                                       const std::shared_ptr<DecodeCancel> &cancel)
{
    return OutsideDecode::picture(bytes, kLargestSide, cancel).image;
}

namespace {

QString noPreviewReason(const QString &path, const QString &extension)
{
    // The path is looked at only to say why; what was opened decided.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isDir())
        return QStringLiteral("not a regular file");
    return extension.isEmpty() ? QStringLiteral("no extension") : extension;
}

} // namespace

InspectorPreview InspectorPreview::build(const QString &path, const QString &extension,
                                         qint64 bytes, const std::shared_ptr<DecodeCancel> &cancel)
{
    return shown(read(path, extension, bytes, cancel));
}

InspectorPreview InspectorPreview::build(const InspectorEntry &entry,
                                         const std::shared_ptr<DecodeCancel> &cancel)
{
    if (entry.hasTextName())
        return build(entry.path, entry.extension(), entry.bytes, cancel);
    QFile held;
    const QString readable = readablePath(entry, held);
    if (readable.isEmpty()) {
        struct stat st
        {
        };
        InspectorPreview preview;
        preview.kind = Kind::Unsupported;
        const bool special = ::stat(entry.native.constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
                             !S_ISDIR(st.st_mode);
        preview.text = formatBytes(entry.bytes) + QStringLiteral(" · ") +
                       (special                       ? QStringLiteral("not a regular file")
                        : entry.extension().isEmpty() ? QStringLiteral("no extension")
                                                      : entry.extension());
        return shown(preview);
    }
    return build(readable, entry.extension(), entry.bytes, cancel);
}

QString InspectorPreview::readablePath(const InspectorEntry &entry, QFile &held)
{
    if (entry.hasTextName())
        return entry.path;
    // Opened by its bytes, then read through the descriptor's own path, which is text: no
    // look-alike of the name is ever opened.
    if (!openRegularFile(held, entry.native))
        return QString();
    return QStringLiteral("/proc/self/fd/%1").arg(held.handle());
}

InspectorPreview InspectorPreview::shown(InspectorPreview preview)
{
    if (preview.kind == Kind::Text)
        preview.shownText = visibleBody(shownLines(preview.text, kShownLineCodePoints));
    else if (preview.kind == Kind::Unsupported)
        preview.shownText = shownLabel(preview.text);
    for (const QString &table : std::as_const(preview.tables))
        preview.shownTables << shownLabel(table);
    return preview;
}

InspectorPreview InspectorPreview::read(const QString &path, const QString &extension, qint64 bytes,
                                        const std::shared_ptr<DecodeCancel> &cancel)
{
    InspectorPreview preview;
    const QString size = formatBytes(bytes);

    // Only a regular file is read, whatever its name: a named pipe or a device would hold
    // this thread for good.
    QFile file;
    if (!openRegularFile(file, path)) {
        preview.kind = Kind::Unsupported;
        preview.text = size + QStringLiteral(" · ") + noPreviewReason(path, extension);
        return preview;
    }

    // A database, whatever its name says.
    if (SQLite::isDatabase(path)) {
        preview.kind = Kind::Database;
        preview.tables = SQLite::untrustedTables(path);
        return preview;
    }
    if (isImageExtension(extension)) {
        preview.image = loadImage(path, cancel);
        if (!preview.image.isNull()) {
            preview.kind = Kind::Image;
            return preview;
        }
    }
    if (bytes < wholeFileLimit && file.seek(0)) {
        // Never more than the limit, even if the file grew since it was listed.
        const QByteArray data = file.read(wholeFileLimit);
        if (file.error() == QFileDevice::NoError) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(data);
            if (!utf8.hasError()) {
                preview.kind = Kind::Text;
                preview.text = InspectorModel::clip(text, maxChars, maxLines);
                return preview;
            }
            preview.image = imageFromData(data, cancel);
            if (!preview.image.isNull()) {
                preview.kind = Kind::Image;
                return preview;
            }
            preview.kind = Kind::Unsupported;
            preview.text = size + QStringLiteral(" · binary file");
            return preview;
        }
    }
    // The end of the file, as much as the whole-file limit.
    QString tail;
    const qint64 start = std::max<qint64>(0, file.size() - wholeFileLimit);
    if (file.seek(start))
        tail = QString::fromUtf8(file.read(wholeFileLimit));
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
