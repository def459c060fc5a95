#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A program of the app's own that runs beside it for as long as the app wants (the decoding
// process), talking over one socket. It is started in a process group of its own, with the
// null device for its standard input and output and error, the socket as its descriptor 3 and
// no other descriptor of the app's; stopping it ends the whole group. The runner's thread
// owns it; kill() may come from any thread and only ever reaches the child until it has been
// reaped, so no other process is signalled.
class HelperProcess
{
public:
    // Starts program (an absolute path) with arguments. None when it could not be started;
    // error then says why.
    [[nodiscard]] static std::unique_ptr<HelperProcess>
    start(const QString &program, const QStringList &arguments, QString *error = nullptr);
    // Ends the group and reaps the child.
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // The app's end of the socket (stream, close-on-exec).
    [[nodiscard]] int socket() const { return m_socket; }
    [[nodiscard]] qint64 processId() const { return m_pid; }

    // SIGKILL to the whole group; nothing once the child has been reaped.
    void kill();
    // Waits for the child to end, then reaps it: its wait status (as waitpid gives it).
    int wait();
    // The wait status once reaped.
    [[nodiscard]] std::optional<int> status() const;

private:
    HelperProcess(qint64 pid, int socket) : m_pid(pid), m_socket(socket) {}

    const qint64 m_pid;
    const int m_socket;
    mutable QMutex m_lock;
    std::optional<int> m_status;
};
