#include "AdminCommand.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcAdmin, "korvane.admin")

AdminPlatform currentAdminPlatform()
{
#ifdef Q_OS_MACOS
    return AdminPlatform::MacOS;
#else
    return AdminPlatform::Polkit;
#endif
}

QString appleScriptForAdmin(const QString &command)
{
    return QStringLiteral("do shell script \"") + appleScriptEscaped(command) +
           QStringLiteral("\" with administrator privileges");
}

AdminInvocation adminInvocation(const QString &command, AdminPlatform platform)
{
    if (platform == AdminPlatform::MacOS)
        return {QStringLiteral("/usr/bin/osascript"),
                {QStringLiteral("-e"), appleScriptForAdmin(command)}};
    // By its absolute path, like osascript: the child's PATH starts with folders the user
    // can write, and a pkexec planted there would receive every administrator command.
    return {QStringLiteral("/usr/bin/pkexec"),
            {QStringLiteral("/bin/zsh"), QStringLiteral("-lc"), command}};
}

QString quotedCommandLine(const QString &program, const QStringList &arguments)
{
    QStringList words{shellQuoted(program)};
    for (const QString &argument : arguments)
        words.append(shellQuoted(argument));
    return words.join(u' ');
}

AdminInvocation adminProgramInvocation(const QString &program, const QStringList &arguments,
                                       AdminPlatform platform)
{
    if (platform == AdminPlatform::MacOS)
        return adminInvocation(quotedCommandLine(program, arguments), platform);
    return {QStringLiteral("/usr/bin/pkexec"), QStringList{program} + arguments};
}

ShellResult normalizedAdminResult(const ShellResult &raw, AdminPlatform platform)
{
    if (platform == AdminPlatform::MacOS)
        return raw;
    // pkexec exits 126 for a dismissed prompt and 127 for a refused one, but the command
    // itself may exit with either: only pkexec's own message, which then opens the output
    // since the command never ran, tells them apart.
    const auto saidByPkexec = [&raw](QLatin1String reason) {
        return raw.output.startsWith(QLatin1String("Error executing command as another user: ") +
                                     reason);
    };
    const bool dismissed = raw.status == 126 && saidByPkexec(QLatin1String("Request dismissed"));
    const bool refused = raw.status == 127 && saidByPkexec(QLatin1String("Not authorized"));
    if (!dismissed && !refused)
        return raw;
    ShellResult result = raw;
    const QString cancelled = QString::fromLatin1(kAdminCancelledText);
    result.output = raw.output.isEmpty() ? cancelled : raw.output + u'\n' + cancelled;
    return result;
}

ShellResult runAdminInvocation(const AdminInvocation &how, AdminPlatform platform, qint64 outputCap,
                               int standardInput)
{
    if (!QFileInfo(how.program).isExecutable()) {
        const ShellResult missing{
            -1, QStringLiteral("Could not ask for administrator rights: %1 is not installed.")
                    .arg(how.program)};
        qCWarning(lcAdmin) << missing.output;
        return missing;
    }
    ProcessOptions options;
    options.outputCap = outputCap;
    options.standardInput = standardInput;
    return normalizedAdminResult(runCollected(how.program, how.arguments, options), platform);
}

namespace {
AdminBackend &backendSlot()
{
    static AdminBackend backend;
    return backend;
}
} // namespace

void setAdminBackendForTesting(AdminBackend backend)
{
    backendSlot() = std::move(backend);
}

const AdminBackend &adminBackendForTesting()
{
    return backendSlot();
}

namespace {
AdminProgramBackend &programBackendSlot()
{
    static AdminProgramBackend backend;
    return backend;
}
} // namespace

void setAdminProgramBackendForTesting(AdminProgramBackend backend)
{
    programBackendSlot() = std::move(backend);
}

const AdminProgramBackend &adminProgramBackendForTesting()
{
    return programBackendSlot();
}
