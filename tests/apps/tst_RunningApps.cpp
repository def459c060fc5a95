#include "ProcessModel.h"
#include "RunningApps.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace RunningApps;

namespace {

// One process folder of a fixture /proc.
void procEntry(const TempHome &home, int pid, uint uid, int parent, int tty, const QString &exe,
               bool display, const QString &comm = "comm")
{
    const QString dir = QString("proc/%1").arg(pid);
    home.write(dir + "/status",
               QString("Name:\t%1\nUid:\t%2\t%2\t%2\t%2\n").arg(comm).arg(uid).toUtf8());
    home.write(dir + "/stat", QString("%1 (%2) S %3 %1 %1 %4 -1 4194304")
                                  .arg(pid)
                                  .arg(comm)
                                  .arg(parent)
                                  .arg(tty)
                                  .toUtf8());
    home.write(dir + "/environ",
               display ? QByteArray("HOME=/h\0DISPLAY=:0\0", 19) : QByteArray("HOME=/h\0", 8));
    if (!exe.isEmpty())
        QFile::link(exe, home.file(dir + "/exe"));
}

// Whether a process ignores SIGTERM, from the SigIgn mask of its status.
bool ignoresTerm(qint32 pid)
{
    QFile file(QString("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

QStringList namesOf(const QList<Listed> &apps)
{
    QStringList names;
    for (const Listed &app : apps)
        names << app.name;
    return names;
}

} // namespace

class TestRunningApps : public QObject
{
    Q_OBJECT

private slots:
    void parsesPs_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("pid");
        QTest::addColumn<double>("cpu");
        QTest::addColumn<qint64>("memory");
        QTest::addColumn<int>("rows");
        QTest::newRow("leading and repeated spaces") << "  123   1.5     4\n"
                                                     << 123 << 1.5 << qint64(4096) << 1;
        QTest::newRow("word for cpu") << "123 busy 4\n77 0.0 1\n" << 123 << -1.0 << qint64(-1) << 1;
        QTest::newRow("same pid twice") << "5 1.0 1\n5 2.5 3\n" << 5 << 2.5 << qint64(3072) << 1;
        QTest::newRow("too few pieces") << "9 1.0\n" << 9 << -1.0 << qint64(-1) << 0;
        QTest::newRow("plus sign") << "+12 150 2048\n" << 12 << 150.0 << qint64(2048 * 1024) << 1;
        QTest::newRow("memory no byte count holds") << "8 1.0 9007199254740993\n"
                                                    << 8 << -1.0 << qint64(-1) << 0;
        QTest::newRow("negative memory") << "8 1.0 -4\n" << 8 << -1.0 << qint64(-1) << 0;
    }

    void parsesPs()
    {
        QFETCH(QString, output);
        QFETCH(int, pid);
        QFETCH(double, cpu);
        QFETCH(qint64, memory);
        QFETCH(int, rows);
        const auto table = parsePs(output);
        QCOMPARE(table.size(), rows);
        if (memory < 0) {
            QVERIFY(!table.contains(pid));
        } else {
            QCOMPARE(table.value(pid).first, cpu);
            QCOMPARE(table.value(pid).second, memory);
        }
    }

    void readsRegularAppsFromProc()
    {
        TempHome home;
        const uint me = 1000;
        procEntry(home, 10, me, 1, 0, "/usr/bin/editor", true);
        procEntry(home, 11, me, 10, 0, "/usr/bin/editor", true);          // its helper
        procEntry(home, 12, me, 1, 34816, "/usr/bin/bash", true);         // a terminal's shell
        procEntry(home, 13, me, 1, 0, "/usr/bin/daemon", false);          // no display
        procEntry(home, 14, 0, 1, 0, "/usr/bin/rootapp", true);           // another user
        procEntry(home, 15, me, 1, 0, "/usr/bin/korvane", true);          // this process
        procEntry(home, 16, me, 1, 0, "", true, "weird (name) x");        // exe unreadable
        procEntry(home, 17, me, 1, 0, "/usr/bin/viewer (deleted)", true); // upgraded since
        home.write("proc/self/stat", "x");
        home.write("proc/cpuinfo", "x");

        const QList<Listed> apps = readProcApps(home.file("proc"), me, 15);
        QCOMPARE(namesOf(apps), QStringList({"editor", "weird (name) x", "viewer"}));
        QCOMPARE(apps.first().pid, 10);
        QVERIFY(!apps.first().bundleID);
        QCOMPARE(processOwner(home.file("proc"), 14), std::optional<uint>(0));
        QVERIFY(!processOwner(home.file("proc"), 99));
    }

    void quitsOwnChildProcesses()
    {
        // A child of this test with a display of its own and no terminal: an app. Each is
        // started as sleep itself, not through a shell that execs it: the start is reported
        // only once sleep runs, so its environment is already in place when it is listed.
        auto start = [](bool ignoreTerm) {
            auto *process = new QProcess;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", ":99");
            process->setProcessEnvironment(env);
            process->setChildProcessModifier([ignoreTerm] {
                ::setsid();
                // An ignored signal stays ignored across exec: a sleep that shrugs off SIGTERM.
                if (ignoreTerm)
                    ::signal(SIGTERM, SIG_IGN);
            });
            process->start("sleep", {"60"});
            return process;
        };
        QProcess *polite = start(false);
        QProcess *stubborn = start(true);
        QVERIFY(polite->waitForStarted() && stubborn->waitForStarted());
        const qint32 politePid = qint32(polite->processId());
        const qint32 stubbornPid = qint32(stubborn->processId());

        // Both children listed. Other programs of this user may be listed too, so a count says
        // nothing.
        const auto listsBoth = [&] {
            QList<qint32> pids;
            for (const Listed &app : readProcApps("/proc", ::getuid(), ::getpid()))
                pids << app.pid;
            return pids.contains(politePid) && pids.contains(stubbornPid);
        };
        QTRY_VERIFY_WITH_TIMEOUT(listsBoth(), 20000);

        QCOMPARE(signalOwnProcess("/proc", politePid, SIGTERM), Outcome::Done);
        QVERIFY(polite->waitForFinished(5000));
        // Ignoring SIGTERM keeps it alive; SIGKILL does not.
        QVERIFY(ignoresTerm(stubbornPid));
        QCOMPARE(signalOwnProcess("/proc", stubbornPid, SIGTERM), Outcome::Done);
        QVERIFY(QFile::exists(QString("/proc/%1").arg(stubbornPid)));
        QCOMPARE(signalOwnProcess("/proc", stubbornPid, SIGKILL), Outcome::Done);
        QVERIFY(stubborn->waitForFinished(5000));
        // Gone is gone, not refused.
        QCOMPARE(signalOwnProcess("/proc", politePid, SIGKILL), Outcome::Gone);
        delete polite;
        delete stubborn;
    }

    void neverSignalsAnotherUser()
    {
        TempHome home;
        procEntry(home, 1, ::getuid() + 1, 0, 0, "/sbin/init", true);
        QCOMPARE(signalOwnProcess(home.file("proc"), 1, SIGKILL), Outcome::Refused);
        QCOMPARE(signalOwnProcess(home.file("proc"), 0, SIGKILL), Outcome::Refused);
    }

    void respondingAnswers()
    {
        QCOMPARE(respondingFrom(Answer::NoAnswer), std::optional<bool>(false));
        QCOMPARE(respondingFrom(Answer::Disabled), std::optional<bool>());
        QCOMPARE(respondingFrom(Answer::Answered), std::optional<bool>(true));
        QCOMPARE(respondingFrom(Answer::Failed), std::optional<bool>(true));
    }
};

QTEST_GUILESS_MAIN(TestRunningApps)
#include "tst_RunningApps.moc"
