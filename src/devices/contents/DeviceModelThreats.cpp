// The quick threat scan of the open backup: its domain names, its file list and two
// databases, read only.

#include "DeviceModel.h"

#include "Continuation.h"
#include "ThreatScan.h"
#include "WorkPool.h"

#include <QtConcurrent>

QFuture<void> DeviceModel::scanThreats()
{
    setScanningThreats(true);
    setThreatScanned(false);
    setThreatFindings({});
    setThreatsNotChecked({});
    setStatus(QStringLiteral("Scanning backup for threats\u2026"));
    QStringList lowerDomains;
    lowerDomains.reserve(m_domains.size());
    for (const DomainSummary &summary : m_domains)
        lowerDomains.append(summary.domain.toLower());
    const quint64 generation = m_backupGeneration;
    const std::optional<QString> native = m_nativeManifestDB;
    const DatabaseLookup safari = lookupMain(QStringLiteral("safari"));
    const DatabaseLookup messages = lookupMain(QStringLiteral("sms"));
    // The file list, for the profiles installed on the phone.
    const QFuture<BackupSources> files = backupSourcesReady();
    using Databases =
        std::pair<std::optional<BackupQueries::Database>, std::optional<BackupQueries::Database>>;
    return Continuation::after(safari)
        .then(this,
              [this, messages](const std::optional<BackupQueries::Database> &safariDB) {
                  return Continuation::after(messages).then(
                      this, [safariDB](const std::optional<BackupQueries::Database> &smsDB) {
                          return Databases(safariDB, smsDB);
                      });
              })
        .unwrap()
        .then(this,
              [this, files](const Databases &dbs) {
                  return Continuation::after(files).then(this, [dbs](const BackupSources &sources) {
                      return std::pair(dbs, sources);
                  });
              })
        .unwrap()
        .then(this,
              [lowerDomains](const std::pair<Databases, BackupSources> &read) {
                  return QtConcurrent::run(workPool(), [lowerDomains, read] {
                      return ThreatScan::scan(lowerDomains, read.second, read.first.first,
                                              read.first.second);
                  });
              })
        .unwrap()
        .then(this, [this, generation, native](const ThreatScan::Result &result) {
            // Findings of a backup closed or replaced meanwhile are not this one's (nor is the
            // scan that was running: forgetting the backup ended it).
            if (generation != m_backupGeneration)
                return;
            setScanningThreats(false);
            if (m_nativeManifestDB != native)
                return;
            setThreatFindings(result.findings);
            setThreatsNotChecked(result.notChecked);
            setThreatScanned(true);
            setStatus(ThreatScan::statusText(result.findings.size(), result.notChecked));
        });
}
