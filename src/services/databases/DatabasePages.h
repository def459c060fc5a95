#pragma once

#include "SQLite.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

// The parts of the SQLite file format that the readers of deleted space share: the header,
// the free list, b-tree page layout, varints and serial types, and the text encodings. All
// multi-byte numbers in the file are big-endian. Nothing here follows a number outside the
// bytes it was given.
namespace DatabasePages {

inline quint16 be16(const uchar *p)
{
    return quint16(p[0] << 8 | p[1]);
}

inline quint32 be32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

enum class TextEncoding { Utf8, Utf16le, Utf16be };

struct Header
{
    quint32 pageSize = 0;
    quint32 usableSize = 0; // the page less the bytes reserved at its end
    quint32 firstTrunk = 0;
    TextEncoding encoding = TextEncoding::Utf8;
};

// The header of a database file from its first 100 bytes; none when they are no SQLite
// header or name a page size the format doesn't allow.
[[nodiscard]] std::optional<Header> readHeader(const QByteArray &first100);

// The text encoding that the newest copy of page 1 in a write-ahead log names, if the log
// holds one: a database created with its log keeps its encoding only there until the log is
// checkpointed.
[[nodiscard]] std::optional<TextEncoding> encodingInLog(const QFile &log, quint32 pageSize);

// Pages reached through the free list, indexed by page number (1-based; the vector has room
// for pageCount + 2); the trunk pages among them in trunks, when given. The walk ends at a
// trunk page seen before, at a trunk outside the file and after 500,000 trunks; leaf counts
// are clamped to what a page holds.
[[nodiscard]] std::vector<bool> freePages(QFile &file, qint64 fileSize, quint32 pageSize,
                                          quint32 firstTrunk, std::vector<bool> *trunks = nullptr);

// Opens a file to carve: a regular file only (a pipe would block), and with links refused,
// not one reached through a link at its end.
[[nodiscard]] bool openCarvedFile(QFile &file, const QString &path, SQLite::Links links);

// The length of the longest prefix of s that is strict UTF-8: no overlong forms, no
// surrogates, nothing above U+10FFFF.
[[nodiscard]] qsizetype validUtf8Prefix(const uchar *s, qsizetype n);

// A text field's characters when its bytes read as text in the database's encoding: valid,
// and without control characters other than tab, line feed and carriage return. Bytes that
// don't are a header read at the wrong place, or a field overwritten.
[[nodiscard]] std::optional<QString> decodeText(const uchar *s, qsizetype n, TextEncoding encoding);

// The length of the longest start of a text field's bytes that decodeText could read: up to
// the first byte that isn't valid text (in UTF-16, the first character that doesn't read as
// written), ending on a whole character.
[[nodiscard]] qsizetype textPrefix(const uchar *s, qsizetype n, TextEncoding encoding);

// The characters of bytes that textPrefix took whole (n is its answer for them): what
// decodeText answers for them, without reading them again to check.
[[nodiscard]] QString decodeTextPrefix(const uchar *s, qsizetype n, TextEncoding encoding);

// textPrefix and decodeText over the bytes of one page, answered from tables made once for
// the page: a reader that tries a record at every offset asks about texts that start at each
// of them and run on for the rest of the page, and reading each again would cost as many
// passes over the page as it has bytes. For each offset it keeps how far text reads from
// there: valid characters without controls, and in UTF-16 how far they still read as
// written (which depends on where a word began, so that is kept per offset and state, as
// asked). Bytes outside the page are read as textPrefix and decodeText read them.
class TextReach
{
public:
    explicit TextReach(TextEncoding encoding) : m_encoding(encoding) {}
    // The page whose bytes are asked about next: its bytes may have changed since the last
    // call, even at the same place.
    void setPage(const uchar *begin, const uchar *end);

    // What textPrefix(s, n, encoding) answers.
    [[nodiscard]] qsizetype prefix(const uchar *s, qsizetype n);
    // Whether decodeText(s, n, encoding) answers a text.
    [[nodiscard]] bool valid(const uchar *s, qsizetype n);

private:
    [[nodiscard]] bool onPage(const uchar *s, qsizetype n) const
    {
        return s >= m_begin && n >= 0 && n <= m_end - s;
    }
    void build();
    [[nodiscard]] qsizetype prefix8(qsizetype at, qsizetype n) const;
    [[nodiscard]] qsizetype prefix16(qsizetype at, qsizetype n);
    [[nodiscard]] char16_t unitAt(qsizetype at) const;
    [[nodiscard]] qsizetype writtenBreak(qsizetype at);
    [[nodiscard]] qsizetype lastNotFewer(qsizetype at, qsizetype before);

    TextEncoding m_encoding;
    const uchar *m_begin = nullptr;
    const uchar *m_end = nullptr;
    bool m_built = false;
    // By offset: UTF-8, where text from there stops reading (an invalid or control
    // character); UTF-16, where its code units stop being valid text.
    std::vector<qint32> m_stop;
    // UTF-16, by offset: the units read as swapped ASCII before it in its lane (offsets of its
    // parity), and the next offset in the lane that holds one.
    std::vector<qint32> m_swappedBefore;
    std::vector<qint32> m_nextSwapped;
    // UTF-16: where a text stops reading as written, by offset and the state of its reading
    // on arriving there (a few states an offset; more are read again).
    struct Known
    {
        quint32 state;
        qint32 stop;
    };
    static constexpr int kKnownPerOffset = 4;
    std::vector<Known> m_known;
    std::vector<quint8> m_knownCount;
    std::vector<std::pair<qint32, qint32>> m_path;
    // UTF-16, made when first needed: the offsets of each lane by their balance (the units
    // read before them less twice the swapped ones), in order, and where each group starts.
    std::vector<qint32> m_byBalance;
    std::vector<qint32> m_balanceStart;
    std::vector<qint32> m_balanceFill;
    bool m_balanceBuilt = false;
};

struct Varint
{
    quint64 value = 0;
    int length = 0;
};

[[nodiscard]] inline std::optional<Varint> readVarint(const uchar *p, const uchar *end)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end)
            return std::nullopt;
        const uchar byte = p[i];
        if (i == 8)
            return Varint{(value << 8) | byte, 9};
        value = (value << 7) | (byte & 0x7F);
        if (byte < 0x80)
            return Varint{value, i + 1};
    }
    return std::nullopt;
}

[[nodiscard]] inline int varintLength(quint64 value)
{
    int length = 1;
    while (length < 9 && value >= (quint64(1) << (7 * length)))
        ++length;
    return length;
}

// The bytes a column of this serial type takes; -1 for the two reserved types and for
// lengths no page could hold. Asked for every column of every header a reader tries, so
// always inlined.
[[nodiscard]] Q_ALWAYS_INLINE qint64 serialSize(quint64 type)
{
    if (type == 0 || type == 8 || type == 9)
        return 0;
    if (type <= 4)
        return qint64(type);
    if (type == 5)
        return 6;
    if (type == 6 || type == 7)
        return 8;
    if (type == 10 || type == 11)
        return -1;
    if (type > quint64(1) << 40)
        return -1;
    return qint64((type - 12) / 2);
}

[[nodiscard]] inline bool isTextType(quint64 type)
{
    return type >= 13 && type % 2 == 1;
}

// The bytes of a payload of this size that stay on its b-tree page; the rest lies on
// overflow pages. Cells of table leaves may keep more on the page than index cells.
// The most and the fewest bytes of a payload that stay on its page when it overflows.
[[nodiscard]] inline qint64 maxLocalPayload(quint32 usableSize, bool tableLeaf)
{
    const qint64 usable = usableSize;
    return tableLeaf ? usable - 35 : (usable - 12) * 64 / 255 - 23;
}

[[nodiscard]] inline qint64 minLocalPayload(quint32 usableSize)
{
    return (qint64(usableSize) - 12) * 32 / 255 - 23;
}

[[nodiscard]] inline qint64 localPayload(qint64 payload, quint32 usableSize, bool tableLeaf)
{
    const qint64 maxLocal = maxLocalPayload(usableSize, tableLeaf);
    if (payload <= maxLocal)
        return payload;
    const qint64 minLocal = minLocalPayload(usableSize);
    // Readers ask this of every header end they try: the remainder in 32 bits where it fits.
    const qint64 over = payload - minLocal;
    const qint64 perPage = qint64(usableSize) - 4;
    const qint64 rest = over <= qint64(std::numeric_limits<quint32>::max())
                            ? qint64(quint32(over) % quint32(perPage))
                            : over % perPage;
    const qint64 local = minLocal + rest;
    return local <= maxLocal ? local : minLocal;
}

constexpr int kMaxFreeblocks = 4096;

// Whether the page is a b-tree page (interior or leaf, of a table or an index), whose header
// starts at byte 100 on page 1 and at its first byte elsewhere.
[[nodiscard]] inline bool isBtreePage(const uchar *page, bool firstPage)
{
    const uchar type = page[firstPage ? 100 : 0];
    return type == 2 || type == 5 || type == 10 || type == 13;
}

// Hands the unallocated gap, then each freeblock, of one b-tree page (a leaf or interior page
// of a table or an index; others have neither) to the given callables as [begin, end); a
// callable that returns false ends the walk, and so does the walk's own false.
template<typename OnGap, typename OnFreeblock>
bool walkBtreePage(const uchar *page, quint32 pageSize, bool firstPage, OnGap onGap,
                   OnFreeblock onFreeblock)
{
    if (!isBtreePage(page, firstPage))
        return true;
    const quint32 header = firstPage ? 100 : 0;
    const uchar type = page[header];
    const quint32 headerLength = (type == 2 || type == 5) ? 12 : 8;
    const quint32 cells = be16(page + header + 3);
    const quint32 content = be16(page + header + 5);
    const quint32 gapStart = header + headerLength + 2 * cells;
    const quint32 gapEnd = std::min(content == 0 ? 65536u : content, pageSize);
    if (gapStart < gapEnd && !onGap(page + gapStart, page + gapEnd))
        return false;

    // Freeblocks of a sound page ascend and never overlap; a chain that turns back or
    // overlaps is corrupt and ends there, so no page is ever read more than about once.
    quint32 offset = be16(page + header + 1);
    quint32 floor = 0;
    for (int taken = 0;
         offset != 0 && offset <= pageSize - 4 && offset >= floor && taken < kMaxFreeblocks;
         ++taken) {
        const quint32 size = std::max<quint32>(be16(page + offset + 2), 4);
        const quint32 end = std::min(offset + size, pageSize);
        if (!onFreeblock(page + offset, page + end))
            return false;
        floor = end;
        offset = be16(page + offset);
    }
    return true;
}

// The offsets of the cells a b-tree page's pointer array names, each within the page.
[[nodiscard]] std::vector<quint32> pageCells(const uchar *page, quint32 pageSize, bool firstPage);

} // namespace DatabasePages
