#include "SystemSampler.h"

#include <QFile>
#include <QtTest>

using namespace SystemSampler;

namespace {

QString fixture(const QString &name)
{
    QFile file(QStringLiteral(KORVANE_FIXTURES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

SystemSnapshot figures(qint64 diskTotal, qint64 diskFree, qint64 memTotal, qint64 memUsed,
                       qint64 swap, double load, int cores)
{
    SystemSnapshot s;
    s.diskTotal = diskTotal;
    s.diskFree = diskFree;
    s.memTotal = memTotal;
    s.memUsed = memUsed;
    s.swapUsed = swap;
    s.loadAvg = load;
    s.cores = cores;
    return s;
}

} // namespace

class TestSystemSampler : public QObject
{
    Q_OBJECT

private slots:
    void loadAverage_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<double>("load");
        QTest::newRow("braces") << "{ 1.94 2.10 2.26 }\n" << 1.94;
        QTest::newRow("no spaces inside braces") << "{3.5 1 1}" << 3.5;
        QTest::newRow("junk first") << "{ x 0.75 }" << 0.75;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("proc loadavg") << "41.86 41.88 27.12 44/406 801\n" << 41.86;
    }
    void loadAverage()
    {
        QFETCH(QString, output);
        QFETCH(double, load);
        QCOMPARE(parseLoadAvg(output), load);
    }

    void processorUse_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<double>("load");
        QTest::addColumn<int>("cores");
        QTest::addColumn<double>("usage");
        QTest::newRow("idle figure") << "CPU usage: 5.26% user, 10.52% sys, 84.21% idle \n"
                                     << 9.0 << 8 << (100 - 84.21) / 100;
        QTest::newRow("tab before figure")
            << "CPU usage: 1% user, 1% sys,\t90.00% idle" << 0.0 << 8 << 0.1;
        QTest::newRow("missing idle: load per core")
            << "CPU usage: 5% user, 10% sys" << 2.0 << 8 << 0.25;
        QTest::newRow("missing idle: capped") << "" << 12.0 << 8 << 1.0;
        QTest::newRow("zero cores: divided by one") << "" << 0.5 << 0 << 0.5;
        QTest::newRow("idle above 100")
            << "CPU usage: 0% user, 0% sys, 120.0% idle" << 0.0 << 8 << 0.0;
        QTest::newRow("idle not a number") << "CPU usage: x% idle" << 4.0 << 8 << 0.5;
    }
    void processorUse()
    {
        QFETCH(QString, top);
        QFETCH(double, load);
        QFETCH(int, cores);
        QFETCH(double, usage);
        QVERIFY(qAbs(cpuUsage(top, load, cores) - usage) < 1e-9);
    }

    void vmStat_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<qint64>("pageSize");
        QTest::addColumn<qint64>("used");
        const QString sample = fixture("macos/vm_stat.txt");
        QTest::newRow("documented sample")
            << sample << qint64(16384) << qint64(234567 + 98765 + 44444) * 16384;
        QString noPageSize = sample;
        noPageSize.replace("(page size of 16384 bytes)", "(paging)");
        QTest::newRow("no page size: 16384")
            << noPageSize << qint64(16384) << qint64(234567 + 98765 + 44444) * 16384;
        QString small = sample;
        small.replace("page size of 16384", "page size of 4096");
        QTest::newRow("4096-byte pages")
            << small << qint64(4096) << qint64(234567 + 98765 + 44444) * 4096;
        QTest::newRow("page size without digits")
            << "page size of bytes\nPages active: 2." << qint64(16384) << qint64(2 * 16384);
        QTest::newRow("missing keys count 0") << "Pages active:   10.\n"
                                              << qint64(16384) << qint64(10 * 16384);
        QTest::newRow("page counts whose sum no count holds")
            << "Pages active: 9000000000000000000.\nPages wired down: 9000000000000000000.\n"
            << qint64(16384) << qint64(0);
        QTest::newRow("pages no byte count holds")
            << "(page size of 9000000000000000 bytes)\nPages active: 10000.\n"
            << qint64(9000000000000000) << qint64(0);
    }
    void vmStat()
    {
        QFETCH(QString, output);
        QFETCH(qint64, pageSize);
        QFETCH(qint64, used);
        QCOMPARE(vmStatPageSize(output), pageSize);
        QCOMPARE(vmStatUsedBytes(output), used);
    }

    void vmStatValueStopsAtTheFullStop()
    {
        QCOMPARE(vmStatValue("Pages wired down:", "Pages wired down:    98765.\n"), 98765);
        QCOMPARE(vmStatValue("Pages wired down:", "Pages wired down:    .\n"), 0);
        QCOMPARE(vmStatValue("Pages free:", "nothing"), 0);
    }

    void swap_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("megabytes") << fixture("macos/sysctl-vm-swapusage.txt") << qint64(536870912);
        QTest::newRow("gigabytes")
            << "total = 3072.00M  used = 1.50G  free = 1.5G" << qint64(1610612736);
        QTest::newRow("kilobytes") << "used = 2K " << qint64(2048);
        QTest::newRow("no unit: bytes") << "used = 1234 free = 0" << qint64(1234);
        QTest::newRow("missing used") << "total = 0.00M  free = 0.00M" << qint64(0);
        QTest::newRow("not a number") << "used = M" << qint64(0);
        QTest::newRow("more than bytes can count") << "used = 99999999999999999999G" << qint64(0);
    }
    void swap()
    {
        QFETCH(QString, output);
        QFETCH(qint64, bytes);
        QCOMPARE(parseSwapUsed(output), bytes);
    }

    void battery_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("charging");
        QTest::newRow("on AC power") << fixture("macos/pmset-batt-ac.txt") << 95 << true;
        QTest::newRow("discharging") << fixture("macos/pmset-batt-discharging.txt") << 64 << false;
        QTest::newRow("charging on battery power")
            << "Now drawing from 'Battery Power'\n -InternalBattery-0\t50%; charging; 1:00" << 50
            << true;
        QTest::newRow("desktop without a battery")
            << fixture("macos/pmset-batt-desktop.txt") << -1 << false;
        QTest::newRow("percent without digits") << "Battery %; charging" << -1 << true;
    }
    void battery()
    {
        QFETCH(QString, output);
        QFETCH(int, percent);
        QFETCH(bool, charging);
        const BatteryReading reading = parseBattery(output);
        QCOMPARE(reading.percent, percent);
        QCOMPARE(reading.charging, charging);
    }

    void topMemoryKeepsSpacesAndShowsTheProgramName()
    {
        const QList<MemoryUser> users = parseTopMemory(fixture("macos/ps-top-memory.txt"));
        QCOMPARE(users.size(), 7);
        QCOMPARE(users.at(0), (MemoryUser{"Safari", 812345LL * 1024}));
        QCOMPARE(users.at(2).name, QStringLiteral("Electron"));
        QCOMPARE(users.at(3), (MemoryUser{"Google Chrome Helper (Renderer)", 234567LL * 1024}));

        // Lines without a trailing number are skipped; at most seven entries.
        QString more = "COMM RSS\nbroken\n/bin/a x\n";
        for (int i = 0; i < 9; ++i)
            more += QStringLiteral("/bin/p%1 %2\n").arg(i).arg(100 - i);
        const QList<MemoryUser> capped = parseTopMemory(more);
        QCOMPARE(capped.size(), 7);
        QCOMPARE(capped.first(), (MemoryUser{"p0", 100 * 1024}));
        QVERIFY(parseTopMemory("COMM RSS\n").isEmpty());

        // A resident size no byte count holds, or below zero, is no reading.
        QCOMPARE(parseTopMemory("COMM RSS\n/bin/huge 9007199254740993\n/bin/minus -1\n/bin/ok 2\n"),
                 (QList<MemoryUser>{{"ok", 2048}}));
    }

    void wholeNumbers()
    {
        QCOMPARE(parseWhole(" 34359738368\n", 0), 34359738368LL);
        QCOMPARE(parseWhole("", 1), 1);
        QCOMPARE(parseWhole("4 critical", 1), 1);
    }

    void score_data()
    {
        QTest::addColumn<SystemSnapshot>("snapshot");
        QTest::addColumn<int>("score");
        QTest::addColumn<QStringList>("notes");
        const qint64 G = 1000000000;
        QTest::newRow("nothing read") << SystemSnapshot() << 100 << QStringList();
        QTest::newRow("disk below a tenth")
            << figures(100, 9, 0, 0, 0, 0, 1) << 70 << QStringList{"Your disk is almost full"};
        QTest::newRow("disk exactly a tenth") << figures(100, 10, 0, 0, 0, 0, 1) << 85
                                              << QStringList{"You're running low on disk space"};
        QTest::newRow("disk exactly a fifth")
            << figures(100, 20, 0, 0, 0, 0, 1) << 100 << QStringList();
        QTest::newRow("memory above 0.9")
            << figures(0, 0, 100, 91, 0, 0, 1) << 75
            << QStringList{"Your memory is really stretched right now"};
        QTest::newRow("memory above 0.8")
            << figures(0, 0, 100, 81, 0, 0, 1) << 88 << QStringList{"Memory usage is a bit high"};
        QTest::newRow("swap exactly 4 GB")
            << figures(0, 0, 0, 0, 4 * G, 0, 1) << 92 << QStringList();
        QTest::newRow("swap one byte more")
            << figures(0, 0, 0, 0, 4 * G + 1, 0, 1) << 82
            << QStringList{"Heavy swap use. Try closing a few apps to free up memory."};
        QTest::newRow("swap 1.5 GB exactly")
            << figures(0, 0, 0, 0, 1500000000, 0, 1) << 100 << QStringList();
        QTest::newRow("load 8 on 8 cores")
            << figures(0, 0, 0, 0, 0, 8.0, 8) << 100 << QStringList();
        QTest::newRow("load 8.1 on 8 cores")
            << figures(0, 0, 0, 0, 0, 8.1, 8) << 92 << QStringList();
        QTest::newRow("load 12.1 on 8 cores") << figures(0, 0, 0, 0, 0, 12.1, 8) << 85
                                              << QStringList{"Your CPU is working hard right now"};
        QTest::newRow("zero cores count as one")
            << figures(0, 0, 0, 0, 0, 1.2, 0) << 92 << QStringList();
        QTest::newRow("everything at once")
            << figures(100, 5, 100, 95, 5 * G, 16.0, 8) << 12
            << QStringList{"Your disk is almost full", "Your memory is really stretched right now",
                           "Heavy swap use. Try closing a few apps to free up memory.",
                           "Your CPU is working hard right now"};
    }
    void score()
    {
        QFETCH(SystemSnapshot, snapshot);
        QFETCH(int, score);
        QFETCH(QStringList, notes);
        QStringList written;
        QCOMPARE(snapshotNotes(snapshot, written), score);
        QCOMPARE(written, notes);
    }

    void uptimeText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << 59.0 << "0m";
        QTest::newRow("42 min") << 42 * 60.0 + 5 << "42m";
        QTest::newRow("one hour") << 3600.0 << "1h 0m";
        QTest::newRow("5h 12m") << 5 * 3600.0 + 12 * 60 + 59.9 << "5h 12m";
        QTest::newRow("one day") << 86400.0 << "1d 0h";
        QTest::newRow("3d 4h") << 3 * 86400.0 + 4 * 3600 + 59 * 60 << "3d 4h";
    }
    void uptimeText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        SystemSnapshot s;
        s.uptime = seconds;
        QCOMPARE(s.uptimeText(), text);
    }

    void macSampleRunsEachCommandOnce()
    {
        const QHash<QString, QString> outputs{
            {loadAvgCommand(), fixture("macos/sysctl-vm-loadavg.txt")},
            {cpuCommand(), fixture("macos/top-cpu-usage.txt")},
            {memSizeCommand(), fixture("macos/sysctl-hw-memsize.txt")},
            {vmStatCommand(), fixture("macos/vm_stat.txt")},
            {pressureCommand(), fixture("macos/sysctl-pressure.txt")},
            {swapCommand(), fixture("macos/sysctl-vm-swapusage.txt")},
            {batteryCommand(), fixture("macos/pmset-batt-discharging.txt")},
            {processCountCommand(), fixture("macos/ps-count.txt")},
            {topMemoryCommand(), fixture("macos/ps-top-memory.txt")},
        };
        QStringList ran;
        const SystemSnapshot s = sampleFromCommands([&](const QString &command) {
            ran << command;
            return outputs.value(command);
        });
        QCOMPARE(ran.size(), 9);
        QCOMPARE(QSet<QString>(ran.cbegin(), ran.cend()).size(), 9);
        QCOMPARE(s.loadAvg, 1.94);
        QVERIFY(qAbs(s.cpuUsage - 0.1579) < 1e-9);
        QCOMPARE(s.memTotal, 34359738368LL);
        QCOMPARE(s.memUsed, qint64(234567 + 98765 + 44444) * 16384);
        QCOMPARE(s.swapUsed, 536870912LL);
        QCOMPARE(s.battery, 64);
        QCOMPARE(s.charging, false);
        QCOMPARE(s.processes, 512);
        QCOMPARE(s.topMemory.size(), 7);
        QVERIFY(s.diskTotal > 0);

        // A Mac where none of the tools answer keeps every default.
        const SystemSnapshot silent = sampleFromCommands([](const QString &) { return QString(); });
        QCOMPARE(silent.memTotal, 0);
        QCOMPARE(silent.memoryPressure, 1);
        QCOMPARE(silent.battery, -1);
        QCOMPARE(silent.cpuUsage, 0.0);
    }

    void procSampleFromARealMachine()
    {
        ProcSources sources;
        sources.proc = QStringLiteral(KORVANE_FIXTURES_DIR "/proc-linux");
        sources.powerSupply = QStringLiteral(KORVANE_FIXTURES_DIR "/power-laptop");
        sources.volume = QStringLiteral(KORVANE_FIXTURES_DIR);
        sources.pageSize = 4096;
        CpuMeter meter;
        const SystemSnapshot s = sampleProc(sources, meter);

        QCOMPARE(s.cores, 8);
        QCOMPARE(s.loadAvg, 44.81);
        QCOMPARE(s.uptime, 1466.04);
        // One reading of /proc/stat says nothing yet: the load per core stands in.
        QCOMPARE(s.cpuUsage, 1.0);
        QCOMPARE(s.memTotal, 24682152LL * 1024);
        QCOMPARE(s.memUsed, (24682152LL - 16128344LL) * 1024);
        QCOMPARE(s.swapUsed, 1048576LL * 1024);
        QCOMPARE(s.memoryPressure, 1);
        QCOMPARE(s.battery, 87);
        QCOMPARE(s.charging, true); // on mains, though the battery says "Not charging"
        QCOMPARE(s.processes, 13);
        QVERIFY(s.diskTotal > 0);
        QVERIFY(s.diskFree <= s.diskTotal);

        QCOMPARE(s.topMemory.size(), 7);
        QCOMPARE(s.topMemory.at(0), (MemoryUser{"Web Content (1)", 250000LL * 4096}));
        // The kernel's 15-character name is completed from the program path.
        QCOMPARE(s.topMemory.at(1), (MemoryUser{"gnome-shell-calendar-server", 200000LL * 4096}));
        QCOMPARE(s.topMemory.at(2), (MemoryUser{"cc1plus", 124663LL * 4096}));
        for (qsizetype i = 1; i < s.topMemory.size(); ++i)
            QVERIFY(s.topMemory.at(i - 1).bytes >= s.topMemory.at(i).bytes);
        // The disk figures are this machine's own, and its free share may sit either side of a
        // threshold: the sampled score is the score of the sampled figures, and those figures
        // on a roomy disk score 85.
        QStringList ownNotes;
        QCOMPARE(s.healthScore, snapshotNotes(s, ownNotes));
        QCOMPARE(s.notes, ownNotes);
        SystemSnapshot roomy = s;
        roomy.diskFree = roomy.diskTotal;
        QStringList notes;
        QCOMPARE(snapshotNotes(roomy, notes), 85); // load 44.81 on 8 cores
        QCOMPARE(notes, QStringList{"Your CPU is working hard right now"});
    }

    void procPowerSupplies_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("charging");
        QTest::newRow("laptop on mains") << "power-laptop" << 87 << true;
        QTest::newRow("laptop on battery") << "power-discharging" << 42 << false;
        QTest::newRow("desktop with a wireless mouse") << "power-desktop" << -1 << false;
        QTest::newRow("no power supply folder") << "no-such-folder" << -1 << false;
    }
    void procPowerSupplies()
    {
        QFETCH(QString, folder);
        QFETCH(int, percent);
        QFETCH(bool, charging);
        ProcSources sources;
        sources.proc = QStringLiteral(KORVANE_FIXTURES_DIR "/proc-linux");
        sources.powerSupply = QStringLiteral(KORVANE_FIXTURES_DIR "/") + folder;
        CpuMeter meter;
        const SystemSnapshot s = sampleProc(sources, meter);
        QCOMPARE(s.battery, percent);
        QCOMPARE(s.charging, charging);
    }

    void procMissingFilesKeepDefaults()
    {
        QTemporaryDir empty;
        ProcSources sources;
        sources.proc = empty.path();
        sources.powerSupply = empty.path();
        sources.volume = empty.path() + "/missing";
        CpuMeter meter;
        const SystemSnapshot s = sampleProc(sources, meter);
        QCOMPARE(s.memTotal, 0);
        QCOMPARE(s.memUsed, 0);
        QCOMPARE(s.processes, 0);
        QCOMPARE(s.battery, -1);
        QCOMPARE(s.memoryPressure, 1);
        QCOMPARE(s.healthScore, 100);
    }

    // Figures beyond any memory read as no figure (or, summed, as more than there is), never
    // as a product that wrapped around.
    void procFiguresNoCountHolds()
    {
        QTemporaryDir proc;
        const auto write = [&proc](const QString &name, const QByteArray &bytes) {
            QVERIFY(QDir(proc.path()).mkpath(QFileInfo(proc.filePath(name)).path()));
            QFile file(proc.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write("meminfo", "MemTotal: 8000000 kB\nMemFree: 9000000000000000 kB\n"
                         "Buffers: 9000000000000000 kB\nCached: 9000000000000000 kB\n"
                         "SwapTotal: 99999999999999999 kB\nSwapFree: 0 kB\n");
        write("10/statm", "1 123456789012345678901234567890 0 0 0 0 0\n");
        write("11/statm", "1 4611686018427387904 0 0 0 0 0\n");
        write("12/statm", "1 25 0 0 0 0 0\n");
        write("12/comm", "sane\n");
        ProcSources sources;
        sources.proc = proc.path();
        sources.powerSupply = proc.path();
        sources.volume = proc.path();
        sources.pageSize = 4096;
        CpuMeter meter;
        const SystemSnapshot s = sampleProc(sources, meter);
        QCOMPARE(s.memTotal, 8000000LL * 1024);
        QCOMPARE(s.memUsed, 0);
        QCOMPARE(s.swapUsed, 0);
        QCOMPARE(s.processes, 3);
        QCOMPARE(s.topMemory, (QList<MemoryUser>{{"sane", 25 * 4096}}));
    }

    void processorTimeBetweenReadings()
    {
        const auto first = parseProcStat("cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 1 2 3 4\n");
        const auto second = parseProcStat("cpu  150 0 150 900 0 0 0 0 0 0\n");
        QVERIFY(first && second);
        QCOMPARE(cpuShareBetween(*first, *second), 0.5);
        QVERIFY(!cpuShareBetween(*second, *second)); // no time passed
        QVERIFY(!parseProcStat("intr 1 2 3"));
        QVERIFY(!parseProcStat("cpu  1 x 3 4"));

        CpuMeter meter;
        QVERIFY(!meter.measure(*first));
        QCOMPARE(meter.measure(*second), 0.5);
    }

    void pressureLevels_data()
    {
        QTest::addColumn<QString>("psi");
        QTest::addColumn<int>("level");
        QTest::newRow("calm") << fixture("proc-linux/pressure/memory") << 1;
        QTest::newRow("some stalled")
            << "some avg10=12.50 avg60=3.00 avg300=1.00 total=1\nfull avg10=2.00 avg60=0 "
               "avg300=0 total=0\n"
            << 2;
        QTest::newRow("all stalled") << "some avg10=40.00 avg60=3 avg300=1 total=1\nfull "
                                        "avg10=15.00 avg60=0 avg300=0 total=0\n"
                                     << 4;
        QTest::newRow("missing") << "" << 1;
    }
    void pressureLevels()
    {
        QFETCH(QString, psi);
        QFETCH(int, level);
        QCOMPARE(parsePressure(psi), level);
    }
};

QTEST_GUILESS_MAIN(TestSystemSampler)
#include "tst_SystemSampler.moc"
