#pragma once
// What the water of a region is built from: the logic's hi-res heights,
// low-res water nodes and water flow, and the display's water types.  The
// reads clamp into the grids (the border nodes included), and a water type
// the table does not hold reads as no water, so map data can index nothing
// beyond the grids or the table.

#include <cstdint>

namespace EGL {
class CTerrainHiResDisplay;
class CTerrainLowResDisplay;
class CTerrainWaterFlow;
}  // namespace EGL

namespace ED {

class CShoreWave;
class CWaterProps;
class CWaterTypeProps;

struct SWaterGrids {
    const EGL::CTerrainHiResDisplay* HiRes = nullptr;
    const EGL::CTerrainLowResDisplay* LowRes = nullptr;
    const EGL::CTerrainWaterFlow* Flow = nullptr;  // null: still water
    const CWaterProps* Props = nullptr;

    bool IsComplete() const { return HiRes != nullptr && LowRes != nullptr && Props != nullptr; }
    // The hi-res size in nodes (0 without a grid).
    int32_t NodesX() const;
    int32_t NodesY() const;
    // The terrain height of node (x, y), clamped into the grid.
    int32_t Height(int32_t x, int32_t y) const;
    // The low-res node (x, y), clamped into the grid: its water type (0 for
    // a type beyond the table) and its water level.
    uint32_t WaterType(int32_t x, int32_t y) const;
    int32_t WaterLevel(int32_t x, int32_t y) const;
    // The low-res node's bridge height (clamped like the other reads).
    int32_t BridgeHeight(int32_t x, int32_t y) const;
    // The water type's record (null for type 0 or one beyond the table).
    const CWaterTypeProps* TypeProps(uint32_t type) const;
    // The shore-wave record of an ID (null for 0 or one beyond the records).
    const CShoreWave* ShoreWave(uint32_t id) const;
    // The flow of square (x, y); (0, 0) outside the grid or without one.
    void FlowAt(int32_t x, int32_t y, float& fx, float& fy) const;
    // The flow under a world position, the position first held 100 units
    // inside the map.
    void FlowAtPosition(float x, float y, float& fx, float& fy) const;
};

}  // namespace ED
