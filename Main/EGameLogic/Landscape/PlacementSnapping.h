#pragma once
// Snapping a building while it is being placed: next to the nearest road,
// turned along it, and the offsets that line its edges up with nearby
// buildings, roads and blocked squares.  The road regions are reached
// through EGL::IPlacementRoads (none installed: no road is ever found).

#include <cstdint>
#include <functional>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntity;
class CLandscape;

// A road as the snapping sees it: its two end points and whether it is in
// use; Handle identifies it to the road regions.
struct SPlacementRoad {
    C2DVector Start;
    C2DVector End;
    bool InUse = true;
    const void* Handle = nullptr;
};

class IPlacementRoads {
public:
    virtual ~IPlacementRoads() = default;
    // The nearest point of a road within the distance of the position.
    virtual bool FindNearestRoadPoint(const C2DVector& position, float distance, C2DVector& point) const = 0;
    // Every road of the road regions that the box [lo, hi] touches.
    virtual void ForEachRoadInBox(const C2DVector& lo, const C2DVector& hi,
                                  const std::function<void(const SPlacementRoad&)>& visit) const = 0;
    // The road's own snap offsets for the position.
    virtual void AppendRoadSnapOffsets(const SPlacementRoad& road, const C2DVector& position, float factor,
                                       std::vector<C2DVector>& out) const = 0;
};

// The road regions the snapping asks (null: none); answers the previous.
IPlacementRoads* SetPlacementRoads(IPlacementRoads* roads);
IPlacementRoads* GetPlacementRoads();

// Puts the type's front edge (the point (0, min.y) of its build-blocking
// bounds) 120 world units from the nearest road point within the distance
// (-1: "BuildingPlacementRoadSnapDistance"), turned along the road.  False
// with the inputs unchanged when no road is near or the type is no building.
bool SnapBuildingToRoad(const CLandscape& landscape, uint32_t type, float x, float y, float orientation, float& outX,
                        float& outY, float& outOrientation, float distance);
// Along the road whose end lies on the road point when two or more road
// ends are near it; otherwise across the line from the position to the
// road point.
float GetRoadSnapOrientation(const C2DVector& position, const C2DVector& roadPoint);
// Offsets from nearby buildings' corners, then roads, then blocked squares.
void CollectPlacementSnapOffsets(const CLandscape& landscape, const C2DVector& position, std::vector<C2DVector>& out);
// The building's position plus the local point turned by its orientation.
C2DVector GetBuildingFramePoint(const CEntity& building, const C2DVector& localPoint);

}  // namespace EGL
