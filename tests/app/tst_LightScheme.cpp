#include "AppModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "ShotCatalogue.h"
#include "TempHome.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QtTest>

#include <cmath>
#include <memory>

using ScreenQuery::itemsNamed;

namespace {

double luminance(QColor c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
           0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest colour inside a rectangle of the image: the ground the writing sits on.
QColor groundIn(const QImage &image, QRect rect)
{
    rect &= image.rect();
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y) & 0xfffcfcfc];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    return QColor(ground);
}

// The colour an item writes in: a field's placeholder while it is empty, a kit button's
// label, or a text's own colour; faded as far as the item and its parents are.
QColor writingColour(const QQuickItem *item)
{
    QColor colour;
    if (item->property("placeholderTextColor").isValid() && item->property("text").toString().isEmpty())
        colour = item->property("placeholderTextColor").value<QColor>();
    else if (item->property("labelColor").isValid())
        colour = item->property("labelColor").value<QColor>();
    else
        colour = item->property("color").value<QColor>();
    double opacity = colour.alphaF();
    for (const QQuickItem *up = item; up; up = up->parentItem())
        opacity *= up->opacity();
    colour.setAlphaF(float(opacity));
    return colour;
}

QColor over(QColor top, QColor ground)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + ground.redF() * (1 - a),
                            top.greenF() * a + ground.greenF() * (1 - a),
                            top.blueF() * a + ground.blueF() * (1 - a));
}

// The ground a shot is drawn on in the light scheme: the backdrop's lighter end, or the
// dark shot base of the screens drawn on it in both schemes.
QColor groundOf(const ShotScreen &screen)
{
    return screen.onShotBase ? QColor::fromRgbF(0.05f, 0.06f, 0.10f) : QColor::fromRgbF(0.93f, 0.95f, 0.99f);
}

bool setDark(QQmlEngine *engine, bool dark)
{
    QQmlComponent component(engine);
    ScreenHarness::compile(
        component, "import QtQuick\nimport Korvane\nQtObject { property QtObject theme: Theme }",
        QUrl());
    const std::unique_ptr<QObject> probe(component.create());
    QObject *theme = probe ? probe->property("theme").value<QObject *>() : nullptr;
    return theme && theme->setProperty("dark", dark);
}

} // namespace

class TestLightScheme : public QObject
{
    Q_OBJECT

private slots:
    // The places of the light screen images where writing went missing: each named item's
    // writing colour, laid over the ground drawn behind it, stands out from that ground, in
    // the screens as the image catalogue fills them. 3:1 is the least contrast writing may
    // have and still be read (the platform's own secondary text has about 3.4:1 on white).
    void writingReadsInTheLightScheme_data()
    {
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QString>("item");
        QTest::newRow("widget: uptime line") << "widget" << "headerLine";
        QTest::newRow("widget: disk free line") << "widget" << "diskFreeLine";
        QTest::newRow("widget: free memory button") << "widget" << "widgetFreeMemory";
        QTest::newRow("packages: search placeholder") << "brew" << "searchField";
        QTest::newRow("workbench: search placeholder") << "toolkit" << "searchField";
        QTest::newRow("storage: breadcrumb") << "storage" << "crumb";
        QTest::newRow("security level: tile taglines") << "seclevel" << "subtitle";
    }

    void writingReadsInTheLightScheme()
    {
        QFETCH(QString, shot);
        QFETCH(QString, item);
        TempHome home;
        AppModel model;
        bool drawn = false;
        ShotCatalogue::renderShots(
            &model, [&](const ShotScreen &screen, const QString &name, QSizeF size) {
                if (name != shot)
                    return;
                drawn = true;
                ScreenHarness harness;
                QVERIFY(harness.setRenderMode(true));
                QVERIFY(setDark(harness.engine(), false));
                QVERIFY(harness.load(screen.path, screen.properties, size.toSize()));
                harness.window()->setColor(groundOf(screen));
                harness.settle();
                const QImage image = harness.grab().convertToFormat(
                    QImage::Format_RGB32);
                const qreal scale = image.width() / qreal(harness.window()->width());
                QVERIFY(!harness.savePng(QStringLiteral("light-") + shot).isEmpty());
                const QList<QQuickItem *> items = itemsNamed(harness.window()->contentItem(), item);
                QVERIFY2(!items.isEmpty(), qPrintable(item));
                for (QQuickItem *found : items) {
                    if (!found->isVisible() || found->width() <= 0)
                        continue;
                    const QRectF box = found->mapRectToScene(found->boundingRect());
                    const QRect pixels(
                        (box.topLeft() * scale).toPoint(), (box.bottomRight() * scale).toPoint());
                    const QColor ground = groundIn(image, pixels);
                    const double ratio = contrast(over(writingColour(found), ground), ground);
                    QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1 at %2,%3: %4:1")
                                                          .arg(item)
                                                          .arg(box.x())
                                                          .arg(box.y())
                                                          .arg(ratio, 0, 'f', 2)));
                }
                QVERIFY(setDark(harness.engine(), true));
                KORVANE_VERIFY_NO_QML_WARNINGS(harness);
            });
        QVERIFY(drawn);
    }
};

QTEST_MAIN(TestLightScheme)
#include "tst_LightScheme.moc"
