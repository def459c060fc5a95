#include "Homebrew.h"
#include "HomebrewMaintenance.h"
#include "HomebrewPrefix.h"
#include "SaidRecord.h"
#include "TempHome.h"
#include "UpdatesModel.h"

#include <QtTest>

using Update = UpdatesModelUpdate;

namespace {

// A brew under a temporary prefix: outdated formulae and casks, upgrades that fail for
// "broken", and a mas beside it.
const QByteArray kBrew = R"sh(#!/bin/sh
here=$(dirname "$0")
echo "brew $*" >> "$here/calls.log"
case "$*" in
"outdated --formula --verbose") printf 'wget (1.21.3) < 1.21.4\nbroken (1.0) < 2.0\n' ;;
"outdated --cask --greedy --verbose") printf 'firefox (125.0) != 126.0\n' ;;
"outdated --verbose") printf 'wget (1.21.3) < 1.21.4\n' ;;
"list --cask --versions") printf 'example-app 2.0\n' ;;
leaves) printf 'jq\nname with spaces\n' ;;
"upgrade broken")
  i=0; while [ $i -lt 10 ]; do echo "line $i"; i=$((i+1)); done
  echo "Error: broken: failed"; exit 1 ;;
upgrade) echo "==> Upgrading 2 outdated packages"; echo "Error: one failed"; exit 1 ;;
"upgrade --cask --greedy") echo "==> No casks to upgrade" ;;
upgrade*) echo "==> Upgrading $2" ;;
esac
)sh";

const QByteArray kMas = R"sh(#!/bin/sh
here=$(dirname "$0")
echo "mas $*" >> "$here/calls.log"
case "$1" in
outdated) printf '497799835 Xcode (15.0 -> 15.1)\nlonely\nabc Not a store id\n' ;;
upgrade) echo "Upgraded" ;;
esac
)sh";

struct Fixture
{
    Fixture()
    {
        brew.installTool("brew", kBrew);
        brew.installTool("mas", kMas);
    }
    [[nodiscard]] QStringList calls() const { return brew.calls(); }

    TempHome home;
    HomebrewPrefix brew{home.file("prefix")};
};

QStringList ids(const QList<Update> &updates)
{
    QStringList list;
    for (const Update &u : updates)
        list << u.id;
    return list;
}

} // namespace

class TestUpdatesModel : public QObject
{
    Q_OBJECT

private slots:
    void brewOutdated();
    void masOutdated();
    void softwareUpdate_data();
    void softwareUpdate();
    void summary_data();
    void summary();
    void summaryAfterACheck_data();
    void summaryAfterACheck();
    void sourcesThatCouldNotBeRead();
    void maintenanceRows();
    void checksAStandInHomebrew();
    void failedUpdateStaysListed();
    void updateAllReportsFailures();
    void macOSUpdateRunsNothing();
    void thisSystemAsksOnlyItsSources();
};

void TestUpdatesModel::brewOutdated()
{
    const QList<Update> list = UpdatesModel::parseBrewOutdated(
        "wget (1.21.3) < 1.21.4\n\nit's (1) < 2\n", false, "/opt/homebrew/bin/brew");
    QCOMPARE(ids(list), (QStringList{"brewf:wget", "brewf:it's"}));
    QCOMPARE(list.first().detail, QStringLiteral("wget (1.21.3) < 1.21.4"));
    QCOMPARE(list.first().group, QStringLiteral("Homebrew packages"));
    QCOMPARE(list.first().command,
             std::optional<QString>("'/opt/homebrew/bin/brew' upgrade 'wget'"));
    QCOMPARE(list.last().command,
             std::optional<QString>("'/opt/homebrew/bin/brew' upgrade 'it'\\''s'"));
    const QList<Update> casks =
        UpdatesModel::parseBrewOutdated("firefox (125.0) != 126.0\n", true, "/b/brew");
    QCOMPARE(casks.first().group, QStringLiteral("Homebrew apps"));
    QCOMPARE(casks.first().command,
             std::optional<QString>("'/b/brew' upgrade --cask --greedy 'firefox'"));
}

void TestUpdatesModel::masOutdated()
{
    const QList<Update> list = UpdatesModel::parseMasOutdated(
        "497799835 Xcode (15.0 -> 15.1)\nlonely\n123;rm Evil (1)\n  409183694 Keynote (13.1 -> "
        "14.0)\n",
        "/usr/local/bin/mas");
    QCOMPARE(ids(list), (QStringList{"mas:497799835", "mas:409183694"}));
    QCOMPARE(list.first().name, QStringLiteral("Xcode (15.0 -> 15.1)"));
    QCOMPARE(list.first().command,
             std::optional<QString>("'/usr/local/bin/mas' upgrade 497799835"));
}

void TestUpdatesModel::softwareUpdate_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("with updates")
        << "Software Update Tool\n\nFinding available software\nSoftware Update found the "
           "following new or updated software:\n* Label: macOS Sonoma 14.2.1-23C71\n\tTitle: "
           "macOS Sonoma 14.2.1, Version: 14.2.1, Size: 1234K, Recommended: YES, Action: "
           "restart,\n   * Safari17.2\n"
        << QStringList{"macos:macOS Sonoma 14.2.1-23C71", "macos:Safari17.2"};
    QTest::newRow("none") << "Software Update Tool\n\nFinding available software\nNo new software "
                             "available.\n"
                          << QStringList{};
    QTest::newRow("absent tool") << "" << QStringList{};
}

void TestUpdatesModel::softwareUpdate()
{
    QFETCH(QString, output);
    QFETCH(QStringList, labels);
    const QList<Update> list = UpdatesModel::parseSoftwareUpdate(output);
    QCOMPARE(ids(list), labels);
    for (const Update &u : list)
        QVERIFY(!u.command);
}

void TestUpdatesModel::summary_data()
{
    QTest::addColumn<int>("withCommand");
    QTest::addColumn<int>("withoutCommand");
    QTest::addColumn<QStringList>("notChecked");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    const QStringList none;
    QTest::newRow("every source read, nothing pending")
        << 0 << 0 << none << none << 3 << "Everything is up to date"
        << "";
    QTest::newRow("only macOS updates: none to run here")
        << 0 << 1 << none << none << 3 << "0 updates available"
        << "";
    QTest::newRow("one update found") << 1 << 1 << none << none << 3 << "1 update available"
                                      << "";
    QTest::newRow("two updates found") << 2 << 0 << none << none << 3 << "2 updates available"
                                       << "";
    QTest::newRow("one update found, a source not read")
        << 1 << 0 << QStringList{"macOS"} << QStringList{"softwareupdate isn't on this system"} << 3
        << "1 update available"
        << "Not checked: macOS (softwareupdate isn't on this system).";
    // Nothing pending is all clear only when every source asked could be read.
    QTest::newRow("some sources not read, nothing pending")
        << 0 << 0 << QStringList{"App Store", "macOS"}
        << QStringList{"mas isn't installed", "softwareupdate isn't on this system"} << 3
        << "No updates found in what could be checked"
        << "Not checked: App Store (mas isn't installed) and macOS (softwareupdate isn't on this "
           "system).";
    QTest::newRow("no source read")
        << 0 << 0 << QStringList{"Homebrew", "App Store"}
        << QStringList{"brew outdated --formula ended with status 1", "mas isn't installed"} << 2
        << "Nothing could be checked"
        << "Not checked: Homebrew (brew outdated --formula ended with status 1) and App Store "
           "(mas isn't installed).";
    QTest::newRow("three not read, no reasons given")
        << 0 << 0 << QStringList{"Homebrew", "App Store", "macOS"} << none << 3
        << "Nothing could be checked"
        << "Not checked: Homebrew, App Store and macOS.";
}

void TestUpdatesModel::summary()
{
    QFETCH(int, withCommand);
    QFETCH(int, withoutCommand);
    QFETCH(QStringList, notChecked);
    QFETCH(QStringList, reasons);
    QFETCH(int, asked);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QList<Update> updates;
    for (int i = 0; i < withCommand + withoutCommand; ++i) {
        Update u;
        u.id = QString::number(i);
        if (i < withCommand)
            u.command = "c";
        updates << u;
    }
    const UpdatesModel::Summary summary =
        UpdatesModel::summaryFor(updates, notChecked, reasons, asked);
    QCOMPARE(summary.title, title);
    QCOMPARE(summary.detail, detail);
    // The status line says both.
    QCOMPARE(UpdatesModel::statusFor(updates, notChecked, reasons, asked),
             title + '.' + (detail.isEmpty() ? QString() : ' ' + detail));
}

// What a check of the tools on hand finds, as the model sums it up: no tool at all, brew alone
// (the App Store not read), brew and mas with nothing pending, and brew with one update.
void TestUpdatesModel::summaryAfterACheck_data()
{
    QTest::addColumn<bool>("withBrew");
    QTest::addColumn<bool>("withMas");
    QTest::addColumn<QByteArray>("outdated");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("nothingChecked");
    QTest::newRow("no source could be checked")
        << false << false << QByteArray() << "Nothing could be checked"
        << "Not checked: Homebrew (brew isn't installed) and App Store (mas isn't installed)."
        << true;
    QTest::newRow("some sources not checked")
        << true << false << QByteArray() << "No updates found in what could be checked"
        << "Not checked: App Store (mas isn't installed)." << false;
    QTest::newRow("every source checked, nothing found")
        << true << true << QByteArray() << "Everything is up to date"
        << "" << false;
    QTest::newRow("one update found")
        << true << true << QByteArray("wget (1.21.3) < 1.21.4") << "1 update available"
        << "" << false;
}

void TestUpdatesModel::summaryAfterACheck()
{
    QFETCH(bool, withBrew);
    QFETCH(bool, withMas);
    QFETCH(QByteArray, outdated);
    QFETCH(QString, summary);
    QFETCH(QString, detail);
    QFETCH(bool, nothingChecked);
    TempHome home;
    HomebrewPrefix prefix(home.file("prefix"));
    if ((!withBrew && UpdatesModel::findBrew()) || (!withMas && UpdatesModel::findMas()))
        QSKIP("This machine has a Homebrew or mas of its own");
    if (withBrew)
        prefix.installTool("brew", "#!/bin/sh\n[ \"$*\" = \"outdated --formula --verbose\" ] && "
                                   "printf '%s' '" +
                                       outdated + "'\nexit 0\n");
    if (withMas)
        prefix.installTool("mas", "#!/bin/sh\nexit 0\n");
    UpdatesModel model;
    model.setSources({}); // as macOS has them
    QVERIFY(model.summary().isEmpty());
    const QFuture<void> check = model.check(false);
    QTRY_VERIFY_WITH_TIMEOUT(check.isFinished(), kTryLimitMs);
    QCOMPARE(model.summary(), summary);
    QCOMPARE(model.summaryDetail(), detail);
    QCOMPARE(model.nothingChecked(), nothingChecked);
    QCOMPARE(model.status(), summary + '.' + (detail.isEmpty() ? QString() : ' ' + detail));
}

void TestUpdatesModel::sourcesThatCouldNotBeRead()
{
    // No tools at all: every source asked is unread.
    TempHome home;
    // As macOS has them: Homebrew with its casks, the App Store and the system's own.
    const UpdatesModel::Sources mac;
    UpdatesModel::Gathered none = UpdatesModel::gather(std::nullopt, std::nullopt, true,
                                                       home.file("no-softwareupdate"), mac);
    QCOMPARE(none.asked, (QStringList{"Homebrew", "App Store", "macOS"}));
    QCOMPARE(none.notChecked, none.asked);
    QCOMPARE(none.reasons, (QStringList{"brew isn't installed", "mas isn't installed",
                                        "softwareupdate isn't on this system"}));
    QVERIFY(none.updates.isEmpty());

    // Every tool there: all read, whatever they list.
    Fixture f;
    const QString softwareUpdate =
        f.home.installScript("softwareupdate", "#!/bin/sh\necho 'No new software available.'\n");
    UpdatesModel::Gathered all = UpdatesModel::gather(
        f.home.file("prefix/bin/brew"), f.home.file("prefix/bin/mas"), true, softwareUpdate, mac);
    QCOMPARE(all.asked, (QStringList{"Homebrew", "App Store", "macOS"}));
    QCOMPARE(all.notChecked, QStringList());
    QCOMPARE(all.reasons, QStringList());
    QCOMPARE(all.updates.size(), 4);

    // A tool that fails without listing anything read nothing.
    const QString failing = f.home.installScript("failing", "#!/bin/sh\nexit 3\n");
    UpdatesModel::Gathered failed =
        UpdatesModel::gather(failing, std::nullopt, false, QString(), mac);
    QCOMPARE(failed.asked, (QStringList{"Homebrew", "App Store"}));
    QCOMPARE(failed.notChecked, (QStringList{"Homebrew", "App Store"}));
    // Each with its own reason: the failing run by what it ended with.
    QCOMPARE(failed.reasons,
             (QStringList{"brew outdated --formula ended with status 3", "mas isn't installed"}));
    const QString unreachable = f.home.installScript(
        "unreachable",
        "#!/bin/sh\necho 'Software Update Tool'\necho 'Error: no network'\nexit 1\n");
    QCOMPARE(UpdatesModel::gather(std::nullopt, std::nullopt, true, unreachable, mac).reasons.value(2),
             QStringLiteral("softwareupdate -l failed: Error: no network"));

    // The model keeps what the check could not read.
    UpdatesModel model;
    model.setSources({}); // as macOS has them
    QFuture<void> check = model.check(false);
    QTRY_VERIFY(check.isFinished());
    QCOMPARE(model.sourcesAsked(), 2);
    QCOMPARE(model.notChecked(), QStringList());
    QCOMPARE(model.status(), QStringLiteral("4 updates available."));
}

void TestUpdatesModel::maintenanceRows()
{
    TempHome home;
    QList<ScanItem> rows = Homebrew::scanItems(std::nullopt, home.path(), true);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().id, QStringLiteral("nobrew"));
    QCOMPARE(rows.first().action, ScanItem::Action::None);

    Fixture f;
    f.home.write("Library/Caches/Homebrew/downloads/x.tar.gz", QByteArray(5000, 'x'));
    rows = Homebrew::scanItems(f.home.file("prefix"), f.home.path(), true);
    QStringList got;
    for (const ScanItem &row : rows)
        got << row.id;
    QCOMPARE(got, (QStringList{"brew-update", "brew-upgrade", "brew-upgrade-cask", "brew-doctor",
                               "brew-cleanup", "brew-autoremove", "outdated:wget",
                               "cask:example-app", "leaf:jq", "leaf:name with spaces"}));
    const QString brew = "'" + f.home.file("prefix/bin/brew") + "'";
    QCOMPARE(rows.at(4).risk, ScanItem::Risk::Safe);
    QVERIFY(rows.at(4).bytes >= 5000);
    QCOMPARE(rows.at(4).path, std::optional<QString>(f.home.file("Library/Caches/Homebrew")));
    QCOMPARE(rows.at(1).command, brew + " update && " + brew + " upgrade");
    QCOMPARE(rows.at(6).subtitle, QStringLiteral("outdated · wget (1.21.3) < 1.21.4"));
    QCOMPARE(rows.at(6).command, brew + " upgrade 'wget'");
    QCOMPARE(rows.at(7).command, brew + " uninstall --cask 'example-app'");
    QCOMPARE(rows.at(9).command, brew + " uninstall 'name with spaces'");
    for (const ScanItem &row : rows.mid(6))
        QCOMPARE(row.risk, ScanItem::Risk::Caution);

    // Where casks don't run, no row offers one: neither the apps' upgrade nor an app's removal.
    got.clear();
    for (const ScanItem &row : Homebrew::scanItems(f.home.file("prefix"), f.home.path(), false)) {
        got << row.id;
        QVERIFY2(!row.command.contains(u"--cask"), qPrintable(row.id));
    }
    QCOMPARE(got, (QStringList{"brew-update", "brew-upgrade", "brew-doctor", "brew-cleanup",
                               "brew-autoremove", "outdated:wget", "leaf:jq",
                               "leaf:name with spaces"}));
}

// On this system a check asks only the sources it has, and an update runs only what can run
// here: off macOS, Homebrew's formulae alone, with brew and mas both present; nothing is said
// to be unread that this system never has.
void TestUpdatesModel::thisSystemAsksOnlyItsSources()
{
    Fixture f;
    const UpdatesModel::Sources here = UpdatesModel::sourcesHere();
    QCOMPARE(here.casks, Homebrew::casksRunHere());
    UpdatesModel model;
    QCOMPARE(model.appStoreHere(), here.appStore);
    QFuture<void> done = model.check(true);
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kTryLimitMs);
    done = model.updateAll();
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kTryLimitMs);
    const QString calls = f.calls().join(u'\n');
    QCOMPARE(calls.contains(u"--cask"), here.casks);
    QCOMPARE(calls.contains(u"mas "), here.appStore);
    QCOMPARE(model.sourcesAsked(), 1 + int(here.appStore) + int(here.system));
    for (const QString &source : model.notChecked())
        QVERIFY2(source == u"Homebrew" || (here.appStore && source == u"App Store") ||
                     (here.system && source == u"macOS"),
                 qPrintable(source));
    for (const QString &line : model.log())
        QVERIFY2(here.casks || !line.contains(u"--cask"), qPrintable(line));
}

void TestUpdatesModel::checksAStandInHomebrew()
{
    Fixture f;
    UpdatesModel model;
    model.setSources({}); // as macOS has them
    const BusyRecord busy(model);
    const StatusRecord status(model);
    QFuture<void> check = model.check(false);
    QTRY_VERIFY(check.isFinished());
    QVERIFY(busy.wentBusy());
    QVERIFY(status.said(QStringLiteral("Checking for updates…")));
    QVERIFY(model.brewInstalled());
    QVERIFY(model.masInstalled());
    QVERIFY(model.hasChecked());
    QCOMPARE(ids(model.updates()),
             (QStringList{"brewf:wget", "brewf:broken", "brewc:firefox", "mas:497799835"}));
    QCOMPARE(model.groups(), (QStringList{"Homebrew packages", "Homebrew apps", "App Store apps"}));
    QCOMPARE(model.status(), QStringLiteral("4 updates available."));
}

void TestUpdatesModel::failedUpdateStaysListed()
{
    Fixture f;
    UpdatesModel model;
    model.setSources({}); // as macOS has them
    QFuture<void> done = model.check(false);
    QTRY_VERIFY(done.isFinished());
    const Update broken = model.updates().at(1);
    const StatusRecord status(model);
    done = model.update(broken);
    QTRY_VERIFY(done.isFinished());
    QCOMPARE(status.values().value(0), QStringLiteral("Updating broken…"));
    QVERIFY(ids(model.updates()).contains("brewf:broken"));
    QCOMPARE(model.status(), QStringLiteral("Updating broken did not work: Error: broken: failed"));
    QCOMPARE(model.log(), (QStringList{"$ " + *broken.command, "line 7", "line 8", "line 9",
                                       "Error: broken: failed"}));
    QVERIFY(!model.isBusy());

    done = model.update(model.updates().first());
    QTRY_VERIFY(done.isFinished());
    QCOMPARE(model.status(), QStringLiteral("wget updated."));
    QVERIFY(!ids(model.updates()).contains("brewf:wget"));
}

void TestUpdatesModel::updateAllReportsFailures()
{
    Fixture f;
    UpdatesModel model;
    model.setSources({}); // as macOS has them
    QFuture<void> done = model.updateAll();
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kTryLimitMs);
    const QString brew = "'" + f.home.file("prefix/bin/brew") + "'";
    const QString mas = "'" + f.home.file("prefix/bin/mas") + "'";
    const QStringList log = model.log();
    QVERIFY(log.contains("$ " + brew + " upgrade"));
    QVERIFY(log.contains("$ " + brew + " upgrade --cask --greedy"));
    QVERIFY(log.contains("$ " + mas + " upgrade"));
    QCOMPARE(model.status(),
             QStringLiteral("Update run finished; these did not work: brew upgrade."));
    QVERIFY(!model.isBusy());
    QVERIFY(f.calls().contains("mas upgrade"));
}

void TestUpdatesModel::macOSUpdateRunsNothing()
{
    UpdatesModel model;
    Update macos;
    macos.id = "macos:x";
    macos.name = "x";
    const QString before = model.status();
    QFuture<void> done = model.update(macos);
    QVERIFY(done.isFinished());
    QCOMPARE(model.status(), before);
    QVERIFY(model.log().isEmpty());
    QVERIFY(!model.isBusy());
}

QTEST_GUILESS_MAIN(TestUpdatesModel)
#include "tst_UpdatesModel.moc"
