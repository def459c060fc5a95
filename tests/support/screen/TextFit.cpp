#include "TextFit.h"

#include "StallWatchdog.h"

#include <QFontMetricsF>
#include <QQmlContext>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QQuickItem>
#include <QtQml/qqml.h>
#include <QQuickWindow>

namespace TextFit {

namespace {

// A word of at most this many characters is never broken: any column of text has room for
// it. Longer ones (a path, a hash) may break where a line can't hold them.
constexpr qsizetype kShortWord = 16;

// Visible all the way up and not faded out; a collapsed section (no height) shows nothing.
bool onScreen(const QQuickItem *item)
{
    if (!item->isVisible() || item->height() <= 0)
        return false;
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p->opacity() <= 0 || !p->isVisible())
            return false;
    return true;
}

bool scrollsAcross(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable") &&
           item->property("contentWidth").toReal() > item->width() + 0.5;
}

// Where the text runs past something that clips it, or past the window; empty when nowhere.
QString clippedBy(QQuickItem *text)
{
    const QRectF drawn = text->mapRectToScene(text->boundingRect());
    if (drawn.isEmpty())
        return {};
    bool inScroller = false;
    for (QQuickItem *p = text->parentItem(); p; p = p->parentItem()) {
        const bool flickable = p->inherits("QQuickFlickable");
        if (p->clip()) {
            const QRectF room = p->mapRectToScene(p->clipRect());
            // Wholly outside: not shown here (another page of a strip, a closed section).
            if (!room.intersects(drawn))
                return {};
            const bool across = drawn.left() < room.left() - 1 || drawn.right() > room.right() + 1;
            const bool upDown = drawn.top() < room.top() - 1 || drawn.bottom() > room.bottom() + 1;
            if (across && !scrollsAcross(p))
                return QStringLiteral("clipped at the side");
            // A scrolling area shows the rest when scrolled.
            if (upDown && !flickable && !inScroller)
                return QStringLiteral("clipped at the top or bottom");
        }
        inScroller = inScroller || flickable;
    }
    if (QQuickWindow *window = text->window()) {
        const QRectF room(QPointF(0, 0), window->size());
        if (drawn.left() < room.left() - 1 || drawn.right() > room.right() + 1)
            return QStringLiteral("past the window's side");
        if (!inScroller && (drawn.top() < room.top() - 1 || drawn.bottom() > room.bottom() + 1))
            return QStringLiteral("past the window's top or bottom");
    }
    return {};
}

QString cutOf(QQuickItem *text)
{
    if (text->property("truncated").toBool())
        return QStringLiteral("elided");
    const qreal padX =
        text->property("leftPadding").toReal() + text->property("rightPadding").toReal();
    const qreal padY =
        text->property("topPadding").toReal() + text->property("bottomPadding").toReal();
    if (text->property("contentWidth").toReal() > text->width() - padX + 1)
        return QStringLiteral("wider than its room");
    if (text->property("contentHeight").toReal() > text->height() - padY + 1)
        return QStringLiteral("taller than its room");
    return clippedBy(text);
}

// The text items on screen under root (root included), in drawing order; a hidden or faded
// out item hides what it holds.
QList<QQuickItem *> textsOnScreen(QQuickItem *root)
{
    QList<QQuickItem *> texts;
    const auto walk = [&](auto &&self, QQuickItem *item) -> void {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (item->inherits("QQuickText") && onScreen(item))
            texts << item;
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children)
            self(self, child);
    };
    if (root)
        walk(walk, root);
    return texts;
}

// The part of an item's rectangle the window shows: cut by every ancestor that clips.
QRectF shownPart(const QQuickItem *item, const QRectF &rect)
{
    QRectF box = item->mapRectToScene(rect);
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip())
            box = box.intersected(p->mapRectToScene(p->clipRect()));
    return box;
}

// Where a text item's letters are: its laid-out lines, placed by its padding and alignment.
QRectF lettersOf(const QQuickItem *text)
{
    const qreal w = text->property("contentWidth").toReal();
    const qreal h = text->property("contentHeight").toReal();
    const qreal left = text->property("leftPadding").toReal();
    const qreal right = text->property("rightPadding").toReal();
    const qreal top = text->property("topPadding").toReal();
    const qreal bottom = text->property("bottomPadding").toReal();
    const int across = text->property("effectiveHorizontalAlignment").toInt();
    const int upDown = text->property("verticalAlignment").toInt();
    const qreal x = across == Qt::AlignRight     ? text->width() - right - w
                    : across == Qt::AlignHCenter ? left + (text->width() - left - right - w) / 2
                                                 : left;
    const qreal y = upDown == Qt::AlignBottom    ? text->height() - bottom - h
                    : upDown == Qt::AlignVCenter ? top + (text->height() - top - bottom - h) / 2
                                                 : top;
    return shownPart(text, QRectF(x, y, w, h));
}

// A control that draws itself (a button, a switch, a field, a picker), not an item that only
// takes the keyboard or clicks over what is drawn, nor a scroll bar, which shows over the
// content only while it is used.
bool isControl(const QQuickItem *item)
{
    return (item->inherits("QQuickControl") || item->inherits("QQuickTextInput")) &&
           !item->inherits("QQuickScrollBar") && !item->inherits("QQuickScrollIndicator");
}

bool isSymbol(const QQuickItem *item)
{
    return QString::fromLatin1(item->metaObject()->className()).startsWith(u"Symbol");
}

// Whether the item is drawn on a map: a pin, which moves under whatever floats over the map
// (and under other pins) as the user pans it.
bool onMap(const QQuickItem *item)
{
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (QString::fromLatin1(p->metaObject()->className()).startsWith(u"MapCanvas"))
            return true;
    return false;
}

QString nameOf(const QQuickItem *item)
{
    const QString text = item->property("text").toString();
    if (!text.isEmpty() && !isSymbol(item))
        return u'"' + text.left(40) + u'"';
    QString type = QString::fromLatin1(item->metaObject()->className());
    type = type.left(type.indexOf(QStringLiteral("_QML")));
    return item->objectName().isEmpty() ? type : item->objectName();
}

} // namespace

QList<Cut> overlappedTexts(QQuickItem *root)
{
    const StallWatchdog::Exempt measuring;
    struct Shown
    {
        QQuickItem *item;
        QRectF box;
        bool text;
    };
    QList<Shown> shown;
    const auto walk = [&](auto &&self, QQuickItem *item) -> void {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (item->inherits("QQuickText") && onScreen(item) &&
            !item->property("text").toString().trimmed().isEmpty())
            shown.append({item, lettersOf(item), true});
        else if (isControl(item) && onScreen(item))
            shown.append({item, shownPart(item, item->boundingRect()), false});
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children)
            self(self, child);
    };
    if (root)
        walk(walk, root);
    QList<Cut> cuts;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const Shown &text = shown.at(i);
        // A label's letters; a symbol is only ever the one on top.
        if (!text.text || isSymbol(text.item) || onMap(text.item) || text.box.width() < 1 ||
            text.box.height() < 1)
            continue;
        const QString words = text.item->property("text").toString();
        for (qsizetype j = 0; j < shown.size(); ++j) {
            const Shown &other = shown.at(j);
            // Two texts on each other: named once, at the first.
            if (j == i || (other.text && j < i && !isSymbol(other.item)) ||
                other.item->isAncestorOf(text.item) || text.item->isAncestorOf(other.item))
                continue;
            // A text's own shadow: a copy of it a little offset.
            if (other.text && other.item->property("text").toString() == words)
                continue;
            const QRectF overlap = text.box.intersected(other.box);
            if (overlap.width() > 1 && overlap.height() > 1) {
                cuts.append({text.item, text.item->property("text").toString(),
                             QStringLiteral("overlapped by ") + nameOf(other.item)});
                break;
            }
        }
    }
    return cuts;
}

// Both walks are the test's own work on the GUI thread, not the screen's: a page of many texts
// takes them a good part of a second, laying each text out again to measure it.
QList<Cut> cutTexts(QQuickItem *root)
{
    const StallWatchdog::Exempt measuring;
    QList<Cut> cuts;
    for (QQuickItem *item : textsOnScreen(root)) {
        const QString text = item->property("text").toString();
        if (!text.trimmed().isEmpty()) {
            const QString how = cutOf(item);
            if (!how.isEmpty())
                cuts.append({item, text, how});
        }
    }
    return cuts;
}

QList<Cut> brokenWords(QQuickItem *root)
{
    const StallWatchdog::Exempt measuring;
    QList<Cut> cuts;
    for (QQuickItem *item : textsOnScreen(root)) {
        if (item->property("lineCount").toInt() > 1 &&
            item->property("wrapMode").toInt() != QTextOption::NoWrap) {
            const QString text = item->property("text").toString();
            // Plain text only: a styled text's characters are not the ones laid out.
            const int format = item->property("textFormat").toInt();
            const bool plain =
                format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text));
            const qreal room = item->width() - item->property("leftPadding").toReal() -
                               item->property("rightPadding").toReal();
            if (plain && room > 0) {
                // The text laid out again as the item lays it out: its font, its room, its
                // way of wrapping.
                const QFont font = item->property("font").value<QFont>();
                QTextLayout layout(text, font);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapMode(item->property("wrapMode").toInt()));
                layout.setTextOption(option);
                layout.beginLayout();
                QList<int> starts;
                for (QTextLine line = layout.createLine(); line.isValid();
                     line = layout.createLine()) {
                    line.setLineWidth(room);
                    starts << line.textStart();
                }
                layout.endLayout();
                const QFontMetricsF metrics(font);
                QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
                for (int start : std::as_const(starts)) {
                    if (start <= 0 || start >= text.size() || text.at(start - 1).isSpace() ||
                        text.at(start).isSpace())
                        continue;
                    breaks.setPosition(start);
                    if (breaks.isAtBoundary())
                        continue;
                    // The word around the break: from the place to break before it to the
                    // one after it.
                    const qsizetype from = breaks.toPreviousBoundary();
                    breaks.setPosition(start);
                    qsizetype to = breaks.toNextBoundary();
                    if (from < 0 || to < 0)
                        continue;
                    QString word = text.mid(from, to - from);
                    while (!word.isEmpty() && word.back().isSpace())
                        word.chop(1);
                    // Broken although it fits a line, or although it is a word short enough that
                    // its text was given too little room ("node_modules" in a column a few
                    // letters wide).
                    const bool fits = metrics.horizontalAdvance(word) <= room - 1;
                    if (fits || word.size() <= kShortWord)
                        cuts.append({item, text, QStringLiteral("word broken: ") + word, fits});
                }
            }
        }
    }
    return cuts;
}

bool toldWhole(const Cut &cut)
{
    int steps = 0;
    for (QQuickItem *p = cut.item; p && steps < 6; p = p->parentItem(), ++steps) {
        const QObjectList children = p->children();
        for (const QObject *child : children)
            if (child->inherits("QQuickToolTipAttached") &&
                child->property("text").toString().contains(cut.text))
                return true;
    }
    return false;
}

QString describe(const Cut &cut)
{
    QString text = cut.text.left(80);
    text.replace(u'\n', u' ');
    // The item's name, or else the file it is written in, to find it by.
    QString name = cut.item ? cut.item->objectName() : QString();
    if (name.isEmpty() && cut.item)
        if (const QQmlContext *context = qmlContext(cut.item))
            name = context->baseUrl().fileName();
    return cut.how + QStringLiteral(": \"") + text + u'"' +
           (name.isEmpty() ? QString() : QStringLiteral(" (") + name + u')');
}

} // namespace TextFit
