// Copying one app's data out of the open backup into a folder of the user's.

#include "DeviceModel.h"

#include "AppDataExtraction.h"
#include "Continuation.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QtConcurrent>

QString DeviceModel::appDataDestination(const QString &folder, const QString &appName)
{
    return AppDataExtraction::destinationFor(folder, appName);
}

QFuture<void> DeviceModel::extractAppData(const QString &domain, const QString &destination)
{
    using namespace AppDataExtraction;
    const bool native = m_nativeManifestDB && m_nativeFolder && m_nativeKeybag;
    if (!native && !m_decryptedPath && !m_backupPath)
        return QtFuture::makeReadyFuture();
    if (m_extractWork.isActive())
        return QtFuture::makeReadyFuture();
    // The run counts (and a quit asks about it) from the press on, its check of the
    // destination included.
    setWorking(true);
    // The domain comes from the backup: the lines say as much of it as a label shows.
    setProgress(QStringLiteral("Extracting ") + shownPart(domain) + QStringLiteral("…"));
    auto stop = std::make_shared<StopFlag>(false);
    m_extractStop = stop;
    const auto end = [this, stop] {
        if (m_extractStop == stop) {
            m_extractStop.reset();
            m_extractWork.end();
            setWorking(false);
        }
    };
    m_extractWork =
        RunningWork::begin({QStringLiteral("An extraction of app data"),
                            [this] { return m_progress; }, [stop] { stop->store(true); },
                            [this, end](const QString &why) {
                                end();
                                setStatus(QStringLiteral("The extraction stopped: ") + why + u'.');
                            }});
    // The destination is looked at on a worker (where it leads is read from the disk). The
    // backup is never written: not by a destination chosen inside it (or inside the unpacked
    // copy that stands for it).
    const QList<std::optional<QString>> read{m_backupPath, m_nativeFolder, m_decryptedPath};
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [destination, read]() -> QString {
                                     if (!usableDestination(destination))
                                         return QStringLiteral(" can't be used.");
                                     for (const auto &folder : read)
                                         if (folder && isInsideFolder(destination, *folder))
                                             return QStringLiteral(" is inside the backup, and a "
                                                                   "backup is never written to.");
                                     return {};
                                 }))
        .then(this,
              [this, domain, destination, stop, end](const QString &refused) {
                  if (!refused.isEmpty()) {
                      setStatus(QStringLiteral("Nothing was extracted: the destination folder ") +
                                destination + refused);
                      end();
                      return QtFuture::makeReadyFuture();
                  }
                  return extractInto(domain, destination, stop, end);
              })
        .unwrap();
}

QFuture<void> DeviceModel::extractInto(const QString &domain, const QString &destination,
                                       const std::shared_ptr<BackupCrypto::CancelFlag> &stop,
                                       const std::function<void()> &end)
{
    using namespace AppDataExtraction;
    // The backup open now (checked again: it may have been closed meanwhile).
    const bool native = m_nativeManifestDB && m_nativeFolder && m_nativeKeybag;
    if (!native && !m_decryptedPath && !m_backupPath) {
        end();
        return QtFuture::makeReadyFuture();
    }

    QFuture<Tally> work;
    if (native) {
        work = QtConcurrent::run(workPool(), [db = *m_nativeManifestDB, folder = *m_nativeFolder,
                                              keybag = *m_nativeKeybag, domain, destination, stop] {
            return fromNative(db, folder, keybag, domain, destination, stop.get());
        });
    } else if (m_decryptedPath) {
        work =
            QtConcurrent::run(workPool(), [folder = *m_decryptedPath, domain, destination, stop] {
                return fromUnpacked(folder, domain, destination, stop.get());
            });
    } else {
        // The plain backup's file list, read once per open backup and shared with the readers.
        work = Continuation::after(backupSourcesReady())
                   .then(this,
                         [domain, destination, stop](const BackupSources &sources) {
                             return QtConcurrent::run(workPool(), [sources, domain, destination,
                                                                   stop] {
                                 return sources.backupPath
                                            ? fromManifest(sources.manifest, *sources.backupPath,
                                                           domain, destination, stop.get())
                                            : Tally{};
                             });
                         })
                   .unwrap();
    }
    return Continuation::after(work).then(
        this, [this, domain, destination, end](const Tally &tally) {
            setStatus(statusText(tally, shownPart(domain), destination));
            end();
        });
}
