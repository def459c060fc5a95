#include "Plist.h"
#include "ScheduleModel.h"
#include "Shell.h"
#include "Sorvick.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

namespace {

// A stand-in launchctl that records each call in ~/launchctl-calls and fails when
// ~/launchctl-fails exists, the way launchctl reports a job it cannot load.
const QByteArray kFakeLaunchctl = R"sh(#!/bin/sh
echo "$*" >> "$HOME/launchctl-calls"
if [ -f "$HOME/launchctl-fails" ]; then
  echo "Bootstrap failed: 5: Input/output error" >&2
  exit 5
fi
exit 0
)sh";

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool finished(QFuture<void> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

} // namespace

class TestScheduleModel : public QObject
{
    Q_OBJECT

private slots:
    void freshModelWithoutFiles()
    {
        TempHome home;
        ScheduleModel model;
        QVERIFY(finished(model.reload()));
        QVERIFY(!model.isInstalled());
        QCOMPARE(model.hour(), 9);
        QCOMPARE(model.minute(), 0);
        QVERIFY(model.cleanProjectCaches() && model.cleanGlobalCaches());
        QVERIFY(!model.cleanEnvironments() && !model.snapshotToStorage());
        QVERIFY(model.lastRuns().isEmpty());
        QCOMPARE(model.scriptArguments(), (QStringList{"clean", "--apply", "--keep-envs"}));
        QCOMPARE(model.commandSummary(), QStringLiteral("sorvick clean --apply --keep-envs"));
        QCOMPARE(model.dailyCommand(), "echo \"=== $(date '+%F %T')\"; /bin/zsh '" +
                                           sorvickScriptURL().toLocalFile() +
                                           "' clean --apply --keep-envs");
        QCOMPARE(ScheduleModel::plistPath(),
                 home.file("Library/LaunchAgents/" + ScheduleModel::label() + ".plist"));
        QVERIFY(ScheduleModel::label().endsWith(".korvane.daily"));
    }

    void switchesChangeTheSummary()
    {
        TempHome home;
        ScheduleModel model;
        QSignalSpy summary(&model, &ScheduleModel::commandSummaryChanged);
        model.setCleanProjectCaches(false);
        model.setSnapshotToStorage(true);
        model.setSnapshotToStorage(true); // unchanged: silent
        QCOMPARE(summary.count(), 2);
        QCOMPARE(model.commandSummary(), QStringLiteral("sorvick clean --apply --global-only "
                                                        "--keep-envs  &&  sorvick backup --apply"));
    }

    void writtenAgentReadsBackFieldByField()
    {
        TempHome home;
        home.installScript("launchctl", kFakeLaunchctl);
        home.installSorvick("#!/bin/zsh\n"
                            "");
        ScheduleModel model;
        model.setHour(6);
        model.setMinute(45);
        model.setCleanProjectCaches(false);
        model.setCleanEnvironments(false);
        model.setCleanGlobalCaches(true);
        model.setSnapshotToStorage(true);
        QCOMPARE(model.scriptArguments(),
                 (QStringList{"clean", "--apply", "--global-only", "--keep-envs"}));
        QVERIFY(model.dailyCommand().endsWith(" && /bin/zsh '" + sorvickScriptURL().toLocalFile() +
                                              "' backup --apply"));

        QVERIFY(finished(model.install()));
        QCOMPARE(model.status(), QStringLiteral("Turned on: runs daily at 06:45"));
        QVERIFY(model.isInstalled());

        const std::optional<QVariant> root = Plist::readFile(ScheduleModel::plistPath());
        QVERIFY(root && root->typeId() == QMetaType::QVariantMap);
        const QVariantMap agent = root->toMap();
        QCOMPARE(agent.keys(),
                 (QStringList{"Label", "ProgramArguments", "RunAtLoad", "StandardErrorPath",
                              "StandardOutPath", "StartCalendarInterval"}));
        QCOMPARE(agent.value("Label").toString(), ScheduleModel::label());
        QCOMPARE(agent.value("ProgramArguments").toList(),
                 (QVariantList{"/bin/zsh", "-lc", model.dailyCommand()}));
        const QVariantMap interval = agent.value("StartCalendarInterval").toMap();
        QCOMPARE(interval.value("Hour"), QVariant(qint64(6)));
        QCOMPARE(interval.value("Minute"), QVariant(qint64(45)));
        QCOMPARE(agent.value("StandardOutPath").toString(),
                 home.file("Library/Logs/korvane-daily.log"));
        QCOMPARE(agent.value("StandardErrorPath").toString(), ScheduleModel::logPath());
        QCOMPARE(agent.value("RunAtLoad"), QVariant(false));
        // No temporary file is left beside it.
        QCOMPARE(QDir(home.file("Library/LaunchAgents")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{ScheduleModel::label() + ".plist"});

        const QString uid = QString::number(::getuid());
        QCOMPARE(readText(home.file("launchctl-calls")),
                 "bootout gui/" + uid + " " + ScheduleModel::plistPath() + "\nbootstrap gui/" +
                     uid + " " + ScheduleModel::plistPath() + "\n");

        // A fresh model reads exactly these back.
        ScheduleModel reread;
        QVERIFY(finished(reread.reload()));
        QVERIFY(reread.isInstalled());
        QCOMPARE(reread.hour(), 6);
        QCOMPARE(reread.minute(), 45);
        QCOMPARE(reread.cleanProjectCaches(), false);
        QCOMPARE(reread.cleanEnvironments(), false);
        QCOMPARE(reread.cleanGlobalCaches(), true);
        QCOMPARE(reread.snapshotToStorage(), true);
    }

    void handWrittenTimes_data()
    {
        QTest::addColumn<QVariantMap>("interval");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::newRow("minute only") << QVariantMap{{"Minute", qint64(7)}} << 9 << 7;
        QTest::newRow("both") << QVariantMap{{"Hour", qint64(22)}, {"Minute", qint64(30)}} << 22
                              << 30;
        QTest::newRow("hour as text loads neither")
            << QVariantMap{{"Hour", "7"}, {"Minute", qint64(30)}} << 9 << 0;
        QTest::newRow("empty") << QVariantMap{} << 9 << 0;
    }
    void handWrittenTimes()
    {
        QFETCH(QVariantMap, interval);
        QFETCH(int, hour);
        QFETCH(int, minute);
        TempHome home;
        home.write("Library/LaunchAgents/" + ScheduleModel::label() + ".plist",
                   Plist::toXml(QVariantMap{
                       {"StartCalendarInterval", interval},
                       {"ProgramArguments", QStringList{"/bin/zsh", "-lc", "x --no-global"}}}));
        ScheduleModel model;
        QVERIFY(finished(model.reload()));
        QVERIFY(model.isInstalled());
        QCOMPARE(model.hour(), hour);
        QCOMPARE(model.minute(), minute);
        QCOMPARE(model.cleanGlobalCaches(), false);
        QCOMPARE(model.cleanEnvironments(), true);
    }

    void malformedAgentKeepsTheFields()
    {
        TempHome home;
        home.write("Library/LaunchAgents/" + ScheduleModel::label() + ".plist", "<plist>broken");
        ScheduleModel model;
        model.setHour(5);
        QVERIFY(finished(model.reload()));
        QVERIFY(model.isInstalled());
        QCOMPARE(model.hour(), 5);
        QVERIFY(model.cleanProjectCaches());
    }

    void logKeepsTheLastEightRunLines()
    {
        QString log;
        for (int run = 1; run <= 20; ++run) {
            log += QStringLiteral("=== 2026-01-%1 09:00:00\n").arg(run, 2, 10, QChar('0'));
            log += QStringLiteral("removing dist\n\n");
            if (run % 5 == 0)
                log += QStringLiteral("snapshot saved to /Volumes/Storage\n");
            log += QStringLiteral("TOTAL %1 MB freed\n").arg(run);
        }
        log += QStringLiteral(" === 2026-02-01 09:00:00 not a marker\n");
        TempHome home;
        home.write("Library/Logs/korvane-daily.log", log.toUtf8());
        ScheduleModel model;
        QVERIFY(finished(model.reload()));
        const QStringList runs = model.lastRuns();
        QCOMPARE(runs, (QStringList{"TOTAL 17 MB freed", "=== 2026-01-18 09:00:00",
                                    "TOTAL 18 MB freed", "=== 2026-01-19 09:00:00",
                                    "TOTAL 19 MB freed", "=== 2026-01-20 09:00:00",
                                    "snapshot saved to /Volumes/Storage", "TOTAL 20 MB freed"}));
    }

    void installAndRemoveThroughLaunchctl_data()
    {
        QTest::addColumn<bool>("launchctlFails");
        QTest::newRow("launchctl succeeds") << false;
        QTest::newRow("launchctl fails") << true;
    }
    void installAndRemoveThroughLaunchctl()
    {
        QFETCH(bool, launchctlFails);
        TempHome home;
        home.installScript("launchctl", kFakeLaunchctl);
        home.installSorvick("#!/bin/zsh\n"
                            "");
        if (launchctlFails)
            home.write("launchctl-fails", "");
        ScheduleModel model;
        QVERIFY(finished(model.install()));
        if (launchctlFails) {
            // Not loaded, so not installed either: the file is gone again.
            QCOMPARE(model.status(), QStringLiteral("Failed: launchctl could not load the "
                                                    "schedule (Bootstrap failed: 5: Input/output "
                                                    "error)"));
            QVERIFY(!model.isInstalled());
            QVERIFY(!QFile::exists(ScheduleModel::plistPath()));
        } else {
            QCOMPARE(model.status(), QStringLiteral("Turned on: runs daily at 09:00"));
            QVERIFY(model.isInstalled());
        }

        // Removing always ends with the file gone, loaded or not.
        QVERIFY(finished(model.remove()));
        QCOMPARE(model.status(), QStringLiteral("Schedule removed"));
        QVERIFY(!model.isInstalled());
        QVERIFY(!QFile::exists(ScheduleModel::plistPath()));
        QVERIFY(readText(home.file("launchctl-calls"))
                    .endsWith("bootout gui/" + QString::number(::getuid()) + " " +
                              ScheduleModel::plistPath() + "\n"));
    }

    void withoutLaunchdNothingIsScheduled()
    {
        TempHome home;
        home.installSorvick("#!/bin/zsh\n"
                            "");
        ScheduleModel model;
        QVERIFY(finished(model.install()));
        QVERIFY2(model.status().startsWith("Scheduling is not available on this system"),
                 qPrintable(model.status()));
        QVERIFY(!model.isInstalled());
        QVERIFY(!QFile::exists(ScheduleModel::plistPath()));
        QVERIFY(finished(model.remove()));
        QVERIFY(model.status().startsWith("Scheduling is not available on this system"));
    }

    void untrustedScriptIsNotScheduled()
    {
        TempHome home;
        home.installScript("launchctl", kFakeLaunchctl);
        ScheduleModel model;
        QVERIFY(finished(model.install()));
        QVERIFY2(model.status().startsWith("Failed: The helper script was not found"),
                 qPrintable(model.status()));
        QVERIFY(!model.isInstalled());
        QVERIFY(!QFile::exists(home.file("launchctl-calls")));
    }

    // Paths go into the command as single shell words, so a home folder with a space, a
    // quote or a "$" still runs the right script and logs to the right file.
    void awkwardPathsStayOneWord_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("space") << "Ana Smith";
        QTest::newRow("quote") << "it's mine";
        QTest::newRow("dollar and backtick") << "$(touch pwned) `touch pwned` $HOME";
    }
    void awkwardPathsStayOneWord()
    {
        QFETCH(QString, folder);
        TempHome outer;
        const QString homePath = outer.mkdir(folder);
        qputenv("HOME", QFile::encodeName(homePath));
        const QString script = homePath + "/Documents/GitHub/sorvick/sorvick";
        QDir().mkpath(QFileInfo(script).absolutePath());
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/zsh\nprint -r -- \"ran $*\"\nprint TOTAL 1 MB\n");
        file.close();
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        ScheduleModel model;
        model.setSnapshotToStorage(true);
        QCOMPARE(sorvickScriptURL().toLocalFile(), script);
        QVERIFY(model.dailyCommand().contains(shellQuoted(script)));
        QVERIFY(finished(model.runNow()));
        QCOMPARE(model.status(), QStringLiteral("Ran just now"));
        const QString log = readText(ScheduleModel::logPath());
        QVERIFY2(log.contains("ran clean --apply --keep-envs\nTOTAL 1 MB\nran backup --apply\n"),
                 qPrintable(log));
        QCOMPARE(model.lastRuns().size(), 3);
        QVERIFY(model.lastRuns().first().startsWith("=== "));
        QVERIFY(!QFile::exists(homePath + "/pwned"));
        QVERIFY(!QFile::exists(QDir::current().filePath("pwned")));
    }

    // The log's folder a link: the run does not start, nothing is written where the link
    // leads, and the status says why.
    void aLogFolderThatIsALinkGetsNothing()
    {
        TempHome home;
        home.installSorvick("#!/bin/zsh\nprint -r -- \"ran $*\" >> \"$HOME/ran\"\n");
        const QString theirs = home.write("theirs/korvane-daily.log", "the user's own\n");
        home.mkdir("Library");
        QVERIFY(QFile::link(QFileInfo(theirs).path(), home.file("Library/Logs")));
        ScheduleModel model;
        QVERIFY(finished(model.runNow()));
        QCOMPARE(model.status(), QStringLiteral("Not run: its log can't be written: "
                                                "“~/Library/Logs” is a link to “~/theirs”, not a "
                                                "real folder."));
        QCOMPARE(readText(theirs), QStringLiteral("the user's own\n"));
        QVERIFY(!QFile::exists(home.file("ran")));
        QVERIFY(!model.isRunning());
    }

    void failedCleanSkipsTheSnapshot()
    {
        TempHome home;
        home.installSorvick("#!/bin/zsh\n"
                            "print -r -- \"ran $*\"\n[[ $1 == clean ]] && exit 1\nexit 0\n");
        ScheduleModel model;
        model.setSnapshotToStorage(true);
        QVERIFY(finished(model.runNow()));
        QCOMPARE(model.status(), QStringLiteral("Run failed (1)"));
        const QString log = readText(ScheduleModel::logPath());
        QVERIFY(log.contains("ran clean --apply --keep-envs"));
        QVERIFY(!log.contains("ran backup"));
        QVERIFY(!model.isRunning());
    }

    void secondRunNowIsRefusedWhileOneRuns()
    {
        TempHome home;
        // The script holds until the test opens the gate, so the first run is surely going.
        QCOMPARE(runShellBlocking("mkfifo " + shellQuoted(home.file("gate"))).status, 0);
        home.installSorvick("#!/bin/zsh\n"
                            "print started >> \"$HOME/runs\"\nread line < \"$HOME/gate\"\n");
        ScheduleModel model;
        QFuture<void> first = model.runNow();
        QVERIFY(model.isRunning());
        QCOMPARE(model.status(), QStringLiteral("Running…"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.file("runs")), 20000);

        QFuture<void> second = model.runNow();
        QVERIFY(second.isFinished());
        QCOMPARE(model.status(), QStringLiteral("Running…"));

        QFile gate(home.file("gate"));
        QVERIFY(gate.open(QIODevice::WriteOnly));
        gate.write("go\n");
        gate.close();
        QVERIFY(finished(first));
        QCOMPARE(model.status(), QStringLiteral("Ran just now"));
        QVERIFY(!model.isRunning());
        QCOMPARE(readText(home.file("runs")), QStringLiteral("started\n"));
    }
};

QTEST_GUILESS_MAIN(TestScheduleModel)
#include "tst_ScheduleModel.moc"
