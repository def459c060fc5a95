#include "AppExit.h"
#include "ForeignWindowClose.h"
#include "KorvaneApp.h"
#include "RealMainWindow.h"
#include "RunningWork.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QQuickWindow>
#include <QtTest>

#include <memory>
#include <optional>

// The main window destroyed by another client of the X server: its surface is gone while Qt
// still holds it shown. It closes as its close button would, through the app's one quit: with
// work running the question is asked on the window shown again, otherwise the app quits. The
// tests here run offscreen, where no other client can destroy a window: the surface's loss is
// handed to the app's handler as the X notice hands it, and the real binary is run on an X
// server of the test's own where one can be started.
class TestForeignWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void init() { AppExit::instance()->resetForTesting(); }
    void cleanup() { AppExit::instance()->resetForTesting(); }

    void closesAsItsCloseButtonWould_data()
    {
        QTest::addColumn<bool>("workRuns");
        QTest::addColumn<int>("destroyed"); // how many times, the question open after the first
        QTest::newRow("work running: the question, on the window shown again") << true << 1;
        QTest::newRow("work running, destroyed again while asking: still asked") << true << 2;
        QTest::newRow("nothing running: the app quits") << false << 1;
    }

    void closesAsItsCloseButtonWould()
    {
        QFETCH(bool, workRuns);
        QFETCH(int, destroyed);
        TempHome home;
        KorvaneApp::instance()->finishOnboarding();
        QVERIFY(KorvaneApp::quitsWhenClosed());
        int status = -1;
        {
            auto engine = std::make_unique<QQmlApplicationEngine>();
            QQuickWindow *window = RealMainWindow::loadAndShow(*engine);
            QVERIFY(window);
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
                for (int again = 1; again < destroyed; ++again) {
                    ForeignWindowClose::closeLostWindow(window);
                    QTRY_VERIFY_WITH_TIMEOUT(window->handle() && window->isExposed() &&
                                                 question->property("opened").toBool(),
                                             kTryLimitMs);
                }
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

    // The real binary on an X server of its own, its window destroyed by another client as
    // `xdotool windowclose` does (XDestroyWindow): with nothing running, it quits, status 0.
    void theRealAppQuitsWhenAnotherClientDestroysItsWindow()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            QSKIP("needs Xvfb and xdotool: a window destroyed by another client is an X event, "
                  "which the offscreen platform has none of");
        TempHome home;
        // The server picks a free display and says which.
        QProcess server;
        server.start(xvfb,
                     {QStringLiteral("-displayfd"), QStringLiteral("1"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1280x900x24")});
        QVERIFY(server.waitForStarted());
        const auto stopServer = qScopeGuard([&server] {
            server.terminate();
            server.waitForFinished(kTryLimitMs);
        });
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running,
                                 kTryLimitMs);
        const QString display = u':' + QString::fromLatin1(server.readLine().trimmed());
        QVERIFY2(display.size() > 1, "Xvfb named no display");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.mkdir(QStringLiteral("runtime")));
        QFile::setPermissions(home.file(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(
            QStringLiteral("USER"),
            QStringLiteral("korvane-destroyed-window-%1").arg(QCoreApplication::applicationPid()));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setStandardOutputFile(home.file(QStringLiteral("app.log")));
        app.setStandardErrorFile(home.file(QStringLiteral("app.log")), QIODevice::Append);
        app.start(QStringLiteral(KORVANE_BINARY), {});
        QVERIFY(app.waitForStarted());
        const auto endApp = qScopeGuard([&app] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished(kTryLimitMs);
            }
        });

        QProcess find;
        find.setProcessEnvironment(env);
        find.start(xdotool, {QStringLiteral("search"), QStringLiteral("--sync"),
                             QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(app.processId()), QStringLiteral("--name"),
                             QStringLiteral("^Korvane$")});
        QVERIFY(find.waitForFinished(kTryLimitMs));
        const QString window =
            QString::fromLatin1(find.readAllStandardOutput()).section(u'\n', 0, 0);
        QVERIFY2(!window.isEmpty(), qPrintable(home.lines(QStringLiteral("app.log")).join(u'\n')));
        QVERIFY(app.state() == QProcess::Running);

        QProcess close;
        close.setProcessEnvironment(env);
        close.start(xdotool, {QStringLiteral("windowclose"), window});
        QVERIFY(close.waitForFinished(kTryLimitMs));
        QCOMPARE(close.exitCode(), 0);
        QVERIFY2(app.waitForFinished(kTryLimitMs),
                 "the app went on running once its window was destroyed");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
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
