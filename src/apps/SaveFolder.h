#pragma once

#include <QString>
#include <QUrl>

// Where a save dialog of this tool opens: the Documents folder, or the home folder when
// there is none, so the dialog never starts in a folder that does not exist.
[[nodiscard]] QString saveFolder();

// The file that a save dialog proposes: fileName inside saveFolder(), as a file URL, so
// characters such as '#' or '?' in the name stay part of the name.
[[nodiscard]] QUrl proposedSaveFile(const QString &fileName);
