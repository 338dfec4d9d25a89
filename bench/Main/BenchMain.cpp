// The main of every benchmark program: Google Benchmark's run, with an exit
// status that fails when a benchmark reported an error (its own checks
// found the work or its baseline wrong, or it could not set up), so that a
// broken benchmark fails the script or CI run that started it.  In a smoke
// run (RunBudget.h) benchmarks without a time of their own run one round.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RunBudget.h"

namespace {

// The console output as Google Benchmark's own, counting the runs that
// ended in an error.
class CCheckingReporter final : public benchmark::ConsoleReporter {
public:
    CCheckingReporter() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) m_Failed.push_back(run.benchmark_name() + ": " + run.error_message);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::vector<std::string>& Failed() const { return m_Failed; }

private:
    std::vector<std::string> m_Failed;
};

}  // namespace

int main(int argc, char** argv) {
    // The smoke run's default minimum time comes first, so that one given on
    // the command line still wins.
    std::string smokeTime = "--benchmark_min_time=0.000001";
    std::vector<char*> arguments(argv, argv + argc);
    if (TwBench::SmokeRun()) arguments.insert(arguments.begin() + 1, smokeTime.data());
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    CCheckingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& failed : reporter.Failed()) fprintf(stderr, "benchmark failed: %s\n", failed.c_str());
    return reporter.Failed().empty() ? 0 : 1;
}
