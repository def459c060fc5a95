#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class DecodeCancel;
class QFile;

// What the preview pane shows for the selected file, built away from the GUI thread.
struct InspectorEntry;

struct InspectorPreview
{
    enum class Kind { Text, Image, Database, Unsupported, None };

    Kind kind = Kind::None;
    QString text;       // Text: the clipped text; Unsupported: why there is no preview
    QImage image;       // Image
    QStringList tables; // Database
    // What the pane draws of text and tables: a text's lines cut to kShownLineCodePoints and
    // marked, the reason and each table's name cut and marked as a label shows them.
    QString shownText;
    QStringList shownTables;

    // Files smaller than this are read whole, others through tail, which returns as much.
    static constexpr qint64 wholeFileLimit = 160000;
    static constexpr int maxChars = 120000;
    static constexpr int maxLines = 3000;

    // The longest line of a text preview the pane draws: a file of one line of 120,000
    // characters is laid out no more than a few lines of it.
    static constexpr qsizetype kShownLineCodePoints = 2000;

    // The preview of a file of the given listed size. Blocks (reads the file, may run tail);
    // safe on any thread. cancel (may be null) ends the decoding of its picture.
    [[nodiscard]] static InspectorPreview build(const QString &path, const QString &extension,
                                                qint64 bytes,
                                                const std::shared_ptr<DecodeCancel> &cancel = {});
    // The same for a listed entry, whose name need not be text: such a file is opened by its
    // bytes and read through the opened descriptor.
    [[nodiscard]] static InspectorPreview build(const InspectorEntry &entry,
                                                const std::shared_ptr<DecodeCancel> &cancel = {});
    // A path by which a reader that takes text paths reads the entry's own file: its path
    // where that is text, otherwise that of the descriptor held opens by its bytes (a regular
    // file only). Empty when it can't be opened; held must stay open while it is read.
    [[nodiscard]] static QString readablePath(const InspectorEntry &entry, QFile &held);
    [[nodiscard]] static bool isImageExtension(const QString &extension);
    // A picture from a file or from bytes, HEIC included, by the app's decoding process; null
    // when it is none. Very large pictures are read scaled down: the pane never shows them
    // larger.
    [[nodiscard]] static QImage loadImage(const QString &path,
                                          const std::shared_ptr<DecodeCancel> &cancel = {});
    [[nodiscard]] static QImage imageFromData(const QByteArray &bytes,
                                              const std::shared_ptr<DecodeCancel> &cancel = {});

private:
    [[nodiscard]] static InspectorPreview read(const QString &path, const QString &extension,
                                               qint64 bytes,
                                               const std::shared_ptr<DecodeCancel> &cancel);
    // Fills the shown texts from what was read.
    [[nodiscard]] static InspectorPreview shown(InspectorPreview preview);
};
