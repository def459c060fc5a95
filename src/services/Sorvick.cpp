#include "Sorvick.h"

#include "HomeFolder.h"
#include "LaunchError.h"
#include "Shell.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kScriptName = QStringLiteral("sorvick");

} // namespace

QUrl sorvickURL()
{
    if (QCoreApplication::instance()) {
        const QString bundled = QCoreApplication::applicationDirPath() + u'/' + kScriptName;
        if (QFileInfo(bundled).isFile())
            return QUrl::fromLocalFile(bundled);
    }
    return QUrl::fromLocalFile(homeFolder() + QStringLiteral("/Documents/GitHub/sorvick/") +
                               kScriptName);
}

QFuture<int> runSorvick(const QStringList &arguments, std::function<void(const QString &)> onLine)
{
    const QString script = sorvickURL().toLocalFile();
    // zsh would start and merely complain about a missing file; a script that isn't there
    // could not be started, and the callers report it as such.
    if (!QFileInfo(script).isFile())
        return QtFuture::makeExceptionalFuture<int>(
            LaunchError(script + QStringLiteral(": No such file or directory")));
    return shell(QStringLiteral("/bin/zsh"), QStringList{script} + arguments, std::move(onLine));
}
