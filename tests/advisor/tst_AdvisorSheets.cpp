#include "AdvisorModel.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "FakeModelServer.h"
#include "ScanItem.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "StallWatchdog.h"
#include "TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <QtTest>

using ScreenQuery::findItem;
using ScreenQuery::isShown;
using namespace FakeModels;

namespace {

QVariantList findings(int count)
{
    QVariantList items;
    for (int i = 0; i < count; ++i) {
        ScanItem item;
        item.id = item.title = QString("cache%1").arg(i);
        item.group = "Caches";
        item.bytes = 1000 * (i + 1);
        items << QVariant::fromValue(item);
    }
    return items;
}

QString textOf(QQuickItem *root, const char *name)
{
    auto item = findItem(root, name);
    return item ? item->property("text").toString() : QString();
}

bool enabled(QQuickItem *root, const char *name)
{
    auto item = findItem(root, name);
    return item && item->isEnabled();
}

// The longest time the event loop went without running a 5 ms timer: how long the GUI
// thread was kept from everything else.
class StallMeter
{
public:
    StallMeter()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    [[nodiscard]] qint64 longest() const { return m_longest; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

bool shown(QQuickItem *root, const char *name)
{
    auto item = findItem(root, name);
    return item && isShown(item) && item->isVisible();
}

} // namespace

class TestAdvisorSheets : public QObject
{
    Q_OBJECT

private slots:
    void advisorSheetStates()
    {
        TempHome home;
        FakeModelServer lm;
        AdvisorModel vm;
        vm.setPorts(lm.port(), closedPort());
        vm.setTimeouts(500, 5000);
        lm.set("GET /v1/models", {404, ""});

        QStringList statuses;
        connect(&vm, &AdvisorModel::statusChanged, this, [&] { statuses << vm.status(); });
        ScreenHarness harness;
        QVERIFY(harness.load("advisor/AdvisorSheet.qml",
                             {{"vm", QVariant::fromValue(&vm)},
                              {"items", findings(120)},
                              {"context", "The user is on the “Deep clean” screen."}}));
        QQuickItem *root = harness.rootItem();
        // Opening on a model that is not ready looks for a server.
        QCOMPARE(statuses.value(0), QString("Looking for a local model server…"));
        QTRY_COMPARE(vm.status(), QString("No local model is loaded. Press “Start local model”."));
        harness.settle();
        QCOMPARE(textOf(root, "statusLine"), vm.status());
        QCOMPARE(findItem(root, "statusDot")->property("color").value<QColor>(), QColor("#ff9f0a"));
        QVERIFY(shown(root, "startButton"));
        QCOMPARE(textOf(root, "analyseButton"), QString("Analyse 120 items"));
        QVERIFY(enabled(root, "analyseButton"));
        QCOMPARE(textOf(root, "emptyDescription"),
                 QString("Start a local model first. Korvane can launch LM Studio for you if "
                         "it's installed."));
        QVERIFY(!shown(root, "modelPicker"));
        QVERIFY(!harness.savePng("advisor-sheet-no-server").isEmpty());

        // A server with two models: picker shown, choosing the second sets the model.
        lm.set("GET /v1/models", {200, lmList({"qwen2.5-7b-instruct", "mistral-7b"})});
        const QFuture<void> detected = vm.detect();
        QTRY_VERIFY(detected.isFinished());
        QVERIFY(vm.serverReady());
        harness.settle();
        QCOMPARE(findItem(root, "statusDot")->property("color").value<QColor>(), QColor("#30d158"));
        QVERIFY(!shown(root, "startButton"));
        QVERIFY(shown(root, "modelPicker"));
        QCOMPARE(textOf(root, "emptyDescription"),
                 QString("Press Analyse to get recommendations for the 120 items found."));
        QVERIFY(!harness.savePng("advisor-sheet-ready").isEmpty());
        QMetaObject::invokeMethod(findItem(root, "modelPicker"), "activated", Q_ARG(int, 1));
        QCOMPARE(vm.model(), QString("mistral-7b"));

        // Thinking: "…" in the answer card, progress shown, Analyse disabled.
        lm.set("POST /v1/chat/completions", {200, {}, FakeModelServer::Mode::Silent, {}});
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "analyseButton")));
        QTRY_VERIFY(vm.isThinking());
        harness.settle();
        QVERIFY(shown(root, "answerCard"));
        QVERIFY(!shown(root, "emptyState"));
        QCOMPARE(textOf(root, "answerText"), QString("…"));
        QVERIFY(shown(root, "progress"));
        QVERIFY(!enabled(root, "analyseButton"));
        QVERIFY(!harness.savePng("advisor-sheet-thinking").isEmpty());
        vm.cancel();
        QTRY_VERIFY(!vm.isThinking());
        harness.settle();
        // Failed before any text: the empty state is back, the status says why.
        QVERIFY(shown(root, "emptyState"));
        QCOMPARE(textOf(root, "statusLine"), QString("Analysis failed: cancelled"));
        QVERIFY(!harness.savePng("advisor-sheet-failed").isEmpty());

        // Answered: Markdown shown as it came.
        const QString markdown = "## Summary\n**Safe:** the caches.\n- keep `Mail`";
        lm.set("POST /v1/chat/completions",
               {200,
                {},
                FakeModelServer::Mode::Stream,
                FakeModelServer::lines({ssePiece(markdown), "data: [DONE]"})});
        QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "analyseButton")));
        QTRY_COMPARE(vm.output(), markdown);
        QTRY_VERIFY(!vm.isThinking());
        harness.settle();
        QCOMPARE(textOf(root, "answerText"), markdown);
        QCOMPARE(vm.status(), QString("Analysis complete · mistral-7b"));
        const QJsonObject body = QJsonDocument::fromJson(lm.requests.last().body).object();
        QCOMPARE(body.value("model").toString(), QString("mistral-7b"));
        QVERIFY(!harness.savePng("advisor-sheet-answered").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void advisorSheetWithoutFindings()
    {
        TempHome home;
        FakeModelServer lm;
        lm.set("GET /v1/models", {200, lmList({"only-model"})});
        AdvisorModel vm;
        vm.setPorts(lm.port(), closedPort());
        const QFuture<void> detected = vm.detect();
        QTRY_VERIFY(detected.isFinished());
        QVERIFY(vm.serverReady());
        const int listings = int(lm.requests.size());

        ScreenHarness harness;
        QVERIFY(harness.load("advisor/AdvisorSheet.qml", {{"vm", QVariant::fromValue(&vm)}}));
        harness.settle();
        QQuickItem *root = harness.rootItem();
        // Opened on a ready model: no detection.
        QCOMPARE(lm.requests.size(), listings);
        QCOMPARE(vm.status(), QString("LM Studio ready · only-model"));
        QCOMPARE(textOf(root, "analyseButton"), QString("Analyse 0 items"));
        QVERIFY(!enabled(root, "analyseButton"));
        QVERIFY(!shown(root, "modelPicker"));
        QCOMPARE(textOf(root, "emptyDescription"),
                 QString("Press Analyse to get recommendations for the 0 items found."));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void analysisSheetAsksForTheTextAtEachPress()
    {
        TempHome home;
        FakeModelServer lm;
        lm.set("GET /v1/models", {200, lmList({"qwen-7b"})});
        lm.set("POST /v1/chat/completions",
               {200,
                {},
                FakeModelServer::Mode::Stream,
                FakeModelServer::lines({ssePiece("Nothing alarming."), "data: [DONE]"})});
        AdvisorModel vm;
        vm.setPorts(lm.port(), closedPort());

        ScreenHarness harness;
        QVERIFY(harness.load("advisor/AnalysisSheet.qml", {{"vm", QVariant::fromValue(&vm)},
                                                           {"title", "Log & security analysis"},
                                                           {"system", "You are a log analyst."}}));
        QQuickItem *root = harness.rootItem();
        const QJSValue user = harness.engine()->evaluate(
            "(function () { var n = 0; return function () { n++; return 'log text ' + n } })()");
        root->setProperty("user", QVariant::fromValue(user));
        QTRY_VERIFY(vm.serverReady());
        harness.settle();
        QCOMPARE(textOf(root, "emptyDescription"), QString("Press Analyse."));
        QVERIFY(!harness.savePng("analysis-sheet-ready").isEmpty());

        for (int press = 1; press <= 2; ++press) {
            QVERIFY(ScreenQuery::clickItem(harness.window(), findItem(root, "analyseButton")));
            QTRY_VERIFY(!vm.isThinking() && !vm.output().isEmpty());
            const QJsonArray messages = QJsonDocument::fromJson(lm.requests.last().body)
                                            .object()
                                            .value("messages")
                                            .toArray();
            QCOMPARE(messages.at(0).toObject().value("content").toString(),
                     QString("You are a log analyst."));
            QCOMPARE(messages.at(1).toObject().value("content").toString(),
                     "log text " + QString::number(press));
        }
        harness.settle();
        QCOMPARE(textOf(root, "answerText"), QString("Nothing alarming."));
        QVERIFY(!harness.savePng("analysis-sheet-answered").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void largestTextScaleFits()
    {
        TempHome home;
        AppSettings::instance()->setTextScale(4);
        AdvisorModel vm;
        vm.setPorts(closedPort(), closedPort());
        ScreenHarness harness;
        QVERIFY(harness.load("advisor/AdvisorSheet.qml",
                             {{"vm", QVariant::fromValue(&vm)}, {"items", findings(3)}}));
        QTRY_VERIFY(vm.status().startsWith("No local model"));
        harness.settle();
        QQuickItem *root = harness.rootItem();
        // The main action stays inside the sheet.
        auto analyse = findItem(root, "analyseButton");
        const QPointF right = analyse->mapToItem(root, QPointF(analyse->width(), 0));
        QVERIFY(right.x() <= root->width());
        QVERIFY(!harness.savePng("advisor-sheet-huge-text").isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // In the real window: closing the sheet ends its request, and a new one works; a 50 MB
    // answer streams into the sheet while the GUI thread stays free (its longest stall is
    // logged).
    void closingTheSheetCancelsAndLongAnswersStream()
    {
        TempHome home;
        home.write("Library/Caches/com.example.editor/cache.db", QByteArray(6'000'000, 'c'));
        FakeModelServer lm;
        lm.set("GET /v1/models", {200, lmList({"qwen-7b"})});
        lm.set("POST /v1/chat/completions", {200, {}, FakeModelServer::Mode::Silent, {}});
        AppModel model;
        AdvisorModel *vm = model.advisor();
        vm->setPorts(lm.port(), closedPort());
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        model.open(Module::System);
        QTRY_VERIFY(model.system()->hasScanned());
        QVERIFY(model.system()->itemCount() > 0);
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        const auto openSheet = [&] {
            QVERIFY(ScreenQuery::clickItem(harness.window(),
                                           ScreenQuery::findVisibleItem(root, "askAdvisorButton")));
            QTRY_VERIFY(ScreenQuery::findVisibleItem(root, "analyseButton"));
            QTRY_VERIFY(vm->serverReady());
            harness.settle();
        };
        openSheet();
        QVERIFY(ScreenQuery::clickItem(harness.window(),
                                       ScreenQuery::findVisibleItem(root, "analyseButton")));
        QTRY_VERIFY(vm->isThinking());
        QVERIFY(ScreenQuery::clickItem(harness.window(),
                                       ScreenQuery::findVisibleItem(root, "doneButton")));
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(root, "analyseButton"));
        QVERIFY(!vm->isThinking());
        QCOMPARE(vm->status(), QString("Analysis failed: cancelled"));

        // Pieces of a thousand characters in lines of eighty, as text comes.
        const QString piece = (QString(79, 'x') + '\n').repeated(13).left(1000);
        const QByteArray line = ssePiece(piece) + '\n';
        {
            // Making the 50 MB answer is the test's own work.
            const StallWatchdog::Exempt fixture;
            lm.set("POST /v1/chat/completions",
                   {200, line.repeated((qsizetype(50) << 20) / line.size()),
                    FakeModelServer::Mode::Flood});
        }
        openSheet();
        StallMeter stalls;
        QVERIFY(ScreenQuery::clickItem(harness.window(),
                                       ScreenQuery::findVisibleItem(root, "analyseButton")));
        QTRY_VERIFY(vm->isThinking());
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isThinking(), 120000);
        qInfo("50 MB answer into the sheet: longest GUI stall %lld ms", stalls.longest());
        QCOMPARE(vm->output().size(), AdvisorModel::maxAnswerChars);
        QTRY_COMPARE(textOf(root, "answerText").size(), vm->output().size());
        qInfo("... until the sheet shows all of it: longest GUI stall %lld ms", stalls.longest());
        QCOMPARE(textOf(root, "answerText"), vm->output());
        harness.settle();
        QVERIFY(vm->status().startsWith("Analysis failed: the answer was longer than"));
        QVERIFY(!harness.savePng("advisor-sheet-long-answer").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // In the real window: a cleaning list's "Ask local AI" opens the advisor sheet over the
    // root model's advisor, and "Done" closes it.
    void advisorFromACleaningListInTheWindow()
    {
        TempHome home;
        AppModel model;
        model.advisor()->setPorts(closedPort(), closedPort());
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        model.open(Module::System);
        QTRY_VERIFY(model.system()->hasScanned());
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        auto ask = ScreenQuery::findVisibleItem(root, "askAdvisorButton");
        QVERIFY(ask);
        QVERIFY(ScreenQuery::clickItem(harness.window(), ask));
        QTRY_VERIFY(ScreenQuery::findVisibleItem(root, "analyseButton"));
        QTRY_COMPARE(model.advisor()->status(),
                     QString("No local model is loaded. Press “Start local model”."));
        harness.settle();
        QCOMPARE(textOf(root, "statusLine"), model.advisor()->status());
        QVERIFY(textOf(root, "analyseButton").startsWith("Analyse "));
        QVERIFY(!harness.savePng("advisor-sheet-in-window").isEmpty());

        QVERIFY(ScreenQuery::clickItem(harness.window(),
                                       ScreenQuery::findVisibleItem(root, "doneButton")));
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(root, "analyseButton"));
        harness.settle();
        // Opened again, Escape closes it as well.
        QVERIFY(ScreenQuery::clickItem(harness.window(),
                                       ScreenQuery::findVisibleItem(root, "askAdvisorButton")));
        QTRY_VERIFY(ScreenQuery::findVisibleItem(root, "analyseButton"));
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(root, "analyseButton"));
        harness.settle();
        QVERIFY(ScreenQuery::findVisibleItem(root, "askAdvisorButton"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestAdvisorSheets)
#include "tst_AdvisorSheets.moc"
