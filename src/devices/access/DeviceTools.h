#pragma once

#include "Shell.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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

// A tool by its name and the folders it is looked for in. Looking reads the disk: its path is
// asked for where it runs, never on the GUI thread.
struct Tool
{
    QString name;
    QStringList folders;
    [[nodiscard]] QString path() const { return toolPath(name, folders); }
};

// Most output kept from one tool run; anything beyond is dropped.
inline constexpr qsizetype kOutputCap = 1 << 20;

// How long a tool may run before it is killed: a device that hangs the tools (a half-open
// connection, a locked usbmuxd) must not hold anything up for good.
inline constexpr int kQueryLimitMs = 15'000;          // listing, one value, a pairing test
inline constexpr int kPairLimitMs = 120'000;          // the user answers on the phone meanwhile
inline constexpr int kInstallerLimitMs = 180'000;     // listing or removing apps
inline constexpr int kCrashReportLimitMs = 1'800'000; // copying every crash log
// A crash-log copy that prints nothing and copies no file for this long has hung.
inline constexpr int kCrashReportSilenceMs = 60'000;

enum class Errors { Merged, Discarded };

// Runs a tool by its path with an argument list and collects its output lines (joined by
// line feeds, capped). Status -1 and empty output when it cannot be started; killed after
// timeLimitMs, with timedOut set. Blocks.
[[nodiscard]] ShellResult run(const QString &path, const QStringList &arguments,
                              Errors errors = Errors::Merged, int timeLimitMs = kQueryLimitMs);
// The same on the children's pool, the tool looked for there.
[[nodiscard]] QFuture<ShellResult> runAsync(const Tool &tool, const QStringList &arguments,
                                            Errors errors = Errors::Merged,
                                            int timeLimitMs = kQueryLimitMs);
// The same for a run another thread may stop through control; onLine (when given) is told of
// each line as it comes, from the thread that runs the tool.
[[nodiscard]] ShellResult run(const QString &path, const QStringList &arguments, Errors errors,
                              int timeLimitMs, const std::shared_ptr<ProcessControl> &control,
                              const std::function<void()> &onLine);

// The same, saying in *notStarted (when given) why the tool could not be started: "<tool>
// could not be started (<the system's reason>)"; left alone when it was.
[[nodiscard]] ShellResult run(const QString &path, const QStringList &arguments, Errors errors,
                              int timeLimitMs, const std::shared_ptr<ProcessControl> &control,
                              const std::function<void()> &onLine, QString *notStarted);

// "<tool> didn't answer within N seconds and was stopped." for a run that timed out.
[[nodiscard]] QString timedOutText(const QString &path, int timeLimitMs);
// A span as those sentences say it: "1 second", "40 seconds", "2 minutes" (whole minutes from
// two on).
[[nodiscard]] QString spanText(int ms);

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
