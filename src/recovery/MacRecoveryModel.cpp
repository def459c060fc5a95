#include "MacRecoveryModel.h"

#include "BlockDevices.h"
#include "CarveSummary.h"
#include "DriveListing.h"
#include "FileReveal.h"
#include "RawDiskAccess.h"
#include "RecoveredListModel.h"
#include "RecoveryFormat.h"
#include "SystemWords.h"
#include "TrashListing.h"
#include "VolumeInfo.h"

#include "AdminCommand.h"
#include "Continuation.h"
#include "Counted.h"
#include "Files.h"
#include "HomeFolder.h"
#include "NativePath.h"
#include "PrivateTemp.h"
#include "Shell.h"
#include "TrashFolder.h"
#include "VisibleText.h"
#include "Volumes.h"
#include "WorkPool.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMacRecovery, "korvane.recovery")

namespace {

constexpr int kPollMilliseconds = 250;
constexpr int kShownPhotos = 120;
constexpr int kShownOthers = 60;

// A command for the administrator runner: every word quoted, so no name, device or path is
// ever read as shell text.
QString commandLine(const QStringList &words)
{
    QStringList quoted;
    for (const QString &word : words)
        quoted.append(shellQuoted(word));
    return quoted.join(u' ');
}

// A mount point goes only when it is an empty folder of ours: a folder with something mounted
// on it is never walked or emptied.
void removeMountPoint(const QString &folder)
{
    if (isInPrivateTempFolder(folder))
        QDir().rmdir(folder);
}

QString lastLine(const QString &output)
{
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->trimmed().isEmpty())
            return it->trimmed();
    }
    return {};
}

template<typename T> QVariantList toVariantList(const QList<T> &items)
{
    QVariantList list;
    list.reserve(items.size());
    for (const T &item : items)
        list.append(QVariant::fromValue(item));
    return list;
}

} // namespace

MacRecoveryModel::MacRecoveryModel(QObject *parent)
    : QObject(parent),
      m_status(onThisSystem(
          QStringLiteral("Recover deleted files from this Mac: from the Trash, or from an "
                         "APFS restore point (the hourly snapshots macOS keeps)."),
          QStringLiteral("Recover deleted files from this computer: from the Trash, or "
                         "from a restore point where the system keeps them."))),
      m_carveEnabled(
          Carver::Categories(Carver::allCategories().cbegin(), Carver::allCategories().cend())),
      m_carveStatus(QStringLiteral("Point this at a disk image, card dump or drive to "
                                   "reconstruct deleted files from its free space.")),
      m_photoResults(new RecoveredListModel(RecoveredListModel::Group::Photos, kShownPhotos, this)),
      m_otherResults(new RecoveredListModel(RecoveredListModel::Group::Others, kShownOthers, this)),
      m_reveal([](const QString &path) { revealInFileManager(path); }),
      m_open([](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }),
      m_volumeRoots(volumeMountRoots()), m_restorePoints(systemRestorePoints()),
      m_encryptionProbe(&MacRecoveryModel::rootFileSystemEncrypted)
{
    m_poll.setInterval(kPollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &MacRecoveryModel::pollCarve);
    // Restore points this app mounted don't outlive it.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MacRecoveryModel::unmountAllMounted);
}

MacRecoveryModel::~MacRecoveryModel()
{
    // A run still going stops at its next chunk; its task owns its share of the state.
    if (m_carveState) {
        QMutexLocker lock(&m_carveState->lock);
        m_carveState->cancelledFlag = true;
    }
}

QString MacRecoveryModel::defaultRecoveryFolder()
{
    return homeFolder() + QStringLiteral("/Desktop/Korvane Recovered");
}

// Setters: an equal value is stored without a notification.

void MacRecoveryModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

void MacRecoveryModel::setRestoreMessage(const QString &value)
{
    setStatus(value);
    if (m_restoreMessage == value)
        return;
    m_restoreMessage = value;
    emit restoreMessageChanged();
}

void MacRecoveryModel::setTrashItems(const QList<TrashItem> &value)
{
    if (m_trashItems == value)
        return;
    m_trashItems = value;
    emit trashItemsChanged();
}

void MacRecoveryModel::setIsScanningTrash(bool value)
{
    if (m_isScanningTrash == value)
        return;
    m_isScanningTrash = value;
    emit isScanningTrashChanged();
}

void MacRecoveryModel::setTrashStatus(const QString &value)
{
    if (m_trashStatus == value)
        return;
    m_trashStatus = value;
    emit trashStatusChanged();
}

void MacRecoveryModel::setCarveSource(const QString &value)
{
    if (m_carveSource == value)
        return;
    m_carveSource = value;
    emit carveSourceChanged();
}

void MacRecoveryModel::setCarveOutput(const QString &value)
{
    if (m_carveOutput == value)
        return;
    m_carveOutput = value;
    emit carveOutputChanged();
}

void MacRecoveryModel::setCarveEnabled(const Carver::Categories &value)
{
    if (m_carveEnabled == value)
        return;
    m_carveEnabled = value;
    emit carveEnabledChanged();
}

void MacRecoveryModel::setIsCarving(bool value)
{
    if (m_isCarving == value)
        return;
    if (value) {
        m_carveWork = RunningWork::begin(
            {QStringLiteral("A carving scan"),
             [this] { return QStringLiteral("%1 % read").arg(qRound(carveProgress() * 100)); },
             [this] { stopCarving(); },
             [this](const QString &why) {
                 stopCarving();
                 m_poll.stop();
                 setIsCarving(false);
                 setCarveStatus(QStringLiteral("The carving stopped: ") + why + u'.');
                 if (m_runDone) {
                     m_runDone->finish();
                     m_runDone.reset();
                 }
             }});
    } else {
        m_carveWork.end();
    }
    m_isCarving = value;
    emit isCarvingChanged();
}

void MacRecoveryModel::setCarveScanned(qint64 value)
{
    if (m_carveScanned == value)
        return;
    m_carveScanned = value;
    emit carveScannedChanged();
    emit carveProgressChanged();
}

void MacRecoveryModel::setCarveTotal(qint64 value)
{
    if (m_carveTotal == value)
        return;
    m_carveTotal = value;
    emit carveTotalChanged();
    emit carveProgressChanged();
}

void MacRecoveryModel::setRecovered(const QList<Carver::Recovered> &value)
{
    if (m_recovered == value)
        return;
    m_recovered = value;
    m_photoResults->setResults(m_recovered);
    m_otherResults->setResults(m_recovered);
    emit recoveredChanged();
    emit carveCountsChanged();
}

void MacRecoveryModel::setCarveUnwritten(const QMap<int, int> &value, int pastLimit)
{
    if (m_carveUnwritten == value && m_carvePastLimit == pastLimit)
        return;
    m_carveUnwritten = value;
    m_carvePastLimit = pastLimit;
    emit carveCountsChanged();
}

int MacRecoveryModel::carveUnwrittenCount() const
{
    int count = m_carvePastLimit;
    for (const int n : m_carveUnwritten)
        count += n;
    return count;
}

void MacRecoveryModel::setCarveStatus(const QString &value)
{
    if (m_carveStatus == value)
        return;
    m_carveStatus = value;
    emit carveStatusChanged();
}

void MacRecoveryModel::setDrives(const QList<Drive> &value)
{
    if (m_drives == value)
        return;
    m_drives = value;
    emit drivesChanged();
}

void MacRecoveryModel::setIsScanningDrives(bool value)
{
    if (m_isScanningDrives == value)
        return;
    m_isScanningDrives = value;
    emit isScanningDrivesChanged();
}

void MacRecoveryModel::setSnapshots(const QList<Snapshot> &value)
{
    if (m_snapshots == value)
        return;
    m_snapshots = value;
    emit snapshotsChanged();
}

void MacRecoveryModel::setIsScanningSnapshots(bool value)
{
    if (m_isScanningSnapshots == value)
        return;
    m_isScanningSnapshots = value;
    emit isScanningSnapshotsChanged();
}

void MacRecoveryModel::setSnapshotStatus(const QString &value)
{
    if (m_snapshotStatus == value)
        return;
    m_snapshotStatus = value;
    emit snapshotStatusChanged();
}

void MacRecoveryModel::setBootDevice(const std::optional<QString> &value)
{
    if (m_bootDevice == value)
        return;
    m_bootDevice = value;
    emit bootDeviceChanged();
}

void MacRecoveryModel::setMountPoint(const Snapshot &snapshot,
                                     const std::optional<QString> &mountPoint)
{
    QList<Snapshot> next = m_snapshots;
    const auto it = std::find(next.begin(), next.end(), snapshot);
    if (it == next.end())
        return;
    it->mountPoint = mountPoint;
    setSnapshots(next);
}

QVariantList MacRecoveryModel::trashItemsVariant() const
{
    return toVariantList(m_trashItems);
}

QVariantList MacRecoveryModel::snapshotsVariant() const
{
    return toVariantList(m_snapshots);
}

QVariantList MacRecoveryModel::drivesVariant() const
{
    return toVariantList(m_drives);
}

QVariantList MacRecoveryModel::categories() const
{
    QVariantList list;
    for (const Carver::Category category : Carver::allCategories()) {
        list.append(QVariantMap{{QStringLiteral("id"), Carver::toRaw(category)},
                                {QStringLiteral("title"), Carver::title(category)},
                                {QStringLiteral("on"), m_carveEnabled.contains(category)}});
    }
    return list;
}

double MacRecoveryModel::carveProgress() const
{
    if (m_carveTotal < 1)
        return 0;
    return std::min(1.0, double(m_carveScanned) / double(m_carveTotal));
}

QString MacRecoveryModel::carveSourceDescription() const
{
    if (m_carveSource.isEmpty())
        return {};
    const QString name = QFileInfo(m_carveSource).fileName();
    if (m_carveSource.startsWith(QLatin1String("/dev/")))
        return name + QStringLiteral(" · raw device");
    return name + QStringLiteral(" · ") + formatBytes(Carver::fileSize(m_carveSource));
}

// The Trash.

QList<MacRecoveryModel::TrashItem> MacRecoveryModel::listTrashItems(const QString &homeTrashFiles,
                                                                    uint uid,
                                                                    const QStringList &volumeRoots,
                                                                    QStringList *refused,
                                                                    const QByteArray &home)
{
    return TrashListing::listItems(
        TrashListing::trashFolders(homeTrashFiles, uid, volumeRoots, home), refused);
}

QFuture<void> MacRecoveryModel::scanTrash()
{
    setIsScanningTrash(true);
    setTrashStatus(QStringLiteral("Reading the Trash…"));
    const QString home = trashFolder();
    // The Trashes of drives mounted below the home are read too: the app moves the user's
    // items on such a drive into its own Trash.
    const QByteArray homePath = QFile::encodeName(homeFolder());
    const uint uid = ::getuid();
    const QStringList roots = m_volumeRoots;
    using Listed = std::pair<QList<TrashItem>, QStringList>;
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [home, uid, roots, homePath] {
                                                     QStringList refused;
                                                     QList<TrashItem> items = listTrashItems(
                                                         home, uid, roots, &refused, homePath);
                                                     return Listed{items, refused};
                                                 }))
        .then(this, [this](const Listed &listed) {
            const auto &[items, refused] = listed;
            setTrashItems(items);
            setIsScanningTrash(false);
            // A Trash whose folders are links or mounts is not read, and not called empty.
            QString status;
            if (!items.isEmpty())
                status = counted(items.size(), QStringLiteral("item")) +
                         QStringLiteral(" in the Trash.");
            else if (refused.isEmpty())
                status = QStringLiteral("The Trash is empty. Nothing to recover here.");
            for (const QString &why : refused)
                status += (status.isEmpty() ? QString() : QStringLiteral(" ")) + why +
                          QStringLiteral(", so it was not read.");
            setTrashStatus(status);
        });
}

QFuture<void> MacRecoveryModel::restore(const TrashItem &item, const QString &folder)
{
    return restore(item, QFile::encodeName(QDir::cleanPath(folder)));
}

QFuture<void> MacRecoveryModel::restore(const TrashItem &item, const QByteArray &folder)
{
    QByteArray target = folder;
    while (target.size() > 1 && target.endsWith('/'))
        target.chop(1);
    // The move may copy a whole folder across volumes, so it runs off the GUI thread. The
    // item is taken from the Trash's own "files" folder, opened again as the listing opened it
    // (a link or a mount put there since is refused), by its own bytes, and goes back under
    // the name its record names: a name that is not text would name a look-alike as text.
    return Continuation::after(
               QtConcurrent::run(workPool(), [item, target] { return putBack(item, target); }))
        .then(this, [this, item, target](const TrashListing::PutBack &put) {
            if (put.error) {
                setRestoreMessage(QStringLiteral("Couldn't recover “") + item.displayName() +
                                  QStringLiteral("”: ") + *put.error);
                return;
            }
            setRestoreMessage(recoveredText(item.restoreName, put.written,
                                            target.mid(target.lastIndexOf('/') + 1)));
            scanTrash();
        });
}

namespace {

// The folder an item's record says it was deleted from.
QByteArray originalFolderOf(const MacRecoveryTrashItem &item)
{
    return item.originalPath.left(std::max<qsizetype>(item.originalPath.lastIndexOf('/'), 1));
}

} // namespace

TrashListing::PutBack MacRecoveryModel::putBack(const TrashItem &item, const QByteArray &folder)
{
    const TrashFolder::Held trash = TrashListing::openListed(item);
    if (!trash.usable())
        return {{},
                trash.refusal.isEmpty() ? QString::fromLocal8Bit(std::strerror(ENOENT))
                                        : trash.refusal + u'.'};
    // The entry listed, not another put in the Trash under its name since. The Trash was found
    // again by the drive rule: the same stick plugged back in has a new mount number.
    if (item.listed) {
        if (const QString other = ListedItem::refusal(*item.listed, trash.files.get(), item.slot,
                                                      item.nativePath, ListedItem::Mount::Any);
            !other.isEmpty())
            return {{}, other + u'.'};
    }
    // Back where it came from: that folder is reached from the drive's top (or the home) with no
    // link followed, never as its path says. A folder the user chose is opened as they chose it.
    DescriptorWalk::UniqueFd into;
    if (!item.originalPath.isEmpty() && folder == originalFolderOf(item)) {
        LinkFreePath::Opened original = TrashListing::openOriginalFolder(item);
        if (!original.usable())
            return {{},
                    original.refusal.isEmpty()
                        ? QString::fromLocal8Bit(std::strerror(ENOENT))
                        : original.refusal + QStringLiteral(", so it was not put back there.")};
        into = std::move(original.fd);
    } else {
        into.reset(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!into.valid())
        return {{}, QString::fromLocal8Bit(std::strerror(errno))};
    TrashListing::PutBack put =
        TrashListing::moveIntoFolder(trash.files.get(), item.slot, into.get(), item.restoreName);
    if (!put.error)
        TrashFolder::forgetRecord(trash, item.slot); // the record of an item gone
    return put;
}

QString MacRecoveryModel::recoveredText(const QByteArray &asked, const QByteArray &written,
                                        const QByteArray &folderName)
{
    // The name the item has now: a folder that already held one of that name got it numbered.
    const auto quoted = [](const QByteArray &name) {
        return u'“' + visibleText(NativePath::shown(name)) + u'”';
    };
    QString text = QStringLiteral("Recovered ") + quoted(asked) + QStringLiteral(" to ") +
                   NativePath::visible(folderName);
    if (written != asked)
        text += QStringLiteral(" as ") + quoted(written);
    return text + u'.';
}

QUrl MacRecoveryModel::recoverFolderFor(const QString &id) const
{
    // Where the item was deleted from, when that folder is still there: choosing it puts the
    // item back at the path its record names.
    for (const TrashItem &item : m_trashItems) {
        if (item.id != id || item.originalPath.isEmpty())
            continue;
        // Only a folder reached with no link followed is where it came from.
        if (TrashListing::openOriginalFolder(item).usable())
            return NativePath::toUrl(originalFolderOf(item));
    }
    return desktopFolder();
}

void MacRecoveryModel::refreshTrash()
{
    scanTrash();
}

void MacRecoveryModel::restoreItem(const QString &id, const QUrl &folder)
{
    // The chosen folder's address carries every byte of its path.
    const QByteArray target = NativePath::fromUrl(folder);
    if (target.isEmpty())
        return;
    for (const TrashItem &item : std::as_const(m_trashItems)) {
        if (item.id == id) {
            restore(item, target);
            return;
        }
    }
}

// Restore points.

RestorePointProvider::Listing MacRecoveryModel::listLocalSnapshots() const
{
    return m_restorePoints->list();
}

QFuture<void> MacRecoveryModel::scanSnapshots()
{
    setIsScanningSnapshots(true);
#ifdef Q_OS_MACOS
    setSnapshotStatus(QStringLiteral("Listing APFS restore points…"));
#else
    setSnapshotStatus(QStringLiteral("Listing restore points…"));
#endif
    const std::shared_ptr<RestorePointProvider> provider = m_restorePoints;
    return Continuation::after(
               QtConcurrent::run(workPool(), [provider] { return provider->list(); }))
        .then(this, [this, provider](RestorePointProvider::Listing listing) {
            // A restore point this app still has mounted keeps its folder in the new list.
            for (Snapshot &snapshot : listing.snapshots) {
                for (const auto &[name, folder] : std::as_const(m_mounted)) {
                    if (name == snapshot.name && QFileInfo(folder).isDir())
                        snapshot.mountPoint = folder;
                }
            }
            setSnapshots(listing.snapshots);
            setBootDevice(listing.bootDevice);
            setIsScanningSnapshots(false);
            if (listing.snapshots.isEmpty()) {
                setSnapshotStatus(
                    provider->isAvailable()
                        ? onThisSystem(QStringLiteral(
                                           "No local restore points found. macOS keeps these ~24h "
                                           "when a Time Machine drive isn't attached."),
                                       QStringLiteral("No local restore points found."))
                        : QStringLiteral("Restore points are not available on this system."));
                return;
            }
            const Snapshot &newest = listing.snapshots.first();
            setSnapshotStatus(QString::number(listing.snapshots.size()) +
                              (listing.snapshots.size() == 1
                                   ? QStringLiteral(" restore point, newest ")
                                   : QStringLiteral(" restore points, newest ")) +
                              (newest.date ? RecoveryFormat::relativeTime(*newest.date)
                                           : QStringLiteral("unknown time")) +
                              u'.');
        });
}

QFuture<void> MacRecoveryModel::mount(const Snapshot &snapshot)
{
    if (!m_bootDevice) {
        setSnapshotStatus(QStringLiteral("Couldn't find the boot device to mount from."));
        return QtFuture::makeReadyFuture();
    }
    if (snapshot.mountPoint && QFileInfo::exists(*snapshot.mountPoint)) {
        if (m_open)
            m_open(*snapshot.mountPoint);
        return QtFuture::makeReadyFuture();
    }
    // A new private folder each time, never a predictable name in the shared temp folder.
    const std::optional<QString> folder = makePrivateTempFolder(QStringLiteral("vx_snap_"));
    const QStringList command =
        folder ? m_restorePoints->mountCommand(snapshot, *m_bootDevice, *folder) : QStringList();
    if (command.isEmpty()) {
        if (folder)
            removeMountPoint(*folder);
        setSnapshotStatus(QStringLiteral("Mount failed: ") +
                          (folder ? QStringLiteral("restore points can't be mounted here.")
                                  : QStringLiteral("no private folder to mount it in.")));
        return QtFuture::makeReadyFuture();
    }
    setSnapshotStatus(
        QStringLiteral("Mounting ") + snapshot.name +
        onThisSystem(QStringLiteral(" read-only… (macOS will ask for your password)"),
                     QStringLiteral(" read-only… (you will be asked for your password)")));
    const QString mountPoint = *folder;
    return Continuation::after(runShellAsAdmin(commandLine(command)))
        .then(this, [this, snapshot, mountPoint](const ShellResult &result) {
            if (result.status != 0) {
                removeMountPoint(mountPoint);
                const QString last = lastLine(result.output);
                setSnapshotStatus(QStringLiteral("Mount failed: ") +
                                  (last.isEmpty() ? QStringLiteral("unknown error") : last));
                return;
            }
            m_mounted.append({snapshot.name, mountPoint});
            setMountPoint(snapshot, mountPoint);
            if (m_open)
                m_open(mountPoint);
#ifdef Q_OS_MACOS
            setSnapshotStatus(QStringLiteral("Mounted read-only. Browse it in Finder and drag "
                                             "back anything you need, then Unmount."));
#else
            setSnapshotStatus(QStringLiteral("Mounted read-only. Browse it in the file manager "
                                             "and drag back anything you need, then Unmount."));
#endif
        });
}

QFuture<void> MacRecoveryModel::unmount(const Snapshot &snapshot)
{
    if (!snapshot.mountPoint)
        return QtFuture::makeReadyFuture();
    const QString mountPoint = *snapshot.mountPoint;
    return Continuation::after(
               runShellAsAdmin(commandLine(m_restorePoints->unmountCommand(mountPoint))))
        .then(this, [this, snapshot, mountPoint](const ShellResult &result) {
            if (result.status != 0) {
                // Still mounted: it stays listed with its folder, so it can be unmounted later.
                const QString last = lastLine(result.output);
                setSnapshotStatus(
                    isAdminCancelled(result)
                        ? QStringLiteral("Unmount cancelled. ") + snapshot.name +
                              QStringLiteral(" is still mounted.")
                        : QStringLiteral("Unmount failed: ") +
                              (last.isEmpty() ? QStringLiteral("unknown error") : last));
                return;
            }
            removeMountPoint(mountPoint);
            m_mounted.removeIf(
                [&mountPoint](const auto &entry) { return entry.second == mountPoint; });
            setMountPoint(snapshot, std::nullopt);
            setSnapshotStatus(QStringLiteral("Unmounted."));
        });
}

void MacRecoveryModel::unmountAllMounted()
{
    const auto mounted = m_mounted;
    for (const auto &[name, folder] : mounted) {
        const ShellResult result =
            runShellAsAdminBlocking(commandLine(m_restorePoints->unmountCommand(folder)));
        if (result.status == 0) {
            removeMountPoint(folder);
            m_mounted.removeIf(
                [&unmounted = folder](const auto &entry) { return entry.second == unmounted; });
        } else {
            qCWarning(lcMacRecovery) << "could not unmount" << name << "at" << folder;
        }
    }
}

void MacRecoveryModel::refreshSnapshots()
{
    scanSnapshots();
}

void MacRecoveryModel::mountSnapshot(const QString &id)
{
    for (const Snapshot &snapshot : std::as_const(m_snapshots)) {
        if (snapshot.id == id) {
            mount(snapshot);
            return;
        }
    }
}

void MacRecoveryModel::unmountSnapshot(const QString &id)
{
    for (const Snapshot &snapshot : std::as_const(m_snapshots)) {
        if (snapshot.id == id) {
            unmount(snapshot);
            return;
        }
    }
}

std::optional<bool> MacRecoveryModel::rootFileSystemEncrypted()
{
    // The same reading the secure wipe takes of a volume: encrypted when the file system sits
    // on a dm-crypt device. A root that rests on no block device (an overlay, a network file
    // system) can't be told.
    const std::optional<VolumeInfo> volume = VolumeInfo::read(QStringLiteral("/"));
    if (!volume || volume->device.isEmpty())
        return std::nullopt;
    return volume->encrypted;
}

QString MacRecoveryModel::hintTextFor(bool restorePointsAvailable, bool checked,
                                      std::optional<bool> encrypted)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(restorePointsAvailable)
    Q_UNUSED(checked)
    Q_UNUSED(encrypted)
    return QStringLiteral(
        "Your Trash is empty, and there are no local APFS restore points (those only show up "
        "once Time Machine has run). Your Mac's internal disk is encrypted, so anything already "
        "deleted from it can't be carved back. That's expected. To recover truly deleted files, "
        "use the carver below on an external drive, SD card, or disk image.");
#else
    QStringList sentences;
    sentences << (restorePointsAvailable
                      ? QStringLiteral("Your Trash is empty, and there are no restore points.")
                      : QStringLiteral("Your Trash is empty, and this system keeps no restore "
                                       "points that Korvane can list."));
    if (checked && !encrypted) {
        sentences << QStringLiteral(
            "Whether the disk this system starts from is encrypted could not be checked.");
    } else if (checked && *encrypted) {
        sentences << QStringLiteral("The disk this system starts from is encrypted, so its raw "
                                    "blocks hold nothing that can be carved back.");
    } else if (checked) {
        sentences << QStringLiteral(
            "The disk this system starts from is not encrypted, so files deleted from it may "
            "still be there until new data overwrites them: stop writing to it, and carve an "
            "image of it made from another system.");
    }
    sentences << QStringLiteral("To recover truly deleted files, use the carver below on an "
                                "external drive, SD card, or disk image.");
    return sentences.join(u' ');
#endif
}

QString MacRecoveryModel::hintText() const
{
    return hintTextFor(m_restorePoints->isAvailable(), m_encryptionChecked, m_rootEncrypted);
}

void MacRecoveryModel::checkEncryption()
{
#ifndef Q_OS_MACOS
    if (m_encryptionAsked || !m_encryptionProbe)
        return;
    m_encryptionAsked = true;
    QPointer<MacRecoveryModel> self(this);
    Continuation::after(QtConcurrent::run(workPool(), m_encryptionProbe))
        .then(this, [self](const std::optional<bool> &encrypted) {
            if (!self)
                return;
            self->m_encryptionChecked = true;
            self->m_rootEncrypted = encrypted;
            emit self->hintTextChanged();
        });
#endif
}

void MacRecoveryModel::refreshOnShow()
{
    checkEncryption();
    const auto trash = m_trashItems.isEmpty() ? scanTrash() : QtFuture::makeReadyFuture();
    Continuation::after(trash)
        .then(this,
              [this] {
                  return m_snapshots.isEmpty() ? scanSnapshots() : QtFuture::makeReadyFuture();
              })
        .unwrap()
        .then(this, [this] { return scanDrives(); })
        .unwrap();
}

// Carving.

QFuture<void> MacRecoveryModel::carve(qint64 size, const std::optional<QString> &name)
{
    if (m_carveSource.isEmpty()) {
        setCarveStatus(QStringLiteral("Choose a disk image or drive to scan first."));
        return QtFuture::makeReadyFuture();
    }
    if (m_isCarving)
        return QtFuture::makeReadyFuture();
    const QString source = m_carveSource;
    const QString output = m_carveOutput.isEmpty() ? defaultRecoveryFolder() : m_carveOutput;
    setCarveOutput(output);
    if (BlockDevices::writesOntoSource(output, source)) {
        setCarveStatus(QStringLiteral("Choose a recovery folder on another drive: writing to "
                                      "the drive being scanned could overwrite the files you "
                                      "want back."));
        return QtFuture::makeReadyFuture();
    }
    setIsCarving(true);
    setRecovered({});
    setCarveUnwritten({}, 0);
    setCarveScanned(0);
    const qint64 total = size >= 1 ? size : Carver::fileSize(source);
    setCarveTotal(total);
    m_runName = name.value_or(QFileInfo(source).fileName());
    m_runOutput = output;
    setCarveStatus(QStringLiteral("Scanning ") + m_runName + QStringLiteral("…"));
    auto state = std::make_shared<CarveState>();
    m_carveState = state;
    emit carveStateChanged();

    // A raw disk opened for us by the administrator is read through that descriptor.
    std::shared_ptr<RawDiskAccess::Grant> grant =
        m_grant && m_grant->path() == source ? m_grant : nullptr;
    const Carver::Categories enabled = m_carveEnabled;
    workPool()->start(
        [source, output, enabled, total, state, grant] {
            Carver::Hooks hooks;
            hooks.isCancelled = [state] {
                QMutexLocker lock(&state->lock);
                return state->cancelledFlag;
            };
            hooks.progress = [state](qint64 read, qint64 all) {
                QMutexLocker lock(&state->lock);
                state->s = read;
                state->t = all;
            };
            hooks.found = [state](const Carver::Recovered &file) {
                QMutexLocker lock(&state->lock);
                state->f.append(file);
            };
            hooks.notWritten = [state](int error) {
                QMutexLocker lock(&state->lock);
                ++state->unwritten[error];
            };
            hooks.pastLimit = [state] {
                QMutexLocker lock(&state->lock);
                ++state->pastLimit;
            };
            hooks.withdrawn = [state](const Carver::Recovered &file) {
                QMutexLocker lock(&state->lock);
                state->f.removeIf(
                    [&file](const Carver::Recovered &listed) { return listed.id == file.id; });
            };
            const Carver::Source from{source, grant ? grant->descriptor() : -1};
            Carver::ScanResult result = Carver::scan(from, output, enabled, total, hooks);
            QMutexLocker lock(&state->lock);
            state->f = std::move(result.files);
            state->unwritten = result.unwritten;
            state->pastFileLimit = result.pastFileLimit;
            state->pastByteLimit = result.pastByteLimit;
            state->pastSizeLimit = result.pastSizeLimit;
            state->cutAtSizeLimit = result.cutAtSizeLimit;
            state->leftPastSizeLimit = result.leftPastSizeLimit;
            state->pastLimit = result.pastLimitCount();
            state->end = result.end;
            state->doneFlag = true;
        },
        // Below the scans the user waits on, as a background chore.
        -1);

    m_runDone = std::make_shared<QPromise<void>>();
    m_runDone->start();
    m_poll.start();
    return m_runDone->future();
}

void MacRecoveryModel::pollCarve()
{
    if (!m_carveState)
        return;
    qint64 scanned = 0;
    qint64 total = 0;
    QList<Carver::Recovered> found;
    QMap<int, int> unwritten;
    int pastLimit = 0;
    bool done = false;
    {
        QMutexLocker lock(&m_carveState->lock);
        scanned = m_carveState->s;
        total = m_carveState->t;
        found = m_carveState->f;
        unwritten = m_carveState->unwritten;
        pastLimit = m_carveState->pastLimit;
        done = m_carveState->doneFlag;
    }
    setCarveScanned(scanned);
    setCarveTotal(total);
    setRecovered(found);
    setCarveUnwritten(unwritten, pastLimit);
    if (done)
        finishCarve();
}

void MacRecoveryModel::finishCarve()
{
    m_poll.stop();
    Carver::ScanEnd end = Carver::ScanEnd::Finished;
    int pastFileLimit = 0;
    int pastByteLimit = 0;
    QList<Carver::PastSizeLimit> pastSizeLimit;
    int cutAtSizeLimit = 0;
    qint64 leftPastSizeLimit = 0;
    {
        QMutexLocker lock(&m_carveState->lock);
        end = m_carveState->end;
        cutAtSizeLimit = m_carveState->cutAtSizeLimit;
        leftPastSizeLimit = m_carveState->leftPastSizeLimit;
        pastFileLimit = m_carveState->pastFileLimit;
        pastByteLimit = m_carveState->pastByteLimit;
        pastSizeLimit = m_carveState->pastSizeLimit;
    }
    setIsCarving(false);
    const qsizetype count = m_recovered.size();
    CarveSummary::Outcome outcome{end,           int(count),    m_carveUnwritten,
                                  m_runOutput,   m_runName,     m_carveScanned,
                                  pastFileLimit, pastByteLimit, pastSizeLimit};
    outcome.cutAtSizeLimit = cutAtSizeLimit;
    outcome.leftPastSizeLimit = leftPastSizeLimit;
    setCarveStatus(CarveSummary::sentence(outcome));
    if (count > 0 && m_reveal)
        m_reveal(m_runOutput);
    if (m_runDone) {
        m_runDone->finish();
        m_runDone.reset();
    }
}

QFuture<void> MacRecoveryModel::carveDrive(const Drive &drive)
{
    if (m_isCarving || m_isAskingForAccess)
        return QtFuture::makeReadyFuture();
    const QString raw = DriveListing::rawDevicePath(drive.device);
    const bool granted = m_grant && m_grant->path() == raw;
    const auto start = [this, raw, drive] {
        setCarveSource(raw);
        if (m_carveOutput.isEmpty())
            setCarveOutput(defaultRecoveryFolder());
        return carve(drive.size, drive.name);
    };
    if (granted || RawDiskAccess::canOpenForReading(raw))
        return start();

#ifdef Q_OS_MACOS
    setCarveStatus(QStringLiteral("Asking macOS for permission to read ") + drive.name +
                   QStringLiteral("…"));
#else
    setCarveStatus(QStringLiteral("Asking for permission to read ") + drive.name +
                   QStringLiteral("…"));
#endif
    m_isAskingForAccess = true;
    return Continuation::after(
               QtConcurrent::run(processPool(), [raw] { return RawDiskAccess::request(raw); }))
        .then(this,
              [this, drive, start](const std::shared_ptr<RawDiskAccess::Grant> &grant) {
                  m_isAskingForAccess = false;
                  if (!grant) {
                      setCarveStatus(
                          QStringLiteral("Couldn't get read access to ") + drive.name +
                          QStringLiteral(". You can still choose a disk image instead."));
                      return QtFuture::makeReadyFuture();
                  }
                  m_grant = grant;
                  return start();
              })
        .unwrap();
}

QList<MacRecoveryModel::Drive> MacRecoveryModel::listDrives()
{
    return DriveListing::listDrives();
}

QFuture<void> MacRecoveryModel::scanDrives()
{
    setIsScanningDrives(true);
    return Continuation::after(QtConcurrent::run(workPool(), [] { return listDrives(); }))
        .then(this, [this](const QList<Drive> &drives) {
            setDrives(drives);
            setIsScanningDrives(false);
        });
}

void MacRecoveryModel::refreshDrives()
{
    scanDrives();
}

void MacRecoveryModel::carveDriveById(const QString &id)
{
    for (const Drive &drive : std::as_const(m_drives)) {
        if (drive.id == id) {
            carveDrive(drive);
            return;
        }
    }
}

void MacRecoveryModel::startCarving()
{
    carve();
}

void MacRecoveryModel::stopCarving()
{
    if (!m_carveState)
        return;
    {
        QMutexLocker lock(&m_carveState->lock);
        m_carveState->cancelledFlag = true;
    }
    setCarveStatus(QStringLiteral("Stopping…"));
}

void MacRecoveryModel::toggleCategory(const QString &id)
{
    const std::optional<Carver::Category> category = Carver::fromRaw(id);
    if (!category)
        return;
    Carver::Categories next = m_carveEnabled;
    if (next.contains(*category))
        next.remove(*category);
    else
        next.insert(*category);
    setCarveEnabled(next);
}

void MacRecoveryModel::chooseSource(const QUrl &file)
{
    if (file.isLocalFile())
        setCarveSource(file.toLocalFile());
}

void MacRecoveryModel::chooseOutput(const QUrl &folder)
{
    if (folder.isLocalFile())
        setCarveOutput(folder.toLocalFile());
}

void MacRecoveryModel::revealOutput() const
{
    if (!m_carveOutput.isEmpty() && m_reveal)
        m_reveal(m_carveOutput);
}

QUrl MacRecoveryModel::desktopFolder() const
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? QUrl() : QUrl::fromLocalFile(desktop);
}

void MacRecoveryModel::openRecovered(const QString &path) const
{
    if (m_open)
        m_open(path);
}
