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
    void routes_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("fields"); // screen field = root model field, in pairs
        const auto row = [](Module m, const char *screen, QStringList fields) {
            QTest::newRow(qPrintable(Modules::toRaw(m)))
                << m << QString::fromLatin1(screen) << fields;
        };
        row(Module::Uninstaller, "AppGridView", {"vm", "uninstaller"});
        row(Module::Lipo, "LipoView", {"vm", "lipo"});
        row(Module::Homebrew, "BrewView", {"vm", "brew"});
        row(Module::Browsers, "BrowsersView", {"vm", "brew"});
        row(Module::Backup, "BackupHubView", {"sync", "macSync", "github", "backup"});
        row(Module::Models, "TaskPaneView", {"vm", "models"});
        row(Module::Running, "RunningAppsView", {"vm", "processes"});
        row(Module::Traces, "TraceSearchView", {"vm", "traces"});
        row(Module::Sentinel, "SentinelView", {"vm", "sentinel"});
        row(Module::SecureWipe, "SecureWipeView", {"vm", "secureWipe", "drives", "drives"});
        row(Module::Drives, "DrivesView", {"vm", "drivesModel"});
        row(Module::Protection, "SecurityLevelView", {"vm", "posture"});
        row(Module::Devices, "DevicesView", {"vm", "deviceModel"});
        row(Module::RecoveryWatch, "WatchRecoveryView", {"vm", "watchRecovery"});
        row(Module::Schedule, "", {});
    }
    void routes()
    {
        QFETCH(Module, module);
        QFETCH(QString, screen);
        QFETCH(QStringList, fields);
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
};

QTEST_MAIN(TestModuleDetail)
#include "tst_ModuleDetail.moc"
