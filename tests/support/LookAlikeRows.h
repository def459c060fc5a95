#pragma once

#include "ScanListModel.h"

#include <QByteArray>
#include <QList>

#include <utility>

// The two rows of list whose paths are raw and text (names that read alike on screen), put at
// the top of the list in the order asked (the text name first when textFirst) and ticked; they
// are returned in that order. Fewer than two rows returned means the list didn't hold both,
// and nothing was changed.
inline QList<ScanItem> tickLookAlikesFirst(ScanListModel &list, const QByteArray &raw,
                                           const QByteArray &text, bool textFirst)
{
    QList<ScanItem> targets;
    for (const ScanItem &row : list.items()) {
        if (row.pathBytes() == raw || row.pathBytes() == text)
            targets.append(row);
    }
    if (targets.size() != 2)
        return targets;
    if ((targets.first().pathBytes() == text) != textFirst)
        std::swap(targets[0], targets[1]);
    QList<ScanItem> rows = list.items();
    rows.removeIf([&](const ScanItem &row) {
        return row.id == targets.at(0).id || row.id == targets.at(1).id;
    });
    list.setItems(targets + rows);
    list.setSelectedList({targets.at(0).id, targets.at(1).id});
    return targets;
}
