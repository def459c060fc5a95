#pragma once

#include <QList>

#include <memory>

class ProcessControl;

// The file searches of a model's scans that are still running. A model that goes, or an app
// that quits, stops them all at once: the search tools end there and then, instead of the
// app waiting (with its window closed) until a search of a large folder has run its course.
// Used on the GUI thread; the controls themselves may be stopped from any thread.
class RunningSearches
{
public:
    RunningSearches() = default;
    ~RunningSearches();
    RunningSearches(const RunningSearches &) = delete;
    RunningSearches &operator=(const RunningSearches &) = delete;

    // The control for a new scan's searches.
    [[nodiscard]] std::shared_ptr<ProcessControl> start();
    // A scan that ended.
    void finished(const std::shared_ptr<ProcessControl> &control);
    // Stops every running scan's search; none of them starts another.
    void stopAll();

private:
    QList<std::shared_ptr<ProcessControl>> m_running;
};
