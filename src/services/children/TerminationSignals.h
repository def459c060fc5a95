#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C in a terminal) delivered as a Qt signal
// on the thread that made this object, so the app can quit the way closing its window does
// (stopping and reaping every child) instead of ending at once and leaving them running.
// The handler only writes the signal's number to a pipe; all the work happens in the event
// loop. One instance per process.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // Whether the handlers are in place (the pipe could be made).
    [[nodiscard]] bool isListening() const { return m_notifier != nullptr; }

signals:
    // Once per signal delivered; a second signal while quitting is delivered too.
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};
