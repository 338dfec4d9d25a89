// The road connection search on a 512 x 512-square map with a road network
// of a few hundred pieces, against a plain Dijkstra over the same waypoint
// graph in the same run.  Each pair's graph of roads is built once before
// the rounds, and each search gets a copy of it, outside the timing: both
// sides time only the search (with the start and goal added to the graph,
// which both do).  "speedup" above 1: the search answers faster than the
// plain Dijkstra.  The whole question (the graph built and searched) is
// checked against the Dijkstra's answer first.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "EGameLogic/Roads/RoadConnection.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "PairedRounds.h"
#include "RunBudget.h"

namespace {

using EGL::C2DVector;

constexpr int kGrid = 14;
constexpr float kSpacing = 3500.0f;
constexpr float kOrigin = 1500.0f;
constexpr float kRadius = 1000.0f;

struct SNetwork {
    std::unique_ptr<EGL::CRoadManager> Manager;
    std::vector<std::pair<C2DVector, C2DVector>> Pairs;
    size_t Pieces = 0;
};

// A grid of crossings with a few pieces left out (fixed pseudo-random
// choice), every piece split once near its middle.
SNetwork& Network() {
    static SNetwork network = [] {
        SNetwork made;
        made.Manager = EGL::CRoadManager::Create();
        made.Manager->Reset(512, 512);
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        const auto at = [](int i, int j) {
            return C2DVector(kOrigin + kSpacing * static_cast<float>(i), kOrigin + kSpacing * static_cast<float>(j));
        };
        const auto road = [&made, &next](const C2DVector& a, const C2DVector& b) {
            if (next() % 10 == 0) return;
            const C2DVector middle = (a + b) * 0.5f;
            for (const auto& [from, to] : {std::make_pair(a, middle), std::make_pair(middle, b)}) {
                EGL::CRoadCreator creator;
                creator.Start = from;
                creator.End = to;
                creator.PlayerID = 1;
                creator.Trail = next() % 8 == 0;
                if (made.Manager->CreateRoad(creator) != 0) ++made.Pieces;
            }
        };
        for (int i = 0; i < kGrid; ++i) {
            for (int j = 0; j < kGrid; ++j) {
                if (i + 1 < kGrid) road(at(i, j), at(i + 1, j));
                if (j + 1 < kGrid) road(at(i, j), at(i, j + 1));
            }
        }
        for (int k = 0; k < 32; ++k) {
            const C2DVector s = at(static_cast<int>(next() % kGrid), static_cast<int>(next() % kGrid));
            const C2DVector e = at(static_cast<int>(next() % kGrid), static_cast<int>(next() % kGrid));
            made.Pairs.emplace_back(s + C2DVector(150, 120), e + C2DVector(-130, 160));
        }
        return made;
    }();
    return network;
}

// The roads of a question's graph, as the search builds it (before the
// start and goal are added).
EGL::CRoadWaypointGraph RoadGraph(const C2DVector& s, const C2DVector& e) {
    EGL::CRoadWaypointGraph graph(kRadius, 800.0f, -1.0f);
    graph.AddRoadsNear(s, kRadius, false);
    graph.AddRoadsNear(e, kRadius, false);
    graph.AddRoadsOfSector(1, false);
    return graph;
}

// The graph searched by a textbook Dijkstra.
bool PlainDijkstra(EGL::CRoadWaypointGraph& graph, const C2DVector& s, const C2DVector& e, float& length) {
    int32_t start = 0;
    int32_t goal = 0;
    graph.Prepare(s, e, start, goal);
    const std::vector<EGL::SWaypointNode>& nodes = graph.GetNodes();
    std::vector<double> distance(nodes.size(), std::numeric_limits<double>::infinity());
    using TEntry = std::pair<double, int32_t>;
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<>> open;
    distance[static_cast<size_t>(start)] = 0;
    open.emplace(0.0, start);
    while (!open.empty()) {
        const auto [d, index] = open.top();
        open.pop();
        if (d > distance[static_cast<size_t>(index)]) continue;
        if (index == goal) {
            length = static_cast<float>(d);
            return true;
        }
        const EGL::SWaypointNode& node = nodes[static_cast<size_t>(index)];
        for (const C2DVector& position : node.Neighbours) {
            const int32_t other = graph.FindNode(position);
            const double through = d + node.Position.GetDistance(position);
            if (other >= 0 && through < distance[static_cast<size_t>(other)]) {
                distance[static_cast<size_t>(other)] = through;
                open.emplace(through, other);
            }
        }
    }
    return false;
}

EGL::SRoadConnectionResult Ask(const C2DVector& s, const C2DVector& e) {
    EGL::SRoadConnectionQuery query;
    query.Start = s;
    query.End = e;
    query.Radius = kRadius;
    return EGL::DoesRoadConnectionExist(query);
}

void BM_RoadConnection(benchmark::State& state) {
    SNetwork& network = Network();
    size_t connected = 0;
    std::vector<EGL::CRoadWaypointGraph> graphs;
    for (const auto& [s, e] : network.Pairs) {
        graphs.push_back(RoadGraph(s, e));
        EGL::CRoadWaypointGraph graph = graphs.back();
        float length = 0;
        const bool plain = PlainDijkstra(graph, s, e, length);
        const EGL::SRoadConnectionResult ours = Ask(s, e);
        if (plain != (ours.Code == EGL::RoadConnectionConnected)) {
            return state.SkipWithError("the search and the plain Dijkstra disagree on a pair");
        }
        connected += plain ? 1 : 0;
    }
    TwBench::CPairedRounds rounds(2);
    const double pairs = static_cast<double>(network.Pairs.size());
    const auto timeSide = [&](size_t side) {
        double seconds = 0;
        for (size_t i = 0; i < network.Pairs.size(); ++i) {
            const auto s = network.Pairs[i].first;
            const auto e = network.Pairs[i].second;
            EGL::CRoadWaypointGraph graph = graphs[i];
            if (side == 0) {
                EGL::CRoadConnectionSearch search(graph);
                seconds += TwBench::TimeOnce([&] { benchmark::DoNotOptimize(search.FindPath(s, e)); });
            } else {
                float length = 0;
                seconds += TwBench::TimeOnce([&] { benchmark::DoNotOptimize(PlainDijkstra(graph, s, e, length)); });
            }
        }
        return seconds;
    };
    for (auto _ : state) state.SetIterationTime(rounds.TimedRound(timeSide) / pairs);
    state.counters["pieces"] = static_cast<double>(network.Pieces);
    state.counters["connected"] = static_cast<double>(connected) / pairs;
    state.counters["search_us"] = rounds.MedianTime(0) / pairs * 1e6;
    state.counters["dijkstra_us"] = rounds.MedianTime(1) / pairs * 1e6;
    state.counters["speedup"] = rounds.SpeedOver(1);
    TwBench::NameAnchors(state, "speedup: a textbook Dijkstra over the same graph (the searches alone)");
}

BENCHMARK(BM_RoadConnection)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(TwBench::Rounds(10));

}  // namespace
