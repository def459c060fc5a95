#include "AppModel.h"
#include "AppSettings.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "HomebrewPrefix.h"
#include "TempHome.h"
#include "UpdatesModel.h"

#include <QQuickItem>
#include <QtTest>

using namespace ScreenQuery;
using Update = UpdatesModelUpdate;

namespace {

// A brew whose outdated report waits for a go, so the screen can be seen mid-check.
const QByteArray kBrew = R"sh(#!/bin/sh
here=$(dirname "$0")
case "$*" in
"outdated --formula --verbose")
  while [ -f "$here/hold" ]; do sleep 0.05; done
  [ -f "$here/none" ] || printf 'wget (1.21.3) < 1.21.4\nbroken (1.0) < 2.0\n' ;;
"outdated --cask --greedy --verbose") [ -f "$here/none" ] || printf 'firefox (125.0) != 126.0\n' ;;
"upgrade broken") echo "Error: broken: failed"; exit 1 ;;
esac
)sh";

struct Fixture
{
    Fixture() { brew.installTool("brew", kBrew); }

    TempHome home;
    HomebrewPrefix brew{home.file("prefix")};
};

} // namespace

class TestUpdatesView : public QObject
{
    Q_OBJECT

private slots:
    void states();
    void withoutHomebrew();
    void inTheRealWindow();
};

void TestUpdatesView::states()
{
    Fixture f;
    f.home.write("prefix/bin/hold", "");
    UpdatesModel model;
    model.setSources({}); // as macOS has them: casks, the App Store and the system's own
    ScreenHarness harness;
    QVERIFY(harness.load("updates/UpdatesView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(980, 640)));
    QQuickItem *root = harness.window()->contentItem();
    // Checking: no "up to date" yet.
    QVERIFY(model.isBusy());
    harness.settle();
    QCOMPARE(findItem(root, "availableTile")->property("value").toString(), QStringLiteral("-"));
    QVERIFY(!harness.savePng("updates-checking").isEmpty());
    QFile::remove(f.home.file("prefix/bin/hold"));
    QTRY_VERIFY(!model.isBusy());
    harness.settle();
    QCOMPARE(itemsNamed(root, "updateGroup").size(), 2);
    // No mas here: the App Store could not be checked, and the status says so.
    QVERIFY(shownTexts(root).contains(
        "3 updates available. Not checked: App Store (mas isn't installed)."));
    QVERIFY(shownTexts(root).contains("Add App Store update checking with “mas”."));
    QVERIFY(!harness.savePng("updates-available").isEmpty());

    // A failed update stays listed and says so.
    const QList<QQuickItem *> buttons = itemsNamed(root, "updateRowButton");
    QCOMPARE(buttons.size(), 3);
    QVERIFY(clickItem(harness.window(), buttons.at(1)));
    QTRY_VERIFY(model.status().startsWith("Updating broken did not work"));
    QTRY_VERIFY(!model.isBusy());
    harness.settle();
    QCOMPARE(itemsNamed(root, "updateRowButton").size(), 3);
    QVERIFY(!harness.savePng("updates-failed").isEmpty());

    // A re-check shows the check in progress, then that nothing is pending.
    f.home.write("prefix/bin/none", "");
    f.home.write("prefix/bin/hold", "");
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "checkButton")));
    QTRY_VERIFY(model.isBusy());
    harness.settle();
    QCOMPARE(findVisibleItem(root, "emptyState")->property("title").toString(),
             QStringLiteral("Checking for updates…"));
    QFile::remove(f.home.file("prefix/bin/hold"));
    QTRY_VERIFY(!model.isBusy());
    harness.settle();
    // Homebrew was read, but neither the App Store (no mas) nor macOS (no softwareupdate):
    // nothing pending among what was read is not "up to date", and each says why.
    QCOMPARE(findVisibleItem(root, "emptyState")->property("title").toString(),
             QStringLiteral("No updates found in what could be checked"));
    QVERIFY(shownTexts(root).contains("Not checked: App Store (mas isn't installed) and macOS "
                                      "(softwareupdate isn't on this system)."));
    QVERIFY(!harness.savePng("updates-not-all-checked").isEmpty());

    // With mas beside brew and macOS not asked, every source asked was read.
    f.brew.installTool("mas", "#!/bin/sh\nexit 0\n");
    const QFuture<void> again = model.check(false);
    QVERIFY(QTest::qWaitFor([&] { return again.isFinished(); }, kTryLimitMs));
    QTRY_VERIFY(!model.isBusy());
    harness.settle();
    QCOMPARE(findVisibleItem(root, "emptyState")->property("title").toString(),
             QStringLiteral("Everything is up to date"));
    QVERIFY(!harness.savePng("updates-up-to-date").isEmpty());

    // A macOS update offers System Settings, which this computer does not have: it says so.
    Update macos;
    macos.id = QStringLiteral("macos:macOS 15.2");
    macos.name = QStringLiteral("macOS 15.2");
    macos.detail = QStringLiteral("macOS update. Install it from System Settings");
    macos.group = QStringLiteral("macOS");
    model.setUpdates({macos});
    harness.settle();
    QCOMPARE(itemsNamed(root, "updateRowButton").size(), 1);
    QVERIFY(!findVisibleItem(root, "updateRowButton"));
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "openSettingsButton")));
#ifndef Q_OS_MACOS
    QTRY_VERIFY(findVisibleItem(root, "settingsNote"));
#endif
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestUpdatesView::withoutHomebrew()
{
    TempHome home;
    HomebrewPrefix nowhere(home.file("no-prefix"));
    AppSettings::instance()->setTextScale(4);
    UpdatesModel model;
    ScreenHarness harness;
    QVERIFY(harness.load("updates/UpdatesView.qml", {{"vm", QVariant::fromValue(&model)}},
                         QSize(980, 640)));
    QTRY_VERIFY(model.hasChecked() && !model.isBusy());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    const QStringList texts = shownTexts(root);
    if (!model.brewInstalled()) {
        QVERIFY(texts.contains("Homebrew isn't installed, so app and package updates aren't "
                               "available. Install it from brew.sh."));
        QVERIFY(!texts.contains("Add App Store update checking with “mas”."));
        // Neither Homebrew nor mas could be asked: how many are pending is unknown, not 0.
        if (!model.masInstalled()) {
            QCOMPARE(findItem(root, "availableTile")->property("value").toString(),
                     QStringLiteral("-"));
            QCOMPARE(findVisibleItem(root, "emptyState")->property("title").toString(),
                     QStringLiteral("Nothing could be checked"));
            QVERIFY(!texts.contains("No updates found"));
            // This system's sources only: off macOS there is no App Store to name.
            QVERIFY(texts.contains(UpdatesModel::sourcesHere().appStore
                                       ? QStringLiteral("Not checked: Homebrew (brew isn't "
                                                        "installed) and App Store (mas isn't "
                                                        "installed).")
                                       : QStringLiteral("Not checked: Homebrew (brew isn't "
                                                        "installed).")));
        }
    }
    QVERIFY(!harness.savePng("updates-no-homebrew-huge-text").isEmpty());
    AppSettings::instance()->setTextScale(0);
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

void TestUpdatesView::inTheRealWindow()
{
    Fixture f;
    AppModel app;
    ScreenHarness harness;
    QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                         {{QStringLiteral("model"), QVariant::fromValue(&app)}}, QSize(1200, 800)));
    app.open(Module::Updates);
    QTRY_VERIFY(app.updates()->hasChecked() && !app.updates()->isBusy());
    harness.settle();
    QQuickItem *root = harness.window()->contentItem();
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "checkButton")));
    QTRY_VERIFY(!app.updates()->isBusy());
    QVERIFY(clickItem(harness.window(), findVisibleItem(root, "updateEverythingButton")));
    QTRY_VERIFY(app.updates()->status().startsWith("Update run finished"));
    harness.settle();
    QVERIFY(shownTexts(root).contains("Updates"));
    QVERIFY(!harness.savePng("updates-in-window").isEmpty());

    // The smallest window at the largest text: the header's buttons move onto another line
    // rather than past the window's edge.
    AppSettings::instance()->setTextScale(4);
    harness.window()->resize(980, 640);
    harness.rootItem()->setSize(QSizeF(980, 640));
    harness.settle(200);
    for (const char *name : {"checkButton", "updateEverythingButton"}) {
        auto button = findVisibleItem(root, name);
        QVERIFY2(button, name);
        const QRectF box = button->mapRectToScene(button->boundingRect());
        QVERIFY2(box.left() >= 0 && box.right() <= 980, name);
    }
    QVERIFY(!harness.savePng("updates-in-window-huge-text").isEmpty());
    AppSettings::instance()->setTextScale(0);
    KORVANE_VERIFY_NO_QML_WARNINGS(harness);
}

QTEST_MAIN(TestUpdatesView)
#include "tst_UpdatesView.moc"
