#include "LeaseGate.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

char readByte(int fd)
{
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &byte, 1);
        if (got == 1)
            return byte;
        if (got < 0 && errno == EINTR)
            continue;
        return 0;
    }
}

// Closes every descriptor from 3 on but two: a child forked without exec would otherwise keep
// the test's other pipes open (one whose end the tool watches, say) for as long as it lives.
void closeAllBut(int a, int b)
{
    const unsigned low = unsigned(a < b ? a : b);
    const unsigned high = unsigned(a < b ? b : a);
    ::syscall(SYS_close_range, 3u, low - 1, 0u);
    ::syscall(SYS_close_range, low + 1, high - 1, 0u);
    ::syscall(SYS_close_range, high + 1, ~0u, 0u);
}

void writeByte(int fd, char byte)
{
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

} // namespace

LeaseGate::LeaseGate(const QByteArray &path)
{
    int told[2];
    int release[2];
    if (::pipe2(told, O_CLOEXEC) != 0) {
        m_failure = QStringLiteral("no pipe");
        return;
    }
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(told[0]);
        ::close(told[1]);
        m_failure = QStringLiteral("no pipe");
        return;
    }
    const QByteArray file = path;
    m_child = ::fork();
    if (m_child == 0) {
        // Only what is safe after a fork of a threaded process from here on.
        closeAllBut(told[1], release[0]);
        sigset_t breakSignal;
        sigemptyset(&breakSignal);
        sigaddset(&breakSignal, SIGIO);
        ::sigprocmask(SIG_BLOCK, &breakSignal, nullptr);
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
            writeByte(told[1], 'x');
            ::_exit(1);
        }
        writeByte(told[1], 'h');
        // The kernel tells the holder of a lease that a writer is waiting with SIGIO.
        while (::sigwaitinfo(&breakSignal, nullptr) < 0 && errno == EINTR) {
        }
        writeByte(told[1], 'w');
        while (readByte(release[0]) != 0) {
        }
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::_exit(0);
    }
    ::close(release[0]);
    m_release = release[1];
    m_told = told[0];
    m_tell = told[1];
    if (m_child < 0) {
        m_failure = QStringLiteral("no child process");
        return;
    }
    if (readByte(m_told) != 'h')
        m_failure =
            QStringLiteral("no lease can be taken on %1 here").arg(QString::fromLocal8Bit(path));
}

LeaseGate::~LeaseGate()
{
    release();
    for (int *fd : {&m_told, &m_tell}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (m_child > 0) {
        // A gate never waited on still holds its lease: its child goes now.
        ::kill(m_child, SIGKILL);
        while (::waitpid(m_child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool LeaseGate::waitForWriter()
{
    return m_failure.isEmpty() && readByte(m_told) == 'w';
}

void LeaseGate::ended()
{
    if (m_tell >= 0)
        writeByte(m_tell, 'e');
}

void LeaseGate::release()
{
    if (m_release >= 0)
        ::close(m_release);
    m_release = -1;
}
