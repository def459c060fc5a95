#include "AppExit.h"
#include "KorvaneApp.h"
#include "PrivateTemp.h"
#include "RealMainWindow.h"
#include "RunningWork.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// The app's own way to its end, as main() takes it: the real engine and window, the real exit
// of the event loop, then the engine (and its window) destroyed. Nothing stands in for the
// exit, so what the teardown does with a question still open is what the app does.
class TestQuitTeardown : public QObject
{
    Q_OBJECT

private slots:
    // The quit question is kept open until the app exits, so the window is destroyed with it
    // open, and with the keyboard given to it from an item of the page: the teardown must
    // touch nothing of the window it is destroying. The work asked about ends by itself while
    // the question is open, as a decryption does.
    void endsWithTheQuestionOpenAndAnItemFocused()
    {
        TempHome home;
        KorvaneApp::instance()->finishOnboarding();
        clearPrivateTempFolder();
        QVERIFY(writePrivateFile(privateTempFolder() + QStringLiteral("/vx_read.db"), "secret"));
        int status = -1;
        {
            auto engine = std::make_unique<QQmlApplicationEngine>();
            QQuickWindow *window = RealMainWindow::loadAndShow(*engine, QSize(1200, 800));
            QVERIFY(window);

            // An item of the page has the keyboard when the question opens: the last one, of
            // the page made after the window's own items, so it is still there when the
            // question goes with the window.
            const auto lastFocusable = [window]() -> QQuickItem * {
                const QList<QQuickItem *> items =
                    ScreenQuery::findItems(window->contentItem(), [](QQuickItem *item) {
                        return item->activeFocusOnTab() && item->isVisible() && item->isEnabled();
                    });
                return items.isEmpty() ? nullptr : items.constLast();
            };
            QQuickItem *focusable = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((focusable = lastFocusable()) != nullptr, kTryLimitMs);
            focusable->forceActiveFocus(Qt::TabFocusReason);
            QTRY_COMPARE(window->activeFocusItem(), focusable);

            RunningWork::Registration work =
                RunningWork::begin({QStringLiteral("A decryption"),
                                    [] { return QStringLiteral("sms.db"); }, [] {}, nullptr});
            AppExit::instance()->quit();
            auto *question = window->findChild<QObject *>(QStringLiteral("quitQuestion"));
            QVERIFY(question);
            QTRY_VERIFY_WITH_TIMEOUT(question->property("opened").toBool(), kTryLimitMs);
            QVERIFY(!AppExit::instance()->isQuitting());

            // The work ends by itself: the quit asked for goes on, and the app exits through
            // the event loop's own end, the question still open.
            work.end();
            status = QCoreApplication::exec();
            QVERIFY(question->property("visible").toBool());
            // The engine goes as main()'s does, its window with it.
        }
        QCOMPARE(status, 0);
        QVERIFY(AppExit::instance()->cutOffForTesting().isEmpty());
        QCOMPARE(QDir(privateTempFolder())
                     .entryList({QStringLiteral("vx*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
};

QTEST_MAIN(TestQuitTeardown)
#include "tst_QuitTeardown.moc"
