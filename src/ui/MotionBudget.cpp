#include "MotionBudget.h"

#include <algorithm>
#include <cmath>
#include <ctime>

double MotionBudget::processCpuMs()
{
    timespec now{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

int MotionBudget::stepInterval(double cpuMsPerStep, double share)
{
    if (!std::isfinite(cpuMsPerStep) || cpuMsPerStep <= 0 || !std::isfinite(share) || share <= 0)
        return fastestStepMs;
    const double interval = std::ceil(cpuMsPerStep / share);
    return int(std::clamp(interval, double(fastestStepMs), double(slowestStepMs)));
}
