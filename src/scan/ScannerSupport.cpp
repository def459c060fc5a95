#include "ScannerSupport.h"

#include "Files.h"
#include "Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QStringList shallowEntries(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return {};
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : names)
        paths.append(dir.filePath(name));
    return paths;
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

std::optional<ScanItem> locationItem(const LocationRow &location)
{
    // A dangling symbolic link still names something that can go to the Trash.
    const QFileInfo info(location.path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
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
