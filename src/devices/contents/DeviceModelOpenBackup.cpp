// Opening a backup for reading, and closing it again.

#include "DeviceModel.h"

#include "ArtifactStates.h"
#include "BackupDiscovery.h"
#include "BackupFileCache.h"
#include "BackupReports.h"
#include "Continuation.h"
#include "BackupCopies.h"
#include "PrivateTemp.h"
#include "PrivateTempSweep.h"
#include "SystemWords.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QtConcurrent>

#include <utility>

namespace {

// The name from the backup's Info.plist, as far as a sentence of the status line holds it,
// its line breaks and direction characters marked.
QString openingQuoted(const QString &name)
{
    return QStringLiteral("\u201c") + shownLabel(name, kShownInSentence) + QStringLiteral("\u201d");
}

} // namespace

QFuture<void> DeviceModel::openBackup(const BackupRef &backup)
{
    // A folder chosen before this is not opened after it.
    ++m_folderOpenAsked;
    // What was decrypted or gathered from another backup must not be read as this one's.
    if (m_backupPath != backup.folder || (m_nativeFolder && *m_nativeFolder != backup.folder))
        forgetOpenBackup();
    setWorking(true);
    setBackupPath(backup.folder);
    setCurrentEncrypted(backup.encrypted);
    setDecryptedPath(std::nullopt);
    setDecryptError(std::nullopt);
    setStatus(QStringLiteral("Opening ") + openingQuoted(backup.name) +
              (backup.encrypted ? QStringLiteral(" (encrypted: enter the backup password to read "
                                                 "messages, links and photos)\u2026")
                                : QStringLiteral("\u2026")));
    return Continuation::after(summarizeDomains()).then(this, [this, backup] {
        // Another backup opened meanwhile: that one's opening says what it found.
        if (m_backupPath != backup.folder)
            return;
        m_reportBackup = backup;
        m_reportDevice.reset();
        rebuildReport();
        const QString listError = fileCache().manifestError;
        if (backup.encrypted) {
            setStatus(QStringLiteral("Opened ") + openingQuoted(backup.name) +
                      QStringLiteral(". It is encrypted, so messages, links and photos can't "
                                     "be read without the backup password."));
        } else if (!listError.isEmpty()) {
            // A list that can't be read is no empty backup: say so, and why.
            setStatus(QStringLiteral("Opened ") + openingQuoted(backup.name) +
                      QStringLiteral(", but its file list (Manifest.db) can't be read: ") +
                      BackupReports::oneLine(listError) +
                      QStringLiteral(". The backup may be damaged or incomplete, so none of its "
                                     "contents can be shown."));
        } else {
            QString status = QStringLiteral("Opened ") + openingQuoted(backup.name) +
                             QStringLiteral(" \u00b7 ") + QString::number(m_domains.size()) +
                             QStringLiteral(" data domains. Use the buttons below to view "
                                            "messages, links and photos.");
            if (m_domainsCut)
                status += u' ' + BackupReports::cutNote();
            setStatus(status);
        }
        setWorking(false);
        setArtifactStates({});
        if (!backup.encrypted)
            (void)refreshArtifactStates();
    });
}

QFuture<void> DeviceModel::openBackupFolder(const QString &path)
{
    // The search and the backup's property lists are outside files, read on a worker: a
    // crafted Info.plist held the window for seconds. Only the latest choice is opened.
    const quint64 asked = ++m_folderOpenAsked;
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [path]() -> std::optional<BackupRef> {
                                                     const auto folder =
                                                         BackupDiscovery::backupFolderIn(path);
                                                     if (!folder)
                                                         return std::nullopt;
                                                     return readBackupInfo(*folder);
                                                 }))
        .then(this,
              [this, asked](const std::optional<BackupRef> &backup) {
                  if (asked != m_folderOpenAsked)
                      return QtFuture::makeReadyFuture();
                  if (backup)
                      return openBackup(*backup);
                  setStatus(QStringLiteral(
                      "That folder doesn't contain an iOS backup (no Manifest.db)."));
                  return QtFuture::makeReadyFuture();
              })
        .unwrap();
}

QFuture<void> DeviceModel::refreshArtifactStates()
{
    const auto refresh = [this] {
        return Continuation::after(backupSourcesReady())
            .then(this,
                  [](const BackupSources &sources) {
                      return QtConcurrent::run(workPool(), [sources] {
                          return std::pair(sources, ArtifactStates::compute(sources));
                      });
                  })
            .unwrap()
            .then(this, [this](const std::pair<BackupSources, QMap<QString, ArtifactState>> &done) {
                // States of a backup closed or replaced meanwhile are not this one's.
                const BackupSources &from = done.first;
                if (from.backupPath != m_backupPath || from.decryptedPath != m_decryptedPath ||
                    from.nativeManifestDB != m_nativeManifestDB)
                    return;
                setArtifactStates(done.second);
                // The report's personal-data lines say what the list now says.
                rebuildReport();
            });
    };
    // One refresh at a time, each after the one before it (opening and decrypting start one,
    // a caller may ask for another at once): two would test the same databases side by side,
    // and when a refresh has ended an earlier one could still hold its private copies.
    if (m_artifactRefresh.isFinished()) {
        m_artifactRefresh = refresh();
    } else {
        m_artifactRefresh = Continuation::after(m_artifactRefresh)
                                .onCanceled(this, [] {})
                                .then(this, [refresh](const QFuture<void> &) { return refresh(); })
                                .unwrap();
    }
    return m_artifactRefresh;
}

void DeviceModel::closeBackup()
{
    int removed = sweepPrivateTempCopies();
    // The device tool's unpacked copy that this session made: as private as the rest.
    if (m_unpackedMade && discardUnpacked(*m_unpackedMade))
        ++removed;
    m_unpackedMade.reset();
    forgetOpenBackup();
    setStatus(QStringLiteral("Cleared %1 extracted file%2 and closed the backup. ")
                  .arg(removed)
                  .arg(removed == 1 ? QString() : QStringLiteral("s")) +
              onThisSystem(QStringLiteral("Nothing gathered remains on this Mac."),
                           QStringLiteral("Nothing gathered remains on this computer.")));
}

void DeviceModel::discardDecryptedCopies()
{
    // Decrypted copies belong to the backup they came from: once it is no longer the open one
    // nothing reads them, and they are as secret as the backup. Removed off the GUI thread.
    QStringList doomed = m_copies ? m_copies->close() : QStringList();
    for (const QString &copy : std::as_const(m_nativeDBs))
        doomed << copy << copy + QStringLiteral("-wal") << copy + QStringLiteral("-shm");
    const std::optional<QString> manifest = m_nativeManifestDB;
    if (m_unpackedMade)
        discardUnpacked(*m_unpackedMade);
    m_unpackedMade.reset();
    if (doomed.isEmpty() && !manifest)
        return;
    (void)QtConcurrent::run(workPool(), [doomed, manifest] {
        for (const QString &path : doomed)
            removePrivateTempItem(path);
        if (manifest)
            BackupCrypto::removeDecryptedCopy(*manifest);
    });
}

void DeviceModel::forgetOpenBackup()
{
    // Answers still on their way were asked for this backup: they are dropped when they come.
    ++m_backupGeneration;
    ++m_queryRequest;
    ++m_photosRun;
    ++m_mediaRun;
    // A decryption still running would bring back what is forgotten here.
    cancelDecrypt();
    discardDecryptedCopies();
    setBackupPath(std::nullopt);
    setDomains({});
    setDomainsCut(false);
    setReport(QString());
    m_reportBackup.reset();
    m_reportDevice.reset();
    setNativeManifestDB(std::nullopt);
    setNativeKeybag(std::nullopt);
    setNativeFolder(std::nullopt);
    setNativeDBs({});
    setNotDecrypted({});
    setDecryptedPath(std::nullopt);
    setCurrentEncrypted(false);
    setBackupPhotos({});
    setOtherMedia({});
    setLoadingPhotos(false);
    setLoadingMedia(false);
    setPhotosRequested(false);
    setMediaRequested(false);
    setArtifactStates({});
    setThreatFindings({});
    setThreatsNotChecked({});
    setThreatScanned(false);
    setScanningThreats(false);
    setGhost(GhostReport{});
    setGhostScanning(false);
    // Sizes belong to the backup they were measured in: another one's apps of the same name
    // would show them.
    setAppBytes({});
    setAppSizesReady(false);
    fileCache().clear();
    m_copies.reset();
    emit backupForgotten();
}
