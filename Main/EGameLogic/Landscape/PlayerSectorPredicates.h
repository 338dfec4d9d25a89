#pragma once
// The grid-position predicates that ask the landscape's player sectors: the
// square belongs to one (or one of two) given player sectors, or to any
// sector of a type, for a player and unit size; and the same with a line
// of sight past a wall segment.  They read the landscape given at
// construction (the logic's current landscape when none is given) and
// refuse squares outside its grid and everything while there is none.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "Pathfinding/Search/GridPositionSearch.h"

namespace EGL {

class CLandscapeBase;

// The square's player sector for (player, type, unit size) is P (not 0).
class CUnblockedInPlayerSectorWithSizePredicate : public EPath::IGridPositionPredicate {
public:
    CUnblockedInPlayerSectorWithSizePredicate(uint32_t player, uint32_t sectorType, uint32_t sector,
                                              int32_t unitSize, const CLandscapeBase* landscape = nullptr);
    bool Test(int32_t column, int32_t row) override;

protected:
    // 0 outside the grid or without a landscape.
    uint32_t SectorAt(int32_t column, int32_t row) const;

    const CLandscapeBase* m_Landscape;
    uint32_t m_Player;
    uint32_t m_SectorType;
    uint32_t m_Sector;
    int32_t m_UnitSize;
};

// The square's player sector is P or Q (neither 0).
class CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate : public CUnblockedInPlayerSectorWithSizePredicate {
public:
    CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate(uint32_t player, uint32_t sectorType, uint32_t sector,
                                                       uint32_t otherSector, int32_t unitSize,
                                                       const CLandscapeBase* landscape = nullptr);
    bool Test(int32_t column, int32_t row) override;

private:
    uint32_t m_OtherSector;
};

// The square takes units of the size, and its player sector is P or Q
// (neither 0).
class CUnblockedInOnePlayerSectorWithSizePredicate : public EPath::IGridPositionPredicate {
public:
    CUnblockedInOnePlayerSectorWithSizePredicate(uint32_t player, uint32_t sectorType, uint32_t sector,
                                                 uint32_t otherSector, int32_t unitSize,
                                                 const CLandscapeBase* landscape = nullptr);
    bool Test(int32_t column, int32_t row) override;

private:
    CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate m_Sectors;
    const CLandscapeBase* m_Landscape;
    int32_t m_UnitSize;
};

// The square lies in some player sector of the type for the player and
// unit size.  Units that look for an approach position derive from it.
class CUnblockedInPlayerSectorTypeWithSizePredicate : public EPath::IGridPositionPredicate {
public:
    CUnblockedInPlayerSectorTypeWithSizePredicate(uint32_t player, uint32_t sectorType, int32_t unitSize,
                                                  const CLandscapeBase* landscape = nullptr);
    bool Test(int32_t column, int32_t row) override;
    void SetParameters(uint32_t player, uint32_t sectorType, int32_t unitSize);

protected:
    const CLandscapeBase* m_Landscape;
    uint32_t m_Player;
    uint32_t m_SectorType;
    int32_t m_UnitSize;
};

// Whether the straight line from a target to a point misses a wall
// segment.  The wall manager installs it; while none is installed there are
// no walls and every line misses.
using WallLineMissTest = bool (*)(uint32_t segment, const C2DVector& target, const C2DVector& point);
// Answers the previous one.
WallLineMissTest SetWallLineMissTest(WallLineMissTest test);
bool DoesLineMissWallSegment(uint32_t segment, const C2DVector& target, const C2DVector& point);

// In a player sector of the type, and the line from the target to the
// square's position misses the wall segment.
class CInPlayerSectorTypeNotShieldedByWall : public CUnblockedInPlayerSectorTypeWithSizePredicate {
public:
    CInPlayerSectorTypeNotShieldedByWall(uint32_t player, uint32_t sectorType, int32_t unitSize,
                                         uint32_t wallSegment, const C2DVector& target,
                                         const CLandscapeBase* landscape = nullptr);
    bool Test(int32_t column, int32_t row) override;

private:
    uint32_t m_WallSegment;
    C2DVector m_Target;
};

}  // namespace EGL
