/*
 * Finds the place a unit should walk to in order to attack a target. Find works out where the unit
 * starts from, collects at most one candidate for each attack point of the target, and keeps one
 * that lies in a player sector of a start, either the first or the one with the shortest walk.
 * When none is left and the mode can attack over walls, FindLaunchPosition searches again,
 * restricted to the sectors of the starts. The output position is written only when the result is
 * true.
 */
#include "EGameLogic/Military/AttackPositionSearch.h"

#include <algorithm>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Military/AttackPositionPredicates.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Paths/WalkDistance.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallManager.h"

namespace EGL {

namespace {

constexpr float kSamePosition = 1e-10f;
constexpr int32_t kSectorModeFair = 2;
constexpr uint32_t kSectorTypeMilitary = 2;
constexpr uint32_t kSectorTypeFair = 3;

bool IsBlockingStructure(CEntity& entity) {
    return entity.GetBlockedWallSegmentID() != 0 || entity.GetBlockedMountableBuildingID() != 0 ||
           entity.GetBlockedSiegeTowerID() != 0;
}

// The candidates of the running search; one vector serves every search.
std::vector<C2DVector>& Candidates() {
    // Shared by all searches, so Find clears it before filling it, and no second Find may begin
    // while one is still reading it.
    static std::vector<C2DVector> candidates;
    return candidates;
}

}  // namespace

// A block size below 1 is raised to 1, so that sector lookups always get a valid size. The reach
// adds both block radii, which makes the mode's ranges count from edge to edge: with radii 1 and 2
// and a MaxRange of 10, the centres may be 13 apart.
CAttackPositionSearch::CAttackPositionSearch(const CBaseFightBehavior& fight, CEntity& unit, CEntity& target,
                                             const CAttackMode& mode, int32_t sectorMode)
    : m_Fight(fight),
      m_Unit(unit),
      m_Target(target),
      m_Mode(mode),
      m_Landscape(GetLogicLandscape()),
      m_SectorType(sectorMode == kSectorModeFair ? kSectorTypeFair : kSectorTypeMilitary),
      m_Player(unit.PlayerID),
      m_Size(std::max(unit.GetBlockSize(), 1)),
      m_OwnRadius(unit.GetBlockRadius()),
      m_Reach(unit.GetBlockRadius() + target.GetBlockRadius()) {}

// Zero means that the position has no player sector; callers must rule it out before comparing
// sectors.
uint32_t CAttackPositionSearch::PlayerSectorAt(const C2DVector& position) const {
    const CGridPosition cell = CCoordConverter::WorldToGridPos(position);
    return m_Landscape->GetPlayerSectorAt(static_cast<uint32_t>(m_Player), m_SectorType, cell.X, cell.Y, m_Size);
}

bool CAttackPositionSearch::IsInSector(const C2DVector& position) const {
    return m_Landscape->GetSectorAtPositionForSize(position, m_Size) != 0;
}

float CAttackPositionSearch::WalkDistance(const C2DVector& from, const C2DVector& to) const {
    return GetWalkDistanceService()->GetWalkDistance(m_Player, static_cast<int32_t>(m_SectorType), from, to,
                                                     CWalkDistance::kUnreachable, m_Size);
}

bool CAttackPositionSearch::AreBothBlockingNothing() const {
    return !IsBlockingStructure(m_Unit) && !IsBlockingStructure(m_Target);
}

// Fills one or two starts with their player sectors. A plain unit starts where it stands, one on a
// structure where that lets it off, and one inside a building at the building's approach position.
// Fails when no such place is known or no start lies in a sector.
bool CAttackPositionSearch::FindStartPositions() {
    m_Start[0] = m_Unit.Position;
    m_Start[1] = C2DVector();
    bool second = false;
    if (IsBlockingStructure(m_Unit)) {
        // From where the structure lets the unit off.
        C2DVector position;
        C2DVector other;
        if (!m_Unit.GetBlockingObjectPosition(position, other, m_Size)) return false;
        m_Start[0] = position;
        m_Start[1] = other;
        // A second position at the origin stands for none.
        second = !other.IsNearlyZero(kSamePosition);
    } else if (const uint32_t inside = CEntity::GetAttachedEntityOfType(m_Unit.ObservedEntities,
                                                                        ATTACHMENT_SETTLER_ENTERED_BUILDING)) {
        const auto* building = dynamic_cast<const CBuilding*>(CBehavior::GetEntityIfValid(inside));
        if (building == nullptr) return false;
        m_Start[0] = building->GetApproachPositionForSize(m_Size);
    }
    m_StartSector[0] = PlayerSectorAt(m_Start[0]);
    // A missing second start gets sector 0, which the later comparisons never accept as a match.
    m_StartSector[1] = second ? PlayerSectorAt(m_Start[1]) : 0;
    return IsInSector(m_Start[0]) || (second && IsInSector(m_Start[1]));
}

void CAttackPositionSearch::GetTargetPoints(std::vector<C2DVector>& points) const {
    // A unit that blocks a wall segment is attacked at the segment's points.
    CEntity* source = CBehavior::GetEntityIfValid(m_Target.GetBlockedWallSegmentID());
    if (source == nullptr) source = &m_Target;
    std::vector<C2DVector> offsets;
    source->GetAttackPoints(offsets);
    // With no attack points the zero offset stands in, so the callers always have at least one
    // point to search around.
    if (offsets.empty()) offsets.emplace_back(0.0f, 0.0f);
    points.clear();
    for (const C2DVector& offset : offsets) points.push_back(CBaseFightBehavior::GetAttackPoint(*source, offset));
}

template <class TPredicate>
C2DVector CAttackPositionSearch::SearchRing(const C2DVector& point, TPredicate& predicate, float minimum,
                                            float maximum) const {
    C2DVector found;
    m_Landscape->FindPositionInTorus(found, point, point, &predicate, maximum, minimum);
    // A result equal to the centre is read as nothing found. The first square noted by the
    // predicate then replaces it, even though a unit may stand there; without such a square the
    // centre itself is returned, and callers must treat that as failure.
    if (found.IsNearlyEqual(point, kSamePosition) && predicate.GetFilter().HasFallback()) {
        found = predicate.GetFilter().GetFallback();
    }
    return found;
}

C2DVector CAttackPositionSearch::FindApproachInRing(const C2DVector& point, float minimum, float maximum) const {
    const auto player = static_cast<uint32_t>(m_Player);
    if (dynamic_cast<const CWallBase*>(&m_Target) != nullptr) {
        // The line goes to the attack point on the searcher's side: the one
        // to the wall's own middle always meets the wall.
        CWallAttackApproachPosNotShieldedByWallPredicate predicate(m_Landscape, player, m_SectorType, m_Size,
                                                                   m_Target.GetID(), point, m_OwnRadius);
        return SearchRing(point, predicate, minimum, maximum);
    }
    CAttackApproachPosPredicate predicate(m_Landscape, player, m_SectorType, m_Size, m_OwnRadius);
    const C2DVector found = SearchRing(point, predicate, minimum, maximum);
    const CWallManager* walls = GetWallManager();
    // The wall test comes after the first search, so the costlier predicate, which tests a line
    // for each square, runs only when a wall really lies between.
    if (walls == nullptr || walls->IsLineFreeOfWalls(point, found, 0)) return found;
    // A wall stands between: a place from where the line to the target is
    // clear.
    CAttackApproachPosNotShieldedByWallPredicate clear(m_Landscape, player, m_SectorType, m_Size, m_OwnRadius,
                                                       m_Target.Position);
    return SearchRing(point, clear, minimum, maximum);
}

bool CAttackPositionSearch::Find(EForm form, C2DVector& out) {
    if (m_Landscape == nullptr || !FindStartPositions()) return false;
    std::vector<C2DVector>& candidates = Candidates();
    candidates.clear();

    const float maximum = m_Reach + m_Mode.MaxRange;
    // Example with a reach of 3, MinRange 5 and MaxRange 20: the ring runs from 8 to 23. With a
    // MinRange of 1 it would start at 0.
    float minimum = m_Mode.MinRange < 2.0f ? 0.0f : m_Reach + m_Mode.MinRange;
    const bool tooNear =
        m_Fight.TestRange(m_Unit.Position, m_Target, m_Mode.MinRange, m_Mode.MaxRange) ==
        CBaseFightBehavior::kRangeTooNear;
    // The inner limit holds only for a unit that is too near now, and not even then if the mode
    // waives it while the unit or the target is on a structure.
    if (!tooNear || (m_Mode.NoMinRangeWhenNotOnGround && !AreBothBlockingNothing())) minimum = 0.0f;

    std::vector<C2DVector> points;
    GetTargetPoints(points);
    for (const C2DVector& point : points) {
        // A unit that need not back off tries a corner square at the point first; when there is
        // one, the ring search for this point is skipped.
        if (!tooNear) {
            CAttackApproachPosPredicate close(m_Landscape, static_cast<uint32_t>(m_Player), m_SectorType, m_Size,
                                              m_OwnRadius);
            int32_t column = 0;
            int32_t row = 0;
            if (m_Landscape->FindCornerSquare(point, close, column, row)) {
                candidates.push_back(CCoordConverter::GridToWorldPos(CGridPosition(column, row)));
                continue;
            }
        }
        const C2DVector found = FindApproachInRing(point, minimum, maximum);
        const float squared = found.GetSquaredDistance(point);
        // Checked again here because the search may hand back the centre or a fallback square.
        // Squared distances save the square root.
        if (!found.IsNearlyEqual(point, kSamePosition) && squared >= minimum * minimum &&
            squared <= maximum * maximum && IsInSector(found)) {
            candidates.push_back(found);
        }
    }

    // Starting at the unreachable value with a strict comparison means that a candidate without a
    // path is never kept.
    float best = CWalkDistance::kUnreachable;
    bool kept = false;
    for (const C2DVector& candidate : candidates) {
        // Corner squares were added without this test, so it is made here for all candidates.
        if (!IsInSector(candidate)) continue;
        const uint32_t sector = PlayerSectorAt(candidate);
        if (sector == 0 || (sector != m_StartSector[0] && sector != m_StartSector[1])) continue;
        if (form == FormFirstFound) {
            out = candidate;
            return true;
        }
        for (int32_t i = 0; i < 2; ++i) {
            if (m_StartSector[i] == 0) continue;
            // The unit would already be there, so no walk can be shorter.
            if (candidate.IsNearlyEqual(m_Start[i], kSamePosition)) {
                out = candidate;
                return true;
            }
            const float distance = WalkDistance(m_Start[i], candidate);
            if (distance < best) {
                best = distance;
                out = candidate;
                kept = true;
            }
        }
    }
    if (kept) return true;
    return m_Mode.CanAttackOverWalls && FindLaunchPosition(form, out);
}

// Unlike Find, this keeps the inner limit whether or not the unit is too near, and it works out
// the starts itself, so it needs no earlier call.
bool CAttackPositionSearch::FindLaunchPosition(EForm form, C2DVector& out) {
    if (m_Landscape == nullptr || !FindStartPositions()) return false;
    const float maximum = m_Reach + m_Mode.MaxRange;
    const float minimum = m_Mode.MinRange < 2.0f ? 0.0f : m_Reach + m_Mode.MinRange;
    float best = CWalkDistance::kUnreachable;
    std::vector<C2DVector> points;
    GetTargetPoints(points);
    for (const C2DVector& point : points) {
        if (point.IsNearlyEqual(m_Unit.Position, kSamePosition)) {
            out = point;
            return true;
        }
        // Built anew for each point, so that a fallback noted around one point cannot be returned
        // for the next.
        CLaunchPosPredicate predicate(m_Landscape, static_cast<uint32_t>(m_Player), m_SectorType, m_StartSector[0],
                                      m_StartSector[1], m_Size, m_OwnRadius);
        const C2DVector found = SearchRing(point, predicate, minimum, maximum);
        const float squared = found.GetSquaredDistance(point);
        if (found.IsNearlyEqual(point, kSamePosition) || squared < minimum * minimum ||
            squared > maximum * maximum) {
            continue;
        }
        const uint32_t sector = PlayerSectorAt(found);
        // Picks the start whose sector holds the square, the first one if both share it, and only
        // the walk from that start is measured. Sector 0 gives -1 and the point is dropped.
        const int32_t start = sector != 0 && sector == m_StartSector[0]   ? 0
                              : sector != 0 && sector == m_StartSector[1] ? 1
                                                                          : -1;
        if (start < 0) continue;
        if (form == FormFirstFound) {
            out = found;
            return true;
        }
        const float distance = WalkDistance(m_Start[start], found);
        if (distance < best) {
            best = distance;
            out = found;
        }
    }
    // Still at the unreachable value when no point gave a square that can be walked to.
    return best < CWalkDistance::kUnreachable;
}

}  // namespace EGL
