#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// The app's single-instance socket answers: some copy of the app is running for that user.
bool instanceAnswers(const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    return socket.waitForConnected(200);
}

// Copies of the app binary started for this test's user name, found through /proc.
QList<qint64> appProcessesOf(const QByteArray &user)
{
    QList<qint64> pids;
    const QString binary = QFileInfo(QStringLiteral(KORVANE_BINARY)).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != binary)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) &&
            environ.readAll().split('\0').contains("USER=" + user))
            pids.append(pid);
    }
    return pids;
}

} // namespace

// The relaunch link with the real binary: the running copy ends and a new one takes over.
class TestRelaunch : public QObject
{
    Q_OBJECT

private slots:
    void relaunchLeavesANewCopyRunning()
    {
#ifdef Q_OS_MACOS
        QSKIP("macOS relaunches through the bundle");
#endif
        TempHome home;
        const QByteArray user = "korvane-relaunch-test-" + QByteArray::number(getpid());
        // A runtime folder of the test's own, where the relay's socket lies: copies started by
        // other tests at the same time are other users' as far as this one is concerned.
        const QString runtime = home.mkdir(QStringLiteral("runtime"));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString serverName = runtime + QStringLiteral("/korvane.relay");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USER"), QString::fromLatin1(user));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));

        QProcess first;
        first.setProcessEnvironment(env);
        // The new copy inherits these; a pipe that closes with the first copy would end it
        // at its first line of output.
        first.setStandardOutputFile(home.file("first.log"));
        first.setStandardErrorFile(home.file("first.log"), QIODevice::Append);
        first.setProgram(QStringLiteral(KORVANE_BINARY));
        first.start();
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(instanceAnswers(serverName), 60000);
        const qint64 firstPid = first.processId();

        QProcess link;
        link.setProcessEnvironment(env);
        link.start(QStringLiteral(KORVANE_BINARY), {QStringLiteral("korvane://relaunch")});
        QVERIFY(link.waitForFinished(60000));
        QCOMPARE(link.exitCode(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(first.state(), QProcess::NotRunning, 60000);
        QCOMPARE(first.exitCode(), 0);
        QList<qint64> running;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(running = appProcessesOf(user)).isEmpty() && instanceAnswers(serverName), 60000);
        QVERIFY(!running.contains(firstPid));
        for (const qint64 pid : running)
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(appProcessesOf(user).isEmpty(), 60000);
    }
};

QTEST_GUILESS_MAIN(TestRelaunch)
#include "tst_Relaunch.moc"
