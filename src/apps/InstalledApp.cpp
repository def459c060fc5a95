#include "InstalledApp.h"

#include "HomeFolder.h"
#include "NativePath.h"
#include "PlistKeys.h"
#include "SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVariantMap>

#include <sys/stat.h>

namespace {

// Whether a folder can be listed at all: a missing or unreadable one contributes nothing.
bool isListable(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable();
}

QString trimmedPath(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QByteArray trimmedNativePath(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

bool isNativeFolder(const QByteArray &path)
{
    struct stat info = {};
    return !path.isEmpty() && ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entries of a folder as full paths of bytes, hidden ones left out: a name that is not
// text is listed by its bytes, never as a look-alike.
QList<QByteArray> nativeEntries(const QByteArray &folder)
{
    QList<QByteArray> paths;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const QByteArray &name : NativePath::namesIn(folder)) {
        if (!name.startsWith('.'))
            paths.append(prefix + name);
    }
    return paths;
}

std::optional<QString> textValue(const QVariantMap &dict, const QString &key)
{
    const QVariant value = dict.value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

} // namespace

std::optional<QVariantMap> bundleInfo(const QString &bundlePath)
{
    return bundleInfo(QFile::encodeName(bundlePath));
}

std::optional<QVariantMap> bundleInfo(const QByteArray &bundlePath)
{
    if (!isNativeFolder(bundlePath))
        return std::nullopt;
    const QByteArray bundle = bundlePath.endsWith('/') ? bundlePath : bundlePath + '/';
    for (const char *relative : {"Contents/Info.plist", "Info.plist"}) {
        const QByteArray file = bundle + relative;
        struct stat info = {};
        if (::stat(file.constData(), &info) != 0)
            continue;
        return PlistKeys::fromFile(file, {QStringLiteral("CFBundleDisplayName"),
                                          QStringLiteral("CFBundleIdentifier"),
                                          QStringLiteral("CFBundleShortVersionString"),
                                          QStringLiteral("CFBundleExecutable"),
                                          QStringLiteral("CFBundleIconFile")})
            .values;
    }
    return std::nullopt;
}

InstalledApp InstalledApp::fromBundle(const QString &path)
{
    return fromBundle(QUrl::fromLocalFile(path));
}

InstalledApp InstalledApp::fromNativeBundle(const QByteArray &path)
{
    return fromBundle(urlOf(path));
}

QUrl InstalledApp::urlOf(const QByteArray &path)
{
    return NativePath::isText(path) ? QUrl::fromLocalFile(QFile::decodeName(path))
                                    : NativePath::toUrl(path);
}

InstalledApp InstalledApp::fromBundle(const QUrl &url)
{
    InstalledApp app;
    app.url = url;
    app.listed = ListedItem::ofPath(trimmedNativePath(app.nativePath()));
    const std::optional<QVariantMap> info = bundleInfo(trimmedNativePath(app.nativePath()));
    const std::optional<QString> displayName =
        info ? textValue(*info, QStringLiteral("CFBundleDisplayName")) : std::nullopt;
    app.name = displayName ? *displayName : app.fileBaseName();
    if (info) {
        app.bundleID = textValue(*info, QStringLiteral("CFBundleIdentifier"));
        app.version = textValue(*info, QStringLiteral("CFBundleShortVersionString"));
    }
    return app;
}

QString InstalledApp::fileBaseName() const
{
    return QFileInfo(trimmedPath(path())).completeBaseName();
}

QString InstalledApp::id() const
{
    return NativePath::key(nativePath());
}

QByteArray InstalledApp::nativePath() const
{
    return NativePath::fromUrl(url);
}

bool InstalledApp::pathIsText() const
{
    return NativePath::readsAsItself(nativePath());
}

QString InstalledApp::path() const
{
    const QByteArray native = nativePath();
    return NativePath::readsAsItself(native) ? url.toLocalFile() : NativePath::shown(native);
}

QStringList InstalledApp::applicationFolders()
{
    return {systemRootPath(QStringLiteral("/Applications")),
            systemRootPath(QStringLiteral("/Applications/Utilities")),
            homeFolder() + QStringLiteral("/Applications")};
}

QList<InstalledApp> InstalledApp::scanApplications(const QStringList &folders, int *listedFolders)
{
    QList<InstalledApp> apps;
    QSet<QByteArray> seen;
    int listedCount = 0;
    // Read by bytes: a bundle whose name is not text is listed by them, and whatever acts on
    // it reaches it through nativePath(), never through a look-alike's name.
    const auto collect = [&apps, &seen](const QByteArray &path) {
        if (seen.contains(path))
            return;
        seen.insert(path);
        apps.append(fromNativeBundle(path));
    };
    const auto suffix = [](const QByteArray &path) {
        return QFileInfo(NativePath::shown(path.mid(path.lastIndexOf('/') + 1))).suffix();
    };
    // The extension test is case-sensitive: "Tool.APP" is not a bundle here.
    const auto isBundle = [&suffix](const QByteArray &path) { return suffix(path) == u"app"; };

    for (const QString &folder : folders) {
        if (!isListable(folder))
            continue;
        ++listedCount;
        for (const QByteArray &entry : nativeEntries(QFile::encodeName(folder))) {
            if (isBundle(entry)) {
                collect(entry);
            } else if (suffix(entry).isEmpty()) {
                // A vendor's folder: its bundles count, folders inside it are not entered.
                for (const QByteArray &inner : nativeEntries(entry)) {
                    if (isBundle(inner))
                        collect(inner);
                }
            }
        }
    }
    if (listedFolders)
        *listedFolders = listedCount;
    return apps;
}

bool InstalledApp::isInApplicationFolder(const QString &path, const QStringList &folders)
{
    if (!path.startsWith(u'/'))
        return false;
    const QFileInfo bundle(QFileInfo(path).canonicalFilePath());
    if (bundle.filePath().isEmpty() || !bundle.isDir() || bundle.suffix() != u"app")
        return false;
    const QFileInfo parent(bundle.path());
    const QString grandParent = parent.path();
    return std::any_of(folders.cbegin(), folders.cend(), [&](const QString &folder) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty())
            return false;
        return parent.filePath() == root || (grandParent == root && parent.suffix().isEmpty());
    });
}

bool InstalledApp::matchesID(const QString &candidate) const
{
    if (!bundleID)
        return false;
    const QString c = candidate.toLower();
    const QString b = bundleID->toLower();
    if (visibleLength(b) < 6 || b.startsWith(u"com.apple."))
        return false;
    if (c == b || c.endsWith(QLatin1Char('.') + b))
        return true;
    for (const QChar separator : {u'.', u'-', u'_'}) {
        if (c.startsWith(b + separator))
            return true;
    }
    return false;
}

bool InstalledApp::matches(const QString &candidate) const
{
    if (matchesID(candidate))
        return true;
    const QString c = candidate.toLower();
    const QString n = name.toLower();
    if (visibleLength(n) >= 4 && (c == n || c == n + QStringLiteral(".app")))
        return true;
    const QString f = fileBaseName().toLower();
    if (visibleLength(f) < 4 || f == n)
        return false;
    return c == f;
}
