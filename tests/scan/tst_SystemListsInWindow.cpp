#include "AdminCommand.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "Plist.h"
#include "ScanListModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QFile>
#include <QQuickItem>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findShownByProperty;
using ScreenQuery::shownTexts;

namespace {

// The password dialog, always answered yes; what it was asked to run is written down.
struct AdminYes
{
    QStringList *ran;
    explicit AdminYes(QStringList *log) : ran(log)
    {
        setAdminBackendForTesting([this](const QString &command) {
            QMetaObject::invokeMethod(qApp, [this, command] { ran->append(command); });
            return ShellResult{0, QString()};
        });
    }
    ~AdminYes() { setAdminBackendForTesting({}); }
};

Found<QQuickItem> shownButton(QQuickItem *root, const QString &text)
{
    const QList<QQuickItem *> found = ScreenQuery::findItems(root, [&text](QQuickItem *item) {
        return item->inherits("QQuickAbstractButton") && ScreenQuery::isShown(item) &&
               item->property("text").toString() == text;
    });
    return found.isEmpty() ? nullptr : found.first();
}

// Ticks what the test asks for, then presses the list's clean button and the confirmation.
void cleanThroughTheScreen(ScreenHarness &harness, ScanListModel *list, const QString &verb)
{
    QVERIFY(clickItem(harness.window(),
                      findShownByProperty(harness.root(), "objectName", "cleanButton")));
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY((confirm = shownButton(harness.window()->contentItem(), verb)));
    harness.settle();
    QVERIFY(!harness.savePng(QStringLiteral("list-") + QTest::currentTestFunction() + "-confirm")
                 .isEmpty());
    QVERIFY(clickItem(harness.window(), confirm));
    QTRY_VERIFY_WITH_TIMEOUT(!list->isBusy() && list->status().startsWith("Reclaimed"), 20000);
}

} // namespace

class TestSystemListsInWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { AppSettings::instance()->setTextScale(0); }

    void backgroundServices_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("textScale");
        QTest::newRow("1200x800") << QSize(1200, 800) << 0;
        QTest::newRow("980x640-largest-text") << QSize(980, 640) << 4;
    }
    void backgroundServices()
    {
        QFETCH(QSize, size);
        QFETCH(int, textScale);
        TempHome home;
        home.installFakeTool("du");
        home.installScript("launchctl", "#!/bin/sh\nexit 0\n");
        const QString gone =
            home.write("Library/LaunchAgents/com.gone.updater.plist",
                       Plist::toXml(QVariantMap{
                           {"Label", "com.gone.updater"},
                           {"ProgramArguments", QStringList{"/Applications/Gone.app/updater"}}}));
        home.write(
            "Library/LaunchAgents/com.kept.sync.plist",
            Plist::toBinary(QVariantMap{{"Label", "com.kept.sync"}, {"Program", "/bin/sh"}}));
        AppSettings::instance()->setTextScale(textScale);
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             size));
        app.open(Module::Services);
        ScanListModel *list = app.services();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        harness.settle(200);
        QCOMPARE(list->itemCount(), 3);
        QCOMPARE(list->selectedList(), QStringList{gone});
        // The rows and the notice are laid out as the list's results arrive, which on a busy
        // machine can be after the scan reads as done: wait for each text itself.
        for (const char *text : {"com.gone.updater", "com.kept.sync", "User launch agents",
                                 "Login items need automation access"})
            QTRY_VERIFY2_WITH_TIMEOUT(shownTexts(harness.rootItem()).contains(text), text, 10000);
        QVERIFY(
            !harness.savePng(QStringLiteral("list-background-services-") + QTest::currentDataTag())
                 .isEmpty());

        QVERIFY(
            clickItem(harness.window(), findShownByProperty(harness.root(), "text", "Scan Now")));
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        cleanThroughTheScreen(harness, list, "Remove");
        QVERIFY(!QFile::exists(gone));
        QCOMPARE(list->itemCount(), 2);
        QCOMPARE(app.path(), QList<Module>{Module::Services});
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void installReceipts()
    {
        TempHome home;
        home.installScript("pkgutil",
                           "#!/bin/sh\n"
                           "case \"$1\" in\n"
                           "  --pkgs) printf 'com.apple.pkg.Core\\ncom.vendor.editor\\n"
                           "com.vendor.editor.helper\\norg.python.Python\\n' ;;\n"
                           "  --pkg-info) printf 'version: 4.2\\nlocation: Applications\\n"
                           "install-time: 1700000000\\n' ;;\n"
                           "esac\n");
        QStringList adminRan;
        AdminYes admin(&adminRan);
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::Receipts);
        ScanListModel *list = app.receipts();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        harness.settle(200);
        QCOMPARE(list->itemCount(), 3);
        QCOMPARE(list->selectedCount(), 0);
        QCOMPARE(list->groups(), QStringList({"com.vendor", "org.python"}));
        QVERIFY(shownTexts(harness.rootItem()).contains("com.vendor.editor"));
        QVERIFY(!harness.savePng("list-install-receipts").isEmpty());

        list->setSelectedList({"pkg:org.python.Python"});
        harness.settle();
        cleanThroughTheScreen(harness, list, "Remove");
        QTRY_COMPARE(adminRan, QStringList{"pkgutil --forget 'org.python.Python'"});
        QCOMPARE(list->itemCount(), 2);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void tuneUp()
    {
        TempHome home;
        home.installScript("qlmanage", "#!/bin/sh\nexit 0\n");
        home.installScript("killall", "#!/bin/sh\nexit 1\n");
        AppSettings::instance()->setTextScale(4);
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::TuneUp);
        ScanListModel *list = app.tuneUp();
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        harness.settle(200);
        QCOMPARE(list->itemCount(), 8);
        QVERIFY(shownTexts(harness.rootItem()).contains("Free inactive memory"));
        QVERIFY(!harness.savePng("list-tune-up").isEmpty());

        list->setSelectedList({"tune-quicklook", "tune-restartui"});
        harness.settle();
        QVERIFY(shownButton(harness.rootItem(), "Run ticked") ||
                shownTexts(harness.rootItem()).contains("Run ticked"));
        cleanThroughTheScreen(harness, list, "Run");
        QCOMPARE(list->itemCount(), 6);
        QVERIFY(list->log().contains("$ qlmanage -r cache"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Without the macOS tools the lists say so and list nothing.
    void notAvailableHere_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("tool");
        QTest::newRow("background-services") << Module::Services << "launchctl";
        QTest::newRow("install-receipts") << Module::Receipts << "pkgutil";
        QTest::newRow("tune-up") << Module::TuneUp << "qlmanage";
        QTest::newRow("siri-ai") << Module::SiriAI << "Siri";
    }
    void notAvailableHere()
    {
        QFETCH(Module, module);
        QFETCH(QString, tool);
        TempHome home;
        home.write("Library/LaunchAgents/com.some.agent.plist",
                   Plist::toXml(QVariantMap{{"Label", "com.some.agent"}}));
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(module);
        ScanListModel *list = app.scanList(module);
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        harness.settle(200);
        QCOMPARE(list->itemCount(), 0);
        QVERIFY2(list->unavailable().contains(tool), qPrintable(list->unavailable()));
        const QStringList texts = shownTexts(harness.rootItem());
        QVERIFY(texts.contains("Not available"));
        QVERIFY(texts.contains(list->unavailable()));
        QVERIFY(!texts.contains("This area is already clean."));
        // Nothing was measured: the header's figures read "-", and no ticked total shows.
        QStringList figures;
        for (QQuickItem *tile : ScreenQuery::itemsOfType(harness.rootItem(), "StatTile")) {
            if (ScreenQuery::isShown(tile))
                figures << tile->property("label").toString() + "=" +
                               tile->property("value").toString();
        }
        QCOMPARE(figures, (QStringList{"found=-", "could go=-", "ticked=-"}));
        QVERIFY(std::none_of(texts.cbegin(), texts.cend(),
                             [](const QString &t) { return t.contains(" ticked · "); }));
        QVERIFY(
            !harness.savePng(QStringLiteral("list-") + QTest::currentDataTag() + "-not-available")
                 .isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A word typed key by key into the list's filter, the window redrawn between keys as it
    // is while a person types: every key lands in the field, though each one changes the
    // rows below it.
    void typingIntoTheFilterInTheRealWindow()
    {
        TempHome home;
        home.installFakeTool("du");
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::System);
        ScanListModel *list = app.scanList(Module::System);
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        QList<ScanItem> rows;
        for (const char *title : {"alpha cache", "alder logs", "alpine state", "beta files"}) {
            ScanItem row;
            row.id = row.title = QString::fromLatin1(title);
            row.group = "Leftovers";
            row.bytes = 4096;
            row.action = ScanItem::Action::Trash;
            row.path = home.file(row.title);
            rows.append(row);
        }
        list->setItems(rows);
        harness.settle(200);
        auto field = ScreenQuery::findItem(harness.window()->contentItem(), "filterField");
        QVERIFY(field);
        QVERIFY(clickItem(harness.window(), field));
        QTRY_VERIFY(field->hasActiveFocus());
        // Through a word that matches nothing and back: the rows go and come again.
        for (const char key : QByteArray("alpx\bi")) {
            if (key == '\b')
                QTest::keyClick(harness.window(), Qt::Key_Backspace);
            else
                QTest::keyClick(harness.window(), key);
            harness.settle();
        }
        harness.settle(100);
        QCOMPARE(field->property("text").toString(), QStringLiteral("alpi"));
        QCOMPARE(list->search(), QStringLiteral("alpi"));
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(list->visibleCount(), 1);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestSystemListsInWindow)
#include "tst_SystemListsInWindow.moc"
