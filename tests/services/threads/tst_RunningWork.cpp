#include "Continuation.h"
#include "RunningWork.h"

#include <QtConcurrent>
#include <QtTest>

#include <new>
#include <stdexcept>

using Continuation::after;

// The record of running work: what quitting asks, how a stop reaches each run, and how a
// failure no step of a chain looked at ends the run the chain was built for.
class TestRunningWork : public QObject
{
    Q_OBJECT

private slots:
    void theQuestionNamesWhatRuns_data()
    {
        QTest::addColumn<QStringList>("whats");
        QTest::addColumn<QStringList>("reached");
        QTest::addColumn<QList<bool>>("asks");
        QTest::addColumn<QString>("question");
        // Runs that have a stop unless a row says otherwise.
        QTest::addColumn<QList<bool>>("stops");
        QTest::addColumn<QString>("action");
        QTest::newRow("nothing") << QStringList() << QStringList() << QList<bool>() << QString()
                                 << QList<bool>() << QString();
        QTest::newRow("one run, where it is")
            << QStringList{"A folder backup"} << QStringList{"Backing up Documents (1 of 3)…"}
            << QList<bool>{true}
            << "A folder backup is running: Backing up Documents (1 of 3). Stop it and quit?"
            << QList<bool>() << QString();
        QTest::newRow("one run with nothing to say")
            << QStringList{"A wipe"} << QStringList{""} << QList<bool>{true}
            << "A wipe is running. Stop it and quit?" << QList<bool>() << QString();
        QTest::newRow("two runs")
            << QStringList{"A decryption", "A malware scan"}
            << QStringList{"Reading the backup keybag…", ""} << QList<bool>{true, true}
            << "A decryption is running: Reading the backup keybag. A malware scan is running. "
               "Stop them and quit?"
            << QList<bool>() << QString();
        QTest::newRow("a scan, which is not asked about")
            << QStringList{"ScanListModel"} << QStringList{""} << QList<bool>{false} << QString()
            << QList<bool>() << QString();
        QTest::newRow("the same run twice, named once")
            << QStringList{"A clean of System Junk", "A clean of System Junk"}
            << QStringList{"", ""} << QList<bool>{true, true}
            << "A clean of System Junk is running. Stop it and quit?" << QList<bool>() << QString();
        // A run with no stop (a command run as administrator) is waited for, and the
        // question promises no stop for it.
        QTest::newRow("a run with no stop")
            << QStringList{"A drive erase"} << QStringList{"Erasing “Stick”…"} << QList<bool>{true}
            << "A drive erase is running: Erasing “Stick”; it can't be stopped partway. Quit "
               "once it ends?"
            << QList<bool>{false} << "Quit When It Ends";
        QTest::newRow("two runs with no stop")
            << QStringList{"A drive erase", "A thinning"} << QStringList{"", ""}
            << QList<bool>{true, true}
            << "A drive erase is running; it can't be stopped partway. A thinning is running; "
               "it can't be stopped partway. Quit once they end?"
            << QList<bool>{false, false} << "Quit When It Ends";
        QTest::newRow("one with a stop, one without")
            << QStringList{"A folder backup", "A drive erase"} << QStringList{"", ""}
            << QList<bool>{true, true}
            << "A folder backup is running. A drive erase is running; it can't be stopped "
               "partway. Stop what can be stopped and quit once the rest ends?"
            << QList<bool>{true, false} << "Stop and Quit";
        QTest::newRow("a scan with a stop beside a run with none")
            << QStringList{"ScanListModel", "A drive erase"} << QStringList{"", ""}
            << QList<bool>{false, true}
            << "A drive erase is running; it can't be stopped partway. Quit once it ends?"
            << QList<bool>{true, false} << "Quit When It Ends";
    }

    void theQuestionNamesWhatRuns()
    {
        QFETCH(QStringList, whats);
        QFETCH(QStringList, reached);
        QFETCH(QList<bool>, asks);
        QFETCH(QString, question);
        QFETCH(QList<bool>, stops);
        QFETCH(QString, action);
        std::vector<RunningWork::Registration> runs;
        for (qsizetype i = 0; i < whats.size(); ++i) {
            RunningWork::Entry entry;
            entry.what = whats.at(i);
            entry.reached = [text = reached.at(i)] { return text; };
            entry.asksBeforeQuit = asks.at(i);
            if (stops.value(i, true))
                entry.stop = [] {};
            runs.push_back(RunningWork::begin(std::move(entry)));
        }
        QCOMPARE(RunningWork::instance().quitQuestion(), question);
        if (!question.isEmpty())
            QCOMPARE(RunningWork::instance().quitAction(),
                     action.isEmpty() ? "Stop and Quit" : action);
        QCOMPARE(RunningWork::instance().hasRunsToAskAbout(), !question.isEmpty());
        runs.clear();
        QVERIFY(RunningWork::instance().isEmpty());
    }

    // Each run is asked to stop once, also a run whose stop ends it (and so changes the record
    // while it is gone through) and when stops are asked for again.
    void everyRunIsAskedToStopOnce()
    {
        int stops[3] = {0, 0, 0};
        RunningWork::Registration first =
            RunningWork::begin({QStringLiteral("A first run"), {}, [&] { ++stops[0]; }, {}});
        RunningWork::Registration second;
        second = RunningWork::begin({QStringLiteral("A second run"),
                                     {},
                                     [&] {
                                         ++stops[1];
                                         second.end();
                                     },
                                     {}});
        RunningWork::Registration third =
            RunningWork::begin({QStringLiteral("A third run"), {}, [&] { ++stops[2]; }, {}});
        RunningWork::instance().stopAll();
        RunningWork::instance().stopAll();
        QCOMPARE(stops[0], 1);
        QCOMPARE(stops[1], 1);
        QCOMPARE(stops[2], 1);
        QVERIFY(!second.isActive());
        QCOMPARE(RunningWork::instance().runs().size(), 2);
    }

    // A failure that passes every step of a chain (none looked, or none of its type) ends
    // the run the chain was built for, with why, whether the chain was built at the run's
    // start or in a step of one of its chains; a chain with its own failure step, or one built
    // after the run's start, leaves the run alone.
    void aFailureNoStepTakesEndsItsRun_data()
    {
        QTest::addColumn<QString>("chain");
        QTest::addColumn<QString>("ended");
        const QString noMemory = QStringLiteral("there was not enough memory for it");
        QTest::newRow("no failure step") << "plain" << noMemory;
        QTest::newRow("a failure step of its own") << "own step" << QString();
        QTest::newRow("a failure step of another type") << "other type" << noMemory;
        QTest::newRow("built in a step of the run's chain") << "nested" << noMemory;
        QTest::newRow("built after the run's start") << "later" << QString();
    }

    void aFailureNoStepTakesEndsItsRun()
    {
        QFETCH(QString, chain);
        QFETCH(QString, ended);
        QObject context;
        QString failedWith;
        RunningWork::Registration run = RunningWork::begin(
            {QStringLiteral("A test run"), {}, {}, [&](const QString &why) { failedWith = why; }});
        const quint64 id = run.id();
        const auto outOfMemory = []() -> int { throw std::bad_alloc(); };
        if (chain == "later")
            QCoreApplication::processEvents();
        if (!ended.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("a run was ended by a step")));
        else if (chain != "own step")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("no step looked")));
        QFuture<int> end;
        bool handled = false;
        if (chain == "plain" || chain == "later") {
            end = after(QtConcurrent::run(outOfMemory)).then(&context, [](int v) { return v; });
        } else if (chain == "own step") {
            end = after(QtConcurrent::run(outOfMemory))
                      .then(&context, [](int v) { return v; })
                      .onFailed(&context, [&handled] {
                          handled = true;
                          return -1;
                      });
        } else if (chain == "other type") {
            end = after(QtConcurrent::run(outOfMemory))
                      .onFailed(&context, [](const std::runtime_error &) { return -1; })
                      .then(&context, [](int v) { return v + 1; });
        } else {
            // The inner chain hands its failure to the outer one too, which finds the run
            // ended already.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("no step looked")));
            end = after(QtConcurrent::run([] { return 1; }))
                      .then(&context,
                            [&context, outOfMemory](int) {
                                return after(QtConcurrent::run(outOfMemory))
                                    .then(&context, [](int v) { return v; })
                                    .future();
                            })
                      .unwrap();
        }
        QTRY_VERIFY(end.isFinished());
        // The default step runs once the chain is built, at the next turn of the loop.
        QTRY_COMPARE(failedWith, ended);
        QCoreApplication::processEvents();
        QCOMPARE(failedWith, ended);
        QCOMPARE(RunningWork::instance().isRunning(id), ended.isEmpty());
        QCOMPARE(handled, chain == "own step");
    }
};

QTEST_GUILESS_MAIN(TestRunningWork)
#include "tst_RunningWork.moc"
