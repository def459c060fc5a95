#include "LineReader.h"

#include <QList>

#include <algorithm>
#include <cstring>

LineReader::LineReader(LineHandler onLine) : m_onLine(std::move(onLine)) {}

namespace {

// Next occurrence of one byte, remembered between lines so that a byte that is rare in
// the stream is not searched for again over the same stretch (which would make a chunk
// of CR-only progress lines quadratic). memchr is vectorised.
struct ByteFinder
{
    char byte;
    const char *found = nullptr; // next occurrence at or after the last search start
    const char *searchedTo = nullptr;

    const char *next(const char *from, const char *end)
    {
        if (found && found >= from)
            return found;
        if (!found && searchedTo == end)
            return end;
        found = static_cast<const char *>(std::memchr(from, byte, static_cast<size_t>(end - from)));
        searchedTo = end;
        return found ? found : end;
    }
};

} // namespace

void LineReader::feed(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    QList<QString> lines;
    {
        QMutexLocker locker(&m_lock);
        // With nothing pending, lines are cut straight from the chunk and only its
        // unterminated tail is kept, so most bytes are never copied into the buffer.
        const bool direct = m_buffer.isEmpty();
        if (!direct)
            m_buffer.append(data, size);
        const char *begin = direct ? data : m_buffer.constData();
        const char *end = begin + (direct ? size : m_buffer.size());
        const char *lineStart = begin;
        ByteFinder lf{'\n'};
        ByteFinder cr{'\r'};
        const char *cursor = direct ? begin : begin + m_scanned;
        for (;;) {
            const char *t = std::min(lf.next(cursor, end), cr.next(cursor, end));
            if (t == end)
                break;
            lines.append(QString::fromUtf8(lineStart, t - lineStart));
            lineStart = t + 1;
            cursor = lineStart;
        }
        if (direct)
            m_buffer.append(lineStart, end - lineStart);
        else if (lineStart > begin)
            m_buffer.remove(0, lineStart - begin);
        m_scanned = m_buffer.size();
    }
    for (const QString &line : lines)
        m_onLine(line);
}

void LineReader::flush()
{
    QByteArray rest;
    {
        QMutexLocker locker(&m_lock);
        rest.swap(m_buffer);
        m_scanned = 0;
    }
    if (!rest.isEmpty())
        m_onLine(QString::fromUtf8(rest));
}
