#include "LineReader.h"

#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

LineReader::LineReader(LineHandler onLine) : m_onLine(std::move(onLine)) {}

namespace {

// The most room kept between lines (in bytes, or UTF-16 units once decoded): the longest line
// handed on and its cut note. Every line up to the bound then reuses the room of the last.
constexpr qsizetype kReusedCapacity = LineReader::kMaxLineBytes + 1024;

// Whether c ends a line.
bool isTerminator(char c)
{
    return c == '\n' || c == '\r';
}

#if defined(__SSE2__)
// The carriage returns and line feeds among the 16 bytes of v, one bit each.
quint32 terminatorsIn(__m128i v)
{
    return quint32(quint16(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))))));
}

__m128i loadBlock(const char *at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}
#endif

// The offset of the first carriage return or line feed of [from, end), or end.
qsizetype nextTerminator(const char *data, qsizetype from, qsizetype end)
{
    qsizetype i = from;
#if defined(__SSE2__)
    for (; i + 32 <= end; i += 32) {
        const quint32 mask =
            terminatorsIn(loadBlock(data + i)) | (terminatorsIn(loadBlock(data + i + 16)) << 16);
        if (mask != 0)
            return i + std::countr_zero(mask);
    }
#endif
    for (; i < end; ++i) {
        if (isTerminator(data[i]))
            return i;
    }
    return end;
}

// The offset of the last carriage return or line feed of [data, data + size), or -1.
qsizetype lastTerminator(const char *data, qsizetype size)
{
    qsizetype i = size;
#if defined(__SSE2__)
    for (; i >= 32; i -= 32) {
        const quint32 mask = terminatorsIn(loadBlock(data + i - 32)) |
                             (terminatorsIn(loadBlock(data + i - 16)) << 16);
        if (mask != 0)
            return i - 1 - std::countl_zero(mask);
    }
#endif
    while (--i >= 0) {
        if (isTerminator(data[i]))
            return i;
    }
    return -1;
}

// Widens the ASCII bytes at the start of [bytes, bytes + size) into out: how many there were.
qsizetype widenAscii(const char *bytes, qsizetype size, char16_t *out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // Thirty-two at a time: most tools print ASCII only.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 32 <= size; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i + 16));
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 16), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 24), _mm_unpackhi_epi8(b, zero));
    }
    const auto widen16 = [&](qsizetype at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        if (_mm_movemask_epi8(v) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at + 8), _mm_unpackhi_epi8(v, zero));
        return true;
    };
    const auto widen8 = [&](qsizetype at) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes + at));
        if ((_mm_movemask_epi8(v) & 0xFF) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), _mm_unpacklo_epi8(v, zero));
        return true;
    };
    for (; i + 16 <= size; i += 16) {
        if (!widen16(i))
            break;
    }
    // The rest of a line (most lines end between two blocks) as one block that ends with the
    // line and overlaps what was widened already, instead of a byte at a time.
    if (i < size && i + 16 > size && size >= 16 && widen16(size - 16))
        return size;
    if (i + 8 <= size && widen8(i))
        i += 8;
    if (i < size && size >= 8 && i + 8 > size && widen8(size - 8))
        return size;
#endif
    for (; i < size && uchar(bytes[i]) < 0x80; ++i)
        out[i] = char16_t(uchar(bytes[i]));
    return i;
}

// Gives line room for at least space units, reusing its buffer when the handler kept no copy
// of the last one and the room is within the bound: most lines then cost no allocation.
QChar *lineRoom(QString &line, qsizetype space)
{
    if (!line.isDetached() || line.capacity() > kReusedCapacity || line.capacity() < space) {
        line = QString();
        line.reserve(std::max(space, qsizetype(256)));
    }
    // Detached and large enough: data() neither copies nor moves it.
    return line.data();
}

// Decodes one line into line, as QString::fromUtf8 does. ASCII, the common case, is widened
// straight into the line's room, which is then sized once.
void decodeInto(QString &line, QStringDecoder &decoder, const char *bytes, qsizetype size)
{
    QChar *start = lineRoom(line, size);
    if (widenAscii(bytes, size, reinterpret_cast<char16_t *>(start)) == size) {
        line.resize(size);
        return;
    }
    // Any other byte: the whole line through the decoder, which treats a byte order mark at
    // its start as fromUtf8 does.
    start = lineRoom(line, std::max(size, decoder.requiredSpace(size)));
    line.resize(decoder.appendToBuffer(start, QByteArrayView(bytes, size)) - start);
}

} // namespace

QString LineReader::cutLineNote(qint64 droppedBytes)
{
    return QStringLiteral(" \u2026 [line cut: %1 more bytes]").arg(droppedBytes);
}

namespace {

// Where a line of size bytes is cut so that it holds at most max of them and ends on a whole
// UTF-8 character: a sequence the cut would split goes with the dropped part.
qsizetype cutPoint(const char *bytes, qsizetype size, qsizetype max)
{
    if (size <= max)
        return size;
    qsizetype cut = max;
    // Back over continuation bytes (10xxxxxx) to the byte that starts the cut character.
    for (int back = 0; back < 3 && cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    return cut < max && (uchar(bytes[cut]) & 0xC0) == 0xC0 ? cut : max;
}

} // namespace

void LineReader::keep(const char *data, qsizetype size)
{
    if (m_dropped > 0) {
        m_dropped += size;
        return;
    }
    const qsizetype kept = std::min(kMaxLineBytes - m_buffer.size(), size);
    // Grown in steps that stop at the bound, so the room stays one that is kept for the next
    // line.
    const qsizetype needed = m_buffer.size() + kept;
    if (needed > m_buffer.capacity())
        m_buffer.reserve(std::min(kMaxLineBytes, std::max(needed, 2 * m_buffer.capacity())));
    m_buffer.append(data, kept);
    m_dropped = size - kept;
    if (kept == size || (uchar(data[kept]) & 0xC0) != 0x80)
        return;
    // Cut inside a character: the part of it that was kept goes too.
    qsizetype lead = m_buffer.size() - 1;
    while (lead > 0 && m_buffer.size() - lead < 4 && (uchar(m_buffer.at(lead)) & 0xC0) == 0x80)
        --lead;
    if (lead >= 0 && (uchar(m_buffer.at(lead)) & 0xC0) == 0xC0) {
        m_dropped += m_buffer.size() - lead;
        m_buffer.truncate(lead);
    }
}

void LineReader::feed(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    QByteArray first; // the line begun by earlier chunks, ended in this one
    qint64 firstDropped = 0;
    bool pending = false;
    qsizetype start = 0; // where the first line cut straight from the chunk begins
    qsizetype whole = 0; // the bytes of the chunk that end with its last terminator
    {
        QMutexLocker locker(&m_lock);
        const qsizetype firstEnd = nextTerminator(data, 0, size);
        if (firstEnd == size) {
            keep(data, size);
            return;
        }
        if (!m_buffer.isEmpty() || m_dropped > 0) {
            keep(data, firstEnd);
            first.swap(m_buffer);
            m_buffer.swap(m_spare); // the next line grows into the room of an earlier one
            firstDropped = std::exchange(m_dropped, 0);
            pending = true;
            start = firstEnd + 1;
        }
        // Only the bytes after the last terminator are kept: the complete lines are cut
        // straight from the chunk.
        whole = lastTerminator(data, size) + 1;
        keep(data + whole, size - whole);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line;
    {
        QMutexLocker locker(&m_lock);
        line.swap(m_line);
    }
    const auto deliver = [&](const char *bytes, qsizetype length, qint64 dropped) {
        const qsizetype cut = cutPoint(bytes, length, kMaxLineBytes);
        dropped += length - cut;
        decodeInto(line, decoder, bytes, cut);
        if (dropped > 0)
            line += cutLineNote(dropped);
        m_onLine(line);
    };
    if (pending)
        deliver(first.constData(), first.size(), firstDropped);
    // Every line of [start, whole) ends with a terminator inside it.
    for (qsizetype at = start; at < whole;) {
        const qsizetype end = deliverAsciiLine(line, data, at, size);
        if (end >= 0) {
            at = end + 1;
            continue;
        }
        // Not a line the quick way takes: found, then decoded as a whole.
        const qsizetype found = nextTerminator(data, -1 - end, whole);
        deliver(data + at, found - at, 0);
        at = found + 1;
    }
    // The room is kept for the next lines (within the bound, and only what no handler holds).
    first.resize(0);
    QMutexLocker locker(&m_lock);
    if (first.isDetached() && first.capacity() <= kReusedCapacity &&
        first.capacity() > m_spare.capacity())
        m_spare.swap(first);
    if (line.isDetached() && line.capacity() <= kReusedCapacity)
        m_line.swap(line);
}

qsizetype LineReader::deliverAsciiLine(QString &line, const char *data, qsizetype start,
                                       qsizetype size)
{
    qsizetype i = start;
#if defined(__SSE2__)
    // Only into room of an earlier line that no handler kept: its bytes are then widened as
    // they are searched, 32 at a time, in one pass. What is widened past the line's end is
    // left beyond its size.
    if (!line.isDetached() || line.capacity() < 64)
        return -1 - i;
    char16_t *room = reinterpret_cast<char16_t *>(line.data());
    // Blocks are read within the chunk and written within the room, and a line stays short
    // of the bound.
    const qsizetype last = std::min(size, start + std::min(line.capacity(), kMaxLineBytes)) - 32;
    const __m128i zero = _mm_setzero_si128();
    const __m128i below = _mm_set1_epi8('\r' + 1);
    for (; i <= last; i += 32) {
        const __m128i a = loadBlock(data + i);
        const __m128i b = loadBlock(data + i + 16);
        char16_t *out = room + (i - start);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 24), _mm_unpackhi_epi8(b, zero));
        // One signed compare a block finds the bytes below a carriage return (both
        // terminators among them) and those beyond ASCII, which read as negative; only a block
        // that has one is looked at closely.
        const quint32 maybe = quint32(_mm_movemask_epi8(_mm_cmpgt_epi8(below, a))) |
                              (quint32(_mm_movemask_epi8(_mm_cmpgt_epi8(below, b))) << 16);
        if (maybe == 0)
            continue;
        const quint32 ends = terminatorsIn(a) | (terminatorsIn(b) << 16);
        const quint32 wide = quint32(_mm_movemask_epi8(a)) | (quint32(_mm_movemask_epi8(b)) << 16);
        if ((ends | wide) == 0)
            continue; // a tab, say
        const int at = std::countr_zero(ends | wide);
        if ((ends >> at & 1) == 0)
            return -1 - (i + at); // a byte beyond ASCII before the line's end
        line.resize(i + at - start);
        m_onLine(line);
        return i + at;
    }
#else
    Q_UNUSED(line);
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
    return -1 - i;
}

void LineReader::flush()
{
    QByteArray rest;
    qint64 dropped = 0;
    {
        QMutexLocker locker(&m_lock);
        rest.swap(m_buffer);
        dropped = std::exchange(m_dropped, 0);
    }
    if (rest.isEmpty() && dropped == 0)
        return;
    const qsizetype cut = cutPoint(rest.constData(), rest.size(), kMaxLineBytes);
    dropped += rest.size() - cut;
    QString line = QString::fromUtf8(rest.constData(), cut);
    if (dropped > 0)
        line += cutLineNote(dropped);
    m_onLine(line);
}
