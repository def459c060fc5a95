#pragma once

#include "Module.h"
#include "Nav.h"
#include "PermissionsModel.h"

#include "AdvisorModel.h"
#include "BackupModel.h"
#include "BrewModel.h"
#include "DeviceModel.h"
#include "DriveEraseModel.h"
#include "DrivesModel.h"
#include "GeoModel.h"
#include "InspectorModel.h"
#include "KnowsModel.h"
#include "LipoModel.h"
#include "LogsModel.h"
#include "MacFolderSyncModel.h"
#include "MacRecoveryModel.h"
#include "MalwareModel.h"
#include "MessagesModel.h"
#include "OverviewModel.h"
#include "PicturesModel.h"
#include "PostureModel.h"
#include "PrivacyModel.h"
#include "ProcessModel.h"
#include "ProtectionModel.h"
#include "ScanListModel.h"
#include "ScheduleModel.h"
#include "SecureWipeModel.h"
#include "SentinelModel.h"
#include "StorageModel.h"
#include "SystemStatsModel.h"
#include "TaskPane.h"
#include "TraceSearchModel.h"
#include "UninstallerModel.h"
#include "UpdatesModel.h"
#include "WatchRecoveryModel.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

// The one root object of the app: the main window's navigation state and one model for
// every tool, each created once here and never replaced.
class AppModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app creates the one app model")

    Q_PROPERTY(Nav nav READ nav WRITE setNav NOTIFY navChanged)
    // The tools stacked on the current destination, last on top; Module values.
    Q_PROPERTY(QVariantList path READ pathVariant WRITE setPathVariant NOTIFY pathChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY
                   showOnboardingChanged)
    // Where the archive ("Storage") drive is found on this system, for the texts that name it.
    Q_PROPERTY(QString archiveDriveRoot READ archiveDriveRootText CONSTANT)

    Q_PROPERTY(UninstallerModel *uninstaller READ uninstaller CONSTANT)
    Q_PROPERTY(ScanListModel *orphans READ orphans CONSTANT)
    Q_PROPERTY(LipoModel *lipo READ lipo CONSTANT)
    Q_PROPERTY(ScanListModel *receipts READ receipts CONSTANT)
    Q_PROPERTY(ScanListModel *services READ services CONSTANT)
    Q_PROPERTY(ScanListModel *homebrew READ homebrew CONSTANT)
    Q_PROPERTY(ScanListModel *devCaches READ devCaches CONSTANT)
    Q_PROPERTY(ScanListModel *devTools READ devTools CONSTANT)
    Q_PROPERTY(BackupModel *backup READ backup CONSTANT)
    Q_PROPERTY(TaskPane *models READ models CONSTANT)
    Q_PROPERTY(ScanListModel *ai READ ai CONSTANT)
    Q_PROPERTY(ScanListModel *system READ system CONSTANT)
    Q_PROPERTY(ScanListModel *largeFiles READ largeFiles CONSTANT)
    Q_PROPERTY(ScanListModel *tuneUp READ tuneUp CONSTANT)
    Q_PROPERTY(SystemStatsModel *stats READ stats CONSTANT)
    Q_PROPERTY(UpdatesModel *updates READ updates CONSTANT)
    Q_PROPERTY(StorageModel *storage READ storage CONSTANT)
    Q_PROPERTY(ProtectionModel *protection READ protection CONSTANT)
    Q_PROPERTY(PostureModel *posture READ posture CONSTANT)
    Q_PROPERTY(ProcessModel *processes READ processes CONSTANT)
    Q_PROPERTY(BrewModel *brew READ brew CONSTANT)
    Q_PROPERTY(LogsModel *logs READ logs CONSTANT)
    Q_PROPERTY(ScanListModel *duplicates READ duplicates CONSTANT)
    Q_PROPERTY(AdvisorModel *advisor READ advisor CONSTANT)
    Q_PROPERTY(PermissionsModel *permissions READ permissions CONSTANT)
    Q_PROPERTY(TraceSearchModel *traces READ traces CONSTANT)
    Q_PROPERTY(InspectorModel *inspector READ inspector CONSTANT)
    Q_PROPERTY(DeviceModel *deviceModel READ deviceModel CONSTANT)
    Q_PROPERTY(MacRecoveryModel *macRecovery READ macRecovery CONSTANT)
    Q_PROPERTY(MacFolderSyncModel *macSync READ macSync CONSTANT)
    Q_PROPERTY(WatchRecoveryModel *watchRecovery READ watchRecovery CONSTANT)
    Q_PROPERTY(PicturesModel *pictures READ pictures CONSTANT)
    Q_PROPERTY(PrivacyModel *privacy READ privacy CONSTANT)
    Q_PROPERTY(KnowsModel *knows READ knows CONSTANT)
    Q_PROPERTY(MalwareModel *malware READ malware CONSTANT)
    Q_PROPERTY(MessagesModel *messages READ messages CONSTANT)
    Q_PROPERTY(ScanListModel *siriAI READ siriAI CONSTANT)
    Q_PROPERTY(GeoModel *geo READ geo CONSTANT)
    Q_PROPERTY(DrivesModel *drivesModel READ drivesModel CONSTANT)
    Q_PROPERTY(SentinelModel *sentinel READ sentinel CONSTANT)
    Q_PROPERTY(SecureWipeModel *secureWipe READ secureWipe CONSTANT)
    Q_PROPERTY(DriveEraseModel *drives READ drives CONSTANT)
    Q_PROPERTY(ScheduleModel *schedule READ schedule CONSTANT)
    Q_PROPERTY(OverviewModel *overview READ overview CONSTANT)

    // Bytes freed in this run of the app by the lists that count toward it.
    Q_PROPERTY(qint64 reclaimedTotal READ reclaimedTotal NOTIFY reclaimedTotalChanged)

public:
    explicit AppModel(QObject *parent = nullptr);

    [[nodiscard]] Nav nav() const { return m_nav; }
    void setNav(const Nav &nav);
    [[nodiscard]] const QList<Module> &path() const { return m_path; }
    void setPath(const QList<Module> &path);
    [[nodiscard]] QVariantList pathVariant() const;
    void setPathVariant(const QVariantList &path);
    [[nodiscard]] bool showSettings() const { return m_showSettings; }
    [[nodiscard]] static QString archiveDriveRootText();
    void setShowSettings(bool show);
    [[nodiscard]] bool showOnboarding() const { return m_showOnboarding; }
    void setShowOnboarding(bool show);

    // Makes a destination current and clears the stack of tools above it.
    Q_INVOKABLE void select(const Nav &nav);
    // Shows a tool: its own category first, then the tool on top unless it is there already.
    // The daily wipe lives in the settings sheet instead.
    Q_INVOKABLE void open(Module module);
    // "Wipe for good…" on a finding: the file joins the wipe targets and the wipe tool opens.
    Q_INVOKABLE void wipeForGood(const QString &path);
    // The cleaning list of a tool shown by the shared list screen; null for any other tool.
    Q_INVOKABLE [[nodiscard]] ScanListModel *scanList(Module module) const;
    [[nodiscard]] qint64 reclaimedTotal() const;

    // The dashboard's Smart Scan; finishes when it has.
    QFuture<void> runSmartScan();
    Q_INVOKABLE void startSmartScan();

    // The handler of "korvane:" links. Links come from anywhere (any web page can open one),
    // so they only ever show things: a relaunch is refused while work runs.
    Q_INVOKABLE void handle(const QUrl &url);
    // Whether the record of running work holds anything: a run the user started, or a tool
    // scanning, cleaning, applying or otherwise mid-task.
    Q_INVOKABLE [[nodiscard]] bool isWorkRunning() const;

    [[nodiscard]] UninstallerModel *uninstaller() const { return m_uninstaller; }
    [[nodiscard]] ScanListModel *orphans() const { return m_orphans; }
    [[nodiscard]] LipoModel *lipo() const { return m_lipo; }
    [[nodiscard]] ScanListModel *receipts() const { return m_receipts; }
    [[nodiscard]] ScanListModel *services() const { return m_services; }
    [[nodiscard]] ScanListModel *homebrew() const { return m_homebrew; }
    [[nodiscard]] ScanListModel *devCaches() const { return m_devCaches; }
    [[nodiscard]] ScanListModel *devTools() const { return m_devTools; }
    [[nodiscard]] BackupModel *backup() const { return m_backup; }
    [[nodiscard]] TaskPane *models() const { return m_models; }
    [[nodiscard]] ScanListModel *ai() const { return m_ai; }
    [[nodiscard]] ScanListModel *system() const { return m_system; }
    [[nodiscard]] ScanListModel *largeFiles() const { return m_largeFiles; }
    [[nodiscard]] ScanListModel *tuneUp() const { return m_tuneUp; }
    [[nodiscard]] SystemStatsModel *stats() const { return m_stats; }
    [[nodiscard]] UpdatesModel *updates() const { return m_updates; }
    [[nodiscard]] StorageModel *storage() const { return m_storage; }
    [[nodiscard]] ProtectionModel *protection() const { return m_protection; }
    [[nodiscard]] PostureModel *posture() const { return m_posture; }
    [[nodiscard]] ProcessModel *processes() const { return m_processes; }
    [[nodiscard]] BrewModel *brew() const { return m_brew; }
    [[nodiscard]] LogsModel *logs() const { return m_logs; }
    [[nodiscard]] ScanListModel *duplicates() const { return m_duplicates; }
    [[nodiscard]] AdvisorModel *advisor() const { return m_advisor; }
    [[nodiscard]] PermissionsModel *permissions() const { return m_permissions; }
    [[nodiscard]] TraceSearchModel *traces() const { return m_traces; }
    [[nodiscard]] InspectorModel *inspector() const { return m_inspector; }
    [[nodiscard]] DeviceModel *deviceModel() const { return m_deviceModel; }
    [[nodiscard]] MacRecoveryModel *macRecovery() const { return m_macRecovery; }
    [[nodiscard]] MacFolderSyncModel *macSync() const { return m_macSync; }
    [[nodiscard]] WatchRecoveryModel *watchRecovery() const { return m_watchRecovery; }
    [[nodiscard]] PicturesModel *pictures() const { return m_pictures; }
    [[nodiscard]] PrivacyModel *privacy() const { return m_privacy; }
    [[nodiscard]] KnowsModel *knows() const { return m_knows; }
    [[nodiscard]] MalwareModel *malware() const { return m_malware; }
    [[nodiscard]] MessagesModel *messages() const { return m_messages; }
    [[nodiscard]] ScanListModel *siriAI() const { return m_siriAI; }
    [[nodiscard]] GeoModel *geo() const { return m_geo; }
    [[nodiscard]] DrivesModel *drivesModel() const { return m_drivesModel; }
    [[nodiscard]] SentinelModel *sentinel() const { return m_sentinel; }
    [[nodiscard]] SecureWipeModel *secureWipe() const { return m_secureWipe; }
    [[nodiscard]] DriveEraseModel *drives() const { return m_drives; }
    [[nodiscard]] ScheduleModel *schedule() const { return m_schedule; }
    [[nodiscard]] OverviewModel *overview() const { return m_overview; }

signals:
    void navChanged();
    void pathChanged();
    void showSettingsChanged();
    void showOnboardingChanged();
    void reclaimedTotalChanged();

private:
    ScanListModel *makeList(Module module);
    void setDestination(const Nav &nav, const QList<Module> &path);
    void countReclaimed(ScanListModel *list);

    Nav m_nav = Nav::forCategory(Category::SmartSweep);
    QList<Module> m_path;
    bool m_showSettings = false;
    bool m_showOnboarding = false;

    UninstallerModel *m_uninstaller = nullptr;
    ScanListModel *m_orphans = nullptr;
    LipoModel *m_lipo = nullptr;
    ScanListModel *m_receipts = nullptr;
    ScanListModel *m_services = nullptr;
    ScanListModel *m_homebrew = nullptr;
    ScanListModel *m_devCaches = nullptr;
    ScanListModel *m_devTools = nullptr;
    BackupModel *m_backup = nullptr;
    TaskPane *m_models = nullptr;
    ScanListModel *m_ai = nullptr;
    ScanListModel *m_system = nullptr;
    ScanListModel *m_largeFiles = nullptr;
    ScanListModel *m_tuneUp = nullptr;
    SystemStatsModel *m_stats = nullptr;
    UpdatesModel *m_updates = nullptr;
    StorageModel *m_storage = nullptr;
    ProtectionModel *m_protection = nullptr;
    PostureModel *m_posture = nullptr;
    ProcessModel *m_processes = nullptr;
    BrewModel *m_brew = nullptr;
    LogsModel *m_logs = nullptr;
    ScanListModel *m_duplicates = nullptr;
    AdvisorModel *m_advisor = nullptr;
    PermissionsModel *m_permissions = nullptr;
    TraceSearchModel *m_traces = nullptr;
    InspectorModel *m_inspector = nullptr;
    DeviceModel *m_deviceModel = nullptr;
    MacRecoveryModel *m_macRecovery = nullptr;
    MacFolderSyncModel *m_macSync = nullptr;
    WatchRecoveryModel *m_watchRecovery = nullptr;
    PicturesModel *m_pictures = nullptr;
    PrivacyModel *m_privacy = nullptr;
    KnowsModel *m_knows = nullptr;
    MalwareModel *m_malware = nullptr;
    MessagesModel *m_messages = nullptr;
    ScanListModel *m_siriAI = nullptr;
    GeoModel *m_geo = nullptr;
    DrivesModel *m_drivesModel = nullptr;
    SentinelModel *m_sentinel = nullptr;
    SecureWipeModel *m_secureWipe = nullptr;
    DriveEraseModel *m_drives = nullptr;
    ScheduleModel *m_schedule = nullptr;
    OverviewModel *m_overview = nullptr;

    QHash<Module, ScanListModel *> m_lists;
};
