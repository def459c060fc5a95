#pragma once

// The children family: running commands and the app's own helpers, and ending every child.

#include <QFuture>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QThreadPool;

// Exit status and the interleaved output and error lines, joined by single line feeds.
struct ShellResult
{
    int status = -1;
    QString output;
    // The child printed more than the caller's cap: output holds only the first bytes and
    // the child was ended.
    bool truncated = false;
    // The child ran past the caller's time limit and was killed.
    bool timedOut = false;
    // The child was ended by a signal it didn't stop for (a crash), not by its own exit:
    // whatever it printed is no answer, and status only says that it failed.
    bool crashed = false;

    friend bool operator==(const ShellResult &, const ShellResult &) = default;
};

// How long a stopped run's processes have to end after the terminate signal before they are
// killed: a tool's child that ignores it (or a tool that does) must not outlive its run.
inline constexpr int kStopGraceMs = 2000;

// What a collecting runner keeps of a child's output unless its caller chooses another
// bound: past it the rest is dropped and the child is ended, so a tool that prints without
// end (a log of one endless line) can't fill the memory.
inline constexpr qint64 kDefaultOutputCap = qint64(64) << 20;

// The environment every child process gets: the app's own, with PATH led by the usual
// tool folders (the home folder's .local/bin among them) and HOME set.
[[nodiscard]] QMap<QString, QString> shellEnvironment();

// A path or any outside text as one single-quoted shell word ('\'' for a quote inside).
[[nodiscard]] QString shellQuoted(const QString &text);

// A command line that removes path and everything below it without leaving path's file
// system: a file system mounted below it (a share, a phone, a bind mount) is skipped, not
// emptied, and so is path itself when it is a mount point; the command then fails, saying so.
// Links below are removed, never followed.
[[nodiscard]] QString removeTreeCommand(const QString &path);
// The same for every entry of a folder, the folder itself kept.
[[nodiscard]] QString removeEntriesCommand(const QString &folder);

// Text escaped for the inside of an AppleScript string literal.
[[nodiscard]] QString appleScriptEscaped(const QString &text);

// Child processes block their thread for their whole life, so they get a pool of their own,
// without a limit, and never starve the scans of the global pool nor wait for each other.
[[nodiscard]] QThreadPool *processPool();

// A started child that another thread may stop. terminate() sends SIGTERM to that child's
// whole process group, kill() SIGKILL, and only until the runner has seen the group empty, so
// no other process of the user is ever signalled. The runner kills a group that is still there
// some time after terminate() (ProcessOptions::stopGraceMs). A stop asked for before the child
// has started is carried out as soon as it starts. One control may serve children started one
// after another (the searches of one scan): once stopped, every later one is stopped too.
class ProcessControl
{
public:
    ProcessControl();

    void terminate();
    // For a child that ignored terminate(): ends it (and its group) for certain.
    void kill();
    [[nodiscard]] bool stopRequested() const;
    [[nodiscard]] bool killed() const;
    // 0 before the child has started.
    [[nodiscard]] qint64 processId() const;
    // The mark its children carry (OwnedChildren), which the processes they start inherit.
    [[nodiscard]] quint64 run() const { return m_run; }
    // Ended and reaped by its runner (or never started).
    [[nodiscard]] bool hasFinished() const;
    // The runner killed it at its time limit.
    [[nodiscard]] bool timedOut() const;
    // It ended by a signal (a crash, or a stop), not by exiting.
    [[nodiscard]] bool crashed() const;

    // For the runner.
    void markStarted(qint64 pid);
    // Kills the group once graceMs have passed since terminate(); true when a stop was asked.
    bool escalateStop(int graceMs);
    void markFinished();
    void markTimedOut();
    void markCrashed();

private:
    void signalLocked(int signal) const;

    mutable QMutex m_lock;
    const quint64 m_run;
    qint64 m_pid = 0;
    QElapsedTimer m_sinceStop;
    bool m_finished = false;
    bool m_stopRequested = false;
    bool m_killed = false;
    bool m_timedOut = false;
    bool m_crashed = false;
};

// Stops every child the runners started that is still running: SIGTERM first, SIGKILL to
// those still there after graceMs, then waits (a little) until their runners have reaped
// them; then kills whatever they started that left their groups (OwnedChildren). Blocks; for
// quitting. The number of children that had to be killed.
int stopAllChildren(int graceMs);

// While one lives, the runners start no child: a run asked for meanwhile ends as a run stopped
// before it began ends, having started nothing. For the end of work whose runs still queued
// must not start their tools after it (the app's end; the end of a test's fixture home, whose
// tool folders are gone by then).
class ChildrenRefused
{
public:
    ChildrenRefused();
    ~ChildrenRefused();
    ChildrenRefused(const ChildrenRefused &) = delete;
    ChildrenRefused &operator=(const ChildrenRefused &) = delete;
};

// How runProcess() and shell() start a child, beyond the defaults.
struct ProcessOptions
{
    // Set over shellEnvironment() (added, or replacing a variable of the same name).
    QMap<QString, QString> environment;
    // Standard error to the null device instead of merged with the output.
    bool discardErrors = false;
    // Every child leads a process group of its own, so a stop or a quit reaches whatever it
    // started, and its run ends only once every process of the group has gone, not when the
    // child itself has: a wrapper (a sleep inhibitor, a shell line) may end before the tool it
    // started, which would run on alone. A process that leaves the group (setsid) is no longer
    // waited for. After terminate(), a group still there once stopGraceMs have passed is killed.
    int stopGraceMs = kStopGraceMs;
    std::shared_ptr<ProcessControl> control;
    // With 0 or more, bytes past it are not handed on and the child is ended.
    qint64 outputCap = -1;
    // With 0 or more, a child still running this many milliseconds after its start is killed
    // (its whole group when it leads one); control, when given, then says timedOut().
    int timeLimitMs = -1;
    // Open descriptors the child keeps under the same numbers (say, a folder it is handed as
    // /proc/self/fd/N). They stay close-on-exec here, so no other child started meanwhile
    // gets them; only this child has the flag cleared, after its fork.
    QList<int> inheritedDescriptors;
    // With 0 or more, the child's standard input instead of the null device: one end of a pipe
    // whose other end the caller holds, to tell the child something while it runs (a stop
    // line, or the pipe's end). The caller keeps it and closes it once the run is over.
    int standardInput = -1;
};

// Starts an executable with arguments in the home folder, hands every line of its merged
// output to onLine (from a pool thread) and finishes with the exit status once every line
// has been delivered. Fails with LaunchError when the process cannot be started.
[[nodiscard]] QFuture<int> shell(const QString &executable, const QStringList &arguments,
                                 std::function<void(const QString &)> onLine);
[[nodiscard]] QFuture<int> shell(const QString &executable, const QStringList &arguments,
                                 std::function<void(const QString &)> onLine,
                                 ProcessOptions options);

// The blocking form of shell(), for code that already runs off the GUI thread. With an
// outputCap of 0 or more, bytes past it are not handed on and the child is ended; capped
// then tells so. Throws LaunchError.
int runProcess(const QString &executable, const QStringList &arguments,
               const std::function<void(const QString &)> &onLine, qint64 outputCap = -1,
               bool *capped = nullptr);
int runProcess(const QString &executable, const QStringList &arguments,
               const std::function<void(const QString &)> &onLine, const ProcessOptions &options,
               bool *capped = nullptr);

// Runs a command line with /bin/zsh -lc; standard output only, untrimmed, at most outputCap
// bytes of it (truncated tells when there was more). Blocks. The shell leads a process group of
// its own, so stopping it ends the whole command line (a pipeline's every part), and nothing
// starts once the control was stopped.
[[nodiscard]] QString runShell(const QString &command, qint64 outputCap = kDefaultOutputCap,
                               bool *truncated = nullptr,
                               const std::shared_ptr<ProcessControl> &control = {});
// The same, its output as the bytes printed: file names a command prints need not be text.
[[nodiscard]] QByteArray runShellBytes(const QString &command, qint64 outputCap = kDefaultOutputCap,
                                       bool *truncated = nullptr,
                                       const std::shared_ptr<ProcessControl> &control = {});

// Runs a command line with /bin/zsh -lc, keeping at most outputCap bytes of its output.
[[nodiscard]] QFuture<ShellResult> runShellAsync(const QString &command,
                                                 qint64 outputCap = kDefaultOutputCap);
// The same, stopped through control (the shell and every part of its command line).
[[nodiscard]] QFuture<ShellResult> runShellAsync(const QString &command,
                                                 std::shared_ptr<ProcessControl> control,
                                                 qint64 outputCap = kDefaultOutputCap);
[[nodiscard]] ShellResult runShellBlocking(const QString &command,
                                           qint64 outputCap = kDefaultOutputCap);

// Runs an executable with arguments and collects its output like runShellAsync. A child
// that can't be started gives status -1 and, as its output, why (the reason is logged too).
[[nodiscard]] ShellResult runCollected(const QString &executable, const QStringList &arguments,
                                       qint64 outputCap = kDefaultOutputCap);
[[nodiscard]] ShellResult runCollected(const QString &executable, const QStringList &arguments,
                                       const ProcessOptions &options);

// Runs a command line with administrator rights, after the system's password prompt.
[[nodiscard]] QFuture<ShellResult> runShellAsAdmin(const QString &command,
                                                   qint64 outputCap = kDefaultOutputCap);
[[nodiscard]] ShellResult runShellAsAdminBlocking(const QString &command,
                                                  qint64 outputCap = kDefaultOutputCap);

// Runs a program with its arguments with administrator rights, no shell between (pkexec runs
// the program itself), after the system's password prompt. Blocks. The test backend receives
// the words as one quoted command line.
[[nodiscard]] ShellResult runProgramAsAdminBlocking(const QString &program,
                                                    const QStringList &arguments,
                                                    qint64 outputCap = kDefaultOutputCap);
// The same with a descriptor the program gets as its standard input (as
// ProcessOptions::standardInput); pkexec hands it on.
[[nodiscard]] ShellResult runProgramAsAdminBlocking(const QString &program,
                                                    const QStringList &arguments, int standardInput,
                                                    qint64 outputCap = kDefaultOutputCap);

// Starts a program that is meant to outlive the app (the copy of the app that a restart
// starts once this one has gone): in a session of its own, not waited for, not stopped when the
// app quits. False when it could not be started. Nothing else is started this way.
bool launchDetached(const QString &program, const QStringList &arguments);

// How many child processes this process has started through the runners here. A tool's
// processor time is counted by the guard that waits for it, never by this process, so a
// measurement of this process's time (a bench) tells by this count that some went uncounted.
[[nodiscard]] quint64 childrenStarted();

// Whether an administrator run ended because the password prompt was cancelled or refused:
// status -128, or a failed run whose last output line is the cancellation message.
[[nodiscard]] bool isAdminCancelled(const ShellResult &result);
