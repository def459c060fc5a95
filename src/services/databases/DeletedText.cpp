// The printable texts of a database file's deleted space: its free pages, the gaps and
// freeblocks of its b-tree pages, and its write-ahead log, read as bytes.

#include "SQLite.h"

#include "DatabasePages.h"
#include "Files.h"
#include "PrintableScanner.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

using namespace DatabasePages;

constexpr qint64 kTextChunkBytes = 256 * 1024;
// A large file's pages are scanned in stretches side by side, one for each processor this
// thread may run on, each at least this long. Every stretch's scanner judges the texts it
// meets for itself, and deleted space repeats itself: the fewer the stretches, the less of
// that is done more than once.
constexpr qint64 kLeastStretchBytes = 8 * 1024 * 1024;
// A stretch whose first run goes on longer than this is walked again by the scanner of the
// whole, which holds one open run at a time: the stretches waiting to be taken hold little.
constexpr qint64 kLongestHead = 1024 * 1024;
// A stretch's scanner keeps at most about this many bytes of texts, and an open run about as
// long as kLongestHead: past either, it stops, and the scanner of the whole walks the rest of
// the stretch itself. Deleted space that is all distinct text (which the answer's cap stops
// one walk in) so costs the stretches a bounded amount each, however large the file.
constexpr qint64 kMostStretchTextBytes = 1024 * 1024;

int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, QThread::idealThreadCount());
}

// Whole pages read into chunk from page first (1-based) on, at most pages of them: how many.
qint64 readPages(int fd, qint64 first, qint64 pages, quint32 pageSize, QByteArray &chunk)
{
    const qint64 got = ::readAt(fd, chunk.data(), pages * pageSize, (first - 1) * pageSize);
    return std::max<qint64>(got, 0) / pageSize;
}

// The deleted space of pages [first, last] in file order, each stretch of it handed to
// piece(begin, end, page), page the number of the page it starts on: a b-tree page's
// unallocated gap and its freeblocks, free pages side by side as one stretch. Read a chunk of
// whole pages at a time: memory stays flat however large the file, and a file that shrinks
// while it is read only ends the walk early (a mapping would fault). False when piece ended
// the walk; ended tells whether the file did.
template<typename OnPiece>
bool walkDeletedSpace(int fd, qint64 first, qint64 last, quint32 pageSize,
                      const std::vector<bool> &isFree, bool &ended, OnPiece piece)
{
    const qint64 pagesPerChunk =
        std::max<qint64>(1, std::min(kTextChunkBytes / pageSize, last - first + 1));
    QByteArray chunk(pagesPerChunk * pageSize, Qt::Uninitialized);
    for (qint64 from = first; from <= last; from += pagesPerChunk) {
        const qint64 pages = std::min(pagesPerChunk, last - from + 1);
        const qint64 whole = readPages(fd, from, pages, pageSize, chunk);
        const auto *data = reinterpret_cast<const uchar *>(chunk.constData());
        for (qint64 i = 0; i < whole;) {
            const uchar *page = data + i * pageSize;
            const qint64 number = from + i;
            if (!isFree[size_t(number)]) {
                const auto add = [&piece, number](const uchar *begin, const uchar *end) {
                    return piece(begin, end, number);
                };
                if (!walkBtreePage(page, pageSize, number == 1, add, add))
                    return false;
                ++i;
                continue;
            }
            qint64 next = i + 1;
            while (next < whole && isFree[size_t(from + next)])
                ++next;
            if (!piece(page, page + (next - i) * pageSize, number))
                return false;
            i = next;
        }
        if (whole < pages) {
            ended = true;
            return true;
        }
    }
    return true;
}

// One stretch of pages scanned by a scanner of its own, from just after its first run end.
struct Stretch
{
    QByteArray head;        // the bytes before that end
    bool headEnded = false; // whether a run end followed them
    QStringList texts;      // what the stretch's scanner kept
    QByteArray open;        // the run open where its scanner stopped
    bool walkAgain = false; // its first run went on too long to be held
    bool fileEnded = false; // the file ended within the stretch
    // The first page its scanner did not take, having kept as much as it may (0: it took them
    // all): the scanner of the whole walks on from there.
    qint64 resumeAt = 0;
};

Stretch scanStretch(int fd, qint64 first, qint64 last, quint32 pageSize,
                    const std::vector<bool> &isFree, const std::atomic<bool> &stop)
{
    Stretch stretch;
    PrintableScanner scanner;
    qint64 pieces = 0;
    qint64 lastPage = 0; // of the pieces handed to the scanner
    const auto take = [&](const uchar *begin, const uchar *end, qint64 page) {
        if ((++pieces & 1023) == 0 && stop.load(std::memory_order_relaxed))
            return false;
        // Once it holds its most, the stretch stops before a page it has not begun.
        if (stretch.headEnded && page != lastPage &&
            (scanner.keptBytes() > kMostStretchTextBytes || scanner.openBytes() > kLongestHead)) {
            stretch.resumeAt = page;
            return false;
        }
        lastPage = page;
        if (!stretch.headEnded) {
            const qsizetype at = PrintableScanner::firstRunEnd(begin, end - begin);
            stretch.head.append(reinterpret_cast<const char *>(begin), at < 0 ? end - begin : at);
            if (at < 0) {
                stretch.walkAgain = stretch.head.size() > kLongestHead;
                return !stretch.walkAgain;
            }
            stretch.headEnded = true;
            begin += at + 1;
        }
        return scanner.feed(reinterpret_cast<const char *>(begin), end - begin);
    };
    walkDeletedSpace(fd, first, last, pageSize, isFree, stretch.fileEnded, take);
    stretch.texts = scanner.texts();
    stretch.open = scanner.takeOpen();
    return stretch;
}

// The stretches after the first, scanned side by side on threads of their own while the
// caller takes them in order; no more than one a thread ahead of the one taken, scanned or
// waiting, so that what they hold together is bounded by the number in flight.
class StretchScans
{
public:
    StretchScans(int fd, quint32 pageSize, const std::vector<bool> &isFree, qint64 pagesPerStretch,
                 qint64 pageCount, int threads)
        : m_fd(fd), m_pageSize(pageSize), m_isFree(isFree), m_pagesPerStretch(pagesPerStretch),
          m_pageCount(pageCount), m_count((pageCount + pagesPerStretch - 1) / pagesPerStretch),
          m_results(size_t(m_count)), m_ahead(threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }

    ~StretchScans()
    {
        {
            const std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_stopScans = true;
        m_changed.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    [[nodiscard]] qint64 count() const { return m_count; }
    [[nodiscard]] qint64 firstPage(qint64 stretch) const { return 1 + stretch * m_pagesPerStretch; }
    [[nodiscard]] qint64 lastPage(qint64 stretch) const
    {
        return std::min(m_pageCount, (stretch + 1) * m_pagesPerStretch);
    }

    // Stretch number `stretch` (1 on), once scanned; the caller takes them in order.
    Stretch take(qint64 stretch)
    {
        std::unique_lock lock(m_lock);
        m_taken = stretch;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_results[size_t(stretch)].has_value(); });
        Stretch taken = std::move(*m_results[size_t(stretch)]);
        m_results[size_t(stretch)].reset();
        return taken;
    }

private:
    void work()
    {
        for (;;) {
            qint64 stretch = 0;
            {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [&] {
                    return m_stop || m_next >= m_count || m_next <= m_taken + m_ahead;
                });
                if (m_stop || m_next >= m_count)
                    return;
                stretch = m_next++;
            }
            Stretch scanned = scanStretch(m_fd, firstPage(stretch), lastPage(stretch), m_pageSize,
                                          m_isFree, m_stopScans);
            {
                const std::lock_guard lock(m_lock);
                m_results[size_t(stretch)] = std::move(scanned);
            }
            m_changed.notify_all();
        }
    }

    const int m_fd;
    const quint32 m_pageSize;
    const std::vector<bool> &m_isFree;
    const qint64 m_pagesPerStretch;
    const qint64 m_pageCount;
    const qint64 m_count;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::optional<Stretch>> m_results;
    const qint64 m_ahead;
    qint64 m_next = 1; // the first stretch is the caller's own
    qint64 m_taken = 0;
    bool m_stop = false;
    std::atomic<bool> m_stopScans = false;
    std::vector<std::thread> m_threads;
};

// The deleted space of the whole file fed to scanner, as one walk in file order would: the
// first stretch by scanner itself, the others side by side and then taken in order. False
// once the scanner's cap is reached.
bool scanDeletedSpace(int fd, qint64 pageCount, quint32 pageSize, const std::vector<bool> &isFree,
                      qint64 stretchBytes, PrintableScanner &scanner)
{
    const auto feed = [&scanner](const uchar *begin, const uchar *end, qint64) {
        return scanner.feed(reinterpret_cast<const char *>(begin), end - begin);
    };
    bool ended = false;
    const qint64 pagesPerStretch =
        std::max<qint64>(1, stretchBytes > 0 ? stretchBytes / pageSize : pageCount);
    const int threads =
        int(std::min<qint64>(usableProcessors(), (pageCount - 1) / pagesPerStretch));
    if (threads < 1)
        return walkDeletedSpace(fd, 1, pageCount, pageSize, isFree, ended, feed);

    StretchScans scans(fd, pageSize, isFree, pagesPerStretch, pageCount, threads);
    if (!walkDeletedSpace(fd, 1, scans.lastPage(0), pageSize, isFree, ended, feed))
        return false;
    for (qint64 k = 1; k < scans.count() && !ended; ++k) {
        const Stretch stretch = scans.take(k);
        if (stretch.walkAgain) {
            if (!walkDeletedSpace(fd, scans.firstPage(k), scans.lastPage(k), pageSize, isFree,
                                  ended, feed))
                return false;
            continue;
        }
        // A stretch whose scanner reached the cap kept that many distinct texts: with them the
        // answer's cap is reached too, whatever was kept before, so nothing after where that
        // scanner stopped is needed.
        if (!scanner.feed(stretch.head.constData(), stretch.head.size()) ||
            (stretch.headEnded && !scanner.feed("\0", 1)) || !scanner.adopt(stretch.texts) ||
            !scanner.feed(stretch.open.constData(), stretch.open.size()))
            return false;
        ended = stretch.fileEnded;
        if (stretch.resumeAt > 0 && !walkDeletedSpace(fd, stretch.resumeAt, scans.lastPage(k),
                                                      pageSize, isFree, ended, feed))
            return false;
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
    const qint64 size = QFileInfo(path).size();
    const int processors = usableProcessors();
    return deletedText(path, std::max(kLeastStretchBytes, (size + processors - 1) / processors));
}

QStringList deletedText(const QString &path, qint64 stretchBytes)
{
    // Only regular files: a pipe or a device would block or never end.
    QFile file;
    if (!openRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const qint64 fileSize = file.size();
    if (fileSize <= 100)
        return {};
    const std::optional<Header> header = readHeader(file.read(100));
    if (!header)
        return {};
    // A database in UTF-16 keeps two bytes a character, which no byte scan reads as text:
    // what its deleted records' text fields hold is what it has. One created with its log
    // names its encoding there until the log is checkpointed.
    TextEncoding encoding = header->encoding;
    QFile log;
    if (openRegularFile(log, path + QStringLiteral("-wal"),
                        QIODevice::ReadOnly | QIODevice::Unbuffered))
        encoding = encodingInLog(log, header->pageSize).value_or(encoding);
    if (encoding != TextEncoding::Utf8) {
        file.close();
        PrintableScanner fields;
        for (const QStringList &piece : deletedFragments(path).pieces) {
            for (const QString &field : piece) {
                const QByteArray bytes = field.toUtf8();
                if (!fields.feed(bytes.constData(), bytes.size()) || !fields.feed("\0", 1))
                    return fields.finish();
            }
        }
        return fields.finish();
    }
    const quint32 pageSize = header->pageSize;

    PrintableScanner scanner;
    const qint64 pageCount = fileSize / pageSize;
    const std::vector<bool> isFree = freePages(file, fileSize, pageSize, header->firstTrunk);
    const bool more =
        scanDeletedSpace(file.handle(), pageCount, pageSize, isFree, stretchBytes, scanner);
    file.close();

    if (more && !scanner.full() && log.isOpen() && log.seek(0)) {
        QByteArray chunk(std::min(kTextChunkBytes, std::max<qint64>(log.size(), 1)),
                         Qt::Uninitialized);
        for (;;) {
            const qint64 got = log.read(chunk.data(), chunk.size());
            if (got <= 0 || !scanner.feed(chunk.constData(), got))
                break;
        }
    }
    return scanner.finish();
}

} // namespace SQLite
