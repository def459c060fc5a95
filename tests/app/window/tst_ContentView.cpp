#include "AppModel.h"
#include "ModuleRoutes.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QtTest>

using ScreenQuery::findItem;

namespace {

// The page on top of the detail stack.
QQuickItem *topPage(QQuickItem *root)
{
    return findItem(root, "stack")->property("currentItem").value<QQuickItem *>();
}

QString expectedShow(Module module)
{
    const QString screen = ModuleRoutes::screenName(module);
    if (screen.isEmpty())
        return {};
    return ModuleRoutes::screenUrl(screen).isEmpty() ? QStringLiteral("placeholder") : screen;
}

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
        QQuickItem *stack = findItem(harness.rootItem(), "stack");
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
        QQuickItem *page = topPage(harness.rootItem());
        QCOMPARE(page->property("module").toInt(), int(module));
        QCOMPARE(page->property("shows").toString(), expectedShow(module));
        QVERIFY(!harness.savePng(QStringLiteral("tool-") + Modules::toRaw(module)).isEmpty());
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
