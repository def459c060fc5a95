#include "BackupModel.h"

BackupModel::BackupModel(QObject *parent)
    : TaskPane(QStringLiteral("Backup to Storage"), QString(), {QStringLiteral("backup")},
               {QStringLiteral("backup"), QStringLiteral("--apply")},
               QStringLiteral("Snapshot now"), parent)
{
}

QVariant BackupModel::latestSnapshotValue() const
{
    return m_latestSnapshot ? QVariant(*m_latestSnapshot) : QVariant();
}

QVariant BackupModel::volumeFreeValue() const
{
    return m_volumeFree ? QVariant(*m_volumeFree) : QVariant();
}

QFuture<void> BackupModel::refresh()
{
    // Reading the archive drive's state belongs to the backup hub itself.
    return TaskPane::refresh();
}
