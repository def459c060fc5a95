#include "FileReveal.h"

#include "Continuation.h"
#include "Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFuture>
#include <QUrl>

QString showItemsCommand(const QString &path)
{
    // dbus-send splits array elements at commas, so a comma in the path stays encoded.
    QString uri = QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    uri.replace(u',', QLatin1String("%2C"));
    return QStringLiteral("dbus-send --session --print-reply "
                          "--dest=org.freedesktop.FileManager1 /org/freedesktop/FileManager1 "
                          "org.freedesktop.FileManager1.ShowItems ") +
           shellQuoted(QStringLiteral("array:string:") + uri) + QStringLiteral(" string:");
}

void revealInFileManager(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    Continuation::after(runShellAsync(showItemsCommand(path)))
        .then(QCoreApplication::instance(), [folder](const ShellResult &result) {
            if (result.status != 0)
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        });
}
