#pragma once

#include "ScanItem.h"
#include "TrashFolder.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Where the deep clean looks. The defaults are the real folders; tests point them at a
// fixture tree.
struct SystemJunkRoots
{
    QString home;          // the user's home folder
    QString systemLibrary; // the machine-wide Library folder
    QString trash;         // the folder that holds trashed files
    QDateTime now;         // the moment installer ages are measured from

    [[nodiscard]] static SystemJunkRoots current();
};

// The deep clean's scanner: caches, logs and crash reports, saved window state, sandboxed
// app caches, Mail downloads, device backups, old installers, Quick Look and font caches and
// the Trash, one row per location found, in that order. Blocks while it measures with du;
// never fails.
[[nodiscard]] QList<ScanItem>
scanSystemJunk(const SystemJunkRoots &roots = SystemJunkRoots::current());

// The id of the row that empties the Trash. The list empties it with emptyTrash(), not with a
// command: only the app can hold the Trash's folders open while it removes.
[[nodiscard]] QString emptyTrashRowId();

// Whether the row with this id empties a Trash: the home one, or that of a drive mounted below
// the home folder (where the app moves the user's items on that drive), one row each.
[[nodiscard]] bool emptiesATrash(const QString &rowId);

// Why a ticked row's path (its bytes, cleaned) is left alone, looked at again just before it is
// acted on; empty when it may go on. A path that is a link now, lies below one or crosses into
// another file system leads elsewhere than the row listed. A drive's Trash row goes on to its
// emptying, which finds that Trash again among those the app moves items into and opens it
// its own way: it lies on another file system by its nature.
[[nodiscard]] QString refusalBeforeCleaning(const QString &rowId, const QByteArray &path);

// What emptying the Trash did, or why it did nothing.
struct EmptiedTrash
{
    QString refusal; // a link, a file or a mount where the Trash's folders should be
    TrashFolder::Removal removal;
};

// Empties for good the Trash whose "files" folder is trash: every item in it and the records
// beside it in "info", each record with its item (see TrashFolder::empty). Nothing is deleted
// from a Trash whose folders are links or mounts, nor from a file system mounted inside an
// item. The Trash of a drive mounted below the home folder is opened again as Move to Trash
// opens it (see DriveTrashes), and refused for the same reasons. Blocks.
[[nodiscard]] EmptiedTrash emptyTrash(const QString &trash);
// The same for a "files" folder given as its path's own bytes.
[[nodiscard]] EmptiedTrash emptyTrash(const QByteArray &trash);
