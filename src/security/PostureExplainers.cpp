#include "PostureExplainers.h"

#include <array>

namespace {

struct Entry
{
    const char *id;
    const char *what;
    const char *gain;
    std::array<const char *, 3> lose; // unused places stay null
    const char *whoFor;
    const char *undo;
};

// clang-format off
const Entry kEntries[] = {
    {"filevault",
     "FileVault encrypts the whole startup disk with a key tied to your login password.",
     "A lost or stolen Mac gives away nothing: the drive is unreadable without your password.",
     {"A few minutes of encryption in the background the first time",
      "If you forget your password and lose the recovery key, your data is gone"},
     "Everyone, and anyone who carries a laptop in particular.",
     "Turn FileVault off in System Settings, Privacy & Security. Decryption runs in the background."},
    {"firewall",
     "The built-in application firewall refuses incoming connections that no app has been allowed to accept.",
     "Services you did not mean to expose are not reachable from the network.",
     {"An app that listens for connections asks for permission the first time"},
     "Everyone.",
     "Switch the firewall off in System Settings, Network, Firewall, or from its row here."},
    {"gatekeeper",
     "Gatekeeper checks that an app is signed by a known developer and notarised before it first opens.",
     "Tampered and unsigned downloads are stopped before they run.",
     {"Unsigned tools need an explicit Open Anyway"},
     "Everyone.",
     "Allow apps from anywhere again in System Settings, Privacy & Security."},
    {"sip",
     "System Integrity Protection keeps even the administrator from changing the system's own files and processes.",
     "Malware that gains administrator rights still cannot dig into the system.",
     {},
     "Everyone. Only kernel developers ever switch it off.",
     "It can only be changed from Recovery with csrutil; Korvane never touches it."},
    {"autoupdate",
     "Automatic updates check for, download and install security fixes and system data files on their own.",
     "Fixes for attacks in the wild arrive within days without you having to remember.",
     {"An occasional restart at a time the system picks"},
     "Everyone.",
     "Switch the options off in System Settings, General, Software Update, or from its row here."},
    {"screenlock",
     "The password is asked for as soon as the screen saver starts or the display sleeps.",
     "A Mac left open on a desk is locked the moment it sleeps.",
     {"You type your password more often"},
     "Everyone.",
     "Set a longer delay in System Settings, Lock Screen, or switch it off from its row here."},
    {"guest",
     "The guest account lets anyone sign in without a password into a throwaway session.",
     "Nobody can use the Mac, or reach the network through it, without an account.",
     {"Visitors need an account of their own"},
     "Everyone who does not lend their Mac to strangers.",
     "Allow guests again in System Settings, Users & Groups, or from its row here."},
    {"autologin",
     "Automatic login opens one account at start-up without asking for its password.",
     "Restarting the Mac no longer hands your desktop to whoever switched it on.",
     {"You type your password after every restart"},
     "Everyone. FileVault already rules automatic login out.",
     "Korvane does not switch it back on. Choose a user in System Settings, Users & Groups, if you must."},
    {"ads",
     "Personalised ads let Apple use what you do in its apps to choose the ads you see.",
     "Less of your activity is used to build a profile of you.",
     {"Ads in the App Store, News and Stocks are less relevant"},
     "Everyone.",
     "Switch personalised ads on again in System Settings, Privacy & Security, Apple Advertising."},
    {"analytics",
     "Analytics & Improvements sends usage data, crash reports and optionally Siri audio to Apple and developers.",
     "Less data about how you use the Mac leaves it.",
     {"Developers learn less about crashes in their apps"},
     "Everyone who prefers to share less.",
     "Switch the sharing options back on in System Settings, Privacy & Security, Analytics & Improvements."},
    {"findmy",
     "Find My Mac reports where the Mac is and lets you lock or erase it from another device.",
     "A lost or stolen Mac can be located, locked and wiped remotely.",
     {"The Mac's location is known to your Apple Account"},
     "Everyone with an Apple Account.",
     "Switch Find My off in System Settings under your Apple Account, iCloud."},
    {"stealth",
     "Stealth mode makes the Mac ignore pings and connection attempts to closed ports.",
     "Network scans on shared Wi-Fi do not see the Mac at all.",
     {"Some network diagnostics cannot reach the Mac"},
     "Anyone who uses public or shared networks.",
     "Switch stealth mode off in the firewall options, or from its row here."},
    {"ssh",
     "Remote Login runs an SSH server so others can sign into this Mac from a terminal.",
     "No one can try passwords or keys against the Mac over the network.",
     {"You cannot ssh into this Mac from another machine"},
     "Everyone who does not administer this Mac remotely.",
     "Switch Remote Login on again in System Settings, General, Sharing, or from its row here."},
    {"remotemgmt",
     "Remote Management lets Apple Remote Desktop observe and control the screen.",
     "Nobody can watch or take over the screen through this service.",
     {"An IT department that manages the Mac this way loses access"},
     "Everyone whose Mac is not managed by an organisation.",
     "Switch Remote Management on again in System Settings, General, Sharing, or from its row here."},
    {"sharing",
     "File Sharing and Screen Sharing publish folders and the screen to other machines on the network.",
     "Shared folders and the screen are no longer offered to the network.",
     {"Other machines cannot reach this Mac's shared folders or screen"},
     "Everyone who does not share files or the screen on purpose.",
     "Switch the sharing services on again in System Settings, General, Sharing, or from its row here."},
    {"airdrop",
     "AirDrop receiving lets nearby devices offer you files.",
     "Strangers nearby cannot push files or images at you.",
     {"You switch AirDrop on in Finder whenever you want to receive a file"},
     "Anyone who works in public places.",
     "Allow AirDrop again in Finder or Control Centre, or from its row here."},
    {"securekeyboard",
     "Secure Keyboard Entry stops other apps from reading keystrokes typed into Terminal.",
     "Passwords typed in Terminal cannot be captured by another app.",
     {"Some text expanders and automation tools do not work in Terminal"},
     "Everyone who types passwords into a terminal.",
     "Untick Secure Keyboard Entry in Terminal's menu, or from its row here."},
    {"safari",
     "Safari's privacy settings block cross-site tracking, hide your IP address from trackers and warn about insecure pages.",
     "Sites and trackers learn much less about you as you browse.",
     {"A few sites that rely on third-party cookies misbehave"},
     "Everyone who uses Safari.",
     "Change the options back in Safari, Settings, Privacy and Advanced."},
    {"siri",
     "Siri and dictation send what you say to Apple's servers to answer it.",
     "What you say stays on the Mac.",
     {"No Siri", "No dictation"},
     "Anyone who does not use voice commands.",
     "Switch Siri on again in System Settings, Siri."},
    {"timemachine",
     "Time Machine can encrypt its backup drive with a password of its own.",
     "A lost backup drive gives away nothing; without it the backup undoes FileVault.",
     {"Existing unencrypted backups must be replaced, which takes a while"},
     "Everyone who backs up with Time Machine.",
     "Choose an unencrypted disk in System Settings, General, Time Machine."},
    {"lockdown",
     "Lockdown Mode is Apple's extreme protection for people who may be targeted personally.",
     "Messages, FaceTime, web browsing and connected accessories offer far less to an attacker.",
     {"Some websites break or load slowly",
      "Most message attachments are blocked",
      "FaceTime calls from people you have never called are rejected"},
     "Journalists, activists, officials and anyone who could be singled out by a capable attacker.",
     "Switch Lockdown Mode off in System Settings, Privacy & Security. It asks for a restart."},
    {"blockall",
     "The firewall refuses every incoming connection except those essential Apple services need.",
     "No app can accept a connection from the network, even one you allowed earlier.",
     {"File sharing and screen sharing stop working",
      "Some multiplayer, sync and casting features stop working"},
     "Anyone on networks they do not trust who does not need incoming connections.",
     "Untick Block all incoming connections in the firewall options, or from its row here."},
    {"outboundfw",
     "An outbound firewall such as LuLu or Little Snitch asks before an app connects out to the internet.",
     "You see, and can stop, apps that phone home, which is how spyware is caught.",
     {"Many prompts for the first days after installing it",
      "Another app with deep network privileges on the Mac"},
     "Anyone who wants to know what their apps send, and is willing to answer prompts.",
     "Uninstall the firewall app the way its maker describes."},
    {"gatekeeperreset",
     "Resetting Gatekeeper forgets every app you once allowed past its check.",
     "Apps that slipped past Gatekeeper with a right-click are checked again.",
     {"Apps you allowed on purpose ask again the next time they open"},
     "Anyone unsure what they have allowed over the years.",
     "There is nothing to switch back: allow each app again with Open Anyway when it asks."},
    {"handoff",
     "Handoff and Universal Clipboard share what you are doing and what you copy with your other devices.",
     "What you copy is not broadcast to every device signed into your account.",
     {"No copy and paste between your Mac and iPhone", "No handing off apps between devices"},
     "Anyone who copies passwords or other secrets.",
     "Allow Handoff again in System Settings, General, AirDrop & Handoff, or from its row here."},
    {"adp",
     "Advanced Data Protection end-to-end encrypts almost everything you keep in iCloud.",
     "Not even Apple can read your iCloud data, and Find My keeps working.",
     {"You look after the recovery key or recovery contact yourself",
      "Lose them and Apple cannot get your data back"},
     "Everyone who keeps important data in iCloud and can store a recovery key safely.",
     "Switch it off in System Settings under your Apple Account, iCloud."},
    {"icloudoff",
     "Signing out of iCloud stops every sync and every Apple service tied to your account.",
     "Nothing from this Mac is stored with Apple.",
     {"Find My and remote wipe stop working",
      "No sync of anything: photos, notes, passwords, files"},
     "Almost nobody: only those for whom Apple itself is the adversary.",
     "Sign in again in System Settings; data kept in iCloud downloads again."},
    {"autologout",
     "The Mac logs out every user after 30 minutes without activity.",
     "An unattended, unlocked Mac does not stay open for long.",
     {"Unsaved work in apps that do not autosave can be lost"},
     "Anyone whose Mac stands where others pass by.",
     "Set Log out after inactivity to Never in System Settings, or from its row here."},
    {"sysext",
     "System extensions add drivers, network filters and security tools that run with deep privileges.",
     "Fewer pieces of third-party code run with that much power.",
     {"The tools that installed them stop working when they are removed"},
     "Everyone: keep only the extensions you still use.",
     "Reinstall the app that brought the extension and approve it again."},
    {"recoverylock",
     "Recovery Lock asks for a password before anyone can start up in Recovery.",
     "Nobody can reinstall or erase the Mac from Recovery without the password.",
     {"If you lose the password, only Apple can unlock the Mac, with proof of purchase"},
     "Organisations that manage their Macs; set it through device management.",
     "Remove it through the device management that set it."},
};
// clang-format on

} // namespace

const QHash<QString, PostureExplainer> &postureExplainers()
{
    static const QHash<QString, PostureExplainer> table = [] {
        QHash<QString, PostureExplainer> entries;
        for (const Entry &entry : kEntries) {
            PostureExplainer explainer;
            explainer.what = QString::fromUtf8(entry.what);
            explainer.gain = QString::fromUtf8(entry.gain);
            for (const char *item : entry.lose) {
                if (item)
                    explainer.lose.append(QString::fromUtf8(item));
            }
            explainer.whoFor = QString::fromUtf8(entry.whoFor);
            explainer.undo = QString::fromUtf8(entry.undo);
            entries.insert(QString::fromLatin1(entry.id), explainer);
        }
        return entries;
    }();
    return table;
}

const QSet<QString> &postureUnderstandingIDs()
{
    static const QSet<QString> ids = {
        QStringLiteral("lockdown"),   QStringLiteral("blockall"),
        QStringLiteral("outboundfw"), QStringLiteral("autologout"),
        QStringLiteral("handoff"),    QStringLiteral("gatekeeperreset"),
        QStringLiteral("icloudoff"),  QStringLiteral("recoverylock")};
    return ids;
}
