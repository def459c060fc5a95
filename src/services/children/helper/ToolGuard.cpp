// korvane-guard: every tool the app runs is started under it, so that nothing the tool starts
// outlives the app. The app can only ask the kernel to kill its direct child when it dies; a
// tool's own children, a daemon that called setsid, and one that cleared its environment (and
// so carries none of the app's marks) would run on under the system's first process.
//
//   korvane-guard <app's process id> <exec-failure descriptor> <program> [arguments...]
//
// It runs as two processes. The first (the runners' child, the leader of the run's process
// group) passes on the tool's end: it exits as the tool did, so the runners see the tool's
// status and the run ends when the tool's group has gone, as without it. The second (the
// keeper) is the subreaper of everything the tool starts and leaves the run's group, so that
// a daemon it holds never keeps a run going: it lives until the last of those processes has
// ended and, should the app end first, however it ends, ends them all (SIGTERM, then SIGKILL
// after a short grace) before it goes.
//
// When the program can't be run, its errno is written to the exec-failure descriptor (which
// the app reads until every copy is closed) and the guard exits with 127.
//
// Plain C++ and POSIX only: no Qt.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace {

// Signals a stop sends to the run's whole group: the tool gets them, the first process waits
// for the tool's end and passes it on.
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The keeper's grace between SIGTERM and SIGKILL once the app has gone.
constexpr int kGraceMs = 500;
// How long the keeper goes on ending what it holds before it gives up (a process run as
// another user can't be signalled).
constexpr int kGiveUpMs = 10000;

struct sigaction g_original[3];
sigset_t g_originalMask;

long nowMs()
{
    timespec ts = {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void writeWhole(int fd, const void *data, size_t size)
{
    const char *at = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t done = ::write(fd, at, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        at += done;
        size -= size_t(done);
    }
}

// The parent of a process, from its /proc entry; 0 when it can't be read.
pid_t parentOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char line[1024];
    const ssize_t got = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    line[got] = '\0';
    // "pid (name) state ppid ...": the name may hold anything.
    const char *close = std::strrchr(line, ')');
    char state = 0;
    long parent = 0;
    if (!close || std::sscanf(close + 1, " %c %ld", &state, &parent) != 2)
        return 0;
    return pid_t(parent);
}

// Every process below this one, by parentage.
std::vector<pid_t> descendants()
{
    std::vector<pid_t> all;
    std::vector<std::pair<pid_t, pid_t>> links; // (process, parent)
    if (DIR *proc = ::opendir("/proc")) {
        while (const dirent *entry = ::readdir(proc)) {
            char *end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid > 0 && *end == '\0')
                links.emplace_back(pid_t(pid), parentOf(pid_t(pid)));
        }
        ::closedir(proc);
    }
    std::vector<pid_t> frontier{::getpid()};
    while (!frontier.empty()) {
        const pid_t parent = frontier.back();
        frontier.pop_back();
        for (const auto &[pid, itsParent] : links) {
            if (itsParent == parent) {
                all.push_back(pid);
                frontier.push_back(pid);
            }
        }
    }
    return all;
}

// Reaps what has ended; false once no child is left.
bool reap(pid_t tool, int statusFd, bool *toolReported)
{
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended == 0)
            return true;
        if (ended < 0)
            return errno == EINTR || errno != ECHILD;
        if (ended == tool && !*toolReported) {
            writeWhole(statusFd, &status, sizeof status);
            ::close(statusFd);
            *toolReported = true;
        }
    }
}

// The app has gone: everything below ends, asked first, then killed.
[[noreturn]] void endEverything(pid_t tool, int statusFd, bool *toolReported)
{
    for (const pid_t pid : descendants())
        ::kill(pid, SIGTERM);
    const long start = nowMs();
    for (;;) {
        if (!reap(tool, statusFd, toolReported))
            ::_exit(0);
        const long waited = nowMs() - start;
        if (waited >= kGiveUpMs)
            ::_exit(0);
        if (waited >= kGraceMs) {
            for (const pid_t pid : descendants())
                ::kill(pid, SIGKILL);
        }
        ::usleep(10000);
    }
}

// Closes every descriptor but the standard ones and those kept: what the app handed the tool
// (a pipe's end above all) is the tool's, never held open here past its end.
void closeAllBut(const std::vector<int> &kept)
{
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return;
    std::vector<int> open;
    while (const dirent *entry = ::readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end == '\0' && end != entry->d_name && fd > STDERR_FILENO && fd != ::dirfd(fds))
            open.push_back(int(fd));
    }
    ::closedir(fds);
    for (const int fd : open) {
        bool keep = false;
        for (const int k : kept)
            keep = keep || k == fd;
        if (!keep)
            ::close(fd);
    }
}

bool appGone(int appFd, pid_t app)
{
    if (appFd >= 0) {
        pollfd watched = {appFd, POLLIN, 0};
        return ::poll(&watched, 1, 0) > 0;
    }
    return ::kill(app, 0) != 0 && errno == ESRCH;
}

[[noreturn]] void runTool(char **argv, int failFd)
{
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &g_original[i], nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &g_originalMask, nullptr);
    ::execvp(argv[0], argv);
    const int error = errno;
    writeWhole(failFd, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void keep(pid_t app, int appFd, int failFd, int statusFd, char **argv)
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    sigset_t childEnds;
    sigemptyset(&childEnds);
    sigaddset(&childEnds, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &childEnds, nullptr);
    const int childFd = ::signalfd(-1, &childEnds, SFD_CLOEXEC | SFD_NONBLOCK);
    const pid_t tool = ::fork();
    if (tool == 0)
        runTool(argv, failFd);
    ::close(failFd);
    bool toolReported = false;
    if (tool < 0) {
        const int status = 127 << 8;
        writeWhole(statusFd, &status, sizeof status);
        ::_exit(0);
    }
    // Out of the run's group: a daemon held here never keeps the run going.
    ::setpgid(0, 0);
    // Nothing of the run's output or input is held here.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    closeAllBut({appFd, statusFd, childFd});
    for (;;) {
        if (!reap(tool, statusFd, &toolReported))
            ::_exit(0);
        if (appGone(appFd, app))
            endEverything(tool, statusFd, &toolReported);
        pollfd watched[2] = {{childFd, POLLIN, 0}, {appFd, POLLIN, 0}};
        const int count = appFd >= 0 ? 2 : 1;
        // Without a process descriptor for the app, it is looked at again twice a second.
        (void)::poll(watched, nfds_t(count), childFd < 0 ? 50 : appFd >= 0 ? -1 : 500);
        signalfd_siginfo info;
        while (childFd >= 0 && ::read(childFd, &info, sizeof info) > 0) {
        }
    }
}

// Ends this process as the tool ended.
[[noreturn]] void endAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4)
        return 127;
    const pid_t app = pid_t(std::strtol(argv[1], nullptr, 10));
    const int failFd = int(std::strtol(argv[2], nullptr, 10));
    if (app <= 0 || failFd < 0)
        return 127;
    ::fcntl(failFd, F_SETFD, FD_CLOEXEC);
    // The app held by a process descriptor, taken while it is certainly the app: it is still
    // this process's parent.
    int appFd = -1;
#ifdef SYS_pidfd_open
    appFd = int(::syscall(SYS_pidfd_open, app, 0));
    if (appFd >= 0)
        ::fcntl(appFd, F_SETFD, FD_CLOEXEC);
#endif
    if (::getppid() != app)
        return 127;
    ::sigprocmask(SIG_SETMASK, nullptr, &g_originalMask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(kStopSignals[i], &ignore, &g_original[i]);
    }
    // A keeper whose first process has gone writes its report to no one.
    ::signal(SIGPIPE, SIG_IGN);
    int statusPipe[2];
    if (::pipe2(statusPipe, O_CLOEXEC) != 0)
        return 127;
    const pid_t keeper = ::fork();
    if (keeper < 0)
        return 127;
    if (keeper == 0) {
        ::close(statusPipe[0]);
        keep(app, appFd, failFd, statusPipe[1], argv + 3);
    }
    ::close(statusPipe[1]);
    ::close(failFd);
    if (appFd >= 0)
        ::close(appFd);
    int status = 0;
    ssize_t got = 0;
    do {
        got = ::read(statusPipe[0], &status, sizeof status);
    } while (got < 0 && errno == EINTR);
    // The keeper killed before the tool ended (a stop of the run reaches it by its mark): the
    // run was ended.
    if (got != ssize_t(sizeof status))
        status = SIGKILL;
    endAs(status);
}
