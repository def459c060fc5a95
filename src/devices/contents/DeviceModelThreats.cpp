// The quick threat scan of the open backup: its domain names and two databases, read only.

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
    setStatus(QStringLiteral("Scanning backup for threats\u2026"));
    QStringList lowerDomains;
    lowerDomains.reserve(m_domains.size());
    for (const DomainSummary &summary : m_domains)
        lowerDomains.append(summary.domain.toLower());
    const std::optional<QString> backup = m_backupPath;
    const std::optional<QString> native = m_nativeManifestDB;
    const DatabaseLookup safari = lookupMain(QStringLiteral("safari"));
    const DatabaseLookup messages = lookupMain(QStringLiteral("sms"));
    return Continuation::after(safari)
        .then(this,
              [this, messages](const std::optional<BackupQueries::Database> &safariDB) {
                  return Continuation::after(messages).then(
                      this, [safariDB](const std::optional<BackupQueries::Database> &smsDB) {
                          return std::pair(safariDB, smsDB);
                      });
              })
        .unwrap()
        .then(this,
              [lowerDomains](const std::pair<std::optional<BackupQueries::Database>,
                                             std::optional<BackupQueries::Database>> &dbs) {
                  return QtConcurrent::run(workPool(), [lowerDomains, dbs] {
                      return ThreatScan::scan(lowerDomains, dbs.first, dbs.second);
                  });
              })
        .unwrap()
        .then(this, [this, backup, native](const QList<ThreatFinding> &findings) {
            setScanningThreats(false);
            // Findings of a backup closed or replaced meanwhile are not this one's.
            if (m_backupPath != backup || m_nativeManifestDB != native)
                return;
            setThreatFindings(findings);
            setThreatScanned(true);
            setStatus(ThreatScan::statusText(findings.size()));
        });
}
