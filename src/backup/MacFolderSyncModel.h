#pragma once

#include "FolderMirrorRun.h"
#include "RunningWork.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class MountWatcher;

// Mirrors chosen folders of this computer into a folder on a backup drive with rsync: by
// hand, from the setup wizard, or by itself when the drive is plugged in. The choices live
// in the settings "vxSyncSources", "vxSyncDest", "vxSyncAuto", "vxSyncMirror" and
// "vxSyncLastRun", each written whenever its property is assigned; "vxSyncStoppedAt" says when
// the latest run was stopped before its end, "vxSyncRunningSince" when the run going now
// began (left by a run the app never saw end, it reads as one stopped partway).
class MacFolderSyncModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    // Folder paths, in run order
    Q_PROPERTY(QStringList sources READ sources WRITE setSources NOTIFY sourcesChanged)
    // Path -> the folder inside the destination its copy went into in the last run
    Q_PROPERTY(QVariantMap targetFolders READ targetFolders NOTIFY targetFoldersChanged)
    // Path -> why the last run did not back that folder up
    Q_PROPERTY(QVariantMap sourceProblems READ sourceProblems NOTIFY sourceProblemsChanged)
    // undefined while none is chosen
    Q_PROPERTY(QVariant destination READ destinationValue WRITE setDestinationValue NOTIFY
                   destinationChanged)
    Q_PROPERTY(
        bool autoOnConnect READ autoOnConnect WRITE setAutoOnConnect NOTIFY autoOnConnectChanged)
    Q_PROPERTY(bool mirror READ mirror WRITE setMirror NOTIFY mirrorChanged)
    // undefined before the first successful run
    Q_PROPERTY(QVariant lastRun READ lastRunValue NOTIFY lastRunChanged)
    // from lastRun, and from when the latest run was stopped partway, when it was
    Q_PROPERTY(QString lastRunText READ lastRunText NOTIFY lastRunChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(QString progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool destMounted READ destMounted NOTIFY destMountedChanged)
    // "No drive chosen", "Drive connected" or "Drive not connected": nothing is said of a
    // drive before a destination names one.
    Q_PROPERTY(QString driveText READ driveText NOTIFY driveTextChanged)
    Q_PROPERTY(bool watching READ watching NOTIFY watchingChanged)
    // Where the destination chooser starts: the folder drives mount in. (The folder chooser
    // starts in the home folder.)
    Q_PROPERTY(QUrl drivesFolder READ drivesFolder CONSTANT)

public:
    // mountRoots: the folders under which drives mount by name (tests pass their own).
    explicit MacFolderSyncModel(QObject *parent = nullptr);
    MacFolderSyncModel(const QStringList &mountRoots, QObject *parent);

    [[nodiscard]] QStringList sources() const { return m_sources; }
    void setSources(const QStringList &sources);
    [[nodiscard]] QVariantMap targetFolders() const { return m_targetFolders; }
    [[nodiscard]] QVariantMap sourceProblems() const { return m_sourceProblems; }
    [[nodiscard]] std::optional<QString> destination() const { return m_destination; }
    void setDestination(const std::optional<QString> &destination);
    [[nodiscard]] QVariant destinationValue() const;
    void setDestinationValue(const QVariant &value);
    [[nodiscard]] bool autoOnConnect() const { return m_autoOnConnect; }
    void setAutoOnConnect(bool on);
    [[nodiscard]] bool mirror() const { return m_mirror; }
    void setMirror(bool on);
    [[nodiscard]] std::optional<QDateTime> lastRun() const { return m_lastRun; }
    [[nodiscard]] QVariant lastRunValue() const;
    // When the latest run was stopped before its end; none once a later run went to its end.
    [[nodiscard]] std::optional<QDateTime> stoppedAt() const { return m_stoppedAt; }
    [[nodiscard]] QString lastRunText() const;
    [[nodiscard]] bool isSyncing() const { return m_isSyncing; }
    [[nodiscard]] QString progress() const { return m_progress; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] bool destMounted() const { return m_destMounted; }
    [[nodiscard]] QString driveText() const;
    [[nodiscard]] bool watching() const { return m_watching; }
    [[nodiscard]] QUrl drivesFolder() const;

    // Whether the destination's drive is there: for a folder on a drive, a file system really
    // mounted at the drive's root (a folder left where the drive would be does not count);
    // for a folder on the start-up disk, that the folder exists.
    Q_INVOKABLE void refreshMounted();
    // Registers the mount and unmount watcher once.
    Q_INVOKABLE void startWatching();
    Q_INVOKABLE void addSource(const QUrl &folder);
    Q_INVOKABLE void removeSource(const QString &path);
    // A folder picked in a chooser becomes the destination; the drive is tested again.
    Q_INVOKABLE void chooseDestination(const QUrl &folder);
    // One mirror run; refused (status says why) without a destination, while a run goes on,
    // or while the drive is absent. A run that starts may still refuse the whole backup
    // folder or single sources (status and sourceProblems say why) after its checks on the
    // drive; syncFinished() follows the end of every run that started.
    Q_INVOKABLE void sync();
    // Stops the run: the folder being copied stops where it is, no other is started, and the
    // status says which folders were copied, which was stopped partway and which not started.
    Q_INVOKABLE void stopSync();

    // Whether anything exists at a path; the screens' rows mark missing folders with it.
    Q_INVOKABLE static bool pathExists(const QString &path);

    // The volume that holds a path ("/Volumes/<name>" or "<mount root>/<name>").
    [[nodiscard]] static QString volumeRoot(const QString &path);

    // The rsync the runs start (tests hand a stand-in).
    void setRsyncForTesting(const QString &program) { m_rsync = program; }

public slots:
    // A volume was mounted or unmounted somewhere.
    void driveChanged();

signals:
    void sourcesChanged();
    void destinationChanged();
    void autoOnConnectChanged();
    void mirrorChanged();
    void lastRunChanged();
    void isSyncingChanged();
    void progressChanged();
    void statusChanged();
    void destMountedChanged();
    void driveTextChanged();
    void watchingChanged();
    void targetFoldersChanged();
    void sourceProblemsChanged();
    void syncFinished();

private:
    void load();
    void saveSources();
    void setLastRun(const std::optional<QDateTime> &when);
    void setStoppedAt(const std::optional<QDateTime> &when);
    void setSyncing(bool syncing);
    void setProgress(const QString &text);
    void setStatus(const QString &text);
    void setDestMounted(bool mounted);
    [[nodiscard]] bool isDestinationThere(const QString &destination) const;
    // The backup folder's path as what it is: links resolved down to the drive it lies on.
    [[nodiscard]] QString destinationAsItIs(const QString &destination) const;
    // The mount roots and, for one reached through a link, where it leads.
    [[nodiscard]] QStringList mountRootsAsTheyAre() const;
    void startJobs(const FolderMirrorRun::Prepared &prepared);
    void runNext();
    void noteResult(const FolderMirrorRun::Job &job, const FolderMirrorRun::Result &result);
    // cutOff: the run was ended from outside (the app's end) rather than by its stop.
    void finishRun(const QString &refusal = {}, bool cutOff = false);
    [[nodiscard]] QString stoppedText() const;
    void setTargetFolders(const QVariantMap &folders);
    void setSourceProblems(const QVariantMap &problems);

    QStringList m_mountRoots;
    QString m_rsync = FolderMirrorRun::Setup().rsync;
    QStringList m_sources;
    std::optional<QString> m_destination;
    bool m_autoOnConnect = false;
    bool m_mirror = false;
    std::optional<QDateTime> m_lastRun;
    std::optional<QDateTime> m_stoppedAt;
    bool m_isSyncing = false;
    QString m_progress;
    QString m_status;
    bool m_destMounted = false;
    bool m_watching = false;
    MountWatcher *m_watcher = nullptr;

    QVariantMap m_targetFolders;
    QVariantMap m_sourceProblems;

    // The run in progress.
    FolderMirrorRun::Setup m_setup;
    QList<FolderMirrorRun::Job> m_jobs;
    qsizetype m_next = 0;
    int m_ok = 0;
    int m_failed = 0;
    int m_driveFailed = 0;          // failures the drive may be to blame for
    QStringList m_keptEmpty;        // sources, and mounts inside them, that were empty
    QStringList m_notMounted;       // mounts inside sources that were not mounted
    QStringList m_unreadableMounts; // mounts inside sources that could not be opened
    QStringList m_mountedMeanwhile; // mounts inside sources that appeared during the copy
    QStringList m_emptyThenChanged; // sources empty at the copy's start, replaced by its end
    QStringList m_removed;          // sources removed after the checks, before rsync read them
    QStringList m_replaced;
    QStringList m_failures;   // what went wrong, for failures the drive is not to blame for
    QStringList m_notDeleted; // mirrors that deleted nothing, each with why
    QStringList m_notBackedUp;
    QStringList m_copiedNames; // the folders copied in full, in run order
    QString m_cutOff;          // the folder a stop ended partway
    bool m_stopAsked = false;
    quint64 m_run = 0; // which run a late answer belongs to
    std::shared_ptr<ProcessControl> m_control;
    RunningWork::Registration m_work;
};
