#pragma once

#include <QMutex>

#include <functional>

class HelperProcess;

// Stops one request to the decoding process (a sheet closed, a tile gone, a search stopped):
// the process busy on it is ended at once, and a request not yet begun is never sent. A
// condition given at construction (a search's stop) counts as a cancel too; it is looked at
// while the answer is awaited. Safe to use from any thread.
class DecodeCancel
{
public:
    DecodeCancel() = default;
    explicit DecodeCancel(std::function<bool()> alsoWhen) : m_alsoWhen(std::move(alsoWhen)) {}

    void cancel();
    [[nodiscard]] bool isCancelled() const;

    // For the pool of decoding processes: the process working on the request now, which a
    // cancel ends. False (and nothing kept) when the request is already cancelled.
    [[nodiscard]] bool attach(HelperProcess *worker);
    void detach();

private:
    mutable QMutex m_lock;
    bool m_cancelled = false;
    HelperProcess *m_worker = nullptr;
    std::function<bool()> m_alsoWhen;
};
