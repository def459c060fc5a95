#include "PostureCommands.h"
#include "ProtectionChecks.h"
#include "ProtectionModel.h"
#include "SaidRecord.h"
#include "TempHome.h"

#include <QtTest>

using State = ProtectionCheck::State;
using Outputs = QList<std::pair<QString, QString>>;

namespace {

// A machine whose probe outputs follow its state; the executor's commands change the state.
struct FakeMachine : PostureExecutor
{
    Outputs outputs;
    QString ssh = QStringLiteral("CLOSED");
    QStringList ran;
    std::optional<QString> adminAnswer;

    PostureProbes probes()
    {
        PostureProbes probes;
        probes.shell = [this](const QString &command) {
            for (const auto &[needle, output] : std::as_const(outputs)) {
                if (command.contains(needle))
                    return output;
            }
            return QString();
        };
        probes.exists = [](const QString &) { return false; };
        probes.sshListener = [this] { return ssh; };
        return probes;
    }

    void set(const QString &needle, const QString &output)
    {
        outputs.removeIf([&](const auto &pair) { return pair.first == needle; });
        outputs.prepend({needle, output});
    }

    QFuture<std::optional<QString>> run(const QStringList &commands, bool admin) override
    {
        if (admin && adminAnswer)
            return QtFuture::makeReadyFuture(adminAnswer);
        for (const QString &command : commands) {
            ran.append(command);
            if (command == postureApplyCommand("firewall", true)->command)
                set("--getglobalstate", "Firewall is enabled. (State = 1)");
            if (command == postureApplyCommand("screenlock", true)->command) {
                set("askForPasswordDelay", "0");
                set("askForPassword ", "1");
            }
            if (command == postureApplyCommand("stealth", true)->command)
                set("--getstealthmode", "Firewall stealth mode is on");
        }
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
};

ProtectionCheck check(const char *id, State state)
{
    ProtectionCheck c;
    c.id = QString::fromLatin1(id);
    c.state = state;
    return c;
}

} // namespace

class TestProtectionModel : public QObject
{
    Q_OBJECT

private slots:
    void score_data()
    {
        QTest::addColumn<QList<ProtectionCheck>>("checks");
        QTest::addColumn<int>("score");
        QTest::addColumn<QStringList>("attention");
        QTest::newRow("none") << QList<ProtectionCheck>{} << 0 << QStringList{};
        QTest::newRow("three of five good")
            << QList<ProtectionCheck>{check("fv", State::Good), check("fw", State::Good),
                                      check("ssh", State::Warn), check("stealth", State::Warn),
                                      check("autoupdate", State::Good)}
            << 60 << QStringList{"ssh", "stealth"};
        QTest::newRow("unknown counts against, never as a warning")
            << QList<ProtectionCheck>{check("fv", State::Good), check("sip", State::Unknown),
                                      check("gatekeeper", State::Good)}
            << 66 << QStringList{};
        QTest::newRow("all good") << QList<ProtectionCheck>{check("fv", State::Good)} << 100
                                  << QStringList{};
    }

    void score()
    {
        QFETCH(QList<ProtectionCheck>, checks);
        QFETCH(int, score);
        QFETCH(QStringList, attention);
        QCOMPARE(ProtectionChecks::score(checks), score);
        ProtectionModel model(std::make_shared<FakeMachine>());
        model.setCheckList(checks);
        QStringList ids;
        for (const ProtectionCheck &c : model.needsAttention())
            ids.append(c.id);
        QCOMPARE(ids, attention);
    }

    void silentProbesAreNotVerdicts()
    {
        FakeMachine machine;
        machine.ssh.clear();
        const QList<ProtectionCheck> checks = ProtectionChecks::run(machine.probes(), true);
        QCOMPARE(checks.size(), 8);
        QCOMPARE(checks.last().id, QStringLiteral("updates"));
        for (const ProtectionCheck &c : checks)
            QVERIFY2(c.state == State::Unknown, qPrintable(c.id));
        QCOMPARE(ProtectionChecks::run(machine.probes(), false).size(), 7);
    }

    void readings_data()
    {
        QTest::addColumn<Outputs>("outputs");
        QTest::addColumn<QString>("id");
        QTest::addColumn<State>("state");
        QTest::newRow("filevault on")
            << Outputs{{"fdesetup", "FileVault is On.\n"}} << "fv" << State::Good;
        QTest::newRow("filevault off")
            << Outputs{{"fdesetup", "FileVault is Off.\n"}} << "fv" << State::Warn;
        QTest::newRow("firewall blocking all")
            << Outputs{{"--getglobalstate", "Firewall is blocking all. (State = 2)"}} << "fw"
            << State::Good;
        QTest::newRow("firewall off")
            << Outputs{{"--getglobalstate", "Firewall is disabled. (State = 0)"}} << "fw"
            << State::Warn;
        QTest::newRow("sip disabled")
            << Outputs{{"csrutil", "System Integrity Protection status: disabled."}} << "sip"
            << State::Warn;
        QTest::newRow("updates waiting")
            << Outputs{{"softwareupdate", "Software Update found the following new or updated "
                                          "software:\n* Label: macOS 26.1\n"}}
            << "updates" << State::Warn;
        QTest::newRow("up to date") << Outputs{{"softwareupdate", "No new software available.\n"}}
                                    << "updates" << State::Good;
        QTest::newRow("automatic updates off")
            << Outputs{{"AutomaticCheckEnabled", "0"}, {"ConfigDataInstall", "1"}} << "autoupdate"
            << State::Warn;
    }

    void readings()
    {
        QFETCH(Outputs, outputs);
        QFETCH(QString, id);
        QFETCH(State, state);
        FakeMachine machine;
        machine.outputs = outputs;
        for (const ProtectionCheck &c : ProtectionChecks::run(machine.probes(), true)) {
            if (c.id == id)
                QCOMPARE(c.state, state);
        }
    }

    void refreshStoresChecksThenSwitches()
    {
        TempHome home;
        auto machine = std::make_shared<FakeMachine>();
        machine->outputs = {{"fdesetup", "FileVault is On."},
                            {"--getglobalstate", "Firewall is disabled. (State = 0)"}};
        ProtectionModel model(machine);
        model.setProbes(machine->probes());
        const BusyRecord busy(model);
        QFuture<void> done = model.refresh(false);
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 10000);
        QVERIFY(busy.wentBusy());
        QVERIFY(!model.isBusy());
        QVERIFY(model.hasChecked());
        QVERIFY(!model.checkedUpdates());
        QCOMPARE(model.checkList().size(), 7);
        QCOMPARE(model.score(), 100 * 2 / 7); // FileVault, and SSH closed
        QCOMPARE(model.switchList().size(), 6);
        QCOMPARE(model.switchList().at(0).id, QStringLiteral("firewall"));
        QVERIFY(!model.switchList().at(0).isOn);
        QVERIFY(model.switchList().at(3).isOn); // SSH blocked

        model.toggle(QStringLiteral("firewall"));
        QTRY_VERIFY_WITH_TIMEOUT(model.switchList().at(0).isOn && !model.switchList().at(0).busy,
                                 10000);
        QCOMPARE(machine->ran, QStringList{postureApplyCommand("firewall", true)->command});
    }

    void lockDown()
    {
        TempHome home;
        auto machine = std::make_shared<FakeMachine>();
        ProtectionModel model(machine);
        model.setProbes(machine->probes());
        QFuture<void> done = model.refresh(false);
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 10000);

        machine->adminAnswer = QStringLiteral("Cancelled. Nothing was changed.");
        model.lockDown();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLockingDown(), 10000);
        QCOMPARE(model.lockdownStatus(), QStringLiteral("Cancelled. Nothing was changed."));
        QVERIFY(machine->ran.isEmpty());

        machine->adminAnswer.reset();
        model.lockDown();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLockingDown(), 10000);
        // The stand-in only knows three of the switches; the others stay off.
        QCOMPARE(model.lockdownStatus(),
                 QStringLiteral("Did not change: Block all incoming, Disable Guest account."));
        QVERIFY(model.switchList().at(0).isOn);
        QVERIFY(model.switchList().at(5).isOn);
    }
};

QTEST_GUILESS_MAIN(TestProtectionModel)
#include "tst_ProtectionModel.moc"
