#pragma once

// A wait in a test ends on its outcome. QtTest's own limit for one (5 s) is one a loaded machine
// passes by load alone (a picture decoded by the helper process, a page compiled, while other
// programs share the processors and a backup fills the disk); a wait whose outcome never comes
// still fails, after this limit. Every wait names it or a limit of its own. Two minutes: a
// machine at load 50 (the suite's own two tests per core beside busy loops and a syncing disk)
// stretched waits that take a second at rest past 30 s.
inline constexpr int kTryLimitMs = 120000;
