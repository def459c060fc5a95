// What a backup holds: its domains with their file counts, and the report of a device backup.

#include "DeviceModel.h"

#include "BackupDecryption.h"
#include "BackupFileCache.h"
#include "BackupReports.h"
#include "Continuation.h"
#include "WorkPool.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QtConcurrent>

QFuture<void> DeviceModel::summarizeDomains()
{
    // The report and the readers that follow a summary look files up on the GUI thread: the
    // open backup's other file list is read here too, off it.
    return Continuation::after(summarizeDomainsOnly())
        .then(this, [this] { return backupSourcesReady(); })
        .unwrap()
        .then(this, [](const BackupSources &) {});
}

QFuture<void> DeviceModel::summarizeDomainsOnly()
{
    // An unpacked folder describes the backup it was unpacked from, not one opened or written
    // since.
    if (m_decryptedPath &&
        (!m_backupPath || QDir::cleanPath(*m_decryptedPath) ==
                              QDir::cleanPath(BackupDecryption::unpackedFolderOf(*m_backupPath)))) {
        const QString folder = *m_decryptedPath;
        return Continuation::after(
                   QtConcurrent::run(workPool(),
                                     [folder] { return BackupFileList::fromFolder(folder); }))
            .then(this, [this, folder](const std::shared_ptr<const BackupFileList> &list) {
                BackupFileCache &cache = fileCache();
                cache.extractedFolder = folder;
                cache.extractedRead = true;
                cache.extracted = list;
                if (m_decryptedPath != folder)
                    return;
                setDomains(list ? list->domainCounts() : QList<DomainSummary>());
                setDomainsCut(list && !list->complete());
            });
    }
    if (!m_backupPath)
        return QtFuture::makeReadyFuture();
    const QString folder = *m_backupPath;
    const QString database = folder + QStringLiteral("/Manifest.db");
    if (!QFileInfo(database).isFile()) {
        BackupFileCache &cache = fileCache();
        cache.manifestFolder = folder;
        cache.manifestRead = true;
        cache.manifest = nullptr;
        setDomains({});
        setDomainsCut(false);
        return QtFuture::makeReadyFuture();
    }
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [database] { return BackupFileList::fromManifest(database); }))
        .then(this, [this, folder](const std::shared_ptr<const BackupFileList> &list) {
            BackupFileCache &cache = fileCache();
            cache.manifestFolder = folder;
            cache.manifestRead = true;
            cache.manifest = list;
            if (m_backupPath != folder)
                return;
            setDomains(list ? list->domainCounts(BackupReports::kSummaryRows)
                            : QList<DomainSummary>());
            setDomainsCut(list && list->cutAt(BackupReports::kSummaryRows));
        });
}

void DeviceModel::makeArchiveReport(const Device &device)
{
    BackupReports::Located located;
    located.messages = smsDB().has_value();
    located.safariHistory = safariHistoryDB().has_value();
    located.calls = callHistoryDB().has_value();
    std::optional<QString> writtenTo;
    if (m_backupPath) {
        const QString real = QFileInfo(*m_backupPath).canonicalFilePath();
        if (!real.isEmpty())
            writtenTo = real;
    }
    setReport(BackupReports::archiveReport(
        device, QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat),
        m_backupPath, writtenTo, m_domains, m_domainsCut, located));
}
