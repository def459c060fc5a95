#include "LineReader.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

LineReader::LineReader(LineHandler onLine) : m_onLine(std::move(onLine)) {}

namespace {

// A line longer than this (in UTF-16 units) gets a buffer of its own, so one huge line does
// not keep its memory for the reader's life.
constexpr qsizetype kReusedCapacity = 64 * 1024;

// The offset of every carriage return and line feed of [data, data + size), in order. Each
// byte is looked for over the whole block with memchr (the C library's vector code), and the
// next occurrence of each is remembered, so every byte is searched at most once per kind
// however the two interleave.
void findTerminators(const char *data, qsizetype size, std::vector<qsizetype> &out)
{
    const char *end = data + size;
    const auto next = [end](const char *from, char byte) {
        const void *found = std::memchr(from, byte, size_t(end - from));
        return found ? static_cast<const char *>(found) : end;
    };
    const char *lf = next(data, '\n');
    const char *cr = next(data, '\r');
    while (lf != end || cr != end) {
        if (lf < cr) {
            out.push_back(lf - data);
            lf = next(lf + 1, '\n');
        } else {
            out.push_back(cr - data);
            cr = next(cr + 1, '\r');
        }
    }
}

// Widens the ASCII bytes at the start of [bytes, bytes + size) into out: how many there were.
qsizetype widenAscii(const char *bytes, qsizetype size, char16_t *out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen at a time: most tools print ASCII only.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        if (_mm_movemask_epi8(v) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; i < size && uchar(bytes[i]) < 0x80; ++i)
        out[i] = char16_t(uchar(bytes[i]));
    return i;
}

// Decodes one line into line, reusing its buffer when the handler kept no copy of the last
// one: most lines then cost no allocation. Decodes as QString::fromUtf8 does.
void decodeInto(QString &line, QStringDecoder &decoder, const char *bytes, qsizetype size)
{
    const qsizetype space = std::max(size, decoder.requiredSpace(size));
    if (!line.isDetached() || line.capacity() > kReusedCapacity || line.capacity() < space)
        line = QString(space, Qt::Uninitialized);
    else
        line.resize(space);
    QChar *start = line.data();
    if (widenAscii(bytes, size, reinterpret_cast<char16_t *>(start)) == size) {
        line.truncate(size);
        return;
    }
    // Any other byte: the whole line through the decoder, which treats a byte order mark at
    // its start as fromUtf8 does.
    line.truncate(decoder.appendToBuffer(start, QByteArrayView(bytes, size)) - start);
}

} // namespace

void LineReader::feed(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    std::vector<qsizetype> ends; // terminators, as offsets from begin
    const char *begin = data;
    QByteArray joined; // the line begun by earlier chunks, completed by this one
    {
        QMutexLocker locker(&m_lock);
        ends.reserve(size_t(size / 64) + 1);
        findTerminators(data, size, ends);
        if (ends.empty()) {
            m_buffer.append(data, size);
            return;
        }
        // Only the bytes after the last terminator are kept: the complete lines are cut
        // straight from the chunk, or from the pending bytes joined with its first line.
        const qsizetype whole = ends.back() + 1;
        if (!m_buffer.isEmpty()) {
            const qsizetype pending = m_buffer.size();
            m_buffer.append(data, whole);
            joined.swap(m_buffer);
            begin = joined.constData();
            for (qsizetype &end : ends)
                end += pending;
        }
        m_buffer.append(data + whole, size - whole);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line;
    qsizetype start = 0;
    for (const qsizetype end : ends) {
        decodeInto(line, decoder, begin + start, end - start);
        m_onLine(line);
        start = end + 1;
    }
}

void LineReader::flush()
{
    QByteArray rest;
    {
        QMutexLocker locker(&m_lock);
        rest.swap(m_buffer);
    }
    if (!rest.isEmpty())
        m_onLine(QString::fromUtf8(rest));
}
