#pragma once

#include "DecodeBudget.h"
#include "DecodeProtocol.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <memory>
#include <optional>
#include <vector>

class DecodeCancel;
class HelperProcess;

// The app's decoding processes: a few long-lived korvane-decode programs that decode outside
// pictures, video stills and metadata for it, one request at a time each, so that no file can
// take the app's memory or hold one of its threads. Each runs under hard limits it sets before
// it reads a byte (address space, processor time, no file written; see DecodeBudget); a
// request that passes them ends only that process, and the next request starts a new one. The
// app watches each request's processor time too, and a cancel ends the process busy on it.
// What comes back is checked (DecodeProtocol) before it is believed. Safe to use from any
// thread but the GUI thread (run() blocks).
class DecodeWorkers
{
public:
    struct Settings
    {
        QString program; // the decoding program; empty: none installed
        // Where it was looked for (by standardSettings), for saying so when there is none.
        QStringList lookedIn;
        DecodeBudget::Limits limits;
        int workers = 2; // most processes at once
    };

    // The app's pool, with the installed program and the standard limits.
    static DecodeWorkers &shared();
    // korvane-decode beside the app's executable or in ../libexec/korvane; empty when absent.
    [[nodiscard]] static QString installedProgram();
    // Those two places, in that order.
    [[nodiscard]] static QStringList programPlaces();
    // For the log: the helper, where it is or was looked for, and why it did not start
    // ("korvane-decode (not found at /a/korvane-decode or /b/korvane-decode): ...").
    [[nodiscard]] static QString notStartedText(const Settings &settings, const QString &error);
    [[nodiscard]] static Settings standardSettings();

    explicit DecodeWorkers(Settings settings);
    ~DecodeWorkers();
    DecodeWorkers(const DecodeWorkers &) = delete;
    DecodeWorkers &operator=(const DecodeWorkers &) = delete;

    struct Outcome
    {
        std::optional<DecodeProtocol::Answer> answer;
        QString why;          // no answer: why not
        bool stopped = false; // no answer because the request was cancelled
        // What the process said the request might take (its last word on it) and what it took;
        // none when it did not say.
        std::optional<DecodeBudget::Allowance> allowance;
        std::optional<DecodeBudget::Allowance> spent;
    };

    // Hands the request and the file (an open descriptor the caller keeps) to a free process
    // and waits for its answer. cancel may be null.
    [[nodiscard]] Outcome run(const DecodeProtocol::Request &request, int file,
                              const std::shared_ptr<DecodeCancel> &cancel);

    // The processes running now, idle or busy, and how many were ever started.
    [[nodiscard]] QList<qint64> processIds() const;
    [[nodiscard]] int startedCount() const;
    // Ends every process; a request on one of them ends without an answer. For quitting.
    void stopAll();

    // Why a request ended without an answer, from how its process ended (a wait status):
    // past its processor time (its own timer, the kernel's limit, or ended by the app for it:
    // tooLong), past its memory, or stopped otherwise. allowance: what the process last said
    // the request might take, named in the text.
    [[nodiscard]] static QString endedText(const DecodeProtocol::Request &request, int status,
                                           bool tooLong,
                                           const std::optional<DecodeBudget::Allowance> &allowance);

    [[nodiscard]] const Settings &settings() const { return m_settings; }

private:
    struct Taken
    {
        std::unique_ptr<HelperProcess> worker;
        QString why; // none could be started: why
        bool stopped = false;
        bool fresh = false; // started for this request, not an idle one taken again
    };
    [[nodiscard]] Taken take(const std::shared_ptr<DecodeCancel> &cancel);
    void giveBack(std::unique_ptr<HelperProcess> worker, bool healthy);

    const Settings m_settings;
    mutable QMutex m_lock;
    QWaitCondition m_freed;
    std::vector<std::unique_ptr<HelperProcess>> m_idle;
    QList<HelperProcess *> m_busy;
    int m_running = 0;
    int m_started = 0;
};
