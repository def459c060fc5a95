#include "ScannerSupport.h"

#include "Files.h"
#include "NativePath.h"
#include "Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QStringList shallowEntries(const QString &folder, qsizetype *leftOut)
{
    const QByteArray native = QFile::encodeName(folder);
    QStringList paths;
    for (const QByteArray &name : NativePath::namesIn(native)) {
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
