#pragma once

#include "MetadataListModel.h"

#include "OutsideDecode.h"

#include <QFuture>
#include <QString>

#include <functional>

// A picture's metadata as a screen shows it: read once by the decoding process, its rows cut
// and marked where they were read, off the GUI thread, so the screen only hands them to its
// list.
struct ShownMetadata
{
    OutsideDecode::Metadata read;
    MetadataListModel::Entries entries;

    // "Metadata can't be read: <why>." when the file's own metadata could not be read.
    [[nodiscard]] QString failure() const;

    // Runs read on the app's work pool, then makes the rows.
    [[nodiscard]] static QFuture<ShownMetadata>
    start(std::function<OutsideDecode::Metadata()> read);
};
