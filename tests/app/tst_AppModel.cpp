#include "AppExit.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "ModuleRoutes.h"
#include "ScreenHarness.h"
#include "TaskPane.h"
#include "QuitWatch.h"
#include "RunningWork.h"
#include "TempHome.h"
#include "Volumes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

using Path = QList<Module>;

namespace {

// Cleans one trashable file through a list, so the list's freed bytes are real.
void freeBytes(const TempHome &home, ScanListModel *list, const QString &name, qint64 bytes)
{
    const QString path = home.write(QStringLiteral("junk/") + name, QByteArray(16, 'x'));
    ScanItem item;
    item.id = path;
    item.title = name;
    item.path = path;
    item.bytes = bytes;
    item.action = ScanItem::Action::Trash;
    list->setItems({item});
    list->setSelected({item.id});
    QFuture<void> cleaning = list->clean();
    QTRY_VERIFY_WITH_TIMEOUT(cleaning.isFinished(), 10000);
    QCoreApplication::processEvents();
}

} // namespace

class TestAppModel : public QObject
{
    Q_OBJECT

private slots:
    void freshModel()
    {
        TempHome home;
        AppModel app;
        QCOMPARE(app.nav(), Nav::forCategory(Category::SmartSweep));
        QVERIFY(app.path().isEmpty());
        QVERIFY(!app.showSettings());
        QVERIFY(!app.showOnboarding());
        QCOMPARE(app.reclaimedTotal(), 0);
        QVERIFY(!app.isWorkRunning());

        const QList<ScanListModel *> lists = {app.orphans(),  app.receipts(),   app.services(),
                                              app.homebrew(), app.devCaches(),  app.devTools(),
                                              app.ai(),       app.system(),     app.largeFiles(),
                                              app.tuneUp(),   app.duplicates(), app.siriAI()};
        for (ScanListModel *list : lists) {
            const bool runs = list == app.homebrew() || list == app.tuneUp();
            QCOMPARE(list->actionVerb(), runs ? QStringLiteral("Run") : QStringLiteral("Remove"));
            QVERIFY(list->items().isEmpty());
            QCOMPARE(list->reclaimedTotal(), 0);
        }
        QCOMPARE(app.devCaches()->optionsMap(),
                 (ScanOptionsMap{{QStringLiteral("global"), true},
                                 {QStringLiteral("keepEnvs"), false}}));
        QCOMPARE(app.ai()->optionsMap(), (ScanOptionsMap{{QStringLiteral("staleOnly"), false}}));
        QCOMPARE(app.orphans()->title(), QStringLiteral("Leftovers"));
        QVERIFY(app.tuneUp()->blurb().startsWith(QStringLiteral("One-click fixes")));

        QCOMPARE(app.models()->title(), QStringLiteral("Model archive"));
        QCOMPARE(app.models()->dryArgs(), QStringList{QStringLiteral("relocate-models")});
        QCOMPARE(app.models()->applyLabel(), QStringLiteral("Move models to Storage"));
        QCOMPARE(app.backup()->title(), QStringLiteral("Backup to Storage"));
        QCOMPARE(app.permissions()->fullDisk(), PermissionsModel::Status::Unknown);
        QCOMPARE(app.updates()->status(),
                 QStringLiteral("Check for updates to your apps, Homebrew packages and macOS."));
        QCOMPARE(app.sentinel()->status(), QStringLiteral("Off"));
        QCOMPARE(app.stats()->snapshot().healthScore, 100);
        QCOMPARE(app.stats()->snapshot().battery, -1);
        QCOMPARE(app.posture()->selected(), PostureLevel::Safe);
        QVERIFY(app.drives() != app.drivesModel()->eraser());
        // The daily clean starts at 9:00, project and global caches on, not installed.
        QCOMPARE(app.schedule()->hour(), 9);
        QCOMPARE(app.schedule()->minute(), 0);
        QVERIFY(app.schedule()->cleanProjectCaches() && app.schedule()->cleanGlobalCaches());
        QVERIFY(!app.schedule()->cleanEnvironments() && !app.schedule()->snapshotToStorage());
        QVERIFY(!app.schedule()->isInstalled());
    }

    // The texts that name the archive ("Storage") drive name it where this system mounts it,
    // or wherever the setting points; never a macOS path on another system.
    void archiveDriveTextsNameThisSystemsPath()
    {
        TempHome home;
        AppModel model;
        const QString root = archiveDriveRoot();
        QCOMPARE(model.property("archiveDriveRoot").toString(), root);
        const QString message =
            ModuleRoutes::arguments(&model, Module::Models).value("destructiveMessage").toString();
        QVERIFY2(message.contains(root + u','), qPrintable(message));
        QVERIFY2(model.models()->property("blurb").toString().contains(root + QStringLiteral("/model-archive")),
                 qPrintable(model.models()->property("blurb").toString()));
#ifndef Q_OS_MACOS
        QVERIFY(!message.contains(u"/Volumes/"));
        QVERIFY(!root.startsWith(u"/Volumes/"));
#endif
    }

    void postureReadsAcknowledgedControls()
    {
        TempHome home;
        AppSettings::store(QStringLiteral("postureAcknowledged"),
                           QStringList{QStringLiteral("firewall"), QStringLiteral("sip")});
        AppModel app;
        QCOMPARE(app.posture()->acknowledged(),
                 (QStringList{QStringLiteral("firewall"), QStringLiteral("sip")}));
    }

    void overviewIsWiredToTheSameInstances()
    {
        TempHome home;
        AppModel app;
        OverviewModel *overview = app.overview();
        QCOMPARE(overview->lists(),
                 (QList<ScanListModel *>{app.system(), app.devCaches(), app.devTools(), app.ai(),
                                         app.services(), app.orphans()}));
        QCOMPARE(overview->protection(), app.protection());
        QCOMPARE(overview->updates(), app.updates());
        QCOMPARE(overview->stats(), app.stats());
        QCOMPARE(overview->logs(), app.logs());
        QCOMPARE(overview->malware(), app.malware());
    }

    void scanListForTool()
    {
        TempHome home;
        AppModel app;
        const QHash<Module, ScanListModel *> expected = {
            {Module::Orphans, app.orphans()},     {Module::Receipts, app.receipts()},
            {Module::Services, app.services()},   {Module::Homebrew, app.homebrew()},
            {Module::DevCaches, app.devCaches()}, {Module::DevTools, app.devTools()},
            {Module::System, app.system()},       {Module::LargeFiles, app.largeFiles()},
            {Module::TuneUp, app.tuneUp()},       {Module::Ai, app.ai()},
            {Module::SiriAI, app.siriAI()},       {Module::Duplicates, app.duplicates()}};
        for (const Module module : Modules::allCases())
            QCOMPARE(app.scanList(module), expected.value(module, nullptr));
        // Tools with lists of their own still have no cleaning list here.
        QCOMPARE(app.scanList(Module::Uninstaller), nullptr);
        QCOMPARE(app.scanList(Module::Traces), nullptr);
        QCOMPARE(app.scanList(Module::Privacy), nullptr);
    }

    void navigation_data()
    {
        QTest::addColumn<Nav>("startNav");
        QTest::addColumn<Path>("startPath");
        QTest::addColumn<QString>("action"); // "open:<raw>" or "select:<raw|dashboard|toolkit>"
        QTest::addColumn<Nav>("nav");
        QTest::addColumn<Path>("path");
        QTest::addColumn<bool>("settings");

        const Nav apps = Nav::forCategory(Category::Apps);
        const Nav reclaim = Nav::forCategory(Category::Reclaim);
        const Nav pulse = Nav::forCategory(Category::SmartSweep);
        QTest::newRow("open switches to the tool's first category")
            << apps << Path{} << "open:updates" << Nav::forCategory(Category::Boost)
            << Path{Module::Updates} << false;
        QTest::newRow("open on the shown category pushes on top")
            << reclaim << Path{Module::System} << "open:devTools" << reclaim
            << Path{Module::System, Module::DevTools} << false;
        QTest::newRow("open twice in a row pushes once")
            << reclaim << Path{Module::System, Module::DevTools} << "open:devTools" << reclaim
            << Path{Module::System, Module::DevTools} << false;
        QTest::newRow("open from another category starts a fresh stack")
            << apps << Path{Module::Lipo} << "open:devTools" << reclaim << Path{Module::DevTools}
            << false;
        QTest::newRow("open from the dashboard")
            << Nav::dashboard() << Path{} << "open:geo" << Nav::forCategory(Category::Tidy)
            << Path{Module::Geo} << false;
        QTest::newRow("open a tool no card lists") << Nav::toolkit() << Path{} << "open:browsers"
                                                   << pulse << Path{Module::Browsers} << false;
        QTest::newRow("open the daily wipe only shows the settings")
            << apps << Path{Module::Lipo} << "open:schedule" << apps << Path{Module::Lipo} << true;
        QTest::newRow("select the tool grid clears the stack")
            << pulse << Path{Module::System} << "select:toolkit" << Nav::toolkit() << Path{}
            << false;
        QTest::newRow("select the shown category clears the stack")
            << reclaim << Path{Module::System} << "select:reclaim" << reclaim << Path{} << false;
    }

    void navigation()
    {
        QFETCH(Nav, startNav);
        QFETCH(Path, startPath);
        QFETCH(QString, action);
        TempHome home;
        AppModel app;
        app.setNav(startNav);
        app.setPath(startPath);

        const QString verb = action.section(QLatin1Char(':'), 0, 0);
        const QString what = action.section(QLatin1Char(':'), 1);
        if (verb == u"open") {
            app.open(*Modules::fromRaw(what));
        } else if (what == u"toolkit") {
            app.select(Nav::toolkit());
        } else if (what == u"dashboard") {
            app.select(Nav::dashboard());
        } else {
            app.select(Nav::forCategory(*Categories::fromRaw(what)));
        }

        QTEST(app.nav(), "nav");
        QTEST(app.path(), "path");
        QTEST(app.showSettings(), "settings");
    }

    void wipeForGoodHandsTheFileOverAndOpensTheTool()
    {
        TempHome home;
        AppModel app;
        // A name holding "#" and "?" must stay one local file, not a URL with a fragment.
        const QString path = home.write(QStringLiteral("Downloads/old #1?.zip"), "zip");
        app.wipeForGood(path);
        app.wipeForGood(path);
        QTRY_COMPARE(app.secureWipe()->targets().size(), 1);
        QCOMPARE(app.secureWipe()->targets().constFirst().url, QUrl::fromLocalFile(path));
        QCOMPARE(app.secureWipe()->targets().constFirst().path(), path);
        QCOMPARE(app.path(), QList<Module>{Module::SecureWipe});
        QCOMPARE(app.nav(), Nav::forCategory(Modules::category(Module::SecureWipe)));
        app.wipeForGood(QString());
        QCoreApplication::processEvents();
        QCOMPARE(app.secureWipe()->targets().size(), 1);
    }

    void selectAnnouncesThePathEvenWhenEmpty()
    {
        TempHome home;
        AppModel app;
        QSignalSpy nav(&app, &AppModel::navChanged);
        QSignalSpy path(&app, &AppModel::pathChanged);
        app.select(Nav::forCategory(Category::SmartSweep));
        QCOMPARE(nav.count(), 0);
        QCOMPARE(path.count(), 1);
    }

    void reclaimedTotalCountsOnlyItsLists()
    {
        TempHome home;
        AppModel app;
        QSignalSpy changed(&app, &AppModel::reclaimedTotalChanged);
        freeBytes(home, app.devCaches(), QStringLiteral("build"), 3000);
        freeBytes(home, app.uninstaller()->traces(), QStringLiteral("prefs.plist"), 500);
        QCOMPARE(app.reclaimedTotal(), 3500);
        QVERIFY(changed.count() >= 2);

        freeBytes(home, app.largeFiles(), QStringLiteral("movie.mov"), 7000);
        freeBytes(home, app.system(), QStringLiteral("cache"), 900);
        QCOMPARE(app.largeFiles()->reclaimedTotal(), 7000);
        QCOMPARE(app.reclaimedTotal(), 3500);

        freeBytes(home, app.traces()->results(), QStringLiteral("trace"), 20);
        QCOMPARE(app.reclaimedTotal(), 3520);
    }

    void handleUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<Nav>("nav");
        QTest::addColumn<Path>("path");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("inspected");

        const Nav start = Nav::forCategory(Category::SmartSweep);
        const Nav apps = Nav::forCategory(Category::Apps);
        QTest::newRow("module opens the tool")
            << "korvane://module/geo" << Nav::forCategory(Category::Tidy) << Path{Module::Geo}
            << false << QString();
        QTest::newRow("module with a capitalised tool")
            << "korvane://module/Geo" << start << Path{} << false << QString();
        QTest::newRow("module without a path")
            << "korvane://module" << start << Path{} << false << QString();
        QTest::newRow("module with an unknown tool")
            << "korvane://module/recovery" << start << Path{} << false << QString();
        QTest::newRow("another host")
            << "korvane://tool/geo" << start << Path{} << false << QString();
        QTest::newRow("no host") << "korvane:geo" << start << Path{} << false << QString();
        QTest::newRow("another scheme")
            << "https://module/geo" << start << Path{} << false << QString();
        QTest::newRow("schedule opens the settings")
            << "korvane://module/schedule" << start << Path{} << true << QString();
        // HOME stands for the test's home folder, whose Applications folder holds
        // Foo.app, My App.app, A.app, B.app and Vendor/Tool.app.
        QTest::newRow("uninstall inspects the bundle")
            << "korvane://uninstall?path=HOME/Applications/Foo.app" << apps
            << Path{Module::Uninstaller} << false << "HOME/Applications/Foo.app";
        QTest::newRow("uninstall decodes the path")
            << "korvane://uninstall?path=HOME/Applications/My%20App.app" << apps
            << Path{Module::Uninstaller} << false << "HOME/Applications/My App.app";
        QTest::newRow("uninstall with two paths takes the first")
            << "korvane://uninstall?path=HOME/Applications/A.app&path=HOME/Applications/B.app"
            << apps << Path{Module::Uninstaller} << false << "HOME/Applications/A.app";
        QTest::newRow("uninstall of a bundle in a vendor folder")
            << "korvane://uninstall?path=HOME/Applications/Vendor/Tool.app" << apps
            << Path{Module::Uninstaller} << false << "HOME/Applications/Vendor/Tool.app";
        QTest::newRow("uninstall with the item under another name")
            << "korvane://uninstall?file=HOME/Applications/Foo.app" << start << Path{} << false
            << QString();
        QTest::newRow("uninstall without a query")
            << "korvane://uninstall" << start << Path{} << false << QString();
        QTest::newRow("uninstall with an empty path")
            << "korvane://uninstall?path=" << start << Path{} << false << QString();
        // Links are outside input: anything but a bundle where apps live is ignored.
        QTest::newRow("uninstall of the documents folder")
            << "korvane://uninstall?path=HOME/Documents" << start << Path{} << false << QString();
        QTest::newRow("uninstall of a home-relative path")
            << "korvane://uninstall?path=~/Documents" << start << Path{} << false << QString();
        QTest::newRow("uninstall of a bundle outside the application folders")
            << "korvane://uninstall?path=HOME/Documents/Foo.app" << start << Path{} << false
            << QString();
        QTest::newRow("uninstall climbing out with dot-dot")
            << "korvane://uninstall?path=HOME/Applications/../Documents/Foo.app" << start << Path{}
            << false << QString();
        QTest::newRow("uninstall through a link out of the application folder")
            << "korvane://uninstall?path=HOME/Applications/Link.app" << start << Path{} << false
            << QString();
        QTest::newRow("uninstall of a bundle that is not there")
            << "korvane://uninstall?path=HOME/Applications/Gone.app" << start << Path{} << false
            << QString();
        QTest::newRow("uninstall of a file named like a bundle")
            << "korvane://uninstall?path=HOME/Applications/Fake.app" << start << Path{} << false
            << QString();
        QTest::newRow("uninstall of a bundle two folders deep")
            << "korvane://uninstall?path=HOME/Applications/Vendor/Inner/Deep.app" << start << Path{}
            << false << QString();
    }

    void handleUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, inspected);
        TempHome home;
        for (const char *bundle : {"Foo.app", "My App.app", "A.app", "B.app", "Vendor/Tool.app",
                                   "Vendor/Inner/Deep.app"})
            home.mkdir(QStringLiteral("Applications/") + bundle);
        home.mkdir("Documents/Foo.app");
        home.write("Applications/Fake.app", "not a bundle");
        QVERIFY(QFile::link(home.file("Documents/Foo.app"), home.file("Applications/Link.app")));
        url.replace("HOME", QUrl::toPercentEncoding(home.path(), "/"));
        inspected.replace("HOME", home.path());

        AppModel app;
        bool relaunched = false;
        PermissionsModel::setRelauncherForTesting(
            [&](const QString &, const QStringList &) { relaunched = true; });
        app.handle(QUrl(url));
        PermissionsModel::setRelauncherForTesting({});

        QTEST(app.nav(), "nav");
        QTEST(app.path(), "path");
        QTEST(app.showSettings(), "settings");
        QTRY_COMPARE(app.uninstaller()->selectedAppIDText(), inspected);
        QVERIFY(!relaunched);
        // Nothing a link does may start a removal.
        QVERIFY(!app.isWorkRunning());
        QVERIFY(app.uninstaller()->traces()->log().isEmpty());
    }

    void relaunchLinkRestartsWhenIdle()
    {
        TempHome home;
        AppModel app;
        QString program;
        QStringList arguments;
        PermissionsModel::setRelauncherForTesting(
            [&](const QString &p, const QStringList &a) { program = p, arguments = a; });
        const auto undoHook = qScopeGuard([] { PermissionsModel::setRelauncherForTesting({}); });
        // The relaunch quits as every way out does; the new copy starts as the app goes.
        QuitWatch quit;
        app.handle(QUrl(QStringLiteral("korvane://relaunch")));
        QTRY_COMPARE_WITH_TIMEOUT(quit.exits(), 1, kTryLimitMs);
        QCOMPARE(quit.codes(), QList<int>{0});
        QCOMPARE(program, QStringLiteral("/bin/sh"));
        QVERIFY(AppSettings::instance()->resumeAtPermissions());
    }

    void relaunchLinkRefusedWhileWorkRuns_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::newRow("thinning") << "lipo";
        QTest::newRow("applying a security level") << "posture";
        QTest::newRow("uninstaller leftovers list") << "traces";
        QTest::newRow("model archive pane") << "models";
    }

    void relaunchLinkRefusedWhileWorkRuns()
    {
        QFETCH(QString, busy);
        TempHome home;
        AppModel app;
        QFuture<void> scanning;
        if (busy == u"lipo") {
            app.lipo()->setIsBusy(true);
        } else if (busy == u"posture") {
            app.posture()->setIsApplying(true);
        } else if (busy == u"traces") {
            // Cleaning hands its work to another thread and finishes on this one later.
            const QString path = home.write(QStringLiteral("leftover.plist"), "x");
            ScanItem item;
            item.id = path;
            item.path = path;
            item.action = ScanItem::Action::Trash;
            app.uninstaller()->traces()->setItems({item});
            app.uninstaller()->traces()->setSelected({item.id});
            scanning = app.uninstaller()->traces()->clean();
        } else {
            // The helper script is not installed here; the run still counts while it starts.
            app.models()->run(false);
        }
        QVERIFY(app.isWorkRunning());

        bool relaunched = false;
        PermissionsModel::setRelauncherForTesting(
            [&](const QString &, const QStringList &) { relaunched = true; });
        QuitWatch quit;
        app.handle(QUrl(QStringLiteral("korvane://relaunch")));
        PermissionsModel::setRelauncherForTesting({});
        QVERIFY(!relaunched);
        QVERIFY(!AppExit::instance()->isQuitting());
        QCOMPARE(quit.exits(), 0);
        QVERIFY(!AppSettings::instance()->resumeAtPermissions());
        QTRY_VERIFY(busy != u"models" || !app.models()->isBusy());
        if (scanning.isValid())
            QTRY_VERIFY(scanning.isFinished());
    }

    void quitQuestionGoesOnOnceTheWorkHasEnded()
    {
        TempHome home;
        QuitWatch quit;
        AppExit *exit = AppExit::instance();
        const auto entry = [](const QString &what, const QString &reached) {
            return RunningWork::Entry{what, [reached] { return reached; }, [] {}, {}};
        };
        RunningWork::Registration backup =
            RunningWork::begin(entry(QStringLiteral("A folder backup"),
                                     QStringLiteral("Documents (1 of 3)")));
        RunningWork::Registration wipe =
            RunningWork::begin(entry(QStringLiteral("A wipe"), QString()));
        exit->quit();
        QVERIFY2(exit->question().contains(QStringLiteral("A folder backup is running")),
                 qPrintable(exit->question()));
        // One run ends while the user is asked: the question names the one left.
        backup.end();
        QVERIFY2(!exit->question().contains(QStringLiteral("folder backup")) &&
                     exit->question().contains(QStringLiteral("A wipe")),
                 qPrintable(exit->question()));
        QVERIFY(!exit->isQuitting());
        QCOMPARE(quit.exits(), 0);
        // The last one ends: nothing is left to cut off, so the quit asked for goes on rather
        // than asking about work that has ended.
        wipe.end();
        QTRY_COMPARE_WITH_TIMEOUT(quit.exits(), 1, kTryLimitMs);
        QCOMPARE(quit.codes(), QList<int>{0});
    }

    void runSmartScanFinishes()
    {
        TempHome home;
        AppModel app;
        QFuture<void> scan = app.runSmartScan();
        // Every list's scanner runs, many of them through the shell: slow on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), 60000);
    }

    void qmlReadsTheModel()
    {
        TempHome home;
        ScreenHarness harness;
        AppModel app;
        QQmlComponent component(harness.engine());
        ScreenHarness::compile(
            component,
            "import QtQml\nimport Korvane\nQtObject {\n"
            "  required property AppModel app\n"
            "  property string verb: app.tuneUp.actionVerb\n"
            "  property int depth: app.path.length\n"
            "  property bool top: app.path.length > 0 && app.path[0] === Module.Geo\n"
            "  function go() { app.open(Module.Geo) }\n"
            "}",
            QUrl(QStringLiteral("qrc:/app-probe.qml")));
        std::unique_ptr<QObject> probe(component.createWithInitialProperties(
            {{QStringLiteral("app"), QVariant::fromValue(&app)}}));
        QVERIFY2(probe, qPrintable(component.errorString()));
        QCOMPARE(probe->property("verb").toString(), QStringLiteral("Run"));
        QMetaObject::invokeMethod(probe.get(), "go");
        QCOMPARE(app.path(), Path{Module::Geo});
        QCOMPARE(probe->property("depth").toInt(), 1);
        QVERIFY(probe->property("top").toBool());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestAppModel)
#include "tst_AppModel.moc"
