#include "RatioReporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        const auto it = run.counters.find("bytes_per_second");
        if (it != run.counters.end())
            m_bytesPerSecond[run.run_name.function_name] = it->second.value;
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    for (const Pair &pair : m_pairs) {
        const double ours = m_bytesPerSecond[pair.ours];
        const double reference = m_bytesPerSecond[pair.reference];
        if (ours <= 0 || reference <= 0)
            continue;
        std::printf("%s: %.0f MB/s, %s: %.0f MB/s, ratio %.2f\n", pair.ours.c_str(), ours / 1e6,
                    pair.reference.c_str(), reference / 1e6, ours / reference);
    }
}

int runWithRatios(int argc, char **argv, std::vector<RatioReporter::Pair> pairs)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
