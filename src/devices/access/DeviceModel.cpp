#include "DeviceModel.h"

#include "BackupRunState.h"
#include "DeviceNames.h"
#include "DeviceTools.h"
#include "DomainLists.h"
#include "SettingsStore.h"
#include "Shell.h"
#include "StoredList.h"
#include "VisibleText.h"

#include <array>

namespace {

const QString kArchiveCatsKey = QStringLiteral("vxArchiveCats");
const QString kArchiveDestKey = QStringLiteral("vxArchiveDest");
const QString kAutoArchiveKey = QStringLiteral("vxAutoArchive");

constexpr std::array<const char16_t *, 5> kArtifactStateRaw = {u"unknown", u"absent", u"empty",
                                                               u"hasData", u"failed"};
constexpr std::array<const char16_t *, 9> kArchiveCategoryRaw = {
    u"photos",   u"screenshots", u"messages", u"whatsapp", u"contacts",
    u"calendar", u"calls",       u"notes",    u"safari"};

QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

DeviceModel::DeviceModel(QObject *parent)
    : QObject(parent), m_toolFolders(DeviceTools::defaultFolders()),
      m_lineRelay(std::make_shared<BackupLineRelay>()), m_sleepBlocker(SleepBlocker::available())
{
    m_lineRelay->model = this;
    // The archive settings are read once; later changes by others are seen at the next start.
    m_archiveSelection = archiveSelectionFromSetting(SettingsStore::value(kArchiveCatsKey));
    if (SettingsStore::contains(kArchiveDestKey))
        m_archiveDest = SettingsStore::value(kArchiveDestKey).toString();
    m_autoArchiveOnConnect = SettingsStore::value(kAutoArchiveKey, false).toBool();
    connect(this, &DeviceModel::domainsChanged, this, &DeviceModel::appCacheRowsChanged);
    connect(this, &DeviceModel::appBytesChanged, this, &DeviceModel::appCacheRowsChanged);
}

DeviceModel::~DeviceModel()
{
    // Lines a running child prints from now on are dropped.
    QMutexLocker locker(&m_lineRelay->lock);
    m_lineRelay->model = nullptr;
}

// --- Raw values

QString DeviceModel::toRaw(ArtifactState state)
{
    return QString::fromUtf16(kArtifactStateRaw.at(static_cast<size_t>(state)));
}

std::optional<DeviceModel::ArtifactState> DeviceModel::artifactStateFromRaw(const QString &raw)
{
    for (size_t i = 0; i < kArtifactStateRaw.size(); ++i) {
        if (raw == QString::fromUtf16(kArtifactStateRaw.at(i)))
            return static_cast<ArtifactState>(i);
    }
    return std::nullopt;
}

QString DeviceModel::toRaw(ArchiveCategory category)
{
    return QString::fromUtf16(kArchiveCategoryRaw.at(static_cast<size_t>(category)));
}

std::optional<DeviceModel::ArchiveCategory> DeviceModel::archiveCategoryFromRaw(const QString &raw)
{
    for (size_t i = 0; i < kArchiveCategoryRaw.size(); ++i) {
        if (raw == QString::fromUtf16(kArchiveCategoryRaw.at(i)))
            return static_cast<ArchiveCategory>(i);
    }
    return std::nullopt;
}

QList<DeviceModel::ArchiveCategory> DeviceModel::allArchiveCategories()
{
    QList<ArchiveCategory> all;
    for (size_t i = 0; i < kArchiveCategoryRaw.size(); ++i)
        all.append(static_cast<ArchiveCategory>(i));
    return all;
}

QSet<DeviceModel::ArchiveCategory> DeviceModel::archiveSelectionFromSetting(const QVariant &stored)
{
    const std::optional<QStringList> texts = storedTextList(stored);
    if (!texts)
        return {};
    QSet<ArchiveCategory> selection;
    for (const QString &text : *texts) {
        if (const auto category = archiveCategoryFromRaw(text))
            selection.insert(*category);
    }
    return selection;
}

// --- Setters with more to them than storing

void DeviceModel::setSelectedValue(const QVariant &value)
{
    if (value.canConvert<Device>() && value.metaType() == QMetaType::fromType<Device>())
        setSelected(value.value<Device>());
    else
        setSelected(std::nullopt);
}

void DeviceModel::appendLog(const QStringList &lines)
{
    // One append is one change, even of several lines.
    m_log.append(lines);
    emit logChanged();
}

void DeviceModel::setNativeKeybag(const std::optional<BackupCrypto::Keybag> &value)
{
    // Its type has no equality here: every write notifies.
    m_nativeKeybag = value;
    emit nativeKeybagChanged();
}

void DeviceModel::insertNativeDB(const QString &key, const QString &path)
{
    m_nativeDBs.insert(key, path);
    emit nativeDBsChanged();
}

void DeviceModel::insertArtifactState(const QString &id, ArtifactState state)
{
    m_artifactStates.insert(id, state);
    emit artifactStatesChanged();
}

void DeviceModel::setGhost(const GhostReport &value)
{
    // Its type has no equality: every write notifies.
    m_ghost = value;
    emit ghostChanged();
}

void DeviceModel::setArchiveSelection(const QSet<ArchiveCategory> &value)
{
    QStringList raw;
    for (const ArchiveCategory category : allArchiveCategories()) {
        if (value.contains(category))
            raw.append(toRaw(category));
    }
    SettingsStore::setValue(kArchiveCatsKey, raw);
    assign(m_archiveSelection, value, &DeviceModel::archiveSelectionChanged);
}

void DeviceModel::setArchiveDest(const std::optional<QString> &value)
{
    if (value)
        SettingsStore::setValue(kArchiveDestKey, *value);
    else
        SettingsStore::remove(kArchiveDestKey);
    assign(m_archiveDest, value, &DeviceModel::archiveDestChanged);
}

void DeviceModel::setAutoArchiveOnConnect(bool value)
{
    SettingsStore::setValue(kAutoArchiveKey, value);
    assign(m_autoArchiveOnConnect, value, &DeviceModel::autoArchiveOnConnectChanged);
}

// --- What QML reads

QVariantList DeviceModel::devicesValue() const
{
    return m_devices.value();
}

QVariant DeviceModel::selectedValue() const
{
    return m_selected ? QVariant::fromValue(*m_selected) : QVariant();
}

QVariant DeviceModel::backupPathValue() const
{
    return optionalValue(m_backupPath);
}

QVariantList DeviceModel::domainsValue() const
{
    if (!m_domainsValue)
        m_domainsValue = DomainLists::shown(m_domains);
    return *m_domainsValue;
}

QVariant DeviceModel::decryptedPathValue() const
{
    return optionalValue(m_decryptedPath);
}

QVariant DeviceModel::decryptErrorValue() const
{
    return optionalValue(m_decryptError);
}

QVariant DeviceModel::nativeManifestDBValue() const
{
    return optionalValue(m_nativeManifestDB);
}

QVariant DeviceModel::nativeFolderValue() const
{
    return optionalValue(m_nativeFolder);
}

QVariantMap DeviceModel::nativeDBsValue() const
{
    QVariantMap map;
    for (auto it = m_nativeDBs.cbegin(); it != m_nativeDBs.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariant DeviceModel::backupPercentValue() const
{
    return m_backupPercent ? QVariant(*m_backupPercent) : QVariant();
}

int DeviceModel::backupPercentShown() const
{
    if (!m_backupPercent)
        return -1;
    // 0.29 * 100 is 28.999…; the tool printed 29.
    return int(*m_backupPercent * 100.0 + 1e-6);
}

QVariant DeviceModel::lastDestValue() const
{
    return optionalValue(m_lastDest);
}

QVariant DeviceModel::lastDeviceValue() const
{
    return m_lastDevice ? QVariant::fromValue(*m_lastDevice) : QVariant();
}

QVariantList DeviceModel::existingBackupsValue() const
{
    return m_existingBackups.value();
}

QVariantList DeviceModel::backupPhotosValue() const
{
    return m_backupPhotos.value();
}

QVariantList DeviceModel::threatFindingsValue() const
{
    return m_threatFindings.value();
}

QVariantMap DeviceModel::artifactStatesValue() const
{
    QVariantMap map;
    for (auto it = m_artifactStates.cbegin(); it != m_artifactStates.cend(); ++it)
        map.insert(it.key(), toRaw(it.value()));
    return map;
}

QVariantList DeviceModel::installedAppsValue() const
{
    return m_installedApps.value();
}

QVariantMap DeviceModel::appBytesValue() const
{
    QVariantMap map;
    for (auto it = m_appBytes.cbegin(); it != m_appBytes.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantList DeviceModel::otherMediaValue() const
{
    return m_otherMedia.value();
}

QStringList DeviceModel::archiveSelectionValue() const
{
    QStringList raw;
    for (const ArchiveCategory category : allArchiveCategories()) {
        if (m_archiveSelection.contains(category))
            raw.append(toRaw(category));
    }
    return raw;
}

QVariant DeviceModel::archiveDestValue() const
{
    return optionalValue(m_archiveDest);
}

QString DeviceModel::marketingName(const QString &productType) const
{
    return DeviceNames::marketingName(productType);
}

QString DeviceModel::domainDisplayName(const QString &domain) const
{
    return DeviceNames::domainDisplayName(domain);
}

// Plain setters: store and notify only on a real change.

void DeviceModel::setToolsInstalled(bool value)
{
    if (m_toolsChecked && m_toolsInstalled == value)
        return;
    m_toolsChecked = true;
    m_toolsInstalled = value;
    emit toolsInstalledChanged();
}

void DeviceModel::setInstalling(bool value)
{
    assign(m_installing, value, &DeviceModel::installingChanged);
}

void DeviceModel::setDevices(const QList<Device> &value)
{
    if (m_devices.set(value))
        emit devicesChanged();
}

void DeviceModel::setDeviceListing(ListState value, const QString &problem)
{
    if (m_deviceListing == value && m_deviceListingProblem == problem)
        return;
    m_deviceListing = value;
    m_deviceListingProblem = problem;
    emit deviceListingChanged();
}

void DeviceModel::setSelected(const std::optional<Device> &value)
{
    assign(m_selected, value, &DeviceModel::selectedChanged);
}

void DeviceModel::setStatus(const QString &value)
{
    // A status is one line: a device or app name with line breaks or direction controls
    // (outside text) is shown with them marked, never broken across lines or reordered.
    assign(m_status, visibleText(value), &DeviceModel::statusChanged);
}

void DeviceModel::setWorking(bool value)
{
    // An operation that starts has no step of its own yet: the step the last one ended on
    // ("Looking for devices…") would read as this one's. A decryption's steps are its own.
    if (value && !m_isWorking && !m_isDecrypting)
        setProgress(QString());
    assign(m_isWorking, value, &DeviceModel::isWorkingChanged);
}

void DeviceModel::setProgress(const QString &value)
{
    // One line, outside text marked as in the status.
    assign(m_progress, visibleText(value), &DeviceModel::progressChanged);
}

void DeviceModel::setLog(const QStringList &value)
{
    if (m_log.assign(value))
        emit logChanged();
}

void DeviceModel::setTroubleshoot(bool value)
{
    assign(m_troubleshoot, value, &DeviceModel::troubleshootChanged);
}

void DeviceModel::setBackupFailure(BackupFailure value, const QString &words)
{
    // A line of the tool's is outside text: cut to what a row can show.
    const QString shown = shownLabel(words);
    if (m_backupFailure == value && m_failureWords == shown)
        return;
    m_backupFailure = value;
    m_failureWords = shown;
    emit backupFailureChanged();
}

void DeviceModel::setLastSeenUDIDs(const QSet<QString> &value)
{
    assign(m_lastSeenUDIDs, value, &DeviceModel::lastSeenUDIDsChanged);
}

void DeviceModel::setAutoArchiveInFlight(bool value)
{
    assign(m_autoArchiveInFlight, value, &DeviceModel::autoArchiveInFlightChanged);
}

void DeviceModel::setBackupPath(const std::optional<QString> &value)
{
    assign(m_backupPath, value, &DeviceModel::backupPathChanged);
}

void DeviceModel::setDomains(const QList<DomainSummary> &value)
{
    if (m_domains == value)
        return;
    m_domains = value;
    m_domainsValue.reset();
    m_appEntries.reset();
    m_appEntriesValue.reset();
    m_appCacheRows.reset();
    m_appCacheRowsValue.reset();
    emit domainsChanged();
}

void DeviceModel::setDomainLists(DomainLists lists)
{
    if (m_domains == lists.domains)
        return;
    m_domains = std::move(lists.domains);
    m_domainsValue = std::move(lists.domainsValue);
    m_appEntries = std::move(lists.appEntries);
    m_appEntriesValue = std::move(lists.appEntriesValue);
    // Sizes measured meanwhile make the rows again, when they are next read.
    if (lists.appBytes == m_appBytes) {
        m_appCacheRows = std::move(lists.appCacheRows);
        m_appCacheRowsValue = std::move(lists.appCacheRowsValue);
    } else {
        m_appCacheRows.reset();
        m_appCacheRowsValue.reset();
    }
    emit domainsChanged();
}

void DeviceModel::setDomainsCut(bool value)
{
    assign(m_domainsCut, value, &DeviceModel::domainsCutChanged);
}

void DeviceModel::setReport(const QString &value)
{
    m_reportMaker = nullptr;
    assign(m_report, value, &DeviceModel::reportChanged);
}

void DeviceModel::setCurrentEncrypted(bool value)
{
    assign(m_currentEncrypted, value, &DeviceModel::currentEncryptedChanged);
}

void DeviceModel::setDecryptedPath(const std::optional<QString> &value)
{
    assign(m_decryptedPath, value, &DeviceModel::decryptedPathChanged);
}

void DeviceModel::setDecrypting(bool value)
{
    if (value && !m_decryptWork.isActive()) {
        m_decryptWork =
            RunningWork::begin({QStringLiteral("A decryption"), [this] { return m_progress; },
                                [this] { cancelDecrypt(); },
                                [this](const QString &why) { failDecryptRun(m_decryptRun, why); }});
    } else if (!value) {
        m_decryptWork.end();
    }
    assign(m_isDecrypting, value, &DeviceModel::isDecryptingChanged);
}

void DeviceModel::setDecryptError(const std::optional<QString> &value)
{
    assign(m_decryptError, value, &DeviceModel::decryptErrorChanged);
}

void DeviceModel::setNativeManifestDB(const std::optional<QString> &value)
{
    assign(m_nativeManifestDB, value, &DeviceModel::nativeManifestDBChanged);
}

void DeviceModel::setNativeFolder(const std::optional<QString> &value)
{
    assign(m_nativeFolder, value, &DeviceModel::nativeFolderChanged);
}

void DeviceModel::setNativeDBs(const QMap<QString, QString> &value)
{
    assign(m_nativeDBs, value, &DeviceModel::nativeDBsChanged);
}

void DeviceModel::setNotDecrypted(const QMap<QString, QString> &value)
{
    assign(m_notDecrypted, value, &DeviceModel::notDecryptedChanged);
}

void DeviceModel::setBackupPercent(const std::optional<double> &value)
{
    assign(m_backupPercent, value, &DeviceModel::backupPercentChanged);
}

void DeviceModel::setBackupDetail(const QString &value)
{
    // One line, outside text marked as in the status.
    assign(m_backupDetail, visibleText(value), &DeviceModel::backupDetailChanged);
}

void DeviceModel::setElapsedText(const QString &value)
{
    assign(m_elapsedText, value, &DeviceModel::elapsedTextChanged);
}

void DeviceModel::setEtaText(const QString &value)
{
    assign(m_etaText, value, &DeviceModel::etaTextChanged);
}

void DeviceModel::setStalled(bool value)
{
    assign(m_stalled, value, &DeviceModel::stalledChanged);
}

void DeviceModel::setBackingUp(bool value)
{
    if (value && !m_backupWork.isActive()) {
        m_backupWork = RunningWork::begin(
            {QStringLiteral("A phone backup"),
             [this] {
                 return m_backupPercent
                            ? QStringLiteral("%1 % done").arg(qRound(*m_backupPercent * 100))
                            : QString();
             },
             [this] { stopBackup(); }, [this](const QString &why) { failBackupRun(why); }});
    } else if (!value) {
        m_backupWork.end();
    }
    assign(m_isBackingUp, value, &DeviceModel::isBackingUpChanged);
}

void DeviceModel::setBackupProcess(const std::shared_ptr<ProcessControl> &value)
{
    assign(m_backupProcess, value, &DeviceModel::backupProcessChanged);
}

void DeviceModel::setBackupStart(const std::optional<QDateTime> &value)
{
    assign(m_backupStart, value, &DeviceModel::backupStartChanged);
}

void DeviceModel::setLastOutputAt(const std::optional<QDateTime> &value)
{
    assign(m_lastOutputAt, value, &DeviceModel::lastOutputAtChanged);
}

void DeviceModel::setLineCounter(qint64 value)
{
    assign(m_lineCounter, value, &DeviceModel::lineCounterChanged);
}

void DeviceModel::setLastDest(const std::optional<QString> &value)
{
    if (m_lastDest == value)
        return;
    assign(m_lastDest, value, &DeviceModel::lastDestChanged);
    (void)lookForResume();
}

void DeviceModel::setLastDevice(const std::optional<Device> &value)
{
    if (m_lastDevice == value)
        return;
    assign(m_lastDevice, value, &DeviceModel::lastDeviceChanged);
    (void)lookForResume();
}

void DeviceModel::setExistingBackups(const QList<BackupRef> &value)
{
    if (m_existingBackups.set(value))
        emit existingBackupsChanged();
}

void DeviceModel::setBackupListing(ListState value)
{
    assign(m_backupListing, value, &DeviceModel::backupListingChanged);
}

void DeviceModel::setBackupPhotos(const QList<BackupPhoto> &value)
{
    if (m_backupPhotos.set(value))
        emit backupPhotosChanged();
}

void DeviceModel::setLoadingPhotos(bool value)
{
    assign(m_isLoadingPhotos, value, &DeviceModel::isLoadingPhotosChanged);
}

void DeviceModel::setPhotosRequested(bool value)
{
    assign(m_photosRequested, value, &DeviceModel::photosRequestedChanged);
}

void DeviceModel::setPhotosTitle(const QString &value)
{
    assign(m_photosTitle, value, &DeviceModel::photosTitleChanged);
}

void DeviceModel::setThreatFindings(const QList<ThreatFinding> &value)
{
    if (m_threatFindings.set(value))
        emit threatFindingsChanged();
}

void DeviceModel::setScanningThreats(bool value)
{
    assign(m_isScanningThreats, value, &DeviceModel::isScanningThreatsChanged);
}

void DeviceModel::setThreatScanned(bool value)
{
    assign(m_threatScanned, value, &DeviceModel::threatScannedChanged);
}

void DeviceModel::setThreatsNotChecked(const QStringList &value)
{
    assign(m_threatsNotChecked, value, &DeviceModel::threatsNotCheckedChanged);
}

void DeviceModel::setArtifactStates(const QMap<QString, ArtifactState> &value)
{
    assign(m_artifactStates, value, &DeviceModel::artifactStatesChanged);
}

void DeviceModel::setInstalledApps(const QList<InstalledApp> &value)
{
    if (m_installedApps.set(value))
        emit installedAppsChanged();
}

void DeviceModel::setListingApps(bool value)
{
    assign(m_isListingApps, value, &DeviceModel::isListingAppsChanged);
}

void DeviceModel::setInstalledAppsUdid(const QString &value)
{
    assign(m_installedAppsUdid, value, &DeviceModel::installedAppsUdidChanged);
}

void DeviceModel::setAppBytes(const QMap<QString, qint64> &value)
{
    if (m_appBytes == value)
        return;
    m_appBytes = value;
    m_appCacheRows.reset();
    m_appCacheRowsValue.reset();
    emit appBytesChanged();
}

void DeviceModel::setAppBytes(const QMap<QString, qint64> &value, DomainLists made)
{
    if (m_appBytes == value)
        return;
    setAppBytes(value);
    // Rows made from other domains than the open backup's now are not its rows.
    if (made.domains == m_domains && made.appBytes == value) {
        m_appCacheRows = std::move(made.appCacheRows);
        m_appCacheRowsValue = std::move(made.appCacheRowsValue);
    }
}

void DeviceModel::setSizingApps(bool value)
{
    assign(m_isSizingApps, value, &DeviceModel::isSizingAppsChanged);
}

void DeviceModel::setAppSizesReady(bool value)
{
    assign(m_appSizesReady, value, &DeviceModel::appSizesReadyChanged);
}

void DeviceModel::setGhostScanning(bool value)
{
    assign(m_isGhostScanning, value, &DeviceModel::isGhostScanningChanged);
}

void DeviceModel::setOtherMedia(const QList<MediaFile> &value)
{
    if (m_otherMedia.set(value))
        emit otherMediaChanged();
}

void DeviceModel::setLoadingMedia(bool value)
{
    assign(m_isLoadingMedia, value, &DeviceModel::isLoadingMediaChanged);
}

void DeviceModel::setMediaRequested(bool value)
{
    assign(m_mediaRequested, value, &DeviceModel::mediaRequestedChanged);
}

void DeviceModel::setMediaTitle(const QString &value)
{
    assign(m_mediaTitle, value, &DeviceModel::mediaTitleChanged);
}

void DeviceModel::setArchiving(bool value)
{
    assign(m_isArchiving, value, &DeviceModel::isArchivingChanged);
}

void DeviceModel::setArchiveProgress(const QString &value)
{
    assign(m_archiveProgress, value, &DeviceModel::archiveProgressChanged);
}

void DeviceModel::setArchiveStatus(const QString &value)
{
    // One line, outside text marked as in the status.
    assign(m_archiveStatus, visibleText(value), &DeviceModel::archiveStatusChanged);
}
