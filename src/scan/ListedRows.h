#pragma once

#include "Files.h"
#include "ScanItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A cleaning list acts on its rows minutes after it listed them: each row carries what stood at
// its path then, and is acted on only while that same item stands there (see ListedItem.h).
// Blocking: call these off the GUI thread.
namespace ListedRows {

// Whether the row stands for the items inside its folder rather than for one item: a Trash it
// empties, or a folder it moves to the Trash (a cache folder, a log folder).
[[nodiscard]] bool standsForContents(const ScanItem &row);

// Notes what stands at the path of every row that has one and carries no identity yet (a
// scanner that held the item open when it listed it, such as a drive's Trash, notes its own),
// and, for a row that stands for the items inside its folder, those items (see
// ScanItem::contents), read through the folder it listed.
void note(QList<ScanItem> &rows);
// Whether any of rows has something to note (without looking at the disk).
[[nodiscard]] bool needNoting(const QList<ScanItem> &rows);

// Why a ticked row is left alone, looked at again just before it is acted on; empty when it may
// go on. A path that is a link now, lies below one or crosses into another file system leads
// elsewhere than the row listed; one where another item stands now is not the one listed; a
// duplicate whose twin or own bytes changed is left alone with its set (see ListedTwin.h). A
// Trash row is looked at by its emptying, which opens the Trash the row listed its own way (a
// drive's Trash by the drive rule: it lies on another file system by its nature).
[[nodiscard]] QString refusal(const ScanItem &row);

// What moving a folder row's listed items to the Trash did.
struct TrashedContents
{
    bool whole = false;           // the folder went itself: it held nothing but listed items
    bool elsewhere = false;       // it, or an item of it, went to the Trash on its own drive
    qint64 moved = 0;             // listed items moved (the folder itself counts as its items)
    qint64 bytes = 0;             // their sizes, when they went one by one
    qint64 gone = 0;              // listed items moved or deleted since the scan
    qint64 replaced = 0;          // listed names where another item stands now: left alone
    qint64 arrived = 0;           // items that arrived since the scan: left for the next one
    qint64 failed = 0;            // listed items that could not be moved
    QString firstError;           // why the first of those failed
    QString refusal;              // the folder is not the one listed: nothing was touched
    QList<QByteArray> movedNames; // the names of the items that went one by one
};

// Moves to the Trash exactly the items a folder row listed (row.contents), each only while it
// is the one listed: the folder itself when it holds nothing else, else the listed items one by
// one, leaving what arrived since where it is. Blocking: call it off the GUI thread.
[[nodiscard]] TrashedContents trashContents(const ScanItem &row, TrashPlace place);

} // namespace ListedRows
