#include "AppModel.h"
#include "LogsModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findItem;
using ScreenQuery::findVisibleItem;
using ScreenQuery::shownTexts;

namespace {

LogSourceStat stat(const QString &id, const QString &name, qint64 errors, qint64 warnings)
{
    LogSourceStat s;
    s.id = id;
    s.name = name;
    s.errors = errors;
    s.warnings = warnings;
    s.lines = errors + warnings + 10;
    return s;
}

LogFinding finding(LogSeverity::Level level, const QString &title, const QString &detail,
                   const QString &fix)
{
    LogFinding f;
    f.title = title;
    f.severity = level;
    f.category = "Crashes";
    f.detail = detail;
    f.fix = fix;
    return f;
}

void fillReports(const TempHome &home)
{
    home.write("Library/Logs/DiagnosticReports/Safari-2026-12-01-101010.ips",
               "{\"app_name\":\"Safari\",\"bug_type\":\"309\"}\nThread 0 Crashed\n");
    home.write("Library/Logs/app.log", "started\nerror: could not open settings\n");
}

} // namespace

class TestLogsView : public QObject
{
    Q_OBJECT

private slots:
    void showsSourcesAndClearsAfterConfirming()
    {
        TempHome home;
        fillReports(home);
        LogsModel vm;
        ScreenHarness harness;
        QVERIFY(harness.load("logs/LogsView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(1100, 900)));
        // The first visit reads the selected source.
        QTRY_VERIFY(!vm.text().isEmpty() && !vm.isLoading());
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(!findVisibleItem(root, "clearButton"));
        QVERIFY(!harness.savePng("logs-errors-source").isEmpty());

        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "source:crashes")));
        QTRY_VERIFY(vm.text().contains("Safari-2026-12-01-101010.ips"));
        harness.settle();
        QVERIFY(findVisibleItem(root, "clearButton"));
        QVERIFY(!harness.savePng("logs-crash-reports").isEmpty());

        // Clear asks first; cancelling keeps the reports.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "clearButton")));
        QTRY_VERIFY(findVisibleItem(root, "confirmClear"));
        QVERIFY(!harness.savePng("logs-clear-confirmation").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "cancelClear")));
        QTRY_VERIFY(!findVisibleItem(root, "confirmClear"));
        QVERIFY(QFile::exists(
            home.file("Library/Logs/DiagnosticReports/Safari-2026-12-01-101010.ips")));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "clearButton")));
        QTRY_VERIFY(findVisibleItem(root, "confirmClear"));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "confirmClear")));
        QTRY_COMPARE(vm.text(), LogsModel::quietText);
        QVERIFY(!QFile::exists(
            home.file("Library/Logs/DiagnosticReports/Safari-2026-12-01-101010.ips")));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void analysisCardsAndCharts()
    {
        TempHome home;
        LogsModel vm;
        // A real pass marks the model analysed; the figures are then set to a known mix.
        const QFuture<void> analysed = vm.analyze();
        QTRY_VERIFY(analysed.isFinished());
        vm.setStats({stat("errors", "System errors & faults", 21, 4),
                     stat("crashes", "App crashes & diagnostics", 3, 10),
                     stat("applogs", "Application logs", 0, 10),
                     stat("install", "Install history", 0, 0)});
        vm.setFindings(
            {finding(LogSeverity::Level::High, "“Safari” crashed or hung 3 times",
                     "3 of the newest crash and hang reports name this app.",
                     "Update the app, or remove it if you no longer use it."),
             finding(LogSeverity::Level::Medium, "Many errors in System errors & faults",
                     "21 error lines and 4 warnings among the recent entries.", ""),
             finding(LogSeverity::Level::Low, "Some errors in Install history", "", "")});
        ScreenHarness harness;
        QVERIFY(harness.load("logs/LogsView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(1100, 1500)));
        QTRY_VERIFY(!vm.isLoading());
        harness.settle(200);
        QQuickItem *root = harness.window()->contentItem();
        const QStringList texts = shownTexts(root);
        for (const char *expected :
             {"High-priority issues", "Error lines found", "Warning lines",
              "Noisiest log · 25 hits", "What stands out", "High 1", "Medium 1", "Low 1", "25"})
            QVERIFY2(texts.contains(expected), expected);
        QCOMPARE(findItem(root, "issuesChart")->implicitHeight(), 150.0);
        QVERIFY(!harness.savePng("logs-analysis").isEmpty());

        // Nothing flagged: "All clear" and the calm card. New figures refill the tiles that
        // are there; remaking them while the grid lays them out took the app down.
        const QPointer<QQuickItem> firstTile = findItem(root, "tile1");
        QVERIFY(firstTile);
        vm.setFindings({});
        vm.setStats({stat("install", "Install history", 0, 0)});
        harness.settle(100);
        QCOMPARE(findItem(root, "tile1"), firstTile.data());
        QCOMPARE(findItem(root, "tile1")->findChild<QQuickItem *>("value")->property("text"),
                 QVariant("0"));
        const QStringList calm = shownTexts(root);
        QVERIFY(calm.contains("All clear"));
        QVERIFY(calm.contains("Nothing stands out"));
        QVERIFY(!harness.savePng("logs-analysis-all-clear").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Inside the real window: the logs tool opens from its route, reloads, changes source and
    // runs an analysis without taking the app down.
    void inTheWindow_data()
    {
        QTest::addColumn<bool>("withReports");
        QTest::addColumn<QSize>("size");
        QTest::newRow("reports, smallest window") << true << QSize(980, 640);
        // Nothing to read and a wide window: the tiles take another column count as the
        // results appear.
        QTest::newRow("empty home, wide window") << false << QSize(1400, 900);
    }

    void inTheWindow()
    {
        QFETCH(bool, withReports);
        QFETCH(QSize, size);
        TempHome home;
        if (withReports)
            fillReports(home);
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             size));
        model.open(Module::Logs);
        QTRY_VERIFY(!model.logs()->text().isEmpty() && !model.logs()->isLoading());
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "reloadButton")));
        QTRY_VERIFY(!model.logs()->isLoading());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "source:applogs")));
        if (withReports)
            QTRY_VERIFY(model.logs()->text().contains("could not open settings"));
        QTRY_VERIFY(!model.logs()->isLoading());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "analyseButton")));
        QTRY_VERIFY(model.logs()->analyzed());
        harness.settle(100);
        QVERIFY(shownTexts(root).contains("High-priority issues"));
        // Analysing again refills the results that are on screen.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "analyseButton")));
        QTRY_VERIFY(!model.logs()->scanning());
        harness.settle(100);
        QVERIFY(shownTexts(root).contains("Analyse again"));
        QVERIFY(
            !harness.savePng(withReports ? "logs-in-window" : "logs-in-window-empty").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestLogsView)
#include "tst_LogsView.moc"
