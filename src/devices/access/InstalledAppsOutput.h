#pragma once

#include "DeviceModelInstalledApp.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The app installer tool (ideviceinstaller): its argument lists and its listing output read
// into apps; pure. The bundle identifier and the UDID travel as single arguments.
namespace InstalledAppsOutput {

[[nodiscard]] QStringList listUserArguments(const QString &udid);
// Older tools know no "-o list_user".
[[nodiscard]] QStringList listAllArguments(const QString &udid);
[[nodiscard]] QStringList uninstallArguments(const QString &udid, const QString &bundleId);

// One line of a listing in any of the three layouts the tool has printed over its versions
// ("id, "version", "name"", "id - name", or words of which one is the id); none for a
// header, a summary or a line without an identifier.
[[nodiscard]] std::optional<DeviceModelInstalledApp> parseLine(const QString &line);

// Every app of a listing, sorted by lower-cased name (plain character order, stable).
[[nodiscard]] QList<DeviceModelInstalledApp> parseListing(const QString &output);

// A removal succeeded: status 0 and no "error" anywhere in the output, in any letter case.
[[nodiscard]] bool removalSucceeded(int status, const QString &output);

// The reason a removal failed: the output's last non-empty line, or "unknown error".
[[nodiscard]] QString removalFailureReason(const QString &output);

} // namespace InstalledAppsOutput
