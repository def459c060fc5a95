#include "Continuation.h"

#include <QtConcurrent>
#include <QtTest>

using Continuation::after;

namespace {

// Work in this code base reports its errors as QExceptions, which keep their type across
// threads (anything else reaches the future as QUnhandledException).
struct Broke : QException {
    void raise() const override { throw *this; }
    Broke *clone() const override { return new Broke(*this); }
    const char *what() const noexcept override { return "broke"; }
};
struct Other : QException {
    void raise() const override { throw *this; }
    Other *clone() const override { return new Other(*this); }
    const char *what() const noexcept override { return "other"; }
};

enum class Outcome { Value, Failure, Cancelled };

// A future that ends the given way, from a worker thread.
QFuture<int> ending(Outcome outcome, int value = 7)
{
    switch (outcome) {
    case Outcome::Value:
        return QtConcurrent::run([value] { return value; });
    case Outcome::Failure:
        return QtConcurrent::run([]() -> int { throw Broke(); });
    case Outcome::Cancelled:
        break;
    }
    QPromise<int> promise;
    QFuture<int> future = promise.future();
    promise.start();
    future.cancel();
    promise.finish();
    return future;
}

// How a finished future ended, as text: "value 7", "failed: broke", "cancelled", "no result".
QString described(QFuture<int> future)
{
    try {
        future.waitForFinished();
    } catch (const std::exception &error) {
        return QStringLiteral("failed: ") + QString::fromUtf8(error.what());
    }
    if (future.isCanceled())
        return QStringLiteral("cancelled");
    if (future.resultCount() == 0)
        return QStringLiteral("no result");
    return QStringLiteral("value %1").arg(future.result());
}

} // namespace

class TestContinuation : public QObject
{
    Q_OBJECT

private slots:
    // Qt 6.4's own then() crashes now and then when the work finishes while the follow-up is
    // attached; these follow-ups all run exactly once.
    void manyQuickFollowUpsEachRunOnce()
    {
        constexpr int count = 20000;
        QObject context;
        int ran = 0;
        QList<QFuture<void>> chains;
        chains.reserve(count);
        for (int i = 0; i < count; ++i)
            chains.append(
                after(QtConcurrent::run([i] { return i; })).then(&context, [&ran](int) { ++ran; }));
        QTRY_COMPARE_WITH_TIMEOUT(ran, count, 60000);
        for (const QFuture<void> &chain : std::as_const(chains))
            QVERIFY(chain.isFinished());
        QCoreApplication::processEvents();
        QCOMPARE(ran, count);
    }

    void stepsFollowTheOutcome_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("ends");

        const auto row = [](const char *name, Outcome outcome, const char *step, bool runs,
                            const char *ends) {
            QTest::newRow(name) << outcome << QString::fromLatin1(step) << runs
                                << QString::fromLatin1(ends);
        };
        row("then on a value", Outcome::Value, "then", true, "value 8");
        row("then skips a failure", Outcome::Failure, "then", false, "failed: broke");
        row("then skips a cancellation", Outcome::Cancelled, "then", false, "cancelled");
        row("then with the future sees a failure", Outcome::Failure, "thenFuture", true,
            "value -1");
        row("then with the future skips a cancellation", Outcome::Cancelled, "thenFuture", false,
            "cancelled");
        row("onFailed passes a value on", Outcome::Value, "onFailed", false, "value 7");
        row("onFailed replaces a failure", Outcome::Failure, "onFailed", true, "value -2");
        row("onFailed passes a cancellation on", Outcome::Cancelled, "onFailed", false,
            "cancelled");
        row("onFailed of the thrown type", Outcome::Failure, "onFailedTyped", true, "value -3");
        row("onFailed of another type passes it on", Outcome::Failure, "onFailedOther", false,
            "failed: broke");
        row("onCanceled passes a value on", Outcome::Value, "onCanceled", false, "value 7");
        row("onCanceled replaces a cancellation", Outcome::Cancelled, "onCanceled", true,
            "value -4");
        row("onCanceled passes a failure on", Outcome::Failure, "onCanceled", false,
            "failed: broke");
    }

    void stepsFollowTheOutcome()
    {
        QFETCH(Outcome, outcome);
        QFETCH(QString, step);
        QFETCH(bool, runs);
        QFETCH(QString, ends);

        QObject context;
        bool ran = false;
        const auto chain = after(ending(outcome));
        QFuture<int> result;
        if (step == "then") {
            result = chain.then(&context, [&ran](int value) {
                ran = true;
                return value + 1;
            });
        } else if (step == "thenFuture") {
            result = chain.then(&context, [&ran](QFuture<int> done) {
                ran = true;
                try {
                    return done.result();
                } catch (const Broke &) {
                    return -1;
                }
            });
        } else if (step == "onFailed") {
            result = chain.onFailed(&context, [&ran] {
                ran = true;
                return -2;
            });
        } else if (step == "onFailedTyped") {
            result = chain.onFailed(&context, [&ran](const Broke &) {
                ran = true;
                return -3;
            });
        } else if (step == "onFailedOther") {
            result = chain.onFailed(&context, [&ran](const Other &) {
                ran = true;
                return -5;
            });
        } else {
            result = chain.onCanceled(&context, [&ran] {
                ran = true;
                return -4;
            });
        }
        QTRY_VERIFY(result.isFinished());
        QCOMPARE(ran, runs);
        QCOMPARE(described(result), ends);
    }

    void followUpsRunOnTheContextsThread()
    {
        QObject context;
        QThread *ranOn = nullptr;
        QFuture<void> done = after(QtConcurrent::run([] { return 1; })).then(&context, [&](int) {
            ranOn = QThread::currentThread();
        });
        QTRY_VERIFY(done.isFinished());
        QCOMPARE(ranOn, context.thread());
    }

    void anEndedFutureIsFollowedUpOnTheNextTurn()
    {
        // Never inside the call that attaches it, ended or not: a start returns before its
        // run's end on every machine.
        QObject context;
        bool ran = false;
        const QFuture<int> chain = after(QtFuture::makeReadyFuture(5)).then(&context, [&](int v) {
            ran = true;
            return v * 2;
        });
        QVERIFY(!ran);
        QVERIFY(!chain.isFinished());
        QTRY_VERIFY(chain.isFinished());
        QVERIFY(ran);
        QCOMPARE(described(chain), QStringLiteral("value 10"));
    }

    void aDestroyedContextCancelsTheRest()
    {
        QSemaphore hold;
        bool ran = false;
        auto context = std::make_unique<QObject>();
        const QFuture<int> work = QtConcurrent::run([&hold] {
            hold.acquire();
            return 1;
        });
        QFuture<void> chain = after(work).then(context.get(), [&ran](int) { ran = true; });
        context.reset();
        hold.release();
        QTRY_VERIFY(chain.isFinished() && work.isFinished());
        QVERIFY(chain.isCanceled());
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    void chainsAndVoidFutures()
    {
        QObject context;
        QStringList steps;
        QFuture<int> chained =
            after(QtConcurrent::run([] {}))
                .then(&context, [&] { steps << "void"; })
                .then(&context,
                      [&] {
                          steps << "start";
                          return QtConcurrent::run([] { return 40; });
                      })
                .unwrap()
                .then(&context, [&](int value) {
                    steps << "unwrapped";
                    return value + 2;
                });
        QTRY_VERIFY(chained.isFinished());
        QCOMPARE(described(chained), QStringLiteral("value 42"));
        QCOMPARE(steps, (QStringList{"void", "start", "unwrapped"}));

        // A failure inside the future a step returned reaches the end of the chain.
        QFuture<int> failed = after(ending(Outcome::Value))
                                  .then(&context, [](int) { return ending(Outcome::Failure); })
                                  .unwrap();
        QTRY_VERIFY(failed.isFinished());
        QCOMPARE(described(failed), QStringLiteral("failed: broke"));
    }

    // Waiting on several futures ends once the last has ended, however each ended, and keeps
    // none of them (nor their results) alive afterwards.
    void allEndedWaitsForEveryOutcomeAndKeepsNothing()
    {
        QObject context;
        QSemaphore hold;
        QPromise<std::shared_ptr<int>> held;
        std::weak_ptr<int> result;
        {
            QFuture<std::shared_ptr<int>> kept = held.future();
            held.start();
            auto value = std::make_shared<int>(5);
            result = value;
            held.addResult(value);
            held.finish();
            const QFuture<int> slow = QtConcurrent::run([&hold] {
                hold.acquire();
                return 1;
            });
            QFuture<void> all = Continuation::allEnded(
                &context, kept, slow, ending(Outcome::Failure), ending(Outcome::Cancelled));
            QCoreApplication::processEvents();
            QVERIFY(!all.isFinished());
            hold.release();
            QTRY_VERIFY(all.isFinished());
            QVERIFY(!all.isCanceled());

            const QList<QFuture<int>> list{ending(Outcome::Value), ending(Outcome::Cancelled)};
            QFuture<void> listed = Continuation::allEnded(&context, list);
            QTRY_VERIFY(listed.isFinished());
            QVERIFY(Continuation::allEnded(&context, QList<QFuture<int>>()).isFinished());
        }
        held = QPromise<std::shared_ptr<int>>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(result.expired());

        auto gone = std::make_unique<QObject>();
        QSemaphore never;
        const QFuture<int> late = QtConcurrent::run([&never] {
            never.acquire();
            return 1;
        });
        QFuture<void> cancelled = Continuation::allEnded(gone.get(), late);
        gone.reset();
        QVERIFY(cancelled.isFinished() && cancelled.isCanceled());
        never.release();
        QTRY_VERIFY(late.isFinished());
    }
};

QTEST_GUILESS_MAIN(TestContinuation)
#include "tst_Continuation.moc"
