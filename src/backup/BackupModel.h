#pragma once

#include "TaskPane.h"

#include <QFuture>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The developer snapshot pane of the backup hub: the helper script's "backup" run, and the
// archive drive's state after it. Its state is completed by its own tool; for now only what
// the app shell needs.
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

public:
    explicit BackupModel(QObject *parent = nullptr);

    [[nodiscard]] bool isMounted() const { return m_isMounted; }
    [[nodiscard]] std::optional<QString> latestSnapshot() const { return m_latestSnapshot; }
    [[nodiscard]] QVariant latestSnapshotValue() const;
    [[nodiscard]] QStringList snapshots() const { return m_snapshots; }
    [[nodiscard]] std::optional<qint64> volumeFree() const { return m_volumeFree; }
    [[nodiscard]] QVariant volumeFreeValue() const;

    QFuture<void> refresh() override;

signals:
    void isMountedChanged();
    void latestSnapshotChanged();
    void snapshotsChanged();
    void volumeFreeChanged();

private:
    bool m_isMounted = false;
    std::optional<QString> m_latestSnapshot;
    QStringList m_snapshots;
    std::optional<qint64> m_volumeFree;
};
