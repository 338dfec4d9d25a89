/*
 * Holds the plan of a wall: a line of points, a segment and a turret type, an owner, and the
 * standing turrets its two ends join. An edit normally runs SetStartPosition, SetEndPosition and
 * RecalculateSegments, which looks for the end turret and cuts the line into edges no builder has
 * to split again; CheckStart and Check then give a placement state. StartTurret and EndTurret are
 * shared by nearly all of this: 0 means none found so far, and several queries fill them in as
 * they go, so they are not const. ForceValid skips the cutting and the placement tests, but not
 * the test for missing types.
 */
#include "EGameLogic/Walls/WallPlan.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Core/AngleWrap.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Landscape/BuildingPlacement.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

using namespace PlacementStates;

constexpr float kPlanPi = 3.1415927f;
constexpr float kPlanTwoPi = 6.2831855f;
// Every check but the road and the military-unit test.
constexpr uint32_t kWallPlacementFlags = 0xFFFFFFD7u;

// The table is built on the first call and then shared by all plans. The quoted names identify the
// members in the saved data, so their spelling, "ForceFliped" included, has to stay as it is for
// existing data to be read.
Tw::CMemberTable& WallPlanMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t type = Tw::SerializationFlagIDMustExist;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWallPlan, PlayerId), "PlayerId", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWallPlan, TurretType), kEntityTypesIDManagerKey,
                                   "TurretType", type);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWallPlan, SegmentType), kEntityTypesIDManagerKey,
                                   "SegmentType", type);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallPlan, IgnoreCost), "IgnoreCost", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallPlan, ForceFliped), "ForceFliped", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallPlan, UseOldFlipping), "UseOldFlipping", optional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallPlan, BuildImmediately), "BuildImmediately", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWallPlan, ForceValid), "ForceValid", optional);
    });
    return table;
}

// The diagonal of a type's build-blocking bounds.
float BuildBlockDiagonal(uint32_t type) {
    C2DVector lower;
    C2DVector upper;
    GetBuildBlockBounds(type, lower, upper);
    return (upper - lower).GetLength();
}

const CWallTurret* TurretOf(uint32_t id) { return CWallManager::GetWallTurretByID(id); }

// (value, decided) of the flip state of a segment seen from a turret.
bool FlipState(uint32_t segmentId, uint32_t turretId, bool& value) {
    // The return value says whether the question could be decided, and the answer itself goes to
    // value. A segment without two living turrets has no direction to compare with, so IsFlipped
    // then falls back to the storehouse.
    value = false;
    const CWallSegmentBase* segment = CWallManager::GetWallSegmentBaseByID(segmentId);
    if (segment == nullptr) return false;
    const CEntity* first = BuildingSupport::LookupEntity(segment->FirstTurret);
    const CEntity* second = BuildingSupport::LookupEntity(segment->SecondTurret);
    if (segment->FirstTurret == 0 || segment->SecondTurret == 0 || first == nullptr || second == nullptr) return false;
    // For a segment with Orientation 0 and turrets at (0, 0) and (100, 0) same is true: seen from
    // the first turret the result is true, from the second false, because a line leaving the
    // second turret runs the other way.
    const bool same = AreWallAnglesNearlyEqual(segment->Orientation, first->Position.GetAngleTo(second->Position));
    value = turretId == segment->FirstTurret ? same : !same;
    return true;
}

// The one segment of a turret with exactly one, else 0.
uint32_t OnlySegmentOf(uint32_t turretId) {
    const CWallTurret* turret = TurretOf(turretId);
    return turret != nullptr && turret->GetSegmentCount() == 1 ? turret->GetSegmentID(0) : 0;
}

// Measures the angle from the wall's direction to the storehouse in degrees and takes the half
// from 180 to 360 as the right. For a wall from (0, 0) to (100, 0) and a storehouse at (50, -50)
// the angle is 315, so the result is true. Without a storehouse it is false.
bool IsStoreHouseOnRight(int32_t player, const C2DVector& from, const C2DVector& to) {
    CEntityManager* entities = GetEntityManager();
    const CEntity* store =
        entities != nullptr ? BuildingSupport::LookupEntity(entities->GetStoreHouseID(player)) : nullptr;
    if (store == nullptr) return false;
    const float beta = (to - from).GetAngle();
    const float gamma = (store->Position - from).GetAngle();
    float delta = static_cast<float>((gamma - beta) * 57.29577951308232);
    if (delta > 360.0f) delta -= 360.0f;
    if (delta < 0.0f) delta += 360.0f;
    return delta >= 180.0f;
}

bool IsTurretBeingKnockedDown(const CWallTurret& turret) {
    // The qualified call runs CBuilding's own version even if the turret class overrides the
    // method.
    return turret.StartedKnockDownProcess || turret.CBuilding::IsWaitingForKnockDown();
}

}  // namespace

bool AreWallAnglesNearlyEqual(float a, float b) {
    const float wa = std::fmod(a, kPlanTwoPi);
    const float wb = std::fmod(b, kPlanTwoPi);
    const float x = wa < 0.0f ? wa + kPlanTwoPi : wa;
    const float y = wb < 0.0f ? wb + kPlanTwoPi : wb;
    return std::fabs(x - y) < 0.06283186f;
}

CWallPlan::CWallPlan() : Points(2) {}

// StartTurret and EndTurret are left out, as they are not saved either: they are found again from
// the points.
bool CWallPlan::HasSameStoredValues(const CWallPlan& other) const {
    return PlayerId == other.PlayerId && TurretType == other.TurretType && SegmentType == other.SegmentType &&
           IgnoreCost == other.IgnoreCost && ForceFliped == other.ForceFliped &&
           UseOldFlipping == other.UseOldFlipping && BuildImmediately == other.BuildImmediately &&
           ForceValid == other.ForceValid && Points == other.Points;
}

void CWallPlan::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    if (serializer->IsReading()) {
        // A file without them leaves them false.
        UseOldFlipping = false;
        ForceValid = false;
    }
    WallPlanMemberTable().Serialize(serializer, this);
    const uint32_t count =
        serializer->BeginOfCollection("Segmentation", static_cast<uint32_t>(Points.size()), 0);
    if (serializer->IsReading()) {
        // Points are appended as they are read: the count is the file's.
        Points.clear();
        for (uint32_t i = 0; i < count; ++i) {
            C2DVector point;
            SerializeC2DVector(serializer, point, "Segment");
            Points.push_back(point);
        }
        // Turret IDs are not part of the saved data. Zero makes the next query look them up around
        // the points just read.
        StartTurret = 0;
        EndTurret = 0;
    } else {
        for (C2DVector& point : Points) SerializeC2DVector(serializer, point, "Segment");
    }
    serializer->EndOfCollection();
}

// ---- type data ------------------------------------------------------------------------------------

const CWallSegmentProps* CWallPlan::GetSegmentProps() const {
    // The cast gives null for props that belong to another kind of wall segment, so callers have
    // to test the result.
    return dynamic_cast<const CWallSegmentProps*>(GetWallSegmentBaseProps(SegmentType));
}

const CWallTurretProps* CWallPlan::GetTurretProps() const { return GetWallTurretProps(TurretType); }

// Bounds from (-100, -100) to (100, 100) have a diagonal of about 283, which gives a clearance of
// about 566.
float CWallPlan::GetTurretClearance() const { return 2.0f * BuildBlockDiagonal(TurretType); }

float CWallPlan::GetSnapRadius() const { return CWallManager::GetTurretSnapRadius(TurretType, false); }

// The 0 for missing props makes Segment keep the line as a single edge.
float CWallPlan::GetMaxSegmentLength() const {
    const CWallSegmentProps* props = GetSegmentProps();
    return props != nullptr ? props->MaxLength : 0.0f;
}

uint32_t CWallPlan::GetMaxHeightDelta() const {
    const CWallSegmentProps* props = GetSegmentProps();
    return props != nullptr ? props->MaxHeightDelta : 0u;
}

uint32_t CWallPlan::GetWorkerType() const {
    const CBuildingProps* props = CBuilding::GetBuildingPropsByType(SegmentType);
    return props != nullptr ? props->Worker : 0u;
}

bool CWallPlan::CanAfford() const {
    // These tests come before IgnoreCost, so even a free plan needs an owner and both types.
    if (PlayerId == 0 || SegmentType == 0 || TurretType == 0) return false;
    if (IgnoreCost) return true;
    return CWallManager::CanAffordPlan(*this);
}

// A turret type that is no wall-turret type has no clearance to test with:
// such a plan is refused like one without a turret type.
bool CWallPlan::AreTypesMissing() const {
    return PlayerId == 0 || SegmentType == 0 || TurretType == 0 || GetTurretProps() == nullptr;
}

// ---- turrets --------------------------------------------------------------------------------------

uint32_t CWallPlan::FindFittingTurret(const C2DVector& position, float radius) const {
    const CWallManager* manager = GetWallManager();
    // The result 0 stands for no manager as well as for no fitting turret in range.
    return manager != nullptr ? manager->FindTurretNear(position, radius, SegmentType) : 0u;
}

// The owner of the turret is not tested here, so a point can land on another player's turret.
// ResolveStartTurret and SnapEnd do test it and then leave their turret at 0.
C2DVector CWallPlan::SnapPosition(const C2DVector& position) const {
    const CWallTurret* turret = TurretOf(FindFittingTurret(position, GetSnapRadius()));
    return turret != nullptr ? turret->Position : position;
}

void CWallPlan::ResolveStartTurret() {
    // Cleared first, so that a failed search does not leave an earlier turret in place.
    StartTurret = 0;
    if (Points.empty()) return;
    const uint32_t found = FindFittingTurret(Points.front(), GetSnapRadius());
    const CWallTurret* turret = TurretOf(found);
    const CWallSegmentProps* props = GetSegmentProps();
    if (turret != nullptr && props != nullptr && props->IsAcceptableTurretType(turret->EntityType) &&
        turret->PlayerID == PlayerId) {
        StartTurret = found;
    }
}

uint32_t CWallPlan::GetStartTurret() {
    // An ID whose entity has gone is searched for again, so the result may differ from the last
    // call and may be 0.
    if (StartTurret == 0 || BuildingSupport::LookupEntity(StartTurret) == nullptr) ResolveStartTurret();
    return StartTurret;
}

void CWallPlan::SnapEnd(const C2DVector& position) {
    EndTurret = 0;
    // A plan without length has no end to join. This is the state right after SetStartPosition.
    if (Points.size() < 2 || Points.front() == Points.back()) return;
    const uint32_t found = FindFittingTurret(position, GetSnapRadius());
    // The start turret is refused as the end, since a wall would otherwise lead from a turret back
    // to itself.
    if (found == 0 || found == GetStartTurret()) return;
    const CWallTurret* turret = TurretOf(found);
    if (turret != nullptr && turret->PlayerID == PlayerId) EndTurret = found;
}

// ---- editing --------------------------------------------------------------------------------------

void CWallPlan::Reset() {
    Points.assign(2, C2DVector());
    StartTurret = 0;
    EndTurret = 0;
}

// Starts the plan afresh: earlier points and both turrets are dropped, and both ends lie on the
// snapped position until SetEndPosition moves the last one.
C2DVector CWallPlan::SetStartPosition(const C2DVector& position) {
    Reset();
    const C2DVector snapped = SnapPosition(position);
    Points.front() = snapped;
    Points.back() = snapped;
    return snapped;
}

// Moves only the last point. Inner points and EndTurret are brought up to date by
// RecalculateSegments, which has to follow.
void CWallPlan::SetEndPosition(const C2DVector& position) {
    EndTurret = 0;
    if (Points.empty()) Points.resize(1);
    if (Points.size() < 2) Points.push_back(C2DVector());
    Points.back() = SnapPosition(position);
}

void CWallPlan::RecalculateSegments() {
    if (Points.empty()) return;
    // This must be a copy: Segment shrinks Points while it still reads the end through a
    // reference. SnapEnd has to run before it because Segment looks at EndTurret to choose how to
    // divide the line.
    const C2DVector end = Points.back();
    SnapEnd(end);
    Segment(end);
}

// A type of 0 leaves the plan as it is, while a type that is no wall segment clears both types,
// which the checks then refuse. Otherwise the turret type follows from the segment type, so the
// two stay a pair.
void CWallPlan::SetSegmentType(uint32_t type) {
    if (type == 0) return;
    const CWallSegmentProps* props = dynamic_cast<const CWallSegmentProps*>(GetWallSegmentBaseProps(type));
    if (props == nullptr) {
        SegmentType = 0;
        TurretType = 0;
        return;
    }
    SegmentType = type;
    TurretType = props->TurretType;
}

void CWallPlan::KeepEndPointsOnly() {
    if (Points.size() <= 2) return;
    // The list copies both points before the assignment replaces the contents they come from.
    Points = {Points.front(), Points.back()};
}

uint32_t CWallPlan::SplitIntoSegmentPlans(std::vector<CWallPlan>& plans) const {
    if (Points.size() < 2) return static_cast<uint32_t>(Points.size());
    const size_t edges = Points.size() - 1;
    // Four points give three plans, one for each pair of neighbours. Whatever the caller's vector
    // held before is overwritten.
    plans.resize(edges);
    for (size_t i = 0; i < edges; ++i) {
        CWallPlan& plan = plans[i];
        plan = *this;
        // Each piece is free and forced valid, so it is neither charged nor cut or refused on its
        // own.
        plan.IgnoreCost = true;
        // A later piece that starts at a turret with one standing segment takes its side from that
        // segment in IsFlipped. The flag would turn it round once more, so only the first piece
        // carries it.
        plan.ForceFliped = i == 0 ? ForceFliped : false;
        plan.ForceValid = true;
        plan.StartTurret = 0;
        plan.EndTurret = 0;
        plan.Points = {Points[i], Points[i + 1]};
    }
    return static_cast<uint32_t>(edges);
}

void CWallPlan::Segment(const C2DVector& end) {
    if (Points.empty()) Points.resize(1);
    const C2DVector start = Points.front();
    Points.resize(1);
    const C2DVector& S = start;
    const C2DVector& P = end;
    if (ForceValid) {
        Points.push_back(P);
        return;
    }
    const float L = GetMaxSegmentLength();
    const float D = (P - S).GetLength();
    const float T = GetTurretClearance();
    const float R = GetSnapRadius();
    // Without a usable segment length (no segment props), or for a line that
    // would need more edges than any wall has, the plan keeps its ends.
    if (!(L > 0.0f) || !(D > 0.0f) || !std::isfinite(D) || D / L > static_cast<float>(kMaxEdges)) {
        Points.push_back(P);
        return;
    }
    // The distance is tested per axis, so this is a square around the start rather than a circle.
    // An end inside it gives one edge.
    if (std::fabs(P.X - S.X) < R && std::fabs(P.Y - S.Y) < R) {
        Points.push_back(P);
        return;
    }
    const C2DVector u = (P - S) / D;
    // The line is n full edges and a rest r: with L = 1000 and D = 2500, n is 2 and r is 500.
    int32_t n = static_cast<int32_t>(D / L);
    float r = std::fmod(D, L);
    // A tiny rest goes into the last full edge. With L = 1000, D = 2002 and an open end, n drops
    // from 2 to 1, giving points at 1000 and 2002 instead of a last edge of length 2. For D = 2000
    // this also keeps an inner point from falling on the end.
    if (std::fabs(r) <= 3.1415927f) {
        r = 0.0f;
        if (n > 0) n -= 1;
    }
    const bool merging = (StartTurret != 0 && EndTurret != 0) || (r > 0.0f && r <= T);
    if (merging) {
        // A rest too short for two turrets takes back one full edge. With L = 1000, T = 300 and D
        // = 2200, r goes from 200 to 1200 and n from 2 to 1.
        if (n > 0 && r <= T) {
            r += L;
            n -= 1;
        }
        for (int32_t i = 1; i <= n; ++i) Points.push_back(S + u * (static_cast<float>(i) * L));
        // The enlarged rest is longer than a segment may be, so it is halved. The example above
        // gets points at 1000, 1600 and 2200, that is edges of 1000, 600 and 600.
        if (r > L) Points.push_back(S + u * (static_cast<float>(n) * L + r / 2.0f));
        Points.push_back(P);
        return;
    }
    // The rest is long enough to be an edge of its own, or there is none: D = 2500 gives points at
    // 1000, 2000 and 2500.
    for (int32_t i = 1; i <= n; ++i) Points.push_back(S + u * (static_cast<float>(i) * L));
    Points.push_back(P);
}

// ---- queries --------------------------------------------------------------------------------------

C2DVector CWallPlan::GetPointPosition(uint32_t index) const {
    if (index >= Points.size()) return C2DVector();
    uint32_t turret = 0;
    if (index == 0 && StartTurret != 0) turret = StartTurret;
    // Tested second, so in a plan with a single point the end turret wins over the start turret. A
    // known turret's position replaces the stored point; if that turret has gone, the result is a
    // default vector, not the point.
    if (index + 1 == Points.size() && EndTurret != 0) turret = EndTurret;
    if (turret != 0) {
        const CEntity* entity = BuildingSupport::LookupEntity(turret);
        return entity != nullptr ? entity->Position : C2DVector();
    }
    return Points[index];
}

C2DVector CWallPlan::GetSegmentMidpoint(uint32_t index) const {
    if (index + 1 >= Points.size()) return C2DVector();
    return (Points[index] + Points[index + 1]) * 0.5f;
}

float CWallPlan::GetSegmentHalfLength(uint32_t index) const {
    if (index + 1 >= Points.size()) return 0.0f;
    return Points[index].GetDistance(Points[index + 1]) * 0.5f;
}

float CWallPlan::GetWallAngle() const {
    if (Points.size() < 2) return 0.0f;
    // Segment places inner points on the straight line between the ends, so this one angle serves
    // for every edge it makes.
    return WrapAngleToFullTurn((Points.back() - Points.front()).GetAngle());
}

float CWallPlan::GetOrientation(bool ignoreFlip) const {
    const float angle = GetWallAngle();
    // The half turn is added without another wrap: an angle of 5.0 becomes about 8.14.
    return !ignoreFlip && IsFlipped() ? angle + kPlanPi : angle;
}

// Decides which way the wall faces. A joined turret with exactly one segment passes on the facing
// of that segment, the start turret being asked first; otherwise, or with UseOldFlipping, the side
// of the storehouse decides. ForceFliped reverses either answer.
bool CWallPlan::IsFlipped() const {
    bool b = false;
    bool decided = false;
    if (!UseOldFlipping) {
        if (StartTurret != 0 && OnlySegmentOf(StartTurret) != 0) {
            decided = FlipState(OnlySegmentOf(StartTurret), StartTurret, b);
        } else if (StartTurret == 0 && EndTurret != 0 && OnlySegmentOf(EndTurret) != 0) {
            decided = FlipState(OnlySegmentOf(EndTurret), EndTurret, b);
            // The wall arrives at this turret instead of leaving it, so the answer is reversed. If
            // the neighbour starts here and faces along its own direction, FlipState gives true
            // and the new wall stays unflipped, so both face the same way.
            b = !b;
        }
    }
    if (!decided) {
        // An undecided FlipState may have left b reversed by the branch above, so it is reset.
        b = false;
        if (PlayerId != 0 && Points.size() >= 2 && Points.front() != Points.back()) {
            b = IsStoreHouseOnRight(PlayerId, Points.front(), Points.back());
        }
    }
    return ForceFliped ? !b : b;
}

// Fails only if a turret known or found for an end lies one unit or more from its point; an end
// without a turret passes. The turrets found on the way stay recorded in the plan.
bool CWallPlan::AreEndsAtTurrets() {
    if (Points.empty()) return false;
    if (StartTurret == 0) ResolveStartTurret();
    if (const CEntity* start = StartTurret != 0 ? BuildingSupport::LookupEntity(StartTurret) : nullptr) {
        if (start->Position.GetSquaredDistance(Points.front()) >= 1.0f) return false;
    }
    if (EndTurret == 0) SnapEnd(Points.back());
    if (const CEntity* end = EndTurret != 0 ? BuildingSupport::LookupEntity(EndTurret) : nullptr) {
        if (end->Position.GetSquaredDistance(Points.back()) >= 1.0f) return false;
    }
    return true;
}

// ---- checks ---------------------------------------------------------------------------------------

int32_t CWallPlan::CheckStart() {
    if (AreTypesMissing() || Points.empty()) return PlacementStateBlocked;
    // Done before the ForceValid exit, so a forced plan also learns its start turret.
    if (StartTurret == 0) ResolveStartTurret();
    if (ForceValid) return PlacementStateOK;
    if (StartTurret != 0) {
        const CWallTurret* turret = TurretOf(StartTurret);
        if (turret == nullptr || IsTurretBeingKnockedDown(*turret)) return PlacementStateBlocked;
        const CWallSegmentProps* props = GetSegmentProps();
        if (props == nullptr) return PlacementStateBlocked;
        return props->IsAcceptableTurretType(turret->EntityType) ? PlacementStateOK
                                                                  : PlacementStateTurretTypeMismatch;
    }
    const CEntityProps* segment = GetPlacementTypeProps(SegmentType);
    // No turret stands here, so the place is tested for a new one. Whether entities may be removed
    // for it is taken from the segment type, not from the turret type.
    return CheckBuildingPlacement(CWallManager::GetPlacementContext(), TurretType, PlayerId, Points.front(), 0.0f, 0,
                                  kWallPlacementFlags, segment != nullptr && segment->MayRemoveEntities);
}

// The first test that fails decides the result, so the order of the tests settles which reason the
// caller sees when several apply.
int32_t CWallPlan::Check() {
    if (AreTypesMissing() || Points.empty()) return PlacementStateBlocked;
    if (StartTurret == 0) ResolveStartTurret();
    if (EndTurret == 0) SnapEnd(Points.back());
    if (ForceValid) return PlacementStateOK;
    const CEntityProps* segmentType = GetPlacementTypeProps(SegmentType);
    const bool mayRemove = segmentType != nullptr && segmentType->MayRemoveEntities;
    // Only a new end turret needs a free place; one that already stands has its own.
    if (EndTurret == 0) {
        const int32_t code = CheckBuildingPlacement(CWallManager::GetPlacementContext(), TurretType, PlayerId,
                                                    Points.back(), GetWallAngle(), 0, kWallPlacementFlags, mayRemove);
        if (code != PlacementStateOK) return code;
    }
    const CWallSegmentProps* props = GetSegmentProps();
    if (props == nullptr) return PlacementStateBlocked;
    if (EndTurret != 0) {
        const CEntity* end = BuildingSupport::LookupEntity(EndTurret);
        if (end != nullptr && !props->IsAcceptableTurretType(end->EntityType)) return PlacementStateTurretTypeMismatch;
    }
    // Only a plan with a single edge would double an existing link. With inner points the new wall
    // takes its own way between the two turrets.
    if (StartTurret != 0 && EndTurret != 0 && Points.size() < 3) {
        const CWallTurret* start = TurretOf(StartTurret);
        const CWallTurret* end = TurretOf(EndTurret);
        if (start != nullptr && end != nullptr && start->SharesSegmentWith(*end, true)) {
            return PlacementStateDirectLinkExists;
        }
    }
    const float clearance = GetTurretClearance();
    for (size_t i = 0; i + 1 < Points.size(); ++i) {
        const bool lastExempt = EndTurret != 0 && i + 2 == Points.size();
        // Exactly the clearance is still too close: at 300, a distance of 300 fails and 301
        // passes. The edge into a standing end turret is skipped here.
        if (!lastExempt && !(Points[i].GetDistance(Points[i + 1]) > clearance)) return PlacementStateTurretsTooClose;
    }
    if (EndTurret == 0) {
        const uint32_t near = FindFittingTurret(Points.back(), clearance);
        // The start turret is allowed here because the loop above has already measured the edges
        // leading away from it.
        if (near != 0 && near != StartTurret) return PlacementStateTurretsTooClose;
    }
    for (size_t i = 1; i + 1 < Points.size(); ++i) {
        // Each inner point becomes a new turret and may not crowd a standing one. This includes
        // the end turret, whose edge the first loop skipped.
        if (FindFittingTurret(Points[i], clearance) != 0) return PlacementStateMiddleTurretInvalid;
    }
    if (!CanAfford()) return PlacementStateCostCheckFailed;
    if (!IsWallAreaFree()) return PlacementStateBlocked;
    return CheckHeightDelta();
}

void CWallPlan::GetWallAreaPieces(std::vector<SWallAreaPiece>& pieces) {
    pieces.clear();
    if (Points.empty()) return;
    const C2DVector d = Points.back() - Points.front();
    // Without a direction there are no pieces, and IsWallAreaFree then finds nothing in the way.
    if (std::fabs(d.X) < 1e-10f && std::fabs(d.Y) < 1e-10f) return;
    const C2DVector u = d.GetNormalized();
    const CEntity* start = BuildingSupport::LookupEntity(GetStartTurret());
    const CEntity* end = EndTurret != 0 ? BuildingSupport::LookupEntity(EndTurret) : nullptr;
    // A standing turret counts with its own type, which may differ from the plan's and so take up
    // more or less room.
    const float s1 = BuildBlockDiagonal(start != nullptr ? start->EntityType : TurretType);
    const float s2 = BuildBlockDiagonal(end != nullptr ? end->EntityType : TurretType);
    // The strip leaves out the ground of the turrets at both ends. With points 2000 apart and
    // diagonals of 300, each end gives up 150 + 150, which leaves 1400.
    const C2DVector A = Points.front() + u * (s1 / 2.0f + 150.0f);
    const C2DVector B = Points.back() - u * (s2 / 2.0f + 150.0f);
    const float L = (A - B).GetLength();
    C2DVector lower;
    C2DVector upper;
    GetBuildBlockBounds(SegmentType, lower, upper);
    const float w = (upper.Y - lower.Y) / 2.0f;
    const float theta = GetWallAngle();
    if (!(L > kAreaPieceLength)) {
        pieces.push_back({(A + B) * 0.5f, L / 2.0f, w});
        return;
    }
    uint32_t n = 0;
    // Stops while something is left, so the last piece has a length: 2.5 piece lengths give two
    // full pieces and a half, exactly 2 give one full piece and one full last piece.
    while (L - kAreaPieceLength * static_cast<float>(n) > kAreaPieceLength && n < kMaxEdges) {
        ++n;
        const C2DVector local(kAreaPieceLength * static_cast<float>(n) - kAreaPieceLength / 2.0f, w);
        pieces.push_back({A + local.GetRotated(theta), kAreaPieceLength / 2.0f, w});
    }
    const float e = (L - kAreaPieceLength * static_cast<float>(n)) / 2.0f;
    const C2DVector local(kAreaPieceLength * static_cast<float>(n) + e, w);
    pieces.push_back({A + local.GetRotated(theta), e, w});
}

bool CWallPlan::IsWallAreaFree() {
    std::vector<SWallAreaPiece> pieces;
    GetWallAreaPieces(pieces);
    const CEntityProps* segmentType = GetPlacementTypeProps(SegmentType);
    const bool mayRemove = segmentType != nullptr && segmentType->MayRemoveEntities;
    const float theta = GetWallAngle();
    const SPlacementContext context = CWallManager::GetPlacementContext();
    for (const SWallAreaPiece& piece : pieces) {
        // The rectangle lies around the origin; the check receives the piece's centre and the
        // wall's angle along with it.
        const CBlockingRect rect{C2DVector(-piece.HalfLength, -piece.HalfWidth),
                                 C2DVector(piece.HalfLength, piece.HalfWidth)};
        const CAreaList list(&rect, 1);
        if (CheckBuildBlockAreas(context, list, list, PlayerId, piece.Centre, theta, kWallPlacementFlags, mayRemove) !=
            PlacementStateOK) {
            return false;
        }
    }
    return true;
}

int32_t CWallPlan::CheckHeightDelta() const {
    const SPlacementContext context = CWallManager::GetPlacementContext();
    if (context.Landscape == nullptr) return PlacementStateOK;
    C2DVector lower;
    C2DVector upper;
    GetBuildBlockBounds(SegmentType, lower, upper);
    const float theta = GetWallAngle();
    // Held in 64 bits so that the unsigned limit and the signed height difference compare
    // correctly and the subtraction cannot overflow.
    const int64_t limit = GetMaxHeightDelta();
    for (uint32_t i = 0; i + 1 < Points.size(); ++i) {
        const float h = GetSegmentHalfLength(i);
        const C2DVector a(-h, lower.Y);
        const C2DVector b(h, upper.Y);
        int32_t lowest = -1;
        int32_t highest = -1;
        // If both corners fall into one cell no heights are read. Both values stay -1, the
        // difference is 0 and the edge passes.
        if (!CLandscape::AreCornersInSameCell(a, b)) {
            context.Landscape->GetMinMaxHeightInArea(lowest, highest, GetSegmentMidpoint(i), a, b, theta);
        }
        if (static_cast<int64_t>(highest) - lowest > limit) return PlacementStateTooSteep;
    }
    return PlacementStateOK;
}

}  // namespace EGL
