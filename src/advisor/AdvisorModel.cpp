#include "AdvisorModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "Files.h"
#include "HomeFolder.h"
#include "Shell.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QScopeGuard>
#include <QtConcurrent>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcAdvisor, "korvane.advisor")

namespace {

const QString kNoModel = QStringLiteral("No local model is loaded. Press “Start local model”.");
const QString kServerError = QStringLiteral("server returned an error");
const char *kTimedOut = "korvaneTimedOut";
const char *kCancelled = "korvaneCancelled";
const char *kTooLong = "korvaneTooLong";

// A name from a server or a tool inside a status sentence: cut short and marked.
QString inSentence(const QString &text)
{
    return shownLabel(text, kShownInSentence);
}

QUrl loopbackBase(quint16 port)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(port);
    return url;
}

QUrl withPath(const QUrl &base, const QString &path)
{
    QUrl url = base;
    url.setPath(QLatin1Char('/') + path);
    return url;
}

QNetworkRequest requestFor(const QUrl &url)
{
    QNetworkRequest request(url);
    // A redirect could lead off this machine; a server that answers with one simply did not
    // answer with 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

int statusCode(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// What a reply that ended without a usable answer says to the user.
QString transportMessage(const QNetworkReply *reply)
{
    if (reply->property(kTimedOut).toBool())
        return QStringLiteral("the local model server did not answer in time");
    if (reply->property(kCancelled).toBool())
        return QStringLiteral("cancelled");
    if (reply->property(kTooLong).toBool())
        return QStringLiteral("the server's model list is larger than %1")
            .arg(formatBytes(AdvisorModel::maxListingBytes));
    return reply->errorString();
}

QJsonArray messages(const QString &system, const QString &user)
{
    return QJsonArray{QJsonObject{{"role", "system"}, {"content", system}},
                      QJsonObject{{"role", "user"}, {"content", user}}};
}

// The text members found by walking arrays of objects: listing["data"][*]["id"] and the like.
QStringList namesIn(const QByteArray &body, const QString &arrayKey, const QString &nameKey)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw AdvisorError(QStringLiteral("the server's model list is not JSON"));
    QStringList names;
    const QJsonValue array = doc.object().value(arrayKey);
    if (!doc.isObject() || !array.isArray())
        return names;
    for (const QJsonValue &entry : array.toArray()) {
        const QJsonValue name = entry.toObject().value(nameKey);
        if (name.isString())
            names << name.toString();
    }
    return names;
}

} // namespace

struct AdvisorModel::Stream
{
    bool lmStudio = true;
    QByteArray pending;  // bytes read and not yet parsed
    QString unpublished; // pieces received since the last publication
    qsizetype answerChars = 0;
    qint64 replyBytes = 0;
    int count = 0;
    bool ended = false;
    bool turnQueued = false;
    bool parsing = false; // a worker is parsing a batch of lines
    bool inTurn = false;  // a turn runs: what it starts (an abort) waits for it
    bool cut = false;     // the answer reached its bound
    bool full = false;    // the reply reached its bound: the rest is not read
};

const QString AdvisorModel::cleanupAdvisorPrompt = QStringLiteral(
    "You are a meticulous macOS cleanup advisor. You are given a list of files and folders a "
    "cleaning tool found, each with a path, size and the tool's current safety guess. For the "
    "set as a whole, in plain language:\n"
    "1. Group them and say what each kind of item is and why it exists.\n"
    "2. State clearly which are safe to delete, which to keep, and which need thought, and why. "
    "Caches, build output and logs are normally safe; anything holding user data, credentials, "
    "backups or the only copy of something is not.\n"
    "3. End with a short recommendation of what to remove first for the most space at the least "
    "risk. Be concise. Never invent paths that are not in the list.");

QString AdvisorModel::toRaw(Backend backend)
{
    switch (backend) {
    case Backend::LmStudio:
        return QStringLiteral("LM Studio");
    case Backend::Ollama:
        return QStringLiteral("Ollama");
    case Backend::None:
        break;
    }
    return QStringLiteral("none");
}

std::optional<AdvisorModel::Backend> AdvisorModel::fromRaw(const QString &raw)
{
    for (Backend b : {Backend::LmStudio, Backend::Ollama, Backend::None}) {
        if (toRaw(b) == raw)
            return b;
    }
    return std::nullopt;
}

AdvisorModel::AdvisorModel(QObject *parent)
    : QObject(parent), m_lmStudioBase(loopbackBase(1234)), m_ollamaBase(loopbackBase(11434)),
      m_network(new QNetworkAccessManager(this))
{
    // Loopback only: no proxy may carry a request elsewhere.
    m_network->setProxy(QNetworkProxy::NoProxy);
}

AdvisorModel::~AdvisorModel()
{
    // Replies end with the model; their handlers must not run on a half-destroyed model.
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_replies)) {
        if (reply) {
            disconnect(reply, nullptr, this, nullptr);
            reply->abort();
        }
    }
}

void AdvisorModel::setPorts(quint16 lmStudio, quint16 ollama)
{
    m_lmStudioBase = loopbackBase(lmStudio);
    m_ollamaBase = loopbackBase(ollama);
}

QString AdvisorModel::lmsTool() const
{
    return homeFolder() + QStringLiteral("/.lmstudio/bin/lms");
}

void AdvisorModel::setTimeouts(int listingMs, int chatMs)
{
    m_listingTimeoutMs = listingMs;
    m_chatTimeoutMs = chatMs;
}

// Setters: only a real change notifies.

void AdvisorModel::setBackend(Backend backend)
{
    if (m_backend == backend)
        return;
    m_backend = backend;
    emit backendChanged();
}

void AdvisorModel::setModel(const QString &model)
{
    if (m_model == model)
        return;
    m_model = model;
    emit modelChanged();
}

void AdvisorModel::setAvailableModels(const QStringList &models)
{
    if (m_availableModels == models)
        return;
    m_availableModels = models;
    m_shownAvailableModels.clear();
    for (const QString &name : models)
        m_shownAvailableModels << shownLabel(name, kShownInSentence);
    emit availableModelsChanged();
    emit modelChanged(); // its place
}

void AdvisorModel::chooseModel(int index)
{
    if (index >= 0 && index < m_availableModels.size())
        setModel(m_availableModels.at(index));
}

void AdvisorModel::setServerReady(bool ready)
{
    if (m_serverReady == ready)
        return;
    m_serverReady = ready;
    emit serverReadyChanged();
}

void AdvisorModel::setPreparing(bool preparing)
{
    if (m_isPreparing == preparing)
        return;
    m_isPreparing = preparing;
    emit isPreparingChanged();
}

void AdvisorModel::setThinking(bool thinking)
{
    if (m_isThinking == thinking)
        return;
    m_isThinking = thinking;
    emit isThinkingChanged();
}

void AdvisorModel::setOutput(const QString &output)
{
    if (m_output == output)
        return;
    const bool had = hasOutput();
    m_output = output;
    m_shownOutput.clear();
    m_shownLine = 0;
    m_shownLineCut = false;
    m_shownOutput = shownPiece(output);
    emit outputReplaced();
    emit outputChanged();
    if (had != hasOutput())
        emit hasOutputChanged();
}

void AdvisorModel::appendOutput(const QString &text)
{
    // Appended, never rebuilt: a long answer costs each publication only its new pieces,
    // here and in the view that follows outputAppended.
    if (text.isEmpty())
        return;
    const bool had = hasOutput();
    m_output += text;
    const QString shown = shownPiece(text);
    m_shownOutput += shown;
    emit outputAppended(text);
    emit shownOutputAppended(shown);
    emit outputChanged();
    if (!had)
        emit hasOutputChanged();
}

QString AdvisorModel::shownPiece(const QString &text)
{
    // Line by line as the answer grows: what a line holds past its bound is left out once,
    // with a mark, wherever the pieces that make the line begin and end.
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            m_shownLine = 0;
            m_shownLineCut = false;
            kept += c;
            continue;
        }
        if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) {
            if (m_shownLine <= shownLineCodePoints)
                kept += c;
            continue;
        }
        if (++m_shownLine <= shownLineCodePoints) {
            kept += c;
        } else if (!m_shownLineCut) {
            m_shownLineCut = true;
            kept += QChar(u'\u2026');
        }
    }
    return visibleBody(kept);
}

void AdvisorModel::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void AdvisorModel::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

// Parsing.

QStringList AdvisorModel::parseLMStudioModels(const QByteArray &body)
{
    QStringList names = namesIn(body, QStringLiteral("data"), QStringLiteral("id"));
    // Embedding models can't chat; a server with only those has nothing to offer.
    names.removeIf([](const QString &name) { return name.contains(QLatin1String("embed")); });
    return names.mid(0, maxModels);
}

QStringList AdvisorModel::parseOllamaModels(const QByteArray &body)
{
    return namesIn(body, QStringLiteral("models"), QStringLiteral("name")).mid(0, maxModels);
}

QStringList AdvisorModel::modelKeys(const QString &listing)
{
    QStringList keys;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (const auto key = parseModelLine(line))
            keys << *key;
    }
    return keys;
}

std::optional<QString> AdvisorModel::parseModelLine(const QString &line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(line.at(start)))
        ++start;
    while (end > start && blank(line.at(end - 1)))
        --end;
    const QString trimmed = line.mid(start, end - start);
    if (trimmed.isEmpty() || trimmed.toLower().contains(QLatin1String("embedding")))
        return std::nullopt;
    for (const char *skip : {"You have", "LLM", "PARAMS"}) {
        if (trimmed.startsWith(QLatin1String(skip)))
            return std::nullopt;
    }
    const QStringList pieces = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.first();
}

QByteArray AdvisorModel::lmStudioBody(const QString &model, const QString &system,
                                      const QString &user)
{
    const QJsonObject body{{"model", model},
                           {"temperature", 0.2},
                           {"max_tokens", 900},
                           {"stream", true},
                           {"messages", messages(system, user)}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray AdvisorModel::ollamaBody(const QString &model, const QString &system,
                                    const QString &user)
{
    const QJsonObject body{
        {"model", model}, {"stream", true}, {"messages", messages(system, user)}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<QString> AdvisorModel::lmStudioPiece(const QByteArray &line, bool *done)
{
    if (!line.startsWith("data: "))
        return std::nullopt;
    const QByteArray rest = line.mid(6);
    if (rest == "[DONE]") {
        if (done)
            *done = true;
        return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(rest);
    const QJsonArray choices = doc.object().value(QStringLiteral("choices")).toArray();
    if (choices.isEmpty())
        return std::nullopt;
    const QJsonValue content = choices.first()
                                   .toObject()
                                   .value(QStringLiteral("delta"))
                                   .toObject()
                                   .value(QStringLiteral("content"));
    if (!content.isString())
        return std::nullopt;
    return content.toString();
}

std::optional<QString> AdvisorModel::ollamaPiece(const QByteArray &line)
{
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    const QJsonValue content =
        doc.object().value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
    if (!content.isString())
        return std::nullopt;
    return content.toString();
}

QString AdvisorModel::itemLine(const ScanItem &item)
{
    return QStringLiteral("- ") + item.title + QStringLiteral(" | ") + item.group +
           QStringLiteral(" | ") + sharedByteFormatter().string(item.bytes) +
           QStringLiteral(" | ") +
           (item.risk == ScanItem::Risk::Safe ? QStringLiteral("guess: safe")
                                              : QStringLiteral("guess: review")) +
           QStringLiteral(" | ") + item.path.value_or(QStringLiteral("no path"));
}

QString AdvisorModel::itemsText(const QList<ScanItem> &items, int limit)
{
    QList<ScanItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ScanItem &a, const ScanItem &b) { return a.bytes > b.bytes; });
    QStringList lines;
    for (qsizetype i = 0; i < sorted.size() && i < limit; ++i)
        lines << itemLine(sorted.at(i));
    return lines.join(QLatin1Char('\n'));
}

QString AdvisorModel::adviceUserText(const QList<ScanItem> &items, const QString &context)
{
    return QStringLiteral("Context: ") + context + QStringLiteral("\n\nItems found:\n") +
           itemsText(items, 40);
}

// Network.

QNetworkReply *AdvisorModel::track(QNetworkReply *reply, int timeoutMs)
{
    m_replies.removeIf([](const QPointer<QNetworkReply> &r) { return r.isNull(); });
    m_replies << reply;
    // A time-out of silence, not of the whole answer: every arriving byte restarts it, so a
    // long answer streams on while a half-open port is given up.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(timeoutMs);
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    const auto restart = [timer] { timer->start(); };
    connect(reply, &QNetworkReply::readyRead, timer, restart);
    connect(reply, &QNetworkReply::uploadProgress, timer, restart);
    connect(reply, &QNetworkReply::metaDataChanged, timer, restart);
    connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start();
    return reply;
}

QFuture<QStringList> AdvisorModel::fetchModels(const QUrl &base, const QString &path,
                                               QStringList (*parse)(const QByteArray &))
{
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    QNetworkReply *reply =
        track(m_network->get(requestFor(withPath(base, path))), m_listingTimeoutMs);
    // A list is a few kilobytes: one past the bound is not read on.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxListingBytes && !reply->property(kTooLong).toBool()) {
            reply->setProperty(kTooLong, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, promise, parse] {
        reply->deleteLater();
        const int code = statusCode(reply);
        if (code == 0 || reply->property(kTooLong).toBool()) {
            promise->setException(AdvisorError(transportMessage(reply)));
            promise->finish();
            return;
        }
        if (code != 200) {
            promise->addResult(QStringList());
            promise->finish();
            return;
        }
        // Read here, parsed by a worker: a list of megabytes never holds the window.
        const QByteArray body = reply->read(maxListingBytes);
        Continuation::after(QtConcurrent::run(workPool(), [body, parse] { return parse(body); }))
            .then(this,
                  [promise](const QStringList &names) {
                      promise->addResult(names);
                      promise->finish();
                  })
            .onFailed(this,
                      [promise](const AdvisorError &error) {
                          promise->setException(error);
                          promise->finish();
                      })
            .onFailed(this, [promise] {
                promise->setException(AdvisorError(QStringLiteral("the server's model list "
                                                                  "could not be read")));
                promise->finish();
            });
    });
    return promise->future();
}

QFuture<QStringList> AdvisorModel::fetchLMStudioModels()
{
    return fetchModels(m_lmStudioBase, QStringLiteral("v1/models"), &parseLMStudioModels);
}

QFuture<QStringList> AdvisorModel::fetchOllamaModels()
{
    return fetchModels(m_ollamaBase, QStringLiteral("api/tags"), &parseOllamaModels);
}

QFuture<void> AdvisorModel::detect()
{
    // One detection at a time: a second ask shares the running one's outcome.
    if (m_detecting && !m_detecting->isFinished())
        return *m_detecting;

    setStatus(QStringLiteral("Looking for a local model server…"));
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_detecting = promise->future();

    const auto ready = [this, promise](Backend backend, const QStringList &models) {
        setBackend(backend);
        setAvailableModels(models);
        setModel(models.first());
        setServerReady(true);
        setStatus(toRaw(backend) + QStringLiteral(" ready · ") + inSentence(m_model));
        promise->finish();
    };
    const auto tryOllama = [this, promise, ready] {
        Continuation::after(fetchOllamaModels())
            .then(this,
                  [this, promise, ready](const QStringList &models) {
                      if (!models.isEmpty())
                          return ready(Backend::Ollama, models);
                      setServerReady(false);
                      setBackend(Backend::None);
                      setStatus(kNoModel);
                      promise->finish();
                  })
            .onFailed(this, [this, promise] {
                setServerReady(false);
                setBackend(Backend::None);
                setStatus(kNoModel);
                promise->finish();
            });
    };
    Continuation::after(fetchLMStudioModels())
        .then(this,
              [ready, tryOllama](const QStringList &models) {
                  if (!models.isEmpty())
                      return ready(Backend::LmStudio, models);
                  tryOllama();
              })
        .onFailed(this, [tryOllama] { tryOllama(); });
    return promise->future();
}

QFuture<void> AdvisorModel::startLocalModel()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QString tool = lmsTool();
    const bool haveLms = QFileInfo::exists(tool);
    if (m_isPreparing || (!haveLms && !QFileInfo::exists(m_ollamaProgram))) {
        if (!m_isPreparing)
            setStatus(QStringLiteral("Install LM Studio (lmstudio.ai) or Ollama (ollama.com), "
                                     "then load a model."));
        promise->finish();
        return promise->future();
    }
    const auto detectThenFinish = [this, promise] {
        Continuation::after(detect()).then(this, [promise] { promise->finish(); });
    };
    // Only Ollama is installed: the system never starts it, so there is nothing to run and
    // the detection says whether its server is up.
    if (!haveLms) {
        detectThenFinish();
        return promise->future();
    }

    setPreparing(true);
    setStatus(QStringLiteral("Starting the local model server…"));
    const QString quoted = shellQuoted(tool);
    Continuation::after(runShellAsync(quoted + QStringLiteral(" server start 2>&1")))
        .then(this, [this, quoted, detectThenFinish](const ShellResult &) {
            // The tool's listing is read and parsed by the worker that runs it.
            Continuation::after(QtConcurrent::run(processPool(), [quoted] {
                return modelKeys(runShellBlocking(quoted + QStringLiteral(" ls 2>&1")).output);
            })).then(this, [this, quoted, detectThenFinish](const QStringList &keys) {
                if (keys.isEmpty()) {
                    setPreparing(false);
                    return detectThenFinish();
                }
                const QString key = keys.first();
                setStatus(QStringLiteral("Loading ") + inSentence(key) +
                          QStringLiteral(" into memory…"));
                Continuation::after(runShellAsync(quoted + QStringLiteral(" load ") +
                                                  shellQuoted(key) + QStringLiteral(" --yes 2>&1")))
                    .then(this, [this, detectThenFinish](const ShellResult &) {
                        setPreparing(false);
                        detectThenFinish();
                    });
            });
        });
    return promise->future();
}

QFuture<void> AdvisorModel::streamLMStudio(const QString &system, const QString &user)
{
    return stream(true, system, user);
}

QFuture<void> AdvisorModel::streamOllama(const QString &system, const QString &user)
{
    return stream(false, system, user);
}

AdvisorModel::StreamBatch AdvisorModel::parseStreamLines(const QByteArray &bytes, bool lmStudio)
{
    StreamBatch batch;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype stop = bytes.indexOf('\n', from);
        if (stop < 0)
            stop = bytes.size();
        QByteArray line = bytes.mid(from, stop - from);
        from = stop + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        // No piece of an answer is this long: such a line is passed over unread.
        if (line.size() > maxLineBytes)
            continue;
        bool done = false;
        const std::optional<QString> piece =
            lmStudio ? lmStudioPiece(line, &done) : ollamaPiece(line);
        if (done) {
            batch.done = true;
            break;
        }
        if (piece)
            batch.pieces << *piece;
    }
    return batch;
}

QFuture<void> AdvisorModel::stream(bool lmStudio, const QString &system, const QString &user)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QNetworkRequest request = requestFor(
        withPath(lmStudio ? m_lmStudioBase : m_ollamaBase,
                 lmStudio ? QStringLiteral("v1/chat/completions") : QStringLiteral("api/chat")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body =
        lmStudio ? lmStudioBody(m_model, system, user) : ollamaBody(m_model, system, user);
    QNetworkReply *reply = track(m_network->post(request, body), m_chatTimeoutMs);
    m_chatReply = reply;

    auto state = std::make_shared<Stream>();
    state->lmStudio = lmStudio;

    const auto publish = [this, state] {
        appendOutput(state->unpublished);
        state->unpublished.clear();
    };
    // Settles the request once; the caller stops the transfer where it must (an answer
    // that ended early), a reply that failed or finished needs nothing more.
    const auto end = [this, reply, state, promise, publish](const std::optional<QString> &error,
                                                            bool keepAll = false) {
        if (state->ended)
            return;
        state->ended = true;
        disconnect(reply, nullptr, this, nullptr);
        reply->deleteLater();
        if (!error || keepAll)
            publish();
        if (error)
            promise->setException(AdvisorError(*error));
        promise->finish();
    };
    // The pieces of parsed lines, into the answer; true once it has reached its bound.
    const auto take = [state, publish](const QStringList &pieces) {
        for (const QString &piece : pieces) {
            const QString kept = piece.left(maxAnswerChars - state->answerChars);
            state->unpublished += kept;
            state->answerChars += kept.size();
            if (kept.size() < piece.size()) {
                state->cut = true;
                return true;
            }
            if (++state->count == piecesPerPublish) {
                publish();
                state->count = 0;
            }
        }
        return false;
    };
    // Why an answer ended at a bound, in the status line after "Analysis failed: ".
    const auto cutMessage = [state] {
        return state->cut ? QStringLiteral("the answer was longer than %1 characters and was "
                                           "cut there")
                                .arg(maxAnswerChars)
                          : QStringLiteral("the server sent more than %1 and was stopped there")
                                .arg(formatBytes(maxReplyBytes));
    };

    // A turn on the GUI thread reads a bounded slice of what arrived; the lines are parsed
    // by a worker, one batch at a time and in order, and their pieces come back to the
    // answer. The reply ends once everything read is parsed.
    auto turn = std::make_shared<std::function<void()>>();
    *turn = [this, reply, state, end, take, cutMessage, weakTurn = std::weak_ptr(turn)] {
        state->turnQueued = false;
        if (state->ended || state->parsing || state->inTurn)
            return;
        state->inTurn = true;
        const auto leave = qScopeGuard([state] { state->inTurn = false; });
        const int code = statusCode(reply);
        // A refused answer: its body is not read.
        if (code != 0 && code != 200)
            return end(kServerError);
        const auto again = [this, state, weakTurn] {
            if (state->turnQueued)
                return;
            state->turnQueued = true;
            if (const auto next = weakTurn.lock())
                QMetaObject::invokeMethod(this, *next, Qt::QueuedConnection);
        };
        if (code == 200 && !state->full) {
            QElapsedTimer clock;
            clock.start();
            while (reply->bytesAvailable() > 0 && clock.elapsed() < turnMilliseconds) {
                const qint64 room = maxReplyBytes - state->replyBytes;
                const QByteArray bytes = reply->read(std::min(replyBytesPerRead, room));
                state->replyBytes += bytes.size();
                state->pending += bytes;
                if (state->replyBytes >= maxReplyBytes &&
                    !(reply->isFinished() && reply->bytesAvailable() == 0)) {
                    // Stopped here, with the server perhaps still sending: the rest is not
                    // read, what was read is parsed.
                    state->full = true;
                    disconnect(reply, &QNetworkReply::readyRead, this, nullptr);
                    reply->abort();
                    break;
                }
            }
        }
        const bool readAll = state->full || (reply->isFinished() && reply->bytesAvailable() == 0);
        const bool clean = state->full || (code == 200 && reply->error() == QNetworkReply::NoError);
        // The complete lines, and at a clean end the unterminated rest.
        const qsizetype lineEnd = state->pending.lastIndexOf('\n', -1);
        const qsizetype upto = readAll && clean ? state->pending.size() : lineEnd + 1;
        if (upto > 0) {
            const QByteArray lines = state->pending.left(upto);
            state->pending.remove(0, upto);
            state->parsing = true;
            const bool lm = state->lmStudio;
            Continuation::after(
                QtConcurrent::run(workPool(), [lines, lm] { return parseStreamLines(lines, lm); }))
                .then(this,
                      [this, reply, state, end, take, cutMessage, again](const StreamBatch &batch) {
                          state->parsing = false;
                          if (state->ended)
                              return;
                          if (take(batch.pieces) || batch.done) {
                              // Ended here, with the server perhaps still sending: the rest is not
                              // read.
                              if (state->cut)
                                  end(cutMessage(), true);
                              else
                                  end(std::nullopt);
                              reply->abort();
                              return;
                          }
                          again();
                      });
            return;
        }
        if (reply->bytesAvailable() > 0 && !state->full)
            return again();
        if (!readAll)
            return;
        if (state->full)
            return end(cutMessage(), true);
        if (code == 0)
            return end(reply->error() != QNetworkReply::NoError
                           ? std::optional<QString>(transportMessage(reply))
                           : std::optional<QString>(kServerError));
        if (reply->error() != QNetworkReply::NoError)
            return end(transportMessage(reply));
        end(std::nullopt);
    };
    const auto schedule = [state, turn] {
        if (!state->turnQueued && !state->inTurn)
            (*turn)();
    };
    connect(reply, &QNetworkReply::readyRead, this, schedule);
    connect(reply, &QNetworkReply::finished, this, schedule);
    return promise->future();
}

void AdvisorModel::cancel()
{
    if (m_chatReply) {
        m_chatReply->setProperty(kCancelled, true);
        m_chatReply->abort();
    }
    // Whatever the request waits for (its text, a server, an answer), it ends now; what it
    // was waiting for finds it gone when it comes.
    if (!m_requestActive)
        return;
    ++m_request;
    m_requestActive = false;
    const std::function<void()> settle = std::exchange(m_settleRequest, nullptr);
    if (settle)
        settle();
    else
        setThinking(false);
}

// Requests.

QFuture<void> AdvisorModel::runRequest(const QString &system, QFuture<QString> user,
                                       const QString &thinkingStatus)
{
    setThinking(true);
    setOutput(QString());
    setLastError(std::nullopt);
    setStatus(thinkingStatus);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto settled = std::make_shared<bool>(false);
    const quint64 request = m_request;
    const auto settle = [this, promise, settled, request](const std::optional<QString> &error) {
        if (*settled)
            return;
        *settled = true;
        m_settleRequest = nullptr;
        // The request is over when Analyse shows again: a press right after the answer starts
        // the next one instead of finding this one still active (the promise's follow-ups run
        // only on a later turn of the event loop). A cancelled request has let go already.
        if (request == m_request)
            m_requestActive = false;
        if (error) {
            setLastError(error);
            setStatus(QStringLiteral("Analysis failed: ") + inSentence(*error));
        } else {
            setStatus(QStringLiteral("Analysis complete · ") + inSentence(m_model));
        }
        setThinking(false);
        promise->finish();
    };
    m_settleRequest = [settle] { settle(QStringLiteral("cancelled")); };
    Continuation::after(user)
        .then(this,
              [this, system, settle, settled](const QString &text) {
                  // Cancelled while the text was being made: nothing is sent.
                  if (*settled)
                      return;
                  Continuation::after((m_backend == Backend::LmStudio ? streamLMStudio(system, text)
                                                                      : streamOllama(system, text)))
                      .then(this, [settle] { settle(std::nullopt); })
                      .onFailed(this,
                                [settle](const AdvisorError &error) { settle(error.message()); })
                      .onFailed(this, [settle] { settle(QStringLiteral("cancelled")); });
              })
        .onFailed(this,
                  [settle] { settle(QStringLiteral("the text to analyse could not be read")); });
    return promise->future();
}

QFuture<void> AdvisorModel::whenReady(const std::function<QFuture<void>()> &start)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // One request at a time: a second would write the same answer and flags.
    if (m_requestActive) {
        promise->finish();
        return promise->future();
    }
    m_requestActive = true;
    const quint64 request = ++m_request;
    const auto done = [this, promise, request] {
        // A cancelled request was let go already; a newer one may be running now.
        if (request == m_request)
            m_requestActive = false;
        promise->finish();
    };
    const auto proceed = [this, start, done, request] {
        if (request != m_request)
            return done();
        if (!m_serverReady) {
            setStatus(kNoModel);
            return done();
        }
        Continuation::after(start()).then(this, done).onCanceled(this, done);
    };
    if (m_serverReady)
        proceed();
    else
        Continuation::after(detect()).then(this, proceed).onCanceled(this, proceed);
    return promise->future();
}

QFuture<void> AdvisorModel::analyse(const QString &system, const QString &user)
{
    return analyse(system, [user] { return QtFuture::makeReadyFuture(user); });
}

QFuture<void> AdvisorModel::analyse(const QString &system,
                                    const std::function<QFuture<QString>()> &user)
{
    return whenReady([this, system, user] {
        return runRequest(system, user(),
                          inSentence(m_model) + QStringLiteral(" is analysing locally…"));
    });
}

QFuture<void> AdvisorModel::advise(const QList<ScanItem> &items, const QString &context)
{
    return whenReady([this, items, context] {
        if (items.isEmpty()) {
            setStatus(QStringLiteral("Nothing to analyse yet. Run a scan first."));
            return QtFuture::makeReadyFuture();
        }
        return runRequest(cleanupAdvisorPrompt,
                          QtFuture::makeReadyFuture(adviceUserText(items, context)),
                          inSentence(m_model) + QStringLiteral(" is analysing ") +
                              counted(items.size(), QStringLiteral("item")) + u'…');
    });
}

void AdvisorModel::requestDetect()
{
    (void)detect();
}

void AdvisorModel::requestStartLocalModel()
{
    (void)startLocalModel();
}

void AdvisorModel::requestAnalyse(const QString &system, const QString &user)
{
    (void)analyse(system, user);
}

void AdvisorModel::requestAdvise(const QVariantList &items, const QString &context)
{
    QList<ScanItem> list;
    list.reserve(items.size());
    for (const QVariant &item : items) {
        if (item.canConvert<ScanItem>())
            list << item.value<ScanItem>();
    }
    (void)advise(list, context);
}
