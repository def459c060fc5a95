#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

// Every process the app starts ends with the app, however the app ends, and with its run when
// that run is stopped:
// - each child asks the kernel to kill it when the app dies (a death signal set in the child
//   before it runs the tool), and runs the tool under the app's guard (korvane-guard), the
//   subreaper of what the tool starts, which ends all of it once the app has gone: a killed
//   app leaves no tool, nor anything a tool started, running;
// - the app is the subreaper of what its children start, so a tool that detaches (setsid, a
//   double fork) still has the app as its parent, not the system's first process;
// - every child carries a mark in its environment, which the processes it starts inherit: the
//   app's own (its process id and start time) and its run's. A stopped run ends the marked
//   processes that left its group; quitting ends every process marked as the app's; a start
//   ends what an earlier run left (a mark whose app is no longer running) before the private
//   folder they may write into is cleared.
namespace OwnedChildren {

// The environment variables of the marks.
inline constexpr char kOwnerVariable[] = "KORVANE_OWNER";
inline constexpr char kRunVariable[] = "KORVANE_RUN";

// This app's mark: "<pid>:<start time>", the same for the whole life of the process.
[[nodiscard]] QByteArray ownerMark();
// A new run's mark, never given out twice in this process.
[[nodiscard]] quint64 newRun();

// For the app's start: its children's children become its own when their parent goes.
void becomeSubreaper();

// The processes of this user (the app itself left out) that carry this app's mark and, with a
// run other than 0, that run's mark, and every process below those by parentage (one that
// cleared its environment carries no mark, yet stays below the guard its tool runs under).
[[nodiscard]] QList<pid_t> marked(quint64 run = 0);
// The processes whose mark names an app that no longer runs, and those below them: what an
// earlier run left.
[[nodiscard]] QList<pid_t> leftByEarlierRuns();
// Sends signal to each, then reaps those that were the app's own children by adoption. The
// number signalled.
int signalEach(const QList<pid_t> &processes, int signal);
// Kills what signalEach() named and waits (up to graceMs) until they are gone.
int endEach(const QList<pid_t> &processes, int graceMs);

// The runners' bookkeeping, so that reapAdopted() never reaps a child some runner waits for:
// a child is being started (the pid not known yet) while a Starting lives; a started child is
// a runner's until finished() is called for it.
class Starting
{
public:
    Starting();
    ~Starting();
    Starting(const Starting &) = delete;
    Starting &operator=(const Starting &) = delete;
};
void started(pid_t child);
void finished(pid_t child);

// Reaps the adopted processes that have ended (they would stay as zombies): the app's children
// by adoption, which no runner waits for. Never blocks.
void reapAdopted();

} // namespace OwnedChildren
