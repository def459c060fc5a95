#pragma once

#include "CarveSource.h"

#include <QtGlobal>

#include <vector>

// Where an ISO base media file's own tables say its data lies: a movie's samples (its chunk
// offsets, the samples each chunk holds and their sizes) and a picture's items (their
// locations). Only a file whose tables lead into itself is known whole: the box sizes of a file
// written over in its middle can chain to an end all the same.
namespace CarveIsoTables {

// A stretch of the source that a table names, from..to.
struct Data
{
    qint64 from = 0;
    qint64 to = 0;
    // A file can lie in it as part of this one only from its first byte (a movie's frames each
    // a JPEG); coded data (a video's, a picture's) holds none anywhere else. Otherwise anywhere
    // (an item of metadata holding a thumbnail).
    bool fromFirstByte = false;
};

struct Tables
{
    // There were tables to read (a movie box with sample tables, or an item location box) and
    // every stretch they name lies within the file.
    bool proven = false;
    // What they name, in order of from; not overlapping (where they would, the later ones are
    // left out).
    std::vector<Data> data;
};

// The tables of the file [start, end), from its movie box [moovFrom, moovTo) and its meta box
// [metaFrom, metaTo) (-1 when it has none). Bounded reads: a crafted table costs no more than
// its own bytes.
[[nodiscard]] Tables read(CarveSource &source, qint64 start, qint64 end, qint64 moovFrom,
                          qint64 moovTo, qint64 metaFrom, qint64 metaTo);

} // namespace CarveIsoTables
