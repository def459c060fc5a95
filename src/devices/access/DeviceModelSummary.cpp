// What a finished backup holds: its domains with their file counts, and its report.

#include "DeviceModel.h"

#include "Continuation.h"
#include "DeviceSorting.h"
#include "SQLite.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QtConcurrent>
#include <QFuture>

namespace {

QList<DeviceModelDomainSummary> folderDomains(const QString &folder)
{
    QList<DeviceModelDomainSummary> domains;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        int files = 0;
        QDirIterator it(entry.filePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++files;
        }
        if (files > 0)
            domains.append({entry.fileName(), files, 0});
    }
    DeviceSorting::sortDomainSummaries(domains);
    return domains;
}

QList<DeviceModelDomainSummary> manifestDomains(const QString &database)
{
    QList<DeviceModelDomainSummary> domains;
    // Read-only; only the counts leave the database.
    const SQLResult result = SQLite::query(
        database, QStringLiteral("SELECT domain, COUNT(*) FROM Files GROUP BY domain"));
    if (!result.ok())
        return domains;
    for (const QStringList &row : result.rows) {
        if (row.size() >= 2)
            domains.append({row.at(0), row.at(1).toInt(), 0});
    }
    DeviceSorting::sortDomainSummaries(domains);
    return domains;
}

} // namespace

QFuture<void> DeviceModel::summarizeDomains()
{
    QFuture<QList<DomainSummary>> work;
    if (m_decryptedPath) {
        const QString folder = *m_decryptedPath;
        work = QtConcurrent::run([folder] { return folderDomains(folder); });
    } else if (m_backupPath) {
        const QString database = *m_backupPath + QStringLiteral("/Manifest.db");
        if (!QFileInfo(database).isFile()) {
            setDomains({});
            return QtFuture::makeReadyFuture();
        }
        work = QtConcurrent::run([database] { return manifestDomains(database); });
    } else {
        return QtFuture::makeReadyFuture();
    }
    return Continuation::after(work).then(
        this, [this](const QList<DomainSummary> &domains) { setDomains(domains); });
}

void DeviceModel::makeArchiveReport(const Device &device)
{
    QStringList lines = {
        QStringLiteral("# Korvane device archive report"),
        QString(),
        QStringLiteral("Device: ") + device.name,
        QStringLiteral("Model: ") + device.product + QStringLiteral(" (") + device.deviceClass +
            u')',
        QStringLiteral("iOS: ") + device.version,
        QStringLiteral("UDID: ") + device.udid,
        QStringLiteral("Backed up: ") +
            QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat),
        QStringLiteral("Location: ") + m_backupPath.value_or(QStringLiteral("-")),
        QString(),
        QStringLiteral("## Contents by domain"),
        QString(),
    };
    bool cameraRoll = false;
    for (const DomainSummary &domain : std::as_const(m_domains)) {
        lines.append(QStringLiteral("- ") + domain.domain + QStringLiteral(": ") +
                     QString::number(domain.files) + QStringLiteral(" files"));
        cameraRoll = cameraRoll || domain.domain == QStringLiteral("CameraRollDomain");
    }
    lines << QString() << QStringLiteral("## Personal data located")
          << QStringLiteral("- Camera roll domain: ") +
                 (cameraRoll ? QStringLiteral("present") : QStringLiteral("not present"));
    setReport(lines.join(u'\n') + u'\n');
}
