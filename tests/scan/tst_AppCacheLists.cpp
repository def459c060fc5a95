#include "AppModel.h"
#include "OrphansScanner.h"
#include "Plist.h"
#include "ScanListModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QtConcurrent>
#include <QtTest>

namespace {

QStringList shownTexts(QQuickItem *root)
{
    QStringList texts;
    const QList<QQuickItem *> items = ScreenQuery::findItems(
        root, [](QQuickItem *item) { return item->isVisible() && item->inherits("QQuickText"); });
    for (QQuickItem *item : items)
        texts << item->property("text").toString();
    return texts;
}

bool shows(QQuickItem *root, const QString &text)
{
    return shownTexts(root).contains(text);
}

void sized(const TempHome &home, const QString &relative, int kilobytes)
{
    home.mkdir(relative);
    home.write(relative + "/.kb", QByteArray::number(kilobytes));
}

} // namespace

class TestAppCacheLists : public QObject
{
    Q_OBJECT

private slots:
    void aiListShowsModelsInTheWindow()
    {
        TempHome home;
        home.installFakeTool("du");
        sized(home, ".cache/huggingface/hub/models--org--tiny-llm", 3'500'000);
        sized(home, ".cache/huggingface/xet", 120'000);
        sized(home, ".ollama/models", 8'000'000);
        sized(home, ".cache/torch", 640'000);
        sized(home, "Library/Application Support/Cursor/Cache", 90'000);

        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(1200, 800)));
        model.open(Module::Ai);
        // The list scans when it is first shown.
        QTRY_VERIFY_WITH_TIMEOUT(model.ai()->hasScanned(), 20000);
        QTRY_VERIFY(!model.ai()->isBusy());
        harness.settle(200);
        QQuickItem *root = harness.rootItem();
        QCOMPARE(model.ai()->itemCount(), 5);
        for (const char *text : {"Hugging Face hub", "org/tiny-llm", "Ollama", "Ollama models",
                                 "Framework caches", "PyTorch hub cache", "AI assistants"})
            QVERIFY2(shows(root, text), text);
        // Caches are ticked, model weights are not.
        QCOMPARE(model.ai()->selectedCount(), 3);
        QVERIFY(!harness.savePng("ai-caches-list").isEmpty());

        // The switch: nothing here is older than 90 days.
        model.ai()->setOptionOn("staleOnly", true);
        model.ai()->startScan();
        QTRY_VERIFY_WITH_TIMEOUT(!model.ai()->isBusy(), kTryLimitMs);
        QTRY_COMPARE(model.ai()->itemCount(), 0);
        harness.settle(100);
        QVERIFY(!harness.savePng("ai-caches-list-stale-only").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void leftoversListShowsRowsFromAFixtureHome()
    {
        TempHome home;
        home.installFakeTool("du");
        home.installScript("launchctl", "#!/bin/sh\nprintf 'PID\\tStatus\\tLabel\\n'\n");
        home.write("Applications/Editor.app/Contents/Info.plist",
                   Plist::toXml(QVariantMap{{"CFBundleIdentifier", "com.vendor.editor"}}));
        home.write("Library/Preferences/com.vendor.editor.plist", "kept");
        home.write("Library/Preferences/com.gone.player.plist", "left behind");
        sized(home, "Library/Application Support/com.gone.player", 48'000);
        sized(home, "Library/Caches/com.gone.player", 210'000);
        sized(home, "Library/Saved Application State/com.gone.player.savedState", 12);

        OrphansRoots roots;
        roots.home = home.path();
        roots.applicationFolders = {home.file("Applications")};
        ScanListModel list(Module::Orphans,
                           "Folders and preference files in your Library whose app is no longer "
                           "installed. Nothing is ticked for you: look through them and tick "
                           "what you recognise.",
                           {}, [roots](const ScanOptionsMap &) {
                               return QtConcurrent::run([roots] { return scanOrphans(roots); });
                           });
        list.setSymbol("questionmark.folder");

        ScreenHarness harness;
        QVERIFY(harness.load("scan/ScanListView.qml", {{"vm", QVariant::fromValue(&list)}},
                             QSize(980, 640)));
        QTRY_VERIFY_WITH_TIMEOUT(list.hasScanned(), 20000);
        QTRY_VERIFY(!list.isBusy());
        harness.settle(200);
        QCOMPARE(list.itemCount(), 4);
        QCOMPARE(list.selectedCount(), 0);
        QQuickItem *root = harness.rootItem();
        for (const char *text : {"~/Library/Caches", "com.gone.player", "~/Library/Preferences",
                                 "com.gone.player.plist"})
            QVERIFY2(shows(root, text), text);
        QVERIFY(!shows(root, "com.vendor.editor.plist"));
        QVERIFY(!harness.savePng("leftovers-list").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestAppCacheLists)
#include "tst_AppCacheLists.moc"
