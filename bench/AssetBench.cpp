// The asset generator's DXT encoder against a same-run baseline; the counter
// "ratio" is (encoding time) / (decoding time of the result):
// - BM_DxtEncode/1 and /5: encoding a 1024 x 1024 picture (smooth colour
//   with noise, alpha that varies) as DXT1 or DXT5, against decoding the
//   blocks it wrote back to RGBA.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "PairedRounds.h"
#include "Platform/Common/Rand15.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/DxtEncode.h"
#include "Platform/Gfx/Image/PixelConvert.h"

namespace {

using namespace Platform::Gfx;
using AssetClock = std::chrono::steady_clock;

// Seconds since start, on the steady clock, which adjustments of the system time don't move.
double AssetBenchSeconds(AssetClock::time_point start) {
    return std::chrono::duration<double>(AssetClock::now() - start).count();
}

std::vector<uint8_t> AssetBenchPicture(uint32_t size) {
    std::vector<uint8_t> rgba(size_t{size} * size * 4);
    // The fixed seed gives both formats the same picture.
    Platform::Rand15 random(29);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            uint8_t* p = &rgba[(size_t{y} * size + x) * 4];
            const int noise = random.Next() % 24;
            // Red and green share one noise value of 0 to 23 and wrap past 255: at x = 1023 the
            // ramp gives 254, and noise 23 makes it 21, a hard edge among smooth colours.
            p[0] = static_cast<uint8_t>((x * 255 / size + noise) & 0xFF);
            p[1] = static_cast<uint8_t>((y * 255 / size + noise) & 0xFF);
            // Stays within 28 to 228, and alpha below within 8 to 248, so neither cast overflows a
            // byte.
            p[2] = static_cast<uint8_t>(128 + 100 * std::sin(float(x + y) / 40));
            p[3] = static_cast<uint8_t>(128 + 120 * std::cos(float(x) / 25));
        }
    }
    return rgba;
}

void BM_DxtEncode(benchmark::State& state) {
    const uint32_t size = 1024;
    const Format format = state.range(0) == 1 ? FMT_DXT1 : FMT_DXT5;
    const std::vector<uint8_t> picture = AssetBenchPicture(size);
    std::vector<uint8_t> blocks, decoded(picture.size());
    double encode = 0, baseline = 0;
    for (auto _ : state) {
        const auto start = AssetClock::now();
        EncodeDxtLevel(format, picture.data(), size, size, &blocks);
        const double seconds = AssetBenchSeconds(start);
        benchmark::DoNotOptimize(blocks.data());
        const auto decodeStart = AssetClock::now();
        // Decodes the blocks just written, so the encoding has to come first in each pass.
        DecodeLevelToRgba(format, blocks.data(), blocks.size(), RowPitch(format, size), size, size, decoded.data());
        baseline += AssetBenchSeconds(decodeStart);
        benchmark::DoNotOptimize(decoded.data());
        encode += seconds;
        // Only the encoding is reported as the iteration's time; decoding counts in the ratio
        // alone.
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.size()));
    // A ratio of the summed times: 30 ms of encoding against 2 ms of decoding gives 15.
    state.counters["ratio"] = baseline > 0 ? encode / baseline : 0;
    TwBench::NameAnchors(state, "ratio: decoding the written blocks back to RGBA");
}
BENCHMARK(BM_DxtEncode)->Arg(1)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
