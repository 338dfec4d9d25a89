#pragma once
// What the roads need of the world around them: the blocking grid they mark,
// the entities and clutter their bands clear, the territories and sectors
// they are tested against, and the checks a planned road must pass.  The
// game logic installs its own world; while none is installed the neutral
// world answers (nothing marked, no territory, every sector 1, nothing in
// the way).

#include <cstdint>
#include <functional>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/LandscapeHost.h"

namespace EGL {

// A build-blocking rectangle of a building near a planned road: its two
// corners in the building's frame, the building's position and orientation.
struct SRoadBuildingRect {
    C2DVector Corner1;
    C2DVector Corner2;
    C2DVector Position;
    float Orientation = 0.0f;
};

class IRoadWorld {
public:
    virtual ~IRoadWorld() = default;

    // --- blocking grid -------------------------------------------------------------
    virtual void MarkRoadArea(const SRoadArea& /*area*/) {}
    virtual void UnmarkRoadArea(const SRoadArea& /*area*/) {}
    // Unmarks and marks again every road that the area's bounds touch.
    virtual void RemarkRoadsInRect(const SRoadArea& /*area*/) {}

    // --- what a new road clears -----------------------------------------------------
    // Deletes what stands on the band of the road from start to end.
    virtual void ClearRoadBand(const C2DVector& /*start*/, const C2DVector& /*end*/) {}
    virtual void HideClutterAlong(const C2DVector& /*start*/, const C2DVector& /*end*/, float /*width*/) {}
    virtual void ShowClutterAlong(const C2DVector& /*start*/, const C2DVector& /*end*/, float /*width*/) {}

    // --- territories and sectors ------------------------------------------------------
    // The territory at a grid cell; 256 for none.
    virtual uint32_t GetTerritoryAtCell(int32_t /*column*/, int32_t /*row*/) const { return 256; }
    virtual int32_t GetTerritoryOwner(uint32_t /*territory*/) const { return 0; }
    virtual bool IsPositionInWorld(const C2DVector& /*position*/) const { return true; }
    // The connected sector of a position for the road search (player 1,
    // player-sector type 4, unit size 1); 0 for none.
    virtual uint32_t GetRoadSector(const C2DVector& /*position*/) const { return 1; }

    // --- placement --------------------------------------------------------------------
    // The player may build at the position (territory rule of buildings).
    virtual bool IsTerritoryBuildingAllowed(int32_t /*player*/, const C2DVector& /*position*/) const { return true; }
    // The rectangle (corners in the road frame turned by the orientation
    // about the world origin) is free for building, removable entities
    // allowed.
    virtual bool IsRoadBandFree(const C2DVector& /*corner1*/, const C2DVector& /*corner2*/,
                                float /*orientation*/) const {
        return true;
    }
    // The build-blocking rectangles of every building within the radius.
    virtual void ForEachBuildingRectNear(const C2DVector& /*centre*/, float /*radius*/,
                                         const std::function<void(const SRoadBuildingRect&)>& /*visit*/) const {}
    // The single road point's square area (corners relative to the position,
    // orientation 0): inside the world without water; the player's
    // territory rule holds on every square; no building overlaps it.
    virtual bool IsAreaInWorldWithoutWater(const C2DVector& position, const C2DVector& /*a*/,
                                           const C2DVector& /*b*/) const {
        return IsPositionInWorld(position);
    }
    virtual bool IsAreaTerritoryAllowed(int32_t /*player*/, const C2DVector& /*position*/, const C2DVector& /*a*/,
                                        const C2DVector& /*b*/) const {
        return true;
    }
    virtual bool DoesBuildingOverlapArea(const C2DVector& /*position*/, const C2DVector& /*a*/,
                                         const C2DVector& /*b*/) const {
        return false;
    }
};

// The installed world (the neutral one when none is); installing answers the
// previous one (null for the neutral one).  Not owned.
IRoadWorld& GetRoadWorld();
IRoadWorld* SetRoadWorld(IRoadWorld* world);

}  // namespace EGL
