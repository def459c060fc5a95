#include "AdminCommand.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "HomebrewPrefix.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SystemWords.h"
#include "TempHome.h"
#include "TextFit.h"

#include <QPromise>
#include <QQuickItem>
#include <QSemaphore>
#include <QtTest>

#include <memory>

using namespace ScreenQuery;

namespace {

ScanItem row(const QString &id, qint64 bytes, ScanItem::Action action = ScanItem::Action::Trash,
             ScanItem::Risk risk = ScanItem::Risk::Safe)
{
    ScanItem item;
    item.id = id;
    item.title = id;
    item.bytes = bytes;
    item.group = QStringLiteral("Caches");
    item.action = action;
    item.risk = risk;
    if (action == ScanItem::Action::Admin || action == ScanItem::Action::Command)
        item.command = QStringLiteral("true");
    return item;
}

// A cleaning list whose scan ends when the test says so.
struct StandIn
{
    explicit StandIn(Module module)
        : list(module, QString(), {}, [this](const ScanOptionsMap &) {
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
    ScanListModel list;
    std::shared_ptr<QPromise<QList<ScanItem>>> promise;
};

// How light a colour looks on the dark sheet behind it.
double shownLightness(const QColor &color)
{
    constexpr double sheet = 0.12;
    return color.lightnessF() * color.alphaF() + sheet * (1 - color.alphaF());
}

QString textOf(QQuickItem *root, const char *name)
{
    auto item = findVisibleItem(root, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

// The dashboard screen over the given models, with the statistics loop's samples held still.
bool showDashboard(ScreenHarness &harness, AppModel &app, OverviewModel &vm, QSize size)
{
    app.stats()->setSampler([] { return QtFuture::makeReadyFuture(SystemSnapshot()); });
    vm.setStats(app.stats());
    return harness.load(QStringLiteral("dashboard/OverviewView.qml"),
                        {{QStringLiteral("model"), QVariant::fromValue(&app)},
                         {QStringLiteral("vm"), QVariant::fromValue(&vm)}},
                        size);
}

} // namespace

class TestDashboardScreens : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setAdminBackendForTesting({}); }

    // The dashboard in each of the hero's states, at the window's smallest size and at the
    // largest text scale.
    void heroStates_data()
    {
        QTest::addColumn<int>("textScale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("standard") << 0 << QSize(1000, 760);
        QTest::newRow("smallest window, largest text") << 4 << QSize(740, 640);
    }
    void heroStates()
    {
        QFETCH(int, textScale);
        QFETCH(QSize, size);
        TempHome home;
        AppSettings::instance()->setTextScale(textScale);
        AppModel app;
        // The statistics loop runs while the page shows: its samples are the test's own.
        auto current = std::make_shared<SystemSnapshot>();
        app.stats()->setSampler([current] { return QtFuture::makeReadyFuture(*current); });
        StandIn system(Module::System);
        StandIn tools(Module::DevTools);
        OverviewModel vm;
        vm.setLists({&system.list, &tools.list});
        vm.setStats(app.stats());
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');

        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("dashboard/OverviewView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&app)},
                              {QStringLiteral("vm"), QVariant::fromValue(&vm)}},
                             size));
        harness.settle();
        QQuickItem *root = harness.rootItem();
        QCOMPARE(textOf(root, "heroHeadline"), QStringLiteral("Your weekly computer checkup"));
        QVERIFY(!findVisibleItem(root, "scannedSections"));
        QVERIFY(!harness.savePng(QStringLiteral("dashboard-first-visit-") + tag).isEmpty());

        // The live tiles stay the same items as samples arrive.
        auto cpuTile = findItem(root, "tile-cpu");
        QVERIFY(cpuTile);
        SystemSnapshot sample;
        sample.cpuUsage = 0.42;
        sample.memTotal = 16000000000;
        sample.memUsed = 9000000000;
        sample.diskTotal = 500000000000;
        sample.diskFree = 120000000000;
        sample.healthScore = 72;
        sample.notes = {"Memory usage is a bit high", "You're running low on disk space"};
        *current = sample;
        app.stats()->setSnapshot(sample);
        harness.settle();
        QCOMPARE(findItem(root, "tile-cpu"), cpuTile);
        QCOMPARE(textOf(root, "verdict"), QStringLiteral("Good"));

        QVERIFY(!vm.smartScan().isFinished());
        QTRY_VERIFY(vm.steps().size() == 5 && vm.steps().at(2).isDone());
        harness.settle();
        QCOMPARE(textOf(root, "heroHeadline"),
                 onThisSystem("Scanning your Mac…", "Scanning your computer…"));
        QVERIFY(!findVisibleItem(root, "heroButton"));
        QVERIFY(!harness.savePng(QStringLiteral("dashboard-scanning-") + tag).isEmpty());

        system.finish({row("cache", 2500000000), row("admin", 300000, ScanItem::Action::Admin),
                       row("big", 800000000, ScanItem::Action::Trash, ScanItem::Risk::Caution)});
        tools.finish({row("npm", 120000000, ScanItem::Action::Command)});
        QTRY_VERIFY(vm.hasScanned() && !vm.isScanning());
        harness.settle();
        QCOMPARE(textOf(root, "heroHeadline"), QStringLiteral("2.62 GB can go right now"));
        QCOMPARE(textOf(root, "heroButton"), QString()); // the button's text is its title
        QCOMPARE(findVisibleItem(root, "heroButton")->property("title").toString(),
                 QStringLiteral("Clean"));
        QVERIFY(findVisibleItem(root, "scanAgain"));
        QVERIFY(findVisibleItem(root, "scannedSections"));
        QVERIFY(!harness.savePng(QStringLiteral("dashboard-results-") + tag).isEmpty());

        // The daily-wipe and tip titles stay whole and inside their cards.
        for (const char *name : {"wipeTitle", "tipTitle"}) {
            auto title = findVisibleItem(root, name);
            QVERIFY2(title, name);
            QVERIFY2(!title->property("truncated").toBool(), name);
            const QQuickItem *card = title->parentItem()->parentItem();
            QVERIFY2(title->mapToItem(card, QPointF(title->width(), 0)).x() <= card->width() + 0.5,
                     name);
        }

        // Clean opens the review, which says what happens to each kind of row.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "heroButton")));
        QTRY_VERIFY(vm.showReview());
        harness.settle(300);
        QCOMPARE(textOf(harness.window()->contentItem(), "reviewSentence"),
                 QStringLiteral("1 item goes to the Trash; 1 is cleaned by its own command; 1 "
                                "needs your administrator password. Ticked updates install. "
                                "Untick anything you want to keep."));
        QVERIFY(!harness.savePng(QStringLiteral("review-") + tag).isEmpty());

        // An area's switch reads plainly: its track lights up when on, and the knob stands out
        // from the track when off.
        QQuickItem *areaSwitch =
            findVisibleItem(harness.window()->contentItem(), "areaSwitch-system");
        QVERIFY(areaSwitch);
        const auto trackAndKnob = [areaSwitch] {
            const auto *track = areaSwitch->property("indicator").value<QQuickItem *>();
            const QQuickItem *knob = track && !track->childItems().isEmpty()
                                         ? track->childItems().constFirst()
                                         : nullptr;
            return std::pair{track ? track->property("color").value<QColor>() : QColor(),
                             knob ? knob->property("color").value<QColor>() : QColor()};
        };
        const auto [onTrack, onKnob] = trackAndKnob();
        QVERIFY(clickItem(harness.window(), areaSwitch));
        QTRY_VERIFY(vm.excludedAreas().contains(QStringLiteral("system")));
        const auto [offTrack, offKnob] = trackAndKnob();
        QVERIFY2(
            shownLightness(onTrack) > shownLightness(offTrack) + 0.2,
            qPrintable(onTrack.name(QColor::HexArgb) + " / " + offTrack.name(QColor::HexArgb)));
        QVERIFY2(
            shownLightness(offKnob) > shownLightness(offTrack) + 0.4,
            qPrintable(offKnob.name(QColor::HexArgb) + " / " + offTrack.name(QColor::HexArgb)));
        QVERIFY(clickItem(harness.window(), areaSwitch));
        QTRY_VERIFY(vm.excludedAreas().isEmpty());

        // Cleaning: the administrator prompt holds the run until the test lets it go.
        QSemaphore prompt;
        setAdminBackendForTesting([&prompt](const QString &) {
            prompt.acquire();
            return ShellResult{0, QString()};
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        QVERIFY(clickItem(harness.window(),
                          findVisibleItem(harness.window()->contentItem(), "reviewClean")));
        QTRY_VERIFY(vm.isWiping());
        QTRY_VERIFY(vm.progress() == QStringLiteral("Cleaning deep clean…"));
        harness.settle(300);
        QCOMPARE(textOf(root, "heroHeadline"), QStringLiteral("Cleaning…"));
        QVERIFY(!harness.savePng(QStringLiteral("dashboard-cleaning-") + tag).isEmpty());
        prompt.release();
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isWiping(), 20000);
        QTRY_VERIFY(!vm.showReview()); // the sheet closes itself
        harness.settle();
        QVERIFY(findVisibleItem(root, "lastClean"));
        QCOMPARE(textOf(root, "heroHeadline"), QStringLiteral("Nothing safe left to clean"));
        // The space checkup agrees with the hero: nothing safe is left.
        QVERIFY(ScreenQuery::shownTexts(root).contains(QStringLiteral("Nothing obvious to clean")));
        QCOMPARE(findVisibleItem(root, "heroButton")->property("title").toString(),
                 QStringLiteral("Rescan"));
        QVERIFY(!harness.savePng(QStringLiteral("dashboard-after-clean-") + tag).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        AppSettings::instance()->setTextScale(0);
    }

    // An area whose list could not look says so and why, instead of "0 bytes"; the others
    // keep their figures, and the review line points at the areas, which are below.
    void unavailableAreaIsNotZero()
    {
        TempHome home;
        AppModel app;
        StandIn system(Module::System);
        StandIn services(Module::Services);
        services.list.setAvailability([] { return QStringLiteral("launchctl is missing here."); });
        OverviewModel vm;
        vm.setLists({&system.list, &services.list});
        ScreenHarness harness;
        QVERIFY(showDashboard(harness, app, vm, QSize(1000, 900)));
        QVERIFY(!vm.smartScan().isFinished());
        QTRY_VERIFY(system.promise);
        system.finish({row("cache", 2000),
                       row("big", 3000, ScanItem::Action::Trash, ScanItem::Risk::Caution)});
        QTRY_VERIFY(vm.hasScanned() && !vm.isScanning());
        harness.settle();
        QCOMPARE(vm.categories().at(1).unavailable, QStringLiteral("launchctl is missing here."));
        QVERIFY(vm.categories().at(0).unavailable.isEmpty());
        const QList<QQuickItem *> notes =
            ScreenQuery::itemsNamed(harness.rootItem(), "areaUnavailable");
        QStringList shown;
        for (QQuickItem *note : notes)
            if (note->isVisible())
                shown << note->property("text").toString();
        QCOMPARE(shown, QStringList{QStringLiteral("Not available: launchctl is missing here.")});
        QCOMPARE(textOf(harness.rootItem(), "heroDetail"),
                 QStringLiteral("Another 3 KB is waiting for your decision in the areas below."));
        QVERIFY(!harness.savePng(QStringLiteral("dashboard-area-unavailable")).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The hero's round button is the dashboard's main action: Tab reaches it and Space
    // presses it.
    void heroButtonFromTheKeyboard()
    {
        TempHome home;
        AppModel app;
        StandIn system(Module::System);
        OverviewModel vm;
        vm.setLists({&system.list});
        ScreenHarness harness;
        QVERIFY(showDashboard(harness, app, vm, QSize(1000, 700)));
        harness.settle();
        auto button = findVisibleItem(harness.rootItem(), "heroButton");
        QVERIFY(button);
        for (int presses = 0; presses < 12 && !button->hasActiveFocus(); ++presses) {
            QTest::keyClick(harness.window(), Qt::Key_Tab);
            harness.settle(0);
        }
        QVERIFY(button->hasActiveFocus());
        auto ring = findItem(button, "focusRing");
        QVERIFY(ring && ring->isVisible());
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QTRY_VERIFY(vm.isScanning());
        system.finish({});
        QTRY_VERIFY(vm.hasScanned() && !vm.isScanning());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Scrolling the sections leaves the fixed hero above them as it was: nothing scrolled
    // away is drawn over it, on the raster renderer that only repaints what changed.
    void sectionsScrollUnderTheHeroWithoutDrawingOnIt()
    {
        TempHome home;
        AppModel app;
        OverviewModel vm;
        ScreenHarness harness;
        QVERIFY(showDashboard(harness, app, vm, QSize(740, 400)));
        harness.settle();
        auto scroller = findItem(harness.rootItem(), "dashboardScroll");
        QVERIFY(scroller);
        const QPointF top = scroller->mapToScene(QPointF(0, 0));
        // The strip of the hero just above the sections, where the health card goes.
        const QRect strip(int(top.x()), int(top.y()) - 60, 260, 56);
        const QImage before = harness.grab().copy(strip);
        for (qreal y = 3.5; y <= 150; y += 9.25) {
            scroller->setProperty("contentY", y);
            harness.settle(0);
            (void)harness.grab();
        }
        QCOMPARE(harness.grab().copy(strip), before);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void reviewSheetWithNothingToClean()
    {
        TempHome home;
        OverviewModel vm;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("dashboard/SmartReviewSheet.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}, QSize(680, 560)));
        harness.settle();
        QVERIFY(findVisibleItem(harness.rootItem(), "reviewEmpty"));
        QVERIFY(!findVisibleItem(harness.rootItem(), "reviewClean")->isEnabled());
        QCOMPARE(textOf(harness.rootItem(), "reviewTotal"), QStringLiteral("0 bytes"));
        QVERIFY(!harness.savePng(QStringLiteral("review-empty")).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The review at the largest text, in a sheet as narrow as the smallest window makes it and
    // as wide as it gets, with an area of over a thousand items: each area's title (its
    // switch's label) is whole, wrapping or going above its counts where it must, and nothing
    // runs over it.
    void reviewAreasHoldTheirTitles_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("as narrow as the smallest window makes it") << 560;
        QTest::newRow("wide") << 640;
    }
    void reviewAreasHoldTheirTitles()
    {
        QFETCH(int, width);
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        const auto standard = qScopeGuard([] { AppSettings::instance()->setTextScale(0); });
        StandIn caches(Module::DevCaches);
        StandIn system(Module::System);
        OverviewModel vm;
        vm.setLists({&system.list, &caches.list});
        QVERIFY(!vm.smartScan().isFinished());
        QTRY_VERIFY(caches.promise && system.promise);
        // As many caches as a developer's folders hold: a count and size as wide as they come.
        QList<ScanItem> many;
        for (int i = 0; i < 1234; ++i)
            many << row(QStringLiteral("node_modules %1").arg(i), 158'300'000);
        caches.finish(many);
        system.finish({row("cache", 94'700'000)});
        QTRY_VERIFY(vm.hasScanned() && !vm.isScanning());
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("dashboard/SmartReviewSheet.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)}},
                             QSize(width, 560)));
        harness.settle();
        QVERIFY(findVisibleItem(harness.rootItem(), "areaSwitch-devCaches"));
        QStringList faults;
        for (const TextFit::Cut &cut : TextFit::cutTexts(harness.rootItem()) +
                                           TextFit::overlappedTexts(harness.rootItem()))
            faults << TextFit::describe(cut);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(!harness.savePng(QStringLiteral("review-largest-text-%1").arg(width)).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void widget_data()
    {
        QTest::addColumn<bool>("alarming");
        QTest::addColumn<bool>("everythingChecked");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("protection");
        QTest::newRow("all clear")
            << false << true << "All clear"
            << onThisSystem("All macOS protections are on.", "All protections are on.");
        QTest::newRow("needs attention")
            << true << true << "Needs attention"
            << onThisSystem("All macOS protections are on.", "All protections are on.");
        // Nothing ran yet but the figures: no alarm, and no "All clear" either.
        QTest::newRow("not everything checked")
            << false << false << "1 of 5 checked"
            << "The protection checks can't run on this system.";
    }
    void widget()
    {
        QFETCH(bool, alarming);
        QFETCH(bool, everythingChecked);
        TempHome home;
        HomebrewPrefix brew(home.file("prefix"));
        AppModel app;
        ProtectionCheck check;
        check.id = "filevault";
        check.title = "FileVault";
        check.state =
            everythingChecked ? ProtectionCheck::State::Good : ProtectionCheck::State::Unknown;
        app.protection()->setCheckList({check});
        app.protection()->setHasChecked(true);
        if (everythingChecked) {
            app.processes()->setHasScanned(true);
            MalwareFinding trusted;
            trusted.name = "Safari";
            trusted.verdict = MalwareFinding::Verdict::Trusted;
            app.malware()->setFindings({trusted}, true);
            app.malware()->setHasScanned(true);
            brew.installTool("brew", "#!/bin/sh\nexit 0\n");
            brew.installTool("mas", "#!/bin/sh\nexit 0\n");
            const QFuture<void> checked = app.updates()->check(false);
            QTRY_VERIFY_WITH_TIMEOUT(checked.isFinished(), kTryLimitMs);
        }
        SystemSnapshot sample;
        sample.memTotal = 16000000000;
        sample.memUsed = alarming ? 15000000000 : 6000000000;
        sample.diskTotal = 500000000000;
        sample.diskFree = alarming ? 20000000000 : 300000000000;
        sample.swapUsed = alarming ? 3000000000 : 0;
        sample.cpuUsage = 0.3;
        sample.loadAvg = 2.4;
        // The alarming machine is a small one: one core, one process, each counted in words.
        sample.cores = alarming ? 1 : 8;
        sample.battery = 85;
        sample.charging = true;
        sample.uptime = 3 * 86400 + 4 * 3600;
        sample.processes = alarming ? 1 : 512;
        sample.topMemory = {{"Safari", 1200000000}};
        sample.healthScore = alarming ? 45 : 92;
        app.stats()->setSampler([sample] { return QtFuture::makeReadyFuture(sample); });
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("dashboard/WidgetView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&app)}},
                             QSize(340, 800)));
        QVERIFY(app.stats()->timer()); // showing the widget starts the statistics loop
        QTRY_COMPARE(app.stats()->snapshot().healthScore, sample.healthScore);
        harness.settle(200);
        QQuickItem *root = harness.rootItem();
        QTEST(textOf(root, "alarmStatus"), "status");
        QTEST(textOf(root, "protectionLine"), "protection");
        if (!alarming)
            QCOMPARE(textOf(root, "alarmSummary"),
                     everythingChecked
                         ? QStringLiteral("Everything looks healthy. Run a Smart Scan any time.")
                         : QStringLiteral("No alarms in what could be checked. Not checked yet: "
                                          "running apps, security, malware scan, updates. A "
                                          "Smart Scan checks what this system allows."));
        QCOMPARE(textOf(root, "healthWord"),
                 alarming ? QStringLiteral("Needs care") : QStringLiteral("Excellent"));
        QCOMPARE(textOf(root, "headerLine"),
                 alarming ? QStringLiteral("Up 3d 4h · 1 process · 85%⚡")
                          : QStringLiteral("Up 3d 4h · 512 processes · 85%⚡"));
        QVERIFY(shownTexts(findItem(root, "cpuCard"))
                    .contains(alarming ? QStringLiteral("load 2.4 · 1 core")
                                       : QStringLiteral("load 2.4 · 8 cores")));
        QVERIFY(findVisibleItem(root, "memoryUserCard"));
        QVERIFY(!findVisibleItem(root, "forceQuit"));
        QVERIFY(!harness
                     .savePng(QStringLiteral("widget-") +
                              QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'))
                     .isEmpty());

        // Tapping the alarm card opens the first problem's tool (or the dashboard).
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "alarmCard")));
        QTRY_COMPARE(app.path().isEmpty() ? -1 : int(app.path().last()),
                     alarming ? int(Module::Storage) : -1);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Inside the real window: the dashboard is reached from the sidebar, its Scan button runs
    // a Smart Scan and the app shows the results.
    void dashboardInTheRealWindow()
    {
        TempHome home;
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/ContentView.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        harness.settle();
        QQuickItem *root = harness.rootItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "row-dashboard")));
        QTRY_VERIFY(findVisibleItem(root, "heroButton"));
        QCOMPARE(textOf(root, "heroHeadline"), QStringLiteral("Your weekly computer checkup"));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "heroButton")));
        QTRY_VERIFY_WITH_TIMEOUT(app.overview()->hasScanned(), kTryLimitMs);
        QTRY_VERIFY(findVisibleItem(root, "scannedSections"));
        harness.settle(200);
        QVERIFY(!app.overview()->checkups().isEmpty());
        QVERIFY(!harness.savePng(QStringLiteral("dashboard-in-window")).isEmpty());

        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "tuneUp")));
        QTRY_VERIFY(!app.path().isEmpty() && app.path().last() == Module::TuneUp);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestDashboardScreens)
#include "tst_DashboardScreens.moc"
