#pragma once

#include "TestBatch.h"

#include <QTest>

#include <utility>

// Waiting for work whose length is the machine's (a Smart Scan over a home, the scans of
// every page): the wait ends when the work does, however loaded the machine, where any fixed
// limit is one a loaded machine passes. A hang is still ended, by the test program's own
// limit, with the stack QtTest prints then.
namespace Outcome {

// Answers the event loop until done() holds. False, at once, when the running test has
// failed for good meanwhile; a hold a second look may excuse (TestBatch.h) leaves the wait to
// its outcome, as it leaves QTRY's, so a wait that fails after one fails on its own.
template<typename Done> [[nodiscard]] bool waitFor(Done &&done)
{
    while (!std::forward<Done>(done)()) {
        if (TestBatch::runningRowFailedForGood())
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace Outcome
