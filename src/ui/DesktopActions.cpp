#include "DesktopActions.h"

#include "FileReveal.h"

#include <QClipboard>
#include <QGuiApplication>

void DesktopActions::reveal(const QString &path) const
{
    revealInFileManager(path);
}

void DesktopActions::copyText(const QString &text) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}
