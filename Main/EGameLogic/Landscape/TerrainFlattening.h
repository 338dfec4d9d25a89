#pragma once
// EGL::CTerrainFlattening: the record that levels the ground under a
// building. It covers the building's surroundings with a local node grid;
// each node carries its old and new height and an allowed height range, and
// an interval-narrowing pass run ring by ring decides whether a platform is
// possible and bends the terrain around it so that no two neighbouring nodes
// differ by more than "MaxSmoothHeight".
//
// Ranges are one 32-bit word: the minimum in the low 16 bits, the maximum in
// the high 16 bits. Heights are one word per node: the old height low, the
// new height high. The arrays are inline so that a placement allocates
// nothing; a grid of more than kMaxNodes nodes is refused.

#include <array>
#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/GridPosition.h"

namespace EGL {

class CLandscape;
class CLogicProperties;
class CTerrainHiRes;

class CTerrainFlattening {
public:
    static constexpr int32_t kMaxNodes = 4900;
    static constexpr uint32_t kFullRange = 0xFFFF0000u;
    static constexpr uint32_t kEmptyRange = 0x0000FFFFu;

    enum : uint8_t {
        NodeFixedByTerrain = 0x01,  // the hi-res node's height is fixed
        NodeFixedByLock = 0x02,     // ground locked by a building
        NodeFixed = 0x04,           // outside the smoothing area, or fixed while solving
        NodeFixedByWater = 0x08,    // water in the 3 x 3 squares around the node
        NodeFixedMask = 0x0F,
        NodeObstacle = 0x10,        // square outside the blocking grid or carrying an obstacle bit
        NodeOutside = 0x20,         // outside the hi-res grid
        NodeChanged = 0x40,         // new height must be written back
        NodePlatform = 0x80,
    };

    static uint32_t MakeRange(uint32_t lo, uint32_t hi) { return (hi << 16) | (lo & 0xFFFF); }
    static uint32_t RangeMin(uint32_t range) { return range & 0xFFFF; }
    static uint32_t RangeMax(uint32_t range) { return range >> 16; }
    // [a, b] with [c, d]: false (range unchanged) when disjoint, else the
    // range becomes the intersection.
    static bool IntersectRange(uint32_t& range, uint32_t other);

    // Sets the record up over the area (corners relative to the building,
    // unrotated). False, with an unusable record, when the grid would be
    // empty or exceed kMaxNodes nodes.
    bool Init(const C2DVector& position, const C2DVector& areaA, const C2DVector& areaB, float orientation,
              const CLogicProperties& props);
    // Only the grid's place and size (no nodes): enough for
    // IsDryLevelGround, not for the steps below. False as Init.
    bool InitGrid(const C2DVector& position, const C2DVector& areaA, const C2DVector& areaB, float orientation,
                  const CLogicProperties& props);
    // After Init or InitGrid: true when every node lies inside the hi-res
    // grid at one height h, no square under the nodes or one around them
    // holds water, no water height of their low-res cells lies above h, and
    // "MaxSmoothHeight" is not negative.  Gather would then answer true and
    // leave IsLevelAndDry true, so a check that only asks whether a platform
    // is possible may answer yes without reading the nodes one by one.
    bool IsDryLevelGround(const CLandscape& landscape) const;
    // Reads the terrain; false when a platform node has water next to it (or
    // the record is unusable).
    bool Gather(const CLandscape& landscape, bool mayRemoveEntities);
    bool CheckFeasibility();
    // True when the last Gather found every node inside the hi-res grid, all
    // at one height h, with no water height above h (and "MaxSmoothHeight"
    // not negative). Every range then keeps h through CheckFeasibility's
    // pass, so it would answer true: a check that throws the record away
    // afterwards may skip the pass (which also narrows the ranges that
    // SetPlatformHeight and Propagate read).
    bool IsLevelAndDry() const { return m_Valid && m_LevelAndDry; }
    bool SetPlatformHeight(int32_t height, bool force);
    bool Propagate();
    // Writes back every changed node that lies inside the hi-res grid.
    void Apply(CTerrainHiRes& hiRes) const;

    bool IsValid() const { return m_Valid; }
    int32_t GetWidth() const { return m_W; }
    int32_t GetHeight() const { return m_H; }
    int32_t GetOffsetX() const { return m_OffsetX; }
    int32_t GetOffsetY() const { return m_OffsetY; }
    const CGridPosition& GetBaseNode() const { return m_Base; }
    float GetOrientation() const { return m_Orientation; }
    uint32_t GetBuildingRange() const { return m_BuildingRange; }
    uint32_t GetAllNodesRange() const { return m_AllNodesRange; }
    uint32_t GetAreaRange() const { return m_AreaRange; }
    uint8_t GetNodeFlags(int32_t x, int32_t y) const { return m_Flags[Index(x, y)]; }
    uint32_t GetNodeRange(int32_t x, int32_t y) const { return m_Ranges[Index(x, y)]; }
    uint16_t GetOldHeight(int32_t x, int32_t y) const { return static_cast<uint16_t>(m_Heights[Index(x, y)] & 0xFFFF); }
    uint16_t GetNewHeight(int32_t x, int32_t y) const { return static_cast<uint16_t>(m_Heights[Index(x, y)] >> 16); }

private:
    int32_t Index(int32_t x, int32_t y) const { return y * m_W + x; }
    bool IsFixed(int32_t i) const { return (m_Flags[i] & NodeFixedMask) != 0; }
    void SetNewHeight(int32_t i, uint32_t h) { m_Heights[i] = (m_Heights[i] & 0xFFFF) | (h << 16); }
    void FixNode(int32_t i);
    // Runs visit(x, y) for every node of the area's cell runs inside the grid.
    template <class F>
    void ForEachAreaNode(const C2DVector& a, const C2DVector& b, F&& visit) const;
    bool Constrain(int32_t x, int32_t y);
    void Adjust(int32_t x, int32_t y);

    int32_t m_W = 0;
    int32_t m_H = 0;
    int32_t m_OffsetX = 0;
    int32_t m_OffsetY = 0;
    C2DVector m_Position;
    C2DVector m_AreaMin;
    C2DVector m_AreaMax;
    C2DVector m_SmoothMin;
    C2DVector m_SmoothMax;
    C2DVector m_BoundsMin;
    C2DVector m_BoundsMax;
    float m_Orientation = 0.0f;
    uint32_t m_BuildingRange = kFullRange;
    uint32_t m_AllNodesRange = kFullRange;
    uint32_t m_AreaRange = kFullRange;
    int32_t m_MaxSmoothHeight = 100;
    CGridPosition m_Base;
    bool m_Valid = false;
    bool m_LevelAndDry = false;
    // Only the first W x H entries are set (by Init): a record is made for
    // every placement check, and clearing all of them would cost more than
    // the check itself.
    std::array<uint32_t, kMaxNodes> m_Heights;
    std::array<uint32_t, kMaxNodes> m_Ranges;
    std::array<int32_t, kMaxNodes> m_WaterHeights;
    std::array<uint8_t, kMaxNodes> m_Flags;
};

}  // namespace EGL
