#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

/** Console output plus, at the end, the time per item of every benchmark
    relative to its baseline: benchmarks named "BM_x/variante/..." are compared
    with "BM_x/reference/..." of the same arguments, in the same run, so that
    a noisy machine slows both sides alike. With --benchmark_repetitions the
    medians are compared.
*/
class RapportRatios : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    // name -> nanoseconds per item
    std::map<std::string, double> mesures;
};
