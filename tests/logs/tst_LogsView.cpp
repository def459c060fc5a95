#include "AppModel.h"
#include "AppSettings.h"
#include "LogsModel.h"
#include "OverviewModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QPointer>
#include <QScopeGuard>
#include <QQuickItem>
#include <QDir>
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

// Line breaks that fall inside a word although the word would fit on a line of its own.
int wordsCutAtLineEnds(QQuickItem *edit)
{
    const QString text = edit->property("text").toString();
    const auto rectAt = [edit](int position) {
        QRectF rect;
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                  Q_ARG(int, position));
        return rect;
    };
    int cut = 0;
    qsizetype wordStart = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!text.at(i - 1).isLetterOrNumber())
            wordStart = i;
        if (!text.at(i - 1).isLetterOrNumber() || !text.at(i).isLetterOrNumber())
            continue;
        if (rectAt(int(i)).y() > rectAt(int(i - 1)).y()) {
            qsizetype wordEnd = i;
            while (wordEnd < text.size() && text.at(wordEnd).isLetterOrNumber())
                ++wordEnd;
            if (wordEnd - wordStart < 20)
                ++cut;
        }
    }
    return cut;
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
        // The clear says what it did.
        const auto clearStatus = [root] {
            auto line = findVisibleItem(root, "clearStatus");
            return line ? line->property("text").toString() : QString();
        };
        QTRY_COMPARE(clearStatus(), QString("Moved 1 report to the Trash."));

        // A reports folder that is a link is neither read nor cleared, and the screen says so.
        const QString reports = home.file("Library/Logs/DiagnosticReports");
        QVERIFY(QDir().rename(reports, home.file("Documents")));
        QVERIFY(QFile::link(home.file("Documents"), reports));
        home.write("Documents/taxes-2026-12-01-101010.ips", "mine\n");
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "clearButton")));
        QTRY_VERIFY(findVisibleItem(root, "confirmClear"));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "confirmClear")));
        const QString refused = "“~/Library/Logs/DiagnosticReports” is a link to “~/Documents”, "
                                "not a real folder";
        QTRY_COMPARE(clearStatus(), refused + ", so nothing in it was moved to the Trash.");
        QTRY_COMPARE(vm.text(), refused + ", so it is not read.\n");
        QVERIFY(QFile::exists(home.file("Documents/taxes-2026-12-01-101010.ips")));
        harness.settle();
        QVERIFY(!harness.savePng("logs-clear-refused-link").isEmpty());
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
        const QPointer<QQuickItem> firstTile(findItem(root, "tile1"));
        QVERIFY(firstTile);
        vm.setFindings({});
        vm.setStats({stat("install", "Install history", 0, 0)});
        harness.settle(100);
        QCOMPARE(findItem(root, "tile1"), firstTile.data());
        QCOMPARE(findItem(findItem(root, "tile1"), "value")->property("text"), QVariant("0"));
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
        if (!withReports) {
            // No log could be read: nothing was checked, and no verdict says otherwise, here or
            // on the dashboard, which doesn't count the line among the checked.
            const QStringList texts = shownTexts(root);
            QVERIFY(texts.contains("Not checked"));
            QVERIFY(texts.contains(model.logs()->notCheckedText()));
            QVERIFY(!texts.contains("All clear"));
            QVERIFY(!texts.contains("Nothing stands out"));
            QVERIFY(clickItem(harness.window(), findVisibleItem(root, "row-dashboard")));
            QTRY_VERIFY(findVisibleItem(root, "heroButton"));
            QVERIFY(clickItem(harness.window(), findVisibleItem(root, "heroButton")));
            QTRY_VERIFY_WITH_TIMEOUT(model.overview()->hasScanned(), kTryLimitMs);
            QTRY_VERIFY(findVisibleItem(root, "scannedSections"));
            harness.settle(200);
            const QStringList dashboard = shownTexts(root);
            QVERIFY2(dashboard.contains("Not checked: no log could be read on this system"),
                     qPrintable(dashboard.join(" | ")));
            QVERIFY(!dashboard.contains("No issues found in your system logs"));
            const QList<OverviewCheckup> &checkups = model.overview()->checkups();
            const auto logs = std::find_if(checkups.cbegin(), checkups.cend(),
                                           [](const OverviewCheckup &c) { return c.id == "logs"; });
            QVERIFY(logs != checkups.cend());
            QCOMPARE(logs->status, Overview::Status::Unchecked);
            QVERIFY(!harness.savePng("dashboard-logs-not-checked").isEmpty());
        }
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // In the smallest window at the largest text: the source's name gives way to the busy
    // spinner and the buttons instead of being drawn under them, and the log wraps between
    // words.
    void sourceHeaderAndTextAtTheLargestScale()
    {
        TempHome home;
        fillReports(home);
        home.write(
            "Library/Logs/app.log",
            QByteArray("started the background service with its default settings\n").repeated(3) +
                "error: could not open the settings file because it is missing\n");
        AppSettings::instance()->setTextScale(4);
        const auto standard = qScopeGuard([] { AppSettings::instance()->setTextScale(0); });
        AppModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        model.open(Module::Logs);
        QTRY_VERIFY(!model.logs()->text().isEmpty() && !model.logs()->isLoading());
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        QTRY_VERIFY(findVisibleItem(root, "source:crashes"));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "source:crashes")));
        QTRY_VERIFY(!model.logs()->isLoading() && findVisibleItem(root, "clearButton"));
        harness.settle();
        QVERIFY(!harness.savePng("logs-source-header-huge-text").isEmpty());
        auto name = findVisibleItem(root, "sourceName");
        QVERIFY(name);
        const qreal nameRight = name->mapRectToScene(name->boundingRect()).right();
        for (const char *control : {"loading", "reloadButton", "clearButton"}) {
            auto item = findVisibleItem(root, control);
            if (!item)
                continue;
            const QRectF box = item->mapRectToScene(item->boundingRect());
            QVERIFY2(box.left() >= nameRight,
                     qPrintable(QStringLiteral("%1 starts at %2, the name ends at %3")
                                    .arg(QLatin1String(control))
                                    .arg(box.left())
                                    .arg(nameRight)));
            QVERIFY2(item->width() >= item->implicitWidth(), control);
        }

        // Below the fold at this size; picked as its row would.
        model.logs()->selectId(QStringLiteral("applogs"));
        QTRY_VERIFY(model.logs()->text().contains("could not open"));
        QTRY_VERIFY(!model.logs()->isLoading());
        harness.settle();
        auto text = findVisibleItem(root, "logText");
        QVERIFY(text);
        QCOMPARE(wordsCutAtLineEnds(text), 0);
        QVERIFY(!harness.savePng("logs-text-huge-text").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestLogsView)
#include "tst_LogsView.moc"
