#pragma once

#include <QString>

// Shows a file in the desktop's file manager with the item selected: the freedesktop
// FileManager1.ShowItems call where a file manager offers it, else the containing folder
// opened. Reports nothing; the path is not checked.
void revealInFileManager(const QString &path);

// The command line of the ShowItems call for a path.
[[nodiscard]] QString showItemsCommand(const QString &path);
