#include "PostureCommands.h"

namespace {

QString pick(bool on, const char *whenOn, const char *whenOff)
{
    return QString::fromLatin1(on ? whenOn : whenOff);
}

} // namespace

std::optional<PostureCommand> postureApplyCommand(const QString &id, bool on)
{
    const QString firewall = QStringLiteral("/usr/libexec/ApplicationFirewall/socketfilterfw ");
    if (id == u"firewall")
        return PostureCommand{
            firewall + QStringLiteral("--setglobalstate ") + pick(on, "on", "off"), true};
    if (id == u"stealth")
        return PostureCommand{
            firewall + QStringLiteral("--setstealthmode ") + pick(on, "on", "off"), true};
    if (id == u"blockall")
        return PostureCommand{firewall + QStringLiteral("--setblockall ") + pick(on, "on", "off"),
                              true};
    if (id == u"ssh")
        return PostureCommand{
            QStringLiteral("systemsetup -setremotelogin ") + pick(on, "off", "on"), true};
    if (id == u"remotemgmt") {
        const QString kickstart = QStringLiteral("/System/Library/CoreServices/RemoteManagement/"
                                                 "ARDAgent.app/Contents/Resources/kickstart ");
        return PostureCommand{
            kickstart + pick(on, "-deactivate -stop", "-activate -restart -agent"), true};
    }
    if (id == u"sharing")
        return PostureCommand{
            pick(on,
                 "launchctl disable system/com.apple.smbd; launchctl bootout system/com.apple.smbd "
                 "2>/dev/null; launchctl disable system/com.apple.screensharing; launchctl bootout "
                 "system/com.apple.screensharing 2>/dev/null; true",
                 "launchctl enable system/com.apple.smbd; launchctl enable "
                 "system/com.apple.screensharing; true"),
            true};
    if (id == u"guest")
        return PostureCommand{
            QStringLiteral("defaults write /Library/Preferences/com.apple.loginwindow GuestEnabled "
                           "-bool ") +
                pick(on, "false", "true"),
            true};
    if (id == u"autologin") {
        if (!on)
            return std::nullopt;
        return PostureCommand{
            QStringLiteral("defaults delete /Library/Preferences/com.apple.loginwindow "
                           "autoLoginUser 2>/dev/null; true"),
            true};
    }
    if (id == u"screenlock") {
        const QString s =
            QStringLiteral("defaults write com.apple.screensaver askForPassword -int ");
        return PostureCommand{
            s + pick(on, "1", "0") +
                QStringLiteral("; defaults write com.apple.screensaver askForPasswordDelay -int ") +
                pick(on, "0", "60"),
            false};
    }
    if (id == u"autoupdate") {
        const QString v = pick(on, "true", "false");
        const QString d = QStringLiteral("/Library/Preferences/com.apple.SoftwareUpdate");
        return PostureCommand{QStringLiteral("defaults write ") + d +
                                  QStringLiteral(" AutomaticCheckEnabled -bool ") + v +
                                  QStringLiteral("; defaults write ") + d +
                                  QStringLiteral(" AutomaticDownload -bool ") + v +
                                  QStringLiteral("; defaults write ") + d +
                                  QStringLiteral(" CriticalUpdateInstall -bool ") + v +
                                  QStringLiteral("; defaults write ") + d +
                                  QStringLiteral(" ConfigDataInstall -bool ") + v,
                              true};
    }
    if (id == u"ads")
        return PostureCommand{
            QStringLiteral(
                "defaults write com.apple.AdLib allowApplePersonalizedAdvertising -bool ") +
                pick(on, "false", "true"),
            false};
    if (id == u"airdrop")
        return PostureCommand{
            QStringLiteral("defaults write com.apple.NetworkBrowser DisableAirDrop -bool ") +
                pick(on, "true", "false"),
            false};
    if (id == u"securekeyboard")
        return PostureCommand{
            QStringLiteral("defaults write com.apple.Terminal SecureKeyboardEntry -bool ") +
                pick(on, "true", "false"),
            false};
    if (id == u"handoff") {
        const QString v = pick(on, "false", "true");
        const QString h =
            QStringLiteral("defaults -currentHost write com.apple.coreservices.useractivityd");
        return PostureCommand{h + QStringLiteral(" ActivityAdvertisingAllowed -bool ") + v +
                                  QStringLiteral("; ") + h +
                                  QStringLiteral(" ActivityReceivingAllowed -bool ") + v,
                              false};
    }
    if (id == u"gatekeeperreset") {
        if (!on)
            return std::nullopt;
        return PostureCommand{QStringLiteral("spctl --reset-default"), true};
    }
    if (id == u"autologout")
        return PostureCommand{
            QStringLiteral("defaults write /Library/Preferences/.GlobalPreferences "
                           "com.apple.autologout.AutoLogOutDelay -int ") +
                pick(on, "1800", "0"),
            true};
    return std::nullopt;
}
