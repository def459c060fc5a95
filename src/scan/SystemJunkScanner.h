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

// What emptying the Trash did, or why it did nothing.
struct EmptiedTrash
{
    QString refusal; // a link, a file or a mount where the Trash's folders should be, or
                     // another Trash than the one listed
    TrashFolder::Removal removal;
};

// Empties for good the Trash a row listed of the items it listed there (row.contents), each
// record with its item (see TrashFolder::emptyListed), only when it is the Trash the row
// listed: what was trashed since stays for the next scan. Nothing is deleted from a Trash whose
// folders are links or mounts, nor from a file system mounted inside an item. The Trash of a drive
// mounted below the home folder is opened again by the drive rule alone (see
// DriveTrashes::openListed): a drive gone, or another one (or a folder) at its place, is refused
// and named, never opened as a path. Blocks.
[[nodiscard]] EmptiedTrash emptyTrash(const ScanItem &row);
