#include "OwnedChildren.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace OwnedChildren {

namespace {

// More than any environment a tool is started with; a longer one is read up to here.
constexpr qsizetype kEnvironmentBound = 1 << 20;

struct ProcessState
{
    char state = 0;
    pid_t parent = 0;
    quint64 startTime = 0;
};

std::optional<ProcessState> stateOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char line[1024];
    const ssize_t got = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    line[got] = '\0';
    // "pid (name) state ppid ...": the name may hold anything, so the fields are read after
    // its last parenthesis; the start time is the 22nd field, 19 spaces after the state's.
    const char *close = std::strrchr(line, ')');
    if (!close)
        return std::nullopt;
    ProcessState s;
    long parent = 0;
    if (std::sscanf(close + 1, " %c %ld", &s.state, &parent) != 2)
        return std::nullopt;
    s.parent = pid_t(parent);
    const char *field = close + 1;
    for (int skipped = 0; skipped < 19 && field; ++skipped)
        field = std::strchr(field + 1, ' ');
    if (!field)
        return std::nullopt;
    s.startTime = std::strtoull(field + 1, nullptr, 10);
    return s;
}

// The environment a process was started with; none when it can't be read (another user's,
// gone, or a zombie's, which is empty).
std::optional<QByteArray> environmentOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0 || bytes.size() + got > kEnvironmentBound)
            break;
        bytes.append(chunk, got);
    }
    ::close(fd);
    // Each variable ends with a NUL; one in front lets every one be found as "\0NAME=".
    bytes.prepend('\0');
    return bytes;
}

// The value of a variable in an environment as environmentOf() reads it.
std::optional<QByteArray> variable(const QByteArray &environment, const char *name)
{
    const QByteArray key = QByteArray(1, '\0') + name + '=';
    const qsizetype at = environment.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + key.size();
    const qsizetype end = environment.indexOf('\0', from);
    return environment.mid(from, end < 0 ? -1 : end - from);
}

// The processes of this user but the app itself, by number.
QList<pid_t> ownProcesses()
{
    QList<pid_t> found;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return found;
    const uid_t me = ::getuid();
    const pid_t self = ::getpid();
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        struct stat info = {};
        if (::fstatat(::dirfd(proc), entry->d_name, &info, 0) != 0 || info.st_uid != me)
            continue;
        found.append(pid_t(pid));
    }
    ::closedir(proc);
    return found;
}

bool alive(const QByteArray &mark)
{
    const qsizetype colon = mark.indexOf(':');
    bool ok = false;
    const pid_t pid = pid_t(mark.left(colon).toLong(&ok));
    if (colon <= 0 || !ok)
        return false;
    const auto state = stateOf(pid);
    return state && state->state != 'Z' &&
           QByteArray::number(state->startTime) == mark.mid(colon + 1);
}

std::atomic<quint64> g_lastRun{0};

QMutex g_lock;
QSet<pid_t> g_runnersChildren;
int g_starting = 0;

#ifdef SYS_pidfd_open
int openProcess(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}
#endif

// Signals the process only while it is still the one that was chosen: held by a process
// descriptor, its number can't be given to another before the signal. One chosen by its mark
// carries it still; one chosen by parentage is the process seen then (its start time).
bool signalChosen(pid_t pid, int signal, const QByteArray &owner, const QByteArray &run,
                  std::optional<quint64> startTime)
{
    const auto carries = [&] {
        if (startTime) {
            const auto state = stateOf(pid);
            return state && state->startTime == *startTime;
        }
        const auto environment = environmentOf(pid);
        if (!environment)
            return false;
        const auto mark = variable(*environment, kOwnerVariable);
        if (!mark || (owner.isEmpty() ? alive(*mark) : *mark != owner))
            return false;
        return run.isEmpty() || variable(*environment, kRunVariable) == run;
    };
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int held = openProcess(pid);
    if (held >= 0) {
        const bool sent =
            carries() && ::syscall(SYS_pidfd_send_signal, held, signal, nullptr, 0) == 0;
        ::close(held);
        return sent;
    }
#endif
    return carries() && ::kill(pid, signal) == 0;
}

// What a list of processes was chosen by, so signalEach() checks each again at the signal.
struct Chosen
{
    QByteArray owner; // empty: left by an earlier run
    QByteArray run;
    std::optional<quint64> startTime; // chosen by parentage: the process seen then
};
QMutex g_chosenLock;
QHash<pid_t, Chosen> g_chosen;

// The processes below roots by parentage (roots left out), each with its start time.
QList<QPair<pid_t, quint64>> descendantsOf(const QList<pid_t> &roots)
{
    QList<QPair<pid_t, quint64>> below;
    if (roots.isEmpty())
        return below;
    QHash<pid_t, ProcessState> states;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return below;
    const pid_t self = ::getpid();
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        if (const auto state = stateOf(pid_t(pid)); state && state->state != 'Z')
            states.insert(pid_t(pid), *state);
    }
    ::closedir(proc);
    QSet<pid_t> seen(roots.cbegin(), roots.cend());
    QList<pid_t> frontier = roots;
    while (!frontier.isEmpty()) {
        const pid_t parent = frontier.takeLast();
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            if (it->parent != parent || seen.contains(it.key()))
                continue;
            seen.insert(it.key());
            frontier.append(it.key());
            below.append({it.key(), it->startTime});
        }
    }
    return below;
}

QList<pid_t> choose(const QByteArray &owner, quint64 run)
{
    const QByteArray runText = run ? QByteArray::number(run) : QByteArray();
    QList<pid_t> found;
    for (const pid_t pid : ownProcesses()) {
        const auto environment = environmentOf(pid);
        if (!environment)
            continue;
        const auto mark = variable(*environment, kOwnerVariable);
        if (!mark)
            continue;
        if (owner.isEmpty() ? alive(*mark) : *mark != owner)
            continue;
        if (!runText.isEmpty() && variable(*environment, kRunVariable) != runText)
            continue;
        found.append(pid);
    }
    // What they started that carries no mark (a daemon that cleared its environment) is
    // theirs by parentage: the app, and the guard each tool runs under, are the subreapers of
    // what the tools start, so it stays below them.
    const QList<QPair<pid_t, quint64>> below = descendantsOf(found);
    QMutexLocker lock(&g_chosenLock);
    for (const pid_t pid : found)
        g_chosen.insert(pid, {owner, runText, std::nullopt});
    QList<pid_t> all = found;
    for (const auto &[pid, startTime] : below) {
        g_chosen.insert(pid, {owner, runText, startTime});
        all.append(pid);
    }
    return all;
}

bool gone(pid_t pid)
{
    const auto state = stateOf(pid);
    return !state || state->state == 'Z' || state->state == 'X';
}

} // namespace

QByteArray ownerMark()
{
    static const QByteArray mark = [] {
        const pid_t self = ::getpid();
        const auto state = stateOf(self);
        return QByteArray::number(self) + ':' +
               QByteArray::number(state ? state->startTime : quint64(0));
    }();
    return mark;
}

quint64 newRun()
{
    return ++g_lastRun;
}

void becomeSubreaper()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

QList<pid_t> marked(quint64 run)
{
    return choose(ownerMark(), run);
}

QList<pid_t> leftByEarlierRuns()
{
    return choose(QByteArray(), 0);
}

int signalEach(const QList<pid_t> &processes, int signal)
{
    int signalled = 0;
    for (const pid_t pid : processes) {
        Chosen chosen;
        {
            QMutexLocker lock(&g_chosenLock);
            chosen = g_chosen.value(pid);
        }
        if (signalChosen(pid, signal, chosen.owner, chosen.run, chosen.startTime))
            ++signalled;
    }
    reapAdopted();
    return signalled;
}

int endEach(const QList<pid_t> &processes, int graceMs)
{
    if (processes.isEmpty())
        return 0;
    const int killed = signalEach(processes, SIGKILL);
    const QDeadlineTimer deadline(graceMs);
    for (;;) {
        reapAdopted();
        const bool allGone = std::all_of(processes.cbegin(), processes.cend(), gone);
        if (allGone || deadline.hasExpired())
            break;
        QThread::msleep(10);
    }
    QMutexLocker lock(&g_chosenLock);
    for (const pid_t pid : processes)
        g_chosen.remove(pid);
    return killed;
}

Starting::Starting()
{
    QMutexLocker lock(&g_lock);
    ++g_starting;
}

Starting::~Starting()
{
    QMutexLocker lock(&g_lock);
    --g_starting;
}

void started(pid_t child)
{
    QMutexLocker lock(&g_lock);
    g_runnersChildren.insert(child);
}

void finished(pid_t child)
{
    QMutexLocker lock(&g_lock);
    g_runnersChildren.remove(child);
}

void reapAdopted()
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return;
    const pid_t self = ::getpid();
    QList<pid_t> ended;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const auto state = stateOf(pid_t(pid));
        if (state && state->parent == self && state->state == 'Z')
            ended.append(pid_t(pid));
    }
    ::closedir(proc);
    if (ended.isEmpty())
        return;
    QMutexLocker lock(&g_lock);
    // A child being started may already have ended: its runner reaps it.
    if (g_starting > 0)
        return;
    for (const pid_t pid : std::as_const(ended)) {
        if (g_runnersChildren.contains(pid))
            continue;
        int status = 0;
        ::waitpid(pid, &status, WNOHANG);
    }
}

} // namespace OwnedChildren
