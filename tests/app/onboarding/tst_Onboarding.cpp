#include "OnboardingSteps.h"
#include "PermissionsModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

// Pages fade in and out, so buttons and pages are mostly looked up among visible items.
using ScreenQuery::clickItem;
using ScreenQuery::findItem;
using ScreenQuery::findVisibleItem;
using ScreenQuery::itemsOfType;
using ScreenQuery::shownTexts;

class TestOnboarding : public QObject
{
    Q_OBJECT

    // Loads the flow at a step with a fresh permissions model.
    // The grant flow as a Mac shows it, unless permissionsExist says this system has no grants.
    bool open(ScreenHarness &harness, PermissionsModel &vm, int initialStep,
              bool permissionsExist = true)
    {
        if (!harness.load(QStringLiteral("app/onboarding/OnboardingView.qml"),
                          {{"vm", QVariant::fromValue<QObject *>(&vm)},
                           {"initialStep", initialStep},
                           {"permissionsExist", permissionsExist}},
                          QSize(900, 620)))
            return false;
        harness.settle();
        return true;
    }

    static int step(ScreenHarness &harness) { return harness.root()->property("step").toInt(); }
    // No page is sliding in or out: what is shown and where it is are final. Waited for,
    // never assumed after a fixed time (a loaded machine runs the slide longer).
    static bool pagesAtRest(ScreenHarness &harness)
    {
        auto pages = findItem(root(harness), QStringLiteral("pages"));
        return pages && !pages->property("busy").toBool();
    }
    static QQuickItem *root(ScreenHarness &harness)
    {
        return qobject_cast<QQuickItem *>(harness.root());
    }

private slots:
    void stepRules_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<OnboardingSteps::Page>("page");
        QTest::addColumn<QString>("nextTitle");
        QTest::addColumn<QString>("nextSymbol");
        QTest::addColumn<bool>("backEnabled");
        QTest::addColumn<bool>("finishes");

        using P = OnboardingSteps::Page;
        QTest::newRow("welcome") << 0 << P::Welcome << "Get Started"
                                 << "chevron.right" << false << false;
        QTest::newRow("tour") << 1 << P::Tour << "Continue"
                              << "chevron.right" << true << false;
        QTest::newRow("full disk") << 2 << P::FullDiskAccess << "Continue"
                                   << "chevron.right" << true << false;
        QTest::newRow("automation") << 3 << P::Automation << "Continue"
                                    << "chevron.right" << true << false;
        QTest::newRow("last") << 4 << P::Closing << "Start using Korvane"
                              << "sparkles" << true << true;
        QTest::newRow("past the end") << 7 << P::Closing << "Continue"
                                      << "chevron.right" << true << false;
        QTest::newRow("below zero") << -1 << P::Closing << "Continue"
                                    << "chevron.right" << true << false;
    }

    void stepRules()
    {
        QFETCH(int, step);
        QFETCH(OnboardingSteps::Page, page);
        QFETCH(QString, nextTitle);
        QFETCH(QString, nextSymbol);
        QFETCH(bool, backEnabled);
        QFETCH(bool, finishes);
        QCOMPARE(OnboardingSteps::pageFor(step), page);
        QCOMPARE(OnboardingSteps::nextTitleFor(step), nextTitle);
        QCOMPARE(OnboardingSteps::nextSymbolFor(step), nextSymbol);
        QCOMPARE(OnboardingSteps::canGoBack(step), backEnabled);
        QCOMPARE(OnboardingSteps::nextFinishes(step), finishes);
    }

    void eachStepLoads_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("still");
        for (int s = 0; s <= OnboardingSteps::lastStep; ++s) {
            QTest::addRow("step %d", s) << s << false;
            QTest::addRow("step %d still", s) << s << true;
        }
    }

    void eachStepLoads()
    {
        QFETCH(int, step);
        QFETCH(bool, still);
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.setRenderMode(still));
        PermissionsModel vm;
        QVERIFY(open(harness, vm, step));
        QCOMPARE(TestOnboarding::step(harness), step);
        // Show a permission page asking, not granted, so both views get drawn.
        if (step == 2 && still)
            vm.setFullDisk(PermissionsModel::Status::Denied);
        harness.settle(400);
        QVERIFY(!harness
                     .savePng(QStringLiteral("onboarding-step-%1%2")
                                  .arg(step)
                                  .arg(still ? QStringLiteral("-still") : QString()))
                     .isEmpty());
        QVERIFY(harness.setRenderMode(false));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void firstStepHasNoBack()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 0));
        auto back = findItem(root(harness), QStringLiteral("backButton"));
        QVERIFY(back);
        QCOMPARE(back->opacity(), 0.0);
        QVERIFY(!back->isEnabled());
        QVERIFY(clickItem(harness.window(), back));
        QCOMPARE(step(harness), 0);
        QCOMPARE(findVisibleItem(root(harness), "nextButton")->property("text").toString(),
                 QStringLiteral("Get Started"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void nextOnTheLastStepFinishes()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 4));
        QSignalSpy done(harness.root(), SIGNAL(done()));
        auto next = findVisibleItem(root(harness), "nextButton");
        QCOMPARE(next->property("text").toString(), QStringLiteral("Start using Korvane"));
        QCOMPARE(next->property("symbol").toString(), QStringLiteral("sparkles"));
        QVERIFY(clickItem(harness.window(), next));
        QCOMPARE(done.count(), 1);
        QCOMPARE(step(harness), 4);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void closeAndEscapeFinish_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("escape");
        for (int s = 0; s <= OnboardingSteps::lastStep; ++s) {
            QTest::addRow("close button, step %d", s) << s << false;
            QTest::addRow("Escape, step %d", s) << s << true;
        }
    }

    void closeAndEscapeFinish()
    {
        QFETCH(int, step);
        QFETCH(bool, escape);
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, step));
        QSignalSpy done(harness.root(), SIGNAL(done()));
        if (escape) {
            harness.window()->requestActivate();
            QTest::keyClick(harness.window(), Qt::Key_Escape);
        } else {
            QVERIFY(clickItem(harness.window(), findVisibleItem(root(harness), "closeButton")));
        }
        QCOMPARE(done.count(), 1);
        QCOMPARE(TestOnboarding::step(harness), step);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The close button shows the keyboard focus and closes the flow on Return.
    void closeButtonFromTheKeyboard()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 1));
        QSignalSpy done(harness.root(), SIGNAL(done()));
        auto close = findItem(root(harness), "closeButton");
        auto ring = findItem(close, "focusRing");
        QVERIFY(ring && !ring->isVisible());
        close->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(ring->isVisible());
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QCOMPARE(done.count(), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void openedAtFullDiskAccess()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 2));
        const QList<QQuickItem *> indicator = itemsOfType(root(harness), "StepDot");
        QCOMPARE(indicator.size(), 5);
        for (int i = 0; i < indicator.size(); ++i)
            QCOMPARE(indicator.at(i)->property("current").toBool(), i == 2);
        QVERIFY(findVisibleItem(root(harness), "fullDiskPage"));

        QVERIFY(clickItem(harness.window(), findVisibleItem(root(harness), "backButton")));
        QCOMPARE(step(harness), 1);
        QTRY_VERIFY(pagesAtRest(harness));
        QVERIFY(!findVisibleItem(root(harness), "fullDiskPage"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A launch decision made while the flow is open does not move it.
    void openFlowKeepsItsStepWhenTheSeedChanges()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 0));
        harness.root()->setProperty("initialStep", 2);
        harness.settle();
        QCOMPARE(step(harness), 0);
        QVERIFY(!findVisibleItem(root(harness), "fullDiskPage"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void stepOutsideTheRangeShowsTheClosingPage()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 6));
        for (QQuickItem *dot : itemsOfType(root(harness), "StepDot"))
            QVERIFY(!dot->property("current").toBool());
        QVERIFY(itemsOfType(root(harness), "OnboardingClosingPage").size() == 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void fullDiskAccessIsCheckedOnShowAndOnEveryStepChange()
    {
        if (!PermissionsModel::checkFullDiskAccess())
            QSKIP("Full Disk Access is not in effect for this process");
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QCOMPARE(vm.fullDisk(), PermissionsModel::Status::Unknown);
        QVERIFY(open(harness, vm, 3));
        QCOMPARE(vm.fullDisk(), PermissionsModel::Status::Granted);

        // Forgotten in between; going back from Automation looks again.
        vm.setFullDisk(PermissionsModel::Status::Denied);
        QVERIFY(clickItem(harness.window(), findVisibleItem(root(harness), "backButton")));
        QCOMPARE(step(harness), 2);
        QCOMPARE(vm.fullDisk(), PermissionsModel::Status::Granted);

        // Granted: the granted view, whose Continue moves on.
        QTRY_VERIFY(pagesAtRest(harness));
        auto page = findVisibleItem(root(harness), "fullDiskPage");
        QVERIFY(page);
        QTRY_VERIFY(findVisibleItem(page, "grantedView"));
        QCOMPARE(findVisibleItem(page, "grantedTitle")->property("text").toString(),
                 QStringLiteral("Full Disk Access granted"));
        QVERIFY(!findVisibleItem(page, "requestView"));
        QVERIFY(!harness.savePng(QStringLiteral("onboarding-full-disk-granted")).isEmpty());
        vm.setFullDisk(PermissionsModel::Status::Denied);
        QVERIFY(clickItem(harness.window(), findVisibleItem(root(harness), "nextButton")));
        QCOMPARE(step(harness), 3);
        QCOMPARE(vm.fullDisk(), PermissionsModel::Status::Granted);

        // Next back to step 2 is another change, and another look.
        vm.setFullDisk(PermissionsModel::Status::Denied);
        QVERIFY(clickItem(harness.window(), findVisibleItem(root(harness), "backButton")));
        QTRY_VERIFY(pagesAtRest(harness));
        QCOMPARE(vm.fullDisk(), PermissionsModel::Status::Granted);
        QVERIFY(clickItem(
            harness.window(),
            findVisibleItem(findVisibleItem(root(harness), "fullDiskPage"), "continueButton")));
        QCOMPARE(step(harness), 3);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A system without the two grants: each page says so and offers nothing to grant; even a
    // model that reads "granted" (nothing stands in the way here) shows no granted view.
    void aSystemWithoutTheGrantsOffersNone_data()
    {
        QTest::addColumn<int>("initialStep");
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QString>("note");
        QTest::newRow("full disk access")
            << 2 << "fullDiskPage"
            << "This system has no separate permission for reading your files, so there is "
               "nothing to grant.";
        QTest::newRow("automation") << 3 << "automationPage"
                                    << "This system has no Automation permission, so there is "
                                       "nothing to grant and no prompt will appear.";
    }
    void aSystemWithoutTheGrantsOffersNone()
    {
        QFETCH(int, initialStep);
        QFETCH(QString, pageName);
        QFETCH(QString, note);
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        vm.setAutomation(PermissionsModel::Status::Granted);
        QVERIFY(open(harness, vm, initialStep, false));
        vm.setFullDisk(PermissionsModel::Status::Granted);
        harness.settle();
        auto page = findVisibleItem(root(harness), pageName.toLatin1());
        QVERIFY(page);
        QVERIFY(findVisibleItem(page, "requestView"));
        for (const char *offered : {"grantedView", "statusPill", "firstButton", "secondButton"})
            QVERIFY2(!findVisibleItem(page, offered), offered);
        QVERIFY(shownTexts(page).contains(note));
        // Next moves on, as on any page without its own Continue.
        QVERIFY(findVisibleItem(root(harness), "nextButton"));
        QVERIFY(!harness.savePng(QStringLiteral("onboarding-no-grants-") + pageName).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void automationTest_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<bool>("granted");

        QTest::newRow("allowed") << QByteArray("#!/bin/sh\necho 3\n") << QString() << true;
        QTest::newRow("refused")
            << QByteArray("#!/bin/sh\necho 'Not authorized to send Apple events (-1743)'\nexit 1\n")
            << QStringLiteral("Not yet") << false;
        QTest::newRow("no System Events") << QByteArray("#!/bin/sh\necho 'no such app'\nexit 1\n")
                                          << QStringLiteral("Optional") << false;
    }

    void automationTest()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, pill);
        QFETCH(bool, granted);
        TempHome home;
        // Slow enough to see the button's "Requesting…" while it runs.
        home.installScript(QStringLiteral("osascript"),
                           script.replace("#!/bin/sh\n", "#!/bin/sh\nsleep 0.3\n"));
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 3));
        auto page = findVisibleItem(root(harness), "automationPage");
        QVERIFY(page);
        QCOMPARE(findVisibleItem(page, "statusPill")->property("label").toString(),
                 QStringLiteral("Optional"));
        auto first = findVisibleItem(page, "firstButton");
        QCOMPARE(first->property("text").toString(), QStringLiteral("Enable & grant"));

        QVERIFY(clickItem(harness.window(), first));
        QVERIFY(vm.isTesting());
        QCOMPARE(first->property("text").toString(), QString::fromUtf8("Requesting\u2026"));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isTesting(), 10000);
        harness.settle();
        if (granted) {
            QCOMPARE(vm.automation(), PermissionsModel::Status::Granted);
            // Outside a step change the views swap at once.
            QVERIFY(findVisibleItem(page, "grantedView"));
            QVERIFY(!findVisibleItem(page, "requestView"));
        } else {
            QVERIFY(findVisibleItem(page, "requestView"));
            QCOMPARE(findVisibleItem(page, "statusPill")->property("label").toString(), pill);
            QCOMPARE(first->property("text").toString(), QStringLiteral("Enable & grant"));
        }
        QCOMPARE(step(harness), 3);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The flow is shown as a sheet over the window: while its pages slide, nothing of them
    // (the glows included) may be painted on the window around it, under any renderer.
    void slidingPagesStayInsideTheSheet()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(harness.load(QStringLiteral("app/onboarding/OnboardingView.qml"),
                             {{"vm", QVariant::fromValue<QObject *>(&vm)},
                              {"initialStep", 0},
                              {"permissionsExist", true}},
                             QSize(1300, 820)));
        const QRect sheet(200, 100, 900, 620);
        root(harness)->setPosition(sheet.topLeft());
        root(harness)->setSize(sheet.size());
        harness.settle();
        for (int page = 1; page <= 3; ++page) {
            // A granted permission page moves on with its own Continue instead of Next.
            auto forward = findVisibleItem(root(harness), "nextButton");
            if (!forward)
                forward = findVisibleItem(root(harness), "continueButton");
            QVERIFY(clickItem(harness.window(), forward));
            QTRY_VERIFY(pagesAtRest(harness));
        }
        QVERIFY(!harness.savePng(QStringLiteral("onboarding-sheet-after-slides")).isEmpty());
        const QImage shown = harness.grab();
        const QColor ground = harness.window()->color();
        const qreal ratio = shown.width() / qreal(harness.window()->width());
        int stray = 0;
        for (int y = 0; y < harness.window()->height(); y += 4) {
            for (int x = 0; x < harness.window()->width(); x += 4) {
                if (sheet.adjusted(-1, -1, 1, 1).contains(x, y))
                    continue;
                if (shown.pixelColor(qFloor(x * ratio), qFloor(y * ratio)).rgb() != ground.rgb())
                    ++stray;
            }
        }
        QCOMPARE(stray, 0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void tourRowsEnterOnceAndStayOnTheSecondVisit()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 0));
        QCOMPARE(harness.root()->property("appeared").toBool(), false);
        QVERIFY(clickItem(harness.window(), findVisibleItem(root(harness), "nextButton")));
        QTRY_VERIFY(harness.root()->property("appeared").toBool());
        QTRY_VERIFY(pagesAtRest(harness));
        harness.settle(1200); // the rows' entrance, for the picture only
        QVERIFY(!harness.savePng(QStringLiteral("onboarding-tour-entered")).isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root(harness), "nextButton")));
        QCOMPARE(step(harness), 2);
        QTRY_VERIFY(pagesAtRest(harness));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root(harness), "backButton")));
        QCOMPARE(step(harness), 1);
        QVERIFY(harness.root()->property("appeared").toBool());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestOnboarding)
#include "tst_Onboarding.moc"
