#pragma once

#include <QString>

#include <chrono>

// Watches the GUI thread from a thread of its own while a screen is shown: a heartbeat is
// posted to the GUI event loop, and a loop that answers it later than the limit was held by
// something (a text laid out whole, a file parsed where it shouldn't be, a read of a pipe, a
// worker's future waited on). Such a hold fails the running test, naming the test function
// and what the GUI thread was doing when the limit passed (a stack sample taken from the
// watching thread). A hold that lasts past kGiveUp ends the test program at once with the same
// report, instead of leaving it to the test runner's timeout with nothing said.
//
// A hold is the time the GUI thread spent on the beat, working or waiting (asleep, blocked on
// a read, a lock, a condition or another thread), less only the time it stood ready to run
// while other threads had the processors: the kernel's own counts for the thread
// (/proc/self/task/<tid>/schedstat: time run, time waited for a processor) against the time
// passed. So a GUI thread that waits two seconds for a future holds as surely as one that
// lays a text out for two seconds, and load alone (waiting for a processor) does not count.
// Nor does load that reaches it through the app's own threads: while it waited, up to the
// longest time any one other thread of the process stood ready to run is load too (Qt's
// raster engine splits a large fill over the global pool's threads and waits on a semaphore
// for them all; busy loops beside the suite kept those threads from a processor).
//
// The screen harness holds a Watch for its whole life, so every screen and window test runs
// under it.
namespace StallWatchdog {

// Why 500 ms. First measured as the GUI thread's own processor time over the screen and window
// programs with KORVANE_STALL_PROFILE_MS (the longest hold of each test function): the longest
// ordinary hold was under 400 ms with other work on the machine and under 200 ms CI-like; the
// holds this watchdog is for took 1.7 s (a backup folder of megabyte names opened on the GUI
// thread) to minutes. Counting waits too changed what an ordinary hold is only where the GUI
// thread waited on another thread: a first open of each page waited for the QML loader
// thread to compile its files (now compiled while the loop answers), a harness's engine and a
// test's own QML compile the same way (the test's setting up, not counted), and the offscreen
// window built every asynchronous part of a page at once for want of the incubation
// controller the app's window has. Measured again, holds as now counted, whole suite:
// - 311 ms the longest, most under 240 ms, six programs at once beside other work (load 13
//   to 25);
// - at most 574 ms beside two busy loops per core (load 26 to 37), the only two past 400 ms
//   being Qt's raster engine waiting for the threads it splits a large fill over, which wait
//   for processors themselves (what the second look below is for).
// A virtual machine whose processor the host takes away keeps charging the thread that was
// running (a CI run charged an ordinary page, 70-95 ms at idle, 503 ms), and a thread the GUI
// thread waits for may itself wait for a processor: so a hold under kSecondLookBelow times the
// limit fails its row, and the rows up to it run once more in a new process when such holds
// were the run's only failures (support/batch/TestBatch.h): a screen that holds the loop does
// so again, a moment of load does not. KORVANE_STALL_LIMIT_MS in the environment, or defined
// by a build (a sanitizer build, several times slower, should), overrides it.
//
// Allowed, each by name in its own test and only around the build it names, up to
// kListAllowance: screens that build a whole list of rows at once when its results come,
// capped but not yet built a part at a time (own time, lightly loaded / CI-like / heavy, as
// first measured): the Trash card's 200 rows (tst_MacRecoveryView, 149-179 / 216-445 /
// 501-767 ms), a page of the backup photo gallery (tst_BackupPhotosGalleryView, 146-256 /
// 187-402 / 445-772 ms), the phone screen rebuilding its sections around the gathered media
// (tst_DevicesView, 317-338 / 359-547 / 620-723 ms), the security level page built with every
// control at once (tst_SecurityLevelView, 482 / 253 / 430-582 ms) and a scan list of 20,000
// rows grouped on the GUI thread (tst_ScanListView, 131-152 / 186-331 / 313-527 ms). Measured
// again with waits counted and the harness's incubation controller, beside other work: 89 to
// 249 ms.
inline constexpr std::chrono::milliseconds kDefaultLimit{500};
// The raised limit of those allowances: above the heaviest of them under heavy load, still
// below the shortest real stall measured at idle.
inline constexpr std::chrono::milliseconds kListAllowance{1200};
// Holds under this many times the limit in force have the rows up to theirs run once more
// (above): an ordinary hold of 250 ms at idle, stretched six times as that CI run stretched
// one, is still under it. A longer hold is no machine's load, and neither is a hold whose
// sample finds the GUI thread in a file call (isDiskCall): that fails at once.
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

// Work the test itself does, or waits for, on the GUI thread while a screen is up (writing a
// big fixture, compiling its own QML), which is no screen's hold: not counted while an Exempt
// lives. Never around a screen's own work.
class Exempt
{
public:
    Exempt();
    ~Exempt();
    Exempt(const Exempt &) = delete;
    Exempt &operator=(const Exempt &) = delete;
};

// Raises the limit while it lives, for one named hold a test knows its screen makes and that
// is not yet cheaper (kept few, each listed with its figures beside kDefaultLimit). Made in a
// block of its own around the build it names (the action that starts it and the wait for its
// outcome), never for a whole test function: any other hold of the test is held to the limit.
// A hold past the raised limit still fails, and the report names the allowance. A hold still
// outstanding when it ends is judged by it then.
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

// Whether a function of the C library (as a stack names it: open64, __close_nocancel) touches
// files: a hold sampled in one fails with no second look, since no load excuses the GUI
// thread waiting on the disk.
[[nodiscard]] bool isDiskCall(const QString &cFunction);

// A stack as the watchdog's reports show it, one frame a line, from frames of backtrace().
[[nodiscard]] QString stackText(void *const *frames, int count);

// For the watchdog's own test: the holds that failed a test so far, the message of the last
// one, how many holds past the limit the watcher has noticed while they lasted (Exempt or
// not), and how many it has sampled the stack of.
[[nodiscard]] int stallsSeen();
[[nodiscard]] QString lastReport();
[[nodiscard]] int holdsNoticed();
[[nodiscard]] int holdsSampled();

} // namespace StallWatchdog
