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

// Why 500 ms of the GUI thread's own processor time. Measured over the 58 screen and window
// programs with KORVANE_STALL_PROFILE_MS (the longest hold of each test function), after the
// window's first build was made cheaper: its gradient and glows had been painted whole, and
// copied again on every painting (a first window with the onboarding sheet held 516 ms of
// a loaded two-core run, the first ContentView 889 ms; now 226-260 ms under heavy load and
// under 150 ms on two cores). The longest ordinary hold of any test, outside the allowances
// below, was:
// - 392 ms with other work on the machine (load 4 to 10, tests two at a time);
// - under 200 ms CI-like (two cores, taskset -c 6,7, four tests at once);
// - 385 ms under heavy load (the whole suite, 16 tests at once on 8 cores, load up to 28,
//   where the same work costs about twice the processor time it costs at idle).
// The holds this watchdog is for took 1.7 s (a backup folder of megabyte names opened on the
// GUI thread) to minutes at idle, more under load. Time spent waiting for a processor is not
// counted, so load alone does not trip it, with one exception no thread can see: a virtual
// machine whose processor the host takes away keeps charging the thread that was running
// (a CI run charged an ordinary page, 70-95 ms at idle and under 250 ms with three tests to
// each core, 503 ms). So a hold under kSecondLookBelow times the limit fails its row, and that
// row alone runs once more when such holds were the run's only failures
// (support/batch/TestBatch.h): a screen that holds the loop does so again, a moment of the
// host's does not. KORVANE_STALL_LIMIT_MS in the environment, or
// defined by a build (a sanitizer build, several times slower, should), overrides it.
//
// Allowed, each by name in its own test, up to kListAllowance: screens that build a whole
// list of rows at once when its results come, capped but not yet built a part at a time
// (lightly loaded / CI-like / heavy, over the runs measured): the Trash card's 200 rows
// (tst_MacRecoveryView, 149-179 / 216-445 / 501-767 ms), a page of the backup photo gallery
// (tst_BackupPhotosGalleryView, 146-256 / 187-402 / 445-772 ms), the phone screen
// rebuilding its sections around the gathered media (tst_DevicesView, 317-338 / 359-547 /
// 620-723 ms), the security level page built with every control at once
// (tst_SecurityLevelView, 482 / 253 / 430-582 ms) and a scan list of 20,000 rows grouped on
// the GUI thread (tst_ScanListView, 131-152 / 186-331 / 313-527 ms).
inline constexpr std::chrono::milliseconds kDefaultLimit{500};
// The raised limit of those allowances: above the heaviest of them under heavy load, still
// below the shortest real stall measured at idle.
inline constexpr std::chrono::milliseconds kListAllowance{1200};
// Holds under this many times the limit in force have their row run once more (above): an
// ordinary hold of 250 ms at idle, stretched six times as that CI run stretched one, is still
// under it. A longer hold is no machine's load.
inline constexpr int kSecondLookBelow = 3;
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

// Raises the limit while it lives, for one named hold a test knows its screen makes and that
// is not yet cheaper (kept few, each listed with its figures beside kDefaultLimit). A hold
// past the raised limit still fails, and the report names the allowance.
class Allowance
{
public:
    Allowance(const char *what, std::chrono::milliseconds limit);
    ~Allowance();
    Allowance(const Allowance &) = delete;
    Allowance &operator=(const Allowance &) = delete;

private:
    qint64 m_previousMs;
    QString m_previousFor;
};

// For the watchdog's own test: the holds that failed a test so far, the message of the last
// one, and how many holds past the limit the watcher has noticed while they lasted (Exempt
// or not).
[[nodiscard]] int stallsSeen();
[[nodiscard]] QString lastReport();
[[nodiscard]] int holdsNoticed();

} // namespace StallWatchdog
