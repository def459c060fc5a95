#include "AppSettings.h"
#include "GuiThreadWaits.h"
#include "ScreenHarness.h"
#include "Shell.h"
#include "StallWatchdog.h"
#include "TempHome.h"
#include "TestBatch.h"

#include <QFuture>
#include <QProcess>
#include <QPromise>
#include <QSettings>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <sched.h>

namespace {

// This thread's processor time so far.
std::chrono::nanoseconds threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Holds the GUI thread, as a screen laying out a huge text would, until the watchdog has
// seen the hold pass the limit in force (and sampled the thread), and the thread has worked a
// tenth past that limit by its own clock: however loaded the machine, the hold is long
// enough (the watcher, reading the clocks of a thread that waits for a processor, can see a
// hold pass its limit a little before it has), and no longer than it has to be.
void holdUntilNoticed(std::chrono::milliseconds limit)
{
    const int before = StallWatchdog::holdsNoticed();
    const std::chrono::nanoseconds start = threadTime();
    while (StallWatchdog::holdsNoticed() == before || threadTime() - start < limit + limit / 10) {
    }
}

// The same, held on until the watcher has also sampled the stack: on a loaded machine the
// watcher may run only after the hold was noticed, and a hold that ended by then has no
// sample to show.
void holdUntilSampled(std::chrono::milliseconds limit)
{
    const int before = StallWatchdog::holdsSampled();
    holdUntilNoticed(limit);
    while (StallWatchdog::holdsSampled() == before) {
    }
}

// Works on this thread until it has used at least this much processor time since the program
// began.
void workUntil(std::chrono::nanoseconds used)
{
    volatile unsigned long spin = 0;
    while (threadTime() < used)
        for (int i = 0; i < 10000; ++i)
            spin = spin + 1;
}

// Holds the GUI thread until it has worked this long: timed by its own clock, so the hold's
// length does not depend on when the watchdog notices it.
void holdFor(std::chrono::milliseconds worked)
{
    workUntil(threadTime() + worked);
}

// Ends a wait of the GUI thread from a thread of its own, once the watchdog has noticed the
// hold and sampled the thread in it: however loaded the machine, the wait is long enough (the
// watcher may notice a hold before it samples it, and a wait ended in between has no sample to
// show where it was; a watcher kept from a processor may take seconds to sample). Under a
// watchdog that does not see waits it still ends, at a bound far above any sampling's time
// (and its test fails).
class Releaser
{
public:
    explicit Releaser(std::function<void()> release)
        : m_thread([noticed = StallWatchdog::holdsNoticed(),
                    sampled = StallWatchdog::holdsSampled(),
                    end = std::chrono::steady_clock::now() + StallWatchdog::kGiveUp / 2,
                    release = std::move(release)] {
              while ((StallWatchdog::holdsNoticed() == noticed ||
                      StallWatchdog::holdsSampled() == sampled) &&
                     std::chrono::steady_clock::now() < end)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              release();
          })
    {
    }
    ~Releaser() { m_thread.join(); }
    Releaser(const Releaser &) = delete;
    Releaser &operator=(const Releaser &) = delete;

private:
    std::thread m_thread;
};

struct Pipe
{
    int read = -1;
    int write = -1;
    Pipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe()
    {
        if (read >= 0)
            ::close(read);
        if (write >= 0)
            ::close(write);
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;
    [[nodiscard]] bool isValid() const { return read >= 0; }
};

// The ways a GUI thread waits without working: a sleep as long as it is told, the others
// until they are released.
void sleepThrough(std::chrono::milliseconds length)
{
    std::this_thread::sleep_for(length);
}

void readPipeUntilWritten(int fd)
{
    char byte = 0;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

void lockUntilUnlocked(std::mutex &lock)
{
    const std::lock_guard held(lock);
}

void awaitFutureUntilFinished(QFuture<void> future)
{
    future.waitForFinished();
}

// The probe's limit when it runs as a program of its own, and its holds: a fifth past it, and
// a half past the longest hold that has a second look.
constexpr std::chrono::milliseconds kProbeLimit{300};
constexpr std::chrono::milliseconds kShortHold = kProbeLimit + kProbeLimit / 5;
constexpr std::chrono::milliseconds kLongHold =
    kProbeLimit * StallWatchdog::kSecondLookBelow + kProbeLimit / 2;

} // namespace

class TestStallWatchdog : public QObject
{
    Q_OBJECT

private slots:
    // A screen test whose GUI thread is held past the limit fails, and its message names the
    // test function and what the thread was doing: here, delivering a posted call from the
    // event loop the test was waiting in.
    void aHeldLoopFailsTheTest()
    {
        ScreenHarness harness;
        const int before = StallWatchdog::stallsSeen();
        QEXPECT_FAIL("", "the GUI thread is held on purpose", Continue);
        QMetaObject::invokeMethod(
            this, [] { holdUntilSampled(StallWatchdog::limit()); }, Qt::QueuedConnection);
        QTRY_VERIFY(StallWatchdog::stallsSeen() > before);
        const QString report = StallWatchdog::lastReport();
        QVERIFY2(report.contains(u"in TestStallWatchdog::aHeldLoopFailsTheTest()"),
                 qPrintable(report));
        // The sample names the function that held the loop, and the event loop under it.
        QVERIFY2(report.contains(u"holdUntilSampled"), qPrintable(report));
        QVERIFY2(report.contains(u"sendPostedEvents"), qPrintable(report));
    }

    // A GUI thread that waits (for a sleep to end, a pipe to be written, a lock to be let go,
    // a worker's future) holds its loop as surely as one that works: the hold fails the test,
    // and the sample names the wait.
    void aWaitingLoopFailsTheTest_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("waiter");
        QTest::newRow("a sleep") << "sleep"
                                 << "sleepThrough";
        QTest::newRow("a pipe read") << "pipe"
                                     << "readPipeUntilWritten";
        QTest::newRow("a lock") << "lock"
                                << "lockUntilUnlocked";
        QTest::newRow("a future") << "future"
                                  << "awaitFutureUntilFinished";
    }
    void aWaitingLoopFailsTheTest()
    {
        QFETCH(QString, wait);
        QFETCH(QString, waiter);
        std::atomic<bool> released{false};
        const Pipe pipe;
        QVERIFY(pipe.isValid());
        std::mutex lock;
        std::promise<void> locked;
        QPromise<void> promise;
        promise.start();
        std::jthread holder;
        if (wait == u"lock") {
            // Taken by another thread before the GUI thread asks for it.
            holder = std::jthread([&] {
                lock.lock();
                locked.set_value();
                while (!released.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                lock.unlock();
            });
            locked.get_future().wait();
        }
        {
            ScreenHarness harness;
            const int before = StallWatchdog::stallsSeen();
            const Releaser releaser([&] {
                released.store(true);
                static_cast<void>(::write(pipe.write, "x", 1));
                promise.finish();
            });
            QEXPECT_FAIL("", "the GUI thread waits on purpose", Continue);
            QMetaObject::invokeMethod(
                this,
                [&] {
                    // Four times the limit: 2 s at the usual 500 ms.
                    if (wait == u"sleep")
                        sleepThrough(4 * StallWatchdog::limit());
                    else if (wait == u"pipe")
                        readPipeUntilWritten(pipe.read);
                    else if (wait == u"lock")
                        lockUntilUnlocked(lock);
                    else
                        awaitFutureUntilFinished(promise.future());
                },
                Qt::QueuedConnection);
            QTRY_VERIFY(StallWatchdog::stallsSeen() > before);
            const QString report = StallWatchdog::lastReport();
            QVERIFY2(report.contains(QStringLiteral("aWaitingLoopFailsTheTest() [") +
                                     QString::fromLatin1(QTest::currentDataTag()) + u']'),
                     qPrintable(report));
            QVERIFY2(report.contains(waiter), qPrintable(report));
            // A wait on a lock has the other threads shown too: one of them holds it.
            QVERIFY2(report.contains(u"It waited on a lock") == (wait == u"lock"),
                     qPrintable(report));
        }
    }

    // A GUI thread that waits on the app's own threads while they wait for a processor is held
    // by load, as one that waits for a processor itself: Qt's raster engine splits a large fill
    // over the threads of the global pool and waits for them on a semaphore, and busy loops
    // beside the suite starve those threads. Here a part given to that pool, pinned to one
    // processor with busy processes, works until twice the limit has passed while the GUI
    // thread waits for it on a semaphore, as the raster engine does: no hold. The same wait on
    // a part that sleeps instead (waiting for nothing but time) is one.
    void aWaitOnAThreadWaitingForAProcessorIsNoHold_data()
    {
        QTest::addColumn<bool>("starved");
        QTest::newRow("the worker waits for a processor") << true;
        QTest::newRow("the worker sleeps") << false;
    }
    void aWaitOnAThreadWaitingForAProcessorIsNoHold()
    {
        QFETCH(bool, starved);
        const int processors = int(std::thread::hardware_concurrency());
        if (processors < 2)
            QSKIP("needs a processor for the worker and its busy neighbours apart from this one");
        // The processor the worker and its neighbours share: not the one the GUI thread is on.
        const int shared = (sched_getcpu() + 1) % processors;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(shared, &one);
        std::vector<pid_t> neighbours;
        if (starved) {
            for (int i = 0; i < 8; ++i) {
                const pid_t child = ::fork();
                if (child == 0) {
                    sched_setaffinity(0, sizeof one, &one);
                    volatile unsigned long spin = 0;
                    for (;;)
                        spin = spin + 1;
                }
                if (child > 0)
                    neighbours.push_back(child);
            }
        }
        const auto endNeighbours = qScopeGuard([&] {
            for (const pid_t child : neighbours) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        });
        QCOMPARE(int(neighbours.size()), starved ? 8 : 0);
        const int before = StallWatchdog::stallsSeen();
        {
            ScreenHarness harness;
            const std::chrono::milliseconds lasts = 2 * StallWatchdog::limit();
            // Shared with the part, which may still be letting go of it as the wait ends.
            const auto done = std::make_shared<QSemaphore>();
            std::atomic<bool> answered{false};
            QMetaObject::invokeMethod(
                this,
                [&] {
                    // On a thread of the pool the raster engine gives its parts of a fill to.
                    QThreadPool::globalInstance()->start([done, one, lasts, starved, processors] {
                        sched_setaffinity(0, sizeof one, &one);
                        const auto end = std::chrono::steady_clock::now() + lasts;
                        volatile unsigned long spin = 0;
                        while (std::chrono::steady_clock::now() < end) {
                            if (starved)
                                for (int i = 0; i < 10000; ++i)
                                    spin = spin + 1;
                            else
                                std::this_thread::sleep_until(end);
                        }
                        // Its processors are the machine's again for the pool's next work.
                        cpu_set_t all;
                        CPU_ZERO(&all);
                        for (int i = 0; i < processors; ++i)
                            CPU_SET(i, &all);
                        sched_setaffinity(0, sizeof all, &all);
                        done->release(1);
                    });
                    done->acquire(1);
                    answered.store(true);
                },
                Qt::QueuedConnection);
            if (starved) {
                QTRY_VERIFY(answered.load());
            } else {
                QEXPECT_FAIL("", "the GUI thread waits on a sleeping worker on purpose", Continue);
                QTRY_VERIFY(StallWatchdog::stallsSeen() > before);
            }
            // The watch ends with the harness: a beat still out is judged then.
        }
        QCOMPARE(StallWatchdog::stallsSeen() > before, !starved);
    }

    // An allowance raises the limit for one named hold, no further: a hold past the raised
    // limit still fails, and the report says which allowance was in force.
    void aHoldPastAnAllowanceStillFails()
    {
        ScreenHarness harness;
        const std::chrono::milliseconds allowed =
            StallWatchdog::limit() + std::chrono::milliseconds(100);
        const StallWatchdog::Allowance allowance("a hold made on purpose", allowed);
        const int before = StallWatchdog::stallsSeen();
        QEXPECT_FAIL("", "the GUI thread is held on purpose", Continue);
        QMetaObject::invokeMethod(
            this, [allowed] { holdUntilSampled(allowed); }, Qt::QueuedConnection);
        QTRY_VERIFY(StallWatchdog::stallsSeen() > before);
        const QString report = StallWatchdog::lastReport();
        QVERIFY2(report.contains(u"allowed for a hold made on purpose"), qPrintable(report));
        QVERIFY2(report.contains(u"holdUntilSampled"), qPrintable(report));
    }

    // A hold made while an allowance lives is judged by it, even when the loop answers only
    // after the allowance ended (the test made the hold and went on at once).
    void anAllowanceJudgesTheHoldOutstandingWhenItEnds()
    {
        ScreenHarness harness;
        const int before = StallWatchdog::stallsSeen();
        {
            const StallWatchdog::Allowance allowance("a hold made on purpose",
                                                     StallWatchdog::limit() * 20);
            holdFor(StallWatchdog::limit() + StallWatchdog::limit() / 2);
        }
        harness.settle();
        QCOMPARE(StallWatchdog::stallsSeen(), before);
    }

    // A hold the test itself makes on purpose, inside an Exempt (a big fixture written while
    // a screen is up), fails nothing.
    void anExemptHoldFailsNothing()
    {
        ScreenHarness harness;
        const int before = StallWatchdog::stallsSeen();
        const int noticed = StallWatchdog::holdsNoticed();
        {
            const StallWatchdog::Exempt exempt;
            QMetaObject::invokeMethod(
                this, [] { holdUntilNoticed(StallWatchdog::limit()); }, Qt::QueuedConnection);
            QTRY_VERIFY(StallWatchdog::holdsNoticed() > noticed);
        }
        QCOMPARE(StallWatchdog::stallsSeen(), before);
    }

    // What the GUI thread did before a watch began is no hold: a watch that ends before its
    // thread has asked the loop anything (a screen made and dropped at once) fails nothing,
    // however long the program had been working before it.
    void workBeforeTheWatchIsNoHold()
    {
        const QByteArray limitBefore = qgetenv("KORVANE_STALL_LIMIT_MS");
        qputenv("KORVANE_STALL_LIMIT_MS", "20");
        workUntil(std::chrono::milliseconds(100));
        const int before = StallWatchdog::stallsSeen();
        for (int i = 0; i < 20; ++i)
            const StallWatchdog::Watch watch;
        if (limitBefore.isNull())
            qunsetenv("KORVANE_STALL_LIMIT_MS");
        else
            qputenv("KORVANE_STALL_LIMIT_MS", limitBefore);
        QCOMPARE(StallWatchdog::stallsSeen(), before);
    }

    // A wait of the GUI thread on the disk or on a child fails a watched test however short it
    // was, wherever it comes from (the app's code, Qt's, a library's): a flush, a lock file
    // (what a settings file saved by Qt on that thread takes), a child waited for. Each is
    // taken here, in the same turn of the loop as the wait, so only the check's own answer is
    // read; a blocking runner asked for there is refused and fails the test at once.
    void aWaitOnTheDiskOrAChildIsNamed_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("named");
        QTest::newRow("a flush") << "fsync"
                                 << "fsync";
        QTest::newRow("settings saved on the GUI thread") << "settings"
                                                          << "a lock file";
        QTest::newRow("a child waited for") << "child"
                                            << "a child waited for";
    }
    void aWaitOnTheDiskOrAChildIsNamed()
    {
        QFETCH(QString, wait);
        QFETCH(QString, named);
        TempHome home;
        ScreenHarness harness;
        static_cast<void>(GuiThreadWaits::take());
        const int before = GuiThreadWaits::seen();
        // The wait is made here on purpose, to be named; beside a disk that is flushing it lasts
        // as long as the disk takes, which is no hold of a screen's. (Exempt would hide the wait
        // from the check it is made for.)
        const StallWatchdog::Allowance onPurpose("a wait on the disk or a child made to be named",
                                                 std::chrono::minutes(2));
        if (wait == u"fsync") {
            QFile file(home.file(QStringLiteral("flushed")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.flush();
            ::fsync(file.handle());
        } else if (wait == u"settings") {
            QSettings settings(QStringLiteral("Korvane"), QStringLiteral("Korvane"));
            settings.setValue(QStringLiteral("textScale"), 3);
            settings.sync();
        } else {
            QProcess child;
            child.start(QStringLiteral("/bin/true"), {});
            child.waitForFinished(-1);
        }
        const QList<GuiThreadWaits::Wait> waits = GuiThreadWaits::take();
        QVERIFY(GuiThreadWaits::seen() > before);
        const QString report = GuiThreadWaits::report(waits);
        QVERIFY2(report.contains(named), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("aWaitOnTheDiskOrAChildIsNamed")),
                 qPrintable(report));
    }

    // The C library's names for one file call, which a sample shows as the library's symbol
    // table gives them, are all the call; a lock or a poll is none.
    void diskCallsKnownByAnyName_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("disk");
        QTest::newRow("plain") << "access" << true;
        QTest::newRow("large-file twin") << "open64" << true;
        QTest::newRow("the library's own, uncancellable") << "__close_nocancel" << true;
        QTest::newRow("the library's inner name") << "__libc_pread64" << true;
        QTest::newRow("status of a name") << "statx" << true;
        QTest::newRow("a flush") << "fdatasync" << true;
        QTest::newRow("a lock") << "__lll_lock_wait" << false;
        QTest::newRow("a poll of the event loop") << "ppoll" << false;
        QTest::newRow("a condition") << "pthread_cond_wait" << false;
        QTest::newRow("a name that only starts like one") << "readahead_hint" << false;
    }
    void diskCallsKnownByAnyName()
    {
        QFETCH(QString, function);
        QFETCH(bool, disk);
        QCOMPARE(StallWatchdog::isDiskCall(function), disk);
    }

    void aBlockingRunnerOnTheGuiThreadFailsTheTest()
    {
        ScreenHarness harness;
        const int before = GuiThreadWaits::seen();
        QEXPECT_FAIL("", "a runner is asked for on the GUI thread on purpose", Continue);
        const ShellResult result = runShellBlocking(QStringLiteral("echo ran"));
        QVERIFY(GuiThreadWaits::seen() > before);
        QVERIFY(!result.output.contains(QStringLiteral("ran")));
        QCOMPARE(result.status, -1);
    }

    // The app's settings, changed on the GUI thread as the settings sheet changes them, reach
    // the disk without that thread waiting on it.
    void settingsAreSavedOffTheGuiThread()
    {
        TempHome home;
        ScreenHarness harness;
        static_cast<void>(GuiThreadWaits::take());
        const int before = GuiThreadWaits::seen();
        for (int scale = 1; scale <= 4; ++scale)
            AppSettings::instance()->setTextScale(scale);
        AppSettings::instance()->setAccent(QStringLiteral("ember"));
        const QString file =
            QSettings(QStringLiteral("Korvane"), QStringLiteral("Korvane")).fileName();
        const auto saved = [&file] {
            QFile text(file);
            return text.open(QIODevice::ReadOnly) ? text.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(saved().contains("accent=ember"), kTryLimitMs);
        QVERIFY2(saved().contains("textScale=4"), saved().constData());
        QCOMPARE(GuiThreadWaits::seen(), before);
    }

    // Which failed rows run once more: only rows a check named as maybe failed by load, and
    // only when they are every failure the run counted.
    void rowsRunAgain_data()
    {
        QTest::addColumn<int>("failed");
        QTest::addColumn<QStringList>("maybeByLoad");
        QTest::addColumn<QStringList>("again");
        const QStringList none;
        QTest::newRow("nothing failed") << 0 << none << none;
        QTest::newRow("one row by load") << 1 << QStringList{"open:a"} << QStringList{"open:a"};
        QTest::newRow("two rows by load")
            << 2 << QStringList{"open:a", "close"} << QStringList{"open:a", "close"};
        QTest::newRow("one row twice by load")
            << 1 << QStringList{"open:a", "open:a"} << QStringList{"open:a"};
        QTest::newRow("another row failed too") << 2 << QStringList{"open:a"} << none;
        QTest::newRow("failures none named") << 1 << none << none;
        QTest::newRow("in the class's own set-up") << 1 << QStringList{"initTestCase"} << none;
        QTest::newRow("in a row's clean-up") << 1 << QStringList{"cleanup"} << none;
    }
    void rowsRunAgain()
    {
        QFETCH(int, failed);
        QFETCH(QStringList, maybeByLoad);
        QFETCH(QStringList, again);
        QCOMPARE(TestBatch::rowsToRunAgain(failed, maybeByLoad), again);
    }

    // The program's rows in order, as QtTest's -datatags lists them: a tag may hold spaces
    // (and end in one); a line of anything else is none.
    void rowsListed_data()
    {
        QTest::addColumn<QByteArray>("listed");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("functions and tags")
            << QByteArray("TestX open\nTestX close two words \nTestX close last\n")
            << QStringList{"open", "close:two words ", "close:last"};
        QTest::newRow("a line of another kind first")
            << QByteArray("noise\nsaid something\nTestX open\n") << QStringList{"open"};
        QTest::newRow("nothing listed") << QByteArray() << QStringList{};
    }
    void rowsListed()
    {
        QFETCH(QByteArray, listed);
        QFETCH(QStringList, rows);
        QCOMPARE(TestBatch::rowsListed(listed), rows);
    }

    // What a second look runs: every row the first run ran up to the last that failed, in
    // the first run's order; a function whose rows all run is named once.
    void rowsUpTo_data()
    {
        QTest::addColumn<QStringList>("firstRun");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<QStringList>("arguments");
        const QStringList all;
        QTest::newRow("a row of the last function")
            << all << QStringList{"close"} << QStringList{"open", "show", "close"};
        QTest::newRow("a row in the middle of a function")
            << all << QStringList{"show:b"} << QStringList{"open", "show:a", "show:b"};
        QTest::newRow("the first row") << all << QStringList{"open"} << QStringList{"open"};
        QTest::newRow("two rows: up to the later")
            << all << QStringList{"show:c", "open"} << QStringList{"open", "show"};
        QTest::newRow("a row not listed") << all << QStringList{"gone"} << QStringList{};
        QTest::newRow("a run of some rows, in its order")
            << QStringList{"close", "show:b", "open"} << QStringList{"show:b"}
            << QStringList{"close", "show:b"};
        QTest::newRow("a run of one function, among options")
            << QStringList{"-maxwarnings", "0", "show"} << QStringList{"show:c"}
            << QStringList{"show"};
        QTest::newRow("a row the run did not run")
            << QStringList{"show"} << QStringList{"close"} << QStringList{};
    }
    void rowsUpTo()
    {
        QFETCH(QStringList, firstRun);
        QFETCH(QStringList, failed);
        QFETCH(QStringList, arguments);
        const QStringList program{"open", "show:a", "show:b", "show:c", "close"};
        QCOMPARE(TestBatch::rowsUpTo(program, TestBatch::rowsSelected(program, firstRun), failed),
                 arguments);
    }

    // A long program runs in parts: each group's rows (a page's, across its functions) in one
    // part, the groups dealt out in turn, none left out.
    void rowsOfParts_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QList<QStringList>>("split");
        const QStringList pages{"seen:a", "seen:b", "seen:c", "sized:x a", "sized:x b",
                                "sized:x c", "sized:x other", "alone"};
        QTest::newRow("a page's rows together, in two parts")
            << pages << 2
            << QList<QStringList>{{"seen:a", "seen:c", "sized:x a", "sized:x c", "alone"},
                                  {"seen:b", "sized:x b", "sized:x other"}};
        QTest::newRow("one part: every row") << pages << 1 << QList<QStringList>{pages};
        QTest::newRow("as many parts as groups")
            << QStringList{"one", "list:p two", "list:q two", "three"} << 3
            << QList<QStringList>{{"one"}, {"list:p two", "list:q two"}, {"three"}};
        QTest::newRow("more parts than groups: the last ones empty")
            << QStringList{"one", "two"} << 3 << QList<QStringList>{{"one"}, {"two"}, {}};
    }
    void rowsOfParts()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, parts);
        QFETCH(QList<QStringList>, split);
        // A row's group: the last word of its tag (its page), else its function.
        const auto group = [](const QString &row) {
            const QString tag = row.section(u':', 1);
            return tag.isEmpty() || tag == u"x other" ? row.section(u':', 0, 0)
                                                      : tag.section(u' ', -1);
        };
        QStringList all;
        for (int part = 1; part <= parts; ++part) {
            const QStringList mine = TestBatch::rowsOfPart(rows, part, parts, group);
            QCOMPARE(mine, split.at(part - 1));
            all << mine;
        }
        all.sort();
        QStringList expected = rows;
        expected.sort();
        QCOMPARE(all, expected);
    }

    // A part's rows as QtTest runs them: a function whose rows are all in the part, by name.
    void partArguments()
    {
        const QStringList program{"open", "show:a", "show:b", "close:x", "close:y"};
        QCOMPARE(TestBatch::rowArgumentsFor(program, {"open", "show:a", "show:b", "close:y"}),
                 (QStringList{"open", "show", "close:y"}));
    }

    // A second look fails the program when a row fails there for another reason or fails
    // again; a row held there only, by load, does not.
    void secondLookFails_data()
    {
        QTest::addColumn<int>("failed");
        QTest::addColumn<QStringList>("maybeByLoad");
        QTest::addColumn<bool>("fails");
        QTest::newRow("nothing failed") << 0 << QStringList{} << false;
        QTest::newRow("another row held this time only") << 1 << QStringList{"open"} << false;
        QTest::newRow("the row held again") << 1 << QStringList{"show:b"} << true;
        QTest::newRow("a failure of another kind") << 1 << QStringList{} << true;
        QTest::newRow("held again beside another") << 2 << QStringList{"open", "show:b"} << true;
    }
    void secondLookFails()
    {
        QFETCH(int, failed);
        QFETCH(QStringList, maybeByLoad);
        QFETCH(bool, fails);
        QCOMPARE(TestBatch::secondLookFails(failed, maybeByLoad, {"show:b"}), fails);
    }

    // Every failure a row logged is counted: a row that failed more often than holds were
    // named for it failed otherwise, whatever else it did.
    void rowsFailedOtherwise_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("maybeByLoad");
        QTest::addColumn<QStringList>("otherwise");
        const auto incident = [](const char *type, const char *tag) {
            return QByteArray("<Incident type=\"") + type + "\" file=\"f.cpp\" line=\"1\">\n" +
                   (tag ? QByteArray("    <DataTag><![CDATA[") + tag + "]]></DataTag>\n"
                        : QByteArray()) +
                   "    <Description><![CDATA[said]]></Description>\n</Incident>\n";
        };
        const auto function = [](const char *name, const QByteArray &incidents) {
            return QByteArray("<TestFunction name=\"") + name + "\">\n" + incidents +
                   "<Duration msecs=\"1\"/>\n</TestFunction>\n";
        };
        const auto log = [](const QByteArray &functions) {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TestCase name=\"TestX\">\n" +
                   functions + "</TestCase>\n";
        };
        QTest::newRow("a hold only")
            << log(function("open", incident("fail", "a") + incident("pass", "b")))
            << QStringList{"open:a"} << QStringList{};
        QTest::newRow("two holds of one row")
            << log(function("open", incident("fail", "a") + incident("fail", "a")))
            << QStringList{"open:a", "open:a"} << QStringList{};
        QTest::newRow("a hold, then its wait failed")
            << log(function("open", incident("fail", "a") + incident("fail", "a")))
            << QStringList{"open:a"} << QStringList{"open:a"};
        QTest::newRow("a failure beside a hold of another row")
            << log(function("open", incident("fail", "a")) +
                   function("close", incident("fail", nullptr)))
            << QStringList{"open:a"} << QStringList{"close"};
        QTest::newRow("an unexpected pass") << log(function("close", incident("xpass", nullptr)))
                                            << QStringList{} << QStringList{"close"};
        QTest::newRow("an expected failure and a skip")
            << log(function("close", incident("xfail", nullptr) + incident("skip", nullptr)))
            << QStringList{} << QStringList{};
    }
    void rowsFailedOtherwise()
    {
        QFETCH(QByteArray, log);
        QFETCH(QStringList, maybeByLoad);
        QFETCH(QStringList, otherwise);
        QCOMPARE(TestBatch::rowsFailedOtherwise(TestBatch::failuresLogged(log), maybeByLoad),
                 otherwise);
    }

    // The second look, end to end: this program run on the probe below, which holds the GUI
    // thread as it is told. A short hold (under kSecondLookBelow times the limit) that does not
    // come back passes on the second run; one that comes back fails, also one that comes only
    // after the rows before it (a second screen of the process); a longer hold, or one beside
    // another failure (in another row or in its own), fails without a second run.
    void aShortHoldIsLookedAtTwice_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<bool>("ranAgain");
        QTest::newRow("held once") << "once" << true << true;
        QTest::newRow("held every time") << "always" << false << true;
        QTest::newRow("held on the second screen") << "second" << false << true;
        QTest::newRow("held too long for a second look") << "far" << false << false;
        QTest::newRow("held once beside a failure") << "mixed" << false << false;
        QTest::newRow("held once, its own check failed too") << "failedToo" << false << false;
        QTest::newRow("held once in a file call") << "diskOnce" << false << false;
    }
    void aShortHoldIsLookedAtTwice()
    {
        QFETCH(QString, probe);
        QFETCH(bool, passes);
        QFETCH(bool, ranAgain);
        // The probe's own second look runs the rows it ran, never this one again.
        if (qEnvironmentVariableIsSet("KORVANE_STALL_PROBE"))
            QSKIP("inside a probe");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVANE_STALL_PROBE"),
                           probe + u':' + dir.filePath(QStringLiteral("held")));
        environment.insert(QStringLiteral("KORVANE_STALL_LIMIT_MS"),
                           QString::number(kProbeLimit.count()));
        environment.remove(QStringLiteral("KORVANE_STALL_PROFILE_MS"));
        // Were this row itself on its second look, the probe must still have its own.
        environment.remove(QStringLiteral("KORVANE_SECOND_LOOK"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("tst_StallWatchdog"), QStringLiteral("probe")});
        QVERIFY(child.waitForFinished(-1));
        const QString output = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(output.contains(u"FAIL!  : TestStallWatchdog::probe"), qPrintable(output));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2((child.exitCode() == 0) == passes, qPrintable(output));
        QVERIFY2(output.contains(u"Running the rows up to probe:held once more") == ranAgain,
                 qPrintable(output));
        // A hold in a file call fails as one, not as a hold too long to look at again.
        QVERIFY2(output.contains(u"It was in a disk call (open") == (probe == u"diskOnce"),
                 qPrintable(output));
    }

    // Run only as the program above starts it: shows a screen, then holds the GUI thread as
    // KORVANE_STALL_PROBE says ("once", the first run only; "always"; "second", only after a
    // screen was shown before in the process; "far", too long for a second look; "mixed",
    // once, with another row failing beside it; "diskOnce", once, briefly, in a file call).
    void probe_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("screen") << "screen";
        QTest::newRow("held") << "held";
        QTest::newRow("other") << "other";
    }
    void probe()
    {
        QFETCH(QString, step);
        static int screensShown = 0;
        const QString setting = qEnvironmentVariable("KORVANE_STALL_PROBE");
        if (setting.isEmpty())
            QSKIP("run by aShortHoldIsLookedAtTwice only");
        const QString mode = setting.section(u':', 0, 0);
        const QString marker = setting.section(u':', 1);
        if (step == u"screen") {
            ScreenHarness harness;
            ++screensShown;
            return;
        }
        if (step == u"other") {
            QVERIFY2(mode != u"mixed", "fails on purpose beside the hold");
            return;
        }
        const bool firstRun = !QFile::exists(marker);
        QFile(marker).open(QIODevice::WriteOnly);
        if (mode == u"diskOnce") {
            if (!firstRun)
                return;
            // Held in open() of a pipe with a name, as a file on a disk a backup is filling
            // holds it, until the watchdog has sampled it there.
            const QByteArray fifo = QFile::encodeName(marker + QStringLiteral(".fifo"));
            QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
            ScreenHarness harness;
            const int before = StallWatchdog::stallsSeen();
            {
                const Releaser releaser([fifo] {
                    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                        ::close(fd);
                });
                QMetaObject::invokeMethod(
                    this,
                    [fifo] {
                        const int fd = ::open(fifo.constData(), O_RDONLY | O_CLOEXEC);
                        if (fd >= 0)
                            ::close(fd);
                    },
                    Qt::QueuedConnection);
                QTRY_VERIFY(StallWatchdog::stallsSeen() > before);
            }
            return;
        }
        if (((mode == u"once" || mode == u"failedToo") && !firstRun) ||
            (mode == u"second" && screensShown == 0))
            return;
        ScreenHarness harness;
        const int before = StallWatchdog::stallsSeen();
        const auto hold = mode == u"far" ? kLongHold : kShortHold;
        QMetaObject::invokeMethod(
            this, [hold] { holdFor(hold); }, Qt::QueuedConnection);
        QTRY_VERIFY(StallWatchdog::stallsSeen() > before);
        // The wait above ran to its outcome after the hold failed the row; a check of the row
        // that fails after it is a failure of its own.
        QVERIFY2(mode != u"failedToo", "fails on purpose after the hold");
    }
};

QTEST_MAIN(TestStallWatchdog)
#include "tst_StallWatchdog.moc"
