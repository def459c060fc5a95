#pragma once

#include "BackupCrypto.h"
#include "BackupProgress.h"
#include "BackupQueries.h"
#include "BackupSources.h"
#include "ConsoleTail.h"
#include "DeviceModelAppCacheRow.h"
#include "DeviceModelAppEntry.h"
#include "DeviceModelArtifact.h"
#include "DeviceModelBackupPhoto.h"
#include "DeviceModelBackupRef.h"
#include "DeviceModelDevice.h"
#include "DeviceModelDomainSummary.h"
#include "DeviceModelGhostReport.h"
#include "DeviceModelInstalledApp.h"
#include "DeviceModelMediaFile.h"
#include "DeviceModelPhotoSource.h"
#include "DeviceModelThreatFinding.h"
#include "DeviceTools.h"
#include "RunningWork.h"
#include "ShownList.h"
#include "SleepBlocker.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class ProcessControl;
class QTimer;
class ConsoleFeed;
struct BackupLineRelay;
struct BackupRun;
namespace FolderBelow {
class Folder;
}
struct CrashLogRun;
struct BackupFileCache;
class BackupCopies;
struct DomainLists;
struct DecryptRun;
namespace BackupDecryption {
struct NativeResult;
}

// The device tool's one model: the phone tools, the connected iPhones and iPads, backup runs,
// the backup open for reading and what was read from it, and the archive settings. Created
// once by the app model; GUI thread only. Blocking work runs in pool threads on copies of the
// fields it needs and writes back here.
//
// Its operations are spread over files by area: the connection side in devices/access/
// (DeviceModelTools.cpp, DeviceModelDiscovery.cpp, ...), the contents side in
// devices/contents/. Every setter stores without notifying when the value is unchanged;
// nativeKeybag and ghost have no equality and notify on every write.
class DeviceModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    // Connection and shared status
    Q_PROPERTY(bool toolsInstalled READ toolsInstalled NOTIFY toolsInstalledChanged)
    // Whether toolsInstalled is an answer yet: false until the first look for the tools is back.
    Q_PROPERTY(bool toolsChecked READ toolsChecked NOTIFY toolsInstalledChanged)
    // A look for the tools is under way (on a worker: it reads the disk).
    Q_PROPERTY(bool isCheckingTools READ isCheckingTools NOTIFY isCheckingToolsChanged)
    Q_PROPERTY(bool installing READ installing NOTIFY installingChanged)
    Q_PROPERTY(QVariantList devices READ devicesValue NOTIFY devicesChanged)
    // How far the device list is a reading: an empty list says "none connected" only once Read.
    Q_PROPERTY(ListState deviceListing READ deviceListing NOTIFY deviceListingChanged)
    // Why the devices were not read, while deviceListing is Failed.
    Q_PROPERTY(QString deviceListingProblem READ deviceListingProblem NOTIFY deviceListingChanged)
    // a device, or undefined
    Q_PROPERTY(QVariant selected READ selectedValue WRITE setSelectedValue NOTIFY selectedChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    Q_PROPERTY(bool troubleshoot READ troubleshoot WRITE setTroubleshoot NOTIFY troubleshootChanged)
    // What the failed run's last lines told of, for the help shown while troubleshoot is set.
    Q_PROPERTY(BackupFailure backupFailure READ backupFailure NOTIFY backupFailureChanged)
    // The backup tool's last words of that run (cut for a row), for a failure that tells
    // nothing of the connection; empty when it printed none that explain it.
    Q_PROPERTY(QString shownFailureWords READ shownFailureWords NOTIFY backupFailureChanged)
    // The device's crash logs are being copied (it can be stopped).
    Q_PROPERTY(bool isCopyingCrashLogs READ isCopyingCrashLogs NOTIFY isCopyingCrashLogsChanged)

    // Open backup (optional texts read as undefined when none)
    Q_PROPERTY(QVariant backupPath READ backupPathValue NOTIFY backupPathChanged)
    Q_PROPERTY(QVariantList domains READ domainsValue NOTIFY domainsChanged)
    // The domains were counted from the first files of a longer file list only.
    Q_PROPERTY(bool domainsCut READ domainsCut NOTIFY domainsCutChanged)
    Q_PROPERTY(QString report READ report NOTIFY reportChanged)
    Q_PROPERTY(bool currentEncrypted READ currentEncrypted NOTIFY currentEncryptedChanged)
    Q_PROPERTY(QVariant decryptedPath READ decryptedPathValue NOTIFY decryptedPathChanged)
    Q_PROPERTY(bool isDecrypting READ isDecrypting NOTIFY isDecryptingChanged)
    Q_PROPERTY(QVariant decryptError READ decryptErrorValue NOTIFY decryptErrorChanged)
    Q_PROPERTY(bool hasNativeKeybag READ hasNativeKeybag NOTIFY nativeKeybagChanged)
    Q_PROPERTY(QVariant nativeManifestDB READ nativeManifestDBValue NOTIFY nativeManifestDBChanged)
    Q_PROPERTY(QVariant nativeFolder READ nativeFolderValue NOTIFY nativeFolderChanged)
    Q_PROPERTY(QVariantMap nativeDBs READ nativeDBsValue NOTIFY nativeDBsChanged)
    // A sentence for each database the backup holds that the native road did not decrypt.
    Q_PROPERTY(QStringList notDecrypted READ notDecryptedValue NOTIFY notDecryptedChanged)

    // Backup run
    // a fraction from 0 to 1, or undefined before a percentage was read
    Q_PROPERTY(QVariant backupPercent READ backupPercentValue NOTIFY backupPercentChanged)
    // Derived from backupPercent: the whole percent as the tool printed it, -1 when none.
    Q_PROPERTY(int backupPercentShown READ backupPercentShown NOTIFY backupPercentChanged)
    Q_PROPERTY(QString backupDetail READ backupDetail NOTIFY backupDetailChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedTextChanged)
    Q_PROPERTY(QString etaText READ etaText NOTIFY etaTextChanged)
    Q_PROPERTY(bool stalled READ stalled NOTIFY stalledChanged)
    Q_PROPERTY(bool isBackingUp READ isBackingUp NOTIFY isBackingUpChanged)
    Q_PROPERTY(QVariant lastDest READ lastDestValue NOTIFY lastDestChanged)
    // Whether the last run left a backup that can be continued, as last looked at.
    Q_PROPERTY(bool canResume READ canResume NOTIFY canResumeChanged)
    Q_PROPERTY(QVariant lastDevice READ lastDeviceValue NOTIFY lastDeviceChanged)

    // Lists read from the open backup
    Q_PROPERTY(QVariantList existingBackups READ existingBackupsValue NOTIFY existingBackupsChanged)
    // The same for the list of backups on this computer.
    Q_PROPERTY(ListState backupListing READ backupListing NOTIFY backupListingChanged)
    Q_PROPERTY(QVariantList backupPhotos READ backupPhotosValue NOTIFY backupPhotosChanged)
    Q_PROPERTY(bool isLoadingPhotos READ isLoadingPhotos NOTIFY isLoadingPhotosChanged)
    Q_PROPERTY(bool photosRequested READ photosRequested NOTIFY photosRequestedChanged)
    Q_PROPERTY(QString photosTitle READ photosTitle NOTIFY photosTitleChanged)
    Q_PROPERTY(QVariantList threatFindings READ threatFindingsValue NOTIFY threatFindingsChanged)
    Q_PROPERTY(bool isScanningThreats READ isScanningThreats NOTIFY isScanningThreatsChanged)
    Q_PROPERTY(bool threatScanned READ threatScanned NOTIFY threatScannedChanged)
    // the threat checks that could not run, each with why
    Q_PROPERTY(QStringList threatsNotChecked READ threatsNotChecked NOTIFY threatsNotCheckedChanged)
    // artifact id -> state raw value
    Q_PROPERTY(QVariantMap artifactStates READ artifactStatesValue NOTIFY artifactStatesChanged)
    // the fourteen known personal-data files, most important first
    Q_PROPERTY(QVariantList artifactCatalogue READ artifactCatalogueValue CONSTANT)
    // Derived from domains: a domain names WhatsApp.
    Q_PROPERTY(bool hasWhatsApp READ hasWhatsApp NOTIFY domainsChanged)
    Q_PROPERTY(QVariantList installedApps READ installedAppsValue NOTIFY installedAppsChanged)
    Q_PROPERTY(bool isListingApps READ isListingApps NOTIFY isListingAppsChanged)
    // The UDID of the device installedApps was read from; empty before any listing.
    Q_PROPERTY(QString installedAppsUdid READ installedAppsUdid NOTIFY installedAppsUdidChanged)
    Q_PROPERTY(QVariantMap appBytes READ appBytesValue NOTIFY appBytesChanged)
    // Derived from domains: one row per app domain, known apps first.
    Q_PROPERTY(QVariantList appEntries READ appEntriesValue NOTIFY domainsChanged)
    // Derived from domains and appBytes: one row per app, most space first.
    Q_PROPERTY(QVariantList appCacheRows READ appCacheRowsValue NOTIFY appCacheRowsChanged)
    Q_PROPERTY(bool isSizingApps READ isSizingApps NOTIFY isSizingAppsChanged)
    Q_PROPERTY(bool appSizesReady READ appSizesReady NOTIFY appSizesReadyChanged)
    Q_PROPERTY(DeviceModelGhostReport ghost READ ghost NOTIFY ghostChanged)
    Q_PROPERTY(bool isGhostScanning READ isGhostScanning NOTIFY isGhostScanningChanged)
    Q_PROPERTY(QVariantList otherMedia READ otherMediaValue NOTIFY otherMediaChanged)
    Q_PROPERTY(bool isLoadingMedia READ isLoadingMedia NOTIFY isLoadingMediaChanged)
    Q_PROPERTY(bool mediaRequested READ mediaRequested NOTIFY mediaRequestedChanged)
    Q_PROPERTY(QString mediaTitle READ mediaTitle NOTIFY mediaTitleChanged)

    // Archive
    // category raw values, in declaration order
    Q_PROPERTY(
        QStringList archiveSelection READ archiveSelectionValue NOTIFY archiveSelectionChanged)
    Q_PROPERTY(QVariant archiveDest READ archiveDestValue NOTIFY archiveDestChanged)
    Q_PROPERTY(
        bool autoArchiveOnConnect READ autoArchiveOnConnect NOTIFY autoArchiveOnConnectChanged)
    Q_PROPERTY(bool isArchiving READ isArchiving NOTIFY isArchivingChanged)
    Q_PROPERTY(QString archiveProgress READ archiveProgress NOTIFY archiveProgressChanged)
    Q_PROPERTY(QString archiveStatus READ archiveStatus NOTIFY archiveStatusChanged)
    Q_PROPERTY(bool autoArchiveInFlight READ autoArchiveInFlight NOTIFY autoArchiveInFlightChanged)

public:
    using Device = DeviceModelDevice;
    using DomainSummary = DeviceModelDomainSummary;
    using BackupRef = DeviceModelBackupRef;
    using BackupPhoto = DeviceModelBackupPhoto;
    using MediaFile = DeviceModelMediaFile;
    using GhostReport = DeviceModelGhostReport;
    using InstalledApp = DeviceModelInstalledApp;
    using ThreatFinding = DeviceModelThreatFinding;
    using Artifact = DeviceModelArtifact;
    using AppEntry = DeviceModelAppEntry;
    using AppCacheRow = DeviceModelAppCacheRow;
    using PhotoSource = DeviceModelPhotoSource;

    // Raw values are the case names ("unknown", "absent", "empty", "hasData", "failed").
    // Failed: the file is in the backup but could not be read or decrypted, so nothing is
    // known of what it holds.
    enum class ArtifactState { Unknown, Absent, Empty, HasData, Failed };
    Q_ENUM(ArtifactState)
    // What the archive exports; raw values are the case names, declaration order is the
    // order of all cases.
    enum class ArchiveCategory {
        Photos,
        Screenshots,
        Messages,
        Whatsapp,
        Contacts,
        Calendar,
        Calls,
        Notes,
        Safari
    };
    Q_ENUM(ArchiveCategory)
    // Where a list read from the system stands: not read yet, being read, read (what it holds
    // is what was found), or asked but not answered (a tool that hung).
    // Failed: the tool that reads it could not be run (deviceListingProblem says why).
    enum class ListState { NotRead, Reading, Read, Unanswered, Failed };
    Q_ENUM(ListState)
    // What a failed backup's last lines told of: the phone's error -256, another sign of a
    // dropped connection, or nothing about the connection.
    enum class BackupFailure { Other, ConnectionDropped, Error256 };
    Q_ENUM(BackupFailure)

    static constexpr auto kConnectPrompt =
        u"Connect an iPhone or iPad with a cable, unlock it, and tap Trust.";

    explicit DeviceModel(QObject *parent = nullptr);
    ~DeviceModel() override;

    // --- Enumerations' raw values (exact, case-sensitive; none for any other text)
    [[nodiscard]] static QString toRaw(ArtifactState state);
    [[nodiscard]] static std::optional<ArtifactState> artifactStateFromRaw(const QString &raw);
    [[nodiscard]] static QString toRaw(ArchiveCategory category);
    [[nodiscard]] static std::optional<ArchiveCategory> archiveCategoryFromRaw(const QString &raw);
    [[nodiscard]] static QList<ArchiveCategory> allArchiveCategories();
    // The stored "vxArchiveCats" value read into a selection: empty unless it is a list of
    // texts (a bare text being a list of one); texts naming no category are dropped.
    [[nodiscard]] static QSet<ArchiveCategory> archiveSelectionFromSetting(const QVariant &stored);

    // --- Connection and shared status
    [[nodiscard]] bool toolsInstalled() const { return m_toolsInstalled; }
    // Also makes it an answer (toolsChecked).
    void setToolsInstalled(bool value);
    [[nodiscard]] bool toolsChecked() const { return m_toolsChecked; }
    [[nodiscard]] bool isCheckingTools() const { return m_toolChecks > 0; }
    [[nodiscard]] bool installing() const { return m_installing; }
    void setInstalling(bool value);
    [[nodiscard]] const QList<Device> &devices() const { return m_devices.items(); }
    void setDevices(const QList<Device> &value);
    [[nodiscard]] QVariantList devicesValue() const;
    [[nodiscard]] ListState deviceListing() const { return m_deviceListing; }
    void setDeviceListing(ListState value, const QString &problem = {});
    [[nodiscard]] QString deviceListingProblem() const { return m_deviceListingProblem; }
    [[nodiscard]] const std::optional<Device> &selected() const { return m_selected; }
    void setSelected(const std::optional<Device> &value);
    [[nodiscard]] QVariant selectedValue() const;
    void setSelectedValue(const QVariant &value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);
    [[nodiscard]] bool isWorking() const { return m_isWorking; }
    void setWorking(bool value);
    [[nodiscard]] QString progress() const { return m_progress; }
    void setProgress(const QString &value);
    [[nodiscard]] QStringList log() const { return m_log.shownLines(); }
    void setLog(const QStringList &value);
    void appendLog(const QStringList &lines);
    [[nodiscard]] bool troubleshoot() const { return m_troubleshoot; }
    [[nodiscard]] BackupFailure backupFailure() const { return m_backupFailure; }
    [[nodiscard]] QString shownFailureWords() const { return m_failureWords; }
    void setBackupFailure(BackupFailure value, const QString &words = {});
    void setTroubleshoot(bool value);
    [[nodiscard]] const QSet<QString> &lastSeenUDIDs() const { return m_lastSeenUDIDs; }
    void setLastSeenUDIDs(const QSet<QString> &value);
    [[nodiscard]] bool autoArchiveInFlight() const { return m_autoArchiveInFlight; }
    void setAutoArchiveInFlight(bool value);

    // --- Open backup
    [[nodiscard]] const std::optional<QString> &backupPath() const { return m_backupPath; }
    void setBackupPath(const std::optional<QString> &value);
    [[nodiscard]] QVariant backupPathValue() const;
    [[nodiscard]] const QList<DomainSummary> &domains() const { return m_domains; }
    void setDomains(const QList<DomainSummary> &value);
    [[nodiscard]] QVariantList domainsValue() const;
    [[nodiscard]] bool domainsCut() const { return m_domainsCut; }
    void setDomainsCut(bool value);
    // Built when read: the report runs to a line per domain, and is read only to be saved.
    [[nodiscard]] QString report() const;
    void setReport(const QString &value);
    [[nodiscard]] bool currentEncrypted() const { return m_currentEncrypted; }
    void setCurrentEncrypted(bool value);
    [[nodiscard]] const std::optional<QString> &decryptedPath() const { return m_decryptedPath; }
    void setDecryptedPath(const std::optional<QString> &value);
    [[nodiscard]] QVariant decryptedPathValue() const;
    [[nodiscard]] bool isDecrypting() const { return m_isDecrypting; }
    void setDecrypting(bool value);
    [[nodiscard]] const std::optional<QString> &decryptError() const { return m_decryptError; }
    void setDecryptError(const std::optional<QString> &value);
    [[nodiscard]] QVariant decryptErrorValue() const;
    [[nodiscard]] const std::optional<BackupCrypto::Keybag> &nativeKeybag() const
    {
        return m_nativeKeybag;
    }
    void setNativeKeybag(const std::optional<BackupCrypto::Keybag> &value);
    [[nodiscard]] bool hasNativeKeybag() const { return m_nativeKeybag.has_value(); }
    [[nodiscard]] const std::optional<QString> &nativeManifestDB() const
    {
        return m_nativeManifestDB;
    }
    void setNativeManifestDB(const std::optional<QString> &value);
    [[nodiscard]] QVariant nativeManifestDBValue() const;
    [[nodiscard]] const std::optional<QString> &nativeFolder() const { return m_nativeFolder; }
    void setNativeFolder(const std::optional<QString> &value);
    [[nodiscard]] QVariant nativeFolderValue() const;
    [[nodiscard]] const QMap<QString, QString> &nativeDBs() const { return m_nativeDBs; }
    void setNativeDBs(const QMap<QString, QString> &value);
    void insertNativeDB(const QString &key, const QString &path);
    [[nodiscard]] QVariantMap nativeDBsValue() const;
    // Database key -> why it was not decrypted ("Messages (sms.db) was not decrypted: …").
    [[nodiscard]] const QMap<QString, QString> &notDecrypted() const { return m_notDecrypted; }
    void setNotDecrypted(const QMap<QString, QString> &value);
    [[nodiscard]] QString noDatabaseText(const QString &key, const QString &absent) const;
    [[nodiscard]] QStringList notDecryptedValue() const { return m_notDecrypted.values(); }

    // --- Backup run
    [[nodiscard]] const std::optional<double> &backupPercent() const { return m_backupPercent; }
    void setBackupPercent(const std::optional<double> &value);
    [[nodiscard]] QVariant backupPercentValue() const;
    [[nodiscard]] int backupPercentShown() const;
    [[nodiscard]] QString backupDetail() const { return m_backupDetail; }
    void setBackupDetail(const QString &value);
    [[nodiscard]] QString elapsedText() const { return m_elapsedText; }
    void setElapsedText(const QString &value);
    [[nodiscard]] QString etaText() const { return m_etaText; }
    void setEtaText(const QString &value);
    [[nodiscard]] bool stalled() const { return m_stalled; }
    void setStalled(bool value);
    [[nodiscard]] bool isBackingUp() const { return m_isBackingUp; }
    void setBackingUp(bool value);
    // The child the backup run (or the device-assisted decryption) last launched; compared by
    // identity.
    [[nodiscard]] const std::shared_ptr<ProcessControl> &backupProcess() const
    {
        return m_backupProcess;
    }
    void setBackupProcess(const std::shared_ptr<ProcessControl> &value);
    [[nodiscard]] const std::optional<QDateTime> &backupStart() const { return m_backupStart; }
    void setBackupStart(const std::optional<QDateTime> &value);
    [[nodiscard]] const std::optional<QDateTime> &lastOutputAt() const { return m_lastOutputAt; }
    void setLastOutputAt(const std::optional<QDateTime> &value);
    [[nodiscard]] qint64 lineCounter() const { return m_lineCounter; }
    void setLineCounter(qint64 value);
    [[nodiscard]] const std::optional<QString> &lastDest() const { return m_lastDest; }
    void setLastDest(const std::optional<QString> &value);
    [[nodiscard]] QVariant lastDestValue() const;
    [[nodiscard]] const std::optional<Device> &lastDevice() const { return m_lastDevice; }
    void setLastDevice(const std::optional<Device> &value);
    [[nodiscard]] QVariant lastDeviceValue() const;

    // --- Lists read from the open backup
    [[nodiscard]] const QList<BackupRef> &existingBackups() const
    {
        return m_existingBackups.items();
    }
    void setExistingBackups(const QList<BackupRef> &value);
    [[nodiscard]] QVariantList existingBackupsValue() const;
    [[nodiscard]] ListState backupListing() const { return m_backupListing; }
    void setBackupListing(ListState value);
    [[nodiscard]] const QList<BackupPhoto> &backupPhotos() const { return m_backupPhotos.items(); }
    void setBackupPhotos(const QList<BackupPhoto> &value);
    [[nodiscard]] QVariantList backupPhotosValue() const;
    [[nodiscard]] bool isLoadingPhotos() const { return m_isLoadingPhotos; }
    void setLoadingPhotos(bool value);
    [[nodiscard]] bool photosRequested() const { return m_photosRequested; }
    void setPhotosRequested(bool value);
    [[nodiscard]] QString photosTitle() const { return m_photosTitle; }
    void setPhotosTitle(const QString &value);
    [[nodiscard]] const QList<ThreatFinding> &threatFindings() const
    {
        return m_threatFindings.items();
    }
    void setThreatFindings(const QList<ThreatFinding> &value);
    [[nodiscard]] QVariantList threatFindingsValue() const;
    [[nodiscard]] bool isScanningThreats() const { return m_isScanningThreats; }
    void setScanningThreats(bool value);
    [[nodiscard]] bool threatScanned() const { return m_threatScanned; }
    void setThreatScanned(bool value);
    [[nodiscard]] QStringList threatsNotChecked() const { return m_threatsNotChecked; }
    void setThreatsNotChecked(const QStringList &value);
    [[nodiscard]] const QMap<QString, ArtifactState> &artifactStates() const
    {
        return m_artifactStates;
    }
    void setArtifactStates(const QMap<QString, ArtifactState> &value);
    void insertArtifactState(const QString &id, ArtifactState state);
    [[nodiscard]] QVariantMap artifactStatesValue() const;
    [[nodiscard]] const QList<InstalledApp> &installedApps() const
    {
        return m_installedApps.items();
    }
    void setInstalledApps(const QList<InstalledApp> &value);
    [[nodiscard]] QVariantList installedAppsValue() const;
    [[nodiscard]] bool isListingApps() const { return m_isListingApps; }
    void setListingApps(bool value);
    [[nodiscard]] QString installedAppsUdid() const { return m_installedAppsUdid; }
    void setInstalledAppsUdid(const QString &value);
    [[nodiscard]] const QMap<QString, qint64> &appBytes() const { return m_appBytes; }
    void setAppBytes(const QMap<QString, qint64> &value);
    [[nodiscard]] QVariantMap appBytesValue() const;
    [[nodiscard]] bool isSizingApps() const { return m_isSizingApps; }
    void setSizingApps(bool value);
    [[nodiscard]] bool appSizesReady() const { return m_appSizesReady; }
    void setAppSizesReady(bool value);
    [[nodiscard]] const GhostReport &ghost() const { return m_ghost; }
    void setGhost(const GhostReport &value);
    [[nodiscard]] bool isGhostScanning() const { return m_isGhostScanning; }
    void setGhostScanning(bool value);
    [[nodiscard]] const QList<MediaFile> &otherMedia() const { return m_otherMedia.items(); }
    void setOtherMedia(const QList<MediaFile> &value);
    [[nodiscard]] QVariantList otherMediaValue() const;
    [[nodiscard]] bool isLoadingMedia() const { return m_isLoadingMedia; }
    void setLoadingMedia(bool value);
    [[nodiscard]] bool mediaRequested() const { return m_mediaRequested; }
    void setMediaRequested(bool value);
    [[nodiscard]] QString mediaTitle() const { return m_mediaTitle; }
    void setMediaTitle(const QString &value);

    // --- Archive. The three settings' setters save them.
    [[nodiscard]] const QSet<ArchiveCategory> &archiveSelection() const
    {
        return m_archiveSelection;
    }
    void setArchiveSelection(const QSet<ArchiveCategory> &value);
    [[nodiscard]] QStringList archiveSelectionValue() const;
    [[nodiscard]] const std::optional<QString> &archiveDest() const { return m_archiveDest; }
    void setArchiveDest(const std::optional<QString> &value);
    [[nodiscard]] QVariant archiveDestValue() const;
    [[nodiscard]] bool autoArchiveOnConnect() const { return m_autoArchiveOnConnect; }
    void setAutoArchiveOnConnect(bool value);
    [[nodiscard]] bool isArchiving() const { return m_isArchiving; }
    void setArchiving(bool value);
    [[nodiscard]] QString archiveProgress() const { return m_archiveProgress; }
    void setArchiveProgress(const QString &value);
    [[nodiscard]] QString archiveStatus() const { return m_archiveStatus; }
    void setArchiveStatus(const QString &value);

    // --- Device tools (DeviceModelTools.cpp)
    // Looks for the tools on a worker, then sets toolsInstalled; says so in status when they
    // are missing.
    QFuture<void> checkTools();
    // A tool by name, looked for in toolFolders where it runs.
    [[nodiscard]] DeviceTools::Tool tool(const QString &name) const
    {
        return {name, m_toolFolders};
    }
    QFuture<void> installTools();
    QFuture<void> updateTools();
    Q_INVOKABLE void startInstallTools() { (void)installTools(); }
    Q_INVOKABLE void startUpdateTools() { (void)updateTools(); }
    // Appends the last count non-empty lines of a tool's output to log.
    void appendLogTail(const QString &output, int count);
    // The folders the tools are looked for in (the designed ones by default).
    [[nodiscard]] const QStringList &toolFolders() const { return m_toolFolders; }
    void setToolFolders(const QStringList &folders) { m_toolFolders = folders; }

    // --- Discovery and pairing (DeviceModelDiscovery.cpp)
    QFuture<void> refreshDevices();
    QFuture<void> pair(const Device &device);
    Q_INVOKABLE void startRefreshDevices() { (void)refreshDevices(); }
    Q_INVOKABLE void startPair(const DeviceModelDevice &device) { (void)pair(device); }
    // One device's record, read with one tool run per value, each killed after timeLimitMs;
    // once one has hung, the rest are not asked and unanswered (when given) says why. Blocks;
    // touches no field.
    [[nodiscard]] static Device deviceInfo(const QString &udid, const QStringList &toolFolders,
                                           int timeLimitMs = DeviceTools::kQueryLimitMs,
                                           QString *unanswered = nullptr);
    // The time limit of one query of the device tools (a listing, one value, a pairing test).
    void setQueryTimeLimit(int ms) { m_queryLimitMs = ms; }
    Q_INVOKABLE [[nodiscard]] QString marketingName(const QString &productType) const;
    Q_INVOKABLE [[nodiscard]] QString domainDisplayName(const QString &domain) const;
    // Starts the automatic backup and archive when a paired device has newly connected and
    // the archive drive is there: as a refresh found it (drivePresent), else looked for on a
    // worker.
    void checkAutoArchive(std::optional<bool> drivePresent = std::nullopt);
    // Whether the archive drive is mounted.
    [[nodiscard]] static bool archiveDrivePresent();

    // --- Backup run (DeviceModelBackup.cpp, DeviceModelBackupEnd.cpp)
    // A full backup into a new dated folder on the archive drive; ends when the run has
    // (after any automatic retries), at once when the drive is absent or a run is going on.
    QFuture<void> startBackup(const Device &device);
    // Makes and holds dest, a folder of the archive drive, then runs the backup into it; a
    // folder that can't be used is named in the status and nothing runs.
    QFuture<void> backUpInto(const QString &dest, const Device &device, bool resume);
    QFuture<void> runBackup(const QString &dest, const std::shared_ptr<FolderBelow::Folder> &held,
                            const Device &device, bool resume);
    // Starts a child with extra environment variables, hands its merged output lines to
    // onLine (from a pool thread) and ends with its status, -1 when it cannot start. The
    // child leads its own process group and is kept in backupProcess for stopping.
    QFuture<int> stream(const QString &program, const QStringList &arguments,
                        const QMap<QString, QString> &env,
                        std::function<void(const QString &)> onLine);
    // The same for a tool, looked for on the children's pool first.
    QFuture<int> stream(const DeviceTools::Tool &tool, const QStringList &arguments,
                        const QMap<QString, QString> &env,
                        std::function<void(const QString &)> onLine);
    QFuture<int> stream(const std::function<QString()> &program, const QStringList &arguments,
                        const QMap<QString, QString> &env,
                        std::function<void(const QString &)> onLine);
    void handleBackupLine(const QString &line);
    // Many lines at once, with each field written once; dropped: lines before them that were
    // let go on their way.
    void handleBackupLines(const QStringList &lines, qint64 dropped = 0);
    // The estimate from the last known rate, as it stands now (also on every tick).
    void updateETA();
    // One pass of the run's ticker: the elapsed time and the stall flag.
    void tickBackup();
    QFuture<void> resumeBackup();
    [[nodiscard]] bool canResume() const { return m_canResume; }
    // Looks at the last run's folder on a worker for what a resume goes on from, then sets
    // canResume (unless the last run changed meanwhile) and answers it.
    QFuture<bool> lookForResume();
    Q_INVOKABLE void stopBackup();
    QFuture<void> resetUSB();
    Q_INVOKABLE void startBackupOf(const DeviceModelDevice &device) { (void)startBackup(device); }
    Q_INVOKABLE void startResumeBackup() { (void)resumeBackup(); }
    Q_INVOKABLE void startResetUSB() { (void)resetUSB(); }

    struct BackupTimings
    {
        int tickMs = 1000;
        double stallSeconds = 40;    // silence longer than this is a stall
        int retryPauseMs = 3000;     // before a relaunch
        int reconnectPauseMs = 2000; // after a pairing check on resume, in the USB reset
        int stopGraceMs = 10000;     // a stopped tool that hasn't ended by then is killed
    };
    void setBackupTimings(const BackupTimings &timings);
    // The sleep blocker the backup tool runs under (the system's by default); program, when
    // given, stands in for the system's blocker of that kind.
    void setSleepBlocker(SleepBlocker::Kind kind, const QString &program = {})
    {
        m_sleepBlocker = kind;
        m_sleepBlockerProgram = program;
    }

    // --- Crash logs (DeviceModelCrashLogs.cpp)
    // The tool is stopped when it prints nothing and copies no file for the silence limit, as
    // well as past its total time, or when stopCrashLogs() asks.
    QFuture<void> copyCrashLogs(const Device &device);
    Q_INVOKABLE void startCopyCrashLogs(const DeviceModelDevice &device)
    {
        (void)copyCrashLogs(device);
    }
    [[nodiscard]] bool isCopyingCrashLogs() const { return m_crashLogRun != nullptr; }
    // Stops the copy that runs (the tool and what it started); the logs copied so far stay.
    Q_INVOKABLE void stopCrashLogs();
    void setCrashLogSilenceLimit(int ms) { m_crashLogSilenceMs = ms; }
    // --- Backups on this computer and the open backup (devices/contents/)
    // One backup folder's record from its property lists; any thread.
    [[nodiscard]] static BackupRef readBackupInfo(const QString &folder);
    QFuture<void> refreshBackups();
    QFuture<void> trashBackup(const BackupRef &backup);
    QFuture<void> trashAllBackups();
    QFuture<void> openBackup(const BackupRef &backup);
    QFuture<void> openBackupFolder(const QString &path);
    QFuture<void> refreshArtifactStates();
    // Removes what the app put in its private temporary folder and forgets the open backup.
    Q_INVOKABLE void closeBackup();
    // Which open backup the model holds: it changes each time one is forgotten (another
    // opens, or it closes), so an answer can tell it was asked for another backup.
    [[nodiscard]] quint64 backupGeneration() const { return m_backupGeneration; }
    Q_INVOKABLE void startRefreshBackups() { (void)refreshBackups(); }
    Q_INVOKABLE void startTrashBackup(const DeviceModelBackupRef &backup)
    {
        (void)trashBackup(backup);
    }
    Q_INVOKABLE void startTrashAllBackups() { (void)trashAllBackups(); }
    Q_INVOKABLE void startOpenBackup(const DeviceModelBackupRef &backup)
    {
        (void)openBackup(backup);
    }
    Q_INVOKABLE void startOpenBackupFolder(const QString &path) { (void)openBackupFolder(path); }

    // --- Decryption of the open backup (devices/contents/DeviceModelDecrypt.cpp): natively
    // with the password, else with the connected device. Does nothing without an open backup,
    // with an empty password or while a decryption runs.
    QFuture<void> decrypt(const QString &password);
    Q_INVOKABLE void startDecrypt(const QString &password) { (void)decrypt(password); }
    // Stops a running decryption; nothing it decrypted is kept.
    Q_INVOKABLE void cancelDecrypt();
    QFuture<void> summarizeNativeDomains();

    // --- Known personal-data files (devices/contents/DeviceModelArtifacts.cpp)
    [[nodiscard]] static const QList<Artifact> &artifactCatalogue();
    [[nodiscard]] static QVariantList artifactCatalogueValue();
    // A readable copy of the artifact's file in the private temporary folder; none when the
    // open backup doesn't hold it or it can't be read.
    QFuture<std::optional<QString>> artifactFile(const Artifact &artifact);
    // artifactFile for the screen: answers with artifactFileReady.
    Q_INVOKABLE void requestArtifactFile(const DeviceModelArtifact &artifact);
    Q_INVOKABLE [[nodiscard]] bool hasDomain(const DeviceModelArtifact &artifact) const;
    // Blocks; any thread.
    [[nodiscard]] static QMap<QString, ArtifactState>
    computeArtifactStates(const BackupSources &sources);

    // --- Data queries over the open backup's databases (devices/contents/DeviceModelQueries.cpp).
    // Each finds its database, runs its statement off the GUI thread and answers the table,
    // or no columns, no rows and a sentence when the backup lacks the database. Databases
    // are read so that nothing is ever written into or beside the backup.
    QFuture<SQLResult> messages(qint64 limit);
    QFuture<SQLResult> callLog(qint64 limit);
    QFuture<SQLResult> safariHistory(qint64 limit);
    QFuture<SQLResult> safariBookmarks(qint64 limit);
    QFuture<SQLResult> whatsappMessages(qint64 limit);
    QFuture<SQLResult> contacts(qint64 limit);
    QFuture<SQLResult> calendarEvents(qint64 limit);
    QFuture<SQLResult> notes(qint64 limit);
    QFuture<SQLResult> reminders(qint64 limit);
    QFuture<SQLResult> journalEntries(qint64 limit);
    QFuture<SQLResult> voiceMemos(qint64 limit);
    QFuture<SQLResult> mail(qint64 limit);
    QFuture<SQLResult> photoLocations(qint64 limit);
    QFuture<std::optional<QString>> whatsappDB();
    QFuture<std::optional<QString>> photosDB();
    // A file of one domain whose relative path contains the fragment (letter case ignored).
    QFuture<std::optional<QString>> findDatabase(const QString &domain,
                                                 const QString &pathContains);
    [[nodiscard]] bool hasWhatsApp() const;
    // The query of a data view ("messages", "links", "calls", ...) with that view's limit.
    QFuture<SQLResult> queryForView(const QString &view);
    // queryForView for the screen: answered with queryAnswered, and only for the latest
    // request, so a slower earlier query never replaces a newer one's table.
    Q_INVOKABLE void startQuery(const QString &view);

    // --- What a backup holds: its domains and the report of a device backup
    // readVia, when given, is where the backup folder is read from (a folder held open for
    // it, as /proc/<pid>/fd/N/...); backupPath still names it.
    QFuture<void> summarizeDomains(const QString &readVia = {});
    void makeArchiveReport(const Device &device);

    // --- Files of the open backup (devices/contents/DeviceModelFileAccess.cpp). Readers take
    // the first form the backup is open in: natively decrypted, unpacked, plain.
    // A decrypted copy of one file of a natively decrypted backup (with its "-wal" and "-shm"
    // from the same folder), made once per open backup; none otherwise.
    QFuture<std::optional<QString>> nativeFile(const QString &domain, const QString &relativePath);
    // The stored file of exactly this domain and relative path in a plain backup.
    [[nodiscard]] std::optional<QString> manifestFile(const QString &domain,
                                                      const QString &relativePath);
    // The first file named name in the unpacked folder whose path contains the hint.
    [[nodiscard]] std::optional<QString> findExtracted(const QString &name,
                                                       const QString &pathContains = {});
    // The five main databases, from the first form that has them.
    [[nodiscard]] std::optional<QString> smsDB();
    [[nodiscard]] std::optional<QString> safariHistoryDB();
    [[nodiscard]] std::optional<QString> callHistoryDB();
    [[nodiscard]] std::optional<QString> contactsDB();
    [[nodiscard]] std::optional<QString> calendarDB();
    // The open backup's forms and file lists, for work off the GUI thread. The file lists are
    // read once per open backup; backupSources() reads a missing one at once (blocking),
    // backupSourcesReady() off the GUI thread.
    [[nodiscard]] BackupSources backupSources();
    [[nodiscard]] QFuture<BackupSources> backupSourcesReady();
    // The open backup's forms without its file lists: what reading one listed file needs.
    [[nodiscard]] BackupSources backupForms() const;

    // --- One app's data copied out of the open backup (devices/contents/DeviceModelExtract.cpp)
    // Every file of the domain written below destination, from the first form the backup is
    // open in; never outside destination, never over a file already there. Reports through
    // isWorking, progress and status; nothing happens without an open backup.
    QFuture<void> extractAppData(const QString &domain, const QString &destination);
    // The extraction, once the destination was found usable; stop and end: the run's.
    QFuture<void> extractInto(const QString &domain, const QString &destination,
                              const std::shared_ptr<BackupCrypto::CancelFlag> &stop,
                              const std::function<void()> &end);
    Q_INVOKABLE void startExtractAppData(const QString &domain, const QString &destination)
    {
        (void)extractAppData(domain, destination);
    }
    // The folder for one app's data: folder, "/", the app's name with blanks made hyphens, made
    // one safe folder name (no "/", not "..").
    Q_INVOKABLE [[nodiscard]] static QString appDataDestination(const QString &folder,
                                                                const QString &appName);

    // --- The archive (devices/contents/DeviceModelArchive.cpp)
    // The selected categories out of the open backup into a new folder under archiveDest,
    // named after deviceName (none: the selected device, else "iPhone").
    QFuture<void> runArchive(const std::optional<QString> &deviceName = std::nullopt);
    // Backs the device up, then archives from that backup only when it succeeded.
    QFuture<void> autoArchiveAfterBackup(const Device &device);
    // Tests stand in for the automatic run; an empty function restores the real one.
    void setAutoArchiveRunner(std::function<QFuture<void>(const Device &)> runner);

    // --- Apps on a connected device (DeviceModelInstalledApps.cpp)
    // Replaces installedApps with the device's user apps, remembering the device.
    QFuture<void> listInstalledApps(const Device &device);
    // Removes the app with all its data from the device; on success it leaves installedApps
    // when that list was read from the same device.
    QFuture<void> uninstall(const InstalledApp &app, const Device &device);
    Q_INVOKABLE void startListInstalledApps(const DeviceModelDevice &device)
    {
        (void)listInstalledApps(device);
    }
    Q_INVOKABLE void startUninstall(const DeviceModelInstalledApp &app,
                                    const DeviceModelDevice &device)
    {
        (void)uninstall(app, device);
    }

    // --- Signs of monitoring in the open backup (devices/contents/DeviceModelThreats.cpp)
    QFuture<void> scanThreats();
    Q_INVOKABLE void startScanThreats() { (void)scanThreats(); }

    // --- Deleted-record traces (devices/contents/DeviceModelGhosts.cpp, ReadableTraces.cpp)
    // Carves the voicemail, Photos and Messages databases; does nothing while a scan runs.
    QFuture<void> scanGhosts();
    Q_INVOKABLE void startScanGhosts() { (void)scanGhosts(); }
    // The open backup's voicemail database, in the form of the five main ones.
    [[nodiscard]] std::optional<QString> voicemailDB();
    // The report of the three databases (each optional: none when the backup lacks it).
    // Blocks; any thread.
    [[nodiscard]] static GhostReport
    buildGhostReport(const std::optional<BackupQueries::Database> &voicemail,
                     const std::optional<BackupQueries::Database> &photos,
                     const std::optional<BackupQueries::Database> &messages);
    // The fragments that read like content rather than database noise, trimmed, in input
    // order, each text once whatever its letter case.
    [[nodiscard]] static QStringList readableTraces(const QStringList &fragments);
    // The same over deleted records: one trace per record (two deletions of one text are two
    // traces), its first field that reads like content; a field longer than a fragment may be
    // is judged by its start and kept whole.
    [[nodiscard]] static QStringList recordTraces(const QList<QStringList> &pieces);
    // The trace of one deleted record, when it has one.
    [[nodiscard]] static std::optional<QString> recordTrace(const QStringList &piece);
    // The status line of a finished scan: traces found, nothing found, or nothing found in
    // what could be read with the databases that weren't.
    [[nodiscard]] static QString ghostStatusText(const GhostReport &report);

    // --- App domains and sizes of the open backup (devices/contents/DeviceModelAppSizes.cpp)
    [[nodiscard]] QList<AppEntry> appEntries() const;
    [[nodiscard]] QVariantList appEntriesValue() const;
    [[nodiscard]] QList<AppCacheRow> appCacheRows() const;
    // The whole domain of the app entry that the apps list shows as shown (its domain cut to
    // what a label holds); shown itself when no entry is shown so, none when several are.
    [[nodiscard]] std::optional<QString> appDomainShownAs(const QString &shown) const;
    [[nodiscard]] QVariantList appCacheRowsValue() const;
    // Sums the stored files of each app's domains into appBytes, off the GUI thread; does
    // nothing while a measurement runs or without a manifest.
    QFuture<void> measureAppSizes();
    Q_INVOKABLE void startMeasureAppSizes() { (void)measureAppSizes(); }

    // --- Photos of the open backup (devices/contents/DeviceModelPhotos.cpp). Lists replace
    // backupPhotos; a newer listing or scan wins over an older one still running.
    // The photo and video files of one domain; pathPrefix (lower case) must be in the path,
    // ext (lower case) is then the only extension taken, videos adds the video extensions.
    QFuture<void> loadPhotos(const QString &domain, const std::optional<QString> &pathPrefix,
                             const std::optional<QString> &ext, bool videos, const QString &title);
    // The Photos library's assets that the condition (a fixed one of ours, such as
    // "ZHIDDEN = 1") selects, found among the backup's camera-roll files.
    QFuture<void> loadLibraryPhotos(const QString &filter, const QString &title);
    // The whole file of a listed record; none when it can't be read.
    QFuture<std::optional<QByteArray>> photoData(const BackupPhoto &photo);
    // Where a record came from, with the dates that can be found.
    QFuture<PhotoSource> photoSource(const BackupPhoto &photo);
    // Copies the records into folder, never replacing a file there (a taken name gets " (2)"
    // before its extension), then shows the folder.
    QFuture<void> savePhotos(const QList<BackupPhoto> &photos, const QString &folder);
    // The camera-roll file with this name; with folder (the library's directory such as
    // "DCIM/100APPLE"), the one in that folder first.
    QFuture<std::optional<QByteArray>> photoFile(const QString &name, const QString &folder = {});
    [[nodiscard]] static bool photoPathMatches(const QString &path, const QSet<QString> &extensions,
                                               const std::optional<QString> &pathPrefix);
    // For QML: an empty pathPrefix or ext means none.
    Q_INVOKABLE void startLoadPhotos(const QString &domain, const QString &pathPrefix,
                                     const QString &ext, bool videos, const QString &title);
    Q_INVOKABLE void startLoadLibraryPhotos(const QString &filter, const QString &title)
    {
        (void)loadLibraryPhotos(filter, title);
    }
    // photos: backupPhoto values; folder: a path or a file URL.
    Q_INVOKABLE void startSavePhotos(const QVariantList &photos, const QString &folder);

    // --- Media in apps and deep scans (devices/contents/DeviceModelMedia.cpp)
    // Media other than pictures in one domain into otherMedia; with folder, only paths that
    // contain it (letter case ignored).
    QFuture<void> findMedia(const QString &domain, const QString &name,
                            const std::optional<QString> &folder);
    // Pictures and videos of one app's domain into backupPhotos, its audio and documents into
    // otherMedia.
    QFuture<void> deepScan(const QString &domain, const QString &name);
    // The same over every domain of the backup but the camera roll.
    QFuture<void> deepScanAllApps();
    Q_INVOKABLE void startFindMedia(const QString &domain, const QString &name,
                                    const QString &folder)
    {
        (void)findMedia(domain, name,
                        folder.isEmpty() ? std::nullopt : std::optional<QString>(folder));
    }
    // domain: as the apps list shows it.
    Q_INVOKABLE void startDeepScan(const QString &domain, const QString &name);
    Q_INVOKABLE void startDeepScanAllApps() { (void)deepScanAllApps(); }
    // The whole file of a gathered record: read where it lies, or decrypted in memory from a
    // natively decrypted backup; none when it can't be.
    QFuture<std::optional<QByteArray>> mediaData(const MediaFile &file);
    // A copy of a gathered record named name, in a private folder of its own, for the app
    // that opens it: streamed, and the same copy again for the same stored file while it is
    // still there unchanged. None when the record can't be read or copied.
    QFuture<std::optional<QString>> mediaCopy(const MediaFile &file, const QString &name);
    // A file's kind label ("IMAGE", "Video", "Audio", "Document", "Database", "Plist",
    // "Cache") from its lower-cased extension, its relative path and, only when the extension
    // tells nothing, its first bytes (asked for at most once); none for anything else.
    [[nodiscard]] static std::optional<QString>
    mediaKind(const QString &extension, const QString &text,
              const std::function<std::optional<QByteArray>()> &head);
    // The same with the first bytes read from the file at path.
    [[nodiscard]] static std::optional<QString> mediaKind(const QString &extension,
                                                          const QString &text, const QString &path);
    // The media search's label: "Video", "Audio", "Document", "Cache" or none.
    [[nodiscard]] static std::optional<QString>
    otherMediaKind(const QString &extension, const QString &text,
                   const std::function<std::optional<QByteArray>()> &head);
    // Why an app's media can't be viewed from a backup; empty when nothing is known.
    Q_INVOKABLE [[nodiscard]] static QString viewabilityNote(const QString &app);

signals:
    void toolsInstalledChanged();
    void isCheckingToolsChanged();
    void installingChanged();
    void devicesChanged();
    void deviceListingChanged();
    void selectedChanged();
    void statusChanged();
    void isWorkingChanged();
    void progressChanged();
    void logChanged();
    void troubleshootChanged();
    void backupFailureChanged();
    void isCopyingCrashLogsChanged();
    void backupPathChanged();
    void domainsChanged();
    void domainsCutChanged();
    // Everything read from the open backup was forgotten: what a screen holds of it goes too.
    void backupForgotten();
    void queryAnswered(const QString &view, const SQLResult &result);
    // The answer to requestArtifactFile: the copy's file URL, empty when there is none.
    void artifactFileReady(const QString &id, const QUrl &url);
    void reportChanged();
    void currentEncryptedChanged();
    void decryptedPathChanged();
    void isDecryptingChanged();
    void decryptErrorChanged();
    void nativeKeybagChanged();
    void nativeManifestDBChanged();
    void nativeFolderChanged();
    void nativeDBsChanged();
    void notDecryptedChanged();
    void backupPercentChanged();
    void backupDetailChanged();
    void elapsedTextChanged();
    void etaTextChanged();
    void stalledChanged();
    void isBackingUpChanged();
    void backupProcessChanged();
    void backupStartChanged();
    void lastOutputAtChanged();
    void lineCounterChanged();
    void lastDestChanged();
    void canResumeChanged();
    void lastDeviceChanged();
    void existingBackupsChanged();
    void backupListingChanged();
    void backupPhotosChanged();
    void isLoadingPhotosChanged();
    void photosRequestedChanged();
    void photosTitleChanged();
    void threatFindingsChanged();
    void isScanningThreatsChanged();
    void threatScannedChanged();
    void threatsNotCheckedChanged();
    void artifactStatesChanged();
    void installedAppsChanged();
    void isListingAppsChanged();
    void installedAppsUdidChanged();
    void appBytesChanged();
    void appCacheRowsChanged();
    void isSizingAppsChanged();
    void appSizesReadyChanged();
    void ghostChanged();
    void isGhostScanningChanged();
    void otherMediaChanged();
    void isLoadingMediaChanged();
    void mediaRequestedChanged();
    void mediaTitleChanged();
    void archiveSelectionChanged();
    void archiveDestChanged();
    void autoArchiveOnConnectChanged();
    void isArchivingChanged();
    void archiveProgressChanged();
    void archiveStatusChanged();
    void lastSeenUDIDsChanged();
    void autoArchiveInFlightChanged();

private:
    // Stores value and tells observers, unless it equals what is there.
    template<typename T, typename Signal> void assign(T &field, const T &value, Signal changed)
    {
        if (field == value)
            return;
        field = value;
        emit(this->*changed)();
    }

    // Connection and shared status
    bool m_toolsInstalled = false;
    bool m_toolsChecked = false;
    int m_toolChecks = 0; // looks for the tools under way
    bool m_installing = false;
    ShownList<Device> m_devices;
    ListState m_deviceListing = ListState::NotRead;
    QString m_deviceListingProblem;
    std::optional<Device> m_selected;
    QString m_status = QString::fromUtf16(kConnectPrompt);
    bool m_isWorking = false;
    QString m_progress;
    ConsoleTail m_log;
    bool m_troubleshoot = false;
    BackupFailure m_backupFailure = BackupFailure::Other;
    QString m_failureWords;

    // Open backup
    std::optional<QString> m_backupPath;
    QList<DomainSummary> m_domains;
    bool m_domainsCut = false;
    mutable QString m_report;
    // Makes the report when it is next read; empty when m_report is up to date.
    mutable std::function<QString()> m_reportMaker;
    bool m_currentEncrypted = false;
    std::optional<QString> m_decryptedPath;
    bool m_isDecrypting = false;
    std::optional<QString> m_decryptError;
    std::optional<BackupCrypto::Keybag> m_nativeKeybag;
    std::optional<QString> m_nativeManifestDB;
    std::optional<QString> m_nativeFolder;
    QMap<QString, QString> m_nativeDBs;
    QMap<QString, QString> m_notDecrypted;
    // The last refresh of the artifact states; the next one starts when it has ended.
    QFuture<void> m_artifactRefresh;

    // Backup run
    std::optional<double> m_backupPercent;
    QString m_backupDetail;
    QString m_elapsedText;
    QString m_etaText;
    bool m_stalled = false;
    bool m_isBackingUp = false;
    std::shared_ptr<ProcessControl> m_backupProcess;
    std::optional<QDateTime> m_backupStart;
    std::optional<QDateTime> m_lastOutputAt;
    qint64 m_lineCounter = 0;
    std::optional<QString> m_lastDest;
    bool m_canResume = false;
    std::optional<Device> m_lastDevice;

    // Lists read from the open backup
    ShownList<BackupRef> m_existingBackups;
    ListState m_backupListing = ListState::NotRead;
    ShownList<BackupPhoto> m_backupPhotos;
    bool m_isLoadingPhotos = false;
    bool m_photosRequested = false;
    QString m_photosTitle = QStringLiteral("Photos");
    ShownList<ThreatFinding> m_threatFindings;
    bool m_isScanningThreats = false;
    bool m_threatScanned = false;
    QStringList m_threatsNotChecked;
    QMap<QString, ArtifactState> m_artifactStates;
    ShownList<InstalledApp> m_installedApps;
    bool m_isListingApps = false;
    QString m_installedAppsUdid;
    QMap<QString, qint64> m_appBytes;
    bool m_isSizingApps = false;
    bool m_appSizesReady = false;
    GhostReport m_ghost;
    bool m_isGhostScanning = false;
    ShownList<MediaFile> m_otherMedia;
    bool m_isLoadingMedia = false;
    bool m_mediaRequested = false;
    QString m_mediaTitle = QStringLiteral("Other media");

    // Archive
    QSet<ArchiveCategory> m_archiveSelection;
    std::optional<QString> m_archiveDest;
    bool m_autoArchiveOnConnect = false;
    bool m_isArchiving = false;
    QString m_archiveProgress;
    QString m_archiveStatus;
    QSet<QString> m_lastSeenUDIDs;
    bool m_autoArchiveInFlight = false;

    // Not part of the observable state.
    QStringList m_toolFolders;
    int m_queryLimitMs = DeviceTools::kQueryLimitMs;
    std::function<QFuture<void>(const Device &)> m_autoArchiveRunner;

    // The backup run in progress, if any.
    void reconnectThenLaunch(const std::shared_ptr<BackupRun> &run);
    void launchBackup(const std::shared_ptr<BackupRun> &run);
    // program: the backup tool, as launchBackup found it.
    void startBackupTool(const std::shared_ptr<BackupRun> &run, const QString &program);
    // Looks for the tools on a worker; answers whether they are all there, once toolsInstalled
    // (and status, when they are missing) say so.
    QFuture<bool> lookForTools();
    // Runs Homebrew's command (made from its prefix), keeps the last logged lines of its output
    // in the log and looks for the tools again; done is told its result (none without
    // Homebrew, when nothing ran) and whether the tools are all there.
    QFuture<void>
    withHomebrew(std::function<QString(const QString &)> command, int logged,
                 std::function<void(const std::optional<ShellResult> &, bool installed)> done);
    // Removes the folder the run handed the tool, once no launch of it is left.
    void discardToolFolder(const std::shared_ptr<BackupRun> &run);
    // Ends the run's future once the removals of its tool's folders are over.
    void finishBackupRun(const std::shared_ptr<BackupRun> &run);
    // Ends a run whose folder failed its check before a launch, saying why.
    void refuseBackupLaunch(const std::shared_ptr<BackupRun> &run, const QString &problem);
    void backupLaunchEnded(const std::shared_ptr<BackupRun> &run, int status);
    void endBackupRun(const std::shared_ptr<BackupRun> &run, int status);
    // The run's end once what it left to resume from is known.
    // runFolder: where the folder held for the tool is now.
    void concludeBackupRun(const std::shared_ptr<BackupRun> &run, int status, bool resumable,
                           const QString &runFolder);
    void drainBackupLines(const std::shared_ptr<ConsoleFeed> &queue, qsizetype limit);
    void startBackupTicker();
    // Kills process when it hasn't ended stopGraceMs after it was asked to stop; the run, when
    // it is the backup's, is marked as forced.
    void escalateStop(const std::shared_ptr<ProcessControl> &process,
                      const std::shared_ptr<BackupRun> &run);
    std::shared_ptr<BackupRun> m_run;
    // The phone backup, the decryption and the extraction in the record of running work, each
    // while it runs (from the flag that says so); a quit asks about them and stops them.
    RunningWork::Registration m_backupWork;
    RunningWork::Registration m_decryptWork;
    RunningWork::Registration m_extractWork;
    std::shared_ptr<BackupCrypto::CancelFlag> m_extractStop;
    // A backup run ended by a step of its own that failed: its tool stopped, why said.
    void failBackupRun(const QString &why);
    // What every end of a backup run does first: its tool's folder, ticker and flags go.
    void closeBackupRun(const std::shared_ptr<BackupRun> &run);
    std::shared_ptr<CrashLogRun> m_crashLogRun;
    int m_crashLogSilenceMs = DeviceTools::kCrashReportSilenceMs;
    void watchCrashLogs(const std::shared_ptr<CrashLogRun> &run);
    std::shared_ptr<BackupLineRelay> m_lineRelay;
    QTimer *m_ticker = nullptr;
    BackupTimings m_timings;
    // The run's progress as the estimate sees it: where its rate is measured from (a fresh
    // launch from its start at 0 %, a resumed or retried one from the first percentage it
    // printed) and the last percentage read.
    bool m_etaFromStart = true;
    std::optional<BackupProgress::ProgressPoint> m_etaBase;
    std::optional<BackupProgress::ProgressPoint> m_etaLast; // where the percentage last rose
    std::optional<double> m_etaPreviousAt;                  // when it rose before that
    SleepBlocker::Kind m_sleepBlocker = SleepBlocker::Kind::None;
    QString m_sleepBlockerProgram;
    // What the report describes (an opened backup, or a device backup and when it was made),
    // so that it is built again as more becomes known: the domains and data states after a
    // decryption.
    std::optional<BackupRef> m_reportBackup;
    std::optional<Device> m_reportDevice;
    QString m_reportBackedUpAt;
    // The report is made again from what it describes when it is next read.
    void rebuildReport();
    // The open backup's file lists, read once (devices/contents/).
    BackupFileCache &fileCache();
    // The private copies made of the open backup's files, reused while they last; a new set
    // for every backup, so a late copy of another one is never handed out.
    std::shared_ptr<BackupCopies> copies();
    std::shared_ptr<BackupCopies> m_copies;
    // Clears every field of the open backup but the status (as closing does).
    void forgetOpenBackup();
    // Removes what was decrypted from the open backup (its file list, databases, copies and the
    // device tool's unpacked folder).
    void discardDecryptedCopies();
    [[nodiscard]] std::optional<QString> mainDatabase(const QString &key);
    QFuture<void> summarizeDomainsOnly(const QString &readVia);
    QFuture<void> finishNativeDecryption(const std::shared_ptr<DecryptRun> &run,
                                         const BackupDecryption::NativeResult &result);
    QFuture<void> decryptWithDevice(const std::shared_ptr<DecryptRun> &run);
    QFuture<void> runDeviceDecryption(const std::shared_ptr<DecryptRun> &run,
                                      const QStringList &arguments);
    // Removes a run's staging folder (off the GUI thread), the link to the backup first.
    void discardStaging(const std::shared_ptr<DecryptRun> &run);
    void showDecryptLine(const std::shared_ptr<DecryptRun> &run);
    // Ends a run with a message (none: the status is left as it is).
    void endDecryptRun(const std::shared_ptr<DecryptRun> &run, const QString &message, bool failed);
    // The decryption's failure step: a run whose chain failed ends with why.
    void endFailedDecryptRun(const std::shared_ptr<DecryptRun> &run, const QFuture<void> &done);
    void failDecryptRun(const std::shared_ptr<DecryptRun> &run, const QString &why);
    [[nodiscard]] QString cancelledText(const std::shared_ptr<DecryptRun> &run) const;
    // Renames the device tool's staging folder out of the way and removes it off the GUI
    // thread; false for a folder outside the private one.
    bool discardUnpacked(const QString &staging);
    std::shared_ptr<DecryptRun> m_decryptRun;
    using DatabaseLookup = QFuture<std::optional<BackupQueries::Database>>;
    DatabaseLookup lookupInSources(
        std::function<std::optional<BackupQueries::Database>(const BackupSources &)> find);
    DatabaseLookup lookupMain(const QString &key);
    DatabaseLookup lookupNative(const QString &domain, const QString &relativePath);
    DatabaseLookup lookupByForm(const QString &domain, const QString &relativePath,
                                const QString &name, const QString &hint);
    DatabaseLookup lookupInDomain(const QString &domain, const QString &fragment);
    QFuture<SQLResult>
    queryDatabase(const DatabaseLookup &lookup, const QString &missingSentence,
                  std::function<SQLResult(const BackupQueries::Database &)> work);
    QFuture<SQLResult> queryStatement(const DatabaseLookup &lookup, const QString &missingSentence,
                                      const QString &sql);
    quint64 m_queryRequest = 0;
    quint64 m_backupGeneration = 0;
    // Counts the backups asked to open; a chosen folder's record read late is dropped when
    // another was asked for meanwhile.
    quint64 m_folderOpenAsked = 0;
    // The lists QML reads, each made once per change of what it comes from: QML reads a list
    // property again for every element it takes from it.
    mutable std::optional<QVariantList> m_domainsValue;
    mutable std::optional<QVariantList> m_appEntriesValue;
    mutable std::optional<QVariantList> m_appCacheRowsValue;
    mutable std::optional<QList<AppEntry>> m_appEntries;
    mutable std::optional<QList<AppCacheRow>> m_appCacheRows;
    // The domains with the lists made from them off the GUI thread (DomainLists).
    void setDomainLists(DomainLists lists);
    // Sizes measured off the GUI thread, with the space rows made there from the domains.
    void setAppBytes(const QMap<QString, qint64> &value, DomainLists made);
    // The unpacked folder the device road of this session made (removed on closing).
    std::optional<QString> m_unpackedMade;
    std::shared_ptr<BackupFileCache> m_fileCache;
    // The backup folder the last successful backup run wrote (cleared when a run starts).
    std::optional<QString> m_backupSucceeded;
    // The latest photo listing or scan and the latest media search or scan: only they write
    // their lists, so an older, slower run never replaces a newer one's.
    quint64 m_photosRun = 0;
    quint64 m_mediaRun = 0;
};

inline size_t qHash(DeviceModel::ArchiveCategory category, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(category), seed);
}
