#include "BackupModel.h"

#include "ArchiveDriveState.h"

#include "Continuation.h"
#include "Sorvick.h"
#include "Volumes.h"
#include "WorkPool.h"

#include <QPointer>
#include <QtConcurrent>

BackupModel::BackupModel(QObject *parent)
    : TaskPane(QStringLiteral("Backup to Storage"),
               QStringLiteral("Takes a snapshot of ~/Documents/GitHub and saves it to "
                              "%1/Backups/GitHub/<date>. Build output, caches, and "
                              "environments are left out. Files that haven't changed are "
                              "hard-linked to the last snapshot, so each run only uses space for "
                              "what's new. Runs sorvick backup.")
                   .arg(archiveDriveRoot()),
               {QStringLiteral("backup")}, {QStringLiteral("backup"), QStringLiteral("--apply")},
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

QString BackupModel::archiveRoot()
{
    return archiveDriveRoot();
}

QString BackupModel::snapshotFolder()
{
    return archiveRoot() + QStringLiteral("/Backups/GitHub");
}

QFuture<void> BackupModel::refresh()
{
    const QString root = archiveRoot();
    const QString folder = snapshotFolder();
    QPointer<BackupModel> self(this);
    // The helper is looked for again each time: it may have been put in place meanwhile.
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [root, folder] {
                                                     return std::pair(
                                                         readArchiveDriveState(root, folder),
                                                         sorvickScriptProblem());
                                                 }))
        .then(this,
              [self](const std::pair<ArchiveDriveState, QString> &read) {
                  if (self)
                      self->apply(read.first, read.second);
              })
        .future();
}

void BackupModel::apply(const ArchiveDriveState &state, const QString &helperProblem)
{
    if (helperProblem != m_helperProblem) {
        m_helperProblem = helperProblem;
        emit helperProblemChanged();
    }
    if (state.mounted != m_isMounted) {
        m_isMounted = state.mounted;
        emit isMountedChanged();
    }
    if (state.freeBytes != m_volumeFree) {
        m_volumeFree = state.freeBytes;
        emit volumeFreeChanged();
    }
    if (state.latest != m_latestSnapshot) {
        m_latestSnapshot = state.latest;
        emit latestSnapshotChanged();
    }
    if (state.snapshots != m_snapshots) {
        m_snapshots = state.snapshots;
        emit snapshotsChanged();
    }
}
