#pragma once

#include <QString>

// The machine's own folders (/Library, /Applications, /var/log, ...) as the app reads them:
// the folder itself, or the same path below the root KORVANE_SYSTEM_ROOT names when it is set.
// Tests give every run a root of its own, as they give it a home of its own, so what another
// program left in the machine's /Library is never what a test finds. Every place that reads a
// fixed system folder takes its path from here (a rule over the sources holds it).
[[nodiscard]] QString systemRootPath(const QString &absolute);

// The environment variable that moves the system folders, and the root it names now (empty:
// the machine's own).
inline constexpr char kSystemRootVariable[] = "KORVANE_SYSTEM_ROOT";
[[nodiscard]] QString systemRoot();
