#include "TextScaleCheck.h"

#include "AppSettings.h"
#include "Appearance.h"

#include <QFont>
#include <QFontInfo>
#include <QQuickItem>
#include <QTest>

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

} // namespace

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
                shown.append({item, text, pixelSizeOf(font)});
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
