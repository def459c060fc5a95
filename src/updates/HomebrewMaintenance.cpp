#include "HomebrewMaintenance.h"

#include "Files.h"
#include "HomeFolder.h"
#include "Homebrew.h"
#include "Shell.h"

namespace Homebrew {

namespace {

ScanItem commandRow(const QString &id, const QString &title, const QString &subtitle,
                    const QString &group, const QString &command, ScanItem::Risk risk)
{
    ScanItem row;
    row.id = id;
    row.title = title;
    row.subtitle = subtitle;
    row.group = group;
    row.action = ScanItem::Action::Command;
    row.command = command;
    row.risk = risk;
    return row;
}

QStringList lines(const QString &output)
{
    return output.split(u'\n', Qt::SkipEmptyParts);
}

// The first word of a line, or the whole line when it has none.
QString firstWord(const QString &line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? line : words.first();
}

} // namespace

ScanItem noBrewRow()
{
    ScanItem row;
    row.id = QStringLiteral("nobrew");
    row.title = QStringLiteral("Homebrew is not installed");
    row.subtitle = QStringLiteral("https://brew.sh");
    row.group = QStringLiteral("Homebrew");
    row.action = ScanItem::Action::None;
    row.risk = ScanItem::Risk::Safe;
    return row;
}

QList<ScanItem> maintenanceRows(const QString &brew, const QString &cachePath, qint64 cacheBytes,
                                bool casks)
{
    using Risk = ScanItem::Risk;
    const QString upToDate = QStringLiteral("Keep up to date");
    const QString maintenance = QStringLiteral("Maintenance");
    QList<ScanItem> rows = {
        commandRow(QStringLiteral("brew-update"), QStringLiteral("Update Homebrew"),
                   QStringLiteral("brew update: refresh the list of available packages"), upToDate,
                   brew + QStringLiteral(" update"), Risk::Caution),
        commandRow(QStringLiteral("brew-upgrade"), QStringLiteral("Upgrade all packages"),
                   QStringLiteral("brew update && brew upgrade: update every command-line package "
                                  "to its latest version"),
                   upToDate,
                   brew + QStringLiteral(" update && ") + brew + QStringLiteral(" upgrade"),
                   Risk::Caution),
        commandRow(QStringLiteral("brew-upgrade-cask"), QStringLiteral("Upgrade all apps (casks)"),
                   QStringLiteral("brew upgrade --cask --greedy: update the apps Homebrew "
                                  "installed for you"),
                   upToDate, brew + QStringLiteral(" upgrade --cask --greedy"), Risk::Caution),
        commandRow(QStringLiteral("brew-doctor"), QStringLiteral("Check Homebrew for problems"),
                   QStringLiteral("brew doctor: reports problems, changes nothing"), upToDate,
                   brew + QStringLiteral(" doctor"), Risk::Caution),
        commandRow(QStringLiteral("brew-cleanup"),
                   QStringLiteral("Clean download cache and old versions"),
                   QStringLiteral("brew cleanup --prune=all -s"), maintenance,
                   brew + QStringLiteral(" cleanup --prune=all -s"), Risk::Safe),
        commandRow(QStringLiteral("brew-autoremove"),
                   QStringLiteral("Remove dependencies no longer needed"),
                   QStringLiteral("brew autoremove"), maintenance,
                   brew + QStringLiteral(" autoremove"), Risk::Caution),
    };
    rows[4].path = cachePath;
    rows[4].bytes = cacheBytes;
    if (!casks)
        rows.removeIf([](const ScanItem &row) { return row.id == u"brew-upgrade-cask"; });
    return rows;
}

QList<ScanItem> outdatedRows(const QString &output, const QString &brew)
{
    QList<ScanItem> rows;
    for (const QString &line : lines(output)) {
        const QString name = firstWord(line);
        rows.append(commandRow(
            QStringLiteral("outdated:") + name, name, QStringLiteral("outdated · ") + line,
            QStringLiteral("Outdated packages"),
            brew + QStringLiteral(" upgrade ") + shellQuoted(name), ScanItem::Risk::Caution));
    }
    return rows;
}

QList<ScanItem> caskRows(const QString &output, const QString &brew)
{
    QList<ScanItem> rows;
    for (const QString &line : lines(output)) {
        const QString name = firstWord(line);
        rows.append(commandRow(QStringLiteral("cask:") + name, name, QStringLiteral("cask ") + line,
                               QStringLiteral("Casks"),
                               brew + QStringLiteral(" uninstall --cask ") + shellQuoted(name),
                               ScanItem::Risk::Caution));
    }
    return rows;
}

QList<ScanItem> leafRows(const QString &output, const QString &brew)
{
    QList<ScanItem> rows;
    for (const QString &name : lines(output)) {
        rows.append(commandRow(
            QStringLiteral("leaf:") + name, name,
            QStringLiteral("formula (not required by anything else)"), QStringLiteral("Formulae"),
            brew + QStringLiteral(" uninstall ") + shellQuoted(name), ScanItem::Risk::Caution));
    }
    return rows;
}

QList<ScanItem> scanItems(const std::optional<QString> &prefix, const QString &home, bool casks)
{
    if (!prefix)
        return {noBrewRow()};
    const QString brew = shellQuoted(*prefix + QStringLiteral("/bin/brew"));
    const QString cache = home + QStringLiteral("/Library/Caches/Homebrew");
    QList<ScanItem> rows = maintenanceRows(brew, cache, diskUsageBytes(cache), casks);
    rows += outdatedRows(runShell(brew + QStringLiteral(" outdated --verbose 2>/dev/null")), brew);
    if (casks)
        rows +=
            caskRows(runShell(brew + QStringLiteral(" list --cask --versions 2>/dev/null")), brew);
    rows += leafRows(runShell(brew + QStringLiteral(" leaves 2>/dev/null")), brew);
    return rows;
}

QList<ScanItem> scanItems()
{
    return scanItems(brewPath(), homeFolder(), casksRunHere());
}

} // namespace Homebrew
