#include "OnboardingSteps.h"
#include "PermissionsModel.h"
#include "ScreenHarness.h"
#include "TempHome.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

void setRenderMode(QQmlEngine *engine, bool on)
{
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport Korvane\nQtObject { Component.onCompleted: "
                      "Theme.renderMode = " +
                          QByteArray(on ? "true" : "false") + " }",
                      QUrl());
    std::unique_ptr<QObject> setter(component.create());
    QVERIFY2(setter, qPrintable(component.errorString()));
}

template<typename Pred> QList<QQuickItem *> findItems(QQuickItem *root, Pred pred)
{
    QList<QQuickItem *> found;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (pred(child)) found.append(child);
        found.append(findItems(child, pred));
    }
    return found;
}

QQuickItem *named(QQuickItem *root, const QString &name)
{
    return findItems(
               root,
               [&](QQuickItem *item) { return item->objectName() == name && item->isVisible(); })
        .value(0);
}

QList<QQuickItem *> dots(QQuickItem *root)
{
    return findItems(root, [](QQuickItem *item) {
        return QByteArray(item->metaObject()->className()).startsWith("StepDot");
    });
}

void tap(QQuickWindow *window, QQuickItem *item)
{
    QVERIFY(item);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

class TestOnboarding : public QObject
{
    Q_OBJECT

    // Loads the flow at a step with a fresh permissions model.
    bool open(ScreenHarness &harness, PermissionsModel &vm, int initialStep)
    {
        if (!harness.load(
                QStringLiteral("app/OnboardingView.qml"),
                {{"vm", QVariant::fromValue<QObject *>(&vm)}, {"initialStep", initialStep}},
                QSize(900, 620)))
            return false;
        harness.settle();
        return true;
    }

    static int step(ScreenHarness &harness) { return harness.root()->property("step").toInt(); }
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
        setRenderMode(harness.engine(), still);
        PermissionsModel vm;
        QVERIFY(open(harness, vm, step));
        QCOMPARE(TestOnboarding::step(harness), step);
        // Show a permission page asking, not granted, so both views get drawn.
        if (step == 2 && still) vm.setFullDisk(PermissionsModel::Status::Denied);
        harness.settle(400);
        QVERIFY(!harness
                     .savePng(QStringLiteral("onboarding-step-%1%2")
                                  .arg(step)
                                  .arg(still ? QStringLiteral("-still") : QString()))
                     .isEmpty());
        setRenderMode(harness.engine(), false);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void firstStepHasNoBack()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 0));
        QQuickItem *back = findItems(root(harness), [](QQuickItem *item) {
                               return item->objectName() == QLatin1String("backButton");
                           }).value(0);
        QVERIFY(back);
        QCOMPARE(back->opacity(), 0.0);
        QVERIFY(!back->isEnabled());
        tap(harness.window(), back);
        QCOMPARE(step(harness), 0);
        QCOMPARE(named(root(harness), "nextButton")->property("text").toString(),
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
        QQuickItem *next = named(root(harness), "nextButton");
        QCOMPARE(next->property("text").toString(), QStringLiteral("Start using Korvane"));
        QCOMPARE(next->property("symbol").toString(), QStringLiteral("sparkles"));
        tap(harness.window(), next);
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
            tap(harness.window(), named(root(harness), "closeButton"));
        }
        QCOMPARE(done.count(), 1);
        QCOMPARE(TestOnboarding::step(harness), step);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void openedAtFullDiskAccess()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 2));
        const QList<QQuickItem *> indicator = dots(root(harness));
        QCOMPARE(indicator.size(), 5);
        for (int i = 0; i < indicator.size(); ++i)
            QCOMPARE(indicator.at(i)->property("current").toBool(), i == 2);
        QVERIFY(named(root(harness), "fullDiskPage"));

        tap(harness.window(), named(root(harness), "backButton"));
        QCOMPARE(step(harness), 1);
        harness.settle(600);
        QVERIFY(!named(root(harness), "fullDiskPage"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void stepOutsideTheRangeShowsTheClosingPage()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 6));
        for (QQuickItem *dot : dots(root(harness)))
            QVERIFY(!dot->property("current").toBool());
        QVERIFY(findItems(root(harness), [](QQuickItem *item) {
                    return QByteArray(item->metaObject()->className())
                        .startsWith("OnboardingClosingPage");
                }).size() == 1);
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
        tap(harness.window(), named(root(harness), "backButton"));
        QCOMPARE(step(harness), 2);
        QCOMPARE(vm.fullDisk(), PermissionsModel::Status::Granted);

        // Granted: the granted view, whose Continue moves on.
        harness.settle(600);
        QQuickItem *page = named(root(harness), "fullDiskPage");
        QVERIFY(page);
        QTRY_VERIFY(named(page, "grantedView"));
        QCOMPARE(named(page, "grantedTitle")->property("text").toString(),
                 QStringLiteral("Full Disk Access granted"));
        QVERIFY(!named(page, "requestView"));
        QVERIFY(!harness.savePng(QStringLiteral("onboarding-full-disk-granted")).isEmpty());
        vm.setFullDisk(PermissionsModel::Status::Denied);
        tap(harness.window(), named(root(harness), "nextButton"));
        QCOMPARE(step(harness), 3);
        QCOMPARE(vm.fullDisk(), PermissionsModel::Status::Granted);

        // Next back to step 2 is another change, and another look.
        vm.setFullDisk(PermissionsModel::Status::Denied);
        tap(harness.window(), named(root(harness), "backButton"));
        harness.settle(600);
        QCOMPARE(vm.fullDisk(), PermissionsModel::Status::Granted);
        tap(harness.window(), named(named(root(harness), "fullDiskPage"), "continueButton"));
        QCOMPARE(step(harness), 3);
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
        QQuickItem *page = named(root(harness), "automationPage");
        QVERIFY(page);
        QCOMPARE(named(page, "statusPill")->property("label").toString(),
                 QStringLiteral("Optional"));
        QQuickItem *first = named(page, "firstButton");
        QCOMPARE(first->property("text").toString(), QStringLiteral("Enable & grant"));

        tap(harness.window(), first);
        QVERIFY(vm.isTesting());
        QCOMPARE(first->property("text").toString(), QString::fromUtf8("Requesting\u2026"));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isTesting(), 10000);
        harness.settle();
        if (granted) {
            QCOMPARE(vm.automation(), PermissionsModel::Status::Granted);
            // Outside a step change the views swap at once.
            QVERIFY(named(page, "grantedView"));
            QVERIFY(!named(page, "requestView"));
        } else {
            QVERIFY(named(page, "requestView"));
            QCOMPARE(named(page, "statusPill")->property("label").toString(), pill);
            QCOMPARE(first->property("text").toString(), QStringLiteral("Enable & grant"));
        }
        QCOMPARE(step(harness), 3);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void tourRowsEnterOnceAndStayOnTheSecondVisit()
    {
        TempHome home;
        ScreenHarness harness;
        PermissionsModel vm;
        QVERIFY(open(harness, vm, 0));
        QCOMPARE(harness.root()->property("appeared").toBool(), false);
        tap(harness.window(), named(root(harness), "nextButton"));
        QTRY_VERIFY(harness.root()->property("appeared").toBool());
        harness.settle(1200);
        QVERIFY(!harness.savePng(QStringLiteral("onboarding-tour-entered")).isEmpty());
        tap(harness.window(), named(root(harness), "nextButton"));
        tap(harness.window(), named(root(harness), "backButton"));
        QCOMPARE(step(harness), 1);
        QVERIFY(harness.root()->property("appeared").toBool());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestOnboarding)
#include "tst_Onboarding.moc"
