#include "Carver.h"

#include "CarveFormats.h"
#include "CarveHeaderCheck.h"
#include "CarveQueue.h"
#include "CarveSqlitePages.h"
#include "CarveSource.h"
#include "CarveStop.h"
#include "HeaderSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tuple>
#include <vector>

namespace Carver {

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 kChunk = 8 * MiB;
// A chunk is read and searched in slices side by side, each slice in pieces small enough to
// be searched while the processor still holds them from the read. Chunks are read ahead of
// the one being carved, so that carving a large file doesn't hold the reading up.
constexpr int kSlices = 4;
constexpr qint64 kSlice = kChunk / kSlices;
constexpr qint64 kPiece = 256 * 1024;
constexpr int kChunksInFlight = 4;
// A search for a far end takes the scan's pass ahead of the carving and keeps what it found in
// the chunks it read (the carving reaches them later); past this many headers and markers held
// so, the one being carved among them, the search reads the rest itself: bytes full of
// headers would otherwise hold a great deal of memory.
constexpr size_t kMostHitsAhead = 1 << 18;
// A piece is searched with the last bytes of the one before: a header is looked at in the
// piece that holds the bytes it needs (HeaderSearch::kRepeatSpan of them).
constexpr qint64 kCarried = HeaderSearch::kRepeatSpan - 1;
// How far a media file's boxes are followed; past Limits::largestUnprovenMedia, one is written
// only when its own tables show it whole.
constexpr qint64 kLongestMedia = qint64(1) << 40;
// How far an archive's entries are followed; past its family's bound, one is taken only when its
// end record proves it whole.
constexpr qint64 kLongestArchive = qint64(1) << 40;
// End markers held per slice, at most: past them (a run of markers that vary, which the
// repeats rule doesn't catch) the rest of the slice is left to the searches to read.
constexpr size_t kMostMarkersPerSlice = 1 << 12;
// Files are copied in pieces of this size, a stop heard between them: read into a buffer small
// enough to stay in the processor's cache until it is written. The kernel's own file-to-file
// copy (copy_file_range) saves nothing on a file system that can't share blocks, such as ext4:
// it splices page by page through a pipe and copies each page with the kernel's memcpy, which
// on processors without fast string moves costs more than the two string-move copies of a read
// and a write. It also refuses disks, so reading and writing is the one way for every source.
constexpr qint64 kCopyPiece = 256 * 1024;
// A copier writes a file out of a regular file straight from the source's pages, mapped a
// window at a time: the kernel then copies each byte once, from the source's cached page into
// the output's, where a read into a buffer and a write from it copy it twice. The mapped bytes
// are only handed to write(), never touched here: a source cut short meanwhile makes that write
// fail (EFAULT) rather than raise SIGBUS, and the rest is read as before, which finds where the
// source now ends. A window bounds the pages mapped at once; smaller files are read as before.
constexpr qint64 kCopyWindow = 4 * MiB;
constexpr qint64 kLeastMapped = 1 * MiB;
// Files out of a regular file are copied on workers of their own, a few side by side, while
// the scan goes on: writing them costs more than reading the source does, and one thread
// writing them one after another held the whole run to its speed. At most so many files wait
// to be copied or taken into the result, and so many bytes (or one larger file). A file of
// at most kFinishedCopy bytes handed to a copier is finished when a stop is heard, so that
// every file of a chunk whose progress was published is written: finishing those in flight
// costs a stop a few milliseconds. A larger one is stopped at its next piece and removed.
constexpr int kCopiers = 4;
constexpr size_t kMostCopying = 8;
// Files of at most this many bytes are handed to the copiers in batches, one wake-up of a worker
// for each batch: a wake-up and a wait for each such file cost more than its write, yet the
// writes and closes of thousands of them (a card full of icons or pictures of one pixel) took
// a third of the scanning thread's time when it made them itself. Only the files are opened
// by the scanning thread, which numbers them. At most so many small files wait beside the
// larger ones (kMostCopying), each holding its descriptor.
constexpr qint64 kCopiedAtOnce = 16 * 1024;
constexpr size_t kSmallBatch = 32;
constexpr size_t kMostSmallCopying = 4 * kSmallBatch;
constexpr qint64 kMostCopyingBytes = 64 * MiB;
constexpr qint64 kFinishedCopy = 16 * MiB;
// A run of headers of one family, each less than kRunSpan after the one before, none of them a
// file that passes its checks (Run::scan): past kDenseCarved of them, the fragments they give
// are not written, but for the run's last. Writing a file costs far more than finding its
// header, and a card with crafted headers on every cluster would otherwise have the run write
// thousands of them; cut-short pieces of real files lie further apart (a photo's) or among
// whole ones (a thumbnail cache's). The pass lists no more of a run of headers each less than
// kDenseSpan after the one before (HeaderSearch::DenseRuns): the rest are searched again only
// where the run turns out to be files close together.
constexpr qint64 kDenseSpan = HeaderSearch::kDenseSpan;
constexpr qint64 kRunSpan = 64 * 1024;
constexpr int kDenseCarved = HeaderSearch::kDenseListed;
// A stretch the pass left out is searched again in pieces of this size, a few headers at a
// time: as far as the run goes on being files.
constexpr qint64 kAgainPiece = 32 * 1024;
// The longest progress stands still while a walk reads ahead of the pass.
constexpr std::chrono::milliseconds kHeartbeat{500};

struct DenseRun
{
    qint64 last = -1; // where its last header lies
    int count = 0;    // its headers so far, but the first
    // Past its limit, its headers the pass listed up to here were tried already (Run::scan),
    // and those before passOverUntil are passed over.
    qint64 triedUntil = -1;
    qint64 passOverUntil = -1;
};

enum class Kind { Jpeg, Png, Gif, Pdf, Zip, Sqlite };

struct Sig
{
    QString name;
    QString ext;
    Category category;
    QByteArray header;
    Kind kind;
    qint64 maxLen;
    HeaderSearch::Judge judge; // whether a header found may begin a file
};

const QList<Sig> &signatures()
{
    static const QList<Sig> table = {
        {QStringLiteral("JPEG"),
         QStringLiteral("jpg"),
         Category::Image,
         QByteArray::fromHex("FFD8FF"),
         Kind::Jpeg,
         40 * MiB,
         {CarveHeaderCheck::jpeg, CarveHeaderCheck::jpegLooks(), nullptr,
          CarveHeaderCheck::jpegFirstTest, CarveHeaderCheck::jpegFirstSegmentFits,
          CarveHeaderCheck::jpegFirstTest64}},
        {QStringLiteral("PNG"),
         QStringLiteral("png"),
         Category::Image,
         QByteArray::fromHex("89504E470D0A1A0A"),
         Kind::Png,
         80 * MiB,
         {CarveHeaderCheck::png, CarveHeaderCheck::pngLooks(), nullptr,
          CarveHeaderCheck::pngFirstTest, nullptr, CarveHeaderCheck::pngFirstTest64}},
        {QStringLiteral("GIF"),
         QStringLiteral("gif"),
         Category::Image,
         QByteArray("GIF8"),
         Kind::Gif,
         30 * MiB,
         {CarveHeaderCheck::gif, CarveHeaderCheck::gifLooks(), nullptr,
          CarveHeaderCheck::gifFirstTest, nullptr, CarveHeaderCheck::gifFirstTest64}},
        {QStringLiteral("PDF"),
         QStringLiteral("pdf"),
         Category::Pdf,
         QByteArray("%PDF-"),
         Kind::Pdf,
         kLargestUnprovenDocument,
         {CarveHeaderCheck::pdf, CarveHeaderCheck::pdfLooks(), nullptr,
          CarveHeaderCheck::pdfFirstTest, nullptr, CarveHeaderCheck::pdfFirstTest64}},
        {QStringLiteral("ZIP/Office"),
         QStringLiteral("zip"),
         Category::Office,
         QByteArray::fromHex("504B0304"),
         Kind::Zip,
         kLargestUnprovenArchive,
         {CarveHeaderCheck::zip, CarveHeaderCheck::zipLooks(), CarveHeaderCheck::zipNextEntry,
          CarveHeaderCheck::zipFirstTest, nullptr, CarveHeaderCheck::zipFirstTest64}},
        {QStringLiteral("SQLite"),
         QStringLiteral("db"),
         Category::Database,
         QByteArray("SQLite format 3", 16),
         Kind::Sqlite,
         kLargestUnprovenDatabase,
         {CarveHeaderCheck::sqlite, CarveHeaderCheck::sqliteLooks()}},
    };
    return table;
}

const QByteArray kFtyp("ftyp");

// A size worth offering as the run's total: a regular file's length or a disk's capacity.
qint64 descriptorSize(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return st.st_size;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    return end > 0 ? qint64(end) : 0;
}

// Only what can be read to an end: a regular file or a disk. A FIFO or a terminal would block
// the scan for good, and an endless device such as /dev/zero would never finish.
bool isCarvable(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return false;
#ifdef Q_OS_MACOS
    if (S_ISCHR(st.st_mode)) // raw disks are character devices there
        return true;
#endif
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
}

int openForReading(const Source &source)
{
    if (source.descriptor >= 0)
        return ::fcntl(source.descriptor, F_DUPFD_CLOEXEC, 0);
    // Without blocking on a FIFO's open; the flag is cleared once the kind is known.
    const int fd = ::open(QFile::encodeName(source.path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (!isCarvable(fd)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Makes folder and whatever is missing above it: 0, or the errno that stopped it.
int makeFolder(const QByteArray &folder)
{
    for (qsizetype i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder.at(i) != '/')
            continue;
        if (::mkdir(folder.left(i).constData(), 0755) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

struct Candidate
{
    qint64 offset;
    int sig;   // the row of the table; -1 for an ISO media box
    int order; // table order, ISO media boxes last: the order at one offset
    // Not a header but where the pass left a run's headers out (HeaderSearch::DenseStretch):
    // they begin from offset (a header lies there) up to before this; the last the pass looked
    // at begins at lastLeftOut, the run's last one at or after it. -1 for a header.
    qint64 leftOutUntil = -1;
    qint64 lastLeftOut = -1;
};

// The rule of the ISO media files, beside the table's rows.
constexpr int kIsoFormat = -1;

// The category of a file found, by the rule that found it and the type it named.
Category categoryOf(const CarveFound &found)
{
    if (found.format != kIsoFormat)
        return signatures()[found.format].category;
    if (found.type == u"HEIC")
        return Category::Image;
    return found.type == u"M4A" ? Category::Audio : Category::Video;
}

// A file written, or the error that stopped it (none and no error: nothing of it could be
// read from the source).
struct Written
{
    std::optional<Recovered> file;
    int error = 0;
};

// What a file written is worth when the file limit is reached: one of a lower rank makes room
// for one of a higher rank found later (the last written of the lowest rank written goes).
enum class Rank {
    Fragment,   // cut short, or not passing its format's checks (CarveEnd::exact)
    SmallWhole, // passes its format's checks, and is a picture of one pixel or as small as one
    Whole,
};
constexpr int kRanks = 3;
// Most pictures of one pixel come to at most this many bytes; a photo, an icon or a document
// that passes its checks is larger. A picture of one pixel is one whatever its size (a JPEG's
// tables alone come to more): its own header says so.
constexpr qint64 kSmallWhole = 256;
// How far into a JPEG its frame header (the picture's size) is looked for.
constexpr qint64 kFrameHeaderWithin = 64 * 1024;

// Whether a file found is one by its format's checks: followed whole, or cut short with its
// structure shown beyond its header (CarveEnd::shown).
bool passesItsChecks(const CarveEnd &end)
{
    return !end.pastBound && (end.exact || end.shown);
}

// Whether the picture that begins at start (of the kind given, length bytes long) is one of a
// single pixel by its own header: a GIF's screen, a PNG's header chunk, a JPEG's frame header.
bool onePixel(CarveSource &source, qint64 start, Kind kind, qint64 length)
{
    if (kind == Kind::Gif) {
        const CarveSource::Span head = source.at(start, 10);
        return head.size >= 10 && (head.data[6] | head.data[7] << 8) <= 1 &&
               (head.data[8] | head.data[9] << 8) <= 1;
    }
    if (kind == Kind::Png) {
        const CarveSource::Span head = source.at(start, 24);
        // Each a 4-byte number, so at most 1 when its first three bytes are zeros.
        const auto atMostOne = [](const unsigned char *p) {
            return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] <= 1;
        };
        return head.size >= 24 && atMostOne(head.data + 16) && atMostOne(head.data + 20);
    }
    if (kind != Kind::Jpeg)
        return false;
    // Segment by segment to the frame header, past the start-of-image marker.
    for (qint64 at = start + 2; at + 9 <= start + std::min(length, kFrameHeaderWithin);) {
        const CarveSource::Span segment = source.at(at, 9);
        if (segment.size < 9 || segment.data[0] != 0xFF)
            return false;
        const unsigned char marker = segment.data[1];
        if (marker == 0xFF) { // a fill byte before a marker
            ++at;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return (segment.data[5] << 8 | segment.data[6]) <= 1 &&
                   (segment.data[7] << 8 | segment.data[8]) <= 1;
        if (marker == 0xDA || marker == 0xD9)
            return false;
        at += 2 + (segment.data[2] << 8 | segment.data[3]);
    }
    return false;
}

Rank rankOf(CarveSource &source, const CarveFound &found, qint64 length)
{
    if (!found.end.exact)
        return Rank::Fragment;
    if (length <= kSmallWhole)
        return Rank::SmallWhole;
    return found.format >= 0 &&
                   onePixel(source, found.start, signatures()[found.format].kind, length)
               ? Rank::SmallWhole
               : Rank::Whole;
}

// A file whose copy was handed to a copier: opened under its number, taken into the result in
// order once copied. What the run counted for it ahead (its bytes as planned) is set right
// then.
struct Copying
{
    int out = -1;
    QByteArray name;
    CarveFound found;
    qint64 planned = 0; // its bytes in the source, as far as the copy should come
    qint64 fresh = 0;   // of them, those no file written before holds
    qint64 repeats = 0; // those of a whole file that one written before holds
    Rank rank = Rank::Whole;
    bool stoppable = false; // stopped by a stop heard while it is copied (kFinishedCopy)
    bool small = false;     // copied in a batch (kCopiedAtOnce)
    // Set by the copier.
    qint64 written = 0;
    int error = 0;
    bool closed = false; // the copier closed out (a small file), error saying how that went
    bool done = false;   // under Run::m_copyLock
};

// The first bytes of a header found, kept from the read that found it: the format rules read
// those first, and a header that turns out to begin no file (a bare one, met by chance) then
// costs no read of its own. A slice keeps those of its first few headers only, so that bytes
// full of headers hold little.
constexpr qint64 kKeptBytes = 64;
constexpr size_t kMostKeptPerSlice = 8192;

struct Kept
{
    qint64 index = 0; // counted from the chunk's first byte
    qint64 size = 0;
    unsigned char bytes[kKeptBytes];
};

// The first element of a sorted list whose key lies past key, as std::upper_bound finds it,
// looked for from hint on when key lies there: the places asked for mostly move forward a
// little each time (the entries of an archive one after another), and a binary search over a
// chunk's many headers for each would cost more than the rest of the walk. hint moves there.
template<typename List, typename KeyOf>
auto upperBoundFrom(const List &list, size_t &hint, qint64 key, KeyOf keyOf)
{
    if (hint > list.size() || (hint > 0 && keyOf(list[hint - 1]) > key))
        hint = 0;
    constexpr size_t kSteps = 16;
    size_t i = hint;
    while (i < list.size() && i < hint + kSteps && keyOf(list[i]) <= key)
        ++i;
    auto found = list.begin() + qsizetype(i);
    if (i < list.size() && keyOf(list[i]) <= key)
        found = std::upper_bound(found, list.end(), key,
                                 [&keyOf](qint64 k, const auto &item) { return k < keyOf(item); });
    hint = size_t(found - list.begin());
    return found;
}

// What one slice of a chunk read and found.
struct SliceRead
{
    qint64 got = 0;
    bool failed = false;
    std::vector<HeaderSearch::Hit> hits; // counted from the chunk's first byte
    std::vector<Kept> kept;
    std::vector<HeaderSearch::Stretch> repeats; // likewise
    std::vector<HeaderSearch::DenseStretch> dense; // likewise
};

// One stretch of the source, read and searched: where the headers that begin in it lie. The
// bytes themselves are not kept: each piece is searched while the processor still holds it,
// and the few files found are read again where they lie.
struct Chunk
{
    qint64 position = 0; // where in the source it begins
    qint64 got = 0;      // how many bytes were read
    bool failed = false; // reading failed there
    std::array<SliceRead, kSlices> slices;
    QList<QFuture<void>> reading;
    CarvePending pending; // the slices still being read
    std::vector<HeaderSearch::Hit> hits;
    std::vector<Kept> kept; // in order
    // Where bytes repeat one short unit: the headers there begin no file and were not listed,
    // nor were the end markers there (HeaderSearch::findOutsideRepeats). In order.
    std::vector<HeaderSearch::Stretch> repeats;
    // Where the headers of a run past the first few were not listed (HeaderSearch::DenseRuns),
    // in order of their first; and the farthest last of each and those before it.
    std::vector<HeaderSearch::DenseStretch> dense;
    std::vector<qint64> denseReach;

    // Hears a stop meanwhile, when given one.
    void waitForReading(CarveStop *stop)
    {
        pending.waitFor(stop);
        for (QFuture<void> &future : reading)
            future.waitForFinished();
        reading.clear();
    }
};

// One run's state: the source, the output folder, the counter; and its pass over the source,
// which the format rules' searches for an end marker ask.
class Run : public CarveSource::Index
{
public:
    Run(int fd, int outputFd, int outputError, QString output, Categories enabled, qint64 limit,
        const Limits &limits, std::function<bool()> isCancelled)
        : m_fd(fd), m_outputFd(outputFd), m_outputError(outputError), m_output(std::move(output)),
          m_enabled(std::move(enabled)), m_limit(limit), m_outputSpace(limits.outputSpace),
          m_largestUnprovenMedia(limits.largestUnprovenMedia),
          m_largestUnprovenDatabase(limits.largestUnprovenDatabase),
          m_largestUnprovenArchive(limits.largestUnprovenArchive),
          m_largestUnprovenDocument(limits.largestUnprovenDocument),
          m_sourceSize(std::max(limit, descriptorSize(fd))), m_source(fd),
          m_stop([this, ask = std::move(isCancelled)] {
              heartbeat();
              return ask && ask();
          })
    {
        // A disk is read by one worker, slice after slice, as it reads fastest: a spinning one
        // would seek between slices read side by side.
        struct stat st = {};
        const bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        m_workers.setMaxThreadCount(file ? kSlices : 1);
        m_source.setWorkers(&m_workers);
        // A disk's files are copied as it is read, by the scanning thread; so are those under
        // a stand-in for the output's room, which each copy counts as it goes.
        m_copyAside = file && m_outputSpace < 0;
        m_copiers.setMaxThreadCount(kCopiers);
        for (const Category category : allCategories()) {
            Q_ASSERT(size_t(category) < m_wanted.size());
            m_wanted[size_t(category)] = m_enabled.contains(category);
        }
    }

    ScanResult scan(const Hooks &hooks);
    // Publishes progress: how far the run has read, never less than before.
    void publish(qint64 read);
    // Between chunks, a long walk (an archive's entries, a database's pages) publishes how far
    // it has read, every kHeartbeat at most, so that progress doesn't stand still for long.
    void heartbeat();

    [[nodiscard]] int patternNumber(const QByteArray &pattern) const override;
    [[nodiscard]] Known known(int pattern, qint64 from, qint64 before) const override;
    qint64 passOn() override;
    [[nodiscard]] CarveSource::Span keptAt(qint64 position, qint64 need) override;
    [[nodiscard]] bool mayBeginAFile(qint64 from, qint64 to) override;
    [[nodiscard]] std::optional<qint64> nextFileStart(qint64 from, qint64 before,
                                                      const QByteArray &except) override;

private:
    // Starts reading the next chunk.
    void launch();
    // Keeps a few chunks being read ahead of those finished.
    void topUp();
    void readSlice(Chunk &chunk, int slice);
    void finishReading(Chunk &chunk);
    std::vector<Candidate> candidates(const Chunk &chunk) const;
    // Where the pass left headers of pattern out in chunk, in [from, to) of where files begin:
    // the first place one begins, to when none; -1 when one begins before from and runs on
    // past it (where the next begins is not known).
    [[nodiscard]] qint64 leftOutIn(const Chunk &chunk, qint64 from, qint64 to, int aside) const;
    // The headers of pattern its judge takes in [from, until) of the source, the first most
    // of them, searched again where the pass left them out: where each pattern begins.
    std::vector<qint64> searchAgain(int pattern, qint64 from, qint64 until, size_t most);
    // Follows the file a header begins, by its format's rule. zipWalks: what walks over archive
    // entries learned, for the walks after (ZipWalkMemory).
    std::optional<CarveFound> carve(const Candidate &candidate, ZipWalkMemory &zipWalks);
    // In turn: the walk a proof made of the header, when it made one for this (provesAFile).
    std::optional<CarveFound> carve(const Candidate &candidate);
    // Whether the header like's at offset begins a file that passes its format's checks
    // (passesItsChecks): tried out of turn, so teaching the walks after it nothing. One that is
    // carved in turn whatever it proves (a run's last) keeps its walk whole for that carve:
    // over a long file, the walk is the carve's cost.
    bool provesAFile(qint64 offset, const Candidate &like, bool carvedAfter = false);
    // Of headers of a run past its limit, from first to last (headerFrom gives the first at or
    // after a place, last when none is before it): those tried at distances that double from
    // the first, and the last. None when each gives no file that passes its checks (a crafted
    // heap, or fragments: those between are passed over); else the last tried before the first
    // that does, or -1 when that is the first: the run turned into files after it.
    std::optional<qint64> turnsIntoFiles(const Candidate &like, qint64 first, qint64 last,
                                         const std::function<qint64(qint64)> &headerFrom);
    std::optional<CarveFound> carveIsoMedia(qint64 start);
    // A file past its family's bound (ScanResult::pastSizeLimit), found at start; named once
    // the files written are known, with the bytes of it none of them holds.
    void notePastSizeLimit(qint64 start, const PastSizeLimit &file);
    void namePastSizeLimit(ScanResult &result) const;
    Written write(const CarveFound &found);
    // Opens the next numbered file for found: its descriptor, or -errno.
    int open(const CarveFound &found, QByteArray &name);
    // Closes a file copied: the record, or the error that undoes it (its file removed).
    Written close(int out, const QByteArray &name, const CarveFound &found, qint64 written,
                  int error);
    // Hands found's copy to a copier, the file opened already; a small one joins the batch
    // being gathered (kSmallBatch).
    void copyAside(std::unique_ptr<Copying> copying);
    // Hands the small files gathered so far to a copier, as one batch.
    void startSmallBatch();
    // Takes the files copied aside into the result in order, as write() would have, while
    // more than keep are still waiting (waiting for them then). False once one was stopped by
    // a stop heard: it and those after it are removed.
    bool settleCopies(ScanResult &result, const Hooks &hooks, size_t keep);
    // Copies as copy() does, on a copier: the source's descriptor only, a stop seen when the
    // scanning thread heard it.
    std::pair<qint64, int> copyOnWorker(int out, qint64 start, qint64 length,
                                        bool stoppable) const;
    // The first bytes of such a copy, written from the source's pages mapped (kCopyWindow):
    // how many, and the errno of a write that failed; fewer than length, without an error,
    // where mapping fails or the source ends, the rest to be read.
    std::pair<qint64, int> copyMapped(int out, qint64 start, qint64 length, bool stoppable) const;
    // Makes room under the file limit for a file of rank: takes the last file written of the
    // lowest rank below it back (its file removed, counted past the file limit). False when
    // every file written ranks as high.
    bool makeRoom(Rank rank, ScanResult &result, const Hooks &hooks);
    // Notes where in the result a file written lies, by its rank.
    void ranked(Rank rank, qsizetype place)
    {
        if (rank != Rank::Whole)
            m_ranked[size_t(rank)].push_back(place);
    }
    // Copies length bytes of the source from start into out: how many, and the errno of a
    // write that failed.
    std::pair<qint64, int> copy(int out, qint64 start, qint64 length);

    int m_fd;
    int m_outputFd;
    int m_outputError;
    QString m_output;
    Categories m_enabled;
    // The same by category's number (Database the last): asked once per file found.
    std::array<bool, size_t(Category::Database) + 1> m_wanted = {};
    qint64 m_limit;
    qint64 m_outputSpace;
    qint64 m_largestUnprovenMedia;
    qint64 m_largestUnprovenDatabase;
    qint64 m_largestUnprovenArchive;
    qint64 m_largestUnprovenDocument;
    std::vector<std::pair<qint64, PastSizeLimit>> m_pastSizeLimit; // by where each begins
    qint64 m_outputUsed = 0;
    // The source's size as the caller or the source gives it, whichever is more: the most bytes
    // written in all (or what the pass read, when more).
    qint64 m_sourceSize;
    qint64 m_written = 0;   // bytes in the files written, in all
    // The bytes of the source the files written hold, each counted once however many files
    // hold it (a photo written apart from the cut archive it lies in), and how far the last of
    // them reaches: files are written in order of start.
    qint64 m_sourceBytesWritten = 0;
    qint64 m_writtenUntil = 0;
    // Of the bytes written, those written again as part of a whole file (a photo written apart
    // from the archive cut short it lies in): only they may take what is written past the
    // source's size.
    qint64 m_repeatsAllowed = 0;
    // Where the files written of each rank but the highest lie in the result, in order: the
    // last of the lowest makes room for a file of a higher rank once kMaxFiles are written.
    std::array<std::vector<qsizetype>, kRanks - 1> m_ranked;
    qint64 m_readUntil = 0; // how far the pass has read
    int m_counter = 0;
    CarveSource m_source;
    CarveStop m_stop;
    ZipWalkMemory m_zipWalks;
    std::optional<HeaderSearch> m_search;
    int m_ftypPattern = -1; // the patterns past it are end markers, not headers
    QThreadPool m_workers;
    bool m_copyAside = false;
    std::deque<std::unique_ptr<Copying>> m_copying; // in the order the files were opened
    qint64 m_copyingBytes = 0;                      // their planned bytes
    size_t m_smallCopying = 0;                      // of them, small ones (kCopiedAtOnce)
    std::vector<Copying *> m_smallBatch;            // small ones not yet handed to a copier
    std::mutex m_copyLock;
    std::condition_variable m_copied;
    QThreadPool m_copiers; // gone before what its copies use
    // The chunks of the pass in order: the first is the one being carved; the first m_finished
    // are read and searched, the rest are being read.
    std::deque<std::unique_ptr<Chunk>> m_chunks;
    size_t m_finished = 0;
    // Where the last look into a chunk's kept bytes and its headers ended (upperBoundFrom).
    mutable size_t m_keptHint = 0;
    size_t m_hitHint = 0;
    // Chunks carved, kept for the next ones with the room their lists grew to.
    std::vector<std::unique_ptr<Chunk>> m_spare;
    // Bytes searched again (searchAgain).
    std::unique_ptr<char[]> m_again;
    // The caller's progress hook, and what it was last told and when.
    std::function<void(qint64, qint64)> m_progress;
    // Told of each file named past its family's bound as it is found (Hooks::pastLimit).
    std::function<void()> m_pastSizeLimitFound;
    qint64 m_published = 0;
    std::chrono::steady_clock::time_point m_publishedAt = std::chrono::steady_clock::now();
    // Per pattern, the last stretch searched again and where its headers of the pattern begin:
    // a run of files back to back is taken a few headers at a time, and each piece searched
    // holds many more, which the next calls take from here instead of searching it again.
    struct Searched
    {
        qint64 from = -1;
        qint64 until = -1;
        std::vector<qint64> headers;
    };
    std::map<int, Searched> m_searched;
    // The last walk a proof kept for the carve in turn (provesAFile), and where it began.
    struct Proved
    {
        qint64 offset = -1;
        int sig = 0;
        std::optional<CarveFound> found;
    };
    Proved m_proved;
    qint64 m_nextPosition = 0;
};

void Run::launch()
{
    std::unique_ptr<Chunk> chunk;
    if (m_spare.empty()) {
        chunk = std::make_unique<Chunk>();
    } else {
        chunk = std::move(m_spare.back());
        m_spare.pop_back();
        chunk->got = 0;
        chunk->failed = false;
        chunk->hits.clear();
        chunk->kept.clear();
        chunk->repeats.clear();
        chunk->dense.clear();
        chunk->denseReach.clear();
    }
    chunk->position = m_nextPosition;
    m_nextPosition += kChunk;
    chunk->pending.add(kSlices);
    for (int slice = 0; slice < kSlices; ++slice)
        chunk->reading.append(QtConcurrent::run(&m_workers, [this, c = chunk.get(), slice] {
            readSlice(*c, slice);
            c->pending.done();
        }));
    m_chunks.push_back(std::move(chunk));
}

void Run::topUp()
{
    // Nothing past the end of a source or a failed read, and past the size the source gives
    // only one chunk at a time: it may hold more all the same.
    if (m_finished > 0) {
        const Chunk &last = *m_chunks[m_finished - 1];
        if (last.failed || last.got < kChunk)
            return;
    }
    // A few chunks in all; a far search holds more, finished, and keeps a few being read
    // beyond them.
    const auto wanted = [this] {
        return m_finished <= 1 ? m_chunks.size() < kChunksInFlight
                               : m_chunks.size() - m_finished < kChunksInFlight - 1;
    };
    while (wanted() && (m_limit <= 0 || m_nextPosition < m_limit))
        launch();
}

// Reads one slice piece by piece into a buffer of the thread's own and searches each piece at
// once, finding every header that begins in the slice: one near the end of a piece with the
// next, whose search begins with the last bytes of the first; one near the slice's end with
// the bytes after it, read apart. So slices and chunks need nothing of each other.
void Run::readSlice(Chunk &chunk, int slice)
{
    SliceRead &read = chunk.slices[size_t(slice)];
    read.got = 0;
    read.failed = false;
    read.hits.clear();
    read.kept.clear();
    read.repeats.clear();
    read.dense.clear();
    // Runs of one family's headers close together are listed only so far; the rest of each
    // is named as a stretch (HeaderSearch::DenseRuns). Those of the next slice are its own.
    HeaderSearch::DenseRuns runs((2u << m_ftypPattern) - 1, kSlice * (slice + 1), read.dense);
    runs.limitUnwatched(kMostMarkersPerSlice);
    // Each piece is read with the bytes after it that a header's judge looks at, and searched
    // with the bytes before it that a judge looks at: a slice's first piece reads them from
    // before the slice, the others keep them from the piece before.
    constexpr qint64 kLook = CarveHeaderCheck::kLook;
    constexpr qint64 kBefore = CarveHeaderCheck::kLookBefore;
    thread_local const std::unique_ptr<char[]> buffer =
        std::make_unique_for_overwrite<char[]>(size_t(kBefore + kCarried + kPiece + kLook));
    char *piece = buffer.get() + kBefore + kCarried;
    std::vector<HeaderSearch::Hit> hits;
    std::vector<HeaderSearch::Stretch> repeats;
    const qint64 from = slice * kSlice;
    const qint64 until = from + kSlice; // headers that begin from here on are the next slice's
    const qint64 end = until + kCarried;
    qint64 carried = 0;
    qint64 before = 0; // the bytes held before the carried ones
    qint64 flooded = -1; // from where markers are no longer held
    for (qint64 at = from; at < end; at += kPiece) {
        if (m_stop.stopped())
            return;
        const qint64 want = std::min(kPiece, end - at);
        const qint64 lead = at == from ? std::min(kBefore, chunk.position + from) : 0;
        const qint64 fetched = CarveSource::readAt(m_fd, chunk.position + at - lead,
                                                   piece - lead, lead + want + kLook);
        if (fetched < 0) {
            read.failed = true;
            return;
        }
        if (at == from)
            before = std::min(lead, fetched);
        const qint64 came = std::max<qint64>(0, fetched - lead);
        const qint64 got = std::min(came, want);
        const char *bytes = piece - carried;
        const qint64 size = carried + got;
        const qint64 base = at - carried; // where bytes[0] lies in the chunk
        hits.clear();
        repeats.clear();
        m_search->findOutsideRepeats(bytes, size, carried + came, got < want, hits, repeats,
                                     &runs, at - carried, before);
        const bool wasFlooded = flooded >= 0;
        for (const HeaderSearch::Hit &hit : hits) {
            const qint64 index = base + hit.index;
            if (index >= until)
                break;
            // The search hands on no more markers than the slice holds (it silences them
            // past that); it says where it stopped.
            if (hit.pattern > m_ftypPattern && flooded >= 0)
                continue;
            read.hits.push_back({index, hit.pattern});
            if (hit.pattern <= m_ftypPattern && read.kept.size() < kMostKeptPerSlice) {
                Kept &kept = read.kept.emplace_back();
                kept.index = index;
                kept.size = std::min(kKeptBytes, carried + came - hit.index);
                std::memcpy(kept.bytes, bytes + hit.index, size_t(kept.size));
            }
        }
        if (!wasFlooded && runs.flooded() >= 0 && runs.flooded() < until)
            flooded = runs.flooded();
        // From where markers are no longer held, the pass can't say where they lie: it names
        // the rest of the slice as it names a run of repeats.
        if (!wasFlooded) {
            for (const HeaderSearch::Stretch &stretch : repeats) {
                const qint64 to = std::min(base + stretch.to, until);
                const qint64 stop = flooded >= 0 ? std::min(to, flooded) : to;
                if (base + stretch.from < stop)
                    read.repeats.push_back({base + stretch.from, stop});
            }
            if (flooded >= 0)
                read.repeats.push_back({flooded, until});
        }
        read.got += std::max<qint64>(0, std::min(got, until - at));
        if (got < want)
            return;
        // The last bytes, and those before them that a judge may read, go before the next.
        const qint64 next = std::min(kCarried, size);
        const qint64 nextBefore = std::min(kBefore, before + size - next);
        std::memmove(piece - next - nextBefore, bytes + size - next - nextBefore,
                     size_t(next + nextBefore));
        carried = next;
        before = nextBefore;
    }
}

void Run::finishReading(Chunk &chunk)
{
    chunk.waitForReading(&m_stop);
    int slices = 0;
    for (const SliceRead &read : chunk.slices) {
        ++slices;
        chunk.got += read.got;
        chunk.hits.insert(chunk.hits.end(), read.hits.begin(), read.hits.end());
        chunk.kept.insert(chunk.kept.end(), read.kept.begin(), read.kept.end());
        chunk.repeats.insert(chunk.repeats.end(), read.repeats.begin(), read.repeats.end());
        chunk.dense.insert(chunk.dense.end(), read.dense.begin(), read.dense.end());
        if (read.failed) {
            chunk.failed = true;
            break;
        }
        if (read.got < kSlice)
            break;
    }
    m_readUntil = std::max(m_readUntil, chunk.position + chunk.got);
    std::erase_if(chunk.kept, [&chunk](const Kept &kept) { return kept.index >= chunk.got; });
    for (SliceRead &read : chunk.slices) {
        read.hits.clear();
        read.kept.clear();
        read.repeats.clear();
        read.dense.clear();
    }
    // A slice's search stopped where its read failed or the source ended: what it named lies
    // before.
    std::erase_if(chunk.dense, [&chunk](const HeaderSearch::DenseStretch &stretch) {
        return stretch.last >= chunk.got;
    });
    for (HeaderSearch::DenseStretch &stretch : chunk.dense)
        stretch.until = std::min(stretch.until, chunk.got);
    qint64 reach = -1;
    for (const HeaderSearch::DenseStretch &stretch : chunk.dense) {
        reach = std::max(reach, stretch.until - 1);
        chunk.denseReach.push_back(reach);
    }
    std::erase_if(chunk.repeats, [&chunk](const HeaderSearch::Stretch &stretch) {
        return stretch.from >= chunk.got;
    });
    // A slice cut short holds only what lies before the failure or the end.
    std::erase_if(chunk.hits,
                  [&chunk](const HeaderSearch::Hit &hit) { return hit.index >= chunk.got; });
    // Slices are taken in order, and each found its hits in order.
    Q_ASSERT(std::is_sorted(chunk.hits.begin(), chunk.hits.end(),
                            [](const HeaderSearch::Hit &a, const HeaderSearch::Hit &b) {
                                return a.index != b.index ? a.index < b.index
                                                          : a.pattern < b.pattern;
                            }));
}

std::vector<Candidate> Run::candidates(const Chunk &chunk) const
{
    std::vector<Candidate> found;
    found.reserve(chunk.hits.size());
    for (const HeaderSearch::Hit &hit : chunk.hits) {
        const qint64 at = chunk.position + hit.index;
        if (hit.pattern > m_ftypPattern)
            continue; // an end marker
        if (hit.pattern != m_ftypPattern)
            found.push_back({at, hit.pattern, hit.pattern});
        else if (at >= 4) // the box size field comes first
            found.push_back({at - 4, -1, hit.pattern});
    }
    // A run the pass listed only so far: where its headers were left out.
    for (const HeaderSearch::DenseStretch &stretch : chunk.dense) {
        const bool iso = stretch.pattern == m_ftypPattern;
        const qint64 shift = iso ? 4 : 0;
        const qint64 first = chunk.position + stretch.first - shift;
        if (first >= 0)
            found.push_back({first, iso ? -1 : stretch.pattern, stretch.pattern,
                             chunk.position + stretch.until - shift,
                             chunk.position + stretch.last - shift});
    }
    // In order already, but for an ISO media box, whose file begins before its "ftyp".
    const auto before = [](const Candidate &a, const Candidate &b) {
        return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
    };
    if (!std::is_sorted(found.begin(), found.end(), before))
        std::sort(found.begin(), found.end(), before);
    return found;
}

qint64 Run::leftOutIn(const Chunk &chunk, qint64 from, qint64 to, int aside) const
{
    // Stretches whose last lies at or past from: the farthest reach up to each only grows.
    const qint64 shiftedFrom = from - chunk.position;
    auto i = size_t(std::lower_bound(chunk.denseReach.begin(), chunk.denseReach.end(),
                                     shiftedFrom) -
                    chunk.denseReach.begin());
    qint64 first = to;
    for (; i < chunk.dense.size(); ++i) {
        const HeaderSearch::DenseStretch &stretch = chunk.dense[i];
        const qint64 shift = stretch.pattern == m_ftypPattern ? 4 : 0;
        const qint64 begins = chunk.position + stretch.first - shift;
        if (begins >= first)
            break;
        const qint64 ends = chunk.position + stretch.until - 1 - shift;
        if (stretch.pattern == aside || ends < from)
            continue;
        if (begins < from)
            return -1;
        first = begins;
    }
    return first;
}

std::vector<qint64> Run::searchAgain(int pattern, qint64 from, qint64 until, size_t most)
{
    std::vector<qint64> found;
    constexpr qint64 kBefore = CarveHeaderCheck::kLookBefore;
    constexpr qint64 kLook = CarveHeaderCheck::kLook;
    if (!m_again)
        m_again = std::make_unique_for_overwrite<char[]>(size_t(kBefore + kAgainPiece + kLook));
    Searched &searched = m_searched[pattern];
    // Takes what the stretch searched last holds of [at, until): how far it went.
    const auto takeSearched = [&](qint64 at) {
        if (at < searched.from || at >= searched.until)
            return at;
        for (auto it = std::lower_bound(searched.headers.begin(), searched.headers.end(), at);
             it != searched.headers.end() && *it < until && found.size() < most; ++it)
            found.push_back(*it);
        return found.size() < most ? std::min(until, searched.until) : until;
    };
    std::vector<HeaderSearch::Hit> hits;
    std::vector<HeaderSearch::Stretch> repeats;
    // A few headers mostly lie close: the pieces grow from a small one.
    qint64 piece = std::clamp<qint64>(qint64(std::min<size_t>(most, 64)) * 512, 4096, kAgainPiece);
    for (qint64 at = takeSearched(from); at < until && found.size() < most;
         piece = std::min(piece * 2, kAgainPiece)) {
        if (m_stop.heard())
            break;
        const qint64 start = std::max<qint64>(0, at - kBefore);
        const qint64 want = std::min(piece, until - at);
        const qint64 came = CarveSource::readAt(m_fd, start, m_again.get(), at - start + want + kLook);
        if (came <= at - start)
            break;
        hits.clear();
        repeats.clear();
        // As the pass judged them: with the bytes before and after each that its judge looks
        // at, and those that begin where bytes repeat left out.
        const qint64 lead = at - start;
        const bool ends = came < lead + want + kLook;
        m_search->findOutsideRepeats(m_again.get() + lead, came - lead, came - lead, ends, hits,
                                     repeats, lead);
        // Every header of the pattern in the piece is kept, those past most for the calls after.
        searched.from = at;
        searched.until = std::min(at + want, at + came - lead);
        searched.headers.clear();
        for (const HeaderSearch::Hit &hit : hits) {
            const qint64 position = at + hit.index;
            if (position >= searched.until)
                break;
            if (hit.pattern == pattern && position >= at)
                searched.headers.push_back(position);
        }
        at = takeSearched(at);
    }
    return found;
}

int Run::patternNumber(const QByteArray &pattern) const
{
    return int(m_search->patterns().indexOf(pattern));
}

CarveSource::Index::Known Run::known(int pattern, qint64 from, qint64 before) const
{
    Known known;
    // Chunks carved are gone: before the one being carved nothing is held.
    if (m_finished == 0 || from < m_chunks.front()->position)
        return known;
    known.held = true;
    known.until = from;
    for (size_t i = 0; i < m_finished; ++i) {
        const Chunk &chunk = *m_chunks[i];
        const qint64 end = chunk.position + chunk.got;
        if (end > from) {
            // Past where bytes repeat one unit, what the pass found there was not listed.
            qint64 blind = end;
            const auto repeat =
                std::upper_bound(chunk.repeats.begin(), chunk.repeats.end(), from - chunk.position,
                                 [](qint64 index, const HeaderSearch::Stretch &stretch) {
                                     return index < stretch.to;
                                 });
            if (repeat != chunk.repeats.end())
                blind = chunk.position + std::max(repeat->from, from - chunk.position);
            const auto first = std::lower_bound(
                chunk.hits.begin(), chunk.hits.end(), from - chunk.position,
                [](const HeaderSearch::Hit &hit, qint64 index) { return hit.index < index; });
            for (auto hit = first; hit != chunk.hits.end(); ++hit) {
                const qint64 at = chunk.position + hit->index;
                if (at >= before || at >= blind)
                    break;
                if (hit->pattern == pattern) {
                    known.hit = at;
                    return known;
                }
            }
            if (blind < std::min(end, before)) {
                known.until = blind;
                known.blind = true;
                return known;
            }
            known.until = std::min(end, before);
            if (known.until >= before || chunk.failed)
                return known;
        }
        if (!chunk.failed && chunk.got < kChunk) {
            known.ended = true; // the source ends there
            return known;
        }
    }
    return known;
}

CarveSource::Span Run::keptAt(qint64 position, qint64 need)
{
    // A walk that runs on past what the pass has finished into the stretch being read next (an
    // archive across a chunk's end) waits for that stretch: the first bytes of its headers are
    // kept there, and reading each entry's header again here, a few KiB at a time, would read
    // the rest of the archive a second time on this thread.
    if (m_finished > 0 && m_finished < m_chunks.size()) {
        const Chunk &last = *m_chunks[m_finished - 1];
        const qint64 passed = last.position + last.got;
        if (position >= passed && position < passed + kChunk && !m_stop.stopped())
            passOn();
    }
    for (size_t i = 0; i < m_finished; ++i) {
        const Chunk &chunk = *m_chunks[i];
        if (position < chunk.position || position >= chunk.position + chunk.got)
            continue;
        const qint64 index = position - chunk.position;
        const auto after = upperBoundFrom(chunk.kept, m_keptHint, index,
                                          [](const Kept &kept) { return kept.index; });
        if (after == chunk.kept.begin())
            return {};
        const Kept &kept = *(after - 1);
        const qint64 skip = index - kept.index;
        if (skip + need > kept.size)
            return {};
        return {kept.bytes + skip, kept.size - skip};
    }
    return {};
}

bool Run::mayBeginAFile(qint64 from, qint64 to)
{
    if (m_finished == 0 || from < m_chunks.front()->position)
        return true;
    // An ISO media file begins four bytes before the "ftyp" found.
    const qint64 until = to + 4;
    for (qint64 at = from, i = 0; at < until; ++i) {
        if (size_t(i) == m_finished && passOn() < 0)
            return true;
        const Chunk &chunk = *m_chunks[size_t(i)];
        const qint64 end = chunk.position + chunk.got;
        if (end <= at)
            continue;
        const qint64 first = at - chunk.position;
        const qint64 last = std::min(until, end) - chunk.position;
        const auto hit = upperBoundFrom(chunk.hits, m_hitHint, first - 1,
                                        [](const HeaderSearch::Hit &h) { return h.index; });
        for (auto h = hit; h != chunk.hits.end() && h->index < last; ++h) {
            const qint64 begins = chunk.position + h->index - (h->pattern == m_ftypPattern ? 4 : 0);
            if (h->pattern <= m_ftypPattern && begins >= from && begins < to)
                return true;
        }
        const auto repeat = std::upper_bound(
            chunk.repeats.begin(), chunk.repeats.end(), first,
            [](qint64 index, const HeaderSearch::Stretch &r) { return index < r.to; });
        if (repeat != chunk.repeats.end() && repeat->from < last)
            return true;
        // Headers left out there, or one before that runs on into it.
        const qint64 within = std::min(to, end);
        if (std::max(from, at) < within &&
            leftOutIn(chunk, std::max(from, at), within, -1) != within)
            return true;
        if (chunk.failed || chunk.got < kChunk)
            return chunk.failed && until > end;
        at = end;
    }
    return false;
}

std::optional<qint64> Run::nextFileStart(qint64 from, qint64 before, const QByteArray &except)
{
    if (m_finished == 0 || from < m_chunks.front()->position)
        return std::nullopt;
    const int aside = except.isEmpty() ? -1 : patternNumber(except);
    // An ISO media file begins four bytes before the "ftyp" found; headers where bytes repeat
    // begin no file.
    for (qint64 at = from, i = 0; at < before + 4; ++i) {
        if (size_t(i) == m_finished && passOn() < 0) {
            const Chunk &last = *m_chunks[m_finished - 1];
            if (!last.failed && last.got < kChunk) // the source ends
                return std::min(before, last.position + last.got);
            return std::nullopt;
        }
        const Chunk &chunk = *m_chunks[size_t(i)];
        const qint64 end = chunk.position + chunk.got;
        if (end <= at)
            continue;
        // Where the pass left headers out, the first left out, unless one before from runs on
        // past it: then where the next begins is not known here.
        const qint64 leftOut = leftOutIn(chunk, std::max(from, at), before, aside);
        if (leftOut < 0)
            return std::nullopt;
        const auto hit = std::lower_bound(
            chunk.hits.begin(), chunk.hits.end(), at - chunk.position,
            [](const HeaderSearch::Hit &h, qint64 index) { return h.index < index; });
        for (auto h = hit; h != chunk.hits.end() && chunk.position + h->index < before + 4; ++h) {
            const qint64 begins = chunk.position + h->index - (h->pattern == m_ftypPattern ? 4 : 0);
            if (h->pattern <= m_ftypPattern && h->pattern != aside && begins >= from &&
                begins < before)
                return std::min(begins, leftOut);
        }
        if (leftOut < before)
            return leftOut;
        if (chunk.failed)
            return std::nullopt;
        if (chunk.got < kChunk)
            return std::min(before, end);
        at = end;
    }
    return before;
}

qint64 Run::passOn()
{
    const Chunk &last = *m_chunks[m_finished - 1];
    if (last.failed || last.got < kChunk)
        return -1;
    size_t held = 0;
    for (size_t i = 0; i < m_finished; ++i)
        held += m_chunks[i]->hits.size();
    if (held > kMostHitsAhead)
        return -1;
    if (m_finished == m_chunks.size())
        launch();
    Chunk &next = *m_chunks[m_finished];
    finishReading(next);
    ++m_finished;
    topUp();
    return next.got;
}

ScanResult Run::scan(const Hooks &hooks)
{
    ScanResult result;
    m_progress = hooks.progress;
    m_pastSizeLimitFound = hooks.pastLimit;
    m_publishedAt = std::chrono::steady_clock::now();
    // Every kind is looked for, the kinds not asked for too: a file of one of them ends the
    // file cut short before it, as any other file does. Only the kinds asked for are written.
    // Each header is judged by the bytes after it as the pass finds it (CarveHeaderCheck).
    QList<QByteArray> patterns;
    QList<HeaderSearch::Judge> judges;
    for (const Sig &sig : signatures()) {
        patterns.append(sig.header);
        judges.append(sig.judge);
    }
    m_ftypPattern = int(patterns.size());
    patterns.append(kFtyp);
    judges.append({CarveHeaderCheck::isoMedia, CarveHeaderCheck::isoMediaLooks(), nullptr,
                   CarveHeaderCheck::isoMediaFirstTest, nullptr,
                   CarveHeaderCheck::isoMediaFirstTest64});
    // The end markers the format rules search for ahead of a file are found in the same pass:
    // a search for one asks the pass (CarveSource::Index) instead of reading again.
    patterns.append(CarveFormats::endMarkers());
    m_search.emplace(patterns, judges);
    Q_ASSERT(m_search->patterns() == patterns);

    if (m_stop.askNow()) {
        result.end = ScanEnd::Cancelled;
        return result;
    }
    // A rule that reads far ahead hears a stop as it goes.
    m_source.setStop(&m_stop);
    m_source.setIndex(this);

    // Chunks are read and searched a few ahead of the one being carved.
    const auto finish = qScopeGuard([this] {
        m_source.setIndex(nullptr);
        for (const std::unique_ptr<Chunk> &chunk : m_chunks)
            chunk->waitForReading(nullptr);
    });
    qint64 consumed = 0;
    // Headers of one family each close after the one before, none of them a file that passes
    // its checks and ends before the next (a card written full of crafted headers: databases
    // every 32 bytes, GIFs of 14 bytes, headers of every family in turn): past the first few of
    // such a run, each costs the walk of a file and a place in the queue, and millions of them
    // cost a hundred times the pass. Past kDenseCarved of them, the run's headers are passed
    // over, but for the last before a gap (a file after the run, of any family, is followed).
    std::array<DenseRun, 8> dense = {};
    launch();
    topUp();
    // Files found wait there until the scan has passed their end: only then is it known
    // whether a later one was written over them, lies inside them or is a piece of them.
    CarveQueue queue([this](const CarveFound &outer, const CarveFound &inner) {
        // A database proven whole by its pages holds what lies in them.
        return outer.end.exact ||
               CarveSqlitePages::standOver(m_source, outer.start, outer.end.grid, inner.start,
                                           inner.start + inner.end.length);
    });
    // Writes the files settled, in order, as far as the run's limits let it: the most files one
    // run writes, and no more of the source's bytes than it holds, each counted once. Files
    // inside files cut short are written apart too, so some bytes are written twice; files
    // nested in files nested in files (a crafted image) would write the source over and over,
    // so the files written come to no more than the source holds, but for the bytes of whole
    // files written again apart from the file cut short they lie in (photos stored in an
    // archive cut short), which are never more than the source: whole files written don't
    // overlap, nor whole files written after pieces that overlap each other (the frames of a
    // database's write-ahead log). The files past a limit are counted. False once a stop is
    // heard.
    // The files settled last, handed to writeAll; kept with its room from one to the next.
    std::vector<CarveFound> settled;
    const auto writeOne = [&](const CarveFound &found) {
        if (m_stop.heard())
            return false;
        // What of it lies in the source: the copy stops at the source's end.
        const qint64 sourceEnd = std::max(m_sourceSize, m_readUntil);
        const qint64 length = std::min(found.end.length, sourceEnd - found.start);
        // A file that holds nothing is none (CarveEnd::hollow).
        if (found.end.hollow)
            return true;
        // A media file whose end is a guess over hundreds of megabytes is counted, not
        // written; one whose boxes give its extent is written however long.
        if (found.format == kIsoFormat && !found.end.exact && !found.end.extentShown &&
            length > m_largestUnprovenMedia) {
            if (found.wanted)
                notePastSizeLimit(found.start, {categoryOf(found), found.type, length, false,
                                                m_largestUnprovenMedia, 0});
            return true;
        }
        // Cut at its family's bound, its own structure running on past it: a database is
        // told by what its header claims past it; another file (a document whose objects
        // run on) is named with its length, the bytes of it no file holds told at the end.
        const bool database = found.format >= 0 && signatures()[found.format].kind == Kind::Sqlite;
        if (found.end.pastLengthBound > 0 && database) {
            ++result.cutAtSizeLimit;
            result.leftPastSizeLimit += found.end.pastLengthBound;
        } else if (found.end.pastLengthBound > 0 && found.wanted) {
            notePastSizeLimit(found.start, {categoryOf(found), found.type,
                                            found.end.length + found.end.pastLengthBound, false,
                                            found.end.length, 0, true});
        }
        const Rank rank = rankOf(m_source, found, length);
        // Near the file limit every file is taken into the result before the next is
        // judged: which one makes room depends on them all.
        if (!m_copying.empty() && result.files.size() + m_copying.size() >= kMaxFiles &&
            !settleCopies(result, hooks, 0))
            return false;
        if (result.files.size() >= kMaxFiles)
            makeRoom(rank, result, hooks);
        const bool pastFiles = result.files.size() >= kMaxFiles;
        const qint64 fresh =
            std::max<qint64>(0, found.start + length - std::max(found.start, m_writtenUntil));
        const qint64 repeats = found.end.exact ? length - fresh : 0;
        // A whole file is never held back by what pieces written before came to: whole
        // files don't overlap, so they come to no more than the source however many pieces
        // around them were written.
        if (pastFiles || m_sourceBytesWritten + fresh > sourceEnd ||
            (!found.end.exact && m_written + length > sourceEnd + m_repeatsAllowed)) {
            ++(pastFiles ? result.pastFileLimit : result.pastByteLimit);
            if (hooks.pastLimit)
                hooks.pastLimit();
            return true;
        }
        if (m_copyAside && m_outputError == 0) {
            auto copying = std::make_unique<Copying>();
            copying->out = open(found, copying->name);
            if (copying->out < 0) {
                ++result.unwritten[-copying->out];
                if (hooks.notWritten)
                    hooks.notWritten(-copying->out);
                return true;
            }
            // Counted as planned until the copy says otherwise (settleCopies).
            copying->found = found;
            copying->planned = length;
            copying->fresh = fresh;
            copying->repeats = repeats;
            copying->rank = rank;
            copying->stoppable = length > kFinishedCopy;
            m_written += length;
            m_outputUsed += length;
            m_sourceBytesWritten += fresh;
            m_repeatsAllowed += repeats;
            m_writtenUntil = std::max(m_writtenUntil, found.start + length);
            copyAside(std::move(copying));
            if (!settleCopies(result, hooks, kMostCopying))
                return false;
            return true;
        }
        const Written written = write(found);
        if (written.error == ECANCELED)
            return false;
        if (written.error != 0) {
            ++result.unwritten[written.error];
            if (hooks.notWritten)
                hooks.notWritten(written.error);
            return true;
        }
        if (!written.file)
            return true;
        m_sourceBytesWritten += fresh;
        m_repeatsAllowed += repeats;
        m_writtenUntil = std::max(m_writtenUntil, found.start + length);
        ranked(written.file->partial ? Rank::Fragment : rank, result.files.size());
        result.files.append(*written.file);
        if (hooks.found)
            hooks.found(*written.file);
        return true;
    };
    const auto writeAll = [&](const std::vector<CarveFound> &files) {
        for (const CarveFound &found : files) {
            if (!writeOne(found))
                return false;
        }
        return true;
    };
    for (;;) {
        if (m_chunks.empty())
            launch();
        if (m_finished == 0) {
            finishReading(*m_chunks.front());
            m_finished = 1;
        }
        if (m_stop.stopped())
            break;
        topUp();
        Chunk &chunk = *m_chunks.front();
        if (chunk.got == 0) {
            if (chunk.failed)
                result.end = ScanEnd::ReadFailed;
            break;
        }

        const std::vector<Candidate> list = candidates(chunk);
        // Headers searched again where the pass left a run out, in order: taken in turn with
        // the list's.
        std::deque<Candidate> again;
        // Up to where a stretch passed over goes on with headers left out, each close after the
        // one before: a header listed before there has one close after it.
        qint64 leftOutTo = -1;
        const auto inOrder = [](const Candidate &a, const Candidate &b) {
            return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
        };
        for (size_t i = 0; i < list.size() || !again.empty();) {
            const bool fromAgain =
                !again.empty() && (i == list.size() || inOrder(again.front(), list[i]));
            const Candidate candidate = fromAgain ? again.front() : list[i];
            if (fromAgain)
                again.pop_front();
            else
                ++i;
            if (m_stop.heard())
                break;
            queue.settledBefore(candidate.offset, settled);
            if (!writeAll(settled))
                break;
            DenseRun &run = dense[size_t(candidate.order)];
            if (candidate.leftOutUntil >= 0) {
                const qint64 shift = candidate.sig < 0 ? 4 : 0;
                const auto take = [&](Candidate header) {
                    again.insert(std::upper_bound(again.begin(), again.end(), header, inOrder),
                                 header);
                };
                const bool goesOn = run.last >= 0 && candidate.offset - run.last < kDenseSpan;
                qint64 from = candidate.offset + shift;
                if (goesOn && run.count + 1 >= kDenseCarved) {
                    // Each header left out goes on with a run past kDenseCarved, and the next
                    // lies close after it: only those that begin a file passing its checks
                    // are followed, and the run's last, which lies in the bytes the pass
                    // passed over after the last it looked at. Headers are tried at growing
                    // distances: while each gives none, the run is a crafted heap or
                    // fragments, and those between are passed over.
                    const std::vector<qint64> tail =
                        searchAgain(candidate.order, candidate.lastLeftOut + shift + 1,
                                    candidate.leftOutUntil + shift, size_t(-1));
                    const qint64 last = tail.empty() ? candidate.lastLeftOut : tail.back() - shift;
                    const std::optional<qint64> turned = turnsIntoFiles(
                        candidate, candidate.offset, last, [&](qint64 at) {
                            const std::vector<qint64> found = searchAgain(
                                candidate.order, at + shift, last + shift, 1);
                            return found.empty() ? last : found.front() - shift;
                        });
                    if (!turned) {
                        run.count = std::max(run.count + 1, kDenseCarved);
                        run.last = last - 1;
                        leftOutTo = std::max(leftOutTo, candidate.lastLeftOut);
                        take({last, candidate.sig, candidate.order});
                        continue;
                    }
                    // It turned into files after the last header tried that gave none: from
                    // there on it is searched again as a run of files is, the run's limit
                    // holding for fragments until a file ends it.
                    if (*turned >= 0) {
                        from = *turned + shift + 1;
                        run.last = *turned;
                    }
                }
                // The run so far was files close together (or pieces of one): its headers
                // are searched again, a few at a time, as long as it goes on so.
                const std::vector<qint64> found =
                    searchAgain(candidate.order, from, candidate.leftOutUntil + shift,
                                size_t(kDenseCarved) + 1);
                for (size_t f = 0; f < found.size(); ++f) {
                    Candidate header{found[f] - shift, candidate.sig, candidate.order};
                    if (f == size_t(kDenseCarved)) { // the rest, later
                        header.leftOutUntil = candidate.leftOutUntil;
                        header.lastLeftOut = candidate.lastLeftOut;
                    }
                    take(header);
                }
                continue;
            }
            if (queue.isPiece(candidate.offset, candidate.sig < 0 ? kIsoFormat : candidate.sig))
                continue;
            // The last of a chunk that isn't the source's last: the next chunk's first header
            // may well follow closely.
            qint64 next = i < list.size() ? list[i].offset : -1;
            if (!again.empty() && (next < 0 || again.front().offset < next))
                next = again.front().offset;
            if ((next < 0 && chunk.got == kChunk) || candidate.offset < leftOutTo)
                next = candidate.offset;
            run.count = run.last >= 0 && candidate.offset - run.last < kRunSpan ? run.count + 1
                                                                              : 0;
            // A header listed inside a stretch passed over (one an archive's entry before it
            // points at) lies before the run's last known one.
            run.last = std::max(run.last, candidate.offset);
            const bool pastLimit =
                run.count >= kDenseCarved && next >= 0 && next - candidate.offset < kRunSpan;
            // Past the limit, the family's headers the pass listed ahead are tried as those it
            // left out are: while they give fragments, they are passed over without a walk each.
            if (pastLimit && !fromAgain && candidate.offset >= run.triedUntil) {
                std::vector<qint64> ahead;
                for (size_t k = i - 1; k < list.size(); ++k) {
                    const Candidate &c = list[k];
                    if (c.order != candidate.order)
                        continue;
                    if (c.leftOutUntil >= 0 || (!ahead.empty() && c.offset - ahead.back() >= kRunSpan))
                        break;
                    ahead.push_back(c.offset);
                }
                const std::optional<qint64> turned = turnsIntoFiles(
                    candidate, ahead.front(), ahead.back(), [&ahead](qint64 at) {
                        return *std::lower_bound(ahead.begin(), ahead.end(), at);
                    });
                run.triedUntil = ahead.back() + 1;
                run.passOverUntil = !turned ? ahead.back() : *turned + 1;
            }
            if (pastLimit && candidate.offset < run.passOverUntil)
                continue;
            m_source.watchForStop(true);
            std::optional<CarveFound> found = carve(candidate);
            m_source.watchForStop(false);
            if (m_stop.stopped())
                break;
            if (!found)
                continue;
            // A file that passes its format's checks is always taken, and ends the run: small
            // ones back to back (icons in a cache), a photo holding its thumbnail, and archives
            // written one over the other (a chain of them) whose walk read more than one entry.
            // Past the run's limit, only those are: fragments and files that hold nothing are
            // passed over, but for the run's last before a gap.
            if (passesItsChecks(found->end))
                run.count = 0;
            else if (pastLimit)
                continue;
            // No header found later lies inside it (the next lies at or past its end): with
            // nothing waiting before it, it is settled now. Files back to back by the million
            // (pictures of one pixel) then cost no place in the queue each.
            bool write = false;
            if (next >= found->start + found->end.length && queue.settleAtOnce(*found, write)) {
                if (write && !writeOne(*found))
                    break;
                continue;
            }
            queue.add(std::move(*found));
        }
        if (m_stop.stopped())
            break;

        consumed += chunk.got;
        // The next chunk's first candidates may begin a few bytes before it: an ISO box's size
        // comes before the "ftyp" found. A file of the chunk still being copied when its
        // progress is published is finished even when a stop is asked for then (Copying).
        // Those copied meanwhile are taken into the result.
        queue.settledBefore(chunk.position + chunk.got - 4, settled);
        if (!writeAll(settled))
            break;
        startSmallBatch();
        if (!settleCopies(result, hooks, kMostCopying))
            break;
        publish(consumed);
        if (chunk.failed) {
            result.end = ScanEnd::ReadFailed;
            break;
        }
        if (m_stop.askNow() || chunk.got < kChunk)
            break;
        if (m_spare.size() < kChunksInFlight)
            m_spare.push_back(std::move(m_chunks.front()));
        m_chunks.pop_front();
        --m_finished;
    }
    // A stop leaves the files still waiting unwritten: their ends were not yet known.
    if (!m_stop.stopped()) {
        queue.settleAll(settled);
        writeAll(settled);
    }
    settleCopies(result, hooks, 0);
    namePastSizeLimit(result);
    m_source.setStop(nullptr);
    if (m_stop.stopped())
        result.end = ScanEnd::Cancelled;
    return result;
}

void Run::publish(qint64 read)
{
    m_publishedAt = std::chrono::steady_clock::now();
    if (!m_progress)
        return;
    // A walk may read past the size the caller gave (a disk's files past its end are not).
    m_published = std::max(m_published, m_limit > 0 ? std::min(read, m_limit) : read);
    m_progress(m_published, m_limit);
}

void Run::heartbeat()
{
    // Only once the walk has read a chunk's worth past what was published: a short look ahead
    // moves nothing the next chunk's progress doesn't.
    if (m_progress && m_source.furthestRead() >= m_published + kChunk &&
        std::chrono::steady_clock::now() - m_publishedAt >= kHeartbeat)
        publish(m_source.furthestRead());
}

bool Run::makeRoom(Rank rank, ScanResult &result, const Hooks &hooks)
{
    std::vector<qsizetype> *lowest = nullptr;
    for (size_t r = 0; r < size_t(rank) && !lowest; ++r) {
        if (!m_ranked[r].empty())
            lowest = &m_ranked[r];
    }
    if (!lowest)
        return false;
    const qsizetype place = lowest->back();
    lowest->pop_back();
    const Recovered file = result.files.takeAt(place);
    // Those written after it move up a place (the last of each rank lies last in its list).
    for (std::vector<qsizetype> &places : m_ranked) {
        for (auto it = places.rbegin(); it != places.rend() && *it > place; ++it)
            --*it;
    }
    ::unlinkat(m_outputFd, QFile::encodeName(QFileInfo(file.path).fileName()).constData(), 0);
    m_written -= file.bytes;
    m_outputUsed -= file.bytes;
    ++result.pastFileLimit;
    if (hooks.pastLimit)
        hooks.pastLimit();
    if (hooks.withdrawn)
        hooks.withdrawn(file);
    return true;
}

bool Run::provesAFile(qint64 offset, const Candidate &like, bool carvedAfter)
{
    ZipWalkMemory scratch;
    m_source.watchForStop(true);
    // Only whether it passes its checks is asked: what its walk passed over goes unlisted,
    // unless the walk serves the carve after.
    m_source.listPayloads(carvedAfter);
    std::optional<CarveFound> found = carve({offset, like.sig, like.order}, scratch);
    m_source.listPayloads(true);
    m_source.watchForStop(false);
    const bool proves = found && passesItsChecks(found->end);
    if (carvedAfter && !m_source.stopped())
        m_proved = {offset, like.sig, std::move(found)};
    return proves;
}

std::optional<CarveFound> Run::carve(const Candidate &candidate)
{
    // Made in place, not assigned: in bytes full of small files a header is followed by the
    // million, and each extra copy of the record (zeroed, then moved into) showed in the time.
    const bool proved = m_proved.offset == candidate.offset && m_proved.sig == candidate.sig;
    // Past it, its header was passed over after all (a piece of a file before it).
    if (!proved && m_proved.offset >= 0 && m_proved.offset < candidate.offset)
        m_proved = {};
    std::optional<CarveFound> found =
        proved ? std::move(std::exchange(m_proved, {}).found) : carve(candidate, m_zipWalks);
    // One longer than its family's bound with nothing of its own showing where it ends is not
    // written, nor does it bound the files around it (as none found there): it is named.
    if (found && found->end.pastBound) {
        if (found->wanted) {
            const Sig &sig = signatures()[found->format];
            // A picture's walk stops at its bound; an archive's and a document's go on to
            // where their structure stops.
            const bool archive = sig.kind == Kind::Zip;
            const bool document = sig.kind == Kind::Pdf;
            notePastSizeLimit(found->start,
                              {sig.category, sig.name, found->end.length, !archive && !document,
                               archive    ? m_largestUnprovenArchive
                               : document ? m_largestUnprovenDocument
                                          : sig.maxLen,
                               0});
        }
        return std::nullopt;
    }
    return found;
}

void Run::notePastSizeLimit(qint64 start, const PastSizeLimit &file)
{
    // An archive's later entries walk to the same end: they are the same file.
    for (const auto &[at, noted] : m_pastSizeLimit) {
        if (noted.type == file.type && start >= at && start < at + noted.length)
            return;
    }
    m_pastSizeLimit.emplace_back(start, file);
    // Counted on the screen as the run goes, whatever its kind; the closing count (one whose
    // bytes files written hold all is none) replaces it. One written up to its bound is among
    // the files written.
    if (m_pastSizeLimitFound && !file.writtenUpToBound)
        m_pastSizeLimitFound();
}

void Run::namePastSizeLimit(ScanResult &result) const
{
    if (m_pastSizeLimit.empty())
        return;
    std::vector<std::pair<qint64, qint64>> held;
    held.reserve(size_t(result.files.size()));
    for (const Recovered &file : result.files)
        held.emplace_back(file.offset, file.offset + file.bytes);
    std::sort(held.begin(), held.end());
    for (const auto &[start, noted] : m_pastSizeLimit) {
        const qint64 end = start + noted.length;
        qint64 covered = 0;
        qint64 reached = start; // up to here, counted
        for (const auto &[from, to] : held) {
            if (from >= end)
                break;
            const qint64 lo = std::max(from, reached);
            const qint64 hi = std::min(to, end);
            if (hi > lo) {
                covered += hi - lo;
                reached = hi;
            }
        }
        PastSizeLimit file = noted;
        file.leftOut = noted.length - covered;
        if (file.leftOut > 0)
            result.pastSizeLimit.append(file);
    }
}

std::optional<qint64> Run::turnsIntoFiles(const Candidate &like, qint64 first, qint64 last,
                                          const std::function<qint64(qint64)> &headerFrom)
{
    qint64 before = -1;
    for (qint64 at = first, step = kDenseSpan;; step *= 2) {
        const qint64 header = at < last ? std::min(headerFrom(at), last) : last;
        if (m_stop.heard())
            return std::nullopt;
        // The last is carved in turn whatever it proves.
        if (provesAFile(header, like, header >= last))
            return before;
        if (header >= last)
            return std::nullopt;
        before = header;
        at = header + step;
    }
}

std::optional<CarveFound> Run::carve(const Candidate &candidate, ZipWalkMemory &zipWalks)
{
    if (candidate.sig < 0)
        return carveIsoMedia(candidate.offset);
    const Sig &sig = signatures()[candidate.sig];
    // Each rule's answer goes straight into the record returned.
    const auto foundBy = [&](std::optional<CarveEnd> end) -> std::optional<CarveFound> {
        if (!end || end->length < 1)
            return std::nullopt;
        return CarveFound{candidate.offset, std::move(*end),
                          candidate.sig,    m_wanted[size_t(sig.category)],
                          sig.name,         sig.ext};
    };
    switch (sig.kind) {
    case Kind::Jpeg:
        return foundBy(CarveFormats::jpeg(m_source, candidate.offset, sig.maxLen));
    case Kind::Png:
        return foundBy(CarveFormats::png(m_source, candidate.offset, sig.maxLen));
    case Kind::Gif:
        return foundBy(CarveFormats::gif(m_source, candidate.offset, sig.maxLen));
    case Kind::Pdf:
        return foundBy(CarveFormats::pdf(m_source, candidate.offset, m_largestUnprovenDocument));
    case Kind::Zip: {
        std::optional<CarveEnd> end =
            CarveFormats::zip(m_source, candidate.offset, m_largestUnprovenArchive, zipWalks);
        // Past the bound (a walk that gives nothing teaches the walks after nothing): an archive
        // its own end record proves whole, from the first entry it names, is taken at any
        // length; the bound holds for one that nothing proves, which is named with the length
        // its walk gave (CarveEnd::pastBound).
        if (!end) {
            ZipWalkMemory unbounded = zipWalks;
            end = CarveFormats::zip(m_source, candidate.offset, kLongestArchive, unbounded);
            if (end && end->exact)
                zipWalks = std::move(unbounded);
            else if (end && !end->hollow && end->length > m_largestUnprovenArchive)
                end->pastBound = true;
            else
                end.reset();
        }
        return foundBy(std::move(end));
    }
    case Kind::Sqlite:
        return foundBy(CarveFormats::sqlite(m_source, candidate.offset, m_largestUnprovenDatabase));
    }
    return std::nullopt;
}

std::optional<CarveFound> Run::carveIsoMedia(qint64 start)
{
    const CarveSource::Span head = m_source.at(start, 16);
    if (head.size < 12)
        return std::nullopt;
    QString brand;
    for (int i = 8; i < 12; ++i) {
        if (head.data[i] > 0x7F) {
            brand.clear();
            break;
        }
        brand.append(QChar(head.data[i]));
    }
    while (!brand.isEmpty() && (brand.front() == u' ' || brand.front() == u'\t'))
        brand.remove(0, 1);
    while (!brand.isEmpty() && (brand.back() == u' ' || brand.back() == u'\t'))
        brand.chop(1);
    brand = brand.toLower();

    QString type = QStringLiteral("MP4");
    QString ext = QStringLiteral("mp4");
    Category category = Category::Video;
    if (brand.startsWith(QLatin1String("hei")) || brand == QLatin1String("mif1") ||
        brand == QLatin1String("msf1") || brand == QLatin1String("heix")) {
        type = QStringLiteral("HEIC");
        ext = QStringLiteral("heic");
        category = Category::Image;
    } else if (brand == QLatin1String("qt")) {
        type = QStringLiteral("QuickTime");
        ext = QStringLiteral("mov");
    } else if (brand == QLatin1String("m4a")) {
        type = QStringLiteral("M4A");
        ext = QStringLiteral("m4a");
        category = Category::Audio;
    }
    std::optional<CarveEnd> end = CarveFormats::isoMedia(m_source, start, m_limit, kLongestMedia);
    if (!end)
        return std::nullopt;
    return CarveFound{start, std::move(*end), kIsoFormat, m_wanted[size_t(category)], type, ext};
}

std::pair<qint64, int> Run::copy(int out, qint64 start, qint64 length)
{
    qint64 written = 0;
    while (written < length) {
        if (m_stop.heard())
            return {written, ECANCELED};
        qint64 want = std::min(length - written, kCopyPiece);
        if (m_outputSpace >= 0) {
            const qint64 room = m_outputSpace - m_outputUsed;
            if (room <= 0)
                return {written, ENOSPC};
            want = std::min(want, room);
        }
        const CarveSource::Span span = m_source.at(start + written, want, want);
        if (span.size <= 0)
            break; // the source ends (or can't be read) here: what came is kept
        const ssize_t n = ::write(out, span.data, size_t(std::min(span.size, want)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {written, errno};
        if (n == 0)
            return {written, EIO};
        written += n;
        m_outputUsed += n;
    }
    return {written, 0};
}

int Run::open(const CarveFound &found, QByteArray &name)
{
    // A name already taken (a file of an earlier run into the same folder) is never replaced:
    // the numbering moves on to the next free one.
    int out = -1;
    for (;;) {
        ++m_counter;
        name = QByteArrayLiteral("recovered_") +
               QByteArray::number(m_counter).rightJustified(5, '0') + '.' + found.ext.toLatin1();
        out = ::openat(m_outputFd, name.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (out >= 0 || errno != EEXIST || m_counter > 10 * 1000 * 1000)
            break;
    }
    return out >= 0 ? out : -errno;
}

Written Run::close(int out, const QByteArray &name, const CarveFound &found, qint64 written,
                   int error)
{
    // A copier closed it already (out is -1 then), and said how that went in error.
    if (out >= 0 && ::close(out) != 0 && error == 0 && errno != EINTR)
        error = errno; // a write the file system only now says it could not keep
    if (error != 0 || written == 0) {
        // Half a file is no recovered file (a stop heard while it was copied included);
        // nothing at all (the source could not be read there) is none either.
        ::unlinkat(m_outputFd, name.constData(), 0);
        m_outputUsed -= written;
        return {std::nullopt, error};
    }
    m_written += written;
    return {Recovered{QUuid::createUuid(), m_output + u'/' + QFile::decodeName(name), found.type,
                      found.ext, written, found.start,
                      found.end.cutShort || written < found.end.length},
            0};
}

Written Run::write(const CarveFound &found)
{
    if (m_outputError != 0)
        return {std::nullopt, m_outputError};
    QByteArray name;
    const int out = open(found, name);
    if (out < 0)
        return {std::nullopt, -out};
    const auto [written, error] = copy(out, found.start, found.end.length);
    return close(out, name, found, written, error);
}

std::pair<qint64, int> Run::copyOnWorker(int out, qint64 start, qint64 length,
                                         bool stoppable) const
{
    qint64 written = 0;
    if (length >= kLeastMapped) {
        const auto [mapped, error] = copyMapped(out, start, length, stoppable);
        if (error != 0)
            return {mapped, error};
        written = mapped;
    }
    thread_local const std::unique_ptr<char[]> buffer =
        std::make_unique_for_overwrite<char[]>(size_t(kCopyPiece));
    while (written < length) {
        if (stoppable && m_stop.stopped())
            return {written, ECANCELED};
        const qint64 want = std::min(length - written, kCopyPiece);
        const qint64 got = CarveSource::readAt(m_fd, start + written, buffer.get(), want);
        if (got <= 0)
            break; // the source ends (or can't be read) here: what came is kept
        qint64 put = 0;
        while (put < got) {
            const ssize_t n = ::write(out, buffer.get() + put, size_t(got - put));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return {written + put, n == 0 ? EIO : errno};
            put += n;
        }
        written += got;
    }
    return {written, 0};
}

std::pair<qint64, int> Run::copyMapped(int out, qint64 start, qint64 length, bool stoppable) const
{
    // Only what the source holds now: the last page is mapped whole, and the bytes past the
    // source's end there read as zeros, where a read would have stopped.
    struct stat st = {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {0, 0};
    const qint64 until = std::min(start + length, qint64(st.st_size));
    static const qint64 page = std::max<qint64>(1, ::sysconf(_SC_PAGESIZE));
    qint64 at = start;
    while (at < until) {
        if (stoppable && m_stop.stopped())
            return {at - start, ECANCELED};
        const qint64 base = at - at % page;
        const qint64 end = std::min(until, base + kCopyWindow);
        void *const map =
            ::mmap(nullptr, size_t(end - base), PROT_READ, MAP_SHARED, m_fd, off_t(base));
        // Where the source can't be mapped, the rest is read as before.
        if (map == MAP_FAILED)
            break;
        const char *const bytes = static_cast<const char *>(map); // bytes[0] lies at base
        const auto unmap = qScopeGuard([map, size = end - base] { ::munmap(map, size_t(size)); });
        while (at < end) {
            if (stoppable && m_stop.stopped())
                return {at - start, ECANCELED};
            const qint64 want = std::min(kCopyPiece, end - at);
            // The piece's pages are mapped in first: a write meeting a page not yet mapped
            // copies short, and the file system then clears the rest of the page it was
            // filling before the write goes on. Where this can't be done, the write does it.
#ifdef MADV_POPULATE_READ
            const qint64 from = (at - base) - (at - base) % page;
            ::madvise(const_cast<char *>(bytes) + from, size_t(at - base + want - from),
                      MADV_POPULATE_READ);
#endif
            const ssize_t n = ::write(out, bytes + (at - base), size_t(want));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EFAULT)
                return {at - start, 0}; // the source was cut short: read on as before
            if (n <= 0)
                return {at - start, n == 0 ? EIO : errno};
            at += n;
        }
    }
    return {at - start, 0};
}

void Run::copyAside(std::unique_ptr<Copying> copying)
{
    Copying *c = copying.get();
    m_copyingBytes += c->planned;
    m_copying.push_back(std::move(copying));
    if (c->found.end.length <= kCopiedAtOnce) {
        c->small = true;
        ++m_smallCopying;
        m_smallBatch.push_back(c);
        if (m_smallBatch.size() >= kSmallBatch)
            startSmallBatch();
        return;
    }
    m_copiers.start([this, c] {
        const auto [written, error] =
            copyOnWorker(c->out, c->found.start, c->found.end.length, c->stoppable);
        const std::lock_guard lock(m_copyLock);
        c->written = written;
        c->error = error;
        c->done = true;
        m_copied.notify_all();
    });
}

void Run::startSmallBatch()
{
    if (m_smallBatch.empty())
        return;
    // Each is finished whatever is heard meanwhile: a few kilobytes at most.
    m_copiers.start([this, batch = std::exchange(m_smallBatch, {})] {
        for (Copying *c : batch) {
            auto [written, error] =
                copyOnWorker(c->out, c->found.start, c->found.end.length, false);
            if (::close(c->out) != 0 && error == 0 && errno != EINTR)
                error = errno; // a write the file system only now says it could not keep
            const std::lock_guard lock(m_copyLock);
            c->written = written;
            c->error = error;
            c->closed = true;
            c->done = true;
            m_copied.notify_all();
        }
    });
}

bool Run::settleCopies(ScanResult &result, const Hooks &hooks, size_t keep)
{
    bool cancelled = false;
    while (!m_copying.empty()) {
        Copying &head = *m_copying.front();
        // keep counts the larger files; the small ones wait up to their own bound.
        const bool within = keep > 0 && m_copying.size() - m_smallCopying <= keep &&
                            m_smallCopying <= kMostSmallCopying;
        {
            std::unique_lock lock(m_copyLock);
            if (!head.done && within &&
                (m_copyingBytes <= kMostCopyingBytes || m_copying.size() == 1) && !cancelled)
                return true;
            // The one waited for may still be in the batch being gathered.
            if (!head.done && head.small) {
                lock.unlock();
                startSmallBatch();
                lock.lock();
            }
            // Waits in short steps, hearing a stop between them: the copiers then stop at
            // their next piece.
            while (!head.done) {
                m_copied.wait_for(lock, std::chrono::milliseconds(5));
                if (!head.done) {
                    lock.unlock();
                    m_stop.heard();
                    lock.lock();
                }
            }
        }
        const std::unique_ptr<Copying> copying = std::move(m_copying.front());
        m_copying.pop_front();
        m_copyingBytes -= copying->planned;
        m_smallCopying -= copying->small ? 1 : 0;
        // What was counted ahead for it is taken back; what it came to is counted below.
        m_written -= copying->planned;
        m_outputUsed -= copying->planned - copying->written;
        // Once one was stopped, those after it are taken back too, as if never begun.
        const int error = cancelled ? ECANCELED : copying->error;
        const Written written = close(copying->closed ? -1 : copying->out, copying->name,
                                      copying->found, copying->written, error);
        if (written.error == ECANCELED) {
            cancelled = true;
            m_sourceBytesWritten -= copying->fresh;
            m_repeatsAllowed -= copying->repeats;
            continue;
        }
        if (written.error != 0 || !written.file) {
            m_sourceBytesWritten -= copying->fresh;
            m_repeatsAllowed -= copying->repeats;
            if (written.error != 0) {
                ++result.unwritten[written.error];
                if (hooks.notWritten)
                    hooks.notWritten(written.error);
            }
            continue;
        }
        ranked(written.file->partial ? Rank::Fragment : copying->rank, result.files.size());
        result.files.append(*written.file);
        if (hooks.found)
            hooks.found(*written.file);
    }
    return !cancelled;
}

} // namespace

const QList<Category> &allCategories()
{
    static const QList<Category> all = {Category::Image, Category::Pdf,   Category::Office,
                                        Category::Video, Category::Audio, Category::Database};
    return all;
}

QString toRaw(Category category)
{
    switch (category) {
    case Category::Image:
        return QStringLiteral("image");
    case Category::Pdf:
        return QStringLiteral("pdf");
    case Category::Office:
        return QStringLiteral("office");
    case Category::Video:
        return QStringLiteral("video");
    case Category::Audio:
        return QStringLiteral("audio");
    case Category::Database:
        return QStringLiteral("database");
    }
    return {};
}

std::optional<Category> fromRaw(const QString &raw)
{
    for (const Category category : allCategories()) {
        if (toRaw(category) == raw)
            return category;
    }
    return std::nullopt;
}

QString title(Category category)
{
    switch (category) {
    case Category::Image:
        return QStringLiteral("Photos & images");
    case Category::Pdf:
        return QStringLiteral("PDF");
    case Category::Office:
        return QStringLiteral("Office / ZIP");
    case Category::Video:
        return QStringLiteral("Video");
    case Category::Audio:
        return QStringLiteral("Audio");
    case Category::Database:
        return QStringLiteral("Databases");
    }
    return {};
}

qint64 fileSize(const QString &path)
{
    // Follows a link: a linked disk image is measured by the image, not the link.
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
}

int ScanResult::unwrittenCount() const
{
    int count = 0;
    for (const int n : unwritten)
        count += n;
    return count;
}

ScanResult scan(const Source &source, const QString &output, const Categories &enabled,
                qint64 limit, const Hooks &hooks, const Limits &limits)
{
    const int fd = openForReading(source);
    if (fd < 0) {
        ScanResult none;
        none.end = ScanEnd::CouldNotOpen;
        return none;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Files are made inside the folder opened here, whatever its path comes to name later.
    const QString folder = QDir::cleanPath(output);
    int outputError = makeFolder(QFile::encodeName(folder));
    int outputFd = -1;
    if (outputError == 0) {
        outputFd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (outputFd < 0)
            outputError = errno;
    }
    if (limit <= 0)
        limit = descriptorSize(fd);
    Run run(fd, outputFd, outputError, folder, enabled, limit, limits, hooks.isCancelled);
    ScanResult result = run.scan(hooks);
    if (outputFd >= 0)
        ::close(outputFd);
    ::close(fd);
    return result;
}

} // namespace Carver
