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

// Why 1 s of the GUI thread's own processor time: the longest holds of normal screen tests
// (building the whole window or the kit gallery, a first layout at 1600 x 1000 with the
// software renderer) took up to 835 ms of it on an 8-core machine at load 20 to 27, more than
// three runnable threads per core, where 400 ms failed 11 of 88 screen and window programs;
// CI's two cores running four tests are less crowded. The holds this watchdog is for took
// 1.7 s (a backup folder of megabyte names opened on the GUI thread) to minutes. Time spent
// waiting for a processor is not counted, so load alone does not trip it. KORVANE_STALL_LIMIT_MS
// (the sanitizer build, several times slower, raises it) overrides it.
inline constexpr std::chrono::milliseconds kDefaultLimit{1000};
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
