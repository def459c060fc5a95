#include "BenchChild.h"

#include "GuiThread.h"
#include "LaunchError.h"
#include "Shell.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>

namespace BenchChild {
namespace {

// The last lines a failed child printed, to say why it failed.
constexpr int kLinesShown = 12;

struct Outcome
{
    int status = -1;
    bool crashed = false;
    QString launchError; // not started, or refused: why
    QStringList lines;
    std::deque<QString> last;
};

Outcome runOffThisThread(const QString &program, const QStringList &arguments, Expect expect)
{
    Outcome outcome;
    // A thread of its own, joined here: never the calling thread, which may be the GUI thread
    // (a thread pool's queued task may be run by the thread that waits for it).
    std::thread runner([&] {
        ProcessOptions options;
        options.control = std::make_shared<ProcessControl>();
        options.discardErrors = expect == Expect::Output;
        try {
            outcome.status = runProcess(
                program, arguments,
                [&outcome](const QString &line) {
                    outcome.lines.append(line);
                    outcome.last.push_back(line);
                    if (outcome.last.size() > kLinesShown)
                        outcome.last.pop_front();
                },
                options);
            outcome.crashed = options.control->crashed();
        } catch (const LaunchError &error) {
            outcome.launchError = error.message().isEmpty() ? QStringLiteral("not started")
                                                            : error.message();
        }
    });
    runner.join();
    return outcome;
}

QString describe(const QString &program, const QStringList &arguments)
{
    if (program == QLatin1String("/bin/zsh") && arguments.size() == 2 &&
        arguments.first() == QLatin1String("-lc"))
        return QStringLiteral("the child `%1`").arg(arguments.last());
    return QStringLiteral("the child `%1`").arg((QStringList{program} + arguments).join(u' '));
}

QString checked(const QString &program, const QStringList &arguments, Expect expect)
{
    const Outcome outcome = runOffThisThread(program, arguments, expect);
    QString why;
    if (!outcome.launchError.isEmpty())
        why = QStringLiteral("it could not be started: %1").arg(outcome.launchError);
    else if (outcome.crashed)
        why = QStringLiteral("it was ended by a signal");
    else if (outcome.status != 0)
        why = QStringLiteral("it exited with status %1").arg(outcome.status);
    else if (expect == Expect::Output && outcome.lines.join(QString()).trimmed().isEmpty())
        why = QStringLiteral("it printed nothing");
    if (why.isEmpty())
        return outcome.lines.join(u'\n');
    if (!outcome.last.empty()) {
        why += QStringLiteral("; its last lines:");
        for (const QString &line : outcome.last)
            why += QStringLiteral("\n    ") + line;
    }
    fail(describe(program, arguments), why);
}

} // namespace

QString run(const QString &program, const QStringList &arguments, Expect expect)
{
    return checked(program, arguments, expect);
}

QString shell(const QString &commandLine, Expect expect)
{
    return checked(QStringLiteral("/bin/zsh"), {QStringLiteral("-lc"), commandLine}, expect);
}

bool installed(const QString &tool)
{
    const Outcome outcome =
        runOffThisThread(QStringLiteral("/bin/zsh"),
                         {QStringLiteral("-lc"), QStringLiteral("command -v ") + shellQuoted(tool)},
                         Expect::Output);
    // 1 is the shell's "not found"; anything else is no answer at all.
    if (outcome.launchError.isEmpty() && !outcome.crashed && outcome.status <= 1)
        return outcome.status == 0 && !outcome.lines.join(QString()).trimmed().isEmpty();
    fail(QStringLiteral("the child `command -v %1`").arg(tool),
         outcome.launchError.isEmpty()
             ? QStringLiteral("it exited with status %1").arg(outcome.status)
             : QStringLiteral("it could not be started: %1").arg(outcome.launchError));
}

void failOnRefusedWaits()
{
    GuiThread::setWaitHandler([](const char *what) {
        fail(QStringLiteral("a wait for %1").arg(QString::fromUtf8(what)),
             QStringLiteral("the app refused it on the GUI thread, so the work timed did not run"));
    });
}

void fail(const QString &what, const QString &why)
{
    std::fflush(stdout);
    std::fprintf(stderr,
                 "\n%s FAILED: %s measured nothing (%s), so nothing is compared with it.\n",
                 program_invocation_short_name, qPrintable(what), qPrintable(why));
    std::fflush(stderr);
    // The fixtures (temporary folders of gigabytes) are static: exit() removes them.
    std::exit(kFailedExit);
}

} // namespace BenchChild
