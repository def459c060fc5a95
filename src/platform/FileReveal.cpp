#include "FileReveal.h"

#include "Continuation.h"
#include "NativePath.h"
#include "Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QUrl>

namespace {

QString showItemsCommandFor(const QUrl &file)
{
    // dbus-send splits array elements at commas, so a comma in the path stays encoded.
    QString uri = QString::fromUtf8(file.toEncoded());
    uri.replace(u',', QLatin1String("%2C"));
    return QStringLiteral("dbus-send --session --print-reply "
                          "--dest=org.freedesktop.FileManager1 /org/freedesktop/FileManager1 "
                          "org.freedesktop.FileManager1.ShowItems ") +
           shellQuoted(QStringLiteral("array:string:") + uri) + QStringLiteral(" string:");
}

void runShowItems(const QString &command, const QUrl &folder)
{
    Continuation::after(runShellAsync(command))
        .then(QCoreApplication::instance(), [folder](const ShellResult &result) {
            if (result.status != 0)
                QDesktopServices::openUrl(folder);
        });
}

QByteArray revealedFolderOf(const QByteArray &native)
{
    const qsizetype slash = native.lastIndexOf('/');
    return slash > 0 ? native.left(slash) : QByteArrayLiteral("/");
}

} // namespace

QString showItemsCommand(const QString &path)
{
    return showItemsCommandFor(QUrl::fromLocalFile(path));
}

QString showItemsCommand(const QByteArray &native)
{
    if (NativePath::isText(native))
        return showItemsCommand(QFile::decodeName(native));
    return showItemsCommandFor(NativePath::toUrl(native));
}

void revealInFileManager(const QString &path)
{
    runShowItems(showItemsCommand(path), QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void revealNativeInFileManager(const QByteArray &native)
{
    if (native.isEmpty())
        return;
    runShowItems(showItemsCommand(native), NativePath::toUrl(revealedFolderOf(native)));
}
