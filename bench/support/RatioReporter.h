#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Console output as usual, then one line per pair: how fast ours ran against the
// reference measured in the same run (ratio > 1 means ours is faster).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Pair
    {
        std::string ours;
        std::string reference;
    };

    explicit RatioReporter(std::vector<Pair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_bytesPerSecond;
};

// Runs every registered benchmark with the reporter; returns 0 always.
int runWithRatios(int argc, char **argv, std::vector<RatioReporter::Pair> pairs);
