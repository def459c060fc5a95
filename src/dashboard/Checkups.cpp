#include "Checkups.h"

#include "Counted.h"
#include "Files.h"
#include "MalwareSummary.h"

namespace Checkups {

namespace {

using Overview::Status;

} // namespace

QString joinedNames(const QStringList &names)
{
    if (names.size() <= 1)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.last();
}

QList<OverviewCheckup> build(const Inputs &in)
{
    QList<OverviewCheckup> out;

    out.append(
        {QStringLiteral("space"), QStringLiteral("Free up space"), QStringLiteral("sparkles"),
         in.safeBytes > 1000000000LL ? Status::Attention : Status::Good,
         in.safeBytes > 0 ? formatBytes(in.safeBytes) + QStringLiteral(" safe to reclaim now, ") +
                                formatBytes(in.reviewBytes) + QStringLiteral(" to review")
                          : QStringLiteral("Nothing obvious to clean"),
         Module::System});

    if (in.actionableUpdates) {
        const int n = *in.actionableUpdates;
        const OverviewSources::Coverage &sources = in.updateSources;
        OverviewCheckup updates{QStringLiteral("updates"),
                                QStringLiteral("Updates"),
                                QStringLiteral("arrow.triangle.2.circlepath"),
                                Status::Good,
                                QStringLiteral("Everything is up to date"),
                                Module::Updates};
        if (n >= 1) {
            updates.status = Status::Attention;
            updates.detail = counted(n, QStringLiteral("update")) +
                             QStringLiteral(" available for your apps and system");
        } else if (!sources.complete()) {
            // Nothing pending among what could be read is no sign that nothing is pending.
            updates.status = Status::Unchecked;
            if (sources.checked == 0)
                updates.detail = sources.notChecked.isEmpty()
                                     ? QStringLiteral("Updates could not be checked")
                                     : QStringLiteral("Not checked: ") +
                                           joinedNames(sources.notChecked) +
                                           QStringLiteral(" could not be read");
            else
                updates.detail =
                    QStringLiteral("No updates found in ") + QString::number(sources.checked) +
                    QStringLiteral(" of ") + QString::number(sources.total) +
                    QStringLiteral(" sources; not checked: ") + joinedNames(sources.notChecked);
        }
        out.append(updates);
    }

    if (in.protectionWarnings) {
        const int n = *in.protectionWarnings;
        const OverviewSources::Coverage &checks = in.protectionChecks;
        OverviewCheckup protection{QStringLiteral("protection"),
                                   QStringLiteral("Security"),
                                   QStringLiteral("checkmark.shield.fill"),
                                   Status::Good,
                                   QStringLiteral("All protections are on"),
                                   Module::Protection};
        if (n >= 1) {
            protection.status = Status::Attention;
            protection.detail =
                counted(n, QStringLiteral("protection")) + QStringLiteral(" need attention");
        } else if (!checks.complete()) {
            // A check that could not run is no sign that its protection is on.
            protection.status = Status::Unchecked;
            if (checks.total == 0)
                protection.detail = QStringLiteral("No protection checks have run");
            else if (checks.checked == 0)
                protection.detail = QStringLiteral("None of the ") +
                                    counted(checks.total, QStringLiteral("protection check")) +
                                    QStringLiteral(" could run on this system");
            else
                protection.detail = QStringLiteral("No protection needs attention in the ") +
                                    QString::number(checks.checked) + QStringLiteral(" of ") +
                                    counted(checks.total, QStringLiteral("check")) +
                                    QStringLiteral(" that could run");
        }
        out.append(protection);
    }

    if (in.malware && in.malware->hasScanned) {
        const OverviewSources::MalwareCounts &m = *in.malware;
        OverviewCheckup malware{QStringLiteral("malware"),
                                QStringLiteral("Malware scan"),
                                QStringLiteral("ladybug.fill"),
                                Status::Good,
                                QString(),
                                Module::Malware};
        if (m.malicious >= 1) {
            malware.status = Status::Attention;
            malware.detail =
                counted(m.malicious, QStringLiteral("known-malware match"), QStringLiteral("es")) +
                QStringLiteral(" found. Take a look now");
        } else if (m.suspicious >= 1) {
            malware.status = Status::Info;
            malware.detail = counted(m.suspicious, QStringLiteral("unsigned or unverified item")) +
                             QStringLiteral(" worth a look");
        } else if (const QString unchecked = MalwareSummary::notCheckedLine(
                       {m.findings, m.malicious, m.suspicious, m.unknown, m.compared});
                   !unchecked.isEmpty()) {
            malware.status = Status::Unchecked;
            malware.detail = unchecked;
        } else {
            malware.detail = QStringLiteral("No malware found · ") +
                             counted(m.findings, QStringLiteral("item")) +
                             QStringLiteral(" checked");
        }
        out.append(malware);
    }

    if (in.logs && in.logs->analyzed) {
        const OverviewSources::LogCounts &l = *in.logs;
        OverviewCheckup logs{QStringLiteral("logs"),
                             QStringLiteral("Log analysis"),
                             QStringLiteral("doc.text.magnifyingglass"),
                             Status::Good,
                             QString(),
                             Module::Logs};
        if (l.high >= 1)
            logs.detail = counted(l.high, QStringLiteral("high-priority issue")) +
                          QStringLiteral(" the AI flagged in your logs");
        else if (l.errors >= 1)
            logs.detail = counted(l.errors, QStringLiteral("error line")) +
                          QStringLiteral(" found, nothing critical flagged");
        else if (l.read == 0)
            // Nothing read is nothing checked, and never an all-clear.
            logs.detail = QStringLiteral("Not checked: no log could be read on this system");
        else if (l.read < l.total)
            // A log that gave nothing may be quiet or closed to us: the line says how many
            // were looked at.
            logs.detail = QStringLiteral("No issues found in ") + QString::number(l.read) +
                          QStringLiteral(" of ") + QString::number(l.total) +
                          QStringLiteral(" logs; the others gave no entries");
        else
            logs.detail = QStringLiteral("No issues found in your system logs");
        if (l.high >= 1)
            logs.status = Status::Attention;
        else if (l.errors > 20)
            logs.status = Status::Info;
        else if (l.errors == 0 && l.read == 0)
            logs.status = Status::Unchecked;
        out.append(logs);
    }

    if (in.snapshot) {
        const SystemSnapshot &s = *in.snapshot;
        if (s.diskTotal >= 1) {
            const double ratio = double(s.diskFree) / double(s.diskTotal);
            out.append(
                {QStringLiteral("disk"), QStringLiteral("Disk space"),
                 QStringLiteral("internaldrive"),
                 ratio < 0.12  ? Status::Attention
                 : ratio < 0.2 ? Status::Info
                               : Status::Good,
                 formatBytes(s.diskFree) + QStringLiteral(" free of ") + formatBytes(s.diskTotal),
                 Module::Storage});
        }
        const bool stretched = s.memTotal >= 1 && double(s.memUsed) / double(s.memTotal) > 0.85;
        out.append({QStringLiteral("memory"), QStringLiteral("Memory"),
                    QStringLiteral("memorychip"), stretched ? Status::Attention : Status::Good,
                    formatBytes(s.memUsed) + QStringLiteral(" of ") + formatBytes(s.memTotal) +
                        QStringLiteral(" in use"),
                    std::nullopt});
        out.append({QStringLiteral("health"), QStringLiteral("Overall health"),
                    QStringLiteral("heart.text.square"),
                    s.healthScore < 70 ? Status::Attention : Status::Good,
                    QStringLiteral("Health score ") + QString::number(s.healthScore) +
                        QStringLiteral(" of 100"),
                    std::nullopt});
    }
    return out;
}

} // namespace Checkups
