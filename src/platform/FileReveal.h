#pragma once

#include <QByteArray>
#include <QString>

// Shows a file in the desktop's file manager with the item selected: the freedesktop
// FileManager1.ShowItems call where a file manager offers it, else the containing folder
// opened. Reports nothing; the path is not checked.
void revealInFileManager(const QString &path);

// The same for a path's own bytes, which need not be text: the file manager is handed an
// address that carries every byte, so it shows this file and not a look-alike.
void revealNativeInFileManager(const QByteArray &native);

// The command line of the ShowItems call for a path.
[[nodiscard]] QString showItemsCommand(const QString &path);
// The same for a path's own bytes.
[[nodiscard]] QString showItemsCommand(const QByteArray &native);
