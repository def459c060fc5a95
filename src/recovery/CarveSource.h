#pragma once

#include "CarveStop.h"
#include "HeaderSearch.h"

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

class QThreadPool;

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The source as the carver's format rules read it: in blocks kept until a read outside them,
// so that the small reads of a walk over a file's structure come from memory.
class CarveSource
{
public:
    static constexpr qint64 kBlock = 4 * 1024 * 1024;

    explicit CarveSource(int fd);

    struct Span
    {
        const unsigned char *data = nullptr;
        qint64 size = 0;
    };

    // The bytes from position on: at least need of them (at most kBlock) unless the source ends
    // first, then what there is (none at its end or when reading fails). A read from the file
    // takes ahead bytes when that is more; without ahead, bytes the scan's pass kept serve.
    // Valid until the next call.
    [[nodiscard]] Span at(qint64 position, qint64 need, qint64 ahead = 0);

    // Where the first occurrence of pattern at or after from begins, when it begins before
    // before. What each search found, or that there is none up to where it looked, is kept for
    // the next one: the files found one after another ask for the same marker from places a
    // little further on each time, and bare headers (a header and no end) would otherwise each
    // search the whole bound ahead again.
    [[nodiscard]] std::optional<qint64> firstFrom(const QByteArray &pattern, qint64 from,
                                                  qint64 before);
    // Far searches read and search slices side by side on these workers, as the scan reads
    // (when there is more than one).
    void setWorkers(QThreadPool *workers) { m_workers = workers; }

    // The scan's own pass over the source, which finds some patterns everywhere it reads (the
    // headers, and the end markers the format rules search for): a search for one of those
    // asks it, and takes it further ahead when it must, instead of reading the bytes a second
    // time. The pass reads those bytes anyway, so an end searched for far ahead costs nothing
    // more than the bytes the pass will read next.
    class Index
    {
    public:
        struct Known
        {
            bool held = false;  // from lies in what the pass holds or will read next
            qint64 hit = -1;    // where the first occurrence from on begins, before `before`
            qint64 until = 0;   // without a hit: none begins in [from, until)
            bool ended = false; // the source ends before another could begin
            // Without a hit: from until on, the pass can't say (it left out what it found
            // where bytes repeat one short unit); the search reads on there itself.
            bool blind = false;
        };
        virtual ~Index() = default;
        // The number the pass knows pattern by; -1 when it doesn't look for it.
        [[nodiscard]] virtual int patternNumber(const QByteArray &pattern) const = 0;
        // What the pass has found so far of the pattern numbered so, from `from` on.
        [[nodiscard]] virtual Known known(int pattern, qint64 from, qint64 before) const = 0;
        // Takes the pass one stretch further: the bytes it read, or -1 when it can go no
        // further (a read failed there, or it holds as much as it may ahead of the scan).
        virtual qint64 passOn() = 0;
        // The bytes from position on that the pass kept (the first bytes of a header it
        // found), when at least need of them; none otherwise. Takes the pass on over the
        // stretch it reads next when position lies there.
        [[nodiscard]] virtual Span keptAt(qint64 position, qint64 need) = 0;
        // Whether a file may begin in [from, to): the pass found a header there, or can't
        // say (it can't take itself that far ahead, or left out what repeats there). Takes
        // the pass further ahead as far as it must.
        [[nodiscard]] virtual bool mayBeginAFile(qint64 from, qint64 to) = 0;
        // Where the first file the pass found a header of begins in [from, before), headers of
        // the pattern except aside: before when none does; none when it can't say (from lies
        // behind what it holds, or it can't take itself that far ahead). Takes the pass further
        // ahead as far as it must.
        [[nodiscard]] virtual std::optional<qint64> nextFileStart(qint64 from, qint64 before,
                                                                  const QByteArray &except) = 0;
    };
    void setIndex(Index *index) { m_index = index; }
    // Whether a file may begin in [from, to), as far as the scan's pass knows; true without it.
    [[nodiscard]] bool mayBeginAFile(qint64 from, qint64 to)
    {
        return !m_index || m_index->mayBeginAFile(from, to);
    }
    // Where the next file begins in [from, before) as the scan's pass found (before when none
    // does), files with the header except aside; none when the pass can't say.
    [[nodiscard]] std::optional<qint64> passedFileStart(qint64 from, qint64 before,
                                                        const QByteArray &except = {})
    {
        return m_index ? m_index->nextFileStart(from, before, except) : std::nullopt;
    }

    // While watching, the run's stop is heard at every read (CarveStop asks its caller at most
    // every few milliseconds): a rule that reads far ahead (a marker hundreds of megabytes
    // away on a slow disk) hears a stop at once. Once heard, every read while watching gives
    // nothing, so the rule ends, and stopped() says why.
    void setStop(CarveStop *stop) { m_stop = stop; }
    void watchForStop(bool watch) { m_watching = watch; }
    [[nodiscard]] bool stopped() const { return m_stop && m_stop->stopped(); }

    // Whether the walks over it list what their rules passed over (CarveEnd::payloads). A
    // walk asked only whether a file passes its checks needs no list, and over a long walk
    // (sub-blocks of a few bytes for megabytes) growing it cost more than the walk itself.
    void listPayloads(bool list) { m_listsPayloads = list; }
    [[nodiscard]] bool listsPayloads() const { return m_listsPayloads; }

    // Walks back from a frame of a write-ahead log or a record of a rollback journal to the
    // header they belong to, and where each ended: at its log's header (1) or not (0); at its
    // journal's header (that header's position) or at none (-1). Images of a database's first
    // page lie one frame or record after another, in as many logs or journals laid side by side
    // or over each other as a source holds; a walk that comes to the frame or record another
    // began from ends there with that walk's answer, so each is walked back once whatever order
    // their images are met in. The latest walks are kept, up to kWalksKept of each kind.
    enum class WalkKind { Log, Journal };
    [[nodiscard]] std::optional<qint64> walkedFrom(WalkKind kind, qint64 position,
                                                   qint64 pageSize) const
    {
        const auto &walks = m_walks[int(kind)];
        const auto found = walks.constFind(position);
        if (found == walks.cend() || found->pageSize != pageSize)
            return std::nullopt;
        return found->answer;
    }
    void rememberWalk(WalkKind kind, qint64 position, qint64 pageSize, qint64 answer)
    {
        auto &walks = m_walks[int(kind)];
        if (walks.size() >= kWalksKept)
            walks.clear();
        walks.insert(position, {pageSize, answer});
    }

    // As many of size bytes as the file gives from position (EINTR retried); -1 when reading
    // failed before any byte came.
    static qint64 readAt(int fd, qint64 position, char *into, qint64 size);

    // How far into the source the walks and searches over it have read: ahead of the scan's
    // pass, a long walk's progress.
    [[nodiscard]] qint64 furthestRead() const { return m_furthest; }

private:
    // No occurrence of pattern begins in [from, clearUntil); when hit is set, one begins there
    // (then clearUntil is hit); when ends is set, the source ends before another could.
    struct Search
    {
        HeaderSearch search;
        qint64 from = -1;
        qint64 clearUntil = -1;
        qint64 hit = -1;
        bool ends = false;
    };

    qint64 read(qint64 position, qint64 want);
    // While watching, whether a stop was heard.
    bool stopHeard();
    // Searches from position on, a few slices side by side, no more than reach before: the
    // first hit there, or how many bytes from position on were searched (ended set when the
    // source ended there), or stopped when a stop was heard.
    struct Searched
    {
        qint64 hit = -1;
        qint64 searched = 0;
        bool ended = false;
        bool stopped = false;
    };
    Searched searchSlices(const HeaderSearch &search, qint64 keep, qint64 position, qint64 before);

    int m_fd;
    std::unique_ptr<char[]> m_block;
    qint64 m_blockPosition = -1;
    qint64 m_blockSize = 0;
    std::vector<Search> m_searches;
    QThreadPool *m_workers = nullptr;
    Index *m_index = nullptr;
    std::vector<std::unique_ptr<char[]>> m_sliceBuffers;
    CarveStop *m_stop = nullptr;
    bool m_watching = false;
    bool m_listsPayloads = true;
    qint64 m_furthest = 0;
    struct Walk
    {
        qint64 pageSize = 0;
        qint64 answer = 0;
    };
    static constexpr qsizetype kWalksKept = 1 << 16;
    QHash<qint64, Walk> m_walks[2];
};

// Walks forward through the source from a position, reading blocks that grow as the walk goes
// on: most files end within kilobytes, a few run for megabytes.
class CarveCursor
{
public:
    CarveCursor(CarveSource &source, qint64 position) : m_source(source), m_position(position) {}

    [[nodiscard]] qint64 position() const { return m_position; }
    // Whether n bytes (at most CarveSource::kBlock) lie at the position; false when the source
    // ends (or can't be read) first. data() then holds size() >= n of them.
    bool need(qint64 n);
    [[nodiscard]] const unsigned char *data() const { return m_data; }
    [[nodiscard]] qint64 size() const { return m_size; }
    void skip(qint64 n);
    // The source was read elsewhere meanwhile: the bytes held are read again when needed.
    void forget()
    {
        m_data = nullptr;
        m_size = 0;
    }

private:
    static constexpr qint64 kFirstWindow = 16 * 1024;

    CarveSource &m_source;
    qint64 m_position;
    const unsigned char *m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_windowEnd = -1;
    qint64 m_ahead = kFirstWindow;
};
