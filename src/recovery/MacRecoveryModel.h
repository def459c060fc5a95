#pragma once

#include "CarveState.h"
#include "Carver.h"
#include "MacRecoveryDrive.h"
#include "MacRecoverySnapshot.h"
#include "MacRecoveryTrashItem.h"
#include "RecoveredListModel.h"
#include "RestorePoints.h"
#include "RunningWork.h"
#include "TrashListing.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace RawDiskAccess {
class Grant;
}

// Brings deleted files back on this computer: from the Trash of every volume, from the
// system's restore points, and by carving a disk image, card dump or plugged-in drive.
class MacRecoveryModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    // What the last putting back of a Trash item said (also in status); empty before one.
    Q_PROPERTY(QString restoreMessage READ restoreMessage NOTIFY restoreMessageChanged)
    Q_PROPERTY(QVariantList trashItems READ trashItemsVariant NOTIFY trashItemsChanged)
    Q_PROPERTY(bool isScanningTrash READ isScanningTrash NOTIFY isScanningTrashChanged)
    Q_PROPERTY(QString trashStatus READ trashStatus NOTIFY trashStatusChanged)
    Q_PROPERTY(QVariantList snapshots READ snapshotsVariant NOTIFY snapshotsChanged)
    Q_PROPERTY(bool isScanningSnapshots READ isScanningSnapshots NOTIFY isScanningSnapshotsChanged)
    Q_PROPERTY(QString snapshotStatus READ snapshotStatus NOTIFY snapshotStatusChanged)
    Q_PROPERTY(QString bootDevice READ bootDeviceText NOTIFY bootDeviceChanged)
    // Whether this system keeps restore points at all.
    Q_PROPERTY(bool restorePointsAvailable READ restorePointsAvailable CONSTANT)
    // Empty when none is chosen.
    Q_PROPERTY(QString carveSource READ carveSource WRITE setCarveSource NOTIFY carveSourceChanged)
    // Empty for the default recovery folder.
    Q_PROPERTY(QString carveOutput READ carveOutput WRITE setCarveOutput NOTIFY carveOutputChanged)
    // Every category with its title and whether it is looked for: {id, title, on}.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY carveEnabledChanged)
    Q_PROPERTY(bool hasEnabledCategory READ hasEnabledCategory NOTIFY carveEnabledChanged)
    Q_PROPERTY(bool isCarving READ isCarving NOTIFY isCarvingChanged)
    Q_PROPERTY(qint64 carveScanned READ carveScanned NOTIFY carveScannedChanged)
    Q_PROPERTY(qint64 carveTotal READ carveTotal NOTIFY carveTotalChanged)
    Q_PROPERTY(double carveProgress READ carveProgress NOTIFY carveProgressChanged) // derived
    Q_PROPERTY(int recoveredCount READ recoveredCount NOTIFY recoveredChanged)
    // Files the run found: written ones and those that could not be written.
    Q_PROPERTY(int carveFoundCount READ carveFoundCount NOTIFY carveCountsChanged)
    Q_PROPERTY(int carveUnwrittenCount READ carveUnwrittenCount NOTIFY carveCountsChanged)
    Q_PROPERTY(RecoveredListModel *photoResults READ photoResults CONSTANT)
    Q_PROPERTY(RecoveredListModel *otherResults READ otherResults CONSTANT)
    Q_PROPERTY(QString carveStatus READ carveStatus WRITE setCarveStatus NOTIFY carveStatusChanged)
    Q_PROPERTY(bool hasCarveState READ hasCarveState NOTIFY carveStateChanged)
    Q_PROPERTY(QVariantList drives READ drivesVariant NOTIFY drivesChanged)
    Q_PROPERTY(bool isScanningDrives READ isScanningDrives NOTIFY isScanningDrivesChanged)
    // What the source row says about carveSource: its name and size, or that it is a raw disk.
    Q_PROPERTY(QString carveSourceDescription READ carveSourceDescription NOTIFY carveSourceChanged)
    // The hint shown when there is nothing to bring back from the built-in disk.
    Q_PROPERTY(QString hintText READ hintText NOTIFY hintTextChanged)

public:
    using TrashItem = MacRecoveryTrashItem;
    using Snapshot = MacRecoverySnapshot;
    using Drive = MacRecoveryDrive;

    explicit MacRecoveryModel(QObject *parent = nullptr);
    ~MacRecoveryModel() override;

    // The home folder's "Desktop/Korvane Recovered".
    [[nodiscard]] static QString defaultRecoveryFolder();

    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);
    [[nodiscard]] QString restoreMessage() const { return m_restoreMessage; }
    [[nodiscard]] const QList<TrashItem> &trashItems() const { return m_trashItems; }
    [[nodiscard]] QVariantList trashItemsVariant() const;
    [[nodiscard]] bool isScanningTrash() const { return m_isScanningTrash; }
    [[nodiscard]] QString trashStatus() const { return m_trashStatus; }
    [[nodiscard]] const QList<Snapshot> &snapshots() const { return m_snapshots; }
    [[nodiscard]] QVariantList snapshotsVariant() const;
    [[nodiscard]] bool isScanningSnapshots() const { return m_isScanningSnapshots; }
    [[nodiscard]] QString snapshotStatus() const { return m_snapshotStatus; }
    [[nodiscard]] std::optional<QString> bootDevice() const { return m_bootDevice; }
    [[nodiscard]] QString bootDeviceText() const { return m_bootDevice.value_or(QString()); }
    [[nodiscard]] bool restorePointsAvailable() const { return m_restorePoints->isAvailable(); }
    [[nodiscard]] QString carveSource() const { return m_carveSource; }
    void setCarveSource(const QString &value);
    [[nodiscard]] QString carveOutput() const { return m_carveOutput; }
    void setCarveOutput(const QString &value);
    [[nodiscard]] const Carver::Categories &carveEnabled() const { return m_carveEnabled; }
    void setCarveEnabled(const Carver::Categories &value);
    [[nodiscard]] QVariantList categories() const;
    [[nodiscard]] bool hasEnabledCategory() const { return !m_carveEnabled.isEmpty(); }
    [[nodiscard]] bool isCarving() const { return m_isCarving; }
    [[nodiscard]] qint64 carveScanned() const { return m_carveScanned; }
    [[nodiscard]] qint64 carveTotal() const { return m_carveTotal; }
    [[nodiscard]] double carveProgress() const;
    [[nodiscard]] const QList<Carver::Recovered> &recovered() const { return m_recovered; }
    [[nodiscard]] int recoveredCount() const { return int(m_recovered.size()); }
    [[nodiscard]] int carveUnwrittenCount() const;
    [[nodiscard]] int carveFoundCount() const { return recoveredCount() + carveUnwrittenCount(); }
    [[nodiscard]] RecoveredListModel *photoResults() const { return m_photoResults; }
    [[nodiscard]] RecoveredListModel *otherResults() const { return m_otherResults; }
    [[nodiscard]] QString carveStatus() const { return m_carveStatus; }
    void setCarveStatus(const QString &value);
    [[nodiscard]] std::shared_ptr<CarveState> carveState() const { return m_carveState; }
    [[nodiscard]] bool hasCarveState() const { return m_carveState != nullptr; }
    [[nodiscard]] const QList<Drive> &drives() const { return m_drives; }
    [[nodiscard]] QVariantList drivesVariant() const;
    [[nodiscard]] bool isScanningDrives() const { return m_isScanningDrives; }
    [[nodiscard]] QString carveSourceDescription() const;
    [[nodiscard]] QString hintText() const;

    // Whether the file system the system starts from sits on an encrypted device: none when
    // that could not be told. Blocks (it runs findmnt and lsblk); call it off the GUI thread.
    [[nodiscard]] static std::optional<bool> rootFileSystemEncrypted();
    // The hint for a system whose restore points can (or can't) be listed, whose start-up disk
    // is encrypted or not (none: not known), once that check has ended (checked).
    [[nodiscard]] static QString hintTextFor(bool restorePointsAvailable, bool checked,
                                             std::optional<bool> encrypted);

    // The Trash.
    QFuture<void> scanTrash();
    // Every Trash folder's entries: the home Trash (homeTrashFiles, its "files" folder), the
    // per-user Trash at the top of each volume under volumeRoots, and the Trash of each drive
    // mounted below home (none when home is empty).
    [[nodiscard]] static QList<TrashItem> listTrashItems(const QString &homeTrashFiles, uint uid,
                                                         const QStringList &volumeRoots,
                                                         QStringList *refused = nullptr,
                                                         const QByteArray &home = {});
    // Moves the item into the folder under a free name, the way restore() does, on the calling
    // thread (blocking): its Trash is opened again as it was listed (a link or a mount put
    // there since is refused) and the item taken by its own bytes.
    [[nodiscard]] static TrashListing::PutBack putBack(const TrashItem &item,
                                                       const QByteArray &folder);
    // What is said of an item put back: asked is the name it was to go back under, written the
    // one it was stored under (numbered where the folder already held one of that name).
    [[nodiscard]] static QString recoveredText(const QByteArray &asked, const QByteArray &written,
                                               const QByteArray &folderName);
    // Moves the item into folder under a free name, says how it went in status and reads the
    // Trash again after a success. The future ends when the move (and not the listing) has.
    QFuture<void> restore(const TrashItem &item, const QString &folder);
    // The same for a folder given as its path's own bytes.
    QFuture<void> restore(const TrashItem &item, const QByteArray &folder);

    // Restore points.
    QFuture<void> scanSnapshots();
    // The listing itself, off the GUI thread.
    [[nodiscard]] RestorePointProvider::Listing listLocalSnapshots() const;
    // Mounts one read-only in a new private folder (the administrator's password is asked
    // for) and shows it, or shows the folder where it is mounted already.
    QFuture<void> mount(const Snapshot &snapshot);
    // Unmounts one this app mounted; a refused or failed unmount leaves it mounted and says so.
    QFuture<void> unmount(const Snapshot &snapshot);
    // Unmounts every restore point this app mounted and still holds, waiting for each; the
    // app calls it as it quits.
    void unmountAllMounted();

    // Carving.
    QFuture<void> carve(qint64 size = 0, const std::optional<QString> &name = std::nullopt);
    QFuture<void> carveDrive(const Drive &drive);
    QFuture<void> scanDrives();
    [[nodiscard]] static QList<Drive> listDrives();

    // What the screen does. When it is shown: the Trash when none is listed, then the restore
    // points when none are listed, then always the drives, one after the other.
    Q_INVOKABLE void refreshOnShow();
    Q_INVOKABLE void refreshTrash();
    Q_INVOKABLE void refreshSnapshots();
    Q_INVOKABLE void mountSnapshot(const QString &id);
    Q_INVOKABLE void unmountSnapshot(const QString &id);
    Q_INVOKABLE void restoreItem(const QString &id, const QUrl &folder);
    Q_INVOKABLE void refreshDrives();
    Q_INVOKABLE void carveDriveById(const QString &id);
    Q_INVOKABLE void startCarving();
    Q_INVOKABLE void stopCarving();
    Q_INVOKABLE void toggleCategory(const QString &id);
    Q_INVOKABLE void chooseSource(const QUrl &file);
    Q_INVOKABLE void chooseOutput(const QUrl &folder);
    Q_INVOKABLE void revealOutput() const;
    Q_INVOKABLE void openRecovered(const QString &path) const;
    // Where the folder panels start: the user's Desktop.
    Q_INVOKABLE [[nodiscard]] QUrl desktopFolder() const;
    // Where the chooser for putting back the item id starts: the folder it was deleted from,
    // while that is there, else the desktop.
    Q_INVOKABLE [[nodiscard]] QUrl recoverFolderFor(const QString &id) const;

    // Test seams: where the desktop shows a folder or opens a file, and which volumes' Trash
    // folders are read.
    void setRevealer(std::function<void(const QString &)> reveal) { m_reveal = std::move(reveal); }
    void setFileOpener(std::function<void(const QString &)> open) { m_open = std::move(open); }
    void setVolumeRoots(const QStringList &roots) { m_volumeRoots = roots; }
    void setRestorePointProvider(std::shared_ptr<RestorePointProvider> provider)
    {
        m_restorePoints = std::move(provider);
    }
    // Runs off the GUI thread in place of rootFileSystemEncrypted().
    void setEncryptionProbe(std::function<std::optional<bool>()> probe)
    {
        m_encryptionProbe = std::move(probe);
    }

signals:
    void statusChanged();
    void restoreMessageChanged();
    void trashItemsChanged();
    void isScanningTrashChanged();
    void trashStatusChanged();
    void snapshotsChanged();
    void isScanningSnapshotsChanged();
    void snapshotStatusChanged();
    void bootDeviceChanged();
    void carveSourceChanged();
    void carveOutputChanged();
    void carveEnabledChanged();
    void isCarvingChanged();
    void carveScannedChanged();
    void carveTotalChanged();
    void carveProgressChanged();
    void recoveredChanged();
    void carveCountsChanged();
    void carveStatusChanged();
    void carveStateChanged();
    void drivesChanged();
    void isScanningDrivesChanged();
    void hintTextChanged();

private:
    void setRestoreMessage(const QString &value);
    void setTrashItems(const QList<TrashItem> &value);
    void setIsScanningTrash(bool value);
    void setTrashStatus(const QString &value);
    void setIsCarving(bool value);
    void setCarveScanned(qint64 value);
    void setCarveTotal(qint64 value);
    void setRecovered(const QList<Carver::Recovered> &value);
    void setCarveUnwritten(const QMap<int, int> &value, int pastLimit);
    void setDrives(const QList<Drive> &value);
    void setIsScanningDrives(bool value);
    void setSnapshots(const QList<Snapshot> &value);
    void setIsScanningSnapshots(bool value);
    void setSnapshotStatus(const QString &value);
    void setBootDevice(const std::optional<QString> &value);
    void setMountPoint(const Snapshot &snapshot, const std::optional<QString> &mountPoint);
    void pollCarve();
    void checkEncryption();
    void finishCarve();

    QString m_status;
    QString m_restoreMessage;
    QList<TrashItem> m_trashItems;
    bool m_isScanningTrash = false;
    QString m_trashStatus;
    QList<Snapshot> m_snapshots;
    bool m_isScanningSnapshots = false;
    QString m_snapshotStatus;
    std::optional<QString> m_bootDevice;
    QString m_carveSource;
    QString m_carveOutput;
    Carver::Categories m_carveEnabled;
    bool m_isCarving = false;
    // The carving under way, in the record of running work.
    RunningWork::Registration m_carveWork;
    qint64 m_carveScanned = 0;
    qint64 m_carveTotal = 0;
    QList<Carver::Recovered> m_recovered;
    QMap<int, int> m_carveUnwritten;
    int m_carvePastLimit = 0; // found and not written past the run's limits
    QString m_carveStatus;
    std::shared_ptr<CarveState> m_carveState;
    QList<Drive> m_drives;
    bool m_isScanningDrives = false;

    RecoveredListModel *m_photoResults = nullptr;
    RecoveredListModel *m_otherResults = nullptr;
    QTimer m_poll;
    // The run being polled: its output folder and name for the final sentence, and the
    // future carve() handed out.
    QString m_runOutput;
    QString m_runName;
    std::shared_ptr<QPromise<void>> m_runDone;
    // Read access to a raw disk granted by the administrator, kept for the session.
    std::shared_ptr<RawDiskAccess::Grant> m_grant;
    bool m_isAskingForAccess = false;

    std::function<void(const QString &)> m_reveal;
    std::function<void(const QString &)> m_open;
    QStringList m_volumeRoots;
    std::shared_ptr<RestorePointProvider> m_restorePoints;
    std::function<std::optional<bool>()> m_encryptionProbe;
    // Whether the start-up disk is encrypted: asked once, when the screen is first shown.
    bool m_encryptionAsked = false;
    bool m_encryptionChecked = false;
    std::optional<bool> m_rootEncrypted;
    // The restore points this app mounted and hasn't unmounted: name and folder.
    QList<std::pair<QString, QString>> m_mounted;
};
