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

CarveSource::Span CarveSource::at(qint64 position, qint64 need, qint64 ahead)
{
    need = std::min(need, kBlock);
    const auto *block = reinterpret_cast<const unsigned char *>(m_block.get());
    if (m_blockPosition >= 0 && position >= m_blockPosition &&
        position + need <= m_blockPosition + m_blockSize)
        return {block + (position - m_blockPosition), m_blockPosition + m_blockSize - position};
    const qint64 want = std::min(std::max(need, ahead), kBlock);
    const qint64 got = readAt(m_fd, position, m_block.get(), want);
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
