#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Console output as usual, then one line per pair: how ours ran against the reference
// measured in the same run, by the median over the repetitions (pass
// --benchmark_repetitions=N for more than one), as a wall-clock ratio and as a ratio of
// process CPU time (user and system, children included), each side with the number of
// threads it used. A ratio above 1 means ours is faster.
//
// A benchmark feeds it through its counters: a rate (SetBytesProcessed or
// SetItemsProcessed), "threads" (the threads it works on) and "cpu_s" (CpuClock below).
//
// A pair one of whose sides stopped with an error (SkipWithError) gets no ratio but a line
// that says which side failed and why, and the run counts as failed (failed() below).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Pair
    {
        std::string ours;
        std::string reference;
        // What both sides count, for their rates ("files" gives "files/s"); a byte rate is
        // always MB/s.
        std::string counted = "items";
    };

    explicit RatioReporter(std::vector<Pair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

    // What one benchmark's repetitions measured, one entry each, as the ratio lines take them.
    struct Samples
    {
        std::vector<double> wall; // seconds per iteration
        std::vector<double> cpu;  // process CPU seconds per iteration
        std::vector<double> rate; // bytes (in MB) or items per second
        std::string unit;         // "MB", or empty for the pair's items
        double threads = 0;
    };
    // Those of the benchmark of that function's name; none when it did not run.
    [[nodiscard]] const Samples *samples(const std::string &name) const;
    // Whether a side of a pair stopped with an error, so that pair was not compared.
    [[nodiscard]] bool failed() const { return m_failed; }

private:
    std::vector<Pair> m_pairs;
    std::map<std::string, Samples> m_samples;
    std::map<std::string, std::string> m_errors; // function name -> why it stopped
    bool m_failed = false;
};

// Process CPU time (user and system) of this process and of the children it has waited for,
// in seconds, from the moment it is made. A tool the app's runners start is waited for by the
// guard it runs under, so its time never reaches this process: a span in which one was started
// measured no CPU time, and says so.
class CpuClock
{
public:
    CpuClock();
    [[nodiscard]] double seconds() const;
    // Whether a child whose processor time can't be counted here was started since.
    [[nodiscard]] bool missesChildren() const;

    // Puts "cpu_s" (per iteration; not a number when the time is not known) and "threads" on
    // the state.
    void report(benchmark::State &state, int threads) const;

private:
    double m_start;
    unsigned long long m_childrenStarted;
};

// The threads that did the work measured: those of this process whose processor time grew by
// a share of the whole since it was made (2 % or more), and the child processes waited for as
// one more when they did. Threads that ended before the count (workers made for one scan) are
// counted as the fewest that could have done their share in the time measured. A side that
// hands its work to a pool, a tool or a thread of the system is counted by what really ran.
class ThreadMeter
{
public:
    ThreadMeter();
    [[nodiscard]] int threads() const;

private:
    std::map<int, double> m_start; // thread id -> processor seconds
    double m_process = 0;          // the whole process's processor seconds
    double m_children = 0;
    std::chrono::steady_clock::time_point m_wall;
};

// The median as the ratio lines take it: of an even count, the mean of the middle two; not a
// number when one of them is not (a CPU time not measured).
[[nodiscard]] double medianOf(std::vector<double> values);
// "0.123 s CPU", or "CPU not measured" for a time that is not a number.
[[nodiscard]] std::string cpuSecondsText(double seconds);
// "CPU ratio 1.23" (numerator over denominator), or why it is not measured.
[[nodiscard]] std::string cpuRatioText(double numerator, double denominator);
// "thread" or "threads", as the count before it asks.
[[nodiscard]] inline const char *threadsWord(double count)
{
    return count == 1 ? "thread" : "threads";
}

// The threads "every core" means here: the cores this process may run on.
[[nodiscard]] int coreCount();

// The one-, five- and fifteen-minute load averages, as the kernel reports them.
[[nodiscard]] std::string loadAverage();

// Runs every registered benchmark with the reporter, printing the load average before and
// after, then hands the reporter to after (a summary made of the same figures); returns 1 when
// a side of a pair failed (the reporter said which), 0 otherwise. A child process that fails,
// or a wait the app refuses on the GUI thread, stops the bench before that (BenchChild.h).
int runWithRatios(int argc, char **argv, std::vector<RatioReporter::Pair> pairs,
                  const std::function<void(const RatioReporter &)> &after = {});
