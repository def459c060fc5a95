#include "AdminCommand.h"
#include "LaunchError.h"
#include "MountNamespace.h"
#include "OwnedChildren.h"
#include "ProcessState.h"
#include "SourceScan.h"
#include "Shell.h"
#include "TempHome.h"

#include <QDirIterator>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QtConcurrent>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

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

    // Every collecting runner keeps at most what its caller chose, and ends a child that
    // prints without end rather than waiting for it.
    void collectedOutputIsCapped_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("truncated");
        QTest::newRow("endless output") << "yes korvane" << qint64(4096) << true;
        QTest::newRow("one long line")
            << "head -c 3000000 /dev/zero | tr '\\0' a" << qint64(1000) << true;
        QTest::newRow("exactly the cap") << "printf 0123456789" << qint64(10) << false;
        QTest::newRow("under the cap") << "printf 01234" << qint64(10) << false;
    }

    void collectedOutputIsCapped()
    {
        QFETCH(QString, command);
        QFETCH(qint64, cap);
        QFETCH(bool, truncated);
        const ShellResult collected = ::runShellAsync(command, cap).result();
        QVERIFY(collected.output.toUtf8().size() <= cap);
        QCOMPARE(collected.truncated, truncated);
        QVERIFY(!collected.output.isEmpty());

        bool cut = !truncated;
        const QString standardOutput = runShell(command, cap, &cut);
        QVERIFY(standardOutput.toUtf8().size() <= cap);
        QCOMPARE(cut, truncated);
        if (truncated)
            QCOMPARE(standardOutput.toUtf8().size(), cap);
    }

    void runnerThatCannotStartSaysWhy()
    {
        const ShellResult result = runCollected(QStringLiteral("/no/such/program"), {});
        QCOMPARE(result.status, -1);
        QVERIFY2(result.output.startsWith(QStringLiteral("Could not start /no/such/program: ")),
                 qPrintable(result.output));

        // No prompt program: the administrator row gets a reason, not an empty text.
        const ShellResult admin =
            runAdminInvocation({QStringLiteral("/no/such/pkexec"), {QStringLiteral("/bin/zsh")}},
                               AdminPlatform::Polkit);
        QCOMPARE(admin.status, -1);
        QCOMPARE(admin.output, QStringLiteral("Could not ask for administrator rights: "
                                              "/no/such/pkexec is not installed."));
    }

    void childReadsNothingFromStandardInput()
    {
        // `cat` would wait forever on an inherited terminal; the null device ends it at once.
        QCOMPARE(::runShellAsync(QStringLiteral("cat; echo done")).result().output,
                 QStringLiteral("done"));
    }

    // A child handed a pipe as its standard input reads what the caller writes and sees the
    // pipe's end (how the wipe helper learns of a stop); the caller's end stays its own. The
    // administrator runner hands it on too.
    void childReadsThePipeItIsHanded_data()
    {
        QTest::addColumn<bool>("asAdmin");
        QTest::newRow("a program") << false;
        QTest::newRow("an administrator invocation") << true;
    }
    void childReadsThePipeItIsHanded()
    {
        QFETCH(bool, asAdmin);
        int ends[2];
        QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
        const auto closeRead = qScopeGuard([&] { ::close(ends[0]); });
        QCOMPARE(::write(ends[1], "stop\n", 5), ssize_t(5));
        ::close(ends[1]);
        ProcessOptions options;
        options.standardInput = ends[0];
        const ShellResult result =
            asAdmin ? runAdminInvocation({QStringLiteral("/bin/cat"), {}}, AdminPlatform::Polkit,
                                         kDefaultOutputCap, ends[0])
                    : runCollected(QStringLiteral("/bin/cat"), {}, options);
        QCOMPARE(result, (ShellResult{0, QStringLiteral("stop")}));
        QVERIFY(::fcntl(ends[0], F_GETFD) & FD_CLOEXEC);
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

    // The command lines that remove a folder (a leftover, a privacy source, the Trash's or the
    // system logs' entries) stay on the folder's file system: a share mounted below it, or at
    // it, keeps its files (the decoy), a link below is removed and not followed, and what
    // lies on the folder's own file system is gone. A skipped mount fails the command.
    void treeRemovalStaysOnItsFileSystem_data()
    {
        QTest::addColumn<bool>("entries");    // removeEntriesCommand, else removeTreeCommand
        QTest::addColumn<QString>("mountAt"); // below the base; empty for none
        QTest::addColumn<QString>("left");    // what remains below the base, then the outcome
        QTest::newRow("a share mounted below the folder")
            << false << "doomed/deep/share"
            << "decoy/keep,doomed,doomed/deep,doomed/deep/share,"
               "doomed/deep/share/keep|failed";
        QTest::newRow("the folder itself a mount point") << false << "doomed"
                                                         << "decoy/keep,doomed,doomed/keep|failed";
        QTest::newRow("a link below the folder") << false << ""
                                                 << "decoy/keep|done";
        QTest::newRow("entries: a share mounted as an entry")
            << true << "doomed/share"
            << "decoy/keep,doomed,doomed/share,doomed/share/keep|failed";
        QTest::newRow("entries: a share mounted deeper")
            << true << "doomed/deep/share"
            << "decoy/keep,doomed,doomed/deep,doomed/deep/share,doomed/deep/share/keep|failed";
        QTest::newRow("entries: a link as an entry") << true << ""
                                                     << "decoy/keep,doomed|done";
    }

    void treeRemovalStaysOnItsFileSystem()
    {
        QFETCH(bool, entries);
        QFETCH(QString, mountAt);
        QFETCH(QString, left);
        QTemporaryDir base;
        const QDir dir(base.path());
        const auto write = [&](const QString &relative, const QByteArray &bytes) {
            QVERIFY(dir.mkpath(QFileInfo(dir.filePath(relative)).path()));
            QFile file(dir.filePath(relative));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        };
        write("decoy/keep", "decoy");
        write("doomed/a.txt", "a");
        write("doomed/deep/b.txt", "b");
        QVERIFY(QFile::link(dir.filePath("decoy"), dir.filePath("doomed/deep/link")));
        QVERIFY(QFile::link(dir.filePath("decoy"), dir.filePath("doomed/link")));
        if (!mountAt.isEmpty())
            QVERIFY(dir.mkpath(mountAt));
        const QString doomed = dir.filePath("doomed");
        const QString command = entries ? removeEntriesCommand(doomed) : removeTreeCommand(doomed);
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            if (!mountAt.isEmpty()) {
                const QByteArray at = QFile::encodeName(dir.filePath(mountAt));
                if (::mount("none", at.constData(), "tmpfs", 0, nullptr) != 0)
                    return "skip: no tmpfs can be mounted here";
                QFile keep(dir.filePath(mountAt + "/keep"));
                if (!keep.open(QIODevice::WriteOnly) || keep.write("share") != 5)
                    return "the share could not be written";
                keep.close();
            }
            const int status = std::system((command + " 2>/dev/null").toLocal8Bit().constData());
            QStringList remaining;
            QDirIterator it(dir.path(),
                            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                remaining.append(dir.relativeFilePath(it.next()));
            remaining.sort();
            const QString kept = mountAt.isEmpty() ? QString("share") : [&] {
                QFile keep(dir.filePath(mountAt + "/keep"));
                return keep.open(QIODevice::ReadOnly) ? QString::fromUtf8(keep.readAll())
                                                      : QString("gone");
            }();
            if (kept != "share")
                return "the share's file is " + kept.toStdString();
            return (remaining.join(u',') + (status == 0 ? "|done" : "|failed")).toStdString();
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(QString::fromUtf8(answer), "decoy," + left);
        QFile decoy(dir.filePath("decoy/keep"));
        QVERIFY(decoy.open(QIODevice::ReadOnly));
        QCOMPARE(decoy.readAll(), QByteArray("decoy"));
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
        QCOMPARE(polkit.program, QStringLiteral("/usr/bin/pkexec"));
        QCOMPARE(polkit.arguments, (QStringList{"/bin/zsh", "-lc", cmd}));
        // A program by argument list: pkexec runs it with no shell between; the Mac's dialog
        // gets the words quoted.
        const QStringList words{"--", "a b", "$(x)", "it's"};
        const AdminInvocation direct =
            adminProgramInvocation("/opt/k/helper", words, AdminPlatform::Polkit);
        QCOMPARE(direct.program, QStringLiteral("/usr/bin/pkexec"));
        QCOMPARE(direct.arguments, QStringList{"/opt/k/helper"} + words);
        QCOMPARE(quotedCommandLine("/opt/k/helper", words),
                 QStringLiteral("'/opt/k/helper' '--' 'a b' '$(x)' 'it'\\''s'"));
        QCOMPARE(adminProgramInvocation("/opt/k/helper", words, AdminPlatform::MacOS).arguments,
                 adminInvocation(quotedCommandLine("/opt/k/helper", words), AdminPlatform::MacOS)
                     .arguments);
    }

    void refusedPromptReadsAsCancelled_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("dismissed")
            << 126 << "Error executing command as another user: Request dismissed" << true;
        QTest::newRow("not authorized")
            << 127
            << "Error executing command as another user: Not authorized\n\nThis incident has "
               "been reported."
            << true;
        QTest::newRow("a command that exits 126 itself") << 126 << "" << false;
        QTest::newRow("a command that exits 126 and prints")
            << 126 << "zsh: permission denied: ./x" << false;
        QTest::newRow("the message after the command's own output")
            << 126 << "ran\nError executing command as another user: Request dismissed" << false;
        QTest::newRow("command not found is not a cancel")
            << 127 << "zsh:1: command not found: x" << false;
        QTest::newRow("output mentioning the words")
            << 1 << "user canceled the download\nretry" << false;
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

    void manyLongChildrenRunAtOnce()
    {
        // Long-lived children (a log stream, a backup) must not make the next one queue:
        // all of these are running before any may end.
        QTemporaryDir dir;
        const QString go = dir.filePath(QStringLiteral("go"));
        constexpr int kChildren = 72;
        QList<QFuture<int>> runs;
        for (int i = 0; i < kChildren; ++i) {
            const QString script =
                QStringLiteral("touch %1; while [ ! -e %2 ]; do sleep 0.05; done")
                    .arg(shellQuoted(dir.filePath(QString::number(i))), shellQuoted(go));
            runs.append(shell(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
                              [](const QString &) {}));
        }
        QTRY_COMPARE_WITH_TIMEOUT(QDir(dir.path()).entryList(QDir::Files).size(), kChildren, kTryLimitMs);
        QFile(go).open(QIODevice::WriteOnly);
        for (QFuture<int> &run : runs)
            QCOMPARE(run.result(), 0);
    }

    void cancellationForms_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("status -128") << -128 << "" << true;
        QTest::newRow("osascript's message")
            << 1 << "0:81: execution error: User canceled. (-128)" << true;
        QTest::newRow("the runner's own line after output")
            << 126 << "x\nUser canceled. (-128)" << true;
        QTest::newRow("the words inside a line")
            << 1 << "echo: User canceled. (-128) was printed" << false;
        QTest::newRow("the message, then more output")
            << 1 << "User canceled. (-128)\nthen this" << false;
        QTest::newRow("lower-case words") << 1 << "user canceled" << false;
        QTest::newRow("success printing the message") << 0 << "User canceled. (-128)" << false;
    }

    void cancellationForms()
    {
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(bool, cancelled);
        QCOMPARE(isAdminCancelled({status, output}), cancelled);
    }

    void dismissedPromptGetsTheCancelledLine()
    {
        const ShellResult result = normalizedAdminResult(
            {126, "Error executing command as another user: Request dismissed"},
            AdminPlatform::Polkit);
        QCOMPARE(result.output, QStringLiteral("Error executing command as another user: Request "
                                               "dismissed\nUser canceled. (-128)"));
        QVERIFY(isAdminCancelled(result));
    }

    void plantedPkexecIsNeverRun()
    {
        if (QFileInfo::exists(QStringLiteral("/usr/bin/pkexec")))
            QSKIP("the system's pkexec would be asked for a password");
        TempHome home;
        const QString marker = home.file(QStringLiteral("ran"));
        home.installScript(QStringLiteral("pkexec"),
                           "#!/bin/sh\ntouch " + QFile::encodeName(shellQuoted(marker)) + "\n");
        const ShellResult result = runShellAsAdmin(QStringLiteral("true")).result();
        QCOMPARE(result.status, -1); // no pkexec on this system
        QVERIFY(!QFileInfo::exists(marker));
    }

    void optionsSetEnvironmentAndDropErrors()
    {
        ProcessOptions options;
        options.environment.insert(QStringLiteral("KORVANE_PROBE"), QStringLiteral("a b'c"));
        options.discardErrors = true;
        QStringList lines;
        QMutex lock;
        const int status = runProcess(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("echo \"$KORVANE_PROBE\"; echo oops >&2")},
            [&](const QString &line) {
                QMutexLocker locker(&lock);
                lines.append(line);
            },
            options);
        QCOMPARE(status, 0);
        QCOMPARE(lines, QStringList{QStringLiteral("a b'c")});
    }

    // A folder handed to one child as /proc/self/fd/N reaches that child only: another
    // descriptor stays closed on exec, and so does the handed one for the next child.
    void childKeepsOnlyTheDescriptorsItIsHanded()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("a.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const int handed =
            ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int other = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(handed >= 0 && other >= 0);
        const auto closeBoth = qScopeGuard([&] {
            ::close(handed);
            ::close(other);
        });
        const auto probe = [&](const ProcessOptions &options) {
            QStringList lines;
            QMutex lock;
            runProcess(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("for fd in %1 %2; do if [ -d /proc/self/fd/$fd/ ]; then "
                                "ls /proc/self/fd/$fd/; else echo closed; fi; done")
                     .arg(handed)
                     .arg(other)},
                [&](const QString &line) {
                    QMutexLocker locker(&lock);
                    lines.append(line);
                },
                options);
            return lines;
        };
        ProcessOptions options;
        options.inheritedDescriptors = {handed};
        QCOMPARE(probe(options), (QStringList{"a.txt", "closed"}));
        QCOMPARE(probe(ProcessOptions{}), (QStringList{"closed", "closed"}));
        // The flag is cleared in the child only.
        QVERIFY(::fcntl(handed, F_GETFD) & FD_CLOEXEC);
    }

    void stopEndsOnlyItsOwnChildren()
    {
        TempHome home;
        // The child starts a grandchild, as a sleep blocker starts the tool it guards.
        const QString script = home.installScript(QStringLiteral("korvane-sleeper"),
                                                  "#!/bin/sh\nsleep 300 &\necho started\nwait\n");
        // Another process of the same name and command line, not ours.
        QProcess other;
        other.setChildProcessModifier([] { ::setpgid(0, 0); });
        other.start(script);
        QVERIFY(other.waitForStarted());

        ProcessOptions options;
        options.control = std::make_shared<ProcessControl>();
        std::atomic<bool> started = false;
        QFuture<int> run = shell(
            script, {}, [&](const QString &) { started = true; }, options);
        QTRY_VERIFY_WITH_TIMEOUT(started, kTryLimitMs);
        const qint64 pid = options.control->processId();
        QVERIFY(pid > 0);
        options.control->terminate();
        QCOMPARE(run.result(), 15); // ended by the terminate signal
        QVERIFY(options.control->hasFinished());
        // Its grandchild went with it (the group is empty), the other process lives on.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(-pid_t(pid), 0) != 0, kTryLimitMs);
        QCOMPARE(other.state(), QProcess::Running);
        QCOMPARE(::kill(-pid_t(other.processId()), 0), 0);
        ::kill(-pid_t(other.processId()), SIGKILL);
        other.waitForFinished();
        // After the end a stop signals nobody.
        options.control->terminate();
    }

    // A child past its time limit is killed with its group and said to have timed out; one
    // that ends in time is not.
    void timeLimitsEndHangingChildren_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("timedOut");
        QTest::newRow("hangs") << QByteArray("sleep 300 &\necho started\nwait\n") << true;
        QTest::newRow("hangs ignoring the terminate signal")
            << QByteArray("trap '' TERM\nsleep 300 &\necho started\nwait\n") << true;
        QTest::newRow("ends in time") << QByteArray("echo started\n") << false;
    }

    void timeLimitsEndHangingChildren()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, timedOut);
        TempHome home;
        const QString script =
            home.installScript(QStringLiteral("korvane-hanger"), "#!/bin/sh\n" + body);
        ProcessOptions options;
        // Far above the time a loaded machine takes to start the script and print its line: the
        // hanging rows are killed by the limit, never before their first line.
        options.timeLimitMs = 5000;
        options.control = std::make_shared<ProcessControl>();
        QStringList lines;
        const int status = runProcess(
            script, {}, [&](const QString &line) { lines << line; }, options);
        QCOMPARE(lines, QStringList{QStringLiteral("started")});
        QCOMPARE(options.control->timedOut(), timedOut);
        QCOMPARE(status != 0, timedOut);
        QVERIFY(options.control->hasFinished());
        const pid_t group = pid_t(options.control->processId());
        QTRY_VERIFY_WITH_TIMEOUT(::kill(-group, 0) != 0, kTryLimitMs);
    }

    // Quitting: every child still running is stopped, one that ignores the terminate signal
    // is killed after the grace period, and each is reaped by its runner.
    void stopAllChildrenStopsAndReaps()
    {
        TempHome home;
        const QString polite = home.installScript(QStringLiteral("korvane-polite"),
                                                  "#!/bin/sh\nsleep 300 &\necho started\nwait\n");
        const QString stubborn =
            home.installScript(QStringLiteral("korvane-stubborn"),
                               "#!/bin/sh\ntrap '' TERM\nsleep 300 &\necho started\nwait\nwait\n");
        std::atomic<int> started = 0;
        QList<std::shared_ptr<ProcessControl>> controls;
        QList<QFuture<int>> runs;
        for (const QString &script : {polite, stubborn}) {
            ProcessOptions options;
            options.control = std::make_shared<ProcessControl>();
            controls << options.control;
            runs << shell(
                script, {}, [&](const QString &) { ++started; }, options);
        }
        QTRY_COMPARE_WITH_TIMEOUT(started.load(), 2, kTryLimitMs);
        QCOMPARE(stopAllChildren(300), 1);
        for (qsizetype i = 0; i < runs.size(); ++i) {
            runs[i].waitForFinished();
            QVERIFY(controls[i]->hasFinished());
            QTRY_VERIFY_WITH_TIMEOUT(::kill(-pid_t(controls[i]->processId()), 0) != 0, kTryLimitMs);
        }
        QVERIFY(!controls[0]->killed());
        QVERIFY(controls[1]->killed());
        QCOMPARE(stopAllChildren(300), 0);
    }

    // A tool under a wrapper that dies of the terminate signal while the tool ignores it (a
    // sleep inhibitor: it starts the tool as its child, in its group, and the tool gets the
    // terminate signal again when the wrapper dies): the run ends only once the tool is gone
    // too, which takes a kill of the whole group, whether a stop escalates to it or quitting
    // does. Another process of the same program, in no group of ours, runs on.
    void aRunEndsOnlyOnceItsWholeGroupHasGone_data()
    {
        QTest::addColumn<bool>("quitting");
        QTest::newRow("stopped, then killed as a stop escalates") << false;
        QTest::newRow("quitting") << true;
    }
    void aRunEndsOnlyOnceItsWholeGroupHasGone()
    {
        QFETCH(bool, quitting);
        TempHome home;
        const QString inhibitor = home.installFakeTool(QStringLiteral("systemd-inhibit"));
        const QString tool =
            home.installScript(QStringLiteral("korvane-stubborn-tool"),
                               "#!/bin/sh\ntrap '' TERM\n"
                               "[ \"$1\" = mine ] && echo $$ > \"$HOME/tool.pid.part\" && "
                               "mv \"$HOME/tool.pid.part\" \"$HOME/tool.pid\"\n"
                               "echo started\nsleep 300 &\nwait\nwait\n");
        QProcess other;
        other.setChildProcessModifier([] { ::setpgid(0, 0); });
        other.start(tool, {QStringLiteral("other")});
        QVERIFY(other.waitForStarted());

        ProcessOptions options;
        options.control = std::make_shared<ProcessControl>();
        std::atomic<bool> started = false;
        QFuture<int> run = shell(
            inhibitor,
            {QStringLiteral("--what=sleep"), QStringLiteral("--who=Korvane"),
             QStringLiteral("--why=test"), tool, QStringLiteral("mine")},
            [&](const QString &line) { started = started || line == QStringLiteral("started"); },
            options);
        QTRY_VERIFY_WITH_TIMEOUT(started && processIdIn(home.file("tool.pid")) > 0, kTryLimitMs);
        const qint64 toolPid = processIdIn(home.file("tool.pid"));
        const pid_t group = pid_t(options.control->processId());
        QVERIFY(group > 0 && toolPid != group);
        // Whatever happens below, no stand-in outlives the test.
        const auto cleanup = qScopeGuard([&] {
            ::kill(-group, SIGKILL);
            ::kill(-pid_t(other.processId()), SIGKILL);
            other.waitForFinished();
            run.waitForFinished();
        });

        if (quitting) {
            QCOMPARE(stopAllChildren(300), 1);
        } else {
            options.control->terminate();
            QTRY_VERIFY_WITH_TIMEOUT(run.isFinished() || !processRuns(group), kTryLimitMs);
            // The wrapper is gone; the tool is not, and the run goes on until it is.
            if (!run.isFinished()) {
                QVERIFY(processRuns(toolPid));
                QVERIFY(!options.control->hasFinished());
                options.control->kill();
            }
        }
        run.waitForFinished();
        QVERIFY(options.control->hasFinished());
        QVERIFY2(!processRuns(toolPid), "the run ended while its tool still ran");
        QCOMPARE(other.state(), QProcess::Running);
    }

    // Every runner starts its child as the leader of a process group of its own, whether or
    // not the caller asked: a stop or a quit then reaches whatever the child started. The child
    // is the guard the tool runs under; the tool runs in the guard's group.
    void everyRunnerStartsItsChildInAGroupOfItsOwn_data()
    {
        QTest::addColumn<QString>("runner");
        QTest::newRow("runShell") << "runShell";
        QTest::newRow("runShellBlocking") << "runShellBlocking";
        QTest::newRow("runCollected") << "runCollected";
        QTest::newRow("shell") << "shell";
    }
    void everyRunnerStartsItsChildInAGroupOfItsOwn()
    {
        QFETCH(QString, runner);
        // The tool's own id, its group's (from its /proc entry, after the name's ')'), and the
        // name of the group's leader.
        const QString line = QStringLiteral(
            "g=$(sed 's/.*) //' /proc/$$/stat | cut -d' ' -f3); echo $$ $g $(cat /proc/$g/comm)");
        QString printed;
        if (runner == u"runShell") {
            printed = runShell(line);
        } else if (runner == u"runShellBlocking") {
            printed = runShellBlocking(line).output;
        } else {
            const QStringList arguments{QStringLiteral("-c"), line};
            if (runner == u"runCollected") {
                printed = runCollected(QStringLiteral("/bin/sh"), arguments).output;
            } else {
                QMutex lock;
                QCOMPARE(shell(QStringLiteral("/bin/sh"), arguments,
                               [&](const QString &l) {
                                   QMutexLocker locker(&lock);
                                   printed += l;
                               })
                             .result(),
                         0);
            }
        }
        const QStringList ids = printed.trimmed().split(u' ');
        QCOMPARE(ids.size(), 3);
        QVERIFY(ids[0].toLongLong() > 0);
        QVERIFY(ids[1].toLongLong() > 0);
        QVERIFY(ids[1].toLongLong() != qint64(::getpgrp()));
        QCOMPARE(ids[2], QStringLiteral("korvane-guard"));
    }

    // A stop that a tool's child ignores is escalated to a kill of the whole group once the
    // grace has passed: the run ends on its own, with nothing of it left running.
    void aStopIgnoredIsEscalated_data()
    {
        QTest::addColumn<bool>("commandLine");
        QTest::newRow("a tool run by its arguments") << false;
        QTest::newRow("a shell command line") << true;
    }
    void aStopIgnoredIsEscalated()
    {
        QFETCH(bool, commandLine);
        TempHome home;
        const QString tool = home.installScript(
            QStringLiteral("korvane-deaf-child"),
            "#!/bin/sh\n(trap '' TERM; echo $$ > \"$HOME/child.part\"; "
            "exec sh -c 'trap \"\" TERM; echo $$ > \"$HOME/child.part\"; "
            "mv \"$HOME/child.part\" \"$HOME/child.pid\"; while :; do sleep 1; done') &\n"
            "echo started\nwait\n");
        const auto control = std::make_shared<ProcessControl>();
        QFuture<int> run;
        QFuture<QByteArray> line;
        if (commandLine) {
            line = QtConcurrent::run(processPool(), [tool, control] {
                return runShellBytes(shellQuoted(tool), kDefaultOutputCap, nullptr, control);
            });
        } else {
            ProcessOptions options;
            options.control = control;
            run = shell(
                tool, {}, [](const QString &) {}, options);
        }
        QTRY_VERIFY_WITH_TIMEOUT(processIdIn(home.file("child.pid")) > 0, kTryLimitMs);
        const qint64 child = processIdIn(home.file("child.pid"));
        const auto cleanup = qScopeGuard([child] { ::kill(pid_t(child), SIGKILL); });
        QVERIFY(processRuns(child));
        control->terminate();
        // No kill() from here: the runner escalates by itself.
        if (commandLine)
            line.waitForFinished();
        else
            run.waitForFinished();
        QVERIFY(control->hasFinished());
        QVERIFY(control->killed());
        QVERIFY2(!processRuns(child), "the run ended while the child that ignored the stop ran");
    }

    // Only the runners start children: no other code of the app starts a process by any
    // means (QProcess, fork, exec, spawn, popen, system), so every child is in a group that
    // stops, quits and time limits reach, and is waited for until its group has gone.
    // The app killed outright (SIGKILL: no quit runs): every process of its tools ends with it,
    // not only its direct child: the tool itself, the tool's own child, a daemon it detached
    // (setsid), and one that cleared its environment too (setsid env -i), which carries none of
    // the app's marks. The guard each tool runs under ends them, with no next start needed. A
    // process this program's own runners started, and one no app started, run on.
    void everythingOfTheToolsEndsWithAKilledApp()
    {
        TempHome home;
        const QString tool = home.installScript(
            QStringLiteral("korvane-detaching-tool"),
            "#!/bin/sh\n"
            "/bin/sh -c 'echo \"grandchild $$\"; exec /bin/sleep 300' &\n"
            "setsid /bin/sh -c 'echo \"detached $$\"; exec /bin/sleep 300' &\n"
            "setsid env -i /bin/sh -c 'echo \"bare $$\"; exec /bin/sleep 300' &\n"
            "echo \"direct $$\"\n"
            "exec /bin/sleep 300\n");
        QProcess unrelated;
        unrelated.start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")});
        QVERIFY(unrelated.waitForStarted());
        ProcessOptions options;
        options.control = std::make_shared<ProcessControl>();
        QMutex lock;
        QHash<QString, qint64> seen;
        QFuture<int> app = shell(
            QStringLiteral(KORVANE_OWNER_APP), {tool},
            [&](const QString &line) {
                QMutexLocker locked(&lock);
                // "owner <pid>:<start time>", "direct <pid>", ...
                seen.insert(line.section(u' ', 0, 0),
                            line.section(u' ', 1).section(u':', 0, 0).toLongLong());
            },
            options);
        const QStringList kinds{"owner", "direct", "grandchild", "detached", "bare"};
        const auto value = [&](const QString &what) {
            QMutexLocker locked(&lock);
            return seen.value(what);
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(kinds.cbegin(), kinds.cend(), [&](const QString &k) { return value(k) > 0; }),
            kTryLimitMs);
        // A stand-in of this program's own, which must run on.
        ProcessOptions mineOptions;
        mineOptions.control = std::make_shared<ProcessControl>();
        QFuture<int> mine = shell(QStringLiteral("/bin/sleep"), {QStringLiteral("300")},
                                  [](const QString &) {}, mineOptions);
        QTRY_VERIFY_WITH_TIMEOUT(mineOptions.control->processId() > 0, kTryLimitMs);
        const auto cleanup = qScopeGuard([&] {
            for (const QString &kind : kinds)
                ::kill(pid_t(value(kind)), SIGKILL);
            mineOptions.control->kill();
            unrelated.kill();
            unrelated.waitForFinished();
            mine.waitForFinished();
        });
        for (const QString &kind : kinds)
            QVERIFY2(processRuns(value(kind)), qPrintable(kind));

        ::kill(pid_t(value("owner")), SIGKILL);
        app.waitForFinished();
        for (const QString &kind : kinds)
            QTRY_VERIFY2_WITH_TIMEOUT(!processRuns(value(kind)), qPrintable(kind + " runs on"),
                                      kTryLimitMs);
        // Nothing is left for a next start to end, and what is not the dead app's is not taken.
        const QList<pid_t> left = OwnedChildren::leftByEarlierRuns();
        QVERIFY(!left.contains(pid_t(mineOptions.control->processId())));
        QVERIFY(!left.contains(pid_t(unrelated.processId())));
        QVERIFY(processRuns(mineOptions.control->processId()));
        QCOMPARE(unrelated.state(), QProcess::Running);
    }

    // A tool that detaches a process (setsid) leaves its group: a stop of its run, and quitting,
    // end that process too. A run that ended by itself leaves it to the quit. One that cleared
    // its environment (env -i) carries no mark and is found by parentage: it stays below the
    // guard its tool ran under.
    void whatLeftTheGroupEndsWithItsRun_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QByteArray>("detach");
        // The tool is no group's leader, so setsid runs in place: $! is the daemon.
        const QByteArray marked = "setsid /bin/sleep 300 &\necho \"detached $!\"\n";
        const QByteArray bare = "setsid env -i /bin/sleep 300 &\necho \"detached $!\"\n";
        QTest::newRow("the run stopped") << true << marked;
        QTest::newRow("the run over, then quitting") << false << marked;
        QTest::newRow("the run stopped, its daemon unmarked") << true << bare;
        QTest::newRow("the run over, then quitting, its daemon unmarked") << false << bare;
    }
    void whatLeftTheGroupEndsWithItsRun()
    {
        QFETCH(bool, stopped);
        QFETCH(QByteArray, detach);
        TempHome home;
        const QString tool = home.installScript(
            QStringLiteral("korvane-daemonising-tool"),
            "#!/bin/sh\n" + detach + (stopped ? "exec /bin/sleep 300\n" : ""));
        ProcessOptions options;
        options.control = std::make_shared<ProcessControl>();
        std::atomic<qint64> detached = 0;
        QFuture<int> run = shell(
            tool, {},
            [&](const QString &line) {
                if (line.startsWith(QStringLiteral("detached ")))
                    detached = line.section(u' ', 1).toLongLong();
            },
            options);
        QTRY_VERIFY_WITH_TIMEOUT(detached.load() > 0, kTryLimitMs);
        const auto cleanup = qScopeGuard([&] { ::kill(pid_t(detached.load()), SIGKILL); });
        if (stopped) {
            options.control->terminate();
            run.waitForFinished();
        } else {
            run.waitForFinished();
            QVERIFY(processRuns(detached));
            stopAllChildren(300);
        }
        QVERIFY(!processRuns(detached));
    }

    // As the subreaper, the app takes over what its children's children leave behind, and
    // reaps them once they end: no zombie stays.
    void adoptedProcessesAreReaped()
    {
        OwnedChildren::becomeSubreaper();
        const auto undo = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); });
        const ShellResult orphaned = runCollected(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("sh -c 'sleep 0.3' & echo $!")});
        const pid_t orphan = pid_t(orphaned.output.trimmed().toLongLong());
        QVERIFY2(orphan > 0, qPrintable(orphaned.output));
        // Its parent is gone, so it is ours now; once it has ended, it is reaped.
        QTRY_VERIFY_WITH_TIMEOUT(!processRuns(orphan), kTryLimitMs);
        OwnedChildren::reapAdopted();
        QTRY_VERIFY_WITH_TIMEOUT((OwnedChildren::reapAdopted(), ::kill(orphan, 0) != 0), kTryLimitMs);
    }

    void nothingElseStartsAChild()
    {
        static const QRegularExpression starts(QStringLiteral(
            "\\bQProcess\\b|\\bv?fork\\s*\\(|\\bexec[lv]p?e?\\s*\\(|"
            "\\bposix_spawnp?\\b|\\bpopen\\s*\\(|"
            // system() called, not a member or a type's function named so.
            "(?:^|[^\\w\\s.:>*&]|\\breturn|\\bstd::|(?<![\\w:])::)\\s*system\\s*\\("));
        // The runners, the one starter of the app's own long-lived helpers (the decoding
        // processes), which puts each in a group of its own too, and the guard the runners
        // start each tool under (a program of its own, which runs the tool).
        const QStringList allowed{QStringLiteral("services/children/Shell.cpp"),
                                  QStringLiteral("services/children/HelperProcess.cpp"),
                                  QStringLiteral("services/children/helper/ToolGuard.cpp")};
        const QStringList faults =
            sourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, starts, allowed);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A run stopped before it began, or asked for while children are refused (the app is
    // going, a test's home is ending), starts no child at all: on a loaded machine a child
    // started only to be stopped got through its first steps before the stop reached it (a
    // search tool wrote its files again). It ends as a stopped child does.
    void stopAskedBeforeTheStart_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("its own stop asked") << false;
        QTest::newRow("children refused") << true;
    }
    void stopAskedBeforeTheStart()
    {
        QFETCH(bool, refused);
        TempHome home;
        const QString marker = home.file(QStringLiteral("started"));
        ProcessOptions options;
        options.control = std::make_shared<ProcessControl>();
        std::optional<ChildrenRefused> refusal;
        if (refused)
            refusal.emplace();
        else
            options.control->terminate();
        QFuture<int> run = shell(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QStringLiteral("touch \"$1\"; sleep 300"),
                                  QStringLiteral("sh"), marker},
                                 [](const QString &) {}, options);
        QCOMPARE(run.result(), 15);
        QVERIFY(options.control->hasFinished());
        QVERIFY(!QFileInfo::exists(marker));
        const std::shared_ptr<ProcessControl> control = refused ? nullptr : options.control;
        QVERIFY(QtConcurrent::run([&] {
                    return runShellBytes(QStringLiteral("touch ") + shellQuoted(marker), 1024,
                                         nullptr, control);
                }).result().isEmpty());
        QVERIFY(!QFileInfo::exists(marker));
    }

    void fakeAdminBackendReceivesTheCommand()
    {
        QString seen;
        setAdminBackendForTesting([&seen](const QString &command) {
            seen = command;
            return ShellResult{0, QStringLiteral("ok")};
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        QCOMPARE(runShellAsAdmin(QStringLiteral("id -u")).result(), (ShellResult{0, "ok"}));
        QCOMPARE(seen, QStringLiteral("id -u"));
        setAdminBackendForTesting({});
    }
};

QTEST_GUILESS_MAIN(TestShell)
#include "tst_Shell.moc"
