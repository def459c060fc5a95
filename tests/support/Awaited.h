#pragma once

#include <QFuture>
#include <QTest>

#include <limits>
#include <type_traits>

// The answer of work the app does off the GUI thread, waited for the way the app waits for it:
// the event loop goes on meanwhile (where the work's follow-ups run), as long as the work takes.
template<typename T> T awaited(const QFuture<T> &work)
{
    static_cast<void>(
        QTest::qWaitFor([&work] { return work.isFinished(); }, std::numeric_limits<int>::max()));
    if constexpr (!std::is_void_v<T>)
        return work.result();
}
