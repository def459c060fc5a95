#include "ScreenHarness.h"
#include "StallWatchdog.h"

#include <QtTest>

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
};

QTEST_MAIN(TestStallWatchdog)
#include "tst_StallWatchdog.moc"
