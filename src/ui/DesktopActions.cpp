#include "DesktopActions.h"

#include "FileReveal.h"
#include "NativePath.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

QString DesktopActions::showInFileManagerLabel()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Show in Finder");
#else
    return QStringLiteral("Show in file manager");
#endif
}

QString DesktopActions::revealInFileManagerLabel()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Reveal in Finder");
#else
    return QStringLiteral("Reveal in file manager");
#endif
}

void DesktopActions::reveal(const QString &path) const
{
    revealInFileManager(path);
}

void DesktopActions::revealFile(const QUrl &file) const
{
    revealNativeInFileManager(NativePath::fromUrl(file));
}

void DesktopActions::open(const QString &path) const
{
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopActions::openFile(const QUrl &file) const
{
    const QByteArray native = NativePath::fromUrl(file);
    if (!native.isEmpty())
        QDesktopServices::openUrl(NativePath::toUrl(native));
}

void DesktopActions::copyText(const QString &text) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

void DesktopActions::copyPath(const QUrl &file) const
{
    const QByteArray native = NativePath::fromUrl(file);
    if (!native.isEmpty())
        copyText(NativePath::pastable(native));
}
