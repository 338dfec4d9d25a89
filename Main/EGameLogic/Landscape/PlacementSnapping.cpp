/*
 * Lines up a building that is being placed with its surroundings. One path moves and turns it to
 * the nearest road point; the other only collects candidate offsets from building corners, roads
 * and blocked squares into the caller's list and leaves the choice to the caller. Both reach the
 * roads through one shared pointer that has to be installed beforehand; while it is null, the road
 * steps drop out and the offsets from buildings and squares are still collected.
 */
#include "EGameLogic/Landscape/PlacementSnapping.h"

#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/BuildingPlacement.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Buildings/BuildingProps.h"

namespace EGL {

namespace {

// Not owned: nothing here deletes it, so whoever installs it has to replace it before destroying
// it.
IPlacementRoads* g_PlacementRoads = nullptr;

constexpr float kRoadGap = 120.00001f;
constexpr float kRoadBoxHalf = 200.0f;
constexpr float kRoadSnapFactor = 0.6f;
constexpr float kSnapRoadRange = 1500.0f;
constexpr float kBuildingCornerMargin = 50.0f;

// Offers every building of the search; keeps none.
class CSnapBuildings : public IEntitySearchPredicate {
public:
    CSnapBuildings(const C2DVector& position, std::vector<C2DVector>& out) : m_Position(position), m_Out(out) {}
    bool Consider(CEntity* building) override {
        const auto* props = dynamic_cast<const CBuildBlockProperties*>(building->GetTypeProps());
        if (props == nullptr) return false;
        for (const CBlockingRect& area : props->GetBuildBlockingAreas()) {
            // The two blocked corners may come in either order, so min and max sort them before
            // the margin widens the rectangle: X values of 300 and -100 give -150 and 350.
            const float x0 = std::min(area.Blocked1.X, area.Blocked2.X) - kBuildingCornerMargin;
            const float y0 = std::min(area.Blocked1.Y, area.Blocked2.Y) - kBuildingCornerMargin;
            const float x1 = std::max(area.Blocked1.X, area.Blocked2.X) + kBuildingCornerMargin;
            const float y1 = std::max(area.Blocked1.Y, area.Blocked2.Y) + kBuildingCornerMargin;
            for (const C2DVector& corner : {C2DVector(x0, y0), C2DVector(x0, y1), C2DVector(x1, y0), C2DVector(x1, y1)}) {
                // The offset leads from the corner to the position: position (1000, 500) and a
                // corner at (900, 450) give (100, 50).
                m_Out.push_back(m_Position - GetBuildingFramePoint(*building, corner));
            }
        }
        return false;
    }

private:
    C2DVector m_Position;
    // A reference to the caller's list, which must outlive this object.
    std::vector<C2DVector>& m_Out;
};

}  // namespace

IPlacementRoads* SetPlacementRoads(IPlacementRoads* roads) {
    IPlacementRoads* previous = g_PlacementRoads;
    g_PlacementRoads = roads;
    return previous;
}

IPlacementRoads* GetPlacementRoads() { return g_PlacementRoads; }

bool SnapBuildingToRoad(const CLandscape& landscape, uint32_t type, float x, float y, float orientation, float& outX,
                        float& outY, float& outOrientation, float distance) {
    const C2DVector p(x, y);
    outX = x;
    outY = y;
    outOrientation = orientation;
    // Only exactly -1 selects the configured distance; another negative value goes to the road
    // lookup as it is.
    if (distance == -1.0f) distance = landscape.GetLogicPropertiesOrDefaults().GetBuildingPlacementRoadSnapDistance();
    C2DVector road;
    if (g_PlacementRoads == nullptr || !g_PlacementRoads->FindNearestRoadPoint(p, distance, road) ||
        GetPlacementBuildingProps(type) == nullptr) {
        return false;
    }
    const float turned = GetRoadSnapOrientation(p, road);
    C2DVector lo;
    C2DVector hi;
    GetBuildBlockBounds(type, lo, hi);
    const C2DVector r = C2DVector(0.0f, lo.Y).GetRotated(turned);
    // Away from the road towards the position; a position on the road
    // point pushes towards the building's own middle.
    C2DVector push = p - road;
    // If the front edge point also coincides with the building's origin, the turned Y axis serves
    // as direction, so that a zero vector is not normalized.
    if (push.GetLength() < 1e-6f) push = r.GetLength() > 1e-6f ? C2DVector(-r.X, -r.Y) : C2DVector(0.0f, 1.0f).GetRotated(turned);
    // Subtracting r puts the front edge point, not the origin, at the gap. With turned 0, road
    // point (0, 0), lo.Y -200 and a push along +Y, the origin lands at y = 200 + 120 = 320 and the
    // front edge at 120.
    const C2DVector placed = road - r + push.GetNormalized() * kRoadGap;
    outX = placed.X;
    outY = placed.Y;
    outOrientation = turned;
    return true;
}

float GetRoadSnapOrientation(const C2DVector& position, const C2DVector& roadPoint) {
    int32_t ends = 0;
    bool onPoint = false;
    float along = 0.0f;
    if (g_PlacementRoads != nullptr) {
        const C2DVector half(kRoadBoxHalf, kRoadBoxHalf);
        const C2DVector lo = roadPoint - half;
        const C2DVector hi = roadPoint + half;
        g_PlacementRoads->ForEachRoadInBox(lo, hi, [&](const SPlacementRoad& road) {
            if (!road.InUse) return;
            const float facing = GetRoadDirectionFacing(road.Start, road.End, position);
            for (const C2DVector& end : {road.Start, road.End}) {
                if (!IsPointInBox(end, lo, hi)) continue;
                // Counts ends, not roads: a short road with both ends in the box reaches two by
                // itself.
                ++ends;
                // An exact comparison, so a road point somewhere along a road does not count. If
                // several ends share the point, the last one visited decides the facing.
                if (end.X == roadPoint.X && end.Y == roadPoint.Y) {
                    onPoint = true;
                    along = facing;
                }
            }
        });
    }
    if (ends >= 2 && onPoint) return along;
    // The vector from the road point to the position, turned by a quarter: a difference of (0,
    // 300) becomes (300, 0).
    return C2DVector(position.Y - roadPoint.Y, roadPoint.X - position.X).GetAngle();
}

void CollectPlacementSnapOffsets(const CLandscape& landscape, const C2DVector& position, std::vector<C2DVector>& out) {
    // Nothing here clears the list, so entries from before the call remain.
    if (!landscape.IsPositionInWorld(position)) return;
    CSnapBuildings buildings(position, out);
    // The search's own result is of no use, as the predicate refuses each building; the offsets
    // arrive through the list it was given.
    FindEntitiesInRange(buildings, position, GetMaxEntitySearchRange(), 1u << AccessCategoryBuilding);
    if (g_PlacementRoads != nullptr) {
        const C2DVector range(kSnapRoadRange, kSnapRoadRange);
        g_PlacementRoads->ForEachRoadInBox(position - range, position + range, [&](const SPlacementRoad& road) {
            g_PlacementRoads->AppendRoadSnapOffsets(road, position, kRoadSnapFactor, out);
        });
    }
    AppendSquareSnapOffsets(landscape, position, out);
}

C2DVector GetBuildingFramePoint(const CEntity& building, const C2DVector& localPoint) {
    return building.GetPosition() + localPoint.GetRotated(building.Orientation);
}

}  // namespace EGL
