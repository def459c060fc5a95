#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class DecodeCancel;

// What the preview pane shows for the selected file, built away from the GUI thread.
struct InspectorPreview
{
    enum class Kind { Text, Image, Database, Unsupported, None };

    Kind kind = Kind::None;
    QString text;       // Text: the clipped text; Unsupported: why there is no preview
    QImage image;       // Image
    QStringList tables; // Database

    // Files smaller than this are read whole, others through tail, which returns as much.
    static constexpr qint64 wholeFileLimit = 160000;
    static constexpr int maxChars = 120000;
    static constexpr int maxLines = 3000;

    // The preview of a file of the given listed size. Blocks (reads the file, may run tail);
    // safe on any thread. cancel (may be null) ends the decoding of its picture.
    [[nodiscard]] static InspectorPreview build(const QString &path, const QString &extension,
                                                qint64 bytes,
                                                const std::shared_ptr<DecodeCancel> &cancel = {});
    [[nodiscard]] static bool isImageExtension(const QString &extension);
    // A picture from a file or from bytes, HEIC included, by the app's decoding process; null
    // when it is none. Very large pictures are read scaled down: the pane never shows them
    // larger.
    [[nodiscard]] static QImage loadImage(const QString &path,
                                          const std::shared_ptr<DecodeCancel> &cancel = {});
    [[nodiscard]] static QImage imageFromData(const QByteArray &bytes,
                                              const std::shared_ptr<DecodeCancel> &cancel = {});
};
