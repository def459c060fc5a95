#include "HelperProcess.h"

#include "OwnedChildren.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The descriptor the child finds its socket under.
constexpr int kChildSocket = 3;

// Frees what posix_spawn was given, however far its setting up got.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool actionsMade = false;
    bool attributesMade = false;

    ~SpawnSetup()
    {
        if (actionsMade)
            posix_spawn_file_actions_destroy(&actions);
        if (attributesMade)
            posix_spawnattr_destroy(&attributes);
    }
};

// The child starts in a group of its own, with no signal blocked and every signal the app may
// ignore or catch back at its default, its socket as descriptor 3 and nothing else of the
// app's open.
bool prepare(SpawnSetup &setup, int childEnd)
{
    if (posix_spawn_file_actions_init(&setup.actions) != 0)
        return false;
    setup.actionsMade = true;
    if (posix_spawnattr_init(&setup.attributes) != 0)
        return false;
    setup.attributesMade = true;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    return posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP |
                                                           POSIX_SPAWN_SETSIGMASK |
                                                           POSIX_SPAWN_SETSIGDEF) == 0 &&
           posix_spawnattr_setpgroup(&setup.attributes, 0) == 0 &&
           posix_spawnattr_setsigmask(&setup.attributes, &none) == 0 &&
           posix_spawnattr_setsigdefault(&setup.attributes, &defaults) == 0 &&
           posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_adddup2(&setup.actions, childEnd, kChildSocket) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(&setup.actions, kChildSocket + 1) == 0;
}

} // namespace

std::unique_ptr<HelperProcess> HelperProcess::start(const QString &program,
                                                    const QStringList &arguments, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return nullptr;
    };
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    int childEnd = ends[1];
    // dup2 onto the same number would leave the descriptor close-on-exec.
    if (childEnd <= kChildSocket) {
        childEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kChildSocket + 1);
        ::close(ends[1]);
        if (childEnd < 0) {
            ::close(ends[0]);
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    const QByteArray path = QFile::encodeName(program);
    QList<QByteArray> words{path};
    for (const QString &argument : arguments)
        words.append(argument.toUtf8());
    QList<char *> argv;
    for (QByteArray &word : words)
        argv.append(word.data());
    argv.append(nullptr);

    // The app's mark, so that a start after the app was killed ends a helper left running.
    QByteArray mark = QByteArray(OwnedChildren::kOwnerVariable) + '=' + OwnedChildren::ownerMark();
    QList<char *> environment;
    const QByteArray owner = QByteArray(OwnedChildren::kOwnerVariable) + '=';
    const QByteArray run = QByteArray(OwnedChildren::kRunVariable) + '=';
    for (char **variable = environ; *variable; ++variable) {
        // Marks the app itself was started with are not its own.
        if (!QByteArray(*variable).startsWith(owner) && !QByteArray(*variable).startsWith(run))
            environment.append(*variable);
    }
    environment.append(mark.data());
    environment.append(nullptr);
    SpawnSetup setup;
    pid_t pid = 0;
    int spawned = EINVAL;
    {
        const OwnedChildren::Starting starting;
        if (prepare(setup, childEnd))
            spawned = ::posix_spawn(&pid, path.constData(), &setup.actions, &setup.attributes,
                                    argv.data(), environment.data());
        if (spawned == 0)
            OwnedChildren::started(pid);
    }
    ::close(childEnd);
    if (spawned != 0) {
        ::close(ends[0]);
        return fail(QString::fromLocal8Bit(std::strerror(spawned)));
    }
    return std::unique_ptr<HelperProcess>(new HelperProcess(pid, ends[0]));
}

HelperProcess::~HelperProcess()
{
    ::close(m_socket);
    kill();
    wait();
}

void HelperProcess::kill()
{
    QMutexLocker lock(&m_lock);
    if (!m_status)
        ::kill(-pid_t(m_pid), SIGKILL);
}

int HelperProcess::wait()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_status)
            return *m_status;
    }
    // Waited for without reaping: until it is reaped below (under the lock), its process id
    // stays its own, so a kill() meanwhile can reach no other process.
    siginfo_t info = {};
    while (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    QMutexLocker lock(&m_lock);
    int status = 0;
    while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
    }
    OwnedChildren::finished(pid_t(m_pid));
    m_status = status;
    return status;
}

std::optional<int> HelperProcess::status() const
{
    QMutexLocker lock(&m_lock);
    return m_status;
}
