#include "AdminCommand.h"
#include "LaunchError.h"
#include "Shell.h"
#include "TempHome.h"

#include <QtTest>

// Runs through the real /bin/zsh -lc, as the app does.
class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void runShellReturnsStandardOutputUntrimmed()
    {
        QCOMPARE(runShell(QStringLiteral("echo word")), QStringLiteral("word\n"));
        QCOMPARE(runShell(QStringLiteral("echo oops >&2")), QString());
    }

    void runShellAsync_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");

        QTest::newRow("one word") << "echo word" << 0 << "word";
        QTest::newRow("standard error only") << "echo oops >&2" << 0 << "oops";
        QTest::newRow("two lines, no final line feed") << "printf 'a\\nb'" << 0 << "a\nb";
        QTest::newRow("CR LF gives an empty line") << "printf 'a\\r\\nb\\r\\n'" << 0 << "a\n\nb\n";
        QTest::newRow("status passed through, no output") << "exit 3" << 3 << "";
        QTest::newRow("invalid UTF-8") << "printf 'a\\377b\\n'" << 0 << QStringLiteral("a\uFFFDb");
        QTest::newRow("merged in the order written")
            << "echo 1; echo 2 >&2; echo 3; echo 4 >&2" << 0 << "1\n2\n3\n4";
        QTest::newRow("unknown command") << "no-such-command-korvane" << 127
                                         << "zsh:1: command not found: no-such-command-korvane";
    }

    void runShellAsync()
    {
        QFETCH(QString, command);
        QFETCH(int, status);
        QFETCH(QString, output);
        const ShellResult result = ::runShellAsync(command).result();
        QCOMPARE(result.status, status);
        QCOMPARE(result.output, output);
    }

    void shellDeliversEveryLineBeforeTheStatus()
    {
        QStringList lines;
        QMutex lock;
        auto future =
            shell(QStringLiteral("/bin/zsh"),
                  {QStringLiteral("-c"), QStringLiteral("echo one; echo two; printf three")},
                  [&](const QString &line) {
                      QMutexLocker locker(&lock);
                      lines.append(line);
                  });
        QCOMPARE(future.result(), 0);
        QMutexLocker locker(&lock);
        QCOMPARE(lines, (QStringList{"one", "two", "three"}));
    }

    void shellWithSilentChildNeverCallsBack()
    {
        int calls = 0;
        QCOMPARE(shell(QStringLiteral("/bin/true"), {}, [&](const QString &) { ++calls; }).result(),
                 0);
        QCOMPARE(calls, 0);
    }

    void missingExecutableFailsWithoutLines()
    {
        int calls = 0;
        auto future =
            shell(QStringLiteral("/no/such/program"), {}, [&](const QString &) { ++calls; });
        bool failed = false;
        try {
            future.waitForFinished();
        } catch (const LaunchError &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(calls, 0);
    }

    void childReadsNothingFromStandardInput()
    {
        // `cat` would wait forever on an inherited terminal; the null device ends it at once.
        QCOMPARE(::runShellAsync(QStringLiteral("cat; echo done")).result().output,
                 QStringLiteral("done"));
    }

    void childRunsInHomeWithItsToolsFirst()
    {
        TempHome home;
        home.installScript(QStringLiteral("korvane-probe"), "#!/bin/sh\necho probe-from-home\n");
        const ShellResult result = ::runShellAsync(QStringLiteral("pwd; korvane-probe")).result();
        QCOMPARE(result.output, home.path() + QStringLiteral("\nprobe-from-home"));
    }

    void environmentPath()
    {
        TempHome home;
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", "/custom/bin");
        QCOMPARE(shellEnvironment().value(QStringLiteral("PATH")),
                 QStringLiteral("/opt/homebrew/bin:/usr/local/bin:%1/.local/bin:/usr/bin:/bin:"
                                "/usr/sbin:/sbin:/custom/bin")
                     .arg(home.path()));
        qunsetenv("PATH");
        // No inherited PATH: no empty last entry, which would search the current folder.
        QVERIFY(!shellEnvironment().value(QStringLiteral("PATH")).endsWith(u':'));
        QCOMPARE(shellEnvironment().value(QStringLiteral("HOME")), home.path());
        qputenv("PATH", oldPath);
    }

    void shellQuoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "/Users/me/Library/Caches";
        QTest::newRow("blank") << "/tmp/a b";
        QTest::newRow("single quote") << "it's";
        QTest::newRow("command substitution") << "$(touch /tmp/korvane-pwned)`id`";
        QTest::newRow("newline and glob") << "a\nb*";
        QTest::newRow("empty") << "";
    }

    void shellQuoting()
    {
        QFETCH(QString, text);
        // The shell must read the quoted word back as exactly the text, running nothing.
        const ShellResult result =
            ::runShellAsync(QStringLiteral("printf '%s' ") + shellQuoted(text)).result();
        QCOMPARE(result.output, text);
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/korvane-pwned")));
    }

    void appleScriptEscaping_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("five escapes") << "a\\b\"c\nd\re\tf"
                                      << "a\\\\b\\\"c\\nd\\re\\tf";
        QTest::newRow("single quote and dollar unchanged") << "rm -rf '$HOME/x'"
                                                           << "rm -rf '$HOME/x'";
    }

    void appleScriptEscaping()
    {
        QFETCH(QString, input);
        QFETCH(QString, escaped);
        QCOMPARE(appleScriptEscaped(input), escaped);
    }

    void adminInvocationPerPlatform()
    {
        const QString cmd = QStringLiteral("echo \"hi\" \\ 'x'\nnext");
        const AdminInvocation mac = adminInvocation(cmd, AdminPlatform::MacOS);
        QCOMPARE(mac.program, QStringLiteral("/usr/bin/osascript"));
        QCOMPARE(mac.arguments,
                 (QStringList{"-e", "do shell script \"echo \\\"hi\\\" \\\\ 'x'\\nnext\" with "
                                    "administrator privileges"}));
        const AdminInvocation polkit = adminInvocation(cmd, AdminPlatform::Polkit);
        QCOMPARE(polkit.program, QStringLiteral("pkexec"));
        QCOMPARE(polkit.arguments, (QStringList{"/bin/zsh", "-lc", cmd}));
    }

    void refusedPromptReadsAsCancelled_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("dismissed") << 126 << "" << true;
        QTest::newRow("not authorized")
            << 127 << "Error executing command as another user: Not authorized" << true;
        QTest::newRow("command not found is not a cancel")
            << 127 << "zsh:1: command not found: x" << false;
        QTest::newRow("ordinary failure") << 1 << "rm: denied" << false;
        QTest::newRow("success") << 0 << "" << false;
    }

    void refusedPromptReadsAsCancelled()
    {
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(bool, cancelled);
        const ShellResult result = normalizedAdminResult({status, output}, AdminPlatform::Polkit);
        QCOMPARE(result.status, status);
        QCOMPARE(isAdminCancelled(result), cancelled);
    }

    void adminRunsThroughPkexecFoundInHome()
    {
        // A stand-in pkexec that refuses, as polkit does when the prompt is dismissed.
        TempHome home;
        home.installScript(QStringLiteral("pkexec"), "#!/bin/sh\necho \"$3\"\nexit 126\n");
        const ShellResult result = runShellAsAdmin(QStringLiteral("touch 'x'")).result();
        QCOMPARE(result.status, 126);
        QCOMPARE(result.output, QStringLiteral("touch 'x'\nUser canceled. (-128)"));
        QVERIFY(isAdminCancelled(result));
    }

    void fakeAdminBackendReceivesTheCommand()
    {
        QString seen;
        setAdminBackendForTesting([&seen](const QString &command) {
            seen = command;
            return ShellResult{0, QStringLiteral("ok")};
        });
        QCOMPARE(runShellAsAdmin(QStringLiteral("id -u")).result(), (ShellResult{0, "ok"}));
        QCOMPARE(seen, QStringLiteral("id -u"));
        setAdminBackendForTesting({});
    }
};

QTEST_GUILESS_MAIN(TestShell)
#include "tst_Shell.moc"
