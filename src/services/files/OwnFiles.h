#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The files the app keeps in folders of its own (its data folders: the change history, the
// fingerprint database, the daily clean's schedule and log). Those folders lie in the home
// folder, where a link or a mount may stand in a folder's place: every folder on the way is
// opened (and made where missing) one component at a time with no link followed and, below
// the home folder, on the home folder's own file system (see LinkFreePath::makeFolder), and
// every file is read, written, moved and removed through the folder so held. What stands in
// the way is named and nothing is written through it; nothing of the user's there is renamed
// over or deleted. Blocking: call it off the GUI thread.
namespace OwnFiles {

// Writes bytes as the file at path: a new file beside the name, renamed over it, so the file
// is whole or not there (see saveAsIn). Empty when it was saved, else why not, one sentence
// without its end ("“~/.local/share/Korvane” is a link to “/mnt/x”, not a real folder").
[[nodiscard]] QString save(const QString &path, const QByteArray &bytes);

// A file read through its held folder.
struct Read
{
    std::optional<QByteArray> bytes; // none when missing or not read
    bool missing = false;            // nothing there (and nothing refused)
    QString problem;                 // why it was not read, one sentence without its end
};

// The regular file at path, at most maxBytes of it (a larger one is not read); a link, a
// folder or a pipe at the name is not read and named.
[[nodiscard]] Read read(const QString &path, qint64 maxBytes);

// Moves the file at path aside, within its folder, to the first free name of "<name><suffix>",
// "<name><suffix>-2", ...: never over an item that is there. Empty when moved (*movedTo then
// names where), else why not.
[[nodiscard]] QString moveAside(const QString &path, const QString &suffix,
                                QString *movedTo = nullptr);

// Copies the app's own file at path into a new file at destination (never one that is there,
// nor through a link there): for work on a copy elsewhere. *missing (when given) tells that
// nothing is at path, which is no problem. Empty when copied (or missing), else why not.
[[nodiscard]] QString copyTo(const QString &path, const QString &destination,
                             bool *missing = nullptr);

// Puts a copy of the regular file at source in place of the file at path, as save() does with
// bytes: written beside the name through the held folder (made where missing), then renamed
// over it. For a file too large to hold in memory at once (a database made elsewhere).
[[nodiscard]] QString replaceWithCopyOf(const QString &path, const QString &source);

// The app's own log at path opened for appending (made, with its folder, where missing): a
// descriptor the caller closes, or -1 with why in *problem. A link, a pipe or anything but a
// regular file at the name is refused.
[[nodiscard]] int openForAppend(const QString &path, QString *problem);

// Makes the folder at path and every missing one on the way (see LinkFreePath::makeFolder).
// Empty when it is there as a real folder, else why not.
[[nodiscard]] QString makeFolder(const QString &path);

} // namespace OwnFiles
