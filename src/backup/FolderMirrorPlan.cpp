#include "FolderMirrorPlan.h"

#include "NativePath.h"
#include "VisibleText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace FolderMirrorPlan {

namespace {

QString withoutTrailingSlash(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    while (clean.size() > 1 && clean.endsWith(u'/'))
        clean.chop(1);
    return clean;
}

} // namespace

std::optional<QString> driveRoot(const QString &path, const QStringList &mountRoots)
{
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() >= 2 && pieces.constFirst() == QStringLiteral("Volumes"))
        return QStringLiteral("/Volumes/") + pieces.at(1);
    const QString clean = withoutTrailingSlash(path);
    for (const QString &root : mountRoots) {
        const QString base = withoutTrailingSlash(root);
        if (!clean.startsWith(base + u'/'))
            continue;
        const QString name = clean.mid(base.size() + 1).section(u'/', 0, 0);
        if (!name.isEmpty() && name != QStringLiteral("..") && name != QStringLiteral("."))
            return base + u'/' + name;
    }
    return std::nullopt;
}

QString volumeRoot(const QString &path, const QStringList &mountRoots)
{
    return driveRoot(path, mountRoots).value_or(path);
}

std::optional<QStringList> componentsBelow(const QString &path, const QString &root)
{
    const QString base = withoutTrailingSlash(root);
    const QStringList pieces = withoutTrailingSlash(path).split(u'/', Qt::SkipEmptyParts);
    const QStringList rootPieces = base.split(u'/', Qt::SkipEmptyParts);
    // Compared piece by piece: cleanPath would fold "a/../b" before the ".." could be seen.
    const QStringList raw = path.split(u'/', Qt::SkipEmptyParts);
    if (raw.contains(QStringLiteral("..")) || !isInside(path, root))
        return std::nullopt;
    return pieces.mid(rootPieces.size());
}

bool isInside(const QString &path, const QString &folder)
{
    const QString p = withoutTrailingSlash(path);
    const QString f = withoutTrailingSlash(folder);
    if (f.isEmpty())
        return false;
    return p == f || p.startsWith(f == QStringLiteral("/") ? f : f + u'/');
}

bool isInside(const QByteArray &path, const QByteArray &folder)
{
    if (folder.isEmpty() || !path.startsWith(folder))
        return false;
    if (path.size() == folder.size() || folder.endsWith('/'))
        return true;
    return path.at(folder.size()) == '/';
}

bool isUsableFolderName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

QString nameCandidate(const QString &source, int attempt)
{
    const QFileInfo info(withoutTrailingSlash(source));
    const QString name = info.fileName();
    if (attempt <= 0)
        return name;
    const QString parent = QFileInfo(info.path()).fileName();
    if (parent.isEmpty() || parent == QStringLiteral("/"))
        return name + u' ' + QString::number(attempt + 1);
    const QString base = name + QStringLiteral(" (") + parent + u')';
    return attempt == 1 ? base : base + u' ' + QString::number(attempt);
}

QByteArray filterRule(char kind, const QByteArray &relative)
{
    // rsync reads a backslash as an escape only in a pattern that holds a wildcard; then each
    // wildcard character and backslash of the name is escaped. The bytes are the name's own:
    // rsync matches them as they are, text or not.
    const auto isWildcard = [](char c) { return c == '*' || c == '?' || c == '['; };
    const bool wild = std::any_of(relative.cbegin(), relative.cend(), isWildcard);
    QByteArray rule;
    rule.reserve(relative.size() * 2 + 3);
    rule += kind;
    rule += " /";
    for (const char c : relative) {
        if (wild && (isWildcard(c) || c == '\\'))
            rule += '\\';
        rule += c;
    }
    return rule;
}

std::optional<QByteArray> firstPastRuleLimit(const QList<QByteArray> &paths)
{
    for (const QByteArray &path : paths) {
        // The kind and its blank ("- ") are not part of the pattern.
        if (filterRule('-', path).size() - 2 >= kRsyncPatternLimit)
            return path;
    }
    return std::nullopt;
}

QByteArray filterRules(Step step, const QList<QByteArray> &kept, const QList<QByteArray> &separate,
                       const QList<QByteArray> &present)
{
    // The first rule that matches a path decides: what is left out stays out.
    QByteArray rules;
    const auto add = [&rules](const QByteArray &rule) {
        rules += rule;
        rules += '\0';
    };
    for (const QByteArray &path : separate)
        add(filterRule('-', path));
    if (step == Step::Copy)
        return rules;
    for (const QByteArray &path : kept)
        add(filterRule('-', path));
    if (step == Step::Mirror) {
        add(QByteArrayLiteral("P /*"));
        return rules;
    }
    for (const QByteArray &name : present)
        add(filterRule('P', name));
    return rules;
}

QStringList rsyncArguments(const QString &source, const QString &target, Step step,
                           const QString &rules, const QString &unfinished)
{
    // Once only: given twice, rsync leaves a mount point's folder out of the copy altogether,
    // and --delete then removes its copy.
    QStringList args{QStringLiteral("-a"),           QStringLiteral("--sparse"),
                     QStringLiteral("--hard-links"), QStringLiteral("--one-file-system"),
                     QStringLiteral("--stats"),      QStringLiteral("--exclude=.DS_Store")};
    if (step == Step::TopLevelDeletions)
        // The copy's folder alone, nothing made or updated: only its extra entries go.
        args << QStringLiteral("--no-recursive") << QStringLiteral("--dirs")
             << QStringLiteral("--existing") << QStringLiteral("--ignore-existing");
    if (!unfinished.isEmpty())
        args.append(QStringLiteral("--temp-dir=") + unfinished);
    if (!rules.isEmpty()) {
        args.append(QStringLiteral("--from0"));
        args.append(QStringLiteral("--filter=. ") + rules);
    }
    if (step != Step::Copy)
        args.append(QStringLiteral("--delete"));
    args.append(source + u'/');
    args.append(target + u'/');
    return args;
}

namespace {

// A name with each blank it ends in shown as the symbol for a space.
QString trailingBlanksMarked(QString name)
{
    for (qsizetype i = name.size(); i > 0 && name.at(i - 1) == u' '; --i)
        name[i - 1] = QChar(0x2420);
    return name;
}

} // namespace

QString shownInside(const QString &sourceName, const QByteArray &relative)
{
    QStringList names{trailingBlanksMarked(visibleText(sourceName))};
    if (!relative.isEmpty()) {
        for (const QByteArray &name : relative.split('/'))
            names.append(trailingBlanksMarked(NativePath::visible(name)));
    }
    return names.join(u'/');
}

QString summary(int ok, int failed, int driveFailed)
{
    if (failed > 0)
        return QStringLiteral("Backed up %1, %2 failed.").arg(ok).arg(failed) +
               (driveFailed > 0 ? QStringLiteral(" Check the drive has room and is writable.")
                                : QString());
    return QStringLiteral("Backed up %1 folder%2 to the drive.")
        .arg(ok)
        .arg(ok == 1 ? QString() : QStringLiteral("s"));
}

QString withNames(QString line, const QList<std::pair<QString, QString>> &names)
{
    for (const auto &[given, shown] : names) {
        // "/proc/self/fd/7" is not the start of "/proc/self/fd/70".
        const QRegularExpression path(QRegularExpression::escape(given) +
                                      QStringLiteral("(?![0-9])"));
        line.replace(path, shown);
    }
    return line;
}

namespace {

enum class Side { None, Source, Destination };

// rsync tags its errors with the part of the copy that met them: the sender reads the
// source; the generator and the receiver write the copy.
Side sideOf(const QString &line)
{
    if (line.startsWith(QLatin1String("rsync: [sender] ")) ||
        line.startsWith(QLatin1String("file has vanished: ")) ||
        line.startsWith(QLatin1String("directory has vanished: ")))
        return Side::Source;
    if (line.startsWith(QLatin1String("rsync: [receiver] ")) ||
        line.startsWith(QLatin1String("rsync: [Receiver] ")) ||
        line.startsWith(QLatin1String("rsync: [generator] ")))
        return Side::Destination;
    return Side::None;
}

} // namespace

namespace {

// The lines --stats prints, none of which says anything went wrong.
bool isStatsLine(const QString &text)
{
    static const QLatin1String prefixes[] = {
        QLatin1String("Number of "),
        QLatin1String("Total file size: "),
        QLatin1String("Total transferred file size: "),
        QLatin1String("Literal data: "),
        QLatin1String("Matched data: "),
        QLatin1String("File list size: "),
        QLatin1String("File list generation time: "),
        QLatin1String("File list transfer time: "),
        QLatin1String("Total bytes sent: "),
        QLatin1String("Total bytes received: "),
        QLatin1String("sent "),
        QLatin1String("total size is "),
    };
    return std::any_of(std::cbegin(prefixes), std::cend(prefixes),
                       [&text](QLatin1String prefix) { return text.startsWith(prefix); });
}

} // namespace

void RsyncReport::add(const QString &line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return;
    static const QLatin1String files("Number of files: ");
    if (text.startsWith(files)) {
        // "Number of files: 1,234 (reg: 1,200, dir: 34)", digits grouped as the locale has it.
        QString digits;
        for (const QChar c : text.mid(files.size()).section(u' ', 0, 0)) {
            if (c.isDigit())
                digits += c;
        }
        bool ok = false;
        const qint64 count = digits.toLongLong(&ok);
        if (ok)
            m_filesSeen = count;
        return;
    }
    if (isStatsLine(text))
        return;
    if (m_first.isEmpty())
        m_first = text;
    switch (sideOf(text)) {
    case Side::Source:
        m_source = true;
        if (m_firstSource.isEmpty())
            m_firstSource = text;
        break;
    case Side::Destination:
        m_destination = true;
        break;
    case Side::None:
        break;
    }
}

QString RsyncReport::reason(int status) const
{
    if (fromSource(status) && !m_firstSource.isEmpty())
        return m_firstSource;
    if (!m_first.isEmpty())
        return m_first;
    return QStringLiteral("rsync stopped with status %1").arg(status);
}

bool RsyncReport::fromSource(int status) const
{
    return (status == 23 || status == 24) && m_source && !m_destination;
}

} // namespace FolderMirrorPlan
