#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QMimeData;

// What is on the clipboard, described for the user, and clearing it.
struct ClipboardInfo
{
    Q_GADGET
    QML_VALUE_TYPE(clipboardInfo)

    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString preview MEMBER preview)
    Q_PROPERTY(bool isEmpty MEMBER isEmpty)
    Q_PROPERTY(QString symbol MEMBER symbol)

public:
    QString kind = QStringLiteral("Empty"); // "Text", "File", "Image", "Data" or "Empty"
    QString preview = QStringLiteral("Nothing is on the clipboard right now.");
    bool isEmpty = true;
    QString symbol = QStringLiteral("checkmark.circle");

    friend bool operator==(const ClipboardInfo &, const ClipboardInfo &) = default;
};

namespace ClipboardTool {

using Info = ClipboardInfo;

// The longest text preview, in characters.
inline constexpr int kPreviewLength = 160;

// The description of some clipboard contents; none gives "Empty".
[[nodiscard]] Info describe(const QMimeData *data);
// The description of the system clipboard. GUI thread only.
[[nodiscard]] Info read();
// Empties the system clipboard and describes it again. GUI thread only.
[[nodiscard]] Info clear();

} // namespace ClipboardTool
