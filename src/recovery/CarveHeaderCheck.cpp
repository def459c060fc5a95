#include "CarveHeaderCheck.h"

#include "CarveChecksum.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace CarveHeaderCheck {

namespace {

quint16 bigEndian16(const unsigned char *p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint32 bigEndian32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 littleEndian16(const unsigned char *p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 littleEndian32(const unsigned char *p)
{
    return quint32(littleEndian16(p)) | (quint32(littleEndian16(p + 2)) << 16);
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Of the bytes after the header at data[index], those its judge looks at: at most kLook, so
// that a header is judged alike wherever the bytes searched around it end (only the source's
// end gives fewer). A judge that read on to the end of a piece turned down, one by one and at
// the cost of a walk each, headers it would take nearer that end: a run of them was neither
// passed over as failing headers are nor as a run of passing ones.
qsizetype lookable(qsizetype index, qsizetype size)
{
    return std::min(size - index, kLook);
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isPrintable(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E;
}

// Blanks between a document's tokens; a zero byte is none here (the empty space a header met by
// chance is followed by).
bool isPdfBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

constexpr bool isFrameMarker(unsigned char m)
{
    // SOF0-3, 5-7, 9-11, 13-15, and JPEG-LS's frame, whose header reads alike.
    return (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) || m == 0xF7;
}

// Whether the tables of a quantisation segment fit it: each a precision and number byte and 64
// or 128 values. s holds avail bytes of its data of length bytes.
bool quantisationTablesFit(const unsigned char *s, qsizetype avail, qsizetype length)
{
    if (length < 65)
        return false;
    for (qsizetype q = 0; q < length;) {
        if (q >= avail)
            return true;
        const unsigned char precision = s[q] >> 4;
        if (precision > 1 || (s[q] & 15) > 3)
            return false;
        q += precision ? 129 : 65;
        if (q > length)
            return false;
    }
    return true;
}

// Whether the tables of a Huffman segment fit it: a class and number byte, sixteen counts and
// as many values as they add up to.
bool huffmanTablesFit(const unsigned char *s, qsizetype avail, qsizetype length)
{
    if (length < 17)
        return false;
    for (qsizetype q = 0; q < length;) {
        if (q + 17 > avail)
            return true;
        if ((s[q] >> 4) > 1 || (s[q] & 15) > 3)
            return false;
        int values = 0;
        for (int k = 1; k <= 16; ++k)
            values += s[q + k];
        if (values == 0 || values > 256)
            return false;
        q += 17 + values;
        if (q > length)
            return false;
    }
    return true;
}

bool frameFits(const unsigned char *s, qsizetype avail, qsizetype length)
{
    if (avail < 6)
        return length >= 9 && length <= 18;
    const unsigned char components = s[5];
    if (s[0] < 2 || s[0] > 16 || bigEndian16(s + 3) == 0 || components < 1 || components > 4 ||
        length != 6 + 3 * qsizetype(components))
        return false;
    for (int k = 0; k < components && 6 + 3 * k + 2 < avail; ++k) {
        const unsigned char h = s[6 + 3 * k + 1] >> 4;
        const unsigned char v = s[6 + 3 * k + 1] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4 || s[6 + 3 * k + 2] > 3)
            return false;
    }
    return true;
}

// A scan header, read by the rules of the frame before it (0: none came): a lossless scan
// gives its predictor (1 to 7) where others give their spectral range, and ends it at 0; a
// JPEG-LS scan gives its error bound there and its interleaving (0 to 2), and in place of
// Huffman tables the mapping table each component uses.
bool scanFits(const unsigned char *s, qsizetype avail, qsizetype length, unsigned char frame)
{
    if (avail < 1)
        return length >= 6 && length <= 12;
    const unsigned char components = s[0];
    if (components < 1 || components > 4 || length != 4 + 2 * qsizetype(components))
        return false;
    const bool jpegLs = frame == 0xF7;
    const bool lossless = frame == 0xC3 || frame == 0xC7 || frame == 0xCB || frame == 0xCF;
    for (int k = 0; k < components && 2 + 2 * k < avail && !jpegLs; ++k) {
        if ((s[2 + 2 * k] >> 4) > 3 || (s[2 + 2 * k] & 15) > 3)
            return false;
    }
    const qsizetype spectral = 1 + 2 * qsizetype(components);
    if (spectral + 1 >= avail)
        return true;
    if (jpegLs)
        return s[spectral + 1] <= 2;
    if (lossless)
        return s[spectral] >= 1 && s[spectral] <= 7 && s[spectral + 1] == 0;
    return s[spectral] <= 63 && s[spectral + 1] <= 63 && s[spectral] <= s[spectral + 1];
}

// A comment is text; the bytes a header met by chance is followed by mostly aren't.
bool commentFits(const unsigned char *s, qsizetype avail)
{
    for (qsizetype k = 0; k < std::min<qsizetype>(avail, 8); ++k) {
        if (s[k] == 0xFF || (s[k] < 0x20 && s[k] != '\t' && s[k] != '\n' && s[k] != '\r'))
            return false;
    }
    return true;
}

} // namespace

namespace {

// What a JPEG's first segment may be, by its marker: application data, a comment, tables or
// the frame header.
enum FirstSegment : unsigned char {
    kNoSegment = 0,
    kApplication = 1 << 0,
    kComment = 1 << 1,
    kTables = 1 << 2, // quantisation or Huffman tables
    kFrame = 1 << 3,
};

struct FirstSegments
{
    unsigned char kind[256] = {};

    constexpr FirstSegments()
    {
        for (int m = 0xE0; m <= 0xEF; ++m)
            kind[m] = kApplication;
        for (int m = 0xC0; m <= 0xFF; ++m) {
            if (isFrameMarker(static_cast<unsigned char>(m)))
                kind[m] = kFrame;
        }
        kind[0xFE] = kComment;
        kind[0xDB] = kTables;
        kind[0xC4] = kTables;
    }
};

// Made as the program is built: the first test of every header met reads it, and a static of a
// function would be asked whether it was made each time.
constexpr FirstSegments kFirstSegments;

const FirstSegments &firstSegments()
{
    return kFirstSegments;
}

// The first segment's marker, length and first data byte, told apart at once: most headers met
// by chance fail here, with one branch that mostly goes the same way. Those that pass are
// walked. A real picture opens with application data (named), a comment, tables or its frame
// header; never with fill bytes, a restart interval or picture data.
// Without a branch: headers met by chance go either way.
__attribute__((always_inline)) inline bool firstSegmentFits(const unsigned char *p)
{
    const unsigned kind = firstSegments().kind[p[3]];
    const unsigned length = (unsigned(p[4]) << 8) | p[5];
    const unsigned d = p[6];
    const unsigned letter = unsigned((d | 0x20) - 'a') < 26;
    const unsigned text = unsigned(d >= 0x20) & unsigned(d != 0xFF);
    const unsigned fits =
        ((kind & kApplication) & letter & unsigned(length > 2)) |
        ((kind >> 1) & (text | unsigned(length == 2))) |
        ((kind >> 2) & unsigned(d <= 0x13) & unsigned(length <= 0x446)) |
        ((kind >> 3) & unsigned(d - 2 <= 14) & unsigned(length <= 20));
    return fits & 1;
}

} // namespace

bool jpegFirstSegmentFits(const unsigned char *header)
{
    return firstSegmentFits(header);
}

#if defined(__x86_64__) || defined(__i386__)
// The first tests' vocabulary for 32 places, with the 256-bit instructions: a truth at each place
// is a byte of all ones or zeros.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace Places32 {

struct Lanes
{
    using Bytes = __m256i;
    using Test = __m256i;
    using Places = quint32;

    static Bytes load(const unsigned char *block, int at)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + at));
    }
    static Bytes splat(int c) { return _mm256_set1_epi8(char(c)); }
    static Test is(Bytes a, int c) { return _mm256_cmpeq_epi8(a, splat(c)); }
    // Unsigned byte compares.
    static Test atMost(Bytes a, int c) { return _mm256_cmpeq_epi8(_mm256_min_epu8(a, splat(c)), a); }
    static Test atLeast(Bytes a, int c) { return _mm256_cmpeq_epi8(_mm256_max_epu8(a, splat(c)), a); }
    static Test within(Bytes a, int lo, int hi) { return atMost(minus(a, lo), hi - lo); }
    static Bytes minus(Bytes a, int c) { return _mm256_sub_epi8(a, splat(c)); }
    static Bytes bits(Bytes a, int mask) { return _mm256_and_si256(a, splat(mask)); }
    static Bytes withBits(Bytes a, int mask) { return _mm256_or_si256(a, splat(mask)); }
    static Test both(Test a, Test b) { return _mm256_and_si256(a, b); }
    static Test either(Test a, Test b) { return _mm256_or_si256(a, b); }
    static Test butNot(Test a, Test b) { return _mm256_andnot_si256(b, a); }
    static Test all() { return splat(0xFF); }
    // Where t holds, ifSo's; elsewhere ifNot's (bytes or truths alike).
    static Bytes pick(Test t, Bytes ifSo, Bytes ifNot) { return _mm256_blendv_epi8(ifNot, ifSo, t); }
    static Places places(Test t) { return Places(_mm256_movemask_epi8(t)); }
};

#include "CarveFirstTests.inc"

} // namespace Places32
#pragma GCC pop_options

// And for 64 places, with the 512-bit instructions: a truth at each place is a bit of a mask.
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
namespace Places64 {

struct Lanes
{
    using Bytes = __m512i;
    using Test = __mmask64;
    using Places = quint64;

    static Bytes load(const unsigned char *block, int at) { return _mm512_loadu_si512(block + at); }
    static Bytes splat(int c) { return _mm512_set1_epi8(char(c)); }
    static Test is(Bytes a, int c) { return _mm512_cmpeq_epi8_mask(a, splat(c)); }
    static Test atMost(Bytes a, int c) { return _mm512_cmple_epu8_mask(a, splat(c)); }
    static Test atLeast(Bytes a, int c) { return _mm512_cmpge_epu8_mask(a, splat(c)); }
    static Test within(Bytes a, int lo, int hi) { return atMost(minus(a, lo), hi - lo); }
    static Bytes minus(Bytes a, int c) { return _mm512_sub_epi8(a, splat(c)); }
    static Bytes bits(Bytes a, int mask) { return _mm512_and_si512(a, splat(mask)); }
    static Bytes withBits(Bytes a, int mask) { return _mm512_or_si512(a, splat(mask)); }
    static Test both(Test a, Test b) { return a & b; }
    static Test either(Test a, Test b) { return a | b; }
    static Test butNot(Test a, Test b) { return a & ~b; }
    static Test all() { return ~Test(0); }
    static Bytes pick(Test t, Bytes ifSo, Bytes ifNot) { return _mm512_mask_blend_epi8(t, ifNot, ifSo); }
    static Test pick(Test t, Test ifSo, Test ifNot) { return (t & ifSo) | (~t & ifNot); }
    static Places places(Test t) { return t; }
};

#include "CarveFirstTests.inc"

} // namespace Places64
#pragma GCC pop_options

__attribute__((target("avx2"))) quint32 jpegFirstTest(const unsigned char *block)
{
    return Places32::jpegTest(block);
}

__attribute__((target("avx2"))) quint32 pdfFirstTest(const unsigned char *block)
{
    return Places32::pdfTest(block);
}

__attribute__((target("avx2"))) quint32 zipFirstTest(const unsigned char *block)
{
    return Places32::zipTest(block);
}

__attribute__((target("avx2"))) quint32 pngFirstTest(const unsigned char *block)
{
    return Places32::pngTest(block);
}

__attribute__((target("avx2"))) quint32 isoMediaFirstTest(const unsigned char *block)
{
    return Places32::isoMediaTest(block);
}

__attribute__((target("avx2"))) quint32 gifFirstTest(const unsigned char *block)
{
    return Places32::gifTest(block);
}

__attribute__((target("avx512f,avx512bw"))) quint64 jpegFirstTest64(const unsigned char *block)
{
    return Places64::jpegTest(block);
}

__attribute__((target("avx512f,avx512bw"))) quint64 pdfFirstTest64(const unsigned char *block)
{
    return Places64::pdfTest(block);
}

__attribute__((target("avx512f,avx512bw"))) quint64 zipFirstTest64(const unsigned char *block)
{
    return Places64::zipTest(block);
}

__attribute__((target("avx512f,avx512bw"))) quint64 pngFirstTest64(const unsigned char *block)
{
    return Places64::pngTest(block);
}

__attribute__((target("avx512f,avx512bw"))) quint64 isoMediaFirstTest64(const unsigned char *block)
{
    return Places64::isoMediaTest(block);
}

__attribute__((target("avx512f,avx512bw"))) quint64 gifFirstTest64(const unsigned char *block)
{
    return Places64::gifTest(block);
}
#else
// Asked only where the processor has the wide instructions: elsewhere nothing is turned down,
// but for a JPEG's test, made place by place.
quint32 jpegFirstTest(const unsigned char *block)
{
    quint32 takes = 0;
    for (int k = 0; k < 32; ++k)
        takes |= quint32(firstSegmentFits(block + k)) << k;
    return takes;
}

quint64 jpegFirstTest64(const unsigned char *block)
{
    return jpegFirstTest(block) | quint64(jpegFirstTest(block + 32)) << 32;
}

quint32 pdfFirstTest(const unsigned char *)
{
    return ~quint32(0);
}

quint32 zipFirstTest(const unsigned char *)
{
    return ~quint32(0);
}

quint32 pngFirstTest(const unsigned char *)
{
    return ~quint32(0);
}

quint32 isoMediaFirstTest(const unsigned char *)
{
    return ~quint32(0);
}

quint64 pdfFirstTest64(const unsigned char *)
{
    return ~quint64(0);
}

quint64 zipFirstTest64(const unsigned char *)
{
    return ~quint64(0);
}

quint64 pngFirstTest64(const unsigned char *)
{
    return ~quint64(0);
}

quint64 isoMediaFirstTest64(const unsigned char *)
{
    return ~quint64(0);
}

quint32 gifFirstTest(const unsigned char *)
{
    return ~quint32(0);
}

quint64 gifFirstTest64(const unsigned char *)
{
    return ~quint64(0);
}
#endif

bool jpeg(const unsigned char *data, qsizetype index, qsizetype size)
{
    const unsigned char *p = data + index;
    const qsizetype n = lookable(index, size);
    if (n >= 8 && !firstSegmentFits(p))
        return false;
    qsizetype i = 2; // past the start-of-image marker
    int fills = 0;
    unsigned char frame = 0; // the frame header's marker, once one came
    for (int segments = 0; segments < 64;) {
        if (i + 2 > n)
            return true;
        if (p[i] != 0xFF)
            return false;
        const unsigned char m = p[i + 1];
        if (m == 0xFF) { // fill bytes before a marker
            if (++fills > 16)
                return false;
            ++i;
            continue;
        }
        // Only markers that open a segment come before the picture data: not a second start,
        // an end, a restart or a stuffed zero.
        if (m < 0xC0 || (m >= 0xD0 && m <= 0xD9))
            return false;
        if (i + 4 > n)
            return true;
        const qsizetype length = qsizetype(bigEndian16(p + i + 2)) - 2; // its data
        if (length < 0)
            return false;
        const unsigned char *s = p + i + 4;
        const qsizetype avail = std::min(length, n - (i + 4));
        bool fits = true;
        if (m >= 0xE0 && m <= 0xEF) {
            // Application data opens with the name of what it holds: "JFIF", "Exif", "ICC_...".
            fits = length == 0 || avail < 1 || isLetter(s[0]);
        } else if (m == 0xFE) {
            fits = commentFits(s, avail);
        } else if (m == 0xDB) {
            fits = quantisationTablesFit(s, avail, length);
        } else if (m == 0xC4) {
            fits = huffmanTablesFit(s, avail, length);
        } else if (isFrameMarker(m)) {
            fits = frameFits(s, avail, length);
            frame = frame ? frame : m;
        } else if (m == 0xDD || m == 0xDC) { // restart interval, number of lines
            fits = length == 2;
        } else if (m == 0xDA) {
            // The picture data follows: the segments before it were all there is to judge.
            return scanFits(s, avail, length, frame);
        } else {
            // Rarer segments say nothing of themselves: the next marker must show in reach
            // (in the bytes at hand, as before they were bounded: no header taken so is turned
            // down now).
            fits = i + 4 + length + 2 <= size - index;
        }
        if (!fits)
            return false;
        i += 4 + length;
        ++segments;
    }
    return true;
}

bool png(const unsigned char *data, qsizetype index, qsizetype size)
{
    const unsigned char *p = data + index;
    if (size - index < 33)
        return true;
    // The header chunk comes first: 13 bytes of fields, then its checksum.
    if (bigEndian32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return false;
    const quint32 width = bigEndian32(p + 16);
    const quint32 height = bigEndian32(p + 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return false;
    const unsigned char depth = p[24];
    bool depthFits = false;
    switch (p[25]) { // colour type
    case 0:
        depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case 3:
        depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case 2:
    case 4:
    case 6:
        depthFits = depth == 8 || depth == 16;
        break;
    default:
        return false;
    }
    if (!depthFits || p[26] != 0 || p[27] != 0 || p[28] > 1)
        return false;
    return bigEndian32(p + 29) == CarveChecksum::crc32(0, p + 12, 17);
}

bool gif(const unsigned char *data, qsizetype index, qsizetype size)
{
    const unsigned char *p = data + index;
    const qsizetype n = lookable(index, size);
    if (n < 6)
        return true;
    if ((p[4] != '7' && p[4] != '9') || p[5] != 'a')
        return false;
    if (n < 13)
        return true;
    // After the screen descriptor and its colour table: an extension, an image or the end.
    const unsigned char flags = p[10];
    const qsizetype next = 13 + ((flags & 0x80) ? (3 << ((flags & 7) + 1)) : 0);
    if (next >= n)
        return true;
    if (p[next] == 0x2C || p[next] == 0x3B)
        return true;
    if (p[next] != 0x21)
        return false;
    if (next + 1 >= n)
        return true;
    const unsigned char label = p[next + 1];
    return label == 0xF9 || label == 0xFE || label == 0x01 || label == 0xFF;
}

bool pdf(const unsigned char *data, qsizetype index, qsizetype size)
{
    const unsigned char *p = data + index;
    const qsizetype n = lookable(index, size);
    // "%PDF-", a version such as 1.7 or 2.0, and a line break or blank.
    if (n < 9)
        return true;
    if ((p[5] != '1' && p[5] != '2') || p[6] != '.' || !isDigit(p[7]))
        return false;
    qsizetype i = 8;
    if (isDigit(p[i]))
        ++i;
    if (i >= n)
        return true;
    if (!isPdfBlank(p[i]))
        return false;
    // Comment lines (the line of bytes above 127 that marks the file binary), then the first
    // object: "<number> <generation> obj".
    for (;;) {
        while (i < n && isPdfBlank(p[i]))
            ++i;
        if (i >= n)
            return true;
        if (p[i] != '%')
            break;
        while (i < n && p[i] != '\r' && p[i] != '\n')
            ++i;
    }
    const auto number = [&](int most) {
        const qsizetype first = i;
        while (i < n && isDigit(p[i]) && i - first < most)
            ++i;
        return i > first;
    };
    if (!number(10))
        return false;
    if (i >= n)
        return true;
    if (!isPdfBlank(p[i]))
        return false;
    while (i < n && isPdfBlank(p[i]))
        ++i;
    if (i >= n)
        return true;
    if (!number(5))
        return false;
    while (i < n && isPdfBlank(p[i]))
        ++i;
    const qsizetype left = std::min<qsizetype>(n - i, 3);
    return std::memcmp(p + i, "obj", size_t(left)) == 0;
}

qint64 zipNextEntry(const unsigned char *data, qsizetype index, qsizetype size)
{
    if (size - index < 30)
        return -1;
    const unsigned char *p = data + index;
    if (littleEndian16(p + 6) & 8) // a data descriptor after the data gives the sizes
        return -1;
    return index + 30 + qint64(littleEndian16(p + 26)) + qint64(littleEndian16(p + 28)) +
           qint64(littleEndian32(p + 18));
}

bool zip(const unsigned char *data, qsizetype index, qsizetype size)
{
    const unsigned char *p = data + index;
    const qsizetype n = lookable(index, size);
    if (n < 30)
        return true;
    const quint16 version = littleEndian16(p + 4);
    const quint16 flags = littleEndian16(p + 6);
    const quint16 method = littleEndian16(p + 8);
    const quint16 time = littleEndian16(p + 10);
    const quint16 date = littleEndian16(p + 12);
    const quint32 compressed = littleEndian32(p + 18);
    const quint32 uncompressed = littleEndian32(p + 22);
    const quint16 nameLength = littleEndian16(p + 26);
    // The version needed and the system it was made on; the flags' reserved bits.
    if ((version & 0xFF) > 100 || (version >> 8) > 20 || (flags & 0xD780) != 0)
        return false;
    static constexpr quint16 methods[] = {0,  1,  2,  3,  4,  5,  6,  8,  9,  10, 12,
                                          14, 18, 19, 20, 93, 94, 95, 96, 97, 98, 99};
    if (std::find(std::begin(methods), std::end(methods), method) == std::end(methods))
        return false;
    // A time and date as the system of the archive's origin keeps them (zeros are common).
    if ((time >> 11) > 23 || ((time >> 5) & 63) > 59 || (time & 31) > 29 || ((date >> 5) & 15) > 12)
        return false;
    if (nameLength == 0 || nameLength > 4096)
        return false;
    // Stored data, its sizes in the header and not encrypted: both sizes are its length.
    if (method == 0 && (flags & 9) == 0 && compressed != uncompressed && compressed != 0xFFFFFFFF)
        return false;
    const qsizetype named = std::min<qsizetype>(nameLength, n - 30);
    return std::memchr(p + 30, 0, size_t(named)) == nullptr;
}

bool sqlite(const unsigned char *data, qsizetype index, qsizetype size)
{
    const unsigned char *p = data + index;
    if (size - index < 24)
        return true;
    const quint16 pageSize = bigEndian16(p + 16);
    const bool pageSizeFits =
        pageSize == 1 || (pageSize >= 512 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0);
    // Format versions 1 or 2, and the payload fractions every database has; then the header
    // of its first page, the schema's table (a leaf, or an interior page of a large schema).
    return pageSizeFits && (p[18] == 1 || p[18] == 2) && (p[19] == 1 || p[19] == 2) &&
           p[21] == 64 && p[22] == 32 && p[23] == 32 &&
           (size - index <= 100 || p[100] == 0x0D || p[100] == 0x05);
}

bool isoMedia(const unsigned char *data, qsizetype index, qsizetype size)
{
    // The box's size is not at hand: nothing shows a box here.
    if (index < 4)
        return false;
    // A box of the major brand, its version and whole compatible brands; its brands are text.
    const qint64 boxSize = bigEndian32(data + index - 4);
    if (boxSize < 16 || boxSize > 1024 || (boxSize - 16) % 4 != 0)
        return false;
    size = index + lookable(index, size);
    const qsizetype boxEnd = index - 4 + qsizetype(boxSize);
    for (qsizetype k = index + 4; k < std::min(boxEnd, size); ++k) {
        const bool version = k >= index + 8 && k < index + 12;
        if (!version && !isPrintable(data[k]))
            return false;
    }
    // The box after it, where that lies in reach, has a type of text too.
    if (boxEnd + 8 <= size)
        return std::all_of(data + boxEnd + 4, data + boxEnd + 8, isPrintable);
    return true;
}

namespace {

// The marker of the first segment.
bool isFirstMarker(unsigned char byte)
{
    return firstSegments().kind[byte] != kNoSegment;
}

bool isZero(unsigned char byte)
{
    return byte == 0;
}

bool isGifVersion(unsigned char byte)
{
    return byte == '7' || byte == '9';
}

bool isLetterA(unsigned char byte)
{
    return byte == 'a';
}

bool isPdfMajor(unsigned char byte)
{
    return byte == '1' || byte == '2';
}

// The version needed to extract, and the system it was made on.
bool isZipVersion(unsigned char byte)
{
    return byte <= 100;
}

bool isZipSystem(unsigned char byte)
{
    return byte <= 20;
}

// The page size's first byte: 1 (meaning 65,536) or a power of two from 512 to 32,768.
bool isPageSizeByte(unsigned char byte)
{
    return byte == 0 || byte == 0x02 || byte == 0x04 || byte == 0x08 || byte == 0x10 ||
           byte == 0x20 || byte == 0x40 || byte == 0x80;
}

bool isSixtyFour(unsigned char byte)
{
    return byte == 64;
}

} // namespace

QList<HeaderSearch::Follow> jpegLooks()
{
    return {{3, isFirstMarker}};
}

QList<HeaderSearch::Follow> pngLooks()
{
    return {{8, isZero}};
}

QList<HeaderSearch::Follow> gifLooks()
{
    return {{4, isGifVersion}, {5, isLetterA}};
}

QList<HeaderSearch::Follow> pdfLooks()
{
    return {{5, isPdfMajor}, {7, isDigit}};
}

QList<HeaderSearch::Follow> zipLooks()
{
    return {{4, isZipVersion}, {5, isZipSystem}};
}

QList<HeaderSearch::Follow> sqliteLooks()
{
    return {{16, isPageSizeByte}, {21, isSixtyFour}};
}

QList<HeaderSearch::Follow> isoMediaLooks()
{
    return {{4, isPrintable}, {5, isPrintable}};
}

} // namespace CarveHeaderCheck
