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

} // namespace TextScaleCheck
