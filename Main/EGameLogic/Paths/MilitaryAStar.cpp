/*
 * Prices a step onto a square for three kinds of military search. Each StepCost starts from the
 * direction's base cost, 10 straight or 14 diagonal, and changes it by what m_Switches asks for
 * and what the grids say about the square. The occupancy tests read the units from
 * m_Switches.Occupation and find nothing when it is null. GetStepCost prices one step through the
 * same virtual method, without running a search.
 */
#include "EGameLogic/Paths/MilitaryAStar.h"

#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Grid/GridMaxUnitSizes.h"

namespace EGL {

namespace {

constexpr uint32_t kRoadBits = EPath::CellRoad | EPath::CellTrail;

bool IsMilitaryLeader(const CMovingEntity* entity) { return dynamic_cast<const CMilitaryLeader*>(entity) != nullptr; }

}  // namespace

int32_t CAStarMilitaryUnit::GetStepCost(const EPath::CGrid& grid, const EPath::CGridMaxUnitSizes& sizes,
                                        int32_t unitSize, int32_t x, int32_t y, int32_t direction) {
    // These members stay set after the call and point at the caller's grids. The StepCost
    // overrides here ignore the last argument, 7.
    m_Grid = &grid;
    m_MaxUnitSizes = &sizes;
    m_UnitSize = unitSize;
    return StepCost(x, y, grid.GetIndex(x, y), direction & 7, 7);
}

bool CAStarMilitaryUnit::HasStandingOccupant(int32_t x, int32_t y) const {
    COccupationGrid* occupation = m_Switches.Occupation;
    if (occupation == nullptr) return false;
    const uint32_t count = occupation->GetCount(x, y);
    if (count == 0) return false;
    uint32_t moving = 0;
    for (CMovingEntity* occupant = occupation->GetFirstEntity(x, y); occupant != nullptr && occupant->IsMoving();
         occupant = occupant->GetNextInOccupationCell()) {
        ++moving;
    }
    // The walk stops at the first standing unit. Two units, both moving, give 2 < 2, so false; a
    // count of 2 with one moving unit listed gives 1 < 2, so true.
    return moving < count;
}

int32_t CAStarMilitaryUnit::StepCost(int32_t x, int32_t y, int32_t cellIndex, int32_t direction, int32_t) const {
    const int32_t base = BaseCost(direction);
    // Returns in both cases, so the road discount is out of reach while avoiding collisions.
    // Otherwise a straight road step costs 10 - 3 = 7 and a diagonal one 11.
    if (m_Switches.AvoidCollisions) return HasStandingOccupant(x, y) ? base + kOccupiedCost : base;
    if (m_Switches.PrefersRoad && (m_Grid->GetCellAt(cellIndex) & kRoadBits) != 0) return base - kRoadDiscount;
    return base;
}

int32_t CAStarSoldier::StepCost(int32_t x, int32_t y, int32_t, int32_t direction, int32_t) const {
    const int32_t base = BaseCost(direction);
    return m_Switches.AvoidCollisions && HasStandingOccupant(x, y) ? base + kOccupiedCost : base;
}

bool CAStarMilitaryBigUnit::HasLargeOccupantNear(int32_t x, int32_t y) const {
    COccupationGrid* occupation = m_Switches.Occupation;
    if (occupation == nullptr) return false;
    CSpiralPositionIterator spiral(occupation->GetBounds(), x, y, m_UnitSize, 0);
    for (CGridPosition square = spiral.GetFirstCell(); !spiral.IsAtEnd(); square = spiral.Next()) {
        const uint32_t count = occupation->GetCount(square.X, square.Y);
        if (count == 0) continue;
        uint32_t listed = 0;
        for (CMovingEntity* occupant = occupation->GetFirstEntity(square.X, square.Y); occupant != nullptr;
             occupant = occupant->GetNextInOccupationCell()) {
            // Unlike HasStandingOccupant, this counts moving units too. A leader is passed over
            // but still raises listed, so that it does not look like a unit covering the square
            // from elsewhere.
            if (!IsMilitaryLeader(occupant) && occupant->GetBlockSize() >= m_UnitSize) return true;
            ++listed;
        }
        if (count > listed) return true;
    }
    return false;
}

int32_t CAStarMilitaryBigUnit::StepCost(int32_t x, int32_t y, int32_t, int32_t direction, int32_t) const {
    int32_t cost = BaseCost(direction);
    if (!m_Switches.AvoidCollisions) return cost;
    // A unit of size 2 pays on squares that take at most size 2. The extras add up: diagonal,
    // narrow and occupied is 14 + 20 + 512 = 546.
    if (m_MaxUnitSizes->Get(x, y) < m_UnitSize + 1) cost += kNarrowCost;
    if (HasLargeOccupantNear(x, y)) cost += kOccupiedCost;
    return cost;
}

}  // namespace EGL
