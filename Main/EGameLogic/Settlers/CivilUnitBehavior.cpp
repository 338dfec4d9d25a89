/*
 * Runs a settler's working life through event and task handlers that AttachToEntity hooks onto its
 * entity: walking to the workplace or a well, fetching and carrying goods, picking animations,
 * mourning. Two pieces of state tie the handlers together: the hands, which hold a current load
 * plus a stack of loads put aside, and the provider with its searched resource and priority, which
 * the walking, history and taking tasks read until ForgetProvider wipes it. When a step cannot go
 * on, handlers usually fall back on ReturnToFramework, which resets the activity and starts the
 * framework task list from the props. Events and tasks sent to the entity may end its life, so the
 * code asks GetEntity again after such calls instead of keeping the old pointer.
 */
#include "EGameLogic/Settlers/CivilUnitBehavior.h"

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Animation/BehaviorAnimationEx.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSpouseAnimsBehavior.h"
#include "EGameLogic/Buildings/Well.h"
#include "EGameLogic/Civil/EntertainerBehavior.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Core/RandomSource.h"
#include <cmath>
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Settlers/ProviderStock.h"
#include "EGameLogic/Tasks/TaskArgsStored.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CCivilUnitBehaviorProps, EGL::CCivilUnitBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CCivilUnitBehavior, EGL::CCivilUnitBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kCivilOptional = Tw::SerializationFlagOptional;
// Stands in as the answer when a hand or a stack index does not exist, so callers of the getters
// get an empty load and need no separate error check.
const CGoodAmount kCivilEmptyLoad;

CStaticTaskListID s_CivilLeaveBuildingTL("TL_LEAVE_BUILDING");
// Handed to the logic random source as the name of the caller that draws the number.
constexpr const char* kCivilInitCaller =
    "void __thiscall EGL::CCivilUnitBehavior::InitFromProperties(const class EGL::CBehaviorProps *)";
constexpr uint32_t kCivilEventSpeedFactorRoad = 0x20047;
constexpr uint32_t kCivilEventWorkplaceRefused = 0x13002;
constexpr uint32_t kCivilEventWorkerDetached = 0x16004;
constexpr uint32_t kCivilEventWalkInto = 0x20002;
constexpr uint32_t kCivilEventWalkToBuilding = 0x16006;
constexpr uint32_t kCivilEventWalkToShallowWater = 0x20001;
constexpr uint32_t kCivilEventWalkTo = 0x20003;
constexpr uint32_t kCivilEventWorkplaceAnimation = 0x20006;
// The walking state of a settler's movement.
constexpr int32_t kCivilTaskStateWalking = 4;
// The entity class of shallow water that settlers draw water from.
constexpr uint32_t kCivilShallowWaterClassId = 0x445D7AF5u;
// History task types of the entries the civil tasks write.
constexpr uint32_t kCivilHistoryDeliverResource = 13;
constexpr uint32_t kCivilHistoryGetResource = 23;
constexpr uint32_t kCivilHistoryRepair = 47;

// Yields an empty string for a null manager or an ID it does not know, so the log call can pass
// the result straight to a %s.
const char* CivilNameOf(const Tw::CIDManager* manager, uint32_t id) {
    return manager != nullptr && manager->IsValidID(id) ? manager->GetName(id).c_str() : "";
}

uint32_t CivilHandOf(const CTaskArgsSelectCarryingHand& task) {
    return task.IsLeftHand ? CCivilUnitBehavior::kLeftHand : CCivilUnitBehavior::kRightHand;
}

// Type 0 counts as known because it belongs to an empty load. Any other type must lie below the
// good count: with 10 goods, 9 passes and 10 does not. Without goods props only type 0 is
// accepted.
bool IsKnownCivilGood(uint32_t goodType) {
    if (goodType == 0) return true;
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    return goods != nullptr && goodType < goods->GetGoodCount();
}

}  // namespace

// Asks for the first attached entity of the type again after each detach, since detaching changes
// the list that a plain iteration would walk over.
void CCivilUnitBehavior::DetachAllOfType(CEntity& entity, int32_t type) {
    while (const uint32_t linked = entity.GetAttachedEntityOfType(type)) {
        const uint32_t before = entity.ObservedEntities.Count(type);
        entity.DetachEntity(type, linked, false);
        // Ends the loop when a detach did not lower the count. Without this check an attachment
        // that stays in place would be returned again and again, and the loop would never finish.
        if (entity.ObservedEntities.Count(type) >= before) break;
    }
}

// ---- props -------------------------------------------------------------

void CCivilUnitBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is a function-local static: the first call builds it and later calls for other
    // props objects reuse it, which works because it holds member offsets and no object addresses.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CCivilUnitBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        // The task list is stored as an ID that belongs to the task list ID manager, and unlike
        // the behavior's own members below it does not carry the optional flag.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FrameworkTaskList), kTaskListsIDManagerKey,
                                   "FrameworkTaskList", 0);
    });
    table.Serialize(serializer, this);
}

// ---- the behavior --------------------------------------------------------

void CCivilUnitBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once and shared by all behaviors of this class, like the table of the props. The
    // members declared here carry the optional flag, while the base class entry does not. A new
    // member that has to survive saving and loading needs an entry of its own here.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CCivilUnitBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(B, WaitForAttachment),
                                   CStaticAttachmentTypeID::kIDManagerKey, "WaitForAttachment", kCivilOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, WaitForDistance), "WaitForDistance", kCivilOptional);
        // Entity IDs are stored signed, as the other entity members are.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, ResourceProviderEntityID), "ResourceProviderEntityID",
                                kCivilOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, ReservationPriority), "ReservationPriority", kCivilOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, IsDancing), "IsDancing", kCivilOptional);
        Tw::InitMemberDescMemberObject<CSettlerGoodCarrying>(b.Next(), TW_MEMBER_OFFSET(B, CarriedGoods),
                                                             "CarriedGoods", kCivilOptional);
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(B, SearchingResource),
                                                    "SearchingResource", kCivilOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(B, IdleConversationPosition),
                                                  "IdleConversationPosition", kCivilOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, LastIdleConversationPartner),
                                "LastIdleConversationPartner", kCivilOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, LastTurnSearchedForIdleConversationPartner),
                                "LastTurnSearchedForIdleConversationPartner", kCivilOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, SkipConversationCleanup), "SkipConversationCleanup",
                               kCivilOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, RepairAlarmProgressFraction),
                                "RepairAlarmProgressFraction", kCivilOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, RepairAlarmProgressPerTurn),
                                "RepairAlarmProgressPerTurn", kCivilOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, RepairAlarmRemainingProgress),
                                "RepairAlarmRemainingProgress", kCivilOptional);
    });
    table.Serialize(serializer, this);
}

// Deduces the argument class from the handler's signature. The task type is a bare number, so the
// compiler cannot check that it belongs to that argument class; the pairing rests on the calls in
// AttachToEntity alone.
template <class TArgs>
void CCivilUnitBehavior::RegisterTask(CEntity& entity, uint32_t taskType, void (CCivilUnitBehavior::*handler)(TArgs&)) {
    entity.AddTaskHandler(taskType, NewHandler<CTaskArgs>(this, handler));
}

// Stores the ID before looking up the entity, then binds the handlers to this object. Nothing is
// registered when the entity cannot be found. Several task types share one handler, which then
// tells them apart by the TaskType of its arguments, so a type added to such a group also needs a
// branch in that handler.
void CCivilUnitBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CCivilUnitBehavior;
    for (uint32_t id : {0x13003u, 0x20078u, 0x20114u}) {
        entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, &C::HandleEventReturnToFramework));
    }
    entity->AddEventHandler(0x13013, NewHandler<Tw::CEvent>(this, &C::HandleEventClearRightHand));
    // These two events get a handler that does nothing, so they are accepted without effect.
    for (uint32_t id : {0x14005u, 0x2005Bu}) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, &C::HandleEventIgnored));
    entity->AddEventHandler(0x20010, NewHandler<Tw::CEvent>(this, &C::HandleEventForgetProvider));
    entity->AddEventHandler(0x2009E, NewHandler<Tw::CEvent>(this, &C::HandleEventSupplierGone));
    entity->AddEventHandler(0x2010B, NewHandler<Tw::CEvent>(this, &C::HandleEventLeaveBuildingAt));
    entity->AddEventHandler(0x20117, NewHandler<Tw::CEvent>(this, &C::HandleEventDropLoads));

    RegisterTask(*entity, TASK_ENTER_WORKPLACE, &C::HandleTaskEnterWorkplace);
    RegisterTask(*entity, TASK_START_FRAMEWORK, &C::HandleTaskStartFramework);
    RegisterTask(*entity, TASK_TAKE_RESOURCE_FROM_NOTHING, &C::HandleTaskTakeResourceFromNothing);
    RegisterTask(*entity, TASK_DEBUG_CHECK_NOT_CARRYING, &C::HandleTaskDebugCheckNotCarrying);
    RegisterTask(*entity, TASK_PREPARE_LEAVING_OF_SETTLEMENT, &C::HandleTaskPrepareLeavingOfSettlement);
    entity->AddEventHandler(0x13011, NewHandler<Tw::CEvent>(this, &C::HandleEventSetCarriedGood));
    entity->AddEventHandler(0x13012, NewHandler<Tw::CEvent>(this, &C::HandleEventGetCarriedGood));
    entity->AddEventHandler(kEventReservationCancelled, NewHandler<Tw::CEvent>(this, &C::HandleEventReservationCancelled));
    entity->AddEventHandler(kEventAlarmRecheck, NewHandler<Tw::CEvent>(this, &C::HandleEventAlarmRecheck));
    // One handler serves both tasks and picks the walking or the standing category from the task
    // type.
    for (uint32_t task : {TASK_SET_WALK_CARRY_ANIMATION, TASK_SET_STAND_CARRY_ANIMATION}) {
        RegisterTask(*entity, task, &C::HandleTaskCarryAnimation);
    }
    RegisterTask(*entity, TASK_DROP_RESOURCE, &C::HandleTaskDropResource);
    RegisterTask(*entity, TASK_DROP_EVERYTHING, &C::HandleTaskDropEverything);
    RegisterTask(*entity, TASK_SMART_RESTORE_RESOURCE, &C::HandleTaskSmartRestoreResource);
    RegisterTask(*entity, TASK_TAKE_RESOURCE_FROM_NOTHING_INTO_HAND, &C::HandleTaskTakeResourceIntoHand);
    for (uint32_t task : {TASK_SET_GENDER_SPECIFIC_TL, TASK_STACK_GENDER_SPECIFIC_TL}) {
        RegisterTask(*entity, task, &C::HandleTaskGenderSpecificTL);
    }
    for (uint32_t task : {TASK_PUSH_FETCH_RESOURCE_ON_TASK_HISTORY, TASK_PUSH_DELIVER_RESOURCE_ON_TASK_HISTORY,
                          TASK_PUSH_SPECIAL_BUILDING_REPAIR_ON_TASK_HISTORY}) {
        RegisterTask(*entity, task, &C::HandleTaskPushHistory);
    }
    for (uint32_t task : {TASK_FORWARD_MISSING_RESOURCES_WORK, TASK_CLEAR_FORWARDED_MISSING_RESOURCES_WORK}) {
        RegisterTask(*entity, task, &C::HandleTaskForwardMissingResources);
    }
    RegisterTask(*entity, TASK_SCHEDULE_NEXT_SEARCH_FOR_WORK_TURN, &C::HandleTaskScheduleNextSearch);
    RegisterTask(*entity, TASK_CHECK_GO_TO_WORK_BUILDING_SUCCESS, &C::HandleTaskCheckGoToWorkBuildingSuccess);
    RegisterTask(*entity, TASK_TAKE_RESOURCE, &C::HandleTaskTakeResource);
    RegisterTask(*entity, TASK_CHECK_FOR_ALARM, &C::HandleTaskCheckForAlarm);
    RegisterTask(*entity, TASK_CHECK_FOR_ALARM_AT_WORKPLACE, &C::HandleTaskCheckForAlarmAtWorkplace);
    RegisterTask(*entity, TASK_GO_TO_ALARM_BUILDING, &C::HandleTaskGoToAlarmBuilding);
    RegisterTask(*entity, TASK_MODIFY_ALARM_BUILDING_WITH_CARRIED, &C::HandleTaskModifyAlarmBuilding);
    RegisterTask(*entity, TASK_BEGIN_REPAIR_ALARM_PROGRESS, &C::HandleTaskBeginRepairAlarmProgress);
    RegisterTask(*entity, TASK_WAIT_FOR_REPAIR_ALARM_PROGRESS, &C::HandleTaskWaitForRepairAlarmProgress);
    RegisterTask(*entity, TASK_GO_TO_POS, &C::HandleTaskGoToPos);
    RegisterTask(*entity, TASK_GO_TO_WORK_BUILDING, &C::HandleTaskGoToWorkBuilding);
    RegisterTask(*entity, TASK_GO_TO_WORK_BUILDING_IF_NESSARY, &C::HandleTaskGoToWorkBuildingIfNecessary);
    RegisterTask(*entity, TASK_SET_ANIM_AT_WORKPLACE, &C::HandleTaskSetAnimAtWorkplace);
    RegisterTask(*entity, TASK_GO_TO_RESOURCE_BUILDING_OR_TO_SHALLOWWATER, &C::HandleTaskGoToResourceBuilding);
    RegisterTask(*entity, TASK_ENTER_WELL, &C::HandleTaskEnterWell);
    RegisterTask(*entity, TASK_ENTER_WELL_FOR_RESOURCE, &C::HandleTaskEnterWellForResource);
    RegisterTask(*entity, TASK_RELEASE_WELL_POSITION, &C::HandleTaskReleaseWellPosition);
    RegisterTask(*entity, TASK_SET_STATE_DEPENDENT_ANIM, &C::HandleTaskStateDependentAnim);
    RegisterTask(*entity, TASK_SET_STATE_DEPENDENT_RANDOM_ANIM, &C::HandleTaskStateDependentRandomAnim);
    RegisterTask(*entity, TASK_CHECK_WHETHER_TO_START_MOURNING, &C::HandleTaskCheckWhetherToStartMourning);
    RegisterTask(*entity, TASK_START_FRAMEWORK_IF_MOURNING_DONE, &C::HandleTaskStartFrameworkIfMourningDone);
    // The repair progress is worked off in a state of the entity, so it is registered as a state
    // handler beside the tasks that begin it and wait for it.
    entity->SetStateHandler(kStateRepairAlarmProgress,
                            new TStateHandler<CCivilUnitBehavior>(this, &C::HandleStateRepairAlarmProgress));
    RegisterIdleLifeTasks(*entity);
    // The cast selects the CGoodTypeSlot base, so that the slot gets a pointer to that part of the
    // object and not to the start of the whole behavior.
    entity->SetTypeSlotValue(static_cast<CGoodTypeSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

// The right hand's good goes first and the left hand's second. Loads on the stacks are not
// reported.
void CCivilUnitBehavior::CopyArgs(SSlotArgsGoodType& args) const {
    args.First = GetCarriedGood(kRightHand).GoodType;
    args.Second = GetCarriedGood(kLeftHand).GoodType;
}

// Used both on creation and after loading. A civil unit has to be a CSettler with block size 1 and
// civil props; an entity that fails one of these tests is deleted and false is returned, after
// which the caller must not touch it.
bool CCivilUnitBehavior::CheckPropsAndEntity(CBehaviorProps* props) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return false;
    const auto* settler = dynamic_cast<CSettler*>(entity);
    if (dynamic_cast<CCivilUnitBehaviorProps*>(props) == nullptr || settler == nullptr || entity->GetBlockSize() != 1) {
        entity->Delete(false);
        return false;
    }
    // The road speed factor is read from the logic properties on both paths, so a loaded settler
    // also gets the value that the properties hold now.
    CEventValue<float, 1278362727> road(kCivilEventSpeedFactorRoad, GetLogicPropertiesOrDefaults().GetSpeedFactorRoad());
    entity->HandleEvent(road);
    // Handling the event may have removed the entity, so the result comes from a fresh lookup and
    // not from the pointer above.
    return GetEntity() != nullptr;
}

void CCivilUnitBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    if (!CheckPropsAndEntity(props)) return;
    // Spreads the conversation partner searches over ten turns.
    LastTurnSearchedForIdleConversationPartner = static_cast<int32_t>(GetLogicRandom16(kCivilInitCaller).Step() % 10);
}

// Repeats the checks but draws no new search turn: that value is among the serialized members, and
// a new draw would overwrite the loaded one and advance the logic random source.
void CCivilUnitBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    CheckPropsAndEntity(props);
}

// Sends an event that carries nothing but its ID. It does nothing when the entity is gone, so
// callers may use it without a check, but they must look the entity up again afterwards.
void CCivilUnitBehavior::PostToEntity(uint32_t eventId) {
    if (CEntity* entity = GetEntity()) {
        Tw::CEvent event(eventId);
        entity->HandleEvent(event);
    }
}

// The common way out of an activity: clean up, empty the right hand, announce the return, then
// start the framework task list. The left hand's load and loads still stacked stay with the
// settler.
void CCivilUnitBehavior::ReturnToFramework() {
    ResetActivity();
    // Has to follow ResetActivity, because that call can bring a stacked load back into an empty
    // hand. With an empty right hand and one stacked load of 3, the 3 comes up first and is then
    // dropped here, leaving the hand empty.
    if (IsCarryingGood(kRightHand, false)) Hands[kRightHand].Current = CGoodAmount();
    TellWaitOfRightHand();
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    PostToEntity(kEventBackToFramework);
    // The event just posted may have removed the settler, so the task list is set on a freshly
    // looked up entity.
    if ((entity = GetEntity()) == nullptr) return;
    entity->SetTaskList(GetFrameworkTaskList(), true, true);
}

int32_t CCivilUnitBehavior::GetWorkplaceAttachmentType() const { return ATTACHMENT_WORKER_WORKPLACE; }

CBuilding* CCivilUnitBehavior::GetWorkplace() const { return GetAttachedBuilding(GetWorkplaceAttachmentType()); }

// Goes from attachment to ID to entity to building. The result is null when the settler is gone,
// has no such attachment, or is attached to something that is not a building, so callers need only
// one null check.
CBuilding* CCivilUnitBehavior::GetAttachedBuilding(int32_t attachmentType) const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    return CEntity::CastEntityToBuilding(GetEntityIfValid(entity->GetAttachedEntityOfType(attachmentType)));
}

// Cuts the ties of the current activity: festival, performance, conversation, alarm, gathering
// place and reservations. Loads are kept, and stacked ones may even come back into the hands, so a
// caller that wants them gone has to clear the stacks as well. The task list is not changed here;
// that is left to the caller.
void CCivilUnitBehavior::ResetActivity() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The settler stands idle now, unless its history says so already.
    CTaskHistory* history = entity->GetTaskHistory();
    const auto idle = static_cast<uint32_t>(GetIdleHistoryTaskType());
    if (history != nullptr && history->GetEntry(0).TaskType != idle) {
        STaskHistoryEntry entry;
        entry.TaskType = idle;
        history->AddEntry(entry, false);
        // The reason for idling is cleared once an idle entry has been added, so that it is not
        // carried over to a later one.
        history->UpcomingIdleReason = STaskHistoryEntry::kNone;
    }
    LeaveFestival();
    // LeaveFestival may affect the entity, so the pointer from the top is not used past this
    // point.
    if ((entity = GetEntity()) == nullptr) return;
    // The entertainer must be told while the attachment still exists, since the attachment is
    // where its ID comes from. The detaching of the same type follows only afterwards.
    if (const uint32_t watched = entity->GetAttachedEntityOfType(ATTACHMENT_NOTIFY_ON_PERFORMANCE_END)) {
        CEntity* cart = GetEntityIfValid(watched);
        if (auto* entertainer = cart != nullptr ? cart->GetBehavior<CEntertainerBehavior>() : nullptr) {
            entertainer->UnregisterFromPerformanceEnd(*entity);
        }
    }
    DetachAllOfType(*entity, ATTACHMENT_NOTIFY_ON_PERFORMANCE_END);
    DetachAllOfType(*entity, ATTACHMENT_IDLE_CONVERSATION_PARTNER);
    DetachAllOfType(*entity, ATTACHMENT_WORKER_BUILDING_ALARM);
    // Hands are restored after the attachments are gone; a hand that still holds something keeps
    // it, and an empty one takes the next non-empty load from its stack.
    RestoreCarriedGood(kRightHand);
    RestoreCarriedGood(kLeftHand);
    DetachAllOfType(*entity, ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE);
    // The reservations the settler holds at its provider go without notice.
    if (CEntity* provider = GetEntityIfValid(ResourceProviderEntityID)) {
        // One provider can have more than one stock, so each is asked to drop what is reserved
        // under this settler's ID.
        for (IProviderStock* stock : GetAllProviderStocks(*provider)) stock->ProviderDropReservations(static_cast<uint32_t>(EntityID));
    }
    if ((entity = GetEntity()) != nullptr) DropAllEntityReservations(*entity);
    // Has to come after the loop over the provider's stocks, which needs ResourceProviderEntityID
    // to find them. Clearing it earlier would leave the reservations in place.
    ForgetProvider();
    PostToEntity(kEventActivityReset);
}

// Decides in a fixed order. No good type or disabled priorities give 0; an attached alarm gives
// the alarm priority, even without a workplace; otherwise the player's setting for the workplace's
// category and the good counts. If the workplace, the player status or the category is missing,
// the result is 0 as well.
int32_t CCivilUnitBehavior::GetReservationPriority(uint32_t goodType) const {
    if (goodType == 0 || GetLogicPropertiesOrDefaults().GetDisableReservationPriorities()) return 0;
    CEntity* entity = GetEntity();
    if (entity == nullptr) return 0;
    if (entity->ObservesEntityOfType(ATTACHMENT_WORKER_BUILDING_ALARM)) return kAlarmReservationPriority;
    const uint32_t workplaceType = GetWorkplaceType();
    if (workplaceType == 0) return 0;
    IPlayersForEntities* players = GetEntityServices().Players;
    CPlayerStatus* status = players != nullptr ? players->GetStatusOfPlayer(entity->PlayerID) : nullptr;
    if (status == nullptr) return 0;
    const uint32_t category = status->GetReservationCategory(workplaceType);
    return category != 0 ? static_cast<int32_t>(status->GetReservationPriority(category, goodType)) : 0;
}

// Type 0 means that there is no workplace, and GetReservationPriority relies on that to stop
// early.
uint32_t CCivilUnitBehavior::GetWorkplaceType() const {
    const CBuilding* workplace = GetWorkplace();
    return workplace != nullptr ? workplace->EntityType : 0;
}

// Moves the settler to the given entity and starts the task list for leaving a building. If either
// of the two is missing, nothing at all is changed.
void CCivilUnitBehavior::LeaveBuildingAt(uint32_t entityId) {
    CEntity* target = GetEntityIfValid(entityId);
    CEntity* entity = GetEntity();
    if (target == nullptr || entity == nullptr) return;
    // Both hands lose their stacks before ResetActivity runs. Otherwise its restore step would put
    // a stacked load back into a hand and the settler would walk out carrying it.
    ClearCarriedGood(kLeftHand, true);
    ClearCarriedGood(kRightHand, true);
    ResetActivity();
    // The reset can remove entities, so both the settler and the target are looked up again by ID
    // before the position is copied.
    if ((entity = GetEntity()) == nullptr || (target = GetEntityIfValid(entityId)) == nullptr) return;
    entity->SetPosition(target->GetPosition());
    entity->SetTaskList(s_CivilLeaveBuildingTL, true, false);
}

// Gives 0 when the behavior has no props of the civil class.
uint32_t CCivilUnitBehavior::GetFrameworkTaskList() const {
    const auto* props = dynamic_cast<const CCivilUnitBehaviorProps*>(GetProps());
    return props != nullptr ? props->FrameworkTaskList : 0;
}

// ---- hands -------------------------------------------------------------

CGoodAmount CCivilUnitBehavior::GetCarriedGood(uint32_t hand) const {
    const SCarryingHand* h = Hand(hand);
    return h != nullptr ? h->Current : kCivilEmptyLoad;
}

// Replaces the current load and leaves the stack alone; a caller that wants to keep the old load
// has to push it first. An unknown hand or good type leaves everything as it was, with no message
// to the caller.
void CCivilUnitBehavior::SetCarriedGood(const CGoodAmount& load, uint32_t hand) {
    SCarryingHand* h = Hand(hand);
    if (h == nullptr || !IsKnownCivilGood(load.GoodType)) return;
    h->Current = load;
    if (hand == kRightHand) TellWaitOfRightHand();
}

// With wholeStack false only the load in the hand goes and the stacked loads stay ready for
// RestoreCarriedGood. With true nothing is left to restore.
void CCivilUnitBehavior::ClearCarriedGood(uint32_t hand, bool wholeStack) {
    SCarryingHand* h = Hand(hand);
    if (h == nullptr) return;
    if (wholeStack) h->Stack.clear();
    h->Current = CGoodAmount();
    if (hand == kRightHand) TellWaitOfRightHand();
}

void CCivilUnitBehavior::PopCarriedGood(uint32_t hand) {
    SCarryingHand* h = Hand(hand);
    if (h == nullptr) return;
    h->Pop();
    if (hand == kRightHand) TellWaitOfRightHand();
}

// Takes loads off the stack until the hand holds a real amount or the stack is empty. With an
// empty hand and two stacked loads, where the one of amount 0 comes off first and the one of
// amount 4 second, two pops leave the 4 in the hand. A hand that already holds something is not
// changed.
void CCivilUnitBehavior::RestoreCarriedGood(uint32_t hand) {
    SCarryingHand* h = Hand(hand);
    if (h == nullptr) return;
    while (h->Current.Amount == 0 && !h->Stack.empty()) h->Pop();
    // Nothing usable was found. The current load may still name a good type with amount 0, so it
    // is replaced by a plain empty load.
    if (h->Current.Amount == 0) ClearCarriedGood(hand, false);
    if (hand == kRightHand) TellWaitOfRightHand();
}

// The amount decides, not the good type: a load with a type but amount 0 counts as empty, on the
// stack too.
bool CCivilUnitBehavior::IsCarryingGood(uint32_t hand, bool includeStack) const {
    const SCarryingHand* h = Hand(hand);
    if (h == nullptr) return false;
    if (h->Current.Amount != 0) return true;
    if (!includeStack) return false;
    for (const CGoodAmount& load : h->Stack) {
        if (load.Amount != 0) return true;
    }
    return false;
}

uint32_t CCivilUnitBehavior::GetCarriedStackCount(uint32_t hand) const {
    const SCarryingHand* h = Hand(hand);
    return h != nullptr ? static_cast<uint32_t>(h->Stack.size()) : 0;
}

// An index past the end gives the empty load, which looks the same as a stacked empty one. Use
// GetCarriedStackCount to tell the two apart.
CGoodAmount CCivilUnitBehavior::GetCarriedStackItem(uint32_t index, uint32_t hand) const {
    const SCarryingHand* h = Hand(hand);
    return h != nullptr && index < h->Stack.size() ? h->Stack[index] : kCivilEmptyLoad;
}

// Later items move down by one: after removing index 1 of three, the former index 2 is found at 1.
// A caller that removes while walking over the stack has to allow for this. An index out of range
// is ignored.
void CCivilUnitBehavior::RemoveCarriedStackItem(uint32_t index, uint32_t hand) {
    SCarryingHand* h = Hand(hand);
    if (h == nullptr || index >= h->Stack.size()) return;
    h->Stack.erase(h->Stack.begin() + index);
}

// Tries to place the load of the hand in the player's stocks: storehouse first, marketplace next,
// then the other entities in the settler's sector. The first stock with room takes the whole load.
// Stacked loads are not offered.
void CCivilUnitBehavior::ReturnCarriedGoods(uint32_t hand) {
    SCarryingHand* h = Hand(hand);
    CEntity* entity = GetEntity();
    if (h == nullptr) return;
    if (h->Current.Amount != 0 && entity != nullptr) {
        const auto offer = [&](uint32_t entityId) {
            CEntity* target = GetEntityIfValid(entityId);
            IProviderStock* stock = target != nullptr ? GetProviderStock(*target) : nullptr;
            // A load is handed over completely or not at all. The test for amount 0 turns later
            // offers into no-ops once a stock has accepted, which is why the two calls for
            // storehouse and marketplace need no check between them.
            if (stock == nullptr || h->Current.Amount == 0 || !stock->ProviderHasRoomFor(h->Current)) return;
            stock->ProviderAddGood(h->Current);
            // Emptied at once after the handover, so the same goods cannot be added to a second
            // stock.
            h->Current = CGoodAmount();
        };
        CEntityManager* manager = GetEntityManager();
        if (manager != nullptr) {
            offer(manager->GetStoreHouseID(entity->PlayerID));
            offer(manager->GetMarketplaceID(entity->PlayerID));
        }
        // Then every entity of the player in the settler's sector.
        const IPlayersForEntities* players = GetEntityServices().Players;
        const Tw::CIDManager* types = GetEntityTypeIDManager();
        const int32_t sector = entity->GetSector();
        // Entity types are tried from 1 up to and including the number of IDs, as 0 stands for no
        // type. The amount is part of the loop condition, so the search stops with the first stock
        // that accepts.
        for (uint32_t type = 1; types != nullptr && players != nullptr && h->Current.Amount != 0 &&
                                type <= types->GetNumberOfIDs();
             ++type) {
            const std::vector<uint32_t>* ids = players->GetEntitiesOfType(entity->PlayerID, type);
            if (ids == nullptr) continue;
            // By index: handing goods over may change the list.
            for (size_t i = 0; i < ids->size() && h->Current.Amount != 0; ++i) {
                // The ID is copied out before the offer, because a handover may change the list it
                // was read from.
                const uint32_t id = (*ids)[i];
                const CEntity* other = GetEntityIfValid(id);
                if (other != nullptr && other->GetSector() == sector) offer(id);
            }
        }
    }
    // Reached whether or not a stock was found: a load that nobody had room for is lost here. The
    // call also reports the right hand's new state to a waiting behavior.
    ClearCarriedGood(hand, false);
}

void CCivilUnitBehavior::AddHistoryEntry(uint32_t taskType, uint32_t goodType, uint32_t destinationType, int32_t amount,
                                         bool forced) {
    AddTaskHistoryEntry(GetEntity(), taskType, goodType, destinationType, amount, forced);
}

// A settler on its way out still counts as inside, since the attachment to the building it is
// leaving is tested as well.
bool CCivilUnitBehavior::IsInsideBuilding() const {
    CEntity* entity = GetEntity();
    return entity != nullptr && (entity->ObservesEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING) ||
                                 entity->ObservesEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE));
}

int32_t CCivilUnitBehavior::GetOwnSector() const {
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->GetPlayerSector(entity->GetPlayerSectorType(), entity->GetBlockSize()) : 0;
}

// Null when no provider is set, the provider is gone, or it has no stock; HandleTaskTakeResource
// treats these cases alike as nothing taken.
IProviderStock* CCivilUnitBehavior::GetProviderOutStock() const {
    CEntity* provider = GetEntityIfValid(ResourceProviderEntityID);
    return provider != nullptr ? GetProviderStock(*provider) : nullptr;
}

// The three members describe one search and are cleared together. Reservations are not touched, so
// they have to be dropped before this call, while the provider's ID is still known.
void CCivilUnitBehavior::ForgetProvider() {
    ResourceProviderEntityID = 0;
    ReservationPriority = 0;
    SearchingResource = CGoodAmount();
}

// ---- handlers ----------------------------------------------------------

void CCivilUnitBehavior::HandleEventReturnToFramework(Tw::CEvent& /*event*/) { ReturnToFramework(); }

// Only the current load goes. Stacked loads remain, and none is brought up to replace it.
void CCivilUnitBehavior::HandleEventClearRightHand(Tw::CEvent& /*event*/) {
    Hands[kRightHand].Current = CGoodAmount();
    TellWaitOfRightHand();
}

// Passes the right hand's present load to the behavior that waits for storage capacity, if the
// settler has one. Code that changes this hand directly, without SetCarriedGood or
// ClearCarriedGood, has to call it too, or that behavior keeps working with the old load. An
// emptied hand is reported as well, with amount 0.
void CCivilUnitBehavior::TellWaitOfRightHand() {
    CEntity* entity = GetEntity();
    auto* wait = entity != nullptr ? dynamic_cast<IStorageCapacityWait*>(
                                         entity->GetBehaviorByClass(kWaitForStorageCapacityBehaviorClassId))
                                   : nullptr;
    if (wait != nullptr) wait->OnGoodPutIntoHand(Hands[kRightHand].Current.GoodType, Hands[kRightHand].Current.Amount);
}

void CCivilUnitBehavior::HandleEventIgnored(Tw::CEvent& /*event*/) {}

void CCivilUnitBehavior::HandleEventForgetProvider(Tw::CEvent& /*event*/) { ForgetProvider(); }

void CCivilUnitBehavior::HandleEventSupplierGone(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_SUPPLIER_DEPOT);
    // The stack is cleared along with the hand, so the reset inside ReturnToFramework finds
    // nothing to bring back.
    ClearCarriedGood(kRightHand, true);
    PostToEntity(kEventDroppedEverything);
    // The event just posted may have removed the settler, in which case there is nothing left to
    // return.
    if (GetEntity() != nullptr) ReturnToFramework();
}

void CCivilUnitBehavior::HandleEventLeaveBuildingAt(Tw::CEvent& event) {
    if (auto* one = dynamic_cast<CEvent1Entity*>(&event)) LeaveBuildingAt(static_cast<uint32_t>(one->EntityID));
}

// Empties both hands but not their stacks, so ResetActivity then fills each hand with its next
// stacked load, if there is one. No new task list is set.
void CCivilUnitBehavior::HandleEventDropLoads(Tw::CEvent& /*event*/) {
    for (SCarryingHand& hand : Hands) {
        if (hand.Current.Amount != 0) hand.Current = CGoodAmount();
    }
    TellWaitOfRightHand();
    ResetActivity();
}

void CCivilUnitBehavior::HandleTaskStartFramework(CTaskArgs& /*task*/) { ReturnToFramework(); }

// Without a workplace or on an entity that is not a settler the task does nothing, and the task
// list simply goes on.
void CCivilUnitBehavior::HandleTaskEnterWorkplace(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const uint32_t workplace = entity->GetAttachedEntityOfType(GetWorkplaceAttachmentType());
    if (workplace == 0) return;
    if (auto* settler = dynamic_cast<CSettler*>(entity)) settler->EnterBuilding(workplace);
}

void CCivilUnitBehavior::HandleTaskTakeResourceFromNothing(CTaskArgsGoodAmount& task) {
    SetCarriedGood(task.GoodAmount, kRightHand);
}

void CCivilUnitBehavior::HandleTaskDebugCheckNotCarrying(CTaskArgs& /*task*/) {}

void CCivilUnitBehavior::HandleEventSetCarriedGood(Tw::CEvent& event) {
    auto* status = dynamic_cast<CEventCarriedGoodStatus*>(&event);
    if (status == nullptr) return;
    if (status->SaveCurrentlyCarriedGood) Hands[status->CarryingHand != 0 ? kRightHand : kLeftHand].Push();
    SetCarriedGood(CGoodAmount(status->GoodType, static_cast<uint32_t>(status->Amount)), kRightHand);
}

// The event serves as question and answer: CarryingHand selects the hand, nonzero meaning the
// right one, and the good type and amount are written back for the sender to read after
// HandleEvent returns.
void CCivilUnitBehavior::HandleEventGetCarriedGood(Tw::CEvent& event) {
    auto* status = dynamic_cast<CEventCarriedGoodStatus*>(&event);
    if (status == nullptr) return;
    const CGoodAmount& load = Hands[status->CarryingHand != 0 ? kRightHand : kLeftHand].Current;
    status->GoodType = load.GoodType;
    status->Amount = static_cast<int32_t>(load.Amount);
}

// Acts only when the notice comes from the provider in use. The test for 0 keeps a settler without
// a provider from matching a notice whose ID is 0. A cancellation from another provider leaves the
// current errand alone.
void CCivilUnitBehavior::HandleEventReservationCancelled(Tw::CEvent& event) {
    auto* cancelled = dynamic_cast<CEventReservationCancelled*>(&event);
    if (cancelled == nullptr || ResourceProviderEntityID == 0 ||
        static_cast<uint32_t>(cancelled->EntityID) != ResourceProviderEntityID) {
        return;
    }
    // Logged before the return to the framework, because that clears the searched resource whose
    // name is printed.
    if (GetLogicPropertiesOrDefaults().GetLogResourceReservations()) {
        const CGoodsProps* goods = GetLogicPointers().GoodsProps;
        const CEntity* entity = GetEntity();
        Tw::LogPrintf("Entity %d (%s), reservation for good type %s cancelled\n", EntityID,
                      CivilNameOf(GetEntityTypeIDManager(), entity != nullptr ? entity->EntityType : 0),
                      CivilNameOf(goods != nullptr ? goods->GetGoodTypeIDManager() : nullptr, SearchingResource.GoodType));
    }
    ReturnToFramework();
}

void CCivilUnitBehavior::HandleEventAlarmRecheck(Tw::CEvent& /*event*/) { AlarmRecheck(); }

// Looks at the right hand only. With an empty hand or an unknown good no animation is set, so the
// one that is playing stays. The range test has to come before GetGoodProps, which is given the
// type as an index.
void CCivilUnitBehavior::HandleTaskCarryAnimation(CTaskArgs& task) {
    const CGoodAmount& load = Hands[kRightHand].Current;
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    CEntity* entity = GetEntity();
    if (load.GoodType == 0 || goods == nullptr || load.GoodType >= goods->GetGoodCount() || entity == nullptr) return;
    const CGoodProps& good = goods->GetGoodProps(load.GoodType);
    const uint32_t category = task.TaskType == TASK_SET_WALK_CARRY_ANIMATION ? good.WalkCarryAnimationCategory
                                                                             : good.StandCarryAnimationCategory;
    CTaskArgsAnimation animation(TASK_SET_ANIM, 0, false, category, true);
    entity->HandleTask(animation);
}

// With SaveCurrentGood the load is first put on the stack and then taken out of the hand, so that
// TASK_SMART_RESTORE_RESOURCE can bring it back later. Clearing without the stack is what keeps
// the saved load.
void CCivilUnitBehavior::HandleTaskDropResource(CTaskArgsSelectCarryingHand& task) {
    if (task.SaveCurrentGood) Hands[CivilHandOf(task)].Push();
    ClearCarriedGood(CivilHandOf(task), false);
}

void CCivilUnitBehavior::HandleTaskDropEverything(CTaskArgsSelectCarryingHand& task) { ClearCarriedGood(CivilHandOf(task), true); }

void CCivilUnitBehavior::HandleTaskSmartRestoreResource(CTaskArgsSelectCarryingHand& task) {
    RestoreCarriedGood(CivilHandOf(task));
}

// The old load must be pushed before SetCarriedGood overwrites it. Without SaveCurrentGood it is
// simply replaced.
void CCivilUnitBehavior::HandleTaskTakeResourceIntoHand(CTaskArgsPutResourceIntoHand& task) {
    if (task.SaveCurrentGood) Hands[CivilHandOf(task)].Push();
    SetCarriedGood(task.GoodAmount, CivilHandOf(task));
}

// Both lists must be given, even though only one is used; if either is 0 the task has no effect
// for either gender. The set task replaces the task list, while the stack task pushes the chosen
// one on top.
void CCivilUnitBehavior::HandleTaskGenderSpecificTL(CTaskArgsGenderSpecificTL& task) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || task.Male == 0 || task.Female == 0) return;
    const uint32_t list = IsFemale() ? task.Female : task.Male;
    if (task.TaskType == TASK_SET_GENDER_SPECIFIC_TL) {
        entity->SetTaskList(list, true, false);
    } else {
        entity->PushTaskList(list, true, true);
    }
}

void CCivilUnitBehavior::HandleTaskPushHistory(CTaskArgs& task) {
    // This entry is read from the searched resource, so the task has to run before
    // TASK_TAKE_RESOURCE, which clears it.
    if (task.TaskType == TASK_PUSH_FETCH_RESOURCE_ON_TASK_HISTORY) {
        AddHistoryEntry(kCivilHistoryGetResource, SearchingResource.GoodType, 0,
                        static_cast<int32_t>(SearchingResource.Amount), true);
    } else if (task.TaskType == TASK_PUSH_DELIVER_RESOURCE_ON_TASK_HISTORY) {
        const CGoodAmount& load = Hands[kRightHand].Current;
        AddHistoryEntry(kCivilHistoryDeliverResource, load.GoodType, 0, static_cast<int32_t>(load.Amount), true);
    } else {
        // A repair entry is written even if the alarm building is gone, with 0 as its type. It is
        // also the one entry of the three that is not forced.
        const CBuilding* alarm = GetAlarmBuilding();
        AddHistoryEntry(kCivilHistoryRepair, 0, alarm != nullptr ? alarm->EntityType : 0, 0, false);
    }
}

void CCivilUnitBehavior::HandleTaskForwardMissingResources(CTaskArgs& task) {
    if (task.TaskType == TASK_FORWARD_MISSING_RESOURCES_WORK) {
        ForwardMissingResourcesWork();
    } else {
        ClearForwardedMissingResourcesWork();
    }
}

void CCivilUnitBehavior::HandleTaskScheduleNextSearch(CTaskArgs& /*task*/) { ScheduleNextSearchForWorkTurn(); }

// Meant to follow a walk to the workplace. It acts only if the movement ended in the failed state;
// then the settler and the workplace are both told, and the tie between them is cut.
void CCivilUnitBehavior::HandleTaskCheckGoToWorkBuildingSuccess(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CMovingEntity* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr;
    if (moving == nullptr || moving->MovingEntityFlags != CMovingEntity::StateFailed) return;
    const uint32_t workplaceId = entity->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE);
    CEvent1Entity refused(kCivilEventWorkplaceRefused, static_cast<int32_t>(workplaceId));
    entity->HandleEvent(refused);
    // The settler's handler has already run and may have changed a lot, so the workplace is looked
    // up by the ID saved before the first event.
    if (CEntity* workplace = GetEntityIfValid(workplaceId)) {
        CEvent1Entity detached(kCivilEventWorkerDetached, EntityID);
        workplace->HandleEvent(detached);
    }
    // One of the two events may already have detached the workplace, so the attachment is checked
    // again before it is removed here.
    if ((entity = GetEntity()) != nullptr && entity->ObservesEntity(ATTACHMENT_WORKER_WORKPLACE, workplaceId)) {
        entity->DetachEntity(ATTACHMENT_WORKER_WORKPLACE, workplaceId, false);
    }
}

// The moment of pickup at the provider. The own reservation is given up, the goods are taken at
// the stored priority, put into the chosen hand and booked for the statistics. Afterwards the
// provider is forgotten whatever happened, and a settler that got nothing goes back to its
// framework list.
void CCivilUnitBehavior::HandleTaskTakeResource(CTaskArgsSelectCarryingHand& task) {
    bool taken = false;
    IProviderStock* stock = GetProviderOutStock();
    if (stock != nullptr && SearchingResource.Amount != 0) {
        // A settler type with a buff good takes that good along.
        CEntity* entity = GetEntity();
        const auto* settlerProps = entity != nullptr ? dynamic_cast<const CSettlerProps*>(entity->GetTypeProps()) : nullptr;
        if (settlerProps != nullptr && settlerProps->BuffGoodType != 0) {
            stock->ProviderRemoveGood(CGoodAmount(settlerProps->BuffGoodType, SearchingResource.Amount));
        }
        // The reservation is removed before the taking, so that the goods are not both reserved
        // for this settler and gone from the stock.
        stock->ProviderRemoveReservation(static_cast<uint32_t>(EntityID), SearchingResource);
        taken = stock->ProviderTakeAtRank(SearchingResource, ReservationPriority, false);
        if (taken) {
            // The old load is saved only once the goods have really been taken; a failed attempt
            // therefore leaves hand and stack as they were.
            if (task.SaveCurrentGood) Hands[CivilHandOf(task)].Push();
            SetCarriedGood(SearchingResource, CivilHandOf(task));
            CBuilding* alarm = GetAlarmBuilding();
            CBuilding* provider = CEntity::CastEntityToBuilding(GetEntityIfValid(ResourceProviderEntityID));
            CBuilding* workplace = GetWorkplace();
            // Goods fetched for an active fire alarm are not booked: neither consumption at the
            // workplace nor gold for the provider. With no alarm, or an alarm of another kind,
            // both are booked as long as the provider is a building.
            if ((alarm == nullptr || !alarm->IsAlarmActive(kAlarmFire)) && provider != nullptr) {
                if (workplace != nullptr) workplace->AddConsumption(SearchingResource.GoodType, SearchingResource.Amount);
                const float worth = provider->GetProducedGoodWorth(SearchingResource.GoodType, SearchingResource.Amount);
                // The fraction is cut off by the cast: a worth of 2.9 adds 2, and one of 0.5 adds
                // 0.
                if (worth > 0.0f) provider->AddEarnedGold(static_cast<uint32_t>(worth));
            }
        }
    }
    // Comes after the last use of the searched resource and the provider's ID, and before
    // ReturnToFramework. The outcome is kept in a local variable because these members no longer
    // tell it.
    ForgetProvider();
    if (!taken) ReturnToFramework();
}

// A settler without the worker needs behavior can never count as ill, so it gets the normal
// animations.
bool CCivilUnitBehavior::IsIll() const {
    CEntity* entity = GetEntity();
    const auto* needs = entity != nullptr ? dynamic_cast<const IWorkerNeedsConditions*>(
                                                entity->GetBehaviorByClass(kWorkerNeedsBehaviorClassId))
                                          : nullptr;
    return needs != nullptr && needs->IsWorkerIll();
}

void CCivilUnitBehavior::HandleTaskGoToPos(CTaskArgsPosition& task) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The position is taken relative to the building the settler is in,
    // else to its workplace.
    const CBuilding* building = GetAttachedBuilding(ATTACHMENT_SETTLER_ENTERED_BUILDING);
    if (building == nullptr) building = GetWorkplace();
    if (building == nullptr) return;
    // The position in the task is passed on unchanged together with the building's ID; this event
    // takes it in the building's own frame, as GoToWell also shows.
    CEventPositionAndEntity walk(kCivilEventWalkInto, task.Position, static_cast<int32_t>(building->GetID()));
    entity->HandleEvent(walk);
}

// Walks to the entrance of the workplace, with the reason deciding the details. For entering, the
// settler will turn toward the building; for idling, it looks for a free spot near the entrance;
// otherwise it goes to the entrance itself with no set orientation. A settler already inside a
// building does not move.
void CCivilUnitBehavior::GoToWorkplace(uint32_t reason) {
    CEntity* entity = GetEntity();
    CMovingEntity* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr;
    const CBuilding* workplace = GetWorkplace();
    if (moving == nullptr || workplace == nullptr || IsInsideBuilding()) return;
    const C2DVector entrance = workplace->GetEntrancePosition();
    C2DVector target = entrance;
    if (reason == CTaskArgsMoveReason::ReasonEnterBuilding) {
        const C2DVector facing = workplace->Position - moving->Position;
        // The angle runs from the settler's present position to the building's position: an offset
        // of (3, 3) gives a quarter of pi. An offset of zero has no direction, so the orientation
        // is left as it is.
        if (facing.X != 0.0f || facing.Y != 0.0f) moving->SetTargetOrientation(std::atan2(facing.Y, facing.X));
    } else {
        moving->ClearTargetOrientation();
        if (reason == CTaskArgsMoveReason::ReasonIdle) {
            const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
            if (landscape != nullptr) target = landscape->FindFreePositionNear(entrance, moving->GetID(), 100.0f);
            const C2DVector offset = target - moving->Position;
            // The squared distance is compared, so 1e-10 stands for a distance of 0.00001. A
            // settler that already stands on its idle spot starts no new walk.
            if (offset.X * offset.X + offset.Y * offset.Y <= 1e-10f) return;
        }
    }
    moving->MoveToPosition(target, 0, kCivilTaskStateWalking);
}

// A settler that has lost its workplace goes back to the framework list here; GoToWorkplace alone
// would just do nothing and let the list run on.
void CCivilUnitBehavior::HandleTaskGoToWorkBuilding(CTaskArgsMoveReason& task) {
    if (GetWorkplace() == nullptr) {
        ReturnToFramework();
        return;
    }
    GoToWorkplace(task.Reason);
}

// Starts the given list only if the settler is outside and not yet near the entrance. In the other
// cases the current list continues as if the walk had been made.
void CCivilUnitBehavior::HandleTaskGoToWorkBuildingIfNecessary(CTaskArgsTaskListID& task) {
    if (task.TaskList == 0) return;
    const CBuilding* workplace = GetWorkplace();
    if (workplace == nullptr) {
        ReturnToFramework();
        return;
    }
    CEntity* entity = GetEntity();
    if (entity == nullptr || IsInsideBuilding()) return;
    const C2DVector offset = workplace->GetEntrancePosition() - entity->Position;
    const float near = GetNearWorkplaceDistance();
    // Each axis is tested by itself, so the near zone is a square around the entrance. With a
    // limit of 300, an offset of (250, 250) is near although the straight distance is about 354,
    // while (310, 0) is not.
    if (std::fabs(offset.X) < near && std::fabs(offset.Y) < near) return;
    entity->SetTaskList(task.TaskList, true, true);
}

// The animation is played by the building, not by the settler, and only once it is fully
// constructed.
void CCivilUnitBehavior::HandleTaskSetAnimAtWorkplace(CTaskArgsSubAnim& task) {
    CBuilding* workplace = GetWorkplace();
    if (workplace == nullptr || !workplace->IsFullyConstructed()) return;
    CEventSubAnim animation(kCivilEventWorkplaceAnimation, task.AnimID, task.SubAnimIdx, task.PlayBackwards, task.Loop);
    workplace->HandleEvent(animation);
}

// The building plays the animation for its settler, but the animation itself is chosen from the
// settler's own set, which is why the settler's animation behavior is required. The event then
// carries the chosen animation with the settler's ID and the building's category and node.
void CCivilUnitBehavior::SetSpouseAnimationAtWorkplace(const CTaskArgsSpouseBuildingAnimation& task) {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || workplace == nullptr || !workplace->IsFullyConstructed()) return;
    const auto* extra = entity->GetBehavior<CBehaviorAnimationEx>();
    if (extra == nullptr) return;
    const auto* sets = dynamic_cast<const CAnimationSets*>(GetLogicPointers().AnimationSets);
    const SAnimSet* set = sets != nullptr ? sets->GetAnimSet(extra->AnimSet) : nullptr;
    const CAnimCategory* category = nullptr;
    if (set != nullptr) {
        // Category 0 in the task means no particular wish, and the first category of the set is
        // used.
        category = task.SpouseAnimCategory != 0 ? CAnimationSets::FindCategory(*set, task.SpouseAnimCategory)
                                                : CAnimationSets::GetFirstCategory(*set);
    }
    // Stays 0 when no set or category is found; the event is sent even then.
    uint32_t animation = 0;
    if (category != nullptr) {
        animation = ChooseCategoryAnimation("CCivilUnitBehavior::SetSpouseAnimationAtWorkplace", *category, *entity);
    }
    CEventSpouseAnim request(CBuildingSpouseAnimsBehavior::kEventSpouseAnim, task.BuildingAnimCategory,
                             task.BuildingNodeID, static_cast<int32_t>(entity->GetID()), animation, task.LoopSpouseAnim);
    workplace->HandleEvent(request);
}

// Uses the same event as the start, with category, node and animation at 0 and only the settler's
// ID filled in.
void CCivilUnitBehavior::StopSpouseAnimationAtWorkplace() {
    CEntity* entity = GetEntity();
    CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || workplace == nullptr || !workplace->IsFullyConstructed()) return;
    CEventSpouseAnim request(CBuildingSpouseAnimsBehavior::kEventSpouseAnim, 0, 0, static_cast<int32_t>(entity->GetID()),
                             0, true);
    workplace->HandleEvent(request);
}

// Water can come from a building or from shallow water, and each needs its own walking event. A
// provider of any other kind causes no movement, and neither does a missing one.
void CCivilUnitBehavior::HandleTaskGoToResourceBuilding(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    CEntity* provider = GetEntityIfValid(ResourceProviderEntityID);
    if (entity == nullptr || provider == nullptr) return;
    if (provider->CastToBuilding() != nullptr) {
        CEventEntityAndInteger walk(kCivilEventWalkToBuilding, static_cast<int32_t>(ResourceProviderEntityID), 2);
        entity->HandleEvent(walk);
    } else if (provider->GetClassIdentifier() == kCivilShallowWaterClassId) {
        CEvent1Entity walk(kCivilEventWalkToShallowWater, static_cast<int32_t>(ResourceProviderEntityID));
        entity->HandleEvent(walk);
    }
}

// Runs in two rounds. As long as the well's assigned position asks for a walk first, the settler
// is sent there and the task is repeated; after that it is marked as having entered and walks to
// its place in the well's own frame. A target that is missing or not a well sends it back to the
// framework list.
void CCivilUnitBehavior::GoToWell(uint32_t wellId) {
    auto* settler = dynamic_cast<CSettler*>(GetEntity());
    if (settler == nullptr) return;
    CEntity* target = wellId != 0 ? GetEntityIfValid(wellId) : nullptr;
    // Shallow water is a valid source without places to assign, so the settler is left to continue
    // its list and is not sent back to the framework.
    if (target != nullptr && target->GetClassIdentifier() == kCivilShallowWaterClassId) return;
    auto* well = dynamic_cast<CWell*>(target);
    if (well == nullptr) {
        ReturnToFramework();
        return;
    }
    const CWell::SAssignedPosition place = well->AssignPosition(settler->GetID());
    if (place.WalkFirst) {
        // This task runs again once the settler stands there.
        settler->RewindTaskList(1);
        CEventPosition walk(kCivilEventWalkTo, place.Position);
        settler->HandleEvent(walk);
        return;
    }
    if (IsInsideBuilding()) return;
    // The place as the well sees it, unturned.
    const C2DVector offset = place.Position - well->Position;
    // Turning the offset by the negative orientation gives the place in the well's frame. For a
    // well turned by a quarter circle and an offset of (0, 5), c is 0 and s is -1, so the result
    // is (5, 0).
    const float c = std::cos(-well->Orientation);
    const float s = std::sin(-well->Orientation);
    // The well is recorded as entered before the walk starts, so IsInsideBuilding holds from here
    // on and a repeated call stops at the check above.
    settler->SetEnteredBuilding(wellId);
    CEventPositionAndEntity walk(kCivilEventWalkInto, C2DVector(offset.X * c - offset.Y * s, offset.X * s + offset.Y * c),
                                 static_cast<int32_t>(wellId));
    settler->HandleEvent(walk);
}

void CCivilUnitBehavior::HandleTaskEnterWell(CTaskArgsAttachmentType& task) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const int32_t type = static_cast<int32_t>(task.AttachmentType);
    // Type 0 means that no attachment was named. The ID then becomes 0, which GoToWell answers
    // with a return to the framework list.
    GoToWell(type != 0 ? entity->GetAttachedEntityOfType(type) : 0);
}

// Takes the well from the current provider, so it has to run before something clears the provider,
// such as TASK_TAKE_RESOURCE.
void CCivilUnitBehavior::HandleTaskEnterWellForResource(CTaskArgs& /*task*/) { GoToWell(ResourceProviderEntityID); }

void CCivilUnitBehavior::HandleTaskReleaseWellPosition(CTaskArgs& /*task*/) {
    // The place is released by the settler's ID alone, so this works even if the provider has been
    // forgotten by now.
    if (GetEntity() != nullptr) CWell::LeaveWell(static_cast<uint32_t>(EntityID));
}

void CCivilUnitBehavior::WaitWhileTurning(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    if (auto* movement = entity->GetBehavior<CMovementBehaviorBase>()) movement->SetTaskStateWhileTurning();
}

void CCivilUnitBehavior::HandleTaskStateDependentAnim(CTaskArgsDependentAnims& task) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The illness is checked when the task runs; a settler that falls ill later keeps its
    // animation until the next such task.
    CTaskArgsAnimation animation(TASK_SET_ANIM, 0, false, IsIll() ? task.IllAnimCategory : task.NormalAnimCategory, true);
    entity->HandleTask(animation);
}

void CCivilUnitBehavior::HandleTaskStateDependentRandomAnim(CTaskArgsStateDependentRandomAnimation& task) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    CTaskArgsRandomAnimation& chosen = IsIll() ? task.IllAnimations : task.NormalAnimations;
    // The nested arguments are sent on as a task of their own, so they need the type of the random
    // animation task to reach its handler. Writing it on every run is harmless, as the value is
    // the same each time.
    chosen.TaskType = TASK_SET_RANDOM_ANIM;
    entity->HandleTask(chosen);
}

// Mourning lasts as long as the duration in the workplace's inhabitant aspect is above 0. A
// settler without a workplace, or with one that has no such aspect, is not mourning.
bool CCivilUnitBehavior::IsWorkplaceMourning() const {
    const CBuilding* workplace = GetWorkplace();
    const CBuildingInhabitantAspect* aspect = workplace != nullptr ? workplace->GetInhabitantAspect() : nullptr;
    return aspect != nullptr && aspect->WorkerMourningDurationMS > 0;
}

// If there is mourning, the list given in the task replaces the current one; if not, the current
// list goes on.
void CCivilUnitBehavior::HandleTaskCheckWhetherToStartMourning(CTaskArgsTaskListID& task) {
    CEntity* entity = GetEntity();
    if (entity != nullptr && IsWorkplaceMourning()) entity->SetTaskList(task.TaskList, true, true);
}

// The counterpart that ends the mourning list. While the duration is still running it does
// nothing, so the list has to come back to this task for the settler to get free. Losing the
// workplace ends the mourning too.
void CCivilUnitBehavior::HandleTaskStartFrameworkIfMourningDone(CTaskArgs& /*task*/) {
    if (!IsWorkplaceMourning()) ReturnToFramework();
}

// Leaves the settler with no ties to a supplier depot and nothing in its hands. The clearing can
// follow the reset here because it takes the stacks along, so a load that the reset brought back
// into a hand is removed as well. The next task list is not chosen here.
void CCivilUnitBehavior::HandleTaskPrepareLeavingOfSettlement(CTaskArgs& /*task*/) {
    ResetActivity();
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_SUPPLIER_DEPOT);
    ClearCarriedGood(kRightHand, true);
    ClearCarriedGood(kLeftHand, true);
}

}  // namespace EGL
