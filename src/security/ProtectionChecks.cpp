#include "ProtectionChecks.h"

namespace {

using State = ProtectionCheck::State;

ProtectionCheck make(const char *id, const char *title, bool advanced, const char *settings)
{
    ProtectionCheck check;
    check.id = QString::fromLatin1(id);
    check.title = QString::fromUtf8(title);
    check.advanced = advanced;
    if (settings)
        check.settingsURL = QString::fromLatin1(settings);
    return check;
}

void judge(ProtectionCheck &check, State state, const char *detail)
{
    check.state = state;
    check.detail = QString::fromUtf8(detail);
}

void notReadable(ProtectionCheck &check)
{
    judge(check, State::Unknown, "Could not be checked on this computer.");
}

} // namespace

QList<ProtectionCheck> ProtectionChecks::run(const PostureProbes &probes, bool includeUpdates)
{
    QList<ProtectionCheck> checks;
    auto lower = [&](const char *command) {
        return probes.shell(QString::fromLatin1(command)).trimmed().toLower();
    };

    ProtectionCheck fv = make("fv", "FileVault disk encryption", false,
                              "x-apple.systempreferences:com.apple.settings.PrivacySecurity."
                              "extension?FileVault");
    const QString fileVault = lower("/usr/bin/fdesetup status 2>/dev/null");
    if (fileVault.contains(u"filevault is on"))
        judge(fv, State::Good, "On — your disk is encrypted.");
    else if (fileVault.contains(u"filevault is off"))
        judge(fv, State::Warn, "Off — anyone who takes your Mac can read your files.");
    else
        notReadable(fv);
    checks.append(fv);

    ProtectionCheck fw = make("fw", "Application firewall", false,
                              "x-apple.systempreferences:com.apple.Network-Settings.extension?"
                              "Firewall");
    const QString firewall =
        lower("/usr/libexec/ApplicationFirewall/socketfilterfw --getglobalstate 2>/dev/null");
    if (firewall.contains(u"state = 2"))
        judge(fw, State::Good, "On — blocking all non-essential incoming connections.");
    else if (firewall.contains(u"state = 1"))
        judge(fw, State::Good, "On — blocking unexpected incoming connections.");
    else if (firewall.contains(u"state = 0"))
        judge(fw, State::Warn, "Off — turn it on to block unexpected incoming connections.");
    else
        notReadable(fw);
    checks.append(fw);

    ProtectionCheck gk = make("gatekeeper", "Gatekeeper", false,
                              "x-apple.systempreferences:com.apple.settings.PrivacySecurity."
                              "extension?Security");
    const QString gatekeeper = lower("/usr/sbin/spctl --status 2>/dev/null");
    if (gatekeeper.contains(u"assessments enabled"))
        judge(gk, State::Good, "On — apps are checked before they first open.");
    else if (gatekeeper.contains(u"assessments disabled"))
        judge(gk, State::Warn, "Off — apps from anywhere can run unchecked.");
    else
        notReadable(gk);
    checks.append(gk);

    ProtectionCheck sip = make("sip", "System Integrity Protection", false, nullptr);
    const QString integrity = lower("/usr/bin/csrutil status 2>/dev/null");
    if (integrity.contains(u"disabled"))
        judge(sip, State::Warn, "Off — the system's own files are not protected.");
    else if (integrity.contains(u"enabled"))
        judge(sip, State::Good, "On — the system's own files are protected.");
    else
        notReadable(sip);
    checks.append(sip);

    ProtectionCheck ssh = make("ssh", "Remote Login (SSH)", false,
                               "x-apple.systempreferences:com.apple.Sharing-Settings.extension");
    const QString listener = probes.sshListener().trimmed();
    if (listener.contains(u"LISTENING"))
        judge(ssh, State::Warn,
              "On — your Mac accepts remote SSH connections. Turn it off if you don't use it.");
    else if (listener.contains(u"CLOSED"))
        judge(ssh, State::Good, "Off — nobody can sign in over SSH.");
    else
        notReadable(ssh);
    checks.append(ssh);

    ProtectionCheck stealth = make("stealth", "Stealth mode", true,
                                   "x-apple.systempreferences:com.apple.Network-Settings."
                                   "extension?Firewall");
    const QString stealthMode =
        lower("/usr/libexec/ApplicationFirewall/socketfilterfw --getstealthmode 2>/dev/null");
    if (stealthMode.contains(u"mode is on"))
        judge(stealth, State::Good, "On — your Mac ignores unsolicited network probes.");
    else if (stealthMode.contains(u"mode is off"))
        judge(stealth, State::Warn,
              "Off — turn it on so your Mac ignores unsolicited network probes.");
    else
        notReadable(stealth);
    checks.append(stealth);

    ProtectionCheck updates = make("autoupdate", "Automatic updates", true,
                                   "x-apple.systempreferences:com.apple.Software-Update-Settings."
                                   "extension");
    const QString checkEnabled = lower("/usr/bin/defaults read "
                                       "/Library/Preferences/com.apple.SoftwareUpdate "
                                       "AutomaticCheckEnabled 2>/dev/null");
    const QString dataInstall = lower("/usr/bin/defaults read "
                                      "/Library/Preferences/com.apple.SoftwareUpdate "
                                      "ConfigDataInstall 2>/dev/null");
    if (checkEnabled == u"0" || dataInstall == u"0")
        judge(updates, State::Warn, "Off — security fixes wait until you install them.");
    else if (dataInstall == u"1")
        judge(updates, State::Good, "On — security fixes install themselves.");
    else
        notReadable(updates);
    checks.append(updates);

    if (includeUpdates) {
        ProtectionCheck pending = make("updates", "Software updates", false,
                                       "x-apple.systempreferences:com.apple.Software-Update-"
                                       "Settings.extension");
        const QString list = probes.shell(QStringLiteral("/usr/sbin/softwareupdate -l 2>&1"));
        const qsizetype waiting = list.count(QStringLiteral("* Label:"));
        if (waiting > 0)
            judge(pending, State::Warn, "Updates are waiting to be installed.");
        else if (list.contains(u"No new software available"))
            judge(pending, State::Good, "Up to date.");
        else
            notReadable(pending);
        checks.append(pending);
    }
    return checks;
}

QList<ProtectionSwitch> ProtectionChecks::switches(const QList<PostureControl> &controls)
{
    struct Row
    {
        const char *id;
        const char *title;
        const char *detail;
    };
    static const Row rows[] = {
        {"firewall", "Firewall", "Blocks unexpected incoming connections."},
        {"stealth", "Stealth mode",
         "Your Mac ignores pings and port scans — invisible on networks."},
        {"blockall", "Block all incoming",
         "Strictest firewall: only essential Apple services accept connections."},
        {"ssh", "Block Remote Login (SSH)", "Stops anyone signing into this Mac over SSH."},
        {"guest", "Disable Guest account", "Nobody can sign in without an account."},
        {"screenlock", "Require password immediately",
         "A password is needed the moment the screen sleeps."},
    };
    QList<ProtectionSwitch> result;
    for (const Row &row : rows) {
        ProtectionSwitch item;
        item.id = QString::fromLatin1(row.id);
        item.title = QString::fromUtf8(row.title);
        item.detail = QString::fromUtf8(row.detail);
        for (const PostureControl &control : controls) {
            if (control.id == item.id) {
                item.isOn = control.isOn();
                item.needsAdmin = control.needsAdmin;
            }
        }
        result.append(item);
    }
    return result;
}

int ProtectionChecks::score(const QList<ProtectionCheck> &checks)
{
    if (checks.isEmpty())
        return 0;
    qsizetype good = 0;
    for (const ProtectionCheck &check : checks)
        good += check.state == State::Good ? 1 : 0;
    return int(good * 100 / checks.size());
}
