#include "AdminCommand.h"
#include "BackupEnd.h"
#include "BackupLaunch.h"
#include "BackupProgress.h"
#include "DeviceModel.h"
#include "DeviceNames.h"
#include "FakeDevices.h"
#include "FakePhones.h"
#include "ProcessState.h"
#include "Shell.h"
#include "SleepBlocker.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "SystemWords.h"
#include "UsbReset.h"
#include "Volumes.h"

#include "SettingsStore.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

using Device = DeviceModel::Device;

namespace {

// How the app hands a tool a folder it checked and holds open: by its own descriptor.
bool isHeldFolder(const QString &argument)
{
    static const QRegularExpression held(QStringLiteral("^/proc/(\\d+)/fd/\\d+$"));
    const QRegularExpressionMatch match = held.match(argument);
    return match.hasMatch() && match.captured(1).toLongLong() == QCoreApplication::applicationPid();
}

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

template<typename T> bool waitFor(const QFuture<T> &future, int ms = 60000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, ms);
}

// Another process of this user whose command line looks like a run of one of the phone
// tools, which a stop by name would end too; it leads a process group of its own.
void startLookAlike(QProcess &process, const QString &commandLine)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-c"), QStringLiteral("exec -a '%1' sleep 300").arg(commandLine)});
}

// Quick pauses and ticks, so retries and stalls take a moment rather than a minute.
DeviceModel::BackupTimings quickTimings()
{
    DeviceModel::BackupTimings t;
    t.tickMs = 50;
    t.stallSeconds = 0.6;
    t.retryPauseMs = 50;
    t.reconnectPauseMs = 50;
    return t;
}

// A phone, the archive drive and the stand-in tools in a throwaway home.
class Bench
{
public:
    Bench() : fakes(home)
    {
        drive = home.mkdir(QStringLiteral("Storage"));
        SettingsStore::setValue(QStringLiteral("vxArchiveDrive"), drive);
        const QString mounted = drive;
        setMountTestForTesting([mounted](const QString &p) { return p == mounted; });
        model = std::make_unique<DeviceModel>();
        model->setToolFolders({fakes.folder()});
        model->setBackupTimings(quickTimings());
    }
    ~Bench() { setMountTestForTesting({}); }

    // The script launch n of the stand-in backup tool plays.
    void script(int launch, const QStringList &lines) const
    {
        home.write(QStringLiteral("fakedevice/backup/%1").arg(launch),
                   lines.join(u'\n').toUtf8() + '\n');
    }
    [[nodiscard]] QList<QStringList> backupCalls() const
    {
        QList<QStringList> out;
        for (const QStringList &call : fakes.calls()) {
            if (call.constFirst() == QStringLiteral("idevicebackup2"))
                out.append(call.mid(1));
        }
        return out;
    }

    TempHome home;
    FakeDevices fakes;
    QString drive;
    std::unique_ptr<DeviceModel> model;
    Device anna = FakePhones::anna();
};

} // namespace

class TestBackupRun : public QObject
{
    Q_OBJECT

private slots:
    // --- Pure pieces

    void parsePercent_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("percent"); // -1: none

        QTest::newRow("progress bar") << "[====      ] 41% (1.1 GB/2.7 GB)" << 41.0;
        QTest::newRow("last one wins") << "12.5% (3/40) 13%" << 13.0;
        QTest::newRow("fraction") << "[=] 12.5% Finished" << 12.5;
        QTest::newRow("out of range") << "150%" << -1.0;
        QTest::newRow("out of range after a good one") << "40% then 150%" << 40.0;
        QTest::newRow("no percent sign") << "Receiving files" << -1.0;
        QTest::newRow("bare percent sign") << "100 %" << -1.0;
        QTest::newRow("full stop alone") << ".%" << -1.0;
        QTest::newRow("two full stops") << "1.2.3%" << -1.0;
        QTest::newRow("50% Finished") << "[=====     ] 50% Finished" << 50.0;
        QTest::newRow("zero") << "0%" << 0.0;
        QTest::newRow("hundred") << "100%" << 100.0;
        QTest::newRow("other script's digits do not parse") << "٤٢%" << -1.0;
    }

    void parsePercent()
    {
        QFETCH(QString, line);
        QFETCH(double, percent);
        const std::optional<double> found = BackupProgress::parsePercent(line);
        QCOMPARE(found.value_or(-1.0), percent);
    }

    void durationText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");

        QTest::newRow("59.9") << 59.9 << "59s";
        QTest::newRow("60") << 60.0 << "1m 0s";
        QTest::newRow("247") << 247.0 << "4m 7s";
        QTest::newRow("3599") << 3599.0 << "59m 59s";
        QTest::newRow("3600") << 3600.0 << "1h 0m";
        QTest::newRow("an hour and five minutes") << 3900.0 << "1h 5m";
        QTest::newRow("negative") << -3.0 << "0s";
        QTest::newRow("zero") << 0.0 << "0s";
    }

    void durationText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(BackupProgress::durationText(seconds), text);
    }

    // The estimate from the last known rate, counted down between the tool's lines, while no
    // longer quiet than the last step took; then it waits for the phone, never a falling figure.
    void remainingText_data()
    {
        QTest::addColumn<bool>("hasBase");
        QTest::addColumn<double>("baseFraction");
        QTest::addColumn<double>("baseAt");
        QTest::addColumn<double>("lastFraction");
        QTest::addColumn<double>("lastAt");
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("previousAt"); // -1: none
        QTest::addColumn<QString>("text");
        const QString estimating = QString::fromUtf16(BackupProgress::kEstimating);
        const QString waiting = QString::fromUtf16(BackupProgress::kWaiting);
        QTest::newRow("from the launch, as the line arrives")
            << true << 0.0 << 0.0 << 0.5 << 600.0 << 600.0 << -1.0 << "about 10m 0s left";
        QTest::newRow("a quarter in ten minutes")
            << true << 0.0 << 0.0 << 0.25 << 600.0 << 600.0 << -1.0 << "about 30m 0s left";
        QTest::newRow("counted down between lines")
            << true << 0.0 << 0.0 << 0.5 << 600.0 << 650.0 << -1.0 << "about 9m 10s left";
        QTest::newRow("quiet longer than the step from the launch: waiting")
            << true << 0.0 << 0.0 << 0.5 << 600.0 << 1300.0 << -1.0 << waiting;
        QTest::newRow("quiet within the last step: counted down")
            << true << 0.0 << 0.0 << 0.5 << 600.0 << 609.0 << 590.0 << "about 9m 51s left";
        QTest::newRow("quiet longer than the last step: waiting")
            << true << 0.0 << 0.0 << 0.5 << 600.0 << 611.0 << 590.0 << waiting;
        QTest::newRow("near the end, 9 s without progress after a 5 s step")
            << true << 0.0 << 0.0 << 0.85 << 85.0 << 94.0 << 80.0 << waiting;
        QTest::newRow("two rises a moment apart: a second's quiet still counts down")
            << true << 0.0 << 0.0 << 0.5 << 600.0 << 600.9 << 599.99 << "about 9m 59s left";
        QTest::newRow("the count has run out within the step: no figure")
            << true << 0.0 << 0.0 << 0.99 << 99.0 << 100.5 << 50.0 << estimating;
        QTest::newRow("a resumed run, rate from its first percentage")
            << true << 0.29 << 100.0 << 0.39 << 200.0 << 200.0 << -1.0 << "about 10m 10s left";
        QTest::newRow("a resumed run, one percentage so far")
            << true << 0.29 << 100.0 << 0.29 << 100.0 << 100.5 << -1.0 << estimating;
        QTest::newRow("no base") << false << 0.0 << 0.0 << 0.5 << 600.0 << 600.0 << -1.0
                                 << estimating;
        QTest::newRow("2 % is too little to tell")
            << true << 0.0 << 0.0 << 0.02 << 10.0 << 10.0 << -1.0 << estimating;
    }

    void remainingText()
    {
        QFETCH(bool, hasBase);
        QFETCH(double, baseFraction);
        QFETCH(double, baseAt);
        QFETCH(double, lastFraction);
        QFETCH(double, lastAt);
        QFETCH(double, now);
        QFETCH(double, previousAt);
        QFETCH(QString, text);
        const auto base = hasBase
                              ? std::optional(BackupProgress::ProgressPoint{baseFraction, baseAt})
                              : std::nullopt;
        QCOMPARE(BackupProgress::remainingText(base, {lastFraction, lastAt}, now,
                                               previousAt < 0 ? std::nullopt
                                                              : std::optional(previousAt)),
                 text);
    }

    void wholePercent()
    {
        for (int p = 0; p <= 100; ++p)
            QCOMPARE(BackupProgress::wholePercent(p / 100.0), p);
        QCOMPARE(BackupProgress::wholePercent(0.4251), 42);
    }

    void retryFragments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("retry");

        QTest::newRow("error -256") << "error: could not back up (-256)" << true;
        QTest::newRow("could not receive, any case")
            << "ERROR: Could Not Receive from device" << true;
        QTest::newRow("mux error") << "mux error: device disconnected" << true;
        QTest::newRow("timeout") << "operation timeout" << true;
        QTest::newRow("lost connection") << "lost connection to device" << true;
        QTest::newRow("error code -4") << "error code -4." << true;
        QTest::newRow("device is busy") << "device is busy, try later" << true;
        QTest::newRow("protocol version") << "protocol version mismatch" << true;
        QTest::newRow("version exchange") << "error during version exchange" << true;
        QTest::newRow("a version-4 UUID is no error code")
            << "backup 1b4e28ba-2fa1-41d2-a0f3-4b6c7d8e9f00 done, error 3" << false;
        QTest::newRow("-4 inside a longer number") << "code -42 at offset -4096" << false;
        QTest::newRow("usbmuxd is no mux error") << "connected through usbmuxd; disk full" << false;
        QTest::newRow("sha-256 is no error -256") << "checksum sha-256 mismatch" << false;
        QTest::newRow("nothing") << "backup failed: disk full" << false;
    }

    void retryFragments()
    {
        QFETCH(QString, text);
        QFETCH(bool, retry);
        QCOMPARE(BackupEnd::isRetryable(text.toLower()), retry);
    }

    void endAnalysis_data()
    {
        using O = BackupEnd::Outcome;
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lastLines");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<double>("fraction"); // -1: none
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("text"); // the failure or pause text; empty otherwise

        const QStringList dropped = {"Receiving files", "ERROR: Could not receive from device"};
        QTest::newRow("0 succeeded") << 0 << dropped << 0 << 0.5 << int(O::Succeeded) << "";
        QTest::newRow("15 paused") << 15 << dropped << 0 << 0.5 << int(O::Paused)
                                   << "Backup paused after 2m 5s. Press Resume to continue where "
                                      "it stopped.";
        QTest::newRow("-15 paused") << -15 << QStringList{} << 2 << -1.0 << int(O::Paused)
                                    << "Backup paused after 2m 5s. Press Resume to continue "
                                       "where it stopped.";
        QTest::newRow("dropped, first attempt: retry")
            << 1 << dropped << 0 << 0.3 << int(O::Retry) << "";
        QTest::newRow("dropped, second attempt: retry")
            << 1 << dropped << 1 << 0.3 << int(O::Retry) << "";
        QTest::newRow("dropped, third attempt: give up")
            << 1 << QStringList{"[==] 42% (1 GB/2 GB)", "error -256"} << 2 << 0.4251
            << int(O::Failed)
            << "The phone kept dropping the connection (error -256). Unlock it, turn off "
               "Auto-Lock, then press Resume. Your 42% so far is kept.";
        QTest::newRow("nothing moved")
            << 1 << QStringList{"Received 0 files from device.", "ERROR -256"} << 2 << -1.0
            << int(O::Failed)
            << "The backup couldn't start. The phone dropped the connection before any data "
               "moved (error -256). See the steps below.";
        QTest::newRow("backup aborted") << 1 << QStringList{"Backup Aborted.", "could not receive"}
                                        << 2 << 0.1 << int(O::Failed)
                                        << "The backup couldn't start. The phone dropped the "
                                           "connection before any data moved (error -256). See "
                                           "the steps below.";
        // The steps below are about the connection: named only when the run told of a drop.
        QTest::newRow("no fragment: no retry")
            << 1 << QStringList{"ERROR: Backup failed: disk full"} << 0 << 0.6 << int(O::Failed)
            << "Backup stopped after 2m 5s. Press Resume to continue, or try the backup again.";
        QTest::newRow("launch failed") << -1 << QStringList{} << 0 << -1.0 << int(O::Failed)
                                       << "Backup stopped after 2m 5s. Press Resume to continue, "
                                          "or try the backup again.";
        QStringList early = {"error -256"};
        for (int i = 0; i < 25; ++i)
            early << QStringLiteral("Receiving file %1").arg(i);
        QTest::newRow("fragment before the last 25 lines")
            << 1 << early << 0 << 0.6 << int(O::Failed)
            << "Backup stopped after 2m 5s. Press Resume to continue, or try the backup again.";
        QStringList midway = {"error -256"};
        for (int i = 0; i < 10; ++i)
            midway << QStringLiteral("Receiving file %1").arg(i);
        QTest::newRow("retry on the last 25, texts on the last 10")
            << 1 << midway << 2 << 0.6 << int(O::Failed)
            << "Backup stopped after 2m 5s. See the steps below, or press Resume to continue.";
    }

    // Resume is named only where the run left something to resume from, as the Resume button
    // is shown only then.
    void endTextsNameResumeOnlyWhenOffered_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lastLines");
        QTest::addColumn<bool>("resumable");
        QTest::addColumn<QString>("text");
        const QStringList dropped = {"[==] 42% (1 GB/2 GB)", "error -256"};
        const QStringList other = {"ERROR: Backup failed: disk full"};
        QTest::newRow("dropped, something saved")
            << 1 << dropped << true
            << "The phone kept dropping the connection (error -256). Unlock it, turn off "
               "Auto-Lock, then press Resume. Your 42% so far is kept.";
        QTest::newRow("dropped, nothing saved")
            << 1 << dropped << false
            << "The phone kept dropping the connection (error -256). Unlock it, turn off "
               "Auto-Lock, then try the backup again.";
        QTest::newRow("other failure, something saved")
            << 1 << other << true
            << "Backup stopped after 2m 5s. Press Resume to continue, or try the backup again.";
        QTest::newRow("other failure, nothing saved")
            << 1 << other << false << "Backup stopped after 2m 5s. Try the backup again.";
        QTest::newRow("a drop in the last lines, not in the last ten, nothing saved")
            << 1 << QStringList{"error -256", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}
            << false
            << "Backup stopped after 2m 5s. See the steps below, then try the backup "
               "again.";
        QTest::newRow("stopped, nothing saved")
            << 15 << QStringList{} << false
            << "Backup stopped after 2m 5s before anything was saved, so there is nothing to "
               "resume. Back up again to start over.";
    }

    void endTextsNameResumeOnlyWhenOffered()
    {
        QFETCH(int, status);
        QFETCH(QStringList, lastLines);
        QFETCH(bool, resumable);
        QFETCH(QString, text);
        const QString elapsed = QStringLiteral("2m 5s");
        const QString shown = status == 15
                                  ? BackupEnd::stoppedText(elapsed)
                                  : BackupEnd::failureText(lastLines, 0.4251, elapsed, resumable);
        QCOMPARE(shown, text);
        QCOMPARE(shown.contains(QStringLiteral("Resume")), resumable);
    }

    void endAnalysis()
    {
        QFETCH(int, status);
        QFETCH(QStringList, lastLines);
        QFETCH(int, attempt);
        QFETCH(double, fraction);
        QFETCH(int, outcome);
        QFETCH(QString, text);
        const BackupEnd::Outcome found = BackupEnd::outcome(status, lastLines, attempt);
        QCOMPARE(int(found), outcome);
        const QString elapsed = QStringLiteral("2m 5s");
        const std::optional<double> f = fraction < 0 ? std::nullopt : std::optional(fraction);
        if (found == BackupEnd::Outcome::Paused)
            QCOMPARE(BackupEnd::pausedText(elapsed), text);
        if (found == BackupEnd::Outcome::Failed)
            QCOMPARE(BackupEnd::failureText(lastLines, f, elapsed), text);
    }

    void launchPieces()
    {
        QCOMPARE(
            BackupEnd::retryText(1),
            QStringLiteral("Connection dropped, retrying (attempt 2 of 3). Unlock the phone."));
        QCOMPARE(
            BackupEnd::retryText(2),
            QStringLiteral("Connection dropped, retrying (attempt 3 of 3). Unlock the phone."));
        QCOMPARE(
            BackupLaunch::backupFolder(QStringLiteral("/media/u/Storage"),
                                       QStringLiteral("Anna's iPhone (2)"),
                                       QStringLiteral("2024-03-07_0905")),
            QStringLiteral("/media/u/Storage/DeviceArchives/Anna-s-iPhone-2--2024-03-07_0905"));
        QCOMPARE(BackupLaunch::crashLogFolder(QStringLiteral("/S"), QStringLiteral("Anna's iPhone"),
                                              QStringLiteral("2024-03-07_0905")),
                 QStringLiteral("/S/DeviceArchives/Anna-s-iPhone-crashlogs-2024-03-07_0905"));
        QCOMPARE(BackupLaunch::backupArguments(QStringLiteral("U"), QStringLiteral("/d"), true),
                 (QStringList{"-u", "U", "backup", "--full", "/d"}));
        QCOMPARE(BackupLaunch::backupArguments(QStringLiteral("U"), QStringLiteral("/d"), false),
                 (QStringList{"-u", "U", "backup", "/d"}));

        using SleepBlocker::Kind;
        const QStringList args = {QStringLiteral("-u"), QStringLiteral("U")};
        QCOMPARE(SleepBlocker::wrapped(Kind::Caffeinate, QStringLiteral("/bin/tool"), args),
                 (SleepBlocker::Launch{"/usr/bin/caffeinate", {"-i", "/bin/tool", "-u", "U"}}));
        const SleepBlocker::Launch inhibited =
            SleepBlocker::wrapped(Kind::SystemdInhibit, QStringLiteral("/bin/tool"), args);
        QCOMPARE(inhibited.program, QStringLiteral("/usr/bin/systemd-inhibit"));
        QCOMPARE(inhibited.arguments.constFirst(), QStringLiteral("--what=sleep"));
        QCOMPARE(inhibited.arguments.mid(inhibited.arguments.size() - 3),
                 (QStringList{"/bin/tool", "-u", "U"}));
        QCOMPARE(SleepBlocker::wrapped(Kind::None, QStringLiteral("/bin/tool"), args),
                 (SleepBlocker::Launch{"/bin/tool", args}));
    }

    // --- Lines applied to the model

    void linesApplied()
    {
        TempHome home;
        DeviceModel model;
        model.setBackupStart(QDateTime::currentDateTimeUtc().addSecs(-600));

        // A line of blanks changes nothing.
        model.handleBackupLine(QStringLiteral("    "));
        QCOMPARE(model.lineCounter(), 0);
        QVERIFY(!model.lastOutputAt());

        model.handleBackupLine(QStringLiteral("Receiving files"));
        QCOMPARE(model.backupDetail(), QStringLiteral("Receiving files"));
        model.handleBackupLine(QStringLiteral("Library/SMS/sms.db"));
        QCOMPARE(model.backupDetail(), QStringLiteral("Receiving files"));
        for (int i = 3; i <= 6; ++i)
            model.handleBackupLine(QStringLiteral("file %1").arg(i));
        QCOMPARE(model.backupDetail(), QStringLiteral("file 6")); // the sixth line

        model.handleBackupLine(QStringLiteral("  [=====     ] 50% Finished  "));
        QCOMPARE(model.backupPercent(), 0.5);
        QCOMPARE(model.backupDetail(), QStringLiteral("[=====     ] 50% Finished"));
        QCOMPARE(model.etaText(), QStringLiteral("about 10m 0s left"));
        // A per-file bar at a lower figure does not move the progress back.
        model.handleBackupLine(QStringLiteral("[==        ] 12% (3 MB/25 MB)"));
        QCOMPARE(model.backupPercent(), 0.5);
        model.handleBackupLine(QStringLiteral("[======    ] 58% Finished"));
        QCOMPARE(model.backupPercentShown(), 58);
        model.setBackupPercent(std::nullopt);
        model.handleBackupLine(QStringLiteral("[===       ] 29% Finished"));
        QCOMPARE(model.backupPercentShown(), 29);

        // The log stops at 400 lines; later lines still move the progress.
        model.setLog({});
        QStringList many;
        for (int i = 1; i <= 401; ++i)
            many << QStringLiteral("line %1").arg(i);
        model.handleBackupLines(many);
        QCOMPARE(model.log().size(), 400);
        QCOMPARE(model.log().constLast(), QStringLiteral("line 400"));
        model.handleBackupLine(QStringLiteral("[========= ] 90% Finished"));
        QCOMPARE(model.backupPercentShown(), 90);
        QCOMPARE(model.log().size(), 400);
    }

    void tickerKeepsTimeAndStall()
    {
        TempHome home;
        DeviceModel model;
        model.setBackupTimings(quickTimings());
        model.setBackupStart(QDateTime::currentDateTimeUtc().addSecs(-247));
        model.setLastOutputAt(QDateTime::currentDateTimeUtc());
        model.tickBackup();
        QCOMPARE(model.elapsedText(), QStringLiteral("4m 7s"));
        QVERIFY(!model.stalled());
        model.setLastOutputAt(QDateTime::currentDateTimeUtc().addSecs(-41));
        model.tickBackup();
        QVERIFY(model.stalled());
        model.handleBackupLine(QStringLiteral("Receiving files"));
        QVERIFY(!model.stalled());
    }

    // --- Whole runs through the stand-in backup tool

    void fullRun()
    {
        Bench b;
        b.script(1, {"Backup will be unencrypted.", "Starting full backup...",
                     "[=         ] 10% (0.3 GB/2.7 GB)", "Receiving files",
                     "[====      ] 41% (1.1 GB/2.7 GB)", "@sleep 0.3",
                     "[==========] 100% (2.7 GB/2.7 GB)", "@manifest HomeDomain:3",
                     "@manifest CameraRollDomain:5", "Received 8 files from device.",
                     "Backup Successful.", "@exit 0"});
        DeviceModel &m = *b.model;
        m.setTroubleshoot(true);
        QList<int> shown;
        connect(&m, &DeviceModel::backupPercentChanged, &m,
                [&] { shown << m.backupPercentShown(); });
        const QString stamp = DeviceNames::archiveStamp();
        const QFuture<void> done = m.startBackup(b.anna);
        QTRY_VERIFY(m.isBackingUp());
        QVERIFY(m.isWorking());
        QCOMPARE(m.status(),
                 QStringLiteral("Backing up Anna's iPhone. Keep the phone unlocked and awake."));
        QVERIFY(waitFor(done));

        const QList<QStringList> calls = b.backupCalls();
        QCOMPARE(calls.size(), 1);
        // The tool is handed the folder that was checked, by the app's open descriptor.
        QVERIFY2(isHeldFolder(calls.constFirst().constLast()),
                 qPrintable(calls.constFirst().constLast()));
        QCOMPARE(calls.constFirst().mid(0, 4),
                 (QStringList{"-u", FakeDevices::kAnna, "backup", "--full"}));
        const QString folder = QFileInfo(m.backupPath().value_or(QString())).path();
        const QString dest = b.drive + QStringLiteral("/DeviceArchives/Anna-s-iPhone-");
        QVERIFY2(folder.startsWith(dest), qPrintable(folder));
        // The stamp of the start minute (or the next one, when the minute turned meanwhile).
        QVERIFY(folder.mid(dest.size()) >= stamp);
        // What the tool wrote through the descriptor is in that folder.
        QVERIFY(QFile::exists(folder + u'/' + FakeDevices::kAnna + QStringLiteral("/Manifest.db")));

        QCOMPARE(m.backupPercent(), 1.0);
        // As printed, never going back.
        QVERIFY(shown.contains(41));
        QCOMPARE(shown.constLast(), 100);
        QVERIFY(std::is_sorted(shown.cbegin(), shown.cend()));
        QCOMPARE(m.backupPath(), folder + u'/' + FakeDevices::kAnna);
        QVERIFY(!m.lastDest());
        QCOMPARE(m.lastDevice()->udid, FakeDevices::kAnna);
        QVERIFY(!m.isBackingUp());
        QVERIFY(!m.isWorking());
        QVERIFY(!m.troubleshoot());
        QVERIFY(!m.backupProcess());
        QVERIFY(!m.elapsedText().isEmpty());
        QVERIFY2(m.status().startsWith(QStringLiteral("Backup complete in ")),
                 qPrintable(m.status()));
        QVERIFY(m.status().endsWith(QStringLiteral(" · saved to ") + folder +
                                    QStringLiteral(" · 2 data domains.")));
        QCOMPARE(m.domains().size(), 2);
        QCOMPARE(m.domains().constFirst(), (DeviceModelDomainSummary{"CameraRollDomain", 5, 0}));
        QVERIFY(m.report().contains(QStringLiteral("- CameraRollDomain: 5 files\n")));
        QVERIFY(m.report().contains(QStringLiteral("Location: ") + folder));
        QCOMPARE(m.log().constFirst(), QStringLiteral("Backup will be unencrypted."));
        QCOMPARE(m.log().constLast(), QStringLiteral("Backup Successful."));
        QVERIFY(!QFileInfo::exists(b.home.file(QStringLiteral("pwned"))));
    }

    void stallIsFlaggedAndCleared()
    {
        Bench b;
        b.script(1, {"Receiving files", "@sleep 2", "Received 1 files from device.", "@exit 0"});
        DeviceModel &m = *b.model;
        const QFuture<void> done = m.startBackup(b.anna);
        QTRY_VERIFY_WITH_TIMEOUT(m.stalled(), kTryLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m.stalled(), kTryLimitMs);
        QVERIFY(waitFor(done));
        QVERIFY(!m.stalled());
    }

    void retriesTwiceThenGivesUp()
    {
        Bench b;
        b.script(1, {"[====      ] 42% (1.1 GB/2.7 GB)", "@status",
                     "ERROR: Could not receive from device: MobileBackup2 error -256", "@exit 1"});
        DeviceModel &m = *b.model;
        QStringList statuses;
        connect(&m, &DeviceModel::statusChanged, &m, [&] { statuses << m.status(); });
        QVERIFY(waitFor(m.startBackup(b.anna)));
        const QList<QStringList> calls = b.backupCalls();
        QCOMPARE(calls.size(), 3);
        QVERIFY(calls.at(0).contains(QStringLiteral("--full")));
        QVERIFY(!calls.at(1).contains(QStringLiteral("--full")));
        QVERIFY(!calls.at(2).contains(QStringLiteral("--full")));
        // Every launch writes into the same folder.
        QCOMPARE(calls.at(1).constLast(), calls.at(0).constLast());
        QVERIFY(statuses.contains(
            QStringLiteral("Connection dropped, retrying (attempt 2 of 3). Unlock the phone.")));
        QVERIFY(statuses.contains(
            QStringLiteral("Connection dropped, retrying (attempt 3 of 3). Unlock the phone.")));
        QCOMPARE(m.status(), QStringLiteral("The phone kept dropping the connection (error -256). "
                                            "Unlock it, turn off Auto-Lock, then press Resume. "
                                            "Your 42% so far is kept."));
        QVERIFY(m.troubleshoot());
        QVERIFY(!m.isWorking());
        QVERIFY(!m.isBackingUp());
        QVERIFY(m.lastDest());
        // The pairing check ran before each relaunch.
        int validations = 0;
        for (const QStringList &call : b.fakes.calls())
            validations += call.constLast() == QStringLiteral("validate");
        QCOMPARE(validations, 2);
    }

    void errorAfterFourHundredLinesIsStillSeen()
    {
        Bench b;
        b.script(1, {"@flood 450", "ERROR: Could not receive from device", "@exit 1"});
        b.script(2, {"Backup Successful.", "@exit 0"});
        DeviceModel &m = *b.model;
        QVERIFY(waitFor(m.startBackup(b.anna)));
        // The error came after the log was full; the run still saw it and retried.
        QCOMPARE(b.backupCalls().size(), 2);
        QVERIFY(m.status().startsWith(QStringLiteral("Backup complete in ")));
        QVERIFY(!m.troubleshoot());
    }

    void unrelatedFailureIsNotRetried()
    {
        Bench b;
        b.script(1, {"Backup 1b4e28ba-2fa1-41d2-a0f3-4b6c7d8e9f00 via usbmuxd",
                     "ERROR: Not enough free space on the destination", "@exit 1"});
        DeviceModel &m = *b.model;
        QVERIFY(waitFor(m.startBackup(b.anna)));
        QCOMPARE(b.backupCalls().size(), 1);
        QVERIFY2(m.status().startsWith(QStringLiteral("Backup stopped after ")),
                 qPrintable(m.status()));
        QVERIFY(m.troubleshoot());
    }

    void pausedRunResumes()
    {
        Bench b;
        b.script(1, {"[===       ] 30% Finished", "@status", "@selfterm"});
        b.script(2, {"[==========] 100% Finished", "@exit 0"});
        DeviceModel &m = *b.model;
        QVERIFY(!m.canResume());
        QVERIFY(waitFor(m.startBackup(b.anna)));
        QVERIFY2(m.status().startsWith(QStringLiteral("Backup paused after ")),
                 qPrintable(m.status()));
        QVERIFY(!m.troubleshoot());
        QVERIFY(m.lastDest());
        QVERIFY(m.canResume());

        QStringList statuses;
        connect(&m, &DeviceModel::statusChanged, &m, [&] { statuses << m.status(); });
        QVERIFY(waitFor(m.resumeBackup()));
        QCOMPARE(statuses.constFirst(),
                 QStringLiteral("Resuming backup of Anna's iPhone. Keep the phone unlocked."));
        const QList<QStringList> calls = b.backupCalls();
        QCOMPARE(calls.size(), 2);
        // Resumed in the same folder, handed over as the first run's was: by a descriptor held
        // on the folder checked again (its number is the new run's own).
        QCOMPARE(calls.at(1).mid(0, 3), (QStringList{"-u", FakeDevices::kAnna, "backup"}));
        QCOMPARE(calls.at(1).size(), 4);
        QVERIFY2(isHeldFolder(calls.at(1).constLast()), qPrintable(calls.at(1).constLast()));
        QVERIFY(m.status().startsWith(QStringLiteral("Backup complete in ")));
        QVERIFY(!m.canResume());
    }

    void resumeWithoutAnEarlierRunDoesNothing()
    {
        Bench b;
        DeviceModel &m = *b.model;
        QSignalSpy status(&m, &DeviceModel::statusChanged);
        QVERIFY(waitFor(m.resumeBackup()));
        QCOMPARE(status.count(), 0);
        QVERIFY(b.backupCalls().isEmpty());
        // Only a status file in the destination is enough to resume.
        m.setLastDest(b.home.mkdir(QStringLiteral("dest")));
        m.setLastDevice(b.anna);
        QVERIFY(waitFor(m.lookForResume()));
        QVERIFY(!m.canResume());
        b.home.write(QStringLiteral("dest/Status.plist"), "x");
        QVERIFY(waitFor(m.lookForResume()));
        QVERIFY(m.canResume());
    }

    // Resume during a run stops the running tool and goes on in the same folder; the resumed
    // tool starts only once the first is gone (one that ignores the stop is killed first),
    // so two tools never write into one backup.
    void resumeDuringARunIsNotOverwritten_data()
    {
        QTest::addColumn<bool>("ignoresStop");
        QTest::newRow("the tool stops when asked") << false;
        QTest::newRow("the tool ignores the stop") << true;
    }
    void resumeDuringARunIsNotOverwritten()
    {
        QFETCH(bool, ignoresStop);
        Bench b;
        b.script(1, ignoresStop ? QStringList{"@ignoreterm", "@pid", "Receiving files", "@wait"}
                                : QStringList{"@pid", "Receiving files", "@wait"});
        b.script(2, {"@earlier", "Receiving files", "@sleep 1", "Backup Successful.", "@exit 0"});
        DeviceModel &m = *b.model;
        DeviceModel::BackupTimings timings = quickTimings();
        timings.stopGraceMs = 300;
        m.setBackupTimings(timings);
        const QFuture<void> first = m.startBackup(b.anna);
        QTRY_COMPARE(m.backupDetail(), QStringLiteral("Receiving files"));
        QStringList statuses;
        connect(&m, &DeviceModel::statusChanged, &m, [&] { statuses << m.status(); });
        const QFuture<void> resumed = m.resumeBackup();
        // The first run ends (its child stopped) while the resumed one goes on.
        QVERIFY(waitFor(first));
        QVERIFY(waitFor(resumed));
        QCOMPARE(b.backupCalls().size(), 2);
        QVERIFY2(m.status().startsWith(QStringLiteral("Backup complete in ")),
                 qPrintable(m.status()));
        for (const QString &status : std::as_const(statuses))
            QVERIFY2(!status.startsWith(QStringLiteral("Backup paused")), qPrintable(status));
        QVERIFY(!m.isBackingUp());
        QVERIFY2(!m.log().contains(QStringLiteral("The earlier tool still runs")),
                 qPrintable(m.log().join(u'\n')));
    }

    void stopEndsOnlyItsOwnChild()
    {
        Bench b;
        b.script(1, {"@status", "Receiving files", "@wait"});
        // Another backup tool of this user, which a pattern kill would end too.
        QProcess other;
        startLookAlike(other, QStringLiteral("idevicebackup2 -u 0000 backup /tmp/other"));
        QVERIFY(other.waitForStarted());
        DeviceModel &m = *b.model;
        const QFuture<void> done = m.startBackup(b.anna);
        QTRY_COMPARE(m.backupDetail(), QStringLiteral("Receiving files"));
        QVERIFY(m.backupProcess());
        m.stopBackup();
        QTRY_COMPARE(m.backupDetail(),
                     QStringLiteral("Stopping: your progress so far is kept for Resume…"));
        QVERIFY(waitFor(done));
        QVERIFY2(m.status().startsWith(QStringLiteral("Backup paused after ")),
                 qPrintable(m.status()));
        QVERIFY(!m.isWorking());
        QCOMPARE(other.state(), QProcess::Running);
        other.kill();
        other.waitForFinished();
    }

    // Under the sleep blocker the backup tool is the blocker's child: a stop (or quitting, as
    // on a signal) that ends the blocker alone would leave the tool running with no parent
    // while the app offers Back up again. The whole group is ended, escalating to a kill for
    // a tool that ignores the terminate signal, and the run ends (Back up is offered again)
    // only once the tool is gone. Another backup tool of this user runs on.
    void stopEndsTheToolUnderTheSleepBlocker_data()
    {
        QTest::addColumn<bool>("quitting");
        QTest::newRow("Stop") << false;
        QTest::newRow("quitting, as on a signal") << true;
    }
    void stopEndsTheToolUnderTheSleepBlocker()
    {
        QFETCH(bool, quitting);
        Bench b;
        const QString blocker = b.home.installFakeTool(QStringLiteral("systemd-inhibit"));
        b.script(1,
                 {"Receiving files", "@status", "@ignoreterm", "@pid", "Received it all", "@wait"});
        QProcess other;
        startLookAlike(other, QStringLiteral("idevicebackup2 -u 0000 backup /tmp/other"));
        QVERIFY(other.waitForStarted());
        DeviceModel &m = *b.model;
        m.setSleepBlocker(SleepBlocker::Kind::SystemdInhibit, blocker);
        DeviceModel::BackupTimings timings = quickTimings();
        timings.stopGraceMs = 300;
        timings.stallSeconds = 600;
        m.setBackupTimings(timings);
        const QFuture<void> done = m.startBackup(b.anna);
        const QString pidFile = b.home.file(QStringLiteral("fakedevice/backup.pid"));
        QTRY_VERIFY_WITH_TIMEOUT(processIdIn(pidFile) > 0, kTryLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m.lineCounter(), 2, kTryLimitMs);
        const qint64 tool = processIdIn(pidFile);
        QVERIFY(m.backupProcess());
        const pid_t group = pid_t(m.backupProcess()->processId());
        QVERIFY(group > 0 && tool != group);
        const auto cleanup = qScopeGuard([&] {
            ::kill(-group, SIGKILL);
            ::kill(-pid_t(other.processId()), SIGKILL);
            other.waitForFinished();
        });
        std::optional<bool> toolRanWhenOffered;
        connect(&m, &DeviceModel::isBackingUpChanged, &m, [&] {
            if (!m.isBackingUp())
                toolRanWhenOffered = processRuns(tool);
        });

        m.stopBackup();
        if (quitting)
            QCOMPARE(stopAllChildren(300), 1);
        QVERIFY(waitFor(done));
        QCOMPARE(toolRanWhenOffered, std::optional<bool>(false));
        QVERIFY(!processRuns(tool));
        QVERIFY(!m.isWorking());
        QVERIFY2(m.status().startsWith(QStringLiteral("Backup paused after ")),
                 qPrintable(m.status()));
        if (!quitting)
            QVERIFY2(m.status().endsWith(QStringLiteral(
                         " The backup tool didn't stop when asked, so it was forced to quit.")),
                     qPrintable(m.status()));
        QCOMPARE(other.state(), QProcess::Running);
    }

    // A stopped run promises Resume only when it saved something to resume from: then the
    // Resume button is there too. A tool that had to be forced to quit is said so as well.
    void stopNamesResumeOnlyWhenOffered_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("ignoresStop");
        QTest::addColumn<QString>("stopping");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        const QString kept = QStringLiteral("Stopping: your progress so far is kept for Resume…");
        const QString paused = QStringLiteral("Press Resume to continue where it stopped.");
        const QString nothing = QStringLiteral(
            "before anything was saved, so there is nothing to resume. Back up again to start "
            "over.");
        const QString forced =
            QStringLiteral(" The backup tool didn't stop when asked, so it was forced to quit.");
        QTest::newRow("saved") << true << false << kept << "Backup paused after " << paused;
        QTest::newRow("nothing saved") << false << false << "Stopping…"
                                       << "Backup stopped after " << nothing;
        QTest::newRow("saved, forced to quit")
            << true << true << kept << "Backup paused after " << paused + forced;
        QTest::newRow("nothing saved, forced to quit")
            << false << true << "Stopping…"
            << "Backup stopped after " << nothing + forced;
    }

    void stopNamesResumeOnlyWhenOffered()
    {
        QFETCH(bool, saved);
        QFETCH(bool, ignoresStop);
        QFETCH(QString, stopping);
        QFETCH(QString, start);
        QFETCH(QString, end);
        Bench b;
        QStringList script = {"Receiving files"};
        if (saved)
            script << "@status";
        if (ignoresStop)
            script << "@ignoreterm";
        script << "Received it all"
               << "@wait";
        b.script(1, script);
        DeviceModel &m = *b.model;
        DeviceModel::BackupTimings timings = quickTimings();
        // A tool that ignores the stop is forced at once; one that heeds it has far longer than
        // a loaded machine takes to end it, so only the first is ever said to be forced.
        timings.stopGraceMs = ignoresStop ? 300 : 60000;
        timings.stallSeconds = 600;
        m.setBackupTimings(timings);
        const QFuture<void> done = m.startBackup(b.anna);
        QTRY_COMPARE_WITH_TIMEOUT(m.lineCounter(), 2, kTryLimitMs);
        QStringList details;
        connect(&m, &DeviceModel::backupDetailChanged, &m, [&] { details << m.backupDetail(); });
        m.stopBackup();
        QTRY_COMPARE(m.backupDetail(), stopping);
        QVERIFY(waitFor(done));
        QVERIFY2(m.status().startsWith(start) && m.status().endsWith(end), qPrintable(m.status()));
        QCOMPARE(m.canResume(), saved);
        for (const QString &detail : std::as_const(details))
            QCOMPARE(detail.contains(QStringLiteral("Resume")), saved);
    }

    void newlyConnectedDeviceIsBackedUpByItself()
    {
        Bench b;
        const QString archives = b.home.mkdir(QStringLiteral("Archives"));
        SettingsStore::setValue(QStringLiteral("vxAutoArchive"), true);
        SettingsStore::setValue(QStringLiteral("vxArchiveDest"), archives);
        SettingsStore::setValue(QStringLiteral("vxArchiveCats"),
                                QStringList{QStringLiteral("photos")});
        b.fakes.setScenario(QStringLiteral("anna"));
        b.script(1, {"Backup Successful.", "@exit 0"});
        DeviceModel m;
        m.setToolFolders({b.fakes.folder()});
        m.setBackupTimings(quickTimings());
        // Held from its start to its end, which may both come between two looks: each change
        // is kept as it comes.
        bool wentInFlight = false;
        connect(&m, &DeviceModel::autoArchiveInFlightChanged, &m,
                [&] { wentInFlight = wentInFlight || m.autoArchiveInFlight(); });
        QVERIFY(waitFor(m.refreshDevices()));
        QTRY_VERIFY_WITH_TIMEOUT(wentInFlight && !m.autoArchiveInFlight(), 60000);
        QCOMPARE(b.backupCalls().size(), 1);
        QVERIFY2(m.status().startsWith(QStringLiteral("Backup complete in ")),
                 qPrintable(m.status()));
        // The archive's own final text names the folder it wrote; the backup made by the
        // stand-in holds no photo, so none is counted as archived.
        const QStringList made = QDir(archives).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        QCOMPARE(m.archiveStatus(), QStringLiteral("Archived 0 categories to ") + archives + u'/' +
                                        made.constFirst() +
                                        QStringLiteral(". Nothing to archive in this backup for: "
                                                       "Photos."));
    }

    void driveMissing()
    {
        Bench b;
        setMountTestForTesting([](const QString &) { return false; });
        DeviceModel &m = *b.model;
        m.setLastDest(QStringLiteral("/earlier"));
        QVERIFY(waitFor(m.startBackup(b.anna)));
        QCOMPARE(m.status(),
                 QStringLiteral("Connect the Storage drive first. Archives are written there."));
        QCOMPARE(m.lastDest(), QStringLiteral("/earlier"));
        QVERIFY(!m.isWorking());
        QVERIFY(waitFor(m.copyCrashLogs(b.anna)));
        QCOMPARE(m.status(), QStringLiteral("Connect the Storage drive first."));
        QVERIFY(b.fakes.calls().isEmpty());
        QVERIFY(QDir(b.drive).isEmpty());
    }

    // The folders made on the archive drive are real folders of the drive: a "DeviceArchives"
    // (or a file in its place) that is no real folder is refused and named, nothing is written
    // where a link points, and no tool runs.
    void archiveFolderIsNeverFollowed_data()
    {
        QTest::addColumn<bool>("crashLogs"); // else a backup
        QTest::addColumn<bool>("asLink");    // else a file stands there
        QTest::addColumn<QString>("status");
        const QString link =
            QStringLiteral("\u201cDeviceArchives\u201d on the drive is a link, not a real folder");
        const QString file =
            QStringLiteral("\u201cDeviceArchives\u201d on the drive is a file, not a folder");
        QTest::newRow("a backup, the folder a link elsewhere")
            << false << true
            << "Can't back up to the Storage drive: " + link + ". Nothing was written.";
        QTest::newRow("crash logs, the folder a link elsewhere")
            << true << true << "Could not copy crash logs: " + link + ". Nothing was written.";
        QTest::newRow("a backup, a file in the folder's place")
            << false << false
            << "Can't back up to the Storage drive: " + file + ". Nothing was written.";
    }
    void archiveFolderIsNeverFollowed()
    {
        QFETCH(bool, crashLogs);
        QFETCH(bool, asLink);
        QFETCH(QString, status);
        Bench b;
        b.script(1, {"Backup Successful.", "@exit 0"});
        b.home.write(QStringLiteral("fakedevice/crashlogs"), "2");
        b.home.write(QStringLiteral("decoy/keep.txt"), "keep");
        if (asLink)
            QVERIFY(QFile::link(b.home.file(QStringLiteral("decoy")),
                                b.drive + QStringLiteral("/DeviceArchives")));
        else
            b.home.write(QStringLiteral("Storage/DeviceArchives"), "a file");
        const QMap<QString, QString> before = treeState(b.home.path(), {".config"});
        DeviceModel &m = *b.model;
        QVERIFY(waitFor(crashLogs ? m.copyCrashLogs(b.anna) : m.startBackup(b.anna)));
        QCOMPARE(m.status(), status);
        QVERIFY(!m.isWorking());
        QVERIFY(!m.isBackingUp());
        QVERIFY(b.fakes.calls().isEmpty());
        const QStringList changed = treeDifferences(before, treeState(b.home.path(), {".config"}));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // The folder checked is the folder written: when a link to elsewhere takes its place
    // between the check and the tool's start, the tool still writes into the folder that was
    // checked (moved aside meanwhile), and nothing reaches where the link points. The finished
    // backup is read there too, and named where it really is: its domains are counted, and
    // neither the status nor the report names the place the link leads to.
    void aFolderSwappedAfterItsCheckIsStillTheOneWritten_data()
    {
        QTest::addColumn<bool>("crashLogs"); // else a backup
        QTest::newRow("a backup") << false;
        QTest::newRow("crash logs") << true;
    }
    void aFolderSwappedAfterItsCheckIsStillTheOneWritten()
    {
        QFETCH(bool, crashLogs);
        Bench b;
        b.script(1, {"@status", "@manifest HomeDomain:3", "Backup Successful.", "@exit 0"});
        b.home.write(QStringLiteral("fakedevice/crashlogs"), "2");
        const QString reveal = b.home.file(QStringLiteral("revealed"));
        b.home.installScript(QStringLiteral("dbus-send"),
                             "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" +
                                 reveal.toUtf8() + "'\n");
        b.home.write(QStringLiteral("decoy/keep.txt"), "keep");
        const QString archives = b.drive + QStringLiteral("/DeviceArchives");
        const QString moved = b.drive + QStringLiteral("/Moved");
        b.home.write(QStringLiteral("fakedevice/before-writing"),
                     ("mv '" + archives + "' '" + moved + "' && ln -s '" +
                      b.home.file(QStringLiteral("decoy")) + "' '" + archives + "'\n")
                         .toUtf8());
        const QMap<QString, QString> decoy = treeState(b.home.file(QStringLiteral("decoy")), {});
        DeviceModel &m = *b.model;
        QVERIFY(waitFor(crashLogs ? m.copyCrashLogs(b.anna) : m.startBackup(b.anna)));
        QVERIFY(QFileInfo(archives).isSymLink()); // the swap happened
        const QStringList changed =
            treeDifferences(decoy, treeState(b.home.file(QStringLiteral("decoy")), {}));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
        const QStringList made = QDir(moved).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        const QString written = moved + u'/' + made.constFirst() + u'/' +
                                (crashLogs ? QStringLiteral("App-1.ips")
                                           : FakeDevices::kAnna + QStringLiteral("/Status.plist"));
        QVERIFY2(QFile::exists(written), qPrintable(written));
        if (crashLogs) {
            QVERIFY2(m.status().startsWith(QStringLiteral("Saved 2 crash/diagnostic logs")),
                     qPrintable(m.status()));
            // The folder shown is where the logs are (the stand-in file manager may still be
            // writing what it was handed).
            QTRY_VERIFY2(fileText(reveal).contains(moved + u'/' + made.constFirst()),
                         qPrintable(fileText(reveal)));
            QVERIFY2(!fileText(reveal).contains(archives + u'/'), qPrintable(fileText(reveal)));
            return;
        }
        const QString backup = moved + u'/' + made.constFirst() + u'/' + FakeDevices::kAnna;
        QVERIFY2(m.status().endsWith(QStringLiteral(" · saved to ") + moved + u'/' +
                                     made.constFirst() + QStringLiteral(" · 1 data domain.")),
                 qPrintable(m.status()));
        QCOMPARE(m.backupPath().value_or(QString()), backup);
        const QString report = m.report();
        QVERIFY2(report.contains(QStringLiteral("Location: ") + backup + u'\n') &&
                     report.contains(QStringLiteral("Written to: ") + backup + u'\n') &&
                     report.contains(QStringLiteral("- HomeDomain: 3 files")),
                 qPrintable(report));
        QVERIFY2(!report.contains(b.home.file(QStringLiteral("decoy"))) &&
                     !report.contains(archives + u'/'),
                 qPrintable(report));
    }

    // Going on with an earlier backup: the phone's folder in it is checked right before the
    // tool starts, not only when Resume is pressed. Turned into a link during the pairing
    // check that comes between, it is refused, and nothing reaches where the link points.
    // Turned into one while the tool runs, the tool still writes into the folder that was
    // checked (it is handed it by the app's descriptor, as a new backup is), nothing reaches
    // where the link points, and the run is not called complete; the help that follows says
    // nothing of a connection problem the tool never printed.
    void aResumedRunChecksThePhonesFolderAtItsLaunch_data()
    {
        QTest::addColumn<QString>("hook");
        QTest::newRow("during the pairing check before the launch") << "on-validate";
        QTest::newRow("while the tool runs") << "before-writing";
    }
    void aResumedRunChecksThePhonesFolderAtItsLaunch()
    {
        QFETCH(QString, hook);
        Bench b;
        b.script(1, {"@status", "@manifest HomeDomain:3", "Backup Successful.", "@exit 0"});
        b.home.write(QStringLiteral("decoy/keep.txt"), "keep");
        const QString decoy = b.home.file(QStringLiteral("decoy"));
        const QString earlier =
            b.home.mkdir(QStringLiteral("Storage/DeviceArchives/Anna-s-iPhone-earlier"));
        const QString phone = earlier + u'/' + FakeDevices::kAnna;
        b.home.write(QStringLiteral("Storage/DeviceArchives/Anna-s-iPhone-earlier/") +
                         FakeDevices::kAnna + QStringLiteral("/Status.plist"),
                     "x");
        b.home.write(QStringLiteral("fakedevice/") + hook,
                     QStringLiteral("mv %1 %1.moved && ln -s %2 %1\n")
                         .arg(shellQuoted(phone), shellQuoted(decoy))
                         .toUtf8());
        const QMap<QString, QString> before =
            treeState(b.home.path(), {".config", "fakedevice", "Storage"});
        DeviceModel &m = *b.model;
        m.setLastDest(earlier);
        m.setLastDevice(b.anna);
        QTRY_VERIFY(m.canResume());
        QVERIFY(waitFor(m.resumeBackup()));
        QVERIFY(!m.isBackingUp());
        QVERIFY(!m.isWorking());
        if (hook == u"on-validate") {
            QCOMPARE(m.status(), QStringLiteral("Can't back up to the Storage drive: \u201c") +
                                     FakeDevices::kAnna +
                                     QStringLiteral("\u201d on the drive is a link, not a real "
                                                    "folder. Nothing was written."));
            QVERIFY(b.backupCalls().isEmpty());
            const QStringList changed = treeDifferences(
                before, treeState(b.home.path(), {".config", "fakedevice", "Storage"}));
            QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
        } else {
            const QList<QStringList> calls = b.backupCalls();
            QCOMPARE(calls.size(), 1);
            QVERIFY2(isHeldFolder(calls.constFirst().constLast()),
                     qPrintable(calls.constFirst().constLast()));
            QVERIFY(QFileInfo(phone).isSymLink()); // the swap happened
            QVERIFY2(m.status().startsWith(QStringLiteral(
                         "The backup didn't finish on the drive: the phone's folder in ")),
                     qPrintable(m.status()));
            QVERIFY2(
                m.status().contains(QStringLiteral(", now at ") + phone + QStringLiteral(".moved")),
                qPrintable(m.status()));
            QVERIFY(m.troubleshoot());
            QCOMPARE(m.backupFailure(), DeviceModel::BackupFailure::Other);
            QVERIFY(m.backupPath() != phone);
            // What the tool wrote is in the folder that was checked, moved aside meanwhile.
            QVERIFY(QFile::exists(phone + QStringLiteral(".moved/Manifest.db")));
            const QStringList changed = treeDifferences(
                before, treeState(b.home.path(), {".config", "fakedevice", "Storage"}));
            QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
            // Nothing of the app's is left beside the backup.
            QCOMPARE(
                QDir(earlier).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                (QStringList{FakeDevices::kAnna, FakeDevices::kAnna + QStringLiteral(".moved")}));
        }
    }

    // A new backup the same way: a link put where the phone's folder is, after the app made
    // it and while the tool runs, gets nothing; the tool wrote into the folder the app made.
    void aNewBackupWritesIntoThePhonesFolderItMade()
    {
        Bench b;
        b.script(1, {"@status", "@manifest HomeDomain:16", "Backup Successful.", "@exit 0"});
        b.home.write(QStringLiteral("decoy/keep.txt"), "keep");
        const QString decoy = b.home.file(QStringLiteral("decoy"));
        const QString archives = b.home.mkdir(QStringLiteral("Storage/DeviceArchives"));
        b.home.write(QStringLiteral("fakedevice/before-writing"),
                     QStringLiteral("for d in %1/*/; do mv \"${d}%2\" \"${d}%2.moved\" && ln -s %3 "
                                    "\"${d}%2\"; done\n")
                         .arg(shellQuoted(archives), FakeDevices::kAnna, shellQuoted(decoy))
                         .toUtf8());
        const QMap<QString, QString> before = treeState(decoy);
        DeviceModel &m = *b.model;
        QVERIFY(waitFor(m.startBackup(b.anna)));
        const QStringList made = QDir(archives).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        const QString phone = archives + u'/' + made.constFirst() + u'/' + FakeDevices::kAnna;
        QVERIFY(QFileInfo(phone).isSymLink()); // the swap happened
        QVERIFY(QFile::exists(phone + QStringLiteral(".moved/Manifest.db")));
        const QStringList changed = treeDifferences(before, treeState(decoy));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
        QVERIFY(isHeldFolder(b.backupCalls().constFirst().constLast()));
        QVERIFY2(m.status().startsWith(QStringLiteral(
                     "The backup didn't finish on the drive: the phone's folder in ")),
                 qPrintable(m.status()));
        QCOMPARE(m.backupFailure(), DeviceModel::BackupFailure::Other);
    }

    // A run's folder on the drive is always a new one: its name can be guessed to the minute,
    // and a folder of that name made beforehand, with a link inside where the tool writes
    // (the phone's own folder, a folder of crash logs), would send what the tool writes
    // elsewhere. The run makes the next free name instead and says which; the folder made
    // beforehand and the place its link leads to stay as they were. Going on with an earlier
    // backup checks that the phone's folder in it is a real folder of the drive, and refuses
    // a link, saying why.
    void aRunFolderMadeBeforehandIsNeverTakenOver_data()
    {
        QTest::addColumn<QString>("run"); // "backup", "crash logs" or "resume"
        QTest::newRow("a backup, a link named for the phone inside") << "backup";
        QTest::newRow("crash logs, a link where the logs go") << "crash logs";
        QTest::newRow("a resumed backup, the phone's folder turned into a link") << "resume";
    }
    void aRunFolderMadeBeforehandIsNeverTakenOver()
    {
        QFETCH(QString, run);
        Bench b;
        b.script(1, {"@status", "@manifest HomeDomain:3", "Backup Successful.", "@exit 0"});
        b.home.write(QStringLiteral("fakedevice/crashlogs"), "3");
        b.home.installScript(QStringLiteral("dbus-send"), "#!/bin/sh\n");
        b.home.write(QStringLiteral("decoy/keep.txt"), "keep");
        const QString decoy = b.home.file(QStringLiteral("decoy"));
        const QString archives = b.home.mkdir(QStringLiteral("Storage/DeviceArchives"));
        // Made for this minute and the next, so the run's own stamp is among them.
        QStringList premade;
        const QDateTime now = QDateTime::currentDateTime();
        for (const QDateTime &moment : {now, now.addSecs(60)}) {
            const QString stamp = DeviceNames::archiveStamp(moment);
            premade << (run == QStringLiteral("crash logs")
                            ? BackupLaunch::crashLogFolder(b.drive, b.anna.name, stamp)
                            : BackupLaunch::backupFolder(b.drive, b.anna.name, stamp));
        }
        premade.removeDuplicates();
        if (run == QStringLiteral("resume"))
            premade = QStringList{archives + QStringLiteral("/Anna-s-iPhone-earlier")};
        for (const QString &folder : std::as_const(premade)) {
            QVERIFY(QDir().mkpath(folder));
            const QString inside = folder + u'/' +
                                   (run == QStringLiteral("crash logs") ? QStringLiteral("Retired")
                                                                        : FakeDevices::kAnna);
            QVERIFY(QFile::link(decoy, inside));
        }
        const QMap<QString, QString> before =
            treeState(b.home.path(), {".config", "fakedevice", "Storage/DeviceArchives"});
        const QMap<QString, QString> premadeBefore = treeState(archives);
        DeviceModel &m = *b.model;
        if (run == QStringLiteral("resume")) {
            m.setLastDest(premade.constFirst());
            m.setLastDevice(b.anna);
            QVERIFY(waitFor(m.resumeBackup()));
            QCOMPARE(m.status(), QStringLiteral("Can't back up to the Storage drive: \u201c") +
                                     FakeDevices::kAnna +
                                     QStringLiteral("\u201d on the drive is a link, not a real "
                                                    "folder. Nothing was written."));
            QVERIFY(b.backupCalls().isEmpty());
        } else {
            QVERIFY(waitFor(run == QStringLiteral("crash logs") ? m.copyCrashLogs(b.anna)
                                                                : m.startBackup(b.anna)));
            // One new folder beside those made beforehand, named after one of them.
            QStringList made = QDir(archives).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &folder : std::as_const(premade))
                made.removeAll(QFileInfo(folder).fileName());
            QCOMPARE(made.size(), 1);
            const QString fresh = archives + u'/' + made.constFirst();
            QVERIFY2(premade.contains(fresh.chopped(2)) && fresh.endsWith(QStringLiteral("-2")),
                     qPrintable(fresh));
            if (run == QStringLiteral("crash logs")) {
                QVERIFY2(m.status().startsWith(QStringLiteral("Saved 3 crash/diagnostic logs")),
                         qPrintable(m.status()));
                QVERIFY(QFileInfo(fresh + QStringLiteral("/Retired/Older/App-3.ips")).isFile());
                QVERIFY(!QFileInfo(fresh + QStringLiteral("/Retired")).isSymLink());
            } else {
                QVERIFY2(m.status().endsWith(QStringLiteral(" · saved to ") + fresh +
                                             QStringLiteral(" · 1 data domain.")),
                         qPrintable(m.status()));
                QVERIFY(
                    QFileInfo(fresh + u'/' + FakeDevices::kAnna + QStringLiteral("/Status.plist"))
                        .isFile());
                QVERIFY(!QFileInfo(fresh + u'/' + FakeDevices::kAnna).isSymLink());
            }
        }
        // The folders made beforehand and everything outside the archive folder are as they
        // were; the decoy above all.
        QMap<QString, QString> premadeAfter = treeState(archives);
        for (auto it = premadeAfter.begin(); it != premadeAfter.end();) {
            const bool isPremade =
                std::any_of(premade.cbegin(), premade.cend(), [&](const QString &f) {
                    const QString name = QFileInfo(f).fileName();
                    return it.key() == name || it.key().startsWith(name + u'/');
                });
            it = isPremade || it.key().isEmpty() ? std::next(it) : premadeAfter.erase(it);
        }
        QStringList changed = treeDifferences(premadeBefore, premadeAfter);
        changed += treeDifferences(
            before, treeState(b.home.path(), {".config", "fakedevice", "Storage/DeviceArchives"}));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    void crashLogs_data()
    {
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("logged");

        const QString open = onThisSystem(
            QStringLiteral(". Opening the folder: double-click a .ips/.crash file to read it "
                           "(they're text; Console.app also opens them)."),
            QStringLiteral(". Opening the folder: a .ips/.crash file is text, so any text editor "
                           "reads it."));
        QTest::newRow("none") << "0"
                              << "Saved 0 crash/diagnostic logs" + open << 1;
        QTest::newRow("one") << "1"
                             << "Saved 1 crash/diagnostic log" + open << 2;
        QTest::newRow("two") << "2"
                             << "Saved 2 crash/diagnostic logs" + open << 3;
        QTest::newRow("37 in nested folders") << "37"
                                              << "Saved 37 crash/diagnostic logs" + open << 8;
        QTest::newRow("tool fails") << "fail"
                                    << "Could not copy crash logs (see log). Keep the phone "
                                       "unlocked and trusted, then try again."
                                    << 1;
    }

    void crashLogs()
    {
        QFETCH(QString, copied);
        QFETCH(QString, status);
        QFETCH(int, logged);
        Bench b;
        b.home.write(QStringLiteral("fakedevice/crashlogs"), copied.toUtf8());
        const QString reveal = b.home.file(QStringLiteral("revealed"));
        b.home.installScript(QStringLiteral("dbus-send"),
                             "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" +
                                 reveal.toUtf8() + "'\n");
        DeviceModel &m = *b.model;
        QSignalSpy working(&m, &DeviceModel::isWorkingChanged);
        const QFuture<void> done = m.copyCrashLogs(b.anna);
        QVERIFY(waitFor(done));
        QCOMPARE(working.count(), 2);
        QCOMPARE(m.status(), status);
        QCOMPARE(m.log().size(), logged);
        QCOMPARE(m.progress(), QStringLiteral("Copying crash and diagnostic logs…"));
        QVERIFY(!m.isWorking());

        // The folder is named after the device through the folder-safe name and reaches the
        // tool as one argument.
        const QList<QStringList> calls = b.fakes.calls();
        QCOMPARE(calls.size(), 1);
        const QStringList args = calls.constFirst();
        QCOMPARE(args.mid(0, 4),
                 (QStringList{"idevicecrashreport", "-u", FakeDevices::kAnna, "-e"}));
        QVERIFY2(isHeldFolder(args.at(4)), qPrintable(args.at(4)));
        if (copied != QStringLiteral("fail")) {
            // The folder shown is the one the tool wrote into (the stand-in file manager may
            // still be writing what it was handed).
            const QString folder =
                b.drive + QStringLiteral("/DeviceArchives/Anna-s-iPhone-crashlogs-");
            QTRY_VERIFY2(fileText(reveal).contains(folder), qPrintable(fileText(reveal)));
        }
    }

    // A copy whose tool hangs ends by itself once the tool has printed nothing and copied no
    // file for the limit, or at once with Stop; either way the tool is stopped and reaped (and
    // no other process of its name), the device buttons come back and the reports copied so
    // far stay. A tool that is slow but goes on printing, or on copying, is not stopped.
    void crashLogCopyThatHangsEnds_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("pressStop");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("copied");

        const QString open = onThisSystem(
            QStringLiteral(". Opening the folder: double-click a .ips/.crash file to read it "
                           "(they're text; Console.app also opens them)."),
            QStringLiteral(". Opening the folder: a .ips/.crash file is text, so any text editor "
                           "reads it."));
        QTest::newRow("silent past the limit")
            << "hang" << false
            << "Could not copy crash logs: idevicecrashreport printed nothing and copied no file "
               "for 2 seconds, so it was stopped. Saved 1 crash/diagnostic log before it "
               "stopped. Keep the phone unlocked and trusted, then try again."
            << 1;
        QTest::newRow("stopped")
            << "hang" << true
            << "Stopped copying crash logs. Saved 1 crash/diagnostic log before it stopped." << 1;
        // A child of the tool that ignores the stop is killed with the tool's group: the copy
        // is over only once it is gone.
        QTest::newRow("stopped, a child of the tool deaf to it")
            << "hang, deaf child" << true
            << "Stopped copying crash logs. Saved 1 crash/diagnostic log before it stopped." << 1;
        QTest::newRow("printing all along")
            << "talking" << false << "Saved 1 crash/diagnostic log" + open << 1;
        QTest::newRow("copying all along")
            << "copying" << false << "Saved 60 crash/diagnostic logs" + open << 60;
    }

    void crashLogCopyThatHangsEnds()
    {
        QFETCH(QString, tool);
        QFETCH(bool, pressStop);
        QFETCH(QString, status);
        QFETCH(int, copied);
        Bench b;
        b.home.write(QStringLiteral("fakedevice/crashlogs"), tool.toUtf8());
        b.home.installScript(QStringLiteral("dbus-send"), "#!/bin/sh\n");
        // Another copy of the tool, which stopping by name would end too.
        QProcess other;
        startLookAlike(other, QStringLiteral("idevicecrashreport -u 0000 -e /tmp/other"));
        QVERIFY(other.waitForStarted());
        DeviceModel &m = *b.model;
        // Half the run of the tools that are slow but alive.
        m.setCrashLogSilenceLimit(1500);
        QSignalSpy copying(&m, &DeviceModel::isCopyingCrashLogsChanged);
        const QFuture<void> done = m.copyCrashLogs(b.anna);
        QVERIFY(m.isCopyingCrashLogs());
        QVERIFY(m.isWorking());
        const QString pidFile = b.home.file(QStringLiteral("fakedevice/crashreport.pid"));
        if (pressStop) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), kTryLimitMs);
            m.stopCrashLogs();
        }
        QVERIFY(waitFor(done));
        QCOMPARE(m.status(), status);
        QVERIFY(!m.isWorking());
        QVERIFY(!m.isCopyingCrashLogs());
        QCOMPARE(copying.count(), 2);
        const QStringList folders = QDir(b.drive + QStringLiteral("/DeviceArchives"))
                                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        QDirIterator reports(b.drive + QStringLiteral("/DeviceArchives/") + folders.constFirst(),
                             QDir::Files, QDirIterator::Subdirectories);
        int found = 0;
        while (reports.hasNext()) {
            reports.next();
            ++found;
        }
        QCOMPARE(found, copied);
        for (const char *file : {"fakedevice/crashreport.pid", "fakedevice/crashchild.pid"}) {
            if (!QFile::exists(b.home.file(QString::fromLatin1(file))))
                continue;
            const qint64 pid = processIdIn(b.home.file(QString::fromLatin1(file)));
            QVERIFY(pid > 0);
            const auto cleanup = qScopeGuard([pid] { ::kill(pid_t(pid), SIGKILL); });
            QVERIFY2(!processRuns(pid), file);
        }
        QCOMPARE(other.state(), QProcess::Running);
        other.kill();
        other.waitForFinished();
    }

    void resetUsb_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("adminStatus");
        QTest::addColumn<QString>("adminOutput");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("troubleshoot");

        QTest::newRow("no device afterwards")
            << "none" << 0 << ""
            << "Connection reset. Reconnect the device, unlock it, and tap Trust." << false;
        QTest::newRow("a device afterwards")
            << "anna" << 0 << ""
            << "Connection reset. Unlock the phone and try the backup again." << false;
        QTest::newRow("password prompt cancelled")
            << "anna" << 1 << QString::fromLatin1(kAdminCancelledText)
            << "USB reset cancelled. Nothing was changed." << true;
        QTest::newRow("administrator runner failed")
            << "anna" << -1 << ""
            << "Could not reset the USB connection (see log)." << true;
    }

    void resetUsb()
    {
        QFETCH(QString, scenario);
        QFETCH(int, adminStatus);
        QFETCH(QString, adminOutput);
        QFETCH(QString, status);
        QFETCH(bool, troubleshoot);
        Bench b;
        b.fakes.setScenario(scenario);
        QStringList commands;
        setAdminBackendForTesting([&](const QString &command) {
            commands << command;
            return ShellResult{adminStatus, adminOutput};
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        DeviceModel &m = *b.model;
        m.setTroubleshoot(true);
        QSignalSpy working(&m, &DeviceModel::isWorkingChanged);
        QStringList statuses;
        connect(&m, &DeviceModel::statusChanged, &m, [&] { statuses << m.status(); });
        const QFuture<void> done = m.resetUSB();
        QCOMPARE(statuses.constFirst(), QStringLiteral("Resetting the USB connection…"));
        QVERIFY(waitFor(done));
        setAdminBackendForTesting({});
        QCOMPARE(m.status(), status);
        QCOMPARE(m.troubleshoot(), troubleshoot);
        QVERIFY(!m.isWorking());
        QVERIFY(working.count() >= 2);
        QCOMPARE(commands, QStringList{usbResetCommand()});
        QVERIFY(commands.constFirst().startsWith(u'\'' + QStringLiteral("/usr/bin/")));
    }

    // A flood of output keeps the GUI thread free: the longest gap between two turns of the
    // event loop goes to the log (a figure, not a pass mark).
    void floodOfLines()
    {
        Bench b;
        b.script(1, {"@flood 100000", "Backup Successful.", "@exit 0"});
        DeviceModel &m = *b.model;
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer beat;
        beat.setInterval(5);
        connect(&beat, &QTimer::timeout, &beat, [&] {
            const qint64 t = clock.elapsed();
            longest = std::max(longest, t - last);
            last = t;
        });
        // The same measure over an idle event loop first, as the reference on this machine.
        clock.start();
        beat.start();
        QVERIFY(QTest::qWaitFor([&] { return clock.elapsed() > 400; }, 1000));
        const qint64 idle = longest;
        longest = 0;
        last = clock.elapsed();
        const qint64 started = last;
        const QFuture<void> done = m.startBackup(b.anna);
        QVERIFY(waitFor(done, 120000));
        beat.stop();
        qInfo("100000 lines in %lld ms; longest GUI stall %lld ms (idle event loop: %lld ms)",
              clock.elapsed() - started, longest, idle);
        QCOMPARE(m.log().size(), 400);
        QCOMPARE(m.backupPercent(), 1.0);
        QVERIFY(m.lineCounter() >= 100001);
        QVERIFY(m.status().startsWith(QStringLiteral("Backup complete in ")));
    }
};

QTEST_GUILESS_MAIN(TestBackupRun)
#include "tst_BackupRun.moc"
