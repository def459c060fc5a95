#include "StartupItemsScanner.h"

#include "AppSettings.h"
#include "Files.h"
#include "HomeFolder.h"
#include "LeftoversSearch.h"
#include "Plist.h"
#include "ScannerSupport.h"
#include "Shell.h"
#include "SystemRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kStartupSeparator = QStringLiteral("  ·  ");

std::optional<QString> textOf(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Only a location the system says is not there counts as missing: a folder that can't be
// searched hides a program just as well, and that is no reason to remove its job.
bool programMissing(const QString &program)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(program).constData(), &info) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
}

} // namespace

LaunchFolder StartupRoots::systemFolder(const QString &path)
{
    return {path,
            path.contains(QLatin1String("Daemons"))
                ? QStringLiteral("System launch daemons (admin)")
                : QStringLiteral("System launch agents (admin)"),
            true};
}

LaunchFolder StartupRoots::userFolder(const QString &path)
{
    return {path, QStringLiteral("User launch agents"), false};
}

StartupRoots StartupRoots::current()
{
    return {{userFolder(homeFolder() + QStringLiteral("/Library/LaunchAgents")),
             systemFolder(systemRootPath(QStringLiteral("/Library/LaunchAgents"))),
             systemFolder(systemRootPath(QStringLiteral("/Library/LaunchDaemons")))},
            uint(::getuid()),
            AppSettings::boolValue(QStringLiteral("allowAutomation"), false)};
}

LaunchPlistInfo readLaunchPlist(const QString &path)
{
    const std::optional<QVariant> root = Plist::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = root->toMap();
    LaunchPlistInfo info;
    info.label = textOf(map.value(QStringLiteral("Label")));
    info.program = textOf(map.value(QStringLiteral("Program")));
    if (!info.program) {
        const QVariant arguments = map.value(QStringLiteral("ProgramArguments"));
        if (arguments.typeId() == QMetaType::QVariantList) {
            const QVariantList list = arguments.toList();
            if (!list.isEmpty())
                info.program = textOf(list.first());
        }
    }
    return info;
}

ScanItem launchItem(const QString &plist, const LaunchFolder &folder, uint uid)
{
    const LaunchPlistInfo info = readLaunchPlist(plist);
    const QString program = info.program.value_or(QString());

    ScanItem item;
    item.id = plist;
    item.title = info.label.value_or(QFileInfo(plist).completeBaseName());
    item.path = plist;
    item.bytes = diskUsageBytes(plist);
    item.group = folder.group;
    item.risk = ScanItem::Risk::Caution;
    bool missing = false;
    if (program.isEmpty()) {
        item.subtitle = plist;
    } else {
        // A bare command name is found through a search path: its absence can't be judged.
        missing = program.startsWith(QLatin1Char('/')) && programMissing(program);
        item.subtitle = program;
        if (missing)
            item.subtitle +=
                kStartupSeparator + QStringLiteral("program missing, so this is left over");
    }
    if (folder.system) {
        item.action = ScanItem::Action::Admin;
        item.command = LeftoverCommands::bootoutSystemJob(plist);
        // The job's file is deleted for good, and a program missing from a machine-wide
        // location may only be on a volume that is not mounted: the user decides.
        item.permanent = true;
    } else {
        item.action = ScanItem::Action::CommandThenTrash;
        item.command = LeftoverCommands::bootoutUserAgent(uid, plist);
        if (missing)
            item.risk = ScanItem::Risk::Safe;
    }
    return item;
}

ScanItem loginItem(const QString &name)
{
    ScanItem item;
    item.id = QStringLiteral("login:") + name;
    item.title = name;
    item.subtitle = QStringLiteral("Login item (System Settings › General › Login Items)");
    item.group = QStringLiteral("Login items");
    item.action = ScanItem::Action::Command;
    item.command = LeftoverCommands::deleteLoginItem(name);
    item.risk = ScanItem::Risk::Caution;
    return item;
}

ScanItem loginItemsLockedRow()
{
    ScanItem item;
    item.id = QStringLiteral("login-items-locked");
    item.title = QStringLiteral("Login items need automation access");
    item.subtitle = QStringLiteral(
        "Enable “Automation” in Settings › Permissions to list and remove startup items");
    item.group = QStringLiteral("Login items");
    item.action = ScanItem::Action::None;
    item.risk = ScanItem::Risk::Safe;
    return item;
}

QList<ScanItem> scanStartupItems(const StartupRoots &roots)
{
    QList<ScanItem> rows;
    for (const LaunchFolder &folder : roots.folders) {
        qsizetype leftOut = 0;
        QString refused;
        for (const QString &entry : shallowEntries(folder.path, &leftOut, &refused)) {
            if (QFileInfo(entry).suffix() != QLatin1String("plist"))
                continue;
            rows.append(launchItem(entry, folder, roots.uid));
        }
        addLeftOut(rows, folder.group, leftOut);
        addRefused(rows, folder.group, folder.path, refused);
    }
    if (!roots.allowAutomation) {
        rows.append(loginItemsLockedRow());
        return rows;
    }
    const QStringList names =
        LeftoverCommands::parseLoginItems(runShell(LeftoverCommands::listLoginItems()));
    for (const QString &name : names)
        rows.append(loginItem(name));
    return rows;
}
