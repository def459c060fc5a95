#pragma once

#include <QString>
#include <QtGlobal>

// Whether a process still runs: one that ended and only waits to be reaped (by whichever
// process took it over) counts as gone.
[[nodiscard]] bool processRuns(qint64 pid);

// A process id a stand-in tool wrote to a file (moved into place whole); 0 until it is there.
[[nodiscard]] qint64 processIdIn(const QString &file);
