#pragma once
// A small map for the water tests: 65 x 65 hi-res nodes (2 x 2 regions) of
// land at height 1000 and 17 x 17 low-res nodes without water, with the
// water types Lake (1: freezes, shore wave 1), River (2: neither) and Sea
// (3: shore wave 2) and two shore-wave records.

#include <cstdint>

#include "EDisplay/Props/WaterDisplayProps.h"
#include "EDisplay/Services/Water/WaterGrids.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"

namespace WaterTest {

inline constexpr uint16_t kLand = 1000;

class CWaterTestGrids {
public:
    CWaterTestGrids() {
        for (int32_t y = -1; y <= 65; ++y)
            for (int32_t x = -1; x <= 65; ++x) HiRes.SetHeight(x, y, kLand);
        for (int32_t y = -1; y <= 17; ++y) {
            for (int32_t x = -1; x <= 17; ++x) SetWater(x, y, 0, 0);
        }
        auto& types = Props.GetWaterTypes();
        types.resize(4);
        types[1].Freezes = true;
        types[1].ShoreWaveType = 1;
        types[3].ShoreWaveType = 2;
        auto& waves = Props.GetShoreWaves();
        waves.resize(3);
        for (ED::CShoreWave& wave : waves) {
            wave.MeshType = 0;
            wave.KeyFrames = {{0.0f, 0.0f, 1.0f}, {0.5f, 1.0f, 2.0f}, {1.0f, 0.0f, 1.0f}};
        }
        Grids.HiRes = &HiRes;
        Grids.LowRes = &LowRes;
        Grids.Props = &Props;
    }

    // The low-res node (x, y): its water type and level.
    void SetWater(int32_t x, int32_t y, uint32_t type, uint32_t level) {
        LowRes.SetWaterType({x, y}, type);
        LowRes.SetWaterHeight({x, y}, level);
    }
    // The hi-res nodes x0..x1, y0..y1 (inclusive) at `height`.
    void SetHeights(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t height) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) HiRes.SetHeight(x, y, height);
    }

    EGL::CTerrainHiRes HiRes{65, 65};
    EGL::CTerrainLowRes LowRes{17, 17};
    ED::CWaterProps Props;
    ED::SWaterGrids Grids;
};

}  // namespace WaterTest
