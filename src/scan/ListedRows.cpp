#include "ListedRows.h"

#include "LinkFreePath.h"
#include "SystemJunkScanner.h"

#include <algorithm>

namespace ListedRows {

namespace {

bool isToNote(const ScanItem &row)
{
    return !row.listed && row.path && row.action != ScanItem::Action::None;
}

} // namespace

void note(QList<ScanItem> &rows)
{
    for (ScanItem &row : rows) {
        if (isToNote(row))
            row.listed = ListedItem::ofPath(row.pathBytes());
    }
}

bool needNoting(const QList<ScanItem> &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), isToNote);
}

QString refusal(const ScanItem &row)
{
    if (emptiesATrash(row.id))
        return {};
    const QByteArray path = row.pathBytes();
    if (const QString onTheWay = LinkFreePath::refusal(path); !onTheWay.isEmpty())
        return onTheWay;
    if (!row.listed)
        return {};
    // The folder that holds it as the user reaches it: an item the user chose may lie on a
    // drive, and the refusal above has said what a tool's folder may not cross.
    QByteArray name;
    const LinkFreePath::Opened parent = LinkFreePath::openParentOfChosen(path, &name);
    if (!parent.usable())
        return parent.refusal;
    return ListedItem::refusal(*row.listed, parent.fd.get(), name, path);
}

} // namespace ListedRows
