#include "AppModel.h"
#include "AppSettings.h"
#include "ChooserDriver.h"
#include "ChooserPanel.h"
#include "DesktopActions.h"
#include "LeftoversSearch.h"
#include "Plist.h"
#include "RevealRecorder.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"
#include "UninstallerModel.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

using ScreenQuery::findItem;

namespace {

QStringList shownTexts(QQuickItem *root)
{
    QStringList texts;
    const QList<QQuickItem *> items = ScreenQuery::findItems(root, [](QQuickItem *item) {
        if (!item->isVisible() || !item->inherits("QQuickText"))
            return false;
        for (QQuickItem *p = item; p; p = p->parentItem()) {
            if (!p->isVisible())
                return false;
        }
        return true;
    });
    for (QQuickItem *item : items)
        texts << item->property("text").toString();
    return texts;
}

bool showsText(QQuickItem *root, const QString &text)
{
    return shownTexts(root).contains(text);
}

// A tile is found by the name it shows.
Found<QQuickItem> tileNamed(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> tiles = ScreenQuery::itemsOfType(root, "AppTile");
    for (QQuickItem *tile : tiles) {
        const QVariant app = tile->property("app");
        if (tile->isVisible() && app.value<InstalledApp>().name == name)
            return tile;
    }
    return nullptr;
}

Found<QQuickItem> buttonTitled(QQuickItem *root, const QString &text)
{
    const QList<QQuickItem *> found = ScreenQuery::findItems(root, [&text](QQuickItem *item) {
        return item->inherits("QQuickAbstractButton") && item->isVisible() &&
               item->property("text").toString() == text;
    });
    return found.isEmpty() ? nullptr : found.first();
}

void makeApp(const TempHome &home, const QString &relative, const QString &id,
             bool withIcon = false)
{
    QVariantMap info{{"CFBundleIdentifier", id}, {"CFBundleShortVersionString", "2.1"}};
    if (withIcon)
        info["CFBundleIconFile"] = "AppIcon";
    home.write(relative + "/Contents/Info.plist", Plist::toXml(info));
    if (withIcon) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(QColor(70, 140, 230));
        home.mkdir(relative + "/Contents/Resources");
        QVERIFY(image.save(home.file(relative + "/Contents/Resources/AppIcon.icns"), "icns"));
    }
}

void makeLeftovers(const TempHome &home)
{
    home.write("Library/Preferences/com.vendor.editor.plist", "prefs");
    home.mkdir("Library/Caches/com.vendor.editor");
    home.write("Library/Caches/com.vendor.editor/.kb", "52000");
    home.mkdir("Library/Application Support/Editor Pro");
    home.write("Library/Application Support/Editor Pro/.kb", "180000");
    home.write("Library/LaunchAgents/com.vendor.editor.updater.plist", "<plist/>");
}

} // namespace

class TestAppGridView : public QObject
{
    Q_OBJECT

private slots:
    void showsGridPaneAndConfirmation()
    {
        TempHome home;
        home.installFakeTool("du");
        makeApp(home, "Applications/Editor Pro.app", "com.vendor.editor", true);
        makeApp(home, "Applications/Vendor/Viewer.app", "com.vendor.viewer");
        for (int i = 0; i < 30; ++i)
            makeApp(home, QString("Applications/Tool %1 with a long name.app").arg(i),
                    QString("org.tools.t%1").arg(i));
        makeLeftovers(home);

        UninstallerModel model;
        model.setSources(
            [&home] { return InstalledApp::scanApplications({home.file("Applications")}); },
            [](const InstalledApp &a, int *unnamed) {
                LeftoversRoots roots = LeftoversRoots::current();
                roots.systemFolders.clear();
                roots.systemLaunchFolders.clear();
                return findLeftovers(a, roots, unnamed);
            });
        ScreenHarness harness;
        QVERIFY(harness.load("apps/AppGridView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QTRY_COMPARE(model.apps().size(), 32);
        harness.settle(300);
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(showsText(root, "or drop an app anywhere here"));
        QVERIFY(tileNamed(root, "Editor Pro"));
        QVERIFY(!harness.savePng("uninstaller-grid").isEmpty());
        // A tile's menu names the file manager of this system.
        QVERIFY(ScreenQuery::clickItem(harness.window(), tileNamed(root, "Editor Pro"),
                                       Qt::RightButton));
        auto show = ScreenQuery::findShownByProperty(harness.rootItem(), "text",
                                                         DesktopActions::showInFileManagerLabel());
        QVERIFY(show);
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ScreenQuery::isShown(show));
        auto noApps = ScreenQuery::findItem(root, "noApps");
        QVERIFY(noApps && !noApps->isVisible());
        model.setSearch("no such app");
        QTRY_VERIFY(noApps->isVisible());
        QVERIFY(showsText(root, "No matching apps"));
        QVERIFY(!harness.savePng("uninstaller-no-match").isEmpty());

        // Narrowing the search again and again, after scrolling the whole grid through (tiles
        // that leave the screen wait in a pool): every tile shows an app of the new list.
        auto grid = findItem(root, "appGrid");
        for (const char *search : {"", "Tool 1", "Tool 2", "Viewer", "Tool"}) {
            QMetaObject::invokeMethod(grid, "positionViewAtEnd");
            harness.settle();
            QMetaObject::invokeMethod(grid, "positionViewAtBeginning");
            harness.settle();
            model.setSearch(search);
            harness.settle();
            int tiles = 0;
            for (QQuickItem *tile : ScreenQuery::itemsOfType(root, "AppTile")) {
                if (!ScreenQuery::isShown(tile))
                    continue;
                ++tiles;
                const QString name = tile->property("app").value<InstalledApp>().name;
                QVERIFY2(name.contains(QLatin1String(search)), qPrintable(name));
            }
            QVERIFY(tiles > 0);
        }

        model.setSearch("  EDIT ");
        harness.settle();
        QVERIFY(!tileNamed(root, "Viewer"));
        QVERIFY(ScreenQuery::clickItem(harness.window(), tileNamed(root, "Editor Pro")));
        QTRY_VERIFY(model.selectedApp().has_value());
        QTRY_VERIFY2_WITH_TIMEOUT(
            model.traces()->hasScanned() && !model.isBusy(),
            qPrintable(model.selectedAppIDText() + " / " + model.tracesAppID()), 20000);
        harness.settle(300);
        for (const char *text :
             {"com.vendor.editor · v2.1", "Library files", "com.vendor.editor.plist",
              "Launch agents & daemons", "Also remove the app itself", "Remove app"})
            QVERIFY2(showsText(root, text), text);
        QVERIFY(model.traces()->selectedCount() == 4);
        QVERIFY(!harness.savePng("uninstaller-selected").isEmpty());

        // The export proposes the picked app's name, not the one of the screen's start.
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "exportButton")));
        QObject *exportDialog = harness.root()->findChild<QObject *>("exportDialog");
        QVERIFY(exportDialog);
        ChooserPanel *exportPanel = ChooserDriver::shownPanel(exportDialog);
        QVERIFY(exportPanel);
        QCOMPARE(exportPanel->selectedFiles(), QStringList{home.file("Editor Pro-files.md")});
        QVERIFY(ChooserDriver::cancel(exportDialog));

        // Switch off and nothing ticked: the remove button can't be pressed.
        model.setIncludeApp(false);
        model.traces()->selectNone();
        harness.settle();
        auto remove = findItem(root, "removeButton");
        QVERIFY(remove && !remove->isEnabled());
        QVERIFY(showsText(root, "Remove ticked"));
        model.setIncludeApp(true);
        model.traces()->selectSafe();
        harness.settle();
        QVERIFY(remove->isEnabled());
        QVERIFY(ScreenQuery::clickItem(harness.window(), remove));
        harness.settle(300);
        QVERIFY(showsText(root, "Remove Editor Pro?"));
        QVERIFY(buttonTitled(root, "Remove app and 4 items"));
        QVERIFY(!harness.savePng("uninstaller-confirm").isEmpty());
        QVERIFY(ScreenQuery::clickItem(harness.window(), buttonTitled(root, "Cancel")));
        QTRY_VERIFY(!harness.root()->property("confirm").toBool());
        // Its four files, and where the system keeps privacy grants the reset of the app's.
        QCOMPARE(model.traces()->itemCount(), 4 + int(LeftoversRoots().privacyGrants));

        // Closing the pane clears the selection.
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "closePane")));
        QTRY_VERIFY(!model.selectedAppID());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Two bundles whose paths read alike, one name not UTF-8 and one a text name spelled as
    // the first is shown: each tile's "Show in file manager" names its own bundle by its bytes
    // (it was offered only for a text path, and revealed by the shown path).
    void tileMenuRevealsTheBundleByItsBytes()
    {
        TempHome home;
        const RevealRecorder recorder(home);
        const QByteArray info = Plist::toXml(QVariantMap{{"CFBundleIdentifier", "com.vendor.odd"}});
        QList<QByteArray> bundles;
        for (const QByteArray &name : {QByteArray("Odd\xE9.app"), QByteArray("Odd\\xE9.app")}) {
            const QByteArray plist =
                home.writeNative("Applications/" + name + "/Contents/Info.plist", info);
            bundles << plist.left(plist.lastIndexOf("/Contents/"));
        }
        const QByteArray decoy =
            home.writeNative("Applications/Odd\uFFFD.app/Contents/Info.plist", info);
        UninstallerModel model;
        model.setSources(
            [&home] { return InstalledApp::scanApplications({home.file("Applications")}); },
            [](const InstalledApp &, int *) { return QList<ScanItem>(); });
        ScreenHarness harness;
        QVERIFY(harness.load("apps/AppGridView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QTRY_COMPARE(model.apps().size(), 3);
        harness.settle(300);
        QQuickItem *root = harness.window()->contentItem();
        for (const QByteArray &bundle : bundles) {
            QQuickItem *tile = nullptr;
            for (QQuickItem *candidate : ScreenQuery::itemsOfType(root, "AppTile")) {
                if (ScreenQuery::isShown(candidate) &&
                    candidate->property("app").value<InstalledApp>().nativePath() == bundle)
                    tile = candidate;
            }
            QVERIFY(tile);
            recorder.clear();
            QVERIFY(ScreenQuery::clickItem(harness.window(), tile, Qt::RightButton));
            auto menu = ScreenQuery::findByProperty(tile, "objectName", "appMenu");
            QVERIFY(menu);
            QTRY_VERIFY(menu->property("opened").toBool());
            QVERIFY(ScreenQuery::clickItem(
                harness.window(), ScreenQuery::findByProperty(
                                      menu, "text", DesktopActions::showInFileManagerLabel())));
            QCOMPARE(recorder.revealed(), std::optional(bundle));
            QTRY_VERIFY(!menu->property("visible").toBool());
        }
        QCOMPARE(TempHome::readNative(decoy), info);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void largestTextScale()
    {
        TempHome home;
        home.installFakeTool("du");
        makeApp(home, "Applications/Editor Pro.app", "com.vendor.editor");
        makeLeftovers(home);
        AppSettings::instance()->setTextScale(4);
        UninstallerModel model;
        model.setSources(
            [&home] { return InstalledApp::scanApplications({home.file("Applications")}); },
            [](const InstalledApp &a, int *unnamed) {
                LeftoversRoots roots = LeftoversRoots::current();
                roots.systemFolders.clear();
                roots.systemLaunchFolders.clear();
                return findLeftovers(a, roots, unnamed);
            });
        model.inspect(QUrl::fromLocalFile(home.file("Applications/Editor Pro.app")));
        QTRY_VERIFY(model.selectedApp());
        ScreenHarness harness;
        QVERIFY(harness.load("apps/AppGridView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        // Shown with an app already picked: its leftovers are searched.
        QTRY_VERIFY_WITH_TIMEOUT(model.traces()->hasScanned() && !model.isBusy(), 20000);
        harness.settle(300);
        auto remove = findItem(harness.rootItem(), "removeButton");
        QVERIFY(remove && remove->isVisible());
        const QPointF corner = remove->mapToScene(QPointF(remove->width(), remove->height()));
        QVERIFY(corner.x() <= 980 && corner.y() <= 640);
        QVERIFY(!harness.savePng("uninstaller-largest-text").isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void paneFitsTheSmallestWindowAtTheLargestText()
    {
        TempHome home;
        home.installFakeTool("du");
        makeApp(home, "Applications/Editor Pro.app", "com.vendor.editor");
        makeLeftovers(home);
        AppSettings::instance()->setTextScale(4);
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        model.open(Module::Uninstaller);
        UninstallerModel *vm = model.uninstaller();
        QTRY_COMPARE(vm->apps().size(), 1);
        harness.settle(300);
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(ScreenQuery::clickItem(harness.window(), tileNamed(root, "Editor Pro")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->traces()->hasScanned() && !vm->isBusy(), 20000);
        harness.settle(300);
        // Beside the sidebar the pane still shows its close and remove buttons whole, and
        // the search field keeps a usable width.
        for (const char *name : {"removeButton", "closePane", "exportButton"}) {
            auto item = findItem(root, name);
            QVERIFY2(item && item->isVisible(), name);
            const QPointF corner = item->mapToScene(QPointF(item->width(), item->height()));
            QVERIFY2(corner.x() <= 980 && corner.y() <= 640, name);
        }
        QVERIFY(findItem(root, "searchField")->width() >= 80);
        QVERIFY(!harness.savePng("uninstaller-in-window-largest-text").isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void showsTheSearchSpinner()
    {
        TempHome home;
        home.installFakeTool("du");
        makeApp(home, "Applications/Editor Pro.app", "com.vendor.editor");
        // The search is held until the screen has been looked at.
        QSemaphore release;
        // Let the search go however the test ends, so no worker is left waiting.
        const auto releaseOnExit = qScopeGuard([&release] { release.release(); });
        UninstallerModel model;
        model.setSources(
            [&home] { return InstalledApp::scanApplications({home.file("Applications")}); },
            [&release](const InstalledApp &, int *) {
                release.acquire();
                return QList<ScanItem>();
            });
        model.inspect(QUrl::fromLocalFile(home.file("Applications/Editor Pro.app")));
        QTRY_VERIFY(model.selectedApp());
        ScreenHarness harness;
        QVERIFY(harness.load("apps/AppGridView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QTRY_VERIFY(showsText(harness.rootItem(), "Looking for leftovers…"));
        const QList<QQuickItem *> spinners =
            ScreenQuery::findItems(harness.rootItem(), [](QQuickItem *item) {
                return item->inherits("QQuickBusyIndicator") && item->isVisible();
            });
        QCOMPARE(spinners.size(), 1);
        // Its dots stand out from the dark card: once drawn, some of its pixels are light.
        const auto lightPixels = [&] {
            const QImage shot = harness.grab();
            const QRectF box = spinners.first()->mapRectToScene(
                QRectF(0, 0, spinners.first()->width(), spinners.first()->height()));
            int light = 0;
            for (int y = int(box.top()); y < int(box.bottom()); ++y) {
                for (int x = int(box.left()); x < int(box.right()); ++x)
                    light += qGray(shot.pixel(x, y)) > 110 ? 1 : 0;
            }
            return light;
        };
        QTRY_VERIFY_WITH_TIMEOUT(lightPixels() >= 10, 10000);
        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(model.traces()->hasScanned() && !model.isBusy(), 20000);
        QVERIFY(showsText(harness.rootItem(), "Nothing outside the app bundle."));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void linkOpensTheAppAndSearchesItsLeftovers()
    {
        TempHome home;
        home.installFakeTool("du");
        makeApp(home, "Applications/Editor Pro.app", "com.vendor.editor");
        makeLeftovers(home);
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        QUrl link("korvane://uninstall");
        link.setQuery("path=" + QUrl::toPercentEncoding(home.file("Applications/Editor Pro.app")));
        model.handle(link);
        UninstallerModel *vm = model.uninstaller();
        QTRY_VERIFY_WITH_TIMEOUT(vm->traces()->hasScanned() && !vm->isBusy(), 20000);
        QCOMPARE(vm->tracesAppID(), home.file("Applications/Editor Pro.app"));
        QCOMPARE(vm->traces()->selectedCount(), 4);
        // Nothing is removed until the user confirms.
        QVERIFY(QFile::exists(home.file("Library/Preferences/com.vendor.editor.plist")));
        QVERIFY(vm->traces()->log().isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void removesInsideTheWindow()
    {
        TempHome home;
        home.installFakeTool("du");
        makeApp(home, "Applications/Editor Pro.app", "com.vendor.editor");
        makeLeftovers(home);
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        model.open(Module::Uninstaller);
        UninstallerModel *vm = model.uninstaller();
        QTRY_COMPARE(vm->apps().size(), 1);
        harness.settle(300);
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(ScreenQuery::clickItem(harness.window(), tileNamed(root, "Editor Pro")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->traces()->hasScanned() && !vm->isBusy(), 20000);
        harness.settle(300);
        QCOMPARE(vm->traces()->selectedCount(), 4);
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "removeButton")));
        harness.settle(300);
        QVERIFY(
            ScreenQuery::clickItem(harness.window(), buttonTitled(root, "Remove app and 4 items")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->apps().isEmpty() && !vm->isBusy(), 20000);
        QVERIFY(vm->status().endsWith(" · app moved to Trash"));
        QVERIFY(!QFile::exists(home.file("Applications/Editor Pro.app")));
        QVERIFY(!QFile::exists(home.file("Library/Preferences/com.vendor.editor.plist")));
        QVERIFY(model.reclaimedTotal() > 0);
        harness.settle(300);
        QVERIFY(!tileNamed(root, "Editor Pro"));
        QVERIFY(!harness.savePng("uninstaller-in-window").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestAppGridView)
#include "tst_AppGridView.moc"
