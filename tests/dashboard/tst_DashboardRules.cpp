#include "DashboardRules.h"
#include "SystemWords.h"

#include <QtTest>

Q_DECLARE_METATYPE(DashboardRules::AlarmInputs)
Q_DECLARE_METATYPE(DashboardRules::WidgetCoverage)

using namespace DashboardRules;

namespace {

AlarmInputs figures(qint64 diskTotal, qint64 diskFree, qint64 memTotal, qint64 memUsed)
{
    AlarmInputs in;
    in.snapshot.diskTotal = diskTotal;
    in.snapshot.diskFree = diskFree;
    in.snapshot.memTotal = memTotal;
    in.snapshot.memUsed = memUsed;
    return in;
}

ScanItem rowWith(ScanItem::Action action)
{
    ScanItem item;
    item.id = QString::number(int(action));
    item.action = action;
    return item;
}

} // namespace

class TestDashboardRules : public QObject
{
    Q_OBJECT

private slots:
    void alarms_data()
    {
        QTest::addColumn<AlarmInputs>("inputs");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("firstModule");

        QTest::newRow("no figures yet") << AlarmInputs() << QStringList() << -1;
        QTest::newRow("disk 85%, memory 86%")
            << figures(100, 15, 100, 86) << QStringList{"Disk filling up", "Memory high"}
            << int(Module::Storage);
        QTest::newRow("disk exactly 90%")
            << figures(100, 10, 0, 0) << QStringList{"Disk filling up"} << int(Module::Storage);
        QTest::newRow("disk 91%") << figures(100, 9, 0, 0) << QStringList{"Disk 91% full"}
                                  << int(Module::Storage);
        QTest::newRow("disk 95.7% cut to 95")
            << figures(1000, 43, 0, 0) << QStringList{"Disk 95% full"} << int(Module::Storage);
        QTest::newRow("disk exactly 80%") << figures(100, 20, 0, 0) << QStringList() << -1;
        QTest::newRow("memory exactly 85%") << figures(0, 0, 100, 85) << QStringList() << -1;
        QTest::newRow("memory exactly 90%")
            << figures(0, 0, 100, 90) << QStringList{"Memory high"} << int(Module::TuneUp);
        QTest::newRow("memory 93%")
            << figures(0, 0, 100, 93) << QStringList{"Memory 93%"} << int(Module::TuneUp);

        AlarmInputs swap;
        swap.snapshot.swapUsed = 2000000000;
        QTest::newRow("swap exactly 2 GB") << swap << QStringList() << -1;
        swap.snapshot.swapUsed = 2000000001;
        QTest::newRow("swap above 2 GB")
            << swap << QStringList{"Swapping 2 GB"} << int(Module::TuneUp);

        for (const int level : {2, 3, 4, 5}) {
            AlarmInputs pressure;
            pressure.snapshot.memoryPressure = level;
            QTest::addRow("pressure %d", level)
                << pressure
                << (level == 2   ? QStringList{"Memory pressure"}
                    : level >= 4 ? QStringList{"Memory pressure critical"}
                                 : QStringList())
                << (level == 3 ? -1 : int(Module::TuneUp));
        }

        AlarmInputs counts;
        counts.frozenApps = 2;
        counts.securityWarnings = 1;
        counts.malicious = 2;
        counts.updates = 1;
        QTest::newRow("counts") << counts
                                << QStringList{"2 not responding", "1 security", "2 malware",
                                               "1 update"}
                                << int(Module::TuneUp);
        AlarmInputs updates;
        updates.updates = 2;
        QTest::newRow("two updates") << updates << QStringList{"2 updates"} << int(Module::Updates);

        AlarmInputs cpu;
        cpu.snapshot.cpuUsage = 0.9;
        QTest::newRow("processor exactly 0.9") << cpu << QStringList() << -1;
        cpu.snapshot.cpuUsage = 0.999;
        QTest::newRow("processor just under 1")
            << cpu << QStringList{"CPU 99%"} << int(Module::TuneUp);

        AlarmInputs all = figures(100, 5, 100, 95);
        all.snapshot.swapUsed = 3000000000;
        all.snapshot.memoryPressure = 4;
        all.snapshot.cpuUsage = 0.95;
        all.frozenApps = 1;
        all.securityWarnings = 3;
        all.malicious = 1;
        all.updates = 4;
        QTest::newRow("everything at once")
            << all << QStringList{"Disk 95% full",    "Memory 95%",
                                  "Swapping 3 GB",    "Memory pressure critical",
                                  "1 not responding", "CPU 95%",
                                  "3 security",       "1 malware",
                                  "4 updates"}
            << int(Module::Storage);
    }
    void alarms()
    {
        QFETCH(AlarmInputs, inputs);
        QFETCH(QStringList, texts);
        QFETCH(int, firstModule);
        const QList<WidgetAlarm> built = DashboardRules::alarms(inputs);
        QStringList got;
        QSet<QString> ids;
        for (const WidgetAlarm &a : built) {
            got << a.text;
            ids.insert(a.id);
        }
        QCOMPARE(got, texts);
        QCOMPARE(ids.size(), built.size());
        QCOMPARE(built.isEmpty() ? -1 : int(built.first().module), firstModule);
    }

    void healthWords_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("word");
        QTest::newRow("100") << 100 << "Excellent";
        QTest::newRow("85") << 85 << "Excellent";
        QTest::newRow("84") << 84 << "Good";
        QTest::newRow("70") << 70 << "Good";
        QTest::newRow("69") << 69 << "Fair";
        QTest::newRow("50") << 50 << "Fair";
        QTest::newRow("49") << 49 << "Needs care";
    }
    void healthWords()
    {
        QFETCH(int, score);
        QFETCH(QString, word);
        QCOMPARE(healthLabel(score), word);
    }

    void sparkline_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::newRow("empty") << QList<double>() << QList<QPointF>();
        QTest::newRow("one value") << QList<double>{0.5} << QList<QPointF>();
        QTest::newRow("2, 4, 8") << QList<double>{2, 4, 8}
                                 << QList<QPointF>{{0, 16.5}, {50, 11}, {100, 0}};
        QTest::newRow("0 and 10") << QList<double>{0, 10} << QList<QPointF>{{0, 22}, {100, 0}};
        QTest::newRow("all equal")
            << QList<double>{0.3, 0.3, 0.3} << QList<QPointF>{{0, 0}, {50, 0}, {100, 0}};
        QTest::newRow("all zero: along the bottom")
            << QList<double>{0, 0} << QList<QPointF>{{0, 22}, {100, 22}};
        QTest::newRow("negative clamped to the bottom")
            << QList<double>{-1, 1} << QList<QPointF>{{0, 22}, {100, 0}};
    }
    void sparkline()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<QPointF>, points);
        QCOMPARE(sparklinePoints(values, 100, 22), points);
    }

    void fortyValuesSpanTheWidth()
    {
        QList<double> values;
        for (int i = 0; i < 40; ++i)
            values << i / 39.0;
        const QList<QPointF> points = sparklinePoints(values, 78, 22);
        QCOMPARE(points.size(), 40);
        QCOMPARE(points.first(), QPointF(0, 22));
        QCOMPARE(points.last(), QPointF(78, 0));
        QCOMPARE(points.at(1).x(), 2.0);
    }

    // The widget's "All clear" speaks only for parts that reached a verdict.
    void widgetAllClear_data()
    {
        QTest::addColumn<int>("alarms");
        QTest::addColumn<WidgetCoverage>("coverage");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sentence");
        const WidgetCoverage every{true, true, true, true, true};
        QTest::newRow("all measured") << 0 << every << "All clear"
                                      << "Everything looks healthy. Run a Smart Scan any time.";
        QTest::newRow("some unknown")
            << 0 << WidgetCoverage{true, true, false, true, false} << "3 of 5 checked"
            << "No alarms in what could be checked. Not checked yet: security, updates. A Smart "
               "Scan checks what this system allows.";
        QTest::newRow("none measured")
            << 0 << WidgetCoverage{} << "0 of 5 checked"
            << "No alarms in what could be checked. Not checked yet: disk and memory, running "
               "apps, security, malware scan, updates. A Smart Scan checks what this system "
               "allows.";
        QTest::newRow("an alarm, whatever was checked")
            << 1 << WidgetCoverage{} << "Needs attention" << QString();
    }
    void widgetAllClear()
    {
        QFETCH(int, alarms);
        QFETCH(WidgetCoverage, coverage);
        QTEST(alarmStatus(alarms, coverage), "status");
        if (alarms == 0)
            QTEST(summary(coverage), "sentence");
    }

    void heroStates_data()
    {
        QTest::addColumn<bool>("wiping");
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<qint64>("safe");
        QTest::addColumn<QString>("headline");
        QTest::newRow("first visit")
            << false << false << false << qint64(0) << "Your weekly computer checkup";
        QTest::newRow("scanning") << false << true << false << qint64(0)
                                  << onThisSystem("Scanning your Mac…", "Scanning your computer…");
        QTest::newRow("cleaning wins over scanning")
            << true << true << true << qint64(5) << "Cleaning…";
        QTest::newRow("results with safe bytes")
            << false << false << true << qint64(2500000000) << "2.5 GB can go right now";
        QTest::newRow("results with nothing safe")
            << false << false << true << qint64(0) << "Nothing safe left to clean";
    }
    void heroStates()
    {
        QFETCH(bool, wiping);
        QFETCH(bool, scanning);
        QFETCH(bool, scanned);
        QFETCH(qint64, safe);
        QFETCH(QString, headline);
        QCOMPARE(heroHeadline(heroState(wiping, scanning, scanned), safe), headline);
    }

    void heroOffersCleanForUpdatesToo()
    {
        QVERIFY(!heroOffersClean(0, 0));
        QVERIFY(heroOffersClean(0, 2));
        QVERIFY(heroOffersClean(1, 0));
    }

    void cleanOutcomeByActionKind_data()
    {
        QTest::addColumn<QList<ScanItem>>("rows");
        QTest::addColumn<QString>("sentence");
        using A = ScanItem::Action;
        QTest::newRow("nothing") << QList<ScanItem>() << "Nothing is removed.";
        QTest::newRow("one to the Trash")
            << QList<ScanItem>{rowWith(A::Trash)} << "1 item goes to the Trash.";
        QTest::newRow("command then trash counts as Trash")
            << QList<ScanItem>{rowWith(A::Trash), rowWith(A::CommandThenTrash)}
            << "2 items go to the Trash.";
        QTest::newRow("commands only") << QList<ScanItem>{rowWith(A::Command), rowWith(A::Command)}
                                       << "2 are cleaned by their own command.";
        QTest::newRow("every kind")
            << QList<ScanItem>{rowWith(A::Trash), rowWith(A::Command), rowWith(A::Admin),
                               rowWith(A::Admin), rowWith(A::None)}
            << "1 item goes to the Trash; 1 is cleaned by its own command; 2 need your "
               "administrator password.";
    }
    void cleanOutcomeByActionKind()
    {
        QFETCH(QList<ScanItem>, rows);
        QFETCH(QString, sentence);
        QCOMPARE(cleanOutcome(rows), sentence);
    }
};

QTEST_GUILESS_MAIN(TestDashboardRules)
#include "tst_DashboardRules.moc"
