#include "CarveSource.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

CarveSource::CarveSource(int fd)
    : m_fd(fd), m_block(std::make_unique_for_overwrite<char[]>(size_t(kBlock)))
{
}

qint64 CarveSource::readAt(int fd, qint64 position, char *into, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size_t(size - got), off_t(position + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return got > 0 ? got : -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

qint64 CarveSource::read(qint64 position, qint64 want)
{
    if (m_watching) {
        if (m_stopped)
            return -1;
        if (m_stop && m_readSinceAsked >= kStopEvery) {
            m_readSinceAsked = 0;
            if (m_stop()) {
                m_stopped = true;
                return -1;
            }
        }
    }
    const qint64 got = readAt(m_fd, position, m_block.get(), want);
    if (got > 0 && m_watching)
        m_readSinceAsked += got;
    return got;
}

CarveSource::Span CarveSource::at(qint64 position, qint64 need, qint64 ahead)
{
    need = std::min(need, kBlock);
    const auto *block = reinterpret_cast<const unsigned char *>(m_block.get());
    if (m_blockPosition >= 0 && position >= m_blockPosition &&
        position + need <= m_blockPosition + m_blockSize)
        return {block + (position - m_blockPosition), m_blockPosition + m_blockSize - position};
    const qint64 want = std::min(std::max(need, ahead), kBlock);
    const qint64 got = read(position, want);
    if (got <= 0) {
        m_blockPosition = -1;
        return {};
    }
    m_blockPosition = position;
    m_blockSize = got;
    return {block, got};
}

bool CarveCursor::need(qint64 n)
{
    if (m_size >= n)
        return true;
    // Reading on from where the last window ended reads more each time; a jump past it (over
    // a chunk or an entry of known length) starts small again.
    if (m_position > m_windowEnd)
        m_ahead = kFirstWindow;
    const CarveSource::Span span = m_source.at(m_position, n, m_ahead);
    m_ahead = std::min(m_ahead * 4, CarveSource::kBlock);
    m_data = span.data;
    m_size = span.size;
    m_windowEnd = m_position + m_size;
    return m_size >= n;
}

void CarveCursor::skip(qint64 n)
{
    m_position += n;
    if (n <= m_size) {
        m_data += n;
        m_size -= n;
    } else {
        m_data = nullptr;
        m_size = 0;
    }
}

std::optional<qint64> CarveSource::firstFrom(const QByteArray &pattern, qint64 from, qint64 before)
{
    auto it = std::find_if(m_searches.begin(), m_searches.end(),
                           [&pattern](const Search &s) { return s.search.patterns() == QList{pattern}; });
    if (it == m_searches.end())
        it = m_searches.insert(m_searches.end(), Search{HeaderSearch({pattern})});
    Search &s = *it;
    // What is known holds for every place from its start on, up to a hit; before its start, or
    // past a hit, nothing is known.
    if (s.from < 0 || from < s.from || (s.hit >= 0 && s.hit < from))
        s = Search{std::move(s.search), from, from};
    const auto answer = [&]() -> std::optional<qint64> {
        if (s.hit >= 0 && s.hit < before)
            return s.hit;
        return std::nullopt;
    };
    if (s.hit >= 0 || s.ends || s.clearUntil >= before)
        return answer();
    const qint64 keep = pattern.size() - 1;
    qint64 position = s.clearUntil;
    while (position < before) {
        const Span span = at(position, kBlock, kBlock);
        if (span.size < pattern.size()) {
            s.ends = true; // or can't be read: no more is known
            return std::nullopt;
        }
        const qsizetype i =
            s.search.findFirst(reinterpret_cast<const char *>(span.data), span.size);
        if (i >= 0) {
            s.hit = s.clearUntil = position + i;
            return answer();
        }
        position += span.size - keep;
        s.clearUntil = position;
        if (span.size < kBlock) {
            s.ends = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}
