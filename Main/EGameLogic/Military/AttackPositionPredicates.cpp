/*
 * Decides square by square whether a unit could stand there to attack. Each predicate runs its
 * sector test first, then the wall test where it has one, and last the shared filter, which notes
 * the first square to reach it and refuses occupied ones. The filter keeps that note as long as
 * the predicate lives, so each search needs a fresh predicate.
 */
#include "EGameLogic/Military/AttackPositionPredicates.h"

#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/Walls/WallManager.h"

namespace EGL {

bool CApproachSquareFilter::Accept(int32_t column, int32_t row) {
    // The note is taken before the occupation test, so the fallback may itself be an occupied
    // square.
    if (!m_HasFallback) {
        m_HasFallback = true;
        m_Fallback = CCoordConverter::GridToWorldPos(CGridPosition(column, row));
    }
    return !CMilitaryUnitPath::IsOccupiedByStandingUnit(m_UnitSize, m_Radius, column, row);
}

bool CApproachSquareFilter::IsOccupiedAt(const C2DVector& position) const {
    return CMilitaryUnitPath::IsOccupiedByStandingUnit(m_UnitSize, m_Radius, position);
}

CLaunchPosPredicate::CLaunchPosPredicate(const CLandscapeBase* landscape, uint32_t player, uint32_t sectorType,
                                         uint32_t sector, uint32_t otherSector, int32_t unitSize, float radius)
    : CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate(player, sectorType, sector, otherSector, unitSize,
                                                         landscape),
      m_Filter(unitSize, radius) {}

bool CLaunchPosPredicate::Test(int32_t column, int32_t row) {
    // The order matters: the short circuit keeps squares outside the two sectors away from Accept,
    // which would otherwise note one of them as fallback.
    return CUnblockedInOneOfTwoPlayerSectorsWithSizePredicate::Test(column, row) && m_Filter.Accept(column, row);
}

CAttackApproachPosPredicate::CAttackApproachPosPredicate(const CLandscapeBase* landscape, uint32_t player,
                                                         uint32_t sectorType, int32_t unitSize, float radius)
    : CUnblockedInPlayerSectorTypeWithSizePredicate(player, sectorType, unitSize, landscape),
      m_Filter(unitSize, radius) {}

bool CAttackApproachPosPredicate::Test(int32_t column, int32_t row) {
    return CUnblockedInPlayerSectorTypeWithSizePredicate::Test(column, row) && m_Filter.Accept(column, row);
}

CAttackApproachPosNotShieldedByWallPredicate::CAttackApproachPosNotShieldedByWallPredicate(
    const CLandscapeBase* landscape, uint32_t player, uint32_t sectorType, int32_t unitSize, float radius,
    const C2DVector& target)
    : CAttackApproachPosPredicate(landscape, player, sectorType, unitSize, radius), m_Target(target) {}

bool CAttackApproachPosNotShieldedByWallPredicate::Test(int32_t column, int32_t row) {
    // Calls the sector test two levels up and not the direct base, whose Test would already run
    // the filter and could note a square behind a wall as fallback.
    if (!CUnblockedInPlayerSectorTypeWithSizePredicate::Test(column, row)) return false;
    const CWallManager* walls = GetWallManager();
    // Without a wall manager no line counts as crossed and the sector test alone decides.
    if (walls != nullptr &&
        !walls->IsLineFreeOfWalls(m_Target, CCoordConverter::GridToWorldPos(CGridPosition(column, row)), 0)) {
        return false;
    }
    return m_Filter.Accept(column, row);
}

CWallAttackApproachPosNotShieldedByWallPredicate::CWallAttackApproachPosNotShieldedByWallPredicate(
    const CLandscapeBase* landscape, uint32_t player, uint32_t sectorType, int32_t unitSize, uint32_t wall,
    const C2DVector& target, float radius)
    : CInPlayerSectorTypeNotShieldedByWall(player, sectorType, unitSize, wall, target, landscape),
      m_Filter(unitSize, radius) {}

bool CWallAttackApproachPosNotShieldedByWallPredicate::Test(int32_t column, int32_t row) {
    return CInPlayerSectorTypeNotShieldedByWall::Test(column, row) && m_Filter.Accept(column, row);
}

}  // namespace EGL
