#include "AdvisorModel.h"
#include "FakeModelServer.h"
#include "Files.h"
#include "StallWatchdog.h"
#include "VisibleText.h"
#include "TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QPromise>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using Mode = FakeModelServer::Mode;
using Reply = FakeModelServer::Reply;
using namespace FakeModels;

namespace {

QByteArray ollamaList(const QStringList &names)
{
    QJsonArray models;
    for (const QString &name : names)
        models.append(QJsonObject{{"name", name}, {"size", 1}});
    return QJsonDocument(QJsonObject{{"models", models}}).toJson(QJsonDocument::Compact);
}

QByteArray ollamaPiece(const QString &text)
{
    return QJsonDocument(
               QJsonObject{{"message", QJsonObject{{"role", "assistant"}, {"content", text}}},
                           {"done", false}})
        .toJson(QJsonDocument::Compact);
}

QList<QByteArray> numberedSse(int count)
{
    QList<QByteArray> lines;
    for (int i = 1; i <= count; ++i)
        lines << ssePiece(QString::number(i) + ' ');
    return lines;
}

QString numbered(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QString::number(i) + ' ';
    return text;
}

ScanItem finding(const QString &title, qint64 bytes, std::optional<QString> path = {},
                 ScanItem::Risk risk = ScanItem::Risk::Safe)
{
    ScanItem item;
    item.id = title;
    item.title = title;
    item.subtitle = "not sent";
    item.group = "Caches";
    item.bytes = bytes;
    item.path = std::move(path);
    item.risk = risk;
    return item;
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

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
}

// Two servers on loopback ports and a model pointed at them.
struct Rig
{
    FakeModelServer lm;
    FakeModelServer ollama;
    AdvisorModel model;
    QStringList published;

    Rig()
    {
        model.setPorts(lm.port(), ollama.port());
        QObject::connect(&model, &AdvisorModel::outputChanged, &model,
                         [this] { published << model.output(); });
    }
    void readyWithLmStudio(const QString &name = "qwen-7b")
    {
        lm.set("GET /v1/models", {200, lmList({name})});
    }
    void answer(const QByteArray &route, const QList<QByteArray> &lines, Mode mode = Mode::Stream)
    {
        FakeModelServer &server = route.contains("v1") ? lm : ollama;
        server.set(route, {200, {}, mode, FakeModelServer::lines(lines)});
    }
    [[nodiscard]] QList<FakeModelServer::Request> posts() const
    {
        QList<FakeModelServer::Request> all;
        for (const auto &r : lm.requests + ollama.requests) {
            if (r.method == "POST")
                all << r;
        }
        return all;
    }
};

} // namespace

class TestAdvisorModel : public QObject
{
    Q_OBJECT

private slots:
    void startsNotConnected()
    {
        AdvisorModel model;
        QCOMPARE(model.status(), QString("Not connected."));
        QCOMPARE(model.backend(), AdvisorModel::Backend::None);
        QVERIFY(!model.serverReady() && !model.isPreparing() && !model.isThinking());
        QVERIFY(model.availableModels().isEmpty());
        QVERIFY(model.model().isEmpty() && model.output().isEmpty());
        QVERIFY(!model.lastError());
        QCOMPARE(model.lmStudioBase().host(), QString("localhost"));
        QCOMPARE(model.lmStudioBase().port(), 1234);
        QCOMPARE(model.ollamaBase().port(), 11434);
    }

    void backendRawValues()
    {
        QCOMPARE(AdvisorModel::toRaw(AdvisorModel::Backend::LmStudio), QString("LM Studio"));
        QCOMPARE(AdvisorModel::fromRaw("Ollama"), AdvisorModel::Backend::Ollama);
        QCOMPARE(AdvisorModel::fromRaw("none"), AdvisorModel::Backend::None);
        QVERIFY(!AdvisorModel::fromRaw("ollama"));
    }

    void detect_data()
    {
        QTest::addColumn<Reply>("lmStudio");
        QTest::addColumn<Reply>("ollama");
        QTest::addColumn<bool>("ollamaRunning");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("status");

        const QString noModel = "No local model is loaded. Press “Start local model”.";
        const Reply ollamaOne{200, ollamaList({"llama3:8b"})};
        QTest::newRow("lm studio lists chat models, embeddings dropped")
            << Reply{200, lmList({"qwen-7b", "nomic-embed-text", "mistral"})} << ollamaOne << true
            << "LM Studio" << QStringList{"qwen-7b", "mistral"} << "LM Studio ready · qwen-7b";
        QTest::newRow("lm studio with only embeddings, ollama down")
            << Reply{200, lmList({"text-embedding-x", "nomic-embed"})} << Reply{} << false << "none"
            << QStringList{} << noModel;
        QTest::newRow("lm studio 500, ollama lists one")
            << Reply{500, "oops"} << ollamaOne << true << "Ollama" << QStringList{"llama3:8b"}
            << "Ollama ready · llama3:8b";
        QTest::newRow("lm studio body not json")
            << Reply{200, "<html>"} << ollamaOne << true << "Ollama" << QStringList{"llama3:8b"}
            << "Ollama ready · llama3:8b";
        QTest::newRow("lm studio json of another shape")
            << Reply{200, R"({"data":{"id":"x"}})"} << ollamaOne << true << "Ollama"
            << QStringList{"llama3:8b"} << "Ollama ready · llama3:8b";
        QTest::newRow("lm studio half-open port times out")
            << Reply{200, {}, Mode::Silent, {}} << ollamaOne << true << "Ollama"
            << QStringList{"llama3:8b"} << "Ollama ready · llama3:8b";
        QTest::newRow("ollama lists nothing") << Reply{404, ""} << Reply{200, ollamaList({})}
                                              << true << "none" << QStringList{} << noModel;
        QTest::newRow("ollama entries without names skipped")
            << Reply{404, ""} << Reply{200, R"({"models":[{"size":1},{"name":"phi3"}]})"} << true
            << "Ollama" << QStringList{"phi3"} << "Ollama ready · phi3";
    }

    void detect()
    {
        QFETCH(Reply, lmStudio);
        QFETCH(Reply, ollama);
        QFETCH(bool, ollamaRunning);
        QFETCH(QString, backend);
        QFETCH(QStringList, models);
        QFETCH(QString, status);

        Rig rig;
        rig.lm.set("GET /v1/models", lmStudio);
        rig.ollama.set("GET /api/tags", ollama);
        if (!ollamaRunning)
            rig.model.setPorts(rig.lm.port(), closedPort());
        // A server that answers has all the time it takes on a loaded machine; one that stays
        // silent is given up on after a few seconds (the other server's answer within them).
        rig.model.setTimeouts(lmStudio.mode == FakeModelServer::Mode::Silent ? 3000 : kTryLimitMs,
                              kTryLimitMs);
        QSignalSpy statuses(&rig.model, &AdvisorModel::statusChanged);

        const QFuture<void> done = rig.model.detect();
        QCOMPARE(rig.model.status(), QString("Looking for a local model server…"));
        QVERIFY(waitFor(done));
        QCOMPARE(rig.model.backendRaw(), backend);
        QCOMPARE(rig.model.serverReady(), !models.isEmpty());
        QCOMPARE(rig.model.availableModels(), models);
        QCOMPARE(rig.model.model(), models.value(0));
        QCOMPARE(rig.model.status(), status);
        QCOMPARE(statuses.count(), 2);
        QVERIFY(rig.published.isEmpty());
        QVERIFY(!rig.model.lastError());
    }

    void detectionKeepsModelsAfterFailureAndResetsPick()
    {
        Rig rig;
        rig.model.setTimeouts(kTryLimitMs, kTryLimitMs);
        rig.lm.set("GET /v1/models", {200, lmList({"a-model", "b-model"})});
        QVERIFY(waitFor(rig.model.detect()));
        QSignalSpy picks(&rig.model, &AdvisorModel::modelChanged);
        rig.model.setModel("b-model");
        rig.model.setModel("b-model");
        QCOMPARE(picks.count(), 1);

        // Detecting again puts the first listed model back.
        QVERIFY(waitFor(rig.model.detect()));
        QCOMPARE(rig.model.model(), QString("a-model"));

        // A failed detection: not ready, but the earlier list stays.
        rig.lm.set("GET /v1/models", {500, ""});
        QVERIFY(waitFor(rig.model.detect()));
        QVERIFY(!rig.model.serverReady());
        QCOMPARE(rig.model.backend(), AdvisorModel::Backend::None);
        QCOMPARE(rig.model.model(), QString("a-model"));
        QCOMPARE(rig.model.availableModels(), (QStringList{"a-model", "b-model"}));
    }

    void overlappingDetectionsShareOneRun()
    {
        Rig rig;
        rig.readyWithLmStudio();
        const QFuture<void> first = rig.model.detect();
        const QFuture<void> second = rig.model.detect();
        QVERIFY(waitFor(first));
        QVERIFY(second.isFinished());
        QCOMPARE(rig.lm.requests.size(), 1);
        QVERIFY(rig.model.serverReady());
    }

    void parseModelLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key"); // null: none

        QTest::newRow("model row") << "  qwen2.5-7b-instruct   7B   Qwen2   4.68 GB  "
                                   << "qwen2.5-7b-instruct";
        QTest::newRow("tabs trimmed") << "\tphi-3-mini\tx"
                                      << "phi-3-mini\tx";
        QTest::newRow("summary") << "You have 3 models, taking up 9 GB of disk space." << QString();
        QTest::newRow("header") << "LLM                 PARAMS    ARCH" << QString();
        QTest::newRow("params header") << "PARAMS ARCH SIZE" << QString();
        QTest::newRow("embedding section") << "EMBEDDING MODELS" << QString();
        QTest::newRow("embedding row") << "text-embedding-nomic  137M" << QString();
        QTest::newRow("blank") << "   \t " << QString();
        QTest::newRow("lowercase llm is a model") << "llm-7b 7B"
                                                  << "llm-7b";
    }

    void parseModelLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, key);
        const auto parsed = AdvisorModel::parseModelLine(line);
        QCOMPARE(parsed.has_value(), !key.isNull());
        if (parsed)
            QCOMPARE(*parsed, key);
    }

    void startLocalModelLoadsFirstListedModel()
    {
        TempHome home;
        const QString calls = home.file("lms-calls.txt");
        const QString tool =
            home.write(".lmstudio/bin/lms",
                       "#!/bin/sh\necho \"$@\" >> '" + calls.toUtf8() +
                           "'\nif [ \"$1\" = ls ]; then\n"
                           "printf 'You have 3 models, taking up 12 GB of disk space.\\n\\n'\n"
                           "printf 'LLM                      PARAMS    ARCH     SIZE\\n'\n"
                           "printf 'qwen2.5-7b-instruct      7B        qwen2    4.68 GB\\n'\n"
                           "printf 'mistral-7b               7B        llama    4.1 GB\\n\\n'\n"
                           "printf 'EMBEDDING                PARAMS\\n'\n"
                           "printf 'text-embedding-nomic     137M\\n'\nfi\n");
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        Rig rig;
        rig.readyWithLmStudio("qwen2.5-7b-instruct");
        QStringList statuses;
        QList<bool> preparing;
        connect(&rig.model, &AdvisorModel::statusChanged, this,
                [&] { statuses << rig.model.status(); });
        connect(&rig.model, &AdvisorModel::isPreparingChanged, this,
                [&] { preparing << rig.model.isPreparing(); });

        QVERIFY(waitFor(rig.model.startLocalModel()));
        QCOMPARE(preparing, (QList<bool>{true, false}));
        QCOMPARE(statuses.value(0), QString("Starting the local model server…"));
        QCOMPARE(statuses.value(1), QString("Loading qwen2.5-7b-instruct into memory…"));
        QCOMPARE(rig.model.status(), QString("LM Studio ready · qwen2.5-7b-instruct"));
        QFile log(calls);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()),
                 QString("server start\nls\nload qwen2.5-7b-instruct --yes\n"));

        // Nothing usable listed: no load, and a detection follows.
        log.close();
        QFile::remove(calls);
        home.write(".lmstudio/bin/lms", "#!/bin/sh\necho \"$@\" >> '" + calls.toUtf8() +
                                            "'\n[ \"$1\" = ls ] && echo 'You have 0 models'\n"
                                            "exit 0\n");
        rig.lm.set("GET /v1/models", {200, lmList({})});
        rig.model.setTimeouts(kTryLimitMs, kTryLimitMs);
        preparing.clear();
        QVERIFY(waitFor(rig.model.startLocalModel()));
        QCOMPARE(preparing, (QList<bool>{true, false}));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()), QString("server start\nls\n"));
        QCOMPARE(rig.model.status(),
                 QString("No local model is loaded. Press “Start local model”."));
    }

    void startLocalModelWithNothingInstalled()
    {
        TempHome home;
        AdvisorModel model;
        model.setOllamaProgram(home.file("no-ollama"));
        QSignalSpy preparing(&model, &AdvisorModel::isPreparingChanged);
        QVERIFY(waitFor(model.startLocalModel()));
        QCOMPARE(model.status(), QString("Install LM Studio (lmstudio.ai) or Ollama (ollama.com), "
                                         "then load a model."));
        QCOMPARE(preparing.count(), 0);
        QVERIFY(!model.serverReady());
    }

    void startLocalModelWithOnlyOllamaDetects()
    {
        TempHome home;
        Rig rig;
        rig.model.setOllamaProgram(home.write("bin/ollama", "#!/bin/sh\n"));
        rig.ollama.set("GET /api/tags", {200, ollamaList({"llama3"})});
        rig.model.setTimeouts(kTryLimitMs, kTryLimitMs);
        QVERIFY(waitFor(rig.model.startLocalModel()));
        QCOMPARE(rig.model.status(), QString("Ollama ready · llama3"));
        QVERIFY(!rig.model.isPreparing());
    }

    void requestBodies()
    {
        const QJsonObject lm =
            QJsonDocument::fromJson(AdvisorModel::lmStudioBody("m1", "sys", "usr")).object();
        QCOMPARE(lm.value("model").toString(), QString("m1"));
        QCOMPARE(lm.value("temperature").toDouble(), 0.2);
        QCOMPARE(lm.value("max_tokens").toInt(), 900);
        QCOMPARE(lm.value("stream").toBool(), true);
        const QJsonArray expected{QJsonObject{{"role", "system"}, {"content", "sys"}},
                                  QJsonObject{{"role", "user"}, {"content", "usr"}}};
        QCOMPARE(lm.value("messages").toArray(), expected);
        QCOMPARE(lm.size(), 5);

        const QJsonObject ol =
            QJsonDocument::fromJson(AdvisorModel::ollamaBody("m2", "sys", "usr")).object();
        QCOMPARE(ol.value("model").toString(), QString("m2"));
        QCOMPARE(ol.value("messages").toArray(), expected);
        QCOMPARE(ol.value("stream").toBool(), true);
        QCOMPARE(ol.size(), 3);
    }

    void lmStudioStreamPublishesInBatches_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QStringList>("published");
        QTest::newRow("25 pieces") << 25 << QStringList{numbered(12), numbered(24), numbered(25)};
        QTest::newRow("5 pieces") << 5 << QStringList{numbered(5)};
        QTest::newRow("nothing") << 0 << QStringList{};
    }

    void lmStudioStreamPublishesInBatches()
    {
        QFETCH(int, pieces);
        QFETCH(QStringList, published);
        Rig rig;
        rig.readyWithLmStudio("qwen-7b");
        QVERIFY(waitFor(rig.model.detect()));
        rig.answer("POST /v1/chat/completions", numberedSse(pieces) << "data: [DONE]");

        QVERIFY(waitFor(rig.model.analyse("system text", "user text")));
        QCOMPARE(rig.published, published);
        QCOMPARE(rig.model.status(), QString("Analysis complete · qwen-7b"));
        QVERIFY(!rig.model.isThinking());
        QVERIFY(!rig.model.lastError());

        const auto posts = rig.posts();
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().contentType, QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(posts.first().body).object();
        QCOMPARE(body.value("model").toString(), QString("qwen-7b"));
        QCOMPARE(body.value("messages").toArray().at(1).toObject().value("content").toString(),
                 QString("user text"));
    }

    void lmStudioSkipsLinesWithoutPieces()
    {
        Rig rig;
        rig.readyWithLmStudio();
        QVERIFY(waitFor(rig.model.detect()));
        rig.answer("POST /v1/chat/completions",
                   {": keep-alive comment", "event: message", ssePiece("Hello"),
                    R"(data: {"choices":[]})", "data:[DONE]", "data: not json", "",
                    R"(data: {"choices":[{"delta":{"role":"assistant"}}]})",
                    R"(data: {"choices":[{"delta":{"content":7}}]})", ssePiece(", world"),
                    ssePiece(""), "data: [DONE]", ssePiece(" after the end")});
        QVERIFY(waitFor(rig.model.analyse("s", "u")));
        QCOMPARE(rig.model.output(), QString("Hello, world"));
        QCOMPARE(rig.model.status(), QString("Analysis complete · qwen-7b"));
    }

    void lmStudioStreamEndingWithoutDoneKeepsAll()
    {
        Rig rig;
        rig.readyWithLmStudio();
        QVERIFY(waitFor(rig.model.detect()));
        // The last line has no line feed either.
        rig.lm.set("POST /v1/chat/completions",
                   {200, {}, Mode::Stream, {ssePiece("one ") + "\r\n", ssePiece("two")}});
        QVERIFY(waitFor(rig.model.analyse("s", "u")));
        QCOMPARE(rig.model.output(), QString("one two"));
    }

    void ollamaStreamSkipsErrorsAndEndsAtClose()
    {
        Rig rig;
        rig.ollama.set("GET /api/tags", {200, ollamaList({"llama3"})});
        rig.model.setPorts(closedPort(), rig.ollama.port());
        QVERIFY(waitFor(rig.model.detect()));
        QCOMPARE(rig.model.backend(), AdvisorModel::Backend::Ollama);
        rig.answer("POST /api/chat",
                   {ollamaPiece("Logs "), R"({"error":"model is busy"})", "not json",
                    R"({"message":{"role":"assistant"}})", ollamaPiece("look fine."),
                    R"({"message":{"content":""},"done":true})", ollamaPiece(" Still read.")});
        QVERIFY(waitFor(rig.model.analyse("s", "u")));
        QCOMPARE(rig.model.output(), QString("Logs look fine. Still read."));
        QCOMPARE(rig.model.status(), QString("Analysis complete · llama3"));
        const QJsonObject body = QJsonDocument::fromJson(rig.posts().first().body).object();
        QVERIFY(!body.contains("temperature"));
    }

    void refusedAnswerFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }

    void refusedAnswerFails()
    {
        QFETCH(int, status);
        Rig rig;
        rig.readyWithLmStudio();
        QVERIFY(waitFor(rig.model.detect()));
        rig.lm.set("POST /v1/chat/completions",
                   {status, {}, Mode::Stream, FakeModelServer::lines({ssePiece("never shown")})});
        QVERIFY(waitFor(rig.model.analyse("s", "u")));
        QCOMPARE(rig.model.status(), QString("Analysis failed: server returned an error"));
        QCOMPARE(rig.model.lastError(), std::optional<QString>("server returned an error"));
        QVERIFY(rig.model.output().isEmpty());
        QVERIFY(!rig.model.isThinking());
        QVERIFY(rig.model.serverReady());
    }

    void connectionDroppedMidStreamKeepsPublishedPart()
    {
        Rig rig;
        rig.ollama.set("GET /api/tags", {200, ollamaList({"llama3"})});
        rig.model.setPorts(closedPort(), rig.ollama.port());
        QVERIFY(waitFor(rig.model.detect()));
        QList<QByteArray> lines;
        for (int i = 1; i <= 13; ++i)
            lines << ollamaPiece(QString::number(i) + ' ');
        rig.answer("POST /api/chat", lines, Mode::ChunkedCut);
        QVERIFY(waitFor(rig.model.analyse("s", "u")));
        QCOMPARE(rig.model.output(), numbered(12));
        QVERIFY(rig.model.status().startsWith("Analysis failed: "));
        QVERIFY(rig.model.lastError().has_value());
        QVERIFY(!rig.model.isThinking());
    }

    void silentServerTimesOutAndCancelWorks()
    {
        Rig rig;
        rig.readyWithLmStudio();
        QVERIFY(waitFor(rig.model.detect()));
        rig.lm.set("POST /v1/chat/completions", {200, {}, Mode::Silent, {}});
        rig.model.setTimeouts(300, 300);
        QVERIFY(waitFor(rig.model.analyse("s", "u")));
        QCOMPARE(rig.model.status(),
                 QString("Analysis failed: the local model server did not answer in time"));

        // A request while one runs is refused; cancel ends the running one.
        rig.model.setTimeouts(300, 60000);
        const QFuture<void> running = rig.model.analyse("s", "first");
        QVERIFY(rig.model.isThinking());
        const QFuture<void> second = rig.model.analyse("s", "second");
        QVERIFY(second.isFinished());
        QTRY_COMPARE(rig.posts().size(), 2);
        rig.model.cancel();
        QVERIFY(waitFor(running));
        QCOMPARE(rig.model.status(), QString("Analysis failed: cancelled"));
        QCOMPARE(rig.posts().size(), 2);
        QVERIFY(!rig.model.isThinking());
    }

    // A request stuck at any step (here: its text never comes) ends at once when cancelled,
    // and the next request works.
    void cancelAtAnyStepThenANewRequestWorks()
    {
        Rig rig;
        rig.readyWithLmStudio("qwen-7b");
        QVERIFY(waitFor(rig.model.detect()));
        auto never = std::make_shared<QPromise<QString>>();
        never->start();
        const QFuture<void> stuck = rig.model.analyse("s", [never] { return never->future(); });
        QVERIFY(rig.model.isThinking());
        // Refused while it runs.
        QVERIFY(rig.model.analyse("s", "refused").isFinished());
        rig.model.cancel();
        QVERIFY(!rig.model.isThinking());
        QCOMPARE(rig.model.status(), QString("Analysis failed: cancelled"));
        QVERIFY(waitFor(stuck));
        QVERIFY(rig.posts().isEmpty());

        rig.answer("POST /v1/chat/completions", {ssePiece("Fine."), "data: [DONE]"});
        QVERIFY(waitFor(rig.model.analyse("s", "again")));
        QCOMPARE(rig.model.output(), QString("Fine."));
        QCOMPARE(rig.model.status(), QString("Analysis complete · qwen-7b"));
        // The text that finally comes for the cancelled request sends nothing.
        never->addResult(QStringLiteral("late"));
        never->finish();
        QTest::qWait(50);
        QCOMPARE(rig.posts().size(), 1);
        QCOMPARE(rig.model.output(), QString("Fine."));
    }

    // Analyse shows again when the answer ends; a press at that moment starts the next
    // request at once, before the earlier one's follow-ups have run.
    void pressAsTheAnswerEndsStartsTheNext()
    {
        Rig rig;
        rig.readyWithLmStudio("qwen-7b");
        QVERIFY(waitFor(rig.model.detect()));
        rig.answer("POST /v1/chat/completions", {ssePiece("Fine."), "data: [DONE]"});
        QFuture<void> second;
        bool startedAgain = false;
        const auto connection =
            connect(&rig.model, &AdvisorModel::isThinkingChanged, &rig.model, [&] {
                if (rig.model.isThinking() || second.isValid())
                    return;
                second = rig.model.analyse("s", "two");
                startedAgain = rig.model.isThinking();
            });
        QVERIFY(waitFor(rig.model.analyse("s", "one")));
        QVERIFY(waitFor(second));
        disconnect(connection);
        QVERIFY(startedAgain);
        QCOMPARE(rig.posts().size(), 2);
        QVERIFY(rig.posts().last().body.contains("two"));
        QCOMPARE(rig.model.output(), QString("Fine."));
    }

    // 50 MB streamed by a server that does not stop: the answer is kept up to its bound,
    // appended piece by piece, and the request ends there. The GUI thread's longest stall
    // is logged.
    void longStreamIsBounded_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QString>("error");
        QTest::newRow("long pieces: the answer's bound")
            << QString(1000, 'x')
            << QString("the answer was longer than %1 characters and was cut there")
                   .arg(AdvisorModel::maxAnswerChars);
        QTest::newRow("empty pieces: the reply's bound")
            << QString()
            << "the server sent more than " + formatBytes(AdvisorModel::maxReplyBytes) +
                   " and was stopped there";
    }

    void longStreamIsBounded()
    {
        QFETCH(QString, piece);
        QFETCH(QString, error);
        Rig rig;
        rig.readyWithLmStudio("qwen-7b");
        QVERIFY(waitFor(rig.model.detect()));
        const QByteArray line = ssePiece(piece) + '\n';
        rig.lm.set("POST /v1/chat/completions",
                   {200, line.repeated((qsizetype(50) << 20) / line.size()), Mode::Flood});
        QString appended;
        connect(&rig.model, &AdvisorModel::outputAppended, this,
                [&](const QString &text) { appended += text; });

        StallMeter stalls;
        const QFuture<void> request = rig.model.analyse("s", "u");
        QVERIFY(QTest::qWaitFor([&] { return request.isFinished(); }, 120000));
        qInfo("50 MB stream (%s): longest GUI stall %lld ms", QTest::currentDataTag(),
              stalls.longest());
        QCOMPARE(rig.model.status(), "Analysis failed: " + error);
        QCOMPARE(rig.model.output(), appended);
        QCOMPARE(rig.model.output().size(), piece.isEmpty() ? 0 : AdvisorModel::maxAnswerChars);
        QVERIFY(!rig.model.isThinking());
    }

    // What a server lists is read up to a bound and parsed by a worker, under the stall
    // watchdog: a list past the bound is refused, a long one keeps its first models, and a
    // name of a megabyte with direction controls and line breaks is carried whole to the
    // server while the status and the picker show it cut and marked.
    void modelListsAreBoundedAndShownCut_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("models");
        const QByteArray entry = R"({"name":"model-0000000","size":1},)";
        const auto listOf = [&entry](qsizetype count) {
            return QByteArray(R"({"models":[)") + entry.repeated(count) +
                   R"({"name":"last","size":1}]})";
        };
        QTest::newRow("20 MB list") << listOf((qsizetype(20) << 20) / entry.size()) << false << 0;
        QTest::newRow("3 MB of short names")
            << listOf((qsizetype(3) << 20) / entry.size()) << true << int(AdvisorModel::maxModels);
        const QString huge = QStringLiteral("evil\u202Eflip\nline\u2066 ").repeated((1 << 20) / 16);
        QTest::newRow("a name of a megabyte") << ollamaList({huge}) << true << 1;
    }
    void modelListsAreBoundedAndShownCut()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, ready);
        QFETCH(int, models);
        Rig rig;
        rig.ollama.set("GET /api/tags", {200, list});
        rig.model.setPorts(closedPort(), rig.ollama.port());
        {
            const StallWatchdog::Watch watch;
            const QFuture<void> detection = rig.model.detect();
            QVERIFY(QTest::qWaitFor([&] { return detection.isFinished(); }, 60000));
        }
        QCOMPARE(rig.model.serverReady(), ready);
        QCOMPARE(rig.model.availableModels().size(), models);
        QCOMPARE(rig.model.shownAvailableModels().size(), models);
        QStringList shownTexts = rig.model.shownAvailableModels();
        shownTexts << rig.model.status();
        for (const QString &shown : std::as_const(shownTexts)) {
            QVERIFY2(shown.size() < 4 * kShownInSentence, qPrintable(shown.left(200)));
            QVERIFY(!shown.contains(u'\n') && !shown.contains(QChar(0x202E)));
        }
        if (!ready)
            return;
        QCOMPARE(rig.model.modelIndex(), 0);
        // The request names the model exactly as the server listed it.
        rig.answer("POST /api/chat", {ollamaPiece("ok"), R"({"done":true})"});
        QVERIFY(waitFor(rig.model.analyse("s", "u")));
        const QJsonObject body = QJsonDocument::fromJson(rig.posts().first().body).object();
        QCOMPARE(body.value("model").toString(), rig.model.availableModels().first());
    }

    // The lines of a streamed answer are parsed apart from the GUI thread, each within a bound:
    // a line longer than any piece is passed over unread.
    void streamLinesParsedWithABound_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<bool>("done");
        QTest::newRow("pieces and the end")
            << ssePiece("a") + "\r\n" + ssePiece("b") + "\ndata: [DONE]\n" + ssePiece("after")
            << QStringList{"a", "b"} << true;
        QTest::newRow("a line past the bound")
            << ssePiece(QString(AdvisorModel::maxLineBytes, u'x')) + '\n' + ssePiece("kept")
            << QStringList{"kept"} << false;
        QTest::newRow("nothing but blank lines")
            << QByteArray("\n\n\r\n") << QStringList{} << false;
    }
    void streamLinesParsedWithABound()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QStringList, pieces);
        QFETCH(bool, done);
        const AdvisorModel::StreamBatch batch = AdvisorModel::parseStreamLines(lines, true);
        QCOMPARE(batch.pieces, pieces);
        QCOMPARE(batch.done, done);
    }

    // The answer as the sheet shows it: a line cut at its bound however the pieces split it,
    // direction controls marked; the answer itself stays whole.
    void shownAnswerIsCutAndMarked()
    {
        Rig rig;
        rig.readyWithLmStudio("qwen-7b");
        QVERIFY(waitFor(rig.model.detect()));
        const QString line = QString(AdvisorModel::shownLineCodePoints + 500, u'y');
        QList<QByteArray> stream;
        for (qsizetype at = 0; at < line.size(); at += 300)
            stream << ssePiece(line.mid(at, 300));
        stream << ssePiece("\nnext \u202Eline") << "data: [DONE]";
        rig.answer("POST /v1/chat/completions", stream);
        QString shownPieces;
        connect(&rig.model, &AdvisorModel::shownOutputAppended, this,
                [&](const QString &text) { shownPieces += text; });
        QVERIFY(waitFor(rig.model.analyse("s", "u")));
        QCOMPARE(rig.model.output(), line + "\nnext \u202Eline");
        const QString shown =
            QString(AdvisorModel::shownLineCodePoints, u'y') + u'\u2026' + "\nnext [U+202E]line";
        QCOMPARE(rig.model.shownOutput(), shown);
        QCOMPARE(shownPieces, shown);
    }

    void itemLinesAndOrder()
    {
        QCOMPARE(AdvisorModel::itemLine(finding("Xcode", 2'500'000, "/Users/x/DerivedData")),
                 "- Xcode | Caches | " + formatBytes(2'500'000) +
                     " | guess: safe | /Users/x/DerivedData");
        QCOMPARE(AdvisorModel::itemLine(finding("Mail", 10, {}, ScanItem::Risk::Caution)),
                 "- Mail | Caches | " + formatBytes(10) + " | guess: review | no path");

        const QList<ScanItem> items{finding("small", 1), finding("tie-a", 50), finding("big", 90),
                                    finding("tie-b", 50)};
        QCOMPARE(AdvisorModel::itemsText(items, 3).split('\n').size(), 3);
        QStringList titles;
        for (const QString &line : AdvisorModel::itemsText(items, 40).split('\n'))
            titles << line.section(" | ", 0, 0);
        QCOMPARE(titles, (QStringList{"- big", "- tie-a", "- tie-b", "- small"}));
        QVERIFY(AdvisorModel::itemsText({}, 40).isEmpty());
        QCOMPARE(AdvisorModel::cleanupAdvisorPrompt.toUtf8().size(), 659);
        QCOMPARE(AdvisorModel::cleanupAdvisorPrompt.count('\n'), 3);
    }

    void adviseSendsTheLargestFortyFindings()
    {
        Rig rig;
        rig.readyWithLmStudio("qwen-7b");
        QVERIFY(waitFor(rig.model.detect()));
        rig.answer("POST /v1/chat/completions", {ssePiece("Advice."), "data: [DONE]"});
        QList<ScanItem> items;
        for (int i = 1; i <= 55; ++i)
            items << finding(QString("item%1").arg(i), i * 1000, "/tmp/item" + QString::number(i));
        QStringList statuses;
        connect(&rig.model, &AdvisorModel::statusChanged, this,
                [&] { statuses << rig.model.status(); });

        QVERIFY(waitFor(rig.model.advise(items, "The user is on a screen.")));
        QCOMPARE(statuses.value(0), QString("qwen-7b is analysing 55 items…"));
        QCOMPARE(rig.model.output(), QString("Advice."));
        const QJsonArray messages =
            QJsonDocument::fromJson(rig.posts().first().body).object().value("messages").toArray();
        QCOMPARE(messages.at(0).toObject().value("content").toString(),
                 AdvisorModel::cleanupAdvisorPrompt);
        const QString user = messages.at(1).toObject().value("content").toString();
        QVERIFY(user.startsWith("Context: The user is on a screen.\n\nItems found:\n- item55 | "));
        const QStringList lines = user.section("Items found:\n", 1).split('\n');
        QCOMPARE(lines.size(), 40);
        QVERIFY(lines.last().startsWith("- item16 | "));

        // One finding still reads "items".
        rig.answer("POST /v1/chat/completions", {"data: [DONE]"});
        statuses.clear();
        QVERIFY(waitFor(rig.model.advise({finding("only", 5)}, "c")));
        QCOMPARE(statuses.value(0), QString("qwen-7b is analysing 1 item…"));
    }

    void adviseWithNothingToSend()
    {
        Rig rig;
        rig.model.setPorts(closedPort(), closedPort());
        // No server: the detection's word, not the empty-list one.
        QVERIFY(waitFor(rig.model.advise({}, "c")));
        QCOMPARE(rig.model.status(),
                 QString("No local model is loaded. Press “Start local model”."));

        rig.model.setPorts(rig.lm.port(), rig.ollama.port());
        rig.readyWithLmStudio();
        rig.answer("POST /v1/chat/completions", {ssePiece("Kept."), "data: [DONE]"});
        QVERIFY(waitFor(rig.model.analyse("s", "u")));
        QSignalSpy thinking(&rig.model, &AdvisorModel::isThinkingChanged);
        QVERIFY(waitFor(rig.model.advise({}, "c")));
        QCOMPARE(rig.model.status(), QString("Nothing to analyse yet. Run a scan first."));
        QCOMPARE(thinking.count(), 0);
        QCOMPARE(rig.model.output(), QString("Kept."));
        QCOMPARE(rig.posts().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAdvisorModel)
#include "tst_AdvisorModel.moc"
