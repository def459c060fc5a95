#pragma once

#include "BackupQueries.h"
#include "DeviceModelThreatFinding.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The quick threat scan of a backup: names of monitoring apps and jailbreak tools among its
// domains, management profiles, and links to profile files in browser history and messages.
// Pure but for scan(), which reads the two databases (blocks; any thread).
namespace ThreatScan {

// Searched as substrings of the lower-cased domains, in this order.
[[nodiscard]] const QStringList &monitoringIds();
[[nodiscard]] const QStringList &jailbreakIds();
[[nodiscard]] const QStringList &profileMarkers();

inline const QString kSafariCountSql =
    QStringLiteral("SELECT COUNT(*) FROM history_items WHERE url LIKE '%.mobileconfig%' OR "
                   "url LIKE '%mobileconfig%'");
inline const QString kMessagesCountSql =
    QStringLiteral("SELECT COUNT(*) FROM message WHERE text LIKE '%mobileconfig%'");

[[nodiscard]] DeviceModelThreatFinding monitoringFinding(const QString &id);
[[nodiscard]] DeviceModelThreatFinding jailbreakFinding(const QString &id);
[[nodiscard]] DeviceModelThreatFinding profileFinding();
[[nodiscard]] DeviceModelThreatFinding safariFinding(qint64 count);
[[nodiscard]] DeviceModelThreatFinding messagesFinding(qint64 count);

// The findings of the domains alone (already lower-cased), in identifier order.
[[nodiscard]] QList<DeviceModelThreatFinding> domainFindings(const QStringList &lowerDomains);
// The count in a COUNT(*) result: the first cell of the first row when it is a decimal
// integer above 0; none otherwise (also for a failed statement).
[[nodiscard]] std::optional<qint64> positiveCount(const SQLResult &result);
// Every finding, most serious first (a stable order within one severity).
[[nodiscard]] QList<DeviceModelThreatFinding>
scan(const QStringList &lowerDomains, const std::optional<BackupQueries::Database> &safariHistory,
     const std::optional<BackupQueries::Database> &messages);
// The status line after a scan with this many findings.
[[nodiscard]] QString statusText(qsizetype findings);

} // namespace ThreatScan
