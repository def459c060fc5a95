#include "FolderMirrorPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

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

QStringList targetNames(const QStringList &sources)
{
    QStringList names;
    QSet<QString> taken;
    for (const QString &source : sources) {
        const QFileInfo info(withoutTrailingSlash(source));
        QString name = info.fileName();
        if (taken.contains(name)) {
            const QString parent = QFileInfo(info.path()).fileName();
            const QString base =
                parent.isEmpty() ? name : name + QStringLiteral(" (") + parent + u')';
            name = base;
            for (int n = 2; taken.contains(name); ++n)
                name = base + u' ' + QString::number(n);
        }
        taken.insert(name);
        names.append(name);
    }
    return names;
}

bool isInside(const QString &path, const QString &folder)
{
    const QString p = withoutTrailingSlash(path);
    const QString f = withoutTrailingSlash(folder);
    if (f.isEmpty())
        return false;
    return p == f || p.startsWith(f == QStringLiteral("/") ? f : f + u'/');
}

QStringList rsyncArguments(const QString &source, const QString &target, bool mirror)
{
    QStringList args{QStringLiteral("-a"), QStringLiteral("--exclude=.DS_Store")};
    if (mirror)
        args.append(QStringLiteral("--delete"));
    args.append(source + u'/');
    args.append(target + u'/');
    return args;
}

QString summary(int ok, int failed)
{
    if (failed > 0)
        return QStringLiteral("Backed up %1, %2 failed. Check the drive has room and is writable.")
            .arg(ok)
            .arg(failed);
    return QStringLiteral("Backed up %1 folder%2 to the drive.")
        .arg(ok)
        .arg(ok == 1 ? QString() : QStringLiteral("s"));
}

} // namespace FolderMirrorPlan
