#include "AppModel.h"
#include "KorvaneApp.h"
#include "ScreenHarness.h"
#include "TempHome.h"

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
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
