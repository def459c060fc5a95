#pragma once

#include "CarveSource.h"

#include <QByteArray>

#include <optional>
#include <vector>

// A stretch of a file, counted from its first byte.
struct CarveStretch
{
    qint64 from = 0;
    qint64 to = 0;

    friend bool operator==(const CarveStretch &, const CarveStretch &) = default;
};

// A database's pages as its header lays them out.
struct CarvePageGrid
{
    qint64 pageSize = 0;      // 0: no such grid
    qint64 pages = 0;         // as its header counts them
    qint64 usable = 0;        // of each page, what its b-trees use (the reserved tail left out)
    bool pointerMaps = false; // auto-vacuum: a pointer-map page every so many pages

    friend bool operator==(const CarvePageGrid &, const CarvePageGrid &) = default;
};

// Where a file that begins at a place in the source ends, by the rules of its format.
struct CarveEnd
{
    qint64 length = 0;
    // Its structure was followed from its first byte to its last: it is whole, and what lies
    // inside it belongs to it.
    bool exact = false;
    // It stops before its format says it should: its structure breaks off (something else was
    // written over the rest) or the source ends first.
    bool cutShort = false;
    // Of a file cut short, how far from its first byte its structure was confirmed; -1: all of
    // it. A file found before that point lies inside it (a thumbnail in a segment); the first
    // one found past it was written over the rest, and this file ends where that one begins.
    qint64 confirmed = -1;
    // How far from its first byte its own structure shows those bytes are its own: a header too
    // long to turn up by chance, or a walk whose steps landed where the one before said. Nothing
    // written later can lie there. 0 when nothing shows it (three or four header bytes and a
    // step or none), as for a header met by chance in other data.
    qint64 evidence = 0;
    // What its rule passed over by a length it was given, without reading it as structure (a
    // segment's data, a chunk's, an entry's): only there can another file lie inside this one
    // as part of it. Where the format carries a checksum, only data it still agrees with; never
    // compressed data, which holds no file of its own. In order; stretches too short to hold a
    // file are left out.
    std::vector<CarveStretch> payloads;
    // Where its walk read a header of its own format (an archive's entries), from its first
    // byte, in order, when listsPieces: only a header found there is a piece of it. Without the
    // list, none is: a header of its format where its walk read structure begins a file written
    // over it (the walk ran on into that file's bytes).
    bool listsPieces = false;
    std::vector<qint64> pieces;
    // Its structure ends as its format's does, or breaks off, but holds nothing of what its
    // format holds (a JPEG without a frame or its quantisation tables, a GIF without an image, a
    // PNG without image data, a media file of a type box and padding): a fake or an empty shell,
    // which no program opens. It still bounds the files around it, and is never written.
    bool hollow = false;
    // A header of its own format found inside it at a multiple of this many bytes from its first
    // byte may have been written over it, whatever stretch it lies in: a database's pages lie on
    // a disk's sectors, and a new database written there begins on one. Such a header ends it
    // unless its own pages (grid) still stand over the other file's extent: a database kept in
    // a row of another (a BLOB) may begin on a sector too, and its bytes then lie on pages that
    // still read as the outer one's (CarveSqlitePages::standOver). 0: no such rule.
    qint64 ownFormatCutsEvery = 0;
    CarvePageGrid grid = {};
    // Of a file whose own structure doesn't prove it whole, the bytes its structure claims past
    // the longest such file taken, which were left out (a database's pages past 500 MiB, a
    // document's objects past 200 MiB).
    qint64 pastLengthBound = 0;
    // Not followed whole, its own structure still shows a file beyond its header: an archive
    // whose walk met an entry's header just where the entry before said, that entry's data
    // holding no other file its checksum doesn't account for (a crafted heap of entry headers
    // lands on one now and then by chance, inside data full of them); a database whose first
    // page lists its schema's tables.
    bool shown = false;
    // Not known whole, its own structure still gives its extent: each box's size led to the
    // next, the last one's to its end (a video whose index is gone). A bound on files whose end
    // is a guess doesn't hold for it.
    bool extentShown = false;
    // Its walk ran on past the longest file of its family taken (maxLength), its structure
    // holding all the way: a file longer than that, where it ends unknown. Not written; named.
    bool pastBound = false;

    friend bool operator==(const CarveEnd &, const CarveEnd &) = default;
};

// What one walk over archive entries learned, kept for the walks that begin further on: where
// each entry it passed begins, and where the end record it came to says its archive begins
// (-1: it came to none). An archive cut by the next at an entry, that one cut by the next and
// so on, are walked from the first to the last end record once, not again from each start.
struct ZipWalkMemory
{
    std::vector<qint64> entries;
    qint64 begins = -1;
};

// The format rules, each given the place where the format's header was found and the longest
// file of that format taken. None when no file of that format begins there.
namespace CarveFormats {

// Segments to the scan, the scan to its end marker; a JPEG held inside (a thumbnail) lies in a
// segment and is passed over.
[[nodiscard]] std::optional<CarveEnd> jpeg(CarveSource &source, qint64 start, qint64 maxLength);
// Chunks to the IEND chunk; whole when every chunk's checksum agrees.
[[nodiscard]] std::optional<CarveEnd> png(CarveSource &source, qint64 start, qint64 maxLength);
// Blocks and their sub-blocks to the trailer byte: a 00 3B inside the picture data is no end.
[[nodiscard]] std::optional<CarveEnd> gif(CarveSource &source, qint64 start, qint64 maxLength);
// To the end marker and the line break after it; whole when its cross-reference offset leads
// to a cross-reference section of this file. A marker whose offset doesn't lead home, with
// another document's header before it, ends that document: this one is cut short, its end
// unknown. A linearized file ends where its first object says. Each update section that follows at
// once (objects or a cross-reference section) moves the end to its own end marker: one whose
// cross-reference offset leads home, or one without a cross-reference offset and with no other
// document's header before it (then the file is no longer known whole). An update that begins but
// doesn't end so leaves the file cut short after its last whole revision. maxLength bounds a
// document its own structure doesn't prove whole: one whose objects run on past it is whole at
// any length when the cross-reference offset after them leads home, else cut there with how far
// they run told (CarveEnd::pastLengthBound), or named when none of them ends before it
// (CarveEnd::pastBound).
[[nodiscard]] std::optional<CarveEnd> pdf(CarveSource &source, qint64 start, qint64 maxLength);
// Local entries, then the central directory, then the end record and its comment; whole when
// the end record's offsets count from this archive's first byte and every stored entry's
// checksum agrees. An end record that counts from one of the entries walked ends an archive
// written over this one from there: this one is cut short there. So does the first entry whose
// name one before it had (an archive names each entry once), unless the end record counts from
// this archive's first byte. Nothing else splits archives: where the names don't (archives
// naming their entries apart, written one over the other, their directories gone), no byte
// says where one ends, and they stay one, cut short where the one whose end record the walk
// came to begins. A directory that places entries before where the walk began shows the rest
// of an archive another was written into: it is cut short. Entries whose sizes come only after
// their data can't be walked:
// then to the first end record, whole when that places its central directory right before it
// in this archive, cut short where it places another archive's first entry. memory carries
// what one walk learned to the next (ZipWalkMemory).
[[nodiscard]] std::optional<CarveEnd> zip(CarveSource &source, qint64 start, qint64 maxLength,
                                          ZipWalkMemory &memory);
// The length the header gives (pages times page size), when its first page holds the schema's
// table as every database's does; whole when its pages prove it (CarveSqlitePages::whole), then
// at any length, else no longer than maxLength. Another database's
// header on one of its sectors ends it where its own pages no longer stand over it
// (CarveSqlitePages::standOver). The image of a first page in a frame of a write-ahead log
// (the log's header found frame by frame back) is a piece of the log: cut short.
[[nodiscard]] std::optional<CarveEnd> sqlite(CarveSource &source, qint64 start, qint64 maxLength);
// ISO base media boxes from the "ftyp" box on, while they are top-level boxes. Whole only when
// its own tables show it (CarveIsoTables): a movie box whose samples, or a meta box whose items,
// all lie in it. Then its boxes other than media data (the index and every box in it, such as a
// cover picture or a camera's thumbnail; metadata; padding) hold what lies in them as part of
// it; in its media data, only a movie frame's data from its first byte, or an item of metadata,
// does. One not known whole holds none: a file found in it was written over it and cuts it
// short. sourceSize, when above 0, clamps a file that runs past the
// source's end. A last box that runs "to the end of the file" is taken up to where the next
// known file begins: a guess.
[[nodiscard]] std::optional<CarveEnd> isoMedia(CarveSource &source, qint64 start, qint64 sourceSize,
                                               qint64 maxLength);

// The end markers the rules search for ahead of a file (findEnd): the scan's own pass looks
// for them too, so that those searches need not read the source again.
[[nodiscard]] const QList<QByteArray> &endMarkers();

// Just past the first occurrence of pattern at or after start that begins within maxDistance
// of it; none without one. What was searched is remembered for the next search of the pattern
// (CarveSource::firstFrom), so every byte is searched about once per pattern in a run, and
// what the scan's own pass found is taken from there.
[[nodiscard]] std::optional<qint64> findEnd(CarveSource &source, qint64 start,
                                            const QByteArray &pattern, qint64 maxDistance);

} // namespace CarveFormats
