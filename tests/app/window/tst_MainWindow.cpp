#include "AppModel.h"
#include "KorvaneApp.h"
#include "ScreenHarness.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void firstLaunchOpensWithOnboarding()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY2(harness.load(QStringLiteral("app/window/Main.qml")),
                 qPrintable(harness.warnings().join(u'\n')));
        QCOMPARE(harness.window()->title(), QStringLiteral("Korvane"));
        QCOMPARE(harness.window()->size(), QSize(1200, 800));
        QCOMPARE(harness.window()->minimumSize(), QSize(980, 640));
        // Nothing finished yet: the launch task opens onboarding at its first step.
        AppModel *model = KorvaneApp::instance()->model();
        QVERIFY(model->showOnboarding());
        QCOMPARE(KorvaneApp::instance()->onboardStep(), 0);
        QVERIFY(model->stats()->timer());
        harness.settle(300);
        QVERIFY(!harness.savePng(QStringLiteral("main-window")).isEmpty());

        KorvaneApp::instance()->finishOnboarding();
        harness.settle(300);
        QVERIFY(!harness.savePng(QStringLiteral("main-window-onboarded")).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The onboarding sheet is modal: Tab walks its own buttons and never the window behind,
    // and its Next button answers the keyboard.
    void onboardingSheetKeepsTheKeyboard()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(980, 640)));
        AppModel *model = KorvaneApp::instance()->model();
        QVERIFY(model->showOnboarding());
        auto *sheet = harness.window()->findChild<QObject *>(QStringLiteral("onboardingSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        auto *inside = sheet->property("contentItem").value<QQuickItem *>();
        QVERIFY(inside);
        QQuickItem *next = nullptr;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(harness.window(), Qt::Key_Tab);
            QQuickItem *focused = harness.window()->activeFocusItem();
            QVERIFY2(
                focused && inside->isAncestorOf(focused),
                qPrintable(QStringLiteral("Tab %1 left the sheet for %2")
                               .arg(i + 1)
                               .arg(focused ? focused->objectName() : QStringLiteral("nothing"))));
            if (focused->objectName() == QLatin1String("nextButton"))
                next = focused;
        }
        QVERIFY(next);
        next->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QTRY_COMPARE(
            inside->findChild<QObject *>(QStringLiteral("navBar"))->property("step").toInt(), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
