#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <time.h>

// A carving run's stop request, heard while the work goes on: the run asks its caller at most
// every kEvery of work (wherever it is: between headers, in a walk over a file, in a copy,
// while it waits on a read) and at the end of every chunk. Once heard it holds, and the
// workers reading ahead see it too and give up at their next piece.
class CarveStop
{
public:
    static constexpr std::chrono::milliseconds kEvery{10};
    // The clock heard() reads: asked for once per header found, the precise clock's read (tens
    // of nanoseconds in a virtual machine) cost a tenth of a pass over bytes full of small
    // files, where the coarse one (a few milliseconds' steps, against kEvery) costs a few.
    struct Clock
    {
        using duration = std::chrono::nanoseconds;
        using rep = duration::rep;
        using period = duration::period;
        using time_point = std::chrono::time_point<Clock>;
        static constexpr bool is_steady = true;
        static time_point now() noexcept
        {
            timespec ts = {};
#ifdef CLOCK_MONOTONIC_COARSE
            ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
#else
            ::clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
            return time_point(std::chrono::seconds(ts.tv_sec) +
                              std::chrono::nanoseconds(ts.tv_nsec));
        }
    };

    explicit CarveStop(std::function<bool()> ask = {}) : m_ask(std::move(ask)) {}

    // Asks when kEvery has passed since the last ask; the scanning thread only.
    bool heard()
    {
        if (stopped() || !m_ask)
            return stopped();
        const auto now = Clock::now();
        if (now - m_lastAsked < kEvery)
            return false;
        return askAt(now);
    }
    // Asks now; the scanning thread only.
    bool askNow()
    {
        if (stopped() || !m_ask)
            return stopped();
        return askAt(Clock::now());
    }
    // Any thread.
    [[nodiscard]] bool stopped() const { return m_stopped.load(std::memory_order_relaxed); }

private:
    bool askAt(Clock::time_point now)
    {
        m_lastAsked = now;
        if (m_ask())
            m_stopped.store(true, std::memory_order_relaxed);
        return stopped();
    }

    std::function<bool()> m_ask;
    Clock::time_point m_lastAsked = Clock::now();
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
