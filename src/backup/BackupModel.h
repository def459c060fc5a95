#pragma once

#include "TaskPane.h"

#include <QFuture>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct ArchiveDriveState;

// The developer snapshot pane of the backup hub: the helper script's "backup" run of
// ~/Documents/GitHub onto the archive drive, and what the drive holds: whether it is really
// mounted, its free space, the snapshot the "latest" link names and the dated snapshots.
class BackupModel : public TaskPane
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(bool isMounted READ isMounted NOTIFY isMountedChanged)
    // undefined while no snapshot is known
    Q_PROPERTY(QVariant latestSnapshot READ latestSnapshotValue NOTIFY latestSnapshotChanged)
    Q_PROPERTY(QStringList snapshots READ snapshots NOTIFY snapshotsChanged)
    // undefined while the drive's free space is unknown
    Q_PROPERTY(QVariant volumeFree READ volumeFreeValue NOTIFY volumeFreeChanged)
    // Why the helper script can't be run (it is missing, or not trusted); empty when it can.
    Q_PROPERTY(QString helperProblem READ helperProblem NOTIFY helperProblemChanged)

public:
    explicit BackupModel(QObject *parent = nullptr);

    [[nodiscard]] bool isMounted() const { return m_isMounted; }
    [[nodiscard]] std::optional<QString> latestSnapshot() const { return m_latestSnapshot; }
    [[nodiscard]] QVariant latestSnapshotValue() const;
    [[nodiscard]] QStringList snapshots() const { return m_snapshots; }
    [[nodiscard]] std::optional<qint64> volumeFree() const { return m_volumeFree; }
    [[nodiscard]] QVariant volumeFreeValue() const;
    [[nodiscard]] QString helperProblem() const { return m_helperProblem; }

    // Re-reads the drive off the GUI thread; each field notifies only when it changed.
    QFuture<void> refresh() override;
    Q_INVOKABLE void refreshNow() { (void)refresh(); }

    // The archive drive's root (the setting "vxArchiveDrive") and its snapshot folder.
    [[nodiscard]] static QString archiveRoot();
    [[nodiscard]] static QString snapshotFolder();

signals:
    void isMountedChanged();
    void latestSnapshotChanged();
    void snapshotsChanged();
    void volumeFreeChanged();
    void helperProblemChanged();

private:
    void apply(const ArchiveDriveState &state, const QString &helperProblem);

    bool m_isMounted = false;
    std::optional<QString> m_latestSnapshot;
    QStringList m_snapshots;
    std::optional<qint64> m_volumeFree;
    QString m_helperProblem;
};
