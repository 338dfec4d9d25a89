// ID manager lookups: 1 M GetIDByName calls over 5,000 names, half of them
// in another letter case.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TwLib/IDManager/IDManager.h"

namespace {

void BM_GetIDByName(benchmark::State& state) {
    Tw::CIDManager manager(0, "Bench");
    std::vector<Tw::CStr> queries;
    for (int i = 0; i < 5000; ++i) {
        const std::string name = "Entity_Type_" + std::to_string(i * 7919);
        manager.RegisterID(name.c_str());
        std::string query = name;
        if (i % 2 == 1) {
            for (char& c : query) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        queries.emplace_back(query.c_str());
        queries.back().ComputeHash();  // callers keep names with their cached hash
    }
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int i = 0; i < 1000000; ++i) sum += manager.GetIDByName(queries[static_cast<size_t>(i) % queries.size()]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_GetIDByName)->Unit(benchmark::kMillisecond);

}  // namespace
