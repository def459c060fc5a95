#include "ListedRows.h"

#include "LinkFreePath.h"
#include "SystemJunkScanner.h"
#include "TrashError.h"
#include "TrashFolder.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace ListedRows {

namespace {

bool isToNote(const ScanItem &row)
{
    return !row.listed && row.path && row.action != ScanItem::Action::None;
}

bool contentsToNote(const ScanItem &row)
{
    return !row.contents && row.path && standsForContents(row);
}

// The folder at the row's path, opened with no link followed on the way nor at its end, while
// it is the one the row listed; an invalid descriptor otherwise (a file, a link, another item).
DescriptorWalk::UniqueFd openListedFolder(const ScanItem &row, QString *refusal = nullptr)
{
    const QByteArray path = row.pathBytes();
    QByteArray name;
    const LinkFreePath::Opened parent = LinkFreePath::openParentOfChosen(path, &name);
    if (!parent.usable()) {
        if (refusal)
            *refusal =
                parent.refusal.isEmpty() ? ListedItem::notTheOneListed(path) : parent.refusal;
        return {};
    }
    DescriptorWalk::UniqueFd folder(
        ::openat(parent.fd.get(), name.constData(),
                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const auto now = folder.valid() ? ListedItem::ofDescriptor(folder.get()) : std::nullopt;
    if (!now || !row.listed || !row.listed->sameAs(*now)) {
        if (refusal)
            *refusal = ListedItem::notTheOneListed(path);
        return {};
    }
    return folder;
}

} // namespace

bool standsForContents(const ScanItem &row)
{
    return emptiesATrash(row.id) || row.action == ScanItem::Action::Trash;
}

void note(QList<ScanItem> &rows)
{
    for (ScanItem &row : rows) {
        if (isToNote(row))
            row.listed = ListedItem::ofPath(row.pathBytes());
        // A file stands for itself: only a folder's row gets its items.
        if (contentsToNote(row)) {
            if (const DescriptorWalk::UniqueFd folder = openListedFolder(row); folder.valid())
                row.contents = ListedItem::entriesOf(folder.get());
        }
    }
}

bool needNoting(const QList<ScanItem> &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(),
                       [](const ScanItem &row) { return isToNote(row) || contentsToNote(row); });
}

QString refusal(const ScanItem &row)
{
    if (emptiesATrash(row.id))
        return {};
    const QByteArray path = row.pathBytes();
    if (const QString onTheWay = LinkFreePath::refusal(path); !onTheWay.isEmpty())
        return onTheWay;
    if (row.listed) {
        // The folder that holds it as the user reaches it: an item the user chose may lie on a
        // drive, and the refusal above has said what a tool's folder may not cross.
        QByteArray name;
        const LinkFreePath::Opened parent = LinkFreePath::openParentOfChosen(path, &name);
        if (!parent.usable())
            return parent.missing ? ListedItem::goneSinceListed(path) : parent.refusal;
        // Listed there and gone since (left alone and said so, not a failure of the move), or
        // another item there now.
        if (QString other = ListedItem::refusal(*row.listed, parent.fd.get(), name, path);
            !other.isEmpty())
            return other;
    }
    return row.twin ? ListedTwins::refusal(*row.twin) : QString();
}

TrashedContents trashContents(const ScanItem &row, TrashPlace place)
{
    TrashedContents done;
    const QByteArray path = row.pathBytes();
    const DescriptorWalk::UniqueFd folder = openListedFolder(row, &done.refusal);
    if (!folder.valid() || !row.contents)
        return done;
    const auto now = ListedItem::entriesOf(folder.get());
    if (!now) {
        done.refusal = ListedItem::notTheOneListed(path);
        return done;
    }
    const QList<ListedItem::Entry> &listed = *row.contents;
    const auto wasListed = [&listed](const ListedItem::Entry &entry) {
        return std::any_of(listed.cbegin(), listed.cend(), [&entry](const ListedItem::Entry &l) {
            return l.name == entry.name && l.identity.sameAs(entry.identity);
        });
    };
    QSet<QByteArray> names;
    for (const ListedItem::Entry &entry : *now) {
        names.insert(entry.name);
        if (!wasListed(entry))
            ++done.arrived;
    }
    for (const ListedItem::Entry &entry : listed) {
        if (!names.contains(entry.name))
            ++done.gone;
    }
    const auto fail = [&done](const QString &why) {
        if (done.failed++ == 0)
            done.firstError = why;
    };
    if (done.arrived == 0) {
        // Nothing but listed items in it: the folder goes whole, as it was listed.
        try {
            done.elsewhere =
                moveListedToTrashNow(path, row.listed, place) == TrashedInto::VolumeTrash;
            done.whole = true;
            done.moved = qint64(listed.size()) - done.gone;
        } catch (const TrashError &error) {
            fail(error.message());
        }
        return done;
    }
    for (const ListedItem::Entry &entry : listed) {
        if (!names.contains(entry.name))
            continue;
        int error = 0;
        const auto there = ListedItem::ofEntry(folder.get(), entry.name, &error);
        if (!there) {
            ++done.gone;
            continue;
        }
        if (!entry.identity.sameAs(*there)) {
            ++done.replaced;
            continue;
        }
        const qint64 bytes = TrashFolder::entrySize(folder.get(), entry.name);
        try {
            if (moveListedToTrashNow(path + '/' + entry.name, entry.identity, place) ==
                TrashedInto::VolumeTrash)
                done.elsewhere = true;
            else
                done.bytes += bytes;
            ++done.moved;
            done.movedNames.append(entry.name);
        } catch (const TrashError &error) {
            fail(error.message());
        }
    }
    // Another item under a listed name arrived since as well.
    done.arrived -= done.replaced;
    return done;
}

} // namespace ListedRows
