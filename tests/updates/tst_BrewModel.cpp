#include "BrewModel.h"
#include "Homebrew.h"
#include "HomebrewPrefix.h"
#include "SaidRecord.h"
#include "TempHome.h"

#include <QtTest>

using Package = HomebrewPackage;
using Kind = HomebrewPackage::Kind;

namespace {

// The stand-in brew runs as a script: a busy machine needs more than the default five seconds.
constexpr int kWait = 30000;

// A stand-in brew: lists, reports outdated packages, searches, and installs by writing the
// installed list; "broken" builds from source and fails, "update" fails when told to.
const QByteArray kBrew = R"sh(#!/bin/sh
here=$(dirname "$0")
echo "$*" >> "$here/calls.log"
case "$1" in
list) if [ "$2" = --formula ]; then cat "$here/formulae.txt" 2>/dev/null; else cat "$here/casks.txt" 2>/dev/null; fi ;;
outdated) cat "$here/outdated.json" 2>/dev/null ;;
--version) cat "$here/version.txt" ;;
search)
  if [ "$2" = --formula ]; then printf '==> Formulae\nwget\n  jq\t\nfirefox\n'
  else printf '==> Casks\nfirefox\nwget\n'; fi ;;
install)
  name=$(eval echo \$$#)
  if [ "$name" = broken ]; then
    echo "==> Fetching broken"
    echo "Warning: No bottle available for broken"
    while [ ! -f "$here/go" ]; do sleep 0.05; done
    i=0; while [ $i -lt 3000 ]; do echo "cc -O2 -c file$i.c"; i=$((i+1)); done
    echo "==> ./configure --prefix=/x"
    echo "Error: broken: failed to build"
    exit 1
  fi
  if [ "$name" = chatty ]; then
    yes 'cc -O2 -c src/a-source-file-with-a-long-name.c -o build/a-source-file-with-a-long-name.o' | head -n 300000
    echo "Error: chatty: failed to build"
    exit 1
  fi
  echo "==> Pouring $name"
  echo "$name 1.0" >> "$here/formulae.txt" ;;
update)
  [ -f "$here/update-fails" ] && { echo "Error: Failed to update tap"; exit 1; }
  echo "2.0.0" > "$here/version.txt"; echo "Updated 1 tap." ;;
upgrade) echo "==> Upgrading 1 outdated package" ;;
uninstall) : > "$here/formulae.txt" ;;
esac
)sh";

struct Fixture
{
    Fixture()
    {
        brew.installTool("brew", kBrew);
        home.write("prefix/bin/version.txt", "Homebrew 1.0.0\n");
        home.write("prefix/bin/formulae.txt", "wget 1.21\n");
        home.write(
            "prefix/bin/outdated.json",
            R"({"formulae":[{"name":"wget","installed_versions":["1.21"],"current_version":"1.24"}]})");
    }
    [[nodiscard]] QStringList calls() const { return brew.calls(); }

    TempHome home;
    HomebrewPrefix brew{home.file("prefix")};
};

Package formula(const QString &name)
{
    Package p;
    p.name = name;
    p.kind = Kind::Formula;
    return p;
}

} // namespace

class TestBrewModel : public QObject
{
    Q_OBJECT

private slots:
    void progressLines_data();
    void progressLines();
    void searchOutput();
    void loads();
    void searches();
    void failedSourceBuildStaysVisible();
    void installAndHostileName();
    void aBuildPrintingMuchKeepsItsEnd();
    void updateHomebrew();
    void withoutHomebrew();
    void visibleLists();
    void installerCommands();
};

void TestBrewModel::progressLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<bool>("building");
    QTest::newRow("step") << "==>  Pouring wget--1.24.bottle.tar.gz "
                          << "Pouring wget--1.24.bottle.tar.gz" << false;
    QTest::newRow("warning with blanks") << "  Warning: wget 1.21 is already installed"
                                         << "Warning: wget 1.21 is already installed" << false;
    QTest::newRow("error") << "Error: No such keg"
                           << "Error: No such keg" << false;
    QTest::newRow("other") << "cc -O2 -c main.c"
                           << "" << false;
    QTest::newRow("empty") << "   "
                           << "" << false;
    QTest::newRow("building, any case") << "==> BUILDING foo"
                                        << "BUILDING foo" << true;
    QTest::newRow("configure") << "./configure --prefix=/x"
                               << "" << true;
    QTest::newRow("no bottle") << "Warning: No bottle available for x"
                               << "Warning: No bottle available for x" << true;
    QTest::newRow("make") << "==> make install"
                          << "make install" << true;
}

void TestBrewModel::progressLines()
{
    QFETCH(QString, line);
    QFETCH(QString, progress);
    QFETCH(bool, building);
    QCOMPARE(BrewModel::progressText(line).value_or(QString()), progress);
    QCOMPARE(BrewModel::isBuildingFromSource(line), building);
}

void TestBrewModel::searchOutput()
{
    const QList<Package> installed = {formula("wget")};
    QList<Package> found =
        BrewModel::parseSearch("==> Formulae\nwget\n  jq\t\nfirefox\n", Kind::Formula, installed);
    found += BrewModel::parseSearch("==> Casks\nfirefox\nwget\n", Kind::Cask, installed);
    QStringList ids;
    for (const Package &p : found)
        ids << p.id();
    QCOMPARE(ids, (QStringList{"formula:jq", "formula:firefox", "cask:firefox", "cask:wget"}));
    QCOMPARE(BrewModel::searchCommand("/p", "it's", Kind::Cask),
             QStringLiteral("HOMEBREW_NO_AUTO_UPDATE=1 HOMEBREW_NO_ENV_HINTS=1 NONINTERACTIVE=1 "
                            "'/p/bin/brew' search --cask 'it'\\''s' 2>/dev/null"));
}

void TestBrewModel::loads()
{
    Fixture f;
    BrewModel model;
    const BusyRecord busy(model);
    const StatusRecord status(model);
    QFuture<void> load = model.load();
    QTRY_VERIFY_WITH_TIMEOUT(load.isFinished(), kWait);
    QVERIFY(busy.wentBusy());
    QVERIFY(status.said(QStringLiteral("Reading your Homebrew packages…")));
    QVERIFY(model.hasLoaded());
    QVERIFY(!model.isBusy());
    QCOMPARE(model.installed().size(), 1);
    QCOMPARE(model.brewVersion(), QStringLiteral("1.0.0"));
    QCOMPARE(model.status(), QStringLiteral("1 installed, 1 can be updated."));
    QVERIFY(model.isOutdated(formula("wget")));
    QCOMPARE(model.latestVersion(formula("wget")), QStringLiteral("1.24"));
}

void TestBrewModel::searches()
{
    Fixture f;
    BrewModel model;
    QFuture<void> load = model.load();
    QTRY_VERIFY_WITH_TIMEOUT(load.isFinished(), kWait);

    model.setQuery(QStringLiteral("  j "));
    QFuture<void> search = model.search();
    QVERIFY(search.isFinished());
    QVERIFY(model.results().isEmpty());
    QVERIFY(!f.calls().join(u'\n').contains("search"));

    model.setQuery(QStringLiteral("fire"));
    search = model.search();
    QVERIFY(model.isSearching());
    QTRY_VERIFY_WITH_TIMEOUT(search.isFinished(), kWait);
    QVERIFY(!model.isSearching());
    // Apps (casks) only where they install; elsewhere the cask search is not even run.
    QCOMPARE(model.results().size(), Homebrew::casksRunHere() ? 4 : 2);
    QCOMPARE(model.results().first().id(), QStringLiteral("formula:jq"));
    QVERIFY(f.calls().contains("search --formula fire"));
    QCOMPARE(f.calls().contains("search --cask fire"), Homebrew::casksRunHere());
    model.clearSearch();
    QVERIFY(model.results().isEmpty());
    QVERIFY(model.query().isEmpty());
}

void TestBrewModel::failedSourceBuildStaysVisible()
{
    Fixture f;
    BrewModel model;
    QFuture<void> load = model.load();
    QTRY_VERIFY_WITH_TIMEOUT(load.isFinished(), kWait);
    model.setResults({formula("broken")});
    QSignalSpy compiling(&model, &BrewModel::isCompilingChanged);
    QSignalSpy progress(&model, &BrewModel::progressLineChanged);
    QFuture<void> install = model.install(formula("broken"));
    QCOMPARE(model.working(), QStringLiteral("formula:broken"));
    QCOMPARE(model.status(), QStringLiteral("Installing broken…"));
    // The build waits for a go: meanwhile the screen shows what it is doing.
    QTRY_VERIFY_WITH_TIMEOUT(model.isCompiling(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(model.progressLine(),
                              QStringLiteral("Warning: No bottle available for broken"), kWait);
    f.home.write("prefix/bin/go", "");
    QTRY_VERIFY_WITH_TIMEOUT(install.isFinished(), kWait);
    QCOMPARE(compiling.count(), 2); // on during the build, off at its end
    // Thousands of lines reach the screen as a handful of updates.
    QVERIFY2(progress.count() < 50, qPrintable(QString::number(progress.count())));
    QVERIFY(model.working().isEmpty());
    QVERIFY(!model.isCompiling());
    QVERIFY(model.progressLine().isEmpty());
    // The failure outlives the reload that follows it.
    QCOMPARE(model.status(),
             QStringLiteral("Installing broken did not work: Error: broken: failed to build"));
    QVERIFY(model.results().isEmpty());
    const QStringList log = model.log();
    QVERIFY(log.at(log.size() - 2).startsWith("$ HOMEBREW_NO_AUTO_UPDATE=1"));
    QVERIFY(log.last().startsWith("… "));
    QCOMPARE(log.last().count(u'\n'), BrewModel::kLogLinesPerRun);
    QVERIFY(log.last().endsWith("Error: broken: failed to build"));
}

// A build printing 30 MB: the log keeps its last lines and counts every earlier one, however
// few of them the console kept on the way (its bounded tail), and the failure names its last
// line.
void TestBrewModel::aBuildPrintingMuchKeepsItsEnd()
{
    Fixture f;
    BrewModel model;
    QFuture<void> install = model.install(formula("chatty"));
    QTRY_VERIFY_WITH_TIMEOUT(install.isFinished(), kWait);
    QCOMPARE(model.status(),
             QStringLiteral("Installing chatty did not work: Error: chatty: failed to build"));
    const QString entry = model.log().last();
    QVERIFY2(entry.startsWith(QStringLiteral("… 299601 earlier lines not shown\n")),
             qPrintable(entry.left(80)));
    QCOMPARE(entry.count(u'\n'), BrewModel::kLogLinesPerRun);
    QVERIFY(entry.endsWith(QStringLiteral(".o\nError: chatty: failed to build")));
}

void TestBrewModel::installAndHostileName()
{
    Fixture f;
    BrewModel model;
    QFuture<void> done = model.install(formula("jq"));
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kWait);
    QCOMPARE(model.status(), QStringLiteral("2 installed, 1 can be updated."));

    const QString marker = f.home.file("pwned");
    done = model.install(formula("x; touch " + marker + " $(touch " + marker + ")"));
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kWait);
    QVERIFY(!QFileInfo::exists(marker));
    const QStringList calls = f.calls();
    QVERIFY(std::any_of(calls.cbegin(), calls.cend(),
                        [](const QString &call) { return call.startsWith("install x; touch"); }));
}

void TestBrewModel::updateHomebrew()
{
    Fixture f;
    BrewModel model;
    QFuture<void> done = model.load();
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kWait);
    done = model.updateHomebrew();
    QCOMPARE(model.working(), QStringLiteral("self"));
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kWait);
    QCOMPARE(model.status(), QStringLiteral("Homebrew updated to 2.0.0."));
    done = model.updateHomebrew();
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kWait);
    QCOMPARE(model.status(), QStringLiteral("Homebrew 2.0.0 is already the newest version."));

    // A failed update is a failure, not "already the newest version".
    f.home.write("prefix/bin/update-fails", "");
    done = model.updateHomebrew();
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), kWait);
    QCOMPARE(model.status(),
             QStringLiteral("Updating Homebrew itself did not work: Error: Failed to update tap"));
}

void TestBrewModel::withoutHomebrew()
{
    TempHome home;
    qputenv("HOMEBREW_PREFIX", QFile::encodeName(home.file("none")));
    if (BrewModel::brewInstalled())
        QSKIP("a real Homebrew is installed on this machine");
    BrewModel model;
    QFuture<void> done = model.load();
    QTRY_VERIFY(done.isFinished());
    QVERIFY(model.hasLoaded());
    QVERIFY(model.status().isEmpty());
    done = model.install(formula("wget"));
    QTRY_VERIFY(done.isFinished());
    QCOMPARE(model.status(), QStringLiteral("Homebrew is not installed."));
    QVERIFY(model.log().isEmpty());
    model.setStatus({});
    done = model.upgradeAll();
    QTRY_VERIFY(done.isFinished());
    QVERIFY(model.status().isEmpty());
    qunsetenv("HOMEBREW_PREFIX");
}

void TestBrewModel::visibleLists()
{
    BrewModel model;
    Package cask;
    cask.name = "Firefox";
    cask.kind = Kind::Cask;
    model.setInstalled({cask, formula("wget"), formula("jq")});
    Package outdated = formula("wget");
    outdated.latestVersion = "2";
    model.setOutdated({outdated});
    QCOMPARE(model.visibleCasks().size(), 1);
    QCOMPARE(model.visibleFormulae().size(), 2);
    model.setShowOnlyOutdated(true);
    QCOMPARE(model.visibleFormulae().size(), 1);
    QVERIFY(model.visibleCasks().isEmpty());
    model.setQuery("WG");
    QCOMPARE(model.visibleFormulae().size(), 1);
    model.setQuery("jq");
    QVERIFY(model.visibleFormulae().isEmpty());
}

void TestBrewModel::installerCommands()
{
    QCOMPARE(BrewModel::installerAppleScript(),
             QStringLiteral("tell application \"Terminal\"\n    activate\n    do script "
                            "\"NONINTERACTIVE=1 /bin/bash -c \\\"$(curl -fsSL "
                            "https://raw.githubusercontent.com/Homebrew/install/HEAD/install.sh)"
                            "\\\"\"\nend tell"));
    QString launched;
    BrewModel::setTerminalLauncherForTesting([&launched](const QString &command) {
        launched = command;
        return true;
    });
    // It reaches this row's own objects: undone with the row, however the row ends.
    const auto undoHook = qScopeGuard([&] { BrewModel::setTerminalLauncherForTesting({}); });
    BrewModel model;
    model.installHomebrew();
    QCOMPARE(launched, BrewModel::installerTerminalCommand());
#ifdef Q_OS_MACOS
    QCOMPARE(model.status(),
             QStringLiteral(
                 "Homebrew's installer is opening in Terminal. It will ask for your password."));
#else
    QCOMPARE(model.status(), QStringLiteral("Homebrew's installer is opening in a terminal "
                                            "window. It will ask for your password."));
#endif
    BrewModel::setTerminalLauncherForTesting([](const QString &) { return false; });
    model.installHomebrew();
    QVERIFY(model.status().startsWith("No terminal could be opened."));
    BrewModel::setTerminalLauncherForTesting({});
}

QTEST_GUILESS_MAIN(TestBrewModel)
#include "tst_BrewModel.moc"
