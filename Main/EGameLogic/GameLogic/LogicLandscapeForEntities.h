#pragma once
// The landscape as the game logic's entities see it: the current map's
// landscape, looked up at each call, marks and lifts the blocking of entity
// types and of buildings' build-blocking areas, locks heights, and answers
// the grid, sector and position questions of the entities.  Without a map
// every answer is the neutral one (nothing blocked, sector 0, no position
// found).  Positions are not snapped: an entity stays where it was put.

#include <functional>

#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Landscape/GridSnapping.h"
#include "EGameLogic/Walls/WallManager.h"

namespace EGL {

class CEntitiesProps;
class CEntityProps;
class CLandscape;

class CLogicLandscapeForEntities final : public ILandscapeForEntities {
public:
    using LandscapeSource = std::function<CLandscape*()>;
    CLogicLandscapeForEntities(LandscapeSource landscape, const CEntitiesProps* types)
        : m_Landscape(std::move(landscape)), m_Types(types) {}

    // Kind 2 (removable) for types with RemovableBlocking, else kind 1; a
    // square of NumBlockedPoints or the type's blocking areas; heights
    // locked under them for height-locking types.
    void BlockEntityTypeArea(uint32_t entityType, const C2DVector& position, float orientation) override;
    void UnblockEntityTypeArea(uint32_t entityType, const C2DVector& position, float orientation) override;
    int32_t GetHeightAtPosition(const C2DVector& position) const override;
    int32_t GetSectorAtPositionForSize(const C2DVector& position, int32_t unitSize) const override;
    int32_t GetPlayerSectorAt(int32_t player, int32_t sectorType, int32_t column, int32_t row,
                              int32_t unitSize) const override;
    bool HasWaterTypeEntryAt(const C2DVector& /*position*/) const override { return false; }
    bool IsSquareBlocked(int32_t column, int32_t row) const override;
    bool IsPositionBlockedForSize(const C2DVector& position, int32_t unitSize) const override;
    float GetWallWalkHeight(uint32_t entityId) const override { return CWallManager::GetWallWalkHeight(entityId); }
    // A unit blocking a wall segment goes to one of its turrets.
    bool GetWallSegmentBlockingPosition(uint32_t segmentId, uint32_t entityId, C2DVector& position, C2DVector& second,
                                        int32_t unitSize) const override;
    // On the grid, within the tolerance (GridSnapping.h).
    C2DVector SnapPosition(const C2DVector& position, int32_t numBlockedPoints, float tolerance) const override {
        return ClampToSnappedPosition(numBlockedPoints, position, tolerance);
    }
    void BlockBuildBlockingAreas(uint32_t entityType, const C2DVector& position, float orientation) override;
    void UnblockBuildBlockingAreas(uint32_t entityType, const C2DVector& position, float orientation) override;
    void BlockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas, float orientation) override;
    void UnblockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas, float orientation) override;
    void BuildBlockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas, float orientation) override;
    void BuildUnblockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                              float orientation) override;
    void LockHeightInAreas(uint32_t entityType, const C2DVector& position, float orientation) override;
    void UnlockHeightInAreas(uint32_t entityType, const C2DVector& position, float orientation) override;
    // The levelling record over the bounds: gathered and checked unless
    // forced, the platform at the landscape's building height, the change
    // spread outward and written back.
    bool FlattenGround(uint32_t entityType, const C2DVector& position, float orientation, uint32_t flags) override;
    bool FindSquareNear(int32_t column, int32_t row, int32_t lastRing, EPath::IGridPositionPredicate& predicate,
                        int32_t& foundColumn, int32_t& foundRow) const override;
    bool FindNearestFreePosition(const C2DVector& target, int32_t player, int32_t sectorType, int32_t unitSize,
                                 float maxDistance, C2DVector& found) const override;
    bool FindNearestPositionInPlayerSector(const C2DVector& target, int32_t player, int32_t sectorType, int32_t sector,
                                           int32_t unitSize, float maxDistance, C2DVector& found) const override;
    void SetRepellingAreas(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                           float orientation) override;
    void ClearRepellingAreas(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                             float orientation) override;
    void SetBridgeAreas(const C2DVector& pivot, const std::vector<CBlockingRect>& areas, float orientation) override;
    void ClearBridgeAreas(const C2DVector& pivot, const std::vector<CBlockingRect>& areas, float orientation) override;
    int32_t GetTerrainHeightAtCell(int32_t column, int32_t row) const override;
    void SetBridgeHeights(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t height) override;
    bool IsSquareRepelling(int32_t column, int32_t row) const override;
    float GetMapWidth() const override;
    bool IsInsideMap(const C2DVector& position) const override;
    bool FindNearestUnblockedPosition(const C2DVector& position, float maxDistance, C2DVector& found) const override;
    bool GetBlockingWord(int32_t column, int32_t row, uint32_t& word) const override;
    uint32_t GetBlockingChangeCounter() const override;
    int32_t GetPlayerSectorOfSector(int32_t player, int32_t sectorType, int32_t sector,
                                    int32_t unitSize) const override;
    C2DVector FindNonRepellingPositionNear(const C2DVector& position, uint32_t entityToIgnore,
                                           float radius) const override;
    C2DVector FindFreePositionNear(const C2DVector& position, uint32_t entityToIgnore, float radius) const override;

private:
    CLandscape* Landscape() const { return m_Landscape ? m_Landscape() : nullptr; }
    const CEntityProps* Props(uint32_t entityType) const;

    LandscapeSource m_Landscape;
    const CEntitiesProps* m_Types;
};

}  // namespace EGL
