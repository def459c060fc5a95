#include "Shell.h"

#include "AdminCommand.h"
#include "Collector.h"
#include "GuiThread.h"
#include "HomeFolder.h"
#include "LaunchError.h"
#include "LineReader.h"
#include "OwnedChildren.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcShell, "korvane.shell")

namespace {

const QString kZsh = QStringLiteral("/bin/zsh");

// How often a runner waiting on a child looks whether a stop must be escalated.
constexpr int kLookAgainMs = 250;

// Every child the runners have started and not yet reaped, for stopAllChildren.
QMutex childrenLock;
QSet<ProcessControl *> liveChildren;
// How many ChildrenRefused live: while any does, no runner starts a child.
std::atomic<int> childrenRefused{0};
// Every child started, for childrenStarted().
std::atomic<quint64> childrenStartedCount{0};

QString systemHomeFolder()
{
    // HOME first, so tests and fixture homes work; the password database when it is unset.
    const QString home = homeFolder();
    if (!home.isEmpty() && home != QDir::rootPath())
        return home;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return QString::fromLocal8Bit(pw->pw_dir);
    return home;
}

QProcessEnvironment processEnvironment(const QMap<QString, QString> &extra = {})
{
    QProcessEnvironment env;
    const auto vars = shellEnvironment();
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        env.insert(it.key(), it.value());
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        env.insert(it.key(), it.value());
    // Whatever started the app may have marked it: its children carry the app's own marks,
    // and a program started to outlive the app (launchDetached) carries none.
    env.remove(QString::fromLatin1(OwnedChildren::kOwnerVariable));
    env.remove(QString::fromLatin1(OwnedChildren::kRunVariable));
    return env;
}

// A bare program name is looked up in the child's PATH, not the app's, so tools placed in
// the home folder's .local/bin are found as the shell would find them.
QString resolvedProgram(const QString &executable, const QProcessEnvironment &env)
{
    if (executable.contains(u'/'))
        return executable;
    const QStringList dirs = env.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    const QString found = QStandardPaths::findExecutable(executable, dirs);
    return found.isEmpty() ? executable : found;
}

QString joinedLines(const Collector<QString> &lines)
{
    return lines.items().join(u'\n');
}

// The processes of a process group that still run. A zombie has ended (it waits only for its
// new parent to collect its status) and is left out. none when /proc can't be read.
std::optional<std::vector<pid_t>> groupMembers(pid_t group)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    std::vector<pid_t> members;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char line[1024];
        const ssize_t got = ::read(fd, line, sizeof line - 1);
        ::close(fd);
        if (got <= 0)
            continue;
        line[got] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold anything, so the fields are read
        // after its last parenthesis.
        const char *close = std::strrchr(line, ')');
        char state = 0;
        long ppid = 0;
        long pgrp = 0;
        if (!close || std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3)
            continue;
        if (pgrp == group && state != 'Z' && state != 'X')
            members.push_back(pid_t(pid));
    }
    ::closedir(proc);
    return members;
}

// Waits until no process of the group runs any more. The members are watched through process
// descriptors, which become readable when they end; the group is looked at again after each
// end and every quarter second, for a member started meanwhile. A deadline that passes kills
// the group through control (its time limit), and so does a stop not obeyed within graceMs.
void waitForGroupToGo(pid_t group, ProcessControl &control, const QDeadlineTimer &deadline,
                      int graceMs)
{
    for (;;) {
        // No process at all in the group: nothing to look for.
        if (::kill(-group, 0) != 0 && errno == ESRCH)
            return;
        const auto members = groupMembers(group);
        if (members && members->empty())
            return;
        if (deadline.hasExpired() && !control.timedOut())
            control.markTimedOut();
        control.escalateStop(graceMs);
        int waitMs = kLookAgainMs;
        if (!deadline.isForever() && !control.timedOut())
            waitMs = int(std::clamp<qint64>(deadline.remainingTime(), 1, kLookAgainMs));
        std::vector<pollfd> watched;
        if (members) {
#ifdef SYS_pidfd_open
            for (const pid_t pid : *members) {
                const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
                if (fd >= 0)
                    watched.push_back({fd, POLLIN, 0});
            }
#endif
        }
        if (watched.empty()) {
            // No process descriptors on this system: looked at again shortly.
            QThread::msleep(20);
            continue;
        }
        ::poll(watched.data(), nfds_t(watched.size()), waitMs);
        for (const pollfd &entry : watched)
            ::close(entry.fd);
    }
}

} // namespace

QMap<QString, QString> shellEnvironment()
{
    QMap<QString, QString> env;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString &key : own.keys())
        env.insert(key, own.value(key));
    const QString home = systemHomeFolder();
    QStringList path = {QStringLiteral("/opt/homebrew/bin"),
                        QStringLiteral("/usr/local/bin"),
                        home + QStringLiteral("/.local/bin"),
                        QStringLiteral("/usr/bin"),
                        QStringLiteral("/bin"),
                        QStringLiteral("/usr/sbin"),
                        QStringLiteral("/sbin")};
    // An empty entry would make the shell search the current folder, so none is added.
    const QString inherited = own.value(QStringLiteral("PATH"));
    if (!inherited.isEmpty())
        path.append(inherited);
    env.insert(QStringLiteral("PATH"), path.join(u':'));
    env.insert(QStringLiteral("HOME"), home);
    return env;
}

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + quoted + u'\'';
}

namespace {
// rm stays on each argument's file system, and refuses an argument that is a mount point.
const QString kRemoveTree = QStringLiteral("rm -rf --one-file-system --preserve-root=all -- ");
} // namespace

QString removeTreeCommand(const QString &path)
{
    return kRemoveTree + shellQuoted(path);
}

QString removeEntriesCommand(const QString &folder)
{
    return QStringLiteral("find ") + shellQuoted(folder) +
           QStringLiteral(" -mindepth 1 -maxdepth 1 -exec ") + kRemoveTree + QStringLiteral("{} +");
}

QString appleScriptEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QThreadPool *processPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // Each child holds a thread while it lives, and long ones (a log stream, a backup)
        // may live as long as the app: any number run at once, none ever queues.
        p->setMaxThreadCount(std::numeric_limits<int>::max());
        p->setExpiryTimeout(30000);
        // When the application object goes (the end of main), the children still running are
        // stopped and their runners waited for while all they use still exists: a runner left
        // going past it (a file manager started a moment before a quit) would touch what the
        // exit has already torn down.
        qAddPostRoutine([] {
            // Runs still queued start nothing once the app is going.
            const ChildrenRefused going;
            stopAllChildren(2000);
            processPool()->waitForDone(5000);
        });
        return p;
    }();
    return pool;
}

namespace {

const QString kRefusedOnGuiThread =
    QStringLiteral("not started: a child is never waited for on the GUI thread");

// The guard every tool runs under (see services/helper/ToolGuard.cpp): beside the running
// program, as built, or in its libexec folder, as installed. Empty when there is none; the tool
// then runs as the child itself, and dies with the app, but what it started may not.
QString guardProgram()
{
    static const QString found = [] {
        const QString dir = QCoreApplication::instance()
                                ? QCoreApplication::applicationDirPath()
                                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        if (dir.isEmpty())
            return QString();
        const QString name = QStringLiteral("korvane-guard");
        for (const QString &candidate :
             {dir + u'/' + name, dir + QStringLiteral("/../libexec/korvane/") + name}) {
            const QFileInfo info(candidate);
            if (info.isFile() && info.isExecutable())
                return info.canonicalFilePath();
        }
        qCWarning(lcShell) << "korvane-guard is missing: what a tool starts may outlive the app";
        return QString();
    }();
    return found;
}

// The errno the guard wrote when the program could not be run, read until every copy of the
// pipe's writing end has closed (the tool's own at its exec); 0 when it was run.
int execFailure(int readEnd)
{
    int error = 0;
    qsizetype got = 0;
    while (got < qsizetype(sizeof error)) {
        const ssize_t n =
            ::read(readEnd, reinterpret_cast<char *>(&error) + got, sizeof error - size_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    return got == qsizetype(sizeof error) ? error : 0;
}

// Hands on at most the bytes left under the cap; once the child prints past it, its group is
// ended (a child it may not signal, one run as another user, is drained to its end with
// the rest dropped).
class CappedOutput
{
public:
    explicit CappedOutput(qint64 cap) : m_cap(cap) {}

    // The part of chunk that still fits.
    QByteArray take(QProcess &process, QByteArray chunk)
    {
        if (m_cap < 0 || chunk.isEmpty())
            return chunk;
        const qint64 room = m_cap - m_kept;
        if (chunk.size() > room) {
            chunk.truncate(std::max<qint64>(room, 0));
            if (!m_capped) {
                m_capped = true;
                // Not reaped yet (it is still being read), so the group is still its own.
                ::kill(-pid_t(process.processId()), SIGKILL);
            }
        }
        m_kept += chunk.size();
        return chunk;
    }
    [[nodiscard]] bool capped() const { return m_capped; }

private:
    qint64 m_cap;
    qint64 m_kept = 0;
    bool m_capped = false;
};

} // namespace

int runProcess(const QString &executable, const QStringList &arguments,
               const std::function<void(const QString &)> &onLine, qint64 outputCap, bool *capped)
{
    ProcessOptions options;
    options.outputCap = outputCap;
    return runProcess(executable, arguments, onLine, options, capped);
}

namespace {

// Starts a prepared process as the leader of a process group of its own, registered so that
// quitting can stop it, hands each piece of what it prints to onBytes, and returns once every
// process of its group has gone (ended, timed out, or stopped and, past the grace, killed).
// False when it could not be started; then errorString says why.
bool runInOwnGroup(QProcess &process, const QString &program, const QStringList &arguments,
                   const std::shared_ptr<ProcessControl> &control, const ProcessOptions &options,
                   const std::function<void(const QByteArray &)> &onBytes, bool *capped,
                   QString *errorString)
{
    if (GuiThread::refuseWait("a child process")) {
        control->markFinished();
        *errorString = kRefusedOnGuiThread;
        return false;
    }
    // The marks of the app and of this run, which whatever the child starts inherits.
    QProcessEnvironment environment = process.processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(OwnedChildren::kOwnerVariable),
                       QString::fromLatin1(OwnedChildren::ownerMark()));
    environment.insert(QString::fromLatin1(OwnedChildren::kRunVariable),
                       QString::number(control->run()));
    process.setProcessEnvironment(environment);
    // The tool runs under the guard, which ends what it started once the app has gone; the
    // guard tells through a pipe of its own when the program could not be run.
    const QString guard = guardProgram();
    QList<int> inheritedDescriptors = options.inheritedDescriptors;
    int failurePipe[2] = {-1, -1};
    if (!guard.isEmpty() && ::pipe2(failurePipe, O_CLOEXEC) != 0) {
        control->markFinished();
        *errorString = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const auto closePipe = qScopeGuard([&failurePipe] {
        for (const int fd : failurePipe) {
            if (fd >= 0)
                ::close(fd);
        }
    });
    QString started = program;
    QStringList startedArguments = arguments;
    if (!guard.isEmpty()) {
        started = guard;
        startedArguments =
            QStringList{QString::number(::getpid()), QString::number(failurePipe[1]), program} +
            arguments;
        inheritedDescriptors.append(failurePipe[1]);
    }
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier(
        [inherited = inheritedDescriptors, input = options.standardInput, app = ::getpid()] {
            // Killed with the app, however it ends; an app already gone by now is seen here.
            // (The runner's thread waits for the child as long as it runs, so the thread's
            // end, which the kernel counts as the parent's, never comes first.)
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != app)
                ::_exit(127);
            ::setpgid(0, 0);
            for (const int fd : inherited) {
                const int flags = ::fcntl(fd, F_GETFD);
                if (flags >= 0)
                    ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
            }
            // Over the null device set below; the copy is not closed on exec.
            if (input >= 0 && input != STDIN_FILENO)
                ::dup2(input, STDIN_FILENO);
        });
    // A tool that prompts must never hang the app.
    process.setStandardInputFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(options.timeLimitMs >= 0 ? qint64(options.timeLimitMs)
                                                           : qint64(-1));
    {
        QMutexLocker lock(&childrenLock);
        liveChildren.insert(control.get());
    }
    const auto unregister = qScopeGuard([&control] {
        QMutexLocker lock(&childrenLock);
        liveChildren.remove(control.get());
    });
    qint64 pid = 0;
    {
        const OwnedChildren::Starting starting;
        childrenStartedCount.fetch_add(1, std::memory_order_relaxed);
        process.start(started, startedArguments);
        if (!process.waitForStarted(-1)) {
            control->markFinished();
            *errorString = process.errorString();
            return false;
        }
        pid = process.processId();
        OwnedChildren::started(pid_t(pid));
    }
    const auto reaped = qScopeGuard([pid] {
        OwnedChildren::finished(pid_t(pid));
        OwnedChildren::reapAdopted();
    });
    if (failurePipe[1] >= 0) {
        ::close(failurePipe[1]);
        failurePipe[1] = -1;
        // As QProcess says of a program it could not run.
        if (const int error = execFailure(failurePipe[0]); error != 0) {
            process.waitForFinished(-1);
            control->markFinished();
            *errorString =
                QStringLiteral("execve: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
    }
    control->markStarted(pid);
    CappedOutput output(options.outputCap);
    while (process.state() == QProcess::Running) {
        if (deadline.hasExpired()) {
            // Past its time limit: ended for certain, and said so.
            qCDebug(lcShell) << program << "ran past" << options.timeLimitMs << "ms; killed";
            control->markTimedOut();
            break;
        }
        control->escalateStop(options.stopGraceMs);
        qint64 wait = kLookAgainMs;
        if (!deadline.isForever())
            wait = std::clamp<qint64>(deadline.remainingTime(), 1, kLookAgainMs);
        if (process.waitForReadyRead(int(wait)))
            onBytes(output.take(process, process.readAll()));
    }
    process.waitForFinished(-1);
    onBytes(output.take(process, process.readAll()));
    waitForGroupToGo(pid_t(pid), *control, deadline, options.stopGraceMs);
    // A stopped run ends too what its tools started and that left their group (a daemon
    // that called setsid): the run is over only when all of it is gone.
    if (control->stopRequested() || control->timedOut())
        OwnedChildren::endEach(OwnedChildren::marked(control->run()), options.stopGraceMs);
    control->markFinished();
    if (capped)
        *capped = output.capped();
    if (output.capped())
        qCDebug(lcShell) << program << "printed more than" << options.outputCap << "bytes; ended";
    if (process.exitStatus() == QProcess::CrashExit)
        control->markCrashed();
    return true;
}

} // namespace

int runProcess(const QString &executable, const QStringList &arguments,
               const std::function<void(const QString &)> &onLine, const ProcessOptions &options,
               bool *capped)
{
    LineReader reader(onLine);
    // Every child has a control while it runs, so that quitting can stop it.
    const std::shared_ptr<ProcessControl> control =
        options.control ? options.control : std::make_shared<ProcessControl>();
    // A run whose stop was asked before it began starts no child: a stop reaches a child only
    // once it runs, and on a loaded machine the tool got through its first steps (files
    // written, a search begun) before it did. Ended as a child ended by the stop ends: by the
    // terminate signal, which is its status.
    if (control->stopRequested() || childrenRefused.load() > 0) {
        control->markCrashed();
        control->markFinished();
        return SIGTERM;
    }
    QProcess process;
    const QProcessEnvironment env = processEnvironment(options.environment);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(systemHomeFolder());
    if (options.discardErrors)
        process.setStandardErrorFile(QProcess::nullDevice());
    else
        process.setProcessChannelMode(QProcess::MergedChannels);
    QString error;
    if (!runInOwnGroup(
            process, resolvedProgram(executable, env), arguments, control, options,
            [&reader](const QByteArray &bytes) { reader.feed(bytes); }, capped, &error)) {
        if (error != kRefusedOnGuiThread) // said already, with who asked
            qCWarning(lcShell) << "could not start" << executable << error;
        throw LaunchError(error);
    }
    reader.flush();
    if (process.exitStatus() == QProcess::CrashExit)
        return process.exitCode() != 0 ? process.exitCode() : 1;
    return process.exitCode();
}

QFuture<int> shell(const QString &executable, const QStringList &arguments,
                   std::function<void(const QString &)> onLine)
{
    return shell(executable, arguments, std::move(onLine), ProcessOptions{});
}

QFuture<int> shell(const QString &executable, const QStringList &arguments,
                   std::function<void(const QString &)> onLine, ProcessOptions options)
{
    return QtConcurrent::run(processPool(), [executable, arguments, onLine = std::move(onLine),
                                             options = std::move(options)] {
        return runProcess(executable, arguments, onLine, options);
    });
}

ProcessControl::ProcessControl() : m_run(OwnedChildren::newRun()) {}

void ProcessControl::terminate()
{
    QMutexLocker locker(&m_lock);
    if (!m_stopRequested)
        m_sinceStop.start();
    m_stopRequested = true;
    signalLocked(SIGTERM);
}

bool ProcessControl::escalateStop(int graceMs)
{
    QMutexLocker locker(&m_lock);
    if (!m_stopRequested)
        return false;
    if (!m_killed && m_sinceStop.isValid() && m_sinceStop.hasExpired(graceMs)) {
        m_killed = true;
        signalLocked(SIGKILL);
    }
    return true;
}

void ProcessControl::kill()
{
    QMutexLocker locker(&m_lock);
    m_stopRequested = true;
    m_killed = true;
    signalLocked(SIGKILL);
}

bool ProcessControl::stopRequested() const
{
    QMutexLocker locker(&m_lock);
    return m_stopRequested;
}

bool ProcessControl::killed() const
{
    QMutexLocker locker(&m_lock);
    return m_killed;
}

qint64 ProcessControl::processId() const
{
    QMutexLocker locker(&m_lock);
    return m_pid;
}

bool ProcessControl::hasFinished() const
{
    QMutexLocker locker(&m_lock);
    return m_finished;
}

bool ProcessControl::timedOut() const
{
    QMutexLocker locker(&m_lock);
    return m_timedOut;
}

bool ProcessControl::crashed() const
{
    QMutexLocker locker(&m_lock);
    return m_crashed;
}

void ProcessControl::markCrashed()
{
    QMutexLocker locker(&m_lock);
    m_crashed = true;
}

void ProcessControl::markStarted(qint64 pid)
{
    QMutexLocker locker(&m_lock);
    m_pid = pid;
    m_finished = false;
    m_crashed = false;
    if (m_killed)
        signalLocked(SIGKILL);
    else if (m_stopRequested)
        signalLocked(SIGTERM);
}

void ProcessControl::markFinished()
{
    QMutexLocker locker(&m_lock);
    m_finished = true;
}

void ProcessControl::markTimedOut()
{
    QMutexLocker locker(&m_lock);
    m_timedOut = true;
    signalLocked(SIGKILL);
}

void ProcessControl::signalLocked(int signal) const
{
    if (m_pid <= 0 || m_finished)
        return;
    // The group outlives its leader's end only while another of its processes runs, and a
    // group's number is not given to a new process meanwhile.
    ::kill(-static_cast<pid_t>(m_pid), signal);
}

ChildrenRefused::ChildrenRefused()
{
    ++childrenRefused;
}

ChildrenRefused::~ChildrenRefused()
{
    --childrenRefused;
}

int stopAllChildren(int graceMs)
{
    const auto live = [] {
        QMutexLocker lock(&childrenLock);
        QList<ProcessControl *> running;
        for (ProcessControl *child : std::as_const(liveChildren)) {
            if (!child->hasFinished())
                running.append(child);
        }
        return running;
    };
    // A control stays registered (and alive) until its runner has reaped the child, so the
    // pointers taken here are valid while the lock is held; signals go through the lock.
    const auto signalAll = [](bool kill) {
        QMutexLocker lock(&childrenLock);
        for (ProcessControl *child : std::as_const(liveChildren))
            kill ? child->kill() : child->terminate();
    };
    const auto waitUntilGone = [&](int ms) {
        QDeadlineTimer deadline(ms);
        while (!live().isEmpty() && !deadline.hasExpired())
            QThread::msleep(10);
    };
    // What they started that left their groups, now the app's by adoption or gone to the
    // system's first process: still marked as the app's.
    const auto endStrays = [] { OwnedChildren::endEach(OwnedChildren::marked(), 2000); };
    if (live().isEmpty()) {
        endStrays();
        return 0;
    }
    signalAll(false);
    waitUntilGone(graceMs);
    const int stubborn = int(live().size());
    if (stubborn > 0) {
        signalAll(true);
        waitUntilGone(2000);
    }
    endStrays();
    return stubborn;
}

QString runShell(const QString &command, qint64 outputCap, bool *truncated,
                 const std::shared_ptr<ProcessControl> &control)
{
    return QString::fromUtf8(runShellBytes(command, outputCap, truncated, control));
}

QByteArray runShellBytes(const QString &command, qint64 outputCap, bool *truncated,
                         const std::shared_ptr<ProcessControl> &given)
{
    if ((given && given->stopRequested()) || childrenRefused.load() > 0)
        return {};
    QProcess process;
    process.setProcessEnvironment(processEnvironment());
    process.setStandardErrorFile(QProcess::nullDevice());
    ProcessOptions options;
    options.outputCap = outputCap;
    const std::shared_ptr<ProcessControl> control =
        given ? given : std::make_shared<ProcessControl>();
    QByteArray out;
    QString error;
    if (!runInOwnGroup(
            process, kZsh, {QStringLiteral("-lc"), command}, control, options,
            [&out](const QByteArray &bytes) { out += bytes; }, truncated, &error)) {
        if (error != kRefusedOnGuiThread)
            qCWarning(lcShell) << "could not start" << kZsh << error;
        return {};
    }
    return out;
}

ShellResult runCollected(const QString &executable, const QStringList &arguments, qint64 outputCap)
{
    ProcessOptions options;
    options.outputCap = outputCap;
    return runCollected(executable, arguments, options);
}

ShellResult runCollected(const QString &executable, const QStringList &arguments,
                         const ProcessOptions &options)
{
    Collector<QString> lines;
    try {
        bool capped = false;
        const int status = runProcess(
            executable, arguments, [&lines](const QString &line) { lines.append(line); }, options,
            &capped);
        return {status, joinedLines(lines), capped};
    } catch (const LaunchError &error) {
        // Said in the output, so a row or log that shows why a command failed has a reason.
        return {-1, QStringLiteral("Could not start %1: %2").arg(executable, error.message())};
    }
}

ShellResult runShellBlocking(const QString &command, qint64 outputCap)
{
    return runCollected(kZsh, {QStringLiteral("-lc"), command}, outputCap);
}

QFuture<ShellResult> runShellAsync(const QString &command, qint64 outputCap)
{
    return QtConcurrent::run(processPool(),
                             [command, outputCap] { return runShellBlocking(command, outputCap); });
}

QFuture<ShellResult> runShellAsync(const QString &command, std::shared_ptr<ProcessControl> control,
                                   qint64 outputCap)
{
    return QtConcurrent::run(processPool(), [command, control, outputCap] {
        ProcessOptions options;
        options.control = control;
        options.outputCap = outputCap;
        return runCollected(kZsh, {QStringLiteral("-lc"), command}, options);
    });
}

namespace {

const ShellResult kAdminRefusedOnGuiThread{
    -1, QStringLiteral("Not started: a child is never waited for on the GUI thread.")};

} // namespace

ShellResult runShellAsAdminBlocking(const QString &command, qint64 outputCap)
{
    if (GuiThread::refuseWait("an administrator command"))
        return kAdminRefusedOnGuiThread;
    if (const AdminBackend &fake = adminBackendForTesting())
        return fake(command);
    const AdminPlatform platform = currentAdminPlatform();
    return runAdminInvocation(adminInvocation(command, platform), platform, outputCap);
}

ShellResult runProgramAsAdminBlocking(const QString &program, const QStringList &arguments,
                                      qint64 outputCap)
{
    return runProgramAsAdminBlocking(program, arguments, -1, outputCap);
}

ShellResult runProgramAsAdminBlocking(const QString &program, const QStringList &arguments,
                                      int standardInput, qint64 outputCap)
{
    if (GuiThread::refuseWait("an administrator command"))
        return kAdminRefusedOnGuiThread;
    if (const AdminProgramBackend &fake = adminProgramBackendForTesting())
        return fake(program, arguments, standardInput);
    if (const AdminBackend &fake = adminBackendForTesting())
        return fake(quotedCommandLine(program, arguments));
    const AdminPlatform platform = currentAdminPlatform();
    return runAdminInvocation(adminProgramInvocation(program, arguments, platform), platform,
                              outputCap, standardInput);
}

QFuture<ShellResult> runShellAsAdmin(const QString &command, qint64 outputCap)
{
    return QtConcurrent::run(processPool(), [command, outputCap] {
        return runShellAsAdminBlocking(command, outputCap);
    });
}

bool launchDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(processEnvironment());
    process.setWorkingDirectory(systemHomeFolder());
    process.setStandardInputFile(QProcess::nullDevice());
    childrenStartedCount.fetch_add(1, std::memory_order_relaxed);
    return process.startDetached();
}

quint64 childrenStarted()
{
    return childrenStartedCount.load(std::memory_order_relaxed);
}

bool isAdminCancelled(const ShellResult &result)
{
    if (result.status == -128)
        return true;
    if (result.status == 0)
        return false;
    // The runner's own last line, "User canceled. (-128)", or osascript's form of it
    // ("0:42: execution error: User canceled. (-128)"); a command's output that merely
    // mentions the words is not a cancelled prompt.
    static const QRegularExpression cancelled(
        QStringLiteral("^(?:\\d+:\\d+: execution error: )?User canceled\\. \\(-128\\)$"));
    const QString last = result.output.section(u'\n', -1);
    return cancelled.match(last).hasMatch();
}
