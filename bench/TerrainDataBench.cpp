// "TerrainData.bin.gz" of a 1024 x 1024 map (1025 x 1025 nodes).
//
// BM_TerrainDataWriteVsDeflate writes the file (binary serialization, gzip)
// and, in the same run, deflates the grids' raw bytes with plain zlib at the
// same level and window; BM_TerrainDataReadVsInflate reads the file into new
// grids and inflates the same raw bytes.  Each reports the counter "ratio"
// (file time / zlib time); the goal is 1.2 or less.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "EGameLogic/Landscape/TerrainDataFile.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using Clock = std::chrono::steady_clock;

struct STerrainBenchFixture {
    std::unique_ptr<EGL::CTerrainHiRes> HiRes;
    std::unique_ptr<EGL::CTerrainLowRes> LowRes;
    std::vector<uint8_t> Raw;         // the grids' bytes as the file holds them
    std::vector<uint8_t> Compressed;  // Raw as one gzip stream
    Tw::CMemoryStream File;
};

// Rolling hills with a few flagged nodes and varied terrain, as maps have.
STerrainBenchFixture& TerrainBenchFixture() {
    static STerrainBenchFixture* fixture = [] {
        auto* f = new STerrainBenchFixture();
        f->HiRes = std::make_unique<EGL::CTerrainHiRes>(1025, 1025);
        f->LowRes = std::make_unique<EGL::CTerrainLowRes>(257, 257);
        uint32_t seed = 7;
        for (int32_t y = 0; y < 1025; ++y) {
            for (int32_t x = 0; x < 1025; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int32_t height = 2000 + ((x * 7 + y * 3) % 400) + static_cast<int32_t>((seed >> 28) & 7);
                f->HiRes->SetHeight(x, y, static_cast<uint16_t>(height));
                if ((seed >> 20) % 97 == 0) f->HiRes->SetFlags(x, y, 1);
            }
        }
        for (int32_t y = 0; y < 257; ++y) {
            for (int32_t x = 0; x < 257; ++x) {
                f->LowRes->SetTerrainType(EGL::CTerrainCursorLowRes(x, y), static_cast<uint32_t>((x / 8 + y / 8) % 12));
                f->LowRes->SetWaterHeight(EGL::CTerrainCursorLowRes(x, y), x < 40 ? 2300u : 1500u);
            }
        }
        const auto& nodes = f->HiRes->GetNodes();
        const auto& flags = f->HiRes->GetNodesFlags();
        const auto& low = f->LowRes->GetNodes();
        const auto* n = reinterpret_cast<const uint8_t*>(nodes.data());
        const auto* l = reinterpret_cast<const uint8_t*>(low.data());
        f->Raw.insert(f->Raw.end(), n, n + nodes.size() * 2);
        f->Raw.insert(f->Raw.end(), flags.begin(), flags.end());
        f->Raw.insert(f->Raw.end(), l, l + low.size() * 4);
        EGL::WriteTerrainDataFile(f->File, *f->HiRes, *f->LowRes);
        return f;
    }();
    return *fixture;
}

// Plain zlib at the serialization writers' settings (level 1, gzip
// window) into a new buffer, as a writer of a new file has to.
double DeflateRaw(const std::vector<uint8_t>& raw, std::vector<uint8_t>& out) {
    const auto start = Clock::now();
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    const uLong bound = deflateBound(&z, static_cast<uLong>(raw.size()));
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bound]);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = buffer.get();
    z.avail_out = static_cast<uInt>(bound);
    deflate(&z, Z_FINISH);
    deflateEnd(&z);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    out.assign(buffer.get(), buffer.get() + z.total_out);
    return seconds;
}

// Into a new buffer of the known size, as a reader of a file has to.
double InflateRaw(const std::vector<uint8_t>& compressed, std::vector<uint8_t>& out, size_t size) {
    const auto start = Clock::now();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    z_stream z{};
    inflateInit2(&z, 31);
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = buffer.get();
    z.avail_out = static_cast<uInt>(size);
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    out.assign(buffer.get(), buffer.get() + size);
    return seconds;
}

void BM_TerrainDataWriteVsDeflate(benchmark::State& state) {
    STerrainBenchFixture& f = TerrainBenchFixture();
    std::vector<uint8_t> deflated;
    double fileSeconds = 0;
    double zlibSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Tw::CMemoryStream file;
        EGL::WriteTerrainDataFile(file, *f.HiRes, *f.LowRes);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(file.GetSize());
        zlibSeconds += DeflateRaw(f.Raw, deflated);
        fileSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.Raw.size()));
    state.counters["ratio"] = zlibSeconds > 0 ? fileSeconds / zlibSeconds : 0;
    TwBench::NameAnchors(state, "ratio: zlib deflate of the grids' raw bytes");
    state.counters["file_bytes"] = static_cast<double>(f.File.GetSize());
    state.counters["zlib_bytes"] = static_cast<double>(deflated.size());
}

void BM_TerrainDataReadVsInflate(benchmark::State& state) {
    STerrainBenchFixture& f = TerrainBenchFixture();
    if (f.Compressed.empty()) DeflateRaw(f.Raw, f.Compressed);
    std::vector<uint8_t> inflated;
    double fileSeconds = 0;
    double zlibSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        f.File.SetPosition(0);
        EGL::STerrainData data = EGL::ReadTerrainDataFile(f.File);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(data.HiRes.get());
        zlibSeconds += InflateRaw(f.Compressed, inflated, f.Raw.size());
        fileSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    if (inflated != f.Raw) state.SkipWithError("the baseline did not reproduce the grids");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.Raw.size()));
    state.counters["ratio"] = zlibSeconds > 0 ? fileSeconds / zlibSeconds : 0;
    TwBench::NameAnchors(state, "ratio: zlib inflate of the grids' raw bytes");
}

BENCHMARK(BM_TerrainDataWriteVsDeflate)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(TwBench::MinTime(0.5));
BENCHMARK(BM_TerrainDataReadVsInflate)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(TwBench::MinTime(0.5));

}  // namespace
