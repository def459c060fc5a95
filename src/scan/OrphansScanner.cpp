#include "OrphansScanner.h"

#include "Files.h"
#include "HomeFolder.h"
#include "InstalledApp.h"
#include "LinkFreePath.h"
#include "ScannerSupport.h"
#include "ScanUnavailable.h"
#include "Shell.h"
#include "SystemRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QStringList &libraryFolders()
{
    static const QStringList folders = {
        QStringLiteral("Application Support"),
        QStringLiteral("Caches"),
        QStringLiteral("Preferences"),
        QStringLiteral("Containers"),
        QStringLiteral("Group Containers"),
        QStringLiteral("Saved Application State"),
        QStringLiteral("HTTPStorages"),
        QStringLiteral("WebKit"),
        QStringLiteral("Logs"),
        QStringLiteral("LaunchAgents"),
        QStringLiteral("Application Scripts"),
        QStringLiteral("Cookies"),
    };
    return folders;
}

} // namespace

OrphansRoots OrphansRoots::current()
{
    const QString home = homeFolder();
    return {home,
            {systemRootPath(QStringLiteral("/Applications")),
             systemRootPath(QStringLiteral("/Applications/Utilities")),
             systemRootPath(QStringLiteral("/System/Applications")),
             systemRootPath(QStringLiteral("/System/Applications/Utilities")),
             systemRootPath(QStringLiteral("/System/Library/CoreServices")),
             home + QStringLiteral("/Applications"),
             systemRootPath(QStringLiteral("/Library/Application Support"))}};
}

QString launchctlListCommand()
{
    return QStringLiteral("launchctl list 2>/dev/null");
}

QStringList parseLaunchctlLabels(const QString &output)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList labels;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() < 3)
            continue;
        // The heading row reads "PID Status Label".
        if (fields.at(0) == u"PID" && fields.at(2) == u"Label")
            continue;
        labels.append(fields.at(2));
    }
    return labels;
}

std::optional<QSet<QString>> installedBundleIDs(const OrphansRoots &roots, QString *problem)
{
    const auto cannot = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    int listed = 0;
    const QList<InstalledApp> apps =
        InstalledApp::scanApplications(roots.applicationFolders, &listed);
    if (listed == 0)
        return cannot(QStringLiteral("No application folder could be read, so leftovers can't "
                                     "be told apart from the files of installed apps."));
    const ShellResult jobs = runShellBlocking(launchctlListCommand());
    if (jobs.status != 0)
        return cannot(QStringLiteral("launchctl is not available on this system (or did not "
                                     "answer), so the loaded launch jobs are unknown and "
                                     "leftovers can't be told apart from files still in use."));

    QSet<QString> installed;
    for (const InstalledApp &app : apps) {
        if (app.bundleID && !app.bundleID->isEmpty())
            installed.insert(app.bundleID->toLower());
    }
    for (const QString &label : parseLaunchctlLabels(jobs.output))
        installed.insert(label.toLower());
    return installed;
}

QString normalizeOwner(const QString &fileName)
{
    QString owner = fileName.toLower();
    for (const char *suffix : {".plist", ".savedstate", ".binarycookies", ".sfl2", ".sfl"}) {
        if (owner.endsWith(QLatin1String(suffix)))
            owner.chop(int(qstrlen(suffix)));
    }
    const qsizetype dot = owner.indexOf(QLatin1Char('.'));
    if (dot == 10 && owner.indexOf(QLatin1Char('.'), dot + 1) >= 0)
        owner = owner.mid(dot + 1);
    if (owner.startsWith(u"group."))
        owner = owner.mid(6);
    if (owner.startsWith(u"groups."))
        owner = owner.mid(7);
    return owner;
}

bool isOwnedByInstalled(const QString &owner, const QSet<QString> &installed)
{
    if (installed.contains(owner))
        return true;
    const QString ownerPrefix = owner + QLatin1Char('.');
    return std::any_of(installed.cbegin(), installed.cend(), [&](const QString &id) {
        return owner.startsWith(id + QLatin1Char('.')) || id.startsWith(ownerPrefix);
    });
}

QList<ScanItem> scanOrphans(const OrphansRoots &roots)
{
    QString problem;
    const std::optional<QSet<QString>> installed = installedBundleIDs(roots, &problem);
    if (!installed)
        throw ScanUnavailable(problem);

    QList<ScanItem> rows;
    for (const QString &folderName : libraryFolders()) {
        const QDir folder(roots.home + QStringLiteral("/Library/") + folderName);
        if (!folder.exists())
            continue;
        // A Library folder that is a link, or lies below one, leads elsewhere: what is there
        // is not this Library's.
        if (const QString refused = LinkFreePath::refusal(QFile::encodeName(folder.path()));
            !refused.isEmpty()) {
            addRefused(rows, QStringLiteral("~/Library/") + folderName, folder.path(), refused);
            continue;
        }
        const QStringList names = folder.entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        const QString group = QStringLiteral("~/Library/") + folderName;
        for (const QString &name : names) {
            const QString owner = normalizeOwner(name);
            if (owner.count(QLatin1Char('.')) < 2 || owner.startsWith(u"com.apple.") ||
                isOwnedByInstalled(owner, *installed))
                continue;
            const QString path = folder.filePath(name);
            ScanItem item;
            item.id = path;
            item.title = name;
            item.subtitle = group + QStringLiteral("  ·  owner ") + owner +
                            QStringLiteral(" not installed  ·  ") +
                            lastUsedLabel(modificationDate(path));
            item.path = path;
            item.bytes = diskUsageBytes(path);
            item.group = group;
            item.action = ScanItem::Action::Trash;
            item.risk = ScanItem::Risk::Caution;
            rows.append(std::move(item));
        }
    }
    return rows;
}
