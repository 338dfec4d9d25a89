/*
 * Gives entities access to the landscape: blocking and unblocking ground, locking and levelling
 * heights, and searching for free places. Each call fetches the current landscape, and those that
 * need an entity type look its props up too; if either is absent the call does nothing or returns
 * a fallback value. Entity types choose their own blocked shape, whereas the area list methods
 * take rectangles from the caller. Block and unblock calls come in pairs and must get the same
 * type or areas, position and orientation, since nothing is remembered here between them.
 */
#include "EGameLogic/GameLogic/LogicLandscapeForEntities.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "EGameLogic/Landscape/TerrainFlattening.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace EGL {

namespace {

// Turns a vector into the pointer and count form that the landscape calls take; an empty vector
// gives a count of 0.
CAreaList AreasOf(const std::vector<CBlockingRect>& areas) { return CAreaList(areas.data(), areas.size()); }

}  // namespace

// Null covers both a missing type table and a type the table does not know, so callers need a
// single test.
const CEntityProps* CLogicLandscapeForEntities::Props(uint32_t entityType) const {
    return m_Types != nullptr ? m_Types->GetProps(entityType) : nullptr;
}

// A type is blocked in one of two shapes: a square of NumBlockedPoints when that number is
// positive, else its list of blocking rectangles turned by the orientation. Height-locking types
// also lock the terrain under that same shape.
void CLogicLandscapeForEntities::BlockEntityTypeArea(uint32_t entityType, const C2DVector& position,
                                                     float orientation) {
    CLandscape* landscape = Landscape();
    const CEntityProps* props = Props(entityType);
    if (landscape == nullptr || props == nullptr) return;
    // The kind keeps removable obstacles apart from solid ones in the grid.
    const int32_t kind = props->RemovableBlocking ? CLandscapeBase::BlockingKindRemovable
                                                  : CLandscapeBase::BlockingKindBlocked;
    if (props->NumBlockedPoints > 0) {
        landscape->BlockSquare(position, props->NumBlockedPoints, kind);
        if (props->IsHeightLocking) landscape->LockHeightInSquare(props->NumBlockedPoints, position);
        // Leaves here so that a type with a square never blocks its rectangles as well; the
        // orientation plays no part in the square case.
        return;
    }
    const CAreaList areas = AreasOf(props->GetBlockingAreas());
    landscape->BlockAreas(position, areas, orientation, kind);
    if (props->IsHeightLocking) landscape->LockHeightInAreas(position, areas, orientation);
}

// Mirrors BlockEntityTypeArea and picks the shape again from the props. Position and orientation
// must therefore be those used for blocking, or other squares are freed and the old ones stay
// blocked.
void CLogicLandscapeForEntities::UnblockEntityTypeArea(uint32_t entityType, const C2DVector& position,
                                                       float orientation) {
    CLandscape* landscape = Landscape();
    const CEntityProps* props = Props(entityType);
    if (landscape == nullptr || props == nullptr) return;
    if (props->NumBlockedPoints > 0) {
        // No blocking kind is passed when freeing, unlike when blocking.
        landscape->UnblockSquare(position, props->NumBlockedPoints);
        if (props->IsHeightLocking) landscape->UnlockHeightInSquare(props->NumBlockedPoints, position);
        return;
    }
    const CAreaList areas = AreasOf(props->GetBlockingAreas());
    landscape->UnblockAreas(position, areas, orientation);
    // Only types that locked the height release it, which keeps the lock and unlock calls matched.
    if (props->IsHeightLocking) landscape->UnlockHeightInAreas(position, areas, orientation);
}

int32_t CLogicLandscapeForEntities::GetHeightAtPosition(const C2DVector& position) const {
    const CLandscape* landscape = Landscape();
    // The fallback 0 cannot be told from a real height of 0; GetTerrainHeightAtCell uses -1
    // instead.
    return landscape != nullptr ? landscape->GetHeightAtPosition(position) : 0;
}

int32_t CLogicLandscapeForEntities::GetSectorAtPositionForSize(const C2DVector& position, int32_t unitSize) const {
    const CLandscape* landscape = Landscape();
    // Sector 0 is the fallback, and the sector methods below refuse 0 as an input, so the answer
    // can be passed on to them without a test.
    return landscape != nullptr ? static_cast<int32_t>(landscape->GetSectorAtPositionForSize(position, unitSize)) : 0;
}

int32_t CLogicLandscapeForEntities::GetPlayerSectorAt(int32_t player, int32_t sectorType, int32_t column, int32_t row,
                                                      int32_t unitSize) const {
    const CLandscape* landscape = Landscape();
    // Negative numbers are refused before the casts, since player -1 would become 4294967295.
    if (landscape == nullptr || player < 0 || sectorType < 0) return 0;
    return static_cast<int32_t>(landscape->GetPlayerSectorAt(static_cast<uint32_t>(player),
                                                             static_cast<uint32_t>(sectorType), column, row, unitSize));
}

bool CLogicLandscapeForEntities::IsSquareBlocked(int32_t column, int32_t row) const {
    uint32_t word = 0;
    // A square outside the grid, or any square without a landscape, counts as blocked. The word is
    // examined only when GetBlockingWord has filled it, so the order of the two tests must stay.
    return !GetBlockingWord(column, row, word) || EPath::IsBlockingCell(word, false);
}

bool CLogicLandscapeForEntities::IsPositionBlockedForSize(const C2DVector& position, int32_t unitSize) const {
    const CLandscape* landscape = Landscape();
    // Without a landscape this answers not blocked, the opposite of IsSquareBlocked.
    return landscape != nullptr && landscape->IsPositionBlockedForSize(position, unitSize);
}

void CLogicLandscapeForEntities::BlockBuildBlockingAreas(uint32_t entityType, const C2DVector& position,
                                                         float orientation) {
    CLandscape* landscape = Landscape();
    // The cast restricts this to building types; other entity types have no build-blocking areas
    // and are skipped.
    const auto* props = dynamic_cast<const CBuildingProps*>(Props(entityType));
    if (landscape != nullptr && props != nullptr) {
        landscape->SetBuildBlockedAreas(position, AreasOf(props->BuildBlockingAreas), orientation);
    }
}

// Needs the position and orientation that BlockBuildBlockingAreas was given, because the areas are
// worked out afresh from the props.
void CLogicLandscapeForEntities::UnblockBuildBlockingAreas(uint32_t entityType, const C2DVector& position,
                                                           float orientation) {
    CLandscape* landscape = Landscape();
    const auto* props = dynamic_cast<const CBuildingProps*>(Props(entityType));
    if (landscape != nullptr && props != nullptr) {
        landscape->ClearBuildBlockedAreas(position, AreasOf(props->BuildBlockingAreas), orientation);
    }
}

// The rectangles come from the caller, so no props are read, and the kind is always the solid one,
// never the removable one.
void CLogicLandscapeForEntities::BlockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                                               float orientation) {
    if (CLandscape* landscape = Landscape()) {
        landscape->BlockAreas(pivot, AreasOf(areas), orientation, CLandscapeBase::BlockingKindBlocked);
    }
}

void CLogicLandscapeForEntities::UnblockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                                                 float orientation) {
    if (CLandscape* landscape = Landscape()) landscape->UnblockAreas(pivot, AreasOf(areas), orientation);
}

// Marks ground as closed to building only; BlockAreaList is the call for ordinary blocking, and
// the two need separate undo calls.
void CLogicLandscapeForEntities::BuildBlockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                                                    float orientation) {
    if (CLandscape* landscape = Landscape()) landscape->SetBuildBlockedAreas(pivot, AreasOf(areas), orientation);
}

void CLogicLandscapeForEntities::BuildUnblockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                                                      float orientation) {
    if (CLandscape* landscape = Landscape()) landscape->ClearBuildBlockedAreas(pivot, AreasOf(areas), orientation);
}

void CLogicLandscapeForEntities::LockHeightInAreas(uint32_t entityType, const C2DVector& position,
                                                   float orientation) {
    CLandscape* landscape = Landscape();
    const auto* props = dynamic_cast<const CBuildingProps*>(Props(entityType));
    if (landscape != nullptr && props != nullptr) {
        // Locks the build-blocking areas, not the blocking areas that BlockEntityTypeArea locks
        // for height-locking types. Only UnlockHeightInAreas works on the same rectangles.
        landscape->LockHeightInAreas(position, AreasOf(props->BuildBlockingAreas), orientation);
    }
}

// Levels the ground under a building in stages: gather the terrain, test whether a platform is
// possible, choose its height, spread the slopes, then apply. Each stage works on the temporary
// record, and ApplyFlattening comes last, so a refusal on the way never reaches that step. True
// means the ground is usable, which includes ground that needed no change.
bool CLogicLandscapeForEntities::FlattenGround(uint32_t entityType, const C2DVector& position, float orientation,
                                               uint32_t flags) {
    CLandscape* landscape = Landscape();
    const auto* props = dynamic_cast<const CBuildingProps*>(Props(entityType));
    if (landscape == nullptr || props == nullptr) return false;
    C2DVector lower;
    C2DVector upper;
    props->GetBlockedAreaBounds(lower, upper);
    // Equal corners mean the building has no blocked area, so there is nothing to level and the
    // answer is false.
    if (lower == upper) return false;
    // Bit 0 of the flags is the only one read: flags 3 forces, flags 2 does not.
    const bool force = (flags & 1) != 0;
    // The record is large: it lives for this one levelling only.
    auto flattening = std::make_unique<CTerrainFlattening>();
    // A failed Init ends the call even when forced, as the later stages all work on the record it
    // sets up.
    if (!flattening->Init(position, lower, upper, orientation, landscape->GetLogicPropertiesOrDefaults())) return false;
    // A forced platform still reads the terrain: the heights it starts from
    // and the ranges the height choice reads.
    const bool gathered = landscape->GatherFlattening(*flattening, props->MayRemoveEntities);
    // Ground already level and dry needs no platform: it keeps its level,
    // whatever height the buildings nearby would suggest.
    if (gathered && flattening->IsLevelAndDry()) return true;
    // Without force, both the gathering and the feasibility test must succeed. With force neither
    // result matters here, and the feasibility test is not even run.
    if (!force && !(gathered && flattening->CheckFeasibility())) return false;
    // The height is chosen after gathering because the choice reads the gathered record along with
    // the position.
    const int32_t height = landscape->ChooseBuildingHeight(position, *flattening);
    // The force flag is passed on to this step, but a false result still stops the call in both
    // cases.
    if (!flattening->SetPlatformHeight(height, force)) return false;
    // The slopes are propagated in both cases; force only ignores a false result. The call must
    // stay on the left of the test, or a forced levelling would skip it altogether.
    if (!flattening->Propagate() && !force) return false;
    landscape->ApplyFlattening(*flattening);
    return true;
}

void CLogicLandscapeForEntities::UnlockHeightInAreas(uint32_t entityType, const C2DVector& position,
                                                     float orientation) {
    CLandscape* landscape = Landscape();
    const auto* props = dynamic_cast<const CBuildingProps*>(Props(entityType));
    if (landscape != nullptr && props != nullptr) {
        // Releases the areas that LockHeightInAreas locked, and so needs the same type, position
        // and orientation.
        landscape->UnlockHeightInAreas(position, AreasOf(props->BuildBlockingAreas), orientation);
    }
}

bool CLogicLandscapeForEntities::FindNearestFreePosition(const C2DVector& target, int32_t player, int32_t sectorType,
                                                         int32_t unitSize, float maxDistance, C2DVector& found) const {
    const CLandscape* landscape = Landscape();
    // Players and sector types below 0 are refused before the unsigned casts, and NaN or infinite
    // targets before the search can turn them into grid squares.
    if (landscape == nullptr || player < 0 || sectorType < 0 || !std::isfinite(target.X) ||
        !std::isfinite(target.Y)) {
        return false;
    }
    // The predicate carries the conditions and the landscape does the walking: a square is
    // accepted when it suits the player's sector type and the unit size.
    CUnblockedInPlayerSectorTypeWithSizePredicate predicate(static_cast<uint32_t>(player),
                                                            static_cast<uint32_t>(sectorType), unitSize, landscape);
    return landscape->FindNearestPositionWithPredicate(target, maxDistance, predicate, found);
}

// Narrower than FindNearestFreePosition: the place must lie in one given sector, not just in any
// sector of the type.
bool CLogicLandscapeForEntities::FindNearestPositionInPlayerSector(const C2DVector& target, int32_t player,
                                                                   int32_t sectorType, int32_t sector,
                                                                   int32_t unitSize, float maxDistance,
                                                                   C2DVector& found) const {
    const CLandscape* landscape = Landscape();
    // Sector 0 is refused along with negative ones, as it is the value the sector queries give
    // when they have no answer.
    if (landscape == nullptr || player < 0 || sectorType < 0 || sector <= 0 || !std::isfinite(target.X) ||
        !std::isfinite(target.Y)) {
        return false;
    }
    CUnblockedInPlayerSectorWithSizePredicate predicate(static_cast<uint32_t>(player),
                                                        static_cast<uint32_t>(sectorType),
                                                        static_cast<uint32_t>(sector), unitSize, landscape);
    return landscape->FindNearestPositionWithPredicate(target, maxDistance, predicate, found);
}

bool CLogicLandscapeForEntities::FindNearestUnblockedPosition(const C2DVector& position, float maxDistance,
                                                              C2DVector& found) const {
    const CLandscape* landscape = Landscape();
    // An infinite distance is refused as well as a negative one, and a start outside the world
    // ends the call. A distance of 0 is allowed.
    if (landscape == nullptr || !std::isfinite(maxDistance) || maxDistance < 0.0f ||
        !landscape->IsPositionInWorld(position)) {
        return false;
    }
    // The search leaves the position as it is when no square is free.
    C2DVector nearest;
    landscape->FindNearestUnblockedPosition(nearest, position, maxDistance, WorldToGridCeiling, 1.0f,
                                            WorldToGridCeiling);
    const CGridPosition square = CCoordConverter::WorldToGridPos(nearest);
    // The search has no result to test, so the square under its position is checked instead. Only
    // then is found written; on false it keeps the caller's value.
    if (IsSquareBlocked(square.X, square.Y)) return false;
    found = nearest;
    return true;
}

bool CLogicLandscapeForEntities::GetWallSegmentBlockingPosition(uint32_t segmentId, uint32_t /*entityId*/,
                                                                C2DVector& position, C2DVector& second,
                                                                int32_t unitSize) const {
    // Works from the wall segment alone and needs no landscape. An unknown segment ID and a
    // segment that offers no approach position both give false.
    const CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(segmentId);
    return segment != nullptr && segment->GetTurretApproachPositions(position, second, unitSize) != 0;
}

// Repelling ground is a mark of its own, set and cleared apart from blocking; IsSquareRepelling
// reads it back for one square.
void CLogicLandscapeForEntities::SetRepellingAreas(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                                                   float orientation) {
    if (CLandscape* landscape = Landscape()) landscape->SetRepellingAreas(pivot, AreasOf(areas), orientation);
}

// Must be given the pivot, areas and orientation of the SetRepellingAreas call it undoes.
void CLogicLandscapeForEntities::ClearRepellingAreas(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                                                     float orientation) {
    if (CLandscape* landscape = Landscape()) landscape->ClearRepellingAreas(pivot, AreasOf(areas), orientation);
}

// Marks the bridge's rectangles only; the height of the bridge is written separately by
// SetBridgeHeights.
void CLogicLandscapeForEntities::SetBridgeAreas(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                                                float orientation) {
    if (CLandscape* landscape = Landscape()) landscape->SetBridgeAreas(pivot, AreasOf(areas), orientation);
}

void CLogicLandscapeForEntities::ClearBridgeAreas(const C2DVector& pivot, const std::vector<CBlockingRect>& areas,
                                                  float orientation) {
    if (CLandscape* landscape = Landscape()) landscape->ClearBridgeAreas(pivot, AreasOf(areas), orientation);
}

int32_t CLogicLandscapeForEntities::GetTerrainHeightAtCell(int32_t column, int32_t row) const {
    const CLandscape* landscape = Landscape();
    // The fallback -1 marks a missing landscape, so callers should test for it before using the
    // height in sums.
    return landscape != nullptr ? landscape->GetHiResHeightAtCell(CGridPosition(column, row)) : -1;
}

// Sets one height on each node of a rectangle, both corners included. The corners must be in
// ascending order, as the loops only count upwards.
void CLogicLandscapeForEntities::SetBridgeHeights(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t height) {
    CLandscape* landscape = Landscape();
    CTerrainLowRes* lowRes = landscape != nullptr ? landscape->GetTerrainLowRes() : nullptr;
    if (lowRes == nullptr) return;
    // The grid's nodes run from -1 to its size.
    x0 = std::max(x0, -1);
    y0 = std::max(y0, -1);
    x1 = std::min(x1, lowRes->GetSizeX());
    y1 = std::min(y1, lowRes->GetSizeY());
    // The clamped range may be empty: with a size of 64, x from -3 to 70 becomes -1 to 64, while x
    // from 70 to 80 becomes 70 to 64 and writes nothing.
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) lowRes->SetBridgeHeight(x, y, height);
    }
}

bool CLogicLandscapeForEntities::IsSquareRepelling(int32_t column, int32_t row) const {
    const CLandscape* landscape = Landscape();
    return landscape != nullptr && landscape->IsRepellingSquare(column, row);
}

float CLogicLandscapeForEntities::GetMapWidth() const {
    const CLandscape* landscape = Landscape();
    // The grid side is counted in squares of 100 world units, so a side of 64 gives a width of
    // 6400.
    return landscape != nullptr ? static_cast<float>(landscape->GetGrid().GetSide()) * 100.0f : 0.0f;
}

bool CLogicLandscapeForEntities::IsInsideMap(const C2DVector& position) const {
    const CLandscape* landscape = Landscape();
    // Without a landscape no position is inside, so callers reject it rather than go on.
    return landscape != nullptr && landscape->IsPositionInWorld(position);
}

bool CLogicLandscapeForEntities::FindSquareNear(int32_t column, int32_t row, int32_t lastRing,
                                                EPath::IGridPositionPredicate& predicate, int32_t& foundColumn,
                                                int32_t& foundRow) const {
    const CLandscape* landscape = Landscape();
    if (landscape == nullptr) return false;
    // The search begins at ring 0, so the given square itself is tested first and can be the
    // answer.
    return EPath::FindGridPositionNear(landscape->GetGrid(), column, row, foundColumn, foundRow, 0, lastRing,
                                       predicate);
}

// Gives the raw cell, leaving its meaning to the caller; IsSquareBlocked is the ready-made test on
// top of it.
bool CLogicLandscapeForEntities::GetBlockingWord(int32_t column, int32_t row, uint32_t& word) const {
    const CLandscape* landscape = Landscape();
    // The bounds test guards the cell read below, and word is left unwritten when it fails.
    if (landscape == nullptr || !landscape->IsInsideSquareGrid(column, row)) return false;
    word = landscape->GetGrid().GetCell(column, row);
    return true;
}

uint32_t CLogicLandscapeForEntities::GetBlockingChangeCounter() const {
    const CLandscape* landscape = Landscape();
    // Without a landscape the counter stays at 0, so comparing two readings then shows no change.
    return landscape != nullptr ? landscape->GetGrid().GetChangeCounter() : 0;
}

// Starts from a sector number already known, where GetPlayerSectorAt starts from a square.
int32_t CLogicLandscapeForEntities::GetPlayerSectorOfSector(int32_t player, int32_t sectorType, int32_t sector,
                                                            int32_t unitSize) const {
    const CLandscape* landscape = Landscape();
    // Sector 0 gives 0 back, so a failed sector lookup passes through as no player sector.
    if (landscape == nullptr || player < 0 || sectorType < 0 || sector <= 0) return 0;
    return static_cast<int32_t>(landscape->GetPlayerSector(static_cast<uint32_t>(player),
                                                           static_cast<uint32_t>(sectorType),
                                                           static_cast<uint32_t>(sector), unitSize));
}

C2DVector CLogicLandscapeForEntities::FindNonRepellingPositionNear(const C2DVector& position, uint32_t entityToIgnore,
                                                                   float radius) const {
    const CLandscape* landscape = Landscape();
    if (landscape == nullptr) return position;
    // Starts out equal to the input, so the caller gets its own position back if the search writes
    // nothing. The result alone does not tell whether a better place was found.
    C2DVector out = position;
    landscape->FindNonRepellingPositionNear(out, position, entityToIgnore, radius);
    return out;
}

// Built like FindNonRepellingPositionNear, but asks for a free place rather than one off repelling
// ground; the given entity is left out of account in both.
C2DVector CLogicLandscapeForEntities::FindFreePositionNear(const C2DVector& position, uint32_t entityToIgnore,
                                                           float radius) const {
    const CLandscape* landscape = Landscape();
    if (landscape == nullptr) return position;
    C2DVector out = position;
    landscape->FindFreePositionNear(out, position, entityToIgnore, radius);
    return out;
}

}  // namespace EGL
