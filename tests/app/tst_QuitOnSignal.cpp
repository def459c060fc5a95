#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// The state letter of /proc/PID/stat, or 0 when there is no such process.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

bool running(qint64 pid)
{
    const char state = processState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

} // namespace

// The real binary, ended by a signal while a child of its runs: it quits in order, as when
// its window is closed, and leaves no child running on its own.
class TestQuitOnSignal : public QObject
{
    Q_OBJECT

private slots:
    void endsItsChildrenBeforeItGoes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM (kill, a shutdown)") << SIGTERM;
        QTest::newRow("SIGINT (Ctrl+C)") << SIGINT;
        QTest::newRow("SIGHUP (a logout)") << SIGHUP;
    }

    void endsItsChildrenBeforeItGoes()
    {
        QFETCH(int, signalNumber);
        TempHome home;
        // The Logs screen reads the system log through a shell line that ends in `tail`; this
        // stand-in for it says who it is and then never ends.
        home.installScript(QStringLiteral("tail"),
                           "#!/bin/sh\necho $$ > \"$HOME/tail.pid.part\"\n"
                           "mv \"$HOME/tail.pid.part\" \"$HOME/tail.pid\"\nexec sleep 300\n");
        const QByteArray user = "korvane-signal-test-" + QByteArray::number(getpid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USER"), QString::fromLatin1(user));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.mkdir(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        QFile::setPermissions(home.file(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess app;
        app.setProcessEnvironment(env);
        app.setStandardOutputFile(home.file(QStringLiteral("app.log")));
        app.setStandardErrorFile(home.file(QStringLiteral("app.log")), QIODevice::Append);
        app.start(QStringLiteral(KORVANE_BINARY), {QStringLiteral("korvane://module/logs")});
        QVERIFY(app.waitForStarted());
        // Until the stand-in says it runs, or the app has ended without starting it (a crash
        // at start): then its own words say why, at once, not after the limit.
        QTRY_VERIFY2_WITH_TIMEOUT(
            QFile::exists(home.file(QStringLiteral("tail.pid"))) ||
                app.state() != QProcess::Running,
            qPrintable(QStringLiteral("the log's tool never started; the app said:\n") +
                       home.lines(QStringLiteral("app.log")).join(u'\n')),
            120000);
        QVERIFY2(app.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the app ended (status %1, code %2) before it started "
                                           "the log's tool; it said:\n")
                                .arg(int(app.exitStatus()))
                                .arg(app.exitCode()) +
                            home.lines(QStringLiteral("app.log")).join(u'\n')));
        const qint64 child = home.lines(QStringLiteral("tail.pid")).value(0).toLongLong();
        QVERIFY(child > 0);
        QVERIFY(running(child));
        // Whatever happens below, no stand-in outlives the test.
        const auto cleanup = qScopeGuard([child] {
            if (running(child))
                ::kill(pid_t(child), SIGKILL);
        });

        // A decrypted copy in the private folder, and one in the private folder on disk, as a
        // run still under way would hold them.
        const QString runtimeCopy = home.file(QStringLiteral("runtime/korvane/vxsms.db"));
        QVERIFY(QDir(home.file(QStringLiteral("runtime/korvane"))).exists());
        home.write(QStringLiteral("runtime/korvane/vxsms.db"), "secret");
        QVERIFY(
            QDir().mkpath(home.file(QStringLiteral(".cache/korvane/private/unback-x/_unback_"))));
        home.write(QStringLiteral(".cache/korvane/private/unback-x/_unback_/sms.db"), "secret");
        QFile::setPermissions(home.file(QStringLiteral(".cache/korvane/private")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(::kill(pid_t(app.processId()), signalNumber), 0);
        QVERIFY(app.waitForFinished(120000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        // Stopped by the app before it went, not left to run alone (its end may take the
        // kernel a moment to record).
        QTRY_VERIFY2_WITH_TIMEOUT(!running(child), "the child was left running", 10000);
        // Nothing decrypted stays behind.
        QVERIFY(!QFile::exists(runtimeCopy));
        QCOMPARE(QDir(home.file(QStringLiteral(".cache/korvane/private")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestQuitOnSignal)
#include "tst_QuitOnSignal.moc"
