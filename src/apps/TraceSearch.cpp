#include "TraceSearch.h"

#include "AppSettings.h"
#include "Counted.h"
#include "Files.h"
#include "HomeFolder.h"
#include "LeftoversSearch.h"
#include "NativePath.h"
#include "SearchSources.h"
#include "Shell.h"
#include "SystemRoot.h"
#include "VisibleText.h"

#include <QFileInfo>
#include <QSet>

#include <unistd.h>

#include <algorithm>

namespace {

using Action = ScanItem::Action;
using Risk = ScanItem::Risk;
using SearchSources::entriesOf;
using SearchSources::outputLines;

const QString kSpotlightGroup = QStringLiteral("Spotlight results");
const QString kIdentifierGroup = QStringLiteral("Bundles with matching identifier");
const QString kTraceReceiptsGroup = QStringLiteral("Package receipts");
const QString kTraceLaunchGroup = QStringLiteral("Launch agents & daemons");
const QString kLoginGroup = QStringLiteral("Login items");
const QString kDomainsGroup = QStringLiteral("Preference domains");
const QString kProfilesGroup = QStringLiteral("Shell profiles");
const QString kTraceSystemGroup = QStringLiteral("System configuration");
const QString kKeychainGroup = QStringLiteral("Keychain");

QString quotedQuery(const QString &q)
{
    return QStringLiteral("“") + q + QStringLiteral("”");
}

QString folded(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toLower();
}

// The query folded once; every text it is held against is folded the same way.
class Matcher
{
public:
    explicit Matcher(const QString &query) : m_query(folded(query)) {}
    [[nodiscard]] bool operator()(const QString &text) const
    {
        return !m_query.isEmpty() && folded(text).contains(m_query);
    }

private:
    QString m_query;
};

// The rows of one search, each id once.
class Rows
{
public:
    explicit Rows(const TraceRoots &roots) : m_roots(roots) {}

    [[nodiscard]] bool has(const QString &id) const { return m_ids.contains(id); }

    void add(ScanItem item)
    {
        m_ids.insert(item.id);
        m_rows.append(std::move(item));
    }

    // A found file or folder, once per path: to the Trash when its folder is the user's to
    // write, else removed by the administrator, for good, so never ticked in bulk.
    bool addFile(const QString &path, const QString &group)
    {
        if (has(path))
            return false;
        const QString folder = QFileInfo(path).absolutePath();
        const bool writable = !m_roots.isWritable || m_roots.isWritable(folder);
        ScanItem item;
        item.id = path;
        // One line each: a name may hold a line feed, which shows as a mark.
        item.title = visibleText(QFileInfo(path).fileName());
        item.subtitle = visibleText(folder);
        item.path = path;
        item.bytes = diskUsageBytes(path);
        item.group = group;
        item.action = writable ? Action::Trash : Action::Admin;
        item.command = writable ? QString() : LeftoverCommands::removePath(path);
        item.permanent = !writable;
        item.risk = Risk::Caution;
        add(std::move(item));
        return true;
    }

    void addCommand(const QString &id, const QString &title, const QString &subtitle,
                    const QString &group, Action action, const QString &command)
    {
        ScanItem item;
        item.id = id;
        item.title = title;
        item.subtitle = subtitle;
        item.group = group;
        item.action = action;
        item.command = command;
        item.risk = Risk::Caution;
        add(std::move(item));
    }

    // A place the user edits by hand: shown, never ticked.
    void addInfo(const QString &id, const QString &title, const QString &subtitle,
                 const std::optional<QString> &path, const QString &group)
    {
        ScanItem item;
        item.id = id;
        item.title = title;
        item.subtitle = subtitle;
        item.path = path;
        item.group = group;
        item.action = Action::None;
        item.risk = Risk::Safe;
        add(std::move(item));
    }

    [[nodiscard]] QList<ScanItem> rows() const { return m_rows; }

    // Names that are not text, left out of the searches by name.
    QList<QByteArray> unnamed;

private:
    const TraceRoots &m_roots;
    QList<ScanItem> m_rows;
    QSet<QString> m_ids;
};

// Sets cut when there were more names than the cap lets through.
void findByName(const QString &q, const Matcher &mentions, const TraceRoots &roots, Rows &rows,
                bool &cut)
{
    const QString group = QStringLiteral("Files named like ") + quotedQuery(q);
    int named = 0;
    const auto add = [&](const QString &path) {
        if (named >= roots.maxNameMatches) {
            cut = true;
            return false;
        }
        if (rows.addFile(path, group))
            ++named;
        return true;
    };
    for (const QString &root : roots.fileRoots) {
        for (const QString &entry : entriesOf(root, true, &rows.unnamed)) {
            const QFileInfo info(entry);
            if (mentions(info.fileName())) {
                if (!add(entry))
                    return;
                continue;
            }
            // A matching folder is listed whole; app bundles are never looked into.
            if (!info.isDir() || info.suffix() == u"app")
                continue;
            for (const QString &child : entriesOf(entry, true, &rows.unnamed)) {
                if (mentions(QFileInfo(child).fileName()) && !add(child))
                    return;
            }
        }
    }
}

void findLaunchJobs(const QString &q, const Matcher &mentions, const TraceRoots &roots, Rows &rows)
{
    using namespace LeftoverCommands;
    QList<std::pair<QString, bool>> folders = {
        {roots.home + QStringLiteral("/Library/LaunchAgents"), true}};
    for (const QString &folder : roots.systemLaunchFolders)
        folders.append({folder, false});
    for (const auto &[folder, isUser] : folders) {
        for (const QString &file : entriesOf(folder, false, &rows.unnamed)) {
            const QFileInfo info(file);
            if (info.suffix() != u"plist" || rows.has(file))
                continue;
            if (!mentions(SearchSources::utf8Text(file)) && !mentions(info.fileName()))
                continue;
            ScanItem item;
            item.id = file;
            item.title = info.fileName();
            item.subtitle = folder + QStringLiteral("  ·  references ") + quotedQuery(q);
            item.path = file;
            item.bytes = diskUsageBytes(file);
            item.group = kTraceLaunchGroup;
            item.action = isUser ? Action::CommandThenTrash : Action::Admin;
            item.command = isUser ? bootoutUserAgent(roots.uid, file) : bootoutSystemJob(file);
            item.risk = Risk::Caution;
            rows.add(std::move(item));
        }
    }
}

void findProfileLines(const QString &q, const Matcher &mentions, const TraceRoots &roots,
                      Rows &rows)
{
    for (const char *name :
         {".zshrc", ".zprofile", ".zshenv", ".bashrc", ".bash_profile", ".profile"}) {
        const QString path = roots.home + QLatin1Char('/') + QString::fromLatin1(name);
        QStringList matching;
        for (const QString &line :
             SearchSources::utf8Text(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (mentions(line))
                matching.append(line);
        }
        if (matching.isEmpty())
            continue;
        // Profiles hold tokens ("export VENDOR_API_KEY=..."): the excerpt keeps the name.
        const QString excerpt = TraceSearch::masked(matching.first().trimmed()).left(80);
        rows.addInfo(QStringLiteral("rc:") + path, QString::fromLatin1(name),
                     counted(matching.size(), QStringLiteral("line")) +
                         (matching.size() == 1 ? QStringLiteral(" mentions ")
                                               : QStringLiteral(" mention ")) +
                         quotedQuery(q) + QStringLiteral(". Edit by hand: ") + excerpt,
                     path, kProfilesGroup);
    }
}

} // namespace

TraceRoots TraceRoots::current()
{
    const QString home = homeFolder();
    return {home,
            {home + QStringLiteral("/Library"), systemRootPath(QStringLiteral("/Library")),
             systemRootPath(QStringLiteral("/Users/Shared")),
             home + QStringLiteral("/Applications"),
             systemRootPath(QStringLiteral("/Applications")), home + QStringLiteral("/.config"),
             home + QStringLiteral("/.local/share"),
             systemRootPath(QStringLiteral("/private/var/db/receipts")),
             systemRootPath(QStringLiteral("/tmp"))},
            {systemRootPath(QStringLiteral("/Library/LaunchAgents")),
             systemRootPath(QStringLiteral("/Library/LaunchDaemons"))},
            systemRootPath(QStringLiteral("/etc/hosts")),
            uint(::getuid()),
            AppSettings::boolValue(QStringLiteral("allowAutomation"), false),
            [](const QString &folder) { return QFileInfo(folder).isWritable(); }};
}

namespace TraceSearch {

QString shellForm(const QString &query)
{
    QString s = query;
    s.remove(QLatin1Char('"'));
    s.remove(QLatin1Char('\''));
    return s;
}

QString masked(const QString &line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return line;
    return line.left(equals + 1) + QStringLiteral("••••");
}

bool mentions(const QString &text, const QString &query)
{
    return Matcher(query)(text);
}

QString spotlightByName(const QString &shellQuery)
{
    // One single-quoted word: inside double quotes $(...) and backticks would still run.
    return QStringLiteral("mdfind -name ") + shellQuoted(shellQuery) +
           QStringLiteral(" 2>/dev/null | head -200");
}

QString spotlightByIdentifier(const QString &shellQuery)
{
    return QStringLiteral("mdfind ") +
           shellQuoted(QStringLiteral("kMDItemCFBundleIdentifier == '*") + shellQuery +
                       QStringLiteral("*'c")) +
           QStringLiteral(" 2>/dev/null | head -50");
}

QString receiptFileCount(const QString &package)
{
    return QStringLiteral("pkgutil --files ") + shellQuoted(package) +
           QStringLiteral(" 2>/dev/null | wc -l");
}

QString deleteDomain(const QString &domain)
{
    return QStringLiteral("defaults delete ") + shellQuoted(domain);
}

QString keychainLabels(const QString &shellQuery)
{
    // -e keeps a query that starts with "-" from being read as an option.
    return QStringLiteral("security dump-keychain 2>/dev/null | grep -iE '\"(svce|labl)\"' | "
                          "grep -i -e ") +
           shellQuoted(shellQuery) + QStringLiteral(" | head -20");
}

QList<ScanItem> findTraces(const QString &query, const TraceRoots &roots, bool *cut, int *unnamed)
{
    using namespace LeftoverCommands;
    const QString q = query.trimmed();
    const Matcher matches(q);
    // A query of nothing but quotes leaves nothing to hand to Spotlight or grep, which would
    // then list everything.
    const QString s = shellForm(q);
    const bool shellable = !s.trimmed().isEmpty();
    Rows rows(roots);

    bool namesCut = false;
    findByName(q, matches, roots, rows, namesCut);
    if (cut)
        *cut = namesCut;

    if (shellable) {
        for (const QString &line : outputLines(runShell(spotlightByName(s)), 200))
            rows.addFile(line, kSpotlightGroup);
        for (const QString &line : outputLines(runShell(spotlightByIdentifier(s)), 50))
            rows.addFile(line, kIdentifierGroup);
    }

    // Receipts: an id of any other shape than the documented one never reaches a command.
    for (const QString &package : outputLines(runShell(listPackages()))) {
        if (!matches(package) || !isIdentifier(package))
            continue;
        const QString count = runShell(receiptFileCount(package)).trimmed();
        rows.addCommand(QStringLiteral("pkg:") + package, package,
                        QStringLiteral("installer receipt · ") + count +
                            QStringLiteral(" files recorded · pkgutil --forget"),
                        kTraceReceiptsGroup, Action::Admin, forgetPackage(package));
    }

    findLaunchJobs(q, matches, roots, rows);

    if (roots.allowAutomation) {
        for (const QString &name : parseLoginItems(runShell(listLoginItems()))) {
            if (matches(name))
                rows.addCommand(QStringLiteral("login:") + name, name, QStringLiteral("login item"),
                                kLoginGroup, Action::Command, deleteLoginItem(name));
        }
    }

    for (const QString &domain :
         SearchSources::commaList(runShell(QStringLiteral("defaults domains 2>/dev/null")))) {
        if (matches(domain))
            rows.addCommand(QStringLiteral("defaults:") + domain, domain,
                            QStringLiteral("preferences domain (cfprefsd)  ·  defaults delete"),
                            kDomainsGroup, Action::Command, deleteDomain(domain));
    }

    findProfileLines(q, matches, roots, rows);

    if (matches(SearchSources::utf8Text(roots.hostsFile)))
        rows.addInfo(QStringLiteral("hosts"), QStringLiteral("/etc/hosts"),
                     QStringLiteral("contains ") + quotedQuery(q) +
                         QStringLiteral(". Edit with admin rights"),
                     roots.hostsFile, kTraceSystemGroup);

    if (matches(runShell(QStringLiteral("crontab -l 2>/dev/null"))))
        rows.addInfo(QStringLiteral("crontab"), QStringLiteral("crontab"),
                     QStringLiteral("a cron entry mentions ") + quotedQuery(q) +
                         QStringLiteral("  ·  crontab -e"),
                     std::nullopt, kTraceSystemGroup);

    if (roots.allowAutomation && shellable) {
        // Labels can hold tokens too: each line is shown by its attribute's name only, and
        // numbered, since masked lines read alike.
        int index = 0;
        for (const QString &line : outputLines(runShell(keychainLabels(s)), 20)) {
            const QString shown = masked(line.trimmed());
            if (shown.isEmpty())
                continue;
            rows.addInfo(QStringLiteral("kc:%1:").arg(index++) + shown, shown,
                         QStringLiteral("keychain item. Remove in Keychain Access"), std::nullopt,
                         kKeychainGroup);
        }
    }
    if (unnamed) {
        // Only those that would have been listed: their text parts mention the query.
        *unnamed = int(std::count_if(
            rows.unnamed.cbegin(), rows.unnamed.cend(),
            [&matches](const QByteArray &name) { return matches(NativePath::shown(name)); }));
    }
    return rows.rows();
}

} // namespace TraceSearch
