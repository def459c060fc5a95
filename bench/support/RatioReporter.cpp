#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <dirent.h>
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
        // Only the repetitions themselves: the medians are taken here, over them.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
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
        std::printf("%s (%.0f %s, %.4g %s, %.4g s CPU) vs %s (%.0f %s, %.4g %s, %.4g s "
                    "CPU): wall ratio %.2f, CPU ratio %.2f (medians of %zu and %zu runs)\n",
                    pair.ours.c_str(), a.threads, threadsWord(a.threads), medianOf(a.rate),
                    unitA.c_str(), cpuA, pair.reference.c_str(), b.threads, threadsWord(b.threads),
                    medianOf(b.rate), unitB.c_str(), cpuB, wall, cpuA > 0 ? cpuB / cpuA : 0.0,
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
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

CpuClock::CpuClock() : m_start(seconds()) {}

double CpuClock::seconds() const
{
    return rusageSeconds(RUSAGE_SELF) + rusageSeconds(RUSAGE_CHILDREN);
}

void CpuClock::report(benchmark::State &state, int threads) const
{
    state.counters["cpu_s"] =
        benchmark::Counter(seconds() - m_start, benchmark::Counter::kAvgIterations);
    state.counters["threads"] = threads;
}

namespace {

// Processor seconds of each thread of this process, from /proc/self/task/<id>/stat (user and
// system time, fields 14 and 15, in clock ticks).
std::map<int, double> threadSeconds()
{
    std::map<int, double> seconds;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return seconds;
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The name (field 2) is in parentheses and may hold blanks: count from its end.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        double user = 0;
        double system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                user = std::stod(field);
            else if (i == 15)
                system = std::stod(field);
        }
        seconds[std::atoi(entry->d_name)] = (user + system) / tick;
    }
    ::closedir(tasks);
    return seconds;
}

} // namespace

ThreadMeter::ThreadMeter() : m_start(threadSeconds()), m_children(rusageSeconds(RUSAGE_CHILDREN))
{
}

int ThreadMeter::threads() const
{
    std::vector<double> grown;
    double total = 0;
    for (const auto &[id, seconds] : threadSeconds()) {
        const auto before = m_start.find(id);
        const double delta = seconds - (before == m_start.end() ? 0 : before->second);
        grown.push_back(delta);
        total += delta;
    }
    const double children = rusageSeconds(RUSAGE_CHILDREN) - m_children;
    total += children;
    if (total <= 0)
        return 1;
    int threads = children >= 0.02 * total ? 1 : 0;
    for (const double delta : grown)
        threads += delta >= 0.02 * total ? 1 : 0;
    return std::max(1, threads);
}

int coreCount()
{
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
    std::printf("load average before: %s (%d cores)\n", loadAverage().c_str(), coreCount());
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("load average after: %s\n", loadAverage().c_str());
    benchmark::Shutdown();
    if (after)
        after(reporter);
    return 0;
}
