/*
 * Drives a spouse through her life: arriving, living with a husband at his workplace, leaving,
 * being kidnapped and attending festivals. Events and tasks reach the handlers registered in
 * AttachToEntity(), and these mostly answer by starting a task list or posting a walk. Whether she
 * has a husband is read from her attachments and decides most branches. At a festival an unmarried
 * spouse either holds an equipment slot of the marketplace or gets a dance position, and both are
 * kept in members that later tasks read. Calls that detach or link entities can end her own
 * entity, so it is fetched again after several of them.
 */
#include "EGameLogic/Settlers/SpouseBehavior.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

TW_REGISTER_CLASS(EGL::CSpouseBehaviorProps, EGL::CSpouseBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CSpouseBehavior, EGL::CSpouseBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kSpouseOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kSpouseModelsKey = 0xC861F72Du;
constexpr uint32_t kSpouseEventWalkTo = 0x20003;
constexpr uint32_t kSpouseEventTurnTo = 0x20017;
// Results of HandleStateWaitToLeaveKeep(): the first keeps her in the state, the second ends it.
constexpr int32_t kSpouseStay = -1;
constexpr int32_t kSpouseLeave = -2;

CStaticTaskListID s_SpouseDuringKidnappingTL("TL_SPOUSE_DURING_KIDNAPPING");
// The festival equipment the spouses put up.
CStaticEntityTypeID s_SpouseFestivalTable("B_TableBeer");

// A position of exactly (0, 0) counts as no position, and the walk tasks then post nothing.
bool IsSpouseZero(const C2DVector& v) { return v.X == 0.0f && v.Y == 0.0f; }

// Gives 0 when the task carries no task list argument; the festival tasks that call it then do
// nothing.
uint32_t SpouseTaskListOf(const CTaskArgs& task) {
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    return arguments != nullptr ? arguments->TaskList : 0;
}

}  // namespace

// ---- props -------------------------------------------------------------

void CSpouseBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // BachloretteLeaveKeepTL may be absent from the data here, but CheckSpouseProps() still
    // insists on it, just as on InitTL and LeaveTL.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CSpouseBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CCivilUnitBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, InitTL), kTaskListsIDManagerKey, "InitTL", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, LeaveTL), kTaskListsIDManagerKey, "LeaveTL", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, BachloretteLeaveKeepTL), kTaskListsIDManagerKey,
                                   "BachloretteLeaveKeepTL", kSpouseOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, LeaveKeepQueueDelayMS), "LeaveKeepQueueDelayMS",
                                 kSpouseOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, IsFat), "IsFat", kSpouseOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, KidnappedModelID), kSpouseModelsKey,
                                   "KidnappedModelID", 0);
    });
    table.Serialize(serializer, this);
}

// ---- life cycle --------------------------------------------------------

void CSpouseBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // These members are saved because they bridge several tasks: a spouse loaded in the middle of
    // a festival, a wait in the keep or a kidnapping can carry on from them.
    // FestivalEquipmentToBuilt is a slot number or -1, and KeepLeaveTurn is an absolute logic
    // turn, not a remaining time.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CSpouseBehavior;
        Tw::InitMemberDescBaseClass<S, CCivilUnitBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, FestivalEquipmentToBuilt), "FestivalEquipmentToBuilt",
                                0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, KeepLeaveTurn), "KeepLeaveTurn", kSpouseOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(S, FestivalDancePosition),
                                                  "FestivalDancePosition", kSpouseOptional);
        // An entity ID, stored signed as the other entity members are.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, DuringKidnappingHusbandID),
                                "DuringKidnappingHusbandID", kSpouseOptional);
    });
    table.Serialize(serializer, this);
}

// The base class attaches first, since the registrations need the entity. The dance and the talk
// task share one handler because both send her to FestivalDancePosition.
void CSpouseBehavior::AttachToEntity(uint32_t entityId) {
    CCivilUnitBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using S = CSpouseBehavior;
    const std::pair<uint32_t, void (S::*)(Tw::CEvent&)> events[] = {
        {kEventArrived, &S::HandleEventArrived},
        {kEventGone, &S::HandleEventGone},
        {kEventKidnappingEnds, &S::HandleEventKidnappingEnds},
        {kEventKidnappingBegins, &S::HandleEventKidnappingBegins},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
    const std::pair<uint32_t, void (S::*)(CTaskArgs&)> tasks[] = {
        {TASK_SET_SPOUSE_ANIM_AT_WORKPLACE, &S::HandleTaskSetSpouseAnim},
        {TASK_STOP_SPOUSE_ANIM_AT_WORKPLACE, &S::HandleTaskStopSpouseAnim},
        {TASK_WAIT_TO_LEAVE_KEEP, &S::HandleTaskWaitToLeaveKeep},
        {TASK_GO_TO_FESTIVAL_IF_IN_PROGRESS_TO_FIND_HUSBAND, &S::HandleTaskGoToFestivalToFindHusband},
        {TASK_ENTER_FESTIVAL, &S::HandleTaskEnterFestival},
        {TASK_LEAVE_FESTIVAL, &S::HandleTaskLeaveFestival},
        {TASK_GO_TO_FESTIVAL_EQUIPMENT_BUILD_POSITION, &S::HandleTaskGoToEquipmentBuildPosition},
        {TASK_BUILD_FESTIVAL_EQUIPMENT, &S::HandleTaskBuildEquipment},
        {TASK_CHECK_IF_NEEDS_TO_BUILD_FESTIVAL_EQUIPMENT, &S::HandleTaskCheckIfNeedsToBuildEquipment},
        {TASK_LEAVE_SETTLEMENT_IF_NO_HUSBAND, &S::HandleTaskLeaveSettlementIfNoHusband},
        {TASK_GO_TO_DANCE_POSITION, &S::HandleTaskGoToDancePosition},
        {TASK_GO_TO_TALK_POSITION, &S::HandleTaskGoToDancePosition},
        {TASK_CHECK_IF_FOUND_HUSBAND_AT_FESTIVAL, &S::HandleTaskCheckIfFoundHusband},
        {TASK_SET_ORIENTATION_TO_FESTIVAL_EQUIPMENT_BUILD_POSITION, &S::HandleTaskTurnToEquipment},
    };
    for (const auto& [task, handler] : tasks) entity->AddTaskHandler(task, NewHandler<CTaskArgs>(this, handler));
    entity->SetStateHandler(kStateWaitToLeaveKeep, new TStateHandler<S>(this, &S::HandleStateWaitToLeaveKeep));
}

const CSpouseBehaviorProps* CSpouseBehavior::GetSpouseProps() const {
    // Gives null when the behavior has no props; callers check for that before they read a task
    // list.
    return Tw::Downcast<const CSpouseBehaviorProps>(GetProps());
}

// Deletes the entity if its props are of another class or lack one of the three task lists.
// Without them she could not settle in, leave the keep or leave the settlement.
void CSpouseBehavior::CheckSpouseProps(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || IsEntityInvalid()) return;
    const auto* spouse = dynamic_cast<const CSpouseBehaviorProps*>(props);
    if (spouse != nullptr && spouse->InitTL != 0 && spouse->LeaveTL != 0 && spouse->BachloretteLeaveKeepTL != 0) return;
    entity->Delete(false);
}

void CSpouseBehavior::InitFromProperties(CBehaviorProps* props) {
    CCivilUnitBehavior::InitFromProperties(props);
    // Runs last, because the entity may be deleted by it.
    CheckSpouseProps(props);
}

void CSpouseBehavior::InitAfterLoad(CBehaviorProps* props) {
    CCivilUnitBehavior::InitAfterLoad(props);
    // Repeated after loading, so a saved spouse whose type data has since lost a task list is
    // removed as well.
    CheckSpouseProps(props);
}

// A task list of 0 means that none is set, and her current one goes on.
void CSpouseBehavior::StartTaskList(uint32_t taskList, bool force) {
    CEntity* entity = GetEntity();
    if (entity != nullptr && taskList != 0) entity->SetTaskList(taskList, true, force);
}

void CSpouseBehavior::PostWalk(const C2DVector& position) {
    if (CEntity* entity = GetEntity()) {
        CEventPosition walk(kSpouseEventWalkTo, position);
        entity->HandleEvent(walk);
    }
}

// Looks up the marketplace of her own player. Null is an ordinary result that callers have to
// handle.
CMarketplace* CSpouseBehavior::Marketplace() const {
    const CEntity* entity = GetEntity();
    const CEntityManager* manager = GetEntityManager();
    if (entity == nullptr || manager == nullptr) return nullptr;
    return CastEntityToMarketplace(GetEntityIfValid(manager->GetMarketplaceID(entity->PlayerID)));
}

// Merges two cases into one null: no marketplace, and a marketplace without a running festival.
// Code that must also work after the festival has ended uses Marketplace() instead.
CMarketplace* CSpouseBehavior::ActiveFestival() const {
    CMarketplace* marketplace = Marketplace();
    return marketplace != nullptr && marketplace->IsFestivalActive() ? marketplace : nullptr;
}

// ---- husband and queue -------------------------------------------------

bool CSpouseBehavior::HasHusband() const {
    CEntity* entity = GetEntity();
    return entity != nullptr && entity->GetAttachedEntityOfType(ATTACHMENT_SPOUSE_WORKER) != 0;
}

bool CSpouseBehavior::IsKeptFromWatching() const {
    CEntity* entity = GetEntity();
    // ObserverEntities holds the links that point at her, so this asks whether somebody has her as
    // festival company while she is still unmarried.
    return entity != nullptr && !HasHusband() && entity->ObserverEntities.GetLast(ATTACHMENT_COMPANY_AT_FESTIVAL) != 0;
}

// Turns a place in the queue into the turn at which she may go. At turn 1200, place 3 with a delay
// of 500 ms gives 3 * 500 * 10 / 1000 = 15 turns, so KeepLeaveTurn is 1215. Place 0 doesn't wait,
// and fractions of a turn are dropped.
void CSpouseBehavior::StartLeavingKeep(uint32_t place) {
    const CSpouseBehaviorProps* props = GetSpouseProps();
    if (props == nullptr) return;
    // One turn is 100 ms; a far place in the queue waits at most until the
    // last turn a counter can hold.
    const uint64_t wait = static_cast<uint64_t>(place) * props->LeaveKeepQueueDelayMS * 10u / 1000u;
    const uint64_t turn = static_cast<uint64_t>(CBuilding::GetCurrentTurnOfLogic()) + wait;
    KeepLeaveTurn = static_cast<int32_t>(std::min<uint64_t>(turn, INT32_MAX));
    // Started after KeepLeaveTurn is set, because the wait in the keep compares against that turn.
    StartTaskList(props->BachloretteLeaveKeepTL, true);
}

int32_t CSpouseBehavior::HandleStateWaitToLeaveKeep(int32_t /*budget*/) {
    // She may leave in the very turn that was stored: with 1215 she stays through 1214 and goes at
    // 1215.
    return static_cast<int64_t>(CBuilding::GetCurrentTurnOfLogic()) < KeepLeaveTurn ? kSpouseStay : kSpouseLeave;
}

void CSpouseBehavior::HandleTaskWaitToLeaveKeep(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) entity->SetCurrentTaskState(kStateWaitToLeaveKeep);
}

// ---- events ------------------------------------------------------------

void CSpouseBehavior::HandleEventArrived(Tw::CEvent& /*event*/) {
    if (const CSpouseBehaviorProps* props = GetSpouseProps()) StartTaskList(props->InitTL, true);
}

void CSpouseBehavior::HandleEventGone(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Kept now because the script callback needs the player after the links are gone.
    const int32_t player = entity->PlayerID;
    uint32_t linked[2] = {0, 0};
    // The order matters: the callback gets the husband's ID first and the workplace's second.
    const int32_t types[2] = {ATTACHMENT_SPOUSE_WORKER, ATTACHMENT_SPOUSE_WORKPLACE};
    for (int i = 0; i < 2; ++i) {
        const uint32_t id = entity->GetAttachedEntityOfType(types[i]);
        // An entity that no longer exists is reported to the script as 0, but its link is dropped
        // all the same.
        if (GetEntityIfValid(id) != nullptr) linked[i] = id;
        if (id != 0) DetachAllOfType(*entity, types[i]);
        // Detaching can run other code that removes her, so the pointer is fetched again before
        // the next round.
        if ((entity = GetEntity()) == nullptr) return;
    }
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback4(kSpouseGoneCallback, player, static_cast<int32_t>(linked[0]),
                                   static_cast<int32_t>(linked[1]), 0, true);
    }
    if (const CSpouseBehaviorProps* props = GetSpouseProps()) StartTaskList(props->LeaveTL, true);
}

void CSpouseBehavior::HandleEventKidnappingBegins(Tw::CEvent& /*event*/) {
    // Her current activity ends while the links to husband and workplace are still in place.
    ResetActivity();
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_SPOUSE_WORKPLACE);
    // The husband must be remembered before the next line cuts the link. The workplace needs no
    // such note, because it is taken from the husband when the kidnapping ends.
    DuringKidnappingHusbandID = entity->GetAttachedEntityOfType(ATTACHMENT_SPOUSE_WORKER);
    DetachAllOfType(*entity, ATTACHMENT_SPOUSE_WORKER);
    StartTaskList(s_SpouseDuringKidnappingTL.GetID(), false);
}

void CSpouseBehavior::HandleEventKidnappingEnds(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CEntity* husband = GetEntityIfValid(DuringKidnappingHusbandID);
    // Cleared at once, so the remembered husband is used for one return at most.
    DuringKidnappingHusbandID = 0;
    auto* worker = husband != nullptr && !husband->IsRemoved() ? husband->GetBehavior<CWorkerBehavior>() : nullptr;
    // She goes back to the building where her husband works.
    CBuilding* home = worker != nullptr ? worker->GetWorkplace() : nullptr;
    // She goes back to him if he still has a workplace, has not found another spouse in the
    // meantime and has no company at a festival. If one of these fails, or he is gone, she leaves
    // the settlement.
    if (worker != nullptr && home != nullptr && !worker->HasSpouse() &&
        husband->GetAttachedEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL) == 0) {
        worker->LinkSpouse(*entity, *home);
        // Linking runs code of other entities, so her own entity is checked again before she goes
        // on.
        if (GetEntity() != nullptr) ReturnToFramework();
        return;
    }
    if (const CSpouseBehaviorProps* props = GetSpouseProps()) StartTaskList(props->LeaveTL, false);
}

// ---- workplace animations ----------------------------------------------

void CSpouseBehavior::HandleTaskSetSpouseAnim(CTaskArgs& task) {
    const auto* arguments = dynamic_cast<const CTaskArgsSpouseBuildingAnimation*>(&task);
    // Without a husband there is no workplace to act at, so the task passes without effect.
    if (arguments != nullptr && HasHusband()) SetSpouseAnimationAtWorkplace(*arguments);
}

void CSpouseBehavior::HandleTaskStopSpouseAnim(CTaskArgs& /*task*/) {
    if (HasHusband()) StopSpouseAnimationAtWorkplace();
}

void CSpouseBehavior::HandleTaskLeaveSettlementIfNoHusband(CTaskArgs& /*task*/) {
    // With a husband the task does nothing and her current task list goes on.
    if (HasHusband()) return;
    if (const CSpouseBehaviorProps* props = GetSpouseProps()) StartTaskList(props->LeaveTL, true);
}

// ---- festivals ---------------------------------------------------------

bool CSpouseBehavior::CanGoToFestival() const {
    CMarketplace* marketplace = Marketplace();
    // The marketplace is asked first; the general conditions of the base class count after it
    // still wants guests.
    return marketplace != nullptr && marketplace->NeedsMoreFestivalGuests(true) && CCivilUnitBehavior::CanGoToFestival();
}

// Three ways lead on from here. A married spouse follows the base class, an unmarried one first
// tries to get an equipment slot, and if there is none she takes a dance position.
void CSpouseBehavior::GoToFestival() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_ENTERTAINMENT_AT_FESTIVAL);
    CMarketplace* marketplace = ActiveFestival();
    // The detach above may have ended her entity, which is why it is checked again here.
    if (marketplace == nullptr || GetEntity() == nullptr) return;
    // Forgets a slot from an earlier festival before a new one can be assigned.
    FestivalEquipmentToBuilt = -1;
    if (HasHusband()) {
        CCivilUnitBehavior::GoToFestival();
        return;
    }
    if (marketplace->NeedsMoreFestivalEquipment()) {
        // A negative result means that she got no slot, and she falls through to the dance
        // position. With a result of 2 she walks to the position of table 2 and keeps the 2 for
        // the build tasks.
        FestivalEquipmentToBuilt = marketplace->RegisterFestivalEquipmentBuilder(entity->GetID());
        if (FestivalEquipmentToBuilt >= 0) {
            PostWalk(marketplace->GetFestivalTablePosition(static_cast<uint32_t>(FestivalEquipmentToBuilt)));
            return;
        }
    }
    // Stored as well as walked to, because the dance and talk tasks send her there again later.
    FestivalDancePosition = marketplace->TakeBachlorettePosition();
    PostWalk(FestivalDancePosition);
}

void CSpouseBehavior::LeaveFestival() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // A slot still held here was not built, so it goes back to the marketplace. Marketplace() is
    // used instead of ActiveFestival() so that this also works once the festival is over.
    if (FestivalEquipmentToBuilt >= 0) {
        FestivalEquipmentToBuilt = -1;
        if (CMarketplace* marketplace = Marketplace()) marketplace->StopBuildingFestivalEquipment(entity->GetID());
    }
    CCivilUnitBehavior::LeaveFestival();
}

void CSpouseBehavior::HandleTaskGoToFestivalToFindHusband(CTaskArgs& task) {
    const uint32_t taskList = SpouseTaskListOf(task);
    // For spouses without a husband. The task list is started without force.
    if (taskList != 0 && CanGoToFestival() && !HasHusband()) StartTaskList(taskList, false);
}

void CSpouseBehavior::HandleTaskEnterFestival(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    if (CMarketplace* marketplace = ActiveFestival()) {
        // This link marks her as attending until HandleTaskLeaveFestival() removes it.
        entity->AttachEntity(ATTACHMENT_ATTENDING_FESTIVAL, marketplace->GetID(), 0, 0);
        return;
    }
    // The festival ended while she was on her way, so she goes back to her ordinary routine.
    ReturnToFramework();
}

void CSpouseBehavior::HandleTaskLeaveFestival(CTaskArgs& /*task*/) {
    if (CEntity* entity = GetEntity()) DetachAllOfType(*entity, ATTACHMENT_ATTENDING_FESTIVAL);
}

void CSpouseBehavior::HandleTaskGoToEquipmentBuildPosition(CTaskArgs& /*task*/) {
    CMarketplace* marketplace = ActiveFestival();
    // Without a slot there is no table to go to. The test also protects the cast below, which
    // would turn -1 into a huge index.
    if (marketplace == nullptr || FestivalEquipmentToBuilt < 0) return;
    const C2DVector position = marketplace->GetFestivalTablePosition(static_cast<uint32_t>(FestivalEquipmentToBuilt));
    if (!IsSpouseZero(position)) PostWalk(position);
}

void CSpouseBehavior::HandleTaskBuildEquipment(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CMarketplace* marketplace = ActiveFestival();
    // If the festival has ended, the slot stays set, and LeaveFestival() can still hand it back.
    if (entity == nullptr || marketplace == nullptr) return;
    if (FestivalEquipmentToBuilt >= 0) {
        marketplace->PlaceFestivalTable(entity->GetID(), static_cast<uint32_t>(FestivalEquipmentToBuilt));
    }
    // Once the table is placed the slot is no longer hers; left set, LeaveFestival() would tell
    // the marketplace to stop building it.
    FestivalEquipmentToBuilt = -1;
}

void CSpouseBehavior::HandleTaskCheckIfNeedsToBuildEquipment(CTaskArgs& task) {
    // The marketplace wants her to build while she holds one of its
    // equipment slots.
    const uint32_t taskList = SpouseTaskListOf(task);
    if (taskList != 0 && ActiveFestival() != nullptr && FestivalEquipmentToBuilt >= 0) StartTaskList(taskList, false);
}

void CSpouseBehavior::HandleTaskGoToDancePosition(CTaskArgs& /*task*/) {
    if (!IsSpouseZero(FestivalDancePosition)) PostWalk(FestivalDancePosition);
}

void CSpouseBehavior::HandleTaskCheckIfFoundHusband(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const uint32_t taskList = SpouseTaskListOf(task);
    if (entity == nullptr || taskList == 0 || !HasHusband()) return;
    // The company link can start from her or from the other side, so both directions are checked.
    if (entity->GetAttachedEntityOfType(ATTACHMENT_COMPANY_AT_FESTIVAL) != 0 ||
        entity->ObserverEntities.GetLast(ATTACHMENT_COMPANY_AT_FESTIVAL) != 0) {
        StartTaskList(taskList, false);
    }
}

void CSpouseBehavior::HandleTaskTurnToEquipment(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    CMarketplace* marketplace = Marketplace();
    if (entity == nullptr || marketplace == nullptr) return;
    // UINT32_MAX stands for no slot, as -1 can't be passed in an unsigned parameter.
    const uint32_t slot = FestivalEquipmentToBuilt >= 0 ? static_cast<uint32_t>(FestivalEquipmentToBuilt) : UINT32_MAX;
    CEventValue<float, 1278362727> turn(kSpouseEventTurnTo, marketplace->GetTableBuildAngle(entity->GetID(), slot));
    entity->HandleEvent(turn);
    // The wait follows the turn event, since the turn has to be under way before she can wait for
    // it. Handling the event may have ended her entity, hence the check.
    if (GetEntity() != nullptr) WaitWhileTurning(task);
}

}  // namespace EGL
