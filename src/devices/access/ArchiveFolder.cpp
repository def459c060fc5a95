#include "ArchiveFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ArchiveFolder {

namespace {

// The components of folder below root; none when it does not lie below it.
std::optional<QStringList> below(const QString &driveRoot, const QString &folder, QString *root)
{
    *root = QDir::cleanPath(driveRoot);
    const QString path = QDir::cleanPath(folder);
    if (root->isEmpty() || !path.startsWith(*root == QStringLiteral("/") ? *root : *root + u'/'))
        return std::nullopt;
    return path.mid(root->size()).split(u'/', Qt::SkipEmptyParts);
}

Held held(FolderBelow::Opened opened, const QString &path)
{
    if (!opened.problem.isEmpty())
        return {nullptr, QString(), opened.problem};
    return {std::make_shared<FolderBelow::Folder>(std::move(opened.folder)), path, QString()};
}

} // namespace

Held makeFresh(const QString &driveRoot, const QString &folder)
{
    QString root;
    const auto components = below(driveRoot, folder, &root);
    if (!components || components->isEmpty())
        return {nullptr, QString(), QStringLiteral("the folder is not on the drive")};
    // The drive's own root is where the system mounted it, and may be reached through a link.
    FolderBelow::Opened parent =
        FolderBelow::openBelow(root, components->mid(0, components->size() - 1), true);
    if (!parent.problem.isEmpty())
        return {nullptr, QString(), parent.problem};
    const QString name = components->constLast();
    const QString parentPath = QDir::cleanPath(folder).section(u'/', 0, -2);
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const QString candidate = attempt == 1 ? name : name + u'-' + QString::number(attempt);
        FolderBelow::Opened made =
            FolderBelow::makeChild(parent.folder, parent.identity.device, candidate);
        if (made.error == EEXIST)
            continue;
        return held(std::move(made), parentPath + u'/' + candidate);
    }
    return {nullptr, QString(),
            QStringLiteral("\u201c%1\u201d and the next %2 names after it are already on the drive")
                .arg(name)
                .arg(kNameAttempts - 1)};
}

Held holdExisting(const QString &driveRoot, const QString &folder)
{
    QString root;
    const auto components = below(driveRoot, folder, &root);
    if (!components || components->isEmpty())
        return {nullptr, QString(), QStringLiteral("the folder is not on the drive")};
    return held(FolderBelow::openBelow(root, *components, false), QDir::cleanPath(folder));
}

QString prepareInside(const FolderBelow::Folder &held, const QString &name, bool mayExist,
                      FolderBelow::Identity *identity)
{
    const auto parent = FolderBelow::identityOf(held.fd());
    if (!parent)
        return QStringLiteral("the folder can't be read (%1)").arg(FolderBelow::errorText(errno));
    const FolderBelow::Opened inside =
        mayExist ? FolderBelow::openChild(held, parent->device, name, true)
                 : FolderBelow::makeChild(held, parent->device, name);
    if (identity && inside.problem.isEmpty())
        *identity = inside.identity;
    return inside.problem;
}

bool stillInside(const FolderBelow::Folder &held, const QString &name,
                 const FolderBelow::Identity &identity)
{
    const FolderBelow::Opened inside = FolderBelow::openChild(held, identity.device, name, false);
    return inside.problem.isEmpty() && inside.identity == identity;
}

QString heldPath(const FolderBelow::Folder &folder)
{
    return QStringLiteral("/proc/%1/fd/%2")
        .arg(QCoreApplication::applicationPid())
        .arg(folder.fd());
}

ToolFolder prepareToolFolder(const FolderBelow::Folder &held, const QString &name)
{
    ToolFolder tool;
    const auto parent = FolderBelow::identityOf(held.fd());
    if (!parent) {
        tool.problem =
            QStringLiteral("the folder can't be read (%1)").arg(FolderBelow::errorText(errno));
        return tool;
    }
    FolderBelow::Opened inside = FolderBelow::openChild(held, parent->device, name, true);
    if (!inside.problem.isEmpty()) {
        tool.problem = inside.problem;
        return tool;
    }
    tool.identity = inside.identity;
    tool.inside = std::make_shared<FolderBelow::Folder>(std::move(inside.folder));
    // A new name of the app's own beside the phone's folder, never one that is there.
    for (int attempt = 0; attempt < 16 && !tool.folder; ++attempt) {
        const QString candidate = QStringLiteral(".korvane-tool-") +
                                  QString::number(QRandomGenerator::global()->generate(), 36);
        FolderBelow::Opened made = FolderBelow::makeChild(held, parent->device, candidate);
        if (made.error == EEXIST)
            continue;
        if (!made.problem.isEmpty()) {
            tool.problem = made.problem;
            return tool;
        }
        tool.folderName = candidate;
        tool.folder = std::make_shared<FolderBelow::Folder>(std::move(made.folder));
    }
    if (!tool.folder) {
        tool.problem = QStringLiteral("no folder for the backup tool could be made on the drive");
        return tool;
    }
    const QByteArray target = heldPath(*tool.inside).toUtf8();
    if (::symlinkat(target.constData(), tool.folder->fd(), QFile::encodeName(name).constData()) !=
        0) {
        tool.problem = QStringLiteral("no folder for the backup tool could be made on the drive "
                                      "(%1)")
                           .arg(FolderBelow::errorText(errno));
        discard(held, tool, name);
        tool.folder.reset();
        return tool;
    }
    tool.path = heldPath(*tool.folder);
    return tool;
}

void discard(const FolderBelow::Folder &held, const ToolFolder &tool, const QString &name)
{
    if (!tool.folder || tool.folderName.isEmpty())
        return;
    (void)::unlinkat(tool.folder->fd(), QFile::encodeName(name).constData(), 0);
    // Only the very folder that was made: one put at its name meanwhile stays.
    const auto made = FolderBelow::identityOf(tool.folder->fd());
    struct stat there = {};
    const QByteArray encoded = QFile::encodeName(tool.folderName);
    if (made && ::fstatat(held.fd(), encoded.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        there.st_dev == made->device && there.st_ino == made->inode)
        (void)::unlinkat(held.fd(), encoded.constData(), AT_REMOVEDIR);
}

std::optional<QString> currentPath(const FolderBelow::Folder &folder)
{
    const auto identity = FolderBelow::identityOf(folder.fd());
    if (!identity)
        return std::nullopt;
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder.fd());
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target) || target[0] != '/')
        return std::nullopt;
    const QByteArray path(target, length);
    // A removed folder's entry names where it was, with " (deleted)" after it; whatever the
    // text, it counts only when it leads to the very folder.
    if (FolderBelow::identityOf(path) != identity)
        return std::nullopt;
    // A path that is not text would not lead back to it from its text.
    const QString text = QFile::decodeName(path);
    if (QFile::encodeName(text) != path)
        return std::nullopt;
    return text;
}

} // namespace ArchiveFolder
