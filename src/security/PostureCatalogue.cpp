#include "PostureCatalogue.h"

#include "PostureExplainers.h"
#include "Shell.h"
#include "SystemRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

using Kind = PostureControl::Kind;
using Status = PostureControl::Status;
using L = PostureLevel;

const auto kG1 = "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?FileVault";
const auto kG2 = "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Security";
const auto kG3 =
    "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_Analytics";
const auto kG4 = "x-apple.systempreferences:com.apple.systempreferences.AppleIDSettings";
const auto kG5 = "file:///Applications/Safari.app";
const auto kG6 = "x-apple.systempreferences:com.apple.Siri-Settings.extension";
const auto kG7 = "x-apple.systempreferences:com.apple.Time-Machine-Settings.extension";
const auto kG8 =
    "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?LockdownMode";
const auto kW1 = "https://objective-see.org/products/lulu.html";

struct Fixed
{
    const char *id;
    const char *title;
    L level;
    Kind kind;
    bool needsAdmin;
    const char *link; // null: none
    bool reversible;
    bool optIn;
    const char *why;
    const char *cost; // null: none
};

// clang-format off
const Fixed kCatalogue[] = {
    {"filevault", "FileVault disk encryption", L::Safe, Kind::Guided, false, kG1, true, false,
     "Without it, anyone who takes your Mac can read every file by pulling the drive.", nullptr},
    {"firewall", "Firewall on", L::Safe, Kind::Auto, true, nullptr, true, false,
     "Blocks connections coming in from other machines on the network.", nullptr},
    {"gatekeeper", "Gatekeeper on", L::Safe, Kind::Guided, false, kG2, true, false,
     "Checks apps are signed and notarised before they run.", nullptr},
    {"sip", "System Integrity Protection", L::Safe, Kind::Advisory, false, nullptr, false, false,
     "Stops even an administrator from modifying the system itself. This is the single most "
     "important protection on a Mac.", nullptr},
    {"autoupdate", "Automatic security updates", L::Safe, Kind::Auto, true, nullptr, true, false,
     "Security fixes and Rapid Security Responses install themselves, so you are not relying on "
     "remembering.", nullptr},
    {"screenlock", "Password required immediately", L::Safe, Kind::Auto, false, nullptr, true, false,
     "Closing the lid should mean locked, not five minutes of anyone walking past.", nullptr},
    {"guest", "Guest account off", L::Safe, Kind::Auto, true, nullptr, true, false,
     "Nobody signs in without an account.", nullptr},
    {"autologin", "Automatic login off", L::Safe, Kind::Auto, true, nullptr, false, false,
     "Your Mac should ask who you are instead of booting straight to your desktop.", nullptr},
    {"ads", "Personalised ads off", L::Safe, Kind::Auto, false, nullptr, true, false,
     "Stops Apple profiling you to target ads in the App Store, News and Stocks.", nullptr},
    {"analytics", "Analytics sharing off", L::Safe, Kind::Guided, false, kG3, true, false,
     "Turns off the five Analytics & Improvements switches, including Mac analytics, Siri "
     "recordings and sharing crash data with app developers.", nullptr},
    {"findmy", "Find My on", L::Safe, Kind::Guided, false, kG4, true, false,
     "The only thing that helps if the Mac is stolen. It also enables remote wipe.", nullptr},
    {"stealth", "Stealth mode", L::Safer, Kind::Auto, true, nullptr, true, false,
     "Your Mac stops answering pings and port scans, so it does not announce itself on public "
     "Wi-Fi.", nullptr},
    {"ssh", "Remote Login (SSH) off", L::Safer, Kind::Auto, true, nullptr, true, false,
     "Stops anyone signing into this Mac over the network with a terminal.",
     "You will not be able to ssh into this Mac from another machine."},
    {"remotemgmt", "Remote Management off", L::Safer, Kind::Auto, true, nullptr, true, false,
     "Turns off Apple Remote Desktop's ability to watch and control your screen.", nullptr},
    {"sharing", "File and screen sharing off", L::Safer, Kind::Auto, true, nullptr, true, false,
     "Sharing is usually switched on once for a reason and then left on for years.",
     "Other machines will not see this Mac's shared folders or screen."},
    {"airdrop", "AirDrop receiving off", L::Safer, Kind::Auto, false, nullptr, true, false,
     "Stops strangers sending you files in public places.",
     "You will need to switch AirDrop back on in Finder to receive a file."},
    {"securekeyboard", "Secure Keyboard Entry in Terminal", L::Safer, Kind::Auto, false, nullptr,
     true, false,
     "Stops other apps reading what you type into a terminal, including passwords.", nullptr},
    {"safari", "Safari tracking protection", L::Safer, Kind::Guided, false, kG5, true, false,
     "Blocks cross-site tracking, adds fingerprinting protection, and warns you before a page "
     "loads over plain HTTP.", nullptr},
    {"siri", "Siri and dictation off", L::Safer, Kind::Guided, false, kG6, true, false,
     "Stops audio and transcripts of what you say leaving the Mac.", "No Siri, and no dictation."},
    {"timemachine", "Encrypted Time Machine backup", L::Safer, Kind::Guided, false, kG7, true,
     false, "An unencrypted backup drive undoes FileVault entirely.", nullptr},
    {"lockdown", "Lockdown Mode", L::Safest, Kind::Guided, false, kG8, true, false,
     "Apple's own extreme protection. Cuts the attack surface of Messages, FaceTime and web "
     "browsing.",
     "Some websites break, message attachments are blocked, and FaceTime calls from people you "
     "have never called are rejected."},
    {"blockall", "Block all incoming connections", L::Safest, Kind::Auto, true, nullptr, true,
     false,
     "The strictest firewall setting: only essential Apple services may accept a connection.",
     "File sharing, screen sharing and some multiplayer or sync features stop working."},
    {"outboundfw", "Outbound application firewall", L::Safest, Kind::Advisory, false, kW1, true,
     false,
     "macOS only filters connections coming in. An outbound firewall tells you when an app tries "
     "to phone home, which is how you catch spyware.",
     "You will be asked to approve connections for a while after installing it."},
    {"gatekeeperreset", "Clear Gatekeeper exceptions", L::Safest, Kind::Auto, true, nullptr, true,
     false, "Forgets every app you have previously right-clicked past Gatekeeper.",
     "Apps you deliberately allowed will ask again."},
    {"handoff", "Handoff and Universal Clipboard off", L::Safest, Kind::Auto, false, nullptr, true,
     false, "Stops what you copy being broadcast to your other devices.",
     "No copy-paste between your Mac and iPhone, and no handing off apps."},
    {"adp", "Advanced Data Protection for iCloud", L::Extreme, Kind::Guided, false, kG4, true,
     false,
     "End-to-end encrypts almost everything in iCloud so Apple cannot read it. Crucially, Find My "
     "keeps working.",
     "You become responsible for your recovery key. Lose it and Apple cannot get your data back."},
    {"icloudoff", "Sign out of iCloud entirely", L::Extreme, Kind::Guided, false, kG4, true, true,
     "For threat models where Apple itself is the adversary. Almost nobody needs this: Advanced "
     "Data Protection is the better answer.",
     "Find My and remote wipe stop working, so a stolen Mac becomes a bigger problem than a "
     "watched one. No sync of anything."},
    {"autologout", "Log out after inactivity", L::Extreme, Kind::Auto, true, nullptr, true, false,
     "An unattended, unlocked Mac is the easiest attack there is.",
     "Unsaved work in apps that do not autosave can be lost when it triggers."},
    {"sysext", "No third party system extensions", L::Extreme, Kind::Advisory, false, nullptr,
     true, false,
     "A system extension runs with deep privileges. Every one is a door you have opened.",
     nullptr},
    {"recoverylock", "Recovery Lock", L::Extreme, Kind::Advisory, false, nullptr, false, true,
     "Requires a password before anyone can boot into Recovery and re-install.",
     "If you lose this password, only Apple can unlock the Mac, and that means a service "
     "appointment with proof of purchase."},
};
// clang-format on

// Every probe names its tool by absolute path, so nothing placed earlier on PATH can answer
// a security question.
const auto kFirewall = "/usr/libexec/ApplicationFirewall/socketfilterfw";
const auto kDefaults = "/usr/bin/defaults";
const auto kFdesetup = "/usr/bin/fdesetup";
const auto kSpctl = "/usr/sbin/spctl";
const auto kCsrutil = "/usr/bin/csrutil";
const auto kPgrep = "/usr/bin/pgrep";
const auto kSystemExtensions = "/usr/bin/systemextensionsctl";

QString defaultsRead(const char *domainAndKey, bool currentHost = false)
{
    return QString::fromLatin1(kDefaults) +
           (currentHost ? QStringLiteral(" -currentHost read ") : QStringLiteral(" read ")) +
           QString::fromLatin1(domainAndKey) + QStringLiteral(" 2>/dev/null");
}

PostureControl recordAt(int index)
{
    const Fixed &fixed = kCatalogue[index];
    PostureControl control;
    control.id = QString::fromLatin1(fixed.id);
    control.title = QString::fromUtf8(fixed.title);
    control.why = QString::fromUtf8(fixed.why);
    if (fixed.cost)
        control.cost = QString::fromUtf8(fixed.cost);
    control.level = fixed.level;
    control.kind = fixed.kind;
    control.needsAdmin = fixed.needsAdmin;
    if (fixed.link)
        control.link = QString::fromLatin1(fixed.link);
    control.reversible = fixed.reversible;
    control.optIn = fixed.optIn;
    if (control.id == u"safari")
        control.opensApp = PostureControl::OpensApp{
            QStringLiteral("Safari"),
            QStringLiteral("Settings (Cmd-,) > Privacy, Security and Advanced")};
    return control;
}

Status onWhen(bool condition)
{
    return condition ? Status::On : Status::Off;
}

QString readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

} // namespace

PostureProbes PostureProbes::system()
{
    PostureProbes probes;
    probes.shell = [](const QString &command) {
        // A tool that is not installed prints nothing; skipping the login shell for it keeps a
        // full reading quick where most of these tools are absent.
        const QString tool = command.section(u' ', 0, 0);
        if (tool.startsWith(u'/') && !QFileInfo::exists(tool))
            return QString();
        return runShell(command);
    };
    probes.exists = [](const QString &path) { return QFileInfo::exists(path); };
    probes.hasTool = [](const QString &tool) { return QFileInfo(tool).isExecutable(); };
#ifdef Q_OS_MACOS
    probes.sshListener = [] {
        return runShell(QStringLiteral("/usr/bin/nc -G 1 -z 127.0.0.1 22 >/dev/null 2>&1 && echo "
                                       "LISTENING || echo CLOSED"));
    };
#else
    // nc's -G is a macOS flag; the kernel's socket tables answer the same question here.
    probes.sshListener = [] {
        const bool listening =
            socketTableHasListener(readProcFile(QStringLiteral("/proc/net/tcp")), 22) ||
            socketTableHasListener(readProcFile(QStringLiteral("/proc/net/tcp6")), 22);
        return listening ? QStringLiteral("LISTENING") : QStringLiteral("CLOSED");
    };
#endif
    return probes;
}

bool socketTableHasListener(const QString &table, int port)
{
    // "  sl  local_address rem_address   st ..."; the local address ends in ":PPPP" (hex) and
    // state 0A is LISTEN.
    const QStringList lines = table.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).simplified().split(u' ');
        if (fields.size() < 4)
            continue;
        const QString &local = fields.at(1);
        const qsizetype colon = local.lastIndexOf(u':');
        if (colon < 0)
            continue;
        bool ok = false;
        const int localPort = local.mid(colon + 1).toInt(&ok, 16);
        if (ok && localPort == port && fields.at(3).compare(u"0A", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<double> parsePostureDecimal(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$|^[+-]?(nan|inf|infinity)$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QString lower = text.toLower();
    if (lower.endsWith(u"nan"))
        return std::nan("");
    if (lower.endsWith(u"inf") || lower.endsWith(u"infinity"))
        return lower.startsWith(u'-') ? -INFINITY : INFINITY;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint64> parsePostureWholeNumber(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(R"(^[+-]?\d+$)"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = QLocale::c().toLongLong(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QList<PostureControl> buildPostureControls()
{
    return buildPostureControls(PostureProbes::system());
}

QList<PostureControl> buildPostureControls(const PostureProbes &probes)
{
    auto trimmed = [&](const QString &command) { return probes.shell(command).trimmed(); };
    auto lowered = [&](const QString &command) { return probes.shell(command).toLower(); };

    const QString p1 =
        trimmed(QString::fromLatin1(kFirewall) + QStringLiteral(" --getglobalstate 2>/dev/null"));
    const QString p2 = probes.sshListener().trimmed();
    const QString pgrep = QString::fromLatin1(kPgrep);
    const QString p3 = trimmed(pgrep + QStringLiteral(" -x ARDAgent 2>/dev/null"));
    const QString p4 = trimmed(pgrep + QStringLiteral(" -x smbd 2>/dev/null"));
    const QString p5 = trimmed(pgrep + QStringLiteral(" -x screensharingd 2>/dev/null"));
    const QString p6 =
        trimmed(defaultsRead("/Library/Preferences/com.apple.loginwindow GuestEnabled"));
    const QString p7 =
        trimmed(defaultsRead("/Library/Preferences/com.apple.loginwindow autoLoginUser"));
    const QString p8 = trimmed(defaultsRead("com.apple.screensaver askForPassword"));
    const QString p9 = trimmed(defaultsRead("com.apple.screensaver askForPasswordDelay"));
    const QString p10 = trimmed(
        defaultsRead("/Library/Preferences/com.apple.SoftwareUpdate AutomaticCheckEnabled"));
    const QString p11 =
        trimmed(defaultsRead("/Library/Preferences/com.apple.SoftwareUpdate ConfigDataInstall"));
    const QString p12 = trimmed(defaultsRead("com.apple.AdLib allowApplePersonalizedAdvertising"));
    const QString p13 = trimmed(defaultsRead(
        "/Library/Application\\ Support/CrashReporter/DiagnosticMessagesHistory.plist AutoSubmit"));
    const QString p14 = trimmed(defaultsRead(".GlobalPreferences LDMGlobalEnabled"));
    const QString p15 = trimmed(defaultsRead("com.apple.Terminal SecureKeyboardEntry"));
    const QString p16 = trimmed(defaultsRead("com.apple.NetworkBrowser DisableAirDrop"));
    const QString p17 = trimmed(
        defaultsRead("com.apple.coreservices.useractivityd ActivityAdvertisingAllowed", true));
    const std::optional<qint64> p18 = parsePostureWholeNumber(trimmed(defaultsRead(
        "/Library/Preferences/.GlobalPreferences com.apple.autologout.AutoLogOutDelay")));
    const bool p19 =
        probes.exists(systemRootPath(QStringLiteral("/Applications/LuLu.app"))) ||
        probes.exists(systemRootPath(QStringLiteral("/Applications/Little Snitch.app"))) ||
        probes.exists(systemRootPath(QStringLiteral("/Applications/Little Snitch Mini.app")));
    const QString p20 = trimmed(QString::fromLatin1(kSystemExtensions) +
                                QStringLiteral(" list 2>/dev/null | /usr/bin/grep -c "
                                               "'enabled.*activated' || true"));
    const QString p21 =
        lowered(QString::fromLatin1(kFdesetup) + QStringLiteral(" status 2>/dev/null"));

    QList<PostureControl> controls;
    controls.reserve(std::size(kCatalogue));
    // The status a rule gives, when the tool its probe asks is there; "unknown" otherwise.
    auto add = [&](Status status, const char *tool = nullptr) {
        PostureControl control = recordAt(int(controls.size()));
        const bool asked = !tool || !probes.hasTool || probes.hasTool(QString::fromLatin1(tool));
        control.status = asked ? status : Status::Unknown;
        controls.append(control);
    };

    add(onWhen(p21.contains(u"filevault is on")), kFdesetup);
    add(onWhen(p1.contains(u"State = 1") || p1.contains(u"State = 2")), kFirewall);
    const QString p22 =
        lowered(QString::fromLatin1(kSpctl) + QStringLiteral(" --status 2>/dev/null"));
    add(onWhen(p22.contains(u"assessments enabled")), kSpctl);
    const QString p23 =
        lowered(QString::fromLatin1(kCsrutil) + QStringLiteral(" status 2>/dev/null"));
    add(onWhen(p23.contains(u"enabled")), kCsrutil);
    add(p10 == u"0" ? Status::Off : onWhen(p11 == u"1"), kDefaults);
    const std::optional<double> delay = parsePostureDecimal(p9);
    add(onWhen(p8 == u"1" && delay && *delay <= 5.0), kDefaults);
    add(onWhen(p6 == u"0"), kDefaults);
    // No automatic-login user is only known when defaults could be asked.
    add(onWhen(p7.isEmpty()), kDefaults);
    add(onWhen(p12 == u"0"), kDefaults);
    add(p13.isEmpty() ? Status::Unknown : onWhen(p13 == u"0"), kDefaults);
    add(Status::Unknown); // findmy
    const QString p24 =
        lowered(QString::fromLatin1(kFirewall) + QStringLiteral(" --getstealthmode 2>/dev/null"));
    add(onWhen(p24.contains(u"mode is on")), kFirewall);
    add(onWhen(!p2.contains(u"LISTENING")));
    add(onWhen(p3.isEmpty()), kPgrep);
    add(onWhen(p4.isEmpty() && p5.isEmpty()), kPgrep);
    add(onWhen(p16 == u"1"), kDefaults);
    add(onWhen(p15 == u"1"), kDefaults);
    add(Status::Unknown); // safari
    add(Status::Unknown); // siri
    add(Status::Unknown); // timemachine
    add(onWhen(p14 == u"1"), kDefaults);
    add(onWhen(p1.contains(u"State = 2")), kFirewall);
    add(onWhen(p19));
    add(Status::Unknown); // gatekeeperreset
    add(onWhen(p17 == u"0"), kDefaults);
    add(Status::Unknown); // adp
    add(Status::Unknown); // icloudoff
    add(onWhen(p18 && *p18 >= 1), kDefaults);
    // No countable extension is only known when the extension tool could be asked.
    const std::optional<qint64> extensions = parsePostureWholeNumber(p20);
    add(extensions && *extensions != 0 ? Status::Off : Status::On, kSystemExtensions);
    add(Status::Unknown); // recoverylock

    const auto &explainers = postureExplainers();
    const auto &understanding = postureUnderstandingIDs();
    for (PostureControl &control : controls) {
        if (const auto it = explainers.constFind(control.id); it != explainers.constEnd())
            control.explainer = *it;
        control.requiresUnderstanding = understanding.contains(control.id);
    }
    return controls;
}
