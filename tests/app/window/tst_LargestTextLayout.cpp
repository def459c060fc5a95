#include "AppModel.h"
#include "AppSettings.h"
#include "ModuleRoutes.h"
#include "Navigation.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SqlFixture.h"
#include "TempHome.h"
#include "TextFit.h"
#include "TextScaleCheck.h"
#include "WindowPages.h"

#include <QQuickItem>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using ScreenQuery::findItem;

namespace {

using WindowPages::topPage;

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

// The deliberate cuts, by name: a path in a row keeps its end in sight and gives itself whole
// in a tooltip. Every other text wraps or reflows.
const QStringList deliberateCuts{QStringLiteral("currentPath")};

// The texts under root that are cut, each as a fault of where; a deliberate cut only when it
// gives no tooltip with its whole text.
QStringList cutsIn(QQuickItem *root, const QString &where)
{
    // Measured at rest: a text whose content just changed (a status answered late) keeps its
    // old height until its layout's next pass.
    QQuickTest::qWaitForPolish(root->window());
    QStringList faults;
    for (const TextFit::Cut &cut : TextFit::cutTexts(root)) {
        if (!deliberateCuts.contains(cut.item->objectName()))
            faults << where + QStringLiteral(": text cut: ") + TextFit::describe(cut);
        else if (!TextFit::toldWhole(cut))
            faults << where + QStringLiteral(": cut with no tooltip giving it whole: ") +
                          TextFit::describe(cut);
    }
    return faults;
}

// Whether the item lies whole inside the part of every scrolling area around it that is
// shown, and inside the window.
bool inSight(QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        const QRectF box = item->mapRectToItem(p, item->boundingRect());
        if (box.top() < -1 || box.bottom() > p->height() + 1)
            return false;
    }
    const QRectF box = item->mapRectToScene(item->boundingRect());
    return box.top() >= -1 && box.bottom() <= item->window()->height() + 1;
}

// The texts under root, read at the standard size and again at the largest, that the largest
// size draws smaller; the size is back at the standard one afterwards.
QStringList drawnSmallerAtLargest(ScreenHarness &harness, QQuickItem *root)
{
    TextScaleCheck::setTextScale(0);
    harness.settle(100);
    const QList<TextScaleCheck::ShownText> base = TextScaleCheck::shownTexts(root);
    TextScaleCheck::setTextScale(4);
    harness.settle(100);
    QStringList smaller = TextScaleCheck::drawnSmaller(base);
    TextScaleCheck::setTextScale(0);
    if (base.isEmpty())
        smaller << QStringLiteral("no text on screen to check");
    return smaller;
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
        const QString database = home.file(QStringLiteral("Databases/sms.db"));
        QVERIFY(execSql(database, "CREATE TABLE message (text TEXT);"
                                  "INSERT INTO message VALUES ('hello');"));
        for (const WindowPages::Page &page : WindowPages::all()) {
            QVERIFY2(WindowPages::show(model, root, page), qPrintable(page.name));
            harness.settle(100);
            for (const QString &b : buttonsOutside(harness.window(), root))
                faults << page.name + QStringLiteral(": button out of the window: ") + b;
            faults << cutsIn(root, page.name);
            // Every sheet the page declares, opened over it.
            for (QObject *sheet : WindowPages::sheetsOf(topPage(root))) {
                // The database sheet shows something only for a database: a small one, under a
                // name as long as a phone's own.
                if (sheet->objectName() == u"databaseSheet")
                    sheet->setProperty("record",
                                       QVariantMap{{QStringLiteral("id"), 1},
                                                   {QStringLiteral("path"), database},
                                                   {QStringLiteral("name"),
                                                    QStringLiteral("CallHistory.storedata")}});
                QMetaObject::invokeMethod(sheet, "open");
                if (!QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }))
                    continue;
                harness.settle(100);
                faults << cutsIn(sheet->property("contentItem").value<QQuickItem *>(),
                                 page.name + QStringLiteral(" sheet ") + sheet->objectName());
                QMetaObject::invokeMethod(sheet, "close");
                QTRY_VERIFY(!sheet->property("visible").toBool());
            }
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
            faults << cutsIn(sheetItem, name);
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
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n') +
                                              QStringLiteral("\n(%1 in all)").arg(faults.size())));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // No text is drawn smaller at the largest text size than at the standard one, on any
    // page or in the settings sheet, in the smallest and a large window: nothing around a text
    // scales it down, and no text shrinks itself to fit.
    void noTextDrawnSmaller_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("980x640") << QSize(980, 640);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }
    void noTextDrawnSmaller()
    {
        QFETCH(QSize, size);
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}}, size));
        QQuickItem *root = harness.rootItem();
        QStringList faults;
        for (const WindowPages::Page &page : WindowPages::all()) {
            QVERIFY2(WindowPages::show(model, root, page), qPrintable(page.name));
            for (const QString &smaller : drawnSmallerAtLargest(harness, root))
                faults << page.name + QStringLiteral(": ") + smaller;
        }
        model.select(Nav::dashboard());
        model.setShowSettings(true);
        QObject *sheet = harness.root()->findChild<QObject *>(QStringLiteral("settingsPopup"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem *sheetItem = sheet->property("contentItem").value<QQuickItem *>();
        for (int page = 0; page < 3; ++page) {
            sheetItem->property("item").value<QObject *>()->setProperty("page", page);
            for (const QString &smaller : drawnSmallerAtLargest(harness, sheetItem))
                faults << QStringLiteral("settings page %1: ").arg(page) + smaller;
        }
        model.setShowSettings(false);
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The same on every step of the onboarding sheet in the smallest window.
    void onboardingTextNeverSmaller()
    {
        TempHome home;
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
            for (const QString &smaller : drawnSmallerAtLargest(harness, inside))
                faults << QStringLiteral("onboarding step %1: ").arg(step) + smaller;
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // What a tool says when it has nothing to show (a cleaning list's reason, Updates' "Not
    // checked" line) is in sight when the tool opens in the smallest window with the largest
    // text, not below the fold under the footer.
    void emptyStateInSight_data()
    {
        QTest::addColumn<int>("module");
        QTest::newRow("large files") << int(Module::LargeFiles);
        QTest::newRow("developer caches") << int(Module::DevCaches);
        QTest::newRow("system junk") << int(Module::System);
        QTest::newRow("updates") << int(Module::Updates);
    }
    void emptyStateInSight()
    {
        QFETCH(int, module);
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        model.open(Module(module));
        QQuickItem *line = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((line = ScreenQuery::findVisibleItem(topPage(harness.rootItem()),
                                                                      "emptyDescription")) &&
                                     !line->property("text").toString().isEmpty(),
                                 30000);
        QTRY_VERIFY2(inSight(line), qPrintable(line->property("text").toString()));
        QVERIFY(
            !harness.savePng(QStringLiteral("largest-text-empty-") + Modules::toRaw(Module(module)))
                 .isEmpty());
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
            faults << cutsIn(inside, name);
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
