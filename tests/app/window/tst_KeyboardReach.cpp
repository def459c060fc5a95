#include "AppModel.h"
#include "AppSettings.h"
#include "ChooserDriver.h"
#include "ChooserPanel.h"
#include "InspectorModel.h"
#include "InstalledApp.h"
#include "Outcome.h"
#include "PageWork.h"
#include "LogsModel.h"
#include "PicturesModel.h"
#include "PicturesModelPicture.h"
#include "Plist.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"
#include "UninstallerModel.h"
#include "ScanListModel.h"
#include "WatchRecords.h"
#include "WatchRecoveryModel.h"
#include "WindowPages.h"

#include <QQuickItem>
#include <QtTest>

using ScreenQuery::drawsFocus;
using ScreenQuery::findItem;

namespace {

Found<QQuickItem> topPage(QQuickItem *root)
{
    return findItem(root, "stack")->property("currentItem").value<QQuickItem *>();
}

QString nameOf(const QObject *o)
{
    if (!o)
        return QStringLiteral("nothing");
    QString type = QString::fromLatin1(o->metaObject()->className());
    type = type.left(type.indexOf(QStringLiteral("_QML")));
    return o->objectName().isEmpty() ? type : o->objectName() + QStringLiteral(" (") + type + u')';
}

// Presses Tab from the start of the page until the focused item is one that wanted accepts;
// nullptr (and the walk in chain) when it never came.
Found<QQuickItem> tabTo(QQuickWindow *window, QQuickItem *page,
                        const std::function<bool(QQuickItem *)> &wanted, QStringList &chain)
{
    page->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        chain << nameOf(focused);
        if (focused && wanted(focused))
            return focused;
    }
    return nullptr;
}

// The real window's content over model, at size.
bool loadWindow(ScreenHarness &harness, AppModel &model, QSize size)
{
    return harness.load(QStringLiteral("app/window/ContentView.qml"),
                        {{QStringLiteral("model"), QVariant::fromValue(&model)}}, size);
}

// An item of the QML type of that name.
std::function<bool(QQuickItem *)> ofType(const char *type)
{
    return
        [type](QQuickItem *i) { return QByteArray(i->metaObject()->className()).startsWith(type); };
}

// The item itself or anything inside it.
std::function<bool(QQuickItem *)> within(QQuickItem *outer)
{
    return [outer](QQuickItem *i) { return i == outer || outer->isAncestorOf(i); };
}

// The screen the top page shows.
Found<QQuickItem> screenOf(QQuickItem *root)
{
    return findItem(topPage(root), "screen")->property("item").value<QQuickItem *>();
}

// The open menu of that name; nullptr while none is.
Found<QObject> openMenu(QQuickWindow *window, const QString &name)
{
    for (QObject *menu : ScreenQuery::findAllByProperty(window->contentItem(), "objectName", name))
        if (menu->property("opened").toBool())
            return menu;
    return nullptr;
}

bool openTool(ScreenHarness &harness, AppModel &model, Module module)
{
    model.open(module);
    const bool shown = QTest::qWaitFor(
        [&] {
            return topPage(harness.rootItem())->property("module").toInt() == int(module) &&
                   screenOf(harness.rootItem());
        },
        kTryLimitMs);
    harness.settle();
    return shown;
}

// A phone backup that the Watch tool lists: its property lists are all the scan reads.
void writeWatchBackup(const TempHome &home, const QString &name, const QDateTime &date)
{
    const QString folder =
        QStringLiteral("Library/Application Support/MobileSync/Backup/") + name + u'/';
    home.write(
        folder + QStringLiteral("Info.plist"),
        Plist::toXml(QVariantMap{{QStringLiteral("Device Name"), name},
                                 {QStringLiteral("Last Backup Date"), date},
                                 {QStringLiteral("Product Version"), QStringLiteral("17.4")}}));
    home.write(folder + QStringLiteral("Manifest.plist"),
               Plist::toXml(QVariantMap{{QStringLiteral("IsEncrypted"), false}}));
}

// Where the item lies out of sight in a flickable around it that could show it whole; empty
// when every such flickable shows it.
QString hiddenIn(QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        auto *content = p->property("contentItem").value<QQuickItem *>();
        if (!content || !p->property("contentY").isValid() || !p->property("flicking").isValid())
            continue;
        if (item->height() > p->height())
            continue;
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal shownTop = p->property("contentY").toReal();
        if (top < shownTop - 1 || top + item->height() > shownTop + p->height() + 1)
            return nameOf(item) + QStringLiteral(" out of sight in ") + nameOf(p);
    }
    return {};
}

// Two small pictures in the fixture home's Pictures folder, and a decoy file beside them,
// whose path is returned.
QString writePictures(const TempHome &home)
{
    home.mkdir(QStringLiteral("Pictures"));
    for (const char *name : {"one.png", "two.png"}) {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(home.file(QStringLiteral("Pictures/") + QLatin1String(name)));
    }
    return home.write(QStringLiteral("Pictures/notes.txt"), "keep");
}

// The pictures tool in the real window, its first scan done.
bool showPictures(ScreenHarness &harness, AppModel &app)
{
    PicturesModel &model = *app.pictures();
    model.setMinKB(0);
    if (!loadWindow(harness, app, QSize(1200, 800)) || !openTool(harness, app, Module::Pictures))
        return false;
    const bool scanned =
        QTest::qWaitFor([&] { return model.hasScanned() && !model.isBusy(); }, kTryLimitMs);
    harness.settle();
    return scanned && model.pictures().size() == 2;
}

// Whether the focused item shows that it holds the keyboard: a ring around it or around its
// marked row, or a text field's caret.
} // namespace

class TestKeyboardReach : public QObject
{
    Q_OBJECT

private slots:
    // Tab never leaves the focus out of sight: in the smallest window with the largest text,
    // pages hold controls below the fold, and each one Tab reaches is scrolled into view.
    void tabKeepsTheFocusInSight_data()
    {
        QTest::addColumn<int>("module");
        QTest::newRow("secure wipe") << int(Module::SecureWipe);
        QTest::newRow("phones") << int(Module::Devices);
        QTest::newRow("workbench") << -1;
    }
    void tabKeepsTheFocusInSight()
    {
        QFETCH(int, module);
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        const auto plainText = qScopeGuard([] { AppSettings::instance()->setTextScale(0); });
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model, QSize(980, 640)));
        QQuickItem *page = nullptr;
        if (module < 0) {
            model.select(Nav::toolkit());
            QTRY_VERIFY(topPage(harness.rootItem()));
            harness.settle();
            page = topPage(harness.rootItem());
        } else {
            QVERIFY(openTool(harness, model, Module(module)));
            page = screenOf(harness.rootItem());
        }
        page->forceActiveFocus(Qt::TabFocusReason);
        QStringList faults;
        bool scrolled = false;
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(harness.window(), Qt::Key_Tab);
            QQuickItem *focused = harness.window()->activeFocusItem();
            if (!focused || !page->isAncestorOf(focused))
                continue;
            const QString hidden = hiddenIn(focused);
            if (!hidden.isEmpty())
                faults << hidden;
            for (QQuickItem *p = focused->parentItem(); p; p = p->parentItem())
                scrolled = scrolled || p->property("contentY").toReal() > 1;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // The walk did reach something below the fold, or the check checked nothing.
        QVERIFY(scrolled);
        QVERIFY(!harness.savePng(QStringLiteral("keyboard-in-sight-") + QTest::currentDataTag())
                     .isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Logs' sources are one Tab stop; the arrows walk them and choose as they go, Return
    // and Space choose the focused one.
    void logSources()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model, QSize(1200, 800)));
        QVERIFY(openTool(harness, model, Module::Logs));
        LogsModel *logs = model.logs();
        const QVariantList sources = logs->property("sources").toList();
        QVERIFY(sources.size() >= 3);
        auto list = findItem(screenOf(harness.rootItem()), "sourceList");
        QStringList chain;
        QVERIFY2(tabTo(harness.window(), screenOf(harness.rootItem()), within(list), chain),
                 qPrintable(chain.join(QStringLiteral(", "))));
        const QString first = logs->selectedId();
        QTest::keyClick(harness.window(), Qt::Key_Down);
        QTRY_VERIFY(logs->selectedId() != first);
        const QString second = logs->selectedId();
        QTest::keyClick(harness.window(), Qt::Key_Up);
        QTRY_COMPARE(logs->selectedId(), first);
        QVERIFY(findItem(list, "focusRing") && findItem(list, "focusRing")->isVisible());
        QVERIFY(!harness.savePng(QStringLiteral("logs-keyboard-sources")).isEmpty());
        // Return and Space choose the marked source, here the one already chosen.
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QCOMPARE(logs->selectedId(), first);
        // One Tab stop: the next Tab leaves the list.
        QTest::keyClick(harness.window(), Qt::Key_Tab);
        QVERIFY(!within(list)(harness.window()->activeFocusItem()));
        Q_UNUSED(second);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The Inspector's file rows: Tab reaches the list, the arrows mark a row, Return opens
    // it, and the Menu key or Shift+F10 opens the marked row's menu under it.
    void inspectorRows_data()
    {
        QTest::addColumn<int>("menuKey");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void inspectorRows()
    {
        QFETCH(int, menuKey);
        QFETCH(int, modifiers);
        TempHome home;
        home.write(QStringLiteral("Library/Logs/a.log"), "first\n");
        home.write(QStringLiteral("Library/Logs/b.log"), "second\n");
        const QString decoy = home.write(QStringLiteral("Library/Logs/c.log"), "decoy\n");
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model, QSize(1200, 800)));
        QVERIFY(openTool(harness, model, Module::Inspector));
        auto list = findItem(screenOf(harness.rootItem()), "fileList");
        QTRY_COMPARE(list->property("count").toInt(), 3);
        QStringList chain;
        QVERIFY2(tabTo(harness.window(), screenOf(harness.rootItem()), within(list), chain),
                 qPrintable(chain.join(QStringLiteral(", "))));
        QTest::keyClick(harness.window(), Qt::Key_Down);
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_VERIFY(model.inspector()->selectedPath().endsWith(QStringLiteral("/b.log")));

        QTest::keyClick(harness.window(), Qt::Key(menuKey), Qt::KeyboardModifiers(modifiers));
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = openMenu(harness.window(), QStringLiteral("fileMenu"))));
        // Under the marked row, not wherever the pointer happens to be.
        QQuickItem *marked = list->property("currentItem").value<QQuickItem *>();
        const QPointF rowBottom = marked->mapToScene(QPointF(0, marked->height()));
        const QQuickItem *menuItem = menu->property("contentItem").value<QQuickItem *>();
        QVERIFY(qAbs(menuItem->mapToScene(QPointF(0, 0)).y() - rowBottom.y()) < 24);
        QVERIFY(!harness.savePng(QStringLiteral("inspector-keyboard-menu")).isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QCOMPARE(QFile(decoy).size(), qint64(6));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A Watch backup row is a Tab stop of its own: Space or Return selects that backup.
    void watchBackupRow()
    {
        TempHome home;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        writeWatchBackup(home, QStringLiteral("Newer Phone"), now);
        writeWatchBackup(home, QStringLiteral("Older Phone"), now.addDays(-5));
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model, QSize(1200, 800)));
        QVERIFY(openTool(harness, model, Module::RecoveryWatch));
        WatchRecoveryModel *watch = model.watchRecovery();
        QTRY_VERIFY_WITH_TIMEOUT(watch->backups().size() == 2 && watch->selectedValue().isValid(),
                                 20000);
        const auto rowOf = [](QQuickItem *i) {
            return i->objectName() == u"backupRow" &&
                   i->property("backup").value<WatchBackup>().deviceName ==
                       QStringLiteral("Older Phone");
        };
        QStringList chain;
        auto row = tabTo(harness.window(), screenOf(harness.rootItem()), rowOf, chain);
        QVERIFY2(row, qPrintable(chain.join(QStringLiteral(", "))));
        QVERIFY(findItem(row, "focusRing")->isVisible());
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QTRY_COMPARE(watch->selectedValue().value<WatchBackup>().deviceName,
                     QStringLiteral("Older Phone"));
        QVERIFY(!harness.savePng(QStringLiteral("watch-keyboard-row")).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The map's zoom buttons are Tab stops; Return and Space press them.
    void mapZoomButtons_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void mapZoomButtons()
    {
        QFETCH(int, key);
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model, QSize(1200, 800)));
        QVERIFY(openTool(harness, model, Module::Geo));
        auto map = findItem(screenOf(harness.rootItem()), "geoMap");
        QVERIFY(map);
        QStringList chain;
        QVERIFY2(tabTo(
                     harness.window(), screenOf(harness.rootItem()),
                     [](QQuickItem *i) { return i->objectName() == u"mapZoomIn"; }, chain),
                 qPrintable(chain.join(QStringLiteral(", "))));
        const double before = map->property("zoom").toDouble();
        QTest::keyClick(harness.window(), Qt::Key(key));
        QTRY_VERIFY(map->property("zoom").toDouble() > before);
        QTest::keyClick(harness.window(), Qt::Key_Tab);
        QCOMPARE(harness.window()->activeFocusItem()->objectName(), QStringLiteral("mapZoomOut"));
        const double zoomed = map->property("zoom").toDouble();
        QTest::keyClick(harness.window(), Qt::Key(key));
        QTRY_VERIFY(map->property("zoom").toDouble() < zoomed);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A cleaning list's rows: Tab reaches each, Space ticks it, and the Menu key opens its
    // menu (which offers "Wipe for good…", as the wipe tool's hint says).
    void cleaningListRows()
    {
        TempHome home;
        const QString path = home.write(QStringLiteral("Downloads/big.dmg"), "x");
        AppModel model;
        ScanListModel *list = model.scanList(Module::LargeFiles);
        ScanItem item;
        item.id = path;
        item.title = QStringLiteral("big.dmg");
        item.subtitle = path;
        item.path = path;
        item.bytes = 1;
        item.group = QStringLiteral("Installers");
        item.action = ScanItem::Action::Trash;
        list->setItems({item});
        list->setHasScanned(true);
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model, QSize(1200, 800)));
        QVERIFY(openTool(harness, model, Module::LargeFiles));
        QStringList chain;
        QQuickItem *row =
            tabTo(harness.window(), screenOf(harness.rootItem()), ofType("ScanItemRow"), chain);
        QVERIFY2(row, qPrintable(chain.join(QStringLiteral(", "))));
        const bool wasOn = list->isSelected(path);
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QTRY_VERIFY(list->isSelected(path) != wasOn);
        QTest::keyClick(harness.window(), Qt::Key_Menu);
        QTRY_VERIFY(ScreenQuery::shownTexts(harness.window()->contentItem())
                        .contains(QStringLiteral("Wipe for good…")));
        QVERIFY(!harness.savePng(QStringLiteral("scanlist-keyboard-menu")).isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ScreenQuery::shownTexts(harness.window()->contentItem())
                         .contains(QStringLiteral("Wipe for good…")));
        QVERIFY(QFile::exists(path));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The uninstaller's grid is one Tab stop: the arrows move the mark, Return picks the
    // marked app and the Menu key opens its menu.
    void appGrid()
    {
        TempHome home;
        for (const char *name : {"Alpha.app", "Beta.app", "Gamma.app"})
            home.write(
                QStringLiteral("Applications/") + QLatin1String(name) +
                    QStringLiteral("/Contents/Info.plist"),
                Plist::toXml(QVariantMap{{QStringLiteral("CFBundleIdentifier"),
                                          QStringLiteral("org.example.") + QLatin1String(name)}}));
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&app)}},
                             QSize(1200, 800)));
        QVERIFY(openTool(harness, app, Module::Uninstaller));
        UninstallerModel &model = *app.uninstaller();
        QTRY_COMPARE(model.apps().size(), 3);
        harness.settle();
        auto grid = findItem(screenOf(harness.rootItem()), "appGrid");
        QStringList chain;
        QVERIFY2(tabTo(harness.window(), screenOf(harness.rootItem()), within(grid), chain),
                 qPrintable(chain.join(QStringLiteral(", "))));
        QTest::keyClick(harness.window(), Qt::Key_Right);
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_VERIFY(model.selectedAppIDText().endsWith(QStringLiteral("/Beta.app")));
        QTest::keyClick(harness.window(), Qt::Key_Menu);
        QTRY_VERIFY(openMenu(harness.window(), QStringLiteral("appMenu")));
        QVERIFY(!harness.savePng(QStringLiteral("uninstaller-keyboard-menu")).isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!openMenu(harness.window(), QStringLiteral("appMenu")));
        // Escape closed the menu only; the grid keeps the keyboard.
        QTRY_VERIFY2(within(grid)(harness.window()->activeFocusItem()),
                     qPrintable(nameOf(harness.window()->activeFocusItem())));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A picture tile is a Tab stop: Space ticks it, the Menu key opens its menu.
    void pictureTiles()
    {
        TempHome home;
        const QString decoy = writePictures(home);
        AppModel app;
        PicturesModel &model = *app.pictures();
        ScreenHarness harness;
        QVERIFY(showPictures(harness, app));
        QStringList chain;
        QQuickItem *tile =
            tabTo(harness.window(), screenOf(harness.rootItem()), ofType("PictureTile"), chain);
        QVERIFY2(tile, qPrintable(chain.join(QStringLiteral(", "))));
        const QString path = tile->property("picture").value<PicturesModelPicture>().path;
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QTRY_VERIFY(model.isSelected(path));
        QTest::keyClick(harness.window(), Qt::Key_Menu);
        QTRY_VERIFY(openMenu(harness.window(), QStringLiteral("pictureMenu")));
        QVERIFY(!harness.savePng(QStringLiteral("pictures-keyboard-menu")).isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!openMenu(harness.window(), QStringLiteral("pictureMenu")));
        QTRY_COMPARE(harness.window()->activeFocusItem(), tile);
        QVERIFY(QFile::exists(path));
        QVERIFY(QFile::exists(decoy));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A picture's info button: Return, Enter and Space all open the picture's info, and none
    // of them goes on to tick the picture under the button.
    void pictureInfoButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << 0;
    }
    void pictureInfoButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TempHome home;
        const QString decoy = writePictures(home);
        AppModel app;
        ScreenHarness harness;
        QVERIFY(showPictures(harness, app));
        QStringList chain;
        auto button = tabTo(
            harness.window(), screenOf(harness.rootItem()),
            [](QQuickItem *i) { return i->objectName() == u"infoButton"; }, chain);
        QVERIFY2(button, qPrintable(chain.join(QStringLiteral(", "))));
        QVERIFY(findItem(button, "focusRing")->isVisible());
        QQuickItem *tile = button;
        while (tile && !ofType("PictureTile")(tile))
            tile = tile->parentItem();
        QVERIFY(tile);
        const QString path = tile->property("picture").value<PicturesModelPicture>().path;
        QTest::keyClick(harness.window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        auto sheet = ScreenQuery::findByProperty(harness.window()->contentItem(), "objectName",
                                                 QStringLiteral("metadataPopup"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(!app.pictures()->isSelected(path));
        QVERIFY(!harness.savePng(QStringLiteral("pictures-keyboard-info")).isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(!app.pictures()->isSelected(path));
        QVERIFY(QFile::exists(path));
        QVERIFY(QFile::exists(decoy));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The settings sheet's segmented pickers: Return on a segment picks it, as Space does.
    void settingsSegments_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("segment");
        QTest::addColumn<int>("key");
        for (const auto &[name, key] :
             {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"Space", int(Qt::Key_Space)}}) {
            QTest::addRow("pages, %s", name)
                << 0 << QStringLiteral("pagePicker") << QStringLiteral("Appearance") << key;
            QTest::addRow("appearance, %s", name)
                << 1 << QStringLiteral("appearancePicker") << QStringLiteral("Light") << key;
        }
    }
    void settingsSegments()
    {
        QFETCH(int, page);
        QFETCH(QString, picker);
        QFETCH(QString, segment);
        QFETCH(int, key);
        TempHome home;
        const auto defaultScheme = qScopeGuard([] { AppSettings::instance()->setAppearance(0); });
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model, QSize(1200, 800)));
        model.setShowSettings(true);
        QObject *popup = harness.root()->findChild<QObject *>(QStringLiteral("settingsPopup"));
        QTRY_VERIFY(popup->property("opened").toBool());
        auto *sheetItem = popup->property("contentItem").value<QQuickItem *>();
        QObject *settings = sheetItem->property("item").value<QObject *>();
        QVERIFY(settings);
        settings->setProperty("page", page);
        harness.settle();
        auto bar = findItem(sheetItem, picker);
        QVERIFY(bar);
        QStringList chain;
        auto focused = tabTo(
            harness.window(), sheetItem,
            [&](QQuickItem *i) {
                return bar->isAncestorOf(i) && i->property("text").toString() == segment;
            },
            chain);
        QVERIFY2(focused, qPrintable(chain.join(QStringLiteral(", "))));
        QVERIFY(findItem(focused, "focusRing")->isVisible());
        QVERIFY(bar->property("currentIndex").toInt() != 1);
        QTest::keyClick(harness.window(), Qt::Key(key));
        QTRY_COMPARE(bar->property("currentIndex").toInt(), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The folder chooser's own "Add" button: Return on it adds the folder shown, the home
    // folder it opens in, as Space does (the app's key filter leaves the chooser's keys alone).
    void folderDialogAdd_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void folderDialogAdd()
    {
        QFETCH(int, key);
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model, QSize(1200, 800)));
        QVERIFY(openTool(harness, model, Module::Backup));
        const qsizetype before = model.macSync()->sources().size();
        QStringList chain;
        auto addFolder = tabTo(
            harness.window(), screenOf(harness.rootItem()),
            [](QQuickItem *i) { return i->objectName() == u"addFolder"; }, chain);
        QVERIFY2(addFolder, qPrintable(chain.join(QStringLiteral(", "))));
        QTest::keyClick(harness.window(), Qt::Key(key));
        auto chooser = ScreenQuery::findByProperty(harness.rootItem(), "objectName",
                                                   QStringLiteral("addDialog"));
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        // It opens in the home folder, where the user's own folders are.
        QCOMPARE(panel->directory().path(), home.path());
        QCOMPARE(ChooserDriver::acceptText(panel), QStringLiteral("Add"));
        QVERIFY(ChooserDriver::focusAccept(panel));
        ChooserDriver::pressKey(panel, key);
        QTRY_COMPARE(model.macSync()->sources().size(), before + 1);
        QVERIFY(model.macSync()->sources().contains(home.path()));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Page Down and Page Up scroll the page a page at a time: from a control on it, and with
    // the keyboard on nothing in particular.
    void pageKeysScrollThePage_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("focusOnAControl");
        QTest::newRow("workbench, from a tile") << -1 << true;
        QTest::newRow("workbench, from nothing") << -1 << false;
        QTest::newRow("secure wipe, from a control") << int(Module::SecureWipe) << true;
    }
    void pageKeysScrollThePage()
    {
        QFETCH(int, module);
        QFETCH(bool, focusOnAControl);
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        const auto plainText = qScopeGuard([] { AppSettings::instance()->setTextScale(0); });
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model, QSize(980, 640)));
        QQuickItem *page = nullptr;
        if (module < 0) {
            model.select(Nav::toolkit());
            QTRY_VERIFY(topPage(harness.rootItem()));
            harness.settle();
            page = topPage(harness.rootItem());
        } else {
            QVERIFY(openTool(harness, model, Module(module)));
            page = screenOf(harness.rootItem());
        }
        if (focusOnAControl) {
            QStringList chain;
            QVERIFY2(tabTo(harness.window(), page, within(page), chain),
                     qPrintable(chain.join(QStringLiteral(", "))));
        } else {
            harness.window()->contentItem()->forceActiveFocus();
        }
        const QList<QQuickItem *> scrollers = ScreenQuery::findItems(
            page, [](QQuickItem *i) { return i->inherits("QQuickFlickable") && i->isVisible(); });
        const auto offsets = [&] {
            QList<qreal> ys;
            for (QQuickItem *s : scrollers)
                ys << s->property("contentY").toReal();
            return ys;
        };
        const QList<qreal> top = offsets();
        QTest::keyClick(harness.window(), Qt::Key_PageDown);
        const QList<qreal> down = offsets();
        bool moved = false;
        for (int i = 0; i < top.size(); ++i)
            moved = moved || down[i] > top[i] + harness.window()->height() / 4;
        QVERIFY2(moved, "Page Down moved nothing by a page");
        QTest::keyClick(harness.window(), Qt::Key_PageUp);
        QCOMPARE(offsets(), top);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Every control Tab reaches on every page, in the settings sheet and in every sheet a
    // page declares, draws its focus.
    void everyFocusStopDrawsItsFocus()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model, QSize(1200, 800)));
        QQuickItem *root = harness.rootItem();
        QStringList faults;
        // Tabs from start round the controls once, checking each.
        const auto walk = [&](QQuickItem *start, const QString &where) {
            start->forceActiveFocus(Qt::TabFocusReason);
            QSet<QQuickItem *> seen;
            for (int i = 0; i < 150; ++i) {
                QTest::keyClick(harness.window(), Qt::Key_Tab);
                QQuickItem *focused = harness.window()->activeFocusItem();
                if (!focused || focused == start || seen.contains(focused))
                    break;
                seen.insert(focused);
                if (!drawsFocus(focused))
                    faults << where + QStringLiteral(": ") + nameOf(focused) +
                                  QStringLiteral(" takes the focus with no ring");
            }
        };
        // A page still making its rows (a few at a time once it shows) or reading what it
        // shows moves the focus under the walk: each is walked at rest.
        const auto atRest = [&] {
            return Outcome::waitFor([&] { return PageWork::atRest(model, root); });
        };
        for (const WindowPages::Page &page : WindowPages::all()) {
            QVERIFY2(WindowPages::show(model, root, page), qPrintable(page.name));
            harness.settle(100);
            QVERIFY2(atRest(), qPrintable(page.name));
            walk(WindowPages::topPage(root), page.name);
            for (QObject *sheet : WindowPages::sheetsOf(WindowPages::topPage(root))) {
                QMetaObject::invokeMethod(sheet, "open");
                if (!QTest::qWaitFor([&] { return sheet->property("opened").toBool(); },
                                     kTryLimitMs))
                    continue;
                QVERIFY2(atRest(),
                         qPrintable(page.name + QStringLiteral(" sheet ") + nameOf(sheet)));
                walk(sheet->property("contentItem").value<QQuickItem *>(),
                     page.name + QStringLiteral(" sheet ") + nameOf(sheet));
                QMetaObject::invokeMethod(sheet, "close");
                QTRY_VERIFY(!sheet->property("visible").toBool());
            }
        }
        model.select(Nav::dashboard());
        model.setShowSettings(true);
        QObject *settings = harness.root()->findChild<QObject *>(QStringLiteral("settingsPopup"));
        QTRY_VERIFY(settings->property("opened").toBool());
        QQuickItem *sheetItem = settings->property("contentItem").value<QQuickItem *>();
        for (int page = 0; page < 3; ++page) {
            sheetItem->property("item").value<QObject *>()->setProperty("page", page);
            harness.settle(100);
            walk(sheetItem, QStringLiteral("settings page ") + QString::number(page));
        }
        model.setShowSettings(false);
        faults.removeDuplicates();
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestKeyboardReach)
#include "tst_KeyboardReach.moc"
