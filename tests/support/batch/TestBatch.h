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
// row). When those rows are every failure a run had, they run once more, on their own, and
// that run's result is the program's: a hold the screen really makes holds again; a moment
// of load does not. A row that failed for any other reason fails the program as before.
void failedMaybeByLoad(const QString &row);
// The rows to run again after a run that failed `failed` rows, given those named above:
// all of them when they are every failure, else none.
[[nodiscard]] QStringList rowsToRunAgain(int failed, const QStringList &maybeByLoad);
// Whether a run that failed `failed` rows runs its rows named above again.
[[nodiscard]] bool runsAgain(int failed);
// Runs `test` on those rows, saying so first, and returns that run's count of failures.
int runAgain(QObject *test, const char *program);
} // namespace TestBatch

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                    \
    static int runTestBatch_##TestObject(int argc, char *argv[])                               \
    {                                                                                          \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                     \
        __VA_ARGS__                                                                            \
        TestObject tc;                                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                                             \
        const int failed = QTest::qExec(&tc, argc, argv);                                      \
        if (!TestBatch::runsAgain(failed))                                                     \
            return failed;                                                                     \
        TestObject again;                                                                      \
        return TestBatch::runAgain(&again, argv[0]);                                           \
    }                                                                                          \
    static const bool testBatchAdded_##TestObject =                                            \
        TestBatch::add(__FILE__, runTestBatch_##TestObject);
