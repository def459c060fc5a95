#include "AdminCommand.h"

#include <QStandardPaths>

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
    return {QStringLiteral("pkexec"), {QStringLiteral("/bin/zsh"), QStringLiteral("-lc"), command}};
}

ShellResult normalizedAdminResult(const ShellResult &raw, AdminPlatform platform)
{
    if (platform == AdminPlatform::MacOS)
        return raw;
    // 126: the prompt was dismissed. 127: not authorized, but zsh also uses 127 for an
    // unknown command, so only pkexec's own message counts as a refusal.
    const bool dismissed = raw.status == 126;
    const bool refused =
        raw.status == 127 &&
        raw.output.contains(QLatin1String("Error executing command as another user"));
    if (!dismissed && !refused)
        return raw;
    ShellResult result = raw;
    const QString cancelled = QString::fromLatin1(kAdminCancelledText);
    result.output = raw.output.isEmpty() ? cancelled : raw.output + u'\n' + cancelled;
    return result;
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
