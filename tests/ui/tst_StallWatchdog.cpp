#include "ScreenHarness.h"
#include "StallWatchdog.h"
#include "TestBatch.h"

#include <QProcess>
#include <QTemporaryDir>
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

// This thread's processor time so far.
std::chrono::nanoseconds threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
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
        QTest::newRow("one row twice by load") << 1 << QStringList{"open:a", "open:a"}
                                               << QStringList{"open:a"};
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

    // The second look, end to end: this program run on the probe below, which holds the GUI
    // thread as it is told. A short hold (under kSecondLookBelow times the limit) that does not
    // come back passes on the second run; one that comes back fails; a longer hold, or one
    // beside another failure, fails without a second run.
    void aShortHoldIsLookedAtTwice_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<bool>("ranAgain");
        QTest::newRow("held once") << "once" << true << true;
        QTest::newRow("held every time") << "always" << false << true;
        QTest::newRow("held too long for a second look") << "far" << false << false;
        QTest::newRow("held once beside a failure") << "mixed" << false << false;
    }
    void aShortHoldIsLookedAtTwice()
    {
        QFETCH(QString, probe);
        QFETCH(bool, passes);
        QFETCH(bool, ranAgain);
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
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(output.contains(u"FAIL!  : TestStallWatchdog::probe"), qPrintable(output));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2((child.exitCode() == 0) == passes, qPrintable(output));
        QVERIFY2(output.contains(u"Running probe:held once more") == ranAgain,
                 qPrintable(output));
    }

    // Run only as the program above starts it: holds the GUI thread as KORVANE_STALL_PROBE
    // says ("once", the first run only; "always"; "far", too long for a second look; "mixed", once,
    // with another row failing beside it).
    void probe_data()
    {
        QTest::addColumn<bool>("holds");
        QTest::newRow("held") << true;
        QTest::newRow("other") << false;
    }
    void probe()
    {
        QFETCH(bool, holds);
        const QString setting = qEnvironmentVariable("KORVANE_STALL_PROBE");
        if (setting.isEmpty())
            QSKIP("run by aShortHoldIsLookedAtTwice only");
        const QString mode = setting.section(u':', 0, 0);
        const QString marker = setting.section(u':', 1);
        if (!holds) {
            QVERIFY2(mode != u"mixed", "fails on purpose beside the hold");
            return;
        }
        const bool firstRun = !QFile::exists(marker);
        QFile(marker).open(QIODevice::WriteOnly);
        if (mode == u"once" && !firstRun)
            return;
        ScreenHarness harness;
        const int before = StallWatchdog::stallsSeen();
        const auto hold = mode == u"far" ? kLongHold : kShortHold;
        QMetaObject::invokeMethod(this, [hold] { holdFor(hold); }, Qt::QueuedConnection);
        QTRY_VERIFY(StallWatchdog::stallsSeen() > before);
    }
};

QTEST_MAIN(TestStallWatchdog)
#include "tst_StallWatchdog.moc"
