#include "DuplicateFinder.h"

#include "DescriptorWalk.h"
#include "Files.h"
#include "HomeFolder.h"
#include "LargeFilesScanner.h"
#include "LinkFreePath.h"
#include "NativePath.h"
#include "SameFileSystem.h"
#include "ScannerSupport.h"
#include "Sha256.h"
#include "SystemRoot.h"
#include "VisibleText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace {

// One page at each end: unrelated files of one size almost always differ there, and reading
// more of each only slows the common case.
constexpr qint64 kSample = 4 * 1024;
// A file up to this size is read whole in the sampling pass: one read costs less than two,
// and its sample is then its whole content.
constexpr qint64 kSmallFile = 32 * 1024;
// Whole files are read in pieces of this size.
constexpr size_t kPiece = 256 * 1024;

struct Candidate
{
    quint32 folder = 0; // index into the folders met
    std::string name;   // the file's name inside it
    qint64 bytes = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint64 quick = 0; // the quick hash of the sample, then of the whole file
    QByteArray digest; // SHA-256 of the whole file, only where quick hashes agree
    bool readable = true;
};

bool cancelled(const DuplicateCancel &cancel)
{
    return cancel && cancel();
}

// Compared by bytes, as the walk meets the names.
bool isInsideExcluded(const std::string &path, const std::string &folder)
{
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// A fast 64-bit hash (the XXH64 construction). It only sorts files into groups that may be
// equal: files are called duplicates by their SHA-256 alone, so a collision costs a little
// reading and never a wrong set.
class QuickHash
{
public:
    static quint64 of(const char *data, size_t size, quint64 seed)
    {
        const char *p = data;
        const char *const end = data + size;
        quint64 h;
        if (size >= 32) {
            quint64 v1 = seed + kP1 + kP2;
            quint64 v2 = seed + kP2;
            quint64 v3 = seed;
            quint64 v4 = seed - kP1;
            for (; p + 32 <= end; p += 32) {
                v1 = round(v1, read64(p));
                v2 = round(v2, read64(p + 8));
                v3 = round(v3, read64(p + 16));
                v4 = round(v4, read64(p + 24));
            }
            h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
            for (const quint64 v : {v1, v2, v3, v4})
                h = (h ^ round(0, v)) * kP1 + kP4;
        } else {
            h = seed + kP5;
        }
        h += quint64(size);
        for (; p + 8 <= end; p += 8)
            h = rotl(h ^ round(0, read64(p)), 27) * kP1 + kP4;
        if (p + 4 <= end) {
            quint32 k;
            std::memcpy(&k, p, 4);
            h = rotl(h ^ (quint64(k) * kP1), 23) * kP2 + kP3;
            p += 4;
        }
        for (; p < end; ++p)
            h = rotl(h ^ (quint64(quint8(*p)) * kP5), 11) * kP1;
        h ^= h >> 33;
        h *= kP2;
        h ^= h >> 29;
        h *= kP3;
        h ^= h >> 32;
        return h;
    }

private:
    static constexpr quint64 kP1 = 0x9E3779B185EBCA87ULL;
    static constexpr quint64 kP2 = 0xC2B2AE3D27D4EB4FULL;
    static constexpr quint64 kP3 = 0x165667B19E3779F9ULL;
    static constexpr quint64 kP4 = 0x85EBCA77C2B2AE63ULL;
    static constexpr quint64 kP5 = 0x27D4EB2F165667C5ULL;

    static quint64 rotl(quint64 x, int r) { return (x << r) | (x >> (64 - r)); }
    static quint64 read64(const char *p)
    {
        quint64 v;
        std::memcpy(&v, p, 8);
        return v;
    }
    static quint64 round(quint64 acc, quint64 input) { return rotl(acc + input * kP2, 31) * kP1; }
};

// The walk: every folder met (by its full path) and the regular files above the threshold,
// in the order `find` would print them. Folders are read on several threads at once, each
// folder opened once and its files looked at by name inside it (the kernel resolves one
// name per file, not a whole path); the order is put together afterwards, so it does not
// depend on the threads.
class Walk
{
public:
    Walk(qint64 minBytes, QString excluded, const DuplicateCancel &cancel, int threads)
        : m_minBytes(minBytes), m_excluded(QFile::encodeName(excluded).toStdString()),
          m_cancel(cancel), m_threads(threads > 0 ? threads : QThread::idealThreadCount())
    {
    }

    // Walks one root and keeps at most cap of its files, the first in walk order. The walk
    // stays on the root's file system and mount: a file system mounted inside it (a share at
    // ~/Movies/nas) is not entered, and is noted in leftOut.
    void root(const QString &path, int cap)
    {
        Node top;
        top.path = QFile::encodeName(path).toStdString();
        if (isInsideExcluded(top.path, m_excluded))
            return;
        const int fd = ::open(top.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        int error = 0;
        const auto seen = DescriptorWalk::statDescriptor(fd, &error);
        ::close(fd);
        if (!seen)
            return;
        m_device = seen->device;
        m_pending.push_back(&top);
        run();
        int taken = 0;
        flatten(top, cap, taken);
    }

    std::vector<std::string> folders;
    std::vector<Candidate> files;
    QList<QByteArray> leftOut; // file systems mounted inside a root, not entered

private:
    struct Node;
    struct Item
    {
        Candidate file;
        std::unique_ptr<Node> folder; // set for a subfolder
    };
    struct Node
    {
        std::string path;
        std::vector<Item> items;
    };

    void run()
    {
        const int helpers = std::max(0, m_threads - 1);
        std::vector<std::thread> pool;
        pool.reserve(size_t(helpers));
        for (int t = 0; t < helpers; ++t)
            pool.emplace_back([this] { work(); });
        work();
        for (std::thread &thread : pool)
            thread.join();
    }

    void work()
    {
        for (;;) {
            Node *node = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_pending.empty() || m_busy == 0; });
                if (m_pending.empty())
                    return; // nothing queued and nobody who could queue more
                node = m_pending.back();
                m_pending.pop_back();
                ++m_busy;
            }
            std::vector<Node *> found;
            if (!cancelled(m_cancel))
                read(*node, found);
            {
                std::lock_guard lock(m_mutex);
                m_pending.insert(m_pending.end(), found.rbegin(), found.rend());
                --m_busy;
            }
            m_wake.notify_all();
        }
    }

    void read(Node &node, std::vector<Node *> &found)
    {
        const int fd = ::open(node.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        // Asked again of what was opened: a file system mounted there since the folder was
        // met is not read either.
        if (!SameFileSystem::entryStaysOn(fd, std::string(), m_device)) {
            ::close(fd);
            noteLeftOut(node.path);
            return;
        }
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            // Where the file system names the type, links and other non-files are passed over
            // without a stat.
            const unsigned char type = entry->d_type;
            if (type != DT_UNKNOWN && type != DT_REG && type != DT_DIR)
                continue;
            int error = 0;
            const auto info = DescriptorWalk::statEntry(fd, name, &error);
            if (!info)
                continue;
            if (info->isFolder()) {
                auto child = std::make_unique<Node>();
                child->path = node.path + '/' + name;
                if (isInsideExcluded(child->path, m_excluded))
                    continue;
                if (!SameFileSystem::staysOn(*info, m_device)) {
                    noteLeftOut(child->path);
                    continue;
                }
                found.push_back(child.get());
                node.items.push_back({{}, std::move(child)});
                continue;
            }
            if (!info->isRegular() || info->size <= m_minBytes)
                continue;
            Candidate file;
            file.name = name;
            file.bytes = qint64(info->size);
            file.device = quint64(info->device);
            file.inode = quint64(info->inode);
            node.items.push_back({std::move(file), nullptr});
        }
        ::closedir(dir);
    }

    // Folders in the order they are met and files in walk order, up to cap of them.
    void flatten(Node &node, int cap, int &taken)
    {
        const quint32 index = quint32(folders.size());
        folders.push_back(std::move(node.path));
        for (Item &item : node.items) {
            if (taken >= cap)
                return;
            if (item.folder) {
                flatten(*item.folder, cap, taken);
                continue;
            }
            item.file.folder = index;
            files.push_back(std::move(item.file));
            ++taken;
        }
    }

    void noteLeftOut(const std::string &path)
    {
        std::lock_guard lock(m_mutex);
        leftOut.append(QByteArray::fromStdString(path));
    }

    const qint64 m_minBytes;
    dev_t m_device = 0; // the root's file system, while its walk runs
    const std::string m_excluded;
    const DuplicateCancel &m_cancel;
    const int m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Node *> m_pending; // a stack: the walk goes deep first, like find
    int m_busy = 0;
};

// Runs work(i) for every index on up to maxThreads threads (0: every core); stops early
// when cancelled.
template<typename Work>
void forEachParallel(qsizetype count, int maxThreads, const DuplicateCancel &cancel, Work work)
{
    const int threads =
        int(std::min<qsizetype>(maxThreads > 0 ? maxThreads : QThread::idealThreadCount(), count));
    if (threads <= 1) {
        for (qsizetype i = 0; i < count && !cancelled(cancel); ++i)
            work(i);
        return;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    std::atomic<qsizetype> next = 0;
    for (int t = 0; t < threads; ++t) {
        pool.start([&] {
            for (qsizetype i = next++; i < count && !cancelled(cancel); i = next++)
                work(i);
        });
    }
    pool.waitForDone();
}

// Runs read(candidate, folderFd) over the candidates, folder by folder: each folder is
// opened once per pass, and the work is shared between threads a folder (or a slice of a
// large one) at a time.
template<typename Read>
void readByFolder(std::vector<Candidate> &all, const std::vector<std::string> &folders,
                  std::vector<size_t> members, int threads, const DuplicateCancel &cancel,
                  Read read)
{
    std::stable_sort(members.begin(), members.end(),
                     [&](size_t a, size_t b) { return all[a].folder < all[b].folder; });
    constexpr size_t kSlice = 256;
    std::vector<std::pair<size_t, size_t>> slices; // [begin, end) into members
    for (size_t begin = 0; begin < members.size();) {
        size_t end = begin + 1;
        while (end < members.size() && end - begin < kSlice &&
               all[members[end]].folder == all[members[begin]].folder)
            ++end;
        slices.emplace_back(begin, end);
        begin = end;
    }
    forEachParallel(qsizetype(slices.size()), threads, cancel, [&](qsizetype k) {
        const auto [begin, end] = slices[size_t(k)];
        const std::string &folder = folders[all[members[begin]].folder];
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (size_t m = begin; m < end && !cancelled(cancel); ++m) {
            Candidate &c = all[members[m]];
            if (fd < 0) {
                c.readable = false;
                continue;
            }
            read(c, fd);
        }
        if (fd >= 0)
            ::close(fd);
    });
}

// Opens a candidate for reading inside its open folder; -1 when it is no longer a regular
// file of the size met in the walk.
int openCandidate(const Candidate &c, int folderFd)
{
    // O_NONBLOCK: a name swapped for a pipe since the walk must not hang the open.
    const int fd = ::openat(folderFd, c.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != c.bytes) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readFully(int fd, char *into, size_t size, off_t at)
{
    return readAt(fd, into, qint64(size), qint64(at)) == qint64(size);
}

// The quick hash of a file's first and last 4 KiB, or of all of it when it is small.
void sampleHash(Candidate &c, int folderFd)
{
    const int fd = openCandidate(c, folderFd);
    if (fd < 0) {
        c.readable = false;
        return;
    }
    char bytes[kSmallFile];
    bool ok = false;
    size_t size = 0;
    if (c.bytes <= kSmallFile) {
        size = size_t(c.bytes);
        ok = readFully(fd, bytes, size, 0);
    } else {
        size = size_t(2 * kSample);
        ok = readFully(fd, bytes, size_t(kSample), 0) &&
             readFully(fd, bytes + kSample, size_t(kSample), off_t(c.bytes - kSample));
    }
    ::close(fd);
    c.readable = ok;
    if (ok)
        c.quick = QuickHash::of(bytes, size, quint64(c.bytes));
}

// The quick hash of the whole file, piece by piece. A stop is heard between pieces: one file
// may be many gigabytes, and a quit must not wait for the rest of it.
void wholeHash(Candidate &c, int folderFd, std::vector<char> &buffer,
               const DuplicateCancel &cancel)
{
    const int fd = openCandidate(c, folderFd);
    if (fd < 0) {
        c.readable = false;
        return;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    quint64 h = quint64(c.bytes);
    bool ok = true;
    for (qint64 at = 0; at < c.bytes && ok;) {
        if (cancelled(cancel)) {
            ok = false;
            break;
        }
        const size_t piece = size_t(std::min<qint64>(qint64(kPiece), c.bytes - at));
        ok = readFully(fd, buffer.data(), piece, off_t(at));
        if (ok)
            h = QuickHash::of(buffer.data(), piece, h);
        at += qint64(piece);
    }
    ::close(fd);
    c.readable = ok;
    if (ok)
        c.quick = h;
}

// SHA-256 of the whole file: what finally calls files the same. A stop is heard between
// pieces, as in the quick hash.
void fullDigest(Candidate &c, int folderFd, std::vector<char> &buffer,
                const DuplicateCancel &cancel)
{
    const int fd = openCandidate(c, folderFd);
    if (fd < 0) {
        c.readable = false;
        return;
    }
    Sha256::Stream stream;
    bool ok = true;
    for (qint64 at = 0; at < c.bytes && ok;) {
        if (cancelled(cancel)) {
            ok = false;
            break;
        }
        const size_t piece = size_t(std::min<qint64>(qint64(kPiece), c.bytes - at));
        ok = readFully(fd, buffer.data(), piece, off_t(at));
        if (ok)
            stream.add(buffer.data(), piece);
        at += qint64(piece);
    }
    ::close(fd);
    c.readable = ok;
    if (ok)
        c.digest = stream.finish();
}

// Groups of two or more readable members with equal keys, each group in the order found.
template<typename Key>
std::vector<std::vector<size_t>> groupsOf(const std::vector<Candidate> &all,
                                          const std::vector<size_t> &members, Key key)
{
    std::map<decltype(key(all[0])), std::vector<size_t>> byKey;
    std::vector<decltype(key(all[0]))> order;
    for (const size_t i : members) {
        if (!all[i].readable)
            continue;
        auto &group = byKey[key(all[i])];
        if (group.empty())
            order.push_back(key(all[i]));
        group.push_back(i);
    }
    std::vector<std::vector<size_t>> groups;
    for (const auto &k : order) {
        if (byKey[k].size() > 1)
            groups.push_back(std::move(byKey[k]));
    }
    return groups;
}

std::vector<size_t> flattened(const std::vector<std::vector<size_t>> &groups)
{
    std::vector<size_t> out;
    for (const auto &group : groups)
        out.insert(out.end(), group.begin(), group.end());
    return out;
}

} // namespace

QStringList DuplicateRoots::folders() const
{
    return personalFolders(home, shared);
}

DuplicateRoots DuplicateRoots::current()
{
    return {homeFolder(), systemRootPath(QStringLiteral("/Users/Shared")), trashFolder()};
}

bool isProtectedCopy(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString part = parts[i].toLower();
        if (part.endsWith(QLatin1String(".app")) ||
            part.endsWith(QLatin1String(".photoslibrary")) || part == QLatin1String(".git") ||
            part == QLatin1String(".svn") || part == QLatin1String(".hg"))
            return true;
    }
    return false;
}

QList<DuplicateSet> findDuplicateSets(const QStringList &folders, qint64 minBytes,
                                      const QString &excluded, const DuplicateCancel &cancel,
                                      int perFolderCap, int threads, QList<QByteArray> *leftOut)
{
    Walk walk(minBytes, excluded, cancel, threads);
    for (const QString &folder : folders)
        walk.root(folder, perFolderCap);
    if (leftOut) {
        *leftOut = walk.leftOut;
        std::sort(leftOut->begin(), leftOut->end());
    }
    if (cancelled(cancel))
        return {};
    std::vector<Candidate> &all = walk.files;

    // Names of one file (hard links, or a folder reached twice) are one candidate: the
    // first name found speaks for it.
    std::vector<size_t> distinct;
    {
        QSet<std::pair<quint64, quint64>> seen;
        for (size_t i = 0; i < all.size(); ++i) {
            if (!seen.contains({all[i].device, all[i].inode})) {
                seen.insert({all[i].device, all[i].inode});
                distinct.push_back(i);
            }
        }
    }

    // Stage 1: equal sizes.
    const auto bySize = groupsOf(all, distinct, [](const Candidate &c) { return c.bytes; });

    // Stage 2: equal first and last 4 KiB. A file that can't be read drops out.
    readByFolder(all, walk.folders, flattened(bySize), threads, cancel,
                 [](Candidate &c, int fd) { sampleHash(c, fd); });
    std::vector<std::vector<size_t>> sampled;
    for (const auto &group : bySize) {
        for (auto &same : groupsOf(all, group, [](const Candidate &c) { return c.quick; }))
            sampled.push_back(std::move(same));
    }

    // Stage 3: equal quick hashes of the whole content (the sample was all of a small file).
    std::vector<size_t> large;
    for (const size_t i : flattened(sampled)) {
        if (all[i].bytes > kSmallFile)
            large.push_back(i);
    }
    readByFolder(all, walk.folders, large, threads, cancel, [&cancel](Candidate &c, int fd) {
        thread_local std::vector<char> buffer(kPiece);
        wholeHash(c, fd, buffer, cancel);
    });
    std::vector<std::vector<size_t>> whole;
    for (const auto &group : sampled) {
        for (auto &same : groupsOf(all, group, [](const Candidate &c) { return c.quick; }))
            whole.push_back(std::move(same));
    }

    // Stage 4: SHA-256 of what is left, which decides.
    readByFolder(all, walk.folders, flattened(whole), threads, cancel,
                 [&cancel](Candidate &c, int fd) {
                     thread_local std::vector<char> buffer(kPiece);
                     fullDigest(c, fd, buffer, cancel);
                 });
    if (cancelled(cancel))
        return {};

    QList<DuplicateSet> sets;
    for (const auto &group : whole) {
        for (std::vector<size_t> same :
             groupsOf(all, group, [](const Candidate &c) { return c.digest; })) {
            QList<QByteArray> paths;
            QList<int> lengths;
            for (const size_t i : same) {
                // The name's own bytes: whatever acts on the copy later must name this file,
                // not a look-alike whose name reads the same as text.
                const QByteArray path =
                    QByteArray::fromStdString(walk.folders[all[i].folder] + '/' + all[i].name);
                paths << path;
                // Counted in characters as the user sees them (an accented name may be stored
                // decomposed).
                lengths << visibleLength(NativePath::shown(path));
            }
            // The shortest path stays; equally long ones keep the order they were found in.
            std::vector<qsizetype> order(size_t(paths.size()));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(),
                             [&](qsizetype a, qsizetype b) { return lengths[a] < lengths[b]; });
            DuplicateSet set;
            set.bytes = all[same.front()].bytes;
            set.digest = all[same.front()].digest;
            for (const qsizetype k : order)
                set.paths.append(paths[k]);
            sets.append(set);
        }
    }
    return sets;
}

QList<ScanItem> scanDuplicates(qint64 minKB, const DuplicateRoots &roots,
                               const DuplicateCancel &cancel)
{
    // A personal folder that is a link, or lies below one, is not searched: what it leads to
    // is not the folder the list names.
    QStringList folders;
    QList<ScanItem> refusedRows;
    for (const QString &folder : roots.folders()) {
        const QString refused = LinkFreePath::refusal(QFile::encodeName(folder));
        if (refused.isEmpty())
            folders.append(folder);
        else
            addRefused(refusedRows, QStringLiteral("Folders left alone"), folder, refused);
    }
    QList<QByteArray> leftOut;
    QList<DuplicateSet> sets =
        findDuplicateSets(folders, minKB * 1024, roots.trash, cancel, 20000, 0, &leftOut);
    // The list shows the largest sets first: numbered in that order, set 1 comes first.
    std::stable_sort(sets.begin(), sets.end(), [](const DuplicateSet &a, const DuplicateSet &b) {
        return a.bytes > b.bytes;
    });
    for (const QByteArray &mount : std::as_const(leftOut))
        addRefused(refusedRows, QStringLiteral("Folders left alone"), QFile::decodeName(mount),
                   LinkFreePath::mountedThere(mount));
    QList<ScanItem> rows;
    int number = 0;
    for (const DuplicateSet &set : sets) {
        ++number;
        const QString kept = NativePath::shown(set.paths.first());
        const auto keptFile = ListedTwins::noted(set.paths.first());
        const QString group = QStringLiteral("Duplicate set ") + QString::number(number) +
                              QStringLiteral(" · ") + formatBytes(set.bytes) +
                              QStringLiteral(" each");
        for (qsizetype i = 1; i < set.paths.size(); ++i) {
            const QByteArray &native = set.paths[i];
            struct stat info = {};
            const bool linked = ::lstat(native.constData(), &info) == 0 && info.st_nlink > 1;
            ScanItem row;
            row.setFoundPath(native);
            const QString copy = *row.path;
            row.title = visibleText(copy.section(u'/', -1));
            row.subtitle = QStringLiteral("duplicate of ") + visibleText(prettyPath(kept)) +
                           QStringLiteral("  ·  ") + visibleText(prettyPath(copy));
            row.bytes = set.bytes;
            row.group = group;
            row.action = ScanItem::Action::Trash;
            // Trashing these breaks a bundle, a library or a repository, or frees nothing
            // (another name keeps the file), so the user decides.
            row.risk =
                isProtectedCopy(copy) || linked ? ScanItem::Risk::Caution : ScanItem::Risk::Safe;
            if (const auto copyFile = ListedTwins::noted(native); keptFile && copyFile)
                row.twin = ListedTwin{*keptFile, *copyFile, set.digest};
            rows.append(row);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScanItem &a, const ScanItem &b) { return a.bytes > b.bytes; });
    return rows + refusedRows;
}
