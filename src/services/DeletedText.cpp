#include "SQLite.h"

#include "Files.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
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

// The unallocated gap and the freeblocks of one b-tree page, in that order.
bool scanBtreePage(const uchar *page, quint32 pageSize, bool firstPage, PrintableScanner &out)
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
    if (gapStart < gapEnd &&
        !out.feed(reinterpret_cast<const char *>(page + gapStart), gapEnd - gapStart))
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
        if (!out.feed(reinterpret_cast<const char *>(page + offset), end - offset))
            return false;
        floor = end;
        offset = be16(page + offset);
    }
    return true;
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

} // namespace SQLite
