#include "CarveFormats.h"

#include "CarveChecksum.h"
#include "CarveIsoTables.h"
#include "CarveSqlitePages.h"
#include "HeaderSearch.h"

#include <algorithm>
#include <array>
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

// The end markers searched for ahead of a file: a PDF's, and the end record of an archive whose
// entries can't be walked.
const QByteArray kPdfEnd("%%EOF");
const QByteArray kZipEnd = QByteArray::fromHex("504B0506");

// Payload stretches shorter than this hold no file worth telling apart.
constexpr qint64 kSmallestHeld = 16;
// A walk over millions of tiny payloads (a crafted file) keeps this many; the rest of the file
// then counts as one payload, which only lets more lie inside it.
constexpr size_t kMostPayloads = 1 << 20;

// Collects the payload stretches of a walk, counted from the file's first byte.
class Payloads
{
public:
    // None listed where the source says its walks list none (CarveSource::listPayloads).
    Payloads(const CarveSource &source, qint64 start)
        : m_start(start), m_listed(source.listsPayloads())
    {
    }

    void add(qint64 from, qint64 to)
    {
        if (!m_listed || to - from < kSmallestHeld)
            return;
        if (m_list.size() >= kMostPayloads) {
            m_list.back().to = to - m_start;
            return;
        }
        m_list.push_back({from - m_start, to - m_start});
    }
    std::vector<CarveStretch> take() { return std::move(m_list); }
    // Forgets what lies from position on.
    void cutAt(qint64 position)
    {
        const qint64 at = position - m_start;
        while (!m_list.empty() && m_list.back().from >= at)
            m_list.pop_back();
        if (!m_list.empty())
            m_list.back().to = std::min(m_list.back().to, at);
    }

private:
    qint64 m_start;
    bool m_listed;
    std::vector<CarveStretch> m_list;
};

// The file from start up to where its structure broke off or the source ended, its structure
// confirmed up to confirmed; proven its own up to there when proven says so.
CarveEnd cutAt(qint64 start, qint64 position, qint64 confirmed, bool proven, Payloads &payloads)
{
    const qint64 held = std::clamp(confirmed, start, position) - start;
    return {position - start, false, true, held, proven ? held : 0, payloads.take(), false, {}};
}

// The names of an archive's entries, by a hash: a table of its own, as a walk may meet tens of
// thousands of them.
class NameSet
{
public:
    // False when the name was there already.
    bool insert(quint64 hash)
    {
        hash = hash ? hash : 1; // 0 marks a free slot
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        for (size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i] == hash)
                return false;
            if (m_slots[i] == 0) {
                m_slots[i] = hash;
                ++m_count;
                return true;
            }
        }
    }

private:
    void grow()
    {
        std::vector<quint64> old(std::max<size_t>(64, 2 * m_slots.size()), 0);
        old.swap(m_slots);
        m_count = 0;
        for (const quint64 hash : old) {
            if (hash)
                insert(hash);
        }
    }

    std::vector<quint64> m_slots;
    size_t m_count = 0;
};

// The places where a walk read a header of its own format (an archive's entries), counted from
// the file's first byte: a header found there is a piece of it.
CarveEnd withPieces(CarveEnd end, const std::vector<qint64> &at, qint64 start)
{
    end.listsPieces = true;
    end.pieces.reserve(at.size());
    for (const qint64 position : at) {
        if (position - start < end.length)
            end.pieces.push_back(position - start);
    }
    return end;
}

// A file followed to its end.
CarveEnd wholeFile(qint64 length, Payloads &payloads)
{
    return {length, true, false, -1, length, payloads.take(), false, {}};
}

// A file followed to its end whose structure holds nothing (CarveEnd::hollow): nothing shows its
// bytes are a file's, and nothing lies inside it.
CarveEnd hollowFile(qint64 length)
{
    return {length, false, false, -1, 0, {}, false, {}, true};
}

// A file whose walk ran on past the longest of its family taken, its structure holding all the
// way (CarveEnd::pastBound): nothing says where it ends.
CarveEnd pastBoundFile(qint64 maxLength)
{
    CarveEnd end;
    end.length = maxLength;
    end.cutShort = true;
    end.pastBound = true;
    return end;
}

// The longest stretch of a JPEG's coded data without a 0xFF that still reads as a picture's.
constexpr qint64 kCodedDataWithoutFf = 1024 * 1024;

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

// The top-level boxes that hold a file's media data, which its tables place.
bool holdsMediaData(const unsigned char *type)
{
    return std::memcmp(type, "mdat", 4) == 0 || std::memcmp(type, "imda", 4) == 0;
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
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

// What the "startxref" just before an end marker says of the section it ends.
enum class CrossReference {
    Home,      // it leads to a cross-reference table or stream of this file, in the section
    Elsewhere, // it leads anywhere else: the marker ends another file
    None,      // the section has none
};

// Where the "startxref" before the end marker at marker leads, read among the section's own
// last bytes (from section on): the file that begins at start is whole up to that marker when it
// leads to a cross-reference section of this file at section or later, and not the head of
// one file glued to the tail of another.
CrossReference crossReference(CarveSource &source, qint64 start, qint64 section, qint64 marker)
{
    const qint64 from = std::max(section, marker - 96);
    const CarveSource::Span tail = source.at(from, marker - from);
    if (tail.size < marker - from)
        return CrossReference::Elsewhere;
    const QByteArrayView text(reinterpret_cast<const char *>(tail.data), marker - from);
    const qsizetype keyword = text.lastIndexOf(QByteArrayView("startxref"));
    if (keyword < 0)
        return CrossReference::None;
    qint64 i = keyword + 9;
    while (i < text.size() && isPdfSpace(tail.data[i]))
        ++i;
    const std::optional<qint64> offset = pdfNumber(tail.data, text.size(), i);
    while (i < text.size() && isPdfSpace(tail.data[i]))
        ++i;
    if (!offset || i != text.size() || *offset <= 0 || start + *offset >= marker ||
        start + *offset < section)
        return CrossReference::Elsewhere;
    constexpr qint64 kLook = 512;
    const CarveSource::Span target = source.at(start + *offset, kLook);
    if (target.size >= 4 && std::memcmp(target.data, "xref", 4) == 0)
        return CrossReference::Home;
    // A cross-reference stream: an object whose dictionary names its type so. Any object
    // header alone is no sign: another document's offset often leads to one of this one's.
    const qint64 size = std::min(target.size, kLook);
    if (!objectHeaderAt(target.data, size, 0))
        return CrossReference::Elsewhere;
    const QByteArrayView object(reinterpret_cast<const char *>(target.data), size);
    qsizetype dictionaryEnd = object.indexOf(QByteArrayView("stream"));
    if (dictionaryEnd < 0)
        dictionaryEnd = size;
    const qsizetype type = object.indexOf(QByteArrayView("/XRef"));
    return type >= 0 && type < dictionaryEnd ? CrossReference::Home : CrossReference::Elsewhere;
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

// Where text first begins in [from, until); -1 when it doesn't. Reads windows that grow as the
// search goes on.
qint64 findText(CarveSource &source, qint64 from, qint64 until, QByteArrayView text)
{
    // What the last read holds serves first: most objects are short.
    qint64 window = 4 * 1024;
    for (qint64 position = from; position + text.size() <= until;) {
        const qint64 want = std::min(window, until - position);
        const CarveSource::Span span =
            source.at(position, std::min<qint64>(text.size(), want), want);
        const qint64 size = std::min(span.size, until - position);
        if (size < text.size())
            return -1;
        const void *found = ::memmem(span.data, size_t(size), text.data(), size_t(text.size()));
        if (found)
            return position + (static_cast<const unsigned char *>(found) - span.data);
        position += size - text.size() + 1;
        window = std::min(window * 4, CarveSource::kBlock);
    }
    return -1;
}

// How far a document's own structure runs from its header, before until: its objects one after
// another ("<number> <generation> obj" to "endobj"), with blanks and comments between, up to
// its cross-reference section, trailer or end marker.
struct PdfStructure
{
    qint64 end = 0;        // where it stops: garbage where an object should begin, or until
    qint64 confirmed = 0;  // past the last whole object
    bool complete = false; // it came to its cross-reference section, trailer or end marker
    qint64 closing = -1;   // where that begins, when it came to one
};

// Where the object at position would end by the stream it holds: its data's declared length
// ("/Length <number>" in its dictionary) past "stream" and its line break, and room for
// "endstream" and "endobj"; none when it holds no stream or names the length elsewhere.
std::optional<qint64> streamEnd(CarveSource &source, qint64 position)
{
    constexpr qint64 kLook = 1024;
    const CarveSource::Span head = source.at(position, kLook);
    const QByteArrayView text(reinterpret_cast<const char *>(head.data),
                              std::min(head.size, kLook));
    const qsizetype stream = text.indexOf(QByteArrayView("stream"));
    const qsizetype key = text.indexOf(QByteArrayView("/Length"));
    if (stream < 0 || key < 0 || key > stream)
        return std::nullopt;
    qint64 i = key + 7;
    while (i < stream && isPdfSpace(head.data[i]))
        ++i;
    const std::optional<qint64> length = pdfNumber(head.data, stream, i);
    while (i < stream && isPdfSpace(head.data[i]))
        ++i;
    if (!length || (i < stream && isAsciiDigit(head.data[i])))
        return std::nullopt; // "/Length 12 0 R": given in another object
    qint64 data = stream + 6;
    if (data < text.size() && head.data[data] == '\r')
        ++data;
    if (data < text.size() && head.data[data] == '\n')
        ++data;
    constexpr qint64 kClosing = 32; // line breaks, "endstream", "endobj"
    return position + data + *length + kClosing;
}

// Whether zeros fill the few bytes from position (or up to the source's end).
bool zerosAt(CarveSource &source, qint64 position)
{
    constexpr qint64 kRun = 16;
    const CarveSource::Span span = source.at(position, kRun);
    const qint64 size = std::min(span.size, kRun);
    return std::all_of(span.data, span.data + size, [](unsigned char c) { return c == 0; });
}

PdfStructure pdfStructure(CarveSource &source, qint64 start, qint64 until)
{
    constexpr qint64 kLook = 64;
    constexpr qint64 kLongestComment = 1024 * 1024;
    PdfStructure walk;
    qint64 i = start + 5; // past "%PDF-"
    walk.confirmed = i;
    // The rest of the header's line: the version.
    {
        const CarveSource::Span head = source.at(i, kLook);
        qint64 k = 0;
        while (k < std::min(head.size, kLook) && head.data[k] != '\r' && head.data[k] != '\n')
            ++k;
        i += k;
    }
    for (;;) {
        const CarveSource::Span span = source.at(i, kLook);
        const qint64 size = std::min({span.size, kLook, until - i});
        qint64 k = 0;
        while (k < size && isPdfSpace(span.data[k]) && span.data[k] != 0)
            ++k;
        if (k == size && size < kLook) { // the bound, or the source's end
            walk.end = std::min(i + k, until);
            return walk;
        }
        i += k;
        if (k == size)
            continue;
        const unsigned char *p = span.data + k;
        const qint64 left = size - k;
        // A closing word that begins before the bound counts though it ends past it.
        const qint64 seen = std::min(span.size, kLook) - k;
        const auto startsWith = [&](const char *word) {
            const qint64 n = qint64(std::strlen(word));
            return seen >= n && std::memcmp(p, word, size_t(n)) == 0;
        };
        if (startsWith("%%EOF") || startsWith("xref") || startsWith("trailer") ||
            startsWith("startxref")) {
            walk.complete = true;
            walk.closing = i;
            walk.end = until;
            return walk;
        }
        if (p[0] == '%') { // a comment, to the end of its line (a writer's own may be long)
            const qint64 begins = i;
            ++i;
            for (;;) {
                // Writers keep their lines short (Ghostscript wraps its invocation at 255
                // bytes): a line thousands of times longer is text written over the document's
                // end, not its comment, and the walk stops where it begins.
                if (i - begins > kLongestComment) {
                    walk.end = begins;
                    return walk;
                }
                const CarveSource::Span line = source.at(i, kLook);
                const qint64 look = std::min({line.size, kLook, until - i});
                qint64 n = 0;
                while (n < look && line.data[n] != '\r' && line.data[n] != '\n' &&
                       line.data[n] != 0)
                    ++n;
                i += n;
                // Zeros in a row are the empty space a file ends in, not a comment's text: the
                // walk stops there as between objects. A lone zero is the comment's own.
                if (n < look && line.data[n] == 0) {
                    if (zerosAt(source, i))
                        break;
                    ++i;
                    continue;
                }
                if (n < kLook)
                    break;
            }
            continue;
        }
        if (!objectHeaderAt(p, left, 0)) {
            walk.end = i;
            return walk;
        }
        const qint64 close = findText(source, i, until, "endobj");
        if (close < 0) {
            // It runs past the bound: cut short inside it, no further than a stream it holds
            // says it runs (its length given as a number).
            walk.end = std::min(until, streamEnd(source, i).value_or(until));
            return walk;
        }
        i = close + 6;
        walk.confirmed = i;
    }
}

const QByteArray kJpegHeader = QByteArray::fromHex("FFD8FF");

// Where the next file of a known kind begins after from (before until), or until: as the
// scan's pass found, or else searched here. Pictures aside, when asked: a document holds its
// JPEG pictures as they are.
qint64 nextFileStart(CarveSource &source, qint64 from, qint64 until, bool picturesAside = false)
{
    if (const std::optional<qint64> passed =
            source.passedFileStart(from, until, picturesAside ? kJpegHeader : QByteArray()))
        return *passed;
    // The three-byte JPEG header turns up by chance every few megabytes of video, so it counts
    // only with a marker after it, as every real JPEG has.
    static const HeaderSearch next(
        {QByteArray::fromHex("FFD8FFE0"), QByteArray::fromHex("FFD8FFE1"),
         QByteArray::fromHex("FFD8FFDB"), QByteArray::fromHex("89504E470D0A1A0A"),
         QByteArray("GIF8"), QByteArray("%PDF-"), QByteArray::fromHex("504B0304"),
         QByteArray("SQLite format 3", 16)});
    static const HeaderSearch nextButPictures(
        {QByteArray::fromHex("89504E470D0A1A0A"), QByteArray("GIF8"), QByteArray("%PDF-"),
         QByteArray::fromHex("504B0304"), QByteArray("SQLite format 3", 16)});
    constexpr qint64 kOverlap = 15;
    std::vector<HeaderSearch::Hit> hits;
    qint64 position = from;
    // The next file mostly lies close: the reads grow as the search goes on.
    qint64 window = 16 * 1024;
    while (position < until) {
        const qint64 want = std::min(window, until - position);
        window = std::min(window * 4, CarveSource::kBlock);
        const CarveSource::Span span = source.at(position, want, want);
        const qint64 size = std::min(span.size, until - position);
        if (size <= 0)
            return position;
        const char *data = reinterpret_cast<const char *>(span.data);
        qint64 first = -1;
        hits.clear();
        (picturesAside ? nextButPictures : next).find(data, size, hits);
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

// An archive's 64-bit end record, found through the locator that lies right before its end
// record: where it lies, and the central directory's size and offset it gives.
struct Zip64End
{
    qint64 at = 0;
    qint64 directorySize = 0;
    qint64 directoryOffset = 0;
};

std::optional<Zip64End> zip64EndBefore(CarveSource &source, qint64 record)
{
    constexpr qint64 kLocator = 20;
    constexpr qint64 kFixedEnd = 56; // the 64-bit end record without its extensible data
    if (record < kLocator + kFixedEnd)
        return std::nullopt;
    const CarveSource::Span locator = source.at(record - kLocator, kLocator);
    if (locator.size < kLocator || std::memcmp(locator.data, "PK\6\7", 4) != 0)
        return std::nullopt;
    // Right before the locator, as archivers write it; the locator's own offset counts from
    // the archive's first byte, which is what is asked. One with extensible data after it is
    // not placed (then the archive is not proven whole, as before).
    const qint64 at = record - kLocator - kFixedEnd;
    const CarveSource::Span end = source.at(at, kFixedEnd);
    if (end.size < kFixedEnd || std::memcmp(end.data, "PK\6\6", 4) != 0 ||
        littleEndian32(end.data + 4) != kFixedEnd - 12 || littleEndian32(end.data + 8) != 0)
        return std::nullopt;
    const quint64 size =
        quint64(littleEndian32(end.data + 40)) | quint64(littleEndian32(end.data + 44)) << 32;
    const quint64 offset =
        quint64(littleEndian32(end.data + 48)) | quint64(littleEndian32(end.data + 52)) << 32;
    if (size > quint64(at) || offset > quint64(at))
        return std::nullopt;
    return Zip64End{at, qint64(size), qint64(offset)};
}

// SQLite's write-ahead log: a 32-byte header (its magic, whose last bit says the byte order of
// its checksums, the format's version, the page size, two salts, the header's checksum), then
// frames of a 24-byte header (the page's number, two salts as the log's, a running checksum)
// and a page's image.
constexpr quint32 kLogMagic = 0x377f0682;
constexpr quint32 kLogVersion = 3007000;
constexpr qint64 kLogHeader = 32;
constexpr qint64 kFrameHeader = 24;
// How many frames back from a page's image its log's header is looked for: a log is
// checkpointed every thousand pages or so unless a reader holds it or a program turned that
// off, when it grows to gigabytes. A walk ends at a frame another began from
// (CarveSource::walkedFrom), so a log is walked back once.
constexpr int kMostFramesBack = 1 << 20;
// How many frames or records apart a walk back marks those it passed, for later walks to end at.
constexpr int kWalkMarkEvery = 64;
// How many bytes a walk back through a log reads at once.
constexpr qint64 kWalkWindow = 1024 * 1024;

// Whether the 32 bytes at head are the header of a log of pages of pageSize bytes whose frames
// carry the salts given, its checksum agreeing.
bool isLogHeader(const unsigned char *head, qint64 pageSize, quint32 salt1, quint32 salt2)
{
    const quint32 magic = bigEndian32(head);
    if ((magic & ~1u) != kLogMagic || bigEndian32(head + 4) != kLogVersion ||
        qint64(bigEndian32(head + 8)) != pageSize || bigEndian32(head + 16) != salt1 ||
        bigEndian32(head + 20) != salt2)
        return false;
    const bool bigEndianSums = magic & 1;
    quint32 s0 = 0;
    quint32 s1 = 0;
    for (int i = 0; i < 24; i += 8) {
        s0 += (bigEndianSums ? bigEndian32(head + i) : littleEndian32(head + i)) + s1;
        s1 += (bigEndianSums ? bigEndian32(head + i + 4) : littleEndian32(head + i + 4)) + s0;
    }
    return s0 == bigEndian32(head + 24) && s1 == bigEndian32(head + 28);
}

// How many times a log may have begun again over the frames walked back: its first salt is
// counted on by one each time.
constexpr quint32 kMostRestartsBack = 1 << 16;

// Whether the database header at start is the image of a database's first page in a frame of
// a write-ahead log: the frame's header right before it names page 1, and frame by frame back,
// each carrying the same salts, lies the log's own header. A log that begins again after a
// checkpoint writes its frames over the old ones from its start with new salts, the first one
// counted on by one: frames of an earlier run of it lie past those, so walking back the salts
// may change to later ones (and the log's header carries the last). Such an image is a piece
// of the log, never a database of its own: the pages after it are other frames.
bool inWriteAheadLog(CarveSource &source, qint64 start, qint64 pageSize)
{
    qint64 at = start - kFrameHeader; // a frame's header
    if (at < kLogHeader)
        return false;
    const CarveSource::Span frame = source.at(at, kFrameHeader);
    if (frame.size < kFrameHeader || bigEndian32(frame.data) != 1)
        return false;
    quint32 salt1 = bigEndian32(frame.data + 8);
    quint32 salt2 = bigEndian32(frame.data + 12);
    constexpr auto kLog = CarveSource::WalkKind::Log;
    if (const auto known = source.walkedFrom(kLog, at, pageSize))
        return *known != 0; // asked again (a file proved, then carved)
    // Where it began and every so many frames it passed: a later walk that comes to any of
    // them ends there (one from an image whose walk was never asked for goes on to the last).
    std::vector<qint64> passed{at};
    const auto answer = [&source, &passed, pageSize](bool inLog) {
        for (const qint64 frameAt : passed)
            source.rememberWalk(kLog, frameAt, pageSize, inLog ? 1 : 0);
        return inLog;
    };
    // The walk goes backwards: the bytes it reads are read a window at a time, each window
    // ending past the frame the walk is at, rather than a block from each frame on.
    const auto behind = [&source](qint64 position, qint64 size) -> const unsigned char * {
        const qint64 from = position / kWalkWindow * kWalkWindow;
        const CarveSource::Span window = source.at(from, position + size - from);
        return window.size >= position + size - from ? window.data + (position - from) : nullptr;
    };
    for (int frames = 0; frames < kMostFramesBack; ++frames) {
        if (frames > 0 && frames % kWalkMarkEvery == 0)
            passed.push_back(at);
        const unsigned char *head = behind(at - kLogHeader, kLogHeader);
        if (head && isLogHeader(head, pageSize, salt1, salt2))
            return answer(true);
        at -= pageSize + kFrameHeader;
        if (at < kLogHeader)
            return answer(false);
        const unsigned char *before = behind(at, kFrameHeader);
        if (!before)
            return answer(false);
        const quint32 before1 = bigEndian32(before + 8);
        const quint32 before2 = bigEndian32(before + 12);
        if (before1 != salt1 || before2 != salt2) {
            // A later run of the log, written over the start of this one.
            if (before1 - salt1 - 1 >= kMostRestartsBack)
                return answer(false);
            salt1 = before1;
            salt2 = before2;
        }
        // A frame a walk began from, reached as that walk went on from it.
        if (const auto known = source.walkedFrom(kLog, at, pageSize))
            return answer(*known != 0);
    }
    return answer(false);
}

// SQLite's rollback journal: a header (its magic, the count of records, the checksum's nonce,
// the database's size before, the sector size and the page size) padded to the sector size, then
// records of a page's number, the page's original image and a checksum: the nonce plus every
// 200th byte of the image, counted back from its end.
const QByteArray kJournalMagic = QByteArray::fromHex("d9d505f920a163d7");
constexpr qint64 kJournalHeader = 28;
constexpr qint64 kSmallestSector = 512;
constexpr qint64 kLargestSector = 65536;
// How many records back from a page's image its journal's header is looked for: a journal
// holds the pages one transaction changed, the first page mostly among the first. A walk ends
// at a record another began from (CarveSource::walkedFrom), so a journal is walked back once.
constexpr int kMostRecordsBack = 1 << 14;

// Whether the database header at start is the original image of a database's first page in a
// record of a rollback journal (one a crash left, or deleted after its transaction): the
// record's page number right before it is 1, and record by record back, each with a page
// number, lies the journal's header (the records begin one sector after it), whose nonce gives
// this record's checksum. Such an image is a piece of the journal, never a database of its own:
// the pages after it are other records.
bool inRollbackJournal(CarveSource &source, qint64 start, qint64 pageSize)
{
    const qint64 first = start - 4; // the record
    const CarveSource::Span number = source.at(first, 4);
    if (first < kJournalHeader || number.size < 4 || bigEndian32(number.data) != 1)
        return false;
    // The journal's header this record lies after, walked back to record by record (or taken
    // from a walk begun at a record this one comes to); -1 when none is found.
    constexpr auto kJournal = CarveSource::WalkKind::Journal;
    const auto header = [&source, first, pageSize]() -> qint64 {
        if (const auto known = source.walkedFrom(kJournal, first, pageSize))
            return *known; // asked again (a file proved, then carved)
        // Where it began and every so many records it passed, as a log's walk.
        std::vector<qint64> passed{first};
        const auto answer = [&source, &passed, pageSize](qint64 found) {
            for (const qint64 recordAt : passed)
                source.rememberWalk(kJournal, recordAt, pageSize, found);
            return found;
        };
        qint64 record = first;
        for (int records = 0; records < kMostRecordsBack && record >= kJournalHeader; ++records) {
            if (records > 0 && records % kWalkMarkEvery == 0)
                passed.push_back(record);
            // The sectors before the record, read at once: a header one sector size back.
            const qint64 from = std::max<qint64>(0, record - kLargestSector);
            const CarveSource::Span sectors = source.at(from, record - from);
            for (qint64 sector = kSmallestSector; sector <= kLargestSector; sector *= 2) {
                const qint64 head = record - sector - from;
                if (head < 0 || head + kJournalHeader > sectors.size)
                    continue;
                const unsigned char *bytes = sectors.data + head;
                if (std::memcmp(bytes, kJournalMagic.constData(), 8) == 0 &&
                    bigEndian32(bytes + 20) == quint32(sector) &&
                    bigEndian32(bytes + 24) == quint32(pageSize))
                    return answer(record - sector);
            }
            record -= pageSize + 8;
            const CarveSource::Span before = source.at(record, 4);
            if (record < kJournalHeader || before.size < 4 || bigEndian32(before.data) == 0 ||
                bigEndian32(before.data) > 0x7fffffff)
                return answer(-1);
            // A record a walk began from, reached as that walk went on from it.
            if (const auto known = source.walkedFrom(kJournal, record, pageSize))
                return answer(*known);
        }
        return answer(-1);
    }();
    if (header < 0)
        return false;
    // The first page's record carries its checksum with this header's nonce (read before the
    // next read takes the span's bytes away).
    const CarveSource::Span nonce = source.at(header + 12, 4);
    if (nonce.size < 4)
        return false;
    quint32 sum = bigEndian32(nonce.data);
    const CarveSource::Span image = source.at(start, pageSize + 4, pageSize + 4);
    if (image.size < pageSize + 4)
        return false;
    for (qint64 i = pageSize - 200; i > 0; i -= 200)
        sum += image.data[i];
    return sum == bigEndian32(image.data + pageSize);
}

// To the first end-of-central-directory record and its comment; whole when the record places
// its central directory right before it in this archive (or before its 64-bit end record).
std::optional<CarveEnd> zipByEndRecord(CarveSource &source, qint64 start, qint64 maxLength)
{
    const std::optional<qint64> end = findEnd(source, start, kZipEnd, maxLength);
    if (!end)
        return std::nullopt;
    const qint64 record = *end - 4;
    const CarveSource::Span eocd = source.at(record, 22);
    qint64 comment = 0;
    bool whole = false;
    bool placed = true; // the end record, or its 64-bit one, says where its directory lies
    qint64 begins = start;
    if (eocd.size >= 22) {
        comment = littleEndian16(eocd.data + 20);
        qint64 directorySize = littleEndian32(eocd.data + 12);
        qint64 directoryOffset = littleEndian32(eocd.data + 16);
        // Where the central directory ends: right before the end record, or, in an archive
        // with 64-bit records, right before its 64-bit end record (whose locator lies right
        // before this one), which gives the directory's size and place in full.
        qint64 directoryEnd = record;
        if (const std::optional<Zip64End> wide = zip64EndBefore(source, record)) {
            directorySize = wide->directorySize;
            directoryOffset = wide->directoryOffset;
            directoryEnd = wide->at;
        } else if (directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
            placed = false; // only in a 64-bit end record, which is gone
        }
        begins = directoryEnd - directorySize - directoryOffset;
        // The record of this archive places its central directory, counted from the
        // archive's first byte, right before itself; that of another archive further on
        // doesn't.
        if (directorySize > 0 && directoryOffset + directorySize == directoryEnd - start) {
            const CarveSource::Span directory = source.at(start + directoryOffset, 4);
            whole = directory.size >= 4 && std::memcmp(directory.data, "PK\1\2", 4) == 0;
        }
    }
    Payloads payloads(source, start);
    // A record placing its archive's first byte further on ends an archive that begins there:
    // this one was written over from there on (or is a header and nothing more).
    if (begins > start && begins < record) {
        const CarveSource::Span head = source.at(begins, 4);
        if (head.size >= 4 && std::memcmp(head.data, "PK\3\4", 4) == 0) {
            payloads.add(start + 30, begins);
            return cutAt(start, begins, start + 30, false, payloads);
        }
    }
    const qint64 length = record + 22 + comment - start;
    if (length < 1 || length > maxLength)
        return std::nullopt;
    // The entries between the first header and the end record were not walked. One whose
    // 64-bit end record is gone can't be told whole, nor where its archive begins: a piece,
    // written cut short.
    payloads.add(start + 30, record);
    return CarveEnd{length, whole, !whole && !placed, -1, whole ? length : 0, payloads.take(),
                    false,  {}};
}

} // namespace

const QList<QByteArray> &endMarkers()
{
    static const QList<QByteArray> markers = {kPdfEnd, kZipEnd};
    return markers;
}

std::optional<qint64> findEnd(CarveSource &source, qint64 start, const QByteArray &pattern,
                              qint64 maxDistance)
{
    const std::optional<qint64> at = source.firstFrom(pattern, start, start + maxDistance);
    if (!at)
        return std::nullopt;
    return *at + pattern.size();
}

std::optional<CarveEnd> jpeg(CarveSource &source, qint64 start, qint64 maxLength)
{
    CarveCursor cursor(source, start + 2); // past the start-of-image marker
    bool scanning = false;                 // a scan has begun: the picture data
    // A frame header says what picture it holds, and its kind which tables decoding it needs:
    // quantisation tables unless it is lossless, Huffman tables unless its data is coded
    // arithmetically (JPEG-LS needs neither). The tables may come before or after it.
    bool framed = false;
    bool needsQuantisation = false;
    bool needsHuffman = false;
    bool quantisation = false;
    bool huffman = false;
    // JPEG-LS stuffs a zero bit after each 0xFF of its coded data, so what follows one there
    // is below 0x80; only a byte from 0x80 on makes it a marker.
    bool jpegLs = false;
    qint64 confirmed = cursor.position();  // past the last marker and segment read
    // The three header bytes turn up by chance; a second segment where the first one's length
    // led shows a JPEG.
    int segments = 0;
    Payloads payloads(source, start);
    // Before any picture data nothing says a JPEG begins here; after it, the file is cut short
    // where its structure breaks off or the source ends.
    const auto brokenAt = [&](qint64 position) -> std::optional<CarveEnd> {
        if (!scanning)
            return std::nullopt;
        return cutAt(start, position, confirmed, segments >= 2, payloads);
    };
    // A picture's coded data is close to noise: an encoder stuffs a 0xFF in it every few hundred
    // bytes. A long stretch without one (zeros, text) is not a picture's data, whatever it
    // follows.
    qint64 lastFf = -1; // in the coded data
    // Segments where the one before led, or coded data, all the way to the bound show a JPEG
    // longer than it.
    const auto pastBound = [&]() -> std::optional<CarveEnd> {
        if (segments < 2 || (scanning && cursor.position() - lastFf > kCodedDataWithoutFf))
            return std::nullopt;
        return pastBoundFile(maxLength);
    };
    for (;;) {
        if (cursor.position() - start > maxLength)
            return pastBound();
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
            const qint64 length = cursor.position() + 2 - start;
            // Nothing a decoder reads without a frame, or a picture's samples without their
            // quantisation tables. A frame without Huffman tables is one of a motion-JPEG
            // stream, which decoders that know the standard tables read: written, unverified.
            if (!framed || (needsQuantisation && !quantisation))
                return hollowFile(length);
            if (needsHuffman && !huffman)
                return CarveEnd{length, false, false, -1, length, payloads.take(), false, {}};
            return wholeFile(length, payloads);
        }
        if (!opensJpegSegment(marker))
            return brokenAt(cursor.position());
        if (!cursor.need(4))
            return brokenAt(cursor.position() + cursor.size());
        const qint64 length = bigEndian16(cursor.data() + 2);
        if (length < 2)
            return brokenAt(cursor.position());
        payloads.add(cursor.position() + 4, cursor.position() + 2 + length);
        cursor.skip(2 + length);
        ++segments;
        quantisation = quantisation || marker == 0xDB;
        huffman = huffman || marker == 0xC4;
        // Start-of-frame markers: every one from C0 to CF but the tables (C4, CC) and C8; and
        // JPEG-LS's.
        if (!framed && ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                         marker != 0xCC) ||
                        marker == 0xF7)) {
            framed = true;
            const bool lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB ||
                                  marker == 0xCF || marker == 0xF7;
            needsQuantisation = !lossless;
            needsHuffman = marker < 0xC8;
            jpegLs = marker == 0xF7;
        }
        confirmed = cursor.position();
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: a 0xFF in it is followed by a zero, a restart marker or more
        // fill; anything else is the next marker.
        scanning = true;
        lastFf = cursor.position();
        for (;;) {
            if (cursor.position() - start > maxLength)
                return pastBound();
            if (!cursor.need(2))
                return brokenAt(cursor.position() + cursor.size());
            const unsigned char *data = cursor.data();
            const void *ff = std::memchr(data, 0xFF, size_t(cursor.size() - 1));
            if (!ff) {
                cursor.skip(cursor.size() - 1);
                continue;
            }
            cursor.skip(static_cast<const unsigned char *>(ff) - data);
            lastFf = cursor.position();
            const unsigned char next = cursor.data()[1];
            if (next == 0x00 || (jpegLs && next < 0x80) || (next >= 0xD0 && next <= 0xD7)) {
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
    Payloads payloads(source, start);
    // The eight-byte signature and the header chunk show a PNG.
    const auto cut = [&](qint64 position) {
        return std::optional(cutAt(start, position, confirmed, true, payloads));
    };
    // Only a chunk whose checksum still agrees may hold a file of its own; one whose data was
    // changed since was written over there. A chunk is summed once the next chunk's header
    // shows the walk is on course, and only where a file may begin in it.
    qint64 unsummed = -1; // where the last chunk walked over begins
    bool changed = false;
    bool pictured = false; // an image data chunk came
    int chunks = 0;        // walked, the header's included
    for (;;) {
        if (!cursor.need(8)) {
            if (first)
                return std::nullopt;
            return cut(cursor.position() + cursor.size());
        }
        const unsigned char *chunk = cursor.data();
        const quint32 length = bigEndian32(chunk);
        const bool named = std::all_of(chunk + 4, chunk + 8, isAsciiLetter);
        const bool last = std::memcmp(chunk + 4, "IEND", 4) == 0;
        // The first chunk is the 13-byte header; without it nothing says a PNG begins here.
        if (first && (length != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0))
            return std::nullopt;
        if (length > 0x7FFFFFFF || !named)
            return cut(cursor.position());
        first = false;
        ++chunks;
        pictured = pictured || std::memcmp(chunk + 4, "IDAT", 4) == 0;
        confirmed = cursor.position() + 8;
        if (unsummed >= 0 && !source.mayBeginAFile(unsummed + 8, cursor.position() - 4)) {
            payloads.add(unsummed + 8, cursor.position());
        } else if (unsummed >= 0) {
            const qint64 size = cursor.position() - 4 - (unsummed + 4);
            const std::optional<quint32> sum = CarveChecksum::crc32At(source, unsummed + 4, size);
            const CarveSource::Span stored = source.at(cursor.position() - 4, 4);
            if (sum && stored.size >= 4 && bigEndian32(stored.data) == *sum)
                payloads.add(unsummed + 8, cursor.position());
            else
                changed = true;
            cursor.forget(); // its bytes were read past
        }
        if (last) {
            if (!cursor.need(12))
                return cut(cursor.position() + cursor.size());
            if (length != 0 || bigEndian32(cursor.data() + 8) != 0xAE426082)
                return cut(cursor.position());
            if (!pictured)
                return hollowFile(cursor.position() + 12 - start);
            if (changed)
                return CarveEnd{cursor.position() + 12 - start, false,           false, -1,
                                cursor.position() + 12 - start, payloads.take(), false, {}};
            return wholeFile(cursor.position() + 12 - start, payloads);
        }
        // The data and its checksum.
        unsummed = cursor.position();
        cursor.skip(12 + qint64(length));
        // Chunks each where the one before led show a PNG longer than the bound; one chunk's
        // length past it, right after the header, may be bytes of anything.
        if (cursor.position() - start > maxLength)
            return chunks >= 3 ? std::optional(pastBoundFile(maxLength)) : std::nullopt;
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
    Payloads payloads(source, start);
    const auto skipColourTable = [&cursor, &payloads](unsigned char flags) {
        if (flags & 0x80) {
            const qint64 size = 3 << ((flags & 7) + 1);
            payloads.add(cursor.position(), cursor.position() + size);
            cursor.skip(size);
        }
    };
    const unsigned char screenFlags = cursor.data()[10];
    cursor.skip(13);
    skipColourTable(screenFlags);
    qint64 confirmed = cursor.position(); // at the last block's introducer that read as one
    bool pictured = false;                // an image came
    // Its six-byte signature shows a GIF.
    const auto cut = [&](qint64 position) {
        return std::optional(cutAt(start, position, confirmed, true, payloads));
    };
    // The last block's sub-blocks are listed only once the next block's introducer reads as
    // one. A GIF cut short lists none past where its structure was confirmed (a file found
    // there cuts it whatever lies there), so a header met by chance whose walk runs on for
    // megabytes over sub-blocks of random sizes lists nothing. Their sizes wait here; a block
    // of more sub-blocks than that (an image of over a megabyte) is walked again.
    struct Unlisted
    {
        qint64 from = -1; // where the first one's size stands
        int count = 0;
        std::array<unsigned char, 4096> sizes;
    } unlisted;
    enum class Blocks { Done, Ended, TooLong };
    const auto subBlocks = [&]() {
        for (;;) {
            if (!cursor.need(1))
                return Blocks::Ended;
            const unsigned char size = cursor.data()[0];
            if (unlisted.from >= 0 && unlisted.count++ < int(unlisted.sizes.size()))
                unlisted.sizes[size_t(unlisted.count - 1)] = size;
            cursor.skip(1 + size);
            if (size == 0)
                return Blocks::Done;
            if (cursor.position() - start > maxLength)
                return Blocks::TooLong;
        }
    };
    const auto listSubBlocks = [&](qint64 until) {
        if (unlisted.count <= int(unlisted.sizes.size())) {
            qint64 at = unlisted.from;
            for (int i = 0; i < unlisted.count; ++i) {
                payloads.add(at + 1, at + 1 + unlisted.sizes[size_t(i)]);
                at += 1 + unlisted.sizes[size_t(i)];
            }
        } else {
            CarveCursor again(source, unlisted.from);
            while (again.position() < until && again.need(1)) {
                const unsigned char size = again.data()[0];
                payloads.add(again.position() + 1, again.position() + 1 + size);
                again.skip(1 + size);
            }
            cursor.forget(); // the source read elsewhere meanwhile
        }
        unlisted.from = -1;
    };
    for (;;) {
        if (cursor.position() - start > maxLength)
            return pictured ? std::optional(pastBoundFile(maxLength)) : std::nullopt;
        if (!cursor.need(1))
            return cut(cursor.position());
        const unsigned char introducer = cursor.data()[0];
        if (unlisted.from >= 0 &&
            (introducer == 0x21 || introducer == 0x2C || introducer == 0x3B)) {
            listSubBlocks(cursor.position());
            if (!cursor.need(1))
                return cut(cursor.position());
        }
        if (introducer == 0x21 || introducer == 0x2C)
            confirmed = cursor.position() + 1;
        if (introducer == 0x3B) {
            if (!pictured)
                return hollowFile(cursor.position() + 1 - start);
            return wholeFile(cursor.position() + 1 - start, payloads);
        }
        if (introducer == 0x21) { // an extension: label, then sub-blocks
            if (!cursor.need(2))
                return cut(cursor.position() + cursor.size());
            cursor.skip(2);
        } else if (introducer == 0x2C) { // an image: descriptor, colours, code size, data
            pictured = true;
            if (!cursor.need(10))
                return cut(cursor.position() + cursor.size());
            const unsigned char flags = cursor.data()[9];
            cursor.skip(10);
            skipColourTable(flags);
            if (!cursor.need(1))
                return cut(cursor.position());
            const unsigned char codeSize = cursor.data()[0];
            if (codeSize < 1 || codeSize > 11)
                return cut(cursor.position());
            cursor.skip(1);
        } else {
            return cut(cursor.position());
        }
        if (source.listsPayloads()) {
            unlisted.from = cursor.position();
            unlisted.count = 0;
        }
        switch (subBlocks()) {
        case Blocks::Done:
            break;
        case Blocks::Ended:
            return cut(cursor.position());
        case Blocks::TooLong: // sub-blocks all the way: a GIF longer than the bound
            return pictured ? std::optional(pastBoundFile(maxLength)) : std::nullopt;
        }
    }
}

// How far a document is followed when its own structure proves it whole: the cross-reference
// offset before its end marker leads home, or its first object names its length. Past maxLength
// nothing else is taken.
constexpr qint64 kLongestDocument = qint64(1) << 40;

// A document whose objects run on, one after another, past maxLength: followed object by
// object (what a stream holds is passed over by its end, so a header inside it is no file's) to
// where they stop. Its end marker is the one just after, when the cross-reference offset before
// it leads home: then its own structure proves it whole.
struct PastBound
{
    std::optional<qint64> marker; // proven whole up to there
    qint64 runsTo = 0;            // else: how far its objects run
    qint64 confirmed = 0;         // past the last of them that ends
};

PastBound followPastBound(CarveSource &source, qint64 start)
{
    const PdfStructure walk = pdfStructure(source, start, start + kLongestDocument);
    if (!walk.complete)
        return {std::nullopt, walk.end, walk.confirmed};
    // The cross-reference table lists every object in 20 bytes; a section longer than the
    // document's objects is no table of theirs. Asked only when no end marker lies within the
    // bound, so the one found here lies past it, whether the section begins past the bound or
    // before it (its table and trailer running over it).
    const std::optional<qint64> marker =
        findEnd(source, walk.closing, kPdfEnd, walk.closing - start);
    if (marker &&
        crossReference(source, start, start, *marker - kPdfEnd.size()) == CrossReference::Home)
        return {marker, *marker, walk.confirmed};
    return {std::nullopt, walk.closing, walk.confirmed};
}

std::optional<CarveEnd> pdf(CarveSource &source, qint64 start, qint64 maxLength)
{
    const QByteArray &endMarker = kPdfEnd;
    const QByteArray header("%PDF-");
    // Read as structure: the header, and before each end marker the trailer that is searched
    // for the cross-reference offset; what lies between is the document's own objects.
    constexpr qint64 kTrailer = 96;
    Payloads payloads(source, start);
    std::optional<qint64> marker = findEnd(source, start, endMarker, maxLength);
    // How long it may be: maxLength, unless its own structure proves it whole.
    qint64 reach = maxLength;
    if (!marker) {
        // No end marker in reach: the document's end was written over (or lies past the
        // source's end). It is taken as far as its objects run one after another, no further
        // than where the next file begins (a JPEG may be one of its pictures), and marked cut
        // short; a file found past its last whole object was written over it, and ends it.
        const qint64 bound = nextFileStart(source, start + header.size(), start + maxLength, true);
        const PdfStructure walk = pdfStructure(source, start, bound);
        // Its objects run on past the limit: a document longer than that is taken whole when
        // its own cross-reference section proves it so; else how far they run past it is told.
        PastBound past;
        if (bound == start + maxLength && walk.end == bound) {
            past = followPastBound(source, start);
            marker = past.marker;
        }
        if (!marker) {
            if (walk.confirmed <= start + header.size()) {
                // Not one of its objects ends within the limit (a picture longer than that
                // first): nothing of it is written; one whose objects do end past it is named.
                if (past.runsTo > bound && past.confirmed > start + header.size())
                    return pastBoundFile(past.runsTo - start);
                return std::nullopt;
            }
            payloads.add(start + header.size(), walk.end);
            CarveEnd cut = cutAt(start, walk.end, walk.confirmed, true, payloads);
            cut.pastLengthBound = std::max<qint64>(0, past.runsTo - bound);
            return cut;
        }
        reach = kLongestDocument;
    }
    qint64 end = 0;
    bool whole = false;
    // A length its first object names is proof enough at any length.
    if (const std::optional<qint64> length = linearizedLength(source, start, kLongestDocument)) {
        reach = kLongestDocument;
        end = start + *length;
        whole = true;
        payloads.add(start + header.size(), end - kTrailer);
    } else {
        const qint64 markerStart = *marker - endMarker.size();
        end = pastLineBreak(source, *marker);
        const CrossReference leads = crossReference(source, start, start, markerStart);
        // The marker ends another document when that one begins before it and this one's
        // cross-reference offset doesn't lead home. This one's own end was written over: it is
        // cut short, and ends where the next file found after its header begins (the other
        // document at the latest). An offset that leads astray alone says less: some writers
        // get it wrong in a document that is whole.
        const std::optional<qint64> other = leads == CrossReference::Home
                                                ? std::nullopt
                                                : source.firstFrom(header, start + 1, markerStart);
        if (other) {
            if (end - start > maxLength)
                return std::nullopt;
            // As far as its objects run, as when no end marker is anywhere: a document is cut
            // short alike whether or not another one's end lies further on.
            const PdfStructure walk = pdfStructure(
                source, start, nextFileStart(source, start + header.size(), *other, true));
            if (walk.confirmed > start + header.size()) {
                payloads.add(start + header.size(), walk.end);
                return cutAt(start, walk.end, walk.confirmed, true, payloads);
            }
            payloads.add(start + header.size(), markerStart);
            return cutAt(start, end, start + header.size(), true, payloads);
        }
        whole = leads == CrossReference::Home;
        if (whole)
            reach = kLongestDocument;
        if (!whole) {
            // Nothing says the marker is this document's own: its objects must run up to it.
            // Where they stop before it, something else was written over the rest (the marker
            // is that of a document whose head is gone).
            const qint64 bound = nextFileStart(source, start + header.size(), markerStart, true);
            const PdfStructure walk = pdfStructure(source, start, bound);
            if (!walk.complete && walk.confirmed > start + header.size() &&
                walk.end < markerStart) {
                payloads.add(start + header.size(), walk.end);
                return cutAt(start, walk.end, walk.confirmed, true, payloads);
            }
        }
        payloads.add(start + header.size(), markerStart - kTrailer);
    }
    if (end - start < 1 || end - start > reach)
        return std::nullopt;
    // A file saved with incremental updates goes on after its first end marker, one section
    // per save, each ending in a marker of its own (one proven whole past maxLength, each
    // within maxLength of the one before).
    bool cutShort = false;
    while (updateFollows(source, end)) {
        const std::optional<qint64> marker =
            findEnd(source, end, endMarker, std::min(maxLength, reach - (end - start)));
        if (!marker) {
            cutShort = true;
            break;
        }
        const qint64 markerStart = *marker - endMarker.size();
        const CrossReference leads = crossReference(source, start, end, markerStart);
        // Without a cross-reference offset the marker is the update's own only when no other
        // document begins before it.
        if (leads == CrossReference::Elsewhere ||
            (leads == CrossReference::None && source.firstFrom(header, end, markerStart))) {
            cutShort = true;
            break;
        }
        const qint64 next = pastLineBreak(source, *marker);
        if (next - start > reach) {
            cutShort = true;
            break;
        }
        whole = whole && leads == CrossReference::Home;
        payloads.add(end, markerStart - kTrailer);
        end = next;
    }
    // Its five header bytes don't turn up by chance; a whole one shows all of itself.
    const qint64 length = end - start;
    return CarveEnd{length,
                    whole && !cutShort,
                    cutShort,
                    -1,
                    whole ? length : header.size(),
                    payloads.take(),
                    false,
                    {}};
}

std::optional<CarveEnd> zip(CarveSource &source, qint64 start, qint64 maxLength,
                            ZipWalkMemory &memory)
{
    // The local entries, each with its data, one after the other.
    qint64 position = start;
    qint64 confirmed = start; // past the last header or record that read as one
    // The four header bytes turn up by chance; a second header where the first one's sizes led
    // shows an archive.
    int headers = 0;
    std::vector<qint64> entries; // where each local entry begins (the first so many)
    Payloads payloads(source, start);
    // An archive names each entry once: the first name met again begins another archive,
    // written over this one from there (as the next of a chain of archives does), unless the
    // end record the walk comes to says this archive runs on through it.
    NameSet names;
    qint64 nameMetAgain = -1;
    int headersBefore = 0; // of those, before it
    // Steps from an entry to the next header just where it said, its data holding no other file
    // its checksum doesn't account for; and whether the last entry's data does.
    int shownSteps = 0;
    bool lastClean = false;
    // Where the walk ends at a boundary it met, where another archive written over this one
    // begins (its structure followed on into that one): the entries before it, this archive
    // cut short.
    const auto cutBefore = [&](qint64 boundary, int headersBeforeIt) {
        entries.erase(std::lower_bound(entries.begin(), entries.end(), boundary), entries.end());
        payloads.cutAt(boundary);
        CarveEnd end = cutAt(start, boundary, boundary, headersBeforeIt >= 2, payloads);
        end.shown = shownSteps > 0;
        return std::optional(withPieces(std::move(end), entries, start));
    };
    const auto cutAtName = [&] { return cutBefore(nameMetAgain, headersBefore); };
    // The names are read only where they can matter: an archive whose end record counts from
    // its first byte is one whatever its names, and reading them (past the header bytes the
    // scan's pass kept) would read the whole archive again.
    bool namesKnown = false;
    const auto nameHashAt = [&](qint64 at, qint64 nameLength) {
        // A name past what the pass kept of the header is read with what follows it: the next
        // entries' names then come from the same read.
        constexpr qint64 kReadOn = 64 * 1024;
        CarveSource::Span named = source.at(at, 30);
        if (named.size < 30 + nameLength)
            named = source.at(at, 30 + nameLength, kReadOn);
        const QByteArrayView name(reinterpret_cast<const char *>(named.data) + 30,
                                  std::clamp<qint64>(named.size - 30, 0, nameLength));
        return qHash(name, size_t(0x9E3779B97F4A7C15));
    };
    // Names the entries walked so far, finding the first name met again among them.
    const auto nameEntries = [&] {
        for (size_t i = 0; i < entries.size() && nameMetAgain < 0; ++i) {
            const CarveSource::Span head = source.at(entries[i], 30);
            const qint64 nameLength = head.size >= 30 ? littleEndian16(head.data + 26) : 0;
            if (!names.insert(nameHashAt(entries[i], nameLength))) {
                nameMetAgain = entries[i];
                headersBefore = int(i);
            }
        }
    };
    const auto knowNames = [&] {
        if (!namesKnown)
            nameEntries();
        namesKnown = true;
    };
    const auto cut = [&](qint64 at) {
        knowNames();
        if (nameMetAgain >= 0 && nameMetAgain < at)
            return cutAtName();
        CarveEnd end = cutAt(start, at, confirmed, headers >= 2, payloads);
        end.shown = shownSteps > 0;
        return std::optional(withPieces(std::move(end), entries, start));
    };
    // Only stored data whose checksum still agrees may hold a file of its own (a picture kept
    // in the archive as it is). Compressed data holds none, and data changed since it was
    // written was written over: a file found in either ends the archive where it begins. An
    // entry's data is summed once the next header shows the walk is on course, so a header met
    // by chance costs no read of what it claims; and only where a file may begin in it, which
    // is where the question arises.
    struct Stored
    {
        qint64 from = 0;
        qint64 size = 0;
        quint32 sum = 0;
    };
    std::optional<Stored> unsummed;
    bool changed = false;
    // False when the sum disagrees.
    const auto sumStored = [&] {
        if (!unsummed)
            return true;
        const bool agrees =
            CarveChecksum::crc32At(source, unsummed->from, unsummed->size) == unsummed->sum;
        if (agrees)
            payloads.add(unsummed->from, unsummed->from + unsummed->size);
        else
            changed = true;
        unsummed.reset();
        return agrees;
    };
    // Keeps what this walk learned for the walks that begin at its later starts.
    const auto remember = [&](qint64 begins) {
        if (begins != start)
            knowNames();
        if (nameMetAgain < 0)
            return;
        memory.entries = entries;
        memory.begins = begins;
    };
    bool first = true;
    for (;;) {
        if (position - start > maxLength)
            return std::nullopt;
        const CarveSource::Span entry = source.at(position, 30);
        if (entry.size >= 4 && std::memcmp(entry.data, "PK\1\2", 4) == 0 && !first) {
            sumStored();
            break;
        }
        if (entry.size < 4 || std::memcmp(entry.data, "PK\3\4", 4) != 0) {
            remember(-1);
            return first ? std::nullopt : cut(position);
        }
        if (entry.size < 30) {
            remember(-1);
            return first ? std::nullopt : cut(position + entry.size);
        }
        const quint16 flags = littleEndian16(entry.data + 6);
        const quint16 method = littleEndian16(entry.data + 8);
        quint32 sum = littleEndian32(entry.data + 14);
        const quint32 compressed = littleEndian32(entry.data + 18);
        const qint64 nameLength = littleEndian16(entry.data + 26);
        const qint64 data = position + 30 + nameLength + littleEndian16(entry.data + 28);
        // A size given only after the data (streamed) or in a 64-bit field: the entries can't
        // be walked, and the end record is searched for instead.
        if (((flags & 8) && compressed == 0) || compressed == 0xFFFFFFFF)
            return zipByEndRecord(source, start, maxLength);
        // The entries before it are named now when this walk comes onto the way an earlier
        // one went: where that one ended may end this one at the first name met again. So
        // are they when there are too many to name later.
        if (!namesKnown && nameMetAgain < 0 &&
            (std::binary_search(memory.entries.begin(), memory.entries.end(), position) ||
             entries.size() + 1 >= kMostPayloads)) {
            nameEntries();
            namesKnown = true;
        }
        if (namesKnown && nameMetAgain < 0) {
            if (!names.insert(nameHashAt(position, nameLength))) {
                nameMetAgain = position;
                headersBefore = headers;
                // A walk from an earlier start went on from here already: where it ended says
                // whether this archive runs on through the name met again.
                if (std::binary_search(memory.entries.begin(), memory.entries.end(), position) &&
                    memory.begins != start) {
                    sumStored();
                    return cutAtName();
                }
            }
        }
        if (sumStored() && lastClean && !first)
            ++shownSteps;
        ++headers;
        if (entries.size() < kMostPayloads)
            entries.push_back(position);
        confirmed = data;
        position = data + compressed;
        if (position - start > maxLength)
            return std::nullopt;
        if (flags & 8) { // a data descriptor follows, with or without its signature
            const CarveSource::Span descriptor = source.at(position, 8);
            const bool marked =
                descriptor.size >= 4 && std::memcmp(descriptor.data, "PK\7\x08", 4) == 0;
            if (descriptor.size >= (marked ? 8 : 4))
                sum = littleEndian32(descriptor.data + (marked ? 4 : 0));
            position += marked ? 16 : 12;
        }
        const bool mayHold = compressed > 0 && source.mayBeginAFile(data, data + compressed);
        if (method == 0 && compressed > 0) {
            if (mayHold)
                unsummed = Stored{data, compressed, sum};
            else
                payloads.add(data, data + compressed);
        }
        // Stored data a file may begin in is clean when its sum agrees, which the next header
        // reached has summed.
        lastClean = !mayHold || method == 0;
        first = false;
    }
    // The central directory, one record per entry. The pass keeps no bytes of its records, and
    // they lie one after another: each read takes the next records with it, not a few KiB at a
    // time (a library's jar holds thousands).
    constexpr qint64 kDirectoryReadOn = 64 * 1024;
    const qint64 directory = position;
    qint64 lowest = -1; // the least offset a record gives its entry's header
    for (;;) {
        if (position - start > maxLength)
            return std::nullopt;
        const CarveSource::Span record = source.at(position, 46, kDirectoryReadOn);
        if (record.size < 4 || std::memcmp(record.data, "PK\1\2", 4) != 0)
            break;
        ++headers;
        if (record.size < 46) {
            remember(-1);
            return cut(position + record.size);
        }
        const qint64 next = position + 46 + qint64(littleEndian16(record.data + 28)) +
                            littleEndian16(record.data + 30) + littleEndian16(record.data + 32);
        const quint32 offset = littleEndian32(record.data + 42);
        if (offset != 0xFFFFFFFF && (lowest < 0 || offset < lowest))
            lowest = offset;
        payloads.add(position + 46, next);
        position = next;
        confirmed = position;
    }
    // The end record right after it; an archive with 64-bit end records is left to the search.
    const CarveSource::Span end = source.at(position, 22);
    if (end.size >= 4 && std::memcmp(end.data, "PK\6\6", 4) == 0)
        return zipByEndRecord(source, start, maxLength);
    if (end.size < 4 || std::memcmp(end.data, "PK\5\6", 4) != 0) {
        remember(-1);
        return cut(position);
    }
    if (end.size < 22) {
        remember(-1);
        return cut(position + end.size);
    }
    const qint64 length = position + 22 + littleEndian16(end.data + 20) - start;
    if (length > maxLength)
        return std::nullopt;
    // The end record says where its central directory lies, counted from its archive's first
    // byte: when that puts the first byte at one of the entries walked, another archive was
    // written over this one from there, and the walk went on through it.
    const qint64 begins = directory - qint64(littleEndian32(end.data + 16));
    remember(begins);
    if (begins > start && std::binary_search(entries.begin(), entries.end(), begins)) {
        if (nameMetAgain >= 0 && nameMetAgain < begins)
            return cutAtName();
        return cutBefore(begins, int(std::lower_bound(entries.begin(), entries.end(), begins) -
                                     entries.begin()));
    }
    // A name met again in an archive whose end record counts from elsewhere: another archive
    // began there.
    if (nameMetAgain >= 0 && begins != start)
        return cutAtName();
    payloads.add(position + 22, start + length); // its comment
    // Its directory places an entry before where the walk began: the walk began at a later
    // entry of an archive whose first ones were written over (by another archive, written into
    // it, which ended before this one does). What is left of it, entries and directory, is
    // written cut short.
    if (lowest >= 0 && begins + lowest < start)
        return withPieces(CarveEnd{length, false, true, -1, length, payloads.take(), false, {}},
                          entries, start);
    // Offsets counted from another first byte (data put in front of the archive) make its
    // start a guess; its walk still shows all of it is this archive.
    return withPieces(
        CarveEnd{
            length, begins == start && !changed, false, -1, length, payloads.take(), false, {}},
        entries, start);
}

std::optional<CarveEnd> sqlite(CarveSource &source, qint64 start, qint64 maxLength)
{
    // The database's header, and the header of its first page: the schema's table.
    const CarveSource::Span head = source.at(start, 108);
    if (head.size < 108 || (head.data[100] != 0x0D && head.data[100] != 0x05))
        return std::nullopt;
    qint64 pageSize = bigEndian16(head.data + 16);
    if (pageSize == 1)
        pageSize = 65536;
    const qint64 pageCount = bigEndian32(head.data + 28);
    if (pageSize < 512 || pageCount == 0)
        return std::nullopt;
    CarvePageGrid grid;
    grid.pageSize = pageSize;
    grid.pages = pageCount;
    grid.usable = pageSize - head.data[20];
    grid.pointerMaps = bigEndian32(head.data + 52) != 0;
    // A schema that lists tables (cells whose pointers fit before the page's cell content, which
    // lies within the page) shows a database beyond its header; an empty one shows nothing.
    const qint64 cells = bigEndian16(head.data + 103);
    const qint64 content = bigEndian16(head.data + 105) == 0 ? 65536 : bigEndian16(head.data + 105);
    const qint64 pageHeader = head.data[100] == 0x0D ? 8 : 12;
    const bool shown = cells > 0 && content >= 100 + pageHeader + 2 * cells && content <= pageSize;
    // Its pages, each one of its own, prove it whole at whatever length its header gives: the
    // longest length taken otherwise doesn't bound it. A walk asked only whether it passes its
    // checks needs no proof when its schema shows it already.
    const bool whole =
        (source.listsPayloads() || !shown) && CarveSqlitePages::whole(source, start, grid);
    const qint64 length = whole ? pageCount * pageSize : std::min(pageCount * pageSize, maxLength);
    // Its first page (the header and the schema's root) holds no file: one found there was
    // written over it. Nor is a database header inside it a piece of it: one on a sector of its
    // pages is a new database written over it, unless its own pages still stand over that
    // one's extent.
    constexpr qint64 kSector = 512;
    Payloads payloads(source, start);
    payloads.add(start + pageSize, start + length);
    CarveEnd end{length,
                 whole,
                 !whole && pageCount * pageSize > maxLength,
                 -1,
                 whole ? length : 16,
                 payloads.take(),
                 true,
                 {}};
    end.ownFormatCutsEvery = kSector;
    end.grid = grid;
    end.shown = shown;
    if (!whole)
        end.pastLengthBound = std::max<qint64>(0, pageCount * pageSize - maxLength);
    // A first page's image in a write-ahead log or a rollback journal is written as the piece
    // it is. Only that page is its own: the next frame's or record's header follows it, and the
    // pages after are other frames' (the next image of the first page among them), so a file
    // found past it ends it there rather than each image's piece running on over the ones after
    // it.
    if (!whole &&
        (inWriteAheadLog(source, start, pageSize) || inRollbackJournal(source, start, pageSize))) {
        end.cutShort = true;
        end.confirmed = pageSize;
    }
    return end;
}

std::optional<CarveEnd> isoMedia(CarveSource &source, qint64 start, qint64 sourceSize,
                                 qint64 maxLength)
{
    qint64 position = start;
    bool cutShort = false;
    bool guessed = false;
    int boxes = 0;
    qint64 walked = start; // past the last box header read
    // The movie box and the meta box, whose tables say where the file's data lies.
    qint64 moovFrom = -1;
    qint64 moovTo = -1;
    qint64 metaFrom = -1;
    qint64 metaTo = -1;
    // Its boxes that hold no media data (the index, metadata, padding): all of each is its own.
    std::vector<CarveStretch> ownBoxes;
    // A box that holds media, an index or metadata came: a type box and padding hold nothing.
    bool holds = false;
    // A box that says where its media lies came (the movie box, a fragment's, the meta box).
    bool indexed = false;
    // The walk stopped at the next file's type box.
    bool endedByNextFile = false;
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
        // A type box past the first begins the next file (clips saved one after another): this
        // one ends where its own top-level boxes do.
        if (position != start && std::memcmp(type, "ftyp", 4) == 0) {
            endedByNextFile = true;
            break;
        }
        const bool index = std::memcmp(type, "moov", 4) == 0 || std::memcmp(type, "meta", 4) == 0 ||
                           std::memcmp(type, "moof", 4) == 0;
        indexed = indexed || index;
        holds = holds || holdsMediaData(type) || index;
        const bool moov = std::memcmp(type, "moov", 4) == 0 && moovFrom < 0;
        const bool meta = std::memcmp(type, "meta", 4) == 0 && metaFrom < 0;
        qint64 size = bigEndian32(box.data);
        qint64 headerSize = 8;
        if (size == 1) {
            // A 64-bit size follows the type: large media data boxes use it.
            if (box.size < 16)
                break;
            const quint64 large = bigEndian64(box.data + 8);
            if (large < 16 || large > quint64(maxLength))
                break;
            size = qint64(large);
            headerSize = 16;
        } else if (size == 0) {
            // The last box runs to the end of its file, which a raw source doesn't mark: it is
            // taken up to where the next known file begins, within the length bound.
            qint64 until = start + maxLength;
            if (sourceSize > 0)
                until = std::min(until, sourceSize);
            ++boxes;
            walked = position + 8;
            position = nextFileStart(source, position + 8, until);
            cutShort = position == start + maxLength;
            guessed = true;
            break;
        } else if (size < 8) {
            break;
        }
        ++boxes;
        walked = position + headerSize;
        if (!holdsMediaData(type) && ownBoxes.size() < kMostPayloads)
            ownBoxes.push_back({position, position + size});

        if (moov) {
            moovFrom = position + headerSize;
            moovTo = position + size;
        } else if (meta) {
            metaFrom = position + headerSize;
            metaTo = position + size;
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
    // Four header bytes turn up by chance, and then a plausible first box: only a second box
    // where the first one's size led shows a file.
    const bool shown = boxes >= 2;
    // Box sizes that chain are not enough to call it whole: a video whose middle was written
    // over by photos still chains from its first box to its last. Only its own tables, every
    // sample and item they place lying in it, show it whole.
    CarveIsoTables::Tables tables;
    if (shown && !cutShort && !guessed && (moovTo <= position && metaTo <= position))
        tables = CarveIsoTables::read(source, start, position, moovFrom, moovTo, metaFrom, metaTo);
    const bool whole = tables.proven;
    // A file known whole holds what lies in its own boxes: the index and every box in it (a
    // cover picture in its metadata, a camera's thumbnail), metadata and padding. In its media
    // data, a file lies as part of it only where its tables place data that may hold one: a
    // movie's frames are each a JPEG at most, from the frame's first byte; a video's or a
    // picture's coded data holds none. A file found anywhere else in its media data was
    // written over it. Nothing lies in one not known whole.
    std::vector<CarveStretch> held;
    if (whole) {
        held = ownBoxes;
        // Where files begin in it, as the scan's pass found: a real video has none, or one a
        // frame; where the pass can't say, no frame holds one.
        std::vector<qint64> begins;
        for (qint64 from = start + 1; from < position && begins.size() < kMostPayloads;) {
            const std::optional<qint64> next = source.passedFileStart(from, position);
            if (!next || *next >= position)
                break;
            begins.push_back(*next);
            from = *next + 1;
        }
        auto begin = begins.begin();
        for (const CarveIsoTables::Data &data : tables.data) {
            if (!data.fromFirstByte) {
                held.push_back({data.from, data.to});
                continue;
            }
            begin = std::lower_bound(begin, begins.end(), data.from);
            if (begin != begins.end() && *begin == data.from)
                held.push_back({data.from, data.to});
        }
    }
    // In order, those that overlap taken as one (an item's data inside the meta box).
    std::sort(held.begin(), held.end(),
              [](const CarveStretch &a, const CarveStretch &b) { return a.from < b.from; });
    Payloads payloads(source, start);
    for (size_t i = 0; i < held.size();) {
        CarveStretch joined = held[i];
        for (++i; i < held.size() && held[i].from < joined.to; ++i)
            joined.to = std::max(joined.to, held[i].to);
        payloads.add(joined.from, joined.to);
    }
    if (!holds)
        return hollowFile(length);
    // No box header of it is any other file's start: a "ftyp" inside it begins a file of its own.
    CarveEnd end{length,
                 whole,
                 cutShort,
                 -1,
                 whole ? length : (shown ? std::min(walked - start, length) : 0),
                 payloads.take(),
                 true,
                 {}};
    // Its boxes chain from the first to the end of the last by their own sizes, none running
    // to an end the source doesn't mark: where it ends is no guess, index or not.
    end.extentShown = shown && !cutShort && !guessed;
    // Media data and no index, up to where the next file begins: its index, written after its
    // data, lay where that file was written over it.
    if (endedByNextFile && !indexed)
        end.cutShort = true;
    return end;
}

} // namespace CarveFormats
