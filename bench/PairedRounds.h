#pragma once
// Paired rounds: each round times our code and its anchors (the baseline
// the ratio is taken against) one after the other on the same input, in an
// order that alternates from round to round, and keeps the ratio of each
// round.  The counters report the median of those ratios, so a busy machine
// that slows one round down moves neither side alone.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace TwBench {

// The cores this process may run on (fewer than the machine's when pinned).
inline int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

// Prints beside the counters what each ratio is taken against and on how
// many cores ("cores 2/8": two usable of the machine's eight), e.g.
// NameAnchors(state, "x_pugixml: pugixml load_buffer").
inline void NameAnchors(benchmark::State& state, const std::string& anchors) {
    state.counters["cores"] = UsableCores();
    state.SetLabel("cores " + std::to_string(UsableCores()) + "/" +
                   std::to_string(std::thread::hardware_concurrency()) + "; " + anchors);
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Times a callable once.
template <class F>
double TimeOnce(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return Seconds(start);
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The times of each side over the rounds.  Side 0 is ours.
class CPairedRounds {
public:
    explicit CPairedRounds(size_t sides) : m_Times(sides) {}

    // Runs one round: every side once, in alternating order, and answers our
    // time (for SetIterationTime).
    template <class RunSide>
    double Round(RunSide&& runSide) {
        return TimedRound([&](size_t side) { return TimeOnce([&] { runSide(side); }); });
    }

    // The same with sides that time themselves (answer their seconds), e.g.
    // in a process of their own.
    template <class TimeSide>
    double TimedRound(TimeSide&& timeSide) {
        const size_t sides = m_Times.size();
        std::vector<double> times(sides);
        for (size_t k = 0; k < sides; ++k) {
            const size_t side = m_Round % 2 == 0 ? k : sides - 1 - k;
            times[side] = timeSide(side);
        }
        for (size_t side = 0; side < sides; ++side) m_Times[side].push_back(times[side]);
        ++m_Round;
        return times[0];
    }

    // Median over the rounds of (side's time / our time): above 1, ours is
    // faster than that side.
    double SpeedOver(size_t side) const { return Median(Ratios(side, 0)); }
    // Median over the rounds of (our time / side's time).
    double TimeOver(size_t side) const { return Median(Ratios(0, side)); }
    double MedianTime(size_t side) const { return Median(m_Times[side]); }
    // Median over the rounds of (our time / the sum of the sides' times): a
    // floor made of several parts that each round times separately.
    double TimeOverSum(const std::vector<size_t>& sides) const {
        std::vector<double> ratios;
        for (size_t i = 0; i < m_Times[0].size(); ++i) {
            double sum = 0;
            for (const size_t side : sides) sum += m_Times[side][i];
            if (sum > 0) ratios.push_back(m_Times[0][i] / sum);
        }
        return Median(ratios);
    }

private:
    std::vector<double> Ratios(size_t numerator, size_t denominator) const {
        std::vector<double> ratios;
        for (size_t i = 0; i < m_Times[0].size(); ++i) {
            if (m_Times[denominator][i] > 0) ratios.push_back(m_Times[numerator][i] / m_Times[denominator][i]);
        }
        return ratios;
    }

    std::vector<std::vector<double>> m_Times;
    size_t m_Round = 0;
};

}  // namespace TwBench
