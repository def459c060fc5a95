#include "TestBatch.h"

#include <atomic>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Set in the process a second look starts, which has no second look of its own: the rows the
// first run named, one a line.
constexpr char kSecondLook[] = "KORVANE_SECOND_LOOK";
// "k/n": the part of the program's rows this run takes (TestBatch.h).
constexpr char kPart[] = "KORVANE_TEST_PART";

std::atomic<TestBatch::RowGroup> g_rowGroup{nullptr};

QString &runningTest()
{
    static QString test;
    return test;
}

QStringList &runningArguments()
{
    static QStringList arguments;
    return arguments;
}

QStringList &rowsFailedMaybeByLoad()
{
    static QStringList rows;
    return rows;
}

// The log of every failure of this run (QtTest's xml), read by result(); none before
// argumentsWithLog() made it.
std::unique_ptr<QTemporaryFile> &failureLog()
{
    static std::unique_ptr<QTemporaryFile> log;
    return log;
}

// The row QtTest runs now, as failedMaybeByLoad() names it.
QString runningRow()
{
    const char *function = QTest::currentTestFunction();
    if (!function)
        return {};
    QString row = QString::fromLatin1(function);
    if (const char *tag = QTest::currentDataTag(); tag && *tag)
        row += u':' + QString::fromLocal8Bit(tag);
    return row;
}

// The failures this run's log holds, by row; none when there is no log.
QMap<QString, int> failuresOfThisRun()
{
    if (!failureLog())
        return {};
    QFile log(failureLog()->fileName());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return TestBatch::failuresLogged(log.readAll());
}

QString functionOf(const QString &row)
{
    return row.section(u':', 0, 0);
}

// The whole class's own functions, which QtTest runs around any row and never as one.
bool isRunAroundRows(const QString &row)
{
    const QString function = functionOf(row);
    return function.isEmpty() || function == u"initTestCase" || function == u"cleanupTestCase" ||
           function == u"init" || function == u"cleanup";
}

// The program's rows in order, as a new process of it lists them; none when it could not.
std::optional<QStringList> listedRows()
{
    QProcess listing;
    listing.setStandardInputFile(QProcess::nullDevice());
    listing.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    listing.start(QCoreApplication::applicationFilePath(),
                  {runningTest(), QStringLiteral("-datatags")});
    if (!listing.waitForFinished(-1) || listing.exitStatus() != QProcess::NormalExit ||
        listing.exitCode() != 0)
        return std::nullopt;
    return TestBatch::rowsListed(listing.readAllStandardOutput());
}

// The rows QtTest's arguments name, options and their values left out.
QStringList rowArguments(const QStringList &arguments)
{
    static const QStringList withValue{QStringLiteral("-o"),
                                       QStringLiteral("-maxwarnings"),
                                       QStringLiteral("-eventdelay"),
                                       QStringLiteral("-keydelay"),
                                       QStringLiteral("-mousedelay"),
                                       QStringLiteral("-seed"),
                                       QStringLiteral("-iterations"),
                                       QStringLiteral("-median"),
                                       QStringLiteral("-minimumvalue"),
                                       QStringLiteral("-minimumtotal"),
                                       QStringLiteral("-perfcounter"),
                                       QStringLiteral("-platform")};
    QStringList rows;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (withValue.contains(arguments.at(i)))
            ++i;
        else if (!arguments.at(i).startsWith(u'-'))
            rows << arguments.at(i);
    }
    return rows;
}

// Runs the rows up to the last of `rows` once more in a new process of this program, saying
// so first, and returns its exit code (QtTest's count of failures, or 0 when none held again).
int runAgain(const QStringList &rows)
{
    const std::optional<QStringList> listed = listedRows();
    QStringList arguments;
    if (listed)
        arguments = TestBatch::rowsUpTo(*listed,
                                        TestBatch::rowsSelected(*listed, runningArguments()), rows);
    const bool whole = arguments.isEmpty();
    if (whole)
        arguments = rowArguments(runningArguments());
    std::fprintf(stdout,
                 "Every failure above is one a loaded machine can make (its report says why). "
                 "Running the rows up to %s once more, in order, in a new process, to tell load "
                 "from a fault: a row that fails there again, or for another reason, fails this "
                 "program.%s\n",
                 qPrintable(rows.join(QStringLiteral(", "))),
                 whole ? " (Its rows could not be listed: all of them run.)" : "");
    std::fflush(stdout);
    QProcess again;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSecondLook), rows.join(u'\n'));
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.setStandardInputFile(QProcess::nullDevice());
    again.start(QCoreApplication::applicationFilePath(), QStringList{runningTest()} + arguments);
    if (!again.waitForFinished(-1) || again.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stdout, "The second look did not run to its end: %s\n",
                     qPrintable(again.errorString()));
        return 1;
    }
    return again.exitCode();
}

} // namespace

void TestBatch::failedMaybeByLoad(const QString &row)
{
    rowsFailedMaybeByLoad().append(row);
}

bool TestBatch::runningRowFailedForGood()
{
    if (!(QTest::runningTest() && QTest::currentTestFailed()))
        return false;
    // Failed by the holds named for it only (the watchdog names a row whose first failure is
    // such a hold); a failure of its own after them ends the test function, or is logged.
    return !rowsFailedMaybeByLoad().contains(runningRow());
}

QMap<QString, int> TestBatch::failuresLogged(const QByteArray &xml)
{
    // <TestFunction name="f"> <Incident type="fail" ...> <DataTag>tag</DataTag> ...
    // An unexpected pass fails a row as a failure does.
    QMap<QString, int> rows;
    QXmlStreamReader reader(xml);
    QString function;
    bool inFailure = false;
    QString tag;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (reader.name() == u"TestFunction") {
                function = reader.attributes().value(QLatin1String("name")).toString();
            } else if (reader.name() == u"Incident") {
                const QStringView type = reader.attributes().value(QLatin1String("type"));
                inFailure = type == u"fail" || type == u"xpass";
                tag.clear();
            } else if (inFailure && reader.name() == u"DataTag") {
                tag = reader.readElementText();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (reader.name() == u"Incident" && inFailure) {
                ++rows[tag.isEmpty() ? function : function + u':' + tag];
                inFailure = false;
            }
            break;
        default:
            break;
        }
    }
    return rows;
}

QStringList TestBatch::rowsFailedOtherwise(const QMap<QString, int> &logged,
                                           const QStringList &maybeByLoad)
{
    QStringList rows;
    for (auto it = logged.cbegin(); it != logged.cend(); ++it)
        if (it.value() > maybeByLoad.count(it.key()))
            rows << it.key();
    return rows;
}

namespace {

// The rows of this run's part as QtTest's arguments, when it is a part of a long program run
// without rows named; none otherwise.
std::optional<QStringList> partArguments()
{
    const QString part = qEnvironmentVariable(kPart);
    if (part.isEmpty() || !rowArguments(runningArguments()).isEmpty())
        return std::nullopt;
    bool partOk = false;
    bool partsOk = false;
    const int k = part.section(u'/', 0, 0).toInt(&partOk);
    const int n = part.section(u'/', 1, 1).toInt(&partsOk);
    const std::optional<QStringList> listed = listedRows();
    if (!partOk || !partsOk || k < 1 || k > n || !listed) {
        std::fprintf(stdout, "%s=%s: no part of this program's rows could be taken; all run.\n",
                     kPart, qPrintable(part));
        return std::nullopt;
    }
    const QStringList rows = TestBatch::rowsOfPart(*listed, k, n, TestBatch::rowGroup);
    if (rows.isEmpty()) {
        // More parts than groups: this one has none (QtTest given no rows would run them all).
        std::fprintf(stdout, "Part %d of %d of this program's rows has none.\n", k, n);
        std::fflush(stdout);
        std::exit(0);
    }
    QStringList groups;
    for (const QString &row : rows)
        if (const QString group = TestBatch::rowGroup(row); !groups.contains(group))
            groups << group;
    std::fprintf(stdout, "Part %d of %d of this program's rows: %lld rows of %s.\n", k, n,
                 qlonglong(rows.size()), qPrintable(groups.join(QStringLiteral(", "))));
    std::fflush(stdout);
    return TestBatch::rowArgumentsFor(*listed, rows);
}

} // namespace

void TestBatch::setRowGroup(RowGroup group)
{
    g_rowGroup.store(group);
}

QString TestBatch::rowGroup(const QString &row)
{
    const RowGroup group = g_rowGroup.load();
    return group ? group(row) : row;
}

QStringList TestBatch::rowsOfPart(const QStringList &rows, int part, int parts,
                                  const std::function<QString(const QString &)> &group)
{
    // The groups in the order their first rows come, dealt out to the parts in turn: the
    // heavy rows of a program often come together (its window rows after its model rows), and
    // so spread over the parts.
    QHash<QString, int> partOf;
    for (const QString &row : rows) {
        const QString name = group(row);
        if (!partOf.contains(name))
            partOf.insert(name, int(partOf.size() % parts) + 1);
    }
    QStringList mine;
    for (const QString &row : rows)
        if (partOf.value(group(row)) == part)
            mine << row;
    return mine;
}

QStringList TestBatch::rowArgumentsFor(const QStringList &program, const QStringList &rows)
{
    QStringList arguments;
    for (qsizetype i = 0; i < rows.size();) {
        const QString function = functionOf(rows.at(i));
        qsizetype end = i;
        while (end < rows.size() && functionOf(rows.at(end)) == function)
            ++end;
        QStringList all;
        for (const QString &row : program)
            if (functionOf(row) == function)
                all << row;
        if (rows.mid(i, end - i) == all)
            arguments << function;
        else
            arguments << rows.mid(i, end - i);
        i = end;
    }
    return arguments;
}

namespace {

std::vector<QByteArray> &partKept()
{
    static std::vector<QByteArray> kept;
    return kept;
}

} // namespace

char **TestBatch::argumentsWithLog(int &argc, char *argv[])
{
    static std::vector<QByteArray> kept;
    static std::vector<char *> arguments;
    bool output = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-datatags" || argument == "-functions" || argument == "-help" ||
            argument == "--help")
            return argv;
        output = output || argument == "-o";
    }
    // A part of a long program runs its part's rows, and a second look of it those it names.
    if (const std::optional<QStringList> rows = partArguments()) {
        for (const QString &row : *rows) {
            partKept().push_back(row.toLocal8Bit());
            runningArguments() << row;
        }
    }
    auto log = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                QStringLiteral("/korvane-test-log-XXXXXX.xml"));
    if (!log->open())
        return argv;
    log->close();
    kept = {"-o", QFile::encodeName(log->fileName()) + ",xml"};
    if (!output)
        kept.insert(kept.end(), {"-o", "-,txt"});
    arguments.assign(argv, argv + argc);
    for (QByteArray &added : kept)
        arguments.push_back(added.data());
    for (QByteArray &row : partKept())
        arguments.push_back(row.data());
    arguments.push_back(nullptr);
    failureLog() = std::move(log);
    argc = int(arguments.size()) - 1;
    return arguments.data();
}

namespace {
std::atomic<const char *> g_testClass{nullptr};
} // namespace

void TestBatch::setTestClass(const char *className)
{
    g_testClass.store(className);
}

const char *TestBatch::testClass()
{
    return g_testClass.load();
}

void TestBatch::setRunning(const char *test, int argc, char *argv[])
{
    runningTest() = QString::fromLocal8Bit(test);
    runningArguments().clear();
    for (int i = 0; i < argc; ++i)
        runningArguments() << QString::fromLocal8Bit(argv[i]);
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

QStringList TestBatch::rowsListed(const QByteArray &dataTags)
{
    // "Class function" or "Class function tag" a line: neither name holds a space, a tag may
    // (and may end in one). Lines of another class are not the program's rows.
    QList<QByteArray> lines = dataTags.split('\n');
    lines.removeAll(QByteArray());
    if (lines.isEmpty())
        return {};
    const QByteArray testClass = lines.last().left(lines.last().indexOf(' '));
    QStringList rows;
    for (const QByteArray &line : std::as_const(lines)) {
        const qsizetype afterClass = line.indexOf(' ');
        if (afterClass <= 0 || line.left(afterClass) != testClass)
            continue;
        const QByteArray rest = line.mid(afterClass + 1);
        const qsizetype afterFunction = rest.indexOf(' ');
        rows << (afterFunction < 0 ? QString::fromLocal8Bit(rest)
                                   : QString::fromLocal8Bit(rest.left(afterFunction)) + u':' +
                                         QString::fromLocal8Bit(rest.mid(afterFunction + 1)));
    }
    return rows;
}

QStringList TestBatch::rowsSelected(const QStringList &program, const QStringList &arguments)
{
    const QStringList named = rowArguments(arguments);
    if (named.isEmpty())
        return program;
    QStringList rows;
    for (const QString &row : named) {
        if (row.contains(u':')) {
            rows << row;
            continue;
        }
        for (const QString &listed : program)
            if (functionOf(listed) == row)
                rows << listed;
    }
    return rows;
}

QStringList TestBatch::rowsUpTo(const QStringList &program, const QStringList &ran,
                                const QStringList &failed)
{
    qsizetype last = -1;
    for (const QString &row : failed) {
        const qsizetype at = ran.indexOf(row);
        if (at < 0)
            return {};
        last = std::max(last, at);
    }
    // Each row named would build its function's table again: a function whose rows all run,
    // once by name.
    return rowArgumentsFor(program, ran.mid(0, last + 1));
}

bool TestBatch::secondLookFails(int failed, const QStringList &maybeByLoad,
                                const QStringList &firstRun)
{
    if (failed <= 0)
        return false;
    const QStringList rows = rowsToRunAgain(failed, maybeByLoad);
    if (rows.isEmpty())
        return true;
    return std::any_of(rows.cbegin(), rows.cend(),
                       [&firstRun](const QString &row) { return firstRun.contains(row); });
}

int TestBatch::result(int failed)
{
    QStringList named = rowsFailedMaybeByLoad();
    rowsFailedMaybeByLoad().clear();
    const QStringList otherwise = rowsFailedOtherwise(failuresOfThisRun(), named);
    failureLog().reset();
    named.removeDuplicates();
    if (failed > 0 && !otherwise.isEmpty()) {
        // A row that held and also failed for a reason of its own fails, with or without a
        // second look: its hold excuses nothing else.
        for (const QString &row : otherwise)
            if (named.contains(row))
                std::fprintf(stdout,
                             "%s held past the limit and also failed otherwise: no second look "
                             "excuses that failure.\n",
                             qPrintable(row));
        std::fflush(stdout);
        return failed;
    }
    if (qEnvironmentVariableIsSet(kSecondLook)) {
        const QStringList firstRun =
            qEnvironmentVariable(kSecondLook).split(u'\n', Qt::SkipEmptyParts);
        if (failed > 0 && !secondLookFails(failed, named, firstRun)) {
            std::fprintf(stdout,
                         "%s held past the limit in this run only, not in the first: load, not "
                         "the screen.\n",
                         qPrintable(named.join(QStringLiteral(", "))));
            std::fflush(stdout);
            return 0;
        }
        return failed;
    }
    if (runningTest().isEmpty())
        return failed;
    const QStringList again = rowsToRunAgain(failed, named);
    return again.isEmpty() ? failed : runAgain(again);
}
