#include "LeftoversSearch.h"

#include "AppSettings.h"
#include "Files.h"
#include "FolderSizer.h"
#include "HomeFolder.h"
#include "NativePath.h"
#include "ScannerSupport.h"
#include "SearchSources.h"
#include "Shell.h"
#include "SystemRoot.h"

#include <QFile>

#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace {

using Action = ScanItem::Action;
using Risk = ScanItem::Risk;

const QString kLibraryGroup = QStringLiteral("Library files");
const QString kSystemGroup = QStringLiteral("System-level files");
const QString kLaunchGroup = QStringLiteral("Launch agents & daemons");
const QString kReceiptsGroup = QStringLiteral("Package receipts");
const QString kPrivacyGroup = QStringLiteral("Privacy & login");
const QString kCopiesGroup = QStringLiteral("Other copies");

ScanItem makeRow(const QString &id, const QString &title, const QString &subtitle,
                 const std::optional<QString> &path, const QString &group, Action action,
                 const QString &command, Risk risk)
{
    ScanItem item;
    item.id = id;
    item.title = title;
    item.subtitle = subtitle;
    item.path = path;
    item.bytes = path ? diskUsageBytes(*path) : 0;
    item.group = group;
    item.action = action;
    item.command = command;
    item.risk = risk;
    return item;
}

// A row to the Trash for an entry whose name is not text: found, measured and trashed by
// its bytes, shown with the bad bytes written out.
ScanItem makeNativeTrashRow(const QByteArray &native, const QString &subtitle, const QString &group)
{
    ScanItem item;
    item.setFoundPath(native);
    item.title = NativePath::shown(native.mid(native.lastIndexOf('/') + 1));
    item.subtitle = subtitle;
    item.bytes = FolderSizer::nativeAllocatedBytes(native, nullptr, 1);
    item.group = group;
    item.action = Action::Trash;
    item.risk = Risk::Safe;
    return item;
}

QByteArray nativeEntry(const QString &folder, const QByteArray &name)
{
    QByteArray path = QFile::encodeName(folder);
    if (!path.endsWith('/'))
        path += '/';
    return path + name;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

// Whether the bundle's own path is named in a launch property list, as a whole:
// the path ends there or continues into the bundle.
bool containsBundlePath(const QString &text, const QString &bundlePath)
{
    if (bundlePath.isEmpty())
        return false;
    for (qsizetype at = text.indexOf(bundlePath); at >= 0; at = text.indexOf(bundlePath, at + 1)) {
        const qsizetype end = at + bundlePath.size();
        if (end >= text.size())
            return true;
        const QChar next = text.at(end);
        if (!isWordCharacter(next) && next != u'.' && next != u'-' && next != u'_' && next != u' ')
            return true;
    }
    return false;
}

// A receipt that a more specific installed app claims as well: "com.vendor.app.helper.pkg"
// belongs to "com.vendor.app.helper", not to "com.vendor.app".
bool packageOfAnotherApp(const QString &package, const InstalledApp &app,
                         const QList<InstalledApp> &installed);
// A login item that another installed app is named for, or that a longer installed name
// claims: "Vendor App Helper" is the helper's, not Vendor App's.
bool loginItemOfAnotherApp(const QString &item, const InstalledApp &app,
                           const QList<InstalledApp> &installed);

} // namespace

namespace LeftoverCommands {

bool isIdentifier(const QString &value)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return shape.match(value).hasMatch();
}

bool containsWholeID(const QString &text, const QString &id)
{
    if (id.isEmpty())
        return false;
    for (qsizetype at = text.indexOf(id); at >= 0; at = text.indexOf(id, at + 1)) {
        const qsizetype end = at + id.size();
        const bool startsClean = at == 0 || !isWordCharacter(text.at(at - 1));
        const bool endsClean = end >= text.size() || !isWordCharacter(text.at(end));
        if (startsClean && endsClean)
            return true;
    }
    return false;
}

QStringList identifiersContaining(const QString &text, const QString &id)
{
    const auto isIDCharacter = [](QChar c) {
        return isWordCharacter(c) || c == u'.' || c == u'-' || c == u'_';
    };
    QStringList found;
    if (id.isEmpty())
        return found;
    for (qsizetype at = text.indexOf(id); at >= 0; at = text.indexOf(id, at + 1)) {
        const qsizetype end = at + id.size();
        if ((at > 0 && isWordCharacter(text.at(at - 1))) ||
            (end < text.size() && isWordCharacter(text.at(end))))
            continue;
        qsizetype first = at;
        while (first > 0 && isIDCharacter(text.at(first - 1)))
            --first;
        qsizetype last = end;
        while (last < text.size() && isIDCharacter(text.at(last)))
            ++last;
        while (last > end && text.at(last - 1) == u'.')
            --last;
        found.append(text.mid(first, last - first));
    }
    return found;
}

bool packageBelongs(const QString &package, const QString &bundleID, const QString &appName)
{
    const QString p = package.toLower();
    const QString id = bundleID.toLower();
    if (p.startsWith(id) && (p.size() == id.size() || !isWordCharacter(p.at(id.size()))))
        return true;
    const QStringList pieces = bundleID.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QString vendor = pieces.mid(0, 2).join(QLatin1Char('.'));
    if (vendor.startsWith(u"com.apple"))
        return false;
    QString nameKey = appName.toLower();
    nameKey.remove(QLatin1Char(' '));
    return p.startsWith(vendor.toLower() + QLatin1Char('.')) && p.contains(nameKey);
}

bool loginItemBelongs(const QString &item, const QString &appName)
{
    const QString i = item.toLower();
    const QString n = appName.toLower();
    if (n.isEmpty())
        return false;
    if (i == n)
        return true;
    // "Go" must not claim "Google Drive"; "Vendor App" may claim "Vendor App
    // Helper".
    return visibleLength(n) >= 4 && i.startsWith(n) && !isWordCharacter(i.at(n.size()));
}

QString removePath(const QString &path)
{
    return removeTreeCommand(path);
}

QString bootoutUserAgent(uint uid, const QString &path)
{
    return QStringLiteral("launchctl bootout gui/%1 ").arg(uid) + shellQuoted(path) +
           QStringLiteral(" 2>/dev/null; true");
}

QString bootoutSystemJob(const QString &path)
{
    return QStringLiteral("launchctl bootout system ") + shellQuoted(path) +
           QStringLiteral(" 2>/dev/null; rm -f ") + shellQuoted(path);
}

QString forgetPackage(const QString &package)
{
    return QStringLiteral("pkgutil --forget ") + shellQuoted(package);
}

QString resetPrivacy(const QString &bundleID)
{
    return QStringLiteral("tccutil reset All ") + shellQuoted(bundleID);
}

QString deleteLoginItem(const QString &name)
{
    // The name is an AppleScript string inside one single-quoted shell word.
    return QStringLiteral("osascript -e ") +
           shellQuoted(
               QStringLiteral("tell application \"System Events\" to delete login item \"") +
               appleScriptEscaped(name) + QLatin1Char('"'));
}

QString listPackages()
{
    return QStringLiteral("pkgutil --pkgs 2>/dev/null");
}

QString findCopies(const QString &bundleID)
{
    // One single-quoted word: inside double quotes $(...) and backticks would
    // still run.
    return QStringLiteral("mdfind ") +
           shellQuoted(QStringLiteral("kMDItemCFBundleIdentifier == '") + bundleID +
                       QLatin1Char('\'')) +
           QStringLiteral(" 2>/dev/null");
}

QString listLoginItems()
{
    return QStringLiteral("osascript -e 'tell application \"System Events\" to get the name of "
                          "every login item' 2>/dev/null");
}

QStringList parseLoginItems(const QString &output)
{
    return SearchSources::commaList(output);
}

} // namespace LeftoverCommands

bool ownedByAnotherApp(const QString &candidate, const InstalledApp &app,
                       const QList<InstalledApp> &installed)
{
    const QString own = app.bundleIDText().toLower();
    const bool ownMatch = app.matchesID(candidate);
    return std::any_of(installed.cbegin(), installed.cend(), [&](const InstalledApp &other) {
        const QString id = other.bundleIDText().toLower();
        if (id.isEmpty() || id == own || !other.matchesID(candidate))
            return false;
        return !ownMatch || id.size() > own.size();
    });
}

LeftoversRoots LeftoversRoots::current()
{
    return {homeFolder(),
            {systemRootPath(QStringLiteral("/Library/Application Support")),
             systemRootPath(QStringLiteral("/Library/Preferences")),
             systemRootPath(QStringLiteral("/Library/Caches")),
             systemRootPath(QStringLiteral("/Library/PrivilegedHelperTools")),
             systemRootPath(QStringLiteral("/Users/Shared"))},
            {systemRootPath(QStringLiteral("/Library/LaunchAgents")),
             systemRootPath(QStringLiteral("/Library/LaunchDaemons"))},
            uint(::getuid()),
            AppSettings::boolValue(QStringLiteral("allowAutomation"), false),
            [](const QString &folder) { return QFileInfo(folder).isWritable(); },
            InstalledApp::scanApplications()};
}

namespace {

bool packageOfAnotherApp(const QString &package, const InstalledApp &app,
                         const QList<InstalledApp> &installed)
{
    const QString own = app.bundleIDText().toLower();
    return std::any_of(installed.cbegin(), installed.cend(), [&](const InstalledApp &other) {
        const QString id = other.bundleIDText().toLower();
        return !id.isEmpty() && id != own && id.size() > own.size() &&
               LeftoverCommands::packageBelongs(package, id, other.name);
    });
}

bool loginItemOfAnotherApp(const QString &item, const InstalledApp &app,
                           const QList<InstalledApp> &installed)
{
    const QString own = app.name.toLower();
    return std::any_of(installed.cbegin(), installed.cend(), [&](const InstalledApp &other) {
        const QString name = other.name.toLower();
        if (name.isEmpty() || name == own || other.nativePath() == app.nativePath())
            return false;
        return item.toLower() == name ||
               (name.size() > own.size() && LeftoverCommands::loginItemBelongs(item, other.name));
    });
}

} // namespace

QList<ScanItem> findLeftovers(const InstalledApp &app, const LeftoversRoots &roots, int *unnamed)
{
    using namespace LeftoverCommands;
    using SearchSources::entriesOf;
    using SearchSources::outputLines;
    QList<ScanItem> rows;
    int leftOut = 0;
    const auto matching = [&](const QString &entry) {
        const QString name = QFileInfo(entry).fileName();
        return app.matches(name) && !ownedByAnotherApp(name, app, roots.installed);
    };
    // A name that is not text is matched as shown; it goes to the Trash by its bytes, and
    // where only a command line could remove it (which would name a look-alike) it is left
    // out and counted.
    const auto matchingBytes = [&](const QByteArray &name) {
        return matching(NativePath::shown(name));
    };

    static const char *const librarySubfolders[] = {"Application Support",
                                                    "Caches",
                                                    "Preferences",
                                                    "Preferences/ByHost",
                                                    "Containers",
                                                    "Group Containers",
                                                    "Saved Application State",
                                                    "Logs",
                                                    "HTTPStorages",
                                                    "WebKit",
                                                    "Application Scripts",
                                                    "Cookies",
                                                    "Autosave Information"};
    for (const char *subfolder : librarySubfolders) {
        const QString name = QString::fromUtf8(subfolder);
        const QString folder = roots.home + QStringLiteral("/Library/") + name;
        const QString subtitle = QStringLiteral("~/Library/") + name;
        QList<QByteArray> notText;
        QString refused;
        for (const QString &entry : entriesOf(folder, true, &notText, &refused)) {
            if (matching(entry))
                rows.append(makeRow(entry, QFileInfo(entry).fileName(), subtitle, entry,
                                    kLibraryGroup, Action::Trash, {}, Risk::Safe));
        }
        addRefused(rows, kLibraryGroup, folder, refused);
        for (const QByteArray &entry : notText) {
            if (matchingBytes(entry))
                rows.append(
                    makeNativeTrashRow(nativeEntry(folder, entry), subtitle, kLibraryGroup));
        }
    }

    for (const QString &folder : roots.systemFolders) {
        const bool writable = !roots.isWritable || roots.isWritable(folder);
        QList<QByteArray> notText;
        QString refused;
        const QStringList entries = entriesOf(folder, true, &notText, &refused);
        addRefused(rows, kSystemGroup, folder, refused);
        for (const QString &entry : entries) {
            if (!matching(entry))
                continue;
            const QString title = QFileInfo(entry).fileName();
            if (writable)
                rows.append(makeRow(entry, title, folder, entry, kSystemGroup, Action::Trash, {},
                                    Risk::Safe));
            else
                rows.append(makeRow(entry, title, folder + QStringLiteral("  ·  admin"), entry,
                                    kSystemGroup, Action::Admin, removePath(entry), Risk::Caution));
        }
        for (const QByteArray &entry : notText) {
            if (!matchingBytes(entry))
                continue;
            if (writable)
                rows.append(makeNativeTrashRow(nativeEntry(folder, entry), folder, kSystemGroup));
            else
                ++leftOut;
        }
    }

    // A bundle path that is not text can't be named in a job's text (nor in a tool's answer).
    const QString bundlePath = app.pathIsText() ? app.path() : QString();
    // A job file is the app's when its name or a whole id in its text is the app's own (a
    // helper app's id that merely begins with it is the helper's), or it names the bundle.
    // file is the path's own bytes; its name is matched as shown.
    const auto launchFileBelongs = [&](const QByteArray &file) {
        const QString base = QFileInfo(NativePath::shown(file)).completeBaseName();
        if (app.matches(base) && !ownedByAnotherApp(base, app, roots.installed))
            return true;
        const QString text = SearchSources::utf8Text(file);
        if (app.bundleID) {
            const QStringList named = identifiersContaining(text, *app.bundleID);
            if (std::any_of(named.cbegin(), named.cend(), [&](const QString &id) {
                    return !ownedByAnotherApp(id, app, roots.installed);
                }))
                return true;
        }
        return containsBundlePath(text, bundlePath);
    };
    QList<std::pair<QString, bool>> launchFolders = {
        {roots.home + QStringLiteral("/Library/LaunchAgents"), true}};
    for (const QString &folder : roots.systemLaunchFolders)
        launchFolders.append({folder, false});
    for (const auto &[folder, isUser] : launchFolders) {
        QList<QByteArray> notText;
        QString refused;
        const QStringList files = entriesOf(folder, false, &notText, &refused);
        addRefused(rows, kLaunchGroup, folder, refused);
        for (const QString &file : files) {
            if (QFileInfo(file).suffix() != u"plist" || !launchFileBelongs(QFile::encodeName(file)))
                continue;
            const QString title = QFileInfo(file).fileName();
            if (isUser)
                rows.append(makeRow(file, title, folder, file, kLaunchGroup,
                                    Action::CommandThenTrash, bootoutUserAgent(roots.uid, file),
                                    Risk::Safe));
            else
                rows.append(makeRow(file, title, folder, file, kLaunchGroup, Action::Admin,
                                    bootoutSystemJob(file), Risk::Caution));
        }
        // A job is stopped by a command that names its file, which a name that is not text
        // can't do: the app's are left out and counted.
        for (const QByteArray &file : notText) {
            if (file.endsWith(".plist") && launchFileBelongs(nativeEntry(folder, file)))
                ++leftOut;
        }
    }

    // Receipts, privacy and other copies are found by id; an id of any other
    // shape than the documented one never reaches a command.
    const QString id = app.bundleIDText();
    if (visibleLength(id) >= 6 && isIdentifier(id)) {
        for (const QString &package : outputLines(runShell(listPackages()))) {
            if (isIdentifier(package) && packageBelongs(package, id, app.name) &&
                !packageOfAnotherApp(package, app, roots.installed))
                rows.append(makeRow(QStringLiteral("pkg:") + package, package,
                                    QStringLiteral("installer receipt  ·  pkgutil --forget"),
                                    std::nullopt, kReceiptsGroup, Action::Admin,
                                    forgetPackage(package), Risk::Caution));
        }
        if (roots.privacyGrants)
            rows.append(makeRow(QStringLiteral("tcc:") + id,
                                QStringLiteral("Privacy permissions for ") + id,
                                QStringLiteral("camera, microphone, files, automation…  ·  "
                                               "tccutil reset All"),
                                std::nullopt, kPrivacyGroup, Action::Command, resetPrivacy(id),
                                Risk::Caution));
        for (const QString &copy : outputLines(runShell(findCopies(id)))) {
            if (copy == bundlePath)
                continue;
            // A path whose bytes were not text reaches us with U+FFFD in it: as text it
            // names a look-alike or nothing.
            if (copy.contains(QChar::ReplacementCharacter)) {
                ++leftOut;
                continue;
            }
            rows.append(makeRow(QStringLiteral("copy:") + copy, copy,
                                QStringLiteral("another copy of this app (Spotlight)"), copy,
                                kCopiesGroup, Action::Trash, {}, Risk::Caution));
        }
    }

    if (roots.allowAutomation) {
        for (const QString &item : parseLoginItems(runShell(listLoginItems()))) {
            if (loginItemBelongs(item, app.name) &&
                !loginItemOfAnotherApp(item, app, roots.installed))
                rows.append(makeRow(QStringLiteral("login:") + item, item,
                                    QStringLiteral("login item"), std::nullopt, kPrivacyGroup,
                                    Action::Command, deleteLoginItem(item), Risk::Safe));
        }
    }
    if (unnamed)
        *unnamed = leftOut;
    return rows;
}
