#include "TestBatch.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

namespace {

// Set in the process a second look starts, which has no second look of its own.
constexpr char kSecondLook[] = "KORVANE_SECOND_LOOK";

QString &runningTest()
{
    static QString test;
    return test;
}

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

void TestBatch::setRunning(const char *test)
{
    runningTest() = QString::fromLocal8Bit(test);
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
    return !runningTest().isEmpty() && !qEnvironmentVariableIsSet(kSecondLook) &&
           !rowsToRunAgain(failed, rowsFailedMaybeByLoad()).isEmpty();
}

int TestBatch::runAgain()
{
    QStringList rows = rowsFailedMaybeByLoad();
    rows.removeDuplicates();
    rowsFailedMaybeByLoad().clear();
    std::fprintf(stdout,
                 "Every failure above is one a loaded machine can make (its report says why). "
                 "Running %s once more, in a new process, to tell load from a fault: that run's "
                 "result is this program's.\n",
                 qPrintable(rows.join(QStringLiteral(", "))));
    std::fflush(stdout);
    QProcess again;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSecondLook), QStringLiteral("1"));
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QCoreApplication::applicationFilePath(), QStringList{runningTest()} + rows);
    if (!again.waitForFinished(-1) || again.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stdout, "The second look did not run to its end: %s\n",
                     qPrintable(again.errorString()));
        return 1;
    }
    return again.exitCode();
}
