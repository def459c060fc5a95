#include "DeveloperReports.h"
#include "DeveloperSwitches.h"

#include "HomebrewPrefix.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QtTest>

using namespace DeveloperReports;
using Answer = RunningApps::Answer;
using Kind = PostureControl::Kind;
using Status = PostureControl::Status;

namespace {

RunningApp app(qint32 pid, const QString &name, double cpu, qint64 memory)
{
    RunningApp entry;
    entry.pid = pid;
    entry.name = name;
    entry.cpu = cpu;
    entry.memory = memory;
    return entry;
}

PostureControl control(const QString &id, PostureLevel level, Kind kind, Status status,
                       bool needsAdmin = false, std::optional<QString> link = std::nullopt)
{
    PostureControl entry;
    entry.id = id;
    entry.level = level;
    entry.kind = kind;
    entry.status = status;
    entry.needsAdmin = needsAdmin;
    entry.link = std::move(link);
    return entry;
}

// What one run of the switches did.
struct Run
{
    QStringList jobs;
    QStringList lines;
    QList<int> exits;
    bool returned = false;
};

Run runWith(const QStringList &present)
{
    Run run;
    DeveloperSwitches switches;
    switches.isSet = [present](const QString &name) { return present.contains(name); };
    switches.printLine = [&run](const QString &line) { run.lines.append(line); };
    switches.exit = [&run](int status) { run.exits.append(status); };
    switches.renderShots = [&run] { run.jobs.append(QStringLiteral("render")); };
    switches.architectureFacts = [&run] {
        run.jobs.append(QStringLiteral("arch"));
        return ArchitectureFacts{};
    };
    switches.sampleApps = [&run] {
        run.jobs.append(QStringLiteral("procs"));
        return QList<RunningApp>();
    };
    switches.buildCatalogue = [&run] {
        run.jobs.append(QStringLiteral("posture"));
        return QList<PostureControl>();
    };
    run.returned = switches.run();
    return run;
}

} // namespace

class TestDeveloperSwitches : public QObject
{
    Q_OBJECT

private slots:
    void firstPresentSwitchActs_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("jobs");
        QTest::addColumn<int>("lineCount");

        QTest::newRow("none: nothing printed, the launch goes on")
            << QStringList() << QStringList() << 0;
        QTest::newRow("render alone") << QStringList{"VX_RENDER"} << QStringList{"render"} << 0;
        QTest::newRow("render before arch, procs and posture")
            << QStringList{"VX_POSTURE", "VX_PROCS", "VX_ARCH", "VX_RENDER"}
            << QStringList{"render"} << 0;
        QTest::newRow("arch before procs")
            << QStringList{"VX_PROCS", "VX_ARCH"} << QStringList{"arch"} << 5;
        QTest::newRow("procs before posture")
            << QStringList{"VX_POSTURE", "VX_PROCS"} << QStringList{"procs"} << 1;
        // The catalogue is built twice: once for the listing, once for the table.
        QTest::newRow("posture alone")
            << QStringList{"VX_POSTURE"} << QStringList{"posture", "posture"} << 2;
        QTest::newRow("an unknown variable is no switch")
            << QStringList{"VX_OTHER"} << QStringList() << 0;
    }
    void firstPresentSwitchActs()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, jobs);
        QFETCH(int, lineCount);
        const Run run = runWith(present);
        QCOMPARE(run.jobs, jobs);
        QCOMPARE(run.lines.size(), lineCount);
        // A job always ends the process with status 0; without one the task goes on.
        QCOMPARE(run.exits, jobs.isEmpty() ? QList<int>() : QList<int>{0});
        QCOMPARE(run.returned, !jobs.isEmpty());
    }

    void emptyValueCountsAsSet()
    {
        const QString name = QStringLiteral("VX_ARCH");
        qunsetenv("VX_ARCH");
        QVERIFY(!DeveloperSwitches::environmentHas(name));
        qputenv("VX_ARCH", "");
        QVERIFY(DeveloperSwitches::environmentHas(name));
        qputenv("VX_ARCH", "1");
        QVERIFY(DeveloperSwitches::environmentHas(name));
        qunsetenv("VX_ARCH");
    }

    void fixedColumns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << "on" << 9 << "on       ";
        QTest::newRow("exact") << "auto/admin" << 10 << "auto/admin";
        QTest::newRow("cut") << "unavailable" << 9 << "unavailab";
        QTest::newRow("empty") << "" << 3 << "   ";
        // Lengths count UTF-16 code units: a character outside the basic plane takes two.
        QTest::newRow("surrogate pair counts twice") << QString::fromUtf8("\xF0\x9F\x98\x80x") << 3
                                                     << QString::fromUtf8("\xF0\x9F\x98\x80x");
    }
    void fixedColumns()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(fixedColumn(text, width), expected);
    }

    void decimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("half") << 3.5 << "3.5";
        QTest::newRow("quarter past") << 112.25 << "112.25";
        QTest::newRow("whole") << 99.0 << "99.0";
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("one tenth") << 0.1 << "0.1";
    }
    void decimals()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(decimalText(value), text);
    }

    void architectureReport_data()
    {
        QTest::addColumn<QString>("uname");
        QTest::addColumn<QString>("prefix"); // empty: not installed
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("brew installed, uname trimmed")
            << " x86_64\n"
            << "/home/linuxbrew/.linuxbrew"
            << QStringList{"native slice : x86_64", "uname -m     : x86_64",
                           "brew prefix  : /home/linuxbrew/.linuxbrew",
                           "brew binary  : /home/linuxbrew/.linuxbrew/bin/brew",
                           onThisSystem("macOS        : Debian GNU/Linux 12 (bookworm)",
                                        "system       : Debian GNU/Linux 12 (bookworm)")};
        QTest::newRow("no brew, no shell")
            << ""
            << ""
            << QStringList{"native slice : x86_64",
                           "uname -m     : ", "brew prefix  : (not installed)",
                           "brew binary  : (not installed)",
                           onThisSystem("macOS        : Debian GNU/Linux 12 (bookworm)",
                                        "system       : Debian GNU/Linux 12 (bookworm)")};
    }
    void architectureReport()
    {
        QFETCH(QString, uname);
        QFETCH(QString, prefix);
        QFETCH(QStringList, lines);
        ArchitectureFacts facts;
        facts.nativeArchitecture = QStringLiteral("x86_64");
        facts.unameOutput = uname;
        if (!prefix.isEmpty())
            facts.brewPrefix = prefix;
        facts.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        QCOMPARE(DeveloperReports::architectureReport(facts), lines);
        // Labels are 15 characters with the colon as the 14th, so the values line up.
        for (const QString &line : std::as_const(lines))
            QCOMPARE(line.mid(12, 3), QStringLiteral(" : "));
    }

    void architectureFactsOfThisMachine()
    {
        TempHome home;
        HomebrewPrefix prefix(home.mkdir(QStringLiteral("brew")));
        prefix.installTool(QStringLiteral("brew"), "#!/bin/sh\nexit 0\n");
        const ArchitectureFacts facts = DeveloperSwitches::system(nullptr).architectureFacts();
        // The architecture this build is for, not a fixed one.
        QCOMPARE(facts.nativeArchitecture, QSysInfo::buildCpuArchitecture());
        QCOMPARE(facts.brewPrefix, std::optional<QString>(prefix.path()));
        QVERIFY(!facts.unameOutput.trimmed().isEmpty());
        QVERIFY(!facts.systemVersion.isEmpty());
    }

    void runningAppsReport_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QList<RunningApp>>("apps");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("no app sampled: the first line alone")
            << false << QList<RunningApp>() << QStringList{"Accessibility granted: false"};

        // Largest memory first, ties in sampled order; names cut or padded to 24 so " pid "
        // always starts at the 27th character; each probe answer has its word.
        QTest::newRow("sorted, columns, state words")
            << true
            << QList<RunningApp>{app(10, "Finder", 0.0, 93'800'000),
                                 app(11, "A name that is far longer than the column", 3.5,
                                     2'000'000'000),
                                 app(12, "Podcasts", 112.25, 93'800'000),
                                 app(13, "Photoshop", 99.1, 3'400'000'000)}
            << QStringList{"Accessibility granted: true",
                           "  Photoshop                pid 13\tcpu 99.1%\t3.4 GB\tNOT RESPONDING",
                           "  A name that is far longe pid 11\tcpu 3.5%\t2 GB\tunknown",
                           "  Finder                   pid 10\tcpu 0.0%\t93.8 MB\tresponding",
                           "  Podcasts                 pid 12\tcpu 112.25%\t93.8 MB\tresponding"};

        QList<RunningApp> many;
        for (int i = 1; i <= 14; ++i)
            many.append(app(100 + i, QStringLiteral("App %1").arg(i), 1.0, qint64(i) * 1'000'000));
        QStringList twelve{"Accessibility granted: false"};
        for (int i = 14; i >= 3; --i)
            twelve.append(QStringLiteral("  %1 pid %2\tcpu 1.0%\t%3 MB\tresponding")
                              .arg(fixedColumn(QStringLiteral("App %1").arg(i), 24))
                              .arg(100 + i)
                              .arg(i));
        QTest::newRow("more than twelve: the twelve biggest") << false << many << twelve;
    }
    void runningAppsReport()
    {
        QFETCH(bool, granted);
        QFETCH(QList<RunningApp>, apps);
        QFETCH(QStringList, lines);
        const auto probe = [](qint32 pid) {
            switch (pid) {
            case 11:
                return Answer::Disabled;
            case 13:
                return Answer::NoAnswer;
            case 12:
                return Answer::Failed;
            default:
                return Answer::Answered;
            }
        };
        const QStringList report = DeveloperReports::runningAppsReport(granted, apps, probe);
        QCOMPARE(report, lines);
        for (qsizetype i = 1; i < report.size(); ++i)
            QCOMPARE(report.at(i).indexOf(QStringLiteral(" pid ")), 26);
    }

    void runningAppsReportOfThisMachine()
    {
        // Nothing here can ask other programs whether they respond: access reads false and
        // every app "unknown".
        const DeveloperSwitches switches = DeveloperSwitches::system(nullptr);
        QVERIFY(!switches.accessibilityGranted());
        QCOMPARE(respondingWord(switches.probe(1)), QStringLiteral("unknown"));
        const QStringList report = DeveloperReports::runningAppsReport(
            switches.accessibilityGranted(), {app(1, "Some app", 0, 1)}, switches.probe);
        QCOMPARE(report.first(), QStringLiteral("Accessibility granted: false"));
        QVERIFY(report.last().endsWith(QStringLiteral("\tunknown")));
    }

    void postureReport_data()
    {
        QTest::addColumn<QList<PostureControl>>("controls");
        QTest::addColumn<QStringList>("lines");

        const QStringList header{"", "--- command table (dry run, nothing executed) ---"};
        QTest::newRow("empty catalogue: the empty line and the header")
            << QList<PostureControl>() << header;

        const QList<PostureControl> controls{
            control("firewall", PostureLevel::Safe, Kind::Auto, Status::On, true),
            control("ads", PostureLevel::Safe, Kind::Auto, Status::Off, false),
            control("autologin", PostureLevel::Safe, Kind::Auto, Status::Unavailable, true),
            control("nothing", PostureLevel::Baseline, Kind::Auto, Status::Unknown, false),
            control("filevault", PostureLevel::Safe, Kind::Guided, Status::On, false, "x"),
            control("outboundfw", PostureLevel::Safest, Kind::Advisory, Status::Off, false, "x"),
            control("bare", PostureLevel::Extreme, Kind::Advisory, Status::Off),
        };
        QTest::newRow("listing and table")
            << controls
            << QStringList{"on       safe     auto/admin firewall",
                           "off      safe     auto/user  ads",
                           "unavailabsafe     auto/admin autologin",
                           "unknown  baseline auto/user  nothing",
                           "on       safe     guided     filevault",
                           "off      safest   guided     outboundfw",
                           "off      extreme  advisory   bare",
                           "",
                           "--- command table (dry run, nothing executed) ---",
                           "firewall:",
                           "   on : [admin] fw on",
                           "   off: [admin] fw off",
                           "ads:",
                           "   on : [user]  ads off",
                           "   off: [admin] ads back",
                           "autologin:",
                           "   on : [admin] no autologin",
                           "   off: (one way, by design)",
                           "nothing:",
                           "   on : MISSING",
                           "   off: (one way, by design)"};
    }
    void postureReport()
    {
        QFETCH(QList<PostureControl>, controls);
        QFETCH(QStringList, lines);
        // Each line's tag follows that command's own administrator flag.
        const auto commands = [](const QString &id, bool on) -> std::optional<PostureCommand> {
            if (id == QLatin1String("firewall"))
                return PostureCommand{on ? QStringLiteral("fw on") : QStringLiteral("fw off"),
                                      true};
            if (id == QLatin1String("ads"))
                return on ? PostureCommand{QStringLiteral("ads off"), false}
                          : PostureCommand{QStringLiteral("ads back"), true};
            if (id == QLatin1String("autologin") && on)
                return PostureCommand{QStringLiteral("no autologin"), true};
            return std::nullopt;
        };
        QCOMPARE(DeveloperReports::postureReport(controls, controls, commands), lines);
    }

    void postureTableIsBuiltAgain()
    {
        // The table lists what the second build holds, not the listing's controls.
        const QList<PostureControl> listing{
            control("a", PostureLevel::Safe, Kind::Auto, Status::Off, false)};
        const QList<PostureControl> table{
            control("b", PostureLevel::Safe, Kind::Auto, Status::On, false)};
        const QStringList report = DeveloperReports::postureReport(
            listing, table, [](const QString &, bool) { return std::optional<PostureCommand>(); });
        QCOMPARE(report.first(), QStringLiteral("off      safe     auto/user  a"));
        QCOMPARE(report.at(3), QStringLiteral("b:"));
    }
};

QTEST_GUILESS_MAIN(TestDeveloperSwitches)
#include "tst_DeveloperSwitches.moc"
