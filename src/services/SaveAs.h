#pragma once

#include <QByteArray>
#include <QString>

// Writes a file the user chose to save as, in place of whatever is at that name: the bytes go
// to a new file beside it that is then renamed over the name, so the file is whole or not
// there, and a link at the name is replaced itself, never written through (what it leads to,
// or would create, stays as it is). A file replaced keeps its permissions. Empty when the file
// was saved, else why not (a sentence fragment: "it is a folder", the system's message).
[[nodiscard]] QString saveAs(const QString &path, const QByteArray &bytes);
