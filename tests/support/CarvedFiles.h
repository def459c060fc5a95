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
// Start, the segments given (an Exif block, say) then a table, a scan of scanSize bytes
// without a 0xFF among them, end.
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

} // namespace CarvedFiles
