#include "AppExit.h"
#include "ForeignWindowClose.h"
#include "KorvaneApp.h"
#include "RunningWork.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtTest>

#include <memory>
#include <optional>

// The main window destroyed by another client of the X server: its surface is gone while Qt
// still holds it shown. It closes as its close button would, through the app's one quit: with
// work running the question is asked on the window shown again, otherwise the app quits. The
// X notice itself is read by the same object in the app (checked by hand under Xvfb with
// `xdotool windowclose`); here the surface's loss is handed to it as that notice hands it.
class TestForeignWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void init() { AppExit::instance()->resetForTesting(); }
    void cleanup() { AppExit::instance()->resetForTesting(); }

    void closesAsItsCloseButtonWould_data()
    {
        QTest::addColumn<bool>("workRuns");
        QTest::newRow("work running: the question, on the window shown again") << true;
        QTest::newRow("nothing running: the app quits") << false;
    }

    void closesAsItsCloseButtonWould()
    {
        QFETCH(bool, workRuns);
        TempHome home;
        KorvaneApp::instance()->finishOnboarding();
        QVERIFY(KorvaneApp::quitsWhenClosed());
        int status = -1;
        {
            auto engine = std::make_unique<QQmlApplicationEngine>();
            engine->addImportPath(QStringLiteral("qrc:/"));
            engine->load(QUrl(QStringLiteral("qrc:/Korvane/app/window/Main.qml")));
            QVERIFY(!engine->rootObjects().isEmpty());
            auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
            QVERIFY(window);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            auto *question = window->findChild<QObject *>(QStringLiteral("quitQuestion"));
            QVERIFY(question);

            std::optional<RunningWork::Registration> work;
            if (workRuns)
                work = RunningWork::begin({QStringLiteral("A folder backup"),
                                           [] { return QStringLiteral("Documents (1 of 3)"); },
                                           [] {}, nullptr});
            ForeignWindowClose::closeLostWindow(window);
            if (workRuns) {
                // Asked, on a window that is there to be seen: shown, with a surface of its own.
                QTRY_VERIFY_WITH_TIMEOUT(question->property("opened").toBool(), kTryLimitMs);
                QVERIFY(window->isVisible());
                QVERIFY(window->handle());
                QVERIFY(QTest::qWaitForWindowExposed(window));
                QVERIFY(!AppExit::instance()->isQuitting());
                QVERIFY(AppExit::instance()->question().contains(QStringLiteral("Documents")));
                // The work ends by itself: the quit asked for goes on.
                work->end();
            } else {
                QVERIFY(AppExit::instance()->isQuitting());
                QVERIFY(!question->property("visible").toBool());
            }
            status = QCoreApplication::exec();
        }
        QCOMPARE(status, 0);
        QVERIFY(AppExit::instance()->cutOffForTesting().isEmpty());
    }

    // A window that has no surface (never shown, or already dropped) is left alone: no quit.
    void leavesAWindowWithoutASurfaceAlone()
    {
        QQuickWindow window;
        QVERIFY(!window.handle());
        ForeignWindowClose::closeLostWindow(&window);
        QVERIFY(!window.handle());
        QVERIFY(!AppExit::instance()->isQuitting());
    }
};

QTEST_MAIN(TestForeignWindowClose)
#include "tst_ForeignWindowClose.moc"
