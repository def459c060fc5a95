#pragma once

#include <QtGlobal>

// The most resident memory this process has had, in kilobytes (-1 where it can't be read), and
// a fresh start for it: a bench that runs one case a run of its own reads what that case took.
[[nodiscard]] qint64 ownPeakKb();
void resetOwnPeak();
