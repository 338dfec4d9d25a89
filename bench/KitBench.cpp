// The 3D engine kit's hot paths, each against a same-run baseline; the
// counter "ratio" is (measured time) / (baseline time):
// - BM_LtmAfterRootMove: GetLTM of every frame of a 10,000-frame tree (four
//   children a frame) after its root moved, against 10,000 plain products of
//   kit matrices;
// - BM_ModelStreamRead: Clump::StreamRead of a model of 20,000 vertices from
//   memory, against a memcpy of its bytes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "PairedRounds.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "Platform/Kit/Writer/ModelWriter.h"

namespace {

using namespace Platform::Kit;
using BenchClock = std::chrono::steady_clock;

// Both benchmarks build their input once, then in each iteration time the kit's work followed by a
// plain baseline over data of the same size. Work that must happen in an iteration but is not
// being measured, such as moving the root or destroying a clump that was read, sits between the
// timed spans. The sums of both sides give the ratio, while only the kit's time is reported for
// the iteration.
double KitBenchSeconds(BenchClock::time_point start) {
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

void BM_LtmAfterRootMove(benchmark::State& state) {
    const int count = 10000;
    std::vector<Frame*> frames;
    frames.reserve(count);
    for (int i = 0; i < count; ++i) {
        Frame* f = Frame::Create();
        f->Translate({float(i % 7), float(i % 11), 1}, Combine::Replace)->Rotate({0, 0, 1}, float(i % 90), Combine::PostConcat);
        // Frame i hangs under frame (i - 1) / 4: frames 1 to 4 under 0, 5 to 8 under 1, and 9,999
        // under 2,499. A parent thus always stands before its children in the vector, which the
        // baseline loop relies on.
        if (i > 0) frames[static_cast<size_t>((i - 1) / 4)]->AddChild(f);
        frames.push_back(f);
    }
    std::vector<Matrix> inputs(count), outputs(count);
    // Copies of the local matrices, so the baseline reads a flat array and never touches the
    // frames.
    for (int i = 0; i < count; ++i) inputs[static_cast<size_t>(i)] = *frames[static_cast<size_t>(i)]->GetMatrix();
    double measured = 0, baseline = 0;
    float step = 0;
    for (auto _ : state) {
        // The step grows each time so that the root really moves. Without a move, later iterations
        // could find nothing to update.
        frames[0]->Translate({step += 1, 0, 0}, Combine::Replace);
        const auto start = BenchClock::now();
        for (Frame* f : frames) benchmark::DoNotOptimize(f->GetLTM());
        const double seconds = KitBenchSeconds(start);
        const auto baseStart = BenchClock::now();
        // Starts at 1 because the root has no parent: (0 - 1) / 4 is 0 in integer division, which
        // would make it its own. That leaves 9,999 products, each using a parent result written
        // earlier in the same pass.
        for (int i = 1; i < count; ++i) {
            outputs[static_cast<size_t>(i)] =
                MatrixMultiplyKit(inputs[static_cast<size_t>(i)], outputs[static_cast<size_t>((i - 1) / 4)]);
        }
        benchmark::DoNotOptimize(outputs.data());
        baseline += KitBenchSeconds(baseStart);
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    state.counters["ratio"] = baseline > 0 ? measured / baseline : 0;
    TwBench::NameAnchors(state, "ratio: plain products of kit matrices");
    Frame::Destroy(frames[0]);
}
BENCHMARK(BM_LtmAfterRootMove)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ModelStreamRead(benchmark::State& state) {
    Clump* grid = Testing::MakeGridClump(20000);
    const std::vector<uint8_t> bytes = Writer::WriteModel(grid);
    // The model now lives on in the bytes alone, which have to outlast each stream opened over
    // them.
    Clump::Destroy(grid);
    std::vector<uint8_t> copy(bytes.size());
    double measured = 0, baseline = 0;
    for (auto _ : state) {
        const auto start = BenchClock::now();
        Stream* stream = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
        Clump* clump = Clump::StreamRead(stream);
        stream->Close();
        const double seconds = KitBenchSeconds(start);
        // Checked after the clock is read, so the test is not timed. A failed read leaves the loop
        // before either sum grows; if it is the first, the ratio falls back to 0.
        if (clump == nullptr) {
            state.SkipWithError("the model did not read");
            break;
        }
        // Freed in every iteration, outside both spans, so clumps do not pile up and their
        // destruction is not counted as reading.
        Clump::Destroy(clump);
        const auto baseStart = BenchClock::now();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        baseline += KitBenchSeconds(baseStart);
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["ratio"] = baseline > 0 ? measured / baseline : 0;
    TwBench::NameAnchors(state, "ratio: memcpy of the model's bytes");
}
BENCHMARK(BM_ModelStreamRead)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
