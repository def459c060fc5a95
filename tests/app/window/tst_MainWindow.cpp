#include "AppExit.h"
#include "AppModel.h"
#include "ChooserDriver.h"
#include "ChooserPanel.h"
#include "DesktopKeys.h"
#include "DeviceModel.h"
#include "Appearance.h"
#include "AdminCommand.h"
#include "KorvaneApp.h"
#include "MenuBarItem.h"
#include "SecureWipeModel.h"
#include "MotionBudget.h"
#include "PermissionsModel.h"
#include "QuitWatch.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SourceScan.h"
#include "TempHome.h"
#include "TextScaleCheck.h"
#include "WindowIdentity.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using ScreenQuery::findVisibleItem;
using ScreenQuery::shownTexts;

namespace {

// The onboarding sheet's content once it is open; nullptr when it never opened.
Found<QQuickItem> openedOnboarding(ScreenHarness &harness)
{
    auto *sheet = harness.window()->findChild<QObject *>(QStringLiteral("onboardingSheet"));
    if (!sheet || !QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, kTryLimitMs))
        return nullptr;
    return sheet->property("contentItem").value<QQuickItem *>();
}

// The onboarding's step; -1 while its navigation bar is not there.
int shownStep(QQuickItem *inside)
{
    const QObject *bar = inside->findChild<QObject *>(QStringLiteral("navBar"));
    return bar ? bar->property("step").toInt() : -1;
}

// The page on screen has finished sliding in.
bool pagesAtRest(QQuickItem *inside)
{
    QObject *pages = inside->findChild<QObject *>(QStringLiteral("pages"));
    return pages && !pages->property("busy").toBool();
}

QString focusedName(ScreenHarness &harness)
{
    QQuickItem *focused = harness.window()->activeFocusItem();
    return focused ? focused->objectName() : QStringLiteral("nothing");
}

} // namespace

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

    // The window says which app it is: it belongs to the desktop entry korvane.desktop, and
    // draws the app's own icon (a window without one gets the desktop's blank placeholder in
    // the task switcher), at the sizes desktops ask.
    void windowCarriesTheAppsIdentity()
    {
        TempHome home;
        WindowIdentity::apply();
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(1200, 800)));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("korvane"));
        const QIcon icon = harness.window()->icon();
        QVERIFY(!icon.isNull());
        for (const int size : {16, 32, 48, 128}) {
            const QImage drawn = icon.pixmap(size).toImage();
            QCOMPARE(drawn.size(), QSize(size, size));
            // The badge itself: its middle is drawn, opaque.
            QCOMPARE(qAlpha(drawn.pixel(size / 2, size / 2)), 255);
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Closing the window quits the app: with a phone backup running it asks first, naming it.
    // Keeping the backup leaves everything as it was; stopping it stops the run, and the app
    // goes only once the run has ended.
    void closingDuringABackupAsksFirst()
    {
        TempHome home;
        QuitWatch quit;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(1200, 800)));
        KorvaneApp::instance()->finishOnboarding();
        QVERIFY(KorvaneApp::quitsWhenClosed());
        DeviceModel *vm = KorvaneApp::instance()->model()->deviceModel();
        vm->setBackingUp(true);
        const auto endBackup = qScopeGuard([vm] { vm->setBackingUp(false); });
        auto *question = harness.window()->findChild<QObject *>(QStringLiteral("quitQuestion"));
        QVERIFY(question);

        harness.window()->close();
        QTRY_VERIFY(question->property("opened").toBool());
        QVERIFY(harness.window()->isVisible());
        const auto button = [&](const char *name) {
            auto *content = question->property("contentItem").value<QQuickItem *>();
            QQuickItem *frame = content ? content->parentItem() : nullptr;
            return ScreenQuery::findItem(frame, QString::fromLatin1(name));
        };
        QCOMPARE(question->property("message").toString(),
                 QStringLiteral("A phone backup is running. Stop it and quit?"));
        QCOMPARE(button("confirmAction")->property("text").toString(),
                 QStringLiteral("Stop and Quit"));
        harness.settle(200);
        QVERIFY(!harness.savePng(QStringLiteral("main-window-close-during-backup")).isEmpty());

        QVERIFY(ScreenQuery::clickItem(harness.window(), button("confirmCancel")));
        QTRY_VERIFY(!question->property("opened").toBool());
        QVERIFY(harness.window()->isVisible());
        QVERIFY(vm->isBackingUp());
        QVERIFY(!AppExit::instance()->isQuitting());

        harness.window()->close();
        QTRY_VERIFY(question->property("opened").toBool());
        QVERIFY(ScreenQuery::clickItem(harness.window(), button("confirmAction")));
        // Nothing was saved to resume from, so Resume is not promised.
        QTRY_COMPARE(vm->backupDetail(), QStringLiteral("Stopping…"));
        // Stopping, not gone: the run has not ended yet, and the question says what happens.
        QVERIFY(AppExit::instance()->isQuitting());
        QTRY_VERIFY(question->property("opened").toBool());
        QCOMPARE(quit.exits(), 0);
        vm->setBackingUp(false);
        QTRY_COMPARE_WITH_TIMEOUT(quit.exits(), 1, kTryLimitMs);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Every way of quitting quits at once when nothing runs, and asks first while a phone
    // backup or a wipe runs (either would be cut off mid-way): the desktop's quit key, its close
    // key with nothing on top, the menu bar item's Quit (which brings the window back to ask
    // when it was closed to the item), and closing the window. Answering "keep" leaves the job
    // running and the app open.
    void everyWayOfQuittingAsksFirstWhileAJobRuns_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("running");
        for (const char *way : {"quit key", "close key", "menu bar item's Quit"}) {
            for (const char *running : {"nothing", "a phone backup", "a wipe"})
                QTest::addRow("%s, %s running", way, running) << way << running;
        }
        QTest::newRow("menu bar item's Quit with the window closed, a phone backup running")
            << "menu bar item's Quit, window closed"
            << "a phone backup";
        QTest::newRow("menu bar item's Quit with the window closed, a wipe running")
            << "menu bar item's Quit, window closed"
            << "a wipe";
        QTest::newRow("closing the window, a wipe running") << "closing the window"
                                                            << "a wipe";
    }
    void everyWayOfQuittingAsksFirstWhileAJobRuns()
    {
        QFETCH(QString, way);
        QFETCH(QString, running);
        TempHome home;
        QuitWatch quit;
        setAdminBackendForTesting([](const QString &) { return ShellResult{1, QString()}; });
        const auto restoreAdmin = qScopeGuard([] { setAdminBackendForTesting({}); });
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(1200, 800)));
        KorvaneApp::instance()->finishOnboarding();
        AppModel *model = KorvaneApp::instance()->model();
        DeviceModel *vm = model->deviceModel();
        SecureWipeModel *wipe = model->secureWipe();
        const QString decoy = home.write(QStringLiteral("keep/notes.txt"), "the decoy's own");

        // A wipe held at its first file until the row lets it go on.
        auto gate = std::make_shared<QSemaphore>();
        auto entered = std::make_shared<QSemaphore>();
        const auto endWipe = qScopeGuard([&] {
            gate->release(1000);
            if (wipe->isBusy()) {
                QSignalSpy finished(wipe, &SecureWipeModel::wipeFinished);
                QVERIFY(finished.wait(60000));
            }
            wipe->setBeforeEntryForTesting({});
            vm->setBackingUp(false);
        });
        if (running == "a phone backup") {
            vm->setBackingUp(true);
        } else if (running == "a wipe") {
            for (int i = 0; i < 3; ++i)
                home.write(QStringLiteral("old/f%1.txt").arg(i), "draft");
            wipe->setBeforeEntryForTesting([gate, entered](const std::string &) {
                entered->release();
                gate->acquire();
            });
            QSignalSpy checked(wipe, &SecureWipeModel::addChecked);
            wipe->add({QUrl::fromLocalFile(home.file(QStringLiteral("old")))});
            QVERIFY(!checked.isEmpty() || checked.wait(kTryLimitMs));
            QCOMPARE(wipe->targetCount(), 1);
            wipe->wipe();
            QTRY_VERIFY_WITH_TIMEOUT(entered->available() > 0, kTryLimitMs);
            QVERIFY(wipe->isBusy());
        }
        auto *question = harness.window()->findChild<QObject *>(QStringLiteral("quitQuestion"));
        QVERIFY(question);

        MenuBarItem item(model, nullptr);
        item.setMainWindow(harness.window());
        if (way == "quit key") {
            QTest::keySequence(harness.window(), QKeySequence(DesktopKeys::quitKeys().first()));
        } else if (way == "close key") {
            QTest::keySequence(harness.window(), QKeySequence(QKeySequence::Close));
        } else if (way == "menu bar item's Quit") {
            item.quit();
        } else if (way == "menu bar item's Quit, window closed") {
            harness.window()->hide();
            QVERIFY(!harness.window()->isVisible());
            item.quit();
        } else {
            QVERIFY(KorvaneApp::quitsWhenClosed());
            harness.window()->close();
        }
        if (running == "nothing") {
            QTRY_COMPARE_WITH_TIMEOUT(quit.exits(), 1, kTryLimitMs);
            QVERIFY(!question->property("opened").toBool());
            return;
        }
        QTRY_VERIFY(question->property("opened").toBool());
        QVERIFY(harness.window()->isVisible());
        QCOMPARE(question->property("message").toString(),
                 running == "a wipe" ? QStringLiteral("A wipe is running. Stop it and quit?")
                                     : QStringLiteral("A phone backup is running. Stop it and "
                                                      "quit?"));
        QCOMPARE(quit.exits(), 0);
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!question->property("opened").toBool());
        QCOMPARE(quit.exits(), 0);
        QVERIFY(!AppExit::instance()->isQuitting());
        QVERIFY(harness.window()->isVisible());
        if (running == "a phone backup") {
            QVERIFY(vm->isBackingUp());
        } else {
            QVERIFY(wipe->isBusy());
            QVERIFY(!wipe->stopRequested());
        }
        QCOMPARE(TempHome::readNative(QFile::encodeName(decoy)).value_or("<gone>"),
                 QByteArray("the decoy's own"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The app quits in one place, the one quit every way out goes through (it asks while work
    // runs, stops it and clears the private folder before it exits); besides it only where no
    // work can run yet: before the window exists (a developer switch, a window that failed to
    // load), and in a child between its fork and its program. Any other place that quits or
    // exits would cut a run off mid-way or leave what it decrypted behind.
    void onlyTheOneQuitEndsTheApp()
    {
        const QRegularExpression quits(QStringLiteral(
            R"(Qt\.(quit|exit)\s*\(|\b(QCoreApplication|QGuiApplication|QApplication)::(quit|exit)\b|)"
            R"(\bqApp->(quit|exit)\b|::exit\s*\(|\b_exit\s*\(|\bquick_exit\b|\bexit\s*\(\s*\d+\s*\))"));
        // Each as its file and the call it makes there.
        const QList<QPair<QString, QString>> places = {
            {QStringLiteral("app/AppExit.cpp"), QStringLiteral("QCoreApplication::exit(0);")},
            {QStringLiteral("main.cpp"), QStringLiteral("QCoreApplication::exit(1);")},
            {QStringLiteral("developer/DeveloperSwitches.cpp"), QStringLiteral("exit(0);")},
            {QStringLiteral("services/children/Shell.cpp"), QStringLiteral("::_exit(127);")},
        };
        // The helper programs beside the app (helper/ folders) are programs of their own.
        QStringList found = sourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h"),
                                                 QStringLiteral("*.qml"), QStringLiteral("*.js")},
                                                quits);
        found.removeIf([](const QString &line) {
            return line.section(u':', 0, 0).contains(QStringLiteral("/helper/"));
        });
        const QStringList faults = linesNotExcepted(found, places);
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QStringLiteral("ends the app outside its one quit:\n") +
                            faults.join(u'\n')));
    }

    // The desktop's close key closes what is on top first, as Escape would: a sheet of the
    // window, a confirmation of a tool's page, a menu, the file chooser; then the window
    // itself, which quits (nothing runs here).
    void closeKeyClosesWhatIsOnTopThenTheWindow_data()
    {
        QTest::addColumn<QString>("onTop");
        QTest::newRow("the settings sheet") << "settings";
        QTest::newRow("the wipe's confirmation") << "wipe confirmation";
        QTest::newRow("the Choose… menu") << "menu";
        QTest::newRow("the file chooser") << "chooser";
    }
    void closeKeyClosesWhatIsOnTopThenTheWindow()
    {
        QFETCH(QString, onTop);
        TempHome home;
        QuitWatch quit;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(1200, 800)));
        KorvaneApp::instance()->finishOnboarding();
        AppModel *model = KorvaneApp::instance()->model();
        SecureWipeModel *wipe = model->secureWipe();
        const auto clearTargets = qScopeGuard([wipe] { wipe->clear(); });
        std::function<bool()> shown;
        if (onTop == "settings") {
            model->setShowSettings(true);
            auto *settings =
                harness.window()->findChild<QObject *>(QStringLiteral("settingsPopup"));
            QVERIFY(settings);
            shown = [settings] { return settings->property("visible").toBool(); };
        } else {
            home.write(QStringLiteral("old/draft.txt"), "draft");
            QSignalSpy checked(wipe, &SecureWipeModel::addChecked);
            wipe->add({QUrl::fromLocalFile(home.file(QStringLiteral("old")))});
            QVERIFY(!checked.isEmpty() || checked.wait(kTryLimitMs));
            model->open(Module::SecureWipe);
            if (onTop == "wipe confirmation") {
                QVERIFY(ScreenQuery::clickItem(harness.window(),
                                               ScreenQuery::awaitShownByProperty(
                                                   harness.window(), "objectName", "wipeButton")));
                auto confirm = ScreenQuery::awaitShownByProperty(harness.window(), "objectName",
                                                                 "wipeConfirmButton");
                QVERIFY(confirm);
                shown = [confirm] { return confirm && confirm->property("visible").toBool(); };
            } else if (onTop == "menu") {
                QVERIFY(ScreenQuery::clickItem(
                    harness.window(), ScreenQuery::awaitShownByProperty(
                                          harness.window(), "objectName", "chooseTargets")));
                auto entry = ScreenQuery::awaitShownByProperty(harness.window(), "objectName",
                                                               "chooseFolder");
                QVERIFY(entry);
                shown = [entry] { return entry && entry->property("visible").toBool(); };
            } else {
                QVERIFY(ScreenQuery::clickItem(
                    harness.window(), ScreenQuery::awaitShownByProperty(
                                          harness.window(), "objectName", "chooseTargets")));
                QVERIFY(ScreenQuery::clickItem(
                    harness.window(), ScreenQuery::awaitShownByProperty(
                                          harness.window(), "objectName", "chooseFolder")));
                auto chooser = ScreenQuery::findByProperty(harness.window()->contentItem(),
                                                           "objectName", "folderChooser");
                QVERIFY(chooser);
                QPointer<ChooserPanel> panel = ChooserDriver::shownPanel(chooser);
                QVERIFY(panel);
                shown = [panel] { return panel && panel->isVisible(); };
            }
        }
        QTRY_VERIFY(shown());

        QTest::keySequence(harness.window(), QKeySequence(QKeySequence::Close));
        QTRY_VERIFY(!shown());
        QVERIFY(!model->showSettings());
        QVERIFY(harness.window()->isVisible());
        QCOMPARE(quit.exits(), 0);

        QTest::keySequence(harness.window(), QKeySequence(QKeySequence::Close));
        QTRY_COMPARE_WITH_TIMEOUT(quit.exits(), 1, kTryLimitMs);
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
        QTRY_COMPARE(shownStep(inside), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The sheet opens with the keyboard on its forward button, so Return moves on without a
    // Tab first; a granted permission page offers one Continue, not its own and Next's.
    void onboardingAnswersReturnAtOnce()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(980, 640)));
        auto inside = openedOnboarding(harness);
        QVERIFY(inside);
        QTRY_COMPARE(focusedName(harness), QStringLiteral("nextButton"));
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_COMPARE(shownStep(inside), 1);
        QTRY_VERIFY(pagesAtRest(inside));
        QCOMPARE(focusedName(harness), QStringLiteral("nextButton"));
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_COMPARE(shownStep(inside), 2);
        QTRY_VERIFY(pagesAtRest(inside));

        // Only where the grant exists and is in effect does the page offer its own Continue.
#ifdef Q_OS_MACOS
        const bool offersContinue = PermissionsModel::checkFullDiskAccess();
#else
        const bool offersContinue = false;
#endif
        if (offersContinue) {
            QTRY_COMPARE(focusedName(harness), QStringLiteral("continueButton"));
            QVERIFY(!findVisibleItem(inside, "nextButton"));
            QCOMPARE(shownTexts(inside).count(QStringLiteral("Continue")), 1);
            QVERIFY(!harness.savePng(QStringLiteral("onboarding-in-window-granted")).isEmpty());
        } else {
            QCOMPARE(focusedName(harness), QStringLiteral("nextButton"));
        }
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_COMPARE(shownStep(inside), 3);
        QTRY_VERIFY(pagesAtRest(inside));
        // Automation has not been asked for: the request view, and Next back in its place.
        QTRY_COMPARE(focusedName(harness), QStringLiteral("nextButton"));
        QCOMPARE(shownTexts(inside).count(QStringLiteral("Continue")), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The sheet left open on any page costs the process little: the badges breathe in steps
    // spaced by what a step costs. The aim is under a tenth of a core; the bound here leaves
    // room for a loaded machine, where every frame costs more.
    void onboardingIdlesCheaply()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(1200, 800)));
        auto inside = openedOnboarding(harness);
        QVERIFY(inside);
        QStringList figures;
        for (int step = 0; step <= 4; ++step) {
            if (step > 0) {
                QTest::keyClick(harness.window(), Qt::Key_Return);
                QTRY_COMPARE(shownStep(inside), step);
            }
            QTRY_VERIFY(pagesAtRest(inside));
            // Past the entrance of the page and the first steps, which set the pace.
            QTest::qWait(2000);
            const double cpuBefore = MotionBudget::processCpuMs();
            QElapsedTimer wall;
            wall.start();
            QTest::qWait(4000);
            const double share =
                (MotionBudget::processCpuMs() - cpuBefore) / double(wall.elapsed());
            figures.append(QStringLiteral("page %1: %2 %").arg(step).arg(share * 100, 0, 'f', 1));
            QVERIFY2(share < 0.3, qPrintable(figures.join(QStringLiteral(", "))));
        }
        qInfo("onboarding idle CPU (share of a core): %s", qPrintable(figures.join(", ")));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The sheets over the window follow the text scale at every step of it, as the pages do.
    void sheetsFollowTheTextScale()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(1200, 800)));
        auto inside = openedOnboarding(harness);
        QVERIFY(inside);
        const auto check = [&](const QString &what) {
            TextScaleCheck::setTextScale(0);
            const QList<TextScaleCheck::ShownText> base = TextScaleCheck::shownTexts(inside);
            QVERIFY2(!base.isEmpty(), qPrintable(what));
            for (int raw = 1; raw <= 4; ++raw) {
                TextScaleCheck::setTextScale(raw);
                const QStringList unscaled =
                    TextScaleCheck::unscaled(base, Appearance().textScaleFactor(raw));
                QVERIFY2(unscaled.isEmpty(),
                         qPrintable(what + QStringLiteral(" at scale %1:\n").arg(raw) +
                                    unscaled.join(u'\n')));
            }
            // Left at the largest scale: what it looks like there.
            QVERIFY(!harness.savePng(what + QStringLiteral("-extra-large")).isEmpty());
            TextScaleCheck::setTextScale(0);
        };
        for (int step = 0; step <= 4; ++step) {
            if (step > 0) {
                QTest::keyClick(harness.window(), Qt::Key_Return);
                QTRY_COMPARE(shownStep(inside), step);
            }
            QTRY_VERIFY(pagesAtRest(inside));
            check(QStringLiteral("onboarding-%1").arg(step));
            if (QTest::currentTestFailed())
                return;
        }
        KorvaneApp::instance()->finishOnboarding();
        KorvaneApp::instance()->model()->setShowSettings(true);
        auto *sheet = harness.window()->findChild<QObject *>(QStringLiteral("settingsPopup"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        inside = sheet->property("contentItem").value<QQuickItem *>();
        QVERIFY(inside);
        QQuickItem *settingsSheet = inside->property("item").value<QQuickItem *>();
        QVERIFY(settingsSheet);
        for (int page = 0; page <= 2; ++page) {
            settingsSheet->setProperty("page", page);
            harness.settle(200);
            check(QStringLiteral("settings-page-%1").arg(page));
            if (QTest::currentTestFailed())
                return;
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The menu bar item's window follows the text scale as the main window does, and its
    // texts stay inside it, none over another.
    void menuBarWidgetFollowsTheTextScale()
    {
        TempHome home;
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("dashboard/WidgetView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&app)}},
                             QSize(340, 900)));
        harness.settle(200);
        QQuickItem *root = harness.window()->contentItem();
        const QStringList unscaled = TextScaleCheck::textsNotFollowing(root, 4);
        QVERIFY2(unscaled.isEmpty(), qPrintable(unscaled.join(u'\n')));
        TextScaleCheck::setTextScale(4);
        harness.rootItem()->setHeight(harness.rootItem()->implicitHeight());
        harness.window()->resize(340, qRound(harness.rootItem()->implicitHeight()));
        harness.settle(200);
        // Every text inside the window, and none drawn over another.
        const QList<TextScaleCheck::ShownText> texts = TextScaleCheck::shownTexts(root);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QRectF box = texts.at(i).item->mapRectToScene(texts.at(i).item->boundingRect());
            QVERIFY2(box.left() >= 0 && box.right() <= 340.5, qPrintable(texts.at(i).text));
            for (qsizetype j = i + 1; j < texts.size(); ++j) {
                const QRectF other =
                    texts.at(j).item->mapRectToScene(texts.at(j).item->boundingRect());
                QVERIFY2(
                    !box.adjusted(1, 1, -1, -1).intersects(other.adjusted(1, 1, -1, -1)),
                    qPrintable(texts.at(i).text + QStringLiteral(" over ") + texts.at(j).text));
            }
        }
        QVERIFY(!harness.savePng(QStringLiteral("widget-extra-large")).isEmpty());
        TextScaleCheck::setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
