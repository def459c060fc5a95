#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

class LogsModel;
class MalwareModel;
class ProcessModel;
class QObject;
class ProtectionModel;
class UpdatesModel;

// What the dashboard asks of the tool models it reads but does not own: the security checks,
// the pending updates, the malware findings and the log analysis. Each of those models grows
// with its own tool; these calls use what a model offers, and one that does not (yet) offer
// an operation or a figure is treated like a model that is not there: its step ends at once
// and its figures read as nothing found.
namespace OverviewSources {

// One pending update that can be installed in place.
struct PendingUpdate
{
    QString id;
    QString name;
    QString group;

    friend bool operator==(const PendingUpdate &, const PendingUpdate &) = default;
};

struct MalwareCounts
{
    bool hasScanned = false;
    int malicious = 0;
    int suspicious = 0;
    int findings = 0;
    int unknown = 0;       // findings whose signature could not be judged
    bool compared = false; // the fingerprints were looked up in a database
};

// How many parts of a summary reached a verdict, and the names of those that did not.
struct Coverage
{
    int checked = 0;
    int total = 0;
    QStringList notChecked;

    [[nodiscard]] bool complete() const { return total > 0 && checked == total; }
    friend bool operator==(const Coverage &, const Coverage &) = default;
};

struct LogCounts
{
    bool analyzed = false;
    int high = 0;
    qint64 errors = 0;
    int read = 0;  // logs that gave entries: only those were checked
    int total = 0; // logs the analysis looks at
};

// The security checks including the software-update check.
[[nodiscard]] QFuture<void> refreshProtection(ProtectionModel *model);
// Checks in the warning state.
[[nodiscard]] int protectionWarnings(const ProtectionModel *model);
// Checks that came to a verdict (good or warning); none when nothing here could be checked.
[[nodiscard]] int protectionVerdicts(const ProtectionModel *model);
// Of all the checks, those that came to a verdict.
[[nodiscard]] Coverage protectionCoverage(const ProtectionModel *model);

// The Homebrew, store and macOS update check.
[[nodiscard]] QFuture<void> checkUpdates(UpdatesModel *model);
// Updates that carry a command, in list order.
[[nodiscard]] QList<PendingUpdate> actionableUpdates(const UpdatesModel *model);
// Of the sources the last check asked (Homebrew, App Store, macOS), those it could read;
// nothing before a check has finished.
[[nodiscard]] Coverage updateCoverage(const UpdatesModel *model);
// Installs the pending update with this id; finishes at once when there is none.
[[nodiscard]] QFuture<void> applyUpdate(UpdatesModel *model, const QString &id);

[[nodiscard]] QFuture<void> scanMalware(MalwareModel *model);
[[nodiscard]] MalwareCounts malwareCounts(const MalwareModel *model);

[[nodiscard]] LogCounts logCounts(const LogsModel *model);

// One security check in the warning state, as the dashboard's alert lists it.
struct SecurityIssue
{
    QString id;
    QString title;
    QString detail;
    QString settingsURL; // empty: no System Settings pane to open
};

// One malware finding, as the dashboard's alert lists it.
struct Finding
{
    QString id;
    QString name;
    QString source;
    QString reason;
    bool malicious = false;
};

// The security checks; includeUpdates adds the software-update check.
[[nodiscard]] QFuture<void> refreshProtection(ProtectionModel *model, bool includeUpdates);
[[nodiscard]] bool protectionChecked(const ProtectionModel *model);
[[nodiscard]] QList<SecurityIssue> securityIssues(const ProtectionModel *model);

[[nodiscard]] QList<Finding> maliciousFindings(const MalwareModel *model);
[[nodiscard]] QList<Finding> suspiciousFindings(const MalwareModel *model);

// The running apps that stopped responding, by name.
[[nodiscard]] QStringList frozenApps(const ProcessModel *model);
[[nodiscard]] bool processesScanning(const ProcessModel *model);
[[nodiscard]] bool processesScanned(const ProcessModel *model);
[[nodiscard]] QFuture<void> scanProcesses(ProcessModel *model);
[[nodiscard]] QFuture<void> forceQuitFrozen(ProcessModel *model);

// Calls receiver's slot (a normalised signature such as "onSourceChanged()") whenever any
// property of source that notifies changes: the readings above depend on whatever a model
// holds, whatever its shape.
void watch(QObject *source, QObject *receiver, const char *slot);

} // namespace OverviewSources
