// Decrypting the open backup with its password: natively, or with the connected device.

#include "DeviceModel.h"

#include "BackupDecryption.h"
#include "BackupFileCache.h"
#include "BackupReports.h"
#include "BackupRunState.h"
#include "Continuation.h"
#include "DecryptRun.h"
#include "DomainLists.h"
#include "Shell.h"
#include "WorkPool.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutexLocker>
#include <QtConcurrent>

Q_LOGGING_CATEGORY(lcDecrypt, "korvane.devices.decrypt")

namespace {

const QString kWrongPassword = QStringLiteral("That password didn't work. Check it and try again.");

// A folder that was renamed for removal and is then removed off the GUI thread.
void removeFolderLater(const QString &folder)
{
    (void)QtConcurrent::run(workPool(), [folder] { QDir(folder).removeRecursively(); });
}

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

    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [run] {
                                                     return BackupDecryption::decryptNatively(
                                                         run->folder, run->password, run->cancel);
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
                  if (result.opened)
                      return finishNativeDecryption(run, result);
                  if (result.failure == BackupCrypto::OpenFailure::WrongPassword) {
                      endDecryptRun(run, kWrongPassword, true);
                      return QtFuture::makeReadyFuture();
                  }
                  return decryptWithDevice(run);
              })
        .unwrap();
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
    setNativeManifestDB(result.opened->manifestDB);
    return Continuation::after(summarizeNativeDomains()).then(this, [this, run] {
        if (m_decryptRun != run)
            return;
        // The report was built while the file list was still encrypted.
        rebuildReport();
        setStatus(QStringLiteral("Backup decrypted with your password. No device needed."));
        setProgress(QString());
        setDecrypting(false);
        m_decryptRun.reset();
        (void)refreshArtifactStates();
    });
}

QFuture<void> DeviceModel::decryptWithDevice(const std::shared_ptr<DecryptRun> &run)
{
    setProgress(QStringLiteral("Trying with the connected device\u2026"));
    const auto arguments = BackupDecryption::unbackArguments(run->folder);
    if (!arguments) {
        endDecryptRun(run, BackupDecryption::failureMessage({}), true);
        return QtFuture::makeReadyFuture();
    }
    const QString unpacked = BackupDecryption::unpackedFolderOf(run->folder);
    run->unpackedExisted = QFileInfo::exists(unpacked);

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
        stream(toolPath(QStringLiteral("idevicebackup2")), *arguments,
               {{QStringLiteral("BACKUP_PASSWORD"), run->password}}, std::move(onLine));
    run->process = m_backupProcess;
    if (run->cancel.load() && run->process)
        run->process->terminate();

    return Continuation::after(ended)
        .then(this,
              [this, run, unpacked](int status) -> QFuture<void> {
                  QStringList lastLines;
                  {
                      QMutexLocker locker(&run->lock);
                      lastLines = run->lastLines;
                  }
                  qCDebug(lcDecrypt) << "device decryption ended with" << status << lastLines;
                  if (run->cancel.load() || m_backupPath != run->folder) {
                      // A half-unpacked folder that this run made is removed with the run.
                      if (!run->unpackedExisted)
                          discardUnpacked(unpacked);
                      endDecryptRun(run, cancelledText(run), false);
                      return QtFuture::makeReadyFuture();
                  }
                  if (status != 0 || !QFileInfo::exists(unpacked)) {
                      endDecryptRun(run, BackupDecryption::failureMessage(lastLines), true);
                      return QtFuture::makeReadyFuture();
                  }
                  BackupDecryption::wipe(run->password);
                  setDecryptedPath(unpacked);
                  if (!run->unpackedExisted)
                      m_unpackedMade = unpacked;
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

bool DeviceModel::discardUnpacked(const QString &folder)
{
    // Renamed at once (the name is free again and nothing reads it any more), removed off the
    // GUI thread: an unpacked backup can be tens of gigabytes.
    const QString doomed = folder + QStringLiteral(".removing-") +
                           QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QDir().rename(folder, doomed))
        return false;
    removeFolderLater(doomed);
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
