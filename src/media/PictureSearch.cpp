#include "PictureSearch.h"

#include "MountedVolume.h"

#include "Files.h"
#include "NativePath.h"
#include "PrivateTemp.h"
#include "SameFileSystem.h"
#include "Shell.h"
#include "SystemRoot.h"
#include "UserFolders.h"
#include "VisibleText.h"

#include <QFile>
#include <QFileInfo>

namespace {

QStringList extensionWords(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// The mount table is a few kilobytes; a far larger one is not a mount table.
constexpr qint64 kMountInfoCap = 4 * 1024 * 1024;

// Where this system puts the volumes a user sees in the file manager.
bool isBrowsableMountPoint(const QString &path)
{
    for (const char *folder : {"/Volumes/", "/media/", "/run/media/", "/mnt/"}) {
        if (path.startsWith(QLatin1String(folder)))
            return true;
    }
    return false;
}

} // namespace

QStringList PictureSearch::pictureExtensions(bool readsAvif)
{
    static const QStringList list =
        extensionWords("jpg jpeg png heic heif gif tiff tif bmp webp thumb");
    return readsAvif ? list + QStringList{QStringLiteral("avif")} : list;
}

QString PictureSearch::unreadableKinds(bool readsAvif)
{
    return readsAvif ? QString()
                     : QStringLiteral("AVIF pictures are not looked for: the picture library "
                                      "on this computer can't read them");
}

const QStringList &PictureSearch::movieExtensions()
{
    static const QStringList list =
        extensionWords("mov mp4 m4v 3gp 3g2 avi mkv webm mpg mpeg m2ts mts wmv flv ogv hevc");
    return list;
}

QStringList PictureSearch::mediaExtensions(bool readsAvif)
{
    return pictureExtensions(readsAvif) + movieExtensions();
}

bool PictureSearch::isMovie(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && movieExtensions().contains(name.mid(dot + 1).toLower());
}

QList<PicturesModelRoot> PictureSearch::roots(bool includeCaches, const QString &home)
{
    QList<PicturesModelRoot> list;
    using enum UserFolder;
    for (const UserFolders::Place &place :
         UserFolders::places({Pictures, Desktop, Downloads, Documents, Videos, Public}, home))
        list.append({place.name, place.path, false});
    list.append({QStringLiteral("Shared"), systemRootPath(QStringLiteral("/Users/Shared")), false});
    if (!includeCaches)
        return list;
    const QString library = home + QStringLiteral("/Library");
    const QString support = library + QStringLiteral("/Application Support");
    const QList<std::pair<const char *, QString>> caches = {
        {"App caches", library + QStringLiteral("/Caches")},
        {"App containers", library + QStringLiteral("/Containers")},
        {"Group containers", library + QStringLiteral("/Group Containers")},
        {"Mail downloads",
         library + QStringLiteral("/Containers/com.apple.mail/Data/Library/Mail Downloads")},
        {"Messages attachments", library + QStringLiteral("/Messages/Attachments")},
        {"Slack", support + QStringLiteral("/Slack")},
        {"Discord", support + QStringLiteral("/discord")},
        {"Signal", support + QStringLiteral("/Signal")},
        {"Telegram", support + QStringLiteral("/Telegram Desktop")},
        {"Chrome data", support + QStringLiteral("/Google/Chrome")},
        {"Firefox data", support + QStringLiteral("/Firefox")},
        {"Edge data", support + QStringLiteral("/Microsoft Edge")},
        {"Arc data", support + QStringLiteral("/Arc")},
    };
    for (const auto &[name, path] : caches)
        list.append({QString::fromUtf8(name), path, true});
    return list;
}

QList<PicturesModelRoot> PictureSearch::externalRoots(const QList<MountedVolumeFacts> &volumes)
{
    QList<PicturesModelRoot> list;
    for (const MountedVolumeFacts &volume : volumes) {
        if (volume.isRootFileSystem.value_or(false) || !volume.isBrowsable.value_or(true) ||
            !volume.isLocal.value_or(true))
            continue;
        const QString name = volume.name ? *volume.name : QFileInfo(volume.path).fileName();
        list.append({QStringLiteral("Drive · ") + name, volume.path, false});
    }
    return list;
}

QList<MountedVolumeFacts> PictureSearch::mountedVolumes(const QString &mountInfoPath)
{
    QFile file;
    if (!openRegularFile(file, mountInfoPath))
        return {};
    const QString table = QString::fromUtf8(file.read(kMountInfoCap));
    QList<MountedVolumeFacts> list;
    for (const MountedVolume &volume : MountTable::parse(table)) {
        // A volume whose mount point is a hidden folder is hidden from browsing too.
        if (QFileInfo(volume.mountPoint).fileName().startsWith(u'.'))
            continue;
        MountedVolumeFacts facts;
        facts.path = volume.mountPoint;
        facts.isRootFileSystem = volume.mountPoint == QStringLiteral("/");
        facts.isBrowsable = isBrowsableMountPoint(volume.mountPoint);
        facts.isLocal = volume.kind != MountedVolume::Kind::Network;
        list.append(facts);
    }
    return list;
}

namespace {

// A path as a pattern of find's -path that matches it alone.
QString literalPattern(const QString &path)
{
    QString pattern;
    for (const QChar c : path) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    return pattern;
}

} // namespace

QStringList PictureSearch::mountsInside(const QString &root)
{
    QStringList inside;
    const QString canonical = QFileInfo(root).canonicalFilePath();
    const auto table = SameFileSystem::mountTable();
    if (canonical.isEmpty() || !table)
        return inside;
    const QString base = root.endsWith(u'/') ? root.chopped(1) : root;
    for (const std::string &relative :
         SameFileSystem::mountsInside(QFile::encodeName(canonical).toStdString(), *table)) {
        const QByteArray bytes = QByteArray::fromStdString(relative);
        if (NativePath::isText(bytes))
            inside.append(base + u'/' + QFile::decodeName(bytes));
    }
    return inside;
}

QString PictureSearch::findCommand(const QString &root, const QStringList &extensions, int limit,
                                   const QStringList &leftOut)
{
    QStringList tests;
    for (const QString &extension : extensions)
        tests.append(QStringLiteral("-iname '*.") + extension + u'\'');
    QString pruned;
    if (!leftOut.isEmpty()) {
        QStringList paths;
        for (const QString &path : leftOut)
            paths.append(QStringLiteral("-path ") + shellQuoted(literalPattern(path)));
        pruned = QStringLiteral("\\( ") + paths.join(QStringLiteral(" -o ")) +
                 QStringLiteral(" \\) -prune -o ");
    }
    // find ends each path with a NUL; tr swaps NULs and line feeds, so head counts paths and
    // a line feed inside a name travels as a NUL until the paths are split.
    return QStringLiteral("find -H ") + shellQuoted(root) + QStringLiteral(" -xdev ") + pruned +
           QStringLiteral("-type f \\( ") + tests.join(QStringLiteral(" -o ")) +
           QStringLiteral(" \\) -print0 2>/dev/null | tr '\\n\\000' '\\000\\n' | head -") +
           QString::number(limit);
}

QString PictureSearch::rootRefusal(const PicturesModelRoot &root, const QString &home)
{
    const QString leadsTo = QFileInfo(root.path).canonicalFilePath();
    const QString ownHome = QFileInfo(home).canonicalFilePath();
    if (leadsTo.isEmpty() || ownHome.isEmpty())
        return {};
    const bool holdsHome =
        leadsTo == QStringLiteral("/") || leadsTo == ownHome || ownHome.startsWith(leadsTo + u'/');
    if (!holdsHome)
        return {};
    return visibleText(root.name) + QStringLiteral(" was not searched: it leads to ") +
           visibleText(leadsTo) +
           (leadsTo == ownHome ? QStringLiteral(", your home folder itself")
                               : QStringLiteral(", which holds your home folder"));
}

QList<PicturesModelRoot> PictureSearch::searchable(const QList<PicturesModelRoot> &roots,
                                                   const QString &home, QStringList *refused)
{
    QList<PicturesModelRoot> list;
    for (const PicturesModelRoot &root : roots) {
        if (const QString why = rootRefusal(root, home); why.isEmpty())
            list.append(root);
        else if (refused)
            refused->append(why);
    }
    return list;
}

QList<QByteArray> PictureSearch::parseFindOutput(const QByteArray &output)
{
    QList<QByteArray> paths = output.split('\n');
    paths.removeIf([](const QByteArray &path) { return path.isEmpty(); });
    for (QByteArray &path : paths)
        path.replace('\0', '\n');
    return paths;
}

QList<QByteArray> findFiles(const QString &root, const QStringList &extensions, int limit,
                            const std::shared_ptr<ProcessControl> &control, QStringList *leftOut,
                            QString *notRun)
{
    if (!QFileInfo::exists(root))
        return {};
    const auto didNotRun = [&](const QString &why) -> QList<QByteArray> {
        if (notRun)
            *notRun = why;
        if (leftOut)
            leftOut->append(u'\u201c' + visibleText(prettyPath(root)) +
                            QStringLiteral("\u201d was not searched: ") + why);
        return {};
    };
    // The paths land in a private file of the app's own, so the search's start is told apart
    // from a search that found nothing: a search tool that could not be started says why.
    const std::optional<QString> list = makePrivateTempFile(QStringLiteral("vx-find-"));
    if (!list)
        return didNotRun(QStringLiteral("no private file for its list could be made"));
    const QStringList mounts = PictureSearch::mountsInside(root);
    if (leftOut) {
        for (const QString &mount : mounts)
            leftOut->append(u'\u201c' + visibleText(prettyPath(mount)) +
                            QStringLiteral("\u201d was not searched: another file system is "
                                           "mounted there"));
    }
    ProcessOptions options;
    options.control = control;
    const ShellResult ran = runCollected(
        QStringLiteral("/bin/zsh"),
        {QStringLiteral("-lc"), PictureSearch::findCommand(root, extensions, limit, mounts) +
                                    QStringLiteral(" >| ") + shellQuoted(*list)},
        options);
    QFile file;
    std::optional<QByteArray> bytes;
    if (openRegularFileNoFollow(file, *list))
        bytes = readWholeFile(file.handle(), kDefaultOutputCap);
    file.close();
    removePrivateTempItem(*list);
    // The runner's own words when the shell could not be started at all.
    if (ran.status == -1 && ran.output.startsWith(QLatin1String("Could not start ")))
        return didNotRun(QStringLiteral("the search could not start (") +
                         ran.output.mid(int(qstrlen("Could not start "))) + u')');
    if (!bytes)
        return didNotRun(QStringLiteral("its list of files could not be read"));
    return PictureSearch::parseFindOutput(*bytes);
}
