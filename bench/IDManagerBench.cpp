// ID manager lookups: 1 M GetIDByName calls over 5,000 names, half of them
// in another letter case, in paired rounds of three kinds:
// - the lookup path the readers use: a text in (const char*), no hash kept;
// - names kept as CStr (length known; their string hash cached, which the
//   index no longer uses);
// - the floor: the same texts looked up in a std::unordered_map of their
//   lower-case forms (folding the case of each text first).
// Counters (medians of the rounds' ratios): "x_floor_text" is the floor's
// time divided by the text path's, "x_floor_hashed" divided by the
// pre-hashed path's (above 1: ours is faster).
//
// Registration: 100,000 names that differ only in their last characters
// ("Banner_000001", ...) against 100,000 names of random text of the same
// length, each into a fresh manager, in paired rounds.  Counter
// "x_serial_random": the serial names' time divided by the random names'
// (goal: at most 1.5, registration stays linear whatever the names).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

constexpr int kNames = 5000;
constexpr int kLookups = 1000000;

void BM_GetIDByName(benchmark::State& state) {
    Tw::CIDManager manager(0, "Bench");
    std::vector<std::string> texts;
    std::vector<Tw::CStr> hashed;
    std::unordered_map<std::string, uint32_t> floorMap;
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "Entity_Type_" + std::to_string(i * 7919);
        const uint32_t id = manager.RegisterID(name.c_str());
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        floorMap.emplace(lower, id);
        std::string query = name;
        if (i % 2 == 1) {
            for (char& c : query) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        texts.push_back(query);
        hashed.emplace_back(query.c_str());
        hashed.back().ComputeHash();
    }
    enum : size_t { SideText, SideHashed, SideFloor, SideCount };
    std::string folded;
    const auto run = [&](size_t side) {
        uint64_t sum = 0;
        for (int i = 0; i < kLookups; ++i) {
            const size_t n = static_cast<size_t>(i) % texts.size();
            if (side == SideText) {
                sum += manager.GetIDByName(texts[n].c_str());
            } else if (side == SideHashed) {
                sum += manager.GetIDByName(hashed[n]);
            } else {
                folded.assign(texts[n]);
                for (char& c : folded) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
                const auto found = floorMap.find(folded);
                sum += found != floorMap.end() ? found->second : 0;
            }
        }
        benchmark::DoNotOptimize(sum);
    };
    for (size_t side = 0; side < SideCount; ++side) run(side);
    TwBench::CPairedRounds rounds(SideCount);
    for (auto _ : state) state.SetIterationTime(rounds.Round(run));
    state.SetItemsProcessed(state.iterations() * kLookups);
    state.counters["x_floor_text"] = rounds.SpeedOver(SideFloor);
    const double hashedOverFloor = rounds.MedianTime(SideHashed) > 0
                                       ? rounds.MedianTime(SideFloor) / rounds.MedianTime(SideHashed)
                                       : 0;
    state.counters["x_floor_hashed"] = hashedOverFloor;
    TwBench::NameAnchors(state, "x_floor_text, x_floor_hashed: std::unordered_map of folded names, one fold a lookup");
}
BENCHMARK(BM_GetIDByName)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(TwBench::MinTime(1.0));

constexpr int kRegistered = 100000;

void BM_RegisterID(benchmark::State& state) {
    std::vector<std::string> serial;
    std::vector<std::string> random;
    std::mt19937 generator(77);
    std::uniform_int_distribution<int> letter(0, 35);
    char name[32];
    for (int i = 1; i <= kRegistered; ++i) {
        snprintf(name, sizeof name, "Banner_%06d", i);
        serial.emplace_back(name);
        std::string text(serial.back().size(), ' ');
        for (char& c : text) {
            const int k = letter(generator);
            c = static_cast<char>(k < 26 ? 'a' + k : '0' + (k - 26));
        }
        random.push_back(text);
    }
    const auto run = [&](size_t side) {
        Tw::CIDManager manager(0, "Bench");
        for (const std::string& text : side == 0 ? serial : random) manager.RegisterID(text.c_str());
        benchmark::DoNotOptimize(manager.GetNumberOfIDs());
    };
    run(0);
    run(1);
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) state.SetIterationTime(rounds.Round(run));
    state.SetItemsProcessed(state.iterations() * kRegistered);
    state.counters["x_serial_random"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "x_serial_random: names of random text");
}
BENCHMARK(BM_RegisterID)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(TwBench::MinTime(1.0));

}  // namespace
