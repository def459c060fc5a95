// Opening a backup for reading, and closing it again.

#include "DeviceModel.h"

#include "ArtifactStates.h"
#include "BackupDiscovery.h"
#include "BackupFileCache.h"
#include "BackupReports.h"
#include "Continuation.h"
#include "PrivateTempSweep.h"

#include <QFileInfo>
#include <QtConcurrent>

namespace {

QString quoted(const QString &name)
{
    return QStringLiteral("\u201c") + name + QStringLiteral("\u201d");
}

} // namespace

QFuture<void> DeviceModel::openBackup(const BackupRef &backup)
{
    // What was decrypted or gathered from another backup must not be read as this one's.
    if (m_backupPath != backup.folder || (m_nativeFolder && *m_nativeFolder != backup.folder))
        forgetOpenBackup();
    setWorking(true);
    setBackupPath(backup.folder);
    setCurrentEncrypted(backup.encrypted);
    setDecryptedPath(std::nullopt);
    setDecryptError(std::nullopt);
    setStatus(QStringLiteral("Opening ") + quoted(backup.name) +
              (backup.encrypted ? QStringLiteral(" (encrypted: enter the backup password to read "
                                                 "messages, links and photos)\u2026")
                                : QStringLiteral("\u2026")));
    return Continuation::after(summarizeDomains()).then(this, [this, backup] {
        // Another backup opened meanwhile: that one's opening says what it found.
        if (m_backupPath != backup.folder)
            return;
        setReport(BackupReports::openedReport(backup, m_domains, m_domainsCut));
        if (backup.encrypted) {
            setStatus(QStringLiteral("Opened ") + quoted(backup.name) +
                      QStringLiteral(". It is encrypted, so messages, links and photos can't "
                                     "be read without the backup password."));
        } else {
            QString status = QStringLiteral("Opened ") + quoted(backup.name) +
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
    if (const auto folder = BackupDiscovery::backupFolderIn(path))
        return openBackup(readBackupInfo(*folder));
    setStatus(QStringLiteral("That folder doesn't contain an iOS backup (no Manifest.db)."));
    return QtFuture::makeReadyFuture();
}

QFuture<void> DeviceModel::refreshArtifactStates()
{
    return Continuation::after(backupSourcesReady())
        .then(this,
              [this](const BackupSources &sources) {
                  return QtConcurrent::run([sources] { return ArtifactStates::compute(sources); });
              })
        .unwrap()
        .then(this,
              [this](const QMap<QString, ArtifactState> &states) { setArtifactStates(states); });
}

void DeviceModel::closeBackup()
{
    const int removed = sweepPrivateTempCopies();
    forgetOpenBackup();
    setStatus(QStringLiteral("Cleared %1 extracted file%2 and closed the backup. Nothing "
                             "gathered remains on this Mac.")
                  .arg(removed)
                  .arg(removed == 1 ? QString() : QStringLiteral("s")));
}

void DeviceModel::forgetOpenBackup()
{
    setBackupPath(std::nullopt);
    setDomains({});
    setDomainsCut(false);
    setReport(QString());
    setNativeManifestDB(std::nullopt);
    setNativeKeybag(std::nullopt);
    setNativeFolder(std::nullopt);
    setNativeDBs({});
    setDecryptedPath(std::nullopt);
    setCurrentEncrypted(false);
    setBackupPhotos({});
    setOtherMedia({});
    setPhotosRequested(false);
    setMediaRequested(false);
    setArtifactStates({});
    setThreatFindings({});
    setThreatScanned(false);
    fileCache().clear();
}
