#pragma once

#include <QTest>

#include <utility>

// Waiting for work whose length is the machine's (a Smart Scan over a home, the scans of
// every page): the wait ends when the work does, however loaded the machine, where any fixed
// limit is one a loaded machine passes. A hang is still ended, by the test program's own
// limit, with the stack QtTest prints then.
namespace Outcome {

// Answers the event loop until done() holds. False, at once, when the running test has
// failed meanwhile (a hold the stall watchdog reported ends the wait, as it ends QTRY's).
template<typename Done> [[nodiscard]] bool waitFor(Done &&done)
{
    while (!std::forward<Done>(done)()) {
        if (QTest::currentTestFailed())
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace Outcome
