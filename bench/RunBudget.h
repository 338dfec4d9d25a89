#pragma once
// How long a benchmark runs.  A smoke run (TW_BENCH_SMOKE=1 in the
// environment; scripts/run-bench.sh --smoke) runs every benchmark for one
// short round with all of its own checks: CI notices a benchmark that no
// longer runs without paying for figures nobody reads.  Registrations take
// their counts through these, e.g.
//   BENCHMARK(BM_X)->Iterations(TwBench::Rounds(21));
//   BENCHMARK(BM_Y)->MinTime(TwBench::MinTime(0.5));

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace TwBench {

inline bool SmokeRun() {
    const char* smoke = std::getenv("TW_BENCH_SMOKE");
    return smoke != nullptr && *smoke != '\0' && std::strcmp(smoke, "0") != 0;
}

// A fixed number of rounds: one in a smoke run.
inline benchmark::IterationCount Rounds(benchmark::IterationCount rounds) { return SmokeRun() ? 1 : rounds; }

// A minimum time: short enough for a single round in a smoke run.
inline double MinTime(double seconds) { return SmokeRun() ? 1e-6 : seconds; }

}  // namespace TwBench
