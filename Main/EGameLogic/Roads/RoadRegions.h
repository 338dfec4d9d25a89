#pragma once
// EGL::CRoadRegionArray: the map cut into square regions of 3200 world units
// (32 squares), each listing the roads that pass near it: every road enters
// the regions its corridor (800 wide, reaching 400 beyond each end) touches.
// The regions answer the road questions of the logic: snapping to the
// nearest road point, the placement check of a planned road, where roads
// must be split for a new one to join them, and for the display whether a
// region holds roads and whether it changed.

#include <cstdint>
#include <set>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CRoad;

constexpr float kRoadRegionSize = 3200.0f;
constexpr float kRoadCorridorHalfWidth = 400.0f;

class CRoadRegion {
public:
    virtual ~CRoadRegion() = default;

    // Whether a road of the region crosses the box from the component-wise
    // minimum to the maximum of the corners, given in the frame at the
    // origin turned by the angle.  Each road counts as a thin quadrilateral
    // 0.2 to either side of its line.
    bool AnyRoadCrossesBox(const C2DVector& origin, const C2DVector& corner1, const C2DVector& corner2,
                           float angle) const;

    std::vector<CRoad*> RoadVector;
    uint32_t ModificationCounter = 0;
};

class CRoadRegionArray {
public:
    virtual ~CRoadRegionArray() = default;

    // Drops all regions and makes (squares / 32) x (squares / 32) empty ones;
    // NumberOfChanges is kept.
    void Init(int32_t squaresX, int32_t squaresY);
    // Reading replaces every region and looks the road IDs up in the road
    // manager; IDs of no road are dropped.  A block without regions leaves
    // them as they are; one with another number of regions is refused.
    void Serialize(Tw::ISerializer* serializer);

    // -1 outside the map.
    int32_t GetRegionIndex(const C2DVector& position) const;
    int32_t GetRegionIndexAt(int32_t column, int32_t row) const;
    // Null for -1 and other indices outside.
    CRoadRegion* GetRegion(int32_t index);
    const CRoadRegion* GetRegion(int32_t index) const;
    int32_t GetRegionCount() const { return static_cast<int32_t>(m_Regions.size()); }
    int32_t GetRegionsX() const { return m_RegionsX; }
    int32_t GetRegionsY() const { return m_RegionsY; }
    bool RegionHasRoads(int32_t index) const;
    uint32_t GetNumberOfChanges() const { return NumberOfChanges; }
    // The map's extent in world units (0 before Init).
    float GetMapWidth() const { return m_MapWidth; }
    float GetMapHeight() const { return m_MapHeight; }
    bool IsInsideMap(const C2DVector& position) const {
        return position.X >= 0.0f && position.Y >= 0.0f && position.X <= m_MapWidth && position.Y <= m_MapHeight;
    }

    // The regions of the rectangle of two corners (any order), clamped to
    // the map.
    void CollectRegionsOfRect(float x1, float y1, float x2, float y2, std::set<int32_t>& indices) const;
    // The regions of the road corridor from a to b.
    void CollectRegionsOfRoad(const C2DVector& a, const C2DVector& b, std::set<int32_t>& indices) const;

    void AddRoad(CRoad* road);
    void RemoveRoad(CRoad* road);
    void TouchRoad(CRoad* road);

    CRoad* FindTrailWithEnds(int32_t player, const C2DVector& p, const C2DVector& q) const;
    CRoad* FindTrailContaining(int32_t player, const C2DVector& p, const C2DVector& q) const;

    // The nearest road point within the radius (-1: the snap distance of
    // the logic properties); a trail with an end exactly at the anchor gives
    // its far end.  outValue becomes 0.
    bool SnapToRoad(int32_t player, bool trail, const C2DVector& position, C2DVector& out, float radius,
                    const C2DVector& anchor, int32_t& outValue) const;
    bool SnapPositionToRoad(int32_t player, bool trail, float x, float y, float& outX, float& outY, float radius,
                            int32_t& outValue) const;
    // Splits the splittable roads of the point's region whose line passes
    // through the point farther than the snap distance from both ends.
    void SplitRoadsAt(float x, float y);
    // Placement codes: 0 OK, 1 blocked, 8 wrong territory, 16 too short, 17
    // crosses another road.
    bool CheckRoadPlacement(int32_t player, bool trail, float endX, float endY, float& outX, float& outY,
                            float startX, float startY, float radius, int32_t& outCode) const;
    bool CheckRoadPoint(int32_t player, float x, float y, int32_t& outCode) const;
    // For every road of the region the four corner offsets of its band
    // (half-width widthFactor x 200) from the position.
    void GetRoadCornerOffsets(int32_t index, const C2DVector& position, std::vector<C2DVector>& out,
                              float widthFactor) const;

    uint32_t NumberOfChanges = 0;

private:
    void ChangeRoad(CRoad* road, int change);

    std::vector<CRoadRegion> m_Regions;
    int32_t m_RegionsX = 0;
    int32_t m_RegionsY = 0;
    float m_MapWidth = 0.0f;
    float m_MapHeight = 0.0f;
};

// The four corner offsets of the road's band (half-width widthFactor x 200)
// from the position.
void AppendRoadCornerOffsets(const CRoad& road, const C2DVector& position, float widthFactor,
                             std::vector<C2DVector>& out);

// The logic properties' road constants (100 each without properties).
float GetRoadPlacementSnapDistance();
float GetRoadMinimumLength();

// Cohen-Sutherland: clips the segment against the box [lo, hi]; true when a
// piece of it lies inside.
bool ClipSegmentToBox(C2DVector a, C2DVector b, const C2DVector& lo, const C2DVector& hi);
// The part [t0, t1] of [0, length] where origin + t x unit lies in the box
// [lo, hi]; false when there is none (or a value is not finite).
bool ClipRayToBox(const C2DVector& origin, const C2DVector& unit, float length, const C2DVector& lo,
                  const C2DVector& hi, float& t0, float& t1);
// The outcode bits of a point against the box: 1 left, 2 right, 4 below, 8
// above.
uint32_t GetBoxOutcode(const C2DVector& p, const C2DVector& lo, const C2DVector& hi);

}  // namespace EGL
