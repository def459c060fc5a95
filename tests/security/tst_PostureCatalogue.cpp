#include "PostureCatalogue.h"
#include "PostureCommands.h"
#include "PostureExplainers.h"
#include "SystemRoot.h"

#include <QFile>
#include <QSet>
#include <QtTest>

using Status = PostureControl::Status;
using Outputs = QList<std::pair<QString, QString>>; // a part of the probe line, its output
using Statuses = QHash<QString, Status>;

namespace {

// The machine as the probes see it: each probe's output is found by a part of its line
// (tried in order), everything else prints nothing.
struct FakeMachine
{
    Outputs outputs;
    QString ssh = QStringLiteral("CLOSED");
    QSet<QString> files;
    QStringList commands;

    PostureProbes probes()
    {
        PostureProbes probes;
        probes.shell = [this](const QString &command) {
            commands.append(command);
            for (const auto &[needle, output] : std::as_const(outputs)) {
                if (command.contains(needle))
                    return output;
            }
            return QString();
        };
        probes.exists = [this](const QString &path) { return files.contains(path); };
        probes.sshListener = [this] { return ssh; };
        return probes;
    }
};

Statuses statusesOf(const QList<PostureControl> &controls)
{
    Statuses statuses;
    for (const PostureControl &control : controls)
        statuses.insert(control.id, control.status);
    return statuses;
}

QString readFixture(const QString &name)
{
    QFile file(QStringLiteral(KORVANE_FIXTURES_DIR "/proc/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace

class TestPostureCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void catalogueShape()
    {
        FakeMachine machine;
        const QList<PostureControl> controls = buildPostureControls(machine.probes());
        QCOMPARE(controls.size(), 30);
        const QStringList order = {"filevault",
                                   "firewall",
                                   "gatekeeper",
                                   "sip",
                                   "autoupdate",
                                   "screenlock",
                                   "guest",
                                   "autologin",
                                   "ads",
                                   "analytics",
                                   "findmy",
                                   "stealth",
                                   "ssh",
                                   "remotemgmt",
                                   "sharing",
                                   "airdrop",
                                   "securekeyboard",
                                   "safari",
                                   "siri",
                                   "timemachine",
                                   "lockdown",
                                   "blockall",
                                   "outboundfw",
                                   "gatekeeperreset",
                                   "handoff",
                                   "adp",
                                   "icloudoff",
                                   "autologout",
                                   "sysext",
                                   "recoverylock"};
        QMap<PostureLevel, int> perLevel;
        int autos = 0, adminAutos = 0, guided = 0, advisory = 0;
        QStringList understanding;
        for (int i = 0; i < controls.size(); ++i) {
            const PostureControl &control = controls.at(i);
            QCOMPARE(control.id, order.at(i));
            QVERIFY2(control.hasExplainer(), qPrintable(control.id));
            QVERIFY(!control.explainer->what.isEmpty() && !control.explainer->undo.isEmpty());
            QVERIFY(control.status != Status::Unavailable);
            ++perLevel[control.level];
            if (control.requiresUnderstanding)
                understanding.append(control.id);
            switch (control.kind) {
            case PostureControl::Kind::Auto:
                ++autos;
                adminAutos += control.needsAdmin ? 1 : 0;
                // Exactly the automatic controls have a way on, with the same rights.
                QVERIFY2(postureApplyCommand(control.id, true), qPrintable(control.id));
                QCOMPARE(postureApplyCommand(control.id, true)->admin, control.needsAdmin);
                break;
            case PostureControl::Kind::Guided:
                ++guided;
                QVERIFY(control.link.has_value());
                QVERIFY(!postureApplyCommand(control.id, true));
                break;
            case PostureControl::Kind::Advisory:
                ++advisory;
                QVERIFY(!postureApplyCommand(control.id, true));
                break;
            }
        }
        QCOMPARE(perLevel.value(PostureLevel::Baseline), 0);
        QCOMPARE(perLevel.value(PostureLevel::Safe), 11);
        QCOMPARE(perLevel.value(PostureLevel::Safer), 9);
        QCOMPARE(perLevel.value(PostureLevel::Safest), 5);
        QCOMPARE(perLevel.value(PostureLevel::Extreme), 5);
        QCOMPARE(autos, 16);
        QCOMPARE(adminAutos, 11);
        QCOMPARE(guided, 10);
        QCOMPARE(advisory, 4);
        QCOMPARE(understanding,
                 QStringList({"lockdown", "blockall", "outboundfw", "gatekeeperreset", "handoff",
                              "icloudoff", "autologout", "recoverylock"}));
        QCOMPARE(controls.at(17).opensAppName(), QStringLiteral("Safari"));
        QVERIFY(controls.at(22).linkText().endsWith(QStringLiteral("/products/lulu.html")));
    }

    // A program earlier on PATH must not be able to answer a security question.
    void probesNameToolsByAbsolutePath()
    {
        FakeMachine machine;
        (void)buildPostureControls(machine.probes());
        QCOMPARE(machine.commands.size(), 22); // plus the SSH listener check
        for (const QString &command : std::as_const(machine.commands)) {
            QVERIFY2(command.startsWith(u'/'), qPrintable(command));
            QVERIFY2(!command.contains(QStringLiteral("| grep")), qPrintable(command));
        }
    }

    void statusRules_data()
    {
        QTest::addColumn<Outputs>("outputs");
        QTest::addColumn<QString>("ssh");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<Statuses>("expected");

        const QString globalState = QStringLiteral("--getglobalstate");
        auto row = [](const char *name, Outputs outputs, Statuses expected,
                      QString ssh = QStringLiteral("CLOSED"), QStringList files = {}) {
            QTest::newRow(name) << outputs << ssh << files << expected;
        };
        row("firewall state 2 blocks all",
            {{globalState, "Firewall is blocking all. (State = 2)\n"}},
            {{"firewall", Status::On}, {"blockall", Status::On}});
        row("firewall state 1", {{globalState, "Firewall is enabled. (State = 1)"}},
            {{"firewall", Status::On}, {"blockall", Status::Off}});
        row("firewall state 0", {{globalState, "Firewall is disabled. (State = 0)"}},
            {{"firewall", Status::Off}, {"blockall", Status::Off}});
        row("nothing answers", {},
            {{"firewall", Status::Off},
             {"blockall", Status::Off},
             {"guest", Status::Off},
             {"screenlock", Status::Off},
             {"autoupdate", Status::Off},
             {"ads", Status::Off},
             {"lockdown", Status::Off},
             {"securekeyboard", Status::Off},
             {"airdrop", Status::Off},
             {"handoff", Status::Off},
             {"autologout", Status::Off},
             {"autologin", Status::On},
             {"analytics", Status::Unknown},
             {"sysext", Status::On},
             {"ssh", Status::On},
             {"remotemgmt", Status::On},
             {"sharing", Status::On},
             {"filevault", Status::Off},
             {"gatekeeper", Status::Off},
             {"sip", Status::Off},
             {"stealth", Status::Off},
             {"outboundfw", Status::Off},
             {"findmy", Status::Unknown},
             {"recoverylock", Status::Unknown}},
            QString());
        for (const char *delay : {"0", "5", "-1"})
            row(qPrintable(QStringLiteral("screen lock delay %1").arg(delay)),
                {{"askForPasswordDelay", delay}, {"askForPassword ", "1"}},
                {{"screenlock", Status::On}});
        for (const char *delay : {"5.5", "60", "", "soon", "nan"})
            row(qPrintable(QStringLiteral("screen lock delay '%1'").arg(delay)),
                {{"askForPasswordDelay", delay}, {"askForPassword ", "1"}},
                {{"screenlock", Status::Off}});
        row("screen lock without password",
            {{"askForPasswordDelay", "0"}, {"askForPassword ", "0"}},
            {{"screenlock", Status::Off}});
        row("update check off wins", {{"AutomaticCheckEnabled", "0"}, {"ConfigDataInstall", "1"}},
            {{"autoupdate", Status::Off}});
        row("update check absent, data install on", {{"ConfigDataInstall", "1\n"}},
            {{"autoupdate", Status::On}});
        for (const char *value : {"1800", "+60"})
            row(qPrintable(QStringLiteral("log out after %1").arg(value)),
                {{"AutoLogOutDelay", value}}, {{"autologout", Status::On}});
        for (const char *value : {"0", "-5", "", "30m"})
            row(qPrintable(QStringLiteral("log out after '%1'").arg(value)),
                {{"AutoLogOutDelay", value}}, {{"autologout", Status::Off}});
        for (const char *count : {"0", "", "many"})
            row(qPrintable(QStringLiteral("system extensions '%1'").arg(count)),
                {{"systemextensionsctl", count}}, {{"sysext", Status::On}});
        for (const char *count : {"1", "12"})
            row(qPrintable(QStringLiteral("system extensions %1").arg(count)),
                {{"systemextensionsctl", count}}, {{"sysext", Status::Off}});
        row("only the mini outbound firewall", {}, {{"outboundfw", Status::On}},
            QStringLiteral("CLOSED"),
            {systemRootPath(QStringLiteral("/Applications/Little Snitch Mini.app"))});
        row("ssh closed", {}, {{"ssh", Status::On}}, QStringLiteral("CLOSED"));
        row("ssh listening", {}, {{"ssh", Status::Off}}, QStringLiteral("LISTENING\n"));
        row("file sharing running", {{"-x smbd", "412\n"}},
            {{"sharing", Status::Off}, {"remotemgmt", Status::On}});
        row("screen sharing running", {{"screensharingd", "97"}}, {{"sharing", Status::Off}});
        row("remote management running", {{"ARDAgent", "301"}}, {{"remotemgmt", Status::Off}});
        row("automatic login user", {{"autoLoginUser", "kim"}}, {{"autologin", Status::Off}});
        row("guest account disabled", {{"GuestEnabled", "0"}}, {{"guest", Status::On}});
        row("analytics sharing off", {{"AutoSubmit", "0"}}, {{"analytics", Status::On}});
        row("analytics sharing on", {{"AutoSubmit", "1"}}, {{"analytics", Status::Off}});
        row("filevault on", {{"fdesetup", "FileVault is On.\n"}}, {{"filevault", Status::On}});
        row("filevault off", {{"fdesetup", "FileVault is Off.\n"}}, {{"filevault", Status::Off}});
        row("gatekeeper on", {{"spctl", "assessments enabled\n"}}, {{"gatekeeper", Status::On}});
        row("gatekeeper off", {{"spctl", "assessments disabled\n"}}, {{"gatekeeper", Status::Off}});
        row("sip enabled", {{"csrutil", "System Integrity Protection status: enabled.\n"}},
            {{"sip", Status::On}});
        row("stealth on", {{"--getstealthmode", "Firewall stealth mode is on\n"}},
            {{"stealth", Status::On}});
        row("lockdown, keyboard, airdrop, ads, handoff",
            {{"LDMGlobalEnabled", "1"},
             {"SecureKeyboardEntry", "1"},
             {"DisableAirDrop", "1"},
             {"allowApplePersonalizedAdvertising", "0"},
             {"ActivityAdvertisingAllowed", "0"}},
            {{"lockdown", Status::On},
             {"securekeyboard", Status::On},
             {"airdrop", Status::On},
             {"ads", Status::On},
             {"handoff", Status::On}});
    }

    void statusRules()
    {
        QFETCH(Outputs, outputs);
        QFETCH(QString, ssh);
        QFETCH(QStringList, files);
        QFETCH(Statuses, expected);
        FakeMachine machine;
        machine.outputs = outputs;
        machine.ssh = ssh;
        machine.files = QSet<QString>(files.cbegin(), files.cend());
        const Statuses statuses = statusesOf(buildPostureControls(machine.probes()));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(statuses.value(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(" is ") +
                                PostureControl::toRaw(statuses.value(it.key()))));
    }

    // A probe whose tool is missing learns nothing: its control is unknown, not the state an
    // empty answer would give ("no automatic-login user", "no extensions").
    void aMissingToolLeavesItsControlsUnknown_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<Statuses>("expected");
        QTest::newRow("every tool there")
            << QStringList{} << Statuses{{"autologin", Status::On},  {"sysext", Status::On},
                                         {"guest", Status::Off},     {"firewall", Status::Off},
                                         {"filevault", Status::Off}, {"remotemgmt", Status::On}};
        QTest::newRow("defaults missing")
            << QStringList{"/usr/bin/defaults"}
            << Statuses{{"autologin", Status::Unknown},  {"guest", Status::Unknown},
                        {"screenlock", Status::Unknown}, {"autologout", Status::Unknown},
                        {"sysext", Status::On},          {"firewall", Status::Off}};
        QTest::newRow("extension tool missing")
            << QStringList{"/usr/bin/systemextensionsctl"}
            << Statuses{{"sysext", Status::Unknown}, {"autologin", Status::On}};
        QTest::newRow("no macOS tool at all")
            << QStringList{"/usr/bin/defaults", "/usr/bin/systemextensionsctl",
                           "/usr/bin/fdesetup", "/usr/sbin/spctl",
                           "/usr/bin/csrutil",  "/usr/libexec/ApplicationFirewall/socketfilterfw",
                           "/usr/bin/pgrep"}
            << Statuses{{"autologin", Status::Unknown}, {"sysext", Status::Unknown},
                        {"filevault", Status::Unknown}, {"firewall", Status::Unknown},
                        {"blockall", Status::Unknown},  {"stealth", Status::Unknown},
                        {"sharing", Status::Unknown},   {"ssh", Status::On},
                        {"outboundfw", Status::Off}};
    }
    void aMissingToolLeavesItsControlsUnknown()
    {
        QFETCH(QStringList, missing);
        QFETCH(Statuses, expected);
        FakeMachine machine;
        PostureProbes probes = machine.probes();
        probes.hasTool = [&missing](const QString &tool) { return !missing.contains(tool); };
        const Statuses statuses = statusesOf(buildPostureControls(probes));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(statuses.value(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(" is ") +
                                PostureControl::toRaw(statuses.value(it.key()))));
    }

    void socketTable_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("listening");
        QTest::newRow("listener on 22") << "net-tcp-ssh-listening.txt" << true;
        QTest::newRow("ipv6 listener on 22") << "net-tcp6-ssh-listening.txt" << true;
        QTest::newRow("only connections on 22") << "net-tcp-ssh-connected-only.txt" << false;
        QTest::newRow("no table") << "missing.txt" << false;
    }

    void socketTable()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, listening);
        QCOMPARE(socketTableHasListener(readFixture(fixture), 22), listening);
    }

    void numberShapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<bool>("whole");
        QTest::newRow("zero") << "0" << true << true;
        QTest::newRow("plus sign") << "+60" << true << true;
        QTest::newRow("fraction") << "5.5" << true << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("letters after") << "5s" << false << false;
        QTest::newRow("inner blank") << "1 0" << false << false;
        QTest::newRow("too big for 64 bits") << "99999999999999999999" << true << false;
    }

    void numberShapes()
    {
        QFETCH(QString, text);
        QFETCH(bool, decimal);
        QFETCH(bool, whole);
        QCOMPARE(parsePostureDecimal(text).has_value(), decimal);
        QCOMPARE(parsePostureWholeNumber(text).has_value(), whole);
    }

    void applyCommands_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("command"); // empty: none
        QTest::addColumn<bool>("admin");

        QTest::newRow("firewall on")
            << "firewall" << true
            << "/usr/libexec/ApplicationFirewall/socketfilterfw --setglobalstate on" << true;
        QTest::newRow("firewall off")
            << "firewall" << false
            << "/usr/libexec/ApplicationFirewall/socketfilterfw --setglobalstate off" << true;
        QTest::newRow("ssh protective switches login off")
            << "ssh" << true << "systemsetup -setremotelogin off" << true;
        QTest::newRow("ssh back") << "ssh" << false << "systemsetup -setremotelogin on" << true;
        QTest::newRow("screenlock off")
            << "screenlock" << false
            << "defaults write com.apple.screensaver askForPassword -int 0; defaults write "
               "com.apple.screensaver askForPasswordDelay -int 60"
            << false;
        QTest::newRow("screenlock on")
            << "screenlock" << true
            << "defaults write com.apple.screensaver askForPassword -int 1; defaults write "
               "com.apple.screensaver askForPasswordDelay -int 0"
            << false;
        QTest::newRow("autologin on")
            << "autologin" << true
            << "defaults delete /Library/Preferences/com.apple.loginwindow autoLoginUser "
               "2>/dev/null; true"
            << true;
        QTest::newRow("autologin has no way back") << "autologin" << false << "" << false;
        QTest::newRow("gatekeeper reset on")
            << "gatekeeperreset" << true << "spctl --reset-default" << true;
        QTest::newRow("gatekeeper reset has no way back")
            << "gatekeeperreset" << false << "" << false;
        for (const char *id : {"filevault", "lockdown", "sysext", "Firewall", ""}) {
            QTest::newRow(qPrintable(QStringLiteral("'%1' on").arg(id)))
                << id << true << "" << false;
            QTest::newRow(qPrintable(QStringLiteral("'%1' off").arg(id)))
                << id << false << "" << false;
        }
        const QString d = QStringLiteral("/Library/Preferences/com.apple.SoftwareUpdate");
        QTest::newRow("autoupdate off")
            << "autoupdate" << false
            << "defaults write " + d + " AutomaticCheckEnabled -bool false; defaults write " + d +
                   " AutomaticDownload -bool false; defaults write " + d +
                   " CriticalUpdateInstall -bool false; defaults write " + d +
                   " ConfigDataInstall -bool false"
            << true;
        const QString h =
            QStringLiteral("defaults -currentHost write com.apple.coreservices.useractivityd");
        QTest::newRow("handoff on") << "handoff" << true
                                    << h + " ActivityAdvertisingAllowed -bool false; " + h +
                                           " ActivityReceivingAllowed -bool false"
                                    << false;
        QTest::newRow("autologout on") << "autologout" << true
                                       << "defaults write /Library/Preferences/.GlobalPreferences "
                                          "com.apple.autologout.AutoLogOutDelay -int 1800"
                                       << true;
        QTest::newRow("remote management back")
            << "remotemgmt" << false
            << "/System/Library/CoreServices/RemoteManagement/ARDAgent.app/Contents/Resources/"
               "kickstart -activate -restart -agent"
            << true;
        QTest::newRow("sharing back") << "sharing" << false
                                      << "launchctl enable system/com.apple.smbd; launchctl enable "
                                         "system/com.apple.screensharing; true"
                                      << true;
        QTest::newRow("airdrop on")
            << "airdrop" << true
            << "defaults write com.apple.NetworkBrowser DisableAirDrop -bool true" << false;
    }

    void applyCommands()
    {
        QFETCH(QString, id);
        QFETCH(bool, on);
        QFETCH(QString, command);
        QFETCH(bool, admin);
        const std::optional<PostureCommand> built = postureApplyCommand(id, on);
        if (command.isEmpty()) {
            QVERIFY(!built);
            return;
        }
        QVERIFY(built);
        QCOMPARE(built->command, command);
        QCOMPARE(built->admin, admin);
        QVERIFY(!built->command.contains(u'\n'));
        QVERIFY(!built->command.trimmed().endsWith(u';'));
    }
};

QTEST_GUILESS_MAIN(TestPostureCatalogue)
#include "tst_PostureCatalogue.moc"
