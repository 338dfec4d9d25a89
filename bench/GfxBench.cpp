// The graphics stand-in's hot paths, each against a same-run baseline; the
// counter "ratio" is (measured time) / (baseline time):
// - BM_DxtDecode/1 and /5: decoding a 1024 x 1024 DXT1 or DXT5 level to RGBA
//   against a memcpy of the same 4 MB of output;
// - BM_TransformCoordArray: Vec3TransformCoordArray over 1M points against a
//   memcpy of the points;
// - BM_RecordedDraws: 100,000 draws on the recording device that each change
//   one render state against 100,000 draws that change nothing (snapshots
//   shared).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "PairedRounds.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Image/PixelConvert.h"
#include "Platform/Gfx/Math/Math.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;
using Clock = std::chrono::steady_clock;

// Each benchmark runs its subject and then its baseline inside the same iteration and sums the two
// times separately, so both sides of the ratio see the same machine conditions. Only the subject's
// seconds reach SetIterationTime, which keeps the baseline and the setup out of the reported time.
// Inputs and buffers are made before a timed span begins, and results pass through DoNotOptimize
// so that the work cannot be dropped as unused. The clock is a steady one, so a change of the
// system time cannot distort a span.
double GfxBenchSeconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_DxtDecode(benchmark::State& state) {
    const uint32_t size = 1024;
    const Format format = state.range(0) == 1 ? FMT_DXT1 : FMT_DXT5;
    const uint32_t blockBytes = format == FMT_DXT1 ? 8 : 16;
    // Bytes in one row of 4 x 4 blocks: 256 blocks of 8 bytes make 2,048 for DXT1, and 256 of 16
    // make 4,096 for DXT5. With 256 such rows the input is 512 KB or 1 MB.
    const uint32_t pitch = size / 4 * blockBytes;
    std::vector<uint8_t> blocks(size_t{pitch} * (size / 4));
    // The fixed seed gives the same blocks on every run, so results stay comparable.
    std::mt19937 random(7);
    for (uint8_t& b : blocks) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> rgba(size_t{size} * size * 4), copy(rgba.size());
    double decode = 0, baseline = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        DecodeLevelToRgba(format, blocks.data(), blocks.size(), pitch, size, size, rgba.data());
        // Read before anything else runs, so the span holds the decode alone.
        const double seconds = GfxBenchSeconds(start);
        benchmark::DoNotOptimize(rgba.data());
        const auto copyStart = Clock::now();
        std::memcpy(copy.data(), rgba.data(), rgba.size());
        baseline += GfxBenchSeconds(copyStart);
        benchmark::DoNotOptimize(copy.data());
        decode += seconds;
        state.SetIterationTime(seconds);
    }
    // Counts decoded output, 4,194,304 bytes an iteration, so the rates of the two formats compare
    // directly although their inputs differ in size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rgba.size()));
    state.counters["ratio"] = baseline > 0 ? decode / baseline : 0;
    TwBench::NameAnchors(state, "ratio: memcpy of the output");
}
BENCHMARK(BM_DxtDecode)->Arg(1)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TransformCoordArray(benchmark::State& state) {
    const uint32_t count = 1000000;
    std::vector<Vec3> in(count), out(count), copy(count);
    // A grid 1,000 points wide: i = 2005 gives (5, 2, 3).
    for (uint32_t i = 0; i < count; ++i) in[i] = Vec3{float(i % 1000), float(i / 1000), float(i % 7)};
    Matrix view, projection, m;
    // The eye stands behind the whole grid. Even the point of least depth, (0, 0, 6), is about 79
    // units ahead of it, beyond the near plane at 1, so no point comes near a zero divisor in the
    // projection.
    const Vec3 eye{0, -100, 50}, at{500, 500, 0}, up{0, 0, 1};
    MatrixLookAtLH(&view, &eye, &at, &up);
    MatrixPerspectiveFovLH(&projection, 0.8f, 1.33f, 1, 5000);
    // View comes first, then projection; swapping them would give a different transform. One
    // combined matrix means one transform a point.
    MatrixMultiply(&m, &view, &projection);
    double transform = 0, baseline = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Vec3TransformCoordArray(out.data(), sizeof(Vec3), in.data(), sizeof(Vec3), &m, count);
        const double seconds = GfxBenchSeconds(start);
        benchmark::DoNotOptimize(out.data());
        const auto copyStart = Clock::now();
        std::memcpy(copy.data(), in.data(), count * sizeof(Vec3));
        baseline += GfxBenchSeconds(copyStart);
        benchmark::DoNotOptimize(copy.data());
        transform += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    state.counters["ratio"] = baseline > 0 ? transform / baseline : 0;
    TwBench::NameAnchors(state, "ratio: memcpy of the points");
}
BENCHMARK(BM_TransformCoordArray)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100,000 quad draws; each changes ALPHAREF first when `changing`.
double GfxBenchDraws(bool changing) {
    // A new device for each call, so snapshots recorded by one run cannot affect the next.
    ComPtr<Recording::Device> device = Recording::Device::Create();
    ComPtr<IVertexBuffer> vb;
    ComPtr<IIndexBuffer> ib;
    device->CreateVertexBuffer(4 * 32, 0, 0x112, POOL_MANAGED, vb.ReleaseAndGetAddressOf());
    device->CreateIndexBuffer(12, 0, FMT_INDEX16, POOL_MANAGED, ib.ReleaseAndGetAddressOf());
    void* data = nullptr;
    ib->Lock(0, 0, &data, 0);
    // Two triangles sharing the edge 1-2; six 16-bit indices fill the 12 bytes of the buffer
    // exactly.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, indices, sizeof(indices));
    ib->Unlock();
    device->SetFVF(0x112);
    device->SetStreamSource(0, vb.Get(), 0, 32);
    device->SetIndices(ib.Get());
    device->BeginScene();
    const auto start = Clock::now();
    for (uint32_t i = 0; i < 100000; ++i) {
        // Both modes make this call, so the call itself is not what separates them. When changing,
        // the value runs 0 to 255 and wraps to 0 at i = 256, so two draws in a row never have the
        // same value.
        device->SetRenderState(RS_ALPHAREF, changing ? i & 0xFF : 0);
        device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2);
    }
    const double seconds = GfxBenchSeconds(start);
    device->EndScene();
    benchmark::DoNotOptimize(device->SnapshotCount());
    return seconds;
}

void BM_RecordedDraws(benchmark::State& state) {
    double changing = 0, unchanged = 0;
    for (auto _ : state) {
        // The function returns the seconds of its draw loop only, so making the device and buffers
        // counts on neither side.
        const double seconds = GfxBenchDraws(true);
        unchanged += GfxBenchDraws(false);
        changing += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 100000));
    state.counters["ratio"] = unchanged > 0 ? changing / unchanged : 0;
    TwBench::NameAnchors(state, "ratio: draws that change nothing");
}
BENCHMARK(BM_RecordedDraws)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
