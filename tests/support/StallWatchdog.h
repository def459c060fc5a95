#pragma once

#include <QString>

#include <chrono>

// Watches the GUI thread from a thread of its own while a screen is shown: a heartbeat is
// posted to the GUI event loop, and a loop that answers it later than kLimit was held by
// something (a text laid out whole, a file parsed where it shouldn't be). Such a hold fails
// the running test, naming the test function and what the GUI thread was doing when the
// limit passed (a stack sample taken from the watching thread). A hold that lasts past
// kGiveUp ends the test program at once with the same report, instead of leaving it to the
// test runner's timeout with nothing said.
//
// The screen harness holds a Watch for its whole life, so every screen and window test runs
// under it.
namespace StallWatchdog {

// Why 400 ms: the longest holds of a normal screen test (building the real window with the
// real model, a page's first layout) take up to about 150 ms of GUI work alone and 250 ms on
// a loaded two-core machine running four tests at once; every stall this watchdog is for
// held the loop for seconds to minutes. 400 ms is past the first with room, and a tenth of
// the shortest of the second. KORVANE_STALL_LIMIT_MS (the sanitizer build, several times
// slower, raises it) overrides it.
inline constexpr std::chrono::milliseconds kDefaultLimit{400};
// A hold this long is a hang: the program stops with its report.
inline constexpr std::chrono::seconds kGiveUp{60};

// The limit in force: kDefaultLimit unless the build or the environment raised it.
[[nodiscard]] std::chrono::milliseconds limit();

// Watches the GUI thread while one exists (nested watches share one watcher). Made on the
// GUI thread.
class Watch
{
public:
    Watch();
    ~Watch();
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;
};

// Work the test itself does on the GUI thread while a screen is up (writing a big fixture),
// which is no screen's hold: not counted while an Exempt lives. Never around a screen's own
// work.
class Exempt
{
public:
    Exempt();
    ~Exempt();
    Exempt(const Exempt &) = delete;
    Exempt &operator=(const Exempt &) = delete;
};

// For the watchdog's own test: the holds that failed a test so far, the message of the last
// one, and how many holds past the limit the watcher has noticed while they lasted (Exempt
// or not).
[[nodiscard]] int stallsSeen();
[[nodiscard]] QString lastReport();
[[nodiscard]] int holdsNoticed();

} // namespace StallWatchdog
