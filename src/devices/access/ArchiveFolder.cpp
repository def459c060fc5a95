#include "ArchiveFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace ArchiveFolder {

Held hold(const QString &driveRoot, const QString &folder)
{
    const QString root = QDir::cleanPath(driveRoot);
    const QString path = QDir::cleanPath(folder);
    if (root.isEmpty() || !path.startsWith(root == QStringLiteral("/") ? root : root + u'/'))
        return {nullptr, QStringLiteral("the folder is not on the drive")};
    // The drive's own root is where the system mounted it, and may be reached through a link.
    FolderBelow::Opened opened =
        FolderBelow::openBelow(root, path.mid(root.size()).split(u'/', Qt::SkipEmptyParts), true);
    if (!opened.problem.isEmpty())
        return {nullptr, opened.problem};
    return {std::make_shared<FolderBelow::Folder>(std::move(opened.folder)), QString()};
}

QString heldPath(const FolderBelow::Folder &folder)
{
    return QStringLiteral("/proc/%1/fd/%2")
        .arg(QCoreApplication::applicationPid())
        .arg(folder.fd());
}

} // namespace ArchiveFolder
