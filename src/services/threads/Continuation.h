#pragma once

// The threads family: where background work runs, and how its results reach the GUI thread.

// Follow-up work on a future, run on a context object's thread.
//
// Qt 6.4's own QFuture::then/onFailed/onCanceled race with the future they are attached to:
// when the work finishes on its worker thread while the follow-up is being attached, the
// follow-up can run twice and crash (a quickly finishing task hits it every few tens of
// thousands of attachments). Here the follow-up is attached through a QFutureWatcher, whose
// signals Qt delivers once, on the context's thread, always on a later turn of its event loop
// (Qt's own runs a follow-up at once when the future has ended already, so whether a start
// returns with its run going or already ended depends on how the threads were scheduled); the
// chain behaves as Qt's does otherwise:
//
//   after(future).then(this, fn)            fn(result), fn(QFuture<T>) or fn() for void
//   after(future).onFailed(this, handler)   handler(const E &) or handler(), on an exception
//   after(future).onCanceled(this, handler) handler(), when cancelled without an exception
//   ....unwrap()                            a follow-up that returned a future: its result
//
// A canceled step skips the follow-ups after it, an exception skips them up to the next
// onFailed (or a follow-up that takes the QFuture itself), and the end converts to QFuture.
// When the context is destroyed before the future finishes, the follow-up never runs and the
// chain's future ends cancelled (Qt 6.4's would never end).
//
// Every chain ends with a failure step of its own by default: a failure that passes the last
// step attached (no onFailed took it, or none of its type) is not dropped. It ends the run the
// chain was built for (RunningWork: a chain built during a run's start, or in a step of one of
// its chains, is that run's), with why, so no run waits for good on a step that never comes;
// outside a run it is logged. Steps run within their chain's run.

#include "RunningWork.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace Continuation {

template<typename T> class Chain;

namespace detail {

// What the steps of one chain share: the run it was built for, and how many steps it has, so
// a failure can tell whether a later step will see it.
struct Tail
{
    quint64 run = RunningWork::current();
    int steps = 0;
};

// Called when the step at index of a chain ended failed: once the chain is built (at the next
// turn of context's event loop), a failure no later step will see goes to the default step.
void reportFailure(const std::shared_ptr<Tail> &tail, int index, std::exception_ptr failure,
                   QObject *context);
// The default failure step: ends the run with why, or logs it outside a run.
void failedUnhandled(quint64 run, std::exception_ptr failure);
// A failure as the end of a sentence: "there was not enough memory", ...
QString describe(std::exception_ptr failure);

template<typename T, typename F> decltype(auto) call(F &fn, QFuture<T> done)
{
    if constexpr (std::is_invocable_v<F &, QFuture<T>>)
        return fn(std::move(done));
    else if constexpr (std::is_void_v<T>)
        return fn();
    else
        return fn(done.result());
}

template<typename T, typename F>
using ResultOf = std::decay_t<decltype(call<T, F>(std::declval<F &>(), std::declval<QFuture<T>>()))>;

// The first parameter's type of a handler, or void when it takes none.
template<typename F> struct FirstArg : FirstArg<decltype(&F::operator())> {};
template<typename C, typename R> struct FirstArg<R (C::*)() const> {
    using Type = void;
};
template<typename C, typename R> struct FirstArg<R (C::*)()> {
    using Type = void;
};
template<typename C, typename R, typename A> struct FirstArg<R (C::*)(A) const> {
    using Type = std::decay_t<A>;
};
template<typename C, typename R, typename A> struct FirstArg<R (C::*)(A)> {
    using Type = std::decay_t<A>;
};

// A step that returns a chain hands on its future.
template<typename R> struct Plain {
    using Type = R;
};
template<typename X> struct Plain<Chain<X>> {
    using Type = QFuture<X>;
};

template<typename> struct FutureValue;
template<typename X> struct FutureValue<QFuture<X>> {
    using Type = X;
};

template<typename T> std::exception_ptr failureOf(QFuture<T> done);

// Runs `step(done, promise)` on the context's thread once `future` has finished, within the
// chain's run; a step of a chain (tail given) that ends failed is reported.
template<typename T, typename R, typename Step>
QFuture<R> watch(const QFuture<T> &future, QObject *context, Step step,
                 std::shared_ptr<Tail> tail = {}, int index = 0)
{
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    if (!context) {
        // Nothing to run it on: end as a destroyed context would.
        result.cancel();
        promise->finish();
        return result;
    }
    const auto run = [promise, tail, index, context](auto &stepNow, const QFuture<T> &done) {
        const RunningWork::Scope scope(tail ? tail->run : RunningWork::current());
        try {
            stepNow(done, *promise);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
        if (tail) {
            if (const auto failure = failureOf(promise->future()))
                reportFailure(tail, index, failure, context);
        }
    };
    // Followed up on a later turn of the context's event loop, even when the future has ended
    // already: whether work on another thread ended before its follow-up was attached is a
    // matter of timing, and a start must not end its own run before it returns on one machine
    // but not on another.
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, run, step = std::move(step)]() mutable {
                         watcher->deleteLater();
                         run(step, watcher->future());
                     });
    // A context destroyed first takes the watcher and the step with it; the last copy of the
    // promise then ends the chain's future cancelled.
    watcher->setFuture(future);
    return result;
}

template<typename T> std::exception_ptr failureOf(QFuture<T> done)
{
    try {
        done.waitForFinished(); // rethrows what the work threw
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template<typename T> void passOn(const QFuture<T> &done, QPromise<T> &promise)
{
    if (done.isCanceled()) {
        promise.future().cancel();
        return;
    }
    if constexpr (!std::is_void_v<T>) {
        if (done.resultCount() > 0)
            promise.addResult(done.result());
    }
}

template<typename R> void keep(QPromise<R> &promise, auto &&produce)
{
    if constexpr (std::is_void_v<R>) {
        produce();
    } else {
        promise.addResult(R(produce()));
    }
}

} // namespace detail

template<typename T> class Chain
{
public:
    explicit Chain(QFuture<T> future, QObject *context = nullptr,
                   std::shared_ptr<detail::Tail> tail = {})
        : m_future(std::move(future)), m_context(context),
          m_tail(tail ? std::move(tail) : std::make_shared<detail::Tail>())
    {}

    template<typename F> auto then(QObject *context, F &&fn) const
    {
        using Fn = std::decay_t<F>;
        using R = typename detail::Plain<detail::ResultOf<T, Fn>>::Type;
        constexpr bool takesFuture = std::is_invocable_v<Fn &, QFuture<T>>;
        const int index = ++m_tail->steps;
        return Chain<R>(
            detail::watch<T, R>(
                m_future, context,
                [fn = Fn(std::forward<F>(fn))](QFuture<T> done, QPromise<R> &promise) mutable {
                    // A failure skips the step unless it
                    // takes the future and can look at it; a
                    // cancellation always does.
                    if (const auto failure = detail::failureOf(done)) {
                        if (!takesFuture) {
                            promise.setException(failure);
                            return;
                        }
                    } else if (done.isCanceled()) {
                        promise.future().cancel();
                        return;
                    }
                    detail::keep(promise,
                                 [&]() -> decltype(auto) { return detail::call<T>(fn, done); });
                },
                m_tail, index),
            context, m_tail);
    }

    template<typename F> Chain<T> onFailed(QObject *context, F &&handler) const
    {
        using Fn = std::decay_t<F>;
        using Arg = typename detail::FirstArg<Fn>::Type;
        const int index = ++m_tail->steps;
        return Chain<T>(
            detail::watch<T, T>(
                m_future, context,
                [handler = Fn(std::forward<F>(handler))](QFuture<T> done,
                                                         QPromise<T> &promise) mutable {
                    const auto failure = detail::failureOf(done);
                    if (!failure) {
                        detail::passOn(done, promise);
                        return;
                    }
                    if constexpr (std::is_void_v<Arg>) {
                        detail::keep(promise, [&]() -> decltype(auto) { return handler(); });
                    } else {
                        try {
                            std::rethrow_exception(failure);
                        } catch (const Arg &error) {
                            detail::keep(promise,
                                         [&]() -> decltype(auto) { return handler(error); });
                        }
                        // Any other exception goes on down the chain (watch() reports it).
                    }
                },
                m_tail, index),
            context, m_tail);
    }

    template<typename F> Chain<T> onCanceled(QObject *context, F &&handler) const
    {
        using Fn = std::decay_t<F>;
        const int index = ++m_tail->steps;
        return Chain<T>(detail::watch<T, T>(
                            m_future, context,
                            [handler = Fn(std::forward<F>(handler))](QFuture<T> done,
                                                                     QPromise<T> &promise) mutable {
                                if (const auto failure = detail::failureOf(done)) {
                                    promise.setException(failure);
                                    return;
                                }
                                if (!done.isCanceled()) {
                                    detail::passOn(done, promise);
                                    return;
                                }
                                detail::keep(promise,
                                             [&]() -> decltype(auto) { return handler(); });
                            },
                            m_tail, index),
                        context, m_tail);
    }

    // For a step that returned a future: the chain goes on with that future's outcome.
    auto unwrap() const
    {
        using Inner = typename detail::FutureValue<T>::Type;
        auto promise = std::make_shared<QPromise<Inner>>();
        promise->start();
        QFuture<Inner> result = promise->future();
        QObject *context = m_context;
        const std::shared_ptr<detail::Tail> tail = m_tail;
        const int index = ++tail->steps;
        const auto failed = [promise, tail, index, context](std::exception_ptr failure) {
            promise->setException(failure);
            promise->finish();
            detail::reportFailure(tail, index, failure, context);
        };
        detail::watch<T, void>(m_future, context,
                               [promise, context, failed](QFuture<T> outer, QPromise<void> &) {
                                   if (const auto failure = detail::failureOf(outer)) {
                                       failed(failure);
                                       return;
                                   }
                                   if (outer.isCanceled() || outer.resultCount() == 0) {
                                       promise->future().cancel();
                                       promise->finish();
                                       return;
                                   }
                                   detail::watch<Inner, void>(
                                       outer.result(), context,
                                       [promise, failed](QFuture<Inner> inner, QPromise<void> &) {
                                           if (const auto failure = detail::failureOf(inner)) {
                                               failed(failure);
                                               return;
                                           }
                                           detail::passOn(inner, *promise);
                                           promise->finish();
                                       });
                               });
        return Chain<Inner>(result, m_context, tail);
    }

    QFuture<T> future() const { return m_future; }
    operator QFuture<T>() const { return m_future; }

private:
    QFuture<T> m_future;
    QPointer<QObject> m_context;
    std::shared_ptr<detail::Tail> m_tail;
};

template<typename T> Chain<T> after(QFuture<T> future)
{
    return Chain<T>(std::move(future));
}

// Why a future that ended failed, as the end of a sentence ("there was not enough memory for
// it"); empty when it did not fail. For a failure step that takes the future.
template<typename T> QString failureText(QFuture<T> done)
{
    const auto failure = detail::failureOf(std::move(done));
    return failure ? detail::describe(failure) : QString();
}

// A future that ends on context's thread once every one of futures has ended, however it
// ended (finished, failed or cancelled); cancelled itself when context goes first. In place
// of QtFuture::whenAll, which keeps each future and the follow-up waiting on it alive through
// each other for good.
template<typename... Ts> QFuture<void> allEnded(QObject *context, const QFuture<Ts> &...futures)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    auto left = std::make_shared<qsizetype>(qsizetype(sizeof...(Ts)));
    const auto oneEnded = [promise, left](auto, QPromise<void> &) {
        if (--*left == 0)
            promise->finish();
    };
    if constexpr (sizeof...(Ts) == 0)
        promise->finish();
    else
        (detail::watch<Ts, void>(futures, context, oneEnded), ...);
    return result;
}

template<typename T> QFuture<void> allEnded(QObject *context, const QList<QFuture<T>> &futures)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    auto left = std::make_shared<qsizetype>(futures.size());
    if (futures.isEmpty())
        promise->finish();
    for (const QFuture<T> &future : futures) {
        detail::watch<T, void>(future, context, [promise, left](QFuture<T>, QPromise<void> &) {
            if (--*left == 0)
                promise->finish();
        });
    }
    return result;
}

} // namespace Continuation
