/*
 * Runs the fine path searches of military units and tests whether a standing unit is in the way of
 * a position. FindPath lends the path's switches to a search object, lets the base class search
 * and takes them back, while the subclasses swap in another search through GetSearch. The search
 * objects are static and shared by the paths of a class, so two searches of one class must not
 * overlap. The occupation test stands apart from this and reads just the occupation grid.
 */
#include "EGameLogic/Movement/MilitaryUnitPath.h"

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Paths/MilitaryAStar.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilitaryUnitPath, EGL::CMilitaryUnitPath::kClassId);
TW_REGISTER_CLASS(EGL::CMilitaryBigUnitPath, EGL::CMilitaryBigUnitPath::kClassId);
TW_REGISTER_CLASS(EGL::CSoldierPath, EGL::CSoldierPath::kClassId);

namespace EGL {

void CMilitaryUnitPath::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CMilitaryUnitPath;
        Tw::InitMemberDescBaseClass<S, CPath>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, BlockRadius), "BlockRadius", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, AvoidingCollisions), "AvoidingCollisions", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, CanbeSmoothed), "CanbeSmoothed", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, PrefersRoad), "PrefersRoad", 0);
    });
    table.Serialize(serializer, this);
}

CAStarMilitaryUnit& CMilitaryUnitPath::GetSearch() {
    static CAStarMilitaryUnit search;
    return search;
}

CAStarMilitaryUnit& CMilitaryBigUnitPath::GetSearch() {
    static CAStarMilitaryBigUnit search;
    return search;
}

CAStarMilitaryUnit& CSoldierPath::GetSearch() {
    static CAStarSoldier search;
    return search;
}

// Must hand out the same object that FindPath gives the switches to; with another one the search
// would run without them.
CAStar64PlayerSector& CMilitaryUnitPath::PrepareSearch() {
    return GetSearch();
}

void CMilitaryUnitPath::FindPath(uint32_t startCell, uint32_t goalCell, int32_t direction, int32_t unitSize) {
    CAStarMilitaryUnit& search = GetSearch();
    SMilitarySearchSwitches switches;
    switches.AvoidCollisions = AvoidingCollisions;
    // Both the path and its class must agree: a big unit path keeps PrefersRoad at its default of
    // true, yet searches without roads because UsesRoads answers false.
    switches.PrefersRoad = PrefersRoad && UsesRoads();
    switches.Occupation = GetEntityServices().OccupationGrid;
    search.SetSwitches(switches);
    CPath::FindPath(startCell, goalCell, direction, unitSize);
    // The search outlives this path and serves the next one, so its switches and the grid pointer
    // must not stay behind.
    search.ClearSwitches();
    CanbeSmoothed = !AvoidingCollisions;
}

bool CMilitaryUnitPath::ComputeFinePath(const C2DVector& from, const C2DVector& to, float startOrientation,
                                        uintptr_t data) {
    FindFinePath(from, to, startOrientation, static_cast<int32_t>(data));
    return WayPoints.size() >= 2;
}

namespace {

// Scans the squares around the given one and answers true at the first that is in the way.
// Position and square are separate because distances are measured from the exact position while
// the scan is centred on the square.
bool IsOccupiedAround(int32_t blockSize, float radius, const C2DVector& position, const CGridPosition& square) {
    COccupationGrid* occupation = GetEntityServices().OccupationGrid;
    if (occupation == nullptr) return false;
    CSpiralPositionIterator spiral(occupation->GetBounds(), square.X, square.Y, blockSize + 1, 0);
    for (CGridPosition cell = spiral.GetFirstCell(); !spiral.IsAtEnd(); cell = spiral.Next()) {
        // Leaders are listed but add no count.
        const uint32_t count = occupation->GetCount(cell.X, cell.Y);
        // The count alone cannot tell an empty square, since one with just a leader on it has
        // count 0 but a list.
        if (count == 0 && occupation->GetFirstEntity(cell.X, cell.Y) == nullptr) continue;
        uint32_t listed = 0;
        uint32_t leaders = 0;
        for (CMovingEntity* occupant = occupation->GetFirstEntity(cell.X, cell.Y); occupant != nullptr;
             occupant = occupant->GetNextInOccupationCell()) {
            ++listed;
            if (dynamic_cast<const CMilitaryLeader*>(occupant) != nullptr) {
                ++leaders;
                continue;
            }
            if (occupant->IsMoving() || occupant->GetBlockSize() < blockSize) continue;
            // With radius 50, an occupant of block radius 100 at distance 140 is in the way, as 40
            // < 50; at distance 160 the gap is 60 and it is not.
            if (occupant->Position.GetDistance(position) - occupant->GetBlockRadius() < radius) return true;
        }
        // Decided after the walk, as it needs the totals: one listed leader alone gives 1 == 1,
        // and a count of 2 with one listed unit means that something unlisted covers the square.
        if ((listed > 0 && leaders == listed) || count > listed) return true;
    }
    return false;
}

}  // namespace

bool CMilitaryUnitPath::IsOccupiedByStandingUnit(int32_t blockSize, float radius, const C2DVector& position) {
    return IsOccupiedAround(blockSize, radius, position, CCoordConverter::WorldToGridPos(position));
}

bool CMilitaryUnitPath::IsOccupiedByStandingUnit(int32_t blockSize, float radius, int32_t column, int32_t row) {
    // Column 12, row 7 becomes the position (1200, 700); the square itself is passed on directly,
    // without converting back.
    const C2DVector position(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
    return IsOccupiedAround(blockSize, radius, position, CGridPosition(column, row));
}

}  // namespace EGL
