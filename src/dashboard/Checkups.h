#pragma once

#include "OverviewRecords.h"
#include "OverviewSources.h"
#include "SystemSnapshot.h"

#include <QList>

#include <optional>

// The dashboard's verdicts, from the figures of the models it reads. A model that is not
// there leaves its input empty and its checkup out (the space checkup is always there). A
// summary says all is well only when every part of it reached a verdict; otherwise its
// checkup is "not checked" and says how much could be checked.
namespace Checkups {

struct Inputs
{
    qint64 safeBytes = 0;
    qint64 reviewBytes = 0;
    std::optional<int> actionableUpdates;
    // The update sources the last check asked, and those it could read.
    OverviewSources::Coverage updateSources;
    std::optional<int> protectionWarnings;
    // The protection checks, and those that came to a verdict.
    OverviewSources::Coverage protectionChecks;
    std::optional<OverviewSources::MalwareCounts> malware;
    std::optional<OverviewSources::LogCounts> logs;
    std::optional<SystemSnapshot> snapshot;
};

// In the fixed order: space, updates, security, malware, logs, disk, memory, health.
[[nodiscard]] QList<OverviewCheckup> build(const Inputs &inputs);

// Names in running text: "A", "A and B", "A, B and C".
[[nodiscard]] QString joinedNames(const QStringList &names);

} // namespace Checkups
