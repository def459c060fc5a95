#include "CarveSource.h"

#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>

namespace {

// A search that has this far still to go reads in slices side by side, each in pieces.
constexpr qint64 kSearchSlice = 8 * 1024 * 1024;
constexpr int kSearchSlices = 4;
constexpr qint64 kSearchPiece = 256 * 1024;
// The first read of a search; most ends lie within it.
constexpr qint64 kFirstWindow = 16 * 1024;
// The least a read from the file takes: the next header's rule, a few bytes on, mostly finds
// its bytes there.
constexpr qint64 kLeastRead = 4 * 1024;

} // namespace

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

bool CarveSource::stopHeard()
{
    return m_watching && m_stop && m_stop->heard();
}

qint64 CarveSource::read(qint64 position, qint64 want)
{
    if (stopHeard())
        return -1;
    const qint64 got = readAt(m_fd, position, m_block.get(), want);
    m_furthest = std::max(m_furthest, position + got);
    return got;
}

CarveSource::Span CarveSource::at(qint64 position, qint64 need, qint64 ahead)
{
    need = std::min(need, kBlock);
    const auto *block = reinterpret_cast<const unsigned char *>(m_block.get());
    if (m_blockPosition >= 0 && position >= m_blockPosition &&
        position + need <= m_blockPosition + m_blockSize)
        return {block + (position - m_blockPosition), m_blockPosition + m_blockSize - position};
    // The first bytes of a header come from the scan's pass, which read them as it found it;
    // a walk that asks for more to read on with reads them.
    if (m_index && ahead <= need && !(m_watching && stopped())) {
        const Span kept = m_index->keptAt(position, need);
        if (kept.size >= need && kept.size > 0)
            return kept;
    }
    const qint64 want = std::min(std::max({need, ahead, kLeastRead}), kBlock);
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

CarveSource::Searched CarveSource::searchSlices(const HeaderSearch &search, qint64 keep,
                                                qint64 position, qint64 before)
{
    Searched result;
    if (stopHeard()) {
        result.stopped = true;
        return result;
    }
    if (m_sliceBuffers.empty()) {
        for (int i = 0; i < kSearchSlices; ++i)
            m_sliceBuffers.push_back(
                std::make_unique_for_overwrite<char[]>(size_t(kSearchPiece + keep)));
    }
    struct Slice
    {
        qint64 searched = 0; // from the slice's start, before the source ended
        qint64 hit = -1;
        bool ended = false;
    };
    std::array<Slice, kSearchSlices> slices;
    // No more slices than reach before.
    const int count =
        int(std::min<qint64>(kSearchSlices, (before - position + kSearchSlice - 1) / kSearchSlice));
    QList<QFuture<void>> running;
    CarvePending pending;
    pending.add(count);
    for (int i = 0; i < count; ++i) {
        running.append(QtConcurrent::run(m_workers, [&, i] {
            const auto finished = qScopeGuard([&pending] { pending.done(); });
            // Piece by piece, each searched while the processor still holds it from the read;
            // a pattern that begins in one piece may end in the next (or past the slice).
            char *buffer = m_sliceBuffers[size_t(i)].get();
            Slice &slice = slices[size_t(i)];
            const qint64 from = position + i * kSearchSlice;
            for (qint64 at = 0; at < kSearchSlice; at += kSearchPiece) {
                if (m_watching && stopped())
                    return;
                const qint64 got = readAt(m_fd, from + at, buffer, kSearchPiece + keep);
                const qsizetype found = search.findFirst(buffer, std::max<qint64>(got, 0));
                if (found >= 0 && found < kSearchPiece) {
                    slice.hit = at + found;
                    return;
                }
                if (got < kSearchPiece + keep) {
                    slice.searched = at + std::max<qint64>(got - keep, 0);
                    slice.ended = true;
                    return;
                }
            }
            slice.searched = kSearchSlice;
        }));
    }
    pending.waitFor(m_watching ? m_stop : nullptr);
    for (QFuture<void> &future : running)
        future.waitForFinished();
    if (m_watching && stopped()) {
        result.stopped = true;
        return result;
    }
    for (int i = 0; i < count; ++i) {
        const Slice &slice = slices[size_t(i)];
        if (slice.hit >= 0) {
            result.hit = position + i * kSearchSlice + slice.hit;
            return result;
        }
        if (slice.ended) {
            result.searched = i * kSearchSlice + slice.searched;
            result.ended = true;
            return result;
        }
    }
    result.searched = count * kSearchSlice;
    return result;
}

std::optional<qint64> CarveSource::firstFrom(const QByteArray &pattern, qint64 from, qint64 before)
{
    auto it = std::find_if(m_searches.begin(), m_searches.end(), [&pattern](const Search &s) {
        return s.search.patterns().front() == pattern;
    });
    if (it == m_searches.end())
        it = m_searches.insert(m_searches.end(), Search{HeaderSearch({pattern})});
    Search &s = *it;
    // What is known holds for every place from its start on, up to a hit; before its start, or
    // past a hit, nothing is known. Past where it was searched the gap needs no search.
    if (s.from < 0 || from < s.from || (s.hit >= 0 && s.hit < from) ||
        (s.hit < 0 && !s.ends && from > s.clearUntil))
        s = Search{std::move(s.search), from, from};
    const auto answer = [&]() -> std::optional<qint64> {
        if (s.hit >= 0 && s.hit < before)
            return s.hit;
        return std::nullopt;
    };
    if (s.hit >= 0 || s.ends || s.clearUntil >= before)
        return answer();
    const qint64 keep = pattern.size() - 1;
    // What the scan's pass holds or reads next is looked up there; only what it can't reach
    // (past a failed read, or more than it may hold) is read and searched here.
    int indexed = m_index ? m_index->patternNumber(pattern) : -1;
    // Most ends lie close: the search begins with a small read here, each next one larger.
    qint64 window = kFirstWindow;
    while (s.clearUntil < before) {
        if (indexed >= 0) {
            const Index::Known known = m_index->known(indexed, s.clearUntil, before);
            if (known.held) {
                if (known.hit >= 0) {
                    s.hit = s.clearUntil = known.hit;
                    return answer();
                }
                s.clearUntil = std::max(s.clearUntil, known.until);
                if (known.ended) {
                    s.ends = true;
                    return std::nullopt;
                }
                if (s.clearUntil >= before)
                    break;
                if (stopHeard())
                    return std::nullopt;
                const qint64 read = known.blind ? -1 : m_index->passOn();
                if (read >= 0)
                    continue;
            }
            indexed = -1;
        }
        const qint64 position = s.clearUntil;
        // A disk is read by one worker: there slices would only be read one after another,
        // and a stop heard later.
        if (window > kBlock && m_workers && m_workers->maxThreadCount() > 1 &&
            before - position > kBlock) {
            const Searched searched = searchSlices(s.search, keep, position, before);
            if (searched.stopped)
                return std::nullopt;
            if (searched.hit >= 0) {
                s.hit = s.clearUntil = searched.hit;
                return answer();
            }
            s.clearUntil = position + searched.searched;
            m_furthest = std::max(m_furthest, s.clearUntil);
            if (searched.ended) {
                s.ends = true;
                return std::nullopt;
            }
            continue;
        }
        const qint64 want = std::min(window, kBlock);
        window *= 4;
        const Span span = at(position, want, want);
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
        s.clearUntil = position + span.size - keep;
        if (span.size < want) {
            s.ends = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}
