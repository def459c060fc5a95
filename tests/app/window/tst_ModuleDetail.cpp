#include "AppModel.h"
#include "ModuleRoutes.h"
#include "ScreenHarness.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QSet>
#include <QtTest>

class TestModuleDetail : public QObject
{
    Q_OBJECT

private slots:
    // Every tool, in the tools' order, as the design's routing table gives it: the screen, its
    // model fields with the root-model field each comes from, and whether render mode is off.
    void routes_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("fields"); // screen field = root model field, in pairs
        QTest::addColumn<bool>("renderModeOff");
        const auto row = [](Module m, const char *screen, QStringList fields, bool renderOff) {
            QTest::newRow(qPrintable(Modules::toRaw(m)))
                << m << QString::fromLatin1(screen) << fields << renderOff;
        };
        row(Module::Uninstaller, "AppGridView", {"vm", "uninstaller"}, false);
        row(Module::Orphans, "ScanListView", {"vm", "orphans"}, true);
        row(Module::Lipo, "LipoView", {"vm", "lipo"}, false);
        row(Module::Receipts, "ScanListView", {"vm", "receipts"}, true);
        row(Module::Services, "ScanListView", {"vm", "services"}, true);
        row(Module::Homebrew, "BrewView", {"vm", "brew"}, true);
        row(Module::DevCaches, "ScanListView", {"vm", "devCaches"}, true);
        row(Module::DevTools, "ScanListView", {"vm", "devTools"}, true);
        row(Module::Backup, "BackupHubView", {"sync", "macSync", "github", "backup"}, false);
        row(Module::Models, "TaskPaneView", {"vm", "models"}, false);
        row(Module::System, "ScanListView", {"vm", "system"}, true);
        row(Module::LargeFiles, "ScanListView", {"vm", "largeFiles"}, true);
        row(Module::TuneUp, "ScanListView", {"vm", "tuneUp"}, true);
        row(Module::Running, "RunningAppsView", {"vm", "processes"}, true);
        row(Module::Ai, "ScanListView", {"vm", "ai"}, true);
        row(Module::Traces, "TraceSearchView", {"vm", "traces"}, false);
        row(Module::Sentinel, "SentinelView", {"vm", "sentinel"}, false);
        row(Module::SecureWipe, "SecureWipeView", {"vm", "secureWipe", "drives", "drives"}, false);
        row(Module::Inspector, "InspectorView", {"vm", "inspector"}, false);
        row(Module::Devices, "DevicesView", {"vm", "deviceModel"}, false);
        row(Module::Pictures, "PicturesView", {"vm", "pictures"}, false);
        row(Module::RecoveryMac, "MacRecoveryView", {"vm", "macRecovery"}, false);
        row(Module::RecoveryWatch, "WatchRecoveryView", {"vm", "watchRecovery"}, false);
        row(Module::Privacy, "PrivacyView", {"vm", "privacy"}, false);
        row(Module::Knows, "KnowsView", {"vm", "knows"}, false);
        row(Module::Malware, "MalwareView", {"vm", "malware"}, false);
        row(Module::Messages, "MessagesView", {"vm", "messages"}, false);
        row(Module::SiriAI, "ScanListView", {"vm", "siriAI"}, true);
        row(Module::Updates, "UpdatesView", {"vm", "updates"}, false);
        row(Module::Geo, "GeoView", {"vm", "geo"}, false);
        row(Module::Drives, "DrivesView", {"vm", "drivesModel"}, false);
        row(Module::Storage, "StorageView", {"vm", "storage"}, true);
        row(Module::Duplicates, "ScanListView", {"vm", "duplicates"}, true);
        row(Module::Protection, "SecurityLevelView", {"vm", "posture"}, true);
        row(Module::Logs, "LogsView", {"vm", "logs"}, false);
        row(Module::Browsers, "BrowsersView", {"vm", "brew"}, false);
        row(Module::Schedule, "", {}, false);
        // The table covers every tool.
        QCOMPARE(qsizetype(Modules::allCases().size()), qsizetype(37));
    }
    void routes()
    {
        QFETCH(Module, module);
        QFETCH(QString, screen);
        QFETCH(QStringList, fields);
        QFETCH(bool, renderModeOff);
        TempHome home;
        AppModel model;
        QCOMPARE(ModuleRoutes::screenName(module), screen);
        const QVariantMap args = ModuleRoutes::arguments(&model, module);
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
            QObject *given = args.value(fields[i]).value<QObject *>();
            QVERIFY2(given, qPrintable(fields[i]));
            // The very object the root model holds, not a copy.
            QCOMPARE(given, model.property(fields[i + 1].toLatin1()).value<QObject *>());
        }
        QCOMPARE(args.contains(QStringLiteral("renderMode")), renderModeOff);
        if (renderModeOff)
            QCOMPARE(args.value(QStringLiteral("renderMode")).toBool(), false);
        if (!screen.isEmpty())
            QCOMPARE(args.value(QStringLiteral("model")).value<QObject *>(), &model);
        else
            QVERIFY(args.isEmpty());
    }

    void cleaningListsEachGetTheirOwnList()
    {
        TempHome home;
        AppModel model;
        QSet<QObject *> lists;
        int count = 0;
        for (const Module module : Modules::allCases()) {
            if (ModuleRoutes::screenName(module) != QLatin1String("ScanListView"))
                continue;
            ++count;
            QObject *vm = ModuleRoutes::arguments(&model, module)
                              .value(QStringLiteral("vm"))
                              .value<QObject *>();
            QCOMPARE(vm, static_cast<QObject *>(model.scanList(module)));
            QVERIFY(vm);
            lists.insert(vm);
        }
        QCOMPARE(count, 11);
        QCOMPARE(lists.size(), 11);
        QVERIFY(!lists.contains(model.homebrew()));
    }

    void unbuiltScreenShowsPlaceholderAndScheduleIsEmpty_data()
    {
        QTest::addColumn<Module>("module");
        QTest::newRow("schedule") << Module::Schedule;
        QTest::newRow("messages") << Module::Messages;
        QTest::newRow("orphans") << Module::Orphans;
    }
    void unbuiltScreenShowsPlaceholderAndScheduleIsEmpty()
    {
        QFETCH(Module, module);
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ModuleDetail.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)},
                              {QStringLiteral("module"), int(module)}},
                             QSize(960, 700)));
        QQuickItem *screen = harness.root()->findChild<QQuickItem *>(QStringLiteral("screen"));
        const QString shows = harness.root()->property("shows").toString();
        if (module == Module::Schedule) {
            QVERIFY(shows.isEmpty());
            QVERIFY(!screen->property("item").value<QQuickItem *>());
        } else {
            QVERIFY(screen->property("item").value<QQuickItem *>());
            QCOMPARE(shows == QLatin1String("placeholder"),
                     ModuleRoutes::moduleUrl(module).isEmpty());
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A tool's screen is compiled off the GUI thread: the window's event loop answers between
    // the page asking for its screen and the screen being made (a first open used to wait on
    // the compiling thread, most of a second on a busy machine), and the screen then comes
    // over the tool's model.
    void aScreenIsCompiledWhileTheLoopAnswers()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ModuleDetail.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)},
                              {QStringLiteral("module"), int(Module::Schedule)}},
                             QSize(960, 700)));
        QQuickItem *screen = harness.root()->findChild<QQuickItem *>(QStringLiteral("screen"));
        QVERIFY(screen && !screen->property("item").value<QQuickItem *>());
        // Posted before the page asks: the loop answers it before the screen comes, unless the
        // screen is made while the page asks.
        bool answeredBeforeTheScreen = false;
        QMetaObject::invokeMethod(
            this,
            [&] { answeredBeforeTheScreen = !screen->property("item").value<QQuickItem *>(); },
            Qt::QueuedConnection);
        harness.root()->setProperty("module", int(Module::Pictures));
        QVERIFY(screen->property("loading").toBool());
        harness.waitForScreens();
        QVERIFY(answeredBeforeTheScreen);
        auto *shown = screen->property("item").value<QQuickItem *>();
        QVERIFY(shown);
        QCOMPARE(shown->property("vm").value<QObject *>(),
                 static_cast<QObject *>(model.pictures()));
        QCOMPARE(shown->size(), screen->size());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestModuleDetail)
#include "tst_ModuleDetail.moc"
