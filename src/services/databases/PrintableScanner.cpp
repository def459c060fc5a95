#include "PrintableScanner.h"

#include "DatabasePages.h"
#include "SQLite.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Tab, line feed, the printable ASCII range and every byte of a multi-byte UTF-8 sequence.
constexpr std::array<bool, 256> kRunBytes = [] {
    std::array<bool, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = b == 9 || b == 10 || (b >= 32 && b <= 126) || b >= 128;
    return table;
}();

quint64 scannerWord(const uchar *p)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

#if defined(__SSE2__)
// The bytes of [p, p + 16) that end a run, a control byte other than tab and line feed or DEL:
// one bit each, the first byte lowest.
__attribute__((always_inline)) inline quint64 runEnds16(const uchar *p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(31)), v);
    const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    const __m128i ends =
        _mm_or_si128(_mm_andnot_si128(blank, control), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    return quint64(quint16(_mm_movemask_epi8(ends)));
}
#endif

// The bytes of [p, p + n), n at most 64, that end a run: one bit each, the first byte lowest.
// The bytes from first on may be read too.
__attribute__((always_inline)) inline quint64 runEnds(const uchar *p, qsizetype n,
                                                      const uchar *first)
{
#if defined(__SSE2__)
    if (n == 64)
        return runEnds16(p) | runEnds16(p + 16) << 16 | runEnds16(p + 32) << 32 |
               runEnds16(p + 48) << 48;
    if (n >= 16) {
        // Most freeblocks end inside a block: their last sixteen bytes are read again rather
        // than past their end.
        quint64 ends = 0;
        qsizetype i = 0;
        for (; i + 16 <= n; i += 16)
            ends |= runEnds16(p + i) << i;
        if (i < n)
            ends |= runEnds16(p + n - 16) >> (16 - (n - i)) << i;
        return ends;
    }
    // Fewer than sixteen: the sixteen that end with them, if the piece holds that many.
    if (p - first >= 16 - n)
        return runEnds16(p + n - 16) >> (16 - n);
#endif
    quint64 ends = 0;
    for (qsizetype i = 0; i < n; ++i)
        ends |= quint64(!kRunBytes[p[i]]) << i;
    return ends;
}

bool isAsciiLetter(uchar c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

bool hasLetter(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80 && isAsciiLetter(uchar(c.unicode())))
            return true;
    }
    for (const char32_t code : text.toUcs4()) {
        if (QChar::isLetter(code) || QChar::isMark(code))
            return true;
    }
    return false;
}

bool hasFourCharacters(const QString &text)
{
    // Two ASCII characters side by side are two characters (carriage return before line feed
    // would be one, and a run holds no carriage return): three such places are enough,
    // without the boundary finder's tables.
    int between = 0;
    for (qsizetype i = 0; i + 1 < text.size() && between < 3; ++i)
        between += text[i].unicode() < 0x80 && text[i + 1].unicode() < 0x80;
    if (between >= 3)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count >= 4)
            return true;
    }
    return false;
}

} // namespace

bool PrintableScanner::feed(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    const uchar *end = bytes + size;
    if (full()) {
        // Nothing more can be kept: the answer is only whether a run would have ended here.
        for (qsizetype at = 0; at < size; at += 64) {
            if (runEnds(bytes + at, std::min<qsizetype>(64, size - at), bytes) != 0) {
                m_open.clear();
                return false;
            }
        }
        m_open.append(data, size);
        return true;
    }
    // Sixty-four bytes at a time, from the mask of the bytes that end a run: only an end that
    // closes four run bytes or more is looked at, so neither a stretch of zeros nor the short
    // runs of a record's header numbers cost more than text does. The open run of the pieces
    // before counts as run bytes before this one's first.
    const uchar *runStart = bytes;
    quint64 insideBefore = m_open.isEmpty() ? 0 : ~quint64(0);
    for (qsizetype at = 0; at < size; at += 64) {
        const qsizetype n = std::min<qsizetype>(64, size - at);
        const uchar *block = bytes + at;
        const quint64 ends = runEnds(block, n, bytes);
        if (ends == 0) {
            insideBefore = ~quint64(0);
            continue;
        }
        const quint64 inside = ~ends & (n == 64 ? ~quint64(0) : (quint64(1) << n) - 1);
        // Bit i: byte i ends a run and the four bytes before it are in one.
        quint64 closing = ends & (inside << 1 | insideBefore >> 63) &
                          (inside << 2 | insideBefore >> 62) & (inside << 3 | insideBefore >> 61) &
                          (inside << 4 | insideBefore >> 60);
        for (; closing != 0; closing &= closing - 1) {
            const int bit = std::countr_zero(closing);
            const quint64 before = ends & ((quint64(1) << bit) - 1);
            const uchar *start = before != 0 ? block + 64 - std::countl_zero(before) : runStart;
            if (!closeRun(start, block + bit))
                return false;
        }
        runStart = block + 64 - std::countl_zero(ends);
        insideBefore = inside;
    }
    if (runStart != end)
        m_open.append(reinterpret_cast<const char *>(runStart), end - runStart);
    return true;
}

// The run [begin, end) ended: judged with what the pieces before held of it; false once the
// cap is reached.
bool PrintableScanner::closeRun(const uchar *begin, const uchar *end)
{
    if (!m_open.isEmpty()) {
        m_open.append(reinterpret_cast<const char *>(begin), end - begin);
        judgeRun(reinterpret_cast<const uchar *>(m_open.constData()), m_open.size());
        m_open.clear();
    } else if (end - begin >= 4) {
        judgeRun(begin, end - begin);
    }
    return !full();
}

// A run seen before is passed over. One shorter than kRemembered bytes is judged at once: it
// is most often the numbers of a record's header, judged as cheaply as it is looked up, and
// each would take a place from the texts that do repeat.
void PrintableScanner::judgeRun(const uchar *s, qsizetype n)
{
    constexpr qsizetype kRemembered = 8;
    if (n >= kRemembered ? !m_seenRuns.seenBefore(s, n) : n >= 4)
        endRun(s, n);
}

QStringList PrintableScanner::finish()
{
    if (!full() && m_open.size() >= 4)
        endRun(reinterpret_cast<const uchar *>(m_open.constData()), m_open.size());
    m_open.clear();
    return m_texts;
}

qsizetype PrintableScanner::firstRunEnd(const uchar *bytes, qsizetype size)
{
    for (qsizetype at = 0; at < size; at += 64) {
        const quint64 ends = runEnds(bytes + at, std::min<qsizetype>(64, size - at), bytes);
        if (ends != 0)
            return at + std::countr_zero(ends);
    }
    return -1;
}

bool PrintableScanner::adopt(const QStringList &texts)
{
    for (const QString &text : texts) {
        if (full())
            return false;
        if (!m_seenTexts.contains(text)) {
            m_seenTexts.insert(text);
            m_texts.append(text);
        }
    }
    return !full();
}

bool PrintableScanner::full() const
{
    return m_texts.size() >= SQLite::kDeletedTextCap;
}

// A run holding a sequence that is not UTF-8 ends there: the text before it is judged
// as a run of its own and a new run starts after its first byte. Deleted records end
// in the next cell's header, whose bytes are often 0x80 and above.
void PrintableScanner::endRun(const uchar *s, qsizetype n)
{
    for (;;) {
        const qsizetype valid = DatabasePages::validUtf8Prefix(s, n);
        judge(s, valid);
        if (valid >= n - 1)
            return;
        s += valid + 1;
        n -= valid + 1;
    }
}

void PrintableScanner::judge(const uchar *s, qsizetype n)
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
        ascii = (scannerWord(s + i) & 0x8080808080808080ULL) == 0;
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

void PrintableScanner::keep(QByteArray bytes, const QString &text)
{
    // Different bytes may trim to the same text (non-ASCII blanks at the ends).
    if (m_seenTexts.contains(text))
        return;
    m_keptBytes += bytes.size();
    m_seenBytes.insert(std::move(bytes));
    m_seenTexts.insert(text);
    m_texts.append(text);
}
