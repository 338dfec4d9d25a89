#pragma once
// The window searches of military units.  They keep the player-sector
// rules and change only what stepping onto a square costs:
//   CAStarMilitaryUnit      roads cost less for units that prefer them; when
//                           avoiding collisions, squares where some unit
//                           stands cost 512 more and roads give nothing.
//   CAStarSoldier           the same without the road rule.
//   CAStarMilitaryBigUnit   never a road rule; when avoiding collisions,
//                           narrow squares cost 20 more and units of the
//                           searcher's size or larger nearby 512 more.
// The switches belong to one search: the path sets them just before it
// runs and clears them afterwards, so that nothing carries over into the
// next search of another unit.

#include <cstdint>

#include "Pathfinding/Search/AStar64PlayerSector.h"

namespace EPath {
class CGrid;
class CGridMaxUnitSizes;
}  // namespace EPath

namespace EGL {

class COccupationGrid;

struct SMilitarySearchSwitches {
    bool AvoidCollisions = false;
    bool PrefersRoad = false;
    // The units by square; without one no square counts as occupied.
    COccupationGrid* Occupation = nullptr;
};

class CAStarMilitaryUnit : public CAStar64PlayerSector {
public:
    static constexpr int32_t kOccupiedCost = 512;
    static constexpr int32_t kRoadDiscount = 3;
    static constexpr int32_t kNarrowCost = 20;

    void SetSwitches(const SMilitarySearchSwitches& switches) { m_Switches = switches; }
    void ClearSwitches() { m_Switches = SMilitarySearchSwitches(); }
    const SMilitarySearchSwitches& GetSwitches() const { return m_Switches; }

    // The cost of entering the square (x, y) in the direction (0 to 7; even
    // directions are diagonal) for a unit of the size, on the grids given.
    int32_t GetStepCost(const EPath::CGrid& grid, const EPath::CGridMaxUnitSizes& sizes, int32_t unitSize, int32_t x,
                        int32_t y, int32_t direction);

protected:
    int32_t StepCost(int32_t x, int32_t y, int32_t cellIndex, int32_t direction, int32_t steps) const override;
    static int32_t BaseCost(int32_t direction) { return (direction & 1) != 0 ? 10 : 14; }
    // Some occupant of the square stands (the list of the square, walked
    // while its occupants move, ends before the square's count).
    bool HasStandingOccupant(int32_t x, int32_t y) const;

    SMilitarySearchSwitches m_Switches;
};

class CAStarSoldier : public CAStarMilitaryUnit {
protected:
    int32_t StepCost(int32_t x, int32_t y, int32_t cellIndex, int32_t direction, int32_t steps) const override;
};

class CAStarMilitaryBigUnit : public CAStarMilitaryUnit {
protected:
    int32_t StepCost(int32_t x, int32_t y, int32_t cellIndex, int32_t direction, int32_t steps) const override;

private:
    // A unit of the searcher's size or larger within the unit size around
    // the square (military leaders do not count), or a square
    // there that more units cover than stand on it.
    bool HasLargeOccupantNear(int32_t x, int32_t y) const;
};

}  // namespace EGL
