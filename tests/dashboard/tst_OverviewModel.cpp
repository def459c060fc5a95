#include "Checkups.h"
#include "OverviewModel.h"
#include "ProtectionModel.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QPromise>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

#include <memory>

Q_DECLARE_METATYPE(Checkups::Inputs)

namespace {

ScanItem row(const QString &id, qint64 bytes, ScanItem::Risk risk = ScanItem::Risk::Safe,
             ScanItem::Action action = ScanItem::Action::Trash)
{
    ScanItem item;
    item.id = id;
    item.title = id;
    item.bytes = bytes;
    item.group = QStringLiteral("G");
    item.action = action;
    item.risk = risk;
    return item;
}

ScanItem pathRow(const QString &path, qint64 bytes, ScanItem::Risk risk = ScanItem::Risk::Safe)
{
    ScanItem item = row(path, bytes, risk);
    item.path = path;
    return item;
}

// A cleaning list whose scan finishes when the test says so, with the rows it is given.
struct StandIn
{
    explicit StandIn(Module module)
        : list(module, QString(), {}, [this](const ScanOptionsMap &) {
              ++started;
              promise = std::make_shared<QPromise<QList<ScanItem>>>();
              promise->start();
              return promise->future();
          })
    {
    }
    void finish(const QList<ScanItem> &rows)
    {
        promise->addResult(rows);
        promise->finish();
    }
    void fail()
    {
        promise->setException(std::make_exception_ptr(QException()));
        promise->finish();
    }

    ScanListModel list;
    int started = 0;
    std::shared_ptr<QPromise<QList<ScanItem>>> promise;
};

ScanListModel::Scanner fixed(QList<ScanItem> rows)
{
    return [rows](const ScanOptionsMap &) -> QFuture<QList<ScanItem>> {
        return QtFuture::makeReadyFuture(QList<ScanItem>(rows));
    };
}

bool finished(QFuture<void> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

QStringList stepStates(const OverviewModel &model)
{
    QStringList out;
    for (const OverviewScanStep &step : model.steps())
        out << step.id + (step.isDone() ? "=done" : "=running");
    return out;
}

} // namespace

class TestOverviewModel : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty()
    {
        OverviewModel model;
        QVERIFY(model.categories().isEmpty());
        QVERIFY(model.checkups().isEmpty());
        QVERIFY(!model.hasScanned());
        QVERIFY(!model.lastScan().isValid());
        QCOMPARE(model.attentionCount(), 0);
        QCOMPARE(model.pendingUpdateCount(), 0);
        QVERIFY(!model.canClean());
    }

    void areaTotalsLookAtActionAndRiskOnly()
    {
        ScanListModel list(
            Module::DevTools, QString(), {},
            fixed({row("safe", 100), row("review", 40, ScanItem::Risk::Caution),
                   row("info-safe", 7, ScanItem::Risk::Safe, ScanItem::Action::None),
                   row("info-caution", 9, ScanItem::Risk::Caution, ScanItem::Action::None),
                   row("command", 3, ScanItem::Risk::Safe, ScanItem::Action::Command)}));
        QVERIFY(finished(list.scan()));
        // Ticks made by hand change nothing.
        list.setSelected({"review"});

        const OverviewCategory area = OverviewModel::category(&list);
        QCOMPARE(area.id, QStringLiteral("devTools"));
        QCOMPARE(area.title, QStringLiteral("Tool caches"));
        QCOMPARE(area.symbol, QStringLiteral("wrench.and.screwdriver"));
        QCOMPARE(area.module, Module::DevTools);
        QCOMPARE(area.safeBytes, 103);
        QCOMPARE(area.safeCount, 2);
        QCOMPARE(area.reviewBytes, 40);
        QCOMPARE(area.reviewCount, 1);

        ScanListModel empty(Module::Orphans, QString(), {}, {});
        QCOMPARE(OverviewModel::category(&empty),
                 (OverviewCategory{"orphans", "Leftovers", "questionmark.folder", Module::Orphans,
                                   0, 0, 0, 0, QString()}));
    }

    void aPathInTwoListsCountsOnce()
    {
        ScanListModel system(Module::System, QString(), {},
                             fixed({pathRow("/Users/me/Library/Caches/pip", 500),
                                    pathRow("/Users/me/Library/Caches/other", 10)}));
        ScanListModel tools(
            Module::DevTools, QString(), {},
            fixed({pathRow("/Users/me/Library/Caches/pip/", 500),
                   pathRow("/Users/me/Library/Caches/npm", 70, ScanItem::Risk::Caution)}));
        ScanListModel empty(Module::Ai, QString(), {}, {});
        OverviewModel model;
        model.setLists({&system, &tools, &empty});
        QVERIFY(finished(system.scan()));
        QVERIFY(finished(tools.scan()));

        model.recomputeCategories();
        QCOMPARE(model.categories().size(), 3);
        QCOMPARE(model.categories().at(0).safeBytes, 510);
        QCOMPARE(model.categories().at(1).safeBytes, 0);
        QCOMPARE(model.categories().at(1).safeCount, 0);
        QCOMPARE(model.categories().at(1).reviewBytes, 70);
        QCOMPARE(model.categories().at(2).id, QStringLiteral("ai"));
        QCOMPARE(model.safeTotal(), 510);
        // Nor is it offered twice for cleaning.
        QVERIFY(model.safeItems(model.categories().at(1)).isEmpty());
        QCOMPARE(model.safeItems(model.categories().at(0)).size(), 2);
    }

    void checkups_data()
    {
        QTest::addColumn<Checkups::Inputs>("inputs");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");

        const auto with = [](auto change) {
            Checkups::Inputs in;
            change(in);
            return in;
        };
        const auto snapshot = [](qint64 diskTotal, qint64 diskFree, qint64 memTotal, qint64 memUsed,
                                 int health) {
            SystemSnapshot s;
            s.diskTotal = diskTotal;
            s.diskFree = diskFree;
            s.memTotal = memTotal;
            s.memUsed = memUsed;
            s.healthScore = health;
            return s;
        };
        const int good = int(Overview::Status::Good);
        const int attention = int(Overview::Status::Attention);
        const int info = int(Overview::Status::Info);
        const int unchecked = int(Overview::Status::Unchecked);

        QTest::newRow("space: exactly 1 GB is fine")
            << with([](auto &in) { in.safeBytes = 1000000000; }) << "space" << good
            << "1 GB safe to reclaim now, 0 bytes to review";
        QTest::newRow("space: one byte more") << with([](auto &in) {
            in.safeBytes = 1000000001;
            in.reviewBytes = 5000;
        }) << "space" << attention << "1 GB safe to reclaim now, 5 KB to review";
        QTest::newRow("space: only review") << with([](auto &in) { in.reviewBytes = 5000000000; })
                                            << "space" << good << "Nothing obvious to clean";
        using Coverage = OverviewSources::Coverage;
        const Coverage allThree{3, 3, {}};
        QTest::newRow("updates: one") << with([&](auto &in) {
            in.actionableUpdates = 1;
            in.updateSources = allThree;
        }) << "updates" << attention << "1 update available for your apps and system";
        QTest::newRow("updates: two, whatever else could not be read") << with([](auto &in) {
            in.actionableUpdates = 2;
            in.updateSources = {1, 3, {"App Store", "macOS"}};
        }) << "updates" << attention << "2 updates available for your apps and system";
        QTest::newRow("updates: none, every source read") << with([&](auto &in) {
            in.actionableUpdates = 0;
            in.updateSources = allThree;
        }) << "updates" << good << "Everything is up to date";
        QTest::newRow("updates: none, some sources unread")
            << with([](auto &in) {
                   in.actionableUpdates = 0;
                   in.updateSources = {1, 3, {"App Store", "macOS"}};
               })
            << "updates" << unchecked
            << "No updates found in 1 of 3 sources; not checked: App Store and macOS";
        QTest::newRow("updates: no source read")
            << with([](auto &in) {
                   in.actionableUpdates = 0;
                   in.updateSources = {0, 3, {"Homebrew", "App Store", "macOS"}};
               })
            << "updates" << unchecked
            << "Not checked: Homebrew, App Store and macOS could not be read";
        QTest::newRow("updates: no source asked")
            << with([](auto &in) { in.actionableUpdates = 0; }) << "updates" << unchecked
            << "Updates could not be checked";
        QTest::newRow("security: one")
            << with([](auto &in) { in.protectionWarnings = 1; }) << "protection" << attention
            << "1 protection need attention";
        QTest::newRow("security: 1234")
            << with([](auto &in) { in.protectionWarnings = 1234; }) << "protection" << attention
            << "1234 protections need attention";
        QTest::newRow("security: every check reached a verdict") << with([](auto &in) {
            in.protectionWarnings = 0;
            in.protectionChecks = {3, 3, {}};
        }) << "protection" << good << "All protections are on";
        QTest::newRow("security: some checks could not run")
            << with([](auto &in) {
                   in.protectionWarnings = 0;
                   in.protectionChecks = {1, 8, {"FileVault"}};
               })
            << "protection" << unchecked
            << "No protection needs attention in the 1 of 8 checks "
               "that could run";
        QTest::newRow("security: no check could run")
            << with([](auto &in) {
                   in.protectionWarnings = 0;
                   in.protectionChecks = {0, 8, {}};
               })
            << "protection" << unchecked
            << "None of the 8 protection checks could run on this "
               "system";
        QTest::newRow("security: no checks at all")
            << with([](auto &in) { in.protectionWarnings = 0; }) << "protection" << unchecked
            << "No protection checks have run";
        QTest::newRow("malware: malicious") << with([](auto &in) {
            in.malware = {true, 1, 3, 12};
        }) << "malware" << attention << "1 known-malware match found. Take a look now";
        QTest::newRow("malware: two matches") << with([](auto &in) {
            in.malware = {true, 2, 0, 12};
        }) << "malware" << attention << "2 known-malware matches found. Take a look now";
        QTest::newRow("malware: one suspicious") << with([](auto &in) {
            in.malware = {true, 0, 1, 12};
        }) << "malware" << info << "1 unsigned or unverified item worth a look";
        QTest::newRow("malware: clean, every item judged and looked up")
            << with([](auto &in) { in.malware = {true, 0, 0, 12, 0, true}; }) << "malware" << good
            << "No malware found · 12 items checked";
        QTest::newRow("malware: one item still plural")
            << with([](auto &in) { in.malware = {true, 0, 0, 1, 0, true}; }) << "malware" << good
            << "No malware found · 1 item checked";
        QTest::newRow("malware: some items unverified")
            << with([](auto &in) { in.malware = {true, 0, 0, 12, 4, true}; }) << "malware"
            << unchecked
            << "4 of 12 items could not be verified, so this is no "
               "all-clear";
        QTest::newRow("malware: no item verified")
            << with([](auto &in) { in.malware = {true, 0, 0, 12, 12, true}; }) << "malware"
            << unchecked
            << "12 of 12 items could not be verified, so this is no "
               "all-clear";
        QTest::newRow("malware: no database")
            << with([](auto &in) { in.malware = {true, 0, 0, 12, 0, false}; }) << "malware"
            << unchecked
            << "Not checked against known malware: no fingerprint "
               "database yet";
        QTest::newRow("malware: zero items checked")
            << with([](auto &in) { in.malware = {true, 0, 0, 0, 0, true}; }) << "malware"
            << unchecked << "Not checked: the scan found nothing it could check";
        QTest::newRow("logs: high") << with([](auto &in) {
            in.logs = {true, 2, 50};
        }) << "logs" << attention << "2 high-priority issues the AI flagged in your logs";
        QTest::newRow("logs: 21 errors") << with([](auto &in) {
            in.logs = {true, 0, 21};
        }) << "logs" << info << "21 error lines found, nothing critical flagged";
        QTest::newRow("logs: 20 errors") << with([](auto &in) {
            in.logs = {true, 0, 20};
        }) << "logs" << good << "20 error lines found, nothing critical flagged";
        QTest::newRow("logs: one error") << with([](auto &in) {
            in.logs = {true, 0, 1};
        }) << "logs" << good << "1 error line found, nothing critical flagged";
        QTest::newRow("logs: clean, every log read") << with([](auto &in) {
            in.logs = {true, 0, 0, 7, 7};
        }) << "logs" << good << "No issues found in your system logs";
        QTest::newRow("logs: clean in the logs read")
            << with([](auto &in) { in.logs = {true, 0, 0, 2, 7}; }) << "logs" << good
            << "No issues found in 2 of 7 logs; the others gave no entries";
        // A fresh home where no log can be read: nothing measured, no tick.
        QTest::newRow("logs: no log read")
            << with([](auto &in) { in.logs = {true, 0, 0, 0, 7}; }) << "logs" << unchecked
            << "Not checked: no log could be read on this system";
        QTest::newRow("disk: 11% free")
            << with([&](auto &in) { in.snapshot = snapshot(100000, 11000, 0, 0, 100); }) << "disk"
            << attention << "11 KB free of 100 KB";
        QTest::newRow("disk: 12% free")
            << with([&](auto &in) { in.snapshot = snapshot(100000, 12000, 0, 0, 100); }) << "disk"
            << info << "12 KB free of 100 KB";
        QTest::newRow("disk: 20% free")
            << with([&](auto &in) { in.snapshot = snapshot(100000, 20000, 0, 0, 100); }) << "disk"
            << good << "20 KB free of 100 KB";
        QTest::newRow("memory: 85% exactly")
            << with([&](auto &in) { in.snapshot = snapshot(0, 0, 100000, 85000, 100); }) << "memory"
            << good << "85 KB of 100 KB in use";
        QTest::newRow("memory: above 85%")
            << with([&](auto &in) { in.snapshot = snapshot(0, 0, 100000, 85001, 100); }) << "memory"
            << attention << "85 KB of 100 KB in use";
        QTest::newRow("memory: total unknown")
            << with([&](auto &in) { in.snapshot = snapshot(0, 0, 0, 5000, 100); }) << "memory"
            << good << "5 KB of 0 bytes in use";
        QTest::newRow("health: 70")
            << with([&](auto &in) { in.snapshot = snapshot(0, 0, 0, 0, 70); }) << "health" << good
            << "Health score 70 of 100";
        QTest::newRow("health: 69")
            << with([&](auto &in) { in.snapshot = snapshot(0, 0, 0, 0, 69); }) << "health"
            << attention << "Health score 69 of 100";
    }
    void checkups()
    {
        QFETCH(Checkups::Inputs, inputs);
        QFETCH(QString, id);
        QFETCH(int, status);
        QFETCH(QString, detail);
        const QList<OverviewCheckup> all = Checkups::build(inputs);
        const auto it = std::find_if(all.cbegin(), all.cend(),
                                     [&](const OverviewCheckup &c) { return c.id == id; });
        QVERIFY2(it != all.cend(), qPrintable(id));
        QCOMPARE(int(it->status), status);
        QCOMPARE(it->detail, detail);
    }

    // A check that could not be run here is neither good nor a warning: only checks that
    // came to a verdict count, so a machine where none could run is told apart.
    void protectionVerdictsCountOnlyChecksThatRan()
    {
        TempHome home;
        const auto check = [](const char *id, ProtectionCheck::State state) {
            ProtectionCheck c;
            c.id = QString::fromLatin1(id);
            c.state = state;
            return c;
        };
        ProtectionModel protection;
        protection.setCheckList({check("filevault", ProtectionCheck::State::Good),
                                 check("firewall", ProtectionCheck::State::Warn),
                                 check("sip", ProtectionCheck::State::Unknown)});
        QCOMPARE(OverviewSources::protectionWarnings(&protection), 1);
        QCOMPARE(OverviewSources::protectionVerdicts(&protection), 2);
        protection.setCheckList({check("filevault", ProtectionCheck::State::Unknown),
                                 check("sip", ProtectionCheck::State::Unknown)});
        QCOMPARE(OverviewSources::protectionWarnings(&protection), 0);
        QCOMPARE(OverviewSources::protectionVerdicts(&protection), 0);
        QCOMPARE(OverviewSources::protectionVerdicts(nullptr), 0);
    }

    void checkupsKeepTheirOrderAndLeaveOutAbsentModels()
    {
        const auto ids = [](const QList<OverviewCheckup> &list) {
            QStringList out;
            for (const OverviewCheckup &c : list)
                out << c.id;
            return out;
        };
        QCOMPARE(ids(Checkups::build({})), QStringList{"space"});

        Checkups::Inputs all;
        all.actionableUpdates = 0;
        all.protectionWarnings = 0;
        all.malware = OverviewSources::MalwareCounts{true, 0, 0, 0};
        all.logs = OverviewSources::LogCounts{true, 0, 0};
        SystemSnapshot s;
        s.diskTotal = 10;
        s.diskFree = 5;
        all.snapshot = s;
        QCOMPARE(ids(Checkups::build(all)),
                 (QStringList{"space", "updates", "protection", "malware", "logs", "disk", "memory",
                              "health"}));

        // A scan not yet finished and logs not analysed give no card; nor a disk of size 0.
        all.malware->hasScanned = false;
        all.logs->analyzed = false;
        all.snapshot->diskTotal = 0;
        QCOMPARE(ids(Checkups::build(all)),
                 (QStringList{"space", "updates", "protection", "memory", "health"}));
        QVERIFY(!Checkups::build(all).at(3).hasModule());
        QCOMPARE(Checkups::build(all).at(1).module, Module::Updates);
    }

    // A refresh always ends: with the sample, when the sampler fails or is cancelled (the
    // last snapshot stays), and when the model goes away before the sample arrives.
    void statsRefreshAlwaysEnds()
    {
        auto sample = std::make_shared<QPromise<SystemSnapshot>>();
        auto stats = std::make_unique<SystemStatsModel>();
        stats->setSampler([&sample] {
            sample = std::make_shared<QPromise<SystemSnapshot>>();
            sample->start();
            return sample->future();
        });

        QFuture<void> first = stats->refresh();
        QVERIFY(stats->isLoading());
        SystemSnapshot measured;
        measured.memTotal = 100;
        measured.healthScore = 71;
        sample->addResult(measured);
        sample->finish();
        QTRY_VERIFY(first.isFinished());
        QCOMPARE(stats->snapshot().healthScore, 71);
        QVERIFY(!stats->isLoading());

        QFuture<void> failed = stats->refresh();
        sample->setException(std::make_exception_ptr(std::runtime_error("no sample")));
        sample->finish();
        QTRY_VERIFY(failed.isFinished());
        QCOMPARE(stats->snapshot().healthScore, 71);

        QFuture<void> cancelled = stats->refresh();
        sample->future().cancel();
        sample->finish();
        QTRY_VERIFY(cancelled.isFinished());
        QCOMPARE(stats->snapshot().healthScore, 71);

        QFuture<void> orphaned = stats->refresh();
        stats.reset();
        QVERIFY(orphaned.isFinished());
    }

    void smartScanRunsEverythingAtOnce()
    {
        StandIn first(Module::System);
        StandIn second(Module::DevCaches);
        auto sample = std::make_shared<QPromise<SystemSnapshot>>();
        SystemStatsModel stats;
        stats.setSampler([sample] {
            sample->start();
            return sample->future();
        });
        OverviewModel model;
        model.setLists({&first.list, &second.list});
        model.setStats(&stats);

        QFuture<void> scan = model.smartScan();
        QVERIFY(model.isScanning());
        QCOMPARE(model.progress(), onThisSystem("Checking your Mac…", "Checking your computer…"));
        // Every list scan and the sample have started before any of them ends.
        QCOMPARE(first.started, 1);
        QCOMPARE(second.started, 1);
        QTRY_COMPARE(stepStates(model),
                     (QStringList{"cleanup=running", "updates=done", "security=done",
                                  "malware=done", "health=running"}));

        // A second scan while this one runs is refused and changes nothing.
        QSignalSpy stepsSpy(&model, &OverviewModel::stepsChanged);
        QVERIFY(model.smartScan().isFinished());
        QCOMPARE(first.started, 1);
        QCOMPARE(stepsSpy.count(), 0);

        first.finish({row("a", 2000000000)});
        SystemSnapshot sampled;
        sampled.memTotal = 100;
        sampled.memUsed = 50;
        sampled.healthScore = 64;
        sample->addResult(sampled);
        sample->finish();
        QTRY_COMPARE(stepStates(model),
                     (QStringList{"cleanup=running", "updates=done", "security=done",
                                  "malware=done", "health=done"}));
        QVERIFY(model.isScanning());
        QVERIFY(!scan.isFinished());

        second.fail(); // a list whose scanner fails still ends its part
        QVERIFY(finished(scan));
        QVERIFY(!model.isScanning());
        QVERIFY(model.steps().isEmpty());
        QVERIFY(model.progress().isEmpty());
        QVERIFY(model.hasScanned());
        QVERIFY(model.lastScan().isValid());
        QCOMPARE(model.categories().size(), 2);
        QCOMPARE(model.categories().at(0).safeBytes, 2000000000);
        QCOMPARE(model.categories().at(1).safeBytes, 0);
        QCOMPARE(model.checkups().first().status, Overview::Status::Attention);
        QCOMPARE(model.checkups().last().detail, QStringLiteral("Health score 64 of 100"));
        QCOMPARE(model.attentionCount(), 2); // space and health
        QCOMPARE(stats.snapshot().healthScore, 64);
    }

    void smartScanWithNothingWired()
    {
        OverviewModel model;
        QVERIFY(finished(model.smartScan()));
        QVERIFY(model.hasScanned());
        QVERIFY(model.categories().isEmpty());
        QCOMPARE(model.checkups().size(), 1);
        QCOMPARE(model.checkups().first().detail, QStringLiteral("Nothing obvious to clean"));
    }

    void smartCleanGoesListByListAndSkipsExcludedAreas()
    {
        TempHome home;
        const QString gone = home.write("Library/Caches/one.bin", "1");
        const QString missing = home.file("Library/Caches/missing.bin");
        ScanListModel system(Module::System, QString(), {},
                             fixed({pathRow(gone, 100), pathRow(missing, 7),
                                    row("review", 40, ScanItem::Risk::Caution)}));
        ScanListModel caches(Module::DevCaches, QString(), {}, fixed({row("skipped", 500)}));
        ScanListModel tools(Module::DevTools, QString(), {}, fixed({row("tool", 30)}));
        ScanListModel empty(Module::Ai, QString(), {}, fixed({}));
        OverviewModel model;
        model.setLists({&system, &caches, &tools, &empty});
        QVERIFY(finished(model.smartScan()));
        QCOMPARE(model.cleanableCategories().size(), 3);
        QCOMPARE(model.selectedSafeBytes(), 637);

        model.toggleArea("devCaches");
        QCOMPARE(model.excludedAreas(), QSet<QString>{"devCaches"});
        QCOMPARE(model.selectedSafeBytes(), 137);
        QVERIFY(model.canClean());
        // The user ticked the caution row by hand: the clean handles safe picks only.
        system.setSelected({"review"});

        QStringList progress;
        connect(&model, &OverviewModel::progressChanged, this,
                [&] { progress << model.progress(); });
        QFuture<void> clean = model.smartClean();
        QVERIFY(model.isWiping());
        QVERIFY(model.smartClean().isFinished()); // a second one is refused
        QVERIFY(model.smartScan().isFinished());  // and so is a scan meanwhile
        QVERIFY(finished(clean));

        QVERIFY(!model.isWiping());
        QCOMPARE(progress, (QStringList{"Cleaning deep clean…", "Cleaning tool caches…", ""}));
        // The failed row stays with its bytes out of the total.
        QCOMPARE(model.lastWiped(), 130);
        QCOMPARE(system.items().size(), 2);
        QVERIFY(system.selected().isEmpty());
        QCOMPARE(caches.items().size(), 1);
        QCOMPARE(caches.reclaimedTotal(), 0);
        QVERIFY(tools.items().isEmpty());
        // Areas are recomputed from what is left.
        QCOMPARE(model.categories().at(0).safeCount, 1);
        QCOMPARE(model.categories().at(2).safeCount, 0);
        QCOMPARE(model.cleanableCategories().size(), 2);
    }

    void smartCleanWithEverythingLeftOut()
    {
        ScanListModel system(Module::System, QString(), {}, fixed({row("a", 10)}));
        OverviewModel model;
        model.setLists({&system});
        QVERIFY(finished(model.smartScan()));
        model.toggleArea("system");
        QVERIFY(!model.canClean());
        QSignalSpy wiping(&model, &OverviewModel::isWipingChanged);
        QSignalSpy areas(&model, &OverviewModel::categoriesChanged);
        QVERIFY(finished(model.smartClean()));
        QCOMPARE(wiping.count(), 2);
        QCOMPARE(areas.count(), 1);
        QCOMPARE(model.lastWiped(), 0);
        QCOMPARE(system.items().size(), 1);

        model.toggleArea("system");
        QVERIFY(model.excludedAreas().isEmpty());
        model.toggleUpdate("brewf:wget");
        model.toggleUpdate("brewf:wget");
        QVERIFY(model.skippedUpdates().isEmpty());
    }

    void canCleanAnAreaOfZeroBytes()
    {
        ScanListModel system(Module::System, QString(), {}, fixed({row("empty-cache", 0)}));
        OverviewModel model;
        model.setLists({&system});
        QVERIFY(finished(model.smartScan()));
        QCOMPARE(model.selectedSafeBytes(), 0);
        QVERIFY(model.canClean());
    }

    void anAreaCleanedMeanwhileIsPassedOver()
    {
        ScanListModel system(Module::System, QString(), {}, fixed({row("a", 10)}));
        OverviewModel model;
        model.setLists({&system});
        QVERIFY(finished(model.smartScan()));
        QVERIFY(finished(system.clean())); // on its own screen
        QStringList progress;
        connect(&model, &OverviewModel::progressChanged, this,
                [&] { progress << model.progress(); });
        QVERIFY(finished(model.smartClean()));
        QVERIFY(progress.isEmpty());
        QCOMPARE(model.lastWiped(), 0);
    }
};

QTEST_MAIN(TestOverviewModel)
#include "tst_OverviewModel.moc"
