#include "AppModel.h"
#include "Category.h"
#include "CategoryAction.h"
#include "ModuleRoutes.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"
#include "TextScaleCheck.h"
#include "WindowPages.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findItem;
using ScreenQuery::itemsOfType;

namespace {

// The page on top of the detail stack.
Found<QQuickItem> topPage(QQuickItem *root)
{
    return findItem(root, "stack")->property("currentItem").value<QQuickItem *>();
}

// Selects a category and waits until its landing page is the root page; false when it never
// came.
bool showCategory(ScreenHarness &harness, AppModel &model, Category category)
{
    model.select(Nav::forCategory(category));
    const bool shown = QTest::qWaitFor(
        [&] {
            return topPage(harness.rootItem())->property("shows").toString() ==
                   QLatin1String("CategoryLandingView");
        },
        kTryLimitMs);
    harness.settle();
    return shown;
}

QString expectedShow(Module module)
{
    const QString screen = ModuleRoutes::screenName(module);
    if (screen.isEmpty())
        return {};
    return ModuleRoutes::screenUrl(screen).isEmpty() ? QStringLiteral("placeholder") : screen;
}

// Every depth the stack passes through.
class DepthRecorder : public QObject
{
    Q_OBJECT
public:
    explicit DepthRecorder(QQuickItem *stack) : m_stack(stack)
    {
        connect(stack, SIGNAL(depthChanged()), this, SLOT(record()));
    }
    QList<int> depths;

private slots:
    void record() { depths.append(m_stack->property("depth").toInt()); }

private:
    QQuickItem *m_stack;
};

} // namespace

class TestContentView : public QObject
{
    Q_OBJECT

private slots:
    void rootPageFollowsNav_data()
    {
        QTest::addColumn<Nav>("nav");
        QTest::addColumn<QString>("shows");
        QTest::newRow("dashboard")
            << Nav::dashboard()
            << (ModuleRoutes::screenUrl(QStringLiteral("OverviewView")).isEmpty()
                    ? QStringLiteral("placeholder")
                    : QStringLiteral("OverviewView"));
        QTest::newRow("toolkit") << Nav::toolkit() << QStringLiteral("ToolkitView");
        for (const Category category : Categories::allCases())
            QTest::newRow(qPrintable(Categories::toRaw(category)))
                << Nav::forCategory(category) << QStringLiteral("CategoryLandingView");
    }
    void rootPageFollowsNav()
    {
        QFETCH(Nav, nav);
        QFETCH(QString, shows);
        TempHome home;
        AppModel model;
        model.open(Module::Storage); // something pushed, to see it cleared
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        model.select(nav);
        harness.settle();
        QCOMPARE(findItem(harness.rootItem(), "stack")->property("depth").toInt(), 1);
        QCOMPARE(topPage(harness.rootItem())->property("shows").toString(), shows);
        const QString name = nav.isCategory() ? Categories::toRaw(nav.category())
                                              : QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(!harness.savePng(QStringLiteral("content-") + name).isEmpty());
        // Every text of the page, the sidebar's too, grows with the largest text scale.
        const QStringList unscaled =
            TextScaleCheck::textsNotFollowing(harness.window()->contentItem(), 4);
        QVERIFY2(unscaled.isEmpty(), qPrintable(unscaled.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void pushAndBackKeepPathInStep()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        auto stack = findItem(harness.rootItem(), "stack");
        model.open(Module::System);
        model.setPath({Module::System, Module::DevTools});
        harness.settle();
        QCOMPARE(stack->property("depth").toInt(), 3);
        QCOMPARE(topPage(harness.rootItem())->property("module").toInt(), int(Module::DevTools));
        QVERIFY(findItem(harness.rootItem(), "backButton")->isVisible());
        QVERIFY(!harness.savePng(QStringLiteral("content-tool-pushed")).isEmpty());

        QMetaObject::invokeMethod(harness.root(), "goBack");
        harness.settle();
        QCOMPARE(model.path(), QList<Module>{Module::System});
        QCOMPARE(stack->property("depth").toInt(), 2);

        // A path set from outside replaces what the stack shows.
        model.setPath({Module::LargeFiles, Module::Duplicates});
        harness.settle();
        QCOMPARE(stack->property("depth").toInt(), 3);
        QCOMPARE(topPage(harness.rootItem())->property("module").toInt(), int(Module::Duplicates));

        QMetaObject::invokeMethod(harness.root(), "goBack");
        QMetaObject::invokeMethod(harness.root(), "goBack");
        harness.settle();
        QVERIFY(model.path().isEmpty());
        QCOMPARE(stack->property("depth").toInt(), 1);
        QVERIFY(!findItem(harness.rootItem(), "backButton")->isVisible());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void everyToolRoutes_data()
    {
        QTest::addColumn<Module>("module");
        for (const Module module : Modules::allCases())
            QTest::newRow(qPrintable(Modules::toRaw(module))) << module;
    }
    void everyToolRoutes()
    {
        QFETCH(Module, module);
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        // Placed on the path directly, as the schedule never is through open().
        model.setPath({module});
        harness.settle();
        auto page = topPage(harness.rootItem());
        QCOMPARE(page->property("module").toInt(), int(module));
        QCOMPARE(page->property("shows").toString(), expectedShow(module));
        QVERIFY(!harness.savePng(QStringLiteral("tool-") + Modules::toRaw(module)).isEmpty());
        const QStringList unscaled =
            TextScaleCheck::textsNotFollowing(harness.window()->contentItem(), 4);
        QVERIFY2(unscaled.isEmpty(), qPrintable(unscaled.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void statisticsLoopStartsOnce()
    {
        TempHome home;
        AppModel model;
        QVERIFY(!model.stats()->timer());
        QObject *first = nullptr;
        for (int shown = 0; shown < 3; ++shown) {
            ScreenHarness harness;
            QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                                 {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                                 QSize(1200, 800)));
            QVERIFY(model.stats()->timer());
            if (!first)
                first = model.stats()->timer();
            QCOMPARE(model.stats()->timer(), first);
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
        QCOMPARE(model.stats()->findChildren<QTimer *>().size(), 1);
        QVERIFY(!model.stats()->startRefreshLoop());
    }

    // Changing the destination with tools open builds the new root page and nothing else:
    // the old tools are not pushed again on the way.
    void destinationChangeBuildsOnlyTheNewRoot()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        auto stack = findItem(harness.rootItem(), "stack");
        // Three tools that live in one category, so each opens on top of the last.
        QList<Module> tools;
        for (const Module module : Modules::allCases())
            if (Modules::category(module) == Modules::category(Module::System) && tools.size() < 3)
                tools.append(module);
        QCOMPARE(tools.size(), 3);
        for (const Module module : tools)
            model.open(module);
        QTRY_COMPARE(stack->property("depth").toInt(), 4);

        DepthRecorder recorder(stack);
        model.select(Nav::toolkit());
        QTRY_COMPARE(topPage(harness.rootItem())->property("shows").toString(),
                     QStringLiteral("ToolkitView"));
        QCOMPARE(recorder.depths, (QList<int>{0, 1}));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Inside the real window: every category page's header action and every card of the
    // page, pressed as a user would, leave the app alive and showing the right tool.
    void categoryActionsAndCardsOpenTheirTools_data()
    {
        QTest::addColumn<Category>("category");
        for (const Category category : Categories::allCases())
            QTest::newRow(qPrintable(Categories::toRaw(category))) << category;
    }
    void categoryActionsAndCardsOpenTheirTools()
    {
        QFETCH(Category, category);
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        // Tall enough that every card of the longest page is on screen.
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(1400, 1600)));
        QVERIFY(showCategory(harness, model, category));

        QVERIFY(clickItem(harness.window(), findItem(topPage(harness.rootItem()), "actionButton")));
        if (CategoryAction::runsSmartSweep(category)) {
            QTRY_VERIFY(model.nav() == Nav::dashboard());
            QTRY_COMPARE(findItem(harness.rootItem(), "stack")->property("depth").toInt(), 1);
        } else {
            const Module tool = *CategoryAction::toolFor(category);
            QTRY_COMPARE(topPage(harness.rootItem())->property("module").toInt(), int(tool));
        }

        const QList<Sub> &subs = Categories::subs(category);
        for (const Sub &sub : subs) {
            QVERIFY(showCategory(harness, model, category));
            QQuickItem *card = nullptr;
            for (QQuickItem *item : itemsOfType(topPage(harness.rootItem()), "SubFeatureCard"))
                if (item->property("sub").value<Sub>() == sub)
                    card = item;
            QVERIFY2(card, qPrintable(sub.title));
            QVERIFY(clickItem(harness.window(), card));
            if (sub.module == Module::Schedule) {
                QTRY_VERIFY(model.showSettings());
                model.setShowSettings(false);
                continue;
            }
            QTRY_COMPARE(topPage(harness.rootItem())->property("module").toInt(), int(sub.module));
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Inside the real window, from the keyboard alone: Tab leaves the sidebar for the page,
    // the focused control shows its ring, Return presses the header action and Space opens
    // a card.
    void keyboardReachesPageControls()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        const auto tabTo = [&](const auto &wanted) {
            for (int i = 0; i < 40; ++i) {
                QTest::keyClick(harness.window(), Qt::Key_Tab);
                if (QQuickItem *item = harness.window()->activeFocusItem(); item && wanted(item))
                    return item;
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        const auto focusCategory = [&](Category category) {
            if (!showCategory(harness, model, category))
                return false;
            findItem(harness.rootItem(), "row-" + Categories::toRaw(category))
                ->forceActiveFocus(Qt::TabFocusReason);
            return true;
        };

        QVERIFY(focusCategory(Category::SmartSweep));
        QQuickItem *action =
            tabTo([](QQuickItem *item) { return item->objectName() == u"actionButton"; });
        QVERIFY(action);
        QVERIFY(findItem(action, "focusRing")->isVisible());
        QVERIFY(!harness.savePng(QStringLiteral("window-keyboard-focus")).isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_VERIFY(model.nav() == Nav::dashboard());

        QVERIFY(focusCategory(Category::Reclaim));
        auto card = tabTo([](QQuickItem *item) {
            return QString::fromUtf8(item->metaObject()->className()).startsWith(u"SubFeatureCard");
        });
        QVERIFY(card);
        QVERIFY(findItem(card, "focusRing")->isVisible());
        const Module tool = card->property("sub").value<Sub>().module;
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QTRY_COMPARE(topPage(harness.rootItem())->property("module").toInt(), int(tool));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A page's first visit shows the page in the very next frame: its screen, or while the
    // screen's files are still being compiled, its header and that it is loading. Never an
    // empty window behind "Back".
    void aFirstVisitShowsItsPageInTheNextFrame()
    {
        TempHome home;
        AppModel model; // outlives the window that shows it
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        harness.waitForScreens();
        for (const WindowPages::Page &page : WindowPages::all()) {
            QSignalSpy swapped(harness.window(), &QQuickWindow::frameSwapped);
            model.select(page.nav);
            if (page.module)
                model.open(*page.module);
            harness.window()->requestUpdate();
            QVERIFY2(swapped.wait(kTryLimitMs), qPrintable(page.name));
            auto top = WindowPages::topPage(root);
            QVERIFY2(top &&
                         top->property("module").toInt() == (page.module ? int(*page.module) : -1),
                     qPrintable(page.name));
            auto loader = top->objectName() == QLatin1String("rootPage")
                              ? Found<QQuickItem>(top.get(), QStringLiteral("the root page"))
                              : findItem(top, "screen");
            const bool made = loader && loader->property("item").value<QQuickItem *>();
            QVERIFY2(made || ScreenQuery::isShown(findItem(top, "pageLoading")),
                     qPrintable(page.name + QStringLiteral(": nothing shown")));
            // Its screen comes, as long as that takes, before the next page.
            ScreenHarness::waitForScreens(top);
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void settingsSheetFollowsFlag()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        QObject *popup = harness.root()->findChild<QObject *>(QStringLiteral("settingsPopup"));
        QVERIFY(popup);
        model.open(Module::Schedule);
        harness.settle(300);
        QVERIFY(popup->property("visible").toBool());
        QVERIFY(!harness.savePng(QStringLiteral("content-settings")).isEmpty());
        QVERIFY(QMetaObject::invokeMethod(popup, "close"));
        harness.settle(300);
        QVERIFY(!model.showSettings());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestContentView)
#include "tst_ContentView.moc"
