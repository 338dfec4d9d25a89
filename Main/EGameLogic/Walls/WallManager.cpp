/*
 * Keeps the ids of the registered wall segments and turrets and answers questions about them:
 * which turret to snap to, whether a wall crosses a line, how high a unit on a wall stands, what a
 * plan costs. Entities are looked up by id when needed, so a registered id may outlive its entity
 * and is then passed over. Much of the work is static and needs no manager. Replacing a turret
 * moves its links and segments to the new one before orienting it and deleting the old. For
 * saving, segments and gates are turned back into plans. The manager built last is the current
 * one.
 */
#include "EGameLogic/Walls/WallManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/StoreHouseSettlers.h"
#include "EGameLogic/Core/AngleWrap.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/PlayerSectorPredicates.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

constexpr uint32_t kWallManagerOptional = Tw::SerializationFlagOptional;
// Bounds the counts taken from stored data before anything is looped over or allocated by them.
constexpr uint32_t kMaxStoredEntries = 65536;
constexpr float kWallTwoPi = 6.2831855f;

CWallManager* g_Current = nullptr;
// Takes precedence over the game logic's landscape while it is set; see GetPlacementContext.
const CLandscape* g_PlacementLandscape = nullptr;

// Keeps the set ascending and free of duplicates, which the binary searches here and in
// IsWrittenAsPlan rely on. Adding a known id changes nothing.
void InsertSorted(std::vector<uint32_t>& set, uint32_t id) {
    const auto at = std::lower_bound(set.begin(), set.end(), id);
    if (at == set.end() || *at != id) set.insert(at, id);
}

void EraseSorted(std::vector<uint32_t>& set, uint32_t id) {
    const auto at = std::lower_bound(set.begin(), set.end(), id);
    if (at != set.end() && *at == id) set.erase(at);
}

// The x extent and the diagonal of a type's build-blocking bounds.
bool BuildBlockBounds(uint32_t type, C2DVector& lower, C2DVector& upper) {
    const CBuildingProps* props = CBuilding::GetBuildingPropsByType(type);
    // Callers turn this failure into a width or radius of 0.
    if (props == nullptr) return false;
    props->GetBlockedAreaBounds(lower, upper);
    return true;
}

float TurretWidth(const CWallTurret& turret) {
    C2DVector lower;
    C2DVector upper;
    return BuildBlockBounds(turret.EntityType, lower, upper) ? upper.X - lower.X : 0.0f;
}

// The sign of the turn from a to b to c, on integer coordinates.
int32_t TurnSign(const C2DVector& a, const C2DVector& b, const C2DVector& c) {
    // Coordinates are cut to whole units, and the products need 64 bits: differences of 100000
    // already multiply to 10000000000. For a (0, 0), b (10, 0) and c (5, 3) the value is 10 * 3 -
    // 0 * 5 = 30, so the sign is 1.
    const int64_t ax = static_cast<int64_t>(a.X);
    const int64_t ay = static_cast<int64_t>(a.Y);
    const int64_t value = (static_cast<int64_t>(b.X) - ax) * (static_cast<int64_t>(c.Y) - ay) -
                          (static_cast<int64_t>(b.Y) - ay) * (static_cast<int64_t>(c.X) - ax);
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// Touching and collinear lines count as crossing.
bool LinesIntersect(const C2DVector& a, const C2DVector& b, const C2DVector& c, const C2DVector& d) {
    // A product of -1 means that the two points lie on opposite sides, and 0 that one lies on the
    // line. Both pairs must pass, since one line can straddle the other's extension without
    // reaching it.
    return TurnSign(a, b, c) * TurnSign(a, b, d) <= 0 && TurnSign(c, d, a) * TurnSign(c, d, b) <= 0;
}

// The players as their services give them: the game logic's while it
// exists.
CPlayerStatus* StatusOf(int32_t player) {
    CPlayerManager* players = GetPlayerServices().GetPlayerManager();
    // A null status makes the affordability checks fail and the payments do nothing.
    return players != nullptr ? players->GetPlayerStatus(player) : nullptr;
}

bool LineMissTest(uint32_t segment, const C2DVector& target, const C2DVector& point) {
    return CWallManager::DoesLineMissSegmentByPoints(segment, target, point);
}

}  // namespace

CWallManager* GetWallManager() { return g_Current; }

// Managers nest: each remembers the one before it, so they must be destroyed in reverse order of
// construction.
CWallManager::CWallManager() : m_Previous(g_Current) {
    g_Current = this;
    // The hook calls a static function and holds no manager, so it stays valid until the last
    // manager goes.
    SetWallLineMissTest(&LineMissTest);
}

CWallManager::~CWallManager() {
    // A manager that is not the current one leaves both the current pointer and the hook alone.
    if (g_Current == this) {
        g_Current = m_Previous;
        if (g_Current == nullptr) SetWallLineMissTest(nullptr);
    }
}

// ---- registration -------------------------------------------------------------------------------

void CWallManager::AddSegment(uint32_t id) { InsertSorted(m_Segments, id); }
void CWallManager::RemoveSegmentID(uint32_t id) { EraseSorted(m_Segments, id); }
void CWallManager::AddTurret(uint32_t id) { InsertSorted(m_Turrets, id); }
void CWallManager::RemoveTurretID(uint32_t id) { EraseSorted(m_Turrets, id); }

// Leaves the orientation records alone; Serialize empties those separately when reading.
void CWallManager::Clear() {
    m_Segments.clear();
    m_Turrets.clear();
}

// ---- orientation list ---------------------------------------------------------------------------

int32_t CWallManager::FindOrientationRecord(const C2DVector& position) const {
    for (size_t i = 0; i < m_Orientations.size(); ++i) {
        // Positions are compared exactly, so a removal must pass the very coordinates used when
        // adding.
        if (m_Orientations[i].Pos.X == position.X && m_Orientations[i].Pos.Y == position.Y) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void CWallManager::AddSegmentOrientation(const C2DVector& position, float angle) {
    // Wrapped the same way as in RemoveSegmentOrientation, so that both arrive at the same value
    // for the same angle.
    const float wrapped = WrapAngleToFullTurn(angle);
    int32_t index = FindOrientationRecord(position);
    if (index < 0) {
        m_Orientations.push_back(SSegmentOrientations{position, {}});
        index = static_cast<int32_t>(m_Orientations.size() - 1);
    }
    std::vector<float>& list = m_Orientations[static_cast<size_t>(index)].Orientations;
    // Equal angles are kept as separate entries, one for each call, so that each removal takes
    // away just one.
    list.push_back(wrapped);
    std::sort(list.begin(), list.end());
}

void CWallManager::RemoveSegmentOrientation(const C2DVector& position, float angle) {
    const float wrapped = WrapAngleToFullTurn(angle);
    const int32_t index = FindOrientationRecord(position);
    if (index < 0) return;
    std::vector<float>& list = m_Orientations[static_cast<size_t>(index)].Orientations;
    const auto found = std::find(list.begin(), list.end(), wrapped);
    if (found != list.end()) list.erase(found);
    if (list.empty()) {
        // The last record fills the hole, so the order of records changes and an index does not
        // survive a removal.
        std::swap(m_Orientations[static_cast<size_t>(index)], m_Orientations.back());
        m_Orientations.pop_back();
    }
}

// ---- lookups ------------------------------------------------------------------------------------

CWallSegment* CWallManager::GetWallSegmentByID(uint32_t id) { return dynamic_cast<CWallSegment*>(BuildingSupport::LookupEntity(id)); }

// Null when the id is unknown, is no wall piece or is another kind of wall piece.
CWallTurret* CWallManager::GetWallTurretByID(uint32_t id) {
    CWallBase* wall = DynamicCastToWallBase(BuildingSupport::LookupEntity(id));
    return wall != nullptr ? wall->AsWallTurret() : nullptr;
}

// Works on the base that gates share with plain segments, so it serves the code here that treats
// both alike.
CWallSegmentBase* CWallManager::GetWallSegmentBaseByID(uint32_t id) {
    CWallBase* wall = DynamicCastToWallBase(BuildingSupport::LookupEntity(id));
    return wall != nullptr ? wall->AsWallSegmentBase() : nullptr;
}

CWallBase* CWallManager::DynamicCastToWallBase(CEntity* entity) { return dynamic_cast<CWallBase*>(entity); }

// ---- queries ------------------------------------------------------------------------------------

uint32_t CWallManager::FindTurretNear(const C2DVector& position, float radius, uint32_t segmentType) const {
    const CWallSegmentBaseProps* accepting = nullptr;
    if (segmentType != 0) {
        accepting = GetWallSegmentBaseProps(segmentType);
        // A segment type of 0 accepts any turret, but an unknown type accepts none.
        if (accepting == nullptr) return 0;
    }
    // A negative radius means no limit.
    const float limit = radius < 0.0f ? FLT_MAX : radius;
    uint32_t best = 0;
    float bestDistance = FLT_MAX;
    for (const uint32_t id : m_Turrets) {
        const CWallTurret* turret = GetWallTurretByID(id);
        if (turret == nullptr) continue;
        const float distance = turret->Position.GetDistance(position);
        // The distance must be strictly below the radius, so a radius of 0 finds nothing. Of two
        // equally near turrets the one with the lower id stays, as the set is ascending.
        if (distance >= limit || distance >= bestDistance) continue;
        if (accepting != nullptr && !accepting->IsAcceptableTurretType(turret->EntityType)) continue;
        best = id;
        bestDistance = distance;
    }
    return best;
}

float CWallManager::GetTurretSnapRadius(uint32_t type, bool forGate) {
    C2DVector lower;
    C2DVector upper;
    if (!BuildBlockBounds(type, lower, upper)) return 0.0f;
    // Bounds of 300 by 400 have a diagonal of 500: a turret type then snaps within 1000, while
    // other types, or a turret asked for with forGate, snap within 250.
    const float diagonal = (upper - lower).GetLength();
    if (GetWallTurretProps(type) != nullptr && !forGate) return 2.0f * diagonal;
    return diagonal * 0.5f;
}

bool CWallManager::IsLowerTurretPriority(uint32_t typeA, uint32_t typeB) {
    const CWallTurretProps* a = GetWallTurretProps(typeA);
    const CWallTurretProps* b = GetWallTurretProps(typeB);
    // Strictly lower: equal priorities, or a type without turret props, give false whichever way
    // round the types are passed.
    return a != nullptr && b != nullptr && a->ReplacementPriority < b->ReplacementPriority;
}

bool CWallManager::IsLowerTurretPriorityByID(uint32_t turretA, uint32_t turretB) {
    const CWallTurret* a = GetWallTurretByID(turretA);
    const CWallTurret* b = GetWallTurretByID(turretB);
    return a != nullptr && b != nullptr && IsLowerTurretPriority(a->EntityType, b->EntityType);
}

uint32_t CWallManager::GetCommonTurret(uint32_t segmentA, uint32_t segmentB) {
    const CWallSegmentBase* a = GetWallSegmentBaseByID(segmentA);
    const CWallSegmentBase* b = GetWallSegmentBaseByID(segmentB);
    if (a == nullptr || b == nullptr) return 0;
    for (const uint32_t turret : {a->FirstTurret, a->SecondTurret}) {
        // The test for 0 keeps two segments that both lack a turret from counting as joined.
        if (turret != 0 && (turret == b->FirstTurret || turret == b->SecondTurret)) return turret;
    }
    return 0;
}

void CWallManager::GetSegmentLine(uint32_t segment, C2DVector& start, C2DVector& end) {
    const CWallSegmentBase* piece = GetWallSegmentBaseByID(segment);
    const CWallTurret* first = piece != nullptr ? GetWallTurretByID(piece->FirstTurret) : nullptr;
    const CWallTurret* second = piece != nullptr ? GetWallTurretByID(piece->SecondTurret) : nullptr;
    if (first == nullptr || second == nullptr) return;
    C2DVector direction = second->Position - first->Position;
    // Turrets on the same spot give no direction, and normalizing would divide by a length near 0.
    if (!direction.IsNearlyZero(1e-10f)) direction.Normalize();
    // The line runs one turret width past each turret's centre. Turrets at x 0 and 1000 that are
    // 200 wide give a line from -200 to 1200, so the turrets block as well.
    start = first->Position - direction * TurretWidth(*first);
    end = second->Position + direction * TurretWidth(*second);
}

// An id that is no segment counts as missed. The length is passed in so that a loop over many
// segments needs to work it out only once.
bool CWallManager::DoesLineMissSegment(uint32_t segment, const C2DVector& from, const C2DVector& to, float length) {
    const CWallSegmentBase* piece = GetWallSegmentBaseByID(segment);
    if (piece == nullptr) return true;
    const float reach = piece->GetHalfLength() + length;
    const float r = reach * reach;
    if (from.GetSquaredDistance(piece->Position) >= r && to.GetSquaredDistance(piece->Position) >= r) return true;
    C2DVector start;
    C2DVector end;
    GetSegmentLine(segment, start, end);
    return !LinesIntersect(from, to, start, end);
}

bool CWallManager::DoesLineMissSegmentByPoints(uint32_t segment, const C2DVector& from, const C2DVector& to) {
    return DoesLineMissSegment(segment, from, to, from.GetDistance(to));
}

bool CWallManager::IsLineFreeOfWalls(const C2DVector& from, const C2DVector& to, uint32_t skipSegment) const {
    const float length = from.GetDistance(to);
    for (const uint32_t id : m_Segments) {
        // The first wall hit settles the answer. The skipped segment is one that the caller does
        // not want to count as an obstacle.
        if (id != skipSegment && !DoesLineMissSegment(id, from, to, length)) return false;
    }
    return true;
}

bool CWallManager::IsLineFreeOfWallsBetweenEntities(uint32_t entityA, uint32_t entityB) const {
    CEntity* a = BuildingSupport::LookupEntity(entityA);
    CEntity* b = BuildingSupport::LookupEntity(entityB);
    if (a == nullptr || b == nullptr) return false;
    // One end on a wall, or attached over walls, is enough for walls not to matter at all.
    if (a->IsOnWallSegment() || b->IsOnWallSegment() || a->ObservesEntityOfType(kAttachmentOverWalls) ||
        b->ObservesEntityOfType(kAttachmentOverWalls)) {
        return true;
    }
    // When the second entity is itself a segment, its own line would block every line to it. Only
    // the second is exempted, so the order of the two arguments matters.
    const uint32_t skip = GetWallSegmentBaseByID(entityB) != nullptr ? entityB : 0;
    return IsLineFreeOfWalls(a->Position, b->Position, skip);
}

float CWallManager::GetWallWalkHeight(uint32_t entity) {
    CEntity* unit = BuildingSupport::LookupEntity(entity);
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // -1 stands for no wall height: the unit or landscape is missing, or the unit is not on a wall
    // with props.
    if (unit == nullptr || landscape == nullptr) return -1.0f;
    CWallBase* wall = DynamicCastToWallBase(BuildingSupport::LookupEntity(unit->GetAttachedEntityOfType(ATTACHMENT_ENTITY_ON_WALLSEGMENT)));
    if (wall == nullptr || wall->GetWallProps() == nullptr) return -1.0f;
    const float height = wall->GetWallProps()->WallHeight;
    if (CWallSegmentBase* segment = wall->AsWallSegmentBase()) {
        const C2DVector s = segment->GetStartPoint();
        const C2DVector e = segment->GetEndPoint();
        // Only the ground under the two ends is sampled, so the walk between them is a straight
        // slope whatever the terrain does.
        const float hs = static_cast<float>(landscape->GetHeightAtPosition(s)) + height;
        const float he = static_cast<float>(landscape->GetHeightAtPosition(e)) + height;
        const C2DVector along = e - s;
        const float length = along.GetLength();
        // A segment of no length has one height.
        if (length <= 0.0f) return hs;
        const C2DVector offset = unit->Position - s;
        // Projects the unit onto the segment, giving its distance from the start. With ends at 200
        // and 300, a length of 1000 and the unit 250 along, the height is 200 + 100 / 1000 * 250 =
        // 225.
        const float t = (offset.X * along.X + offset.Y * along.Y) / length;
        return hs + (he - hs) / length * t;
    }
    if (wall->AsWallTurret() != nullptr) return static_cast<float>(landscape->GetHeightAtPosition(wall->Position)) + height;
    return -1.0f;
}

bool CWallManager::IsWallSegmentFreeToMount(uint32_t id) {
    CWallSegmentBase* segment = GetWallSegmentBaseByID(id);
    // Each attachment is looked for in both directions, since the segment may be either the
    // observing or the observed side of it.
    return segment != nullptr && segment->IsMountable() &&
           !segment->ObservesEntityOfType(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT) &&
           segment->ObserverEntities.Count(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT) == 0 &&
           !segment->ObservesEntityOfType(ATTACHMENT_CONSTRUCTION_SITE_BUILDING) &&
           segment->ObserverEntities.Count(ATTACHMENT_CONSTRUCTION_SITE_BUILDING) == 0;
}

uint32_t CWallManager::GetWorkerFromStoreHouse(uint32_t workerType, int32_t player) {
    IStoreHouseSettlers* storehouse = IStoreHouseSettlers::OfPlayer(player);
    // Returns 0 when the player has no storehouse or the worker type is 0.
    return storehouse != nullptr && workerType != 0 ? storehouse->CreateSettlerAtStoreHouse(workerType, 1) : 0;
}

// ---- costs --------------------------------------------------------------------------------------

void CWallManager::GetWallCost(CGoodAmounts& list, uint32_t segmentType, float length) {
    // Emptied first, so that an unknown segment type leaves no amounts of an earlier call behind.
    list.Amounts.clear();
    const CWallSegmentBaseProps* props = GetWallSegmentBaseProps(segmentType);
    if (props == nullptr) return;
    list = props->Cost;
    // The type's cost is per wall unit. If a unit were 2 metres, a length of 1250 would be 12.5
    // metres or 6.25 units, and a cost of 3 would come to 18.75, charged as 19.
    const float units = length / 100.0f / GetLogicPropertiesOrDefaults().GetWallMetersPerWallUnit();
    for (CGoodAmount& amount : list.Amounts) {
        const float value = std::ceil(units * static_cast<float>(amount.Amount));
        // Converting a negative, infinite or undefined float to an unsigned number has no defined
        // result, so such values become 0. Each good is rounded up on its own.
        amount.Amount = std::isfinite(value) && value > 0.0f ? static_cast<uint32_t>(value) : 0;
    }
}

void CWallManager::GetPlanCost(CGoodAmounts& list, const CWallPlan& plan) {
    // Only the first and last points count, whatever lies between them. A plan with fewer than two
    // points has length 0 and costs nothing.
    const float length = plan.Points.size() >= 2 ? plan.Points.front().GetDistance(plan.Points.back()) : 0.0f;
    GetWallCost(list, plan.SegmentType, length);
}

void CWallManager::GetGatePlanCost(CGoodAmounts& list, const CWallGatePlan& plan) {
    // A gate has a fixed price from its type, whatever its length; an unknown type gives an empty
    // list.
    const CBuildingProps* props = CBuilding::GetBuildingPropsByType(plan.GateType);
    list = props != nullptr ? props->Cost : CGoodAmounts();
}

bool CWallManager::CanAffordPlan(const CWallPlan& plan) {
    // Decided before the player is looked up, so a free plan passes even without a player status.
    if (plan.IgnoreCost) return true;
    CGoodAmounts cost;
    GetPlanCost(cost, plan);
    const CPlayerStatus* status = StatusOf(plan.PlayerId);
    return status != nullptr && status->CanAffordCosts(cost);
}

bool CWallManager::CanAffordGatePlan(const CWallGatePlan& plan) {
    CGoodAmounts cost;
    GetGatePlanCost(cost, plan);
    const CPlayerStatus* status = StatusOf(plan.PlayerId);
    return status != nullptr && status->CanAffordCosts(cost);
}

// Works out the cost afresh in the same way as CanAffordPlan, so the amount charged is the amount
// checked as long as the plan is unchanged. It does not check affordability itself.
void CWallManager::PayPlanCost(const CWallPlan& plan) {
    if (plan.IgnoreCost) return;
    CGoodAmounts cost;
    GetPlanCost(cost, plan);
    if (CPlayerStatus* status = StatusOf(plan.PlayerId)) status->PayCosts(cost);
}

void CWallManager::PayGatePlanCost(const CWallGatePlan& plan) {
    if (plan.IgnoreGateCost) return;
    CGoodAmounts cost;
    GetGatePlanCost(cost, plan);
    if (CPlayerStatus* status = StatusOf(plan.PlayerId)) status->PayCosts(cost);
}

// ---- changes ------------------------------------------------------------------------------------

void CWallManager::SetTurretTwin(uint32_t existing, uint32_t added) {
    CEntity* a = BuildingSupport::LookupEntity(existing);
    CEntity* b = BuildingSupport::LookupEntity(added);
    // The link is held by the added turret alone, which is why ReplaceTurret must go through both
    // the observed and the observing side.
    if (a != nullptr && b != nullptr) b->AttachEntity(CWallTurret::kAttachmentTwin, existing, 0, 0);
}

void CWallManager::ReplaceTurret(uint32_t oldTurret, uint32_t newTurret) {
    // Replacing a turret by itself would end in deleting it.
    if (oldTurret == 0 || newTurret == 0 || oldTurret == newTurret) return;
    CWallTurret* old = GetWallTurretByID(oldTurret);
    CWallTurret* added = GetWallTurretByID(newTurret);
    if (old == nullptr || added == nullptr) return;
    // 1. Twin links move to the new turret.
    if (const SAttachmentEntry* entry = old->ObservedEntities.FindEntry(CWallTurret::kAttachmentTwin)) {
        // Copied because detaching changes the list being walked.
        const std::vector<SAttachmentPair> pairs = entry->Pairs;
        for (const SAttachmentPair& pair : pairs) {
            const uint32_t twin = static_cast<uint32_t>(pair.ID);
            old->DetachEntity(CWallTurret::kAttachmentTwin, twin, false);
            // The new turret may itself be a twin of the old one and must not end up linked to
            // itself.
            if (twin != newTurret && BuildingSupport::LookupEntity(twin) != nullptr) {
                added->AttachEntity(CWallTurret::kAttachmentTwin, twin, 0, 0);
            }
        }
    }
    // Here the other turret holds the link, so it is the one that detaches from the old turret and
    // attaches to the new.
    if (const SAttachmentEntry* entry = old->ObserverEntities.FindEntry(CWallTurret::kAttachmentTwin)) {
        const std::vector<SAttachmentPair> pairs = entry->Pairs;
        for (const SAttachmentPair& pair : pairs) {
            const uint32_t twin = static_cast<uint32_t>(pair.ID);
            CEntity* other = BuildingSupport::LookupEntity(twin);
            if (other == nullptr) continue;
            other->DetachEntity(CWallTurret::kAttachmentTwin, oldTurret, false);
            if (twin != newTurret) other->AttachEntity(CWallTurret::kAttachmentTwin, newTurret, 0, 0);
        }
    }
    // 2.-4. The segments end at the new turret.
    old->IsBeingReplaced = true;
    for (const int32_t id : old->Segments) {
        CWallSegmentBase* segment = GetWallSegmentBaseByID(static_cast<uint32_t>(id));
        if (segment == nullptr) continue;
        // A segment lacking one of its turrets only has its id exchanged; there is no complete
        // pair of links to undo and remake.
        const bool linked = segment->FirstTurret != 0 && segment->SecondTurret != 0;
        // The links must be undone while the segment still names the old turret, and made again
        // only once it names the new one.
        if (linked) segment->LinkToTurrets(false);
        added->AddSegment(static_cast<uint32_t>(id));
        segment->ReplaceTurretLink(oldTurret, newTurret);
        if (linked) segment->LinkToTurrets(true);
    }
    // The segments now belong to the new turret, so the old one must not go into its deletion
    // still listing them.
    old->ClearSegments();
    // 5. The old turret leaves the world.
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        // Posted before the deletion, while the player can still be read from the old turret.
        CNetEventEntityID left(kEventEntityLeft, old->PlayerID, static_cast<int32_t>(oldTurret));
        queue->PostEvent(left);
    }
    // Has to follow the move of the segments, since the orientation is worked out from them.
    OrientTurret(newTurret);
    old->Delete(false);
}

void CWallManager::OrientTurret(uint32_t turretId) {
    CWallTurret* turret = GetWallTurretByID(turretId);
    // With fewer than two segments there is no gap between neighbours to face, so the orientation
    // stays as it is.
    if (turret == nullptr || turret->GetSegmentCount() < 2) return;
    const C2DVector approach = CBuilding::GetApproachPosOfType(turret->EntityType);
    // The angle of the type's approach position while the building is unturned. It is taken off at
    // the end, because the search yields the direction in which that side should point.
    const float a0 = approach.IsNearlyZero(1e-10f) ? 0.0f : approach.GetAngle();
    const size_t count = turret->GetSegmentCount();
    // For each segment, s will hold the direction to the turret at its other end and r the
    // direction its approach side faces.
    std::vector<float> s(count);
    std::vector<float> r(count);
    for (size_t i = 0; i < count; ++i) {
        const CWallSegmentBase* segment = GetWallSegmentBaseByID(turret->GetSegmentID(static_cast<uint32_t>(i)));
        float toOther = 0.0f;
        float turned = 0.0f;
        if (segment != nullptr) {
            const uint32_t otherId = segment->FirstTurret == turretId ? segment->SecondTurret : segment->FirstTurret;
            if (const CWallTurret* other = GetWallTurretByID(otherId)) toOther = turret->Position.GetAngleTo(other->Position);
            turned = WrapAngleToFullTurn(approach.GetRotated(segment->Orientation).GetAngle());
        }
        // A segment or turret that cannot be found leaves its direction at 0.
        s[i] = WrapAngleToFullTurn(toOther);
        r[i] = turned;
    }
    std::vector<size_t> next(count);
    for (size_t i = 0; i < count; ++i) {
        float smallest = FLT_MAX;
        for (size_t j = 0; j < count; ++j) {
            if (j == i) continue;
            // Finds each segment's neighbour in the direction of growing angles. With directions
            // of 0, 90 and 200 degrees, the neighbour of 200 is 0, since the wrapped gap is 160.
            const float gap = WrapAngleToFullTurn(s[j] - s[i]);
            if (gap < smallest) {
                smallest = gap;
                next[i] = j;
            }
        }
    }
    float best = 0.0f;
    bool found = false;
    float smallest = kWallTwoPi;
    for (size_t i = 0; i < count; ++i) {
        // Lifted by full turns until it is not below s[i], so that the average falls inside the
        // gap: 200 and 0 become 200 and 360, with the middle at 280 instead of 100.
        float e = s[next[i]];
        while (e < s[i]) e += kWallTwoPi;
        const float a = WrapAngleToFullTurn((s[i] + e) * 0.5f);
        // Adding unit vectors averages the two facings without trouble at the wrap: 350 and 10
        // degrees give 0, where a plain mean would give 180. Opposite facings cancel out and are
        // taken as 0.
        const C2DVector sum = C2DVector(1.0f, 0.0f).GetRotated(r[i]) + C2DVector(1.0f, 0.0f).GetRotated(r[next[i]]);
        const float b = sum.IsNearlyZero(1e-10f) ? 0.0f : WrapAngleToFullTurn(sum.GetAngle());
        const size_t j = next[i];
        const size_t k = next[(i + 1) % count];
        const float g1 = WrapAngleToFullTurn(s[k] - s[j]);
        const float g2 = WrapAngleToFullTurn(r[k] - r[j]);
        // Facings spaced like the segments themselves, to within about 9 degrees, give no
        // preferred gap. Such a gap only supplies a fallback, used until another one qualifies.
        if (std::fabs(g1 - g2) < 0.15707964f) {
            if (!found && best == 0.0f) best = r[i];
        } else if (!found || smallest > std::fabs(a - b)) {
            // Among the other gaps, the one whose mean facing differs least from its middle wins,
            // and the turret takes that mean facing.
            best = b;
            smallest = std::fabs(a - b);
            found = true;
        }
    }
    turret->SetOrientation(WrapAngleToFullTurn(best - a0));
}

// ---- export -------------------------------------------------------------------------------------

void CWallManager::ExportWallPlans(std::vector<CWallPlan>& wallPlans, std::vector<CWallGatePlan>& gatePlans) const {
    for (const uint32_t id : m_Segments) {
        CEntity* entity = BuildingSupport::LookupEntity(id);
        if (entity == nullptr) continue;
        // Gates have a plan type of their own; every other registered segment goes to
        // SegmentToWallPlan.
        if (entity->GetClassIdentifier() == kWallGateClassId) {
            GateToGatePlan(id, gatePlans);
        } else {
            SegmentToWallPlan(id, wallPlans);
        }
    }
}

bool CWallManager::IsWrittenAsPlan(uint32_t entityId) const {
    // A segment counts by its registration alone. A turret counts only while it has segments,
    // because their plans put it back; one standing alone has to be stored in another way.
    if (std::binary_search(m_Segments.begin(), m_Segments.end(), entityId)) return true;
    if (!std::binary_search(m_Turrets.begin(), m_Turrets.end(), entityId)) return false;
    const CWallTurret* turret = GetWallTurretByID(entityId);
    return turret != nullptr && turret->GetSegmentCount() > 0;
}

void CWallManager::SegmentToWallPlan(uint32_t segmentId, std::vector<CWallPlan>& wallPlans) {
    const CWallSegment* segment = GetWallSegmentByID(segmentId);
    if (segment == nullptr) return;
    const CWallSegmentProps* props = segment->GetWallSegmentProps();
    // A plan without a player or turret type is refused at every load.
    if (segment->PlayerID == 0 || props == nullptr || props->TurretType == 0) {
        Tw::LogPrintf("The wall segment %u at (%.2f, %.2f) has no player or turret type and is not saved\n",
                      segmentId, static_cast<double>(segment->Position.X), static_cast<double>(segment->Position.Y));
        return;
    }
    CWallPlan plan;
    plan.UseOldFlipping = true;
    plan.PlayerId = segment->PlayerID;
    plan.SegmentType = segment->EntityType;
    plan.TurretType = props->TurretType;
    // The turrets stand at the segment's ends; the end of a turret that is
    // gone is the segment's own, and the plan builds a turret there again.
    const CWallTurret* first = GetWallTurretByID(segment->FirstTurret);
    const CWallTurret* second = GetWallTurretByID(segment->SecondTurret);
    const C2DVector ends[2] = {segment->GetStartPoint(), segment->GetEndPoint()};
    const auto otherEnd = [&ends](const C2DVector& from) {
        // Picks the end farther from the turret that is left. With ends at 0 and 1000 and that
        // turret at 20, the missing one belongs at 1000.
        return ends[0].GetSquaredDistance(from) > ends[1].GetSquaredDistance(from) ? ends[0] : ends[1];
    };
    C2DVector a = ends[0];
    C2DVector b = ends[1];
    // Whichever turret is missing, the first point stays on the first turret's side, as the flip
    // below is measured from there.
    if (first != nullptr) {
        a = first->Position;
        b = second != nullptr ? second->Position : otherEnd(a);
    } else if (second != nullptr) {
        b = second->Position;
        a = otherEnd(b);
    }
    plan.Points = {a, b};
    CEntityManager* entities = GetEntityManager();
    const CEntity* store =
        entities != nullptr ? BuildingSupport::LookupEntity(entities->GetStoreHouseID(segment->PlayerID)) : nullptr;
    if (store != nullptr) {
        // The storehouse's direction from the first point, relative to the segment's orientation
        // and in degrees. A direction of 90 against an orientation of 200 gives 250, which is
        // flipped; against 350 it gives 100, which is not.
        float g = WrapAngleToFullTurn(a.GetAngleTo(store->Position) - segment->Orientation) * 57.29577951308232f;
        if (g > 360.0f) g -= 360.0f;
        if (g < 0.0f) g += 360.0f;
        plan.ForceFliped = g >= 180.0f;
    } else {
        // Without a storehouse the plan is not flipped by its rule: a segment
        // that faces against the line from its first turret to its second
        // keeps facing so.
        plan.ForceFliped = std::cos(a.GetAngleTo(b) - segment->Orientation) < 0.0f;
    }
    wallPlans.push_back(plan);
}

void CWallManager::GateToGatePlan(uint32_t gateId, std::vector<CWallGatePlan>& gatePlans) {
    const CEntity* gate = BuildingSupport::LookupEntity(gateId);
    // A gate without a player is left out, as a plan with player 0 counts as incomplete.
    if (gate == nullptr || gate->PlayerID == 0) return;
    CWallGatePlan plan;
    plan.PlayerId = gate->PlayerID;
    plan.GateType = gate->EntityType;
    plan.Pivot = gate->Position;
    // The turrets need no entry in the plan: their positions follow from the pivot and
    // orientation, and Check looks them up again.
    plan.Orientation = gate->Orientation;
    gatePlans.push_back(plan);
}

// ---- creation and storage -----------------------------------------------------------------------

uint32_t CWallManager::CreateEntity(const CEntityCreator& creator) { return BuildingSupport::CreateEntity(creator); }

SPlacementContext CWallManager::GetPlacementContext() {
    SPlacementContext context;
    context.Landscape = g_PlacementLandscape;
    CGameLogic* logic = CGameLogic::Get();
    // Without a game logic only a landscape set by hand is available, and the context keeps its
    // default city levels.
    if (logic == nullptr) return context;
    if (context.Landscape == nullptr) {
        ILogicLandscape* landscape = logic->GetLandscape();
        // May still be null; CheckGateArea tests for that before using it.
        context.Landscape = landscape != nullptr ? landscape->GetTerrainLandscape() : nullptr;
    }
    if (const CMapProps* map = logic->GetMapProps()) context.CityLevels = map->CityLevels;
    return context;
}

// Only the pointer is kept, so the landscape must outlive its use here; null goes back to the game
// logic's.
void CWallManager::SetPlacementLandscape(const CLandscape* landscape) { g_PlacementLandscape = landscape; }

namespace {

void SerializeIDSet(Tw::ISerializer* serializer, std::vector<uint32_t>& set, const char* collection,
                    const char* item) {
    if (serializer->IsReading()) {
        const uint32_t count = serializer->BeginOfCollection(collection, 0, 0);
        if (count > kMaxStoredEntries) {
            Tw::ThrowFormattedError("%u entries in the wall manager's %s, at most %u are allowed", count, collection,
                                    kMaxStoredEntries);
        }
        for (uint32_t i = 0; i < count; ++i) {
            int32_t id = 0;
            serializer->SerializeInt32(id, item, 0);
            // Inserted in order, so the set is ascending and unique however the ids were stored.
            InsertSorted(set, static_cast<uint32_t>(id));
        }
    } else {
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(set.size()), 0);
        for (const uint32_t id : set) {
            // Ids are stored as signed numbers; casting back when reading restores those with the
            // top bit set.
            int32_t value = static_cast<int32_t>(id);
            serializer->SerializeInt32(value, item, 0);
        }
    }
    serializer->EndOfCollection();
}

}  // namespace

void CWallManager::Serialize(Tw::ISerializer* serializer) {
    const bool reading = serializer->IsReading();
    if (reading) {
        // Reading replaces the whole content. SerializeIDSet only adds, so ids from before would
        // otherwise remain.
        Clear();
        m_Orientations.clear();
    }
    SerializeIDSet(serializer, m_Segments, "Segments", "Segment");
    SerializeIDSet(serializer, m_Turrets, "Turrets", "Turret");
    const char* const collection = "SegmentOrientationsAtTurretPositions";
    const char* const block = "SegmentOrientationsAtTurretPosition";
    uint32_t count = serializer->BeginOfCollection(collection, static_cast<uint32_t>(m_Orientations.size()), kWallManagerOptional);
    if (reading && count > kMaxStoredEntries) {
        Tw::ThrowFormattedError("%u orientation records in the wall manager, at most %u are allowed", count,
                                kMaxStoredEntries);
    }
    // Sized before the loop, so that reading and writing can share it.
    if (reading) m_Orientations.resize(count);
    for (SSegmentOrientations& record : m_Orientations) {
        serializer->BeginOfBlock(block, 1, 1, 0);
        SerializeC2DVector(serializer, record.Pos, "Pos", kWallManagerOptional);
        uint32_t angles = serializer->BeginOfCollection("Orientations", static_cast<uint32_t>(record.Orientations.size()),
                                                        kWallManagerOptional);
        if (reading) {
            if (angles > kMaxStoredEntries) {
                Tw::ThrowFormattedError("%u orientations at one wall turret, at most %u are allowed", angles,
                                        kMaxStoredEntries);
            }
            // Makes room for the angles in the same way; the zeros are overwritten by the loop
            // below.
            record.Orientations.assign(angles, 0.0f);
        }
        for (float& angle : record.Orientations) serializer->SerializeFloat(angle, "Orientation", 0);
        serializer->EndOfCollection();
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
