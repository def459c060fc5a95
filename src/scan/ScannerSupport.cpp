#include "ScannerSupport.h"

#include "Files.h"
#include "LinkFreePath.h"
#include "NativePath.h"
#include "Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QStringList shallowEntries(const QString &folder, qsizetype *leftOut, QString *refused)
{
    QStringList paths;
    for (const QByteArray &name : LinkFreePath::namesIn(QFile::encodeName(folder), refused)) {
        if (name.startsWith('.'))
            continue;
        if (!NativePath::isText(name)) {
            if (leftOut)
                ++*leftOut;
            continue;
        }
        paths.append(QDir(folder).filePath(QFile::decodeName(name)));
    }
    return paths;
}

void addRefused(QList<ScanItem> &rows, const QString &group, const QString &folder,
                const QString &refused)
{
    if (refused.isEmpty())
        return;
    ScanItem item;
    item.id = QStringLiteral("refused:") + folder;
    item.title = QStringLiteral("Not looked into");
    item.subtitle = refused + QStringLiteral(", so nothing in it is listed or removed");
    item.group = group;
    item.action = ScanItem::Action::None;
    item.risk = ScanItem::Risk::Safe;
    rows.append(std::move(item));
}

void addLeftOut(QList<ScanItem> &rows, const QString &group, qsizetype count)
{
    if (count == 0)
        return;
    ScanItem item;
    item.id = QStringLiteral("left-out:") + group;
    item.title = NativePath::leftOutText(count);
    item.subtitle =
        QStringLiteral("Their names are not valid text, so nothing is done to them here");
    item.group = group;
    item.action = ScanItem::Action::None;
    item.risk = ScanItem::Risk::Safe;
    rows.append(std::move(item));
}

QString locationSubtitle(const QString &path, const std::optional<QString> &note, bool withLastUsed)
{
    static const QString separator = QStringLiteral("  ·  ");
    QString subtitle = prettyPath(path);
    const QString label = withLastUsed ? lastUsedLabel(modificationDate(path)) : QString();
    if (!label.isEmpty())
        subtitle += separator + label;
    if (note)
        subtitle += separator + *note;
    return subtitle;
}

std::optional<ScanItem> refusedLocation(const QString &path, const QString &title,
                                        const QString &group)
{
    // A link at the location or on the way to it leads to another folder, whose contents
    // are not what this row stands for.
    const QString refused = LinkFreePath::refusal(QFile::encodeName(path));
    if (refused.isEmpty())
        return std::nullopt;
    ScanItem item;
    item.id = QStringLiteral("refused:") + path;
    item.title = title;
    item.subtitle = refused + QStringLiteral(", so it is left alone");
    item.group = group;
    item.action = ScanItem::Action::None;
    item.risk = ScanItem::Risk::Safe;
    return item;
}

std::optional<ScanItem> locationItem(const LocationRow &location)
{
    // A dangling symbolic link still names something that can go to the Trash.
    const QFileInfo info(location.path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (auto refused = refusedLocation(location.path, location.title, location.group))
        return refused;
    const qint64 size = diskUsageBytes(location.path);
    if (size < 1)
        return std::nullopt;
    ScanItem item;
    item.id = location.path;
    item.title = location.title;
    item.subtitle = locationSubtitle(location.path, location.note, location.withLastUsed);
    item.path = location.path;
    item.bytes = size;
    item.group = location.group;
    item.action = location.action;
    item.command = location.command;
    item.risk = location.risk;
    return item;
}

void addLocation(QList<ScanItem> &rows, const LocationRow &location)
{
    if (auto item = locationItem(location))
        rows.append(std::move(*item));
}

bool shellFindsTool(const QString &name)
{
    const QStringList path = shellEnvironment()
                                 .value(QStringLiteral("PATH"))
                                 .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return !QStandardPaths::findExecutable(name, path).isEmpty();
}

QString missingToolProblem(const QString &tool, const QString &whatIsListed)
{
    if (shellFindsTool(tool))
        return {};
    return tool + QStringLiteral(" is not available on this system, so ") + whatIsListed +
           QStringLiteral(" can't be listed.");
}
