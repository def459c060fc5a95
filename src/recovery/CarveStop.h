#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// A carving run's stop request, heard while the work goes on: the run asks its caller at most
// every kEvery of work (wherever it is: between headers, in a walk over a file, in a copy,
// while it waits on a read) and at the end of every chunk. Once heard it holds, and the
// workers reading ahead see it too and give up at their next piece.
class CarveStop
{
public:
    static constexpr std::chrono::milliseconds kEvery{10};

    explicit CarveStop(std::function<bool()> ask = {}) : m_ask(std::move(ask)) {}

    // Asks when kEvery has passed since the last ask; the scanning thread only.
    bool heard()
    {
        if (stopped() || !m_ask)
            return stopped();
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastAsked < kEvery)
            return false;
        return askAt(now);
    }
    // Asks now; the scanning thread only.
    bool askNow()
    {
        if (stopped() || !m_ask)
            return stopped();
        return askAt(std::chrono::steady_clock::now());
    }
    // Any thread.
    [[nodiscard]] bool stopped() const { return m_stopped.load(std::memory_order_relaxed); }

private:
    bool askAt(std::chrono::steady_clock::time_point now)
    {
        m_lastAsked = now;
        if (m_ask())
            m_stopped.store(true, std::memory_order_relaxed);
        return stopped();
    }

    std::function<bool()> m_ask;
    std::chrono::steady_clock::time_point m_lastAsked = std::chrono::steady_clock::now();
    std::atomic<bool> m_stopped = false;
};

// Work handed to other threads, waited for by the scanning thread in short waits, between which
// it hears a stop: a read of a slow disk can take a while, and those reading stop at their next
// piece once it is heard.
class CarvePending
{
public:
    void add(int count = 1)
    {
        const std::lock_guard lock(m_lock);
        m_count += count;
    }
    // Called once by every piece of work added, when it is done.
    void done()
    {
        const std::lock_guard lock(m_lock);
        if (--m_count == 0)
            m_idle.notify_all();
    }
    void waitFor(CarveStop *stop)
    {
        std::unique_lock lock(m_lock);
        while (m_count > 0) {
            m_idle.wait_for(lock, std::chrono::milliseconds(5));
            if (m_count > 0 && stop) {
                lock.unlock();
                stop->heard();
                lock.lock();
            }
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_idle;
    int m_count = 0;
};
