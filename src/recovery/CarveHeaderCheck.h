#pragma once

#include "HeaderSearch.h"

#include <QList>
#include <QtGlobal>

// Whether a header found in the scan's pass can begin a file, judged by the few hundred bytes
// after it while the pass still holds them: a JPEG's first segments (each marker one that
// opens a segment there, with a length its kind allows and the fields it reads), a document's
// version and first object, an archive entry's fields, a database's fixed header values, a
// media file's brand. Three or four header bytes turn up by chance, and a disk can hold
// millions of them one after another (a card written full of varied headers): each judged
// here costs a few comparisons, not a walk over the source, and only those that may begin a
// file are followed.
//
// Each answers for the pattern at data[index], with data[0, size) readable. Bytes before
// index may be read too (an ISO media file's box size comes before "ftyp"), never before
// data[0]. True when the bytes after it run out before they say no: the format's rule decides
// then. A field that would lie before data[0] is not at hand, and a header is never taken
// unchecked: it is turned down. So whoever asks hands the kLookBefore bytes before the bytes
// searched wherever the source has them (only a header in the source's first bytes then lacks
// them, where no file of that shape can begin).
namespace CarveHeaderCheck {

// The bytes after a header these judges may look at; fewer near the source's end.
inline constexpr qsizetype kLook = 512;
// The bytes before a pattern they may look at.
inline constexpr qsizetype kLookBefore = 8;

[[nodiscard]] bool jpeg(const unsigned char *data, qsizetype index, qsizetype size);
[[nodiscard]] bool png(const unsigned char *data, qsizetype index, qsizetype size);
[[nodiscard]] bool gif(const unsigned char *data, qsizetype index, qsizetype size);
[[nodiscard]] bool pdf(const unsigned char *data, qsizetype index, qsizetype size);
[[nodiscard]] bool zip(const unsigned char *data, qsizetype index, qsizetype size);
[[nodiscard]] bool sqlite(const unsigned char *data, qsizetype index, qsizetype size);
// At the "ftyp" of a box: the box's size before it, its brands after.
[[nodiscard]] bool isoMedia(const unsigned char *data, qsizetype index, qsizetype size);

// Where the next local entry header of an archive lies after the one at data[index], when its
// sizes are in it (not after its data): entries of one archive follow one another so. -1 when
// unknown.
[[nodiscard]] qint64 zipNextEntry(const unsigned char *data, qsizetype index, qsizetype size);

// A JPEG's first segment, told apart by its marker, length and first data byte at once (the
// first test jpeg() makes, where 8 bytes from the header's first can be read): whether it may
// open a picture.
[[nodiscard]] bool jpegFirstSegmentFits(const unsigned char *header);
// The same test of the 32 places from block on at once, as bits (block[0, 40) readable), with
// the 256-bit instructions: for the header search's wide search (HeaderSearch::Judge), which
// asks it only where the processor has them.
[[nodiscard]] quint32 jpegFirstTest(const unsigned char *block);
// Alike, a document's version and what follows it, and an archive entry's fixed fields (places
// where the archive's other records lie, which share its first two bytes, are let through):
// block[0, 64) readable, so that each place has every byte the judge asks about before it
// could answer for bytes it lacks.
[[nodiscard]] quint32 pdfFirstTest(const unsigned char *block);
[[nodiscard]] quint32 zipFirstTest(const unsigned char *block);
// And a PNG's header chunk; an ISO media box's size and major brand, from its "ftyp" (the
// size before it: block[-4, 64) readable).
[[nodiscard]] quint32 pngFirstTest(const unsigned char *block);
[[nodiscard]] quint32 isoMediaFirstTest(const unsigned char *block);
// And a GIF's version and the byte after its screen descriptor, where its colour table is none
// or small enough that the byte lies in reach; the others are let through.
[[nodiscard]] quint32 gifFirstTest(const unsigned char *block);
// Each of those tests of the 64 places from block on at once, as bits (block[-8, 128)
// readable), with the 512-bit instructions: the same test, asked by the 512-bit search only
// where the processor has them.
[[nodiscard]] quint64 jpegFirstTest64(const unsigned char *block);
[[nodiscard]] quint64 pdfFirstTest64(const unsigned char *block);
[[nodiscard]] quint64 zipFirstTest64(const unsigned char *block);
[[nodiscard]] quint64 pngFirstTest64(const unsigned char *block);
[[nodiscard]] quint64 isoMediaFirstTest64(const unsigned char *block);
[[nodiscard]] quint64 gifFirstTest64(const unsigned char *block);

// The bytes each of those asks about first, at their distance from the header's first byte
// (CarveHeaderCheck::firstLooks): the header search asks them of tables, in its wide search and
// before it calls the judge.
[[nodiscard]] QList<HeaderSearch::Follow> jpegLooks();
[[nodiscard]] QList<HeaderSearch::Follow> pngLooks();
[[nodiscard]] QList<HeaderSearch::Follow> gifLooks();
[[nodiscard]] QList<HeaderSearch::Follow> pdfLooks();
[[nodiscard]] QList<HeaderSearch::Follow> zipLooks();
[[nodiscard]] QList<HeaderSearch::Follow> sqliteLooks();
// Counted from the "ftyp".
[[nodiscard]] QList<HeaderSearch::Follow> isoMediaLooks();

} // namespace CarveHeaderCheck
