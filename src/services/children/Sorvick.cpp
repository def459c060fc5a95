#include "Sorvick.h"

#include "HomeFolder.h"
#include "LaunchError.h"
#include "Shell.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kScriptName = QStringLiteral("sorvick");

QString bundledScript()
{
    if (!QCoreApplication::instance())
        return {};
    const QString bundled = QCoreApplication::applicationDirPath() + u'/' + kScriptName;
    return QFileInfo(bundled).isFile() ? bundled : QString();
}

} // namespace

QUrl sorvickScriptURL()
{
    const QString bundled = bundledScript();
    if (!bundled.isEmpty())
        return QUrl::fromLocalFile(bundled);
    return QUrl::fromLocalFile(homeFolder() + QStringLiteral("/Documents/GitHub/sorvick/") +
                               kScriptName);
}

QString sorvickScriptProblem()
{
    const QString script = sorvickScriptURL().toLocalFile();
    const QString missing =
        QStringLiteral("The helper script was not found at ") + script + QStringLiteral(".");
    if (script == bundledScript())
        return {};
    struct stat info = {};
    // stat follows a link, so what is judged is the file that would run.
    if (::stat(QFile::encodeName(script).constData(), &info) != 0)
        return missing;
    if (!S_ISREG(info.st_mode) || !(info.st_mode & S_IXUSR))
        return QStringLiteral("The helper script at ") + script +
               QStringLiteral(" is not an executable file, so it is not run.");
    if (info.st_uid != ::getuid() || (info.st_mode & (S_IWGRP | S_IWOTH)))
        return QStringLiteral("The helper script at ") + script +
               QStringLiteral(" is not yours alone (another user owns it or can change it), so "
                              "it is not run.");
    return {};
}

QFuture<int> runSorvick(const QStringList &arguments, std::function<void(const QString &)> onLine)
{
    return runSorvick(arguments, std::move(onLine), nullptr);
}

QFuture<int> runSorvick(const QStringList &arguments, std::function<void(const QString &)> onLine,
                        std::shared_ptr<ProcessControl> control)
{
    // zsh would start and merely complain about a missing file; a script that isn't there,
    // or can't be trusted, is not started at all, and the callers report it as such.
    if (const QString problem = sorvickScriptProblem(); !problem.isEmpty())
        return QtFuture::makeExceptionalFuture<int>(LaunchError(problem));
    ProcessOptions options;
    options.control = std::move(control);
    return shell(QStringLiteral("/bin/zsh"),
                 QStringList{sorvickScriptURL().toLocalFile()} + arguments, std::move(onLine),
                 std::move(options));
}
