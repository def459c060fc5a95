#include "AppModel.h"
#include "AppSettings.h"
#include "ModuleRoutes.h"
#include "Navigation.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QtTest>

using ScreenQuery::findItem;

namespace {

QQuickItem *topPage(QQuickItem *root)
{
    return findItem(root, "stack")->property("currentItem").value<QQuickItem *>();
}

QString nameOf(const QQuickItem *item)
{
    QString type = QString::fromLatin1(item->metaObject()->className());
    type = type.left(type.indexOf(QStringLiteral("_QML")));
    const QString text = item->property("text").toString();
    return (item->objectName().isEmpty() ? type : item->objectName()) +
           (text.isEmpty() ? QString() : QStringLiteral(" \"") + text + u'"');
}

// Shown: visible all the way up, of some size, and not wholly clipped away by an ancestor.
bool shown(QQuickItem *item)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0 || item->opacity() <= 0)
        return false;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->opacity() <= 0)
            return false;
    return true;
}

// The nearest ancestor that scrolls its content up and down, if any.
QQuickItem *verticalScroller(QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->inherits("QQuickFlickable") &&
            p->property("contentHeight").toReal() > p->height() + 0.5)
            return p;
    return nullptr;
}

// Buttons whose rectangle leaves the window: to the left or right at all; up or down only
// when no scrolling area holds them (scrolling brings those into view).
QStringList buttonsOutside(QQuickWindow *window, QQuickItem *root)
{
    QStringList outside;
    const QRectF bounds(0, 0, window->width(), window->height());
    const QList<QQuickItem *> buttons = ScreenQuery::findItems(
        root, [](QQuickItem *i) { return i->inherits("QQuickAbstractButton") && shown(i); });
    for (QQuickItem *button : buttons) {
        const QRectF box = button->mapRectToScene(button->boundingRect());
        const bool acrossOut =
            box.left() < bounds.left() - 0.5 || box.right() > bounds.right() + 0.5;
        const bool upDownOut =
            box.top() < bounds.top() - 0.5 || box.bottom() > bounds.bottom() + 0.5;
        if (acrossOut || (upDownOut && !verticalScroller(button)))
            outside << nameOf(button) + QStringLiteral(" at ") + QString::number(box.left()) +
                           u',' + QString::number(box.top()) + u' ' + QString::number(box.width()) +
                           u'x' + QString::number(box.height());
    }
    return outside;
}

// Texts under root that end in an ellipsis because their room is too small.
QStringList elidedUnder(QQuickItem *root)
{
    QStringList elided;
    if (!root)
        return elided;
    const QList<QQuickItem *> texts = ScreenQuery::findItems(root, [](QQuickItem *i) {
        return i->inherits("QQuickText") && shown(i) && i->property("truncated").toBool();
    });
    for (QQuickItem *text : texts)
        elided << text->property("text").toString();
    return elided;
}

struct Page
{
    QString name;
    Nav nav;
    std::optional<Module> module;
};

QList<Page> everyPage()
{
    QList<Page> pages{{QStringLiteral("dashboard"), Nav::dashboard(), std::nullopt},
                      {QStringLiteral("toolkit"), Nav::toolkit(), std::nullopt}};
    for (const Category category : Categories::allCases())
        pages.append({Categories::toRaw(category), Nav::forCategory(category), std::nullopt});
    for (const Module module : Modules::allCases())
        if (!ModuleRoutes::moduleUrl(module).isEmpty())
            pages.append({Modules::toRaw(module), Nav::toolkit(), module});
    return pages;
}

} // namespace

class TestLargestTextLayout : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { AppSettings::instance()->setTextScale(0); }

    // With the largest text size, in the smallest and a large window, on every page: no
    // button leaves the window, and no title of the sidebar, the Workbench tiles or the
    // settings sheet's tabs has to end in an ellipsis.
    void everyPageHoldsItsText_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("980x640") << QSize(980, 640);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }
    void everyPageHoldsItsText()
    {
        QFETCH(QSize, size);
        TempHome home;
        AppModel model;
        AppSettings::instance()->setTextScale(4);
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}}, size));
        QQuickItem *root = harness.rootItem();
        QStringList faults;
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        for (const Page &page : everyPage()) {
            model.select(page.nav);
            if (page.module)
                model.open(*page.module);
            QTRY_VERIFY(topPage(root)->property("module").toInt() ==
                        (page.module ? int(*page.module) : -1));
            harness.settle(100);
            for (const QString &b : buttonsOutside(harness.window(), root))
                faults << page.name + QStringLiteral(": button out of the window: ") + b;
            for (const QString &t : elidedUnder(findItem(root, "sidebar")))
                faults << page.name + QStringLiteral(": sidebar title cut: ") + t;
            // A category's header keeps its subtitle a readable column: its action goes under
            // the text rather than squeezing it to a word a line.
            if (!page.module) {
                QQuickItem *subtitle = findItem(topPage(root), "subtitle");
                if (subtitle && shown(subtitle) && subtitle->width() < 200)
                    faults << page.name + QStringLiteral(": header subtitle squeezed to ") +
                                  QString::number(subtitle->width()) + QStringLiteral(" px");
            }
            if (page.nav == Nav::toolkit() && !page.module) {
                for (QQuickItem *card : ScreenQuery::itemsOfType(topPage(root), "ToolCard"))
                    for (const QString &t : elidedUnder(card))
                        faults << page.name + QStringLiteral(": tile title cut: ") + t;
                QVERIFY(!harness.savePng(QStringLiteral("largest-text-toolkit-") + tag).isEmpty());
            }
            // Updates' "Not checked" line can be scrolled clear of the status bar.
            if (page.name == u"updates") {
                QQuickItem *scroller = findItem(root, "updatesPage");
                QQuickItem *content = scroller->property("contentItem").value<QQuickItem *>();
                QQuickItem *line = findItem(scroller, "emptyDescription");
                if (line && shown(line)) {
                    const QRectF box = line->mapRectToItem(content, line->boundingRect());
                    if (box.bottom() > scroller->property("contentHeight").toReal())
                        faults << page.name + QStringLiteral(": the \"Not checked\" line lies "
                                                             "beyond where the page scrolls");
                }
            }
            if (page.name == u"largeFiles" || page.name == u"updates" ||
                page.name == u"dashboard" || page.name == u"privacy")
                QVERIFY(!harness.savePng(QStringLiteral("largest-text-") + page.name + u'-' + tag)
                             .isEmpty());
        }

        // The settings sheet: every tab whole, its buttons inside the window.
        model.select(Nav::dashboard());
        model.setShowSettings(true);
        QObject *sheet = harness.root()->findChild<QObject *>(QStringLiteral("settingsPopup"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        harness.settle(100);
        QQuickItem *sheetItem = sheet->property("contentItem").value<QQuickItem *>();
        QObject *settings = sheetItem->property("item").value<QObject *>();
        QVERIFY(settings);
        for (int page = 0; page < 3; ++page) {
            settings->setProperty("page", page);
            harness.settle(100);
            const QString name = QStringLiteral("settings page ") + QString::number(page);
            // The permissions page is the onboarding flow, scaled down whole when it must be.
            if (page < 2)
                for (const QString &t : elidedUnder(sheetItem))
                    faults << name + QStringLiteral(": text cut: ") + t;
            for (const QString &b : buttonsOutside(harness.window(), sheetItem))
                faults << name + QStringLiteral(": button out of the window: ") + b;
            // A picker's shown value is an editor that clips rather than elides.
            for (QQuickItem *box : ScreenQuery::findItems(
                     sheetItem, [](QQuickItem *i) { return i->inherits("QQuickComboBox"); })) {
                auto *shownValue = box->property("contentItem").value<QQuickItem *>();
                if (shown(box) && shownValue &&
                    shownValue->property("contentWidth").toReal() >
                        shownValue->width() - shownValue->property("leftPadding").toReal() -
                            shownValue->property("rightPadding").toReal() + 1)
                    faults << name + QStringLiteral(": picker value cut: ") +
                                  box->property("displayText").toString();
            }
            QVERIFY(!harness
                         .savePng(QStringLiteral("largest-text-settings-") + QString::number(page) +
                                  u'-' + tag)
                         .isEmpty());
        }
        model.setShowSettings(false);

        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The onboarding sheet in the smallest window with the largest text: on every page the
    // badges' glows stay inside what clips them, and no button leaves the window.
    void onboardingGlowsStayWhole()
    {
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(980, 640)));
        QObject *sheet = harness.window()->findChild<QObject *>(QStringLiteral("onboardingSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->property("opened").toBool(), 30000);
        QQuickItem *inside = sheet->property("contentItem").value<QQuickItem *>();
        QStringList faults;
        for (int step = 0; step <= 4; ++step) {
            if (step > 0)
                QTest::keyClick(harness.window(), Qt::Key_Return);
            QObject *bar = inside->findChild<QObject *>(QStringLiteral("navBar"));
            QTRY_COMPARE(bar->property("step").toInt(), step);
            QObject *pages = inside->findChild<QObject *>(QStringLiteral("pages"));
            QTRY_VERIFY(!pages->property("busy").toBool());
            harness.settle(100);
            const QString name = QStringLiteral("onboarding step ") + QString::number(step);
            // Glow badges: every item with a glow's blur.
            const QList<QQuickItem *> badges = ScreenQuery::findItems(inside, [](QQuickItem *i) {
                return shown(i) && i->metaObject()->indexOfProperty("glowBlur") >= 0;
            });
            for (QQuickItem *badge : badges) {
                const QRectF box = badge->mapRectToScene(badge->boundingRect());
                const qreal factor = box.height() / badge->height();
                const qreal reach = (badge->property("glowWidth").toReal() / 2 *
                                         badge->property("pulseScale").toReal() +
                                     badge->property("glowBlur").toReal()) *
                                    factor;
                QQuickItem *clipper = badge->parentItem();
                while (clipper && !clipper->clip())
                    clipper = clipper->parentItem();
                const QRectF room = clipper ? clipper->mapRectToScene(clipper->boundingRect())
                                            : QRectF(0, 0, 980, 640);
                if (box.center().y() - reach < room.top() - 0.5 ||
                    box.center().y() + reach > room.bottom() + 0.5)
                    faults << name + QStringLiteral(": a badge's glow is cut");
            }
            for (const QString &b : buttonsOutside(harness.window(), inside))
                faults << name + QStringLiteral(": button out of the window: ") + b;
            QVERIFY(!harness
                         .savePng(QStringLiteral("largest-text-onboarding-") +
                                  QString::number(step) + QStringLiteral("-980x640"))
                         .isEmpty());
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestLargestTextLayout)
#include "tst_LargestTextLayout.moc"
