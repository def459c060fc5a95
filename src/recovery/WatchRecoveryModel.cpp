#include "WatchRecoveryModel.h"

#include "WatchBackups.h"

#include "Continuation.h"
#include "HomeFolder.h"
#include "SystemWords.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QPointer>
#include <QtConcurrent>

WatchRecoveryModel::WatchRecoveryModel(QObject *parent) : QObject(parent) {}

QVariantList WatchRecoveryModel::backupsValue() const
{
    QVariantList list;
    for (const WatchBackup &backup : m_backups)
        list.append(QVariant::fromValue(backup));
    return list;
}

QVariant WatchRecoveryModel::selectedValue() const
{
    return m_selected ? QVariant::fromValue(*m_selected) : QVariant();
}

QVariantList WatchRecoveryModel::watchItemsValue() const
{
    QVariantList list;
    for (const WatchItem &item : m_watchItems)
        list.append(QVariant::fromValue(item));
    return list;
}

QUrl WatchRecoveryModel::backupFolderUrl() const
{
    return QUrl::fromLocalFile(WatchBackups::backupRoot(homeFolder()));
}

void WatchRecoveryModel::setBackups(const QList<WatchBackup> &backups)
{
    if (backups == m_backups)
        return;
    m_backups = backups;
    emit backupsChanged();
}

void WatchRecoveryModel::setSelected(const std::optional<WatchBackup> &backup)
{
    if (backup == m_selected)
        return;
    m_selected = backup;
    emit selectedChanged();
}

void WatchRecoveryModel::setWatchItems(const QList<WatchItem> &items)
{
    if (items == m_watchItems)
        return;
    m_watchItems = items;
    emit watchItemsChanged();
}

void WatchRecoveryModel::setFileListProblem(const QString &text)
{
    if (text == m_fileListProblem)
        return;
    m_fileListProblem = text;
    emit fileListProblemChanged();
}

void WatchRecoveryModel::setScanning(bool scanning)
{
    if (scanning == m_isScanning)
        return;
    m_isScanning = scanning;
    emit isScanningChanged();
}

void WatchRecoveryModel::setReading(bool reading)
{
    if (reading == m_isReading)
        return;
    m_isReading = reading;
    emit isReadingChanged();
}

void WatchRecoveryModel::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged();
}

void WatchRecoveryModel::setOpenProblem(const QString &text)
{
    if (text == m_openProblem)
        return;
    m_openProblem = text;
    emit openProblemChanged();
}

void WatchRecoveryModel::scan()
{
    setOpenProblem(QString());
    setScanning(true);
    setStatus(onThisSystem(QStringLiteral("Checking Finder for an iPhone backup…"),
                           QStringLiteral("Looking for an iPhone backup…")));
    const QString root = WatchBackups::backupRoot(homeFolder());
    QPointer<WatchRecoveryModel> self(this);
    Continuation::after(QtConcurrent::run(workPool(), [root] {
        return WatchBackups::findBackups(root);
    })).then(this, [self](const QList<WatchBackup> &found) {
        if (!self)
            return;
        self->setBackups(found);
        self->setScanning(false);
        if (found.isEmpty()) {
#ifdef Q_OS_MACOS
            self->setStatus(QStringLiteral(
                "No iPhone backup found automatically. macOS protects the backup folder, so "
                "either give Korvane Full Disk Access (System Settings › Privacy & Security), "
                "or just click “Open a backup folder…” and pick your backup. If you haven't "
                "backed up yet, connect your iPhone and use the iOS tab. Your Watch data comes "
                "along automatically."));
#else
            self->setStatus(QStringLiteral(
                "No iPhone backup found automatically. Click “Open a backup folder…” and pick "
                "your backup. If you haven't backed up yet, connect your iPhone and use the iOS "
                "tab. Your Watch data comes along automatically."));
#endif
            emit self->finished();
            return;
        }
#ifdef Q_OS_MACOS
        const QString where = QStringLiteral("in Finder");
#else
        const QString where = QStringLiteral("on this computer");
#endif
        self->setStatus(QStringLiteral("Found %1 iPhone backup%2 %3.")
                            .arg(found.size())
                            .arg(found.size() == 1 ? QString() : QStringLiteral("s"), where));
        if (!self->m_selected)
            self->select(found.constFirst());
        else
            emit self->finished();
    });
}

void WatchRecoveryModel::select(const QString &id)
{
    for (const WatchBackup &backup : std::as_const(m_backups)) {
        if (backup.id == id) {
            select(backup);
            return;
        }
    }
}

void WatchRecoveryModel::select(const WatchBackup &backup)
{
    setOpenProblem(QString());
    setSelected(backup);
    setWatchItems({});
    setFileListProblem({});
    const quint64 request = ++m_readRequest;
    if (backup.encrypted) {
        setReading(false);
        emit finished();
        return;
    }
    setReading(true);
    // The name from the backup's Info.plist, as far as a sentence holds it, marked.
    const QString name = shownLabel(backup.deviceName, kShownInSentence);
    setStatus(QStringLiteral("Reading Watch data from %1's backup…").arg(name));
    QPointer<WatchRecoveryModel> self(this);
    using Read = std::pair<QList<WatchItem>, QString>;
    Continuation::after(QtConcurrent::run(workPool(), [folder = backup.path] {
        QString why;
        const auto counts = WatchBackups::domainCounts(folder, &why);
        return counts ? Read{WatchBackups::itemsFromDomainCounts(*counts), QString()}
                      : Read{QList<WatchItem>(), why};
    })).then(this, [self, request, name](const Read &read) {
        // A slower read of a backup selected earlier never shows under a later one.
        if (!self || request != self->m_readRequest)
            return;
        const QList<WatchItem> &items = read.first;
        self->setWatchItems(items);
        self->setFileListProblem(read.second);
        self->setReading(false);
        // A list that couldn't be read says nothing of what the backup holds.
        if (!read.second.isEmpty())
            self->setStatus(QStringLiteral("Couldn't read the file list of %1's backup: %2")
                                .arg(name, read.second));
        else if (items.isEmpty())
            self->setStatus(QStringLiteral("Read %1's backup. No Watch data found.").arg(name));
        else
            self->setStatus(QStringLiteral("Found %1 kind%2 of Watch data in %3's backup.")
                                .arg(items.size())
                                .arg(items.size() == 1 ? QString() : QStringLiteral("s"))
                                .arg(name));
        emit self->finished();
    });
}

void WatchRecoveryModel::openFolder(const QUrl &folder)
{
    openFolder(folder.isLocalFile() ? folder.toLocalFile() : folder.toString());
}

void WatchRecoveryModel::openFolder(const QString &path)
{
    QPointer<WatchRecoveryModel> self(this);
    Continuation::after(QtConcurrent::run(workPool(), [path]() -> std::optional<WatchBackup> {
        const auto folder = WatchBackups::locate(path);
        if (!folder)
            return std::nullopt;
        WatchBackup backup = WatchBackups::record(*folder).value_or(WatchBackup());
        backup.id = *folder;
        backup.path = *folder;
        return backup;
    })).then(this, [self](const std::optional<WatchBackup> &backup) {
        if (!self)
            return;
        if (!backup) {
            const QString problem = QStringLiteral(
                "That folder isn't an iPhone backup (no Info.plist / Manifest.plist).");
            self->setStatus(problem);
            self->setOpenProblem(problem);
            emit self->finished();
            return;
        }
        const bool listed = std::any_of(self->m_backups.begin(), self->m_backups.end(),
                                        [&](const WatchBackup &b) { return b.id == backup->id; });
        if (!listed) {
            QList<WatchBackup> backups = self->m_backups;
            backups.prepend(*backup);
            self->setBackups(backups);
        }
        self->setStatus(QStringLiteral("Opened %1's backup.")
                            .arg(shownLabel(backup->deviceName, kShownInSentence)));
        self->select(*backup);
    });
}

QVariantList WatchRecoveryModel::watchItemsFromDomainCounts(const QVariantMap &counts)
{
    QHash<QString, qint64> map;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        map.insert(it.key(), it.value().toLongLong());
    QVariantList list;
    for (const WatchItem &item : WatchBackups::itemsFromDomainCounts(map))
        list.append(QVariant::fromValue(item));
    return list;
}

namespace {

std::optional<QString> watchOptionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

bool WatchRecoveryModel::isOpened(const QVariant &deviceBackupPath, const QString &path)
{
    return WatchBackups::isOpenedIn(watchOptionalText(deviceBackupPath), path);
}

std::optional<QList<WatchItem>> WatchRecoveryModel::unlockedItems(
    const std::optional<WatchBackup> &selected, const std::optional<QString> &deviceBackupPath,
    bool deviceDecrypted, const QList<DeviceModelDomainSummary> &domains)
{
    if (!selected || !selected->encrypted || !deviceDecrypted ||
        !WatchBackups::isOpenedIn(deviceBackupPath, selected->path))
        return std::nullopt;
    QHash<QString, qint64> counts;
    for (const DeviceModelDomainSummary &domain : domains)
        counts.insert(domain.domain, domain.files);
    return WatchBackups::itemsFromDomainCounts(counts);
}

QVariant WatchRecoveryModel::unlockedItemsValue(const QVariant &selected,
                                                const QVariant &deviceBackupPath,
                                                const QVariant &decryptedPath,
                                                const QVariant &nativeManifestDB,
                                                const QVariantList &domains)
{
    std::optional<WatchBackup> backup;
    if (selected.metaType() == QMetaType::fromType<WatchBackup>())
        backup = selected.value<WatchBackup>();
    QList<DeviceModelDomainSummary> summaries;
    for (const QVariant &domain : domains) {
        if (domain.metaType() == QMetaType::fromType<DeviceModelDomainSummary>())
            summaries.append(domain.value<DeviceModelDomainSummary>());
    }
    const bool decrypted = watchOptionalText(decryptedPath) || watchOptionalText(nativeManifestDB);
    const auto items =
        unlockedItems(backup, watchOptionalText(deviceBackupPath), decrypted, summaries);
    if (!items)
        return {};
    QVariantList list;
    for (const WatchItem &item : *items)
        list.append(QVariant::fromValue(item));
    return list;
}
