#pragma once

#include "ScanItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A cleaning list acts on its rows minutes after it listed them: each row carries what stood at
// its path then, and is acted on only while that same item stands there (see ListedItem.h).
// Blocking: call these off the GUI thread.
namespace ListedRows {

// Notes what stands at the path of every row that has one and carries no identity yet (a
// scanner that held the item open when it listed it, such as a drive's Trash, notes its own).
void note(QList<ScanItem> &rows);
// Whether any of rows has something to note (without looking at the disk).
[[nodiscard]] bool needNoting(const QList<ScanItem> &rows);

// Why a ticked row is left alone, looked at again just before it is acted on; empty when it may
// go on. A path that is a link now, lies below one or crosses into another file system leads
// elsewhere than the row listed; one where another item stands now is not the one listed. A
// Trash row is looked at by its emptying, which opens the Trash the row listed its own way (a
// drive's Trash by the drive rule: it lies on another file system by its nature).
[[nodiscard]] QString refusal(const ScanItem &row);

} // namespace ListedRows
