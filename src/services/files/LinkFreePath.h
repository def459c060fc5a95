#pragma once

#include "DescriptorWalk.h"
#include "ListedItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Folders that a tool clears, trashes or deletes from, opened one component at a time by
// descriptor below a trusted root: the home folder for a path inside it, "/" for any other
// (links in the root's own path are the system's layout and are followed). A link or a file
// where a folder should be is refused and named, never followed, and so is, below the home
// folder, another file system mounted where a folder should be (see SameFileSystem.h): what
// is listed and acted on lies where the path says, not in a folder a link or a mount leads
// to. Outside the home folder the system's mounts are its layout. Paths are bytes: Linux names
// need not be UTF-8. Blocking: call it off the GUI thread.
namespace LinkFreePath {

// A folder opened below its root, or why it was not.
struct Opened
{
    DescriptorWalk::UniqueFd fd; // open when the folder can be used
    // A link, a file or a mount where a folder should be, or a folder that can't be opened:
    // one sentence without its end, for the caller to say what was therefore left alone.
    QString refusal;
    bool missing = false; // a component does not exist: nothing there, and nothing refused

    [[nodiscard]] bool usable() const { return fd.valid(); }
};

// The trusted root a path is opened below.
[[nodiscard]] QByteArray rootOf(const QByteArray &path);

// Opens a folder for reading its entries, every component below its root (the folder
// itself included) a real folder on the root's file system.
[[nodiscard]] Opened openFolder(const QByteArray &folder);

// Opens a folder as openFolder() does, making each missing component (with mode) inside the
// one opened before it: nothing is made through a link, nor on another file system mounted
// where a folder should be below the home folder. What the app makes for its own files (its
// data folders, the Trash) is made here, never with QDir::mkpath, which follows links.
[[nodiscard]] Opened makeFolder(const QByteArray &folder, mode_t mode = 0700);

// The names in a folder opened as openFolder() does, each its own bytes ("." and ".." left
// out); none when it can't be opened or read, and refused (when given) gets the refusal.
[[nodiscard]] QList<QByteArray> namesIn(const QByteArray &folder, QString *refused = nullptr);

// Opens the folder name inside the open folder parentFd, whose path is parentPath, for reading
// its entries: a link or a file there is refused and named, and so is another file system
// mounted there (wherever parentFd lies: the folder is expected on its holder's own mount).
[[nodiscard]] Opened openChild(int parentFd, const QByteArray &parentPath, const QByteArray &name);

// Opens the folder that holds path the same way and gives path's last name in *name; the
// item itself is not looked at. The descriptor serves the *at() calls only.
[[nodiscard]] Opened openParent(const QByteArray &path, QByteArray *name);

// The same for an item the user chose (not one a tool listed in a folder it clears): links are
// refused as above, but a file system mounted below the home folder is gone into, as the user
// went there (a Documents folder that is a partition of its own, a drive mounted at ~/usb).
[[nodiscard]] Opened openParentOfChosen(const QByteArray &path, QByteArray *name);

// Why a tool may not act on path: a link, a file or a mount where a folder should be on the
// way to it, or, unless itemMayBeLink, path itself a link. Empty when nothing stands in the
// way, a path that does not exist included.
[[nodiscard]] QString refusal(const QByteArray &path, bool itemMayBeLink = false);

// Why the entry name of the folder parentFd (opened by openParent() for path) may not be acted
// on as it stands: below the home folder, an item that is another file system mounted there
// (a folder, or a file bound over another). Empty when it is not, or lies outside the home
// folder.
[[nodiscard]] QString itemRefusal(int parentFd, const QByteArray &name, const QByteArray &path);

// The regular files below a folder.
struct Files
{
    QList<QByteArray> paths; // each as the folder's path and the names below it
    // What each of paths was as the walk met it (same order), for acting on it afterwards.
    QList<ListedItem::Identity> listed;
    QString refusal;         // why the folder was not looked into (see Opened)
    qsizetype unreached = 0; // entries that could not be looked at or lie on another mount
};

// Every regular file below folder, walked by descriptor: the folder is opened as openFolder()
// does, links inside are not followed and other file systems not entered.
[[nodiscard]] Files regularFilesBelow(const QByteArray &folder, int maxDepth = 64);

// Removes the file at path (not a folder) from its folder opened as openParent() does; the
// refusal, or the system's message when it can't be removed, and empty when it is gone (or
// was not there).
[[nodiscard]] QString removeFile(const QByteArray &path);

// What is said of a file system mounted where the folder at path was expected: one sentence
// without its end ("“~/Movies/nas” is another file system mounted there").
[[nodiscard]] QString mountedThere(const QByteArray &path);

// The folder's path as the user reads it ("~/Library/Logs", "~/caf\uFFFDE9/x"), bad bytes
// written out.
[[nodiscard]] QString shownPath(const QByteArray &path);

} // namespace LinkFreePath
