#include "SourceScan.h"

#include <QtTest>

// Every child process a bench starts goes through BenchChild (bench/support), which waits for
// it off the calling thread (the app refuses a child's wait on the GUI thread, where a bench
// with a GUI application runs its benchmarks) and stops the bench, saying why, when the child
// failed, was refused or printed nothing asked of it. A reference started another way could
// be refused and then timed as if it had run: its ratio would measure nothing. Held over every
// bench source, so a new bench can't start one another way.
class TestBenchChildren : public QObject
{
    Q_OBJECT

    // Any way of starting a child, from the app's runners to the C library's, apart from
    // BenchChild's own.
    static const QRegularExpression &otherStart()
    {
        static const QRegularExpression pattern(QStringLiteral(
            "\\b(runShell\\w*|runCollected|runProcess|runShellAsAdmin\\w*|runProgramAsAdmin\\w*|"
            "launchDetached|QProcess|system|popen|fork|vfork|exec[lv]p?e?|posix_spawnp?)\\s*[(:]|"
            "(?<!BenchChild::)\\bshell\\s*\\(|\\bQProcess\\b"));
        return pattern;
    }

private slots:
    void theRuleSeesEveryOtherStart_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("seen");
        QTest::newRow("the shell runner") << "benchmark::DoNotOptimize(runShell(command));" << true;
        QTest::newRow("its bytes") << "runShellBytes(command)" << true;
        QTest::newRow("the collecting runner") << "runCollected(self, {})" << true;
        QTest::newRow("the process runner") << "runProcess(QStringLiteral(\"du\"), args, f);"
                                            << true;
        QTest::newRow("the asynchronous runner") << "auto f = shell(tool, args, onLine);" << true;
        QTest::newRow("Qt's process") << "QProcess process;" << true;
        QTest::newRow("its static start") << "QProcess::execute(tool);" << true;
        QTest::newRow("the C library's shell") << "std::system(\"cat x\");" << true;
        QTest::newRow("a pipe") << "FILE *f = popen(\"find\", \"r\");" << true;
        QTest::newRow("a fork") << "const pid_t pid = fork();" << true;
        QTest::newRow("an exec") << "execvp(argv[0], argv);" << true;
        QTest::newRow("a spawn") << "posix_spawn(&pid, path, nullptr, nullptr, argv, env);"
                                 << true;
        QTest::newRow("the helper's shell") << "BenchChild::shell(command);" << false;
        QTest::newRow("the helper's run") << "BenchChild::run(tool, args);" << false;
        QTest::newRow("a word in a name") << "const QString shellStart = subsystem();" << false;
    }

    void theRuleSeesEveryOtherStart()
    {
        QFETCH(QString, line);
        QFETCH(bool, seen);
        QCOMPARE(line.contains(otherStart()), seen);
    }

    void everyBenchChildGoesThroughTheHelper()
    {
        const QStringList faults =
            benchSourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                                     otherStart(),
                                     {QStringLiteral("support/BenchChild.h"),
                                      QStringLiteral("support/BenchChild.cpp")});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // The helper is where the rule expects it.
        QVERIFY(QFile::exists(QStringLiteral(KORVANE_TESTS_DIR "/../bench/support/BenchChild.cpp")));
    }
};

QTEST_GUILESS_MAIN(TestBenchChildren)
#include "tst_BenchChildren.moc"
