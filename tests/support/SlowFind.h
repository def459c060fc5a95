#pragma once

#include <QtGlobal>

class TempHome;

// A stand-in find for the picture searches that never ends on its own: it writes its process
// id to "find.pid" in the home and waits. Tests stop a scan under way and check that the
// search tool itself is gone.
namespace SlowFind {

void install(const TempHome &home);
// The running stand-in's process id; 0 until it has started.
[[nodiscard]] qint64 runningPid(const TempHome &home);
// Whether a process still runs: one that ended and only waits to be reaped counts as gone.
[[nodiscard]] bool processRuns(qint64 pid);

} // namespace SlowFind
