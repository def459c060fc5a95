#include "TestBatch.h"

#include <cstdio>
#include <vector>

namespace {

QStringList &rowsFailedMaybeByLoad()
{
    static QStringList rows;
    return rows;
}

// The whole class's own functions, which QtTest runs around any row and never as one.
bool isRunAroundRows(const QString &row)
{
    const QString function = row.section(u':', 0, 0);
    return function.isEmpty() || function == u"initTestCase" || function == u"cleanupTestCase" ||
           function == u"init" || function == u"cleanup";
}

} // namespace

void TestBatch::failedMaybeByLoad(const QString &row)
{
    rowsFailedMaybeByLoad().append(row);
}

QStringList TestBatch::rowsToRunAgain(int failed, const QStringList &maybeByLoad)
{
    // QtTest counts a failed row once, however many failures it logged (a wait cut short by
    // the hold's failure logs a second one): the rows named are every failed row only when
    // there are as many of them as it counted. A row that failed before it was named is not
    // named, so its failure keeps the count above theirs.
    QStringList rows = maybeByLoad;
    rows.removeDuplicates();
    if (failed <= 0 || rows.size() != failed)
        return {};
    for (const QString &row : rows)
        if (isRunAroundRows(row))
            return {};
    return rows;
}

bool TestBatch::runsAgain(int failed)
{
    return !rowsToRunAgain(failed, rowsFailedMaybeByLoad()).isEmpty();
}

int TestBatch::runAgain(QObject *test, const char *program)
{
    QStringList rows = rowsFailedMaybeByLoad();
    rows.removeDuplicates();
    rowsFailedMaybeByLoad().clear();
    std::fprintf(stdout,
                 "Every failure above is one a loaded machine can make (its report says why). "
                 "Running %s once more to tell load from a fault: that run's result is this "
                 "program's.\n",
                 qPrintable(rows.join(QStringLiteral(", "))));
    std::fflush(stdout);
    std::vector<QByteArray> texts{QByteArray(program)};
    for (const QString &row : rows)
        texts.push_back(row.toLocal8Bit());
    std::vector<char *> arguments;
    for (QByteArray &text : texts)
        arguments.push_back(text.data());
    return QTest::qExec(test, int(arguments.size()), arguments.data());
}
