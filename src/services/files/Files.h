#pragma once

// The files family: files and folders, named by their bytes and opened without following links.

#include "ListedItem.h"

#include <QDateTime>
#include <QFile>
#include <QFuture>
#include <QString>

#include <optional>

// Moves the item at path to the current user's Trash on a worker thread. The future fails
// with TrashError carrying the file system's message; the caller's cancellation does not
// stop a move already started.
[[nodiscard]] QFuture<void> moveToTrash(const QString &path);

// Where an item to be trashed comes from: a folder a tool lists to clear (its caches, its
// logs), where another file system mounted in a folder's place below the home folder shows
// other files than were listed and is refused; the user's own choice (a large file, a
// picture, an app), which may lie on a drive mounted anywhere; or an item the user reached by
// going through folders as their paths say (the file viewer, moveToTrash), whose folder is
// opened as its path says, links and all.
enum class TrashPlace { ToolFolder, ChosenItem, BrowsedItem };

// The same for a path's own bytes, which need not be text (see NativePath.h): the folder that
// holds the item is opened with no link followed below its root (see LinkFreePath.h), and a
// link, a file or (for a tool's folder) a mount in a folder's place fails the future with a
// TrashError that names it. The item is moved into the home Trash from that opened folder, by
// its bytes, never through a QString that would name a look-alike; an item on another file
// system goes to the Trash at the top of that file system (".Trash/<uid>" or ".Trash-<uid>",
// as the freedesktop Trash has it), opened the same way.
[[nodiscard]] QFuture<void> moveBytesToTrash(const QByteArray &nativePath,
                                             TrashPlace place = TrashPlace::ToolFolder);

// Which Trash an item went to: the home Trash, which the app lists and empties, or the one at
// the top of the item's own drive, where its space stays taken until that Trash is emptied.
enum class TrashedInto { HomeTrash, VolumeTrash };

// moveBytesToTrash, saying where the item went. With listed, the item is moved only while it
// is the one a list saw at that path (see ListedItem.h), looked at through the folder it is
// moved from; another one there fails the future with a TrashError that says so.
[[nodiscard]] QFuture<TrashedInto>
moveBytesToTrashTelling(const QByteArray &nativePath, TrashPlace place = TrashPlace::ToolFolder,
                        const std::optional<ListedItem::Identity> &listed = std::nullopt);
// The same move on the calling thread; throws TrashError. Blocking: never on the GUI thread.
TrashedInto moveBytesToTrashNow(const QByteArray &nativePath,
                                TrashPlace place = TrashPlace::ToolFolder,
                                const std::optional<ListedItem::Identity> &listed = std::nullopt);

// The move of an item a list listed earlier, minutes before (a picture, a report, a phone
// backup, an app): only while the item at nativePath is the one the list saw there (listed,
// see ListedItem.h), looked at through the folder it is moved from; a list that saw nothing
// there moves nothing. Another item there fails the future with a TrashError that says
// "“…” is not the one listed"; the path is never opened afresh in its place.
[[nodiscard]] QFuture<void> moveListedToTrash(const QByteArray &nativePath,
                                              const std::optional<ListedItem::Identity> &listed,
                                              TrashPlace place = TrashPlace::ToolFolder);
// The same move on the calling thread; throws TrashError. Blocking: never on the GUI thread.
TrashedInto moveListedToTrashNow(const QByteArray &nativePath,
                                 const std::optional<ListedItem::Identity> &listed,
                                 TrashPlace place = TrashPlace::ToolFolder);

// What moveListedToTrashNow would refuse before it moves anything (the item gone or replaced
// since it was listed, a link on the way), as its TrashError would say it; empty when it may go
// ahead. For an act of several steps that checks its last step before it takes the first.
// Blocking: never on the GUI thread.
[[nodiscard]] QString listedMoveRefusal(const QByteArray &nativePath,
                                        const std::optional<ListedItem::Identity> &listed,
                                        TrashPlace place = TrashPlace::ToolFolder);

// The disk space the item occupies as `du -sk` counts it, in bytes. 0 when nothing exists at
// path or when it is a folder that holds no file at any depth (no process is started then:
// du would count the folders' own blocks, 4 KB each on most Linux file systems, where the
// folder really holds nothing), or when du prints no number. Blocks while du runs.
[[nodiscard]] qint64 diskUsageBytes(const QString &path);

// The command line diskUsageBytes runs, with the path quoted for the shell.
[[nodiscard]] QString diskUsageCommand(const QString &path);

// du's output to bytes: a decimal count of kibibyte blocks, blanks around it allowed;
// anything else (a letter, a blank inside, a minus sign, an overflow) gives 0.
[[nodiscard]] qint64 parseDiskUsage(const QString &output);

// Writes all size bytes of data to the open descriptor fd, again after an interrupted or
// partial write; false when the system refuses a write.
[[nodiscard]] bool writeWholly(int fd, const char *data, qint64 size);
// Copies what is left to read of from into to, through both descriptors, in pieces of
// pieceBytes; false when a read or a write is refused.
[[nodiscard]] bool copyRest(int from, int to, qsizetype pieceBytes = qsizetype(1) << 20);

// The text without the spaces and tabs at either end (other white space, a line feed
// included, stays): the trimming the system's tools' output is read with.
[[nodiscard]] QString trimmedBlanks(const QString &text);

// "used today", "used 12 d ago", "used 3 mo ago", "used 2 y ago"; empty without a date.
// A missing date is an empty optional (a null QDateTime inside one also counts as none).
[[nodiscard]] QString lastUsedLabel(const std::optional<QDateTime> &date);

// The modification date of the item itself (a final symbolic link is not followed); empty
// when it can't be read.
[[nodiscard]] std::optional<QDateTime> modificationDate(const QString &path);
// The same for a path's own bytes, which need not be text.
[[nodiscard]] std::optional<QDateTime> nativeModificationDate(const QByteArray &path);

// A path for display: relative to ~/Documents/GitHub/ for projects, "~/..." inside home,
// otherwise unchanged.
[[nodiscard]] QString prettyPath(const QString &path);

// The folder that holds trashed files: ~/.Trash on macOS, the freedesktop Trash/files under
// the XDG data folder elsewhere (where QFile::moveToTrash puts them).
[[nodiscard]] QString trashFolder();

// Every size on screen is written with this: decimal (1000-based) units the way the system
// shows file sizes, zero with a digit ("0 bytes", "1 byte", "12 KB", "1.2 MB", "3.45 GB").
[[nodiscard]] QString formatBytes(qint64 bytes);

// The one shared formatter behind formatBytes, created on first use and then only read.
class ByteFormatter
{
public:
    [[nodiscard]] QString string(qint64 bytes) const;
};
[[nodiscard]] const ByteFormatter &sharedByteFormatter();

// Opens path for reading into file only when it is a regular file: a named pipe, a device or
// a socket where a file is expected would block the reader forever or never end. False
// (file left closed) for anything else or when it can't be opened.
[[nodiscard]] bool openRegularFile(QFile &file, const QString &path,
                                   QIODevice::OpenMode mode = QIODevice::ReadOnly);
// The same for a path's own bytes, which need not be text (see NativePath.h).
[[nodiscard]] bool openRegularFile(QFile &file, const QByteArray &nativePath,
                                   QIODevice::OpenMode mode = QIODevice::ReadOnly);
// The same, for reading only, refusing a link at the path's end.
[[nodiscard]] bool openRegularFileNoFollow(QFile &file, const QString &path,
                                           QIODevice::OpenMode mode = QIODevice::ReadOnly);

// Up to length bytes of an open file from offset into into, read again after an interrupted
// or partial read: fewer only where the file ends; -1 on a read error.
[[nodiscard]] qint64 readAt(int fd, char *into, qint64 length, qint64 offset);

// The whole of an open regular file when it holds at most maxBytes, read from its first byte
// into a buffer of the file's own size, never one of maxBytes: a file that grows while it is
// read is cut at the size it had, one that shrinks ends where it ends. None when it is larger
// than maxBytes or can't be read.
[[nodiscard]] std::optional<QByteArray> readWholeFile(int fd, qint64 maxBytes);

// The last maxBytes of a regular file (all of it when it is smaller); none when path is no
// regular file (checked on the opened descriptor, so a pipe or a device never blocks) or
// can't be read. fromStart tells whether what was read begins at the file's first byte.
[[nodiscard]] std::optional<QByteArray> readFileTail(const QString &path, qint64 maxBytes,
                                                     bool *fromStart = nullptr);

// The last count lines of bytes (a line feed ends a line; empty lines count), as text with
// invalid UTF-8 replaced. When the bytes may begin inside a line (they are a file's tail),
// that first, partial line is dropped unless it is all there is.
[[nodiscard]] QString lastLines(const QByteArray &bytes, int count, bool fromStart);

// What became of a file asked to be emptied.
enum class Emptying {
    Emptied,
    Missing,
    Link,       // the name is a link: what it leads to is another file, left alone
    OtherNames, // the file has other names (hard links), which would be emptied too
    NotRegular, // a pipe, a device, a folder: never opened for writing
    Failed,
};

// Empties the regular file at path to zero length, through the descriptor it checked: never
// through a link at path, never a file that has other names.
[[nodiscard]] Emptying emptyRegularFile(const QString &path);
