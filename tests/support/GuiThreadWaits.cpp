#include "GuiThreadWaits.h"

#include "GuiThread.h"
#include "StallWatchdog.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QtTest>

#include <array>
#include <cstdarg>
#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<int> g_watches{0};
std::atomic<int> g_exempts{0};
std::atomic<int> g_seen{0};
std::atomic<pthread_t> g_guiThread{};

struct Recorded
{
    const char *what;
    std::array<void *, 48> frames;
    int count;
};

QMutex g_lock;
QList<Recorded> g_recorded;

bool watchedHere()
{
    return g_watches.load(std::memory_order_relaxed) > 0 &&
           g_exempts.load(std::memory_order_relaxed) == 0 &&
           pthread_equal(pthread_self(), g_guiThread.load(std::memory_order_relaxed));
}

void record(const char *what)
{
    Recorded r{what, {}, 0};
    r.count = backtrace(r.frames.data(), int(r.frames.size()));
    g_seen.fetch_add(1);
    QMutexLocker lock(&g_lock);
    g_recorded.append(r);
}

// A blocking runner was asked for on the GUI thread (and refused): the test fails at once,
// naming who asked, watched or not.
void refusedByARunner(const char *what)
{
    std::array<void *, 48> frames;
    const int count = backtrace(frames.data(), int(frames.size()));
    g_seen.fetch_add(1);
    const QString message =
        QStringLiteral("A blocking runner was asked to wait for %1 on the GUI thread, here:\n%2")
            .arg(QString::fromLatin1(what), StallWatchdog::stackText(frames.data() + 1, count - 1));
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    else
        std::fprintf(stderr, "FAIL!  : %s\n", qPrintable(message));
}

// Every program that watches its screens is told of such a call from its start.
const bool g_handlerSet = [] {
    GuiThread::setWaitHandler(&refusedByARunner);
    return true;
}();

// KORVANE_GUI_FILE_TRACE=FILE: every call that reaches the file system on the watched GUI
// thread (a file's status, an open, a listing, a close of a file) is noted with its stack, and
// each different stack is appended to FILE once when the watch ends, with how often it came.
// For finding such calls, which are fast here and slow on a disk a backup is filling; off
// unless asked for.
const QByteArray g_traceFile = qgetenv("KORVANE_GUI_FILE_TRACE");
thread_local bool t_tracing = false;

struct Traced
{
    QByteArray what;
    int count = 0;
    std::array<void *, 40> frames;
    int depth = 0;
};
QMutex g_traceLock;
QHash<QByteArray, Traced> g_traced;

void trace(const char *call, const char *path)
{
    if (g_traceFile.isEmpty() || t_tracing || !watchedHere())
        return;
    t_tracing = true;
    Traced t;
    t.depth = backtrace(t.frames.data(), int(t.frames.size()));
    const QByteArray key(reinterpret_cast<const char *>(t.frames.data()),
                         qsizetype(sizeof(void *)) * t.depth);
    {
        QMutexLocker lock(&g_traceLock);
        Traced &known = g_traced[key];
        if (known.count++ == 0) {
            known = t;
            known.count = 1;
            known.what = QByteArray(call) + ' ' + (path ? QByteArray(path) : QByteArray());
        }
    }
    t_tracing = false;
}

void traceFd(const char *call, int fd)
{
    if (g_traceFile.isEmpty() || t_tracing || !watchedHere())
        return;
    // A file with no name (the QML engine's code pages) is no disk's.
    struct stat st;
    if (::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && st.st_nlink > 0)
        trace(call, nullptr);
}

void writeTrace()
{
    if (g_traceFile.isEmpty())
        return;
    QHash<QByteArray, Traced> traced;
    {
        QMutexLocker lock(&g_traceLock);
        traced.swap(g_traced);
    }
    if (traced.isEmpty())
        return;
    // Naming the frames reads the program's symbols: the trace's own work, no screen's.
    const StallWatchdog::Exempt naming;
    t_tracing = true;
    QByteArray text;
    for (const Traced &t : std::as_const(traced))
        text += "== " + QByteArray::number(t.count) + "x " + t.what + " in " +
                QByteArray(QTest::currentTestFunction() ? QTest::currentTestFunction() : "-") +
                '\n' + StallWatchdog::stackText(t.frames.data() + 2, t.depth - 2).toLocal8Bit() +
                '\n';
    QFile out(QString::fromLocal8Bit(g_traceFile));
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write(text);
    t_tracing = false;
}

template<typename Function> Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The C library's own, taken over in this program so that every library's call comes here
// first.
extern "C" {

int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    if (watchedHere())
        record("fsync (a flush to the disk)");
    return next(fd);
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    if (watchedHere())
        record("fdatasync (a flush to the disk)");
    return next(fd);
}

int syncfs(int fd)
{
    static const auto next = real<int (*)(int)>("syncfs");
    if (watchedHere())
        record("syncfs (a flush to the disk)");
    return next(fd);
}

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags)
{
    static const auto next =
        real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    if (watchedHere())
        record("sync_file_range (a flush to the disk)");
    return next(fd, offset, count, flags);
}

int flock(int fd, int operation)
{
    static const auto next = real<int (*)(int, int)>("flock");
    if (watchedHere() && (operation & (LOCK_SH | LOCK_EX)))
        record("flock (a lock file)");
    return next(fd, operation);
}

int lockf(int fd, int command, off_t length)
{
    static const auto next = real<int (*)(int, int, off_t)>("lockf");
    if (watchedHere() && command != F_ULOCK)
        record("lockf (a lock file)");
    return next(fd, command, length);
}

pid_t waitpid(pid_t pid, int *status, int options)
{
    static const auto next = real<pid_t (*)(pid_t, int *, int)>("waitpid");
    if (watchedHere() && !(options & WNOHANG))
        record("waitpid (a child waited for)");
    return next(pid, status, options);
}

int waitid(idtype_t type, id_t id, siginfo_t *info, int options)
{
    static const auto next = real<int (*)(idtype_t, id_t, siginfo_t *, int)>("waitid");
    if (watchedHere() && !(options & WNOHANG))
        record("waitid (a child waited for)");
    return next(type, id, info, options);
}

pid_t wait4(pid_t pid, int *status, int options, struct rusage *usage)
{
    static const auto next = real<pid_t (*)(pid_t, int *, int, struct rusage *)>("wait4");
    if (watchedHere() && !(options & WNOHANG))
        record("wait4 (a child waited for)");
    return next(pid, status, options, usage);
}

// Calls that reach the file system, noted only while a trace is asked for (above).
int access(const char *path, int mode)
{
    static const auto next = real<int (*)(const char *, int)>("access");
    trace("access", path);
    return next(path, mode);
}

int faccessat(int dir, const char *path, int mode, int flags)
{
    static const auto next = real<int (*)(int, const char *, int, int)>("faccessat");
    trace("faccessat", path);
    return next(dir, path, mode, flags);
}

int stat64(const char *path, struct stat64 *buf)
{
    static const auto next = real<int (*)(const char *, struct stat64 *)>("stat64");
    trace("stat64", path);
    return next(path, buf);
}

int lstat64(const char *path, struct stat64 *buf)
{
    static const auto next = real<int (*)(const char *, struct stat64 *)>("lstat64");
    trace("lstat64", path);
    return next(path, buf);
}

int fstatat64(int dir, const char *path, struct stat64 *buf, int flags)
{
    static const auto next = real<int (*)(int, const char *, struct stat64 *, int)>("fstatat64");
    trace("fstatat64", path);
    return next(dir, path, buf, flags);
}

int statx(int dir, const char *path, int flags, unsigned int mask, struct statx *buf)
{
    static const auto next =
        real<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    // A status of the descriptor itself (an empty path) reaches nothing new.
    if (*path)
        trace("statx", path);
    return next(dir, path, flags, mask, buf);
}

// An open's third argument, there only when it may make a file.
#define KORVANE_OPEN_MODE(flags)                                                                   \
    mode_t mode = 0;                                                                               \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                         \
        va_list list;                                                                              \
        va_start(list, flags);                                                                     \
        mode = va_arg(list, mode_t);                                                               \
        va_end(list);                                                                              \
    }

int open64(const char *path, int flags, ...)
{
    static const auto next = real<int (*)(const char *, int, ...)>("open64");
    KORVANE_OPEN_MODE(flags)
    trace("open", path);
    return next(path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...)
{
    static const auto next = real<int (*)(int, const char *, int, ...)>("openat64");
    KORVANE_OPEN_MODE(flags)
    trace("openat", path);
    return next(dir, path, flags, mode);
}

#undef KORVANE_OPEN_MODE

DIR *opendir(const char *path)
{
    static const auto next = real<DIR *(*)(const char *)>("opendir");
    trace("opendir", path);
    return next(path);
}

ssize_t readlink(const char *path, char *buf, size_t size)
{
    static const auto next = real<ssize_t (*)(const char *, char *, size_t)>("readlink");
    trace("readlink", path);
    return next(path, buf, size);
}

char *realpath(const char *path, char *resolved)
{
    static const auto next = real<char *(*)(const char *, char *)>("realpath");
    trace("realpath", path);
    return next(path, resolved);
}

int close(int fd)
{
    static const auto next = real<int (*)(int)>("close");
    traceFd("close", fd);
    return next(fd);
}

// QProcess's own waits, which reach the child through a process descriptor and the kernel
// directly rather than the C library's wait functions: taken over by their symbols (neither
// is virtual, so every call from outside Qt comes through here).
class QProcess;

bool _ZN8QProcess15waitForFinishedEi(QProcess *process, int msecs)
{
    static const auto next = real<bool (*)(QProcess *, int)>("_ZN8QProcess15waitForFinishedEi");
    if (watchedHere())
        record("QProcess::waitForFinished (a child waited for)");
    return next(process, msecs);
}

bool _ZN8QProcess14waitForStartedEi(QProcess *process, int msecs)
{
    static const auto next = real<bool (*)(QProcess *, int)>("_ZN8QProcess14waitForStartedEi");
    if (watchedHere())
        record("QProcess::waitForStarted (a child waited for)");
    return next(process, msecs);
}

} // extern "C"

namespace GuiThreadWaits {

void watch(bool begin)
{
    if (begin) {
        g_guiThread.store(pthread_self());
        g_watches.fetch_add(1);
    } else {
        if (g_watches.fetch_sub(1) == 1)
            writeTrace();
    }
}

void exempt(bool begin)
{
    g_exempts.fetch_add(begin ? 1 : -1);
}

QList<Wait> take()
{
    QList<Recorded> recorded;
    {
        QMutexLocker lock(&g_lock);
        recorded.swap(g_recorded);
    }
    QList<Wait> waits;
    for (const Recorded &r : recorded)
        // The first frame is record()'s own.
        waits.append({QString::fromLatin1(r.what),
                      StallWatchdog::stackText(r.frames.data() + 1, r.count - 1)});
    return waits;
}

int seen()
{
    return g_seen.load();
}

QString report(const QList<Wait> &waits)
{
    QStringList parts;
    for (const Wait &wait : waits)
        parts.append(QStringLiteral("The GUI thread waited on the disk or a child: %1, here:\n%2")
                         .arg(wait.what, wait.stack));
    return parts.join(u'\n');
}

} // namespace GuiThreadWaits
