#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

// Small files of the formats the carver knows, built byte by byte with the structure a real
// one has, so that a test can plant them and say exactly where each begins and ends.
namespace CarvedFiles {

[[nodiscard]] QByteArray bigEndian32(quint32 value);

// A chunk: length, type, data and its checksum.
[[nodiscard]] QByteArray pngChunk(const QByteArray &type, const QByteArray &data);
// Signature, header, one data chunk of dataSize bytes, end: 57 + dataSize bytes.
[[nodiscard]] QByteArray png(int dataSize = 20);
// The same with the data chunk holding data.
[[nodiscard]] QByteArray pngHolding(const QByteArray &data);

// A segment: marker, length, payload.
[[nodiscard]] QByteArray jpegSegment(quint8 marker, const QByteArray &payload);
// Start, the segments given (an Exif block, say) then the tables, a frame header, a scan of
// scanSize bytes without a 0xFF among them, end.
[[nodiscard]] QByteArray jpeg(int scanSize = 20, const QByteArray &segments = {});

// A GIF89a of one image: header, colour table, the image's data in sub-blocks, trailer.
[[nodiscard]] QByteArray gif(const QByteArray &imageData);

// An archive of stored entries, its central directory and end record with a comment. With
// another method (8: deflated) the entries' data are the bytes given, as if compressed.
[[nodiscard]] QByteArray zip(const QList<std::pair<QByteArray, QByteArray>> &entries,
                             const QByteArray &comment = {}, quint16 method = 0);

// A one-object document whose "startxref" leads to its cross-reference table; lineBreak
// follows the end marker.
[[nodiscard]] QByteArray pdf(const QByteArray &lineBreak = "\n");

// The families of headers the carver looks for, each with a header crafted to pass the checks
// a header found is judged by and to begin nothing worth a file: the i-th of a run, each a
// little different from the one before.
enum class Crafted {
    Jpeg,              // no frame header
    Png,               // no image data
    Gif,               // 14 bytes, no image
    Pdf,               // a head with an object, no end
    Zip,               // an entry header, its data nowhere
    Sqlite,   // a header and its first page's header (108 bytes), each claiming pages
    IsoMedia,          // a type box and a box after it
    JpegWithoutTables, // a frame header and a scan, no tables: no decoder reads it
};
[[nodiscard]] QByteArray craftedHeader(Crafted family, quint32 i);
// Crafted headers of one family back to back, size bytes of them.
[[nodiscard]] QByteArray craftedRun(Crafted family, qint64 size);

// Archives written one over the other, as a disk reused again and again holds them: each
// written over by the next from one of its entries' headers (atHeaders) or from inside one of
// its entries' data, the next always running past its end, so only the last is whole. Their
// entries are text files named as one program names them (dir0/file0.txt, dir0/file1.txt, ...;
// with distinctNames, the k-th archive's in dirk/ instead, so no name comes back),
// stored or, every other archive, standing for compressed data.
struct ChainedArchive
{
    qint64 offset = 0; // in the chain's bytes
    qint64 length = 0; // what is left of it there
    bool cut = false;  // all but the last
};

struct ArchiveChain
{
    QByteArray bytes;
    QList<ChainedArchive> archives;
    QByteArray last; // the last archive, whole
};

[[nodiscard]] ArchiveChain archiveChain(int count, bool atHeaders, quint32 seed,
                                        bool distinctNames = false);

} // namespace CarvedFiles
