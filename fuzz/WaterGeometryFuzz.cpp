// The water of a map region from outside input: the map's heights and
// low-res water nodes (types the water-type table does not hold included)
// and a shore-wave record's values as a water file gives them (any mesh
// type, negative or zero counts and lengths, odd scales, key frames).  The
// water region's patches and the region's shore-wave meshes must come out
// with every index inside their vertices and no mesh beyond its vertex
// limit, and the key-frame animation must stay finite; never a crash, a
// hang or a run-away.  Seeds: the sample lake's bowl under the sample
// data's lake and sea shore waves, and a saddle-riddled coast.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "EDisplay/Props/WaterDisplayProps.h"
#include "EDisplay/Services/Utils/FreePhase.h"
#include "EDisplay/Services/Water/ShoreWaveGeometry.h"
#include "EDisplay/Services/Water/WaterGrids.h"
#include "EDisplay/Services/Water/WaterRegion.h"
#include "EDisplay/Services/Water/WaterShoreWaves.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The record: mesh type, ignore count, random ignore count, rects, min
// length, random length (signed bytes); TexScale, TexScale2, MeshScale,
// RectYOffsetScale x 100 (signed 16-bit); key-frame count, then (pos,
// alpha, scale) x 100 per frame (signed bytes).  Then 9 x 9 low-res nodes
// (type byte, level 16-bit), then 33 x 33 heights (16-bit).
struct SWgfRecordBytes {
    int8_t MeshType, Ignore, RandomIgnore, Rects, MinLength, RandomLength;
    int16_t TexScale, TexScale2, MeshScale, RectOffset;
};

std::string WgfSeed(const SWgfRecordBytes& r, bool bowl) {
    std::string out(reinterpret_cast<const char*>(&r), sizeof r);
    const int8_t frames[] = {3, 0, 0, 100, 50, 100, 120, 100, 0, 100};
    out.append(reinterpret_cast<const char*>(frames), sizeof frames);
    for (int32_t y = 0; y < 9; ++y) {
        for (int32_t x = 0; x < 9; ++x) {
            const bool water = x >= 2 && x <= 6 && y >= 2 && y <= 6;
            out.push_back(static_cast<char>(water ? 1 : (x == 0 && y == 0 ? 60 : 0)));
            const uint16_t level = water ? 1950 : 0;
            out.append(reinterpret_cast<const char*>(&level), sizeof level);
        }
    }
    for (int32_t y = 0; y < 33; ++y) {
        for (int32_t x = 0; x < 33; ++x) {
            const double r = std::hypot(x - 16.0, y - 16.0) / 8.0;
            uint16_t h = 2000;
            if (bowl && r < 1.0) h = static_cast<uint16_t>(2000 - 300.0 * (1.0 - r * r));
            if (!bowl && x > 6 && x < 26 && y > 6 && y < 26) h = ((x + y) % 2 == 0) ? 1900 : 2000;
            out.append(reinterpret_cast<const char*>(&h), sizeof h);
        }
    }
    return out;
}

void WgfSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    // Config\Water.xml's ShoreWave_Lake and ShoreWave_Sea.
    TwFuzz::WriteSeed(folder, "lake.bin", WgfSeed({0, 2, 5, 3, 15, 20, 300, 600, 300, 50}, true));
    TwFuzz::WriteSeed(folder, "sea.bin", WgfSeed({2, 2, 5, 3, 15, 20, 300, 600, 300, 50}, true));
    TwFuzz::WriteSeed(folder, "quads-saddles.bin", WgfSeed({1, 0, 0, 3, 15, 20, 300, 600, 300, 50}, false));
    std::exit(0);
}

template <class T>
T WgfRead(const uint8_t*& data, size_t& size, T fallback) {
    if (size < sizeof(T)) return fallback;
    T value;
    std::memcpy(&value, data, sizeof value);
    data += sizeof value, size -= sizeof value;
    return value;
}

void WgfCheck(const std::vector<uint16_t>& indices, size_t vertices) {
    for (const uint16_t index : indices)
        if (index >= vertices) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WgfSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static ED::CWaterProps props;
    static EGL::CTerrainHiRes hiRes(33, 33);
    static EGL::CTerrainLowRes lowRes(9, 9);
    SWgfRecordBytes bytes{};
    std::memcpy(&bytes, data, std::min(size, sizeof bytes));
    const size_t header = std::min(size, sizeof bytes);
    data += header, size -= header;

    props.GetWaterTypes().assign(3, ED::CWaterTypeProps());
    props.GetWaterTypes()[1].ShoreWaveType = 1;
    props.GetWaterTypes()[1].Freezes = true;
    props.GetWaterTypes()[2].ShoreWaveType = 1;
    props.GetWaterTypes()[2].ShoreWaveType2 = 2;
    props.GetShoreWaves().assign(3, ED::CShoreWave());
    ED::CShoreWave& record = props.GetShoreWaves()[1];
    record.MeshType = bytes.MeshType;
    record.IgnoreCount = bytes.Ignore;
    record.WaveRandomIgnoreCount = bytes.RandomIgnore;
    record.NumberOfRects = bytes.Rects;
    record.WaveMinLength = bytes.MinLength;
    record.WaveRandomAdditionalLength = bytes.RandomLength;
    record.TexScale = bytes.TexScale;
    record.TexScale2 = bytes.TexScale2;
    record.MeshScale = bytes.MeshScale;
    record.RectYOffsetScale = static_cast<float>(bytes.RectOffset) / 100.0f;
    const uint8_t frames = WgfRead<uint8_t>(data, size, 0) % 8;
    for (uint8_t i = 0; i < frames; ++i) {
        ED::CShoreWaveKeyFrame frame;
        frame.Pos = WgfRead<int8_t>(data, size, 0) / 100.0f;
        frame.Alpha = WgfRead<int8_t>(data, size, 0) / 100.0f;
        frame.Scale = WgfRead<int8_t>(data, size, 0) / 100.0f;
        record.KeyFrames.push_back(frame);
    }
    props.GetShoreWaves()[2] = record;
    props.GetShoreWaves()[2].MeshType = (record.MeshType + 1) % 3;

    for (int32_t y = -1; y <= 9; ++y) {
        for (int32_t x = -1; x <= 9; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < 9 && y < 9;
            lowRes.SetWaterType({x, y}, inside ? WgfRead<uint8_t>(data, size, 0) : 0);
            lowRes.SetWaterHeight({x, y}, inside ? WgfRead<uint16_t>(data, size, 0) : 0);
        }
    }
    for (int32_t y = -1; y <= 33; ++y) {
        for (int32_t x = -1; x <= 33; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < 33 && y < 33;
            hiRes.SetHeight(x, y, inside ? WgfRead<uint16_t>(data, size, 2000) : 2000);
        }
    }

    ED::SWaterGrids grids;
    grids.HiRes = &hiRes;
    grids.LowRes = &lowRes;
    grids.Props = &props;
    ED::GetPhaseRandom().Seed(1);
    ED::CWaterRegionGeometry water(0, 0, &grids);
    water.Build();
    WgfCheck(water.GetIndices(), water.GetVertices().size());
    if (water.GetVertices().size() > 64u * 25u) std::abort();
    ED::CShoreWaveGeometry shore(0, 0, &grids, nullptr);
    shore.Build();
    std::set<int32_t> levels;
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x) levels.insert(grids.WaterLevel(x, y));
    for (const int32_t level : levels) {
        for (const uint32_t id : {1u, 2u}) {
            const ED::SShoreWaveMesh* mesh = shore.GetMesh(id, level);
            if (mesh == nullptr) continue;
            if (mesh->Vertices.size() > ED::kShoreWaveMeshVertexLimit) std::abort();
            WgfCheck(mesh->Indices.Indices, mesh->Vertices.size());
        }
    }
    float offsets[8];
    for (const float time : {0.0f, 1.5f, 1e30f}) {
        ED::ComputeShoreWaveOffsets(record, time, offsets);
        for (const float value : offsets)
            if (!std::isfinite(value)) std::abort();
    }
    return 0;
}
