#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

// Writes a file the user chose to save as, in place of the file at that name: the bytes go to
// a new file beside it that is then renamed over the name, so the file is whole or not there.
// A link at the name is refused, dangling or not: a save never writes through one (into what
// it leads to, or creating it), nor silently turns the user's link into a file. A file
// replaced keeps its permissions. Empty when the file was saved, else why not (a fragment that
// follows "Couldn't save …: ": "it is a folder", "it is a link to “…”", the system's message).
[[nodiscard]] QString saveAs(const QString &path, const QByteArray &bytes);

// The same on a thread of its own, for a model on the GUI thread: a save flushes the file to the
// disk, which can take seconds while a backup fills that disk, and the GUI thread never waits
// for it. The saves asked for land in the order they were asked.
[[nodiscard]] QFuture<QString> saveLater(const QString &path, const QByteArray &bytes);

// The same save of the entry name inside the folder held open as folderFd (every step through
// that descriptor; anything but a regular file at the name is refused). mode is what a new
// file gets (less the umask); a file replaced keeps its own.
[[nodiscard]] QString saveAsIn(int folderFd, const QByteArray &name, const QByteArray &bytes,
                               int mode = 0666);
