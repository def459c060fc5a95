#include "ModuleRoutes.h"

#include "AppModel.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

namespace {

struct Route
{
    const char *screen; // empty: no page
    // The screen's model fields and the root-model field each is taken from.
    QList<std::pair<const char *, const char *>> models;
    bool renderModeOff = false;
};

Route routeOf(Module module)
{
    using M = Module;
    switch (module) {
    case M::Uninstaller:
        return {"AppGridView", {{"vm", "uninstaller"}}};
    case M::Lipo:
        return {"LipoView", {{"vm", "lipo"}}};
    case M::Homebrew:
        return {"BrewView", {{"vm", "brew"}}, true};
    case M::Backup:
        return {"BackupHubView", {{"sync", "macSync"}, {"github", "backup"}}};
    case M::Models:
        return {"TaskPaneView", {{"vm", "models"}}};
    case M::Running:
        return {"RunningAppsView", {{"vm", "processes"}}, true};
    case M::Traces:
        return {"TraceSearchView", {{"vm", "traces"}}};
    case M::Sentinel:
        return {"SentinelView", {{"vm", "sentinel"}}};
    case M::SecureWipe:
        return {"SecureWipeView", {{"vm", "secureWipe"}, {"drives", "drives"}}};
    case M::Inspector:
        return {"InspectorView", {{"vm", "inspector"}}};
    case M::Devices:
        return {"DevicesView", {{"vm", "deviceModel"}}};
    case M::Pictures:
        return {"PicturesView", {{"vm", "pictures"}}};
    case M::RecoveryMac:
        return {"MacRecoveryView", {{"vm", "macRecovery"}}};
    case M::RecoveryWatch:
        return {"WatchRecoveryView", {{"vm", "watchRecovery"}}};
    case M::Privacy:
        return {"PrivacyView", {{"vm", "privacy"}}};
    case M::Knows:
        return {"KnowsView", {{"vm", "knows"}}};
    case M::Malware:
        return {"MalwareView", {{"vm", "malware"}}};
    case M::Messages:
        return {"MessagesView", {{"vm", "messages"}}};
    case M::Updates:
        return {"UpdatesView", {{"vm", "updates"}}};
    case M::Geo:
        return {"GeoView", {{"vm", "geo"}}};
    case M::Drives:
        return {"DrivesView", {{"vm", "drivesModel"}}};
    case M::Storage:
        return {"StorageView", {{"vm", "storage"}}, true};
    case M::Protection:
        return {"SecurityLevelView", {{"vm", "posture"}}, true};
    case M::Logs:
        return {"LogsView", {{"vm", "logs"}}};
    // The browsers screen reads the render flag from the kit, like every screen.
    case M::Browsers:
        return {"BrowsersView", {{"vm", "brew"}}};
    // The cleaning lists share the list screen; the schedule is the settings sheet's page.
    case M::Orphans:
    case M::Receipts:
    case M::Services:
    case M::DevCaches:
    case M::DevTools:
    case M::System:
    case M::LargeFiles:
    case M::TuneUp:
    case M::Ai:
    case M::SiriAI:
    case M::Duplicates:
        return {"ScanListView", {}, true};
    case M::Schedule:
        return {"", {}};
    }
    return {"", {}};
}

const QHash<QString, QString> &screenIndex()
{
    // File names are unique across the module's folders, so a type's name finds its file.
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> files;
        QDirIterator it(QStringLiteral(":/Korvane"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QFileInfo(path).completeBaseName(), path.mid(1));
        }
        return files;
    }();
    return index;
}

} // namespace

QString ModuleRoutes::screenName(Module module)
{
    return QString::fromLatin1(routeOf(module).screen);
}

QVariantMap ModuleRoutes::arguments(QObject *appModel, Module module)
{
    QVariantMap args;
    if (!appModel)
        return args;
    const Route route = routeOf(module);
    if (!*route.screen)
        return args;
    args.insert(QStringLiteral("model"), QVariant::fromValue(appModel));
    if (route.renderModeOff)
        args.insert(QStringLiteral("renderMode"), false);
    if (route.models.isEmpty()) {
        auto *root = qobject_cast<AppModel *>(appModel);
        if (ScanListModel *list = root ? root->scanList(module) : nullptr)
            args.insert(QStringLiteral("vm"), QVariant::fromValue(list));
        return args;
    }
    for (const auto &[field, source] : route.models)
        args.insert(QString::fromLatin1(field), appModel->property(source));
    if (module == Module::Models) {
        args.insert(QStringLiteral("symbol"), Modules::symbol(module));
        args.insert(QStringLiteral("destructiveMessage"),
                    QStringLiteral("Each model folder is copied to %1, verified, deleted here "
                                   "and replaced by a link. Only run this with the Storage drive "
                                   "connected.")
                        .arg(AppModel::archiveDriveRootText()));
    }
    return args;
}

QUrl ModuleRoutes::screenUrl(const QString &typeName)
{
    const QString path = screenIndex().value(typeName);
    return path.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc:") + path);
}

QUrl ModuleRoutes::moduleUrl(Module module)
{
    const QString name = screenName(module);
    return name.isEmpty() ? QUrl() : screenUrl(name);
}
