#pragma once

#include "Shell.h"

#include <QString>
#include <QStringList>

#include <functional>

// How an administrator command is started on this platform: osascript's "do shell script
// ... with administrator privileges" on macOS, polkit's pkexec running the same login shell
// elsewhere.
struct AdminInvocation
{
    QString program;
    QStringList arguments;
};

enum class AdminPlatform { MacOS, Polkit };

[[nodiscard]] AdminPlatform currentAdminPlatform();
[[nodiscard]] QString appleScriptForAdmin(const QString &command);
[[nodiscard]] AdminInvocation adminInvocation(const QString &command, AdminPlatform platform);
// A program with its arguments, no shell between: pkexec runs the program itself; on macOS
// the words go single-quoted through the same dialog.
[[nodiscard]] AdminInvocation adminProgramInvocation(const QString &program,
                                                     const QStringList &arguments,
                                                     AdminPlatform platform);
// The words of a program and its arguments as one single-quoted command line (what the macOS
// dialog and the test backend receive).
[[nodiscard]] QString quotedCommandLine(const QString &program, const QStringList &arguments);

// The text callers recognise as a cancelled password dialog.
inline constexpr auto kAdminCancelledText = "User canceled. (-128)";

// pkexec reports a dismissed or refused prompt by its own statuses; this turns them into
// what the macOS dialog says, so callers read one answer.
[[nodiscard]] ShellResult normalizedAdminResult(const ShellResult &raw, AdminPlatform platform);

// Runs an invocation and reads its answer as normalizedAdminResult does. When the prompt's
// program can't be started, the output says so (and which program), never nothing. A
// standardInput of 0 or more is handed to it (as ProcessOptions::standardInput).
[[nodiscard]] ShellResult runAdminInvocation(const AdminInvocation &how, AdminPlatform platform,
                                             qint64 outputCap = kDefaultOutputCap,
                                             int standardInput = -1);

// Tests replace the whole administrator path so no password is ever asked for.
using AdminBackend = std::function<ShellResult(const QString &command)>;
void setAdminBackendForTesting(AdminBackend backend);
[[nodiscard]] const AdminBackend &adminBackendForTesting();
// Tests that run a program "as administrator" themselves (no prompt) take its words and the
// standard input it is handed; set, it serves runProgramAsAdminBlocking before AdminBackend.
using AdminProgramBackend = std::function<ShellResult(
    const QString &program, const QStringList &arguments, int standardInput)>;
void setAdminProgramBackendForTesting(AdminProgramBackend backend);
[[nodiscard]] const AdminProgramBackend &adminProgramBackendForTesting();
