// Parsing speed of the library's XML parser against pugixml and TinyXML on
// the same bytes in the same run: a large generated type file (several MB),
// a typical map "MapData.xml" and the sample data's XML files, each parsed
// as a document of its own.
//
// Every parser builds the same tree: elements, attributes and the texts of
// elements without children, character references decoded (pugixml with
// parse_escapes and the whitespace-only text of a childless element kept;
// it copies the buffer, as ours leaves it untouched).  Each time holds
// making the document, parsing and freeing it.
//
// Each parser runs in a process of its own (SideProcesses.h), forked once
// before the rounds: none parses on a heap another has just freed, and all
// keep the memory they free for their next round (the C library's heap is
// told not to give memory back to the system, as our parser's block cache
// does not either).  The rounds stay paired: the parent asks the three
// processes in turn, in alternating order.
//
// Counters (medians of the rounds' ratios): "x_pugixml" and "x_tinyxml" are
// that parser's time divided by ours (above 1: ours is faster).  Goals: at
// least 1.0 x pugixml on the large documents, 0.8 x on the small files.

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "SideProcesses.h"
#include "TwLib/Xml/XmlDocument.h"
#include "TwLib/Xml/tests/XmlSampleDocuments.h"

namespace {

constexpr unsigned kPugiFlags = pugi::parse_minimal | pugi::parse_escapes | pugi::parse_ws_pcdata_single;

enum ESide : size_t { SideOurs, SidePugixml, SideTinyxml, SideCount };

bool ParseWith(size_t side, const std::string& xml) {
    switch (side) {
        case SideOurs: {
            Tw::CXmlDocument document;
            document.Parse(xml.data(), static_cast<uint32_t>(xml.size()), "bench.xml");
            benchmark::DoNotOptimize(document.GetRoot());
            return document.GetRoot() != nullptr;
        }
        case SidePugixml: {
            pugi::xml_document document;
            const pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size(), kPugiFlags,
                                                                       pugi::encoding_utf8);
            benchmark::DoNotOptimize(document.first_child());
            return static_cast<bool>(result);
        }
        default: {
            TiXmlDocument document;
            document.Parse(xml.c_str());
            benchmark::DoNotOptimize(document.RootElement());
            return !document.Error();
        }
    }
}

void ParseAll(benchmark::State& state, const std::vector<std::string>& documents) {
    uint64_t bytes = 0;
    for (const std::string& xml : documents) bytes += xml.size();
    bool refused = false;
    for (size_t side = 0; side < SideCount; ++side) {
        for (const std::string& xml : documents) refused |= !ParseWith(side, xml);
    }
    if (refused) {
        state.SkipWithError("a parser refused a document");
        return;
    }
    TwBench::CSideProcesses processes(SideCount, [&](size_t side) {
        for (const std::string& xml : documents) ParseWith(side, xml);
    });
    // One round outside the timing: every process's code, data and heap are warm.
    bool failed = !processes.Ready();
    for (size_t side = 0; side < SideCount && !failed; ++side) failed = processes.Run(side) < 0;
    if (failed) {
        state.SkipWithError("the parsers' processes could not be started");
        return;
    }
    TwBench::CPairedRounds rounds(SideCount);
    for (auto _ : state) state.SetIterationTime(rounds.TimedRound([&](size_t side) { return processes.Run(side); }));
    const double megabytes = static_cast<double>(bytes) / 1e6;
    state.counters["documents"] = static_cast<double>(documents.size());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["ours_MBps"] = megabytes / rounds.MedianTime(SideOurs);
    state.counters["pugixml_MBps"] = megabytes / rounds.MedianTime(SidePugixml);
    state.counters["x_pugixml"] = rounds.SpeedOver(SidePugixml);
    state.counters["x_tinyxml"] = rounds.SpeedOver(SideTinyxml);
    TwBench::NameAnchors(state, "x_pugixml: pugixml load_buffer, x_tinyxml: TinyXML Parse, each in its own process");
}

void BM_ParseLargeTypeFile(benchmark::State& state) {
    static const std::vector<std::string> documents = {Tw::Testing::MakeTypeFile(8000)};
    ParseAll(state, documents);
}
BENCHMARK(BM_ParseLargeTypeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(1.0));

void BM_ParseMapData(benchmark::State& state) {
    static const std::vector<std::string> documents = {Tw::Testing::MakeMapData(6000)};
    ParseAll(state, documents);
}
BENCHMARK(BM_ParseMapData)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(1.0));

// The sample data's XML files (Data/, or TW_DATA_ROOT), each a document.
std::vector<std::string> SampleFiles() {
    namespace fs = std::filesystem;
    const char* dataRoot = std::getenv("TW_DATA_ROOT");
    const fs::path root = dataRoot != nullptr ? fs::path(dataRoot) : fs::path(TW_SOURCE_DIR) / "Data";
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> documents;
    for (const fs::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        documents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return documents;
}

void BM_ParseSampleFiles(benchmark::State& state) {
    static const std::vector<std::string> documents = SampleFiles();
    if (documents.empty()) {
        state.SkipWithError("no sample XML files");
        return;
    }
    ParseAll(state, documents);
}
BENCHMARK(BM_ParseSampleFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(1.0));

}  // namespace
