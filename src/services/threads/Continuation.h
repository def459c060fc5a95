#pragma once

// The threads family: where background work runs, and how its results reach the GUI thread.

// Follow-up work on a future, run on a context object's thread.
//
// Qt 6.4's own QFuture::then/onFailed/onCanceled race with the future they are attached to:
// when the work finishes on its worker thread while the follow-up is being attached, the
// follow-up can run twice and crash (a quickly finishing task hits it every few tens of
// thousands of attachments). Here the follow-up is attached through a QFutureWatcher, whose
// signals Qt delivers once, on the context's thread (at once when the future has ended already
// and the context lives on the calling thread); the chain behaves as Qt's does otherwise:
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

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace Continuation {

template<typename T> class Chain;

namespace detail {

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

// Runs `step(done, promise)` on the context's thread once `future` has finished.
template<typename T, typename R, typename Step>
QFuture<R> watch(const QFuture<T> &future, QObject *context, Step step)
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
    if (future.isFinished() && context->thread() == QThread::currentThread()) {
        // As with Qt's own: a future that has ended already is followed up at once.
        try {
            step(future, *promise);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
        return result;
    }
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, promise, step = std::move(step)]() mutable {
                         watcher->deleteLater();
                         try {
                             step(watcher->future(), *promise);
                         } catch (...) {
                             promise->setException(std::current_exception());
                         }
                         promise->finish();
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
    explicit Chain(QFuture<T> future, QObject *context = nullptr)
        : m_future(std::move(future)), m_context(context)
    {}

    template<typename F> auto then(QObject *context, F &&fn) const
    {
        using Fn = std::decay_t<F>;
        using R = typename detail::Plain<detail::ResultOf<T, Fn>>::Type;
        constexpr bool takesFuture = std::is_invocable_v<Fn &, QFuture<T>>;
        return Chain<R>(detail::watch<T, R>(m_future, context,
                                            [fn = Fn(std::forward<F>(fn))](
                                                QFuture<T> done, QPromise<R> &promise) mutable {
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
                                                detail::keep(promise, [&]() -> decltype(auto) {
                                                    return detail::call<T>(fn, done);
                                                });
                                            }),
                        context);
    }

    template<typename F> Chain<T> onFailed(QObject *context, F &&handler) const
    {
        using Fn = std::decay_t<F>;
        using Arg = typename detail::FirstArg<Fn>::Type;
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
                }),
            context);
    }

    template<typename F> Chain<T> onCanceled(QObject *context, F &&handler) const
    {
        using Fn = std::decay_t<F>;
        return Chain<T>(detail::watch<T, T>(
                            m_future, context,
                            [handler = Fn(std::forward<F>(handler))](
                                QFuture<T> done, QPromise<T> &promise) mutable {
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
                            }),
                        context);
    }

    // For a step that returned a future: the chain goes on with that future's outcome.
    auto unwrap() const
    {
        using Inner = typename detail::FutureValue<T>::Type;
        auto promise = std::make_shared<QPromise<Inner>>();
        promise->start();
        QFuture<Inner> result = promise->future();
        QObject *context = m_context;
        detail::watch<T, void>(
            m_future, context, [promise, context](QFuture<T> outer, QPromise<void> &) {
                if (const auto failure = detail::failureOf(outer)) {
                    promise->setException(failure);
                } else if (outer.isCanceled() || outer.resultCount() == 0) {
                    promise->future().cancel();
                } else {
                    detail::watch<Inner, void>(
                        outer.result(), context, [promise](QFuture<Inner> inner, QPromise<void> &) {
                            if (const auto failure = detail::failureOf(inner))
                                promise->setException(failure);
                            else
                                detail::passOn(inner, *promise);
                            promise->finish();
                        });
                    return;
                }
                promise->finish();
            });
        return Chain<Inner>(result, m_context);
    }

    QFuture<T> future() const { return m_future; }
    operator QFuture<T>() const { return m_future; }

private:
    QFuture<T> m_future;
    QPointer<QObject> m_context;
};

template<typename T> Chain<T> after(QFuture<T> future)
{
    return Chain<T>(std::move(future));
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
