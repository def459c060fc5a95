#include "Carver.h"

#include "HeaderSearch.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcCarver, "korvane.recovery.carver")

namespace Carver {

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 kChunk = 8 * MiB;
constexpr qint64 kCarry = 32;
constexpr qint64 kBlock = 4 * MiB; // footer searches and copies
constexpr qint64 kFirstBlock = 64 * 1024;
constexpr int kSlices = 4;
constexpr qint64 kSliceMinimum = 1024 * 1024;
constexpr qint64 kLongestHeader = 16;
constexpr qint64 kFtypMaxLength = 500 * MiB;
constexpr qint64 kFtypMaxWalk = 524287999;

enum class Kind { Footer, Zip, Sqlite };

struct Sig
{
    QString name;
    QString ext;
    Category category;
    QByteArray header;
    Kind kind;
    QByteArray footer;
    qint64 maxLen;
};

const QList<Sig> &signatures()
{
    static const QList<Sig> table = {
        {QStringLiteral("JPEG"), QStringLiteral("jpg"), Category::Image,
         QByteArray::fromHex("FFD8FF"), Kind::Footer, QByteArray::fromHex("FFD9"), 40 * MiB},
        {QStringLiteral("PNG"), QStringLiteral("png"), Category::Image,
         QByteArray::fromHex("89504E470D0A1A0A"), Kind::Footer,
         QByteArray::fromHex("49454E44AE426082"), 80 * MiB},
        {QStringLiteral("GIF"), QStringLiteral("gif"), Category::Image, QByteArray("GIF8"),
         Kind::Footer, QByteArray::fromHex("003B"), 30 * MiB},
        {QStringLiteral("PDF"), QStringLiteral("pdf"), Category::Pdf, QByteArray("%PDF-"),
         Kind::Footer, QByteArray("%%EOF"), 200 * MiB},
        {QStringLiteral("ZIP/Office"),
         QStringLiteral("zip"),
         Category::Office,
         QByteArray::fromHex("504B0304"),
         Kind::Zip,
         {},
         300 * MiB},
        {QStringLiteral("SQLite"),
         QStringLiteral("db"),
         Category::Database,
         QByteArray("SQLite format 3", 16),
         Kind::Sqlite,
         {},
         500 * MiB},
    };
    return table;
}

const QByteArray kFtyp("ftyp");

// The boxes that stand at the top level of ISO media, HEIF and QuickTime files.
bool isTopLevelBox(const unsigned char *type)
{
    static const char *const known[] = {"ftyp", "styp", "etyp", "pdin", "moov", "moof", "mfra",
                                        "mdat", "imda", "free", "skip", "wide", "meta", "meco",
                                        "sidx", "ssix", "prft", "uuid", "emsg", "pnot", "PICT"};
    return std::any_of(std::begin(known), std::end(known),
                       [type](const char *name) { return std::memcmp(type, name, 4) == 0; });
}

// Reads at a position, as much as asked unless the source ends: the count, or -1 when the
// read failed before any byte came.
qint64 readAt(int fd, qint64 position, char *into, qint64 size)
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

quint32 bigEndian32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint64 bigEndian64(const unsigned char *p)
{
    return (quint64(bigEndian32(p)) << 32) | bigEndian32(p + 4);
}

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

struct Candidate
{
    qint64 offset;
    const Sig *sig; // none for an ftyp candidate

    [[nodiscard]] bool isFtyp() const { return sig == nullptr; }
    friend bool operator==(const Candidate &, const Candidate &) = default;
};

// One run's state: the two read handles, the shared block buffer, the output and the counter.
class Run
{
public:
    Run(int scanFd, int carveFd, QString output, Categories enabled, qint64 limit)
        : m_scanFd(scanFd), m_carveFd(carveFd), m_output(std::move(output)),
          m_enabled(std::move(enabled)), m_limit(limit),
          m_block(std::make_unique_for_overwrite<char[]>(size_t(kBlock) + 64))
    {
        m_workers.setMaxThreadCount(kSlices);
    }

    ScanResult scan(const Hooks &hooks);

private:
    std::optional<Recovered> carve(const Candidate &candidate);
    std::optional<Recovered> carveSignature(const Sig &sig, qint64 start);
    std::optional<Recovered> carveFtyp(qint64 start);
    std::optional<qint64> findEnd(qint64 start, const QByteArray &pattern, qint64 maxDistance);
    qint64 findNextFileStart(qint64 from, qint64 until);
    std::optional<Recovered> write(qint64 start, qint64 length, const QString &type,
                                   const QString &ext, bool cutShort = false);
    std::optional<Recovered> finishWrite(const QString &path, qint64 start, qint64 written,
                                         qint64 length, const QString &type, const QString &ext,
                                         bool cutShort);

    int m_scanFd;
    int m_carveFd;
    QString m_output;
    Categories m_enabled;
    qint64 m_limit;
    int m_counter = 0;
    std::unique_ptr<char[]> m_block;
    bool m_kernelCopy = true;
    // Reads ahead and searches slices of a chunk side by side.
    QThreadPool m_workers;

    void searchChunk(const HeaderSearch &search, const char *data, qint64 size,
                     std::vector<HeaderSearch::Hit> &hits);
};

// A chunk is searched in slices side by side; each slice also looks at the first bytes of the
// next, so a header across a slice border is found by the slice it begins in, and the hits
// come out in the order one pass would give.
void Run::searchChunk(const HeaderSearch &search, const char *data, qint64 size,
                      std::vector<HeaderSearch::Hit> &hits)
{
    if (size < kSliceMinimum) {
        search.find(data, size, hits);
        return;
    }
    const qint64 slice = (size + kSlices - 1) / kSlices;
    std::vector<HeaderSearch::Hit> found[kSlices];
    const auto searchSlice = [&](int i) {
        const qint64 from = i * slice;
        const qint64 to = std::min(size, from + slice);
        const qint64 reach = std::min(size, to + kLongestHeader - 1);
        search.find(data + from, reach - from, found[i]);
        std::erase_if(found[i],
                      [&](const HeaderSearch::Hit &hit) { return hit.index >= to - from; });
        for (HeaderSearch::Hit &hit : found[i])
            hit.index += from;
    };
    QList<QFuture<void>> others;
    for (int i = 1; i < kSlices; ++i)
        others.append(QtConcurrent::run(&m_workers, searchSlice, i));
    searchSlice(0);
    for (QFuture<void> &other : others)
        other.waitForFinished();
    for (const std::vector<HeaderSearch::Hit> &part : found)
        hits.insert(hits.end(), part.begin(), part.end());
}

ScanResult Run::scan(const Hooks &hooks)
{
    ScanResult result;
    QList<const Sig *> active;
    QList<QByteArray> patterns;
    for (const Sig &sig : signatures()) {
        if (m_enabled.contains(sig.category) && !sig.header.isEmpty()) {
            active.append(&sig);
            patterns.append(sig.header);
        }
    }
    const bool ftypOn = m_enabled.contains(Category::Image) ||
                        m_enabled.contains(Category::Video) || m_enabled.contains(Category::Audio);
    if (ftypOn)
        patterns.append(kFtyp);
    const HeaderSearch search(patterns);
    const int ftypPattern = ftypOn ? int(patterns.size()) - 1 : -1;

    if (hooks.isCancelled && hooks.isCancelled()) {
        result.end = ScanEnd::Cancelled;
        return result;
    }

    // Two chunk buffers: the next chunk is read while this one is searched and carved. Each
    // chunk lands kCarry bytes in, with the carried tail of the one before just ahead of it.
    // Left uninitialised: pages a small source never reaches are never touched.
    const std::unique_ptr<char[]> buffers[2] = {
        std::make_unique_for_overwrite<char[]>(size_t(kCarry + kChunk)),
        std::make_unique_for_overwrite<char[]>(size_t(kCarry + kChunk))};
    const auto readChunk = [this](qint64 position, char *into) {
        return QtConcurrent::run(&m_workers, [this, position, into] {
            return readAt(m_scanFd, position, into, kChunk);
        });
    };
    int current = 0;
    QFuture<qint64> pending = readChunk(0, buffers[current].get() + kCarry);
    qint64 carry = 0;
    qint64 consumed = 0;
    qint64 lastEnd = 0;
    std::vector<HeaderSearch::Hit> hits;
    std::vector<Candidate> candidates;
    // Candidates in the carried tail that gave nothing: the next chunk sees them again, and a
    // footer search that already failed would only read up to its limit a second time.
    std::vector<Candidate> failedInTail;
    std::vector<Candidate> failedNow;
    const auto finish = qScopeGuard([&pending] { pending.waitForFinished(); });
    for (;;) {
        const qint64 got = pending.result();
        if (got < 0) {
            result.end = ScanEnd::ReadFailed;
            break;
        }
        if (got == 0)
            break;
        char *buffer = buffers[current].get() + kCarry - carry;
        const qint64 size = carry + got;
        const qint64 base = consumed - carry;
        char *next = buffers[1 - current].get();
        pending = readChunk(consumed + got, next + kCarry);

        hits.clear();
        searchChunk(search, buffer, size, hits);
        candidates.clear();
        for (const HeaderSearch::Hit &hit : hits) {
            if (hit.pattern != ftypPattern)
                candidates.push_back({base + hit.index, active[hit.pattern]});
        }
        for (const HeaderSearch::Hit &hit : hits) {
            // The box size field comes first; a box type in the first four bytes has none.
            if (hit.pattern == ftypPattern && hit.index >= 4)
                candidates.push_back({base + hit.index - 4, nullptr});
        }
        std::stable_sort(
            candidates.begin(), candidates.end(),
            [](const Candidate &a, const Candidate &b) { return a.offset < b.offset; });

        failedNow.clear();
        for (const Candidate &candidate : candidates) {
            if (candidate.offset < lastEnd || candidate.offset < 0)
                continue;
            if (std::find(failedInTail.begin(), failedInTail.end(), candidate) !=
                failedInTail.end())
                continue;
            const std::optional<Recovered> file = carve(candidate);
            if (!file) {
                // An ftyp candidate begins four bytes before the type it is found by.
                if (candidate.offset >= base + size - kCarry - 4)
                    failedNow.push_back(candidate);
                continue;
            }
            result.files.append(*file);
            if (hooks.found)
                hooks.found(*file);
            lastEnd = file->offset + file->bytes;
            if (result.files.size() >= kMaxFiles) {
                result.end = ScanEnd::Capped;
                return result;
            }
        }
        failedInTail.swap(failedNow);

        consumed += got;
        carry = std::min(size, kCarry);
        std::memcpy(next + kCarry - carry, buffer + size - carry, size_t(carry));
        current = 1 - current;
        if (hooks.progress)
            hooks.progress(consumed, m_limit);
        if (hooks.isCancelled && hooks.isCancelled()) {
            result.end = ScanEnd::Cancelled;
            break;
        }
    }
    return result;
}

std::optional<Recovered> Run::carve(const Candidate &candidate)
{
    return candidate.isFtyp() ? carveFtyp(candidate.offset)
                              : carveSignature(*candidate.sig, candidate.offset);
}

std::optional<Recovered> Run::carveSignature(const Sig &sig, qint64 start)
{
    switch (sig.kind) {
    case Kind::Footer: {
        const std::optional<qint64> end = findEnd(start, sig.footer, sig.maxLen);
        if (!end)
            return std::nullopt;
        const qint64 length = *end - start;
        if (length < 1 || length > sig.maxLen)
            return std::nullopt;
        return write(start, length, sig.name, sig.ext);
    }
    case Kind::Zip: {
        const std::optional<qint64> end =
            findEnd(start, QByteArray::fromHex("504B0506"), sig.maxLen);
        if (!end)
            return std::nullopt;
        const qint64 record = *end - 4;
        unsigned char eocd[22] = {};
        const qint64 got = readAt(m_carveFd, record, reinterpret_cast<char *>(eocd), 22);
        const qint64 comment = got == 22 ? (qint64(eocd[20]) | (qint64(eocd[21]) << 8)) : 0;
        const qint64 length = record + 22 + comment - start;
        if (length < 1 || length > sig.maxLen)
            return std::nullopt;
        return write(start, length, sig.name, sig.ext);
    }
    case Kind::Sqlite: {
        unsigned char head[32] = {};
        if (readAt(m_carveFd, start, reinterpret_cast<char *>(head), 32) < 32)
            return std::nullopt;
        qint64 pageSize = (qint64(head[16]) << 8) | head[17];
        if (pageSize == 1)
            pageSize = 65536;
        const qint64 pageCount = bigEndian32(head + 28);
        if (pageSize < 512 || pageCount == 0)
            return std::nullopt;
        return write(start, std::min(pageCount * pageSize, sig.maxLen), sig.name, sig.ext);
    }
    }
    return std::nullopt;
}

std::optional<qint64> Run::findEnd(qint64 start, const QByteArray &pattern, qint64 maxDistance)
{
    qint64 position = start;
    qint64 walked = 0;
    qint64 carry = 0;
    const qint64 keep = pattern.size() - 1;
    char *buffer = m_block.get();
    const HeaderSearch search({pattern});
    // Most ends lie close (a JPEG's within kilobytes), so the reads start small and grow to
    // the full block; where the first end lies does not depend on how the bytes are read.
    qint64 block = kFirstBlock;
    while (walked < maxDistance) {
        const qint64 want = block;
        block = std::min(block * 4, kBlock);
        const qint64 got = readAt(m_carveFd, position, buffer + carry, want);
        if (got <= 0)
            return std::nullopt;
        const qint64 size = carry + got;
        if (const qsizetype index = search.findFirst(buffer, size); index >= 0)
            return position - carry + index + pattern.size();
        position += got;
        carry = std::min(size, keep);
        std::memmove(buffer, buffer + size - carry, size_t(carry));
        if (got < want)
            return std::nullopt;
        walked = position - start;
    }
    return std::nullopt;
}

// Where the next file of a known kind begins after from (before until), or until. A box that
// runs "to the end of the file" ends there: a carved stream has no end of file of its own.
qint64 Run::findNextFileStart(qint64 from, qint64 until)
{
    // The three-byte JPEG header turns up by chance every few megabytes of video, so it
    // counts only with a marker after it, as every real JPEG has.
    static const HeaderSearch next(
        {QByteArray::fromHex("FFD8FFE0"), QByteArray::fromHex("FFD8FFE1"),
         QByteArray::fromHex("FFD8FFDB"), signatures()[1].header, signatures()[2].header,
         signatures()[3].header, signatures()[4].header, signatures()[5].header});
    std::vector<HeaderSearch::Hit> hits;
    qint64 position = from;
    qint64 carry = 0;
    char *buffer = m_block.get();
    while (position < until) {
        const qint64 want = std::min(kBlock, until - position);
        const qint64 got = readAt(m_carveFd, position, buffer + carry, want);
        if (got <= 0)
            return position;
        const qint64 size = carry + got;
        const qint64 base = position - carry;
        hits.clear();
        next.find(buffer, size, hits);
        qint64 first = -1;
        if (!hits.empty())
            first = base + hits.front().index;
        // A following ISO file shows by its box type four bytes after its start.
        if (const void *f = ::memmem(buffer, size_t(size), kFtyp.constData(), 4)) {
            const qint64 at = base + (static_cast<const char *>(f) - buffer) - 4;
            if (at >= from && (first < 0 || at < first))
                first = at;
        }
        if (first >= from)
            return std::min(first, until);
        position += got;
        if (got < want)
            return position;
        carry = std::min<qint64>(size, 15);
        std::memmove(buffer, buffer + size - carry, size_t(carry));
    }
    return until;
}

std::optional<Recovered> Run::carveFtyp(qint64 start)
{
    unsigned char head[16] = {};
    if (readAt(m_carveFd, start, reinterpret_cast<char *>(head), 16) < 12)
        return std::nullopt;
    QString brand;
    for (int i = 8; i < 12; ++i) {
        if (head[i] > 0x7F) {
            brand.clear();
            break;
        }
        brand.append(QChar(head[i]));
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
    if (!m_enabled.contains(category))
        return std::nullopt;

    qint64 position = start;
    bool cutShort = false;
    for (;;) {
        if (position - start > kFtypMaxWalk)
            break;
        unsigned char box[16] = {};
        const qint64 got = readAt(m_carveFd, position, reinterpret_cast<char *>(box), 16);
        if (got < 8)
            break;
        if (std::any_of(box + 4, box + 8, [](unsigned char c) { return c < 0x20 || c > 0x7E; }))
            break;
        // Past the first box, only the kinds of box that stand at the top of these files
        // continue it: the bytes after a file often read as a plausible box (text always
        // does), and walking on from there swallows whatever follows, or makes the file so
        // long that it is dropped.
        if (position != start && !isTopLevelBox(box + 4))
            break;
        qint64 size = bigEndian32(box);
        if (size == 1) {
            // A 64-bit size follows the type: large media data boxes use it.
            if (got < 16)
                break;
            const quint64 large = bigEndian64(box + 8);
            if (large < 16 || large > quint64(kFtypMaxLength))
                break;
            size = qint64(large);
        } else if (size == 0) {
            // The last box runs to the end of its file, which a raw source doesn't mark: it
            // is taken up to where the next known file begins, within the length bound.
            qint64 until = start + kFtypMaxLength;
            if (m_limit > 0)
                until = std::min(until, m_limit);
            position = findNextFileStart(position + 8, until);
            cutShort = position == start + kFtypMaxLength;
            break;
        } else if (size < 8) {
            break;
        }
        position += size;
        if (m_limit > 0 && position > m_limit) {
            position = m_limit;
            cutShort = true;
            break;
        }
    }
    const qint64 length = position - start;
    if (length < 32 || length > kFtypMaxLength)
        return std::nullopt;
    return write(start, length, type, ext, cutShort);
}

std::optional<Recovered> Run::write(qint64 start, qint64 length, const QString &type,
                                    const QString &ext, bool cutShort)
{
    // A name already taken (a file of an earlier run into the same folder) is never replaced:
    // the numbering moves on to the next free one.
    QString path;
    int out = -1;
    for (;;) {
        ++m_counter;
        path = m_output + QStringLiteral("/recovered_") +
               QStringLiteral("%1").arg(m_counter, 5, 10, QLatin1Char('0')) + u'.' + ext;
        out = ::open(QFile::encodeName(path).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (out >= 0 || errno != EEXIST || m_counter > 10 * 1000 * 1000)
            break;
    }
    if (out < 0) {
        qCDebug(lcCarver) << "cannot create" << path << std::strerror(errno);
        return std::nullopt;
    }
    qint64 written = 0;
#ifdef Q_OS_LINUX
    // From a file the kernel copies without a round trip through this process; a disk, or a
    // system that can't, falls back to reading and writing below, from where this stopped.
    while (m_kernelCopy && written < length) {
        loff_t from = start + written;
        const ssize_t n = ::copy_file_range(m_carveFd, &from, out, nullptr,
                                            size_t(std::min(length - written, kBlock)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                      errno == EBADF)) {
            m_kernelCopy = false;
            break;
        }
        if (n <= 0)
            break;
        written += n;
    }
    if (m_kernelCopy) {
        ::close(out);
        return finishWrite(path, start, written, length, type, ext, cutShort);
    }
#endif
    char *buffer = m_block.get();
    while (written < length) {
        const qint64 want = std::min(length - written, kBlock);
        const qint64 got = readAt(m_carveFd, start + written, buffer, want);
        if (got <= 0)
            break;
        qint64 put = 0;
        while (put < got) {
            const ssize_t n = ::write(out, buffer + put, size_t(got - put));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            put += n;
        }
        written += put;
        if (put < got || got < want)
            break;
    }
    ::close(out);
    return finishWrite(path, start, written, length, type, ext, cutShort);
}

std::optional<Recovered> Run::finishWrite(const QString &path, qint64 start, qint64 written,
                                          qint64 length, const QString &type, const QString &ext,
                                          bool cutShort)
{
    if (written == 0) {
        // Nothing of it could be copied: no file to offer.
        ::unlink(QFile::encodeName(path).constData());
        return std::nullopt;
    }
    return Recovered{QUuid::createUuid(),         path, type, ext, written, start,
                     cutShort || written < length};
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

ScanResult scan(const Source &source, const QString &output, const Categories &enabled,
                qint64 limit, const Hooks &hooks)
{
    const int scanFd = openForReading(source);
    if (scanFd < 0)
        return {{}, ScanEnd::CouldNotOpen};
    const int carveFd = ::fcntl(scanFd, F_DUPFD_CLOEXEC, 0);
    if (carveFd < 0) {
        ::close(scanFd);
        return {{}, ScanEnd::CouldNotOpen};
    }
    ::posix_fadvise(scanFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    QDir().mkpath(output);
    if (limit <= 0)
        limit = descriptorSize(scanFd);
    Run run(scanFd, carveFd, QDir::cleanPath(output), enabled, limit);
    ScanResult result = run.scan(hooks);
    ::close(carveFd);
    ::close(scanFd);
    return result;
}

} // namespace Carver
