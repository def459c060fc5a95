#pragma once

#include "Shell.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

// The phone tools (libimobiledevice's command-line programs): where they are, how they are
// run and how they are installed. Device-supplied text (UDIDs, names) only ever travels as
// one argument of an argument list, never inside a shell line.
namespace DeviceTools {

// The tools that must all be present, in the order they are checked.
[[nodiscard]] QStringList requiredTools();

// The folders searched, in order: Homebrew's two, then the system's own (off macOS, where the
// distribution's packages put them).
[[nodiscard]] QStringList defaultFolders();

// The first required tool that no folder holds; none when all are present.
[[nodiscard]] std::optional<QString> firstMissingTool(const QStringList &folders);

// The tool's path in the first folder that holds it; in the first folder when none does.
[[nodiscard]] QString toolPath(const QString &name, const QStringList &folders);

// Most output kept from one tool run; anything beyond is dropped.
inline constexpr qsizetype kOutputCap = 1 << 20;

enum class Errors { Merged, Discarded };

// Runs a tool by its path with an argument list and collects its output lines (joined by
// line feeds, capped). Status -1 and empty output when it cannot be started. Blocks.
[[nodiscard]] ShellResult run(const QString &path, const QStringList &arguments,
                              Errors errors = Errors::Merged);
[[nodiscard]] QFuture<ShellResult> runAsync(const QString &path, const QStringList &arguments,
                                            Errors errors = Errors::Merged);

// Argument lists.
[[nodiscard]] QStringList listArguments();
[[nodiscard]] QStringList infoArguments(const QString &udid, const QString &key,
                                        const QString &domain = {});
[[nodiscard]] QStringList pairArguments(const QString &udid, const QString &verb);

// Homebrew command lines (brew's prefix as the locator found it) and, where there is no
// Homebrew off macOS, the distribution's packages to install instead.
[[nodiscard]] QString installCommand(const QString &brewPrefix);
[[nodiscard]] QString updateCommand(const QString &brewPrefix);
[[nodiscard]] QString systemPackagesAdvice();

} // namespace DeviceTools
