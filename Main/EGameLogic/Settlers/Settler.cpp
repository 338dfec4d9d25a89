/*
 * Gives a settler its task, event and state handlers: going to buildings, entering and leaving
 * them, idling, waiting for construction and coping with walks that fail. A task handler either
 * finishes its work at once or sets a task state, whose handler then runs with a budget, answering
 * -1 while it waits. Being in a building is kept as two attachments, entered and to-leave, and
 * leaving turns the first into the second before the walk out starts. Walks are mostly requested
 * through events the settler sends to itself, while fleeing commands the movement behavior
 * directly. Events and script callbacks can remove the settler, so several steps test that it
 * still exists before going on.
 */
#include "EGameLogic/Settlers/Settler.h"

#include <cfloat>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "EGameLogic/Settlers/SettlerMovement.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Str.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Core/Downcast.h"

namespace EGL {

namespace {

// The settler sends the walk, flee, drop and leave events to itself through HandleEvent; the idle,
// go-to-building, familiar and doesn't-alert events are the ones the constructor registers
// handlers for.
constexpr uint32_t kEventWalkInto = 0x20002;
constexpr uint32_t kEventWalkTo = 0x20003;
constexpr uint32_t kEventWalkToBuilding = 0x20001;
constexpr uint32_t kEventIdle = 0x12002;
constexpr uint32_t kEventGoToBuilding = 0x16006;
constexpr uint32_t kEventFamiliar = 0x1100D;
constexpr uint32_t kEventDoesntAlert = 0x20059;
constexpr uint32_t kEventStartsFleeing = 0x20112;
constexpr uint32_t kEventStopsFleeing = 0x20113;
constexpr uint32_t kEventDropCarried = 0x13016;
constexpr uint32_t kEventLeaveWork = 0x13003;
// Posted to the command queue with the player and settler id, not handled by the settler.
constexpr uint32_t kFeedbackNoPathFound = 0x23009;
constexpr uint32_t kCategoryLeader = 17;
// An entity has to be in this category, and hostile, before FindThreat counts it as a threat.
constexpr uint32_t kCategoryMilitary = 18;
// Access categories 1 to 3: the units.
constexpr uint32_t kUnitAccessMask = 0xE;
// Access category 7: the buildings.
constexpr uint32_t kBuildingAccessMask = 0x80;
// Distances are in world units, 100 to a grid square, so the three radii are one, ten and two
// squares.
constexpr float kFreePositionRadius = 100.0f;
constexpr float kFleeSearchRadius = 1000.0f;
constexpr float kConstructionScanRadius = 200.0f;
// Turns that must pass between two scans for nearby buildings, which spares a region search on
// each run of the waiting state.
constexpr int32_t kConstructionScanTurns = 10;
constexpr int32_t kFreePositionSpiral = 64;

// The table is built on the first call and shared by all settlers. Serialize handles nothing
// beyond it, so a new field that must be kept needs an entry here; the base class entry brings in
// the fields of CMovingEntity.
Tw::CMemberTable& SettlerMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CSettler;
        Tw::InitMemberDescBaseClass<S, CMovingEntity>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, LeaveBuildingTurn), "LeaveBuildingTurn", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, TurnCheckedWhetherNearbyConstructionFinished),
                                "TurnCheckedWhetherNearbyConstructionFinished", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(S, FailedMovementTargetPosition),
                                                  "FailedMovementTargetPosition", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, IsFleeing), "IsFleeing", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, PathingPossibleTurns), "PathingPossibleTurns", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, MoveFailedAnimCategoryStand),
                                 "MoveFailedAnimCategoryStand", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(S, MoveFailedAnimCategoryFlee),
                                 "MoveFailedAnimCategoryFlee", 0);
    });
    return table;
}

// Id 0 means no entity and gives null, so callers can pass the result of an attachment query
// without testing it first.
CEntity* LookupEntity(uint32_t id) {
    CEntityManager* entities = GetEntityManager();
    return entities != nullptr && id != 0 ? entities->LookupEntityByID(id) : nullptr;
}

// Without a landscape service no position counts as blocked.
bool IsBlockedAt(const C2DVector& position) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return false;
    // Floor rather than a plain cast keeps negative coordinates in the right square: 250 falls in
    // square 2 and -50 in square -1, where a cast would give 0.
    return landscape->IsSquareBlocked(static_cast<int32_t>(std::floor(position.X / 100.0f)),
                                      static_cast<int32_t>(std::floor(position.Y / 100.0f)));
}

// The found position may be used only when the answer is true; a missing landscape service answers
// false.
bool FindFreeNear(const C2DVector& position, float radius, C2DVector& found) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    return landscape != nullptr && landscape->FindNearestUnblockedPosition(position, radius, found);
}

}  // namespace

// The idle state: it starts the type's idle list; a settler whose type has
// none stays idle until something from outside gives it work.
class CSettlerIdleState final : public IStateHandler {
public:
    explicit CSettlerIdleState(CSettler* owner) : m_Owner(owner) {}
    int32_t Handle(int32_t budget) override { return m_Owner->HandleStateIdle(budget); }
    // With an idle list the answer is the next turn, 51 when asked at turn 50, so that
    // HandleStateIdle soon gets to start the list. INT32_MAX says there is no turn at which the
    // state has work of its own.
    int32_t GetIdleUntil(int32_t turn) const override {
        const CSettlerProps* props = m_Owner->GetSettlerProps();
        return props == nullptr || props->IdleTaskList == 0 ? INT32_MAX : turn + 1;
    }

private:
    // A back pointer to the settler that creates this handler in its constructor; the handler does
    // not delete it.
    CSettler* m_Owner;
};

TW_REGISTER_CLASS(EGL::CSettler, CSettler::kClassId);

// Handlers are bound to this instance, so the settler must stay at its address while they are
// registered. A task type without an entry here or in a base class or behavior has no code behind
// it in the settler.
CSettler::CSettler() {
    AddTaskHandler(TASK_SET_POS, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskSetPos));
    AddTaskHandler(TASK_GO_TO_HQ, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskGoToHeadquarters));
    AddTaskHandler(TASK_GO_TO_BUILDING, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskGoToBuilding));
    AddTaskHandler(TASK_GO_TO_STORE_HOUSE, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskGoToStoreHouse));
    // The second handler belongs to the end of the task: the first sets the angle to turn to, the
    // second tells the movement behavior that the turn is over.
    AddTaskHandler(TASK_TURN_TO_ENTITY, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskTurnToEntity),
                   NewHandler<CTaskArgs>(this, &CSettler::HandleTaskTurnToEntityDone));
    AddTaskHandler(TASK_ENTER_OBSERVER_BUILDING,
                   NewHandler<CTaskArgs>(this, &CSettler::HandleTaskEnterObserverBuilding));
    AddTaskHandler(TASK_ENTER_HQ, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskEnterHeadquarters));
    AddTaskHandler(TASK_ENTER_STORE_HOUSE, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskEnterStoreHouse));
    AddTaskHandler(TASK_GO_TO_FREE_POSITION, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskGoToFreePosition));
    AddTaskHandler(TASK_WAIT_FOR_NEARBY_CONSTRUCTION_TO_FINISH,
                   NewHandler<CTaskArgs>(this, &CSettler::HandleTaskWaitForNearbyConstruction));
    AddTaskHandler(TASK_STACK_TASK_LIST, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskStackTaskList));
    AddTaskHandler(TASK_FEEDBACK_ON_MOVE_FAILED, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskFeedbackOnMoveFailed));
    AddTaskHandler(TASK_LOG_ON_MOVE_FAILED, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskLogOnMoveFailed));
    AddTaskHandler(TASK_VANISH, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskVanish));
    AddTaskHandler(TASK_DELETE_SELF, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskDeleteSelf));
    AddTaskHandler(TASK_APPEAR, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskAppear));
    AddTaskHandler(TASK_LIST_DONE, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskListDone));
    AddTaskHandler(TASK_ENTER_BUILDING, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskEnterBuilding));
    // The end handler matters here, because it drops the to-leave attachment and with it the
    // settler's last tie to the building.
    AddTaskHandler(TASK_LEAVE_BUILDING, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskLeaveBuilding),
                   NewHandler<CTaskArgs>(this, &CSettler::HandleTaskLeaveBuildingDone));
    AddTaskHandler(TASK_WAIT_UNTIL, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskWaitUntil));
    AddTaskHandler(TASK_SET_ORIENTATION, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskSetOrientation));
    // One handler serves the four way point tasks and tells them apart by the TaskType in the
    // arguments, so a fifth type needs a case there as well.
    for (uint32_t task : {TASK_GO_TO_DEPOT_WAYPOINT, TASK_GO_TO_TREASURY_WAYPOINT, TASK_GO_TO_KEEP_WAYPOINT,
                          TASK_GO_TO_STORE_HOUSE_WAYPOINT}) {
        AddTaskHandler(task, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskGoToWayPoint));
    }
    AddTaskHandler(TASK_WAIT_DUE_TO_WALK_FAILURE, NewHandler<CTaskArgs>(this, &CSettler::HandleTaskWalkFailureWait));
    AddEventHandler(kEventIdle, NewHandler<Tw::CEvent>(this, &CSettler::HandleEventIdle));
    AddEventHandler(kEventGoToBuilding, NewHandler<Tw::CEvent>(this, &CSettler::HandleEventGoToBuilding));
    AddEventHandler(kEventFamiliar, NewHandler<Tw::CEvent>(this, &CSettler::HandleEventFamiliar));
    AddEventHandler(kEventDoesntAlert, NewHandler<Tw::CEvent>(this, &CSettler::HandleEventDoesntAlert));
    // Idling has a handler class of its own because it overrides GetIdleUntil; the other states
    // need just a method to run.
    SetStateHandler(kTaskStateIdle, new CSettlerIdleState(this));
    SetStateHandler(kTaskStateLeavingBuilding, new TStateHandler<CSettler>(this, &CSettler::HandleStateLeavingBuilding));
    SetStateHandler(kTaskStateNearbyConstruction,
                    new TStateHandler<CSettler>(this, &CSettler::HandleStateNearbyConstruction));
    SetStateHandler(kTaskStateWalkFailure, new TStateHandler<CSettler>(this, &CSettler::HandleStateWalkFailure));
}

void CSettler::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SettlerMemberTable().Serialize(serializer, this);
}

// Callers must be ready for null, which CheckSettlerProps takes to mean that the type's props are
// not settler props.
const CSettlerProps* CSettler::GetSettlerProps() const { return Tw::Downcast<const CSettlerProps>(GetTypeProps()); }

// Answers whether initialisation may go on, and deletes a settler whose type does not have settler
// props.
bool CSettler::CheckSettlerProps() {
    // A settler without an id is not judged yet and passes as long as it is not removed; a removed
    // one fails.
    if (GetID() == 0 || IsRemoved()) return !IsRemoved();
    if (GetSettlerProps() == nullptr) Delete(false);
    // Asked again after the possible Delete, so a settler deleted just above answers false.
    return IsRegistered() && !IsRemoved();
}

// The base class goes first and may itself remove the settler, so that is tested before the props
// are looked at and before scripts hear of the spawn.
void CSettler::InitEntityFromProperties() {
    CMovingEntity::InitEntityFromProperties();
    if (IsRemoved() || !CheckSettlerProps()) return;
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        // The id is read before the callbacks, and both are given the same value.
        const int32_t id = static_cast<int32_t>(GetID());
        logic->CallScriptCallback("GameCallback_SettlerSpawned", 2, PlayerID, id, 0, false);
        // The global callback may have removed the settler.
        if (IsRemoved() || !IsRegistered()) return;
        logic->CallScriptCallback("GameCallback_Feedback_SettlerSpawned", 2, PlayerID, id, 0, true);
    }
}

// A loaded settler has its props checked again, but the spawn callbacks are not called, since
// loading is not a spawn.
void CSettler::InitEntityAfterLoad() {
    CMovingEntity::InitEntityAfterLoad();
    if (!IsRemoved()) CheckSettlerProps();
}

// Inside a building the settler's own position is no guide to where it can walk, so the building
// answers for it. Sector 0 is the answer when the building cannot be found.
int32_t CSettler::GetSectorForSize(int32_t unitSize) const {
    // IsInBuilding and GetBuildingObject are not const methods, hence the cast in this const
    // query.
    auto* self = const_cast<CSettler*>(this);
    if (self->IsInBuilding()) {
        const CBuilding* building = self->GetBuildingObject();
        return building != nullptr ? building->GetSectorForSize(unitSize) : 0;
    }
    return CMovingEntity::GetSectorForSize(unitSize);
}

// Follows the same rule as GetSectorForSize, with the building's plain sector.
int32_t CSettler::GetSector() const {
    auto* self = const_cast<CSettler*>(this);
    if (self->IsInBuilding()) {
        const CBuilding* building = self->GetBuildingObject();
        return building != nullptr ? building->GetSector() : 0;
    }
    return CMovingEntity::GetSector();
}

// Starts from the type's exploration value, 0 without props, and scales it by the weather. A range
// of 2000 with a rain factor of 0.5 becomes 1000; precipitation values other than 1 and 2 leave it
// as it is.
float CSettler::GetExplorationRange() const {
    const CEntityProps* props = GetTypeProps();
    float range = props != nullptr ? props->Exploration : 0.0f;
    const ILogicForEntities* logic = GetEntityServices().Logic;
    const int32_t precipitation = logic != nullptr ? logic->GetPrecipitation() : 0;
    // The buildings' weather factors apply to settlers too.
    const CLogicProperties& rules = GetLogicPropertiesOrDefaults();
    if (precipitation == 1) range *= rules.GetWeatherExplorationBuildingRainFactor();
    if (precipitation == 2) range *= rules.GetWeatherExplorationBuildingSnowFactor();
    return range;
}

// The cast to ISettlerDisplay has to come before the conversion to void*, because with several
// base classes that part can lie at another address than the settler. Whoever receives the pointer
// must cast it back to ISettlerDisplay and to no other type.
void* CSettler::QueryDisplayPart(uint32_t partId) {
    return partId == ISettlerDisplay::kPartId ? static_cast<ISettlerDisplay*>(this) : nullptr;
}

// A negative value in the props means the type sets none and the global logic properties decide.
// Zero counts as a set value and is kept.
int32_t CSettler::GetHealingSeconds() const {
    const CSettlerProps* props = GetSettlerProps();
    return props != nullptr && props->HealingSeconds >= 0 ? props->HealingSeconds
                                                          : GetLogicPropertiesOrDefaults().GetSettlerHealingSeconds();
}

// Negative props values fall back to the global ones here too, independently of the seconds: a
// type may set one and inherit the other.
int32_t CSettler::GetHealingPoints() const {
    const CSettlerProps* props = GetSettlerProps();
    return props != nullptr && props->HealingPoints >= 0 ? props->HealingPoints
                                                         : GetLogicPropertiesOrDefaults().GetSettlerHealingPoints();
}

// A settler in a building is deleted on the spot, without the base class's handling of drowning.
void CSettler::OnDrowned() {
    if (IsInBuilding()) {
        Delete(false);
        return;
    }
    CMovingEntity::OnDrowned();
}

// --- buildings -------------------------------------------------------------------------

uint32_t CSettler::GetBuilding() {
    // The entered building goes before the one being left. A settler walking out therefore still
    // counts as being in the building until HandleTaskLeaveBuildingDone drops the second
    // attachment.
    const uint32_t entered = GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING);
    return entered != 0 ? entered : GetAttachedEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE);
}

bool CSettler::IsInBuilding() { return GetBuilding() != 0; }

// Can be null even while IsInBuilding is true, when the attached id no longer leads to a building,
// so callers test both.
CBuilding* CSettler::GetBuildingObject() { return CastEntityToBuilding(LookupEntity(GetBuilding())); }

// Attaching is skipped when this building is the one already attached, which keeps a repeated call
// from adding a second attachment.
void CSettler::SetEnteredBuilding(uint32_t buildingId) {
    if (ObservedEntities.Count(ATTACHMENT_SETTLER_ENTERED_BUILDING) == 0 ||
        GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING) != buildingId) {
        AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, buildingId, 0, 0);
    }
}

// Guards against a repeated attachment just as SetEnteredBuilding does; LeaveEnteredBuildingNow
// relies on it when it turns entered into to-leave.
void CSettler::SetBuildingToLeave(uint32_t buildingId) {
    if (ObservedEntities.Count(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE) == 0 ||
        GetAttachedEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE) != buildingId) {
        AttachEntity(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE, buildingId, 0, 0);
    }
}

void CSettler::DetachFromBuildings() {
    // The body detaches one id at a time until the query answers 0, so several attachments of one
    // type are cleared too. Afterwards IsInBuilding is false.
    for (int32_t type : {ATTACHMENT_SETTLER_ENTERED_BUILDING, ATTACHMENT_SETTLER_BUILDING_TO_LEAVE}) {
        while (const uint32_t id = GetAttachedEntityOfType(type)) DetachEntity(type, id, false);
    }
}

// The position must be in the building's frame; callers that hold a world position put it through
// ToRelative first.
void CSettler::SendWalkInto(const C2DVector& position, uint32_t buildingId) {
    CEventPositionAndEntity event(kEventWalkInto, position, static_cast<int32_t>(buildingId));
    HandleEvent(event);
}

void CSettler::SendPosition(uint32_t eventId, const C2DVector& position) {
    CEventPosition event(eventId, position);
    HandleEvent(event);
}

// Does nothing for a settler that is in a building already, and that includes one still on its way
// out of another.
void CSettler::EnterBuilding(uint32_t buildingId) {
    CBuilding* building = CastEntityToBuilding(LookupEntity(buildingId));
    if (building == nullptr || IsInBuilding()) return;
    // The walk in takes the door in the building's frame.
    const C2DVector door = building->GetDoorPos();
    // Attached before the walk event goes out, so whoever handles the event already finds the
    // settler in the building.
    AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, buildingId, 0, 0);
    SendWalkInto(door, buildingId);
}

// Puts the settler on an unblocked position without a walk. When none lies within one square, it
// stays where it is.
void CSettler::LeaveBlockedSquare() {
    if (!IsOnBlockedSquare()) return;
    C2DVector from = Position;
    if (IsInBuilding()) {
        const CBuilding* building = GetBuildingObject();
        if (building == nullptr) return;
        // In a building the search starts at the entrance, since the square the settler stands on
        // may lie deep inside the blocked area.
        from = building->GetEntrancePosition();
    }
    C2DVector free;
    if (FindFreeNear(from, kFreePositionRadius, free)) SetPosition(free);
}

// The caller must have checked that the settler has entered this building. The steps swap the
// entered attachment for the to-leave one, put the settler back into the region lists and start
// the walk out, so the building is still known while the settler walks.
void CSettler::LeaveEnteredBuildingNow(CBuilding& building) {
    const uint32_t id = building.GetID();
    DetachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, id, false);
    SetBuildingToLeave(id);
    AddToRegionLists();
    SendWalkInto(building.ToRelative(building.GetFreeLeavePosition()), id);
}

// Covers four cases: not in a building, already on the way out, a building that can be left at
// once, and one that gives the settler a turn to wait for.
void CSettler::HandleTaskLeaveBuilding(CTaskArgs& /*task*/) {
    const uint32_t entered = GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING);
    const uint32_t toLeave = GetAttachedEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE);
    if (entered == 0 && toLeave == 0) {
        // Only a leader is moved off blocked ground here; other settlers outside a building have
        // nothing to do.
        if (IsInCategory(kCategoryLeader) && IsOnBlockedSquare()) LeaveBlockedSquare();
        return;
    }
    // The settler was already leaving, so no new departure is booked and the walk out is simply
    // sent again.
    if (entered == 0) {
        CBuilding* building = CastEntityToBuilding(LookupEntity(toLeave));
        AddToRegionLists();
        if (building != nullptr) SendWalkInto(building->ToRelative(building->GetFreeLeavePosition()), toLeave);
        return;
    }
    CBuilding* building = CastEntityToBuilding(LookupEntity(entered));
    if (building == nullptr) {
        // A building that has gone ends the leave at the next check.
        SetCurrentTaskState(kTaskStateLeavingBuilding);
        return;
    }
    const CBuildingProps* props = building->GetBuildingProps();
    // Missing props are treated like a building that cannot be left at once. The building hands
    // out the departure turn, and HandleStateLeavingBuilding does the leaving when it comes.
    if (props == nullptr || !props->CanLeaveImmediately) {
        LeaveBuildingTurn = building->BookNextAvailableDepartureTurn();
        SetCurrentTaskState(kTaskStateLeavingBuilding);
        return;
    }
    LeaveEnteredBuildingNow(*building);
}

// Ends the stay: with neither attachment left, IsInBuilding turns false and the settler may enter
// a building again.
void CSettler::HandleTaskLeaveBuildingDone(CTaskArgs& /*task*/) {
    if (const uint32_t id = GetAttachedEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE)) {
        DetachEntity(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE, id, false);
    }
}

int32_t CSettler::HandleStateLeavingBuilding(int32_t /*budget*/) {
    // With a booked turn of 120 the settler waits through turn 119 and leaves in the first run at
    // 120 or later.
    if (GetLogicTurn() < LeaveBuildingTurn) return -1;
    CBuilding* building =
        CastEntityToBuilding(LookupEntity(GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING)));
    // The building has gone, so there is nothing left to walk out of.
    if (building == nullptr) return -2;
    LeaveEnteredBuildingNow(*building);
    // The walk event has just been sent. Should this state run again all the same, the entered
    // attachment is gone and the check above answers -2.
    return -1;
}

// Sets just the direction to face on arrival; the walk itself comes from SendGoToBuilding, which
// callers send afterwards. The old target orientation is cleared first, so it is dropped even when
// the building is not found.
void CSettler::GoToBuilding(uint32_t buildingId, int32_t reason) {
    ClearTargetOrientation();
    CBuilding* building = CastEntityToBuilding(LookupEntity(buildingId));
    if (building == nullptr) return;
    C2DVector from;
    C2DVector to;
    // Reason 1 faces from the approach position to the door, and reason 3 from the out-stock
    // position to the building's own position. Other reasons leave the orientation cleared.
    if (reason == 1) {
        from = building->GetApproachPositionForSize(GetBlockSize());
        to = building->GetDoorPosition();
    } else if (reason == 3) {
        from = building->GetOutstockPosition();
        to = building->Position;
    } else {
        return;
    }
    const C2DVector direction = to - from;
    // The angle is in radians, counted from the X axis: a door straight along positive Y from the
    // approach position gives about 1.57.
    SetTargetOrientation(std::atan2(direction.Y, direction.X));
}

// The value sent is 0, so HandleGoToBuilding takes neither its idle position nor its out-stock
// branch for these walks.
void CSettler::SendGoToBuilding(uint32_t buildingId) {
    CEventEntityAndInteger go(kEventGoToBuilding, static_cast<int32_t>(buildingId), 0);
    HandleEvent(go);
}

// A player without headquarters sends the settler to the store house instead, with the same
// reason.
void CSettler::GoToHeadquarters(int32_t player, int32_t reason) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    CEntityManager* entities = GetEntityManager();
    if (players == nullptr || entities == nullptr || !players->PlayerExists(player)) return;
    const uint32_t headquarters = entities->GetHeadquartersID(player);
    if (headquarters == 0) {
        GoToStoreHouse(player, reason);
        return;
    }
    GoToBuilding(headquarters, reason);
    SendGoToBuilding(headquarters);
}

// There is no further fallback: without a store house the settler gets no walk and keeps its
// target orientation.
void CSettler::GoToStoreHouse(int32_t player, int32_t reason) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    CEntityManager* entities = GetEntityManager();
    if (players == nullptr || entities == nullptr || !players->PlayerExists(player)) return;
    const uint32_t storeHouse = entities->GetStoreHouseID(player);
    if (storeHouse == 0) return;
    GoToBuilding(storeHouse, reason);
    SendGoToBuilding(storeHouse);
}

void CSettler::HandleTaskGoToHeadquarters(CTaskArgsMoveReason& task) {
    GoToHeadquarters(PlayerID, static_cast<int32_t>(task.Reason));
}

void CSettler::HandleTaskGoToStoreHouse(CTaskArgsMoveReason& task) {
    GoToStoreHouse(PlayerID, static_cast<int32_t>(task.Reason));
}

// The target comes from the settler's own attachments. With nothing attached the id is 0: the
// target orientation is cleared and HandleGoToBuilding returns without a walk.
void CSettler::HandleTaskGoToBuilding(CTaskArgsMoveReason& task) {
    const uint32_t building = GetAttachedEntityOfType(static_cast<int32_t>(task.TargetType));
    GoToBuilding(building, static_cast<int32_t>(task.Reason));
    SendGoToBuilding(building);
}

// Sets the angle to turn to and does not turn the settler by itself. A missing target leaves the
// current target orientation alone.
void CSettler::HandleTaskTurnToEntity(CTaskArgsTargetType& task) {
    CEntity* target = LookupEntity(GetAttachedEntityOfType(static_cast<int32_t>(task.TargetType)));
    if (target == nullptr) return;
    const C2DVector d = target->Position - Position;
    SetTargetOrientation(std::atan2(d.Y, d.X));
}

void CSettler::HandleTaskTurnToEntityDone(CTaskArgsTargetType& task) {
    if (ISettlerMovement* movement = GetSettlerMovement()) movement->OnTurnToEntityDone(task);
}

// Looks among the entities that observe the settler, whereas HandleTaskEnterBuilding looks among
// those the settler is attached to.
void CSettler::HandleTaskEnterObserverBuilding(CTaskArgsTargetType& task) {
    EnterBuilding(GetAttachedEntityOfType(ObserverEntities, static_cast<int32_t>(task.TargetType)));
}

// Unlike GoToHeadquarters this does not fall back to the store house; a task list that may run
// without headquarters needs the store house task for that.
void CSettler::HandleTaskEnterHeadquarters(CTaskArgs& /*task*/) {
    CEntityManager* entities = GetEntityManager();
    if (entities == nullptr) return;
    if (const uint32_t headquarters = entities->GetHeadquartersID(PlayerID)) EnterBuilding(headquarters);
}

void CSettler::HandleTaskEnterStoreHouse(CTaskArgs& /*task*/) {
    CEntityManager* entities = GetEntityManager();
    if (entities == nullptr) return;
    if (const uint32_t storeHouse = entities->GetStoreHouseID(PlayerID)) EnterBuilding(storeHouse);
}

void CSettler::HandleTaskWaitForNearbyConstruction(CTaskArgs& /*task*/) {
    SetCurrentTaskState(kTaskStateNearbyConstruction);
}

void CSettler::HandleTaskGoToFreePosition(CTaskArgs& /*task*/) { GoToFreePosition(); }

// Moves a settler that shares its square with others to an empty square it can reach. It stays put
// when its square is otherwise empty or when the search finds no empty one.
void CSettler::GoToFreePosition() {
    const int32_t size = GetBlockSize();
    const int32_t type = GetPlayerSectorType();
    COccupationGrid* grid = GetEntityServices().OccupationGrid;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (grid == nullptr || landscape == nullptr) return;
    int32_t column = 0;
    int32_t row = 0;
    GetSquare(column, row);
    const int32_t sector = landscape->GetPlayerSectorAt(PlayerID, type, column, row, size);
    // Sector 0 means the settler's own square belongs to no sector for this player and size, so
    // there is nothing to compare other squares with.
    if (sector == 0) return;
    const bool wasInGrid = IsInOccupationGrid();
    // The settler must not count itself, or its own square would look occupied even when it stands
    // there alone.
    EnsureOutOfOccupationGrid();
    bool found = false;
    CGridPosition best;
    if (grid->GetCell(column, row) != nullptr && grid->GetCount(column, row) != 0) {
        int32_t lowest = 256;
        CSpiralPositionIterator spiral(grid->GetBounds(), column, row, kFreePositionSpiral, 0);
        for (CGridPosition cell = spiral.GetFirstCell(); !spiral.IsAtEnd(); cell = spiral.Next()) {
            // Equal sectors mean the square can be reached from here; an empty square cut off by a
            // wall or water is passed over.
            if (landscape->GetPlayerSectorAt(PlayerID, type, cell.X, cell.Y, size) != sector) continue;
            const int32_t count = grid->GetCount(cell.X, cell.Y);
            // For squares with counts 3, 1 and 0 the best moves along with each of them, and the
            // search stops at the third because nothing beats an empty square.
            if (count < lowest) {
                lowest = count;
                best = cell;
            }
            if (count == 0) {
                found = true;
                break;
            }
        }
    }
    // Restored on both outcomes and before the move starts, so the grid holds the settler again
    // exactly when it did before.
    if (wasInGrid) EnsureInOccupationGrid();
    if (found) {
        // A square index times 100 gives the world position of its lower corner: square 12, 7
        // becomes 1200, 700, which IsBlockedAt would map back to the same square.
        MoveToPosition(C2DVector(static_cast<float>(best.X) * 100.0f, static_cast<float>(best.Y) * 100.0f), 0,
                       kTaskStateWalking);
    }
}

// Answers the first behavior that implements ISettlerMovement, or null when the settler has none,
// so each caller has to test it.
ISettlerMovement* CSettler::GetSettlerMovement() {
    for (uint32_t i = 0; i < GetBehaviorCount(); ++i) {
        if (auto* movement = dynamic_cast<ISettlerMovement*>(GetBehavior(i))) return movement;
    }
    return nullptr;
}

void CSettler::HandleEventGoToBuilding(Tw::CEvent& event) {
    if (auto* go = dynamic_cast<CEventEntityAndInteger*>(&event)) {
        HandleGoToBuilding(static_cast<uint32_t>(go->EntityID), go->Value);
    }
}

// Turns the request into one of the walk events. The cases are tried in order: a settler on
// blocked ground, a marketplace, the positions for kind 1 and 2, and last the ordinary walk to the
// building.
void CSettler::HandleGoToBuilding(uint32_t buildingId, int32_t kind) {
    CBuilding* building = CastEntityToBuilding(LookupEntity(buildingId));
    if (building == nullptr) return;
    // A walk cannot start on blocked ground, so the settler is first put on a free position within
    // one square and, if it was in a building, detached from it. When no such position exists it
    // is deleted. Either way no walk starts in this call.
    if (IsOnBlockedSquare()) {
        if (IsInBuilding()) DetachFromBuildings();
        C2DVector free;
        if (!FindFreeNear(Position, kFreePositionRadius, free) || IsBlockedAt(free)) {
            Delete(false);
        } else {
            SetPosition(free);
        }
        return;
    }
    if (const auto* market = dynamic_cast<const IMarketplaceWalk*>(building)) {
        // Visitors stop on the marketplace's ring, on the side they come from.
        C2DVector direction = Position - building->Position;
        // A settler standing exactly on the market's position has no side it comes from, so the X
        // axis is taken instead of normalising a zero vector.
        direction = direction.GetLength() > 0.0f ? direction.GetNormalized() : C2DVector(1.0f, 0.0f);
        // With the market at 1000, 1000, a walking distance of 300 and the settler at 1000, 1600,
        // the target is 1000, 1300.
        C2DVector target = building->Position + direction * market->GetWalkingDistance();
        C2DVector free;
        // The ring point is kept as it is when no unblocked position lies near it.
        if (FindFreeNear(target, kFreePositionRadius, free)) target = free;
        SendPosition(kEventWalkTo, target);
        return;
    }
    // Kind 1 is the idle position and kind 2 the out-stock position.
    if (kind == 1 || kind == 2) {
        C2DVector target = kind == 1 ? building->GetIdlePosition() : building->GetOutstockPosition();
        if (IsBlockedAt(target)) {
            // The building recomputes a cached position that has become blocked.
            target = kind == 1 ? building->GetIdlePosition() : building->GetOutstockPosition();
            // Blocked on the second reading as well: the building is deleted and the settler gets
            // no walk.
            if (IsBlockedAt(target)) {
                building->Delete(false);
                return;
            }
        }
        SendPosition(kEventWalkTo, target);
        return;
    }
    // The remaining kinds, 0 among them, hand over the building's id instead of a position, so the
    // handler of this event picks the place.
    CEvent1Entity walk(kEventWalkToBuilding, static_cast<int32_t>(buildingId));
    HandleEvent(walk);
}

void CSettler::HandleTaskEnterBuilding(CTaskArgsTargetType& task) {
    EnterBuilding(GetAttachedEntityOfType(static_cast<int32_t>(task.TargetType)));
}

// Works only for a settler that has entered a building with way points; while it is leaving one,
// the entered attachment is gone and the task does nothing.
void CSettler::HandleTaskGoToWayPoint(CTaskArgsWayPoint& task) {
    // Way points count from 1, and 0 stands for none.
    if (task.WayPoint == 0) return;
    const uint32_t id = GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING);
    CEntity* building = LookupEntity(id);
    const auto* wayPoints = dynamic_cast<const IWayPointBuilding*>(building);
    if (wayPoints == nullptr) return;
    // The store house list is the default, which leaves the three other task types to be told
    // apart.
    int32_t list = IWayPointBuilding::StoreHouse;
    if (task.TaskType == TASK_GO_TO_DEPOT_WAYPOINT) list = IWayPointBuilding::Depot;
    if (task.TaskType == TASK_GO_TO_TREASURY_WAYPOINT) list = IWayPointBuilding::Treasury;
    if (task.TaskType == TASK_GO_TO_KEEP_WAYPOINT) list = IWayPointBuilding::Keep;
    const std::vector<C2DVector>* points = wayPoints->GetWayPoints(list);
    // The number is checked before 1 is taken off for the index: with three points, 3 reads the
    // last one and 4 ends the task without a walk.
    if (points == nullptr || task.WayPoint > points->size()) return;
    // The way points lie in the building's frame, as the walk takes them.
    SendWalkInto((*points)[task.WayPoint - 1], id);
}

// --- tasks -------------------------------------------------------------------------------

void CSettler::HandleTaskSetPos(CTaskArgsPosAndOrientation& task) {
    // Position and orientation in the task are relative to the workplace, so one list fits each
    // place where such a workplace stands. A settler without a workplace stays where it is.
    CEntity* workplace = LookupEntity(GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE));
    if (workplace == nullptr) return;
    SetPosition(workplace->Position + task.Position);
    // Normalised because the sum of the two angles can run past a full turn.
    SetOrientation(NormalizeAngle(workplace->Orientation + task.Orientation));
}

void CSettler::HandleTaskStackTaskList(CTaskArgsTaskListID& task) {
    // A busy settler keeps its current list; the request is dropped, not remembered for later.
    if (CurrentEntityState == kEntityStateBusy || CurrentEntityState == kEntityStateBusyNotAlive) return;
    PushTaskList(task.TaskList, false, false);
}

// Takes the settler out of the region lists without deleting it. TASK_APPEAR or leaving a building
// puts it back.
void CSettler::HandleTaskVanish(CTaskArgs& /*task*/) { RemoveFromRegionLists(); }

void CSettler::HandleTaskAppear(CTaskArgs& /*task*/) { AddToRegionLists(); }

void CSettler::HandleTaskDeleteSelf(CTaskArgs& /*task*/) { Delete(false); }

// The list has run out, so idling is forced, whereas the idle event merely asks for it.
void CSettler::HandleTaskListDone(CTaskArgs& /*task*/) { StartIdling(true); }

void CSettler::HandleTaskWaitUntil(CTaskArgsThousandths& task) {
    // Counts from the start of the task list and not from now, with 100 thousandths to a turn. A
    // list started at turn 50 with a wait of 1000, reached at turn 53, has -300 + 1000 = 700 left.
    // The 64-bit sum cannot overflow, whatever the turns are.
    const int64_t wait = (static_cast<int64_t>(TaskListStart) - GetLogicTurn()) * 100 + task.Thousandths;
    // When the time has already passed the task ends without a wait; a longer wait than 32 bits
    // can hold is cut to INT32_MAX.
    if (wait > 0) SetTimeToWait(static_cast<int32_t>(std::min<int64_t>(wait, INT32_MAX)));
}

// Turns the settler by the given angle from where it faces now, not to that angle.
void CSettler::HandleTaskSetOrientation(CTaskArgsOrientation& task) {
    SetOrientation(NormalizeAngle(Orientation + task.Orientation));
}

// Differs from the log variant only in posting the feedback event for the player.
void CSettler::HandleTaskFeedbackOnMoveFailed(CTaskArgsTaskListID& task) { ReactToFailedMove(task.TaskList, true); }

void CSettler::HandleTaskLogOnMoveFailed(CTaskArgsTaskListID& task) { ReactToFailedMove(task.TaskList, false); }

// Placed after a go-to task in a list, this does nothing unless the walk failed. Then it records
// the failure, rewinds the current list and stacks the given one on top.
void CSettler::ReactToFailedMove(uint32_t taskList, bool report) {
    if (GetMovementState() != StateFailed) return;
    // When a client has registered an event for failed moves, it handles the failure alone: no
    // history entry, no feedback and no other list.
    if (MovementClientMoveFailedEventType != 0) {
        Tw::CEvent event(static_cast<uint32_t>(MovementClientMoveFailedEventType));
        HandleEvent(event);
        return;
    }
    // The newest entry is marked, so the failure is booked on the latest thing the history
    // recorded.
    if (CTaskHistory* history = GetTaskHistory()) history->GetNewestEntry().Failure = STaskHistoryEntry::kFailureNoPath;
    if (report) {
        if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
            CFeedBackEventNoPathFound feedback(kFeedbackNoPathFound, PlayerID, static_cast<int32_t>(GetID()));
            queue->PostEvent(feedback);
        }
    }
    // Rewound before the push, so the interrupted list stands at its go-to task and can try the
    // walk again once the stacked list is through. A busy settler is rewound too but gets no new
    // list.
    RewindToLastGoToTask();
    if (CurrentEntityState == kEntityStateBusy || CurrentEntityState == kEntityStateBusyNotAlive) return;
    PushTaskList(taskList, false, false);
}

// --- idling ------------------------------------------------------------------------------

void CSettler::StartIdling(bool force) {
    // The normal case is the type's idle list. Its priority is set to 1 only if SetTaskList
    // accepted it, since otherwise another list is still running under its own priority.
    const CSettlerProps* props = GetSettlerProps();
    if (props != nullptr && props->IdleTaskList != 0) {
        if (SetTaskList(props->IdleTaskList, false, force)) CurrentTaskPriority = 1;
        return;
    }
    // Without an idle list the settler falls back to the idle state and waits there for outside
    // work, and a debug message names the entity type.
    SetCurrentTaskState(kTaskStateIdle);
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    Tw::CStr text;
    text.Format(
        "Settler tried to idle but has no idle task list.\nIgnoring will make settler go into state idle (old "
        "system) - this may look odd (since\nno animation will be set).  You should add an idle task list to "
        "the settler's props.\nEntityType : %s\n",
        types != nullptr && types->IsValidID(EntityType) ? types->GetName(EntityType).c_str() : "");
    Tw::GetUserNotifySink().DebugOutput(text.c_str());
}

// Dead and busy settlers ignore the request. The start is not forced, so SetTaskList may still
// refuse it.
void CSettler::HandleEventIdle(Tw::CEvent& /*event*/) {
    if (Health > 0 && CurrentEntityState != kEntityStateBusy && CurrentEntityState != kEntityStateBusyNotAlive) {
        StartIdling(false);
    }
}

// Reached when the settler is in the idle state although its type may have an idle list. With one,
// the list is started by force and the state ends; without one, the settler stays here.
int32_t CSettler::HandleStateIdle(int32_t /*budget*/) {
    const CSettlerProps* props = GetSettlerProps();
    if (props == nullptr || props->IdleTaskList == 0) return -1;
    if (SetTaskList(props->IdleTaskList, false, true)) CurrentTaskPriority = 1;
    return -2;
}

// The answer travels back in the event itself. A settler without fitting props leaves AvoidAlert
// as the sender set it.
void CSettler::HandleEventFamiliar(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventQueryAvoidAlert*>(&event);
    const CSettlerProps* props = GetSettlerProps();
    if (query != nullptr && props != nullptr) query->AvoidAlert = props->IsFamiliarWith(query->EntityCategory);
}

// Asks the same kind of question as HandleEventFamiliar but answers from the props' list of
// categories that raise no alert.
void CSettler::HandleEventDoesntAlert(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventQueryAvoidAlert*>(&event);
    const CSettlerProps* props = GetSettlerProps();
    if (query != nullptr && props != nullptr) query->AvoidAlert = props->IsNotAlertedBy(query->EntityCategory);
}

// --- nearby constructions -----------------------------------------------------------------

int32_t CSettler::HandleStateNearbyConstruction(int32_t /*budget*/) {
    // The wait is over as soon as the settler stands on free ground or is no longer in a building.
    if (!IsOnBlockedSquare() || !IsInBuilding()) return -2;
    const int32_t turn = GetLogicTurn();
    // Zero means no scan has been made yet, so the first run scans at once. After a scan at turn
    // 100 the runs up to 109 just wait, and 110 scans again.
    if (turn - TurnCheckedWhetherNearbyConstructionFinished < kConstructionScanTurns &&
        TurnCheckedWhetherNearbyConstructionFinished != 0) {
        return -1;
    }
    TurnCheckedWhetherNearbyConstructionFinished = turn;
    const uint32_t own = GetBuilding();
    CNearbyEntityIteratorWithoutPredicate it(Position, kConstructionScanRadius, kBuildingAccessMask);
    while (it.Next()) {
        CBuilding* building = CastEntityToBuilding(it.GetCurrent());
        // Another building within two squares whose progress is not above 0 keeps the settler
        // waiting. Its own building is left out, or it could hold the settler back itself.
        if (building != nullptr && building->GetID() != own && !(building->GetConstructionProgress() > 0.0f)) return -1;
    }
    return -2;
}

// --- failed walks and fleeing ----------------------------------------------------------------

void CSettler::HandleTaskWalkFailureWait(CTaskArgs2AnimCategories& task) {
    StartWalkFailureWait(task.AnimCategory1, task.AnimCategory2);
}

// Begins the wait after a failed walk. The state set at the end decides from turn to turn whether
// to flee, to go on waiting or to give up.
void CSettler::StartWalkFailureWait(uint32_t standCategory, uint32_t fleeCategory) {
    // Stored before the check for fleeing, because StopFleeing below already plays the stand
    // category.
    MoveFailedAnimCategoryStand = standCategory;
    MoveFailedAnimCategoryFlee = fleeCategory;
    if (IsFleeing) {
        // A flight still under way goes on, and the waiting state is not entered in this call.
        if (IsMoving()) return;
        StopFleeing();
    }
    PathingPossibleTurns = 0;
    // A copy is kept, so the state goes on testing the goal of this walk whatever later walks do
    // to the last failed target.
    FailedMovementTargetPosition = LastFailedMovementTargetPosition;
    MoveFailedAnimCategoryStand = standCategory;
    MoveFailedAnimCategoryFlee = fleeCategory;
    SetCurrentTaskState(kTaskStateWalkFailure);
}

// Builds a set-animation task and runs it at once through HandleTask, outside the task list. The
// animation loops, so it lasts until something sets another one.
void CSettler::SetFleeAnimation(uint32_t category) {
    CTaskArgsAnimation animation;
    animation.TaskType = TASK_SET_ANIM;
    animation.Category = category;
    animation.AnimID = 0;
    animation.PlayBackwards = false;
    animation.Loop = true;
    HandleTask(animation);
}

// Does nothing while already fleeing, so the event goes out once for each flight.
void CSettler::StartFleeing() {
    if (IsFleeing) return;
    SetFleeAnimation(MoveFailedAnimCategoryFlee);
    Tw::CEvent event(kEventStartsFleeing);
    HandleEvent(event);
    // Set after the event, so a handler that reads the flag still sees the settler as not fleeing.
    IsFleeing = true;
}

// The counterpart of StartFleeing, free to be called at any point: without a flight it does
// nothing. Here too the flag changes after the event.
void CSettler::StopFleeing() {
    if (!IsFleeing) return;
    SetFleeAnimation(MoveFailedAnimCategoryStand);
    Tw::CEvent event(kEventStopsFleeing);
    HandleEvent(event);
    IsFleeing = false;
}

// While the failed target still lies in a sector of the player, the settler waits for a path to
// open and flees from enemies meanwhile. Once the target has no such sector, it gives the work up.
int32_t CSettler::HandleStateWalkFailure(int32_t budget) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    int32_t column = static_cast<int32_t>(std::floor(FailedMovementTargetPosition.X / 100.0f));
    int32_t row = static_cast<int32_t>(std::floor(FailedMovementTargetPosition.Y / 100.0f));
    const int32_t size = GetBlockSize();
    if (landscape != nullptr && landscape->GetPlayerSectorAt(PlayerID, GetPlayerSectorType(), column, row, size) != 0) {
        const int32_t own = landscape->GetSectorAtPositionForSize(Position, size);
        // Both ends must lie in the same sector, and not in sector 0, for a path between them to
        // be possible.
        if (own != 0 && own == landscape->GetSectorAtPositionForSize(FailedMovementTargetPosition, size)) {
            // The count has to pass kPathingPossibleChecks in unbroken succession, so a path that
            // opens and closes again does not send the settler off. If the limit were 3, the
            // fourth good check in a row would end the wait.
            if (++PathingPossibleTurns > kPathingPossibleChecks) {
                StopFleeing();
                return -2;
            }
        } else {
            PathingPossibleTurns = 0;
        }
        const C2DVector threat = FindThreat(true);
        // FindThreat calls scripts, and they may have removed the settler; nothing of it may be
        // touched after that.
        if (!IsRegistered() || IsRemoved()) return -1;
        // FindThreat answers a default vector when there is no threat, so this comparison is the
        // test for none.
        if (threat == C2DVector()) {
            StopFleeing();
        } else {
            FleeFrom(threat, budget);
        }
        return -1;
    }
    // Fleeing stops first, then the load is dropped and then the work is left.
    StopFleeing();
    Tw::CEvent drop(kEventDropCarried);
    HandleEvent(drop);
    // Handling the drop can take the settler out of the game, and then it must not get the second
    // event.
    if (!IsRegistered()) return -1;
    Tw::CEvent leave(kEventLeaveWork);
    HandleEvent(leave);
    return 2;
}

// Answers the position of the nearest hostile military entity within the worker flight distance,
// or a default vector when there is none. A flight distance of 0 or less turns fleeing off.
C2DVector CSettler::FindThreat(bool notify) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    // Taken from the global logic properties, so it is the same for all settler types.
    const float distance = GetLogicPropertiesOrDefaults().GetWorkerFlightDistance();
    if (players == nullptr || !(distance > 0.0f)) return C2DVector();
    CEntity* nearest = nullptr;
    float best = FLT_MAX;
    CNearbyEntityIteratorWithoutPredicate it(Position, distance, kUnitAccessMask);
    while (it.Next()) {
        CEntity* candidate = it.GetCurrent();
        // The settler is skipped too, as the region search around its own position can return it.
        if (candidate == nullptr || candidate == this || !candidate->IsInCategory(kCategoryMilitary)) continue;
        if (players->GetDiplomacyState(PlayerID, candidate->PlayerID) != DiplomacyStateHostile) continue;
        const C2DVector d = candidate->Position - Position;
        const float squared = d.X * d.X + d.Y * d.Y;
        // Squared distances give the same order without a root: an enemy at offset 300, 400 has
        // 250000 and beats one at 600, 0 with 360000. On a tie the first one found stays.
        if (squared < best) {
            best = squared;
            nearest = candidate;
        }
    }
    if (nearest == nullptr) return C2DVector();
    // Position, player and id are copied before the callbacks, since a script may delete the enemy
    // as well.
    const C2DVector threat = nearest->Position;
    if (notify) {
        const int32_t threatPlayer = nearest->PlayerID;
        const int32_t threatId = static_cast<int32_t>(nearest->GetID());
        if (ILogicForEntities* logic = GetEntityServices().Logic) {
            const int32_t id = static_cast<int32_t>(GetID());
            logic->CallScriptCallback4("GameCallback_SettlerFlees", PlayerID, id, threatPlayer, threatId, false);
            // The first callback may have removed the settler, and then the feedback callback is
            // left out.
            if (IsRegistered() && !IsRemoved()) {
                logic->CallScriptCallback4("GameCallback_Feedback_SettlerFlees", PlayerID, id, threatPlayer, threatId,
                                           true);
            }
        }
    }
    return threat;
}

// Runs directly away from the threat when the settler stands in a sector of its player; otherwise
// it first has to get to ground it can walk on.
void CSettler::FleeFrom(const C2DVector& threat, int32_t budget) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return;
    int32_t column = 0;
    int32_t row = 0;
    GetSquare(column, row);
    const int32_t size = GetBlockSize();
    if (landscape->GetPlayerSectorAt(PlayerID, GetPlayerSectorType(), column, row, size) != 0) {
        C2DVector direction = Position - threat;
        const float length = std::sqrt(direction.X * direction.X + direction.Y * direction.Y);
        // Standing on top of the threat gives no direction and would divide by nearly zero, so the
        // settler runs the way it faces.
        if (length < 1e-10f) {
            direction = C2DVector(std::cos(Orientation), std::sin(Orientation));
        } else {
            direction = C2DVector(direction.X / length, direction.Y / length);
        }
        ISettlerMovement* movement = GetSettlerMovement();
        if (movement == nullptr) return;
        // For a settler at 1000, 500, a threat at 400, 500 and a flee distance of 800, the
        // direction is 1, 0 and the target 1800, 500.
        const C2DVector target = Position + direction * movement->GetFleeDistance();
        C2DVector found;
        if (landscape->FindNearestFreePosition(target, PlayerID, GetPlayerSectorType(), size, kFleeSearchRadius,
                                               found)) {
            // Fleeing begins only once a place to run to is known. The movement is then commanded
            // and run at once with this state's budget, while the settler stays in the walk
            // failure state.
            StartFleeing();
            movement->CommandMoveToPosition(found);
            movement->Run(budget);
        }
        return;
    }
    C2DVector found;
    // The search passes -1 instead of the settler's player and reaches as far as the map is wide,
    // because no sector of the player is at hand here.
    if (landscape->FindNearestFreePosition(Position, -1, GetPlayerSectorType(), size,
                                           landscape->GetMapWidth(), found)) {
        MoveToPosition(found, 1, kTaskStateWalking);
    }
}

// Goes through the whole entity table and moves settlers off blocked squares by setting their
// position, without a walk. Useful after the ground has changed under them.
void CSettler::RelocateSettlersOnBlockedGround() {
    CEntityManager* entities = GetEntityManager();
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (entities == nullptr || landscape == nullptr) return;
    // Slots count from 1 and the highest used one is included.
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        // Empty slots and entities that are not settlers both come out of the cast as null.
        auto* settler = dynamic_cast<CSettler*>(entities->GetSlot(slot).Item);
        if (settler == nullptr || !settler->IsRegistered() || settler->IsRemoved()) continue;
        const CSettlerProps* props = settler->GetSettlerProps();
        // Types that may stand on blocked ground are left alone, as are settlers whose square is
        // free.
        if (props == nullptr || props->CanBePlacedOnBlockedGround || !settler->IsOnBlockedSquare()) continue;
        C2DVector found;
        // The radius of 10000 is a hundred squares. A settler for whom no free position inside the
        // map is found keeps its place.
        if (landscape->FindNearestFreePosition(settler->Position, settler->PlayerID, settler->GetPlayerSectorType(),
                                               settler->GetBlockSize(), 10000.0f, found) &&
            landscape->IsInsideMap(found)) {
            settler->SetPosition(found);
        }
    }
}

}  // namespace EGL
