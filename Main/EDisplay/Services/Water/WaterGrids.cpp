/*
 * Gives the water code guarded reads of terrain heights, low-res water nodes and flow. Node reads
 * clamp their coordinates and fall back to 0 when the grid is absent or empty; table lookups
 * return null for index 0 or one past the end. WaterType builds on TypeProps, so a type it returns
 * other than 0 has a record.
 */
#include "EDisplay/Services/Water/WaterGrids.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Props/WaterDisplayProps.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Landscape/TerrainWaterFlow.h"

namespace ED {

int32_t SWaterGrids::NodesX() const { return HiRes != nullptr ? HiRes->GetSizeX() : 0; }
int32_t SWaterGrids::NodesY() const { return HiRes != nullptr ? HiRes->GetSizeY() : 0; }

int32_t SWaterGrids::Height(int32_t x, int32_t y) const {
    if (HiRes == nullptr || HiRes->GetNodes().empty()) return 0;
    // The range includes one border node on each side: for a size of 33, coordinates run from -1
    // to 33.
    x = std::clamp(x, -1, HiRes->GetSizeX());
    y = std::clamp(y, -1, HiRes->GetSizeY());
    return HiRes->GetHeight(x, y);
}

namespace {

// The low-res node (x, y) held inside the grid; 0 without one.
uint32_t WgLowResNode(const EGL::CTerrainLowResDisplay* lowRes, int32_t x, int32_t y) {
    if (lowRes == nullptr || lowRes->GetNodes().empty()) return 0;
    x = std::clamp(x, -1, lowRes->GetSizeX());
    y = std::clamp(y, -1, lowRes->GetSizeY());
    return lowRes->GetNode(x, y);
}

}  // namespace

uint32_t SWaterGrids::WaterType(int32_t x, int32_t y) const {
    const uint32_t type = EGL::CTerrainLowResDisplay::GetWaterTypeOf(WgLowResNode(LowRes, x, y));
    // Without Props every type reads as 0, so the whole map then counts as dry.
    return TypeProps(type) != nullptr ? type : 0;
}

int32_t SWaterGrids::WaterLevel(int32_t x, int32_t y) const {
    return static_cast<int32_t>(EGL::CTerrainLowResDisplay::GetWaterHeightOf(WgLowResNode(LowRes, x, y)));
}

int32_t SWaterGrids::BridgeHeight(int32_t x, int32_t y) const {
    if (LowRes == nullptr || LowRes->GetNodes().empty()) return 0;
    x = std::clamp(x, -1, LowRes->GetSizeX());
    y = std::clamp(y, -1, LowRes->GetSizeY());
    return LowRes->GetBridgeHeight(x, y);
}

const CWaterTypeProps* SWaterGrids::TypeProps(uint32_t type) const {
    if (Props == nullptr || type == 0 || type >= Props->GetWaterTypes().size()) return nullptr;
    return &Props->GetWaterTypes()[type];
}

const CShoreWave* SWaterGrids::ShoreWave(uint32_t id) const {
    if (Props == nullptr || id == 0 || id >= Props->GetShoreWaves().size()) return nullptr;
    return &Props->GetShoreWaves()[id];
}

void SWaterGrids::FlowAt(int32_t x, int32_t y, float& fx, float& fy) const {
    fx = fy = 0.0f;
    const EGL::CTerrainWaterFlow::SFlow* flow = Flow != nullptr ? Flow->GetAt(x, y) : nullptr;
    if (flow == nullptr) return;
    fx = flow->X;
    fy = flow->Y;
}

void SWaterGrids::FlowAtPosition(float x, float y, float& fx, float& fy) const {
    // The outer maximum keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow: 0 nodes would give -200. With 129 nodes the bound is 12700, so the last
    // square read is 127.
    const float right = std::max(100.0f * static_cast<float>(NodesX() - 1) - 100.0f, 100.0f);
    const float top = std::max(100.0f * static_cast<float>(NodesY() - 1) - 100.0f, 100.0f);
    // NaN positions (from broken shore-wave data) read the first square.
    const float cx = std::isnan(x) ? 100.0f : std::clamp(x, 100.0f, right);
    const float cy = std::isnan(y) ? 100.0f : std::clamp(y, 100.0f, top);
    FlowAt(static_cast<int32_t>(cx / 100.0f), static_cast<int32_t>(cy / 100.0f), fx, fy);
}

}  // namespace ED
