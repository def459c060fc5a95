#pragma once

#include "BackupQueries.h"
#include "BackupSources.h"
#include "DeviceModelThreatFinding.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The quick threat scan of a backup: names of monitoring apps and jailbreak tools among its
// domains, installed configuration profiles and MDM enrolment among its files, and links to
// profile files in browser history and messages. Pure but for hasProfileFiles() and scan(),
// which read the backup (block; any thread).
namespace ThreatScan {

// Searched as substrings of the lower-cased domains, in this order.
[[nodiscard]] const QStringList &monitoringIds();
[[nodiscard]] const QStringList &jailbreakIds();

// Whether a file's relative path is where iOS keeps an installed configuration profile
// ("Library/ConfigurationProfiles/profile-<hash>.stub") or an MDM enrolment
// ("Library/ConfigurationProfiles/MDM.plist"), letter case ignored. The folder itself is in
// every backup, with the settings files it always holds: only these mean a profile.
[[nodiscard]] bool isProfileFile(const QString &relativePath);
// Whether the backup holds such a file in one of the system's own domains (an app's own
// folder of that name is the app's business), in the first form it is open in; none when the
// form's file list couldn't be read.
[[nodiscard]] std::optional<bool> hasProfileFiles(const BackupSources &sources);
// Whether a domain is one where the system keeps installed profiles: not an app's own.
[[nodiscard]] bool isSystemDomain(const QString &domain);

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

// The findings of the domain names alone (already lower-cased), in identifier order.
[[nodiscard]] QList<DeviceModelThreatFinding> domainFindings(const QStringList &lowerDomains);
// The count in a COUNT(*) result: the first cell of the first row when it is a decimal
// integer above 0; none otherwise (also for a failed statement).
[[nodiscard]] std::optional<qint64> positiveCount(const SQLResult &result);
// The checks: app names, installed profiles, Safari history, Messages.
inline constexpr qsizetype kChecks = 4;

struct Result
{
    QList<DeviceModelThreatFinding> findings; // most serious first
    QStringList notChecked;                   // the checks that could not run, each with why
};
// Every finding, most serious first (a stable order within one severity), and the checks
// that could not run: a database that isn't there or can't be read found nothing, which is
// no clean result.
[[nodiscard]] Result scan(const QStringList &lowerDomains, const BackupSources &sources,
                          const std::optional<BackupQueries::Database> &safariHistory,
                          const std::optional<BackupQueries::Database> &messages);
// The status line after a scan with this many findings and these checks not run.
[[nodiscard]] QString statusText(qsizetype findings, const QStringList &notChecked = {});

} // namespace ThreatScan
