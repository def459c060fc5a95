#include "DuplicateFinder.h"

#include "Files.h"
#include "HomeFolder.h"
#include "LargeFilesScanner.h"
#include "Sha256.h"
#include "VisibleText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// One page at each end: unrelated files of one size almost always differ there, and reading
// more of each only slows the common case.
constexpr qint64 kSample = 4 * 1024;

struct Candidate
{
    QString path;
    qint64 bytes = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint64 links = 1;
    QByteArray digest; // the sample hash, then the full one
};

bool cancelled(const DuplicateCancel &cancel)
{
    return cancel && cancel();
}

bool isInside(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + u'/'));
}

// Regular files above the threshold under root, symbolic links not followed, at most cap.
void collect(const QString &root, qint64 minBytes, const QString &excluded, int cap,
             QList<Candidate> &out, const DuplicateCancel &cancel)
{
    std::error_code error;
    fs::recursive_directory_iterator it(QFile::encodeName(root).toStdString(),
                                        fs::directory_options::skip_permission_denied, error);
    int taken = 0;
    for (; !error && it != fs::recursive_directory_iterator() && taken < cap; it.increment(error)) {
        if (cancelled(cancel))
            return;
        std::error_code statError;
        if (!it->is_symlink(statError) && it->is_directory(statError)) {
            const QString dir = QFile::decodeName(QByteArray::fromStdString(it->path().native()));
            if (isInside(dir, excluded))
                it.disable_recursion_pending();
            continue;
        }
        struct stat info = {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_size <= minBytes)
            continue;
        const QString path = QFile::decodeName(QByteArray::fromStdString(it->path().native()));
        if (isInside(path, excluded))
            continue;
        out.append({path,
                    qint64(info.st_size),
                    quint64(info.st_dev),
                    quint64(info.st_ino),
                    quint64(info.st_nlink),
                    {}});
        ++taken;
    }
}

// The hash of a file's first and last 4 KiB: files that differ there differ for sure.
std::optional<QByteArray> sampleDigest(const QString &path, qint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes(int(std::min(size, 2 * kSample)), Qt::Uninitialized);
    const qint64 head = std::min(size, kSample);
    qint64 got = ::pread(fd, bytes.data(), size_t(head), 0);
    if (got == head && size > head) {
        const qint64 tail = bytes.size() - head;
        got = ::pread(fd, bytes.data() + head, size_t(tail), size - tail);
        got = got == tail ? head + tail : -1;
    }
    ::close(fd);
    if (got != bytes.size())
        return std::nullopt;
    return Sha256::ofBytes(bytes);
}

// Runs work(i) for every index on every core; stops early when cancelled.
template<typename Work>
void forEachParallel(qsizetype count, const DuplicateCancel &cancel, Work work)
{
    const int threads = int(std::min<qsizetype>(QThread::idealThreadCount(), count));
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

// Groups of two or more candidates with equal keys, each group in the order found.
template<typename Key> QList<QList<qsizetype>> groupsOf(const QList<qsizetype> &members, Key key)
{
    std::map<decltype(key(0)), QList<qsizetype>> byKey;
    QList<decltype(key(0))> order;
    for (const qsizetype i : members) {
        auto &group = byKey[key(i)];
        if (group.isEmpty())
            order.append(key(i));
        group.append(i);
    }
    QList<QList<qsizetype>> groups;
    for (const auto &k : order) {
        if (byKey[k].size() > 1)
            groups.append(byKey[k]);
    }
    return groups;
}

} // namespace

QStringList DuplicateRoots::folders() const
{
    return personalFolders(home, shared);
}

DuplicateRoots DuplicateRoots::current()
{
    return {homeFolder(), QStringLiteral("/Users/Shared"), trashFolder()};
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
                                      int perFolderCap)
{
    QList<Candidate> all;
    for (const QString &folder : folders) {
        if (QFileInfo::exists(folder))
            collect(folder, minBytes, excluded, perFolderCap, all, cancel);
    }
    // Names of one file (hard links, or a folder reached twice) are one candidate: the
    // first name found speaks for it.
    QList<qsizetype> distinct;
    {
        QSet<std::pair<quint64, quint64>> seen;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (!seen.contains({all[i].device, all[i].inode})) {
                seen.insert({all[i].device, all[i].inode});
                distinct.append(i);
            }
        }
    }

    // Stage 1: equal sizes.
    const QList<QList<qsizetype>> bySize =
        groupsOf(distinct, [&](qsizetype i) { return all[i].bytes; });
    QList<qsizetype> sized;
    for (const auto &group : bySize)
        sized += group;

    // Stage 2: equal first and last 4 KiB. A file that can't be read drops out.
    forEachParallel(sized.size(), cancel, [&](qsizetype k) {
        Candidate &c = all[sized[k]];
        c.digest = sampleDigest(c.path, c.bytes).value_or(QByteArray());
    });
    QList<qsizetype> sampled;
    for (const auto &group : bySize) {
        QList<qsizetype> readable;
        for (const qsizetype i : group) {
            if (!all[i].digest.isEmpty())
                readable.append(i);
        }
        for (const auto &same : groupsOf(
                 readable, [&](qsizetype i) { return std::pair(all[i].bytes, all[i].digest); }))
            sampled += same;
    }

    // Stage 3: the whole content. Files no bigger than the sample were read whole already.
    forEachParallel(sampled.size(), cancel, [&](qsizetype k) {
        Candidate &c = all[sampled[k]];
        if (c.bytes > 2 * kSample)
            c.digest = Sha256::ofFile(c.path).value_or(QByteArray());
    });
    if (cancelled(cancel))
        return {};

    QList<DuplicateSet> sets;
    QList<qsizetype> hashed;
    for (const qsizetype i : sampled) {
        if (!all[i].digest.isEmpty())
            hashed.append(i);
    }
    for (QList<qsizetype> same :
         groupsOf(hashed, [&](qsizetype i) { return std::pair(all[i].bytes, all[i].digest); })) {
        // The shortest path stays, counted in characters as the user sees them (an accented
        // name may be stored decomposed); equally long ones keep the order they were found in.
        QHash<qsizetype, int> lengths;
        for (const qsizetype i : same)
            lengths.insert(i, visibleLength(all[i].path));
        std::stable_sort(same.begin(), same.end(),
                         [&](qsizetype a, qsizetype b) { return lengths[a] < lengths[b]; });
        DuplicateSet set;
        set.bytes = all[same.first()].bytes;
        for (const qsizetype i : same)
            set.paths.append(all[i].path);
        sets.append(set);
    }
    return sets;
}

QList<ScanItem> scanDuplicates(qint64 minKB, const DuplicateRoots &roots,
                               const DuplicateCancel &cancel)
{
    const QList<DuplicateSet> sets =
        findDuplicateSets(roots.folders(), minKB * 1024, roots.trash, cancel);
    QList<ScanItem> rows;
    int number = 0;
    for (const DuplicateSet &set : sets) {
        ++number;
        const QString kept = set.paths.first();
        const QString group = QStringLiteral("Duplicate set ") + QString::number(number) +
                              QStringLiteral(" · ") + formatBytes(set.bytes) +
                              QStringLiteral(" each");
        for (qsizetype i = 1; i < set.paths.size(); ++i) {
            const QString &copy = set.paths[i];
            struct stat info = {};
            const bool linked =
                ::lstat(QFile::encodeName(copy).constData(), &info) == 0 && info.st_nlink > 1;
            ScanItem row;
            row.id = copy;
            row.title = visibleText(copy.section(u'/', -1));
            row.subtitle = QStringLiteral("duplicate of ") + visibleText(prettyPath(kept)) +
                           QStringLiteral("  ·  ") + visibleText(prettyPath(copy));
            row.path = copy;
            row.bytes = set.bytes;
            row.group = group;
            row.action = ScanItem::Action::Trash;
            // Trashing these breaks a bundle, a library or a repository, or frees nothing
            // (another name keeps the file), so the user decides.
            row.risk =
                isProtectedCopy(copy) || linked ? ScanItem::Risk::Caution : ScanItem::Risk::Safe;
            rows.append(row);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScanItem &a, const ScanItem &b) { return a.bytes > b.bytes; });
    return rows;
}
