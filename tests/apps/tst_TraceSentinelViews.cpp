#include "AppModel.h"
#include "AppSettings.h"
#include "ChooserDriver.h"
#include "ChooserPanel.h"
#include "Files.h"
#include "NativePath.h"
#include "Plist.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QFile>
#include <QQuickItem>
#include <QtTest>

using ScreenQuery::findItem;

namespace {

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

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

// A home with traces of "zqvendor" for the real search to find.
void zqvendorHome(const TempHome &home)
{
    home.installFakeTool("du");
    home.mkdir("Library/Caches/com.zqvendor.tool");
    home.write("Library/Caches/com.zqvendor.tool/.kb", "3400");
    home.mkdir("Library/Application Support/Zqvendor");
    home.write("Library/Application Support/Zqvendor/.kb", "120000");
    home.write("Library/Preferences/com.zqvendor.tool.plist", "prefs");
    home.write(".zshrc", "export ZQVENDOR_API_KEY=sk-live-123456\n");
    home.installScript("crontab", "#!/bin/sh\nprintf '0 * * * * zqvendor-sync\\n'\n");
}

} // namespace

class TestTraceSentinelViews : public QObject
{
    Q_OBJECT

private slots:
    void traceSearchInTheWindow()
    {
        TempHome home;
        zqvendorHome(home);
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        model.open(Module::Traces);
        harness.settle(300);
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(showsText(root, "Trace search"));
        QVERIFY(!findItem(root, "saveReport")->isEnabled());
        QVERIFY(
            showsText(root, "Type a bundle ID, vendor name, app name, or any word to search for."));
        // The bottom bar has room for the whole status.
        QVERIFY(!findItem(root, "statusText")->property("truncated").toBool());
        QVERIFY(!harness.savePng("traces-empty").isEmpty());

        auto field = findItem(root, "queryField");
        QVERIFY(ScreenQuery::clickItem(harness.window(), field));
        ScreenQuery::typeText(harness.window(), "zqvendor");
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "searchButton")));
        TraceSearchModel *vm = model.traces();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isBusy() && vm->results()->hasScanned(), kTryLimitMs);
        harness.settle(300);
        QVERIFY(vm->status().endsWith(" traces of “zqvendor”"));
        QVERIFY(!findItem(root, "statusText")->property("truncated").toBool());
        for (const char *text : {"Files named like “zqvendor”", "com.zqvendor.tool",
                                 "Shell profiles", "System configuration"})
            QVERIFY2(showsText(root, text), text);
        const QStringList texts = ScreenQuery::shownTexts(root);
        QVERIFY(!texts.join('\n').contains("sk-live"));
        QVERIFY(findItem(root, "saveReport")->isEnabled());
        QCOMPARE(vm->results()->selectedCount(), 0);

        // Save report proposes a name after the field's text of this moment, in the home
        // folder when there is no Documents folder; cancelling writes nothing.
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "saveReport")));
        auto dialog = ScreenQuery::findByProperty(root, "objectName", "reportDialog");
        QVERIFY(dialog);
        ChooserPanel *panel = ChooserDriver::shownPanel(dialog);
        QVERIFY(panel);
        QCOMPARE(panel->selectedFiles(), QStringList{home.file("korvane-traces-zqvendor.md")});
        QVERIFY(ChooserDriver::cancel(dialog));
        QVERIFY(!QFile::exists(home.file("korvane-traces-zqvendor.md")));
        // A name typed without its ending is saved as the Markdown it is.
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "saveReport")));
        QVERIFY(ChooserDriver::save(dialog, home.path(), QStringLiteral("my traces")));
        QTRY_VERIFY(QFile::exists(home.file("my traces.md")));
        QVERIFY(!QFile::exists(home.file("my traces")));
        QVERIFY(QFile::remove(home.file("my traces.md")));
        QVERIFY(!harness.savePng("traces-results").isEmpty());

        // Tick the group's rows and remove them through the dialog; Cancel first changes nothing.
        vm->results()->selectGroup("Files named like “zqvendor”", true);
        const int ticked = vm->results()->selectedCount();
        QCOMPARE(ticked, 3);
        QTRY_VERIFY(findItem(root, "removeButton")->isEnabled());
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "removeButton")));
        QTRY_VERIFY(showsText(root, QString("Remove %1 traces?").arg(ticked)));
        harness.settle(300);
        QVERIFY(!harness.savePng("traces-confirm").isEmpty());
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "cancelRemove")));
        QTRY_VERIFY(!showsText(root, QString("Remove %1 traces?").arg(ticked)));
        QCOMPARE(vm->results()->selectedCount(), ticked);
        QCOMPARE(vm->results()->itemCount(), 5);
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "removeButton")));
        QTRY_VERIFY(showsText(root, QString("Remove %1 traces?").arg(ticked)));
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "confirmRemove")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->results()->selectedCount() == 0 && !vm->results()->isBusy(),
                                 20000);
        QVERIFY(!QFile::exists(home.file("Library/Caches/com.zqvendor.tool")));
        QVERIFY(model.reclaimedTotal() > 0);
        QVERIFY(vm->markdownReport().contains("export ZQVENDOR\\_API\\_KEY=••••"));
        QVERIFY(!vm->markdownReport().contains("sk-live"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A word typed key by key into a screen's search field, the window redrawn between keys
    // as it is while a person types: every key lands in the field, also where each one
    // changes the rows below it.
    void typingIntoTheSearchInTheRealWindow_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("word");
        QTest::newRow("trace search") << Module::Traces << "queryField" << QByteArray("tool");
        QTest::newRow("uninstaller") << Module::Uninstaller << "searchField" << QByteArray("zqb");
    }
    void typingIntoTheSearchInTheRealWindow()
    {
        QFETCH(Module, module);
        QFETCH(QString, field);
        QFETCH(QByteArray, word);
        TempHome home;
        zqvendorHome(home);
        for (const char *name : {"Zq Alpha", "Zq Beta", "Zqb Other", "Editor"})
            home.write(QStringLiteral("Applications/%1.app/Contents/Info.plist").arg(name),
                       Plist::toXml(QVariantMap()));
        AppModel model;
        // Rows on the screen before the first key: the apps listed, a search already done.
        QVERIFY(waitFor(model.uninstaller()->load()));
        QCOMPARE(model.uninstaller()->apps().size(), 4);
        model.traces()->setQuery("zqvendor");
        QVERIFY(waitFor(model.traces()->search()));
        QVERIFY(model.traces()->results()->itemCount() > 0);
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        model.open(module);
        harness.settle(200);
        auto input = findItem(harness.window()->contentItem(), field);
        QVERIFY(input);
        QVERIFY(ScreenQuery::clickItem(harness.window(), input));
        QTRY_VERIFY(input->hasActiveFocus());
        QVERIFY(QMetaObject::invokeMethod(input, "selectAll"));
        for (const char key : word) {
            QTest::keyClick(harness.window(), key);
            harness.settle();
        }
        harness.settle(100);
        QCOMPARE(input->property("text").toString(), QString::fromLatin1(word));
        QVERIFY(input->hasActiveFocus());
        if (module == Module::Uninstaller) {
            QCOMPARE(model.uninstaller()->filteredApps().size(), 1);
        } else {
            QCOMPARE(model.traces()->query(), QString::fromLatin1(word));
            // Return searches, and the new rows take the old ones' place below the field:
            // the next key still lands in it.
            QTest::keyClick(harness.window(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(model.traces()->status().endsWith(" traces of “tool”"), kTryLimitMs);
            harness.settle();
            // The list may have made its header, and so the field, anew.
            input = findItem(harness.window()->contentItem(), field);
            QVERIFY(input);
            QTest::keyClick(harness.window(), 's');
            harness.settle();
            QCOMPARE(input->property("text").toString(), QStringLiteral("tools"));
            QVERIFY(input->hasActiveFocus());
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void traceSearchAtLargestText()
    {
        TempHome home;
        zqvendorHome(home);
        AppSettings::instance()->setTextScale(4);
        TraceSearchModel vm;
        vm.setQuery("zqvendor");
        ScreenHarness harness;
        QVERIFY(harness.load("apps/TraceSearchView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        const auto removeInside = [&] {
            auto remove = findItem(root, "removeButton");
            const QPointF corner = remove->mapToScene(QPointF(remove->width(), remove->height()));
            return corner.x() <= 980 && corner.y() <= 640;
        };
        vm.startSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isBusy(), kTryLimitMs);
        QTRY_VERIFY(showsText(root, "com.zqvendor.tool"));
        QVERIFY(removeInside());
        harness.settle(200);
        QVERIFY(!harness.savePng("traces-results-largest-text").isEmpty());

        vm.setQuery("nothing-like-this");
        vm.startSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isBusy(), kTryLimitMs);
        QTRY_VERIFY(showsText(root, "No traces"));
        QVERIFY(showsText(root, onThisSystem("Nothing on this Mac mentions “nothing-like-this”.",
                                             "Nothing on this computer mentions "
                                             "“nothing-like-this”.")));
        QVERIFY(!findItem(root, "saveReport")->isEnabled());
        QVERIFY(removeInside());
        harness.settle(200);
        QVERIFY(!harness.savePng("traces-nothing-largest-text").isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Odd names: one with a line feed is one row on one line, measured; one that is not text
    // is left out and said to be, and removing its look-alike leaves it as it was.
    void traceSearchOfOddNames()
    {
        TempHome home;
        home.installFakeTool("du");
        const QString broken = home.mkdir("Library/Caches/zqvendor\nbeta");
        home.write("Library/Caches/zqvendor\nbeta/.kb", "16");
        const QByteArray named = home.writeNative("Library/Caches/zqvendor-\xFF", "not text");
        const QString lookAlike = home.write("Library/Caches/zqvendor-\uFFFD", "look-alike");
        TraceSearchModel vm;
        vm.setQuery("zqvendor");
        ScreenHarness harness;
        QVERIFY(harness.load("apps/TraceSearchView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(1200, 800)));
        QQuickItem *root = harness.rootItem();
        vm.startSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isBusy() && vm.results()->hasScanned(), kTryLimitMs);
        harness.settle(200);
        QVERIFY2(vm.status().endsWith(" · 1 file with a name that can't be shown was left out"),
                 qPrintable(vm.status()));
        const QList<QQuickItem *> titles = ScreenQuery::findItems(root, [](QQuickItem *item) {
            return item->isVisible() &&
                   item->property("text").toString() == QStringLiteral("zqvendor\u240Abeta");
        });
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.first()->property("lineCount").toInt(), 1);
        // The row listing a path, or none.
        const auto rowOf = [&vm](const QString &path) -> std::optional<ScanItem> {
            for (const ScanItem &item : vm.results()->items()) {
                if (item.pathText() == path)
                    return item;
            }
            return std::nullopt;
        };
        const std::optional<ScanItem> row = rowOf(broken);
        QVERIFY(row);
        QCOMPARE(row->bytes, qint64(16 * 1024));
        QVERIFY(!harness.savePng("traces-odd-names").isEmpty());

        const std::optional<ScanItem> other = rowOf(lookAlike);
        QVERIFY(other);
        vm.results()->toggle(*other, true);
        QVERIFY(waitFor(vm.results()->clean()));
        QVERIFY(!QFile::exists(lookAlike));
        QCOMPARE(TempHome::readNative(named), QByteArray("not text"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void trashWatchAtLargestText()
    {
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        SentinelModel vm;
        // A Trash that can't be watched: the switch springs back and the status says why.
        vm.setTrashFolder(home.file("no/such/Trash"));
        ScreenHarness harness;
        QVERIFY(harness.load("apps/SentinelView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QVERIFY(showsText(root, "Turn the watcher on to begin."));
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "watchSwitch")));
        QTRY_VERIFY(showsText(root, "Cannot watch " + home.file("no/such/Trash")));
        QVERIFY(!findItem(root, "watchSwitch")->property("checked").toBool());
        harness.settle(200);
        QVERIFY(!harness.savePng("sentinel-cannot-watch-largest-text").isEmpty());

        const QString trash = home.mkdir("Trash");
        vm.setTrashFolder(trash);
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "watchSwitch")));
        QTRY_VERIFY(vm.isEnabled());
        home.write("Trash/A Very Long Application Name For Testing.app/Contents/Info.plist",
                   Plist::toXml(QVariantMap{{"CFBundleIdentifier", "com.example.long"}}));
        home.write("Trash/NoID.app/Contents/Info.plist", Plist::toXml(QVariantMap()));
        QTRY_COMPARE(vm.trashedApps().size(), 2);
        // Without an id, the bundle's path in the Trash is shown.
        QTRY_VERIFY(showsText(root, trash + "/NoID.app"));
        QVERIFY(showsText(root, "2 apps trashed since watching began"));
        harness.settle(200);
        QVERIFY(!harness.savePng("sentinel-trashed-largest-text").isEmpty());

        // Ignore drops the entry; the status keeps its count.
        const QList<QQuickItem *> ignore = ScreenQuery::itemsNamed(root, "ignoreButton");
        QCOMPARE(ignore.size(), 2);
        QVERIFY(ScreenQuery::clickItem(harness.window(), ignore.first()));
        QTRY_COMPARE(vm.trashedApps().size(), 1);
        QTRY_COMPARE(ScreenQuery::itemsNamed(root, "ignoreButton").size(), 1);
        QVERIFY(showsText(root, "2 apps trashed since watching began"));
        vm.stop();
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void trashWatchHandsAppsToTheUninstaller()
    {
        TempHome home;
        home.installFakeTool("du");
        home.write("Apps/Editor.app/Contents/Info.plist",
                   Plist::toXml(QVariantMap{{"CFBundleIdentifier", "com.vendor.editor"}}));
        home.write("Library/Preferences/com.vendor.editor.plist", "prefs");
        AppSettings::instance()->setSentinelAtLaunch(true);
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        model.open(Module::Sentinel);
        QQuickItem *root = harness.window()->contentItem();
        // "Start automatically" was on: showing the screen started the watch.
        QTRY_VERIFY(model.sentinel()->isEnabled());
        QTRY_VERIFY(showsText(root, "Trash watch"));
        QVERIFY(showsText(root, "Move an app to the Trash and it will appear here."));
        QVERIFY(!harness.savePng("sentinel-watching").isEmpty());

        const QFuture<void> moved = moveToTrash(home.file("Apps/Editor.app"));
        QTRY_VERIFY(moved.isFinished());
        QTRY_COMPARE(model.sentinel()->trashedApps().size(), 1);
        QTRY_VERIFY(showsText(root, "com.vendor.editor"));
        QVERIFY(!harness.savePng("sentinel-trashed").isEmpty());

        model.uninstaller()->setIncludeApp(true);
        QVERIFY(ScreenQuery::clickItem(harness.window(), buttonTitled(root, "Clear leftovers")));
        QTRY_COMPARE(model.path().last(), Module::Uninstaller);
        UninstallerModel *uninstaller = model.uninstaller();
        // The bundle's Info.plist is read on the pool.
        QTRY_COMPARE(uninstaller->selectedAppIDText(), trashFolder() + "/Editor.app");
        QVERIFY(!uninstaller->includeApp());
        QTRY_VERIFY(model.sentinel()->trashedApps().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(uninstaller->traces()->hasScanned() && !uninstaller->isBusy(),
                                 20000);
        QCOMPARE(uninstaller->tracesAppID(), trashFolder() + "/Editor.app");
        QVERIFY(uninstaller->traces()->itemCount() >= 1);
        QTRY_VERIFY(showsText(root, "com.vendor.editor.plist"));
        QVERIFY(!harness.savePng("sentinel-to-uninstaller").isEmpty());
        // Picking another app afterwards: the app itself goes again by default.
        home.write("Apps/Other.app/Contents/Info.plist", Plist::toXml(QVariantMap()));
        uninstaller->inspect(QUrl::fromLocalFile(home.file("Apps/Other.app")));
        QTRY_COMPARE(uninstaller->selectedAppIDText(), home.file("Apps/Other.app"));
        QVERIFY(uninstaller->includeApp());

        // Opened again, the screen doesn't start a second watch; its switch turns it off.
        model.open(Module::Sentinel);
        QTRY_VERIFY(ScreenQuery::findVisibleItem(root, "watchSwitch"));
        QTRY_VERIFY(showsText(root, "No apps trashed yet"));
        QVERIFY(ScreenQuery::clickItem(harness.window(),
                                       ScreenQuery::findVisibleItem(root, "watchSwitch")));
        QTRY_VERIFY(!model.sentinel()->isEnabled());
        QTRY_VERIFY(showsText(root, "Turn the watcher on to begin."));
        AppSettings::instance()->setSentinelAtLaunch(false);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // An app whose name is not UTF-8 arrives in the Trash beside its look-alike (U+FFFD where
    // the bad byte is), which stays where it is: the card shows the byte written out, and
    // Clear leftovers hands over the trashed bundle itself, by its bytes.
    void trashWatchShowsNamesThatAreNotText()
    {
        TempHome home;
        const QByteArray info = Plist::toXml(QVariantMap{{"CFBundleVersion", "1"}});
        const QByteArray bundle = QFile::encodeName(home.path()) + "/Apps/Edit\xFF.app";
        home.writeNative("Apps/Edit\xFF.app/Contents/Info.plist", info);
        const QByteArray decoy = "the look-alike, which must survive";
        const QByteArray decoyFile =
            home.writeNative("Apps/Edit\uFFFD.app/Contents/Info.plist", decoy);
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        model.open(Module::Sentinel);
        QQuickItem *root = harness.window()->contentItem();
        model.sentinel()->start();
        QVERIFY(model.sentinel()->isEnabled());

        const QFuture<void> moved = moveBytesToTrash(bundle);
        QTRY_VERIFY(moved.isFinished());
        QTRY_COMPARE(model.sentinel()->trashedApps().size(), 1);
        const QByteArray trashed = QFile::encodeName(trashFolder()) + "/Edit\xFF.app";
        QTRY_VERIFY(showsText(root, QStringLiteral("Edit\uFFFDFF")));
        QVERIFY(showsText(root, NativePath::visible(trashed)));
        QVERIFY(!harness.savePng("sentinel-name-not-text").isEmpty());

        QVERIFY(ScreenQuery::clickItem(harness.window(), buttonTitled(root, "Clear leftovers")));
        QTRY_COMPARE(model.path().last(), Module::Uninstaller);
        QTRY_VERIFY(model.uninstaller()->selectedApp());
        const std::optional<InstalledApp> picked = model.uninstaller()->selectedApp();
        QVERIFY(picked);
        QCOMPARE(picked->nativePath(), trashed);
        QTRY_VERIFY(model.sentinel()->trashedApps().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!model.uninstaller()->isBusy(), 20000);
        QCOMPARE(TempHome::readNative(decoyFile), decoy);
        model.sentinel()->stop();
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestTraceSentinelViews)
#include "tst_TraceSentinelViews.moc"
