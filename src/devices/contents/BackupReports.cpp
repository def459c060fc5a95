#include "BackupReports.h"

#include <QStringList>

namespace BackupReports {
namespace {

QString domainLine(const DeviceModelDomainSummary &domain)
{
    return QStringLiteral("- ") + domain.domain + QStringLiteral(": ") +
           QString::number(domain.files) + QStringLiteral(" files");
}

QString found(bool present)
{
    return present ? QStringLiteral("found") : QStringLiteral("not found");
}

} // namespace

QString cutNote()
{
    return QStringLiteral("Counted from the first %1 entries of the file list only; the backup "
                          "holds more.")
        .arg(kSummaryRows);
}

QString openedReport(const DeviceModelBackupRef &backup,
                     const QList<DeviceModelDomainSummary> &domains, bool cut)
{
    QStringList lines = {
        QStringLiteral("# Backup: ") + backup.name,
        backup.product + QStringLiteral(" iOS ") + backup.version,
        QStringLiteral("Last backup: ") + backup.date,
        QStringLiteral("Encrypted: ") +
            (backup.encrypted ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("Folder: ") + backup.folder,
        QString(),
        QStringLiteral("## Contents by domain"),
    };
    for (const DeviceModelDomainSummary &domain : domains)
        lines.append(domainLine(domain));
    if (cut)
        lines.append(cutNote());
    // Without a domain line the heading keeps its line feed.
    if (domains.isEmpty() && !cut)
        return lines.join(u'\n') + u'\n';
    return lines.join(u'\n');
}

QString archiveReport(const DeviceModelDevice &device, const QString &backedUpAt,
                      const std::optional<QString> &location,
                      const std::optional<QString> &writtenTo,
                      const QList<DeviceModelDomainSummary> &domains, bool cut,
                      const Located &located)
{
    QStringList lines = {
        QStringLiteral("# Korvane device archive report"),
        QString(),
        QStringLiteral("Device: ") + device.name,
        QStringLiteral("Model: ") + device.product + QStringLiteral(" (") + device.deviceClass +
            u')',
        QStringLiteral("iOS: ") + device.version,
        QStringLiteral("UDID: ") + device.udid,
        QStringLiteral("Backed up: ") + backedUpAt,
        QStringLiteral("Location: ") + location.value_or(QStringLiteral("-")),
        QString(),
        QStringLiteral("## Contents by domain"),
        QString(),
    };
    bool cameraRoll = false;
    for (const DeviceModelDomainSummary &domain : domains) {
        lines.append(domainLine(domain));
        cameraRoll = cameraRoll || domain.domain == QStringLiteral("CameraRollDomain");
    }
    if (cut)
        lines.append(cutNote());
    lines << QString() << QStringLiteral("## Personal data located")
          << QStringLiteral("- Messages database: ") + found(located.messages)
          << QStringLiteral("- Safari history (links): ") + found(located.safariHistory)
          << QStringLiteral("- Call history: ") + found(located.calls)
          << QStringLiteral("- Camera roll domain: ") +
                 (cameraRoll ? QStringLiteral("present") : QStringLiteral("not present"))
          << QString()
          << QStringLiteral("Written to: ") +
                 writtenTo.value_or(location.value_or(QStringLiteral("-")));
    return lines.join(u'\n') + u'\n';
}

} // namespace BackupReports
