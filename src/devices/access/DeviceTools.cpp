#include "DeviceTools.h"

#include "Homebrew.h"
#include "LaunchError.h"

#include <QFileInfo>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent>

namespace DeviceTools {

QStringList requiredTools()
{
    return {QStringLiteral("idevice_id"), QStringLiteral("ideviceinfo"),
            QStringLiteral("idevicebackup2"), QStringLiteral("idevicepair"),
            QStringLiteral("idevicecrashreport")};
}

QStringList defaultFolders()
{
    QStringList folders = {QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin")};
#ifndef Q_OS_MACOS
    folders.append(QStringLiteral("/usr/bin"));
#endif
    return folders;
}

std::optional<QString> firstMissingTool(const QStringList &folders)
{
    for (const QString &tool : requiredTools()) {
        const bool present = std::any_of(folders.cbegin(), folders.cend(), [&](const QString &f) {
            return QFileInfo::exists(f + u'/' + tool);
        });
        if (!present)
            return tool;
    }
    return std::nullopt;
}

QString toolPath(const QString &name, const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QString candidate = folder + u'/' + name;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return (folders.isEmpty() ? QStringLiteral("/opt/homebrew/bin") : folders.constFirst()) + u'/' +
           name;
}

ShellResult run(const QString &path, const QStringList &arguments, Errors errors, int timeLimitMs)
{
    return run(path, arguments, errors, timeLimitMs, std::make_shared<ProcessControl>(), {});
}

ShellResult run(const QString &path, const QStringList &arguments, Errors errors, int timeLimitMs,
                const std::shared_ptr<ProcessControl> &control, const std::function<void()> &onLine)
{
    return run(path, arguments, errors, timeLimitMs, control, onLine, nullptr);
}

ShellResult run(const QString &path, const QStringList &arguments, Errors errors, int timeLimitMs,
                const std::shared_ptr<ProcessControl> &control, const std::function<void()> &onLine,
                QString *notStarted)
{
    QStringList lines;
    qsizetype kept = 0;
    QMutex lock;
    ProcessOptions options;
    options.discardErrors = errors == Errors::Discarded;
    options.timeLimitMs = timeLimitMs;
    options.control = control;
    try {
        const int status = runProcess(
            path, arguments,
            [&](const QString &line) {
                if (onLine)
                    onLine();
                QMutexLocker locker(&lock);
                if (kept + line.size() > kOutputCap)
                    return;
                kept += line.size() + 1;
                lines.append(line);
            },
            options);
        ShellResult result{status, lines.join(u'\n')};
        result.timedOut = options.control->timedOut();
        result.crashed = options.control->crashed();
        return result;
    } catch (const LaunchError &error) {
        if (notStarted)
            *notStarted =
                QFileInfo(path).fileName() + QStringLiteral(" could not be started (") +
                (error.message().isEmpty() ? QStringLiteral("no reason given") : error.message()) +
                u')';
        return {-1, QString()};
    }
}

QFuture<ShellResult> runAsync(const Tool &tool, const QStringList &arguments, Errors errors,
                              int timeLimitMs)
{
    return QtConcurrent::run(processPool(), [tool, arguments, errors, timeLimitMs] {
        return run(tool.path(), arguments, errors, timeLimitMs);
    });
}

QString spanText(int ms)
{
    const int seconds = std::max(1, (ms + 500) / 1000);
    const auto count = [](int n, const char *unit) {
        return QString::number(n) + u' ' + QString::fromLatin1(unit) + (n == 1 ? "" : "s");
    };
    return seconds >= 120 && seconds % 60 == 0 ? count(seconds / 60, "minute")
                                               : count(seconds, "second");
}

QString timedOutText(const QString &path, int timeLimitMs)
{
    return QFileInfo(path).fileName() + QStringLiteral(" didn't answer within ") +
           spanText(timeLimitMs) + QStringLiteral(" and was stopped.");
}

QStringList listArguments()
{
    return {QStringLiteral("-l")};
}

QStringList infoArguments(const QString &udid, const QString &key, const QString &domain)
{
    QStringList args = {QStringLiteral("-u"), udid};
    if (!domain.isEmpty())
        args << QStringLiteral("-q") << domain;
    args << QStringLiteral("-k") << key;
    return args;
}

QStringList pairArguments(const QString &udid, const QString &verb)
{
    return {QStringLiteral("-u"), udid, verb};
}

QString installCommand(const QString &brewPrefix)
{
    return Homebrew::commandHead(brewPrefix) +
           QStringLiteral("install libimobiledevice ideviceinstaller 2>&1");
}

QString updateCommand(const QString &brewPrefix)
{
    return Homebrew::commandHead(brewPrefix) +
           QStringLiteral("upgrade libimobiledevice libplist usbmuxd ideviceinstaller 2>&1");
}

QString systemPackagesAdvice()
{
    return QStringLiteral("Install the device tools with your system's package manager: "
                          "libimobiledevice-utils, ideviceinstaller and usbmuxd.");
}

} // namespace DeviceTools
