#pragma once
// EGL::ILandscapeForEntities: the landscape's answers an entity needs:
// blocking of its type's area, heights, sectors, water and wall heights, and
// the snapping of a position to the blocking grid.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Props/BlockingRect.h"

namespace EPath {
class IGridPositionPredicate;
}

namespace EGL {

class CEntity;

class ILandscapeForEntities {
public:
    virtual ~ILandscapeForEntities() = default;

    virtual void BlockEntityTypeArea(uint32_t entityType, const C2DVector& position, float orientation) = 0;
    virtual void UnblockEntityTypeArea(uint32_t entityType, const C2DVector& position, float orientation) = 0;

    // Integer height of the ground at a world position (nearest height node).
    virtual int32_t GetHeightAtPosition(const C2DVector& position) const = 0;
    virtual int32_t GetSectorAtPositionForSize(const C2DVector& position, int32_t unitSize) const = 0;
    virtual int32_t GetPlayerSectorAt(int32_t player, int32_t sectorType, int32_t column, int32_t row,
                                      int32_t unitSize) const = 0;
    // The square holds a water-type entry.
    virtual bool HasWaterTypeEntryAt(const C2DVector& position) const = 0;
    // Outside the map counts as blocked.
    virtual bool IsSquareBlocked(int32_t column, int32_t row) const = 0;
    virtual bool IsPositionBlockedForSize(const C2DVector& position, int32_t unitSize) const = 0;
    // The height of the wall the entity walks on; negative when it stands on
    // none.
    virtual float GetWallWalkHeight(uint32_t entityId) const = 0;
    // The position snapped by a type's blocked-point count and tolerance.
    virtual C2DVector SnapPosition(const C2DVector& position, int32_t numBlockedPoints, float tolerance) const = 0;

    // The wall logic: whether the entity stands on the same side of the walls
    // as the reference (true without walls), and where a wall segment makes
    // a unit of a size that blocks it stand (false when it does not).
    virtual bool IsOnSameSideOfWall(const CEntity& /*entity*/, const CEntity& /*reference*/) const { return true; }
    // The build-blocking areas of a building type at a position, which keep
    // other buildings off the ground (nothing without a landscape that
    // keeps them).
    virtual void BlockBuildBlockingAreas(uint32_t /*entityType*/, const C2DVector& /*position*/,
                                         float /*orientation*/) {}
    virtual void UnblockBuildBlockingAreas(uint32_t /*entityType*/, const C2DVector& /*position*/,
                                           float /*orientation*/) {}
    // An entity's own rectangles (not its type's), turned by the orientation
    // around the pivot: blocked (kind "blocked") and build-blocked.  Wall
    // segments of any length block this way.
    virtual void BlockAreaList(const C2DVector& /*pivot*/, const std::vector<CBlockingRect>& /*areas*/,
                               float /*orientation*/) {}
    virtual void UnblockAreaList(const C2DVector& /*pivot*/, const std::vector<CBlockingRect>& /*areas*/,
                                 float /*orientation*/) {}
    virtual void BuildBlockAreaList(const C2DVector& /*pivot*/, const std::vector<CBlockingRect>& /*areas*/,
                                    float /*orientation*/) {}
    virtual void BuildUnblockAreaList(const C2DVector& /*pivot*/, const std::vector<CBlockingRect>& /*areas*/,
                                      float /*orientation*/) {}
    // The height lock under a type's build-blocking areas.
    virtual void LockHeightInAreas(uint32_t /*entityType*/, const C2DVector& /*position*/, float /*orientation*/) {}
    virtual void UnlockHeightInAreas(uint32_t /*entityType*/, const C2DVector& /*position*/, float /*orientation*/) {}
    // Levels the ground under a building type's build-blocking bounds; bit 0
    // of the flags forces the platform even where the ground cannot take it.
    // False when the ground was left as it is.
    virtual bool FlattenGround(uint32_t /*entityType*/, const C2DVector& /*position*/, float /*orientation*/,
                               uint32_t /*flags*/) {
        return false;
    }
    // The position of the nearest square around the target, within the
    // distance, where a unit of the size may stand in the player's sector of
    // the kind; false when there is none.
    virtual bool FindNearestFreePosition(const C2DVector& /*target*/, int32_t /*player*/, int32_t /*sectorType*/,
                                         int32_t /*unitSize*/, float /*maxDistance*/, C2DVector& /*found*/) const {
        return false;
    }
    // The position of the nearest square around the target, within the
    // distance, that lies in the given player sector (not 0) of the player
    // and kind for a unit of the size; false when there is none.
    virtual bool FindNearestPositionInPlayerSector(const C2DVector& /*target*/, int32_t /*player*/,
                                                   int32_t /*sectorType*/, int32_t /*sector*/, int32_t /*unitSize*/,
                                                   float /*maxDistance*/, C2DVector& /*found*/) const {
        return false;
    }
    // The nearest unblocked position within the distance; false when there
    // is none.
    virtual bool FindNearestUnblockedPosition(const C2DVector& /*position*/, float /*maxDistance*/,
                                              C2DVector& /*found*/) const {
        return false;
    }
    // Marks (or clears) the grid's repelling flag under rectangles turned by
    // the orientation around the pivot: ground units step off.
    virtual void SetRepellingAreas(const C2DVector& /*pivot*/, const std::vector<CBlockingRect>& /*areas*/,
                                   float /*orientation*/) {}
    virtual void ClearRepellingAreas(const C2DVector& /*pivot*/, const std::vector<CBlockingRect>& /*areas*/,
                                     float /*orientation*/) {}
    // Marks (or clears) the grid's bridge flag under rectangles turned by
    // the orientation around the pivot: the squares never block.
    virtual void SetBridgeAreas(const C2DVector& /*pivot*/, const std::vector<CBlockingRect>& /*areas*/,
                                float /*orientation*/) {}
    virtual void ClearBridgeAreas(const C2DVector& /*pivot*/, const std::vector<CBlockingRect>& /*areas*/,
                                  float /*orientation*/) {}
    // The terrain height of a hi-res node, -1 outside.
    virtual int32_t GetTerrainHeightAtCell(int32_t /*column*/, int32_t /*row*/) const { return -1; }
    // Writes the bridge height of the low-res nodes x0 .. x1, y0 .. y1 (both
    // included; nothing outside the grid).
    virtual void SetBridgeHeights(int32_t /*x0*/, int32_t /*y0*/, int32_t /*x1*/, int32_t /*y1*/,
                                  int32_t /*height*/) {}
    // The square carries the grid's repelling flag.
    virtual bool IsSquareRepelling(int32_t /*column*/, int32_t /*row*/) const { return false; }
    // The map's width in world units (its squares times 100).
    virtual float GetMapWidth() const { return 0.0f; }
    virtual bool IsInsideMap(const C2DVector& /*position*/) const { return true; }

    // The blocking-grid word of a square (the pathfinding cell bits); false
    // outside the grid or without one.
    virtual bool GetBlockingWord(int32_t /*column*/, int32_t /*row*/, uint32_t& /*word*/) const { return false; }
    // Goes up whenever a blocking word changes.
    virtual uint32_t GetBlockingChangeCounter() const { return 0; }
    // The player sector of a player and kind that a global sector of the
    // unit size belongs to; 0 for none.
    virtual int32_t GetPlayerSectorOfSector(int32_t /*player*/, int32_t /*sectorType*/, int32_t /*sector*/,
                                            int32_t /*unitSize*/) const {
        return 0;
    }
    // The world position (square x 100) of the nearest square around the
    // position on which a unit of the size may stand; false when none.
    virtual bool FindNearestUnblockedSquareForSize(const C2DVector& /*position*/, int32_t /*unitSize*/,
                                                   C2DVector& /*found*/) const {
        return false;
    }
    // The nearest square within the radius that is neither blocked nor
    // repelling and that no other entity stands on; the position itself
    // when there is none.
    virtual C2DVector FindNonRepellingPositionNear(const C2DVector& position, uint32_t /*entityToIgnore*/,
                                                   float /*radius*/) const {
        return position;
    }

    // The nearest square (up to 50 rings) that is not blocked and has no
    // entity but the ignored one within the radius; the position itself
    // when there is none.
    virtual C2DVector FindFreePositionNear(const C2DVector& position, uint32_t /*entityToIgnore*/,
                                           float /*radius*/) const {
        return position;
    }

    // The first square the predicate accepts, from the given square outward
    // ring by ring up to the last ring; false when none does (or without a
    // grid).
    virtual bool FindSquareNear(int32_t /*column*/, int32_t /*row*/, int32_t /*lastRing*/,
                                EPath::IGridPositionPredicate& /*predicate*/, int32_t& /*foundColumn*/,
                                int32_t& /*foundRow*/) const {
        return false;
    }

    virtual bool GetWallSegmentBlockingPosition(uint32_t /*segmentId*/, uint32_t /*entityId*/, C2DVector& /*position*/,
                                                C2DVector& /*second*/, int32_t /*unitSize*/) const {
        return false;
    }
};

}  // namespace EGL
