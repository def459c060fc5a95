#include "ClipboardTool.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace ClipboardTool {

namespace {

// The first characters of a text, never splitting a surrogate pair.
QString head(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    int end = length;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace

Info describe(const QMimeData *data)
{
    if (!data)
        return {};
    if (data->hasText()) {
        const QString text = data->text();
        if (!text.trimmed().isEmpty()) {
            QString flat = text;
            flat.replace(u'\n', u' ').replace(u'\r', u' ');
            return {QStringLiteral("Text"), head(flat, kPreviewLength), false,
                    QStringLiteral("text.alignleft")};
        }
    }
    if (data->hasUrls()) {
        QStringList names;
        const QList<QUrl> urls = data->urls();
        for (const QUrl &url : urls) {
            const QString name = url.fileName();
            names.append(name.isEmpty() ? url.toDisplayString() : name);
        }
        if (!names.isEmpty())
            return {QStringLiteral("File"), names.join(QStringLiteral(", ")), false,
                    QStringLiteral("doc")};
    }
    if (data->hasImage())
        return {QStringLiteral("Image"), QStringLiteral("An image is on the clipboard."), false,
                QStringLiteral("photo")};
    const QStringList formats = data->formats();
    if (!formats.isEmpty())
        return {QStringLiteral("Data"), formats.mid(0, 3).join(QStringLiteral(", ")), false,
                QStringLiteral("square.on.square")};
    return {};
}

Info read()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return describe(clipboard ? clipboard->mimeData() : nullptr);
}

Info clear()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        // Cleared, overwritten with an empty string and cleared again, so no clipboard
        // manager is left holding the old contents as the current entry.
        clipboard->clear();
        clipboard->setText(QString());
        clipboard->clear();
    }
    return read();
}

} // namespace ClipboardTool
