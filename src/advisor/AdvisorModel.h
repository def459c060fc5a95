#pragma once

#include "ScanItem.h"

#include <QException>
#include <QFuture>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

Q_DECLARE_LOGGING_CATEGORY(lcAdvisor)

// A failed request to a local model server: what the server or the connection said.
class AdvisorError : public QException
{
public:
    explicit AdvisorError(QString message) : m_message(std::move(message)) {}

    void raise() const override { throw *this; }
    [[nodiscard]] AdvisorError *clone() const override { return new AdvisorError(*this); }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};

// Second opinions from a language model running on this Mac: finds an LM Studio or Ollama
// server on the loopback host, can start LM Studio's server with a model, and streams the
// answer to a question into `output`. Nothing leaves the machine. GUI thread only.
//
// Overlapping work: a detection asked for while one runs joins it; a start while one runs
// and a request while one runs are refused. Every network call has a time-out, a running
// request can be cancelled at any step (whatever it waits for, the next request then
// works), and an answer is read with a bound.
class AdvisorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(Backend backend READ backend NOTIFY backendChanged)
    Q_PROPERTY(QString backendRaw READ backendRaw NOTIFY backendChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QStringList availableModels READ availableModels NOTIFY availableModelsChanged)
    // The names as the picker shows them (cut and marked), and the place of model among them
    // (-1 when it is none of them).
    Q_PROPERTY(
        QStringList shownAvailableModels READ shownAvailableModels NOTIFY availableModelsChanged)
    Q_PROPERTY(int modelIndex READ modelIndex NOTIFY modelChanged)
    Q_PROPERTY(bool serverReady READ serverReady NOTIFY serverReadyChanged)
    Q_PROPERTY(bool isPreparing READ isPreparing NOTIFY isPreparingChanged)
    Q_PROPERTY(bool isThinking READ isThinking NOTIFY isThinkingChanged)
    Q_PROPERTY(QString output READ output NOTIFY outputChanged)
    // The answer as the sheet shows it: each line cut to shownLineCodePoints, every control
    // and direction character marked. Grows by shownOutputAppended.
    Q_PROPERTY(QString shownOutput READ shownOutput NOTIFY outputChanged)
    // Whether output holds text; views bind to this rather than to the whole answer.
    Q_PROPERTY(bool hasOutput READ hasOutput NOTIFY hasOutputChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // The status is made with every name it holds cut and marked: it is what the sheet shows.
    Q_PROPERTY(QString shownStatus READ status NOTIFY statusChanged)
    // Empty while there is none.
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)

public:
    enum class Backend { LmStudio, Ollama, None };
    Q_ENUM(Backend)

    [[nodiscard]] static QString toRaw(Backend backend);
    [[nodiscard]] static std::optional<Backend> fromRaw(const QString &raw);

    explicit AdvisorModel(QObject *parent = nullptr);
    ~AdvisorModel() override;

    [[nodiscard]] Backend backend() const { return m_backend; }
    [[nodiscard]] QString backendRaw() const { return toRaw(m_backend); }
    [[nodiscard]] QString model() const { return m_model; }
    void setModel(const QString &model);
    [[nodiscard]] QStringList availableModels() const { return m_availableModels; }
    [[nodiscard]] QStringList shownAvailableModels() const { return m_shownAvailableModels; }
    [[nodiscard]] int modelIndex() const { return int(m_availableModels.indexOf(m_model)); }
    [[nodiscard]] bool serverReady() const { return m_serverReady; }
    [[nodiscard]] bool isPreparing() const { return m_isPreparing; }
    [[nodiscard]] bool isThinking() const { return m_isThinking; }
    [[nodiscard]] QString output() const { return m_output; }
    [[nodiscard]] QString shownOutput() const { return m_shownOutput; }
    [[nodiscard]] bool hasOutput() const { return !m_output.isEmpty(); }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] std::optional<QString> lastError() const { return m_lastError; }
    [[nodiscard]] QString lastErrorText() const { return m_lastError.value_or(QString()); }

    // Looks for a server with a chat model: LM Studio first, then Ollama.
    QFuture<void> detect();
    // Starts LM Studio's server, loads its first listed model, then detects.
    QFuture<void> startLocalModel();
    // One streamed question with the caller's system and user texts.
    QFuture<void> analyse(const QString &system, const QString &user);
    // The same with a user text that is made when the request starts, off the GUI thread
    // where making it takes a while.
    QFuture<void> analyse(const QString &system, const std::function<QFuture<QString>()> &user);
    // A second opinion on a cleaning list's findings.
    QFuture<void> advise(const QList<ScanItem> &items, const QString &context);
    // Stops the running request at once, whatever step it is at; it ends as failed with what
    // was published so far, and a new request can start right away.
    Q_INVOKABLE void cancel();
    // Makes the model at this place of availableModels the one requests go to.
    Q_INVOKABLE void chooseModel(int index);

    // The same operations for QML buttons, which start the work and return at once.
    Q_INVOKABLE void requestDetect();
    Q_INVOKABLE void requestStartLocalModel();
    Q_INVOKABLE void requestAnalyse(const QString &system, const QString &user);
    // items: ScanItem values, as a cleaning list hands them to QML.
    Q_INVOKABLE void requestAdvise(const QVariantList &items, const QString &context);

    // The model names of a server's listing, empty when the body is JSON of another shape.
    // Throws AdvisorError when the body is not JSON.
    [[nodiscard]] static QStringList parseLMStudioModels(const QByteArray &body);
    [[nodiscard]] static QStringList parseOllamaModels(const QByteArray &body);
    // One line of `lms ls` to the model key it lists, if any.
    [[nodiscard]] static std::optional<QString> parseModelLine(const QString &line);
    // Every model key of its whole output, in order.
    [[nodiscard]] static QStringList modelKeys(const QString &listing);

    // The chat request bodies, compact JSON.
    [[nodiscard]] static QByteArray lmStudioBody(const QString &model, const QString &system,
                                                 const QString &user);
    [[nodiscard]] static QByteArray ollamaBody(const QString &model, const QString &system,
                                               const QString &user);
    // The pieces of a run of streamed lines, up to the closing line (done); a line longer
    // than maxLineBytes is passed over. Pure: a worker parses what a reply brought.
    struct StreamBatch
    {
        QStringList pieces;
        bool done = false;
    };
    [[nodiscard]] static StreamBatch parseStreamLines(const QByteArray &bytes, bool lmStudio);
    // One line of a streamed answer to its piece; none for lines that carry no piece.
    // For LM Studio, done is set on the closing "[DONE]" line.
    [[nodiscard]] static std::optional<QString> lmStudioPiece(const QByteArray &line, bool *done);
    [[nodiscard]] static std::optional<QString> ollamaPiece(const QByteArray &line);

    static const QString cleanupAdvisorPrompt;
    [[nodiscard]] static QString itemLine(const ScanItem &item);
    [[nodiscard]] static QString itemsText(const QList<ScanItem> &items, int limit);
    [[nodiscard]] static QString adviceUserText(const QList<ScanItem> &items,
                                                const QString &context);

    // Where the servers and programs are looked for; tests point them at their own
    // stand-ins. The servers are always on the loopback host, only their ports move.
    void setPorts(quint16 lmStudio, quint16 ollama);
    [[nodiscard]] QUrl lmStudioBase() const { return m_lmStudioBase; }
    [[nodiscard]] QUrl ollamaBase() const { return m_ollamaBase; }
    void setOllamaProgram(const QString &path) { m_ollamaProgram = path; }
    [[nodiscard]] QString lmsTool() const;
    // How long a server may stay silent: while listing models, and while answering.
    void setTimeouts(int listingMs, int chatMs);

    // Published answers arrive in batches of this many pieces.
    static constexpr int piecesPerPublish = 12;
    // The longest answer kept, in characters, and the most bytes of a streamed reply read:
    // past either the request ends with what came so far.
    static constexpr qsizetype maxAnswerChars = 32000;
    static constexpr qint64 maxReplyBytes = qint64(16) << 20;
    // A reply is handled in turns of about this many milliseconds on the GUI thread, read
    // this many bytes at a time, so a fast server never keeps the screen from redrawing.
    static constexpr qint64 turnMilliseconds = 8;
    static constexpr qint64 replyBytesPerRead = 16 * 1024;
    // The longest line of a streamed answer that is parsed: a piece is a few words.
    static constexpr qsizetype maxLineBytes = 64 * 1024;
    // A model list past this size is not read (a server's list is a few kilobytes), and no
    // more models than this are kept of one.
    static constexpr qint64 maxListingBytes = qint64(4) << 20;
    static constexpr qsizetype maxModels = 500;
    // The longest line of the answer the sheet lays out.
    static constexpr qsizetype shownLineCodePoints = 2000;

signals:
    void backendChanged();
    void modelChanged();
    void availableModelsChanged();
    void serverReadyChanged();
    void isPreparingChanged();
    void isThinkingChanged();
    void outputChanged();
    // How output changed: text appended at its end (the published pieces), or replaced
    // as a whole (emptied at the start of a request). Both come with outputChanged.
    void outputAppended(const QString &text);
    // The same piece as shownOutput grows by it.
    void shownOutputAppended(const QString &text);
    void outputReplaced();
    void hasOutputChanged();
    void statusChanged();
    void lastErrorChanged();

private:
    struct Stream;

    void setBackend(Backend backend);
    void setAvailableModels(const QStringList &models);
    void setServerReady(bool ready);
    void setPreparing(bool preparing);
    void setThinking(bool thinking);
    void setOutput(const QString &output);
    void appendOutput(const QString &text);
    void setStatus(const QString &status);
    // A piece of the answer as shownOutput takes it (see there).
    QString shownPiece(const QString &text);
    void setLastError(const std::optional<QString> &error);

    // GET of a server's model list: the names, or empty for any status but 200. Fails with
    // AdvisorError on a transport error, a time-out or a body that is not JSON.
    QFuture<QStringList> fetchModels(const QUrl &base, const QString &path,
                                     QStringList (*parse)(const QByteArray &));
    QFuture<QStringList> fetchLMStudioModels();
    QFuture<QStringList> fetchOllamaModels();
    // The streamed chat with the present backend; fails with AdvisorError.
    QFuture<void> streamLMStudio(const QString &system, const QString &user);
    QFuture<void> streamOllama(const QString &system, const QString &user);
    QFuture<void> stream(bool lmStudio, const QString &system, const QString &user);
    QFuture<void> runRequest(const QString &system, QFuture<QString> user,
                             const QString &thinkingStatus);
    QNetworkReply *track(QNetworkReply *reply, int timeoutMs);
    // Makes sure a server is ready (detecting when it is not), then runs start.
    QFuture<void> whenReady(const std::function<QFuture<void>()> &start);

    Backend m_backend = Backend::None;
    QString m_model;
    QStringList m_availableModels;
    QStringList m_shownAvailableModels;
    bool m_serverReady = false;
    bool m_isPreparing = false;
    bool m_isThinking = false;
    QString m_output;
    QString m_shownOutput;
    // Code points of shownOutput's last line, and whether that line was cut.
    qsizetype m_shownLine = 0;
    bool m_shownLineCut = false;
    QString m_status = QStringLiteral("Not connected.");
    std::optional<QString> m_lastError;

    QUrl m_lmStudioBase;
    QUrl m_ollamaBase;
    QString m_ollamaProgram = QStringLiteral("/usr/local/bin/ollama");
    int m_listingTimeoutMs = 5000;
    int m_chatTimeoutMs = 300000;

    QNetworkAccessManager *m_network = nullptr;
    std::optional<QFuture<void>> m_detecting;
    bool m_requestActive = false;
    // Numbers the requests: the steps of one that was cancelled find it changed.
    quint64 m_request = 0;
    // Ends the running request as cancelled; empty when none runs.
    std::function<void()> m_settleRequest;
    QPointer<QNetworkReply> m_chatReply;
    QList<QPointer<QNetworkReply>> m_replies;
};
