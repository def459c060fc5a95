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

// How much of a UTF-16 text reads as something written: nothing unassigned or private, no C1
// control, a combining mark only after a letter, and no word whose letters change script.
// Bytes of numbers and headers decode as valid UTF-16 almost always, as letters of scripts
// picked at random; real words keep to one. The length of the longest start that does, in
// code units and never inside a surrogate pair: the whole text when all of it reads so.
template<typename UnitAt> qsizetype writtenPrefix(qsizetype size, const UnitAt &unitAt)
{
    // Text in the other byte order: ASCII read a byte off or byte-swapped is one CJK
    // ideograph or sign after another whose low byte is 0 (U+6400 for "d"). Written text
    // holds few of them: at most one, or no more than half its characters, and never three in
    // a row (but for the ideographic space, which may well indent).
    const auto fewSwapped = [](qsizetype swapped, qsizetype length) {
        return swapped < 2 || swapped * 2 <= length;
    };
    const auto isSwapped = [](char16_t unit) {
        return (unit & 0xFF) == 0 && unit >= 0x2000 && unit <= 0x7E00;
    };
    constexpr int kMostSwappedInARow = 2;
    qsizetype longest = 0; // the longest start that reads as written so far
    qsizetype swapped = 0;
    int inARow = 0;
    int group = -1; // the current word's script; -1 between words
    bool afterLetter = false;
    for (qsizetype i = 0; i < size;) {
        char32_t code = unitAt(i);
        qsizetype units = 1;
        if (QChar::isHighSurrogate(code) && i + 1 < size) {
            code = QChar::surrogateToUcs4(char16_t(code), unitAt(i + 1));
            units = 2;
        }
        for (qsizetype u = 0; u < units; ++u)
            swapped += isSwapped(unitAt(i + u)) ? 1 : 0;
        inARow = units == 1 && isSwapped(char16_t(code)) && code != 0x3000 ? inARow + 1 : 0;
        if (inARow > kMostSwappedInARow)
            break;
        const CharTraits traits = charTraits(code);
        const auto category = QChar::Category(traits.category);
        if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse ||
            (code >= 0x80 && code <= 0x9F))
            break;
        const auto script = QChar::Script(traits.script);
        const bool ofScript = script != QChar::Script_Common && script != QChar::Script_Inherited;
        if (traits.mark) {
            // A mark of a script of its own belongs to a letter of that script.
            if (!afterLetter || (ofScript && group >= 0 && scriptGroup(script) != group))
                break;
        } else if (!traits.letter) {
            group = -1;
            afterLetter = false;
        } else {
            if (ofScript) {
                const int letters = scriptGroup(script);
                if (group >= 0 && letters != group)
                    break;
                group = letters;
            }
            afterLetter = true;
        }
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
