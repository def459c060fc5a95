#include "AdminCommand.h"
#include "AdminShellExecutor.h"
#include "AppSettings.h"
#include "PostureCatalogue.h"
#include "PostureCommands.h"
#include "PostureModel.h"
#include "SystemWords.h"
#include "MountNamespace.h"
#include "TempHome.h"
#include "TreeSnapshot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimeZone>
#include <QtTest>

#include <sys/mount.h>

using Status = PostureControl::Status;
using Statuses = QHash<QString, Status>;

namespace {

// The catalogue with every probe silent: what a machine without the macOS tools reports.
QList<PostureControl> silentCatalogue()
{
    PostureProbes probes;
    probes.shell = [](const QString &) { return QString(); };
    probes.exists = [](const QString &) { return false; };
    probes.sshListener = [] { return QStringLiteral("CLOSED"); };
    return buildPostureControls(probes);
}

QList<PostureControl> withStatuses(const Statuses &statuses)
{
    QList<PostureControl> controls = silentCatalogue();
    for (PostureControl &control : controls)
        control.status = statuses.value(control.id, control.status);
    return controls;
}

// Every control that can be read set on.
Statuses allKnownOn()
{
    Statuses statuses;
    for (const PostureControl &control : silentCatalogue()) {
        if (control.status != Status::Unknown || control.id == u"analytics")
            statuses.insert(control.id, Status::On);
    }
    return statuses;
}

QStringList idsOf(const QList<PostureControl> &controls)
{
    QStringList ids;
    for (const PostureControl &control : controls)
        ids.append(control.id);
    return ids;
}

// A stand-in machine and executor: the commands it runs move the controls they name, unless
// told to fail or to leave a control as it is.
struct FakeMac : PostureExecutor
{
    Statuses state;
    QList<std::pair<QStringList, bool>> runs;
    std::optional<QString> adminAnswer; // a failure message for administrator runs
    QSet<QString> stubborn;             // controls whose command does nothing

    QFuture<std::optional<QString>> run(const QStringList &commands, bool admin) override
    {
        runs.append({commands, admin});
        if (admin && adminAnswer)
            return QtFuture::makeReadyFuture(adminAnswer);
        for (const QString &command : commands) {
            for (const PostureControl &control : silentCatalogue()) {
                for (bool on : {true, false}) {
                    const auto built = postureApplyCommand(control.id, on);
                    if (built && built->command == command && !stubborn.contains(control.id))
                        state.insert(control.id, on ? Status::On : Status::Off);
                }
            }
        }
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
};

struct Fixture
{
    TempHome home;
    std::shared_ptr<FakeMac> mac = std::make_shared<FakeMac>();
    PostureModel model{mac};

    Fixture()
    {
        model.setSnapshotsPath(home.file(QStringLiteral("history/posture-snapshots.json")));
        QDir().mkpath(home.file(QStringLiteral("history")));
        model.setCatalogueBuilder([mac = mac] { return withStatuses(mac->state); });
        model.setUrlOpener([](const QUrl &) { return true; });
    }

    bool scanned()
    {
        model.scan();
        return QTest::qWaitFor([this] { return !model.isScanning(); }, 10000);
    }

    bool settled()
    {
        return QTest::qWaitFor([this] { return !model.isApplying(); }, 10000);
    }
};

QByteArray snapshotJson(double taken, QJsonValue from, QJsonValue to)
{
    QJsonObject object{{"taken", taken},
                       {"fromLevel", from},
                       {"toLevel", to},
                       {"previous", QJsonObject{{"firewall", "off"}}}};
    return QJsonDocument(QJsonArray{object}).toJson();
}

} // namespace

class TestPostureModel : public QObject
{
    Q_OBJECT

private slots:
    void derivedValues_data()
    {
        QTest::addColumn<Statuses>("statuses");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("onCount");
        QTest::addColumn<int>("extraOn");

        Statuses none;
        for (const PostureControl &control : silentCatalogue())
            none.insert(control.id, Status::Unknown);
        // Silent probes: only the "no process, no login user" readings are on.
        QTest::newRow("nothing answers") << Statuses() << 0 << 4 * 100 / 15 << 4 << 1;
        QTest::newRow("every readable control on") << allKnownOn() << 4 << 100 << 16 << 6;
        QTest::newRow("everything unknown") << none << 0 << 0 << 0 << 0;
        Statuses safeOnly = allKnownOn();
        safeOnly.insert(QStringLiteral("airdrop"), Status::Off);
        QTest::newRow("one safer control off") << safeOnly << 1 << 15 * 100 / 16 << 15 << 6;
        Statuses saferOnly = allKnownOn();
        saferOnly.insert(QStringLiteral("autologout"), Status::Off);
        saferOnly.insert(QStringLiteral("handoff"), Status::Off);
        QTest::newRow("one safest control off") << saferOnly << 2 << 100 << 16 << 4;
        Statuses optInOff = allKnownOn();
        optInOff.insert(QStringLiteral("icloudoff"), Status::Off);
        optInOff.insert(QStringLiteral("recoverylock"), Status::Off);
        QTest::newRow("opt-in controls do not hold a level") << optInOff << 4 << 100 << 16 << 6;
    }

    void derivedValues()
    {
        QFETCH(Statuses, statuses);
        QFETCH(int, level);
        QFETCH(int, score);
        QFETCH(int, onCount);
        QFETCH(int, extraOn);
        Fixture f;
        f.model.setControlList(withStatuses(statuses));
        QCOMPARE(int(f.model.currentLevel()), level);
        QCOMPARE(f.model.recommendedScore(), score);
        QCOMPARE(f.model.recommendedOnCount(), onCount);
        QCOMPARE(f.model.recommendedCount(), 20);
        QCOMPARE(f.model.extraOnCount(), extraOn);
    }

    void beforeFirstScan()
    {
        Fixture f;
        QVERIFY(f.model.controlsUpTo(PostureLevel::Extreme).isEmpty());
        QCOMPARE(f.model.currentLevel(), PostureLevel::Baseline);
        QCOMPARE(f.model.recommendedCount(), 1);
        QCOMPARE(f.model.recommendedScore(), 0);
    }

    void pendingAndIncluded()
    {
        Fixture f;
        f.model.setControlList(silentCatalogue());
        QVERIFY(f.model.controlsAt(PostureLevel::Baseline).isEmpty());
        QCOMPARE(f.model.controlsAt(PostureLevel::Safest).size(), 5);
        f.model.choose(int(PostureLevel::Safest));
        const QStringList automatic = {"firewall", "autoupdate", "screenlock", "guest",
                                       "ads",      "stealth",    "airdrop",    "securekeyboard"};
        QCOMPARE(idsOf(f.model.automaticChanges()), automatic);
        QCOMPARE(idsOf(f.model.costlyChanges()), QStringList({"airdrop", "siri"}));
        // Controls that are on and opt-in ones never wait; unknown ones do.
        const QStringList pending = idsOf(f.model.pendingChanges());
        QVERIFY(!pending.contains(QStringLiteral("ssh")));
        QVERIFY(pending.contains(QStringLiteral("findmy")));

        f.model.acknowledge(QStringLiteral("handoff"));
        QVERIFY(idsOf(f.model.automaticChanges()).contains(QStringLiteral("handoff")));
        QCOMPARE(AppSettings::stringListValue(QStringLiteral("postureAcknowledged")),
                 QStringList{QStringLiteral("handoff")});
        f.model.toggleExcluded(QStringLiteral("ads"));
        QVERIFY(!idsOf(f.model.automaticChanges()).contains(QStringLiteral("ads")));
        f.model.toggleExcluded(QStringLiteral("ads"));
        QVERIFY(idsOf(f.model.automaticChanges()).contains(QStringLiteral("ads")));

        f.model.unacknowledge(QStringLiteral("handoff"));
        QVERIFY(f.model.excluded().contains(QStringLiteral("handoff")));
        QVERIFY(AppSettings::stringListValue(QStringLiteral("postureAcknowledged")).isEmpty());
        f.model.acknowledge(QStringLiteral("handoff"));
        QVERIFY(!f.model.excluded().contains(QStringLiteral("handoff")));

        // Picking a level forgets the unticked controls and asks for the warning again.
        f.model.toggleExcluded(QStringLiteral("ads"));
        f.model.setConfirmedExtreme(true);
        f.model.choose(int(PostureLevel::Extreme));
        QVERIFY(f.model.excluded().isEmpty());
        QVERIFY(f.model.needsExtremeConfirmation());
        f.model.setConfirmedExtreme(true);
        QVERIFY(!f.model.needsExtremeConfirmation());
    }

    void firstScanPicksTheLevel_data()
    {
        QTest::addColumn<Statuses>("statuses");
        QTest::addColumn<PostureLevel>("selected");
        QTest::newRow("below Safer shows Safe") << Statuses() << PostureLevel::Safe;
        Statuses safest = allKnownOn();
        safest.insert(QStringLiteral("autologout"), Status::Off);
        QTest::newRow("at Safest shows Safest") << safest << PostureLevel::Safest;
    }

    void firstScanPicksTheLevel()
    {
        QFETCH(Statuses, statuses);
        QFETCH(PostureLevel, selected);
        Fixture f;
        f.mac->state = statuses;
        QVERIFY(f.scanned());
        QVERIFY(f.model.hasScanned());
        QCOMPARE(f.model.controlList().size(), 30);
        QCOMPARE(f.model.selected(), selected);
        // Later scans leave the choice alone.
        f.model.choose(int(PostureLevel::Extreme));
        QVERIFY(f.scanned());
        QCOMPARE(f.model.selected(), PostureLevel::Extreme);
    }

    void levelChange()
    {
        Fixture f;
        QVERIFY(f.scanned());
        f.model.choose(int(PostureLevel::Safer));
        f.mac->stubborn = {QStringLiteral("stealth")};
        QStringList progress;
        connect(&f.model, &PostureModel::progressChanged, this,
                [&] { progress.append(f.model.progress()); });
        f.model.applyLevel();
        QVERIFY(f.settled());
        QCOMPARE(progress, QStringList({"Applying 4 system settings…", "Applying your settings…",
                                        "Checking what actually changed…", ""}));

        QCOMPARE(f.mac->runs.size(), 2);
        QVERIFY(f.mac->runs.at(0).second);           // administrator commands first, in one run
        QVERIFY(!f.mac->runs.at(1).second);          // then the user's own
        QCOMPARE(f.mac->runs.at(0).first.size(), 4); // firewall, autoupdate, guest, stealth
        QCOMPARE(f.mac->runs.at(1).first.size(), 4); // screenlock, ads, airdrop, keyboard
        QCOMPARE(f.model.statusMessage(),
                 onThisSystem("Made 7 of 8 changes. Your Mac is now at Baseline. Did not change: "
                              "Stealth mode.",
                              "Made 7 of 8 changes. Your computer is now at Baseline. Did not "
                              "change: Stealth mode."));
        QVERIFY(f.model.progress().isEmpty());
        QCOMPARE(f.model.snapshots().size(), 1);
        const PostureSnapshot &entry = f.model.snapshots().constFirst();
        QCOMPARE(entry.fromLevel, PostureLevel::Baseline);
        QCOMPARE(entry.toLevel, PostureLevel::Safer);
        QCOMPARE(entry.previous.value(QStringLiteral("firewall")), Status::Off);
        QCOMPARE(entry.previous.value(QStringLiteral("ssh")), Status::On);
    }

    void cancelledLevelChangeLeavesNoHistory()
    {
        Fixture f;
        QVERIFY(f.scanned());
        f.mac->adminAnswer = QStringLiteral("Cancelled. Nothing was changed.");
        f.model.applyLevel();
        QVERIFY(f.settled());
        QCOMPARE(f.model.statusMessage(), QStringLiteral("Cancelled. Nothing was changed."));
        QCOMPARE(f.mac->runs.size(), 1); // the plain run is skipped
        QVERIFY(f.model.snapshots().isEmpty());
        QVERIFY(!QFile::exists(f.model.snapshotsPath()));
    }

    void undoKeepsWhatWasOnBefore()
    {
        Fixture f;
        // The user had the firewall and the guest account right before the change.
        f.mac->state = {{QStringLiteral("firewall"), Status::On},
                        {QStringLiteral("guest"), Status::On}};
        QVERIFY(f.scanned());
        f.model.choose(int(PostureLevel::Safer));
        f.model.applyLevel();
        QVERIFY(f.settled());
        f.mac->runs.clear();
        QStringList progress;
        connect(&f.model, &PostureModel::progressChanged, this,
                [&] { progress.append(f.model.progress()); });

        f.model.undo(int(PostureLevel::Baseline), f.model.snapshots().constFirst().id);
        QVERIFY(f.settled());
        QCOMPARE(f.mac->state.value(QStringLiteral("firewall")), Status::On);
        QCOMPARE(f.mac->state.value(QStringLiteral("guest")), Status::On);
        QCOMPARE(f.mac->state.value(QStringLiteral("stealth")), Status::Off);
        QCOMPARE(f.mac->state.value(QStringLiteral("screenlock")), Status::Off);
        QCOMPARE(f.model.statusMessage(), QStringLiteral("Undid 6 of 6 changes."));
        QCOMPARE(progress.value(0), QStringLiteral("Undoing 6 changes…"));
        QCOMPARE(f.model.selected(), PostureLevel::Baseline);
        QCOMPARE(f.model.snapshots().size(), 1); // an undo is not a level change
    }

    void undoUsesTheChangeItUndoes()
    {
        Fixture f;
        QVERIFY(f.scanned());
        f.model.choose(int(PostureLevel::Safe));
        f.model.applyLevel();
        QVERIFY(f.settled());
        f.model.choose(int(PostureLevel::Safer));
        f.model.applyLevel();
        QVERIFY(f.settled());
        QCOMPARE(f.model.snapshots().size(), 2);

        // The newest entry saw the firewall on already; the first did not.
        f.model.undo(int(PostureLevel::Baseline), f.model.snapshots().constFirst().id);
        QVERIFY(f.settled());
        QCOMPARE(f.mac->state.value(QStringLiteral("firewall")), Status::Off);
        QCOMPARE(f.mac->state.value(QStringLiteral("airdrop")), Status::Off);
    }

    void undoWithoutHistory()
    {
        Fixture f;
        f.mac->state = allKnownOn();
        QVERIFY(f.scanned());
        f.model.undo(int(PostureLevel::Safe));
        QVERIFY(!f.model.isApplying());
        QVERIFY(f.mac->runs.isEmpty());
        QCOMPARE(f.model.statusMessage(), QStringLiteral("Nothing to undo at that level."));
        QCOMPARE(f.model.selected(), PostureLevel::Safe);
        QCOMPARE(f.mac->state, allKnownOn());
    }

    void undoLeavesOneWayControlsOn()
    {
        Fixture f;
        f.mac->state = {{QStringLiteral("autologin"), Status::Off}};
        QVERIFY(f.scanned());
        f.model.choose(int(PostureLevel::Safe));
        f.model.applyLevel();
        QVERIFY(f.settled());
        QCOMPARE(f.mac->state.value(QStringLiteral("autologin")), Status::On);
        f.model.undo(int(PostureLevel::Baseline));
        QVERIFY(f.settled());
        QCOMPARE(f.mac->state.value(QStringLiteral("autologin")), Status::On);
        QVERIFY(f.model.statusMessage().endsWith(
            onThisSystem("Automatic login off left on because undoing them would make your Mac "
                         "less safe.",
                         "Automatic login off left on because undoing them would make your "
                         "computer less safe.")));
    }

    // What switching a protection does, said of what its title names: a title "X off" keeps
    // X off, so switching the protection off turns X on.
    void switchWords_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("on"); // the protection switched on, or off
        QTest::addColumn<QString>("switching");
        QTest::addColumn<QString>("switched");
        QTest::addColumn<QString>("undoLabel");
        QTest::newRow("a service kept off, undone")
            << "Remote Login (SSH) off" << false << "Turning Remote Login (SSH) on…"
            << "Turned Remote Login (SSH) on."
            << "Turn Remote Login (SSH) on";
        QTest::newRow("a service kept off, kept off")
            << "Personalised ads off" << true << "Turning Personalised ads off…"
            << "Turned Personalised ads off."
            << "Turn Personalised ads on";
        QTest::newRow("a protection kept on, undone")
            << "Firewall on" << false << "Turning Firewall off…"
            << "Turned Firewall off."
            << "Turn Firewall off";
        QTest::newRow("a protection by its own name")
            << "Stealth mode" << false << "Turning off Stealth mode…"
            << "Turned off Stealth mode."
            << "Turn off";
        QTest::newRow("a protection by its own name, switched on")
            << "Stealth mode" << true << "Turning on Stealth mode…"
            << "Turned on Stealth mode."
            << "Turn off";
        QTest::newRow("a word that only ends like one")
            << "Log out after inactivity" << false << "Turning off Log out after inactivity…"
            << "Turned off Log out after inactivity."
            << "Turn off";
    }
    void switchWords()
    {
        QFETCH(QString, title);
        QFETCH(bool, on);
        PostureControl control;
        control.title = title;
        QTEST(control.switchingText(on), "switching");
        QTEST(control.switchedText(on), "switched");
        QTEST(control.undoLabel(), "undoLabel");
    }

    void singleSwitch_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("stubborn");
        QTest::addColumn<QString>("adminAnswer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("runs");

        QTest::newRow("on") << "firewall" << true << ""
                            << ""
                            << "Turned Firewall on." << 1;
        QTest::newRow("user command") << "ads" << true << ""
                                      << ""
                                      << "Turned Personalised ads off." << 1;
        QTest::newRow("did not take")
            << "firewall" << true << "firewall"
            << ""
            << "Firewall on did not change. You may need to set it in System Settings." << 1;
        QTest::newRow("cancelled") << "firewall" << true << ""
                                   << "Cancelled. Nothing was changed."
                                   << "Cancelled. Nothing was changed." << 1;
        QTest::newRow("guided")
            << "filevault" << true << ""
            << ""
            << "Korvane cannot set that one. Use the Open button to change it in System Settings."
            << 0;
        QTest::newRow("one way")
            << "autologin" << false << ""
            << ""
            << "Korvane will not undo that one automatically. Open the explainer to see how." << 0;
    }

    void singleSwitch()
    {
        QFETCH(QString, id);
        QFETCH(bool, on);
        QFETCH(QString, stubborn);
        QFETCH(QString, adminAnswer);
        QFETCH(QString, message);
        QFETCH(int, runs);
        Fixture f;
        QVERIFY(f.scanned());
        if (!stubborn.isEmpty())
            f.mac->stubborn = {stubborn};
        if (!adminAnswer.isEmpty())
            f.mac->adminAnswer = adminAnswer;
        f.model.set(id, on);
        QVERIFY(f.settled());
        QCOMPARE(f.model.statusMessage(), message);
        QCOMPARE(f.mac->runs.size(), runs);
        QVERIFY(f.model.progress().isEmpty());
        if (runs)
            QCOMPARE(f.mac->runs.constFirst().second,
                     f.model.control(id).value<PostureControl>().needsAdmin);
    }

    void turningOffAndOpening()
    {
        Fixture f;
        f.mac->state = {{QStringLiteral("airdrop"), Status::On}};
        QVERIFY(f.scanned());
        QStringList progress;
        connect(&f.model, &PostureModel::progressChanged, this,
                [&] { progress.append(f.model.progress()); });
        f.model.set(QStringLiteral("airdrop"), false);
        QVERIFY(f.settled());
        // Said of what the title names: AirDrop receiving, kept off, is turned back on.
        QCOMPARE(progress.value(0), QStringLiteral("Turning AirDrop receiving on…"));
        QCOMPARE(f.model.statusMessage(), QStringLiteral("Turned AirDrop receiving on."));

        QList<QUrl> opened;
        f.model.setUrlOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QVERIFY(!f.model.openSettings(QStringLiteral("firewall"))); // automatic: nothing to open
        QVERIFY(!f.model.openSettings(QStringLiteral("sip")));      // advisory without a page
        QVERIFY(f.model.openSettings(QStringLiteral("outboundfw")));
#ifdef Q_OS_MACOS
        QVERIFY(f.model.openSettings(QStringLiteral("filevault")));
#else
        QVERIFY(!f.model.openSettings(QStringLiteral("filevault")));
#endif
        QCOMPARE(opened.constFirst().path(), QStringLiteral("/products/lulu.html"));
    }

    // Re-checks after "Open" share one probe, and never run two catalogue builds at once.
    void rechecksCoalesce()
    {
        Fixture f;
        QVERIFY(f.scanned());
        std::atomic<int> builds{0};
        std::atomic<int> running{0};
        std::atomic<int> mostAtOnce{0};
        std::atomic<bool> gate{false};
        f.model.setCatalogueBuilder([&] {
            const int now = ++running;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            ++builds;
            while (!gate.load())
                QThread::yieldCurrentThread();
            --running;
            return withStatuses({{QStringLiteral("firewall"), Status::On}});
        });
        f.model.setRecheckDelay(0);
        for (int i = 0; i < 3; ++i)
            f.model.recheckSoon();
        QTRY_COMPARE(builds.load(), 1);
        for (int i = 0; i < 3; ++i)
            f.model.recheckSoon();
        QCoreApplication::processEvents(); // the timer fires while the first build runs
        QCOMPARE(builds.load(), 1);
        gate = true;
        QTRY_COMPARE(builds.load(), 2);
        QTRY_COMPARE(f.model.control("firewall").value<PostureControl>().status, Status::On);
        QTRY_COMPARE(running.load(), 0);
        QCOMPARE(mostAtOnce.load(), 1);
        QVERIFY(!f.model.isScanning() && !f.model.isApplying()); // nothing shows it runs
    }

    void historyFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("entries");

        QJsonArray seven;
        for (int i = 0; i < 7; ++i)
            seven.append(QJsonObject{{"taken", 800000000.0 + i},
                                     {"fromLevel", i % 5},
                                     {"toLevel", (i + 1) % 5},
                                     {"previous", QJsonObject{{"ssh", "on"}, {"sip", "unknown"}}}});
        QTest::newRow("seven entries") << QJsonDocument(seven).toJson() << 7;
        QTest::newRow("empty array") << QByteArray("[]") << 0;
        QTest::newRow("object") << QByteArray("{}") << 0;
        QTest::newRow("missing file") << QByteArray() << 0;
        QTest::newRow("truncated") << QByteArray("[{\"taken\": 1") << 0;
        QTest::newRow("level out of range") << snapshotJson(1, 7, 2) << 0;
        QTest::newRow("level not whole") << snapshotJson(1, 1.5, 2) << 0;
        QTest::newRow("level no count holds") << snapshotJson(1, 1e300, 2) << 0;
        QTest::newRow("moment no date holds") << snapshotJson(1e300, 1, 2) << 0;
        QTest::newRow("good entry") << snapshotJson(1, 1, 2) << 1;
        QJsonArray mixed = QJsonDocument::fromJson(snapshotJson(1, 1, 9)).array();
        mixed.append(QJsonDocument::fromJson(snapshotJson(2, 0, 3)).array().first());
        QTest::newRow("one bad entry among good ones") << QJsonDocument(mixed).toJson() << 1;
    }

    void historyFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, entries);
        TempHome home;
        const QString path = home.file(QStringLiteral("posture-snapshots.json"));
        if (!content.isNull())
            home.write(QStringLiteral("posture-snapshots.json"), content);
        const QList<PostureSnapshot> loaded = PostureHistory::load(path);
        QCOMPARE(loaded.size(), entries);
        if (entries == 7) {
            QCOMPARE(loaded.at(3).fromLevel, PostureLevel::Safest);
            QCOMPARE(loaded.at(3).previous.value(QStringLiteral("ssh")), Status::On);
            QCOMPARE(loaded.at(0).taken,
                     QDateTime(QDate(2026, 5, 9), QTime(6, 13, 20), QTimeZone::utc()));
        }
    }

    void historyKeepsTheNewestTwenty()
    {
        TempHome home;
        const QString path = home.file(QStringLiteral("posture-snapshots.json"));
        for (int i = 0; i < 23; ++i) {
            PostureSnapshot snapshot;
            snapshot.taken = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(i);
            snapshot.fromLevel = PostureLevel::Safe;
            snapshot.toLevel = PostureLevel::Safer;
            snapshot.previous.insert(QStringLiteral("firewall"), Status::Off);
            QCOMPARE(PostureHistory::append(path, snapshot), QString());
        }
        const QList<PostureSnapshot> loaded = PostureHistory::load(path);
        QCOMPARE(loaded.size(), PostureHistory::kLimit);
        QCOMPARE(loaded.constFirst().taken.time().second(), 3); // oldest three dropped
        QCOMPARE(loaded.constLast().taken.time().second(), 22);

        // The written form: seconds since 2001 and levels as bare integers.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject first =
            QJsonDocument::fromJson(file.readAll()).array().first().toObject();
        QCOMPARE(first.value("toLevel").toInt(), 2);
        QCOMPARE(first.value("previous").toObject().value("firewall").toString(), "off");
        QCOMPARE(first.value("taken").toDouble(), 788918400.0 + 3);
    }

    // A file that is no history is kept beside it, under a name nothing else holds: an
    // ".unreadable" already there (the app's from before, or the user's) stays as it is.
    void foreignHistoryFileIsKeptAside()
    {
        TempHome home;
        const QString path = home.write(QStringLiteral("posture-snapshots.json"), "{\"mine\": 1}");
        home.write(QStringLiteral("posture-snapshots.json.unreadable"), "kept from before");
        PostureSnapshot snapshot;
        snapshot.taken = QDateTime::currentDateTimeUtc();
        QCOMPARE(PostureHistory::append(path, snapshot), QString());
        QCOMPARE(PostureHistory::load(path).size(), 1);
        QCOMPARE(home.lines(QStringLiteral("posture-snapshots.json.unreadable")),
                 QStringList{"kept from before"});
        QCOMPARE(home.lines(QStringLiteral("posture-snapshots.json.unreadable-2")),
                 QStringList{"{\"mine\": 1}"});
    }

    // The app's data folder a link or a mount: no entry is written there, the user's files of
    // those names stay as they are (none renamed, none deleted), and the level change says its
    // entry was not recorded and why.
    void historyIsNeverWrittenThroughALinkOrAMount_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("the app's folder a link") << "link";
        QTest::newRow("another file system mounted at it") << "mount";
    }
    void historyIsNeverWrittenThroughALinkOrAMount()
    {
        QFETCH(QString, layout);
        TempHome home;
        const QString folder = home.file(QStringLiteral(".local/share/Korvane"));
        const QString path = folder + QStringLiteral("/posture-snapshots.json");
        PostureSnapshot snapshot;
        snapshot.taken = QDateTime::currentDateTimeUtc();
        const auto attempt = [&]() -> QString {
            const QString mine = layout == u"link" ? QStringLiteral("theirs")
                                                   : QStringLiteral(".local/share/Korvane");
            home.write(mine + QStringLiteral("/posture-snapshots.json"), "{\"the user's\": 1}");
            home.write(mine + QStringLiteral("/posture-snapshots.json.unreadable"), "theirs too");
            const QString theirs = home.file(mine);
            const QMap<QString, QString> before = treeState(theirs);
            const QString said = PostureHistory::append(path, snapshot);
            const QStringList changed = treeDifferences(before, treeState(theirs));
            return said + u'|' + changed.join(u',');
        };
        QString answer;
        if (layout == u"link") {
            home.mkdir(QStringLiteral(".local/share"));
            home.mkdir(QStringLiteral("theirs"));
            QVERIFY(QFile::link(home.file(QStringLiteral("theirs")), folder));
            answer = attempt();
        } else {
            home.mkdir(QStringLiteral(".local/share/Korvane"));
            const QByteArray made = inMountNamespace([&]() -> std::string {
                if (::mount("none", QFile::encodeName(folder).constData(), "tmpfs", 0, nullptr) !=
                    0)
                    return "skip: no tmpfs can be mounted here";
                return attempt().toStdString();
            });
            if (made.startsWith("skip: "))
                QSKIP(made.constData());
            answer = QString::fromUtf8(made);
        }
        QCOMPARE(answer,
                 layout == u"link"
                     ? QStringLiteral("“~/.local/share/Korvane” is a link to “~/theirs”, not a "
                                      "real folder|")
                     : QStringLiteral("“~/.local/share/Korvane” is another file system mounted "
                                      "there|"));

        // Through the model, the level change says the entry was not recorded.
        if (layout != u"link")
            return;
        Fixture f;
        f.model.setSnapshotsPath(path);
        QVERIFY(f.scanned());
        f.model.choose(int(PostureLevel::Safer));
        f.model.applyLevel();
        QVERIFY(f.settled());
        QVERIFY2(f.model.statusMessage().contains(
                     QStringLiteral(" The change was not recorded, so it can't be undone from "
                                    "the history: “")) &&
                     f.model.statusMessage().endsWith(QStringLiteral(", not a real folder.")),
                 qPrintable(f.model.statusMessage()));
        QVERIFY(f.model.snapshots().isEmpty());
    }

    void executorLine_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("line"); // empty: nothing runs
        QTest::newRow("joined") << QStringList{" a ", "\tb"} << "a; b; true";
        QTest::newRow("blank ones dropped") << QStringList{"a", " \t", ""} << "a; true";
        QTest::newRow("nothing left") << QStringList{"  ", ""} << "";
        QTest::newRow("none") << QStringList{} << "";
    }

    void executorLine()
    {
        QFETCH(QStringList, commands);
        QFETCH(QString, line);
        const auto joined = AdminShellExecutor::joinedLine(commands);
        QCOMPARE(joined.value_or(QString()), line);
    }

    void executorAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message"); // empty: success
        QTest::newRow("success") << 0 << "whatever"
                                 << "";
        QTest::newRow("dialog cancelled") << -128 << ""
                                          << "Cancelled. Nothing was changed.";
        QTest::newRow("cancel text") << 1 << "execution error: User canceled. (-128)"
                                     << "Cancelled. Nothing was changed.";
        QTest::newRow("british cancel") << 1 << "User cancelled"
                                        << "Cancelled. Nothing was changed.";
        QTest::newRow("output kept") << 1 << "Not authorized"
                                     << "Not authorized";
        QTest::newRow("silent failure") << -1 << ""
                                        << "Could not apply those changes.";
    }

    void executorAnswers()
    {
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, message);
        QCOMPARE(AdminShellExecutor::messageFor(ShellResult{status, output}).value_or(QString()),
                 message);
    }

    // Tests run as root on CI: the shipped executor must never reach a real administrator
    // command here, and the administrator path is only ever taken through the stand-in.
    void executorNeverRunsRealAdminCommands()
    {
        QStringList reached;
        setAdminBackendForTesting([&reached](const QString &command) {
            reached.append(command);
            return ShellResult{-128, QString()};
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        AdminShellExecutor shipped;
        auto refused = shipped.run({QStringLiteral("touch /tmp/never")}, true);
        QVERIFY(refused.isFinished());
        if (!AdminShellExecutor::onMacOS()) {
            QVERIFY(refused.result().has_value());
            QVERIFY(reached.isEmpty());
        }

        AdminShellExecutor real(true);
        auto cancelled = real.run({QStringLiteral("a"), QStringLiteral("b")}, true);
        QVERIFY(QTest::qWaitFor([&] { return cancelled.isFinished(); }, 10000));
        QCOMPARE(cancelled.result().value_or(QString()),
                 QStringLiteral("Cancelled. Nothing was changed."));
        QCOMPARE(reached.constLast(), QStringLiteral("a; b; true"));
        setAdminBackendForTesting({});
    }
};

QTEST_GUILESS_MAIN(TestPostureModel)
#include "tst_PostureModel.moc"
