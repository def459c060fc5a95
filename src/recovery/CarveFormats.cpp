#include "CarveFormats.h"

#include "HeaderSearch.h"

#include <algorithm>
#include <cstring>

namespace CarveFormats {

namespace {

quint16 bigEndian16(const unsigned char *p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint32 bigEndian32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint64 bigEndian64(const unsigned char *p)
{
    return (quint64(bigEndian32(p)) << 32) | bigEndian32(p + 4);
}

quint16 littleEndian16(const unsigned char *p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 littleEndian32(const unsigned char *p)
{
    return quint32(littleEndian16(p)) | (quint32(littleEndian16(p + 2)) << 16);
}

// The file from start up to where its structure broke off or the source ended, its structure
// confirmed up to confirmed.
CarveEnd cutAt(qint64 start, qint64 position, qint64 confirmed)
{
    return {position - start, false, true, std::clamp(confirmed, start, position) - start};
}

// Markers that open a segment with a length: frames, tables, a scan, restart interval,
// application data, comments. Not the markers without one (start, end, restarts).
bool opensJpegSegment(unsigned char marker)
{
    return (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xDA && marker <= 0xFE);
}

// The boxes that stand at the top level of ISO media, HEIF and QuickTime files.
bool isTopLevelBox(const unsigned char *type)
{
    static const char *const known[] = {"ftyp", "styp", "etyp", "pdin", "moov", "moof", "mfra",
                                        "mdat", "imda", "free", "skip", "wide", "meta", "meco",
                                        "sidx", "ssix", "prft", "uuid", "emsg", "pnot", "PICT"};
    return std::any_of(std::begin(known), std::end(known),
                       [type](const char *name) { return std::memcmp(type, name, 4) == 0; });
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isPdfSpace(unsigned char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

// A decimal number of at most 12 digits at data[i], i moved past it; none without a digit.
std::optional<qint64> pdfNumber(const unsigned char *data, qint64 size, qint64 &i)
{
    qint64 value = 0;
    const qint64 first = i;
    while (i < size && data[i] >= '0' && data[i] <= '9' && i - first < 12)
        value = value * 10 + (data[i++] - '0');
    if (i == first || (i < size && data[i] >= '0' && data[i] <= '9'))
        return std::nullopt;
    return value;
}

// Whether "<number> <generation> obj" begins at data[j].
bool objectHeaderAt(const unsigned char *data, qint64 size, qint64 j)
{
    if (!pdfNumber(data, size, j) || j >= size || !isPdfSpace(data[j]))
        return false;
    while (j < size && isPdfSpace(data[j]))
        ++j;
    if (!pdfNumber(data, size, j))
        return false;
    while (j < size && isPdfSpace(data[j]))
        ++j;
    return j + 3 <= size && std::memcmp(data + j, "obj", 3) == 0;
}

// Whether the "startxref" before the end marker at marker leads to a cross-reference table or
// stream of the file that begins at start, at notBefore or later: the file is then whole up to
// that marker, and not the head of one file glued to the tail of another.
bool crossReferenceLeadsHome(CarveSource &source, qint64 start, qint64 marker,
                             qint64 notBefore = -1)
{
    const qint64 from = std::max(start, marker - 96);
    const CarveSource::Span tail = source.at(from, marker - from);
    if (tail.size < marker - from)
        return false;
    const QByteArrayView text(reinterpret_cast<const char *>(tail.data), marker - from);
    const qsizetype keyword = text.lastIndexOf(QByteArrayView("startxref"));
    if (keyword < 0)
        return false;
    qint64 i = keyword + 9;
    while (i < text.size() && isPdfSpace(tail.data[i]))
        ++i;
    const std::optional<qint64> offset = pdfNumber(tail.data, text.size(), i);
    while (i < text.size() && isPdfSpace(tail.data[i]))
        ++i;
    if (!offset || i != text.size() || *offset <= 0 || start + *offset >= marker ||
        start + *offset < notBefore)
        return false;
    const CarveSource::Span target = source.at(start + *offset, 32);
    if (target.size >= 4 && std::memcmp(target.data, "xref", 4) == 0)
        return true;
    // A cross-reference stream.
    return objectHeaderAt(target.data, std::min<qint64>(target.size, 32), 0);
}

// Just past the line break (CR, LF or both) at position, which belongs to the file before it;
// position itself without one.
qint64 pastLineBreak(CarveSource &source, qint64 position)
{
    const CarveSource::Span after = source.at(position, 2);
    if (after.size >= 1 && after.data[0] == '\r')
        return position + (after.size >= 2 && after.data[1] == '\n' ? 2 : 1);
    if (after.size >= 1 && after.data[0] == '\n')
        return position + 1;
    return position;
}

// Whether an update section begins at position, after a few blanks: the objects it changes or
// its cross-reference section. Zeros are no blanks here: they are the empty space a file ends
// in.
bool updateFollows(CarveSource &source, qint64 position)
{
    constexpr qint64 kLook = 64;
    const CarveSource::Span head = source.at(position, kLook);
    const qint64 size = std::min(head.size, kLook);
    qint64 i = 0;
    while (i < size && head.data[i] != 0 && isPdfSpace(head.data[i]))
        ++i;
    if (size - i >= 4 && std::memcmp(head.data + i, "xref", 4) == 0)
        return true;
    return objectHeaderAt(head.data, size, i);
}

// A linearized file names its whole length (/L) in its first object; an end marker must lie
// right there.
std::optional<qint64> linearizedLength(CarveSource &source, qint64 start, qint64 maxLength)
{
    const CarveSource::Span head = source.at(start, 1024);
    const QByteArrayView text(reinterpret_cast<const char *>(head.data),
                              std::min<qint64>(head.size, 1024));
    const qsizetype linearized = text.indexOf(QByteArrayView("/Linearized"));
    if (linearized < 0)
        return std::nullopt;
    const qsizetype dictionaryEnd = text.indexOf(QByteArrayView(">>"), linearized);
    for (qsizetype at = text.indexOf(QByteArrayView("/L"), linearized + 11);
         at >= 0 && (dictionaryEnd < 0 || at < dictionaryEnd);
         at = text.indexOf(QByteArrayView("/L"), at + 2)) {
        qint64 i = at + 2;
        if (i >= text.size() || !isPdfSpace(head.data[i]))
            continue;
        while (i < text.size() && isPdfSpace(head.data[i]))
            ++i;
        const std::optional<qint64> length = pdfNumber(head.data, text.size(), i);
        if (!length || *length < 16 || *length > maxLength)
            return std::nullopt;
        const CarveSource::Span end = source.at(start + *length - 7, 7);
        if (end.size < 7)
            return std::nullopt;
        const QByteArrayView last(reinterpret_cast<const char *>(end.data), 7);
        if (last.endsWith("%%EOF") || last.endsWith("%%EOF\n") || last.endsWith("%%EOF\r") ||
            last.endsWith("%%EOF\r\n"))
            return length;
        return std::nullopt;
    }
    return std::nullopt;
}

// Where the next file of a known kind begins after from (before until), or until.
qint64 nextFileStart(CarveSource &source, qint64 from, qint64 until)
{
    // The three-byte JPEG header turns up by chance every few megabytes of video, so it counts
    // only with a marker after it, as every real JPEG has.
    static const HeaderSearch next(
        {QByteArray::fromHex("FFD8FFE0"), QByteArray::fromHex("FFD8FFE1"),
         QByteArray::fromHex("FFD8FFDB"), QByteArray::fromHex("89504E470D0A1A0A"),
         QByteArray("GIF8"), QByteArray("%PDF-"), QByteArray::fromHex("504B0304"),
         QByteArray("SQLite format 3", 16)});
    constexpr qint64 kOverlap = 15;
    std::vector<HeaderSearch::Hit> hits;
    qint64 position = from;
    while (position < until) {
        const CarveSource::Span span =
            source.at(position, std::min(CarveSource::kBlock, until - position));
        const qint64 size = std::min(span.size, until - position);
        if (size <= 0)
            return position;
        const char *data = reinterpret_cast<const char *>(span.data);
        qint64 first = -1;
        hits.clear();
        next.find(data, size, hits);
        if (!hits.empty())
            first = position + hits.front().index;
        // A following ISO file shows by its box type four bytes after its start.
        if (const void *f = ::memmem(data, size_t(size), "ftyp", 4)) {
            const qint64 at = position + (static_cast<const char *>(f) - data) - 4;
            if (at >= from && (first < 0 || at < first))
                first = at;
        }
        if (first >= from)
            return std::min(first, until);
        if (size <= kOverlap)
            return position + size;
        position += size - kOverlap;
    }
    return until;
}

// To the first end-of-central-directory record and its comment; whole when the record places
// its central directory right before it in this archive.
std::optional<CarveEnd> zipByEndRecord(CarveSource &source, qint64 start, qint64 maxLength)
{
    const std::optional<qint64> end =
        findEnd(source, start, QByteArray::fromHex("504B0506"), maxLength);
    if (!end)
        return std::nullopt;
    const qint64 record = *end - 4;
    const CarveSource::Span eocd = source.at(record, 22);
    qint64 comment = 0;
    bool whole = false;
    if (eocd.size >= 22) {
        comment = littleEndian16(eocd.data + 20);
        const qint64 directorySize = littleEndian32(eocd.data + 12);
        const qint64 directoryOffset = littleEndian32(eocd.data + 16);
        // The record of this archive places its central directory, counted from the
        // archive's first byte, right before itself; that of another archive further on
        // doesn't.
        if (directorySize > 0 && directoryOffset + directorySize == record - start) {
            const CarveSource::Span directory = source.at(start + directoryOffset, 4);
            whole = directory.size >= 4 && std::memcmp(directory.data, "PK\1\2", 4) == 0;
        }
    }
    const qint64 length = record + 22 + comment - start;
    if (length < 1 || length > maxLength)
        return std::nullopt;
    return CarveEnd{length, whole, false};
}

} // namespace

std::optional<qint64> findEnd(CarveSource &source, qint64 start, const QByteArray &pattern,
                              qint64 maxDistance)
{
    const HeaderSearch search({pattern});
    const qint64 keep = pattern.size() - 1;
    CarveCursor cursor(source, start);
    while (cursor.position() - start < maxDistance) {
        if (!cursor.need(pattern.size()))
            return std::nullopt;
        const qsizetype i =
            search.findFirst(reinterpret_cast<const char *>(cursor.data()), cursor.size());
        if (i >= 0)
            return cursor.position() + i + pattern.size();
        cursor.skip(cursor.size() - keep);
    }
    return std::nullopt;
}

std::optional<CarveEnd> jpeg(CarveSource &source, qint64 start, qint64 maxLength)
{
    CarveCursor cursor(source, start + 2); // past the start-of-image marker
    bool scanning = false;                 // a scan has begun: the picture data
    qint64 confirmed = cursor.position();  // past the last marker and segment read
    // Before any picture data nothing says a JPEG begins here; after it, the file is cut short
    // where its structure breaks off or the source ends.
    const auto brokenAt = [&](qint64 position) -> std::optional<CarveEnd> {
        if (!scanning)
            return std::nullopt;
        return cutAt(start, position, confirmed);
    };
    for (;;) {
        if (cursor.position() - start > maxLength)
            return std::nullopt;
        if (!cursor.need(2))
            return brokenAt(cursor.position() + cursor.size());
        if (cursor.data()[0] != 0xFF)
            return brokenAt(cursor.position());
        const unsigned char marker = cursor.data()[1];
        if (marker == 0xFF) { // a fill byte before the marker
            cursor.skip(1);
            continue;
        }
        if (marker == 0xD9) {
            if (!scanning)
                return std::nullopt;
            return CarveEnd{cursor.position() + 2 - start, true, false};
        }
        if (!opensJpegSegment(marker))
            return brokenAt(cursor.position());
        if (!cursor.need(4))
            return brokenAt(cursor.position() + cursor.size());
        const qint64 length = bigEndian16(cursor.data() + 2);
        if (length < 2)
            return brokenAt(cursor.position());
        cursor.skip(2 + length);
        confirmed = cursor.position();
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: a 0xFF in it is followed by a zero, a restart marker or more
        // fill; anything else is the next marker.
        scanning = true;
        for (;;) {
            if (cursor.position() - start > maxLength)
                return std::nullopt;
            if (!cursor.need(2))
                return brokenAt(cursor.position() + cursor.size());
            const unsigned char *data = cursor.data();
            const void *ff = std::memchr(data, 0xFF, size_t(cursor.size() - 1));
            if (!ff) {
                cursor.skip(cursor.size() - 1);
                continue;
            }
            cursor.skip(static_cast<const unsigned char *>(ff) - data);
            const unsigned char next = cursor.data()[1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                cursor.skip(2);
                continue;
            }
            if (next == 0xFF) {
                cursor.skip(1);
                continue;
            }
            break;
        }
    }
}

std::optional<CarveEnd> png(CarveSource &source, qint64 start, qint64 maxLength)
{
    CarveCursor cursor(source, start + 8); // past the signature
    bool first = true;
    qint64 confirmed = cursor.position(); // past the last chunk header that read as one
    for (;;) {
        if (!cursor.need(8)) {
            if (first)
                return std::nullopt;
            return cutAt(start, cursor.position() + cursor.size(), confirmed);
        }
        const unsigned char *chunk = cursor.data();
        const quint32 length = bigEndian32(chunk);
        const bool named = std::all_of(chunk + 4, chunk + 8, isAsciiLetter);
        // The first chunk is the 13-byte header; without it nothing says a PNG begins here.
        if (first && (length != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0))
            return std::nullopt;
        if (length > 0x7FFFFFFF || !named)
            return cutAt(start, cursor.position(), confirmed);
        first = false;
        confirmed = cursor.position() + 8;
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            if (!cursor.need(12))
                return cutAt(start, cursor.position() + cursor.size(), confirmed);
            if (length != 0 || bigEndian32(cursor.data() + 8) != 0xAE426082)
                return cutAt(start, cursor.position(), confirmed);
            return CarveEnd{cursor.position() + 12 - start, true, false};
        }
        cursor.skip(12 + qint64(length));
        if (cursor.position() - start > maxLength)
            return std::nullopt;
    }
}

std::optional<CarveEnd> gif(CarveSource &source, qint64 start, qint64 maxLength)
{
    CarveCursor cursor(source, start);
    if (!cursor.need(13))
        return std::nullopt;
    if (std::memcmp(cursor.data(), "GIF87a", 6) != 0 &&
        std::memcmp(cursor.data(), "GIF89a", 6) != 0)
        return std::nullopt;
    const auto skipColourTable = [&cursor](unsigned char flags) {
        if (flags & 0x80)
            cursor.skip(3 << ((flags & 7) + 1));
    };
    const unsigned char screenFlags = cursor.data()[10];
    cursor.skip(13);
    skipColourTable(screenFlags);
    qint64 confirmed = cursor.position(); // at the last block's introducer that read as one
    enum class Blocks { Done, Ended, TooLong };
    const auto subBlocks = [&]() {
        for (;;) {
            if (!cursor.need(1))
                return Blocks::Ended;
            const unsigned char size = cursor.data()[0];
            cursor.skip(1 + size);
            if (size == 0)
                return Blocks::Done;
            if (cursor.position() - start > maxLength)
                return Blocks::TooLong;
        }
    };
    for (;;) {
        if (cursor.position() - start > maxLength)
            return std::nullopt;
        if (!cursor.need(1))
            return cutAt(start, cursor.position(), confirmed);
        const unsigned char introducer = cursor.data()[0];
        if (introducer == 0x21 || introducer == 0x2C)
            confirmed = cursor.position() + 1;
        if (introducer == 0x3B)
            return CarveEnd{cursor.position() + 1 - start, true, false};
        if (introducer == 0x21) { // an extension: label, then sub-blocks
            if (!cursor.need(2))
                return cutAt(start, cursor.position() + cursor.size(), confirmed);
            cursor.skip(2);
        } else if (introducer == 0x2C) { // an image: descriptor, colours, code size, data
            if (!cursor.need(10))
                return cutAt(start, cursor.position() + cursor.size(), confirmed);
            const unsigned char flags = cursor.data()[9];
            cursor.skip(10);
            skipColourTable(flags);
            if (!cursor.need(1))
                return cutAt(start, cursor.position(), confirmed);
            const unsigned char codeSize = cursor.data()[0];
            if (codeSize < 1 || codeSize > 11)
                return cutAt(start, cursor.position(), confirmed);
            cursor.skip(1);
        } else {
            return cutAt(start, cursor.position(), confirmed);
        }
        switch (subBlocks()) {
        case Blocks::Done:
            break;
        case Blocks::Ended:
            return cutAt(start, cursor.position(), confirmed);
        case Blocks::TooLong:
            return std::nullopt;
        }
    }
}

std::optional<CarveEnd> pdf(CarveSource &source, qint64 start, qint64 maxLength)
{
    const QByteArray endMarker("%%EOF");
    qint64 end = 0;
    bool whole = false;
    if (const std::optional<qint64> length = linearizedLength(source, start, maxLength)) {
        end = start + *length;
        whole = true;
    } else {
        const std::optional<qint64> marker = findEnd(source, start, endMarker, maxLength);
        if (!marker)
            return std::nullopt;
        end = pastLineBreak(source, *marker);
        whole = crossReferenceLeadsHome(source, start, *marker - endMarker.size());
    }
    if (end - start < 1 || end - start > maxLength)
        return std::nullopt;
    // A file saved with incremental updates goes on after its first end marker, one section
    // per save, each ending in a marker of its own.
    bool cutShort = false;
    while (updateFollows(source, end)) {
        const std::optional<qint64> marker =
            findEnd(source, end, endMarker, maxLength - (end - start));
        if (!marker || !crossReferenceLeadsHome(source, start, *marker - endMarker.size(), end)) {
            cutShort = true;
            break;
        }
        const qint64 next = pastLineBreak(source, *marker);
        if (next - start > maxLength) {
            cutShort = true;
            break;
        }
        end = next;
    }
    return CarveEnd{end - start, whole && !cutShort, cutShort};
}

std::optional<CarveEnd> zip(CarveSource &source, qint64 start, qint64 maxLength)
{
    // The local entries, each with its data, one after the other.
    qint64 position = start;
    qint64 confirmed = start; // past the last header or record that read as one
    bool first = true;
    for (;;) {
        if (position - start > maxLength)
            return std::nullopt;
        const CarveSource::Span entry = source.at(position, 30);
        if (entry.size >= 4 && std::memcmp(entry.data, "PK\1\2", 4) == 0 && !first)
            break;
        if (entry.size < 4 || std::memcmp(entry.data, "PK\3\4", 4) != 0)
            return first ? std::nullopt : std::optional(cutAt(start, position, confirmed));
        if (entry.size < 30)
            return first ? std::nullopt
                         : std::optional(cutAt(start, position + entry.size, confirmed));
        const quint16 flags = littleEndian16(entry.data + 6);
        const quint32 compressed = littleEndian32(entry.data + 18);
        // A size given only after the data (streamed) or in a 64-bit field: the entries can't
        // be walked, and the end record is searched for instead.
        if (((flags & 8) && compressed == 0) || compressed == 0xFFFFFFFF)
            return zipByEndRecord(source, start, maxLength);
        confirmed = position + 30 + qint64(littleEndian16(entry.data + 26)) +
                    littleEndian16(entry.data + 28);
        position = confirmed + compressed;
        if (flags & 8) { // a data descriptor follows, with or without its signature
            const CarveSource::Span descriptor = source.at(position, 4);
            position +=
                descriptor.size >= 4 && std::memcmp(descriptor.data, "PK\7\x08", 4) == 0 ? 16 : 12;
        }
        first = false;
    }
    // The central directory, one record per entry.
    const qint64 directory = position;
    for (;;) {
        if (position - start > maxLength)
            return std::nullopt;
        const CarveSource::Span record = source.at(position, 46);
        if (record.size < 4 || std::memcmp(record.data, "PK\1\2", 4) != 0)
            break;
        if (record.size < 46)
            return cutAt(start, position + record.size, confirmed);
        position += 46 + qint64(littleEndian16(record.data + 28)) +
                    littleEndian16(record.data + 30) + littleEndian16(record.data + 32);
        confirmed = position;
    }
    // The end record right after it; an archive with 64-bit end records is left to the search.
    const CarveSource::Span end = source.at(position, 22);
    if (end.size >= 4 && std::memcmp(end.data, "PK\6\6", 4) == 0)
        return zipByEndRecord(source, start, maxLength);
    if (end.size < 4 || std::memcmp(end.data, "PK\5\6", 4) != 0)
        return cutAt(start, position, confirmed);
    if (end.size < 22)
        return cutAt(start, position + end.size, confirmed);
    const qint64 length = position + 22 + littleEndian16(end.data + 20) - start;
    if (length > maxLength)
        return std::nullopt;
    // Offsets counted from another first byte (data put in front of the archive) make its
    // start a guess.
    return CarveEnd{length, littleEndian32(end.data + 16) == directory - start, false};
}

std::optional<CarveEnd> sqlite(CarveSource &source, qint64 start, qint64 maxLength)
{
    const CarveSource::Span head = source.at(start, 32);
    if (head.size < 32)
        return std::nullopt;
    qint64 pageSize = bigEndian16(head.data + 16);
    if (pageSize == 1)
        pageSize = 65536;
    const qint64 pageCount = bigEndian32(head.data + 28);
    if (pageSize < 512 || pageCount == 0)
        return std::nullopt;
    const qint64 length = pageCount * pageSize;
    return CarveEnd{std::min(length, maxLength), false, length > maxLength};
}

std::optional<CarveEnd> isoMedia(CarveSource &source, qint64 start, qint64 sourceSize,
                                 qint64 maxLength)
{
    qint64 position = start;
    bool cutShort = false;
    bool guessed = false;
    for (;;) {
        if (position - start >= maxLength)
            break;
        const CarveSource::Span box = source.at(position, 16);
        if (box.size < 8)
            break;
        const unsigned char *type = box.data + 4;
        if (std::any_of(type, type + 4, [](unsigned char c) { return c < 0x20 || c > 0x7E; }))
            break;
        // Past the first box, only the kinds of box that stand at the top of these files
        // continue it: the bytes after a file often read as a plausible box (text always
        // does), and walking on from there swallows whatever follows, or makes the file so
        // long that it is dropped.
        if (position != start && !isTopLevelBox(type))
            break;
        qint64 size = bigEndian32(box.data);
        if (size == 1) {
            // A 64-bit size follows the type: large media data boxes use it.
            if (box.size < 16)
                break;
            const quint64 large = bigEndian64(box.data + 8);
            if (large < 16 || large > quint64(maxLength))
                break;
            size = qint64(large);
        } else if (size == 0) {
            // The last box runs to the end of its file, which a raw source doesn't mark: it is
            // taken up to where the next known file begins, within the length bound.
            qint64 until = start + maxLength;
            if (sourceSize > 0)
                until = std::min(until, sourceSize);
            position = nextFileStart(source, position + 8, until);
            cutShort = position == start + maxLength;
            guessed = true;
            break;
        } else if (size < 8) {
            break;
        }
        position += size;
        if (sourceSize > 0 && position > sourceSize) {
            position = sourceSize;
            cutShort = true;
            break;
        }
    }
    const qint64 length = position - start;
    if (length < 32 || length > maxLength)
        return std::nullopt;
    return CarveEnd{length, !cutShort && !guessed, cutShort};
}

} // namespace CarveFormats
