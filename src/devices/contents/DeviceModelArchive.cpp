// The device archive: the selected categories of the open backup copied into a new dated
// folder, and the automatic backup-and-archive of a newly connected device.

#include "DeviceModel.h"

#include "ArchiveCategories.h"
#include "BackupMediaKind.h"
#include "BackupPhotoFiles.h"
#include "BackupPhotoListing.h"
#include "BackupQueries.h"
#include "ConfinedFolder.h"
#include "Continuation.h"
#include "Counted.h"
#include "DeviceNames.h"
#include "FileReveal.h"
#include "RunningWork.h"
#include "WorkPool.h"

#include <QPointer>
#include <QtConcurrent>

#include <memory>

namespace {

using Category = DeviceModel::ArchiveCategory;

// One run's state, kept across the awaited exports.
struct ArchiveRunState
{
    QString folder; // the new archive folder
    // The backup the run reads; a category met after another backup was opened is not
    // exported from that one.
    std::optional<QString> backupPath;
    std::optional<QString> decryptedPath;
    std::optional<QString> nativeManifestDB;
    QStringList written; // titles of categories whose data was written
    QStringList empty;   // the backup holds nothing of them: an empty folder or a bare table
    QStringList noData;  // written, but the backup gave nothing to read for them: "Title (why)"
    QStringList failed;  // "Title (why)"
    // What a category of files partly copied holds: "Photos: 113 of 115 files; 2 left out: …"
    QStringList counts;
    bool stopped = false; // a stop was heard before every category was archived
    // In the record of running work from the start to the end; its stop is heard between
    // categories and, within the photos, between files.
    std::shared_ptr<BackupCrypto::CancelFlag> stop =
        std::make_shared<BackupCrypto::CancelFlag>(false);
    RunningWork::Registration work;
    bool finished = false;
    QPromise<void> done;
};

struct CategoryWrite
{
    bool ok = false;
    QString error;
};

// One table category's export: the write, whether its query read the backup, and whether the
// table it read had no row.
struct CategoryExport
{
    CategoryWrite write;
    bool read = false;
    bool noRows = false;
    bool absent = false; // the backup holds no such database (BackupQueries::saysAbsent)
    QString why;         // why nothing was read, without a closing full stop
};

// The category's subfolder and its one file, inside the archive folder only.
CategoryWrite writeCategoryFile(const QString &folder, const QString &title,
                                const QString &fileName, const QByteArray &bytes)
{
    ConfinedFolder out(folder, false);
    if (!out.ok())
        return {false, out.error()};
    const ConfinedFolder::Outcome made = out.makeFolder({title});
    if (made != ConfinedFolder::Outcome::Written && made != ConfinedFolder::Outcome::Exists)
        return {false, out.error()};
    switch (out.writeFile({title, fileName}, bytes)) {
    case ConfinedFolder::Outcome::Written:
        return {true, {}};
    case ConfinedFolder::Outcome::Exists:
        return {false, QStringLiteral("a file of that name is there already")};
    default:
        return {false, out.error()};
    }
}

QFuture<SQLResult> categoryQuery(DeviceModel *model, Category category, qint64 limit)
{
    switch (category) {
    case Category::Messages:
        return model->messages(limit);
    case Category::Whatsapp:
        return model->whatsappMessages(limit);
    case Category::Contacts:
        return model->contacts(limit);
    case Category::Calendar:
        return model->calendarEvents(limit);
    case Category::Calls:
        return model->callLog(limit);
    case Category::Notes:
        return model->notes(limit);
    case Category::Safari:
        return model->safariHistory(limit);
    case Category::Photos:
    case Category::Screenshots:
        break;
    }
    return QtFuture::makeReadyFuture(SQLResult{});
}

bool sameBackup(const DeviceModel *model, const ArchiveRunState &run)
{
    return model->backupPath() == run.backupPath && model->decryptedPath() == run.decryptedPath &&
           model->nativeManifestDB() == run.nativeManifestDB;
}

QString archiveFinalText(const ArchiveRunState &run)
{
    const qsizetype count = run.written.size();
    QString text =
        QStringLiteral("Archived ") + QString::number(count) +
        (count == 1 ? QStringLiteral(" category to ") : QStringLiteral(" categories to ")) +
        run.folder + u'.';
    if (!run.counts.isEmpty())
        text += u' ' + run.counts.join(QStringLiteral(". ")) + u'.';
    if (run.stopped)
        text += QStringLiteral(" Stopped before the rest.");
    // Categories with nothing in them are no archived data: named apart, not counted.
    if (!run.empty.isEmpty())
        text += QStringLiteral(" Nothing to archive in this backup for: ") +
                run.empty.join(QStringLiteral(", ")) + u'.';
    if (!run.failed.isEmpty())
        text += QStringLiteral(" Could not write: ") + run.failed.join(QStringLiteral(", ")) + u'.';
    if (!run.noData.isEmpty())
        text += QStringLiteral(" Nothing could be read for: ") +
                run.noData.join(QStringLiteral(", ")) + u'.';
    return text;
}

void finishArchive(DeviceModel *model, const std::shared_ptr<ArchiveRunState> &run)
{
    // Once: a run ended by a failed step may still have a step under way.
    if (run->finished)
        return;
    run->finished = true;
    run->work.end();
    model->setArchiving(false);
    model->setArchiveProgress(QString());
    model->setArchiveStatus(archiveFinalText(*run));
    // An archive cut short by a quit opens no file manager.
    if (!run->folder.isEmpty() && !run->stopped)
        revealInFileManager(run->folder);
    run->done.finish();
}

// The camera roll's files (all photos and videos, or the PNG screenshots) saved into the
// category's new subfolder. Listed and copied for the archive alone: the photo view's list, the
// model's status line and busy flag stay as they were, and no subfolder is shown in the file
// manager (the run shows its archive folder once, at the end).
void archivePhotos(DeviceModel *model, const std::shared_ptr<ArchiveRunState> &run,
                   Category category, const ArchiveCategories::Info &info,
                   const std::function<void()> &next)
{
    const QString subfolder = run->folder + u'/' + info.title;
    ConfinedFolder archive(run->folder, false);
    const ConfinedFolder::Outcome made = archive.makeFolder({info.title});
    if (made != ConfinedFolder::Outcome::Written) {
        run->failed.append(info.title + QStringLiteral(" (") +
                           (made == ConfinedFolder::Outcome::Exists
                                ? QStringLiteral("a folder of that name is there already")
                                : archive.error()) +
                           u')');
        QMetaObject::invokeMethod(model, next, Qt::QueuedConnection);
        return;
    }
    const bool everything = category == Category::Photos;
    const BackupPhotoListing::Request request{
        QStringLiteral("CameraRollDomain"), QStringLiteral("media/dcim/"),
        everything ? std::nullopt : std::optional<QString>(QStringLiteral("png")), everything};
    Continuation::after(model->backupSourcesReady())
        .then(model,
              [request, everything, subfolder, stop = run->stop](const BackupSources &sources) {
                  return QtConcurrent::run(workPool(), [sources, request, everything, subfolder,
                                                        stop] {
                      QList<DeviceModelBackupPhoto> chosen;
                      for (const DeviceModelBackupPhoto &photo :
                           BackupPhotoListing::list(sources, request)) {
                          if (!everything ||
                              ArchiveCategories::keptInPhotos(photo.name, photo.bytes,
                                                              BackupMediaKind::videoExtensions()))
                              chosen.append(photo);
                      }
                      // Saving never replaces a file (a taken name gets a number), so what
                      // it counts is what was really copied.
                      return BackupPhotoFiles::saveCopies(sources, chosen, subfolder, stop.get());
                  });
              })
        .unwrap()
        .then(model, [run, info, next](const BackupPhotoFiles::SaveTally &tally) {
            if (tally.stopped)
                run->stopped = true;
            if (tally.total == 0) {
                run->empty.append(info.title);
            } else if (tally.saved == 0 && tally.stopped && tally.leftOut.isEmpty()) {
                // Stopped before its first file: said by the stop alone.
            } else if (tally.saved == 0) {
                run->failed.append(
                    info.title + QStringLiteral(" (none of ") +
                    counted(tally.total, QStringLiteral("file")) +
                    (tally.leftOut.isEmpty()
                         ? QString()
                         : QStringLiteral("; ") + BackupPhotoFiles::leftOutText(tally)) +
                    u')');
            } else {
                run->written.append(info.title);
                // A category wholly copied is counted above; one partly copied says how much.
                if (tally.saved < tally.total) {
                    QString count = info.title + QStringLiteral(": ") +
                                    QString::number(tally.saved) + QStringLiteral(" of ") +
                                    counted(tally.total, QStringLiteral("file"));
                    if (!tally.leftOut.isEmpty())
                        count += QStringLiteral("; ") + BackupPhotoFiles::leftOutText(tally);
                    run->counts.append(count);
                }
            }
            next();
        });
}

// Exports the selected categories from index on, one at a time, then ends the run.
void archiveFrom(DeviceModel *model, const std::shared_ptr<ArchiveRunState> &run, qsizetype index)
{
    if (run->finished)
        return;
    const QList<Category> all = DeviceModel::allArchiveCategories();
    // The selection is read afresh before each category.
    while (index < all.size() && !model->archiveSelection().contains(all.at(index)))
        ++index;
    if (index < all.size() && run->stop->load())
        run->stopped = true;
    if (index >= all.size() || run->stopped) {
        finishArchive(model, run);
        return;
    }
    const Category category = all.at(index);
    const ArchiveCategories::Info info = ArchiveCategories::info(category);
    model->setArchiveProgress(QStringLiteral("Archiving ") + info.title + QStringLiteral("…"));
    const auto next = [model, run, index] { archiveFrom(model, run, index + 1); };

    if (!sameBackup(model, *run)) {
        run->failed.append(info.title + QStringLiteral(" (another backup was opened meanwhile)"));
        QMetaObject::invokeMethod(model, next, Qt::QueuedConnection);
        return;
    }
    if (info.form == ArchiveCategories::Form::Files) {
        archivePhotos(model, run, category, info, next);
        return;
    }
    Continuation::after(categoryQuery(model, category, info.limit))
        .then(model,
              [run, info](const SQLResult &table) {
                  return QtConcurrent::run(workPool(), [folder = run->folder, info, table] {
                      // A failed query is written as its writer renders it (a "# " line for
                      // a table file), and said in the final text.
                      const QByteArray bytes =
                          ArchiveCategories::fileText(info.form, table).toUtf8();
                      QString why = table.error;
                      while (why.endsWith(u'.'))
                          why.chop(1);
                      return CategoryExport{
                          writeCategoryFile(folder, info.title, info.fileName, bytes), table.ok(),
                          table.rows.isEmpty(), BackupQueries::saysAbsent(table), why};
                  });
              })
        .unwrap()
        .then(model, [run, info, next](const CategoryExport &outcome) {
            if (!outcome.write.ok) {
                run->failed.append(info.title + QStringLiteral(" (") + outcome.write.error + u')');
            } else if (!outcome.read && outcome.absent) {
                // A backup without the database has nothing to archive for it.
                run->empty.append(info.title);
            } else if (!outcome.read) {
                run->noData.append(info.title + QStringLiteral(" (") + outcome.why + u')');
            } else if (outcome.noRows) {
                run->empty.append(info.title);
            } else {
                run->written.append(info.title);
            }
            next();
        });
}

} // namespace

QFuture<void> DeviceModel::runArchive(const std::optional<QString> &deviceName)
{
    if (!m_archiveDest || m_archiveSelection.isEmpty()) {
        setArchiveStatus(
            QStringLiteral("Choose a destination folder and at least one category first."));
        return QtFuture::makeReadyFuture();
    }
    if (!m_decryptedPath && !m_nativeManifestDB && m_currentEncrypted) {
        setArchiveStatus(QStringLiteral("Decrypt the backup first (enter its password above)."));
        return QtFuture::makeReadyFuture();
    }
    setArchiving(true);
    auto run = std::make_shared<ArchiveRunState>();
    run->work = RunningWork::begin(
        {QStringLiteral("An archive of the backup"),
         [self = QPointer(this)] { return self ? self->archiveProgress() : QString(); },
         [stop = run->stop] { stop->store(true); },
         [self = QPointer(this), weak = std::weak_ptr(run)](const QString &why) {
             const auto failed = weak.lock();
             if (!self || !failed)
                 return;
             failed->stop->store(true);
             failed->failed.append(QStringLiteral("the run (") + why + u')');
             finishArchive(self, failed);
         }});
    run->backupPath = m_backupPath;
    run->decryptedPath = m_decryptedPath;
    run->nativeManifestDB = m_nativeManifestDB;
    run->done.start();
    const QString dest = *m_archiveDest;
    const QString name = DeviceNames::folderSafeName(deviceName   ? *deviceName
                                                     : m_selected ? m_selected->name
                                                                  : QStringLiteral("iPhone")) +
                         QStringLiteral(" - ") + DeviceNames::archiveStamp();
    // A new folder every run (a second run in the same minute gets " (2)"), so no file of an
    // earlier archive or of the user's is ever replaced. Made off the GUI thread: the drive
    // may need to wake up.
    Continuation::after(QtConcurrent::run(workPool(), [dest, name] {
        ConfinedFolder parent(dest);
        const std::optional<QString> made = parent.makeNewFolder(name);
        return made ? std::pair(parent.path() + u'/' + *made, QString())
                    : std::pair(QString(), parent.error());
    })).then(this, [this, run, dest](const std::pair<QString, QString> &made) {
        if (made.first.isEmpty()) {
            setArchiving(false);
            setArchiveProgress(QString());
            setArchiveStatus(QStringLiteral("Nothing was archived: no folder could be made in ") +
                             dest + QStringLiteral(" (") + made.second + QStringLiteral(")."));
            run->work.end();
            run->done.finish();
            return;
        }
        run->folder = made.first;
        archiveFrom(this, run, 0);
    });
    return run->done.future();
}

QFuture<void> DeviceModel::autoArchiveAfterBackup(const Device &device)
{
    // A run already going belongs to someone else: its outcome says nothing of this one.
    const bool busy = m_run != nullptr;
    m_backupSucceeded.reset();
    return Continuation::after(startBackup(device))
        .then(this,
              [this, device, busy]() -> QFuture<void> {
                  const std::optional<QString> made = busy ? std::nullopt : m_backupSucceeded;
                  // Only the backup just made is archived, and only when it worked: never
                  // what an earlier backup (perhaps of another phone) left open.
                  if (!made || m_backupPath != made) {
                      setArchiveStatus(QStringLiteral("The backup of ") + device.name +
                                       QStringLiteral(" did not finish, so nothing was "
                                                      "archived."));
                      setAutoArchiveInFlight(false);
                      return QtFuture::makeReadyFuture();
                  }
                  if (m_currentEncrypted && !m_decryptedPath && !m_nativeManifestDB) {
                      setArchiveStatus(QStringLiteral("Backed up ") + device.name +
                                       QStringLiteral(". Enter its password once to let "
                                                      "auto-archive extract your selected "
                                                      "data."));
                      setAutoArchiveInFlight(false);
                      return QtFuture::makeReadyFuture();
                  }
                  return Continuation::after(runArchive(device.name)).then(this, [this] {
                      setAutoArchiveInFlight(false);
                  });
              })
        .unwrap();
}
