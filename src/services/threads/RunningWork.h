#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The record of running work. Every long run of the app (a backup, a decryption, a wipe, a
// clean, ...) is in it from its start to its end, under the name the user knows it by, with
// where it is now and a way to stop it. Quitting asks about what is here, stops it and waits
// until it is gone; the relaunch link is refused while anything is here. A run that goes wrong
// where its own code did not look (a follow-up step that failed, Continuation) is ended through
// it, with why. GUI thread only.
class RunningWork : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        // As the user knows it, as the subject of a sentence: "A folder backup".
        QString what;
        // Where it is now ("Documents (1 of 3)"); empty when there is nothing to say.
        std::function<QString()> reached;
        // Asks the run to stop. It ends by itself as it ends otherwise (its registration ends),
        // saying what it reached; its tools are ended as a stop ends them.
        std::function<void()> stop;
        // Ends the run at once with why (a step of it failed where nothing else looked); it then
        // says so as it says any other failure.
        std::function<void(const QString &why)> fail;
        // Whether quitting asks about it first. Reads and scans, which lose nothing when cut
        // off, are recorded without asking, so a relaunch still waits for them.
        bool asksBeforeQuit = true;
    };

    // Held by the run's owner from its start to its end; the run leaves the record when it is
    // ended or destroyed.
    class Registration
    {
    public:
        Registration() = default;
        ~Registration() { end(); }
        Registration(Registration &&other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;

        void end();
        [[nodiscard]] bool isActive() const { return m_id != 0; }
        [[nodiscard]] quint64 id() const { return m_id; }

    private:
        friend class RunningWork;
        explicit Registration(quint64 id) : m_id(id) {}
        quint64 m_id = 0;
    };

    // While one lives, follow-up chains built on this thread belong to the run (see current()).
    class Scope
    {
    public:
        explicit Scope(quint64 run);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        quint64 m_previous;
    };

    // What the record says of one run.
    struct Shown
    {
        QString what;
        QString reached;
        bool asksBeforeQuit = true;
        // Whether the run has a stop; one without (a command run as administrator, out of
        // the app's reach) can only be waited for.
        bool stoppable = true;
    };

    [[nodiscard]] static RunningWork &instance();

    // Records a run. For a run with a fail function, until the current event has been handled
    // and within every step of a chain built meanwhile, current() is this run: the chains its
    // start builds are its own.
    [[nodiscard]] static Registration begin(Entry entry);

    // The run the code now running belongs to; 0 for none.
    [[nodiscard]] static quint64 current();

    [[nodiscard]] bool isEmpty() const { return m_runs.isEmpty(); }
    // Whether a run that quitting asks about is recorded.
    [[nodiscard]] bool hasRunsToAskAbout() const;
    // Every run, oldest first.
    [[nodiscard]] QList<Shown> runs() const;
    [[nodiscard]] bool isRunning(quint64 id) const;

    // The question quitting asks, naming the runs it asks about: "A folder backup is running:
    // Documents (1 of 3). Stop it and quit?", empty when there are none; and its answer that
    // quits, told from the same runs: "Stop and Quit" while a run asked about has a stop,
    // "Quit When It Ends" when none has.
    struct QuitAsk
    {
        QString question;
        QString action;
    };
    [[nodiscard]] QuitAsk quitAsk() const;
    [[nodiscard]] static QuitAsk quitAsk(const QList<Shown> &runs);
    [[nodiscard]] QString quitQuestion() const { return quitAsk().question; }
    [[nodiscard]] QString quitAction() const { return quitAsk().action; }

    // Asks every run to stop (each one once), and cancels every read or scan given below.
    void stopAll();
    // A read or scan that loses nothing when cut off: a quit cancels it (its loop ends at its
    // next look at the cancel), so it neither holds the app's end nor runs on after it.
    void cancelOnQuit(std::function<void()> cancel, std::function<bool()> finished);
    template<typename T> void cancelOnQuit(QFuture<T> future)
    {
        cancelOnQuit([future]() mutable { future.cancel(); },
                     [future] { return future.isFinished(); });
    }
    // Ends the run with why, when it is still recorded; false when it is not.
    bool fail(quint64 id, const QString &why);

signals:
    // A run started or ended.
    void changed();

private:
    struct Run
    {
        quint64 id = 0;
        Entry entry;
        bool stopAsked = false;
    };

    RunningWork() = default;
    void remove(quint64 id);

    QList<Run> m_runs;
    struct Cancellable
    {
        std::function<void()> cancel;
        std::function<bool()> finished;
    };
    QList<Cancellable> m_cancellable;
    quint64 m_nextId = 1;
};
