// The backups on this computer: finding and describing them, and moving them to the Trash.

#include "DeviceModel.h"

#include "BackupDiscovery.h"
#include "Continuation.h"
#include "Files.h"
#include "TrashError.h"
#include "WorkPool.h"

#include <QSet>
#include <QtConcurrent>

#include <memory>

namespace {

QList<DeviceModelBackupRef> findBackups(const QStringList &roots)
{
    QList<BackupDiscovery::Found> found;
    QSet<QString> seen;
    for (const QString &root : roots) {
        for (const QString &folder : BackupDiscovery::backupFolders(root)) {
            if (seen.contains(folder))
                continue;
            seen.insert(folder);
            found.append(BackupDiscovery::read(folder));
        }
    }
    BackupDiscovery::sortByDate(found);
    QList<DeviceModelBackupRef> refs;
    refs.reserve(found.size());
    for (const BackupDiscovery::Found &backup : found)
        refs.append(backup.ref);
    return refs;
}

// The Trash's message, or a sentence when the move failed without one.
QString failureOf(QFuture<void> done)
{
    try {
        done.waitForFinished();
    } catch (const TrashError &error) {
        return error.message().isEmpty() ? QStringLiteral("The Trash refused it.")
                                         : error.message();
    } catch (...) {
        return QStringLiteral("The Trash refused it.");
    }
    return {};
}

QString trashQuoted(const QString &name)
{
    return QStringLiteral("\u201c") + name + QStringLiteral("\u201d");
}

struct TrashAllRun
{
    QList<DeviceModelBackupRef> backups;
    qsizetype next = 0;
    int moved = 0;
    int failed = 0;
    QString firstError;
    QPromise<void> done;
};

} // namespace

DeviceModel::BackupRef DeviceModel::readBackupInfo(const QString &folder)
{
    return BackupDiscovery::read(folder).ref;
}

QFuture<void> DeviceModel::refreshBackups()
{
    setBackupListing(ListState::Reading);
    // Where to look depends on which drives are there: known on the worker too.
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [] { return findBackups(BackupDiscovery::searchRoots()); }))
        .then(this, [this](const QList<BackupRef> &backups) {
            setExistingBackups(backups);
            setBackupListing(ListState::Read);
        });
}

QFuture<void> DeviceModel::trashBackup(const BackupRef &backup)
{
    setWorking(true);
    setProgress(QStringLiteral("Moving backup to the Trash\u2026"));
    // Only the folder listed there: another one put in its place is not that backup.
    return Continuation::after(moveListedToTrash(QFile::encodeName(backup.folder), backup.listed))
        .then(this,
              [this, backup](QFuture<void> done) {
                  const QString error = failureOf(done);
                  // Only a backup that is really gone stops being the open one.
                  if (error.isEmpty() && m_backupPath == backup.folder)
                      forgetOpenBackup();
                  setWorking(false);
                  setProgress(QString());
                  if (error.isEmpty())
                      setStatus(QStringLiteral("Moved ") + trashQuoted(backup.name) +
                                QStringLiteral(" to the Trash."));
                  else
                      setStatus(QStringLiteral("Couldn't move ") + trashQuoted(backup.name) +
                                QStringLiteral(" to the Trash: ") + error);
                  return refreshBackups();
              })
        .unwrap();
}

QFuture<void> DeviceModel::trashAllBackups()
{
    setWorking(true);
    setProgress(QStringLiteral("Moving all backups to the Trash\u2026"));
    auto run = std::make_shared<TrashAllRun>();
    run->backups = m_existingBackups.items();
    run->done.start();
    QFuture<void> finished = run->done.future();

    // One move after another, each awaited on the GUI thread, so the count is of moves that
    // really happened.
    // The step holds itself weakly; each pending move holds it until its follow-up ran.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, run, weakStep = std::weak_ptr(step)] {
        if (run->next < run->backups.size()) {
            const BackupRef backup = run->backups.at(run->next++);
            const auto self = weakStep.lock();
            Continuation::after(moveListedToTrash(QFile::encodeName(backup.folder), backup.listed))
                .then(this, [run, self](QFuture<void> done) {
                    const QString error = failureOf(done);
                    if (error.isEmpty()) {
                        ++run->moved;
                    } else {
                        ++run->failed;
                        if (run->firstError.isEmpty())
                            run->firstError = error;
                    }
                    (*self)();
                });
            return;
        }
        forgetOpenBackup();
        setWorking(false);
        setProgress(QString());
        QString status = QStringLiteral("Moved %1 backup%2 to the Trash.")
                             .arg(run->moved)
                             .arg(run->moved == 1 ? QString() : QStringLiteral("s"));
        if (run->failed > 0)
            status += QStringLiteral(" %1 couldn't be moved: %2")
                          .arg(QString::number(run->failed), run->firstError);
        setStatus(status);
        Continuation::after(refreshBackups()).then(this, [run] { run->done.finish(); });
    };
    (*step)();
    return finished;
}
