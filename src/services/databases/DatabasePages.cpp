#include "DatabasePages.h"

#include "Files.h"

#include <cstring>
#include <vector>

#include <unistd.h>

namespace DatabasePages {
namespace {

constexpr quint32 kMaxTrunkPages = 500000;

quint64 loadWord(const uchar *p)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

bool isControl(char32_t code)
{
    return (code < 32 && code != '\t' && code != '\n' && code != '\r') || code == 127;
}

// Letters of scripts that share words: Han with the Japanese syllabaries and Korean.
int scriptGroup(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return QChar::Script_Han;
    default:
        return script;
    }
}

// What the check of written text asks of a character: its category, script, and whether it is
// a mark or a letter. Looked up per character of every field a candidate record holds, so those
// of the Basic Multilingual Plane are taken from a table made once; others are asked for.
struct CharTraits
{
    quint8 category = QChar::Other_NotAssigned;
    quint8 script = QChar::Script_Unknown;
    bool mark = false;
    bool letter = false;
};
static_assert(QChar::ScriptCount <= 256);

CharTraits traitsOf(char32_t code)
{
    return {quint8(QChar::category(code)), quint8(QChar::script(code)), QChar::isMark(code),
            QChar::isLetter(code)};
}

CharTraits charTraits(char32_t code)
{
    static const std::vector<CharTraits> table = [] {
        std::vector<CharTraits> traits(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c)
            traits[c] = traitsOf(c);
        return traits;
    }();
    return code < 0x10000 ? table[code] : traitsOf(code);
}

// A code unit of ASCII read a byte off or byte-swapped: text in the other byte order reads as
// one CJK ideograph or sign after another whose low byte is 0 (U+6400 for "d").
bool isSwappedUnit(char16_t unit)
{
    return (unit & 0xFF) == 0 && unit >= 0x2000 && unit <= 0x7E00;
}

// How text read so far stands, as far as the next character's reading depends on it.
struct WrittenState
{
    int group = -1; // the current word's script; -1 between words
    bool afterLetter = false;
    int inARow = 0; // units of swapped ASCII one after another
};

// Reads one character of UTF-16 text (units code units long) after those state has read:
// whether the text still reads as something written with it, and state on past it. Nothing
// unassigned or private, no C1 control, a combining mark only after a letter, no word whose
// letters change script, and never three units of swapped ASCII in a row (but for the
// ideographic space, which may well indent). Bytes of numbers and headers decode as valid
// UTF-16 almost always, as letters of scripts picked at random; real words keep to one.
Q_ALWAYS_INLINE bool readsOnAsWritten(WrittenState &state, char32_t code, qsizetype units)
{
    constexpr int kMostSwappedInARow = 2;
    state.inARow =
        units == 1 && isSwappedUnit(char16_t(code)) && code != 0x3000 ? state.inARow + 1 : 0;
    if (state.inARow > kMostSwappedInARow)
        return false;
    const CharTraits traits = charTraits(code);
    const auto category = QChar::Category(traits.category);
    if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse ||
        (code >= 0x80 && code <= 0x9F))
        return false;
    const auto script = QChar::Script(traits.script);
    const bool ofScript = script != QChar::Script_Common && script != QChar::Script_Inherited;
    if (traits.mark) {
        // A mark of a script of its own belongs to a letter of that script.
        if (!state.afterLetter ||
            (ofScript && state.group >= 0 && scriptGroup(script) != state.group))
            return false;
    } else if (!traits.letter) {
        state.group = -1;
        state.afterLetter = false;
    } else {
        if (ofScript) {
            const int letters = scriptGroup(script);
            if (state.group >= 0 && letters != state.group)
                return false;
            state.group = letters;
        }
        state.afterLetter = true;
    }
    return true;
}

// How much of a UTF-16 text reads as something written (see readsOnAsWritten), with few
// units of swapped ASCII in all: written text holds at most one, or no more than half its
// characters. The length of the longest start that does, in code units and never inside a
// surrogate pair: the whole text when all of it reads so.
template<typename UnitAt> qsizetype writtenPrefix(qsizetype size, const UnitAt &unitAt)
{
    const auto fewSwapped = [](qsizetype swapped, qsizetype length) {
        return swapped < 2 || swapped * 2 <= length;
    };
    qsizetype longest = 0; // the longest start that reads as written so far
    qsizetype swapped = 0;
    WrittenState state;
    for (qsizetype i = 0; i < size;) {
        char32_t code = unitAt(i);
        qsizetype units = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < size) {
            code = QChar::surrogateToUcs4(char16_t(code), unitAt(i + 1));
            units = 2;
        }
        for (qsizetype u = 0; u < units; ++u)
            swapped += isSwappedUnit(unitAt(i + u)) ? 1 : 0;
        if (!readsOnAsWritten(state, code, units))
            break;
        i += units;
        if (fewSwapped(swapped, i))
            longest = i;
    }
    return longest;
}

bool readsAsWritten(QStringView text)
{
    return writtenPrefix(text.size(), [text](qsizetype i) { return text.at(i).unicode(); }) ==
           text.size();
}

// The code units of UTF-16 bytes as they stand.
QString utf16Units(const uchar *s, qsizetype units, bool littleEndian)
{
    QString text(units, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < units; ++i) {
        const uchar first = s[2 * i];
        const uchar second = s[2 * i + 1];
        out[i] = littleEndian ? char16_t(second << 8 | first) : char16_t(first << 8 | second);
    }
    return text;
}

std::optional<QString> decodeUtf16(const uchar *s, qsizetype n, bool littleEndian)
{
    if (n % 2 != 0)
        return std::nullopt;
    QString text = utf16Units(s, n / 2, littleEndian);
    const char16_t *out = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = out[i];
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(out[i + 1]))
                return std::nullopt;
            ++i;
        } else if (QChar::isLowSurrogate(unit) || isControl(unit) || unit == 0xFFFE ||
                   unit == 0xFFFF) {
            return std::nullopt;
        }
    }
    if (!readsAsWritten(text))
        return std::nullopt;
    return text;
}

} // namespace

std::optional<Header> readHeader(const QByteArray &first100)
{
    if (first100.size() < 100 || !first100.startsWith("SQLite format 3"))
        return std::nullopt;
    const auto *head = reinterpret_cast<const uchar *>(first100.constData());
    Header header;
    const quint32 sizeField = be16(head + 16);
    header.pageSize = sizeField == 1 ? 65536 : sizeField;
    if (header.pageSize < 512 || header.pageSize % 512 != 0)
        return std::nullopt;
    // The format wants at least 480 usable bytes; a larger reserve is a corrupt header,
    // read as if nothing were reserved.
    const quint32 reserved = head[20];
    header.usableSize =
        header.pageSize - reserved >= 480 ? header.pageSize - reserved : header.pageSize;
    header.firstTrunk = be32(head + 32);
    switch (be32(head + 56)) {
    case 2:
        header.encoding = TextEncoding::Utf16le;
        break;
    case 3:
        header.encoding = TextEncoding::Utf16be;
        break;
    default:
        header.encoding = TextEncoding::Utf8;
        break;
    }
    return header;
}

std::optional<TextEncoding> encodingInLog(const QFile &log, quint32 pageSize)
{
    constexpr qint64 kLogHeader = 32;
    constexpr qint64 kFrameHeader = 24;
    const qint64 frameBytes = kFrameHeader + pageSize;
    const qint64 frames = (log.size() - kLogHeader) / frameBytes;
    uchar number[4];
    for (qint64 frame = frames - 1; frame >= 0; --frame) {
        const qint64 at = kLogHeader + frame * frameBytes;
        if (::pread(log.handle(), number, 4, at) != 4)
            return std::nullopt;
        if (be32(number) != 1)
            continue;
        QByteArray first(100, Qt::Uninitialized);
        if (::pread(log.handle(), first.data(), 100, at + kFrameHeader) != 100)
            return std::nullopt;
        if (const std::optional<Header> header = readHeader(first))
            return header->encoding;
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<bool> freePages(QFile &file, qint64 fileSize, quint32 pageSize, quint32 firstTrunk,
                            std::vector<bool> *trunks)
{
    const qint64 pageCount = fileSize / pageSize;
    std::vector<bool> isFree(size_t(pageCount) + 2, false);
    std::vector<bool> seenTrunk(size_t(pageCount) + 2, false);
    QByteArray page;
    quint32 trunk = firstTrunk;
    for (quint32 taken = 0; trunk != 0 && taken < kMaxTrunkPages; ++taken) {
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
    if (trunks)
        *trunks = std::move(seenTrunk);
    return isFree;
}

bool openCarvedFile(QFile &file, const QString &path, SQLite::Links links)
{
    const QIODevice::OpenMode mode = QIODevice::ReadOnly | QIODevice::Unbuffered;
    return links == SQLite::Links::Follow ? openRegularFile(file, path, mode)
                                          : openRegularFileNoFollow(file, path, mode);
}

namespace {

// The length of the strict UTF-8 character at s, of the n bytes there (no overlong form, no
// surrogate, nothing past U+10FFFF); 0 when none starts there.
int utf8CharLength(const uchar *s, qsizetype n)
{
    const uchar c = s[0];
    if (c < 0x80)
        return 1;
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
        return 0;
    }
    if (n < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (s[k] & 0x3F);
    }
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
        return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF))
        return 0;
    return length;
}

} // namespace

qsizetype validUtf8Prefix(const uchar *s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        while (n - i >= 8 && (loadWord(s + i) & 0x8080808080808080ULL) == 0)
            i += 8;
        if (i == n)
            break;
        const uchar c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8CharLength(s + i, n - i);
        if (length == 0)
            return i;
        i += length;
    }
    return n;
}

std::optional<QString> decodeText(const uchar *s, qsizetype n, TextEncoding encoding)
{
    if (encoding != TextEncoding::Utf8)
        return decodeUtf16(s, n, encoding == TextEncoding::Utf16le);
    if (validUtf8Prefix(s, n) != n || std::any_of(s, s + n, [](uchar c) { return isControl(c); }))
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char *>(s), n);
}

qsizetype textPrefix(const uchar *s, qsizetype n, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8) {
        const qsizetype valid = validUtf8Prefix(s, n);
        const uchar *control = std::find_if(s, s + valid, [](uchar c) { return isControl(c); });
        return control - s;
    }
    const bool littleEndian = encoding == TextEncoding::Utf16le;
    const auto unitAt = [&](qsizetype i) {
        return littleEndian ? char16_t(s[2 * i + 1] << 8 | s[2 * i])
                            : char16_t(s[2 * i] << 8 | s[2 * i + 1]);
    };
    const qsizetype units = n / 2;
    qsizetype i = 0;
    while (i < units) {
        const char16_t unit = unitAt(i);
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= units || !QChar::isLowSurrogate(unitAt(i + 1)))
                break;
            i += 2;
            continue;
        }
        if (QChar::isLowSurrogate(unit) || isControl(unit) || unit == 0xFFFE || unit == 0xFFFF)
            break;
        ++i;
    }
    // Valid UTF-16 is not yet text: decodeText reads only what reads as written, and a field
    // overwritten by other bytes mostly stops doing so where they begin.
    return 2 * writtenPrefix(i, unitAt);
}

QString decodeTextPrefix(const uchar *s, qsizetype n, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(reinterpret_cast<const char *>(s), n);
    return utf16Units(s, n / 2, encoding == TextEncoding::Utf16le);
}

void TextReach::setPage(const uchar *begin, const uchar *end)
{
    m_begin = begin;
    m_end = end;
    m_built = false;
    m_balanceBuilt = false;
}

char16_t TextReach::unitAt(qsizetype at) const
{
    const uchar *p = m_begin + at;
    return m_encoding == TextEncoding::Utf16le ? char16_t(p[1] << 8 | p[0])
                                               : char16_t(p[0] << 8 | p[1]);
}

void TextReach::build()
{
    m_built = true;
    const qsizetype size = m_end - m_begin;
    if (m_encoding == TextEncoding::Utf8) {
        m_stop.resize(size_t(size) + 1);
        m_stop[size_t(size)] = qint32(size);
        for (qsizetype at = size - 1; at >= 0; --at) {
            const int length = utf8CharLength(m_begin + at, size - at);
            m_stop[size_t(at)] = length > 0 && !isControl(m_begin[at])
                                     ? m_stop[size_t(at + length)]
                                     : qint32(at);
        }
        return;
    }
    m_stop.resize(size_t(size) + 2);
    m_nextSwapped.resize(size_t(size) + 2);
    for (qsizetype at = size + 1; at >= 0; --at) {
        if (at + 2 > size) {
            m_stop[size_t(at)] = qint32(at);
            m_nextSwapped[size_t(at)] = qint32(size + 2);
            continue;
        }
        const char16_t unit = unitAt(at);
        m_nextSwapped[size_t(at)] =
            isSwappedUnit(unit) ? qint32(at) : m_nextSwapped[size_t(at + 2)];
        if (QChar::isHighSurrogate(unit)) {
            const bool paired = at + 4 <= size && QChar::isLowSurrogate(unitAt(at + 2));
            m_stop[size_t(at)] = paired ? m_stop[size_t(at + 4)] : qint32(at);
        } else if (QChar::isLowSurrogate(unit) || isControl(unit) || unit == 0xFFFE ||
                   unit == 0xFFFF) {
            m_stop[size_t(at)] = qint32(at);
        } else {
            m_stop[size_t(at)] = m_stop[size_t(at + 2)];
        }
    }
    m_swappedBefore.resize(size_t(size) + 2);
    m_swappedBefore[0] = 0;
    m_swappedBefore[1] = 0;
    for (qsizetype at = 0; at + 2 <= size + 1; ++at) {
        const bool swapped = at + 2 <= size && isSwappedUnit(unitAt(at));
        m_swappedBefore[size_t(at + 2)] = m_swappedBefore[size_t(at)] + (swapped ? 1 : 0);
    }
    m_knownCount.assign(size_t(size) + 2, 0);
    m_known.resize((size_t(size) + 2) * kKnownPerOffset);
}

qsizetype TextReach::prefix(const uchar *s, qsizetype n)
{
    if (!onPage(s, n))
        return textPrefix(s, n, m_encoding);
    if (!m_built)
        build();
    return m_encoding == TextEncoding::Utf8 ? prefix8(s - m_begin, n) : prefix16(s - m_begin, n);
}

bool TextReach::valid(const uchar *s, qsizetype n)
{
    if (!onPage(s, n))
        return decodeText(s, n, m_encoding).has_value();
    if (!m_built)
        build();
    const qsizetype at = s - m_begin;
    if (m_encoding == TextEncoding::Utf8)
        return prefix8(at, n) == n;
    // All of it valid units, not ending inside a surrogate pair, read as written, and with
    // few units of swapped ASCII in all (what prefix16 answers n for, asked no further).
    if (n % 2 != 0 || n == 0)
        return n == 0;
    const qsizetype end = at + n;
    const qsizetype stop = m_stop[size_t(at)];
    if (stop < end || (stop > end && QChar::isHighSurrogate(unitAt(end - 2))))
        return false;
    if (writtenBreak(at) < end)
        return false;
    const qsizetype swapped = m_swappedBefore[size_t(end)] - m_swappedBefore[size_t(at)];
    return swapped < 2 || swapped * 2 <= n / 2;
}

qsizetype TextReach::prefix8(qsizetype at, qsizetype n) const
{
    // Where text from at stops, if that is within n; otherwise the last character that
    // ends within n (a byte that continues a character belongs to the one before).
    const qsizetype stop = m_stop[size_t(at)];
    if (stop <= at + n)
        return stop - at;
    qsizetype end = at + n;
    while (end > at && (m_begin[end] & 0xC0) == 0x80)
        --end;
    return end - at;
}

qsizetype TextReach::prefix16(qsizetype at, qsizetype n)
{
    const qsizetype units = n / 2;
    if (units == 0)
        return 0;
    const qsizetype end = at + 2 * units;
    // The valid units from at within n, never half a surrogate pair.
    const qsizetype stop = m_stop[size_t(at)];
    const qsizetype valid = stop <= end                                ? (stop - at) / 2
                            : QChar::isHighSurrogate(unitAt(end - 2)) ? units - 1
                                                                       : units;
    if (valid == 0)
        return 0;
    const qsizetype reads = std::min(valid, (writtenBreak(at) - at) / 2);
    if (reads == 0)
        return 0;
    // The longest start within that with few units of swapped ASCII: fewer than two...
    qsizetype fewerThanTwo = reads;
    const qsizetype first = m_nextSwapped[size_t(at)];
    if (first < at + 2 * reads) {
        const qsizetype second = m_nextSwapped[size_t(first + 2)];
        if (second < at + 2 * reads)
            fewerThanTwo = (second - at) / 2;
    }
    // ...or at most half its units.
    const auto balance = [this](qsizetype offset) {
        return offset / 2 - 2 * qsizetype(m_swappedBefore[size_t(offset)]);
    };
    const qsizetype halfOrLess = balance(at + 2 * reads) >= balance(at)
                                     ? reads
                                     : (lastNotFewer(at, at + 2 * reads) - at) / 2;
    return 2 * std::max(fewerThanTwo, halfOrLess);
}

// The last offset of at's lane before before (and at or after at) where as many units were
// read, less twice the swapped ones, as at at: a start that long has at most half its units
// swapped, and every longer one that ends before before has more (the balance moves by one a
// unit).
qsizetype TextReach::lastNotFewer(qsizetype at, qsizetype before)
{
    const qsizetype size = m_end - m_begin;
    // The balance of an offset x lies within x / 2 and its negative, so within size / 2 + 1.
    const qsizetype lowest = -(size / 2 + 2);
    const auto bucket = [&](qsizetype offset) {
        const qsizetype balance = offset / 2 - 2 * qsizetype(m_swappedBefore[size_t(offset)]);
        return size_t((balance - lowest) * 2 + (offset & 1));
    };
    if (!m_balanceBuilt) {
        // The offsets grouped by bucket, each group in order: where each group starts in
        // m_byBalance, then the offsets.
        m_balanceBuilt = true;
        const size_t buckets = size_t(2 * (size + 5) + 2);
        m_balanceStart.assign(buckets + 1, 0);
        for (qsizetype offset = 0; offset <= size + 1; ++offset)
            ++m_balanceStart[bucket(offset) + 1];
        for (size_t b = 1; b <= buckets; ++b)
            m_balanceStart[b] += m_balanceStart[b - 1];
        m_byBalance.resize(size_t(size) + 2);
        m_balanceFill.assign(m_balanceStart.cbegin(), m_balanceStart.cend() - 1);
        for (qsizetype offset = 0; offset <= size + 1; ++offset)
            m_byBalance[size_t(m_balanceFill[bucket(offset)]++)] = qint32(offset);
    }
    const size_t b = bucket(at);
    const auto first = m_byBalance.cbegin() + m_balanceStart[b];
    const auto last = m_byBalance.cbegin() + m_balanceStart[b + 1];
    const auto after = std::lower_bound(first, last, qint32(before));
    return after == first ? at : std::max<qsizetype>(at, *(after - 1));
}

// Where text read from at, a word starting there, stops reading as written (readsOnAsWritten,
// the count of swapped units in all left to the caller): the offset of the character it stops
// at. Readings that arrive at an offset in the same state stop at the same place, so each
// state of each offset is followed once.
qsizetype TextReach::writtenBreak(qsizetype at)
{
    const qsizetype size = m_end - m_begin;
    WrittenState reading;
    m_path.clear();
    qsizetype stop = -1;
    qsizetype i = at;
    while (stop < 0) {
        if (i + 2 > size) {
            stop = i;
            break;
        }
        const quint32 state = quint32(reading.group + 1) << 3 | quint32(reading.afterLetter) << 2 |
                              quint32(reading.inARow);
        const Known *known = &m_known[size_t(i) * kKnownPerOffset];
        const int count = m_knownCount[size_t(i)];
        for (int k = 0; k < count; ++k) {
            if (known[k].state == state) {
                stop = known[k].stop;
                break;
            }
        }
        if (stop >= 0)
            break;
        m_path.emplace_back(qint32(i), qint32(state));
        char32_t code = unitAt(i);
        qsizetype units = 1;
        if (QChar::isHighSurrogate(code) && i + 4 <= size) {
            code = QChar::surrogateToUcs4(char16_t(code), unitAt(i + 2));
            units = 2;
        }
        if (!readsOnAsWritten(reading, code, units)) {
            stop = i;
            break;
        }
        i += 2 * units;
    }
    for (const auto &[offset, state] : m_path) {
        quint8 &count = m_knownCount[size_t(offset)];
        if (count < kKnownPerOffset)
            m_known[size_t(offset) * kKnownPerOffset + count++] = {quint32(state), qint32(stop)};
    }
    return stop;
}

std::vector<quint32> pageCells(const uchar *page, quint32 pageSize, bool firstPage)
{
    std::vector<quint32> cells;
    if (!isBtreePage(page, firstPage))
        return cells;
    const quint32 header = firstPage ? 100 : 0;
    const uchar type = page[header];
    const quint32 headerLength = type == 10 || type == 13 ? 8 : 12;
    const quint32 count = be16(page + header + 3);
    for (quint32 i = 0; i < count; ++i) {
        const quint32 at = header + headerLength + 2 * i;
        if (at + 2 > pageSize)
            break;
        const quint32 offset = be16(page + at);
        if (offset >= header + headerLength && offset < pageSize)
            cells.push_back(offset);
    }
    return cells;
}

} // namespace DatabasePages
