#pragma once

#include "PostureCatalogue.h"
#include "ProtectionCheck.h"

#include <QList>

// The protection screen's reading of the system: read-only probes through the same runners
// as the security-level catalogue, so tests replace them the same way.
namespace ProtectionChecks {

// The checks in their fixed order; the software-update check last, only when asked for.
// A probe that answers nothing gives a check in state unknown, never a verdict.
[[nodiscard]] QList<ProtectionCheck> run(const PostureProbes &probes, bool includeUpdates);

// The switches with their state, from the security-level catalogue's statuses.
[[nodiscard]] QList<ProtectionSwitch> switches(const QList<PostureControl> &controls);

// Good checks times 100 divided by all checks; 0 without checks.
[[nodiscard]] int score(const QList<ProtectionCheck> &checks);

} // namespace ProtectionChecks
