// The environment settings as the display reads them every frame.
//
// BM_SteadyEffectiveLookup: one weather update, then 500 calls of
// GetEffectiveEnvironmentSettings with a value lookup each, in a steady
// season and weather (the layered blend is cached).  The anchor, in the same
// paired rounds, does 500 lookups in one loaded set.  The counter "ratio"
// (median over the rounds of our time / the anchor's) should stay at most
// 1.5.
//
// BM_SequencesEffectiveLookup: the same 500 calls with two running
// sequences over sets of 100 named values (the stack's result is kept
// until a layer, a sequence or its time changes), against 500 lookups in a
// copy of the effective set.  The ratio is reported, not held to a goal.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "EDisplay/Services/Environment/tests/EnvironmentTestFiles.h"
#include "EDisplay/Services/Environment/tests/WeatherTestWorld.h"
#include "PairedRounds.h"
#include "RunBudget.h"

namespace {

using namespace EnvironmentTest;

constexpr int kLookups = 500;
constexpr int kValues = 100;

std::string Values(float base) {
    std::string scalars;
    for (int i = 0; i < kValues; ++i) scalars += Scalar("Value" + std::to_string(i), std::to_string(base + i));
    return scalars;
}

// A zone "Plain" whose four seasons name a clear and a rainy set, every set
// holding 100 values, and two sequences of three keys.
struct SEnvironmentBenchWorld {
    SEnvironmentBenchWorld() {
        data.Write(std::string(kFolder) + "Sunny.xml", SetFile(Values(0.0f)));
        data.Write(std::string(kFolder) + "Clear.xml", SetFile(Values(1.0f)));
        data.Write(std::string(kFolder) + "Rain.xml", SetFile(Values(2.0f)));
        for (const char* name : {"One", "Two"}) {
            data.Write(std::string(kFolder) + name + ".xml",
                       SequenceFile(Entry("0.2", SetBody(Values(5.0f))) + Entry("0.5", SetBody(Values(7.0f))) +
                                    Entry("0.9", SetBody(Values(3.0f)))));
        }
        std::string seasons;
        for (const char* season : {"Winter", "Spring", "Summer", "Fall"}) {
            seasons += std::string("<Season><Name>") + season +
                       "</Name><Standard><Default>Clear</Default><Rain>Rain</Rain></Standard></Season>";
        }
        data.Write("config/Climate/Plain_Display.xml",
                   std::string(EDConfigTest::kXmlHead) + "<root><Seasons>" + seasons + "</Seasons></root>");
        world = std::make_unique<SWeatherWorld>(data);
        world->Zones.SelectZone(1);
        world->Seasons.Month = world->Seasons.NextMonth = 7;
        for (int i = 0; i < kValues; ++i)
            ids.push_back(ED::FindEnvironmentSettingID(("Value" + std::to_string(i)).c_str()));
    }

    ED::CEnvironmentSettingsMgr& Environment() { return world->Environment; }

    EDConfigTest::CDataFolder data;
    SZoneManagers managers{"Plain"};
    std::unique_ptr<SWeatherWorld> world;
    std::vector<uint32_t> ids;
};

float LookupEffective(SEnvironmentBenchWorld& bench) {
    float sum = 0.0f;
    for (int i = 0; i < kLookups; ++i)
        sum += bench.Environment().GetEffectiveEnvironmentSettings().FindFloatByID(bench.ids[i % kValues]);
    return sum;
}

float LookupIn(const ED::CEnvironmentSettings& set, const std::vector<uint32_t>& ids) {
    float sum = 0.0f;
    for (int i = 0; i < kLookups; ++i) sum += set.FindFloatByID(ids[i % kValues]);
    return sum;
}

// Both sides read real values: a lookup that finds nothing answers 0.
bool FindsTheValues(SEnvironmentBenchWorld& bench, const ED::CEnvironmentSettings& set) {
    return LookupEffective(bench) != 0.0f && LookupIn(set, bench.ids) != 0.0f;
}

void BM_SteadyEffectiveLookup(benchmark::State& state) {
    ED::ResetWeatherForTests();
    SEnvironmentBenchWorld bench;
    const ED::CEnvironmentSettings& loaded = *bench.Environment().GetSettings(1);
    if (!FindsTheValues(bench, loaded)) {
        state.SkipWithError("the sample sets do not hold the looked-up values");
        return;
    }
    float time = 0.0f;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 0) {
                time += 0.02f;
                bench.world->Weather.UpdateWeather(time);
                benchmark::DoNotOptimize(LookupEffective(bench));
            } else {
                benchmark::DoNotOptimize(LookupIn(loaded, bench.ids));
            }
        });
        state.SetIterationTime(ours);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: 500 lookups in one loaded set (goal at most 1.5)");
}
BENCHMARK(BM_SteadyEffectiveLookup)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(TwBench::MinTime(0.5));

void BM_SequencesEffectiveLookup(benchmark::State& state) {
    ED::ResetWeatherForTests();
    SEnvironmentBenchWorld bench;
    ED::CEnvironmentSettingsMgr& environment = bench.Environment();
    const int32_t one = environment.AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\One.xml"));
    const int32_t two = environment.AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\Two.xml"));
    environment.SetSequenceTime(environment.StartSequence(one), 0.3f);
    environment.SetSequenceTime(environment.StartSequence(two), 0.7f);
    ED::CEnvironmentSettings copy;
    copy.CopyFrom(environment.GetEffectiveEnvironmentSettings());
    if (!FindsTheValues(bench, copy)) {
        state.SkipWithError("the sample sets do not hold the looked-up values");
        return;
    }
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            benchmark::DoNotOptimize(side == 0 ? LookupEffective(bench) : LookupIn(copy, bench.ids));
        });
        state.SetIterationTime(ours);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: 500 lookups in a copy of the effective set (reported)");
}
BENCHMARK(BM_SequencesEffectiveLookup)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(TwBench::MinTime(0.5));

}  // namespace
