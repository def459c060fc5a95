// Deleted records read as records: the text fields of each, whole (on its page and on the
// overflow pages its payload continued on), without the bytes of its header or of its
// neighbours, once per record, and never a record the database still holds.

#include "SQLite.h"

#include "DatabasePages.h"
#include "LiveRecords.h"
#include "PrintableScanner.h"
#include "RecordIdentity.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace {

using namespace DatabasePages;

constexpr qsizetype kMaxCarvedPieces = 20000;
constexpr qsizetype kMinLoose = 8;
constexpr qsizetype kMinCutText = 8; // bytes of the texts left of a record cut short
// The most bytes at the end of a record cut short that may be those of what was written over it.
constexpr qsizetype kForeignTail = 4;
// The same in UTF-16, where any two bytes read as a character: the bytes a cell's start takes
// (its lengths and row id, or an interior cell's child page and row id) read as text too.
constexpr qsizetype kForeignTailUtf16 = 12;
// The least of a record cut short, its last bytes perhaps another's left out, that tells it.
constexpr qsizetype kEnoughOfCut = 16;
// The least columns of a table whose records are read on a page another table owns now.
constexpr qsizetype kNarrowFitColumns = 8;
constexpr qint64 kMostCandidates = 20'000'000;
constexpr int kMaxRecordColumns = 500;
// The serial types a count of those a header may yet hold passes at a time.
constexpr int kTypesAJump = 16;
// The most payload one record is read with; a longer one keeps what lies on its own page.
constexpr qint64 kMaxRecordPayload = 16 * 1024 * 1024;
constexpr qint64 kCarveChunkBytes = 4 * 1024 * 1024;
constexpr qint64 kLogHeaderBytes = 32;
constexpr qint64 kFrameHeaderBytes = 24;

// Where carved bytes lie: a page of the file (its number), or a frame of the log (the file's
// page count, plus one, plus the frame's index).
using SourceId = qint64;

bool readAt(int handle, qint64 offset, char *into, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(handle, into + done, size_t(size - done), offset + done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// A value's storage class by its serial type: Null, Integer, Real, Text, Blob.
char classOf(quint64 type)
{
    return isTextType(type) ? 'T' : type >= 12 ? 'B' : type == 7 ? 'R' : type == 0 ? 'N' : 'I';
}

// Whether a value of this class can stand in a column of this affinity (or of this kind, where
// live rows showed one: 'N' numbers): a column of text affinity holds no numbers, a numeric one
// no texts, and only a column without affinity blobs; the row id's alias holds NULL.
bool suitsColumn(char value, char affinity)
{
    if (affinity == 'A')
        return value == 'N';
    switch (value) {
    case 'N':
        return true;
    case 'B':
        return affinity == 'B';
    case 'T':
        return affinity == 'T' || affinity == 'B';
    default:
        return affinity != 'T';
    }
}

bool suitsShape(QByteArrayView classes, QByteArrayView shape)
{
    if (classes.size() > shape.size())
        return false;
    for (qsizetype i = 0; i < classes.size(); ++i) {
        if (!suitsColumn(classes.at(i), shape.at(i)))
            return false;
    }
    return true;
}

// The pages that overflow chains continue on: the file's own, and the versions the log holds.
class OverflowPages
{
public:
    OverflowPages(int fileHandle, qint64 filePages, quint32 pageSize)
        : m_file(fileHandle), m_filePages(filePages), m_pageSize(pageSize)
    {
    }

    void addFrame(qint64 frame, quint32 page)
    {
        m_framesOf[page].append(frame);
        m_frames = std::max(m_frames, frame + 1);
    }
    // Frames first to last were written together, in one transaction.
    void endTransaction(qint64 first, qint64 last)
    {
        m_transactionEnd.resize(size_t(last) + 1, last);
        std::fill(m_transactionEnd.begin() + first, m_transactionEnd.end(), last);
    }
    void setLog(int handle) { m_log = handle; }
    // The file's free pages and free-list trunks, when the file alone is the database's state
    // (no log holds newer pages): a deleted record's overflow pages were freed with it, so
    // one that is in use now (another record's overflow page, a b-tree page, a page the
    // vacuum moved there) or a trunk (whose bytes the list overwrote) was used again and no
    // longer holds its payload.
    void setFreePages(const std::vector<bool> *free, const std::vector<bool> *trunks)
    {
        m_free = free;
        m_trunks = trunks;
    }
    [[nodiscard]] bool mayHoldFreedPayload(quint32 number, SourceId source) const
    {
        if (!m_free || source > m_filePages)
            return true;
        return number < m_free->size() && (*m_free)[number] &&
               !(number < m_trunks->size() && (*m_trunks)[number]);
    }

    [[nodiscard]] SourceId frameSource(qint64 frame) const { return m_filePages + 1 + frame; }
    // How many pages there are to read, the log's versions counted.
    [[nodiscard]] qint64 versions() const { return m_filePages + m_frames; }

    // Page number as it read when the transaction of the frame origin was written (-1: the
    // file itself): the newest version the log held by its end (a record's overflow pages are
    // written with it, often after its own page), else the file's own. Copied into buffer;
    // none when no version of it can be read.
    std::optional<SourceId> read(quint32 number, qint64 origin, QByteArray &buffer) const
    {
        buffer.resize(m_pageSize);
        if (origin >= 0 && size_t(origin) < m_transactionEnd.size())
            origin = m_transactionEnd[size_t(origin)];
        if (origin >= 0 && m_log >= 0) {
            const auto frames = m_framesOf.constFind(number);
            if (frames != m_framesOf.constEnd()) {
                for (auto it = frames->crbegin(); it != frames->crend(); ++it) {
                    if (*it > origin)
                        continue;
                    const qint64 at = kLogHeaderBytes + *it * (kFrameHeaderBytes + m_pageSize) +
                                      kFrameHeaderBytes;
                    if (readAt(m_log, at, buffer.data(), m_pageSize))
                        return frameSource(*it);
                    break;
                }
            }
        }
        if (number < 1 || number > m_filePages)
            return std::nullopt;
        if (!readAt(m_file, qint64(number - 1) * m_pageSize, buffer.data(), m_pageSize))
            return std::nullopt;
        return SourceId(number);
    }

private:
    int m_file = -1;
    int m_log = -1;
    const std::vector<bool> *m_free = nullptr;
    const std::vector<bool> *m_trunks = nullptr;
    qint64 m_filePages = 0;
    quint32 m_pageSize = 0;
    QHash<quint32, QList<qint64>> m_framesOf;
    qint64 m_frames = 0;
    std::vector<qint64> m_transactionEnd; // by frame
};

// What a record read across its overflow pages is without them: the texts on its own page.
struct LocalPart
{
    QStringList texts;
    QByteArray key;
    QByteArray textsKey;
};

// The values of a record read from a page, to be decoded once it is taken: of the many
// readings tried at each offset, only those kept need their texts.
struct PendingValues
{
    const uchar *body = nullptr;
    qint64 available = 0;
    std::vector<quint64> columns;
    bool cut = false;
};

struct RecordRead
{
    // Filled in from pending by decodeValues (until then, pending says what they are).
    QStringList texts;            // the text fields, in column order
    std::vector<int> textColumns; // by text: its column's place among the values read
    QByteArray key;               // RecordIdentity
    QByteArray textsKey;          // the non-empty texts, UTF-8, joined by 0x1F
    std::shared_ptr<const PendingValues> pending;
    const uchar *end = nullptr;         // where the cell ends on its page
    const uchar *headerStart = nullptr; // where its payload starts
    qint64 payload = 0;
    int columns = 0;
    int wholeValues = 0; // the values read whole (all of them, unless it was cut)
    bool lastIsInteger = false;
    bool cut = false; // its overflow pages were overwritten: the texts stop where its page did
    // Its first serial type may have been overwritten with the cell's start, a value without
    // bytes taken for it.
    bool firstMayBeLost = false;
    bool indexEntry = false; // it fits only an index of the database
    // Read from a cell whose first four bytes were lost, which don't read as the freeblock
    // header SQLite writes there when it frees a cell.
    bool oddStart = false;
    QByteArray classes;             // each value's storage class: Null, Integer, Real, Text, Blob
    std::optional<qint64> rowId;    // when the cell's own was read with it
    std::vector<SourceId> overflow; // the pages its payload continued on
    std::shared_ptr<const LocalPart> localPart; // when it was read across overflow pages
    // Of a record cut short by the cell written after it: its body on the page, its serial
    // types, and where its bytes stop reading as its values (the cell after it starts there
    // or a little before, since the first bytes of a cell may read as text too).
    const uchar *body = nullptr;
    std::vector<quint64> types;
    const uchar *readTo = nullptr;
    // Read for the bytes it explains, too little of it left to say anything.
    bool hidden = false;
};

// The number a value of an integer serial type holds (8 and 9 hold 0 and 1 in no bytes).
qint64 serialInteger(quint64 type, const uchar *value)
{
    if (type == 8)
        return 0;
    if (type == 9)
        return 1;
    const qint64 size = serialSize(type);
    quint64 bits = value[0] & 0x80 ? ~quint64(0) : 0;
    for (qint64 i = 0; i < size; ++i)
        bits = bits << 8 | value[i];
    return qint64(bits);
}

// The texts, texts key and identity of a record whose values were read but not decoded: its
// texts were checked then, so they are decoded without checking them again; the text its
// available bytes cut ends where its bytes stop reading as text.
void decodeValues(RecordRead &record, TextEncoding encoding)
{
    if (!record.pending)
        return;
    const std::shared_ptr<const PendingValues> pending = std::move(record.pending);
    record.pending.reset();
    record.texts.clear();
    record.textColumns.clear();
    record.textsKey.clear();
    const uchar *body = pending->body;
    RecordIdentity identity;
    qint64 offset = 0;
    for (size_t column = 0; column < pending->columns.size(); ++column) {
        const quint64 type = pending->columns[column];
        const qint64 size = serialSize(type);
        if (offset + size > pending->available) {
            if (isTextType(type)) {
                const uchar *start = body + offset;
                const qsizetype keep = textPrefix(start, pending->available - offset, encoding);
                QString text = decodeTextPrefix(start, keep, encoding);
                if (!text.isEmpty()) {
                    if (!record.textsKey.isEmpty())
                        record.textsKey += char(0x1F);
                    record.textsKey += text.toUtf8();
                    record.texts.append(std::move(text));
                    record.textColumns.push_back(int(column));
                }
            }
            break;
        }
        const uchar *value = body + offset;
        if (isTextType(type)) {
            QString text = decodeTextPrefix(value, size, encoding);
            const QByteArray utf8 = encoding == TextEncoding::Utf8
                                        ? QByteArray(reinterpret_cast<const char *>(value), size)
                                        : text.toUtf8();
            identity.addText(utf8);
            if (size > 0) {
                if (!record.textsKey.isEmpty())
                    record.textsKey += char(0x1F);
                record.textsKey += utf8;
                record.texts.append(std::move(text));
                record.textColumns.push_back(int(column));
            }
        } else if (type >= 12) {
            identity.addBlob(QByteArrayView(reinterpret_cast<const char *>(value), size));
        } else if (type == 7) {
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | value[i];
            double real;
            std::memcpy(&real, &bits, sizeof real);
            identity.addReal(real);
        } else if (type == 0) {
            identity.addNull();
        } else {
            identity.addInteger(serialInteger(type, value));
        }
        offset += size;
    }
    // A record cut short is its own: never the same as a whole one, nor as another cut
    // short whose values read before the cut are alike (none, say) but whose texts differ.
    record.key = pending->cut ? QByteArray("cut") + identity.key() + char(0x1E) + record.textsKey
                              : identity.key();
}

// Whether a text of valid characters, n bytes in this encoding, has at least four (as a
// QString counts them).
bool fourCharacters(const uchar *s, qsizetype n, TextEncoding encoding)
{
    if (encoding != TextEncoding::Utf8)
        return n / 2 >= 4;
    if (n >= 16)
        return true;
    qsizetype units = 0;
    for (qsizetype i = 0; i < n; ++i)
        units += (s[i] & 0xC0) != 0x80 ? (s[i] >= 0xF0 ? 2 : 1) : 0;
    return units >= 4;
}

// The serial types of a record header in [types, typesEnd), each handed to onType in turn:
// the bytes their values take in all, or -1 when they are no record's (a type cut off or
// reserved, more columns than mostColumns or more bytes than a record is read with, or one
// onType answers false to). Most bytes that are no header fail here at once.
template<typename OnType>
qint64 bodyOfTypes(const uchar *types, const uchar *typesEnd, const OnType &onType,
                   int mostColumns = kMaxRecordColumns)
{
    qint64 bodySize = 0;
    int columns = 0;
    for (const uchar *p = types; p < typesEnd; ++columns) {
        const auto type = readVarint(p, typesEnd);
        if (!type || columns >= mostColumns)
            return -1;
        const qint64 size = serialSize(type->value);
        if (size < 0 || (bodySize += size) > kMaxRecordPayload)
            return -1;
        if constexpr (std::is_same_v<decltype(onType(type->value)), bool>) {
            if (!onType(type->value))
                return -1;
        } else {
            onType(type->value);
        }
        p += type->length;
    }
    return bodySize;
}

// The length of the record header at header, of the bytes up to end: none where it can't be
// one (shorter than its own length and one type, longer than 4096 bytes or than what is left).
std::optional<Varint> headerLength(const uchar *header, const uchar *end)
{
    const auto length = readVarint(header, end);
    if (!length || length->value < 2 || length->value > 4096 ||
        qint64(length->value) > end - header || qint64(length->value) <= length->length)
        return std::nullopt;
    return length;
}

// The serial types of a header read one after another, each header end adding one to those
// before it: what readings of every header end need of them, kept as they grow, so that one
// reading doesn't go over the columns again for what doesn't depend on where the body lies.
struct TypesRead
{
    std::vector<quint64> columns;
    QByteArray classes; // classOf of each column
    // Of each text column that takes bytes, in column order: where it starts in the body and
    // how many bytes it takes.
    std::vector<std::pair<qint64, qint64>> texts;
    qint64 bodySize = 0; // the bytes all the columns' values take
    // Where the first text of an odd number of bytes ends in the body (-1: none), which no
    // text in UTF-16 can be wherever the body lies: no later one ends before it.
    qint64 firstOddEnd = -1;

    // Room for this many columns, kept until the reading ends.
    void reserve(qsizetype count)
    {
        columns.reserve(size_t(count));
        classes.reserve(count);
        texts.reserve(size_t(count));
    }

    void add(quint64 type)
    {
        const qint64 size = serialSize(type);
        if (isTextType(type) && size > 0) {
            texts.emplace_back(bodySize, size);
            if (size % 2 != 0 && firstOddEnd < 0)
                firstOddEnd = bodySize + size;
        }
        columns.push_back(type);
        classes.append(classOf(type));
        bodySize += size;
    }
};

// What a reader asks, type by type, of a header it reads for a caller that takes only the
// database's records: whether one of them may still begin with the types so far. Most bytes
// that read as a header are passed by after a few types.
class HeaderPrefix
{
public:
    virtual ~HeaderPrefix() = default;
    virtual void restart() = 0;
    [[nodiscard]] virtual bool mayGrowWith(char valueClass) = 0;
};

// Reads records from the bytes of one page, following overflow chains through the file and
// its log.
class RecordReader
{
public:
    RecordReader(const Header &header, const OverflowPages &pages)
        : m_header(header), m_pages(pages), m_overflowReads(64 * pages.versions() + 65536),
          m_texts(header.encoding)
    {
    }

    // The page whose bytes are read next (they may differ from the last ones at the same
    // place).
    void setPage(const uchar *begin, const uchar *end)
    {
        m_texts.setPage(begin, end);
        m_pageBegin = begin;
        m_pageEnd = end;
        m_pageNumbersFound = false;
        m_typeLengthsReset = false;
        m_typesOnReset = false;
    }

    // The frame the bytes being read come from (-1: the file).
    void setOrigin(qint64 frame) { m_origin = frame; }
    // Whether a record may run past the end it is given, the bytes there overwritten.
    void setMayRunPast(bool may) { m_mayRunPast = may; }
    // Asked of the headers read for a caller that takes no record past mostColumns (and so
    // only the database's records); none: every header is read whole.
    void setHeaderPrefix(HeaderPrefix *prefix) { m_prefix = prefix; }
    // Whether a record may be cut short at all (by the cell after it, or where its overflow
    // pages were used again): only where the database's shapes tell records from bytes that
    // merely look like one.
    void setCutsAllowed(bool allowed) { m_cutsAllowed = allowed; }

    // A record whose payload starts at headerStart, its serial types in [types, typesEnd) (the
    // header's own length, and perhaps a first type, may lie before types, overwritten), its
    // cell ending no later than end. payload, when known, must be the record's length.
    // overflowed says whether the record would have continued on overflow pages. A header of
    // more than mostColumns types is none, and so is one the header prefix refuses where the
    // caller takes only the database's records (onlyTheDatabases).
    std::optional<RecordRead> read(const uchar *headerStart, const uchar *types,
                                   const uchar *typesEnd, const uchar *end, bool tableLeaf,
                                   std::optional<quint64> payload, bool *overflowed = nullptr,
                                   int mostColumns = kMaxRecordColumns,
                                   bool onlyTheDatabases = false) const
    {
        m_columnStore.clear();
        HeaderPrefix *prefix = onlyTheDatabases ? m_prefix : nullptr;
        if (prefix)
            prefix->restart();
        const qint64 bodySize = bodyOfTypes(
            types, typesEnd,
            [this, prefix](quint64 type) {
                m_columnStore.push_back(type);
                return !prefix || prefix->mayGrowWith(classOf(type));
            },
            mostColumns);
        if (bodySize < 0)
            return std::nullopt;
        m_columns = m_columnStore;
        return readTyped(headerStart, typesEnd, end, tableLeaf, payload, bodySize, overflowed);
    }

    // The same, with the serial types read already (their values to take at most
    // kMaxRecordPayload bytes for a record to be read). A caller that tries one header end
    // after another reads each type once, and what each reading needs of them is kept as
    // they grow.
    std::optional<RecordRead> read(const uchar *headerStart, const TypesRead &types,
                                   const uchar *typesEnd, const uchar *end, bool tableLeaf,
                                   bool *overflowed = nullptr) const
    {
        if (types.bodySize > kMaxRecordPayload || types.columns.size() > size_t(kMaxRecordColumns))
            return std::nullopt;
        m_columns = types.columns;
        m_typesRead = &types;
        auto record = readTyped(headerStart, typesEnd, end, tableLeaf, std::nullopt, types.bodySize,
                                overflowed);
        m_typesRead = nullptr;
        return record;
    }

private:
    std::optional<RecordRead> readTyped(const uchar *headerStart, const uchar *typesEnd,
                                        const uchar *end, bool tableLeaf,
                                        std::optional<quint64> payload, qint64 bodySize,
                                        bool *overflowed) const
    {
        if (m_columns.empty())
            return std::nullopt;
        const qint64 total = (typesEnd - headerStart) + bodySize;
        if (payload && *payload != quint64(total))
            return std::nullopt;
        const qint64 local = localPayload(total, m_header.usableSize, tableLeaf);
        if (overflowed)
            *overflowed = local < total;
        const uchar *localEnd = headerStart + local;
        if (typesEnd > localEnd)
            return std::nullopt;
        if (localEnd + (local < total ? 4 : 0) > end) {
            // The last cell of a stretch may run under the cell written after it: what lies
            // before that is all there is of it.
            if (!m_mayRunPast || !m_cutsAllowed || typesEnd >= end)
                return std::nullopt;
            return cutShort(headerStart, typesEnd, end, total);
        }

        // The fields on the page are judged before any overflow page is read: bytes that
        // only look like a header fail here.
        const auto textsValid = [&](qint64 offset, qint64 size) {
            return offset + size > localEnd - typesEnd || m_texts.valid(typesEnd + offset, size);
        };
        bool valid = true;
        if (m_typesRead && m_header.encoding != TextEncoding::Utf8 &&
            m_typesRead->firstOddEnd >= 0 && m_typesRead->firstOddEnd <= localEnd - typesEnd) {
            valid = false;
        } else if (m_typesRead) {
            for (const auto &[offset, size] : m_typesRead->texts) {
                if (!(valid = textsValid(offset, size)))
                    break;
            }
        } else {
            qint64 offset = 0;
            for (const quint64 type : m_columns) {
                const qint64 size = serialSize(type);
                if (isTextType(type) && size > 0 && !(valid = textsValid(offset, size)))
                    break;
                offset += size;
            }
        }
        if (!valid) {
            // A cell written over its end within the stretch: what lies before it is all
            // there is of it.
            if (!m_mayRunPast || !m_cutsAllowed)
                return std::nullopt;
            return cutShort(headerStart, typesEnd, end, total);
        }

        RecordRead record;
        record.payload = total;
        record.headerStart = headerStart;
        record.end = localEnd + (local < total ? 4 : 0);

        if (local == total)
            return fields(std::move(record), typesEnd, bodySize, bodySize);
        const std::optional<quint32> first = overflowStart(localEnd, total, local);
        if (!first)
            return std::nullopt;
        QByteArray whole(reinterpret_cast<const char *>(typesEnd), localEnd - typesEnd);
        if (gatherOverflow(*first, total - local, whole, record.overflow)) {
            if (auto read =
                    fields(record, reinterpret_cast<const uchar *>(whole.constData()), bodySize)) {
                // Its values are read from this buffer of its pages: decoded while it lasts.
                decodeValues(*read, m_header.encoding);
                RecordRead onPage;
                onPage.cut = true;
                auto part = fields(std::move(onPage), typesEnd, localEnd - typesEnd);
                if (part)
                    decodeValues(*part, m_header.encoding);
                read->localPart = std::make_shared<const LocalPart>(
                    part ? LocalPart{part->texts, part->key, part->textsKey} : LocalPart());
                return read;
            }
        }
        // Overflow pages since reused (a free-list trunk's entries, another record): what
        // lies on the record's own page is all there is of it.
        if (!m_cutsAllowed)
            return std::nullopt;
        record.cut = true;
        record.overflow.clear();
        return fields(std::move(record), typesEnd, localEnd - typesEnd);
    }

    // The first overflow page of a payload of total bytes whose local ones end at localEnd;
    // none when it would go on to more pages than there are, or from a page there isn't: such
    // a payload was never written.
    [[nodiscard]] std::optional<quint32> overflowStart(const uchar *localEnd, qint64 total,
                                                       qint64 local) const
    {
        const quint32 first = be32(localEnd);
        if (first < 2 || first > m_pages.versions() ||
            (total - local) / (qint64(m_header.usableSize) - 4) >= m_pages.versions())
            return std::nullopt;
        return first;
    }

public:
    // Whether reading a table's record whose payload starts at headerStart, its serial types
    // ending at typesEnd and its values taking bodySize bytes, its cell ending no later than
    // end, may follow an overflow chain: what it spends of the pages all chains may read
    // counts even where the record is not taken. False only where it can't, whatever its
    // texts.
    [[nodiscard]] bool mayReadOverflow(const uchar *headerStart, qint64 bodySize,
                                       const uchar *typesEnd, const uchar *end) const
    {
        const qint64 total = (typesEnd - headerStart) + bodySize;
        const qint64 local = localPayload(total, m_header.usableSize, true);
        const uchar *localEnd = headerStart + local;
        return local < total && typesEnd <= localEnd && localEnd + 4 <= end &&
               overflowStart(localEnd, total, local).has_value();
    }

    // Whether no table's record whose payload starts at headerStart, its cell ending no later
    // than end, can follow an overflow chain, whatever its header: the page part of a payload
    // that overflows ends, within what the page may keep of it, where four bytes name a page
    // the chain may start on. False where the bytes lie off the page being read.
    [[nodiscard]] bool noOverflowFrom(const uchar *headerStart, const uchar *end) const
    {
        if (headerStart < m_pageBegin || end > m_pageEnd || headerStart > end)
            return false;
        const qint64 usable = m_header.usableSize;
        const qint64 size = m_pageEnd - m_pageBegin;
        if (!m_pageNumbersFound) {
            m_pageNumbersFound = true;
            m_nextPageNumber.resize(size_t(size) + 1);
            m_nextPageNumber[size_t(size)] = qint32(size);
            for (qint64 at = size - 1; at >= 0; --at) {
                const quint32 number = at + 4 <= size ? be32(m_pageBegin + at) : 0;
                m_nextPageNumber[size_t(at)] = number >= 2 && number <= m_pages.versions()
                                                   ? qint32(at)
                                                   : m_nextPageNumber[size_t(at + 1)];
            }
        }
        const qint64 from = (headerStart - m_pageBegin) + minLocalPayload(usable);
        const qint64 to = std::min<qint64>(
            (end - m_pageBegin) - 4, (headerStart - m_pageBegin) + maxLocalPayload(usable, true));
        return from > to || m_nextPageNumber[size_t(from)] > to;
    }

    // The bytes the serial type at p takes, of the page being read: 0 where it runs past the
    // page or is a type no value has (as readVarint and serialSize read it), or where p lies
    // off the page. Each place is read once.
    [[nodiscard]] int typeLength(const uchar *p) const
    {
        if (p < m_pageBegin || p >= m_pageEnd)
            return 0;
        if (!m_typeLengthsReset) {
            m_typeLengthsReset = true;
            m_typeLengths.assign(size_t(m_pageEnd - m_pageBegin), kUnknownLength);
        }
        quint8 &length = m_typeLengths[size_t(p - m_pageBegin)];
        if (length == kUnknownLength) {
            const auto type = readVarint(p, m_pageEnd);
            length = type && serialSize(type->value) >= 0 ? quint8(type->length) : 0;
        }
        return length;
    }

    // Where the kTypesAJump serial types from p, one after another, end on the page being
    // read: none where a type that is none, or the page's end, comes first. Each place is
    // followed once.
    [[nodiscard]] const uchar *typesOn(const uchar *p) const
    {
        constexpr qint32 kUnknown = -2;
        if (p < m_pageBegin || p >= m_pageEnd)
            return nullptr;
        if (!m_typesOnReset) {
            m_typesOnReset = true;
            m_typesOn.assign(size_t(m_pageEnd - m_pageBegin), kUnknown);
        }
        qint32 &known = m_typesOn[size_t(p - m_pageBegin)];
        if (known == kUnknown) {
            const uchar *at = p;
            for (int i = 0; i < kTypesAJump && at; ++i) {
                const int length = typeLength(at);
                at = length > 0 ? at + length : nullptr;
            }
            known = at ? qint32(at - m_pageBegin) : -1;
        }
        return known >= 0 ? m_pageBegin + known : nullptr;
    }

    // Whether recordAt(header, end, true, std::nullopt) may follow an overflow chain (see
    // mayReadOverflow).
    [[nodiscard]] bool recordMayReadOverflow(const uchar *header, const uchar *end) const
    {
        const auto length = headerLength(header, end);
        if (!length)
            return false;
        const uchar *typesEnd = header + length->value;
        const qint64 bodySize = bodyOfTypes(header + length->length, typesEnd, [](quint64) {});
        return bodySize >= 0 && mayReadOverflow(header, bodySize, typesEnd, end);
    }

    // A record whose header (its length, then the serial types) starts at header. A caller
    // that takes no record of more than mostColumns columns says so: where reading such a
    // header would spend nothing that counts (no overflow chain, see noOverflowFrom), it is
    // read no further than that, and wherever it is, no further than the first type the header
    // prefix says no record of the database begins with.
    std::optional<RecordRead> recordAt(const uchar *header, const uchar *end, bool tableLeaf,
                                       std::optional<quint64> payload,
                                       int mostColumns = kMaxRecordColumns) const
    {
        const auto length = headerLength(header, end);
        if (!length)
            return std::nullopt;
        // The header is part of the payload.
        if (payload && length->value > *payload)
            return std::nullopt;
        const bool spendsNothing =
            mostColumns < kMaxRecordColumns && tableLeaf && noOverflowFrom(header, end);
        return read(header, header + length->length, header + length->value, end, tableLeaf,
                    payload, nullptr, spendsNothing ? mostColumns : kMaxRecordColumns,
                    mostColumns < kMaxRecordColumns);
    }

    // An intact cell at p: its payload's length, a row id when the b-tree has them, and a
    // record exactly that long (of at most mostColumns columns, as recordAt takes them).
    std::optional<RecordRead> cellAt(const uchar *p, const uchar *end, bool withRowId,
                                     int mostColumns = kMaxRecordColumns) const
    {
        const auto payload = readVarint(p, end);
        if (!payload || payload->value < 2 || payload->value > quint64(kMaxRecordPayload))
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
        auto record = recordAt(header, end, withRowId, payload->value, mostColumns);
        if (!record)
            return std::nullopt;
        record->rowId = rowIdValue;
        return record;
    }

private:
    // The rest of a payload from its overflow chain; false when a page of it can't be read
    // or the chain is longer than the payload needs.
    bool gatherOverflow(quint32 first, qint64 rest, QByteArray &into,
                        std::vector<SourceId> &used) const
    {
        const qint64 perPage = qint64(m_header.usableSize) - 4;
        quint32 page = first;
        QSet<quint32> visited;
        while (rest > 0) {
            // A chain that turns back on itself, or more pages read for chains than a file's
            // records could need (bytes that only look like records, or a crafted file), end
            // the reading: the record is then what lies on its own page.
            if (page < 2 || m_overflowReads <= 0 || visited.contains(page))
                return false;
            visited.insert(page);
            --m_overflowReads;
            const auto source = m_pages.read(page, m_origin, m_page);
            if (!source || !m_pages.mayHoldFreedPayload(page, *source))
                return false;
            const auto *bytes = reinterpret_cast<const uchar *>(m_page.constData());
            const qint64 take = std::min(rest, perPage);
            into.append(reinterpret_cast<const char *>(bytes + 4), take);
            used.push_back(*source);
            rest -= take;
            page = be32(bytes);
        }
        // The last page of a chain names no next one: a page that does is another chain's
        // (the page was used again), and the payload read from it is not this record's.
        return page == 0;
    }

    // The record's values from its body (available bytes of it; fewer than the record's when
    // its overflow is lost, and then the texts stop there): whether its texts read as text and
    // what it holds, its values left to decodeValues. The text fields that end within the
    // first checked bytes were read as text already.
    std::optional<RecordRead> fields(RecordRead record, const uchar *body, qint64 available,
                                     qint64 checked = 0) const
    {
        bool readable = false;
        if (m_typesRead) {
            record.classes = m_typesRead->classes;
        } else {
            record.classes.resize(qsizetype(m_columns.size()));
            std::transform(m_columns.begin(), m_columns.end(), record.classes.begin(), classOf);
        }
        qint64 offset = 0;
        m_readBytes = 0;
        const bool whole =
            m_typesRead && available >= m_typesRead->bodySize && checked >= available;
        if (whole) {
            // All of the body at hand, its texts read as text already: only whether one of
            // them is long enough to tell, which doesn't depend on the others.
            for (const auto &[at, size] : m_typesRead->texts) {
                if (fourCharacters(body + at, size, m_header.encoding)) {
                    readable = true;
                    break;
                }
            }
            offset = m_typesRead->bodySize;
            m_readBytes = offset;
            record.wholeValues += int(m_columns.size());
        }
        for (const quint64 type : m_columns.subspan(whole ? m_columns.size() : 0)) {
            const qint64 size = serialSize(type);
            m_readBytes = offset;
            if (offset + size > available) {
                // What is left of a field whose overflow is lost.
                if (isTextType(type)) {
                    const uchar *start = body + offset;
                    const qsizetype keep = m_texts.prefix(start, available - offset);
                    m_readBytes = offset + keep;
                    readable = readable || fourCharacters(start, keep, m_header.encoding);
                }
                break;
            }
            const uchar *value = body + offset;
            if (isTextType(type)) {
                if (offset + size > checked && !m_texts.valid(value, size))
                    return std::nullopt;
                readable = readable || fourCharacters(value, size, m_header.encoding);
            }
            offset += size;
            m_readBytes = offset;
            ++record.wholeValues;
        }
        if (!readable)
            return std::nullopt;
        const quint64 last = m_columns.back();
        record.columns = int(m_columns.size());
        record.lastIsInteger = last >= 1 && last <= 9 && last != 7;
        auto pending = std::make_shared<PendingValues>();
        pending->body = body;
        pending->available = available;
        pending->columns.assign(m_columns.begin(), m_columns.end());
        pending->cut = record.cut;
        record.pending = std::move(pending);
        return record;
    }

    // The record of the serial types read, whose body runs from body past end, the bytes there
    // overwritten: its values before end, the text that end cuts kept up to there.
    std::optional<RecordRead> cutShort(const uchar *headerStart, const uchar *body,
                                       const uchar *end, qint64 payload) const
    {
        RecordRead record;
        record.cut = true;
        record.end = end;
        record.payload = payload;
        record.headerStart = headerStart;
        // Its values are read up to the first text that doesn't read as one: the cell written
        // over it may begin before the end of the stretch.
        qint64 readable = end - body;
        // Only the texts stop it; the values between them are read whatever their bytes.
        const auto textStops = [&](qint64 offset, qint64 size) {
            const qint64 within = std::min(size, readable - offset);
            const qsizetype valid = m_texts.prefix(body + offset, within);
            if (valid < within)
                readable = offset + valid;
            return valid < within;
        };
        if (m_typesRead) {
            for (const auto &[offset, size] : m_typesRead->texts) {
                if (offset >= readable || textStops(offset, size))
                    break;
            }
        } else {
            qint64 offset = 0;
            for (const quint64 type : m_columns) {
                const qint64 size = serialSize(type);
                if (offset >= readable)
                    break;
                if (isTextType(type) && size > 0 && textStops(offset, size))
                    break;
                offset += size;
            }
        }
        auto read = fields(std::move(record), body, readable, readable);
        if (read) {
            read->body = body;
            read->types.assign(m_columns.begin(), m_columns.end());
            read->readTo = body + m_readBytes;
        }
        return read;
    }

public:
    // A record cut short read again as ending at end (no later than where it was read to):
    // none when nothing readable is left of it.
    std::optional<RecordRead> shortened(const RecordRead &record, const uchar *end) const
    {
        if (!record.body || end <= record.body)
            return std::nullopt;
        m_columns = record.types;
        RecordRead shorter;
        shorter.cut = true;
        shorter.end = end;
        shorter.payload = record.payload;
        shorter.headerStart = record.headerStart;
        shorter.firstMayBeLost = record.firstMayBeLost;
        shorter.rowId = record.rowId;
        shorter.oddStart = record.oddStart;
        auto read = fields(std::move(shorter), record.body, end - record.body);
        if (read) {
            read->body = record.body;
            read->types = record.types;
            read->readTo = record.body + m_readBytes;
        }
        return read;
    }

private:
    Header m_header;
    const OverflowPages &m_pages;
    qint64 m_origin = -1;
    bool m_mayRunPast = false;
    bool m_cutsAllowed = true;
    HeaderPrefix *m_prefix = nullptr;
    mutable qint64 m_overflowReads = 0; // pages, for all chains of a file
    // The serial types of the record being read: a caller's, read once for all the header
    // ends it tries, or m_columnStore's.
    mutable std::span<const quint64> m_columns;
    mutable std::vector<quint64> m_columnStore;
    // What a caller kept of m_columns as it read them, while a reading of its lasts.
    mutable const TypesRead *m_typesRead = nullptr;
    mutable qint64 m_readBytes = 0; // of the body, by the last fields()
    // How far text reads from each offset of the page being read.
    mutable TextReach m_texts;
    mutable QByteArray m_page;
    // Of the page being read: by offset, the first offset from there whose four bytes name a
    // page an overflow chain may start on (the page's size: none), made when first asked.
    const uchar *m_pageBegin = nullptr;
    const uchar *m_pageEnd = nullptr;
    mutable std::vector<qint32> m_nextPageNumber;
    mutable bool m_pageNumbersFound = false;
    // By offset of the page being read: typeLength, once read there.
    static constexpr quint8 kUnknownLength = 0xFF;
    mutable std::vector<quint8> m_typeLengths;
    mutable bool m_typeLengthsReset = false;
    // By offset of the page being read: typesOn (its offset, -1: none), once followed.
    mutable std::vector<qint32> m_typesOn;
    mutable bool m_typesOnReset = false;
};

// The texts a record holds in one of its table's keys (LiveRecords::Shape::keys).
struct KeyValue
{
    int table = -1;
    int key = 0;
    QByteArray texts; // joined by 0x1F
    bool own = false; // an identifier of the row's own (LiveRecords::Shape::ownKeys)
    [[nodiscard]] QByteArray name() const
    {
        return QByteArray::number(table) + ':' + QByteArray::number(key) + ':' + texts;
    }
    // The same key by the first bytes that tell a record cut short in it.
    [[nodiscard]] KeyValue start() const { return {table, key, texts.first(kEnoughOfCut), own}; }
};

struct CarvedPiece
{
    QStringList texts;
    std::vector<int> textColumns; // by text: its column's place among the values read
    QByteArray key;
    QByteArray textsKey;
    QByteArray classes; // each value's storage class, as read
    std::optional<qint64> rowId;
    std::vector<SourceId> sources;
    std::vector<SourceId> overflow;
    std::shared_ptr<const LocalPart> localPart;
    int columns = 0;
    int table = -1; // the table whose b-tree page it was read on, when known
    bool lastIsInteger = false;
    bool cut = false; // its values after some point were lost
    bool indexEntry = false;
    bool firstMayBeLost = false; // its first value may be one it lost with the cell's start
};

// The texts found in deleted space: one entry per record read whole, and the printable runs
// of the bytes no record was read from, each with the places it was found.
class RecordCollector
{
public:
    RecordCollector(const RecordCollector &) = delete;
    RecordCollector &operator=(const RecordCollector &) = delete;
    RecordCollector(const Header &header, const OverflowPages &pages,
                    QList<LiveRecords::Shape> shapes, qint64 bytes)
        : m_reader(header, pages), m_pageSize(header.pageSize), m_usableSize(header.usableSize),
          m_encoding(header.encoding), m_shapes(std::move(shapes)),
          m_budget(std::min<qint64>(kMostCandidates, 64 * bytes + 65536))
    {
        m_reader.setCutsAllowed(!m_shapes.isEmpty());
        m_reader.setHeaderPrefix(&m_prefix);
        // A printable run of bytes no record was read from may join the fields of two
        // records, or a record's field and its neighbour's header: where the database's tables
        // say what its records are, only records are read. Of a database SQLite can't read,
        // the runs are all there is (a database in UTF-16 keeps none a byte scan could read).
        m_anyRecord = m_shapes.isEmpty();
        m_withLoose = header.encoding == TextEncoding::Utf8 && m_anyRecord;
        for (const LiveRecords::Shape &shape : std::as_const(m_shapes))
            m_widestShape = std::max(m_widestShape, shape.columns.size());
    }

    [[nodiscard]] bool full() const
    {
        return m_pieces.size() >= kMaxCarvedPieces || m_loose.full();
    }

    // Where the bytes handed in next lie: their source, the log's frame they come from (-1: the
    // file), whose time the overflow pages they name are read at, and the page they are on,
    // whose type says what its records are (a table's rows, an index's entries, or, on a page
    // of no b-tree kind, either). Without loose, the bytes no record is read from are left
    // out.
    void setPlace(SourceId source, qint64 frame, const uchar *page, bool firstPage,
                  bool loose = true)
    {
        m_source = source;
        m_pageEnd = page + m_pageSize;
        ++m_placeCount;
        m_table = -1;
        m_looseHere = loose;
        m_gapOfLivePage = false;
        m_freedPage = false;
        m_reader.setOrigin(frame);
        m_reader.setPage(page, m_pageEnd);
        switch (page[firstPage ? 100 : 0]) {
        case 5:
        case 13:
            m_kind = PageKind::Table;
            break;
        case 2:
        case 10:
            m_kind = PageKind::Index;
            break;
        default:
            m_kind = PageKind::Unknown;
            break;
        }
    }

    // Records of these classes lie on a page of the table owner (-1: not known): the tables
    // whose first columns they fit may hold records written before columns were added.
    void noteOlderWidth(const QByteArray &classes, int owner)
    {
        for (qsizetype i = 0; i < m_shapes.size(); ++i) {
            const QByteArray &shape = m_shapes.at(i).columns;
            if ((owner < 0 || (m_shapes.at(i).table == owner && !m_shapes.at(i).index)) &&
                classes.size() < shape.size() && suitsShape(classes, shape) &&
                !m_olderWidths[i].contains(int(classes.size()))) {
                m_olderWidths[i].insert(int(classes.size()));
                clearFitTables(); // made with the widths known before
            }
        }
    }

    // Whether the bytes handed in next are the gaps and freeblocks of a b-tree page in use.
    void setGapOfLivePage(bool gap) { m_gapOfLivePage = gap; }
    void setFreedPage(bool freed) { m_freedPage = freed; }

    // The table whose b-tree the page handed in belongs to (its place in the database's
    // tableRoots), when known.
    void setTable(int table) { m_table = table; }
    void setSchemaTable(int table) { m_schemaTable = table; }

    // Whether a record's payload continued on this page: then it holds no records of its own.
    [[nodiscard]] bool claimed(SourceId source) const { return m_claimed.contains(source); }

    // The cells a b-tree page's pointers name: live when the page was written, perhaps deleted
    // since (a page of the log, or of a file whose log has moved on).
    void addPointedCells(const uchar *page, quint32 pageSize, bool firstPage)
    {
        // An index's entries are no deletion's record.
        if (page[firstPage ? 100 : 0] != 13)
            return;
        for (const quint32 offset : pageCells(page, pageSize, firstPage)) {
            if (full())
                return;
            if (auto record = m_reader.cellAt(page + offset, page + pageSize, true))
                addRecord(std::move(*record));
        }
    }

    // The shapes of the records a b-tree page holds: which of the database's tables hold
    // records of fewer columns than they have now (written before columns were added).
    void noteShapes(const uchar *page, quint32 pageSize, bool firstPage)
    {
        const std::vector<quint32> cells = pageCells(page, pageSize, firstPage);
        const uchar type = page[firstPage ? 100 : 0];
        const uchar *end = page + pageSize;
        QByteArray classes;
        for (const quint32 offset : cells) {
            const uchar *p = page + offset + (type == 2 ? 4 : 0);
            if (type == 5)
                break;
            const auto payload = readVarint(p, end);
            if (!payload)
                continue;
            p += payload->length;
            if (type == 13) {
                const auto rowId = readVarint(p, end);
                if (!rowId)
                    continue;
                p += rowId->length;
            }
            // Compared unsigned: a length of 2^63 or more read as signed would pass as negative.
            const auto length = readVarint(p, end);
            if (!length || length->value > quint64(end - p))
                continue;
            classes.clear();
            for (const uchar *at = p + length->length; at < p + length->value;) {
                const auto serial = readVarint(at, p + length->value);
                if (!serial)
                    break;
                classes.append(classOf(serial->value));
                at += serial->length;
            }
            // However many pages hold records of one shape, a crafted file's many shapes
            // can't make this long: only so many are looked at.
            if (!m_seenShapes.contains(classes)) {
                if (m_seenShapes.size() >= 4096)
                    continue;
                m_seenShapes.insert(classes);
                noteOlderWidth(classes, -1);
            }
            m_liveShapes.insert({m_source, classes});
        }
    }

    // Once it is known which table each page of the file belongs to: a record on a table's
    // page says how many columns that table's records may have, and no other's (a small
    // table's rows fit the first columns of a larger one).
    void setPageOwners(const std::vector<int> &owners)
    {
        m_olderWidths.clear();
        clearFitTables();
        QSet<QPair<int, QByteArray>> noted;
        for (const auto &[source, classes] : std::as_const(m_liveShapes)) {
            const bool inFile = source >= 1 && size_t(source) < owners.size();
            const int owner = inFile ? owners[size_t(source)] : -1;
            if (!noted.contains({owner, classes})) {
                noted.insert({owner, classes});
                noteOlderWidth(classes, owner);
            }
        }
    }

    // The intact cells at any offset of [begin, end), and nothing else: read before the rest
    // of a freed page, so that the overflow pages of records on freed pages are known first.
    void scanIntactCells(const uchar *begin, const uchar *end)
    {
        for (const uchar *p = begin; p < end && !full();) {
            auto record = intactCell(p, end);
            if (!record) {
                ++p;
                continue;
            }
            p = record->end;
            addRecord(std::move(*record));
        }
    }

    // Cells read whole at any offset of [begin, end): a freed page, a b-tree page's gap. The
    // bytes between them are loose.
    void scanCells(const uchar *begin, const uchar *end)
    {
        const uchar *looseFrom = begin;
        for (const uchar *p = begin; p < end && !full();) {
            auto record = intactCell(p, end);
            if (!record) {
                ++p;
                continue;
            }
            if (p > looseFrom)
                addBetween(looseFrom, p);
            p = looseFrom = record->end;
            addRecord(std::move(*record));
        }
        if (looseFrom < end && !full())
            addBetween(looseFrom, end);
    }

    // A freeblock: deleted cells one after another, each of whose first four bytes (its
    // payload length, row id and perhaps the record's header length) may have been overwritten
    // when it was freed. What reads as such cells from its start is taken as records; the
    // bytes after them, if any, are loose.
    void scanFreeblock(const uchar *begin, const uchar *end)
    {
        if (end - begin >= 8) {
            std::vector<RecordRead> records;
            const uchar *read = readCells({begin}, end, records).second;
            if (read > begin) {
                for (RecordRead &record : records)
                    addRecord(std::move(record));
                // What the reading leaves may still hold a cell whose start is intact: a
                // cell freed beside free space before it is taken into that block, whose
                // header the block's start keeps.
                if (end - read > 3)
                    scanCells(read, end);
                return;
            }
        }
        if (end - begin > 4)
            scanCells(begin + 4, end);
    }

    SQLite::DeletedFragments finish(const LiveRecords &database)
    {
        SQLite::DeletedFragments out;
        out.read = true;
        out.cut = full();
        QStringList loose = m_loose.finish();
        QList<bool> looseGone(loose.size(), false);
        for (qsizetype i = 0; i < loose.size(); ++i)
            looseGone[i] = m_claimed.contains(m_looseSources.value(i));

        std::vector<bool> gone(size_t(m_pieces.size()), false);
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            const auto &sources = m_pieces.at(i).sources;
            gone[size_t(i)] = std::all_of(sources.cbegin(), sources.cend(),
                                          [this](SourceId s) { return m_claimed.contains(s); });
        }
        keepOwnPagesOfSharedChains(gone);
        dropIndexEntries(gone);
        dropDamagedCopies(gone);
        dropLiveCopies(database, gone);
        dropOverwrittenEnds(database, gone);
        std::vector<bool> mayBeEarlier(size_t(m_pieces.size()), false);
        std::vector<Earlier> earlier(size_t(m_pieces.size()), Earlier::None);
        out.earlierVersions = dropEarlierVersions(database, gone, mayBeEarlier, earlier);
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            if (earlier[size_t(i)] == Earlier::None)
                continue;
            out.earlierPieces.append(m_pieces.at(i).texts);
            out.earlierWhy.append(whyEarlier(earlier[size_t(i)]));
        }

        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            const CarvedPiece &piece = m_pieces.at(i);
            // A few characters left of a record say nothing, and the last of them may be the
            // first bytes of what was written over it.
            if (gone[size_t(i)] || (piece.cut && piece.textsKey.size() < kMinCutText))
                continue;
            out.pieces.append(piece.texts);
            out.rowIds.append(piece.rowId ? QList<qint64>{*piece.rowId} : QList<qint64>());
            out.partial.append(piece.cut);
            out.mayBeEarlier.append(mayBeEarlier[size_t(i)]);
        }

        // Loose texts are read only where SQLite can't read the database (see the
        // constructor), so the records read are all the fields they may copy.
        QStringList fields;
        for (const CarvedPiece &piece : std::as_const(m_pieces))
            fields += piece.texts;

        const auto copies = fieldsByStart(fields);
        // What is left may begin inside a field: a record whose start was overwritten (by a
        // free-list page's own entries, say) leaves the rest of its text behind.
        const QList<qsizetype> inside = startsInsideFields(loose, fields);
        for (qsizetype i = 0; i < loose.size(); ++i) {
            const QString &text = loose.at(i);
            // Fewer characters than that are a field's broken end or a header's bytes more
            // often than anything that was written.
            if (text.size() < kMinLoose || looseGone.at(i) || isCopyOfRecords(text, copies, 0) ||
                (inside.at(i) > 0 && isCopyOfRecords(text, copies, inside.at(i))))
                continue;
            if (out.pieces.size() >= kMaxCarvedPieces) {
                out.cut = true;
                break;
            }
            out.pieces.append(QStringList{text});
            out.rowIds.append(QList<qint64>());
            out.mayBeEarlier.append(false);
            // A run of bytes says nothing of where its record's field began or ended.
            out.partial.append(true);
        }
        return out;
    }

private:
    std::optional<RecordRead> intactCell(const uchar *p, const uchar *end) const
    {
        // An index's page (a table's without row ids) has cells without row ids.
        const bool index = m_kind == PageKind::Index;
        auto record = m_reader.cellAt(p, end, !index, mostAdmittedColumns());
        if (!index && (!record || !admit(*record)))
            record = m_reader.cellAt(p, end, false, mostAdmittedColumns());
        if (record && !admit(*record))
            return std::nullopt;
        return record;
    }

    void addRecord(RecordRead &&record)
    {
        if (full())
            return;
        // A record both cut short and taken to have lost its first value rests on two guesses
        // about bytes that are gone: read from a cell whose header was overwritten, it as often
        // splits one field in pieces or joins two records' bytes. Left out rather than guessed.
        // So does one taken to have lost its first value whose lost start doesn't read as the
        // freeblock header SQLite writes there: bytes that only look like a cell (old cell
        // pointers left past the pointer array, a text read a byte off).
        // One cut only inside its last field, read from a freed cell whose start reads as the
        // freeblock SQLite left of it, gives the fields it holds, marked cut.
        const bool cutInLast = record.cut && record.readTo && !record.oddStart &&
                               record.wholeValues == record.columns - 1;
        if ((record.cut && record.firstMayBeLost && !cutInLast) ||
            (record.firstMayBeLost && record.oddStart) || record.hidden)
            return;
        decodeValues(record, m_encoding);
        for (const SourceId source : record.overflow)
            m_claimed.insert(source);

        // The same record seen again (a page and its copy in the log, a cell and the older
        // copy a page kept of it) is one record; two with the same values and different row
        // ids are two. So is one row read twice with the same texts: an older version of it,
        // or a copy whose numbers other bytes overwrote.
        const std::optional<QPair<qint64, QByteArray>> row =
            record.rowId && !record.textsKey.isEmpty()
                ? std::optional(qMakePair(*record.rowId, record.textsKey))
                : std::nullopt;
        if (row) {
            if (const auto seen = m_byRowTexts.constFind(*row); seen != m_byRowTexts.constEnd()) {
                m_pieces[*seen].sources.push_back(m_source);
                return;
            }
        }
        QList<qsizetype> &same = m_byKey[record.key];
        for (const qsizetype index : std::as_const(same)) {
            CarvedPiece &piece = m_pieces[index];
            if (!record.rowId || !piece.rowId || *piece.rowId == *record.rowId) {
                if (!piece.rowId && row) {
                    piece.rowId = record.rowId;
                    m_byRowTexts.insert(*row, index);
                }
                piece.sources.push_back(m_source);
                return;
            }
        }
        if (row)
            m_byRowTexts.insert(*row, m_pieces.size());
        same.append(m_pieces.size());
        CarvedPiece piece;
        piece.texts = std::move(record.texts);
        piece.textColumns = std::move(record.textColumns);
        piece.key = std::move(record.key);
        piece.textsKey = std::move(record.textsKey);
        piece.classes = std::move(record.classes);
        piece.rowId = record.rowId;
        piece.table = m_table;
        piece.firstMayBeLost = record.firstMayBeLost;
        piece.sources.push_back(m_source);
        piece.columns = record.columns;
        piece.lastIsInteger = record.lastIsInteger;
        piece.cut = record.cut;
        piece.indexEntry = record.indexEntry;
        piece.overflow = std::move(record.overflow);
        piece.localPart = std::move(record.localPart);
        m_pieces.append(std::move(piece));
    }

    void addLoose(const uchar *data, qsizetype size)
    {
        // A database in UTF-16 keeps no text a byte scan could read.
        if (!m_withLoose || !m_looseHere || m_kind == PageKind::Index)
            return;
        // Runs never join across two spans that were apart in the file.
        m_loose.feed(reinterpret_cast<const char *>(data), size);
        m_loose.feed("\0", 1);
        while (m_looseSources.size() < m_loose.count())
            m_looseSources.append(m_source);
    }

    // Bytes between two cells read whole: often cells that were freeblocks before the page
    // took them back into its gap, read as a freeblock's are; otherwise loose.
    void addBetween(const uchar *begin, const uchar *end)
    {
        while (end - begin >= 8 && !full()) {
            // A page's gap holds what its header once pointed to, then bytes never written,
            // and cells freed at other times: a reading is tried from where writing resumes
            // after a run of zeros (or up to three bytes before, since a freeblock that was
            // the last of its chain starts with zeros), then from the start.
            std::vector<const uchar *> starts;
            const uchar *zeros = std::search_n(begin, end, 4, uchar(0));
            if (zeros != end) {
                const uchar *written = std::find_if(zeros, end, [](uchar b) { return b != 0; });
                const qsizetype most = std::min<qsizetype>(3, written - zeros);
                // A freeblock the gap took in keeps its header, whose size names its end: the
                // start it names is tried first, since a reading from a byte or two off may
                // also read on, every field shifted.
                for (qsizetype back = most; back >= 0; --back) {
                    const uchar *start = written - back;
                    if (end - start >= 8 && be16(start + 2) >= 8 && be16(start + 2) <= end - start)
                        starts.push_back(start);
                }
                for (qsizetype back = most; back >= 0; --back) {
                    const uchar *start = written - back;
                    if (end - start >= 8 &&
                        std::find(starts.cbegin(), starts.cend(), start) == starts.cend())
                        starts.push_back(start);
                }
            }
            if (std::find(starts.cbegin(), starts.cend(), begin) == starts.cend())
                starts.push_back(begin);
            // The stretch may begin with a byte or three of what lay there before (a cell
            // pointer the page no longer has): a freed cell's header may follow them.
            for (int skip = 1; skip <= 3 && end - (begin + skip) >= 8; ++skip) {
                const uchar *start = begin + skip;
                const quint32 size = be16(start + 2);
                if (size >= 8 && size <= m_pageSize &&
                    std::find(starts.cbegin(), starts.cend(), start) == starts.cend())
                    starts.push_back(start);
            }
            // A cell freed at the start of the cell content area is taken into the gap, yet
            // SQLite writes a freeblock's header over its first four bytes all the same: the
            // next freeblock's offset and the size of what was freed, which ends within the
            // stretch. Older bytes before it (a cell the page wrote there earlier, since
            // overwritten in part) read as nothing whole, so the header is where the reading
            // starts.
            // Only in the gap of a page in use, and only where a cell read from there fits
            // in the size the header gives it: elsewhere any two bytes may read as a size.
            const uchar *pageBegin = m_pageEnd - m_pageSize;
            for (const uchar *q = begin;
                 (m_gapOfLivePage || m_freedPage) && end - q >= 8 && starts.size() < 64; ++q) {
                const qint64 offset = q - pageBegin;
                const qint64 next = be16(q);
                const qint64 size = be16(q + 2);
                if (size >= 8 && size <= end - q && (next == 0 || next >= offset + size) &&
                    next < qint64(m_pageSize) &&
                    std::find(starts.cbegin(), starts.cend(), q) == starts.cend() &&
                    freedCellsAt(q, size, m_gapOfLivePage ? 0 : kNarrowFitColumns))
                    starts.push_back(q);
            }
            std::vector<RecordRead> records;
            const auto [start, read] = readCells(starts, end, records);
            if (read <= start)
                break;
            // The reading chosen reaches furthest; what lies before it may hold cells freed at
            // another time, read on their own.
            if (start - begin >= 8)
                addBetween(begin, start);
            else
                addLoose(begin, start - begin);
            for (RecordRead &record : records)
                addRecord(std::move(record));
            begin = read;
        }
        if (end > begin)
            addLoose(begin, end - begin);
    }

    // Candidate records of a cell starting at p, whose first four bytes may be lost; take answers
    // false to stop. Each candidate spends one unit of budget.
    template<typename Take> void clobberedCells(const uchar *p, const uchar *end, Take take)
    {
        // A cell freed beside one freed before it keeps its start.
        if (auto record = m_reader.cellAt(p, end, true, mostAdmittedColumns());
            record && admit(*record) && !take(*record))
            return;
        // The record's header intact: payload length and row id took 4 to 12 bytes, so the
        // payload's own length took fewer.
        for (int skip = 4; skip <= 12 && p + skip < end && m_budget > 0; ++skip, --m_budget) {
            // Cheapest first: the bytes between the lost ones and the header must end a row
            // id. A header after bytes that don't is read only for what it may spend.
            if (!rowIdEndsAt(p, skip) &&
                (m_reader.noOverflowFrom(p + skip, end) || !headerMayReadOverflow(p + skip, end)))
                continue;
            auto record =
                m_reader.recordAt(p + skip, end, true, std::nullopt, mostAdmittedColumns());
            if (record && lostLengths(p, skip, record->payload) && admit(*record)) {
                record->oddStart = !freedAs(p, *record);
                if (!take(*record))
                    return;
            }
        }
        // Only the header's length lost (payload length and row id took 3 bytes), or with it
        // the first serial type, taken to be of a column without bytes (a NULL row id alias):
        // every end of a serial type from p + 4 on may end the header. Where the payload went
        // on to overflow pages, where its page part ends depends on which it was.
        // The types are read once, each header end adding one to those before it.
        const uchar *types = p + 4;
        TypesRead read;
        read.reserve(126);
        // The types are kept up to keptTo: past the most columns a record of the database may
        // have, no header end is one of its records, and only what reading it may spend is
        // asked (the types are kept up to there should it need reading after all).
        const qsizetype mostColumns = mostAdmittedColumns();
        const uchar *keptTo = types;
        const auto keepTo = [&](const uchar *to) {
            while (keptTo < to) {
                const auto type = readVarint(keptTo, end);
                read.add(type->value);
                keptTo += type->length;
            }
        };
        const bool mayOverflow =
            !m_reader.noOverflowFrom(p + 3, end) || !m_reader.noOverflowFrom(p + 2, end);
        qsizetype columns = 0;
        qint64 bodySize = 0;
        GrowingFit growing(*this);
        growing.restart(true);
        for (const uchar *at = types; at < end && at < types + 126 && m_budget > 0; --m_budget) {
            const auto type = readVarint(at, end);
            const qint64 size = type ? serialSize(type->value) : -1;
            if (size < 0)
                return;
            at += type->length;
            bodySize += size;
            if (++columns <= mostColumns) {
                keepTo(at);
                growing.add(classOf(type->value));
            }
            if (columns > mostColumns && !mayOverflow) {
                // No header end from here on can be taken or spend anything that counts: they
                // are only counted, as many as there are types (up to one that is none).
                const qint64 budget = m_budget - 1;
                m_budget = budget - std::min(budget, typesLeft(p, at, end));
                return;
            }
            // A header of columns no record of the database has is none of its records, and
            // reading it would spend nothing that counts (unless it may follow an overflow
            // chain): it is passed by.
            if ((columns > mostColumns || !growing.fits()) &&
                (!mayOverflow || (!m_reader.mayReadOverflow(p + 3, bodySize, at, end) &&
                                  !m_reader.mayReadOverflow(p + 2, bodySize, at, end))))
                continue;
            keepTo(at);
            bool overflowed = false;
            auto record = m_reader.read(p + 3, read, at, end, true, &overflowed);
            if (!record && overflowed)
                record = m_reader.read(p + 2, read, at, end, true);
            if (record && varintLength(quint64(record->payload)) <= 2) {
                record->firstMayBeLost = true;
                record->oddStart = !freedAs(p, *record);
                if (admit(*record) && !take(*record))
                    return;
            }
        }
    }

    // How many serial types the header ends tried at p read on from at, up to its 126th byte,
    // the stretch's end, or a type that is none: asked of each place in both readings of it,
    // so counted once for each place and end.
    qint64 typesLeft(const uchar *p, const uchar *at, const uchar *end)
    {
        const auto count = [&] {
            qint64 steps = 0;
            const uchar *last = std::min(end, p + 4 + 126);
            // Sixteen types at a time while they all lie before the last place, then one.
            for (const uchar *far = m_reader.typesOn(at); far && far <= last;
                 far = m_reader.typesOn(at)) {
                at = far;
                steps += kTypesAJump;
            }
            for (; at < last; ++steps) {
                const int length = m_reader.typeLength(at);
                if (length == 0 || length > end - at)
                    break;
                at += length;
            }
            return steps;
        };
        const qint64 offset = p - (m_pageEnd - m_pageSize);
        if (offset < 0 || offset >= qint64(m_pageSize))
            return count();
        if (m_typesLeft.size() != size_t(m_pageSize))
            m_typesLeft.assign(size_t(m_pageSize), TypesLeft());
        TypesLeft &known = m_typesLeft[size_t(offset)];
        if (known.place != m_placeCount || known.end != end || known.from != at)
            known = {m_placeCount, end, at, count()};
        return known.steps;
    }

    // Whether cells SQLite freed lie at p, as many as the freeblock header written over the
    // first one says: they read whole, none cut short, one after another up to the end of the
    // size it gives (but for a fragment of up to three bytes), the first one's lost start
    // read as that header. Two bytes of a text may read as any size; cells that fill it
    // exactly rarely follow, and a whole cell of the database's tables read from there rarely
    // fits in it by chance.
    // On a page freed whole, whose bytes nothing else says anything of, the first cell must be
    // of leastColumns values or more: a small table's form fits much.
    bool freedCellsAt(const uchar *p, qint64 size, qsizetype leastColumns = 0)
    {
        std::vector<RecordRead> records;
        const auto [start, read] = readCells({p}, p + size, records);
        // A freeblock too small for a cell may close the size (readCells leaves one at the
        // end unread): its header names the rest exactly.
        if (start != p || records.empty() || records.front().oddStart || records.front().cut)
            return false;
        const qsizetype width = records.front().columns + (records.front().firstMayBeLost ? 1 : 0);
        if (width < leastColumns)
            return false;
        const qint64 rest = p + size - read;
        const bool closed = rest == 0 || (rest >= 4 && rest <= 9 && be16(read + 2) == rest);
        if (closed && std::none_of(records.cbegin(), records.cend(),
                                   [](const RecordRead &record) { return record.cut; }))
            return true;
        // In the gap of a page in use, the cells freed after the first may have been written
        // over since (the page wrote a cell there, and freed it again): the first, read whole
        // within the size, is enough where it fits a table of many columns (a record of a few
        // is as often bytes a few off that read as one).
        return m_gapOfLivePage && width >= kNarrowFitColumns && records.front().end <= p + size;
    }

    // Whether the four bytes a cell's start lost can be the header SQLite wrote there when it
    // freed the cell: the offset of the next freeblock (none, or one past this block) and the
    // block's size, which covers at least the cell (more where it took in space after it).
    // A reading a byte or two off takes bytes of the cell's own header for them.
    [[nodiscard]] bool freedAs(const uchar *p, const RecordRead &record) const
    {
        const qint64 offset = p - (m_pageEnd - m_pageSize);
        if (offset < 0 || offset >= qint64(m_pageSize))
            return true; // no page to hold the bytes against
        const qint64 next = be16(p);
        const qint64 size = be16(p + 2);
        const qint64 local = localPayload(record.payload, m_usableSize, true);
        // A cell cut short by one written after it: SQLite took that one from the end of the
        // freed space, and the freeblock left is what is still its own.
        const qint64 cell =
            record.cut && record.readTo
                ? record.end - p
                : std::max<qint64>(record.end - p, (record.headerStart - p) + local +
                                                       (local < record.payload ? 4 : 0));
        return size >= cell && offset + size <= qint64(m_pageSize) &&
               (next == 0 || next >= offset + size);
    }

    // Whether the bytes before a record header at p + skip can be the payload length and row
    // id of its cell whose first four bytes were overwritten: the payload's length takes less
    // than skip bytes, and what is left of the two varints past the overwritten bytes reads
    // as their ends.
    // A record is read with at most 4096 bytes of header and kMaxRecordPayload of values, so
    // its payload's length takes at most four bytes, all of them among the lost ones.
    static bool lostLengths(const uchar *p, int skip, qint64 payload)
    {
        static_assert(4096 + kMaxRecordPayload < qint64(1) << 28);
        const int payloadBytes = varintLength(quint64(payload));
        return payloadBytes < skip && skip - payloadBytes <= 9 && rowIdEndsAt(p, skip);
    }

    // Whether the bytes from p + 4 to the record header at p + skip can be the end of a row
    // id whose start was lost: every one continues a varint but the last.
    static bool rowIdEndsAt(const uchar *p, int skip)
    {
        for (int i = 4; i < skip; ++i) {
            if ((p[i] < 0x80) != (i == skip - 1))
                return false;
        }
        return true;
    }

    // recordMayReadOverflow of the reader, asked once for each place and end of a page.
    bool headerMayReadOverflow(const uchar *header, const uchar *end)
    {
        const qint64 offset = header - (m_pageEnd - m_pageSize);
        if (offset < 0 || offset >= qint64(m_pageSize))
            return m_reader.recordMayReadOverflow(header, end);
        if (m_overflowKnown.size() != size_t(m_pageSize))
            m_overflowKnown.assign(size_t(m_pageSize), OverflowKnown());
        OverflowKnown &known = m_overflowKnown[size_t(offset)];
        if (known.place != m_placeCount || known.end != end)
            known = {m_placeCount, end, m_reader.recordMayReadOverflow(header, end)};
        return known.may;
    }

    // How the bytes from a place on read as cells one after another: how many they cover, how
    // many of its cells were cut short by the cell after it, and at what cost (4 a cell, 1 a
    // freeblock too small for any record). Of two readings as long, the one with fewer cells
    // cut short is better (a misread record's body may always seem to run on under the next
    // cell), then the one with fewer cells whose lost start reads as no freeblock's header,
    // then the one of least cost. Of readings alike so far, the one that reads more values
    // whole, then the one whose records cut short claim fewer bytes that were never read:
    // bytes read a byte off may make one long text of a record's first few, which then seems
    // cut.
    static constexpr qsizetype kCutWorth = 8; // bytes a half cut costs
    struct Reading
    {
        qsizetype covered = 0;
        int cuts = 0; // in halves: a cell cut short counts two, one under the stretch's end one
        int cost = 0;
        int values = 0;
        qint64 unread = 0;
        int odd = 0;
        [[nodiscard]] bool betterThan(const Reading &other) const
        {
            // A cell cut short claims that another was written over it: the bytes it
            // explains count less than those of a cell read whole.
            const qsizetype worth = covered - kCutWorth * cuts;
            const qsizetype otherWorth = other.covered - kCutWorth * other.cuts;
            if (worth != otherWorth)
                return worth > otherWorth;
            if (covered != other.covered)
                return covered > other.covered;
            if (cuts != other.cuts)
                return cuts < other.cuts;
            if (odd != other.odd)
                return odd < other.odd;
            if (cost != other.cost)
                return cost < other.cost;
            return values != other.values ? values > other.values : unread < other.unread;
        }
    };

    // A record cut short by the cell written after it ends where that cell starts: where its
    // bytes stop reading as its values, or up to a cell header's length before (a header's
    // first bytes, its lengths and row id, may read as text). The reading goes on from there;
    // the record runs to the end when its bytes read as its values up to there; when no cell
    // is read after it, it ends where its bytes stop reading as its values.
    // Of the places a reading goes on from as
    // well, the last: bytes of the record's own text may read as some small record too, while
    // a place past the cell's start reads it without its first bytes, at a higher cost.
    template<typename From, typename Consider>
    void considerCutShort(const RecordRead &record, int depth, const From &from,
                          const Consider &consider,
                          const QHash<const uchar *, RecordRead> &firstCell)
    {
        constexpr qsizetype kHeaderReach = 24;
        const uchar *first = std::max(record.body, record.readTo - kHeaderReach);
        // Read up to the end, it ran under a cell that is no part of these bytes.
        const uchar *last = record.readTo < record.end ? record.readTo : first - 1;
        bool split = false;
        for (const uchar *q = last; q >= first && m_budget > 0; --q) {
            // The cell written over it was written whole, its start intact, or freed since,
            // its header's length and first type lost: a single value read where its start
            // was lost fits too much to end another record at (NULLs count for nothing: a
            // text in UTF-16 is half zeros).
            if (from(q, depth + 1).covered == 0)
                continue;
            if (const auto next = firstCell.constFind(q);
                next == firstCell.constEnd() ||
                (!next->rowId && next->classes.size() - next->classes.count('N') < 2))
                continue;
            // The reading from q set the reader's own state; this record's is read again.
            if (auto shorter = m_reader.shortened(record, q)) {
                consider(*shorter, shorter->rowId ? 3 : 4, true);
                split = true;
            }
        }
        if (split)
            return;
        // No cell reads after it, but the header of the one written over it may still be
        // there (its body written over in turn, or lying past the stretch, in a cell the page
        // holds): the record ends where that header begins.
        // Bytes past where it stops reading as its values are none of it either: a reading
        // that takes them in would seem to explain them, and win over the readings that do.
        const uchar *ends = record.readTo;
        for (const uchar *q = record.readTo - 1; q >= first; --q) {
            if (cellHeaderAt(q, m_pageEnd)) {
                ends = q;
                break;
            }
        }
        // Where its bytes stop reading as its values before the stretch ends and no header
        // says where what was written over it begins, the last few bytes that still read may
        // be that cell's first ones (a page number's low byte, a length): they are left out,
        // since a trace cut a little early is still its record's start, and one with a
        // stranger's byte at its end is no one's.
        const bool headerSeen = ends != record.readTo;
        if (!headerSeen && record.readTo < record.end)
            ends = std::max(record.body, record.readTo - kForeignTail);
        auto shorter = m_reader.shortened(record, ends);
        if (!shorter)
            return;
        // In UTF-16 any two bytes read as a character, so the bytes written over it read as
        // its text as often as not, up to the end of the stretch too: more of its end is
        // left out of what it says, while the reading still explains those bytes.
        if (!headerSeen && m_encoding != TextEncoding::Utf8) {
            const uchar *textEnd = std::max(record.body, record.readTo - kForeignTailUtf16);
            const auto said = m_reader.shortened(record, textEnd);
            shorter->hidden = !said;
            if (said) {
                shorter->pending = said->pending;
            }
        }
        consider(*shorter, record.rowId ? 3 : 4, true);
    }

    // Whether a cell's start lies at p, its body perhaps written over: its payload's length,
    // perhaps a row id, and a record header whose serial types add up to that length.
    static bool cellHeaderAt(const uchar *p, const uchar *end)
    {
        const auto payload = readVarint(p, end);
        if (!payload || payload->value < 2 || payload->value > quint64(kMaxRecordPayload))
            return false;
        for (const bool withRowId : {true, false}) {
            const uchar *header = p + payload->length;
            if (withRowId) {
                const auto rowId = readVarint(header, end);
                if (!rowId)
                    continue;
                header += rowId->length;
            }
            const auto length = readVarint(header, end);
            if (!length || length->value < 2 || length->value > 4096 ||
                qint64(length->value) > end - header || length->value > payload->value)
                continue;
            qint64 total = qint64(length->value);
            bool valid = true;
            for (const uchar *at = header + length->length; valid && at < header + length->value;) {
                const auto type = readVarint(at, header + length->value);
                const qint64 size = type ? serialSize(type->value) : -1;
                valid = size >= 0;
                total += std::max<qint64>(size, 0);
                at += type ? type->length : 0;
            }
            if (valid && quint64(total) == payload->value)
                return true;
        }
        return false;
    }

    // Reads cells freed one after another (their first four bytes perhaps overwritten) from
    // each of starts up to no further than end, and takes the reading that reaches furthest
    // (of those that reach as far, the better by Reading, then the first start's); of the
    // readings from one start, the best, and so of fewest cells: a record misread as two (its
    // header taken to end early, the rest read as another cell) only ever adds cells. Up to 3 bytes
    // may be left at the end (fragments the page absorbed). The chosen start, and where its reading
    // ends (the start itself when nothing reads); its records in out.
    std::pair<const uchar *, const uchar *> readCells(const std::vector<const uchar *> &starts,
                                                      const uchar *end,
                                                      std::vector<RecordRead> &out)
    {
        constexpr int kMostCells = 4096;
        constexpr qsizetype kTinyFreeblock = 9;
        QHash<const uchar *, Reading> best;
        QHash<const uchar *, RecordRead> firstCell;
        std::function<Reading(const uchar *, int)> from = [&](const uchar *p,
                                                              int depth) -> Reading {
            if (end - p < 8)
                return {};
            if (const auto known = best.constFind(p); known != best.constEnd())
                return *known;
            Reading found; // nothing read from here on
            const auto consider = [&](const RecordRead &record, int cost, bool alone) {
                const Reading rest = from(record.end, depth + 1);
                if (!alone && rest.covered == 0 && end - record.end > 3)
                    return;
                const qint64 unread =
                    record.readTo
                        ? std::max<qint64>(0, record.payload - (record.readTo - record.body))
                        : 0;
                // A record cut short where the stretch ends (the cell content area grew down
                // over it) is how a gap's last record is left: it counts as half a cut, and
                // the few bytes past what it says are taken as those written over it.
                const bool underEnd = record.cut && record.readTo && rest.covered == 0 &&
                                      end - record.end <= kForeignTailUtf16;
                const Reading reading{(underEnd ? end - p : record.end - p) + rest.covered,
                                      rest.cuts + (record.cut ? (underEnd ? 1 : 2) : 0),
                                      rest.cost + cost,
                                      rest.values + record.wholeValues,
                                      rest.unread + unread,
                                      rest.odd + (record.oddStart ? 1 : 0)};
                if (reading.betterThan(found)) {
                    found = reading;
                    firstCell.insert(p, record);
                    if (underEnd)
                        firstCell[p].end = end;
                }
            };
            // A freeblock too small for any record, taken in with the cells around it: its
            // header names its own size. It counts only between cells or at the end.
            const qsizetype tiny = be16(p + 2);
            if (tiny >= 4 && tiny <= kTinyFreeblock && tiny <= end - p) {
                RecordRead skip;
                skip.end = p + tiny;
                consider(skip, 1, false);
            }
            // A cell cut short by the one after it is read only where no whole one is: a
            // misread record's body may always seem to run on under the next cell. A cell
            // read with its row id (its start intact) costs less than one read without: of
            // two readings alike, the one that reads more cells whole is the better.
            for (const bool cut : {false, true}) {
                if (depth >= kMostCells || m_budget <= 0 || (cut && found.covered > 0))
                    break;
                m_reader.setMayRunPast(cut);
                clobberedCells(p, end, [&](const RecordRead &record) {
                    if (record.end > p + 4 && record.cut == cut) {
                        if (record.readTo)
                            considerCutShort(record, depth, from, consider, firstCell);
                        else
                            consider(record, record.rowId ? 3 : 4, true);
                    }
                    // The readings after this one set their own.
                    m_reader.setMayRunPast(cut);
                    return m_budget > 0;
                });
            }
            best.insert(p, found);
            return found;
        };
        const uchar *chosen = starts.front();
        const uchar *reach = chosen;
        Reading chosenReading;
        const uchar *origin = *std::min_element(starts.cbegin(), starts.cend());
        for (const uchar *start : starts) {
            const Reading reading = from(start, 0);
            const uchar *ends = start + reading.covered;
            // Readings from different starts are held to the same origin: how far each
            // reaches, its cells cut short counted against it.
            Reading asFar = reading;
            asFar.covered = ends - origin;
            Reading chosenAsFar = chosenReading;
            chosenAsFar.covered = reach - origin;
            // Of two that reach as far, alike in cells cut short and starts that read as no
            // freeblock's header, the one that reads more of the bytes: the later one leaves
            // whole cells before it unread.
            const qsizetype worth = asFar.covered - kCutWorth * asFar.cuts;
            const qsizetype chosenWorth = chosenAsFar.covered - kCutWorth * chosenAsFar.cuts;
            const bool alike = ends == reach && worth == chosenWorth &&
                               reading.cuts == chosenReading.cuts &&
                               reading.odd == chosenReading.odd;
            const bool better =
                alike ? reading.covered > chosenReading.covered : asFar.betterThan(chosenAsFar);
            if (ends > start && better) {
                chosen = start;
                reach = ends;
                chosenReading = reading;
            }
        }
        m_reader.setMayRunPast(false);
        out.clear();
        for (const uchar *p = chosen; p < reach;) {
            RecordRead record = firstCell.value(p);
            p = record.end;
            if (!record.classes.isEmpty())
                out.push_back(std::move(record));
        }
        // Bytes too few for a cell at the end are fragments of the last.
        if (end - reach <= 3 && reach > chosen)
            reach = end;
        return {chosen, reach};
    }

    // A page is one record's overflow page at a time: where two records read as different
    // both continued on one page, it was used again after one of them was deleted (and
    // perhaps freed again), and neither can say whose bytes it holds. Each is then what lies
    // on its own page, partial; one of which nothing readable is left there is none.
    void keepOwnPagesOfSharedChains(std::vector<bool> &gone)
    {
        QHash<SourceId, qsizetype> owner;
        QSet<qsizetype> shared;
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            for (const SourceId source : m_pieces.at(i).overflow) {
                const auto it = owner.constFind(source);
                if (it == owner.constEnd()) {
                    owner.insert(source, i);
                } else if (*it != i) {
                    shared.insert(i);
                    shared.insert(*it);
                }
            }
        }
        for (const qsizetype i : std::as_const(shared)) {
            CarvedPiece &piece = m_pieces[i];
            if (!piece.localPart || piece.localPart->texts.isEmpty()) {
                gone[size_t(i)] = true;
                continue;
            }
            piece.texts = piece.localPart->texts;
            piece.textColumns.resize(
                std::min(piece.textColumns.size(), size_t(piece.texts.size())));
            piece.key = piece.localPart->key;
            piece.textsKey = piece.localPart->textsKey;
            piece.cut = true;
        }
    }

    // Whether texts (of a record, joined by 0x1F) begin with what a record cut short says of
    // its own. Its last few bytes may be those of what was written over it (a cell's lengths,
    // an interior cell's row id) that happen to read as text: without them, enough of it must
    // be left to tell the record. In UTF-16 those bytes are characters, as many as half of
    // them.
    bool beginsWithCut(QByteArrayView texts, const CarvedPiece &cut) const
    {
        return beginsWithCut(texts, cut.textsKey,
                             cut.texts.isEmpty() ? QStringView() : QStringView(cut.texts.last()));
    }

    // The same of what a record cut short says of some of its texts, joined: cutTexts, whose
    // last (perhaps cut) text is last.
    bool beginsWithCut(QByteArrayView texts, QByteArrayView cutTexts, QStringView last) const
    {
        if (cutTexts.isEmpty())
            return false;
        if (texts.startsWith(cutTexts))
            return true;
        const auto startsWithout = [&](qsizetype chop) {
            const QByteArrayView start = cutTexts.chopped(chop);
            return start.size() >= kEnoughOfCut && texts.startsWith(start);
        };
        if (m_encoding == TextEncoding::Utf8) {
            const qsizetype bytes = last.toUtf8().size();
            for (qsizetype chop = 1; chop <= std::min(kForeignTail, bytes); ++chop) {
                if (startsWithout(chop))
                    return true;
            }
            return false;
        }
        for (qsizetype units = 1; units <= std::min(kForeignTailUtf16 / 2, last.size()); ++units) {
            if (startsWithout(QStringView(last).last(units).toUtf8().size()))
                return true;
        }
        return false;
    }

    // Records cut short (their overflow pages reused, or their end written over) that another
    // record read says all of: the same row, its texts starting with theirs. Of two cut alike,
    // the first stays.
    void dropDamagedCopies(std::vector<bool> &gone) const
    {
        constexpr qsizetype kStart = 16;
        QHash<QByteArray, QList<qsizetype>> byStart;
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            const QByteArray &texts = m_pieces.at(i).textsKey;
            if (!gone[size_t(i)] && texts.size() >= kStart)
                byStart[texts.first(kStart)].append(i);
        }
        const auto copyOf = [this](qsizetype cut, qsizetype other) {
            const CarvedPiece &damaged = m_pieces.at(cut);
            const CarvedPiece &piece = m_pieces.at(other);
            return other != cut && (!piece.cut || other < cut) &&
                   (!damaged.rowId || !piece.rowId || *damaged.rowId == *piece.rowId) &&
                   beginsWithCut(piece.textsKey, damaged);
        };
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            const CarvedPiece &piece = m_pieces.at(i);
            if (gone[size_t(i)] || !piece.cut || piece.textsKey.isEmpty())
                continue;
            if (piece.textsKey.size() >= kStart) {
                for (const qsizetype j : byStart.value(piece.textsKey.first(kStart))) {
                    if (!gone[size_t(j)] && copyOf(i, j)) {
                        gone[size_t(i)] = true;
                        break;
                    }
                }
                continue;
            }
            for (qsizetype j = 0; j < m_pieces.size(); ++j) {
                if (!gone[size_t(j)] && copyOf(i, j)) {
                    gone[size_t(i)] = true;
                    break;
                }
            }
        }
    }

    // The entries a deleted row left in an index: records that fit only the database's
    // indexes, or (where it couldn't say) of fewer columns, with texts all another record's and
    // an integer last (the row id). One deletion is one trace, its table's record.
    void dropIndexEntries(std::vector<bool> &gone) const
    {
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            if (m_pieces.at(i).indexEntry)
                gone[size_t(i)] = true;
        }
        // Where the database couldn't say, by what they hold.
        QHash<QString, QList<qsizetype>> withText;
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            if (gone[size_t(i)])
                continue;
            for (const QString &text : m_pieces.at(i).texts)
                withText[text].append(i);
        }
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            const CarvedPiece &entry = m_pieces.at(i);
            if (gone[size_t(i)] || !entry.lastIsInteger || entry.texts.isEmpty())
                continue;
            for (const qsizetype j : withText.value(entry.texts.first())) {
                const CarvedPiece &row = m_pieces.at(j);
                if (j == i || gone[size_t(j)] || row.columns <= entry.columns)
                    continue;
                const bool within =
                    std::all_of(entry.texts.cbegin(), entry.texts.cend(),
                                [&row](const QString &text) { return row.texts.contains(text); });
                if (within) {
                    gone[size_t(i)] = true;
                    break;
                }
            }
        }
    }

    // Takes out the records the database still holds as they are: the same values as a live
    // row, under the row id it was read with when one was (an older copy of a row with the same
    // values, a cell a page kept after moving it). Whether a record with other values is an
    // earlier version of a live row is told by the row's key alone (dropEarlierVersions).
    void dropLiveCopies(const LiveRecords &database, std::vector<bool> &gone) const
    {
        if (!database.isOpen())
            return;
        QHash<QByteArray, QList<qsizetype>> byKey;
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            if (!gone[size_t(i)] && !m_pieces.at(i).cut)
                byKey[m_pieces.at(i).key].append(i);
        }
        database.forEach([&](const LiveRecords::Record &live) {
            const auto same = byKey.constFind(live.key);
            if (same == byKey.constEnd())
                return;
            for (const qsizetype i : *same) {
                const auto rowId = m_pieces.at(i).rowId;
                if (!rowId || !live.rowId || *rowId == *live.rowId)
                    gone[size_t(i)] = true;
            }
        });
    }

    // Why a record was judged an earlier version of a row the database still holds.
    enum class Earlier { None, KeptRowId, OwnKey, RowIdAndValue, KeyAndValue };

    // Takes out the earlier versions of rows the database still holds into earlier (each with
    // why) and says how many; marks in mayBeEarlier the records left that can't be told from
    // one. SQLite moves a row whose record changes size (a message's service rewritten when the
    // phone falls back to SMS, its text edited) and leaves the old copy in free space. A record
    // is such a copy only when it is that same row by the row's own identity:
    // - the row id it was read with, held by a live row of a table that never gives a row id
    //   twice (AUTOINCREMENT), where no identifier of the row's own says another row holds it;
    // - an identifier of the row's own (a guid or UUID column, declared unique or distinct in
    //   every live row): its texts, or of a record cut short in it, the start of exactly one
    //   live row's;
    // - a row id of a table that gives ids again, or a unique value a new row can take again
    //   (an email, a URL, a number), with another value in common that only that live row
    //   holds in its table; under a row id, only of a table without an identifier of the row's
    //   own (where it has one, the record's alone tells the rows apart).
    // A row id no live row holds makes a record a deletion, whatever value it shares. A record
    // that shares with the live row only values other rows hold too, or that lost its row id
    // in a table with no key (or of none SQLite reads), or whose identifier of its own differs
    // from that of the live row under its row id, or was not read whole (a record cut before
    // it or in it), while a value only that row holds is the same, stays a deletion that may
    // be such a copy.
    qsizetype dropEarlierVersions(const LiveRecords &database, std::vector<bool> &gone,
                                  std::vector<bool> &mayBeEarlier,
                                  std::vector<Earlier> &earlier) const
    {
        std::vector<KeysAsked> asked(size_t(m_pieces.size()));
        // A live row's texts, where a record asked for it by its key or row id.
        struct LiveRow
        {
            bool found = false;
            QList<QByteArray> keys;
            QStringList texts;
        };
        QHash<QByteArray, LiveRow> liveKeys; // by KeyValue::name()
        // By the name of a key cut short's first bytes: the live keys that begin with them.
        QHash<QByteArray, QList<QByteArray>> liveKeyStarts;
        // The live row of each table under each row id asked for.
        QHash<QPair<int, qint64>, LiveRow> liveRows;
        // By table and text: how many live rows of the table hold it (a text asked about).
        QHash<QPair<int, QString>, int> holders;
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            if (gone[size_t(i)])
                continue;
            const CarvedPiece &piece = m_pieces.at(i);
            KeysAsked &mine = asked[size_t(i)] = keysAsked(piece);
            for (const KeyValue &key : std::as_const(mine.keys))
                liveKeys.insert(key.name(), LiveRow());
            for (const KeyValue &key : std::as_const(mine.cutKeys))
                liveKeyStarts.insert(key.start().name(), {});
            if (piece.rowId) {
                for (const int table : std::as_const(mine.tables))
                    liveRows.insert({table, *piece.rowId}, LiveRow());
            }
            for (const int table : std::as_const(mine.tables)) {
                for (qsizetype t = 0; t < wholeTexts(piece); ++t)
                    holders.insert({table, piece.texts.at(t)}, 0);
            }
        }
        if (database.isOpen() &&
            (!liveKeys.isEmpty() || !liveKeyStarts.isEmpty() || !liveRows.isEmpty()))
            database.forEach([&](const LiveRecords::Record &live) {
                if (live.indexEntry)
                    return;
                if (live.rowId) {
                    const auto row = liveRows.find({live.table, *live.rowId});
                    if (row != liveRows.end())
                        *row = LiveRow{true, live.keys, live.textFields};
                }
                QSet<QString> counted;
                for (const QString &text : live.textFields) {
                    const auto held = holders.find({live.table, text});
                    if (held != holders.end() && !counted.contains(text)) {
                        counted.insert(text);
                        ++*held;
                    }
                }
                for (int k = 0; k < live.keys.size(); ++k) {
                    const KeyValue held{live.table, k, live.keys.at(k)};
                    if (held.texts.isEmpty())
                        continue;
                    if (const auto key = liveKeys.find(held.name()); key != liveKeys.end())
                        *key = LiveRow{true, live.keys, live.textFields};
                    if (held.texts.size() < kEnoughOfCut || liveKeyStarts.isEmpty())
                        continue;
                    const auto starts = liveKeyStarts.find(held.start().name());
                    if (starts != liveKeyStarts.end())
                        starts->append(held.texts);
                }
            });
        // What the record holds in common with a live row of the table, its key's own texts
        // left out: a text only that row holds (Distinct), only texts others hold too (Common).
        enum class Shared { Nothing, Common, Distinct };
        // keyCommon: a text of the left-out keys in common is Common (the row may be the
        // record's), never Distinct.
        const auto shared = [&](const CarvedPiece &piece, const QStringList &row, int table,
                                const QByteArray &leaveOut, bool keyCommon = false) {
            Shared most = Shared::Nothing;
            const QList<QByteArray> left = leaveOut.split(char(0x1F));
            for (qsizetype t = 0; t < wholeTexts(piece); ++t) {
                const QString &text = piece.texts.at(t);
                if (!row.contains(text))
                    continue;
                if (!leaveOut.isEmpty() && left.contains(text.toUtf8())) {
                    if (keyCommon)
                        most = Shared::Common;
                    continue;
                }
                if (holders.value({table, text}) == 1)
                    return Shared::Distinct;
                most = Shared::Common;
            }
            return most;
        };
        qsizetype dropped = 0;
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            if (gone[size_t(i)])
                continue;
            const CarvedPiece &piece = m_pieces.at(i);
            const KeysAsked &mine = asked[size_t(i)];
            Earlier why = Earlier::None;
            bool unsure = false; // a value in common, none only the row holds
            bool ownKeyed = false;
            for (const KeyValue &key : mine.keys) {
                if (!key.own)
                    continue;
                ownKeyed = true;
                if (liveKeys.value(key.name()).found)
                    why = Earlier::OwnKey;
            }
            for (const KeyValue &key : mine.cutKeys) {
                ownKeyed = true;
                const QList<QByteArray> held = liveKeyStarts.value(key.start().name());
                const auto begun = [&](const QByteArray &texts) {
                    return beginsWithCut(texts, key.texts, piece.texts.last());
                };
                if (std::count_if(held.cbegin(), held.cend(), begun) == 1)
                    why = Earlier::OwnKey;
            }
            bool rowIdHeld = false;
            // The row under its row id holds another identifier of its own but shares a value
            // only it holds: a row given a new identifier (a contact synced again) or another
            // row that took the id and the value; which, nothing tells.
            bool identifierChanged = false;
            if (piece.rowId) {
                for (const int table : mine.tables) {
                    const auto row = liveRows.constFind({table, *piece.rowId});
                    if (row == liveRows.constEnd() || !row->found)
                        continue;
                    rowIdHeld = true;
                    if (why != Earlier::None)
                        continue;
                    if (ownKeyDiffers(mine.keys, row->keys, table)) {
                        identifierChanged =
                            identifierChanged ||
                            shared(piece, row->texts, table, mine.keyColumnTexts.value(table)) ==
                                Shared::Distinct;
                        continue;
                    }
                    if (rowIdsKept(table)) {
                        why = Earlier::KeptRowId;
                        continue;
                    }
                    // A unique value (an email, a member of a group) the row that took the id
                    // may have taken again is not enough with it.
                    const Shared common =
                        shared(piece, row->texts, table, mine.keyColumnTexts.value(table), true);
                    // Of a table whose rows have an identifier of their own, a record cut
                    // before its identifier, or in it, can't tell whether that row's is its
                    // own: as when its identifier is another, the value only may be the row's.
                    if (common == Shared::Distinct && mine.ownKeyTables.contains(table))
                        identifierChanged = true;
                    else if (common == Shared::Distinct)
                        why = Earlier::RowIdAndValue;
                    unsure = unsure || common == Shared::Common;
                }
                // The row it was is gone: a deletion, whatever value a live row shares with it.
                if (!rowIdHeld)
                    why = Earlier::None;
            } else if (why == Earlier::None) {
                for (const KeyValue &key : mine.keys) {
                    const LiveRow held = liveKeys.value(key.name());
                    if (key.own || !held.found)
                        continue;
                    const Shared common = shared(piece, held.texts, key.table, key.texts);
                    if (common == Shared::Distinct)
                        why = Earlier::KeyAndValue;
                    unsure = unsure || common == Shared::Common;
                }
            }
            if (why != Earlier::None) {
                gone[size_t(i)] = true;
                // One too little to be shown anyway is not counted either.
                if (!(piece.cut && piece.textsKey.size() < kMinCutText)) {
                    earlier[size_t(i)] = why;
                    ++dropped;
                }
                continue;
            }
            if (piece.rowId && !rowIdHeld)
                continue;
            const bool keyed = !mine.keys.isEmpty() || !mine.cutKeys.isEmpty();
            mayBeEarlier[size_t(i)] = (unsure && !ownKeyed) || (!keyed && !piece.rowId) ||
                                      (rowIdHeld && mine.tables.size() > 1 && !ownKeyed) ||
                                      identifierChanged;
        }
        return dropped;
    }

    static QString whyEarlier(Earlier why)
    {
        switch (why) {
        case Earlier::KeptRowId:
            return QStringLiteral("It carries the row id of a row the database still holds, in a "
                                  "table that never gives a row id twice.");
        case Earlier::OwnKey:
            return QStringLiteral("It holds the identifier of a row the database still holds, "
                                  "one no other row takes.");
        case Earlier::RowIdAndValue:
            return QStringLiteral("It carries the row id of a row the database still holds and "
                                  "shares with it a value no other row holds.");
        case Earlier::KeyAndValue:
            return QStringLiteral("It holds the unique value of a row the database still holds "
                                  "and shares with it another value no other row holds.");
        case Earlier::None:
            break;
        }
        return {};
    }

    // Of a record cut short, the last text may be cut: no whole value.
    static qsizetype wholeTexts(const CarvedPiece &piece)
    {
        return piece.cut ? piece.texts.size() - 1 : piece.texts.size();
    }

    [[nodiscard]] bool rowIdsKept(int table) const
    {
        return std::any_of(m_shapes.cbegin(), m_shapes.cend(), [table](const auto &shape) {
            return shape.table == table && !shape.index && shape.rowIdsKept;
        });
    }

    // What a record is asked about to tell whether it is a row the database still holds: the
    // tables whose rows it fits, and the texts it holds in their keys under each way it fits.
    struct KeysAsked
    {
        QList<KeyValue> keys;
        QList<KeyValue> cutKeys; // a key of one column, the record cut short in it
        QList<int> tables;
        // The tables whose rows have an identifier of their own (Shape::ownKeys), whether the
        // record holds it whole or not.
        QList<int> ownKeyTables;
        // By table: the record's texts in any column of the table's keys, joined by 0x1F (a
        // key of several columns, some not texts, has none of its own in keys).
        QHash<int, QByteArray> keyColumnTexts;
    };
    [[nodiscard]] KeysAsked keysAsked(const CarvedPiece &piece) const
    {
        KeysAsked mine;
        // Of a record cut short, the last text may be cut: no whole key.
        const qsizetype whole = piece.cut ? piece.texts.size() - 1 : piece.texts.size();
        const auto ask = [&](int table, const QList<QList<int>> &keys, const QList<bool> &own,
                             int first) {
            if (!mine.tables.contains(table))
                mine.tables.append(table);
            if (own.contains(true) && !mine.ownKeyTables.contains(table))
                mine.ownKeyTables.append(table);
            for (int k = 0; k < keys.size(); ++k) {
                const QList<int> &key = keys.at(k);
                const bool ownKey = own.value(k);
                for (const int column : key) {
                    const auto begin = piece.textColumns.cbegin();
                    const auto end =
                        begin + std::min<qsizetype>(whole, qsizetype(piece.textColumns.size()));
                    const auto at = std::find(begin, end, column - first);
                    if (at == end)
                        continue;
                    QByteArray &left = mine.keyColumnTexts[table];
                    if (!left.isEmpty())
                        left += char(0x1F);
                    left += piece.texts.at(at - begin).toUtf8();
                }
                if (QByteArray texts = keyTexts(piece, whole, key, first); !texts.isEmpty()) {
                    mine.keys.append({table, k, std::move(texts), ownKey});
                } else if (ownKey && piece.cut && key.size() == 1 && !piece.textColumns.empty() &&
                           piece.textColumns.back() == key.first() - first) {
                    // Only an identifier of the row's own tells a row by its first bytes.
                    QByteArray cut = piece.texts.last().toUtf8();
                    if (cut.size() >= kEnoughOfCut)
                        mine.cutKeys.append({table, k, std::move(cut), true});
                }
            }
        };
        if (m_schemaTable >= 0 && maySchemaRow(piece.classes, piece.table) &&
            namesSchemaObject(piece.texts))
            ask(m_schemaTable, {{LiveRecords::kSchemaNameColumn}}, {true}, 0);
        // (Of any kind of page: an index's shapes are passed over here.)
        forEachFit(piece.classes, piece.firstMayBeLost, piece.table, PageKind::Unknown,
                   [&ask](const LiveRecords::Shape &shape, int first) {
                       if (!shape.index)
                           ask(shape.table, shape.keys, shape.ownKeys, first);
                       return true;
                   });
        return mine;
    }

    // The texts of a record under a table's key, when its first `first` values were lost: joined
    // by 0x1F, empty where a column of the key holds no text among its first `whole` ones.
    static QByteArray keyTexts(const CarvedPiece &piece, qsizetype whole, const QList<int> &key,
                               int first)
    {
        QByteArray joined;
        const auto begin = piece.textColumns.cbegin();
        const auto end = begin + std::min<qsizetype>(whole, qsizetype(piece.textColumns.size()));
        for (const int column : key) {
            const auto at = std::find(begin, end, column - first);
            if (at == end)
                return {};
            if (!joined.isEmpty())
                joined += char(0x1F);
            joined += piece.texts.at(at - begin).toUtf8();
        }
        return joined;
    }

    // Whether an identifier of the row's own in the table the record holds has other texts
    // in the row (its keys' texts): then the row is another.
    static bool ownKeyDiffers(const QList<KeyValue> &keys, const QList<QByteArray> &row, int table)
    {
        return std::any_of(keys.cbegin(), keys.cend(), [&](const KeyValue &key) {
            return key.own && key.table == table && key.key < row.size() &&
                   !row.at(key.key).isEmpty() && row.at(key.key) != key.texts;
        });
    }

    // Records read whole, without a row id, that are another record but for the last few
    // characters of their last text: the start of a cell written after them wrote over their
    // end (that text's last bytes and the numbers after it), and in UTF-16 its bytes read as
    // characters all the same. Each is a damaged copy of the record: of a live row, or of a
    // deletion read from a cell whose start is intact.
    void dropOverwrittenEnds(const LiveRecords &database, std::vector<bool> &gone) const
    {
        const qsizetype most =
            m_encoding == TextEncoding::Utf8 ? kForeignTail : kForeignTailUtf16 / 2;
        // The texts but for the end that may have been written over, and the last text's size.
        const auto keyOf = [most](const QStringList &texts) {
            if (texts.isEmpty() || texts.last().size() <= most)
                return QString();
            QStringList key = texts;
            key.last() =
                key.last().chopped(most) + QChar(0x1E) + QString::number(key.last().size());
            return key.join(QChar(0x1F));
        };
        QHash<QString, QList<qsizetype>> unnamed; // by keyOf
        for (qsizetype i = 0; i < m_pieces.size(); ++i) {
            const CarvedPiece &piece = m_pieces.at(i);
            if (gone[size_t(i)] || piece.cut || piece.rowId)
                continue;
            if (const QString key = keyOf(piece.texts); !key.isEmpty())
                unnamed[key].append(i);
        }
        if (unnamed.isEmpty())
            return;
        const auto dropCopiesOf = [&](const QStringList &texts, qsizetype self) {
            const auto same = unnamed.constFind(keyOf(texts));
            if (same == unnamed.constEnd())
                return;
            for (const qsizetype i : *same) {
                if (i != self && m_pieces.at(i).texts != texts)
                    gone[size_t(i)] = true;
            }
        };
        for (qsizetype j = 0; j < m_pieces.size(); ++j) {
            const CarvedPiece &piece = m_pieces.at(j);
            if (!gone[size_t(j)] && !piece.cut && piece.rowId)
                dropCopiesOf(piece.texts, j);
        }
        if (database.isOpen())
            database.forEach([&](const LiveRecords::Record &live) {
                if (live.rowId)
                    dropCopiesOf(live.textFields, -1);
            });
    }

    // The text fields of eight characters or more, by their first eight.
    static QHash<QStringView, QList<QStringView>> fieldsByStart(const QStringList &fields)
    {
        QHash<QStringView, QList<QStringView>> byStart;
        for (const QString &field : fields) {
            if (field.size() >= 8)
                byStart[QStringView(field).first(8)].append(field);
        }
        return byStart;
    }

    // Whether a loose text is only a copy of records read elsewhere with bytes of their
    // headers around them, each perhaps cut where the rest was overwritten: fewer than five
    // letters are left once their fields are taken out.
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
                    // The field whole, or its start up to where other bytes overwrote it.
                    const QStringView rest = QStringView(text).sliced(i);
                    for (const QStringView field : *it) {
                        const qsizetype most = std::min(rest.size(), field.size());
                        qsizetype same = 8;
                        while (same < most && rest.at(same) == field.at(same))
                            ++same;
                        taken = std::max(taken, same);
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

    // For each text, how long a start of it is the middle of a field (the text ends inside
    // the field) or its end; 0 for none. Texts of eight characters or more are looked for;
    // every field is read once, window by window, so the cost grows with the fields' length,
    // not with the number of texts.
    static QList<qsizetype> startsInsideFields(const QStringList &texts, const QStringList &fields)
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
        for (const QString &field : fields) {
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
        return found;
    }

    // What a record can be of the database's, when SQLite reads it: a row of one of its
    // tables, or an entry of one of its indexes, when its values suit the columns (see
    // suitsColumn) and there are as many as it has (or one fewer, the first lost), or as many
    // as records of it that the database still holds have (written before columns were
    // added). Bytes that only look like a record (a long text's continuation read as a header,
    // a header read a byte off) rarely fit. Anything, when the database can't be read.
    enum class Fit { None, Row, IndexEntry };
    [[nodiscard]] Fit fit(const RecordRead &record) const
    {
        // An index's page holds no deletion's record but a table's stored without row ids (its
        // rows are that index's entries); of any other index, only the entries it left there.
        if (m_kind == PageKind::Index)
            return m_anyRecord ? Fit::None : fitOfClasses(record.classes, record.firstMayBeLost);
        if (m_anyRecord)
            return Fit::Row;
        if (maySchemaRow(record.classes, m_table)) {
            RecordRead decoded;
            decoded.texts = record.texts;
            decoded.pending = record.pending;
            decodeValues(decoded, m_encoding);
            if (namesSchemaObject(decoded.texts))
                return Fit::Row;
        }
        return fitOfClasses(record.classes, record.firstMayBeLost);
    }

    // Whether a record of these classes, on a page of table owner (-1: not known), may be a
    // row of the schema (its first text says).
    [[nodiscard]] bool maySchemaRow(QByteArrayView classes, int owner) const
    {
        return (owner < 0 || owner == m_schemaTable) && classes.size() == 5 &&
               suitsShape(classes, "TTTIT");
    }

    // Whether a row's texts are a schema row's: the kind of object, its name, its table's, its
    // SQL (its page is a number).
    static bool namesSchemaObject(const QStringList &texts)
    {
        static const QStringList kinds = {QStringLiteral("table"), QStringLiteral("index"),
                                          QStringLiteral("view"), QStringLiteral("trigger")};
        return !texts.isEmpty() && kinds.contains(texts.first());
    }

    // The most columns a record fit() admits may have (a row of the schema has five).
    [[nodiscard]] int mostAdmittedColumns() const
    {
        return m_anyRecord ? kMaxRecordColumns
                           : int(std::min<qsizetype>(std::max<qsizetype>(m_widestShape, 5),
                                                     kMaxRecordColumns));
    }

    // What a record of these classes can be of the tables and indexes (fit() but for the
    // schema's rows).
    [[nodiscard]] Fit fitOfClasses(QByteArrayView classes, bool firstMayBeLost) const
    {
        Fit found = Fit::None;
        forEachFit(classes, firstMayBeLost, m_table, m_kind,
                   [&found](const LiveRecords::Shape &shape, int) {
                       found = shape.index ? Fit::IndexEntry : Fit::Row;
                       return shape.index; // a table's row is all that is asked
                   });
        return found;
    }

    // Each way a record of these classes fits a table's rows or an index's entries: the shape,
    // and how many values it lost before its first (0, or 1 where it may have lost the first
    // with its cell's start), read on a page of table owner (-1: not known) of that kind (see
    // shapeOnPage). visit answers whether to go on.
    enum class PageKind { Unknown, Table, Index };
    template<typename Visit>
    void forEachFit(QByteArrayView classes, bool firstMayBeLost, int owner, PageKind kind,
                    Visit visit) const
    {
        // Most headers tried have more columns than any table.
        if (classes.size() > m_widestShape)
            return;
        for (qsizetype i = 0; i < m_shapes.size(); ++i) {
            const LiveRecords::Shape &shape = m_shapes.at(i);
            if (!shapeOnPage(shape, owner, kind))
                continue;
            const bool otherTable = owner >= 0 && shape.table != owner;
            for (const int first : {0, 1}) {
                if (first == 1 && !firstMayBeLost)
                    break;
                if (widthFits(i, first + classes.size(), otherTable) &&
                    suitsShape(classes, QByteArrayView(shape.columns).sliced(first)) &&
                    !visit(shape, first))
                    return;
            }
        }
    }

    // The ways a record's values may fit the shapes a page's records may have (shape i's rows
    // read whole: way 2i; its first value lost: way 2i + 1), as bits, for the values read one
    // at a time: which ways each class at each place still leaves.
    struct FitTable
    {
        qsizetype words = 0;     // of 64 ways each
        qsizetype positions = 0; // the most values a way has
        std::vector<quint64> start;
        // By place and class (classIndex): the ways whose column at that place suits it.
        std::vector<quint64> suits;
        // By place: the ways whose records may end after the value there.
        std::vector<quint64> endsAt;
    };

    void clearFitTables()
    {
        m_fitTables.clear();
        m_lastFitTable = nullptr;
    }

    static int classIndex(char valueClass)
    {
        switch (valueClass) {
        case 'N':
            return 0;
        case 'I':
            return 1;
        case 'R':
            return 2;
        case 'T':
            return 3;
        default:
            return 4;
        }
    }

    // The table of the place the bytes handed in lie on, made once for each owner and kind of
    // page.
    [[nodiscard]] const FitTable &fitTable() const
    {
        const int key = (m_table * 4 + int(m_kind)) * 2 + (m_freedPage ? 1 : 0);
        if (m_lastFitTable && m_lastFitKey == key)
            return *m_lastFitTable;
        if (const auto known = m_fitTables.find(key); known != m_fitTables.end()) {
            m_lastFitKey = key;
            return *(m_lastFitTable = &known->second);
        }
        FitTable table;
        table.words = (2 * m_shapes.size() + 63) / 64;
        table.positions = m_widestShape;
        table.start.assign(size_t(table.words), 0);
        table.suits.assign(size_t(table.positions * 5 * table.words), 0);
        table.endsAt.assign(size_t(table.positions * table.words), 0);
        for (qsizetype i = 0; i < m_shapes.size(); ++i) {
            const LiveRecords::Shape &shape = m_shapes.at(i);
            if (!shapeOnPage(shape, m_table, m_kind))
                continue;
            const bool other = m_table >= 0 && shape.table != m_table;
            for (const int first : {0, 1}) {
                const qsizetype way = 2 * i + first;
                const quint64 bit = quint64(1) << (way % 64);
                table.start[size_t(way / 64)] |= bit;
                for (qsizetype k = 0; first + k < shape.columns.size(); ++k) {
                    for (int c = 0; c < 5; ++c) {
                        if (suitsColumn("NIRTB"[c], shape.columns.at(first + k)))
                            table.suits[size_t((k * 5 + c) * table.words + way / 64)] |= bit;
                    }
                    if (widthFits(i, first + k + 1, other))
                        table.endsAt[size_t(k * table.words + way / 64)] |= bit;
                }
            }
        }
        m_lastFitKey = key;
        return *(m_lastFitTable = &m_fitTables.emplace(key, std::move(table)).first->second);
    }

    // Whether a record of classes that grow one at a time may be the database's (fit() before
    // its texts are read, asked of every header end a reading tries, each one class longer):
    // which ways of fitting a shape the classes so far still suit is kept, so a header end
    // looks only at those, never at every shape's columns again.
    class GrowingFit
    {
    public:
        explicit GrowingFit(const RecordCollector &collector) : m_collector(collector) {}

        void restart(bool firstMayBeLost)
        {
            m_table = &m_collector.fitTable();
            m_alive = m_table->start;
            if (!firstMayBeLost) {
                for (quint64 &word : m_alive)
                    word &= 0x5555555555555555ULL; // the ways read whole
            }
            m_count = 0;
            m_schema = m_collector.m_table < 0 || m_collector.m_table == m_collector.m_schemaTable;
        }

        void add(char value)
        {
            if (m_count < m_table->positions) {
                const quint64 *suits =
                    &m_table->suits[size_t((m_count * 5 + classIndex(value)) * m_table->words)];
                for (qsizetype w = 0; w < m_table->words; ++w)
                    m_alive[size_t(w)] &= suits[w];
            } else {
                std::fill(m_alive.begin(), m_alive.end(), 0);
            }
            // A row of the schema: five values of these classes.
            constexpr QByteArrayView schemaRow = "TTTIT";
            m_schema =
                m_schema && m_count < schemaRow.size() && suitsColumn(value, schemaRow.at(m_count));
            ++m_count;
        }

        // Whether the classes added may be a record of the database.
        [[nodiscard]] bool fits() const
        {
            const bool index = m_collector.m_kind == PageKind::Index;
            if (index && m_collector.m_anyRecord)
                return false;
            if (!index && (m_collector.m_anyRecord || (m_schema && m_count == 5)))
                return true;
            if (m_count < 1 || m_count > m_table->positions)
                return false;
            const quint64 *ends = &m_table->endsAt[size_t((m_count - 1) * m_table->words)];
            for (qsizetype w = 0; w < m_table->words; ++w) {
                if (m_alive[size_t(w)] & ends[w])
                    return true;
            }
            return false;
        }

        // Whether a record of the database may begin with them.
        [[nodiscard]] bool mayGrow() const
        {
            if (m_collector.m_kind == PageKind::Index && m_collector.m_anyRecord)
                return false;
            if (m_collector.m_kind == PageKind::Index)
                return std::any_of(m_alive.cbegin(), m_alive.cend(),
                                   [](quint64 word) { return word != 0; });
            return m_collector.m_anyRecord || m_schema ||
                   std::any_of(m_alive.cbegin(), m_alive.cend(),
                               [](quint64 word) { return word != 0; });
        }

    private:
        const RecordCollector &m_collector;
        const FitTable *m_table = nullptr;
        std::vector<quint64> m_alive;
        qsizetype m_count = 0;
        bool m_schema = false;
    };

    // The prefix the reader asks of the headers it reads whole for this collector (their own
    // first type intact).
    class ShapePrefix : public HeaderPrefix
    {
    public:
        explicit ShapePrefix(const RecordCollector &collector) : m_growing(collector) {}
        void restart() override { m_growing.restart(false); }
        bool mayGrowWith(char valueClass) override
        {
            m_growing.add(valueClass);
            return m_growing.mayGrow();
        }

    private:
        GrowingFit m_growing;
    };

    // Whether a record of shape may be read on a page of table owner (-1: not known) of that
    // kind: on a table's page no index's entries and no rows of a table without row ids; on
    // an index's page only the rows of the table without row ids whose b-tree it is; elsewhere
    // another table's rows only where a record of it fits too narrowly to be anything else.
    [[nodiscard]] bool shapeOnPage(const LiveRecords::Shape &shape, int owner, PageKind kind) const
    {
        // (A freed page keeps the kind it had: of which b-tree it was, nothing says.)
        if (kind == PageKind::Index)
            return shape.withoutRowId && (owner >= 0 ? shape.table == owner : m_freedPage);
        const bool onTablePage = kind == PageKind::Table;
        if (onTablePage && shape.withoutRowId)
            return false;
        // A page of a table's b-tree holds its rows: a record that would be another table's is
        // bytes that only look like one (a small table's form fits much). But a page another
        // table took after it was freed keeps that table's records (the guids of deleted
        // messages, kept for syncing, take the pages the messages left): a record of a table of
        // many columns, each of its kind, that many, fits so narrowly that it is one.
        if (onTablePage && shape.index)
            return false;
        return owner < 0 || shape.table == owner || shape.columns.size() >= kNarrowFitColumns;
    }

    // Whether a record of width values (the first lost counted) has as many as a shape's records:
    // all of its columns, or as many as records of it the database still holds have (written
    // before columns were added; of a table the page is not, no such guess).
    [[nodiscard]] bool widthFits(qsizetype shape, qsizetype width, bool otherTable = false) const
    {
        const qsizetype columns = m_shapes.at(shape).columns.size();
        return width == columns ||
               (!otherTable && width < columns && m_olderWidths.value(shape).contains(int(width)));
    }

    // Whether a record read can be the database's; an index's entry is marked as such.
    bool admit(RecordRead &record) const
    {
        const Fit kind = fit(record);
        record.indexEntry = kind == Fit::IndexEntry;
        return kind != Fit::None;
    }

    RecordReader m_reader;
    ShapePrefix m_prefix{*this};
    // By owner and kind of page (fitTable), the one asked last apart; a node's place holds.
    mutable std::unordered_map<int, FitTable> m_fitTables;
    mutable const FitTable *m_lastFitTable = nullptr;
    mutable int m_lastFitKey = 0;
    quint32 m_pageSize = 0;
    quint32 m_usableSize = 0;
    TextEncoding m_encoding = TextEncoding::Utf8;
    int m_table = -1;                 // whose b-tree the page belongs to, when known
    int m_schemaTable = -1;           // sqlite_master's place among the tables
    const uchar *m_pageEnd = nullptr; // of the page the bytes handed in lie on
    bool m_withLoose = true;
    bool m_anyRecord = true; // nothing says what the database's records are
    bool m_looseHere = true;
    bool m_gapOfLivePage = false;
    bool m_freedPage = false;
    PageKind m_kind = PageKind::Unknown;
    QList<LiveRecords::Shape> m_shapes;
    qsizetype m_widestShape = 0; // the most columns of a table or index
    // Of the records on the database's b-tree pages: their classes, and where they lie.
    QSet<QByteArray> m_seenShapes;
    QSet<QPair<SourceId, QByteArray>> m_liveShapes;
    QHash<qsizetype, QSet<int>> m_olderWidths; // by shape: fewer columns its records have
    SourceId m_source = 0;
    QList<CarvedPiece> m_pieces;
    QHash<QByteArray, QList<qsizetype>> m_byKey;
    QHash<QPair<qint64, QByteArray>, qsizetype> m_byRowTexts;
    QSet<SourceId> m_claimed;
    PrintableScanner m_loose;
    QList<SourceId> m_looseSources; // per loose text
    // By offset of the page the bytes handed in lie on: whether a record header there may
    // follow an overflow chain, for the stretch end asked of it, as set after the place was.
    struct OverflowKnown
    {
        quint64 place = 0; // m_placeCount when it was asked; 0: never
        const uchar *end = nullptr;
        bool may = false;
    };
    std::vector<OverflowKnown> m_overflowKnown;
    // By offset of the page: typesLeft, for the end and place it was counted from.
    struct TypesLeft
    {
        quint64 place = 0;
        const uchar *end = nullptr;
        const uchar *from = nullptr;
        qint64 steps = 0;
    };
    std::vector<TypesLeft> m_typesLeft;
    quint64 m_placeCount = 0;
    // Candidate cells a file's free space may try in all, in proportion to its size: a
    // crafted file can't make the search run for long, it only leaves its free space read as
    // loose text.
    qint64 m_budget = 0;
};

// Whether a freed page held the continuation of a record's payload: no b-tree page (a freed
// one keeps its header) nor a trunk of the free list (which may have been anything), it starts
// with the number of a page of the file (the next of its chain, or none) and payload bytes
// right after. The record it belongs to is one trace where its start is found; its middle
// alone is none, nor are its words records.
bool continuesPayload(const uchar *page, qint64 number, qint64 pageCount,
                      const std::vector<bool> &isTrunk)
{
    if (isBtreePage(page, number == 1) || isTrunk[size_t(number)] || be32(page) > pageCount)
        return false;
    return std::any_of(page + 4, page + 36, [](uchar b) { return b != 0; });
}

// Which table each page of a file's b-trees belongs to: the interior pages of tables name
// their children, and a table's pages are those reached from its root.
class TableTrees
{
public:
    void addPage(quint32 number, const uchar *page, quint32 pageSize)
    {
        // Interior pages of tables, and of indexes: a table without row ids is one.
        const bool firstPage = number == 1;
        if (page[firstPage ? 100 : 0] != 5 && page[firstPage ? 100 : 0] != 2)
            return;
        std::vector<quint32> &children = m_children[number];
        for (const quint32 offset : pageCells(page, pageSize, firstPage)) {
            if (offset + 4 <= pageSize)
                children.push_back(be32(page + offset));
        }
        children.push_back(be32(page + (firstPage ? 100 : 0) + 8));
    }

    // By page number (the vector has room for pageCount + 1): the place in roots of the table
    // the page belongs to, or -1. A page reached from two roots, or twice, is taken once.
    [[nodiscard]] std::vector<int> owners(const QList<quint32> &roots, qint64 pageCount) const
    {
        std::vector<int> owner(size_t(pageCount) + 1, -1);
        std::vector<quint32> next;
        for (qsizetype t = 0; t < roots.size(); ++t) {
            next.assign(1, roots.at(t));
            while (!next.empty()) {
                const quint32 number = next.back();
                next.pop_back();
                if (number < 1 || number > pageCount || owner[number] >= 0)
                    continue;
                owner[number] = int(t);
                const auto children = m_children.constFind(number);
                if (children != m_children.constEnd())
                    next.insert(next.end(), children->cbegin(), children->cend());
            }
        }
        return owner;
    }

private:
    QHash<quint32, std::vector<quint32>> m_children;
};

// The frames of a write-ahead log, in order: the page each holds (0 for a frame whose header
// names none).
std::vector<quint32> logFrames(const QFile &log, quint32 pageSize, OverflowPages &pages)
{
    std::vector<quint32> frames;
    const qint64 frameBytes = kFrameHeaderBytes + pageSize;
    const qint64 size = log.size();
    uchar header[8];
    qint64 transaction = 0; // the first frame of the transaction being read
    for (qint64 at = kLogHeaderBytes; at + frameBytes <= size; at += frameBytes) {
        if (!readAt(log.handle(), at, reinterpret_cast<char *>(header), 8))
            break;
        const qint64 frame = qint64(frames.size());
        frames.push_back(be32(header));
        pages.addFrame(frame, frames.back());
        // A commit frame names the database's size after it: the transaction ends there.
        if (be32(header + 4) != 0) {
            pages.endTransaction(transaction, frame);
            transaction = frame + 1;
        }
    }
    if (!frames.empty())
        pages.endTransaction(transaction, qint64(frames.size()) - 1);
    return frames;
}

} // namespace

namespace SQLite {

DeletedFragments deletedFragments(const QString &path, Links links)
{
    QFile file;
    if (!openCarvedFile(file, path, links))
        return DeletedFragments();
    const qint64 fileSize = file.size();
    const QByteArray first = fileSize > 100 ? file.read(100) : QByteArray();
    std::optional<Header> header = readHeader(first);
    if (!header)
        return DeletedFragments();
    const quint32 pageSize = header->pageSize;
    const qint64 pageCount = fileSize / pageSize;
    std::vector<bool> isTrunk;
    const std::vector<bool> isFree =
        freePages(file, fileSize, pageSize, header->firstTrunk, &isTrunk);

    OverflowPages pages(file.handle(), pageCount, pageSize);
    // The write-ahead log's frames hold whole pages of older versions.
    QFile log;
    std::vector<quint32> frames;
    if (openCarvedFile(log, path + QStringLiteral("-wal"), links)) {
        frames = logFrames(log, pageSize, pages);
        pages.setLog(log.handle());
    }
    QByteArray page(pageSize, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<const uchar *>(page.constData());
    const auto readFrame = [&](size_t i) {
        return readAt(log.handle(),
                      kLogHeaderBytes + qint64(i) * (kFrameHeaderBytes + pageSize) +
                          kFrameHeaderBytes,
                      page.data(), pageSize);
    };
    if (!frames.empty())
        header->encoding = encodingInLog(log, pageSize).value_or(header->encoding);
    else
        pages.setFreePages(&isFree, &isTrunk);
    // With a log the file's own pages are an older state: rows live in them may be deleted
    // in the log, so their cells are read too (those still live are left out at the end).
    const bool olderState = !frames.empty();

    // What SQLite reads of the database now: the shapes of its records, then the records
    // still live that carved ones may be copies of.
    const LiveRecords live(path, links);
    RecordCollector out(*header, pages, live.recordShapes(), fileSize + log.size());
    out.setSchemaTable(int(live.tableRoots().indexOf(1)));
    TableTrees tree;

    // First every page once, in order, by chunks of whole pages (memory stays flat however
    // large the file is): the widths of the records the database holds, the cells of an older
    // state, and the records whole on freed pages with the overflow pages they name. What
    // needs those to be read (freeblocks, gaps, the rest of freed pages) comes after.
    std::vector<quint32> freed;
    std::vector<quint32> withFreeSpace;
    const qint64 pagesPerChunk =
        std::max<qint64>(1, std::min(kCarveChunkBytes / pageSize, pageCount));
    QByteArray chunk(pagesPerChunk * pageSize, Qt::Uninitialized);
    bool more = file.seek(0);
    for (qint64 firstPage = 1; more && firstPage <= pageCount && !out.full();
         firstPage += pagesPerChunk) {
        const qint64 count = std::min(pagesPerChunk, pageCount - firstPage + 1);
        const qint64 got = file.read(chunk.data(), count * pageSize);
        const qint64 whole = std::max<qint64>(got, 0) / pageSize;
        const auto *data = reinterpret_cast<const uchar *>(chunk.constData());
        for (qint64 i = 0; i < whole && !out.full(); ++i) {
            const qint64 number = firstPage + i;
            const uchar *onPage = data + i * pageSize;
            out.setPlace(number, -1, onPage, number == 1);
            if (isFree[size_t(number)]) {
                // Not a freed page of payload continuation (see below).
                if (!continuesPayload(onPage, number, pageCount, isTrunk)) {
                    out.setFreedPage(true);
                    out.scanIntactCells(onPage, onPage + pageSize);
                    freed.push_back(quint32(number));
                }
            } else if (isBtreePage(onPage, number == 1)) {
                out.noteShapes(onPage, pageSize, number == 1);
                if (olderState)
                    out.addPointedCells(onPage, pageSize, number == 1);
                else
                    tree.addPage(quint32(number), onPage, pageSize);
                withFreeSpace.push_back(quint32(number));
            }
        }
        more = whole == count;
    }
    std::vector<size_t> btreeFrames;
    for (size_t i = 0; i < frames.size() && !out.full(); ++i) {
        if (frames[i] == 0 || !readFrame(i) || !isBtreePage(bytes, frames[i] == 1))
            continue;
        out.setPlace(pages.frameSource(qint64(i)), qint64(i), bytes, frames[i] == 1);
        out.noteShapes(bytes, pageSize, frames[i] == 1);
        out.addPointedCells(bytes, pageSize, frames[i] == 1);
        btreeFrames.push_back(i);
    }

    // Then the free space of b-tree pages, in the file and in the log.
    const auto freeSpace = [&out, pageSize, bytes](bool firstPage) {
        walkBtreePage(
            bytes, pageSize, firstPage,
            [&out](const uchar *begin, const uchar *end) {
                out.scanCells(begin, end);
                return true;
            },
            [&out](const uchar *begin, const uchar *end) {
                out.scanFreeblock(begin, end);
                return true;
            });
    };
    // Without a log, the file is the database's state, and each of its b-tree pages belongs
    // to the table whose root it is reached from.
    const std::vector<int> owners = tree.owners(live.tableRoots(), pageCount);
    out.setPageOwners(owners);
    for (const quint32 number : withFreeSpace) {
        if (out.full())
            break;
        if (!readAt(file.handle(), qint64(number - 1) * pageSize, page.data(), pageSize))
            continue;
        out.setPlace(number, -1, bytes, number == 1);
        out.setTable(owners[number]);
        out.setGapOfLivePage(true);
        freeSpace(number == 1);
    }
    for (const size_t i : btreeFrames) {
        if (out.full() || !readFrame(i))
            break;
        out.setPlace(pages.frameSource(qint64(i)), qint64(i), bytes, frames[i] == 1);
        out.setGapOfLivePage(true);
        freeSpace(frames[i] == 1);
    }

    // And the rest of the freed pages, but for those another record's payload continued on.
    for (const quint32 number : freed) {
        if (out.full())
            break;
        if (out.claimed(number) ||
            !readAt(file.handle(), qint64(number - 1) * pageSize, page.data(), pageSize))
            continue;
        // What a trunk holds past its entries is read for records only: its own first bytes
        // are gone, and whether it held cells or a payload's continuation with them.
        out.setPlace(number, -1, bytes, number == 1, !isTrunk[number]);
        // Cells freed on it before it was freed whole keep the freeblock headers SQLite wrote.
        out.setFreedPage(true);
        out.scanCells(bytes, bytes + pageSize);
    }
    return out.finish(live);
}

} // namespace SQLite
