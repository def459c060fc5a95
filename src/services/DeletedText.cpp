#include "SQLite.h"

#include "Files.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <functional>
#include <optional>
#include <array>
#include <cstring>
#include <vector>

Q_LOGGING_CATEGORY(lcDeletedText, "korvane.deletedtext")

namespace {

constexpr qsizetype kMaxTexts = SQLite::kDeletedTextCap;
constexpr quint32 kMaxTrunks = 500000;
constexpr int kMaxFreeblocks = 4096;
constexpr qint64 kChunkBytes = 4 * 1024 * 1024;

// Tab, line feed, the printable ASCII range and every byte of a multi-byte UTF-8 sequence.
constexpr std::array<bool, 256> kRunBytes = [] {
    std::array<bool, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = b == 9 || b == 10 || (b >= 32 && b <= 126) || b >= 128;
    return table;
}();

quint16 be16(const uchar *p)
{
    return quint16(p[0] << 8 | p[1]);
}

quint32 be32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint64 load64(const uchar *p)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The length of the longest prefix that is strict UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
qsizetype validUtf8Prefix(const uchar *s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        while (n - i >= 8 && (load64(s + i) & 0x8080808080808080ULL) == 0)
            i += 8;
        if (i == n)
            break;
        const uchar c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return i;
        }
        if (n - i < length)
            return i;
        for (int k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
            code = code << 6 | (s[i + k] & 0x3F);
        }
        if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            return i;
        if (length == 4 && (code < 0x10000 || code > 0x10FFFF))
            return i;
        i += length;
    }
    return n;
}

// Whether any byte of the word is below 32 or is 127: a byte that may end a run (tab and
// line feed are below 32 too and are then judged one by one).
bool hasRunEnd(quint64 word)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    const quint64 below32 = (word - kOnes * 32) & ~word & kHigh;
    const quint64 del = word ^ (kOnes * 0x7F);
    const quint64 isDel = (del - kOnes) & ~del & kHigh;
    return (below32 | isDel) != 0;
}

bool isAsciiLetter(uchar c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

bool hasLetter(QStringView text)
{
    for (const char32_t code : text.toUcs4()) {
        if (QChar::isLetter(code) || QChar::isMark(code))
            return true;
    }
    return false;
}

bool hasFourCharacters(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count >= 4)
            return true;
    }
    return false;
}

// Cuts a byte stream into printable runs and keeps the distinct texts among them. Fed in
// pieces, a run may continue from one piece into the next, exactly as if the pieces were one
// buffer; only the open run is held, never the stream.
class PrintableScanner
{
public:
    // False once the cap is reached: nothing more can be kept.
    bool feed(const char *data, qsizetype size)
    {
        const auto *p = reinterpret_cast<const uchar *>(data);
        const uchar *end = p + size;
        const uchar *runStart = p;
        while (p < end) {
            // Eight bytes at a time while none of them is a control byte or DEL: most of the
            // bytes scanned are inside runs.
            while (end - p >= 8 && !hasRunEnd(load64(p)))
                p += 8;
            if (p == end)
                break;
            if (kRunBytes[*p]) {
                ++p;
                continue;
            }
            if (!m_open.isEmpty()) {
                m_open.append(reinterpret_cast<const char *>(runStart), p - runStart);
                endRun(reinterpret_cast<const uchar *>(m_open.constData()), m_open.size());
                m_open.clear();
            } else if (p - runStart >= 4) {
                endRun(runStart, p - runStart);
            }
            if (full())
                return false;
            runStart = ++p;
        }
        m_open.append(reinterpret_cast<const char *>(runStart), end - runStart);
        return true;
    }

    QStringList finish()
    {
        if (!full() && m_open.size() >= 4)
            endRun(reinterpret_cast<const uchar *>(m_open.constData()), m_open.size());
        m_open.clear();
        return m_texts;
    }

    [[nodiscard]] bool full() const { return m_texts.size() >= kMaxTexts; }

private:
    // A run holding a sequence that is not UTF-8 ends there: the text before it is judged
    // as a run of its own and a new run starts after its first byte. Deleted records end
    // in the next cell's header, whose bytes are often 0x80 and above.
    void endRun(const uchar *s, qsizetype n)
    {
        for (;;) {
            const qsizetype valid = validUtf8Prefix(s, n);
            judge(s, valid);
            if (valid >= n - 1)
                return;
            s += valid + 1;
            n -= valid + 1;
        }
    }

    void judge(const uchar *s, qsizetype n)
    {
        if (n < 4 || full())
            return;
        // Trimming ASCII blanks on the bytes first is what lets the common all-ASCII run be
        // judged and deduplicated without building a string.
        while (n > 0 && (s[0] == ' ' || s[0] == '\t' || s[0] == '\n')) {
            ++s;
            --n;
        }
        while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n'))
            --n;
        if (n < 4)
            return;
        bool ascii = true;
        qsizetype i = 0;
        for (; i + 8 <= n && ascii; i += 8)
            ascii = (load64(s + i) & 0x8080808080808080ULL) == 0;
        for (; i < n && ascii; ++i)
            ascii = s[i] < 0x80;
        if (ascii && std::none_of(s, s + n, isAsciiLetter))
            return;
        // A view of the caller's bytes for the lookup; what is kept is a deep copy, since the
        // bytes are reused once the run has been judged.
        const QByteArray key = QByteArray::fromRawData(reinterpret_cast<const char *>(s), n);
        if (m_seenBytes.contains(key))
            return;
        if (ascii) {
            // Each ASCII byte here is one character: at least four, a letter among them.
            keep(QByteArray(key.constData(), key.size()), QString::fromLatin1(key));
            return;
        }
        const QString text = QString::fromUtf8(key).trimmed();
        if (text.size() < 4 || !hasLetter(text) || !hasFourCharacters(text))
            return;
        keep(QByteArray(key.constData(), key.size()), text);
    }

    void keep(QByteArray bytes, const QString &text)
    {
        // Different bytes may trim to the same text (non-ASCII blanks at the ends).
        if (m_seenTexts.contains(text))
            return;
        m_seenBytes.insert(std::move(bytes));
        m_seenTexts.insert(text);
        m_texts.append(text);
    }

    QByteArray m_open;
    QStringList m_texts;
    QSet<QByteArray> m_seenBytes;
    QSet<QString> m_seenTexts;
};

// Pages reached through the free list. The walk ends at a trunk page seen before, at a trunk
// outside the file and after 500,000 trunks; leaf counts are clamped to what a page holds.
std::vector<bool> freePages(QFile &file, qint64 fileSize, quint32 pageSize, quint32 firstTrunk)
{
    const qint64 pageCount = fileSize / pageSize;
    std::vector<bool> isFree(size_t(pageCount) + 2, false);
    std::vector<bool> seenTrunk(size_t(pageCount) + 2, false);
    QByteArray page;
    quint32 trunk = firstTrunk;
    for (quint32 taken = 0; trunk != 0 && taken < kMaxTrunks; ++taken) {
        const qint64 start = qint64(trunk - 1) * pageSize;
        if (start + 8 > fileSize || seenTrunk[trunk])
            break;
        seenTrunk[trunk] = true;
        if (trunk <= pageCount)
            isFree[trunk] = true;
        if (!file.seek(start))
            break;
        page = file.read(std::min<qint64>(pageSize, fileSize - start));
        if (page.size() < 8)
            break;
        const auto *bytes = reinterpret_cast<const uchar *>(page.constData());
        const quint32 count = std::min(be32(bytes + 4), (pageSize - 8) / 4);
        for (quint32 i = 0; i < count && 8 + 4 * qsizetype(i) + 4 <= page.size(); ++i) {
            const quint32 leaf = be32(bytes + 8 + 4 * i);
            if (leaf != 0 && leaf <= pageCount)
                isFree[leaf] = true;
        }
        trunk = be32(bytes);
    }
    return isFree;
}

// Hands the unallocated gap, then each freeblock, of one b-tree page (a leaf or interior page
// of a table or an index; others have neither) to the given callables as [begin, end); a
// callable that returns false ends the walk, and so does the walk's own false.
template<typename OnGap, typename OnFreeblock>
bool walkBtreePage(const uchar *page, quint32 pageSize, bool firstPage, OnGap onGap,
                   OnFreeblock onFreeblock)
{
    const quint32 header = firstPage ? 100 : 0;
    const uchar type = page[header];
    if (type != 2 && type != 5 && type != 10 && type != 13)
        return true;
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

// The unallocated gap and the freeblocks of one b-tree page, in that order.
bool scanBtreePage(const uchar *page, quint32 pageSize, bool firstPage, PrintableScanner &out)
{
    const auto feed = [&out](const uchar *begin, const uchar *end) {
        return out.feed(reinterpret_cast<const char *>(begin), end - begin);
    };
    return walkBtreePage(page, pageSize, firstPage, feed, feed);
}

// Opens a file to carve: a regular file only (a pipe would block), and with links refused,
// not one reached through a link at its end.
bool openCarvedFile(QFile &file, const QString &path, SQLite::Links links)
{
    const QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::Unbuffered;
    return links == SQLite::Links::Follow ? openRegularFile(file, path, mode)
                                          : openRegularFileNoFollow(file, path, mode);
}

// --- Deleted records read as records: the text fields of each, without the bytes of the
// record's header or of its neighbours around them.

constexpr qsizetype kMaxRecords = 20000;
constexpr int kMaxColumns = 500;

struct Varint
{
    quint64 value = 0;
    int length = 0;
};

std::optional<Varint> readVarint(const uchar *p, const uchar *end)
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

// The bytes a column of this serial type takes; -1 for the two reserved types.
qint64 serialSize(quint64 type)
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

bool isTextType(quint64 type)
{
    return type >= 13 && type % 2 == 1;
}

// Control bytes other than tab, line feed and carriage return.
bool hasControlByte(const uchar *s, qsizetype n)
{
    return std::any_of(s, s + n, [](uchar c) {
        return (c < 32 && c != '\t' && c != '\n' && c != '\r') || c == 127;
    });
}

struct RecordRead
{
    QStringList texts; // the text fields, in column order
    const uchar *end = nullptr;
    std::optional<qint64> rowId; // when the cell's own was read with it
};

// A record's columns from its serial types [types, typesEnd), the body right after them and
// ending no later than end. Text fields must be UTF-8 without control bytes, and one of them
// four characters long at least (what a trace needs).
std::optional<RecordRead> recordFromTypes(const uchar *types, const uchar *typesEnd,
                                          const uchar *end)
{
    std::vector<quint64> columns;
    qint64 bodySize = 0;
    for (const uchar *p = types; p < typesEnd;) {
        const auto type = readVarint(p, typesEnd);
        if (!type || columns.size() >= size_t(kMaxColumns))
            return std::nullopt;
        const qint64 size = serialSize(type->value);
        // Most bytes that are no header fail here at once: a reserved type, or a body that
        // can't fit.
        if (size < 0 || (bodySize += size) > end - typesEnd)
            return std::nullopt;
        columns.push_back(type->value);
        p += type->length;
    }
    if (columns.empty())
        return std::nullopt;
    RecordRead record;
    const uchar *body = typesEnd;
    bool readable = false;
    for (const quint64 type : columns) {
        const qint64 size = serialSize(type);
        if (isTextType(type) && size > 0) {
            // A text that holds control bytes is a header read at the wrong place.
            if (validUtf8Prefix(body, size) != size || hasControlByte(body, size))
                return std::nullopt;
            QString text = QString::fromUtf8(reinterpret_cast<const char *>(body), size);
            readable = readable || text.size() >= 4;
            record.texts.append(std::move(text));
        }
        body += size;
    }
    if (!readable)
        return std::nullopt;
    record.end = body;
    return record;
}

// A record whose header (its length, then the serial types) starts at header.
std::optional<RecordRead> recordAt(const uchar *header, const uchar *end)
{
    const auto length = readVarint(header, end);
    if (!length || length->value < 2 || length->value > 4096 ||
        qint64(length->value) > end - header || qint64(length->value) <= length->length)
        return std::nullopt;
    return recordFromTypes(header + length->length, header + length->value, end);
}

// An intact cell at p: its payload's length, a row id when the b-tree has them, and a record
// exactly that long.
std::optional<RecordRead> cellAt(const uchar *p, const uchar *end, bool withRowId)
{
    const auto payload = readVarint(p, end);
    if (!payload || payload->value < 2)
        return std::nullopt;
    const uchar *header = p + payload->length;
    std::optional<qint64> rowIdValue;
    if (withRowId) {
        const auto rowId = readVarint(header, end);
        if (!rowId)
            return std::nullopt;
        header += rowId->length;
        // Stored as the 64 bits of a signed number.
        rowIdValue = qint64(rowId->value);
    }
    // Compared unsigned: a length of 2^63 or more read as signed would pass as negative.
    if (payload->value > quint64(end - header))
        return std::nullopt;
    auto record = recordAt(header, header + payload->value);
    if (!record || record->end != header + payload->value)
        return std::nullopt;
    record->rowId = rowIdValue;
    return record;
}

// The texts found in deleted space: one entry per record read whole, and the printable runs
// of the bytes no record was read from.
class RecordCollector
{
public:
    bool full() const { return m_pieces.size() >= kMaxRecords || m_loose.full(); }

    void addRecord(const QStringList &texts, std::optional<qint64> rowId = std::nullopt)
    {
        if (full())
            return;
        const QString key = texts.join(QChar(0x1F));
        const auto seen = m_seen.constFind(key);
        if (seen != m_seen.constEnd()) {
            // The same texts under another row id: the caller tells copies of a live row
            // from a deleted one by every row id it was read with.
            if (rowId)
                m_rowIds[*seen].insert(*rowId);
            return;
        }
        m_seen.insert(key, m_pieces.size());
        m_pieces.append(texts);
        m_rowIds.append(rowId ? QSet<qint64>{*rowId} : QSet<qint64>{});
    }
    void addLoose(const uchar *data, qsizetype size)
    {
        // Runs never join across two spans that were apart in the file.
        m_loose.feed(reinterpret_cast<const char *>(data), size);
        m_loose.feed("\0", 1);
    }

    // Cells read whole at any offset of [begin, end): a freed page, a b-tree page's gap, a
    // page of the write-ahead log. The bytes between them are loose.
    void scanCells(const uchar *begin, const uchar *end)
    {
        const uchar *looseFrom = begin;
        for (const uchar *p = begin; p < end && !full();) {
            auto record = cellAt(p, end, true);
            if (!record)
                record = cellAt(p, end, false);
            if (!record) {
                ++p;
                continue;
            }
            if (p > looseFrom)
                addBetween(looseFrom, p);
            addRecord(record->texts, record->rowId);
            p = looseFrom = record->end;
        }
        if (looseFrom < end && !full())
            addBetween(looseFrom, end);
    }

    // Bytes between two cells read whole: often cells that were freeblocks before the page
    // took them back into its gap, read as a freeblock's are; otherwise loose.
    void addBetween(const uchar *begin, const uchar *end)
    {
        // A page's gap holds what its header once pointed to, then bytes never written, and
        // the cells freed last at its end: the split is tried from where writing resumes
        // after the first run of zeros (or up to three bytes before, since a freeblock that
        // was the last of its chain starts with zeros), then from the start.
        const uchar *zeros = std::search_n(begin, end, 4, uchar(0));
        if (zeros != end) {
            const uchar *written = std::find_if(zeros, end, [](uchar b) { return b != 0; });
            const qsizetype most = std::min<qsizetype>(3, written - zeros);
            // A freeblock the gap took in keeps its header, whose size reaches to the end:
            // the start it names is tried first, since a split from a byte or two off may
            // also read through to the end, every field shifted.
            std::array<const uchar *, 4> starts{};
            qsizetype count = 0;
            for (qsizetype back = most; back >= 0; --back) {
                const uchar *start = written - back;
                if (end - start >= 8 && be16(start + 2) == end - start)
                    starts[size_t(count++)] = start;
            }
            for (qsizetype back = most; back >= 0; --back) {
                const uchar *start = written - back;
                if (std::find(starts.cbegin(), starts.cbegin() + count, start) ==
                    starts.cbegin() + count)
                    starts[size_t(count++)] = start;
            }
            for (qsizetype i = 0; i < count; ++i) {
                const uchar *start = starts[size_t(i)];
                if (end - start >= 8 && addSegmented(start, end)) {
                    addLoose(begin, start - begin);
                    return;
                }
            }
        }
        if (end - begin < 8 || !addSegmented(begin, end))
            addLoose(begin, end - begin);
    }

    // The records of [begin, end) read as clobbered cells, when it reads as such as a whole.
    bool addSegmented(const uchar *begin, const uchar *end)
    {
        QList<QStringList> records;
        if (!segmentFreeblock(begin, end, records, m_budget))
            return false;
        for (const QStringList &texts : std::as_const(records))
            addRecord(texts);
        return true;
    }

    // A freeblock: deleted cells one after another, each of whose first four bytes (its
    // payload length, row id and perhaps the record's header length) were overwritten when
    // it was freed. Its records are taken only when the whole block reads as such cells;
    // otherwise its bytes past the overwritten ones are loose.
    void scanFreeblock(const uchar *begin, const uchar *end)
    {
        if (end - begin >= 4 && addSegmented(begin, end))
            return;
        if (end - begin > 4)
            addLoose(begin + 4, end - begin - 4);
    }

    SQLite::DeletedFragments finish(bool read)
    {
        SQLite::DeletedFragments out;
        out.read = read;
        out.cut = full();
        out.pieces = std::move(m_pieces);
        for (const QSet<qint64> &rowIds : std::as_const(m_rowIds)) {
            QList<qint64> sorted(rowIds.cbegin(), rowIds.cend());
            std::sort(sorted.begin(), sorted.end());
            out.rowIds.append(sorted);
        }
        const auto copies = recordedFields(out.pieces);
        QStringList loose = m_loose.finish();
        loose.removeIf([&copies](const QString &text) { return isCopyOfRecords(text, copies, 0); });
        // What is left may begin inside a field: a record whose start was overwritten (by a
        // free-list page's own entries, say) leaves the rest of its text behind.
        const QList<qsizetype> inside = startsInsideFields(loose, out.pieces);
        for (qsizetype i = 0; i < loose.size(); ++i) {
            const QString &text = loose.at(i);
            if (inside.at(i) > 0 && isCopyOfRecords(text, copies, inside.at(i)))
                continue;
            if (out.pieces.size() >= kMaxRecords) {
                out.cut = true;
                break;
            }
            out.pieces.append(QStringList{text});
            out.rowIds.append(QList<qint64>());
        }
        return out;
    }

private:
    // The records' text fields of eight characters or more, by their first eight.
    static QHash<QStringView, QList<QStringView>> recordedFields(const QList<QStringList> &pieces)
    {
        QHash<QStringView, QList<QStringView>> fields;
        for (const QStringList &piece : pieces) {
            for (const QString &field : piece) {
                if (field.size() >= 8)
                    fields[QStringView(field).first(8)].append(field);
            }
        }
        return fields;
    }

    // Whether a loose text is only a copy of records read elsewhere with bytes of their
    // headers around them, the last perhaps cut where the rest was overwritten: fewer than
    // five letters are left once their fields are taken out.
    // The first from characters are known to be a piece of a field.
    static bool isCopyOfRecords(const QString &text,
                                const QHash<QStringView, QList<QStringView>> &fields,
                                qsizetype from)
    {
        if (fields.isEmpty())
            return false;
        int letters = 0;
        bool covered = from > 0;
        for (qsizetype i = from; i < text.size();) {
            qsizetype taken = 0;
            if (text.size() - i >= 8) {
                const auto it = fields.constFind(QStringView(text).sliced(i, 8));
                if (it != fields.constEnd()) {
                    const QStringView rest = QStringView(text).sliced(i);
                    for (const QStringView field : *it) {
                        if (rest.startsWith(field))
                            taken = std::max(taken, field.size());
                        else if (field.startsWith(rest))
                            taken = rest.size();
                    }
                }
            }
            if (taken > 0) {
                covered = true;
                i += taken;
                continue;
            }
            letters += text.at(i).isLetter() ? 1 : 0;
            ++i;
        }
        return covered && letters < 5;
    }

    // For each text, how long a start of it is the middle of a recorded field (the text ends
    // inside the field) or its end; 0 for none. Texts of eight characters or more are looked
    // for; every field is read once, window by window, so the cost grows with the fields'
    // length, not with the number of texts.
    static QList<qsizetype> startsInsideFields(const QStringList &texts,
                                               const QList<QStringList> &pieces)
    {
        QList<qsizetype> found(texts.size(), 0);
        QHash<QStringView, QList<qsizetype>> byStart;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (texts.at(i).size() >= 8)
                byStart[QStringView(texts.at(i)).first(8)].append(i);
        }
        if (byStart.isEmpty())
            return found;
        QSet<QStringView> seen;
        for (const QStringList &piece : pieces) {
            for (const QString &field : piece) {
                if (field.size() < 9 || seen.contains(field))
                    continue;
                seen.insert(field);
                for (qsizetype at = 1; at + 8 <= field.size(); ++at) {
                    const auto it = byStart.constFind(QStringView(field).sliced(at, 8));
                    if (it == byStart.constEnd())
                        continue;
                    const QStringView rest = QStringView(field).sliced(at);
                    for (const qsizetype index : *it) {
                        const QStringView text = texts.at(index);
                        const qsizetype most = std::min(text.size(), rest.size());
                        qsizetype same = 8;
                        while (same < most && text.at(same) == rest.at(same))
                            ++same;
                        if (same == text.size() || same == rest.size())
                            found[index] = std::max(found.at(index), same);
                    }
                }
            }
        }
        return found;
    }

    // Candidate records of a cell starting at p whose first four bytes are lost; take answers
    // false to stop. Each candidate spends one unit of budget.
    template<typename Take>
    static void clobberedCells(const uchar *p, const uchar *end, qint64 &budget, Take take)
    {
        // The record's header intact: payload length and row id took 4 to 12 bytes.
        for (int skip = 4; skip <= 12 && p + skip < end && budget > 0; ++skip, --budget) {
            if (auto record = recordAt(p + skip, end); record && !take(*record))
                return;
        }
        // Only the header's length lost (payload length and row id took 3 bytes), or with it
        // the first serial type, taken to be of a column without bytes (a NULL row id alias):
        // every end of a serial type from p + 4 on may end the header.
        const uchar *types = p + 4;
        for (const uchar *at = types; at < end && at < types + 126 && budget > 0; --budget) {
            const auto type = readVarint(at, end);
            if (!type || serialSize(type->value) < 0)
                return;
            at += type->length;
            if (auto record = recordFromTypes(types, at, end); record && !take(*record))
                return;
        }
    }

    // Splits [begin, end) into clobbered cells, allowing up to 3 bytes of slack at its end
    // (fragments the page absorbed) only when no split ends exactly: a reading that takes a
    // header to end one serial type early puts every field a byte off (a number without its
    // last digit) and always ends short. False when it can't be done within the budget.
    static bool segmentFreeblock(const uchar *begin, const uchar *end, QList<QStringList> &out,
                                 qint64 &budget)
    {
        for (const qsizetype slack : {0, 3}) {
            // Offsets known to lead nowhere, so that no offset is tried twice.
            std::vector<bool> dead(size_t(end - begin) + 1, false);
            QList<QStringList> path;
            std::function<bool(const uchar *)> from = [&](const uchar *p) -> bool {
                if (end - p <= slack)
                    return true;
                if (dead[size_t(p - begin)] || path.size() > 4096 || budget <= 0)
                    return false;
                bool done = false;
                clobberedCells(p, end, budget, [&](const RecordRead &record) {
                    if (record.end <= p + 4)
                        return true;
                    path.append(record.texts);
                    if (from(record.end)) {
                        done = true;
                        return false;
                    }
                    path.removeLast();
                    return true;
                });
                if (!done)
                    dead[size_t(p - begin)] = true;
                return done;
            };
            if (from(begin)) {
                out = std::move(path);
                return true;
            }
        }
        return false;
    }

    QList<QStringList> m_pieces;
    QList<QSet<qint64>> m_rowIds;     // per piece
    QHash<QString, qsizetype> m_seen; // a piece's texts, to its index
    PrintableScanner m_loose;
    // Candidate cells a file's freeblocks may try in all: a crafted file can't make the
    // search run for long, it only leaves its freeblocks read as loose text.
    qint64 m_budget = 20'000'000;
};

// The gap and the freeblocks of one b-tree page; a leaf page of a table or an index.
void collectBtreePage(const uchar *page, quint32 pageSize, bool firstPage, RecordCollector &out)
{
    walkBtreePage(
        page, pageSize, firstPage,
        [&out](const uchar *begin, const uchar *end) {
            out.scanCells(begin, end);
            return true;
        },
        [&out](const uchar *begin, const uchar *end) {
            out.scanFreeblock(begin, end);
            return true;
        });
}

} // namespace

namespace SQLite {

QStringList printableStrings(const QByteArray &bytes)
{
    PrintableScanner scanner;
    scanner.feed(bytes.constData(), bytes.size());
    return scanner.finish();
}

QStringList deletedText(const QString &path)
{
    // Only regular files: a pipe or a device would block or never end.
    QFile file;
    if (!openRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const qint64 fileSize = file.size();
    if (fileSize <= 100)
        return {};
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith("SQLite format 3"))
        return {};
    const auto *head = reinterpret_cast<const uchar *>(header.constData());
    const quint32 sizeField = be16(head + 16);
    const quint32 pageSize = sizeField == 1 ? 65536 : sizeField;
    if (pageSize < 512 || pageSize % 512 != 0)
        return {};

    PrintableScanner scanner;
    const qint64 pageCount = fileSize / pageSize;
    const std::vector<bool> isFree = freePages(file, fileSize, pageSize, be32(head + 32));

    // Read by chunks of whole pages: memory stays flat however large the file, and a file
    // that shrinks while it is read only ends the scan early (a mapping would fault).
    // A small file gets a buffer of its own size, not a whole chunk.
    const qint64 pagesPerChunk = std::max<qint64>(1, std::min(kChunkBytes / pageSize, pageCount));
    QByteArray chunk(pagesPerChunk * pageSize, Qt::Uninitialized);
    bool more = file.seek(0);
    for (qint64 first = 1; more && first <= pageCount; first += pagesPerChunk) {
        const qint64 pages = std::min(pagesPerChunk, pageCount - first + 1);
        const qint64 got = file.read(chunk.data(), pages * pageSize);
        const qint64 whole = std::max<qint64>(got, 0) / pageSize;
        const auto *data = reinterpret_cast<const uchar *>(chunk.constData());
        for (qint64 i = 0; more && i < whole; ++i) {
            const qint64 number = first + i;
            const uchar *page = data + i * pageSize;
            if (isFree[size_t(number)])
                more = scanner.feed(reinterpret_cast<const char *>(page), pageSize);
            else
                more = scanBtreePage(page, pageSize, number == 1, scanner);
        }
        if (whole < pages)
            break;
    }
    file.close();

    QFile log;
    if (more && !scanner.full() &&
        openRegularFile(log, path + QStringLiteral("-wal"),
                        QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        chunk.resize(std::max<qsizetype>(chunk.size(), std::min(kChunkBytes, log.size())));
        for (;;) {
            const qint64 got = log.read(chunk.data(), chunk.size());
            if (got <= 0 || !scanner.feed(chunk.constData(), got))
                break;
        }
    }
    return scanner.finish();
}

DeletedFragments deletedFragments(const QString &path, Links links)
{
    RecordCollector out;
    QFile file;
    if (!openCarvedFile(file, path, links))
        return out.finish(false);
    const qint64 fileSize = file.size();
    const QByteArray header = fileSize > 100 ? file.read(100) : QByteArray();
    if (header.size() < 100 || !header.startsWith("SQLite format 3"))
        return out.finish(false);
    const auto *head = reinterpret_cast<const uchar *>(header.constData());
    const quint32 sizeField = be16(head + 16);
    const quint32 pageSize = sizeField == 1 ? 65536 : sizeField;
    if (pageSize < 512 || pageSize % 512 != 0)
        return out.finish(false);
    const qint64 pageCount = fileSize / pageSize;
    const std::vector<bool> isFree = freePages(file, fileSize, pageSize, be32(head + 32));
    // By chunks of whole pages: memory stays flat however large the file is.
    const qint64 pagesPerChunk = std::max<qint64>(1, std::min(kChunkBytes / pageSize, pageCount));
    QByteArray chunk(pagesPerChunk * pageSize, Qt::Uninitialized);
    bool more = file.seek(0);
    for (qint64 first = 1; more && first <= pageCount && !out.full(); first += pagesPerChunk) {
        const qint64 pages = std::min(pagesPerChunk, pageCount - first + 1);
        const qint64 got = file.read(chunk.data(), pages * pageSize);
        const qint64 whole = std::max<qint64>(got, 0) / pageSize;
        const auto *data = reinterpret_cast<const uchar *>(chunk.constData());
        for (qint64 i = 0; i < whole && !out.full(); ++i) {
            const qint64 number = first + i;
            const uchar *page = data + i * pageSize;
            if (isFree[size_t(number)])
                out.scanCells(page, page + pageSize);
            else
                collectBtreePage(page, pageSize, number == 1, out);
        }
        more = whole == pages;
    }
    file.close();

    // The write-ahead log's frames hold whole pages of older versions: every cell in them is
    // read, as are their free bytes.
    QFile log;
    if (!out.full() && openCarvedFile(log, path + QStringLiteral("-wal"), links)) {
        constexpr qint64 kLogHeader = 32;
        constexpr qint64 kFrameHeader = 24;
        QByteArray frame(kFrameHeader + pageSize, Qt::Uninitialized);
        if (log.seek(kLogHeader)) {
            while (!out.full() && log.read(frame.data(), frame.size()) == frame.size()) {
                const auto *page =
                    reinterpret_cast<const uchar *>(frame.constData()) + kFrameHeader;
                out.scanCells(page, page + pageSize);
            }
        }
    }
    return out.finish(true);
}

} // namespace SQLite
