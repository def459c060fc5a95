#include "RatioReporter.h"

#include "BenchChild.h"
#include "Shell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <dirent.h>
#include <sched.h>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double counter(const benchmark::BenchmarkReporter::Run &run, const char *name)
{
    const auto it = run.counters.find(name);
    return it == run.counters.end() ? 0 : double(it->second.value);
}

double rusageSeconds(int who)
{
    struct rusage usage = {};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        if (run.error_occurred) {
            m_errors.emplace(run.run_name.function_name, run.error_message);
            continue;
        }
        // Only the repetitions themselves: the medians are taken here, over them.
        if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
            continue;
        Samples &samples = m_samples[run.run_name.function_name];
        samples.wall.push_back(run.real_accumulated_time / double(run.iterations));
        samples.cpu.push_back(counter(run, "cpu_s"));
        const double bytes = counter(run, "bytes_per_second");
        const double items = counter(run, "items_per_second");
        samples.rate.push_back(bytes > 0 ? bytes / 1e6 : items);
        samples.unit = bytes > 0 ? "MB" : "";
        samples.threads = counter(run, "threads");
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    for (const Pair &pair : m_pairs) {
        const auto failedSide = [this](const std::string &name) {
            const auto error = m_errors.find(name);
            return error == m_errors.end() ? std::string() : name + " failed: " + error->second;
        };
        const std::string failure = !failedSide(pair.reference).empty()
                                        ? failedSide(pair.reference)
                                        : failedSide(pair.ours);
        if (!failure.empty()) {
            std::printf("%s vs %s: FAILED, not compared (%s)\n", pair.ours.c_str(),
                        pair.reference.c_str(), failure.c_str());
            m_failed = true;
            continue;
        }
        const auto ours = m_samples.find(pair.ours);
        const auto reference = m_samples.find(pair.reference);
        if (ours == m_samples.end() || reference == m_samples.end())
            continue;
        const Samples &a = ours->second;
        const Samples &b = reference->second;
        const std::string unitA = (a.unit.empty() ? pair.counted : a.unit) + "/s";
        const std::string unitB = (b.unit.empty() ? pair.counted : b.unit) + "/s";
        const double wall = medianOf(a.wall) > 0 ? medianOf(b.wall) / medianOf(a.wall) : 0;
        const double cpuA = medianOf(a.cpu);
        const double cpuB = medianOf(b.cpu);
        std::printf("%s (%.0f %s, %.4g %s, %s) vs %s (%.0f %s, %.4g %s, %s): wall ratio %.2f, %s "
                    "(medians of %zu and %zu runs)\n",
                    pair.ours.c_str(), a.threads, threadsWord(a.threads), medianOf(a.rate),
                    unitA.c_str(), cpuSecondsText(cpuA).c_str(), pair.reference.c_str(), b.threads,
                    threadsWord(b.threads), medianOf(b.rate), unitB.c_str(),
                    cpuSecondsText(cpuB).c_str(), wall, cpuRatioText(cpuB, cpuA).c_str(),
                    a.wall.size(), b.wall.size());
    }
}

const RatioReporter::Samples *RatioReporter::samples(const std::string &name) const
{
    const auto it = m_samples.find(name);
    return it == m_samples.end() ? nullptr : &it->second;
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    if (std::any_of(values.begin(), values.end(), [](double value) { return std::isnan(value); }))
        return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

CpuClock::CpuClock() : m_start(seconds()), m_childrenStarted(childrenStarted()) {}

double CpuClock::seconds() const
{
    return rusageSeconds(RUSAGE_SELF) + rusageSeconds(RUSAGE_CHILDREN);
}

bool CpuClock::missesChildren() const
{
    return childrenStarted() != m_childrenStarted;
}

void CpuClock::report(benchmark::State &state, int threads) const
{
    state.counters["cpu_s"] = benchmark::Counter(
        missesChildren() ? std::nan("") : seconds() - m_start, benchmark::Counter::kAvgIterations);
    state.counters["threads"] = threads;
}

namespace {

// Processor seconds of each thread of this process, from /proc/self/task/<id>/schedstat (its
// first field: nanoseconds on a processor; the clock ticks of stat are 10 ms, longer than a
// whole scan of some benches).
std::map<int, double> threadSeconds()
{
    std::map<int, double> seconds;
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return seconds;
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(std::string("/proc/self/task/") + entry->d_name + "/schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds)
            seconds[std::atoi(entry->d_name)] = nanoseconds / 1e9;
    }
    ::closedir(tasks);
    return seconds;
}

// Processor seconds of the whole process, the threads that have ended included.
double processSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

ThreadMeter::ThreadMeter()
    : m_start(threadSeconds()), m_process(processSeconds()),
      m_children(rusageSeconds(RUSAGE_CHILDREN)), m_wall(std::chrono::steady_clock::now())
{
}

int ThreadMeter::threads() const
{
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count();
    std::vector<double> grown;
    double alive = 0;
    for (const auto &[id, seconds] : threadSeconds()) {
        const auto before = m_start.find(id);
        const double delta = seconds - (before == m_start.end() ? 0 : before->second);
        grown.push_back(delta);
        alive += delta;
    }
    // What threads that have ended since did (a scan's workers, gone with it).
    const double ended = std::max(0.0, processSeconds() - m_process - alive);
    const double children = rusageSeconds(RUSAGE_CHILDREN) - m_children;
    const double total = alive + ended + children;
    if (total <= 0)
        return 1;
    int threads = children >= 0.02 * total ? 1 : 0;
    for (const double delta : grown)
        threads += delta >= 0.02 * total ? 1 : 0;
    // Their number is not known any more: the fewest that could have done that work in the
    // time measured.
    if (ended >= 0.02 * total)
        threads += wall > 0 ? std::max(1, int(std::ceil(ended / wall - 1e-9))) : 1;
    return std::max(1, threads);
}

std::string cpuSecondsText(double seconds)
{
    if (std::isnan(seconds))
        return "CPU not measured";
    char text[32];
    std::snprintf(text, sizeof text, "%.4g s CPU", seconds);
    return text;
}

std::string cpuRatioText(double numerator, double denominator)
{
    if (std::isnan(numerator) || std::isnan(denominator))
        return "CPU ratio not measured (a tool's processor time isn't counted here)";
    char text[32];
    std::snprintf(text, sizeof text, "CPU ratio %.2f",
                  denominator > 0 ? numerator / denominator : 0.0);
    return text;
}

int coreCount()
{
    // The cores this process may run on: a bench pinned with taskset has fewer than the machine.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(file >> one >> five >> fifteen))
        return "unknown";
    return one + " " + five + " " + fifteen;
}

int runWithRatios(int argc, char **argv, std::vector<RatioReporter::Pair> pairs,
                  const std::function<void(const RatioReporter &)> &after)
{
    benchmark::Initialize(&argc, argv);
    BenchChild::failOnRefusedWaits();
    std::printf("load average before: %s (%d cores)\n", loadAverage().c_str(), coreCount());
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("load average after: %s\n", loadAverage().c_str());
    benchmark::Shutdown();
    if (after)
        after(reporter);
    return reporter.failed() ? 1 : 0;
}
