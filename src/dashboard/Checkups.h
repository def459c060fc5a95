#pragma once

#include "OverviewRecords.h"
#include "OverviewSources.h"
#include "SystemSnapshot.h"

#include <QList>

#include <optional>

// The dashboard's verdicts, from the figures of the models it reads. A model that is not
// there leaves its input empty and its checkup out (the space checkup is always there).
namespace Checkups {

struct Inputs
{
    qint64 safeBytes = 0;
    qint64 reviewBytes = 0;
    std::optional<int> actionableUpdates;
    std::optional<int> protectionWarnings;
    // Checks that came to a verdict; 0 when none could be run on this machine.
    std::optional<int> protectionVerdicts;
    std::optional<OverviewSources::MalwareCounts> malware;
    std::optional<OverviewSources::LogCounts> logs;
    std::optional<SystemSnapshot> snapshot;
};

// In the fixed order: space, updates, security, malware, logs, disk, memory, health.
[[nodiscard]] QList<OverviewCheckup> build(const Inputs &inputs);

} // namespace Checkups
