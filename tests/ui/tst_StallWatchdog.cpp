#include "ScreenHarness.h"
#include "StallWatchdog.h"

#include <QtTest>

#include <chrono>
#include <ctime>

namespace {

// Holds the GUI thread, as a screen laying out a huge text would, until the watchdog has
// seen the hold pass its limit (and sampled the thread): however loaded the machine, the hold
// is long enough, and no longer than it has to be.
void holdUntilNoticed()
{
    const int before = StallWatchdog::holdsNoticed();
    while (StallWatchdog::holdsNoticed() == before) {
    }
}

// Works on the GUI thread, no watch running, until it has used at least this much processor
// time since the program began.
void workUntil(std::chrono::milliseconds used)
{
    timespec now{};
    volatile unsigned long spin = 0;
    do {
        for (int i = 0; i < 100000; ++i)
            spin = spin + 1;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    } while (std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) < used);
}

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
        QMetaObject::invokeMethod(this, &holdUntilNoticed, Qt::QueuedConnection);
        QTRY_VERIFY(StallWatchdog::stallsSeen() > before);
        const QString report = StallWatchdog::lastReport();
        QVERIFY2(report.contains(u"TestStallWatchdog::aHeldLoopFailsTheTest()"),
                 qPrintable(report));
        // The sample names the function that held the loop, and the event loop under it.
        QVERIFY2(report.contains(u"holdUntilNoticed"), qPrintable(report));
        QVERIFY2(report.contains(u"sendPostedEvents"), qPrintable(report));
    }

    // An allowance raises the limit for one named hold, no further: a hold past the raised
    // limit still fails, and the report says which allowance was in force.
    void aHoldPastAnAllowanceStillFails()
    {
        ScreenHarness harness;
        const StallWatchdog::Allowance allowance(
            "a hold made on purpose", StallWatchdog::limit() + std::chrono::milliseconds(100));
        const int before = StallWatchdog::stallsSeen();
        QEXPECT_FAIL("", "the GUI thread is held on purpose", Continue);
        QMetaObject::invokeMethod(this, &holdUntilNoticed, Qt::QueuedConnection);
        QTRY_VERIFY(StallWatchdog::stallsSeen() > before);
        const QString report = StallWatchdog::lastReport();
        QVERIFY2(report.contains(u"allowed for a hold made on purpose"), qPrintable(report));
        QVERIFY2(report.contains(u"holdUntilNoticed"), qPrintable(report));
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
            QMetaObject::invokeMethod(this, &holdUntilNoticed, Qt::QueuedConnection);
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
};

QTEST_MAIN(TestStallWatchdog)
#include "tst_StallWatchdog.moc"
