#pragma once

// Several test files of one folder are compiled into one program (Qt's headers, the app's
// headers and QtTest's templates are then read and built once for all of them). Each file
// still ends with QTEST_MAIN or QTEST_GUILESS_MAIN: here that defines a function with the
// very body of QtTest's main() and registers it under the file's name (tst_<Name>); the
// program's own main() runs the one named by its first argument, alone in its process.
#include <QtTest>

#include "TryLimit.h"

// QtTest's QTRY_ waits take the same limit (qWaitFor's are named at each call).
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kTryLimitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, kTryLimitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kTryLimitMs)
// A QTRY_ wait ends early once its row has failed for good; a hold a second look may excuse
// (below) does not end it: the wait runs to its outcome, so a failure it logs is one of its
// own, which no second look excuses.
#undef QTRY_LOOP_IMPL
#define QTRY_LOOP_IMPL(expr, timeoutValue, step)                                                   \
    if (!(expr)) {                                                                                 \
        QTest::qWait(0);                                                                           \
    }                                                                                              \
    int qt_test_i = 0;                                                                             \
    for (; qt_test_i < timeoutValue && !TestBatch::runningRowFailedForGood() && !(expr);           \
         qt_test_i += step) {                                                                      \
        QTest::qWait(step);                                                                        \
    }

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>

namespace TestBatch {
using Runner = int (*)(int argc, char *argv[]);
bool add(const char *file, Runner runner);

// A second look. Some checks fail a row on a figure a loaded machine can make on its own (the
// stall watchdog: the GUI thread held past its limit, but for less than three times it, which
// a machine whose processors are shared can stretch an ordinary hold to). Such a check names
// the row here each time it fails it ("function" or "function:tag", as QtTest's arguments name
// a row). When those rows are every failure a run had, the program's rows run once more, in
// order, from its first up to the last that failed, in a new process of this program (as cold
// as the first: its first window, fonts and types are made again, and whatever the earlier
// rows left behind is there again), and that run decides: a row that fails there for any
// other reason, or that fails again, fails the program; a row that held in one run only was
// held by load. A row that failed for any other reason in the first run fails the program,
// whether or not it also held, and a second look has none of its own: every failure a row
// logs is counted (the run keeps a log of them, QtTest's xml, beside its usual output), and a
// row that logged one more than the holds named for it failed otherwise.
void failedMaybeByLoad(const QString &row);
// Whether the running row has failed for anything but such holds: what a wait for an outcome
// ends early on (a hold a second look may excuse leaves the wait to its outcome).
[[nodiscard]] bool runningRowFailedForGood();
// The failures a run's log (QtTest's xml) holds, counted by row ("function" or "function:tag").
[[nodiscard]] QMap<QString, int> failuresLogged(const QByteArray &xml);
// The rows of `logged` that failed for another reason than the holds `maybeByLoad` names (a
// row once for each hold): more failures logged than holds named.
[[nodiscard]] QStringList rowsFailedOtherwise(const QMap<QString, int> &logged,
                                              const QStringList &maybeByLoad);
// QtTest's arguments for a run with its log of failures added (and QtTest's usual output to
// the standard output kept, when the arguments chose none), and, in a part of a long program
// (below) run without rows named, that part's rows; argc is updated. None is added to a run
// that only lists.
[[nodiscard]] char **argumentsWithLog(int &argc, char *argv[]);

// Parts of a long program. With KORVANE_TEST_PART="k/n" in the environment (k from 1 to n) a
// program runs only part k of its rows, so that a program too long for one run under load
// runs as n programs (tests/CMakeLists.txt registers them). Rows of one group stay together:
// a row's group is what rowGroup() says (by default the row alone; in a screen test, the
// window page its tag names, see WindowPages), and the groups, in the order their first rows
// come, are dealt out to the parts in turn.
using RowGroup = QString (*)(const QString &row);
void setRowGroup(RowGroup group);
[[nodiscard]] QString rowGroup(const QString &row);
// The rows of part (1-based) of parts, of the program's rows in order, grouped by group.
[[nodiscard]] QStringList rowsOfPart(const QStringList &rows, int part, int parts,
                                     const std::function<QString(const QString &)> &group);
// QtTest's arguments that run those rows of the program's in order: a function whose rows
// are all among them, once by name.
[[nodiscard]] QStringList rowArgumentsFor(const QStringList &program, const QStringList &rows);
// The rows to run again after a run that failed `failed` rows, given those named above:
// all of them when they are every failure, else none.
[[nodiscard]] QStringList rowsToRunAgain(int failed, const QStringList &maybeByLoad);
// The program's rows in the order QtTest runs them, read from what its -datatags option
// prints ("Class function" or "Class function tag" a line).
[[nodiscard]] QStringList rowsListed(const QByteArray &dataTags);
// The rows a run given QtTest's `arguments` runs, in its order: those the arguments name
// (a function stands for all its rows), else every row of `program` (as listed above).
[[nodiscard]] QStringList rowsSelected(const QStringList &program, const QStringList &arguments);
// What a second look runs, as QtTest's arguments: every row of `ran` (the rows the first run
// ran, in order) up to the last of `failed`; a function whose rows in `program` all run is
// named once instead. Empty when a failed row is not among them (the first run's arguments
// then run again whole).
[[nodiscard]] QStringList rowsUpTo(const QStringList &program, const QStringList &ran,
                                   const QStringList &failed);
// Whether a second look that failed `failed` rows, naming `maybeByLoad` as above, fails the
// program, given the rows the first run named: a row failed for another reason, or one that
// failed in both runs.
[[nodiscard]] bool secondLookFails(int failed, const QStringList &maybeByLoad,
                                   const QStringList &firstRun);
// What the program returns after a run that failed `failed` rows (QtTest's count): that
// count, or a second look's result (above). A row that failed otherwise, as its log shows,
// keeps the count.
int result(int failed);
// The test this program runs (its first argument) and QtTest's arguments after it, for a
// second look to run again.
void setRunning(const char *test, int argc, char *argv[]);
// The class of the test object running now, as QtTest names its rows ("TestX::row()"): the
// program's own name is the batch's, which names no test.
void setTestClass(const char *className);
[[nodiscard]] const char *testClass();
} // namespace TestBatch

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                        \
    static int runTestBatch_##TestObject(int argc, char *argv[])                                   \
    {                                                                                              \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                    \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        __VA_ARGS__                                                                                \
        int failed = 0;                                                                            \
        try {                                                                                      \
            TestObject tc;                                                                         \
            TestBatch::setTestClass(#TestObject);                                                  \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            int loggedArgc = argc;                                                                 \
            char **loggedArgv = TestBatch::argumentsWithLog(loggedArgc, argv);                     \
            failed = QTest::qExec(&tc, loggedArgc, loggedArgv);                                    \
        } catch (const std::exception &e) {                                                        \
            /* A row that ended by an exception (an item it used was not there) has failed, */     \
            /* said why, and ended the run: the program fails instead of aborting. */              \
            std::fprintf(stderr, "The run ended at a failed row: %s\n", e.what());                 \
            failed = std::max(failed, 1);                                                          \
        }                                                                                          \
        return TestBatch::result(failed);                                                          \
    }                                                                                              \
    static const bool testBatchAdded_##TestObject =                                                \
        TestBatch::add(__FILE__, runTestBatch_##TestObject);
