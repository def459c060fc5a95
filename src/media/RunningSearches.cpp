#include "RunningSearches.h"

#include "Shell.h"

RunningSearches::~RunningSearches()
{
    stopAll();
}

std::shared_ptr<ProcessControl> RunningSearches::start()
{
    auto control = std::make_shared<ProcessControl>();
    m_running.append(control);
    return control;
}

void RunningSearches::finished(const std::shared_ptr<ProcessControl> &control)
{
    m_running.removeAll(control);
}

void RunningSearches::stopAll()
{
    for (const std::shared_ptr<ProcessControl> &control : std::as_const(m_running))
        control->terminate();
    m_running.clear();
}
