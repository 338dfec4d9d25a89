// ID manager lookups: 1 M GetIDByName calls over 5,000 names, half of them
// in another letter case, in paired rounds of three kinds:
// - the lookup path the readers use: a text in (const char*), no hash kept;
// - names kept as CStr with their hash cached (the pre-hashed path);
// - the floor: the same texts looked up in a std::unordered_map of their
//   lower-case forms (folding the case of each text first).
// Counters (medians of the rounds' ratios): "x_floor_text" is the floor's
// time divided by the text path's, "x_floor_hashed" divided by the
// pre-hashed path's (above 1: ours is faster).

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "PairedRounds.h"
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
}
BENCHMARK(BM_GetIDByName)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

}  // namespace
