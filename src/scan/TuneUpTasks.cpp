#include "TuneUpTasks.h"

namespace {

ScanItem task(const char *id, const QString &title, const char *subtitle, const char *group,
              ScanItem::Action action, const QString &command)
{
    ScanItem item;
    item.id = QString::fromLatin1(id);
    item.title = title;
    item.subtitle = QString::fromUtf8(subtitle);
    item.group = QString::fromLatin1(group);
    item.action = action;
    item.command = command;
    item.risk = ScanItem::Risk::Caution;
    return item;
}

} // namespace

QList<ScanItem> tuneUpTasks()
{
    using Action = ScanItem::Action;
    // purge needs root on current systems. A sudo in a child without a terminal can only
    // fail, so the retry with rights goes through the administrator runner's prompt.
    ScanItem memory = task("tune-memory", QStringLiteral("Free inactive memory"),
                           "purge: frees up memory your Mac is holding onto but not using", "Speed",
                           Action::Command, QStringLiteral("purge"));
    memory.adminFallback = QStringLiteral("purge");
    return {
        memory,
        task("tune-dns", QStringLiteral("Flush DNS cache"),
             "fixes sites that won't load after a network change (needs your password)", "Network",
             Action::Admin, QStringLiteral("dscacheutil -flushcache; killall -HUP mDNSResponder")),
        task("tune-quicklook", QStringLiteral("Rebuild Quick Look thumbnails"),
             "fixes blank or wrong file previews", "Finder", Action::Command,
             QStringLiteral("qlmanage -r cache")),
        task("tune-lsregister", QStringLiteral("Rebuild the “Open With” list"),
             "removes duplicate apps from right-click Open With", "Finder", Action::Command,
             QStringLiteral("/System/Library/Frameworks/CoreServices.framework/Frameworks/"
                            "LaunchServices.framework/Support/lsregister"
                            " -kill -r -domain local -domain system -domain user")),
        task("tune-iconcache", QStringLiteral("Rebuild icon caches"),
             "fixes missing or generic app icons (restarts Finder & Dock)", "Finder", Action::Admin,
             QStringLiteral("find /private/var/folders -name com.apple.dock.iconcache -delete "
                            "2>/dev/null; find /private/var/folders -name com.apple.iconservices "
                            "-type d -exec rm -rf {} + 2>/dev/null; killall Dock; killall Finder; "
                            "true")),
        task("tune-spotlight", QStringLiteral("Reindex Spotlight"),
             "fixes bad or slow search results (needs your password, reindex runs in the "
             "background)",
             "Search", Action::Admin, QStringLiteral("mdutil -E / >/dev/null 2>&1; true")),
        task("tune-fonts", QStringLiteral("Clear font caches"),
             "fixes garbled or missing fonts (needs your password)", "Display", Action::Admin,
             QStringLiteral("atsutil databases -remove >/dev/null 2>&1; true")),
        task("tune-restartui", QStringLiteral("Restart Finder & Dock"),
             "clears UI glitches without a full reboot", "Display", Action::Command,
             QStringLiteral("killall Finder; killall Dock; true")),
    };
}

QStringList tuneUpTools()
{
    return {QStringLiteral("purge"), QStringLiteral("dscacheutil"), QStringLiteral("qlmanage"),
            QStringLiteral("mdutil"), QStringLiteral("atsutil")};
}
