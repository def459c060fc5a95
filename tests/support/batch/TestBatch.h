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
        return QTest::qExec(&tc, argc, argv);                                                  \
    }                                                                                          \
    static const bool testBatchAdded_##TestObject =                                            \
        TestBatch::add(__FILE__, runTestBatch_##TestObject);
