#pragma once

#include <QFuture>
#include <QString>
#include <QTest>
#include <QtConcurrent>

#include <limits>
#include <type_traits>
#include <utility>

// The answer of work the app does off the GUI thread, waited for the way the app waits for it:
// the event loop goes on meanwhile (where the work's follow-ups run), as long as the work takes.
template<typename T> T awaited(const QFuture<T> &work)
{
    static_cast<void>(
        QTest::qWaitFor([&work] { return work.isFinished(); }, std::numeric_limits<int>::max()));
    if constexpr (!std::is_void_v<T>)
        return work.result();
}

// A test's own call of a function the app calls only off the GUI thread (it waits for a child
// or the disk), made there too, with the event loop going on meanwhile.
template<typename F> auto offGuiThread(F &&work)
{
    return awaited(QtConcurrent::run(std::forward<F>(work)));
}

// The message of the failure E that work ended with, empty when it ended well, waited for as
// awaited() waits. Read from the ended future itself: Qt 6.4's own onFailed, attached while the
// work ends on its thread, can run its handler twice (the second time after the caller's
// frame is gone).
template<typename E> QString failureOf(const QFuture<void> &work)
{
    awaited(work);
    try {
        QFuture<void>(work).waitForFinished();
    } catch (const E &e) {
        return e.message();
    }
    return {};
}
