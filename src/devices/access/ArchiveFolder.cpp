#include "ArchiveFolder.h"

#include "FolderBelow.h"

#include <QDir>
#include <QStringList>

namespace ArchiveFolder {

QString make(const QString &driveRoot, const QString &folder)
{
    const QString root = QDir::cleanPath(driveRoot);
    const QString path = QDir::cleanPath(folder);
    if (root.isEmpty() || !path.startsWith(root == QStringLiteral("/") ? root : root + u'/'))
        return QStringLiteral("the folder is not on the drive");
    // The drive's own root is where the system mounted it, and may be reached through a link.
    return FolderBelow::openBelow(root, path.mid(root.size()).split(u'/', Qt::SkipEmptyParts), true)
        .problem;
}

} // namespace ArchiveFolder
