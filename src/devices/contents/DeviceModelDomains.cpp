// What a backup holds: its domains with their file counts, and the report of a device backup.

#include "DeviceModel.h"

#include "BackupDecryption.h"
#include "BackupFileCache.h"
#include "BackupReports.h"
#include "Continuation.h"
#include "DomainLists.h"
#include "PrivateTemp.h"
#include "WorkPool.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QtConcurrent>

QFuture<void> DeviceModel::summarizeDomains(const QString &readVia)
{
    // The report and the readers that follow a summary look files up on the GUI thread: the
    // open backup's other file list is read here too, off it.
    return Continuation::after(summarizeDomainsOnly(readVia))
        .then(this, [this] { return backupSourcesReady(); })
        .unwrap()
        .then(this, [](const BackupSources &) {});
}

QFuture<void> DeviceModel::summarizeDomainsOnly(const QString &readVia)
{
    // An unpacked folder describes the backup it was unpacked from, not one opened or written
    // since: the one this session's decryption unpacked (in the private folder, dropped when
    // another backup opens), or one the tool left beside the backup.
    if (m_decryptedPath &&
        (!m_backupPath || isInPrivateTempFolder(*m_decryptedPath) ||
         QDir::cleanPath(*m_decryptedPath) ==
             QDir::cleanPath(BackupDecryption::unpackedFolderBeside(*m_backupPath)))) {
        const QString folder = *m_decryptedPath;
        using Walked = std::pair<std::shared_ptr<const BackupFileList>, DomainLists>;
        return Continuation::after(
                   QtConcurrent::run(workPool(),
                                     [folder, appBytes = m_appBytes] {
                                         auto list = BackupFileList::fromFolder(folder);
                                         DomainLists lists = DomainLists::of(
                                             list ? list->domainCounts() : QList<DomainSummary>(),
                                             appBytes);
                                         return Walked(std::move(list), std::move(lists));
                                     }))
            .then(this, [this, folder](const Walked &walked) {
                const std::shared_ptr<const BackupFileList> &list = walked.first;
                BackupFileCache &cache = fileCache();
                cache.extractedFolder = folder;
                cache.extractedRead = true;
                cache.extracted = list;
                if (m_decryptedPath != folder)
                    return;
                setDomainLists(walked.second);
                setDomainsCut(list && !list->complete());
            });
    }
    if (!m_backupPath)
        return QtFuture::makeReadyFuture();
    const QString folder = *m_backupPath;
    const QString source = readVia.isEmpty() ? folder : readVia;
    struct Read
    {
        std::shared_ptr<const BackupFileList> list;
        QString why;
        DomainLists lists;
    };
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [source, appBytes = m_appBytes] {
                                     Read read;
                                     read.list =
                                         BackupFileList::fromBackupFolder(source, &read.why);
                                     read.lists = DomainLists::of(
                                         read.list
                                             ? read.list->domainCounts(BackupReports::kSummaryRows)
                                             : QList<DomainSummary>(),
                                         appBytes);
                                     return read;
                                 }))
        .then(this, [this, folder](const Read &read) {
            const std::shared_ptr<const BackupFileList> &list = read.list;
            BackupFileCache &cache = fileCache();
            cache.manifestFolder = folder;
            cache.manifestRead = true;
            cache.manifest = list;
            cache.manifestError = read.why;
            if (m_backupPath != folder)
                return;
            setDomainLists(read.lists);
            setDomainsCut(list && list->cutAt(BackupReports::kSummaryRows));
        });
}

void DeviceModel::makeArchiveReport(const Device &device)
{
    m_reportBackup.reset();
    m_reportDevice = device;
    m_reportBackedUpAt = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    rebuildReport();
}

namespace {

// The report's verdict on one personal database is the important-data list's own.
BackupReports::Found foundOf(const QMap<QString, DeviceModel::ArtifactState> &states,
                             const QString &id)
{
    using State = DeviceModel::ArtifactState;
    using Found = BackupReports::Found;
    switch (states.value(id, State::Unknown)) {
    case State::HasData:
        return Found::Yes;
    case State::Empty:
        return Found::NoRecords;
    case State::Absent:
        return Found::No;
    case State::Failed:
        return Found::Unreadable;
    case State::Unknown:
        break;
    }
    return Found::NotChecked;
}

} // namespace

void DeviceModel::rebuildReport()
{
    if (m_reportBackup) {
        // An encrypted backup's own list is no database until it is decrypted.
        const bool listOwn = m_backupPath == m_reportBackup->folder && !m_reportBackup->encrypted;
        m_reportMaker = [backup = *m_reportBackup, domains = m_domains, cut = m_domainsCut,
                         error = listOwn ? fileCache().manifestError : QString()] {
            return BackupReports::openedReport(backup, domains, cut, error);
        };
        emit reportChanged();
        return;
    }
    if (!m_reportDevice)
        return;
    BackupReports::Located located;
    located.messages = foundOf(m_artifactStates, QStringLiteral("sms"));
    located.safariHistory = foundOf(m_artifactStates, QStringLiteral("safari"));
    located.calls = foundOf(m_artifactStates, QStringLiteral("calls"));
    std::optional<QString> writtenTo;
    if (m_backupPath) {
        const QString real = QFileInfo(*m_backupPath).canonicalFilePath();
        if (!real.isEmpty())
            writtenTo = real;
    }
    m_reportMaker = [device = *m_reportDevice, at = m_reportBackedUpAt, location = m_backupPath,
                     writtenTo, domains = m_domains, cut = m_domainsCut, located] {
        return BackupReports::archiveReport(device, at, location, writtenTo, domains, cut, located);
    };
    emit reportChanged();
}

QString DeviceModel::report() const
{
    if (m_reportMaker) {
        m_report = m_reportMaker();
        m_reportMaker = nullptr;
    }
    return m_report;
}
