#include "DrawnText.h"

#include "HostileHome.h"
#include "VisibleText.h"

#include <QQuickItem>
#include <QTextDocument>

#include <algorithm>

namespace DrawnText {

namespace {

struct Measure
{
    qsizetype longestLine = 0; // in code points
    qsizetype lines = 1;
};

Measure measure(QStringView text)
{
    Measure m;
    qsizetype line = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\n' || u == 0x2028 || u == 0x2029 || u == 0x85 ||
            (u == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) {
            ++m.lines;
            m.longestLine = std::max(m.longestLine, line);
            line = 0;
            continue;
        }
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++line;
    }
    m.longestLine = std::max(m.longestLine, line);
    return m;
}

// One text an item draws, or would draw: its faults, if any.
void check(const QString &shown, bool wraps, const QString &name, const QString &where,
           QStringList &faults)
{
    const auto fault = [&](const QString &what) {
        faults << QStringLiteral("%1: %2 %3: \"%4\"")
                      .arg(where, name, what, visibleText(shown.left(60)));
    };
    if (shown.size() > std::min(kLongestLine, kMostLines)) {
        const Measure m = measure(shown);
        if (m.longestLine > kLongestLine)
            fault(QStringLiteral("draws a line of %1 characters").arg(m.longestLine));
        if (m.lines > kMostLines)
            fault(QStringLiteral("draws %1 lines").arg(m.lines));
    }
    if (HostileHome::hasUnmarkedControl(shown, wraps))
        fault(wraps ? QStringLiteral("draws a control character unmarked")
                    : QStringLiteral("draws a control character or line break unmarked"));
}

// A text item that lays its text out as markup: rich or Markdown text, or automatic text that
// reads as markup (Qt's own test). Styled text is the kit's one rich text of escaped parts.
void checkFormat(QQuickItem *item, const QString &name, const QString &where, QStringList &faults)
{
    // Text.PlainText, RichText, AutoText, MarkdownText; TextEdit's values are the same.
    enum Format { Plain = 0, Rich = 1, Auto = 2, Markdown = 3 };
    if (item->inherits("QQuickTextInput"))
        return;
    const int format = item->property("textFormat").toInt();
    const QString shown = item->property("text").toString();
    if ((format == Auto && Qt::mightBeRichText(shown)) || format == Rich || format == Markdown)
        faults << QStringLiteral("%1: %2 lays its text out as markup (textFormat %3): \"%4\"")
                      .arg(where, name)
                      .arg(format)
                      .arg(visibleText(shown.left(60)));
}

void walk(QQuickItem *item, const QString &where, QStringList &faults)
{
    if (!item->isVisible())
        return;
    const QString name = item->objectName().isEmpty()
                             ? QString::fromLatin1(item->metaObject()->className())
                             : item->objectName();
    const bool text = item->inherits("QQuickText") || item->inherits("QQuickTextEdit") ||
                      item->inherits("QQuickTextInput");
    if (text) {
        check(item->property("text").toString(), item->property("wrapMode").toInt() != 0, name,
              where, faults);
        checkFormat(item, name, where, faults);
    }
    // The text its tooltip lays out (wrapped) when the pointer rests on it: not drawn yet, but
    // a pointer is all it takes.
    for (QObject *attached : item->children())
        if (attached->inherits("QQuickToolTipAttached"))
            check(attached->property("text").toString(), true, name + QStringLiteral("'s tooltip"),
                  where, faults);
    for (QQuickItem *child : item->childItems())
        walk(child, where, faults);
}

} // namespace

QStringList faults(QQuickItem *root, const QString &where)
{
    QStringList found;
    if (root)
        walk(root, where, found);
    return found;
}

} // namespace DrawnText
