// Parsing speed of the library's XML parser against TinyXML on the same
// bytes in the same run: a large generated type file (several MB) and a
// typical map "MapData.xml".  The counter "tinyxml_over_ours" is TinyXML's
// time divided by ours (above 1: ours is faster).

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "TwLib/Xml/XmlDocument.h"
#include "TwLib/Xml/tests/XmlSampleDocuments.h"

namespace {

void ParseBoth(benchmark::State& state, const std::string& xml) {
    double oursSeconds = 0;
    double tinySeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Tw::CXmlDocument ours;
        ours.Parse(xml.data(), static_cast<uint32_t>(xml.size()), "bench.xml");
        benchmark::DoNotOptimize(ours.GetRoot());
        const auto t1 = std::chrono::steady_clock::now();
        TiXmlDocument tiny;
        tiny.Parse(xml.c_str());
        benchmark::DoNotOptimize(tiny.RootElement());
        const auto t2 = std::chrono::steady_clock::now();
        if (tiny.Error() || ours.GetRoot() == nullptr) {
            state.SkipWithError("a parser refused the generated document");
            break;
        }
        const double a = std::chrono::duration<double>(t1 - t0).count();
        const double b = std::chrono::duration<double>(t2 - t1).count();
        oursSeconds += a;
        tinySeconds += b;
        state.SetIterationTime(a);
    }
    const double megabytes = static_cast<double>(xml.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["bytes"] = static_cast<double>(xml.size());
    state.counters["ours_MBps"] = oursSeconds > 0 ? megabytes / oursSeconds : 0;
    state.counters["tinyxml_MBps"] = tinySeconds > 0 ? megabytes / tinySeconds : 0;
    state.counters["tinyxml_over_ours"] = oursSeconds > 0 ? tinySeconds / oursSeconds : 0;
}

void BM_ParseLargeTypeFile(benchmark::State& state) {
    static const std::string xml = Tw::Testing::MakeTypeFile(8000);
    ParseBoth(state, xml);
}
BENCHMARK(BM_ParseLargeTypeFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ParseMapData(benchmark::State& state) {
    static const std::string xml = Tw::Testing::MakeMapData(6000);
    ParseBoth(state, xml);
}
BENCHMARK(BM_ParseMapData)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
