#pragma once

#include "ListedItem.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A duplicate is trashed minutes after the list saw it beside its twin, the copy that stays:
// by then the twin may be gone or edited, or the copy itself changed, and trashing it would
// leave its bytes only in the Trash. A row keeps what both files were when listed and the
// content they shared, and is acted on only while that still holds. Paths are bytes. Blocking
// where it looks at the disk: call it off the GUI thread.

// A regular file as a list saw it.
struct ListedFile
{
    QByteArray path;
    ListedItem::Identity identity;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    friend bool operator==(const ListedFile &, const ListedFile &) = default;
};

// A duplicate as listed: the copy the set keeps, the row's own copy, and the SHA-256 of the
// content both had.
struct ListedTwin
{
    ListedFile kept;
    ListedFile copy;
    QByteArray digest;

    friend bool operator==(const ListedTwin &, const ListedTwin &) = default;
};

namespace ListedTwins {

// The regular file at path as it stands now, reached with no link followed on the way (the
// file itself not followed either); none when no regular file is there.
[[nodiscard]] std::optional<ListedFile> noted(const QByteArray &path);

// Why the row's copy may not be trashed now: the kept copy moved, deleted or holding other
// bytes than were listed, or the row's copy changed since. Size, time and identity decide;
// where one of them changed the content is hashed again and decides. Empty when the copy may
// go (or when it is gone itself: the move then finds nothing and says so).
[[nodiscard]] QString refusal(const ListedTwin &twin);

} // namespace ListedTwins
