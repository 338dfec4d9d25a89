/*
 * Decides square by square whether a grid search may take a square, judged by the player sector
 * found there. The tests share one lookup by player, sector type, square and unit size, in which 0
 * means no sector and so is not accepted as a match. The richer predicates extend or hold a
 * simpler one, and the wall variant adds a line test through a function pointer installed at run
 * time. The landscape is picked at construction and kept as a plain pointer, so it must outlive
 * the predicate.
 */
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"

#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"

namespace EGL {

namespace {

// Runs only in the constructors: a predicate that already exists keeps its landscape when the
// logic's current one changes.
const CLandscapeBase* LandscapeOrLogic(const CLandscapeBase* landscape) {
    return landscape != nullptr ? landscape : GetLogicLandscape();
}

uint32_t PlayerSectorAt(const CLandscapeBase* landscape, uint32_t player, uint32_t type, int32_t column,
                        int32_t row, int32_t unitSize) {
    // With 0 for a missing landscape, the callers need no null check of their own to refuse the
    // square.
    if (landscape == nullptr) return 0;
    return landscape->GetPlayerSectorAt(player, type, column, row, unitSize);
}

WallLineMissTest g_WallLineMissTest = nullptr;

}  // namespace

CUnblockedInPlayerSectorWithSizePredicate::CUnblockedInPlayerSectorWithSizePredicate(
    uint32_t player, uint32_t sectorType, uint32_t sector, int32_t unitSize, const CLandscapeBase* landscape)
    : m_Landscape(LandscapeOrLogic(landscape)),
      m_Player(player),
      m_SectorType(sectorType),
      m_Sector(sector),
      m_UnitSize(unitSize) {}

uint32_t CUnblockedInPlayerSectorWithSizePredicate::SectorAt(int32_t column, int32_t row) const {
    return PlayerSectorAt(m_Landscape, m_Player, m_SectorType, column, row, m_UnitSize);
}

bool CUnblockedInPlayerSectorWithSizePredicate::Test(int32_t column, int32_t row) {
    // Without the check for 0, a predicate built with sector 0 would accept exactly the squares
    // that have no sector.
    return m_Sector != 0 && SectorAt(column, row) == m_Sector;
}

CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate::CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate(
    uint32_t player, uint32_t sectorType, uint32_t sector, uint32_t otherSector, int32_t unitSize,
    const CLandscapeBase* landscape)
    : CUnblockedInPlayerSectorWithSizePredicate(player, sectorType, sector, unitSize, landscape),
      m_OtherSector(otherSector) {}

bool CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate::Test(int32_t column, int32_t row) {
    const uint32_t sector = SectorAt(column, row);
    // Each sector has its own check for 0, so one of them may be unset: with 5 and 0, a square in
    // sector 5 passes and a square without a sector does not.
    return (m_Sector != 0 && sector == m_Sector) || (m_OtherSector != 0 && sector == m_OtherSector);
}

CUnblockedInOnePlayerSectorWithSizePredicate::CUnblockedInOnePlayerSectorWithSizePredicate(
    uint32_t player, uint32_t sectorType, uint32_t sector, uint32_t otherSector, int32_t unitSize,
    const CLandscapeBase* landscape)
    : m_Sectors(player, sectorType, sector, otherSector, unitSize, landscape),
      m_Landscape(LandscapeOrLogic(landscape)),
      m_UnitSize(unitSize) {}

bool CUnblockedInOnePlayerSectorWithSizePredicate::Test(int32_t column, int32_t row) {
    // This comes before the size lookup, which is therefore asked only about squares inside the
    // grid.
    if (m_Landscape == nullptr || !m_Landscape->IsInsideSquareGrid(column, row)) return false;
    // A square whose largest unit size is 2 takes units of size 1 and 2 and refuses size 3.
    if (static_cast<int32_t>(m_Landscape->GetMaxUnitSizeAt(column, row)) < m_UnitSize) return false;
    return m_Sectors.Test(column, row);
}

CUnblockedInPlayerSectorTypeWithSizePredicate::CUnblockedInPlayerSectorTypeWithSizePredicate(
    uint32_t player, uint32_t sectorType, int32_t unitSize, const CLandscapeBase* landscape)
    : m_Landscape(LandscapeOrLogic(landscape)), m_Player(player), m_SectorType(sectorType), m_UnitSize(unitSize) {}

bool CUnblockedInPlayerSectorTypeWithSizePredicate::Test(int32_t column, int32_t row) {
    return PlayerSectorAt(m_Landscape, m_Player, m_SectorType, column, row, m_UnitSize) != 0;
}

// Lets one predicate object serve several searches; the landscape stays the one chosen at
// construction.
void CUnblockedInPlayerSectorTypeWithSizePredicate::SetParameters(uint32_t player, uint32_t sectorType,
                                                                  int32_t unitSize) {
    m_Player = player;
    m_SectorType = sectorType;
    m_UnitSize = unitSize;
}

// Handing back the previous test lets a caller install its own for a while and then restore the
// old one.
WallLineMissTest SetWallLineMissTest(WallLineMissTest test) {
    const WallLineMissTest previous = g_WallLineMissTest;
    g_WallLineMissTest = test;
    return previous;
}

bool DoesLineMissWallSegment(uint32_t segment, const C2DVector& target, const C2DVector& point) {
    // The null check has to come first, as it keeps the empty pointer from being called.
    return g_WallLineMissTest == nullptr || g_WallLineMissTest(segment, target, point);
}

CInPlayerSectorTypeNotShieldedByWall::CInPlayerSectorTypeNotShieldedByWall(uint32_t player, uint32_t sectorType,
                                                                           int32_t unitSize, uint32_t wallSegment,
                                                                           const C2DVector& target,
                                                                           const CLandscapeBase* landscape)
    : CUnblockedInPlayerSectorTypeWithSizePredicate(player, sectorType, unitSize, landscape),
      m_WallSegment(wallSegment),
      m_Target(target) {}

bool CInPlayerSectorTypeNotShieldedByWall::Test(int32_t column, int32_t row) {
    // The sector test goes first, so the line test runs only for squares that a unit could use
    // anyway.
    if (!CUnblockedInPlayerSectorTypeWithSizePredicate::Test(column, row)) return false;
    // Squares lie 100 world units apart: column 3, row 5 becomes (300, 500).
    const C2DVector square(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
    return DoesLineMissWallSegment(m_WallSegment, m_Target, square);
}

}  // namespace EGL
