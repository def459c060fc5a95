#include "AppModel.h"
#include "AppSettings.h"
#include "Plist.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QProcess>
#include <QQuickItem>
#include <QtTest>

#include <unistd.h>

using ScreenQuery::findItem;
using namespace RunningApps;

namespace {

bool showsText(QQuickItem *root, const QString &text)
{
    return ScreenQuery::shownTexts(root).contains(text);
}

Found<QQuickItem> buttonTitled(QQuickItem *root, const QString &text)
{
    const QList<QQuickItem *> found = ScreenQuery::findItems(root, [&text](QQuickItem *item) {
        return item->inherits("QQuickAbstractButton") && item->isVisible() &&
               item->property("text").toString() == text;
    });
    return found.isEmpty() ? nullptr : found.first();
}

// The "Quit" button of the row whose details show the pid.
Found<QQuickItem> quitButtonFor(QQuickItem *root, qint64 pid)
{
    const QString pidText = "pid " + QString::number(pid);
    const QList<QQuickItem *> texts = ScreenQuery::findItems(root, [&](QQuickItem *item) {
        return item->inherits("QQuickText") && item->property("text").toString().endsWith(pidText);
    });
    for (QQuickItem *row = texts.value(0); row; row = row->parentItem()) {
        if (QQuickItem *button = buttonTitled(row, "Quit"))
            return button;
    }
    return nullptr;
}

InstalledApp makeApp(const TempHome &home, const QString &relative, const QString &id)
{
    home.write(
        relative + "/Contents/Info.plist",
        Plist::toXml(QVariantMap{{"CFBundleIdentifier", id}, {"CFBundleExecutable", "Main"}}));
    home.write(relative + "/Contents/MacOS/Main", "binary");
    for (const char *language : {"en", "de", "fr", "ja"})
        home.mkdir(relative + "/Contents/Resources/" + language + ".lproj");
    return InstalledApp::fromBundle(home.file(relative));
}

} // namespace

class TestLipoRunningViews : public QObject
{
    Q_OBJECT

private slots:
    void lipoListAndConfirmation()
    {
        TempHome home;
        const QList<InstalledApp> apps = {
            makeApp(home, "Applications/Photo Studio Professional Edition.app", "org.photo"),
            makeApp(home, "Applications/Notes.app", "org.notes")};
        LipoModel vm;
        LipoModel::System system;
        system.apps = [apps] { return apps; };
        system.query = [](const QString &command) -> QString {
            if (command.startsWith("lipo -archs"))
                return "x86_64 arm64\n";
            return command.contains("Photo") ? "architecture x86_64\nsize 48000000\n"
                                             : "architecture x86_64\nsize 3100000\n";
        };
        vm.setSystem(system);
        ScreenHarness harness;
        QVERIFY(
            harness.load("apps/LipoView.qml", {{"vm", QVariant::fromValue(&vm)}}, QSize(980, 640)));
        QTRY_VERIFY(vm.hasScanned() && !vm.isBusy());
        harness.settle(200);
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(showsText(root, "Universal binaries"));
        QVERIFY(showsText(root, "Photo Studio Professional Edition"));
        QVERIFY(!findItem(root, "stripButton")->isEnabled());
        vm.setTicked(apps.first().path(), true);
        vm.setTicked(apps.last().path(), true);
        QTRY_VERIFY(showsText(root, "51.1 MB"));
        QVERIFY(findItem(root, "stripButton")->isEnabled());
        QVERIFY(!harness.savePng("lipo-list").isEmpty());
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "stripButton")));
        QTRY_VERIFY(showsText(root, "Strip 2 apps?"));
        harness.settle(300);
        QVERIFY(!harness.savePng("lipo-confirm").isEmpty());
        // Here thinning can't run; the status says so and nothing is lost.
        QVERIFY(ScreenQuery::clickItem(harness.window(), buttonTitled(root, "Strip Intel code")));
        QTRY_VERIFY(vm.status().startsWith("Thinning needs macOS"));
        QCOMPARE(vm.fatApps().size(), 2);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void lipoInTheWindow()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        model.open(Module::Lipo);
        QTRY_VERIFY_WITH_TIMEOUT(model.lipo()->hasScanned() && !model.lipo()->isBusy(), 20000);
        harness.settle(200);
        QCOMPARE(model.lipo()->status(),
                 QString("0 universal apps · 0 bytes of foreign slices in main executables"));
        QQuickItem *root = harness.window()->contentItem();
        // The list card says why it is empty.
        QVERIFY(showsText(root, "No apps to inspect were found in the application folders."));
        // With room to spare the status is shown whole.
        QVERIFY(!findItem(root, "status")->property("truncated").toBool());
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "pruneSwitch")));
        QTRY_VERIFY(model.lipo()->pruneLanguages());
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "scanButton")));
        QTRY_VERIFY(!model.lipo()->isBusy());
        QVERIFY(!harness.savePng("lipo-in-window").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void runningAppsWithAFrozenOne()
    {
        TempHome home;
        home.installScript("ps", "#!/bin/sh\nprintf '1 0.5 900000\\n2 150 2400000\\n3 0.01 "
                                 "120000\\n4 3 50000\\n5 1 700000\\n'\n");
        AppSettings::instance()->setTextScale(4);
        Platform platform;
        platform.listApps = [] {
            return QList<Listed>{{1, "Browser", QString("org.browser")},
                                 {2, "Video Editor Studio", {}},
                                 {3, "Mail", {}},
                                 {4, "Notes", {}},
                                 {5, "Terminal", {}}};
        };
        platform.isTrusted = [] { return true; };
        platform.probe = [](qint32 pid) { return pid == 2 ? Answer::NoAnswer : Answer::Answered; };
        QList<qint32> forced;
        platform.terminate = [](qint32, const QString &) { return Outcome::Done; };
        platform.requestAccess = [] {};
        platform.forceTerminate = [&forced](qint32 pid, const QString &) {
            forced << pid;
            return Outcome::Done;
        };
        ProcessModel vm;
        vm.setPlatform(platform);
        ScreenHarness harness;
        QVERIFY(harness.load("apps/RunningAppsView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(980, 640)));
        QTRY_VERIFY(vm.hasScanned() && !vm.isScanning());
        harness.settle(200);
        QQuickItem *root = harness.window()->contentItem();
        for (const char *text : {"Running Apps", "Not responding", "Video Editor Studio", "frozen",
                                 "1 app is not responding.", "Frozen"})
            QVERIFY2(showsText(root, text), text);
        QVERIFY(buttonTitled(root, "Force quit all 1"));
        QVERIFY(!harness.savePng("running-apps-frozen-largest-text").isEmpty());
        AppSettings::instance()->setTextScale(0);
        harness.settle(100);
        QVERIFY(!harness.savePng("running-apps-frozen").isEmpty());

        QVERIFY(ScreenQuery::clickItem(harness.window(), buttonTitled(root, "Force quit")));
        QTRY_VERIFY(showsText(root, "Force quit Video Editor Studio?"));
        harness.settle(300);
        QVERIFY(!harness.savePng("running-apps-confirm").isEmpty());
        QVERIFY(ScreenQuery::clickItem(harness.window(), buttonTitled(root, "Leave it open")));
        QTRY_VERIFY(!showsText(root, "Force quit Video Editor Studio?"));
        QVERIFY(forced.isEmpty());
        QVERIFY(ScreenQuery::clickItem(harness.window(), buttonTitled(root, "Force quit")));
        QTRY_VERIFY(findItem(root, "confirmForceQuit") &&
                    findItem(root, "confirmForceQuit")->isVisible());
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "confirmForceQuit")));
        QTRY_COMPARE(forced, QList<qint32>({2}));
        QCOMPARE(vm.status(), QString("Force quit Video Editor Studio."));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void runningAppsInTheWindowQuitsAChild()
    {
        TempHome home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", ":99");
        child.setProcessEnvironment(env);
        child.setChildProcessModifier([] { ::setsid(); });
        child.start("/bin/sleep", {"60"});
        QVERIFY(child.waitForStarted());

        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        model.open(Module::Running);
        ProcessModel *vm = model.processes();
        QTRY_VERIFY_WITH_TIMEOUT(vm->hasScanned() && !vm->isScanning(), 20000);
        harness.settle(300);
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(showsText(root, "Korvane cannot tell which apps are frozen"));
        const QString pidText = "pid " + QString::number(child.processId());
        const auto showsChild = [&] {
            return ScreenQuery::shownTexts(root).join('\n').contains(pidText);
        };
        QVERIFY(showsChild());
        QVERIFY(!harness.savePng("running-apps-in-window").isEmpty());
        // Nothing here can ask an app whether it answers: not checked, never responding.
        QVERIFY(showsText(root, "not checked"));
        QVERIFY(!findItem(root, "allowAccess")->isVisible());
        QCOMPARE(vm->status(), QString("Frozen apps can't be spotted on this system."));
        // Other graphical processes on the machine are listed too and may push the row down.
        auto quit = quitButtonFor(root, child.processId());
        QVERIFY(ScreenQuery::scrollIntoView(quit));
        harness.settle();
        QVERIFY(ScreenQuery::clickItem(harness.window(), quit));
        QTRY_COMPARE(vm->status(), "Asked sleep to quit.");
        // The waits above run the event loop, which may already have reaped the child.
        QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 5000);
        // A second later the list is read again, without the app.
        QTRY_VERIFY(!showsChild());
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "checkButton")));
        QTRY_VERIFY(!vm->isScanning());
        QVERIFY(!showsChild());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestLipoRunningViews)
#include "tst_LipoRunningViews.moc"
