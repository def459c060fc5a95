#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Holds up the first process that opens a file for writing, at that very open, until the test
// lets it go: a child process of the gate's own takes a read lease on the file, and the
// kernel makes a writer's open wait while the lease is held, telling the holder. A test learns
// in this way exactly when a tool (a separate process it can't step through) has reached that
// file, acts (a stop), and then releases it: no timing, no sleeps.
class LeaseGate
{
public:
    explicit LeaseGate(const QByteArray &path);
    ~LeaseGate();
    LeaseGate(const LeaseGate &) = delete;
    LeaseGate &operator=(const LeaseGate &) = delete;

    // Empty when the lease is held; otherwise why not (leases off, a file system without them).
    [[nodiscard]] QString failure() const { return m_failure; }
    // Blocks until a process opens the file for writing (true), or until ended() is called
    // first (false: the process watched finished without reaching the file).
    [[nodiscard]] bool waitForWriter();
    // For the thread that runs the process watched: it has finished. Safe from any thread.
    void ended();
    // Lets the writer's open go on (its lease given up); also done when the gate goes.
    void release();

private:
    pid_t m_child = -1;
    int m_told = -1; // what the child tells: 'h' held, 'w' a writer came, 'x' no lease
    int m_tell = -1; // the test's own copy of the child's end, for ended()
    int m_release = -1;
    QString m_failure;
};
