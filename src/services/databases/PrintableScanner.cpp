#include "PrintableScanner.h"

#include "DatabasePages.h"
#include "SQLite.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cstring>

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

} // namespace

bool PrintableScanner::feed(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const uchar *>(data);
    const uchar *end = p + size;
    const uchar *runStart = p;
    while (p < end) {
        // Eight bytes at a time while none of them is a control byte or DEL: most of the
        // bytes scanned are inside runs.
        while (end - p >= 8 && !hasRunEnd(scannerWord(p)))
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

QStringList PrintableScanner::finish()
{
    if (!full() && m_open.size() >= 4)
        endRun(reinterpret_cast<const uchar *>(m_open.constData()), m_open.size());
    m_open.clear();
    return m_texts;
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
    m_seenBytes.insert(std::move(bytes));
    m_seenTexts.insert(text);
    m_texts.append(text);
}
