#pragma once

#include <QString>
#include <QStringList>

// Every child process a bench starts (a reference tool such as cat, find, du or photorec, a
// shell alone, the bench itself for a run of its own) is started here and nowhere else.
//
// The child runs as the app runs its tools (runProcess: a process group of its own, the app's
// environment), waited for on a thread of its own, never the calling one: the app refuses to
// wait for a child on the GUI thread, and a bench with a GUI application runs its benchmarks
// there. A child that could not be started, was refused, was ended by a signal, exited with a
// status other than 0, or, where its output is what was asked for, printed nothing, measured
// nothing: the bench then stops at once with a non-zero exit status, saying which child and
// why on standard error, instead of printing a ratio against it.
namespace BenchChild {

enum class Expect {
    Success,   // exit status 0; what it prints (errors included) only tells why it failed
    Output,    // exit status 0 and something printed on standard output (errors not kept)
};

// The exit status of a bench that stopped for a failed child.
inline constexpr int kFailedExit = 3;

// Runs program with arguments; its output lines joined by line feeds.
QString run(const QString &program, const QStringList &arguments, Expect expect = Expect::Success);

// Runs a command line with /bin/zsh -lc, as the app's shell runner does.
QString shell(const QString &commandLine, Expect expect = Expect::Success);

// Whether a tool is installed (`command -v`): a question whose "no" is an answer, not a
// failure. For benches that measure another reference when a tool is missing.
[[nodiscard]] bool installed(const QString &tool);

// Stops the bench as a failed child does, for a failure seen another way (a child's output
// that does not say what it must). what names what failed: "the child `photorec`".
[[noreturn]] void fail(const QString &what, const QString &why);

// From now on a wait the app refuses on the GUI thread (a child, an administrator command that
// the code measured asked for there) stops the bench the same way: the work timed did not run.
void failOnRefusedWaits();

} // namespace BenchChild
