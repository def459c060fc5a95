#include "TextScaleCheck.h"

#include "AppSettings.h"
#include "Appearance.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace TextScaleCheck {

namespace {

bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") ||
           item->inherits("QQuickTextInput");
}

int pixelSizeOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

QString describeText(const ShownText &shown)
{
    return QStringLiteral("\"%1\" (%2)")
        .arg(shown.text.left(40), QString::fromLatin1(shown.item->metaObject()->className()));
}

} // namespace

qreal drawnSize(const QQuickItem *item)
{
    const QFont font = item->property("font").value<QFont>();
    qreal size = pixelSizeOf(font);
    // Scaled down (or up) by anything around it.
    const QRectF unit = item->mapRectToScene(QRectF(0, 0, 100, 100));
    size *= unit.height() / 100;
    // A text told to fit its width draws its font smaller by as much as its widest line
    // had to shrink.
    if (item->inherits("QQuickText") && item->property("fontSizeMode").toInt() != 0) {
        qreal natural = 0;
        const QFontMetricsF metrics(font);
        const QStringList lines = item->property("text").toString().split(u'\n');
        for (const QString &line : lines)
            natural = std::max(natural, metrics.horizontalAdvance(line));
        const qreal laidOut = item->property("contentWidth").toReal();
        if (natural > 0 && laidOut < natural)
            size *= laidOut / natural;
    }
    return size;
}

QStringList drawnSmaller(const QList<ShownText> &base)
{
    QStringList smaller;
    for (const ShownText &was : base) {
        if (!was.item || !was.item->isVisible())
            continue;
        const qreal now = drawnSize(was.item);
        if (now < was.pixelSize - 0.5)
            smaller << describeText(was) +
                           QStringLiteral(": drawn at %1 px, its standard size is %2 px")
                               .arg(now, 0, 'f', 1)
                               .arg(was.pixelSize);
    }
    return smaller;
}

QList<ShownText> shownTexts(QQuickItem *root)
{
    const QString icons = Appearance().iconFontFamily();
    QList<ShownText> shown;
    const auto walk = [&](auto &&self, QQuickItem *item) -> void {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (isTextItem(item)) {
            const QString text = item->property("text").toString().trimmed();
            const QFont font = item->property("font").value<QFont>();
            if (!text.isEmpty() && item->width() > 0 && font.family() != icons)
                shown.append({item, text, pixelSizeOf(font), drawnSize(item)});
        }
        for (QQuickItem *child : item->childItems())
            self(self, child);
    };
    walk(walk, root);
    return shown;
}

void setTextScale(int raw)
{
    AppSettings::instance()->setTextScale(raw);
    QCoreApplication::processEvents();
    QTest::qWait(50);
}

QStringList unscaled(const QList<ShownText> &base, double factor)
{
    QStringList wrong;
    for (const ShownText &was : base) {
        if (!was.item || !was.item->isVisible())
            continue;
        const int now = pixelSizeOf(was.item->property("font").value<QFont>());
        const int expected = int(std::round(was.pixelSize * factor));
        if (std::abs(now - expected) > 1)
            wrong << QStringLiteral("\"%1\" (%2): %3 px, expected %4 from %5 px")
                         .arg(was.text.left(40),
                              QString::fromLatin1(was.item->metaObject()->className()))
                         .arg(now)
                         .arg(expected)
                         .arg(was.pixelSize);
    }
    return wrong;
}

QStringList textsNotFollowing(QQuickItem *root, int raw)
{
    setTextScale(0);
    const QList<ShownText> base = shownTexts(root);
    setTextScale(raw);
    QStringList wrong = unscaled(base, Appearance().textScaleFactor(raw));
    setTextScale(0);
    if (base.isEmpty())
        wrong << QStringLiteral("no text on screen to check");
    return wrong;
}

} // namespace TextScaleCheck
