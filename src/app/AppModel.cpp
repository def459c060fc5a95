#include "AppModel.h"

#include "AdminShellExecutor.h"
#include "Category.h"
#include "FlaggedWork.h"
#include "RunningWork.h"
#include "ScanListCatalogue.h"
#include "Volumes.h"

#include <QMetaProperty>
#include <QUrlQuery>
#include <QtConcurrent>

#include <memory>

Q_LOGGING_CATEGORY(lcApp, "korvane.app")

AppModel::AppModel(QObject *parent) : QObject(parent)
{
    m_uninstaller = new UninstallerModel(this);
    m_orphans = makeList(Module::Orphans);
    m_lipo = new LipoModel(this);
    m_receipts = makeList(Module::Receipts);
    m_services = makeList(Module::Services);
    m_homebrew = makeList(Module::Homebrew);
    m_devCaches = makeList(Module::DevCaches);
    m_devTools = makeList(Module::DevTools);
    m_backup = new BackupModel(this);
    m_models = new TaskPane(
        Modules::title(Module::Models),
        QStringLiteral("Moves the multi-gigabyte model folders inside your repos to "
                       "%1/model-archive and leaves links behind, so the GitHub folder stays "
                       "small.")
            .arg(archiveDriveRootText()),
        {QStringLiteral("relocate-models")},
        {QStringLiteral("relocate-models"), QStringLiteral("--apply")},
        QStringLiteral("Move models to Storage"), this);
    m_ai = makeList(Module::Ai);
    m_system = makeList(Module::System);
    m_largeFiles = makeList(Module::LargeFiles);
    m_tuneUp = makeList(Module::TuneUp);
    m_stats = new SystemStatsModel(this);
    m_updates = new UpdatesModel(this);
    m_storage = new StorageModel(this);
    m_protection = new ProtectionModel(this);
    m_posture = new PostureModel(std::make_shared<AdminShellExecutor>(), this);
    m_processes = new ProcessModel(this);
    m_brew = new BrewModel(this);
    m_logs = new LogsModel(this);
    m_duplicates = makeList(Module::Duplicates);
    m_advisor = new AdvisorModel(this);
    m_permissions = new PermissionsModel(this);
    m_traces = new TraceSearchModel(this);
    m_inspector = new InspectorModel(this);
    m_deviceModel = new DeviceModel(this);
    m_macRecovery = new MacRecoveryModel(this);
    m_macSync = new MacFolderSyncModel(this);
    // The drive watcher runs from launch, so plugging in the backup drive starts the automatic
    // mirror whether or not the Backup page was opened in this run.
    m_macSync->startWatching();
    m_watchRecovery = new WatchRecoveryModel(this);
    m_pictures = new PicturesModel(this);
    m_privacy = new PrivacyModel(this);
    m_knows = new KnowsModel(this);
    m_malware = new MalwareModel(this);
    m_messages = new MessagesModel(this);
    m_siriAI = makeList(Module::SiriAI);
    m_geo = new GeoModel(this);
    m_drivesModel = new DrivesModel(this);
    m_sentinel = new SentinelModel(this);
    m_secureWipe = new SecureWipeModel(this);
    m_drives = new DriveEraseModel(this);
    m_schedule = new ScheduleModel(this);
    m_overview = new OverviewModel(this);

    m_overview->setLists({m_system, m_devCaches, m_devTools, m_ai, m_services, m_orphans});
    m_overview->setProtection(m_protection);
    m_overview->setUpdates(m_updates);
    m_overview->setStats(m_stats);
    m_overview->setLogs(m_logs);
    m_overview->setMalware(m_malware);

    // The freed total follows every list it adds up, including the uninstaller's and the
    // trace search's own lists should those ever be replaced.
    for (ScanListModel *list :
         {m_orphans, m_receipts, m_services, m_homebrew, m_devCaches, m_devTools, m_ai})
        countReclaimed(list);
    countReclaimed(m_uninstaller->traces());
    countReclaimed(m_traces->results());
    connect(m_uninstaller, &UninstallerModel::tracesChanged, this, [this] {
        countReclaimed(m_uninstaller->traces());
        emit reclaimedTotalChanged();
    });
    connect(m_traces, &TraceSearchModel::resultsChanged, this, [this] {
        countReclaimed(m_traces->results());
        emit reclaimedTotalChanged();
    });
    // Last, so it sees every tool.
    new FlaggedWork(this);
}

ScanListModel *AppModel::makeList(Module module)
{
    const ScanListProfile profile = ScanLists::profile(module);
    auto *list =
        new ScanListModel(module, profile.blurb, profile.options, ScanLists::scanner(module), this);
    list->setAvailability(ScanLists::availability(module));
    list->setSymbol(Modules::symbol(module));
    list->setTint(Modules::color(module));
    list->setActionVerb(profile.actionVerb);
    m_lists.insert(module, list);
    return list;
}

void AppModel::countReclaimed(ScanListModel *list)
{
    if (list)
        connect(list, &ScanListModel::reclaimedTotalChanged, this, &AppModel::reclaimedTotalChanged,
                Qt::UniqueConnection);
}

void AppModel::setNav(const Nav &nav)
{
    if (m_nav == nav)
        return;
    m_nav = nav;
    emit navChanged();
}

void AppModel::setPath(const QList<Module> &path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit pathChanged();
}

QVariantList AppModel::pathVariant() const
{
    QVariantList list;
    for (const Module module : m_path)
        list.append(QVariant::fromValue(module));
    return list;
}

void AppModel::setPathVariant(const QVariantList &path)
{
    QList<Module> modules;
    for (const QVariant &value : path) {
        bool ok = false;
        const int raw = value.toInt(&ok);
        if (!ok || raw < 0 || raw > int(Module::Schedule)) {
            qCWarning(lcApp) << "ignoring a navigation path with an unknown tool:" << value;
            return;
        }
        modules.append(Module(raw));
    }
    setPath(modules);
}

void AppModel::setShowSettings(bool show)
{
    if (m_showSettings == show)
        return;
    m_showSettings = show;
    emit showSettingsChanged();
}

void AppModel::setShowOnboarding(bool show)
{
    if (m_showOnboarding == show)
        return;
    m_showOnboarding = show;
    emit showOnboardingChanged();
}

void AppModel::select(const Nav &nav)
{
    const bool pathWasEmpty = m_path.isEmpty();
    setDestination(nav, {});
    // Choosing the current entry again still tells the window to show its root page.
    if (pathWasEmpty)
        emit pathChanged();
}

void AppModel::open(Module module)
{
    if (module == Module::Schedule) {
        setShowSettings(true);
        return;
    }
    const Nav home = Nav::forCategory(Modules::category(module));
    QList<Module> path = m_nav == home ? m_path : QList<Module>();
    if (path.isEmpty() || path.last() != module)
        path.append(module);
    setDestination(home, path);
}

// Both fields change before anyone hears of either, so the window never shows the new
// destination with the old path (or the other way round).
void AppModel::setDestination(const Nav &nav, const QList<Module> &path)
{
    const bool navMoved = m_nav != nav;
    const bool pathMoved = m_path != path;
    m_nav = nav;
    m_path = path;
    if (navMoved)
        emit navChanged();
    if (pathMoved)
        emit pathChanged();
}

void AppModel::wipeForGood(const QString &path)
{
    if (path.isEmpty())
        return;
    m_secureWipe->add({QUrl::fromLocalFile(path)});
    open(Module::SecureWipe);
}

ScanListModel *AppModel::scanList(Module module) const
{
    return m_lists.value(module, nullptr);
}

qint64 AppModel::reclaimedTotal() const
{
    qint64 total = 0;
    for (const ScanListModel *list :
         {m_orphans, m_receipts, m_services, m_homebrew, m_devCaches, m_devTools, m_ai})
        total += list->reclaimedTotal();
    if (const ScanListModel *traces = m_uninstaller->traces())
        total += traces->reclaimedTotal();
    if (const ScanListModel *results = m_traces->results())
        total += results->reclaimedTotal();
    return total;
}

QFuture<void> AppModel::runSmartScan()
{
    return m_overview->smartScan();
}

void AppModel::startSmartScan()
{
    (void)runSmartScan();
}

bool AppModel::isWorkRunning() const
{
    return !RunningWork::instance().isEmpty();
}

void AppModel::handle(const QUrl &url)
{
    if (url.scheme() != u"korvane")
        return;
    const QString host = url.host(QUrl::FullyDecoded);

    if (host == u"uninstall") {
        // Only the first "path" item counts; the link opens the uninstaller on the app and
        // never removes anything by itself.
        const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        const auto first = std::find_if(items.cbegin(), items.cend(),
                                        [](const auto &item) { return item.first == u"path"; });
        if (first == items.cend() || first->second.isEmpty())
            return;
        // A link is outside input: it may name only an application bundle where apps live,
        // as a drop may name only a bundle. Anything else (a documents folder, a path that
        // climbs out with "..") would be staged for removal.
        if (!InstalledApp::isInApplicationFolder(first->second)) {
            qCInfo(lcApp) << "uninstall link ignored: not an application bundle in an "
                             "application folder";
            return;
        }
        open(Module::Uninstaller);
        m_uninstaller->inspect(QUrl::fromLocalFile(first->second));
        return;
    }

    if (host == u"module") {
        const QStringList parts =
            url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return;
        if (const std::optional<Module> module = Modules::fromRaw(parts.last()))
            open(*module);
        return;
    }

    if (host == u"relaunch") {
        // Any web page can send this link; ending the app mid-clean or mid-wipe would leave
        // that work half done, so the link is refused until everything is idle.
        if (isWorkRunning()) {
            qCWarning(lcApp) << "relaunch link refused: a task is still running";
            return;
        }
        PermissionsModel::relaunch();
    }
}

// The drive the design calls "/Volumes/Storage": here where this system mounts it (for example
// /media/<user>/Storage), or wherever the setting points.
QString AppModel::archiveDriveRootText()
{
    return archiveDriveRoot();
}
