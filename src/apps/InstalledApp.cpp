#include "InstalledApp.h"

#include "HomeFolder.h"
#include "Plist.h"
#include "ScannerSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QVariantMap>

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
    if (!QFileInfo(bundlePath).isDir())
        return std::nullopt;
    const QDir bundle(bundlePath);
    for (const QString &relative :
         {QStringLiteral("Contents/Info.plist"), QStringLiteral("Info.plist")}) {
        const QString file = bundle.filePath(relative);
        if (!QFileInfo::exists(file))
            continue;
        const std::optional<QVariant> root = Plist::readFile(file);
        if (root && root->typeId() == QMetaType::QVariantMap)
            return root->toMap();
        return std::nullopt;
    }
    return std::nullopt;
}

InstalledApp InstalledApp::fromBundle(const QString &path)
{
    return fromBundle(QUrl::fromLocalFile(path));
}

InstalledApp InstalledApp::fromBundle(const QUrl &url)
{
    InstalledApp app;
    app.url = url;
    const std::optional<QVariantMap> info = bundleInfo(trimmedPath(url.toLocalFile()));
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
    return QFileInfo(trimmedPath(url.toLocalFile())).completeBaseName();
}

QStringList InstalledApp::applicationFolders()
{
    return {QStringLiteral("/Applications"), QStringLiteral("/Applications/Utilities"),
            homeFolder() + QStringLiteral("/Applications")};
}

QList<InstalledApp> InstalledApp::scanApplications(const QStringList &folders, int *listedFolders)
{
    QList<InstalledApp> apps;
    QSet<QString> seen;
    int listedCount = 0;
    const auto collect = [&apps, &seen](const QString &path) {
        if (seen.contains(path))
            return;
        seen.insert(path);
        apps.append(fromBundle(path));
    };
    // The extension test is case-sensitive: "Tool.APP" is not a bundle here.
    const auto isBundle = [](const QString &path) { return QFileInfo(path).suffix() == u"app"; };

    for (const QString &folder : folders) {
        if (!isListable(folder))
            continue;
        ++listedCount;
        for (const QString &entry : shallowEntries(folder)) {
            if (isBundle(entry)) {
                collect(entry);
            } else if (QFileInfo(entry).suffix().isEmpty()) {
                // A vendor's folder: its bundles count, folders inside it are not entered.
                for (const QString &inner : shallowEntries(entry)) {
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
