// The wall manager's building of walls and gates from plans.

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Core/AngleWrap.h"
#include "EGameLogic/Entities/WallSegmentCreators.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Walls/WallConstructionSites.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Log/LogWriter.h"

namespace EGL {

namespace {

int32_t ConstructionSiteHealth() {
    return static_cast<int32_t>(GetLogicPropertiesOrDefaults().GetConstructionSiteHealth());
}

// Callers without interest in the new pieces pass null. An ID of 0 stands for a failed creation
// and is never listed.
void Append(std::vector<uint32_t>* created, uint32_t id) {
    if (created != nullptr && id != 0) created->push_back(id);
}

}  // namespace

// Turns the turret so that its approach position lies a quarter turn on from the plan's
// orientation, whatever angle the type's approach has by itself. With orientation 0 and an
// approach angle of 0.5 the result is 1.5708 - 0.5 = 1.0708.
float CWallManager::GetTurretOrientationForPlanPoint(uint32_t turretType, float orientation) {
    const C2DVector approach = CBuilding::GetApproachPosOfType(turretType);
    return WrapAngleToFullTurn(WrapAngleToFullTurn(orientation + 1.5707964f) - approach.GetAngle());
}

// Accepts gates as well as wall segments. A turret ID may be 0 when its creation failed; the link
// is then set to 0, and the caller reports the failure.
void CWallManager::LinkSegment(uint32_t segmentId, uint32_t first, uint32_t second) {
    CWallSegmentBase* segment = GetWallSegmentBaseByID(segmentId);
    if (segment == nullptr) return;
    segment->SetFirstTurret(first);
    segment->SetSecondTurret(second);
}

// Reads m_BuildImmediately, so the building method must have set it from its plan first. Returns 0
// if nothing was created.
uint32_t CWallManager::CreateWallEntity(uint32_t type, const C2DVector& position, int32_t player, float orientation,
                                        std::vector<uint32_t>* created, bool withSiteHealth) {
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = position;
    creator.Orientation = orientation;
    creator.PlayerID = player;
    // A health of -1 asks for the full health of the type.
    creator.Health = withSiteHealth ? ConstructionSiteHealth() : -1;
    creator.Flags = m_BuildImmediately ? 0 : static_cast<int32_t>(CBuilding::kCreatorFlagUnbuilt);
    const uint32_t id = CreateEntity(creator);
    Append(created, id);
    return id;
}

// A segment built at once starts with its full health, one to be built with
// a construction site's.
uint32_t CWallManager::CreateSegmentFromPlan(const CWallPlan& plan, uint32_t edge, std::vector<uint32_t>* created) {
    // Segments need their own creator because they carry a half length, measured from the plan's
    // edge. The orientation comes from m_BuildOrientation, which has to be settled before the
    // first segment.
    CWallSegmentCreator creator;
    creator.EntityType = plan.SegmentType;
    creator.Position = plan.GetSegmentMidpoint(edge);
    creator.Orientation = m_BuildOrientation;
    creator.PlayerID = plan.PlayerId;
    creator.Health = m_BuildImmediately ? -1 : ConstructionSiteHealth();
    creator.Flags = m_BuildImmediately ? 0 : static_cast<int32_t>(CBuilding::kCreatorFlagUnbuilt);
    creator.HalfLength = plan.GetSegmentHalfLength(edge);
    const uint32_t id = CreateEntity(creator);
    Append(created, id);
    return id;
}

// Makes a new turret without looking for one already there; FindOrCreatePlanTurret does that for
// the ends of a wall.
uint32_t CWallManager::CreateTurretAtPlanPoint(const CWallPlan& plan, uint32_t index, std::vector<uint32_t>* created) {
    if (index >= plan.Points.size()) return 0;
    const float orientation = GetTurretOrientationForPlanPoint(plan.TurretType, m_BuildOrientation);
    return CreateWallEntity(plan.TurretType, plan.Points[index], plan.PlayerId, orientation, created, false);
}

// The new turret takes over the place and orientation of the old one, so it fits the walls already
// there. The old one is not touched here: the caller decides whether it is replaced or gets a
// twin.
uint32_t CWallManager::CreateTurretReplacing(uint32_t type, int32_t player, uint32_t oldTurret,
                                             std::vector<uint32_t>* created) {
    const CWallTurret* old = GetWallTurretByID(oldTurret);
    if (old == nullptr) return 0;
    return CreateWallEntity(type, old->Position, player, old->Orientation, created, false);
}

// Used for the two ends of a wall, which may join an existing turret. Built at once, the existing
// turret is kept, or replaced when its type ranks lower than the plan's. Built later, it stays,
// and a new unbuilt turret at the same place is tied to it as its twin. The ID returned is the one
// the wall's segment must link to, or 0 on failure.
uint32_t CWallManager::FindOrCreatePlanTurret(const CWallPlan& plan, uint32_t index, std::vector<uint32_t>* created) {
    if (index >= plan.Points.size()) return 0;
    const C2DVector& point = plan.Points[index];
    const uint32_t existing = FindTurretNear(point, GetTurretSnapRadius(plan.TurretType, false), plan.SegmentType);
    if (existing == 0) return CreateTurretAtPlanPoint(plan, index, created);
    const CWallTurret* turret = GetWallTurretByID(existing);
    if (m_BuildImmediately) {
        if (turret != nullptr && IsLowerTurretPriority(turret->EntityType, plan.TurretType)) {
            const uint32_t added = CreateTurretReplacing(plan.TurretType, plan.PlayerId, existing, created);
            if (added == 0) return 0;
            // Done only once the new turret exists, so a failed creation leaves the old one in
            // place.
            ReplaceTurret(existing, added);
            return added;
        }
        return existing;
    }
    const uint32_t added = CreateTurretReplacing(plan.TurretType, plan.PlayerId, existing, created);
    // The existing turret keeps standing while its twin is still unbuilt.
    if (added != 0) SetTurretTwin(existing, added);
    return added;
}

uint32_t CWallManager::CreateFirstTurret(const CWallPlan& plan, std::vector<uint32_t>* created) {
    return FindOrCreatePlanTurret(plan, 0, created);
}

// Builds edge number "edge" and the turret at its far end, which the caller passes back as
// "previous" for the next edge. Turret and segment both exist before they are linked. The flag
// "complete" is only ever cleared, so a later success cannot hide an earlier failure.
uint32_t CWallManager::CreateSegmentAndNextTurret(const CWallPlan& plan, uint32_t edge, uint32_t previous,
                                                  std::vector<uint32_t>* created, bool& complete) {
    const uint32_t turret = CreateTurretAtPlanPoint(plan, edge + 1, created);
    const uint32_t segment = CreateSegmentFromPlan(plan, edge, created);
    if (turret == 0 || segment == 0) complete = false;
    LinkSegment(segment, previous, turret);
    return turret;
}

bool CWallManager::FinishWall(const CWallPlan& plan, uint32_t previous, std::vector<uint32_t>* created) {
    // Needs at least two points, or the edge number lastPoint - 1 would wrap around;
    // BuildWallFromPlan makes sure of that.
    const uint32_t lastPoint = static_cast<uint32_t>(plan.Points.size() - 1);
    const uint32_t last = FindOrCreatePlanTurret(plan, lastPoint, created);
    const uint32_t segment = CreateSegmentFromPlan(plan, lastPoint - 1, created);
    LinkSegment(segment, previous, last);
    if (created != nullptr) {
        // Every turret of the list, this build's and earlier ones, closes
        // its gap to water or blocked ground; the end pieces follow the list.
        const std::vector<uint32_t> pieces(*created);
        for (const uint32_t id : pieces) {
            CWallTurret* turret = GetWallTurretByID(id);
            if (turret == nullptr) continue;
            const int32_t before = turret->ConnectionToBlockedTerrainEntityID;
            turret->ConnectToBlockedTerrain(m_BuildImmediately);
            // A connection the turret had before is not new and is not listed again.
            if (turret->ConnectionToBlockedTerrainEntityID != before) {
                Append(created, static_cast<uint32_t>(turret->ConnectionToBlockedTerrainEntityID));
            }
        }
    }
    return last != 0 && segment != 0;
}

// Returns the reason for refusing the plan, or null if it can be built. It only looks and creates
// nothing. The plan must have at least two points.
const char* CWallManager::FindPlanFault(const CWallPlan& plan) const {
    for (const C2DVector& point : plan.Points) {
        if (!std::isfinite(point.X) || !std::isfinite(point.Y)) return "a point of it is no number";
    }
    if (plan.GetSegmentProps() == nullptr) return "its segment type is no wall segment";
    if (GetWallTurretProps(plan.TurretType) == nullptr) return "its turret type is no wall turret";
    // The last point takes the nearest turret within the snap radius that
    // the segment accepts: an existing one, or one this build puts at an
    // earlier point.  When that is the turret before it, the last segment
    // would end twice at one turret.
    const float radius = GetTurretSnapRadius(plan.TurretType, false);
    const size_t last = plan.Points.size() - 1;
    const C2DVector& end = plan.Points[last];
    C2DVector first = plan.Points[0];
    const CWallTurret* existingFirst = GetWallTurretByID(FindTurretNear(first, radius, plan.SegmentType));
    // The first point will take over this turret's place, so distances are measured from there and
    // not from the planned point.
    if (existingFirst != nullptr) first = existingFirst->Position;
    // In a wall of two points the turret before the end is the first one, with its corrected
    // position.
    const C2DVector before = last == 1 ? first : plan.Points[last - 1];
    const float reach = end.GetDistance(before);
    // Out of the snap radius the end cannot catch the turret before it: with a radius of 4 and a
    // reach of 5 the plan is fine. The checks below deal with a smaller reach, say 3.
    if (!(reach < radius)) return nullptr;
    const CWallTurret* existing = GetWallTurretByID(FindTurretNear(end, radius, plan.SegmentType));
    // Another existing turret closer to the end wins the snap: at a distance of 2 it beats the
    // reach of 3. The turret at the first point is left out, as the loop below covers it where it
    // is not itself the one before the end.
    if (existing != nullptr && existing != existingFirst && existing->Position.GetDistance(end) < reach) {
        return nullptr;
    }
    // A wall that returns to one of its own earlier points may end there. The point just before
    // the end is not tried, since it is the one that reach was measured to.
    for (size_t i = 0; i + 1 < last; ++i) {
        if ((i == 0 ? first : plan.Points[i]).GetDistance(end) < reach) return nullptr;
    }
    return "its end lies within the reach of the turret before it";
}

bool CWallManager::BuildWallFromPlan(CWallPlan& plan, std::vector<uint32_t>* created) {
    // Two points are the least that make a segment, and the index arithmetic further on depends on
    // them.
    if (!plan.IsStartValid() || !plan.IsValid() || plan.Points.size() < 2) return false;
    // A forced plan skips the checks: what would give a broken wall is
    // refused here, before anything is made.
    if (const char* fault = FindPlanFault(plan)) {
        Tw::LogPrintf("The wall of player %d from (%.2f, %.2f) to (%.2f, %.2f) is refused: %s\n", plan.PlayerId,
                      static_cast<double>(plan.Points.front().X), static_cast<double>(plan.Points.front().Y),
                      static_cast<double>(plan.Points.back().X), static_cast<double>(plan.Points.back().Y), fault);
        return false;
    }
    // The creating methods read this member and m_BuildOrientation instead of the plan, so both
    // must be set before the first piece.
    m_BuildImmediately = plan.BuildImmediately;
    // The way the segments face is decided once, before the new pieces
    // change what the flip rule reads (the segment count of the start
    // turret).
    m_BuildOrientation = plan.GetOrientation(false);
    // Remembers a failed piece while the rest of the wall goes on being built.
    bool complete = true;
    uint32_t turret = CreateFirstTurret(plan, created);
    if (turret == 0) complete = false;
    // Handles all edges but the last. With four points it builds edges 0 and 1 with the turrets at
    // points 1 and 2; edge 2 and point 3 are left to FinishWall, because the end may join an
    // existing turret.
    for (uint32_t i = 0; i + 2 < plan.Points.size(); ++i) {
        turret = CreateSegmentAndNextTurret(plan, i, turret, created, complete);
    }
    if (!FinishWall(plan, turret, created)) complete = false;
    // A wall with a missing piece is reported and not paid for.
    if (!complete) return false;
    PayPlanCost(plan);
    return true;
}

// Finds or makes one of a gate's two turrets. createdNew tells the caller whether the returned
// turret was made here, so that it can be taken back if the gate fails; it is false for a reused
// turret and after a failure.
uint32_t CWallManager::CreateOrReuseTurretForGate(bool& createdNew, uint32_t type, const C2DVector& position,
                                                  const CWallGatePlan& plan, std::vector<uint32_t>* created) {
    createdNew = false;
    const uint32_t existing = FindTurretNear(position, GetTurretSnapRadius(type, true), 0);
    if (existing == 0) {
        createdNew = true;
        const float orientation = GetTurretOrientationForPlanPoint(type, plan.Orientation);
        return CreateWallEntity(type, position, plan.PlayerId, orientation, created, false);
    }
    const CWallTurret* turret = GetWallTurretByID(existing);
    if (m_BuildImmediately) {
        if (turret != nullptr && IsLowerTurretPriority(turret->EntityType, plan.GetFirstTurretType())) {
            const uint32_t added = CreateTurretReplacing(type, plan.PlayerId, existing, created);
            if (added == 0) return 0;
            createdNew = true;
            ReplaceTurret(existing, added);
            return added;
        }
        return existing;
    }
    const uint32_t added = CreateTurretReplacing(type, plan.PlayerId, existing, created);
    if (added != 0) {
        createdNew = true;
        // As with walls, the existing turret stays and the unbuilt one becomes its twin; the gate
        // links to the new one.
        SetTurretTwin(existing, added);
    }
    return added;
}

uint32_t CWallManager::BuildWallGateFromPlan(CWallGatePlan& plan, std::vector<uint32_t>* created, bool force) {
    // Forcing skips the placement check only; the props are still required below.
    if (!force && !plan.IsValid()) return 0;
    // Without wall-gate props there are no turret types to build.
    if (plan.GetGateProps() == nullptr) return 0;
    // Set before any piece is created, since the turrets and the gate take their flags from it.
    m_BuildImmediately = plan.BuildImmediately;
    C2DVector first;
    C2DVector second;
    plan.GetTurretPositions(first, second);
    bool new1 = false;
    bool new2 = false;
    const uint32_t t1 = CreateOrReuseTurretForGate(new1, plan.GetFirstTurretType(), first, plan, created);
    const uint32_t t2 = CreateOrReuseTurretForGate(new2, plan.GetSecondTurretType(), second, plan, created);
    const uint32_t gate =
        CreateWallEntity(plan.GateType, plan.Pivot, plan.PlayerId, plan.Orientation, created, !m_BuildImmediately);
    // The cost is paid only when all three pieces exist.
    if (gate != 0 && t1 != 0 && t2 != 0) {
        LinkSegment(gate, t1, t2);
        PayGatePlanCost(plan);
        return gate;
    }
    // Nothing this call made stays.
    for (const auto& [id, made] : {std::pair{gate, true}, std::pair{t1, new1}, std::pair{t2, new2}}) {
        // A reused turret was there before this call, so it is not deleted.
        if (id == 0 || !made) continue;
        if (CEntity* entity = BuildingSupport::LookupEntity(id)) entity->Delete(false);
        // Without this the caller would be left with IDs of deleted entities. IDs that were in the
        // list before the call stay.
        if (created != nullptr) created->erase(std::remove(created->begin(), created->end(), id), created->end());
    }
    return 0;
}

// Places construction sites in place of the wall itself, one for each of the plans the wall is
// split into. Unlike BuildWallFromPlan it undoes its work on failure.
bool CWallManager::PlaceWallConstructionSites(CWallPlan& plan) {
    if (!plan.IsStartValid() || !plan.IsValid()) return false;
    const CBuildingProps* segment = CBuilding::GetBuildingPropsByType(plan.SegmentType);
    // Without a site type in the segment's props there is nothing to place, which is found out
    // before the plan is split.
    if (segment == nullptr || segment->ConstructionInfo.ConstructionSite == 0) return false;
    std::vector<CWallPlan> edges;
    plan.SplitIntoSegmentPlans(edges);
    std::vector<uint32_t> sites;
    for (const CWallPlan& edge : edges) {
        const uint32_t id = CWallConstructionSite::CreateWallConstructionSite(edge);
        if (id == 0) {
            // A wall is placed whole or not at all.
            for (const uint32_t made : sites) {
                // The sites already placed are looked up again by ID, and one that is gone by now
                // is skipped.
                if (CEntity* entity = BuildingSupport::LookupEntity(made)) entity->Delete(false);
            }
            return false;
        }
        sites.push_back(id);
    }
    // Paid once for the whole plan, after the last site stands, so a wall that was taken back
    // costs nothing.
    PayPlanCost(plan);
    // A plan that split into no edges counts as not placed.
    return !sites.empty();
}

uint32_t CWallManager::PlaceWallGateConstructionSite(CWallGatePlan& plan) {
    return CWallGateConstructionSite::CreateWallGateConstructionSiteIfPlaceable(plan);
}

}  // namespace EGL
