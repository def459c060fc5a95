#include "FolderSizer.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Job
{
    std::string path;
    int slot;
};

// The walk's shared state: a queue of folders still to read, the per-root sums and the set
// of hard-linked files already counted.
class Walk
{
public:
    Walk(std::vector<dev_t> devices, const std::atomic<bool> *cancel)
        : m_sums(devices.size()), m_devices(std::move(devices)), m_cancel(cancel)
    {
        for (auto &sum : m_sums)
            sum.store(0);
    }

    void push(std::string path, int slot)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back({std::move(path), slot});
        }
        m_wake.notify_one();
    }

    void add(int slot, qint64 bytes) { m_sums[slot].fetch_add(bytes, std::memory_order_relaxed); }

    // True the first time this file is met.
    bool firstSighting(dev_t device, ino_t inode)
    {
        std::lock_guard lock(m_linksMutex);
        return m_links.emplace(device, inode).second;
    }

    void work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_queue.empty() || m_busy == 0; });
                if (m_queue.empty())
                    return; // nothing queued and nobody who could queue more
                job = std::move(m_queue.front());
                m_queue.pop_front();
                ++m_busy;
            }
            if (!cancelled())
                readFolder(job);
            {
                std::lock_guard lock(m_mutex);
                --m_busy;
            }
            m_wake.notify_all();
        }
    }

    [[nodiscard]] QList<qint64> sums() const
    {
        QList<qint64> out;
        for (const auto &sum : m_sums)
            out.append(sum.load());
        return out;
    }

private:
    [[nodiscard]] bool cancelled() const { return m_cancel && m_cancel->load(); }

    void readFolder(const Job &job)
    {
        const int fd = ::open(job.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        qint64 bytes = 0;
        std::vector<std::string> folders;
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            struct stat info;
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (info.st_dev != m_devices[size_t(job.slot)])
                continue; // another file system mounted inside this root
            if (S_ISDIR(info.st_mode)) {
                bytes += qint64(info.st_blocks) * 512;
                folders.push_back(job.path + '/' + name);
                continue;
            }
            if (info.st_nlink > 1 && !firstSighting(info.st_dev, info.st_ino))
                continue;
            bytes += qint64(info.st_blocks) * 512;
        }
        ::closedir(dir);
        add(job.slot, bytes);
        if (folders.empty())
            return;
        // Every folder found goes to the shared queue, so idle threads pick it up at once.
        {
            std::lock_guard lock(m_mutex);
            for (auto &folder : folders)
                m_queue.push_back({std::move(folder), job.slot});
        }
        m_wake.notify_all();
    }

    std::vector<std::atomic<qint64>> m_sums;
    // Each root's own file system: the walk of a root stays on it.
    const std::vector<dev_t> m_devices;
    const std::atomic<bool> *m_cancel;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    int m_busy = 0;
    std::mutex m_linksMutex;
    std::set<std::pair<dev_t, ino_t>> m_links;
};

} // namespace

QList<qint64> FolderSizer::measure(const QList<QString> &roots, const std::atomic<bool> *cancel,
                                   int threads)
{
    QList<QByteArray> paths;
    paths.reserve(roots.size());
    for (const QString &root : roots)
        paths.append(QFile::encodeName(root));
    return measureNative(paths, cancel, threads);
}

QList<qint64> FolderSizer::measureNative(const QList<QByteArray> &roots,
                                         const std::atomic<bool> *cancel, int threads)
{
    QList<qint64> result(roots.size(), 0);
    if (roots.isEmpty())
        return result;

    // Each root is measured on its own file system, as `du` measures each of its arguments.
    std::vector<std::pair<std::string, struct stat>> infos;
    std::vector<dev_t> devices;
    for (const QByteArray &root : roots) {
        struct stat info
        {
        };
        const std::string path = root.toStdString();
        const bool exists = ::lstat(path.c_str(), &info) == 0;
        infos.emplace_back(exists ? path : std::string(), info);
        devices.push_back(exists ? info.st_dev : dev_t{});
    }

    Walk walk(std::move(devices), cancel);
    for (int slot = 0; slot < int(infos.size()); ++slot) {
        const auto &[path, info] = infos[size_t(slot)];
        if (path.empty())
            continue;
        if (S_ISDIR(info.st_mode)) {
            walk.add(slot, qint64(info.st_blocks) * 512);
            walk.push(path, slot);
        } else if (info.st_nlink <= 1 || walk.firstSighting(info.st_dev, info.st_ino)) {
            walk.add(slot, qint64(info.st_blocks) * 512);
        }
    }

    const unsigned count =
        threads > 0 ? unsigned(threads) : std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    // The calling thread walks too.
    std::vector<std::thread> pool;
    pool.reserve(count - 1);
    for (unsigned i = 1; i < count; ++i)
        pool.emplace_back([&walk] { walk.work(); });
    walk.work();
    for (auto &thread : pool)
        thread.join();
    return walk.sums();
}

qint64 FolderSizer::allocatedBytes(const QString &root, const std::atomic<bool> *cancel,
                                   int threads)
{
    return measure({root}, cancel, threads).value(0);
}

qint64 FolderSizer::nativeAllocatedBytes(const QByteArray &root, const std::atomic<bool> *cancel,
                                         int threads)
{
    return measureNative({root}, cancel, threads).value(0);
}
