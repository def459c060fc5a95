#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QQuickItem;

// Reads the font sizes of the texts a screen shows, to check that every one of them follows
// the chosen text scale.
namespace TextScaleCheck {

struct ShownText
{
    QPointer<QQuickItem> item;
    QString text;
    int pixelSize = 0;
    // The size it is drawn at: smaller than pixelSize where something around it is scaled
    // down or the text shrinks itself to fit its width.
    qreal drawnSize = 0;
};

// Every text item on screen under root (Text, TextEdit, TextInput with some text), with its
// font's size in pixels; icon glyphs are symbols, not text, and are left out.
[[nodiscard]] QList<ShownText> shownTexts(QQuickItem *root);

// Stores the text scale (0 to 4) and lets the screens follow.
void setTextScale(int raw);

// The texts of base, read again, whose size is not base size times factor (rounded half away
// from zero, give or take one for sizes of a caller's own that are not whole pixels). One line
// per text; texts gone since are left out.
[[nodiscard]] QStringList unscaled(const QList<ShownText> &base, double factor);

// Reads the texts under root at the standard scale, switches to raw, and returns those that
// did not follow; the scale is back at the standard one afterwards.
[[nodiscard]] QStringList textsNotFollowing(QQuickItem *root, int raw);

// The size a text item is drawn at, in window pixels (see ShownText::drawnSize).
[[nodiscard]] qreal drawnSize(const QQuickItem *item);

// The texts of base (read at the standard size), read again, now drawn smaller than the
// standard size of their font: shrunk to fit, or scaled down with what holds them. One line
// per text; texts gone since are left out.
[[nodiscard]] QStringList drawnSmaller(const QList<ShownText> &base);

} // namespace TextScaleCheck
