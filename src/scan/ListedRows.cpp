#include "ListedRows.h"

#include "LinkFreePath.h"
#include "SystemJunkScanner.h"

namespace ListedRows {

void note(QList<ScanItem> &rows)
{
    for (ScanItem &row : rows) {
        if (!row.listed && row.path && row.action != ScanItem::Action::None)
            row.listed = ListedItem::ofPath(row.pathBytes());
    }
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
