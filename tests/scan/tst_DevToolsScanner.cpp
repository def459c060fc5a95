#include "DevToolsScanner.h"
#include "TempHome.h"

#include <QtTest>

namespace {

// A stand-in xcrun that answers "simctl list devices -j" with ~/simctl.json, when present.
const QByteArray kFakeXcrun = R"sh(#!/bin/sh
[ "$*" = "simctl list devices -j" ] || exit 64
[ -f "$HOME/simctl.json" ] || exit 72
cat "$HOME/simctl.json"
)sh";

const QByteArray kThreeDevices = R"({
  "devices": {
    "com.apple.CoreSimulator.SimRuntime.iOS-18-0": [
      {"name": "iPhone 16", "udid": "A", "isAvailable": true},
      {"name": "iPad Air", "udid": "B", "isAvailable": false,
       "availabilityError": "runtime profile not found"}
    ],
    "com.apple.CoreSimulator.SimRuntime.watchOS-11-0": [
      {"name": "Apple Watch", "udid": "C"}
    ]
  }
})";

struct Fixture
{
    TempHome home;

    Fixture() { home.installFakeTool("du"); }

    void sized(const QString &folder, int kilobytes) const
    {
        home.write(folder + "/.kb", QByteArray::number(kilobytes));
    }
};

const ScanItem *find(const QList<ScanItem> &rows, const QString &title)
{
    for (const ScanItem &row : rows) {
        if (row.title == title)
            return &row;
    }
    return nullptr;
}

} // namespace

class TestDevToolsScanner : public QObject
{
    Q_OBJECT

private slots:
    void readsSimulatorDevices_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("all");
        QTest::addColumn<int>("unavailable");
        QTest::newRow("three, one unavailable") << kThreeDevices << true << 3 << 1;
        QTest::newRow("no devices") << QByteArray(R"({"devices": {}})") << true << 0 << 0;
        QTest::newRow("runtime without devices")
            << QByteArray(R"({"devices": {"r": []}})") << true << 0 << 0;
        QTest::newRow("availability as text is not counted")
            << QByteArray(R"({"devices": {"r": [{"isAvailable": "NO"}, {}]}})") << true << 2 << 0;
        QTest::newRow("malformed")
            << QByteArray("xcrun: error: unable to find utility") << false << 0 << 0;
        QTest::newRow("truncated") << kThreeDevices.left(120) << false << 0 << 0;
        QTest::newRow("empty output") << QByteArray() << false << 0 << 0;
        QTest::newRow("empty object") << QByteArray("{}") << false << 0 << 0;
        QTest::newRow("no devices key") << QByteArray(R"({"runtimes": []})") << false << 0 << 0;
        QTest::newRow("devices is a list") << QByteArray(R"({"devices": []})") << false << 0 << 0;
        QTest::newRow("runtime is not a list")
            << QByteArray(R"({"devices": {"r": {"isAvailable": false}}})") << false << 0 << 0;
        QTest::newRow("device is not an object")
            << QByteArray(R"({"devices": {"r": [{"isAvailable": false}, "iPhone"]}})") << false << 0
            << 0;
    }
    void readsSimulatorDevices()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, read);
        QFETCH(int, all);
        QFETCH(int, unavailable);
        const auto devices = DevToolsScanner::parseSimctlDevices(json);
        QCOMPARE(devices.has_value(), read);
        if (devices)
            QCOMPARE(*devices, (DevToolsScanner::SimctlDevices{all, unavailable}));
    }

    void findsPresentCachesInTableOrder()
    {
        Fixture f;
        f.sized("Library/Developer/Xcode/DerivedData", 100);
        f.sized("Library/Developer/Xcode/Archives", 50);
        f.sized("Library/Developer/CoreSimulator/Caches", 7);
        f.sized("Library/Caches/Homebrew", 2000);
        f.sized("Library/Caches/pip", 30);
        f.sized(".npm/_cacache", 40);
        f.sized("go/pkg/mod", 60);
        f.sized("Library/Caches/ms-playwright", 500);
        f.sized("Library/Caches/Yarn", 0); // present but empty: no row
        f.sized("Library/Containers/com.docker.docker/Data", 9000);
        f.home.write(".cache/uv/wheel", "w"); // measured by the real du

        const QList<ScanItem> rows = DevToolsScanner::scan(f.home.path());
        QStringList titles;
        QStringList groups;
        for (const ScanItem &row : rows) {
            titles << row.title;
            if (!groups.contains(row.group))
                groups << row.group;
        }
        QCOMPARE(titles,
                 (QStringList{"Xcode DerivedData", "Xcode Archives", "CoreSimulator caches",
                              "Homebrew download cache", "npm cache", "uv cache", "pip cache",
                              "Go module cache", "Playwright browsers", "Docker data"}));
        QCOMPARE(groups, (QStringList{"Xcode", "Simulators", "Package managers", "Tooling"}));

        const ScanItem *derived = find(rows, "Xcode DerivedData");
        QCOMPARE(derived->id, f.home.file("Library/Developer/Xcode/DerivedData"));
        QCOMPARE(derived->path, std::optional<QString>(derived->id));
        QCOMPARE(derived->bytes, qint64(100) * 1024);
        QCOMPARE(derived->subtitle,
                 QStringLiteral("~/Library/Developer/Xcode/DerivedData  ·  rebuilt on next build"));
        QCOMPARE(derived->action, ScanItem::Action::Trash);
        QCOMPARE(derived->risk, ScanItem::Risk::Safe);

        const ScanItem *brew = find(rows, "Homebrew download cache");
        QCOMPARE(brew->subtitle, QStringLiteral("~/Library/Caches/Homebrew  ·  brew cleanup"));
        QCOMPARE(brew->action, ScanItem::Action::Command);
        QCOMPARE(brew->command, QStringLiteral("brew cleanup --prune=all -s"));
        QCOMPARE(find(rows, "npm cache")->command, QStringLiteral("npm cache clean --force"));
        QCOMPARE(find(rows, "npm cache")->subtitle, QStringLiteral("~/.npm/_cacache"));
        QCOMPARE(find(rows, "uv cache")->command, QStringLiteral("uv cache clean"));
        QVERIFY(find(rows, "uv cache")->bytes > 0);
        QCOMPARE(find(rows, "pip cache")->action, ScanItem::Action::Trash);

        QStringList waiting;
        for (const ScanItem &row : rows) {
            if (!row.isSafePick())
                waiting << row.title;
        }
        QCOMPARE(waiting, (QStringList{"Xcode Archives", "Go module cache", "Playwright browsers",
                                       "Docker data"}));
    }

    void nothingWithoutCachesOrSimulators()
    {
        Fixture f;
        f.home.mkdir("Library/Caches");
        QVERIFY(DevToolsScanner::scan(f.home.path()).isEmpty());
    }

    void simulatorRowsFollowTheTable_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("three, one unavailable")
            << kThreeDevices
            << QStringList{"Xcode caches", "Unavailable simulators (1)",
                           "All simulator devices (3)"};
        QTest::newRow("no devices") << QByteArray(R"({"devices": {}})")
                                    << QStringList{"Xcode caches", "All simulator devices (0)"};
        QTest::newRow("not json") << QByteArray("error") << QStringList{"Xcode caches"};
    }
    void simulatorRowsFollowTheTable()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, titles);
        Fixture f;
        f.home.installScript("xcrun", kFakeXcrun);
        f.home.write("simctl.json", json);
        f.sized("Library/Caches/com.apple.dt.Xcode", 3);
        f.sized("Library/Developer/CoreSimulator/Devices", 512);

        const QList<ScanItem> rows = DevToolsScanner::scan(f.home.path());
        QStringList shown;
        for (const ScanItem &row : rows)
            shown << row.title;
        QCOMPARE(shown, titles);

        if (const ScanItem *gone = find(rows, "Unavailable simulators (1)")) {
            QCOMPARE(gone->id, QStringLiteral("simctl-unavailable"));
            QVERIFY(!gone->path);
            QCOMPARE(gone->bytes, qint64(0));
            QCOMPARE(gone->command, QStringLiteral("xcrun simctl delete unavailable"));
            QVERIFY(gone->isSafePick());
            QVERIFY(DevToolsScanner::isOwnCommand(gone->command));
        }
        if (rows.size() > 1) {
            const ScanItem &all = rows.last();
            QCOMPARE(all.id, QStringLiteral("simctl-all"));
            QCOMPARE(all.group, QStringLiteral("Simulators"));
            QCOMPARE(all.path, std::optional<QString>(
                                   f.home.file("Library/Developer/CoreSimulator/Devices")));
            QCOMPARE(all.bytes, qint64(512) * 1024);
            QCOMPARE(all.subtitle, QStringLiteral("~/Library/Developer/CoreSimulator/Devices  ·  "
                                                  "devices are recreated on demand"));
            QCOMPARE(all.command,
                     QStringLiteral("xcrun simctl shutdown all; xcrun simctl delete all"));
            QVERIFY(!all.isSafePick());
        }
    }
};

QTEST_GUILESS_MAIN(TestDevToolsScanner)
#include "tst_DevToolsScanner.moc"
