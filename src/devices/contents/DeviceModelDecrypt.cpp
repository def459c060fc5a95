// Decrypting the open backup with its password: natively, or with the connected device.

#include "DeviceModel.h"

#include "BackupDecryption.h"
#include "BackupFileCache.h"
#include "BackupReports.h"
#include "BackupRunState.h"
#include "Continuation.h"
#include "DecryptRun.h"
#include "DomainLists.h"
#include "PrivateTemp.h"
#include "Shell.h"
#include "WorkPool.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QtConcurrent>

#include <utility>

Q_LOGGING_CATEGORY(lcDecrypt, "korvane.devices.decrypt")

namespace {

const QString kWrongPassword = QStringLiteral("That password didn't work. Check it and try again.");
const QString kDamagedFileList =
    QStringLiteral("Couldn't decrypt: the password is right, but the backup's file list "
                   "(Manifest.db) is damaged or missing, so its files can't be found.");

} // namespace

QFuture<void> DeviceModel::decrypt(const QString &password)
{
    if (!m_backupPath || password.isEmpty() || m_decryptRun)
        return QtFuture::makeReadyFuture();
    auto run = std::make_shared<DecryptRun>();
    run->folder = *m_backupPath;
    // A buffer of our own, so that wiping it touches no text of the caller's.
    run->password = QString(password.constData(), password.size());
    m_decryptRun = run;

    setDecrypting(true);
    setDecryptError(std::nullopt);
    setStatus(QStringLiteral("Decrypting the backup with your password\u2026"));
    setProgress(QStringLiteral("Reading the backup keybag\u2026"));

    // Where it is, said as it gets there: a database of gigabytes takes a minute.
    QPointer<DeviceModel> self(this);
    const auto reached = [self, run](const QString &line) {
        QMetaObject::invokeMethod(
            self,
            [self, run, line] {
                if (self && self->m_decryptRun == run && !run->cancel.load())
                    self->setProgress(line);
            },
            Qt::QueuedConnection);
    };
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [run, reached] {
                                                     return BackupDecryption::decryptNatively(
                                                         run->folder, run->password, run->cancel,
                                                         reached);
                                                 }))
        .then(this,
              [this, run](const BackupDecryption::NativeResult &result) -> QFuture<void> {
                  // Cancelled, or the backup was closed or replaced meanwhile: what was
                  // decrypted belongs to nothing.
                  if (run->cancel.load() || m_backupPath != run->folder) {
                      BackupDecryption::removeNativeCopies(result);
                      endDecryptRun(run, cancelledText(run), false);
                      return QtFuture::makeReadyFuture();
                  }
                  if (result.outOfMemory) {
                      endDecryptRun(run,
                                    QStringLiteral("Couldn't decrypt: there was not enough "
                                                   "memory for it. Close other apps and try "
                                                   "again."),
                                    true);
                      return QtFuture::makeReadyFuture();
                  }
                  if (result.opened)
                      return finishNativeDecryption(run, result);
                  if (result.failure == BackupCrypto::OpenFailure::WrongPassword) {
                      endDecryptRun(run, kWrongPassword, true);
                      return QtFuture::makeReadyFuture();
                  }
                  // The password opened the keybag: a phone would read the same damaged list.
                  if (result.failure == BackupCrypto::OpenFailure::Damaged) {
                      endDecryptRun(run, kDamagedFileList, true);
                      return QtFuture::makeReadyFuture();
                  }
                  return decryptWithDevice(run);
              })
        .unwrap()
        .then(this, [this, run](QFuture<void> done) { endFailedDecryptRun(run, done); });
}

void DeviceModel::endFailedDecryptRun(const std::shared_ptr<DecryptRun> &run,
                                      const QFuture<void> &done)
{
    if (const QString why = Continuation::failureText(done); !why.isEmpty())
        failDecryptRun(run, why);
}

void DeviceModel::failDecryptRun(const std::shared_ptr<DecryptRun> &run, const QString &why)
{
    if (!run || m_decryptRun != run)
        return;
    // Whatever it had started stops, and what it had unpacked goes.
    run->cancel.store(true);
    if (run->process)
        run->process->terminate();
    discardStaging(run);
    endDecryptRun(run, QStringLiteral("Couldn't decrypt: ") + why + u'.', true);
}

QFuture<void> DeviceModel::finishNativeDecryption(const std::shared_ptr<DecryptRun> &run,
                                                  const BackupDecryption::NativeResult &result)
{
    BackupDecryption::wipe(run->password);
    // The manifest last: its change tells listeners the backup is readable, and what they read
    // then must already be this backup's keybag, folder and copies, not the previous one's.
    setNativeKeybag(result.opened->keybag);
    setNativeFolder(run->folder);
    setNativeDBs(result.copies);
    setNotDecrypted(result.notDecrypted);
    setNativeManifestDB(result.opened->manifestDB);
    // A database the backup holds that could not be decrypted is named, with why.
    QStringList sentences;
    for (const BackupDecryption::MainDatabase &db : BackupDecryption::mainDatabases()) {
        if (result.notDecrypted.contains(db.key))
            sentences << result.notDecrypted.value(db.key);
    }
    const QString leftOut = sentences.isEmpty() ? QString() : u' ' + sentences.join(u' ');
    return Continuation::after(summarizeNativeDomains()).then(this, [this, run, leftOut] {
        if (m_decryptRun != run)
            return;
        // The report was built while the file list was still encrypted.
        rebuildReport();
        setStatus(QStringLiteral("Backup decrypted with your password. No device needed.") +
                  leftOut);
        setProgress(QString());
        setDecrypting(false);
        m_decryptRun.reset();
        (void)refreshArtifactStates();
    });
}

QFuture<void> DeviceModel::decryptWithDevice(const std::shared_ptr<DecryptRun> &run)
{
    setProgress(QStringLiteral("Trying with the connected device\u2026"));
    // Measuring the backup (for room) and making the staging folder touch the disk.
    return Continuation::after(
               QtConcurrent::run(
                   workPool(),
                   [folder = run->folder] { return BackupDecryption::stageForDevice(folder); }))
        .then(this,
              [this, run](const std::optional<QString> &staging) -> QFuture<void> {
                  if (staging)
                      run->staging = *staging;
                  if (run->cancel.load() || m_backupPath != run->folder) {
                      discardStaging(run);
                      endDecryptRun(run, cancelledText(run), false);
                      return QtFuture::makeReadyFuture();
                  }
                  const auto arguments =
                      staging ? BackupDecryption::unbackArguments(run->folder, *staging)
                              : std::nullopt;
                  if (!arguments) {
                      discardStaging(run);
                      endDecryptRun(run,
                                    staging ? BackupDecryption::failureMessage({})
                                            : QStringLiteral("Couldn't decrypt: there is no "
                                                             "room for the decrypted copy."),
                                    true);
                      return QtFuture::makeReadyFuture();
                  }
                  return runDeviceDecryption(run, *arguments);
              })
        .unwrap();
}

QFuture<void> DeviceModel::runDeviceDecryption(const std::shared_ptr<DecryptRun> &run,
                                               const QStringList &arguments)
{
    const QString unpacked = BackupDecryption::unpackedFolderOf(run->staging);
    // Lines arrive on a pool thread: masked there, so the password never leaves it; only the
    // newest waiting line is shown, so a flood of lines never floods the GUI thread.
    const std::shared_ptr<BackupLineRelay> relay = m_lineRelay;
    auto onLine = [run, relay](const QString &raw) {
        const QString line = BackupDecryption::maskedLine(raw.trimmed(), run->password);
        if (line.isEmpty())
            return;
        {
            QMutexLocker locker(&run->lock);
            run->lastLines.append(line);
            if (run->lastLines.size() > BackupDecryption::kKeptLines)
                run->lastLines.removeFirst();
            run->latest = line;
            if (run->shownPending)
                return;
            run->shownPending = true;
        }
        QMutexLocker locker(&relay->lock);
        DeviceModel *model = relay->model;
        if (!model)
            return;
        QMetaObject::invokeMethod(
            model, [model, run] { model->showDecryptLine(run); }, Qt::QueuedConnection);
    };
    const QFuture<int> ended =
        stream(tool(QStringLiteral("idevicebackup2")), arguments,
               {{QStringLiteral("BACKUP_PASSWORD"), run->password}}, std::move(onLine));
    run->process = m_backupProcess;
    if (run->cancel.load() && run->process)
        run->process->terminate();

    return Continuation::after(ended)
        .then(this,
              [this, run, unpacked](int status) -> QFuture<void> {
                  // The tool and its group are gone: the link to the backup goes first, so
                  // nothing that later clears the staging folder can reach the backup.
                  BackupDecryption::unlinkBackup(run->staging, run->folder);
                  QStringList lastLines;
                  {
                      QMutexLocker locker(&run->lock);
                      lastLines = run->lastLines;
                  }
                  qCDebug(lcDecrypt) << "device decryption ended with" << status << lastLines;
                  if (run->cancel.load() || m_backupPath != run->folder) {
                      discardStaging(run);
                      endDecryptRun(run, cancelledText(run), false);
                      return QtFuture::makeReadyFuture();
                  }
                  if (status != 0 || !QFileInfo::exists(unpacked)) {
                      // What a failed run unpacked is as secret as a finished one's.
                      discardStaging(run);
                      endDecryptRun(run, BackupDecryption::failureMessage(lastLines), true);
                      return QtFuture::makeReadyFuture();
                  }
                  BackupDecryption::wipe(run->password);
                  setDecryptedPath(unpacked);
                  m_unpackedMade = run->staging;
                  return Continuation::after(summarizeDomains()).then(this, [this, run] {
                      if (m_decryptRun != run)
                          return;
                      rebuildReport();
                      setStatus(QStringLiteral(
                          "Backup decrypted. Messages, links and photos are now readable."));
                      setProgress(QString());
                      setDecrypting(false);
                      m_decryptRun.reset();
                      (void)refreshArtifactStates();
                  });
              })
        .unwrap();
}

void DeviceModel::discardStaging(const std::shared_ptr<DecryptRun> &run)
{
    if (run->staging.isEmpty())
        return;
    const QString staging = std::exchange(run->staging, QString());
    (void)QtConcurrent::run(workPool(), [staging, folder = run->folder] {
        BackupDecryption::unlinkBackup(staging, folder);
        removePrivateTempItem(staging);
    });
}

QString DeviceModel::cancelledText(const std::shared_ptr<DecryptRun> &run) const
{
    // A backup closed or replaced meanwhile has its own status already.
    return m_backupPath == run->folder ? QStringLiteral("Decryption cancelled.") : QString();
}

void DeviceModel::showDecryptLine(const std::shared_ptr<DecryptRun> &run)
{
    QString line;
    {
        QMutexLocker locker(&run->lock);
        line = run->latest;
        run->shownPending = false;
    }
    if (m_decryptRun == run && !run->cancel.load())
        setProgress(line);
}

void DeviceModel::endDecryptRun(const std::shared_ptr<DecryptRun> &run, const QString &message,
                                bool failed)
{
    BackupDecryption::wipe(run->password);
    if (m_decryptRun != run)
        return;
    m_decryptRun.reset();
    if (failed)
        setDecryptError(message);
    if (!message.isEmpty())
        setStatus(message);
    setProgress(QString());
    setDecrypting(false);
}

void DeviceModel::cancelDecrypt()
{
    if (!m_decryptRun)
        return;
    m_decryptRun->cancel.store(true);
    if (m_decryptRun->process) {
        m_decryptRun->process->terminate();
        escalateStop(m_decryptRun->process, nullptr);
    }
    setProgress(QStringLiteral("Cancelling\u2026"));
}

bool DeviceModel::discardUnpacked(const QString &staging)
{
    // Renamed at once (nothing reads it any more), removed off the GUI thread: an unpacked
    // backup can be tens of gigabytes. Only ever a folder of the private one.
    if (!isInPrivateTempFolder(staging))
        return false;
    const QString doomed = staging + QStringLiteral(".removing");
    if (!QDir().rename(staging, doomed))
        return false;
    (void)QtConcurrent::run(workPool(), [doomed] { removePrivateTempItem(doomed); });
    return true;
}

QFuture<void> DeviceModel::summarizeNativeDomains()
{
    if (!m_nativeManifestDB)
        return QtFuture::makeReadyFuture();
    const QString database = *m_nativeManifestDB;
    using Read = std::pair<bool, DomainLists>;
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [database, appBytes = m_appBytes] {
                                     const auto list = BackupFileList::fromManifest(database);
                                     return Read(
                                         list && list->cutAt(BackupReports::kSummaryRows),
                                         DomainLists::of(
                                             list ? list->domainCounts(BackupReports::kSummaryRows)
                                                  : QList<DomainSummary>(),
                                             appBytes));
                                 }))
        .then(this, [this, database](const Read &read) {
            if (m_nativeManifestDB != database)
                return;
            setDomainLists(read.second);
            setDomainsCut(read.first);
        });
}
