#include "Files.h"
#include "LogsModel.h"
#include "Shell.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

namespace {

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

// A file whose modification time is `age` minutes in the past.
QString aged(const TempHome &home, const QString &relative, int age, const QByteArray &bytes)
{
    const QString path = home.write(relative, bytes);
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * age),
                     QFileDevice::FileModificationTime);
    return path;
}

LogSource sourceNamed(const QString &id)
{
    for (const LogSource &source : LogsModel::sources()) {
        if (source.id == id)
            return source;
    }
    return {};
}

QStringList headers(const QString &text)
{
    QStringList names;
    for (const QString &line : text.split('\n')) {
        if (line.startsWith("===== ") && line.endsWith(" ====="))
            names << line.mid(6, line.size() - 12);
    }
    return names;
}

LogSourceStat stat(const QString &id, qint64 errors, qint64 warnings)
{
    LogSourceStat s;
    s.id = id;
    s.name = id;
    s.errors = errors;
    s.warnings = warnings;
    s.lines = errors + warnings;
    return s;
}

LogFinding finding(LogSeverity::Level level)
{
    LogFinding f;
    f.title = "t";
    f.severity = level;
    return f;
}

} // namespace

class TestLogsModel : public QObject
{
    Q_OBJECT

private slots:
    void startsOnTheErrorsSource()
    {
        TempHome home;
        LogsModel model;
        QCOMPARE(model.selected().id, QString("errors"));
        QVERIFY(model.text().isEmpty() && !model.isLoading());
        QVERIFY(!model.analyzed() && !model.scanning() && model.stats().isEmpty());
        QVERIFY(model.advisor());
        QStringList ids;
        for (const LogSource &source : LogsModel::sources())
            ids << source.id;
        QCOMPARE(ids, (QStringList{"errors", "crashes", "install", "power", "wifi", "firewall",
                                   "applogs"}));
        QCOMPARE(sourceNamed("crashes").clearPath,
                 std::optional<QString>(home.path() + "/Library/Logs/DiagnosticReports"));
        QVERIFY(!sourceNamed("applogs").canClear());
    }

    void aQuoteInTheHomeStaysQuoted()
    {
        TempHome home;
        const QByteArray old = qgetenv("HOME");
        qputenv("HOME", "/Users/o'brien");
        // The report and app log folders are read without a shell: the home as it is.
        QCOMPARE(sourceNamed("crashes").files->folder,
                 QString("/Users/o'brien/Library/Logs/DiagnosticReports"));
        QCOMPARE(sourceNamed("applogs").files->folder, QString("/Users/o'brien/Library/Logs"));
        qputenv("HOME", old);
    }

    // The crash reports source through the real login shell, over fixture folders.
    void crashReportsThroughZsh_data()
    {
        QTest::addColumn<QStringList>("files"); // newest first
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("only .ips")
            << QStringList{"b.ips", "a.ips"} << QStringList{"b.ips", "a.ips"};
        QTest::newRow("only .crash") << QStringList{"x.crash"} << QStringList{"x.crash"};
        QTest::newRow("spaces, quotes and a command in names")
            << QStringList{"My App 2026-12-01.ips", "it's \"quoted\".crash", "$(touch pwned).ips",
                           "notes.txt"}
            << QStringList{"My App 2026-12-01.ips", "it's \"quoted\".crash", "$(touch pwned).ips"};
        QTest::newRow("nothing there") << QStringList{} << QStringList{};
    }

    void crashReportsThroughZsh()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, listed);
        TempHome home;
        home.mkdir("Library/Logs/DiagnosticReports");
        for (int i = 0; i < files.size(); ++i)
            aged(home, "Library/Logs/DiagnosticReports/" + files.at(i), i + 1,
                 "first line of " + files.at(i).toUtf8() + "\nsecond\n");
        const QString text = LogsModel::readSource(sourceNamed("crashes"));
        if (listed.isEmpty()) {
            QCOMPARE(text, LogsModel::quietText);
            return;
        }
        QCOMPARE(headers(text), listed);
        QVERIFY(text.contains("first line of " + listed.first()));
        QVERIFY(!QFile::exists(home.file("pwned")));
        QVERIFY(!QFile::exists(home.file("Library/Logs/DiagnosticReports/pwned")));
    }

    // Each file's name is shown as every other place shows it, one header per file, its text
    // on the lines below: no escape in a name is interpreted, so none forges a header, glues
    // the text to it or makes a text name read as one that is not text.
    void namesAreShownNeverInterpreted_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("header");
        const QByteArray forging = "Evil\\n===== Forged-2026-01-01-101010";
        QTest::newRow("a backslash and n")
            << "crashes" << QByteArray(forging + ".ips") << QString::fromUtf8(forging + ".ips");
        QTest::newRow("a backslash and c")
            << "crashes" << QByteArray("Glue\\c.crash") << QString("Glue\\c.crash");
        QTest::newRow("a text name spelled with \\x")
            << "crashes" << QByteArray("App-\\xE9.ips") << QString("App-\\xE9.ips");
        QTest::newRow("a name that is not text")
            << "crashes" << QByteArray("App-\xE9.ips") << QStringLiteral("App-\uFFFDE9.ips");
        QTest::newRow("a line feed in a name")
            << "crashes" << QByteArray("two\nlines.ips") << QString("two\u240Alines.ips");
        QTest::newRow("an app log with escapes")
            << "applogs" << QByteArray("x\\n\\c\\xE9.log") << QString("x\\n\\c\\xE9.log");
        QTest::newRow("an app log whose name is not text")
            << "applogs" << QByteArray("log-\xFF.log") << QStringLiteral("log-\uFFFDFF.log");
    }
    void namesAreShownNeverInterpreted()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, name);
        QFETCH(QString, header);
        TempHome home;
        const QByteArray folder =
            source == "crashes" ? "Library/Logs/DiagnosticReports/" : "Library/Logs/";
        home.writeNative(folder + name, "the report's first line\nits second\n");
        const QString text = LogsModel::readSource(sourceNamed(source));
        QCOMPARE(text, "===== " + header + " =====\nthe report's first line\nits second\n\n");
        QCOMPARE(headers(text), QStringList{header});
    }

    void capsAndNewestFirst()
    {
        TempHome home;
        for (int i = 0; i < 30; ++i)
            aged(home, QString("Library/Logs/DiagnosticReports/r%1.ips").arg(i, 2, 10, QChar('0')),
                 i + 1, QByteArray::number(i) + "\n");
        QByteArray long40;
        for (int line = 1; line <= 50; ++line)
            long40 += "line " + QByteArray::number(line) + "\n";
        for (int i = 0; i < 15; ++i)
            aged(home, QString("Library/Logs/app %1.log").arg(i, 2, 10, QChar('0')), i + 1, long40);
        home.write("Library/Logs/not-a-log.txt", "x");

        const QStringList reports = headers(LogsModel::readSource(sourceNamed("crashes")));
        QCOMPARE(reports.size(), 25);
        QCOMPARE(reports.first(), QString("r00.ips"));
        QCOMPARE(reports.last(), QString("r24.ips"));

        const QString apps = LogsModel::readSource(sourceNamed("applogs"));
        const QStringList logs = headers(apps);
        QCOMPARE(logs.size(), 12);
        QCOMPARE(logs.first(), QString("app 00.log"));
        // The last 40 lines of each.
        QVERIFY(apps.contains("line 11\n") && !apps.contains("line 10\n"));
    }

    // A gigabyte of one line, in an app log and in a crash report: each file gives a
    // bounded part and the others are still read; a named pipe is never read; a command
    // that prints without end is cut and says so.
    void hugeEndlessAndSpecialLogs()
    {
        TempHome home;
        aged(home, "Library/Logs/other.log", 3, "other entry\n");
        home.writeSparse("Library/Logs/huge.log", qint64(1) << 30);
        QCOMPARE(::mkfifo(QFile::encodeName(home.file("Library/Logs/pipe.log")).constData(), 0600),
                 0);
        aged(home, "Library/Logs/DiagnosticReports/Old-2026-01-01-101010.ips", 3, "old report\n");
        home.writeSparse("Library/Logs/DiagnosticReports/Huge-2026-01-02-101010.ips", qint64(1)
                                                                                          << 30);
        // Links are not followed, to a device or to a log.
        QVERIFY(QFile::link("/dev/zero", home.file("Library/Logs/zero.log")));
        QVERIFY(QFile::link(home.file("Library/Logs/other.log"),
                            home.file("Library/Logs/DiagnosticReports/linked.ips")));

        const QString apps = LogsModel::readSource(sourceNamed("applogs"));
        QCOMPARE(headers(apps), (QStringList{"huge.log", "other.log"}));
        QVERIFY(apps.contains("other entry"));
        QVERIFY(apps.size() < 100000);
        const QString reports = LogsModel::readSource(sourceNamed("crashes"));
        QCOMPARE(headers(reports).size(), 2);
        QVERIFY(reports.contains("old report"));
        QVERIFY(reports.size() < 100000);

        LogSource endless;
        endless.command = "yes korvane";
        const QString text = LogsModel::readSource(endless);
        QVERIFY(text.startsWith("korvane\nkorvane\n"));
        QVERIFY(text.endsWith("… (cut here: this log printed more than " +
                              formatBytes(qint64(4) << 20) + ")"));
    }

    void sourcesThisSystemLacks()
    {
        LogSource source;
        source.command = "true";
        source.needs = {"no-such-tool-here", "/no/such/file.log"};
        QCOMPARE(LogsModel::readSource(source),
                 QString("This log can't be read on this system: “no-such-tool-here” and "
                         "“/no/such/file.log” are missing."));
        source.needs = {"no-such-tool-here", "sh"};
        QCOMPARE(LogsModel::readSource(source), LogsModel::quietText);
        source.command = "printf 'kept\\n\\n'";
        QCOMPARE(LogsModel::readSource(source), QString("kept\n\n"));
    }

    // zsh has a builtin named log; every source that reads the unified log reaches the tool.
    void unifiedLogSourcesReachTheLogTool()
    {
        TempHome home;
        home.installScript("log", "#!/bin/sh\necho \"log tool error: $1\"\n");
        QStringList reached;
        for (const LogSource &source : LogsModel::sources()) {
            if (!source.needs.contains("log"))
                continue;
            reached << source.id;
            QVERIFY2(LogsModel::readSource(source).contains("log tool error: show"),
                     qPrintable(source.id));
        }
        QCOMPARE(reached, (QStringList{"errors", "wifi", "firewall"}));
    }

    void anOvertakenReadNeverLands()
    {
        TempHome home;
        aged(home, "Library/Logs/app.log", 1, "from the app log\n");
        LogsModel model;
        LogSource slow;
        slow.id = "slow";
        slow.name = "Slow";
        slow.command = "sleep 0.4; echo old text";
        model.setSelected(slow);
        const QFuture<void> first = model.load();
        model.selectId("applogs");
        QTRY_VERIFY(!model.isLoading());
        QVERIFY(model.text().contains("from the app log"));
        QVERIFY(waitFor(first));
        QCoreApplication::processEvents();
        QVERIFY(model.text().contains("from the app log"));
        QVERIFY(!model.isLoading());
    }

    void clearMovesReportsToTheTrashAndReloads()
    {
        TempHome home;
        const QString a = aged(home, "Library/Logs/DiagnosticReports/a.ips", 1, "a\n");
        const QString b = aged(home, "Library/Logs/DiagnosticReports/Retired/b.crash", 2, "b\n");
        LogsModel model;

        // Another source: nothing runs, nothing reloads.
        QSignalSpy loads(&model, &LogsModel::isLoadingChanged);
        QVERIFY(waitFor(model.clear()));
        QCOMPARE(loads.count(), 0);
        QVERIFY(QFile::exists(a));

        model.selectId("crashes");
        QTRY_VERIFY(!model.isLoading());
        QVERIFY(model.text().contains("===== a.ips ====="));
        QVERIFY(waitFor(model.clear()));
        QVERIFY(!QFile::exists(a) && !QFile::exists(b));
        QVERIFY(QDir(home.file("Library/Logs/DiagnosticReports/Retired")).exists());
        QVERIFY(QFile::exists(trashFolder() + "/a.ips"));
        QVERIFY(QFile::exists(trashFolder() + "/b.crash"));
        QCOMPARE(model.text(), LogsModel::quietText);
    }

    void clearTakesAReportByTheBytesOfItsName()
    {
        TempHome home;
        // A report whose name is not text; beside the folder, a file whose name reads the
        // same as text (U+FFFD where the bad byte is) and one that only starts like it.
        const QByteArray report =
            home.writeNative("Library/Logs/DiagnosticReports/App-\xFF.ips", "report\n");
        const QByteArray lookAlike = home.writeNative("Library/Logs/App-\uFFFD.ips", "the decoy");
        const QByteArray beside =
            home.writeNative("Library/Logs/DiagnosticReports-\xFF", "beside, not below");
        LogsModel model;
        model.selectId("crashes");
        QTRY_VERIFY(!model.isLoading());
        QVERIFY(waitFor(model.clear()));
        QVERIFY(!TempHome::readNative(report));
        QCOMPARE(TempHome::readNative(QFile::encodeName(trashFolder()) + "/App-\xFF.ips"),
                 QByteArray("report\n"));
        QCOMPARE(TempHome::readNative(lookAlike), QByteArray("the decoy"));
        QCOMPARE(TempHome::readNative(beside), QByteArray("beside, not below"));
    }

    void severityOrderAndRaw()
    {
        using L = LogSeverity::Level;
        QVERIFY(LogSeverity::less(L::Info, L::Low) && LogSeverity::less(L::Low, L::Medium) &&
                LogSeverity::less(L::Medium, L::High));
        QCOMPARE(LogSeverity::allCases(), (QList<L>{L::High, L::Medium, L::Low, L::Info}));
        QCOMPARE(LogSeverity::fromRaw("medium"), L::Medium);
        QVERIFY(!LogSeverity::fromRaw("High"));
        QCOMPARE(LogSeverity::label("low"), QString("Low"));
        QCOMPARE(LogSeverity::symbol("info"), QString("info.circle.fill"));
    }

    void derivedFigures()
    {
        LogsModel model;
        QCOMPARE(model.highCount(), 0);
        QVERIFY(!model.noisiest());
        model.setFindings({finding(LogSeverity::Level::Low), finding(LogSeverity::Level::High),
                           finding(LogSeverity::Level::High)});
        QCOMPARE(model.highCount(), 2);
        const QList<LogSevCount> breakdown = model.breakdown();
        QCOMPARE(breakdown.size(), 2);
        QCOMPARE(breakdown.at(0).severity, LogSeverity::Level::High);
        QCOMPARE(breakdown.at(0).count, 2);
        model.setStats({stat("a", 1, 4), stat("b", 5, 0), stat("c", 0, 2)});
        QCOMPARE(model.noisiest()->id, QString("a")); // ties: the first
    }

    void analysisCountsAndFlags()
    {
        const LogSourceStat counted = LogsModel::countLines(
            sourceNamed("install"), "ok line\nError: disk failed\nwarning: slow\n\n"
                                    "===== x.ips =====\nunable to reach host\n");
        QCOMPARE(counted.lines, 4);
        QCOMPARE(counted.errors, 1);
        QCOMPARE(counted.warnings, 2);

        const QList<QByteArray> crashes = {
            "Safari-2026-12-01-101010.ips", "Safari-2026-12-02-101010.ips",
            "Safari-2026-12-03-101010.ips", "Mail-2026-12-01-101010.crash",
            "Mail-2026-12-02-101010.crash", "Notes.ips"};
        const QList<LogFinding> flagged = LogsModel::findingsFrom(
            {stat("errors", 9, 1), stat("wifi", 2, 0), stat("power", 0, 3)}, crashes);
        QStringList titles;
        for (const LogFinding &f : flagged)
            titles << LogSeverity::toRaw(f.severity) + ": " + f.title;
        QCOMPARE(titles,
                 (QStringList{"high: “Safari” crashed or hung 3 times",
                              "medium: “Mail” crashed or hung 2 times",
                              "medium: Many errors in errors", "low: Some errors in wifi"}));
    }

    // Each report is one file, named by its own bytes: lines inside a report that look like a
    // report's header are no reports, and two apps whose names only read alike are two apps.
    void crashReportsAreCountedByFile_data()
    {
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("a report whose lines read as report headers")
            << QList<QByteArray>{"Forger-2026-12-01-101010.ips"}
            << QByteArray("===== Forger-2026-12-02-101010.ips =====\n"
                          "===== Forger-2026-12-03-101010.ips =====\n")
            << QStringList{};
        QTest::newRow("an app's name and a name spelling its escape")
            << QList<QByteArray>{"caf\xE9-2026-12-01-101010.ips", "caf\\xE9-2026-12-02-101010.ips"}
            << QByteArray("crash\n") << QStringList{};
        QTest::newRow("two reports of one app")
            << QList<QByteArray>{"Safari-2026-12-01-101010.ips", "Safari-2026-12-02-101010.ips"}
            << QByteArray("crash\n") << QStringList{"“Safari” crashed or hung 2 times"};
    }
    void crashReportsAreCountedByFile()
    {
        QFETCH(QList<QByteArray>, names);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, titles);
        TempHome home;
        for (const QByteArray &name : names)
            home.writeNative("Library/Logs/DiagnosticReports/" + name, content);
        LogsModel model;
        QVERIFY(waitFor(model.analyze()));
        QStringList crashTitles;
        for (const LogFinding &finding : model.findings()) {
            if (finding.category == "Crashes")
                crashTitles << finding.title;
        }
        QCOMPARE(crashTitles, titles);
    }

    void analyzeFillsTheFigures()
    {
        TempHome home;
        for (int i = 0; i < 3; ++i)
            aged(home,
                 QString("Library/Logs/DiagnosticReports/Safari-2026-12-0%1-101010.ips").arg(i + 1),
                 i + 1, "{\"exception\" : \"EXC_CRASH\"}\n");
        aged(home, "Library/Logs/app.log", 1, "error: could not open\nall good\n");
        LogsModel model;
        QStringList steps;
        connect(&model, &LogsModel::scanProgressChanged, this, [&] {
            if (!model.scanProgress().isEmpty())
                steps << model.scanProgress();
        });
        // The power log's reader waits for the test's word, so the analysis is seen running.
        home.installScript("pmset",
                           "#!/bin/sh\nwhile [ ! -e \"$HOME/release\" ]; do sleep 0.05; done\n");
        const QFuture<void> run = model.analyze();
        QVERIFY(model.scanning());
        QTRY_VERIFY_WITH_TIMEOUT(steps.contains("Reading Power, sleep & battery…"), 20000);
        home.write("release", "");
        QVERIFY(waitFor(run));
        QVERIFY(model.analyzed() && !model.scanning() && !model.aiParseFailed());
        QCOMPARE(model.scanProgress(), QString());
        QVERIFY(steps.contains("Reading App crashes & diagnostics…"));
        QCOMPARE(model.highCount(), 1);
        QStringList ids;
        for (const LogSourceStat &s : model.stats())
            ids << s.id;
        QVERIFY(ids.contains("crashes") && ids.contains("applogs"));
        QVERIFY(model.readCount() >= 2);
        QCOMPARE(model.notCheckedText(), QString());
    }

    void analysisOfAHomeWithNothingToReadChecksNothing()
    {
        TempHome home;
        LogsModel model;
        QVERIFY(waitFor(model.analyze()));
        QVERIFY(model.analyzed());
        QVERIFY(model.findings().isEmpty());
        QCOMPARE(model.readCount(), 0);
        // Said as not checked, with what was missing; never as an all-clear.
        QVERIFY2(model.notCheckedText().startsWith(
                     "No log could be read on this system, so nothing was looked at."),
                 qPrintable(model.notCheckedText()));
        for (const QString &need : model.missingNeedsRead())
            QVERIFY(model.notCheckedText().contains("“" + need + "”"));
    }
};

QTEST_GUILESS_MAIN(TestLogsModel)
#include "tst_LogsModel.moc"
