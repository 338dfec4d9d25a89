/*
 * Gives a moving entity its next waypoint by planning on two levels: a coarse list of points
 * towards the target and a fine list towards one coarse point at a time. GetNextWaypoint hands out
 * the current fine point until the unit stands on it; AdvanceFineWaypoint then steps on, plans the
 * next fine stretch or extends the coarse list. RecomputePath drops both lists and starts again
 * from the unit. Each list has an index that must change with it, -1 meaning no path. The path
 * object has to be created by one of the two init methods before a fine path can be planned.
 */
#include "EGameLogic/Movement/DefaultMovement.h"

#include <cmath>

#include "EGameLogic/Core/AngleWrap.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Paths/CoarsePath.h"
#include "EGameLogic/Paths/Path.h"
#include "EGameLogic/Paths/PathStraightener.h"
#include "EGameLogic/Paths/PositionList.h"
#include "Pathfinding/Search/GridPositionSearch.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBehaviorDefaultMovement, EGL::CBehaviorDefaultMovement::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kDefaultMoveOptional = Tw::SerializationFlagOptional;
constexpr float kDefaultMoveTolerance = 1e-10f;

// One switch for all units at once; it is not in the member table, so a loaded unit uses whatever
// is set at that moment.
bool g_FavourPrunedCoarseWaypoints = true;

// The tolerance is tiny, so a unit counts as standing on a waypoint only when its position
// practically equals it. A merely close position does not advance the path.
bool SameSpot(const C2DVector& a, const C2DVector& b) { return a.IsNearlyEqual(b, kDefaultMoveTolerance); }
C2DVector Direction(float radians) { return C2DVector(std::cos(radians), std::sin(radians)); }

}  // namespace

void CBehaviorDefaultMovement::SetPrunedCoarseWaypointFavoring(bool enabled) {
    g_FavourPrunedCoarseWaypoints = enabled;
}
bool CBehaviorDefaultMovement::IsPrunedCoarseWaypointFavoring() { return g_FavourPrunedCoarseWaypoints; }

CBehaviorDefaultMovement::CBehaviorDefaultMovement() = default;
CBehaviorDefaultMovement::~CBehaviorDefaultMovement() = default;

void CBehaviorDefaultMovement::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CBehaviorDefaultMovement;
        Tw::InitMemberDescBaseClass<S, CMovementBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, StartSplineEndIndex), "StartSplineEndIndex", kDefaultMoveOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, EndSplineStartIndex), "EndSplineStartIndex", kDefaultMoveOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, FineWayPointIndex), "FineWayPointIndex", kDefaultMoveOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, CoarseWaypointIndex), "CoarseWaypointIndex", kDefaultMoveOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, WaypointsBeforeNewFinePath),
                                "WaypointsBeforeNewFinePath", kDefaultMoveOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, SmoothPath), "SmoothPath", kDefaultMoveOptional);
        // The spelling of this key is part of the saved data; a changed key would no longer match
        // what was written under this one.
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, m_Straighten), "StraigthenPath", kDefaultMoveOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, SplinePathEnds), "SplinePathEnds", kDefaultMoveOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, RememberedTargetOrientation),
                               "RememberedTargetOrientation", kDefaultMoveOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, SplineControlDistance), "SplineControlDistance",
                                kDefaultMoveOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, TargetOrientation), "TargetOrientation", kDefaultMoveOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(S, TargetPosition), "TargetPosition",
                                                  kDefaultMoveOptional);
    });
    table.Serialize(serializer, this);
    SerializePositionList(serializer, FineWPs, "FineWPs", "WP", 1);
    SerializePositionList(serializer, CoarseWPs, "CoarseWPs", "WP", 1);
    if (serializer->IsReading()) {
        // Outside input: an index outside its list drops that list, so the
        // unit plans anew instead of reading past it.
        if (FineWayPointIndex < -1 || FineWayPointIndex >= static_cast<int32_t>(FineWPs.size())) ClearFinePath();
        // Runs after the table and both lists are read, since it compares the two. With four
        // points, -1 and 0 to 3 pass, while 4 drops the list.
        if (CoarseWaypointIndex < -1 || CoarseWaypointIndex >= static_cast<int32_t>(CoarseWPs.size())) {
            ClearCoarsePath();
        }
    }
}

bool CBehaviorDefaultMovement::AcceptsProps(const CBehaviorProps* props) const {
    return dynamic_cast<const CBehaviorDefaultMovementProps*>(props) != nullptr;
}

const CBehaviorDefaultMovementProps* CBehaviorDefaultMovement::GetDefaultProps() const {
    return dynamic_cast<const CBehaviorDefaultMovementProps*>(m_MovementProps);
}

std::unique_ptr<CPath> CBehaviorDefaultMovement::CreatePath() { return std::make_unique<CPath>(); }

void CBehaviorDefaultMovement::InitFromProperties(CBehaviorProps* props) {
    CMovementBehavior::InitFromProperties(props);
    const CBehaviorDefaultMovementProps* own = GetDefaultProps();
    // The base class runs first because the entity and the props are checked as it leaves them.
    if (IsEntityInvalid() || own == nullptr) return;
    m_Path = CreatePath();
    if (m_Path == nullptr) {
        DeleteEntity();
        return;
    }
    SetPathParameter(own->TurnRadius);
    m_Straighten = own->StraightenPath;
    SplineControlDistance = 200.0f;
}

// The path object is not in the member table, so it has to be made anew. The straighten flag and
// the control distance are in the table and keep their loaded values, which is why they are not
// set from the props here.
void CBehaviorDefaultMovement::InitAfterLoad(CBehaviorProps* props) {
    CMovementBehavior::InitAfterLoad(props);
    const CBehaviorDefaultMovementProps* own = GetDefaultProps();
    if (IsEntityInvalid() || own == nullptr) return;
    m_Path = CreatePath();
    if (m_Path == nullptr) {
        DeleteEntity();
        return;
    }
    // As at creation: a loaded unit plans its paths as the saved one did.
    SetPathParameter(own->TurnRadius);
}

void CBehaviorDefaultMovement::SetPathParameter(uint32_t value) {
    // Does nothing without a path object, so the init methods must call this after CreatePath, or
    // the turn radius is lost.
    if (m_Path != nullptr) m_Path->SetTurnRadius(value);
}

void CBehaviorDefaultMovement::GetDebugCoarseWaypoints(std::vector<C2DVector>& out) const {
    out.clear();
    // Only the points still ahead are listed; the ones before the index are left out, and no path
    // gives an empty result.
    if (CoarseWaypointIndex < 0) return;
    for (size_t i = static_cast<size_t>(CoarseWaypointIndex); i < CoarseWPs.size(); ++i) out.push_back(CoarseWPs[i]);
}

void CBehaviorDefaultMovement::ClearFinePath() {
    FineWPs.clear();
    // List and index are reset together: an old index kept with an empty list would point past its
    // end.
    FineWayPointIndex = -1;
}

void CBehaviorDefaultMovement::ClearCoarsePath() {
    CoarseWPs.clear();
    CoarseWaypointIndex = -1;
}

void CBehaviorDefaultMovement::ClearPaths() {
    ClearFinePath();
    ClearCoarsePath();
}

const CLandscapeBase* CBehaviorDefaultMovement::GetLandscape() const { return GetLogicLandscape(); }

uint32_t CBehaviorDefaultMovement::TileAt(const C2DVector& position) const {
    const CLandscapeBase* landscape = GetLandscape();
    // Zero stands for no tile here and in the callers, which stop or leave the point out when they
    // get it.
    return landscape != nullptr ? landscape->GetTileAt(position) : 0;
}

// ---- turning -----------------------------------------------------------------

bool CBehaviorDefaultMovement::TurnTowards(float a) {
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return true;
    const float b = entity->Orientation;
    if (a == b) return true;
    const CBehaviorDefaultMovementProps* props = GetDefaultProps();
    // A speed of a full turn or more reaches any direction in one step, so the angle is set
    // directly.
    if (props != nullptr && (props->InfiniteRotationSpeed || props->RotationSpeed >= CEntity::kTwoPi)) {
        entity->SetOrientation(a);
        return true;
    }
    const float r = GetCurrentRotationSpeed();
    // d is the way round with falling angles and e the way with rising ones; the shorter one is
    // taken. From b = 0.5 to a = 6.0, d is about 0.78 and e is 5.5, so the unit turns down through
    // zero. The sums hold for angles within one full turn.
    const float d = a <= b ? b - a : b + CEntity::kTwoPi - a;
    const float e = a >= b ? a - b : a + CEntity::kTwoPi - b;
    const float m = std::min(d, e);
    // Written as a negation so that an angle that is not a number also ends here instead of
    // reaching SetOrientation.
    if (!(m > 0.0f)) return true;
    float h = d >= e ? e : -d;
    // The step is cut to the rotation speed but keeps its sign; a smaller rest is turned in full,
    // so the unit does not overshoot.
    if (!(r > m)) h = std::copysign(r, h);
    entity->SetOrientation(b + h);
    // True comes one step early, as soon as no more than one further step is left. With r = 0.3
    // and m = 0.5 the unit still lacks 0.2 and the result is already true.
    return 2.0f * r >= m;
}

// ---- the next waypoint ---------------------------------------------------------

C2DVector CBehaviorDefaultMovement::FailMovement() {
    // Returns the unit's own position as the waypoint, so the caller is given nowhere to go after
    // the movement has ended.
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return C2DVector();
    entity->EndMovement(CMovingEntity::StateFailed, 0);
    return entity->Position;
}

bool CBehaviorDefaultMovement::NeedsNewPath() {
    CMovingEntity* entity = GetMovingEntity();
    // Each flag is cleared when it is seen, so it causes one new plan. If both are set, only this
    // one is used up now and the other leads to a second plan on the next call. The caller must
    // have checked the entity for null.
    if ((entity->MovingEntityFlags & CMovingEntity::kFlagRepositioned) != 0) {
        entity->MovingEntityFlags &= ~CMovingEntity::kFlagRepositioned;
        ClearPaths();
        return true;
    }
    if ((entity->MovingEntityFlags & CMovingEntity::kFlagTargetSetFromOutside) != 0) {
        entity->MovingEntityFlags &= ~CMovingEntity::kFlagTargetSetFromOutside;
        return true;
    }
    return false;
}

C2DVector CBehaviorDefaultMovement::GetNextWaypoint() {
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return C2DVector();
    if (!entity->IsMoving() || entity->IsRemoved()) return entity->Position;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr || landscape->IsInsideMap(entity->TargetPos)) {
        // With the flag that RecomputePath sets for a start next to the target, or with the target
        // reached, no path is needed and the unit gets the target itself.
        if ((entity->MovingEntityFlags & CMovingEntity::kFlagNoStartSectorCheck) != 0 || HasReachedTarget()) {
            return entity->TargetPos;
        }
        const int32_t t = GetEntitySectorAt(entity->TargetPos);
        if (t != 0) {
            const int32_t c = GetEntitySectorAt(entity->Position);
            // A unit outside all sectors can still get away: RecomputePath looks for a nearby
            // square of the target's sector to start from. A unit in a different sector is not
            // helped and falls through to the failure at the end.
            if (c == 0) {
                ClearPaths();
                return RecomputePath(t);
            }
            if (c == t) {
                if (NeedsNewPath()) return RecomputePath(t);
                // Also catches a fine path that was dropped while loading, so the unit plans again
                // here.
                if (FineWayPointIndex < 0 || FineWayPointIndex >= static_cast<int32_t>(FineWPs.size())) {
                    return RecomputePath(t);
                }
                const C2DVector current = FineWPs[static_cast<size_t>(FineWayPointIndex)];
                if (SameSpot(entity->Position, current)) return AdvanceFineWaypoint(t);
                return current;
            }
        }
    }
    return FailMovement();
}

// Runs no search: start and target count as connected when both lie in the given sector. Sector
// zero is refused, and so is a start that already equals the target, as there is nothing to plan.
bool CBehaviorDefaultMovement::IsTargetReachableInSector(const C2DVector& start, int32_t sector) const {
    const CMovingEntity* entity = GetMovingEntity();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (entity == nullptr || sector == 0) return false;
    if (landscape != nullptr && (!landscape->IsInsideMap(start) || !landscape->IsInsideMap(entity->TargetPos))) {
        return false;
    }
    return GetEntitySectorAt(entity->TargetPos) == sector && GetEntitySectorAt(start) == sector &&
           !SameSpot(start, entity->TargetPos);
}

// Returns 0 if the position already lies in the sector, 1 if it was moved to a square of the
// sector, and 2 if there is no usable start. The position changes only with 1.
int32_t CBehaviorDefaultMovement::FindSquareInSector(C2DVector& position, int32_t sector) const {
    const CMovingEntity* entity = GetMovingEntity();
    const CLandscapeBase* landscape = GetLandscape();
    if (entity == nullptr || landscape == nullptr || entity->PlayerID < 0) return 2;
    const auto player = static_cast<uint32_t>(entity->PlayerID);
    const auto kind = static_cast<uint32_t>(entity->GetPlayerSectorType());
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    const uint32_t here = landscape->IsInsideSquareGrid(square.X, square.Y)
                              ? landscape->GetPlayerSectorAt(player, kind, square.X, square.Y, 1)
                              : 0;
    if (here == static_cast<uint32_t>(sector)) return 0;
    // A square that belongs to a different sector is refused without a search; only a square in no
    // sector, or one outside the grid, is worth replacing.
    if (here != 0) return 2;
    CUnblockedInPlayerSectorWithSizePredicate inSector(player, kind, static_cast<uint32_t>(sector), 1, landscape);
    int32_t column = 0;
    int32_t row = 0;
    const EPath::CGrid& grid = landscape->GetGrid();
    if (!EPath::FindGridPositionNear(grid, square.X, square.Y, column, row, 0, grid.GetSide(), inSector)) return 2;
    // Squares are 100 units apart, so column 12 and row 7 give the position (1200, 700).
    position = C2DVector(static_cast<float>(column) * 100.0f, static_cast<float>(row) * 100.0f);
    return 1;
}

C2DVector CBehaviorDefaultMovement::RecomputePath(int32_t sector) {
    ClearPaths();
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return C2DVector();
    // A failed step before has ended the movement (and told its client).
    if (!entity->IsMoving() || entity->IsRemoved()) return entity->Position;
    C2DVector start = entity->Position;
    // Changes start in place, so with result 1 the paths below begin at the square that was found,
    // not at the unit.
    const int32_t r = FindSquareInSector(start, sector);
    // The square found is the target itself, and a path from a point to itself would be refused as
    // unreachable. The flag makes GetNextWaypoint return the target directly from now on.
    if (r == 1 && SameSpot(start, entity->TargetPos)) {
        entity->MovingEntityFlags |= CMovingEntity::kFlagNoStartSectorCheck;
        return entity->TargetPos;
    }
    if (r == 1) entity->MovingEntityFlags |= CMovingEntity::kFlagStartOutsideSectors;
    if (r != 2 && ComputeCoarsePath(start, sector, nullptr)) return NewFinePath(start, sector);
    return FailMovement();
}

// Replaces the coarse list only; the fine path stays as it is, which lets ExtendCoarsePath call
// this in the middle of a fine stretch.
bool CBehaviorDefaultMovement::ComputeCoarsePath(const C2DVector& start, int32_t sector, const C2DVector* extra) {
    ClearCoarsePath();
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return false;
    if (!IsTargetReachableInSector(start, sector)) {
        entity->EndMovement(CMovingEntity::StateFailed, 0);
        return false;
    }
    const CLandscapeBase* landscape = GetLandscape();
    if (entity->GetBlockSize() != 1 || landscape == nullptr) return false;
    CCoarsePath coarse(*landscape);
    coarse.SetPlayerFromEntity(*entity);
    if (m_TileCost != nullptr) coarse.SetTileCost(m_TileCost, m_TileCostContext);
    if (!coarse.Calculate(start, entity->TargetPos, false, 1)) return false;
    // Must be set before SkipNearCoarseWaypoints, which does nothing on a negative index.
    CoarseWaypointIndex = 0;
    coarse.GetWaypointPositions(CoarseWPs, coarse.GetWaypoints().GetCacheCount());
    // The last point is swapped for the exact target, because later checks compare coarse and fine
    // ends with TargetPos almost bit for bit. If the goal is not among the points, the list ends
    // short of the target and is extended later.
    if (coarse.GetWaypoints().IsGoalCached()) {
        if (!CoarseWPs.empty()) CoarseWPs.pop_back();
        CoarseWPs.push_back(entity->TargetPos);
    }
    SkipNearCoarseWaypoints(start);
    // The extra point goes in front and the index returns to it, which undoes the skip just made.
    // The skipped points stay in the list, and ComputeFinePath can pass over them again when it
    // plans from the unit's real position.
    if (extra != nullptr) {
        CoarseWaypointIndex = 0;
        CoarseWPs.insert(CoarseWPs.begin(), *extra);
    }
    return true;
}

// Moves the index on while the waypoint's tile is linked both to the start's tile and to the tile
// before it. With the start in tile 5 and waypoints in tiles 5, 8 and 9, where 8 borders 5 but 9
// does not, the index stops at 9. The fine goal is thus the first point beyond the direct
// neighbours.
void CBehaviorDefaultMovement::SkipNearCoarseWaypoints(const C2DVector& start) {
    const CLandscapeBase* landscape = GetLandscape();
    if (landscape == nullptr || CoarseWaypointIndex < 0) return;
    const uint32_t a = TileAt(start);
    if (a == 0) return;
    uint32_t p = a;
    while (CoarseWaypointIndex < static_cast<int32_t>(CoarseWPs.size())) {
        const uint32_t t = TileAt(CoarseWPs[static_cast<size_t>(CoarseWaypointIndex)]);
        if (t == 0) return;
        if (t != p && t != a) {
            if (!landscape->AreTilesLinked(t, a, 1)) return;
            if (!landscape->AreTilesLinked(t, p, 1)) return;
        }
        // The last point is not passed, so the index stays valid for the callers that read the
        // list right after.
        if (CoarseWaypointIndex + 1 == static_cast<int32_t>(CoarseWPs.size())) return;
        p = t;
        ++CoarseWaypointIndex;
    }
}

C2DVector CBehaviorDefaultMovement::NewFinePath(const C2DVector& start, int32_t sector) {
    // A failed fine path calls RecomputePath, which comes back here. The counter is raised before
    // each try and reset only on success, so the two methods cannot call each other without end;
    // at the limit the entity is deleted.
    if (++m_FailedFinePaths >= kMaxFailedFinePaths) {
        DeleteEntity();
        return C2DVector();
    }
    if (ComputeFinePath(start, sector)) {
        m_FailedFinePaths = 0;
        return FineWPs[static_cast<size_t>(FineWayPointIndex)];
    }
    return RecomputePath(sector);
}

bool CBehaviorDefaultMovement::ComputeFinePath(const C2DVector& start, int32_t sector) {
    ClearFinePath();
    CMovingEntity* entity = GetMovingEntity();
    if (entity == nullptr) return false;
    // The index is checked before anything reads the list with it. Ending the movement also makes
    // the RecomputePath that follows return at once.
    if (!IsTargetReachableInSector(start, sector) || CoarseWPs.empty() || CoarseWaypointIndex < 0 ||
        CoarseWaypointIndex >= static_cast<int32_t>(CoarseWPs.size())) {
        entity->EndMovement(CMovingEntity::StateFailed, 0);
        return false;
    }
    // Remembers where the skip begins: the points between here and the new index are no longer
    // goals, but their tiles are given to the search as preferred ones, so the coarse route still
    // has a say.
    const int32_t first = CoarseWaypointIndex;
    SkipNearCoarseWaypoints(start);
    const C2DVector goal = CoarseWPs[static_cast<size_t>(CoarseWaypointIndex)];
    if (entity->GetBlockSize() != 1 || m_Path == nullptr) return false;
    m_FavouredTiles.clear();
    if (g_FavourPrunedCoarseWaypoints) {
        for (int32_t i = first; i < CoarseWaypointIndex; ++i) {
            const uint32_t tile = TileAt(CoarseWPs[static_cast<size_t>(i)]);
            if (tile != 0) m_FavouredTiles.push_back(static_cast<uint16_t>(tile));
        }
    }
    m_Path->InitFromEntity(*entity);
    m_Path->SetPreferredTiles(m_FavouredTiles.empty() ? nullptr : &m_FavouredTiles);
    m_Path->FindFinePath(start, goal, WrapAngleToFullTurn(entity->Orientation), entity->GetBlockSize());
    // The tile list is a member that the next plan clears and refills, so the path object must not
    // keep a pointer to it.
    m_Path->SetPreferredTiles(nullptr);
    // A goal in the start's own square gives a path of one point: the unit
    // walks straight there (asking again would give the same path until the
    // unit is deleted).
    if (m_Path->WayPoints.size() == 1 && SameSpot(start, m_Path->WayPoints.front()) && !SameSpot(start, goal)) {
        m_Path->WayPoints.push_back(goal);
    }
    if (m_Path->WayPoints.size() <= 1) return false;
    // Index 0 is the start itself. A unit already there moves on at the next call, while one whose
    // start was moved to a nearby square first walks to that square.
    FineWayPointIndex = 0;
    CopyFineWaypoints();
    PostProcessFinePath(sector);
    // Has to come last, as it uses the length of the finished list and the curve indices set by
    // the steps before.
    SetWaypointsBeforeNewFinePath();
    return true;
}

void CBehaviorDefaultMovement::CopyFineWaypoints() {
    FineWPs.clear();
    const auto& source = m_Path->WayPoints;
    for (size_t i = 0; i < source.size(); ++i) {
        const C2DVector& point = source[i];
        if (i == 0) {
            FineWPs.push_back(point);
            continue;
        }
        // Points too close to the last kept one are dropped, but the end is kept in any case. In
        // A, B, C with C close to B, C replaces B. With just A and C, both stay however close they
        // are, so the list does not shrink to one point.
        const bool close = point.IsNearlyEqual(FineWPs.back(), kMinWaypointSpacing);
        if (i + 1 < source.size()) {
            if (!close) FineWPs.push_back(point);
        } else if (close && FineWPs.size() > 1) {
            FineWPs.back() = point;
        } else {
            FineWPs.push_back(point);
        }
    }
}

void CBehaviorDefaultMovement::PostProcessFinePath(int32_t sector) {
    CMovingEntity* entity = GetMovingEntity();
    if (m_Straighten) {
        CPathStraightener straightener(FineWPs, entity->PlayerID, entity->GetPlayerSectorType(),
                                       static_cast<uint32_t>(sector), 1, GetLandscape());
        ConfigureStraightener(straightener);
        m_DebugPath.clear();
        straightener.MarkOutput = &m_DebugPath;
        straightener.StraightenIfValid();
    }
    if (SmoothPath) SmoothFinePath(sector);
    // The curves are laid after smoothing, which would otherwise pull their sampled points away
    // from the curve.
    if (SplinePathEnds) ApplySplineEnds(sector);
}

void CBehaviorDefaultMovement::SmoothFinePath(int32_t sector) {
    // The two end points stay fixed. Each point moves halfway towards the middle of its
    // neighbours, the previous one being already moved: in (0,0), (100,100), (200,0) the middle
    // point becomes (100,50). A move that would leave the sector is skipped.
    for (size_t i = 1; i + 1 < FineWPs.size(); ++i) {
        const C2DVector middle = (FineWPs[i - 1] + FineWPs[i + 1]) * 0.5f;
        const C2DVector shift = (middle - FineWPs[i]) * 0.5f;
        if (shift.IsNearlyZero(kDefaultMoveTolerance)) continue;
        const C2DVector candidate = FineWPs[i] + shift;
        if (GetEntitySectorAt(candidate) == sector) FineWPs[i] = candidate;
    }
}

bool CBehaviorDefaultMovement::SampleBezier(const C2DVector& p0, const C2DVector& p1, const C2DVector& p2,
                                            const C2DVector& p3, int32_t sector,
                                            std::vector<C2DVector>& samples) const {
    samples.clear();
    // The length is estimated as a half circle over the straight distance, with one sample per
    // started 100 units. A distance of 200 gives about 314, so k is 4 and five points are taken,
    // both ends included.
    const float length = p0.GetDistance(p3) * (3.1415927f * 0.5f);
    // A length of zero would make k zero and the division below meaningless.
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    const auto k = static_cast<int32_t>(std::ceil(length / 100.0f));
    const CLandscapeBase* landscape = GetLandscape();
    for (int32_t s = 0; s <= k; ++s) {
        const float t = std::min(std::max(static_cast<float>(s) / static_cast<float>(k), 0.0f), 1.0f);
        const float u = 1.0f - t;
        const C2DVector point =
            p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t);
        const CGridPosition square = CCoordConverter::WorldToGridPos(point);
        if (landscape == nullptr || !landscape->IsInsideSquareGrid(square.X, square.Y)) return false;
        // One point outside the sector rejects the whole curve. The samples are then only partly
        // filled, so callers may use them only when the result is true.
        if (GetEntitySectorAt(point) != sector) return false;
        samples.push_back(point);
    }
    return true;
}

void CBehaviorDefaultMovement::ApplySplineEnds(int32_t sector) {
    CMovingEntity* entity = GetMovingEntity();
    auto n = static_cast<int32_t>(FineWPs.size());
    if (entity == nullptr || n < 2) return;
    const float d = SplineControlDistance;
    const float g = 2.0f * d;
    // Cleared before the early returns below, since SetWaypointsBeforeNewFinePath reads both and
    // would take old values for curves in the new path.
    StartSplineEndIndex = -1;
    EndSplineStartIndex = -1;
    const float o = WrapAngleToFullTurn(entity->Orientation);
    const bool endsAtTarget = SameSpot(FineWPs.back(), entity->TargetPos);
    float wanted = 0.0f;
    // The wanted direction is taken from the entity once and cleared there. It is kept here
    // together with its target, so later fine stretches to the same target still know it.
    if (entity->GetTargetOrientation(wanted)) {
        entity->ClearTargetOrientation();
        RememberedTargetOrientation = true;
        TargetPosition = entity->TargetPos;
        TargetOrientation = wanted;
    }
    const bool useEnd = endsAtTarget && RememberedTargetOrientation && SameSpot(TargetPosition, entity->TargetPos);
    // A path that ends at a different target makes the remembered direction worthless, so it is
    // forgotten.
    if (endsAtTarget && RememberedTargetOrientation && !useEnd) RememberedTargetOrientation = false;
    // Short paths stay as they are. With a control distance of 200, g is 400, so three points
    // spanning 250 units are left alone, as both 250 and 300 are below 400.
    if (g > FineWPs.front().GetDistance(FineWPs.back()) && g > 100.0f * static_cast<float>(n)) return;

    // The index from which the end spline starts, searched back from the end.
    const auto endSearch = [&](const std::vector<C2DVector>& points) {
        const auto k = static_cast<int32_t>(points.size()) - 1;
        int32_t j = k;
        while (j > 0 && points[static_cast<size_t>(j)].GetSquaredDistance(points.back()) < g * g &&
               100.0f * static_cast<float>(k - j) < g) {
            --j;
        }
        return j;
    };

    const C2DVector p0 = FineWPs.front();
    const C2DVector p1 = p0 + Direction(o) * d;
    int32_t i = 0;
    // Finds where the start curve rejoins the path: the first point at least g away, or the point
    // g / 100 steps on if that comes sooner. With g = 400 that is index 4 at the latest. The end
    // search does the same from the back.
    while (i < n && FineWPs[static_cast<size_t>(i)].GetSquaredDistance(p0) < g * g &&
           100.0f * static_cast<float>(i) < g) {
        ++i;
    }
    C2DVector p3;
    float a = 0.0f;
    // a is the direction in which the curve must arrive. It points to the next waypoint if there
    // is one, so the curve runs smoothly into the path; at the last point the direction from the
    // point before is used.
    if (i == n) {
        p3 = FineWPs.back();
        a = FineWPs[static_cast<size_t>(n - 2)].GetAngleTo(FineWPs.back());
        i = n - 1;
    } else if (i == n - 1) {
        p3 = FineWPs[static_cast<size_t>(i)];
        a = FineWPs[static_cast<size_t>(i - 1)].GetAngleTo(p3);
    } else {
        p3 = FineWPs[static_cast<size_t>(i)];
        a = p3.GetAngleTo(FineWPs[static_cast<size_t>(i + 1)]);
    }
    if (SameSpot(p0, p3)) return;
    bool joined = false;
    // The start and end curves would meet or overlap, so a single curve replaces the whole path
    // and arrives in the wanted direction.
    if (useEnd && i >= endSearch(FineWPs)) {
        p3 = FineWPs.back();
        a = TargetOrientation;
        i = n - 1;
        joined = true;
    }
    if (SameSpot(p0, p3)) return;
    std::vector<C2DVector> samples;
    // The inner control points lie ahead of the unit's present direction and behind the arrival
    // direction, so the curve starts and ends along them. If the curve does not fit into the
    // sector, the plain points stay.
    if (SampleBezier(p0, p1, p3 - Direction(a) * d, p3, sector, samples)) {
        // The samples include the joining point, so copying resumes at i + 1. For a distance of
        // 300 there are six samples, and index 6 is the first point after the curve.
        StartSplineEndIndex = static_cast<int32_t>(samples.size());
        samples.insert(samples.end(), FineWPs.begin() + i + 1, FineWPs.end());
        FineWPs.swap(samples);
    }
    if (!useEnd || joined) return;
    // Searched again because the start curve may have changed the number of points and with it all
    // indices.
    const int32_t j = endSearch(FineWPs);
    // The end curve needs a point before its start to know the direction in which the unit arrives
    // there.
    if (j < 1) return;
    const C2DVector e0 = FineWPs[static_cast<size_t>(j)];
    const C2DVector e3 = FineWPs.back();
    if (SameSpot(e0, e3)) return;
    const float b = FineWPs[static_cast<size_t>(j - 1)].GetAngleTo(e0);
    if (SampleBezier(e0, e0 + Direction(b) * d, e3 - Direction(TargetOrientation) * d, e3, sector, samples)) {
        EndSplineStartIndex = j;
        // Point j is cut off too, but the first sample is that same point, so it comes back
        // without a duplicate.
        FineWPs.resize(static_cast<size_t>(j));
        FineWPs.insert(FineWPs.end(), samples.begin(), samples.end());
    }
}

void CBehaviorDefaultMovement::SetWaypointsBeforeNewFinePath() {
    const CMovingEntity* entity = GetMovingEntity();
    const auto n = static_cast<int32_t>(FineWPs.size());
    // A stretch that ends at the target is walked to its end. Others are left about halfway, so
    // the next one is planned before this one runs out: 20 points give 10, and a start curve
    // ending at index 6 gives 6 + 14 / 2 = 13, so the curve itself is not cut short.
    if (entity != nullptr && !FineWPs.empty() && SameSpot(FineWPs.back(), entity->TargetPos)) {
        WaypointsBeforeNewFinePath = n;
    } else if (StartSplineEndIndex == -1) {
        WaypointsBeforeNewFinePath = n / 2;
    } else if (EndSplineStartIndex == -1) {
        WaypointsBeforeNewFinePath = StartSplineEndIndex + (n - StartSplineEndIndex) / 2;
    } else {
        WaypointsBeforeNewFinePath = n;
    }
}

C2DVector CBehaviorDefaultMovement::AdvanceFineWaypoint(int32_t sector) {
    CMovingEntity* entity = GetMovingEntity();
    entity->MovingEntityFlags &= ~CMovingEntity::kFlagRepositioned;
    const bool lastCoarse = CoarseWaypointIndex + 1 >= static_cast<int32_t>(CoarseWPs.size());
    const bool coarseAtTarget = CoarseWaypointIndex >= 0 && CoarseWaypointIndex < static_cast<int32_t>(CoarseWPs.size()) &&
                                SameSpot(CoarseWPs[static_cast<size_t>(CoarseWaypointIndex)], entity->TargetPos);
    // The coarse list is extended only when its last point is current and is not the target.
    // Otherwise the unit takes the next fine point, or plans a new stretch from where it stands
    // once the limit or the end of the list is reached.
    if (!lastCoarse || coarseAtTarget) {
        if (FineWayPointIndex >= WaypointsBeforeNewFinePath ||
            FineWayPointIndex + 1 >= static_cast<int32_t>(FineWPs.size())) {
            return NewFinePath(entity->Position, sector);
        }
        ++FineWayPointIndex;
        return FineWPs[static_cast<size_t>(FineWayPointIndex)];
    }
    return ExtendCoarsePath(sector);
}

C2DVector CBehaviorDefaultMovement::ExtendCoarsePath(int32_t sector) {
    if (CoarseWaypointIndex < 0 || CoarseWaypointIndex >= static_cast<int32_t>(CoarseWPs.size())) {
        return RecomputePath(sector);
    }
    // Must be a copy: ComputeCoarsePath clears the list before it uses this point as its start and
    // puts it in front again.
    const C2DVector w = CoarseWPs[static_cast<size_t>(CoarseWaypointIndex)];
    // An extension that adds no waypoint beyond w would extend again at
    // once: plan anew from the unit instead.
    if (GetEntitySectorAt(w) == sector && ComputeCoarsePath(w, sector, &w) && CoarseWPs.size() > 1) {
        // The list now has at least two points and the index is 0, so this call sees a point that
        // is not the last and cannot come back here.
        return AdvanceFineWaypoint(sector);
    }
    return RecomputePath(sector);
}

}  // namespace EGL
