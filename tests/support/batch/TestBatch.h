#pragma once

// Several test files of one folder are compiled into one program (Qt's headers, the app's
// headers and QtTest's templates are then read and built once for all of them). Each file
// still ends with QTEST_MAIN or QTEST_GUILESS_MAIN: here that defines a function with the
// very body of QtTest's main() and registers it under the file's name (tst_<Name>); the
// program's own main() runs the one named by its first argument, alone in its process.
#include <QtTest>

namespace TestBatch {
using Runner = int (*)(int argc, char *argv[]);
bool add(const char *file, Runner runner);

// A second look. Some checks fail a row on a figure a loaded machine can make on its own (the
// stall watchdog: the GUI thread held past its limit, but for less than three times it, which
// a machine whose processors are shared can stretch an ordinary hold to). Such a check names
// the row here when it fails it ("function" or "function:tag", as QtTest's arguments name a
// row). When those rows are every failure a run had, they run once more, on their own, in a
// new process of this program (as cold as the first: its first window, fonts and types are
// made again), and that run's result is the program's: a hold the screen really makes holds
// again; a moment of load does not. A row that failed for any other reason fails the program
// as before, and a second look has none of its own.
void failedMaybeByLoad(const QString &row);
// The rows to run again after a run that failed `failed` rows, given those named above:
// all of them when they are every failure, else none.
[[nodiscard]] QStringList rowsToRunAgain(int failed, const QStringList &maybeByLoad);
// Whether a run that failed `failed` rows runs its rows named above again.
[[nodiscard]] bool runsAgain(int failed);
// Runs those rows in a new process of this program, saying so first, and returns its exit
// code (QtTest's count of failures).
int runAgain();
// The test this program runs (its first argument), for a second look to name.
void setRunning(const char *test);
} // namespace TestBatch

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                    \
    static int runTestBatch_##TestObject(int argc, char *argv[])                               \
    {                                                                                          \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                     \
        __VA_ARGS__                                                                            \
        int failed = 0;                                                                        \
        {                                                                                      \
            TestObject tc;                                                                     \
            QTEST_SET_MAIN_SOURCE_PATH                                                         \
            failed = QTest::qExec(&tc, argc, argv);                                            \
        }                                                                                      \
        return TestBatch::runsAgain(failed) ? TestBatch::runAgain() : failed;                  \
    }                                                                                          \
    static const bool testBatchAdded_##TestObject =                                            \
        TestBatch::add(__FILE__, runTestBatch_##TestObject);
