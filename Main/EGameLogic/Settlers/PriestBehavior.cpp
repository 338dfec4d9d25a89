/*
 * Runs a sermon and the collect that follows as small steps triggered by events and tasks. The
 * start event sets the sermon task list; the task handlers wait the time, end the sermon, ask for
 * donations and bring the gold away. The gold stays in the priest's right hand all along:
 * donations add to it, TakeCollect scales it and DeliverCollect empties it into the headquarters'
 * stock. The attendees are known through their links to the priest, and CollectState needs the
 * start turn that HandleTaskRunCollect stores.
 */
#include "EGameLogic/Settlers/PriestBehavior.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Settlers/WaitForStorageCapacityBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CPriestBehaviorProps, EGL::CPriestBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CPriestBehavior, EGL::CPriestBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kPriestQueryBusyA = 0x20048;
constexpr uint32_t kPriestQueryBusyB = 0x11009;
// The knight's parameter that raises the collect.
constexpr int32_t kPriestSermonParameter = 1;

// The handlers write their answer into the event object, so it is read only after HandleEvent has
// returned.
bool PriestAsks(CEntity& entity, uint32_t query) {
    CEventGetValueBool ask(query);
    entity.HandleEvent(ask);
    return ask.Result;
}

}  // namespace

void CPriestBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The static table is built on the first call and then serves every object of the class, since
    // it holds member offsets and no pointers to one object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CPriestBehaviorProps;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CWorkerBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, SermonTL), kTaskListsIDManagerKey, "SermonTL", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, SermonWaitTime), "SermonWaitTime", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, TurnsToWaitUntilNotifyNextAttendee),
                                 "TurnsToWaitUntilNotifyNextAttendee", o);
    });
    table.Serialize(serializer, this);
}

// Both members are saved so that a game loaded in the middle of a sermon still answers the time
// query and keeps the rhythm of the collect.
void CPriestBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CPriestBehavior;
        Tw::InitMemberDescBaseClass<C, CWorkerBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, SermonWaitTimeStarted), "SermonWaitTimeStarted",
                               Tw::SerializationFlagOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C, CollectWaitStarted), "CollectWaitStarted",
                                 Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CPriestBehavior::AttachToEntity(uint32_t entityId) {
    CWorkerBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CPriestBehavior;
    entity->AddEventHandler(kEventStartSermon, NewHandler<Tw::CEvent>(this, &C::HandleEventStartSermon));
    entity->AddEventHandler(kEventDonation, NewHandler<Tw::CEvent>(this, &C::HandleEventDonation));
    entity->AddEventHandler(kQuerySermonWaitTime, NewHandler<Tw::CEvent>(this, &C::HandleQuerySermonWaitTime));
    entity->AddEventHandler(kQuerySermonTimeLeft, NewHandler<Tw::CEvent>(this, &C::HandleQuerySermonTimeLeft));
    entity->AddTaskHandler(TASK_WAIT_SERMON_TIME, NewHandler<CTaskArgs>(this, &C::HandleTaskWaitSermonTime));
    entity->AddTaskHandler(TASK_END_SERMON, NewHandler<CTaskArgs>(this, &C::HandleTaskEndSermon));
    entity->AddTaskHandler(TASK_START_FRAMEWORK_IF_NO_COLLECT,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskStartFrameworkIfNoCollect));
    entity->AddTaskHandler(TASK_RUN_COLLECT, NewHandler<CTaskArgs>(this, &C::HandleTaskRunCollect));
    entity->AddTaskHandler(TASK_GO_TO_COLLECT_POSITION_PRIEST,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskGoToCollectPosition));
    // This task has two handlers: the first sends the turn and the second, WaitWhileTurning,
    // belongs to the base class. The cast gives NewHandler the class that the member pointer
    // names.
    entity->AddTaskHandler(TASK_SET_ORIENTATION_TO_TARGET, NewHandler<CTaskArgs>(this, &C::HandleTaskTurnToCathedral),
                           NewHandler<CTaskArgs>(static_cast<CCivilUnitBehavior*>(this), &CCivilUnitBehavior::WaitWhileTurning));
    entity->AddTaskHandler(TASK_PRIEST_TURN_TO_FESTIVAL, NewHandler<CTaskArgs>(this, &C::HandleTaskTurnToFestival),
                           NewHandler<CTaskArgs>(static_cast<CCivilUnitBehavior*>(this), &CCivilUnitBehavior::WaitWhileTurning));
    entity->AddTaskHandler(TASK_CHECK_IF_FESTIVAL_STILL_ACTIVE,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskCheckFestival));
    entity->AddTaskHandler(TASK_PRIEST_ADD_COLLECT_TO_HQ_OUTSTOCK,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskDeliverCollect));
    entity->AddTaskHandler(TASK_PRIEST_CHECK_IF_STILL_NEEDS_TO_DELIVER_COLLECT,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskCheckDeliver));
    // HandleTaskRunCollect puts the entity into this state; without the registration no attendee
    // after the first would be asked.
    entity->SetStateHandler(kStateCollect, new TStateHandler<C>(this, &C::CollectState));
}

void CPriestBehavior::InitFromProperties(CBehaviorProps* props) {
    CWorkerBehavior::InitFromProperties(props);
    // PriestProps reads m_Props and not the argument, so this check has to come after the base
    // class call. Props of another class give null there, and the entity is deleted.
    if (PriestProps() == nullptr && GetEntity() != nullptr) GetEntity()->Delete(false);
}

void CPriestBehavior::InitAfterLoad(CBehaviorProps* props) {
    CWorkerBehavior::InitAfterLoad(props);
    if (PriestProps() == nullptr && GetEntity() != nullptr) GetEntity()->Delete(false);
}

const CPriestBehaviorProps* CPriestBehavior::PriestProps() const {
    return dynamic_cast<const CPriestBehaviorProps*>(m_Props);
}

CCathedral* CPriestBehavior::GetWorkplaceCathedral() const { return CastToCathedral(GetWorkplace()); }

uint32_t CPriestBehavior::GoldGoodType() const { return GetPlayerServices().GetGoldGoodType(); }

// The angle is in radians, counted from the X axis: a target straight along positive Y gives about
// 1.57. A target at the priest's own position gives 0, since atan2(0, 0) is 0. The turn itself is
// left to the entity's handler of the event.
void CPriestBehavior::TurnTowards(const C2DVector& target) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const float angle = std::atan2(target.Y - entity->Position.Y, target.X - entity->Position.X);
    CEventValueFloat turn(kEventTurnTo, angle);
    entity->HandleEvent(turn);
}

// Used by the tasks that branch. If the arguments are of another class or name list 0, nothing is
// set and the current task list goes on.
void CPriestBehavior::StartTaskListOf(const CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* arguments = dynamic_cast<const CTaskArgsTaskListID*>(&task);
    if (entity != nullptr && arguments != nullptr && arguments->TaskList != 0) {
        entity->SetTaskList(arguments->TaskList, true, true);
    }
}

// Every condition must hold at once: a living priest with a workplace, neither busy query answered
// with true, a place near the entrance, no occupation, no linked attendee and an empty right hand.
bool CPriestBehavior::IsReadyForSermon() const {
    CEntity* entity = GetEntity();
    const CBuilding* workplace = GetWorkplace();
    if (entity == nullptr || entity->IsRemoved() || entity->Health <= 0 || workplace == nullptr) return false;
    if (PriestAsks(*entity, kPriestQueryBusyA) || PriestAsks(*entity, kPriestQueryBusyB)) return false;
    const C2DVector entrance = workplace->GetEntrancePosition();
    const float dx = entity->Position.X - entrance.X;
    const float dy = entity->Position.Y - entrance.Y;
    // Squares are compared, which saves the root: with a distance of 100, dx 60 and dy 80 give
    // 3600 + 6400 = 10000 and just pass. The negated form also turns away a NaN position.
    if (!(dx * dx + dy * dy <= GetNearWorkplaceDistance() * GetNearWorkplaceDistance())) return false;
    // Links that remain from an earlier sermon would be asked for donations again, and the right
    // hand has to be free because AddDonation gathers the gold there.
    return !IsOccupied() && entity->ObserverEntities.Count(ATTACHMENT_WORKER_PRIEST_SERMON) == 0 &&
           !IsCarryingGood(kRightHand, false);
}

// The walk starts at the front of the list each time and keeps no position of its own. Whoever
// answers AskForDonation with true ends it, so at most one attendee is set going by a call;
// removed entities and those without a worker behavior are passed over.
void CPriestBehavior::NotifyNextAttendee() {
    CEntity* entity = GetEntity();
    const SAttachmentEntry* attendees =
        entity != nullptr ? entity->ObserverEntities.FindEntry(ATTACHMENT_WORKER_PRIEST_SERMON) : nullptr;
    if (attendees == nullptr) return;
    for (const SAttachmentPair& pair : attendees->Pairs) {
        CEntity* attendee = GetEntityIfValid(static_cast<uint32_t>(pair.ID));
        CWorkerBehavior* worker = attendee != nullptr && !attendee->IsRemoved()
                                      ? attendee->GetBehavior<CWorkerBehavior>()
                                      : nullptr;
        if (worker != nullptr && worker->AskForDonation()) return;
    }
}

// Returns -2 when the last attendee link is gone, or when the entity or its props are missing, and
// -1 as long as attendees remain.
int32_t CPriestBehavior::CollectState(int32_t /*budget*/) {
    CEntity* entity = GetEntity();
    const CPriestBehaviorProps* props = PriestProps();
    if (entity == nullptr || props == nullptr || entity->ObserverEntities.Count(ATTACHMENT_WORKER_PRIEST_SERMON) == 0) {
        return -2;
    }
    // The props may hold 0, which would divide by zero in the remainder below; 0 therefore acts
    // like 1 and asks on each turn.
    const uint32_t every = std::max(props->TurnsToWaitUntilNotifyNextAttendee, 1u);
    // With a start at turn 100 and an interval of 10, attendees are asked at turns 110, 120 and so
    // on. The start turn is the reference, so the rhythm does not depend on the absolute turn
    // number.
    if ((static_cast<uint32_t>(GetLogicTurn()) - CollectWaitStarted) % every == 0) NotifyNextAttendee();
    return -1;
}

// A right hand with another good is first set to 0 gold, which drops that good, so the sum below
// never mixes amounts of two kinds.
void CPriestBehavior::AddDonation(uint32_t amount) {
    const uint32_t gold = GoldGoodType();
    if (GetCarriedGood(kRightHand).GoodType != gold) SetCarriedGood(CGoodAmount(gold, 0), kRightHand);
    // The sum is taken in 64 bits and then capped: 4294967290 plus 10 stays at 4294967295 and does
    // not wrap round to a small number.
    const uint64_t sum = uint64_t{GetCarriedGood(kRightHand).Amount} + amount;
    SetCarriedGood(CGoodAmount(gold, static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX))), kRightHand);
}

// Turns the donated gold into the final collect, in the hand itself. It must run once per collect,
// because a second call would apply the knight's factor to gold that is already raised.
void CPriestBehavior::TakeCollect() {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    double collect = carried.Amount;
    const float factor = BuildingSupport::KnightParameter(entity->PlayerID, kPriestSermonParameter);
    // Fractions are cut off: 25 gold with a factor of 1.5 is 37.5 and becomes 37. A factor of 0 or
    // less leaves the amount as it was.
    if (factor > 0.0f) collect = std::trunc(static_cast<double>(factor) * collect);
    // The test looks at the scaled amount, so 1 gold with a factor of 0.5 also counts as no
    // collect. Writing it negated lets a NaN end here too.
    if (carried.GoodType != GoldGoodType() || !(collect >= 1.0)) {
        ReturnToFramework();
        return;
    }
    // The cap comes before the cast, since converting a double beyond the range of uint32_t is
    // undefined.
    const uint32_t amount = static_cast<uint32_t>(std::min(collect, 4294967295.0));
    SetCarriedGood(CGoodAmount(carried.GoodType, amount), kRightHand);
    // The waiting behavior keeps its own note of the goods in hand, so it has to hear of the
    // raised amount and not of the donated one.
    if (auto* wait = FindStorageCapacityWait(*entity)) {
        wait->OnGoodPutIntoHand(carried.GoodType, amount);
    }
    // The script gets the total and the difference made by the factor, 37 and 12 in the example of
    // 25 gold. A factor below 1 makes the difference negative, hence the signed 64-bit
    // subtraction.
    const int64_t gained = static_cast<int64_t>(amount) - static_cast<int64_t>(carried.Amount);
    const int32_t values[] = {entity->PlayerID, static_cast<int32_t>(std::min<uint32_t>(amount, INT32_MAX)),
                              static_cast<int32_t>(std::clamp<int64_t>(gained, INT32_MIN, INT32_MAX))};
    GetPlayerServices().QueueScriptCall("GameCallback_Feedback_GainedCollect", values);
}

// Without a headquarters or its out-stock the method leaves early and the gold stays in the hand.
// Past that point both branches store the load, and the hand is emptied once for both.
void CPriestBehavior::DeliverCollect() {
    CEntity* entity = GetEntity();
    const CEntityManager* entities = GetEntityManager();
    if (entity == nullptr || entities == nullptr) return;
    CEntity* headquarters = GetEntityIfValid(entities->GetHeadquartersID(entity->PlayerID));
    CStockBehavior* stock = headquarters != nullptr ? GetOutStockBehavior(*headquarters) : nullptr;
    if (stock == nullptr) return;
    const CGoodAmount load = GetCarriedGood(kRightHand);
    // A treasury that holds no gold yet takes it into a new entry: the
    // collect is never dropped for want of one.
    if (stock->HasRoomFor(load, true)) {
        stock->AddGood(load, true, false, false);
        const CBuilding* building = CEntity::CastEntityToBuilding(headquarters);
        if (CPlayerStatus* status = building != nullptr ? building->GetPlayerStatus() : nullptr) {
            // The log takes a signed number, so the amount is capped at INT32_MAX; a plain cast
            // could turn a large load negative.
            status->GetStatistics().MonthlyLog.AddCollect(static_cast<int32_t>(std::min<uint32_t>(load.Amount, INT32_MAX)));
        }
    } else {
        // No room does not stop the delivery: the load is still added, with other flags than
        // above, and the player is told that the limit is reached.
        stock->AddGood(load, true, true, true);
        // Feedback for the player: queued, as every feedback callback is.
        const int32_t values[] = {entity->PlayerID, static_cast<int32_t>(headquarters->GetID())};
        GetPlayerServices().QueueScriptCall("GameCallback_Feedback_TreasuryLimitReached", values);
    }
    ClearCarriedGood(kRightHand, false);
    // The goods to store are emptied along with the hand, or the waiting behavior would go on
    // looking for room for gold already delivered.
    if (auto* wait = FindStorageCapacityWait(*entity)) {
        wait->SetGoodsToStore({});
    }
}

// The attendees are dismissed before the priest changes his own task list. They are found through
// the cathedral's links here, not through the priest's, which serve the donations.
void CPriestBehavior::OnFireDuringSermon() {
    CEntity* entity = GetEntity();
    CCathedral* cathedral = GetWorkplaceCathedral();
    if (entity == nullptr || cathedral == nullptr) return;
    if (const SAttachmentEntry* attendees = cathedral->ObserverEntities.FindEntry(ATTACHMENT_WORKER_CATHEDRAL_SERMON)) {
        // A copy is walked because an attendee that handles the event may drop its link, which
        // would change the cathedral's list during the loop.
        const std::vector<SAttachmentPair> pairs = attendees->Pairs;
        for (const SAttachmentPair& pair : pairs) {
            if (CEntity* attendee = GetEntityIfValid(static_cast<uint32_t>(pair.ID))) {
                Tw::CEvent fire(EVENT_SERMON_OVER);
                attendee->HandleEvent(fire);
            }
        }
    }
    const auto* props = dynamic_cast<const CCathedralProps*>(cathedral->GetTypeProps());
    if (props != nullptr && props->FireDuringSermonTL != 0) entity->SetTaskList(props->FireDuringSermonTL, true, true);
}

// ---- handlers --------------------------------------------------------------------------------

void CPriestBehavior::HandleEventStartSermon(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    const CPriestBehaviorProps* props = PriestProps();
    const CEntityManager* entities = GetEntityManager();
    if (entity == nullptr || props == nullptr || entities == nullptr || props->SermonTL == 0) return;
    // The player must own a cathedral at this moment; otherwise the event has no effect and the
    // priest keeps his present task list.
    if (entities->GetCathedralID(entity->PlayerID) != 0) entity->SetTaskList(props->SermonTL, true, true);
}

void CPriestBehavior::HandleEventDonation(Tw::CEvent& event) {
    if (const auto* donation = dynamic_cast<const CEventValueUnsigned*>(&event)) AddDonation(donation->Value);
}

void CPriestBehavior::HandleQuerySermonWaitTime(Tw::CEvent& event) {
    const CPriestBehaviorProps* props = PriestProps();
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event); query != nullptr && props != nullptr) {
        // Without priest props, or with an event of another class, the query's result is left as
        // the asker set it.
        query->Result = props->SermonWaitTime;
    }
}

void CPriestBehavior::HandleQuerySermonTimeLeft(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGetValueInt*>(&event);
    CEntity* entity = GetEntity();
    const CMovingEntity* moving = entity != nullptr ? entity->AsMovingEntity() : nullptr;
    // The flag tells a sermon wait from other waits that use TimeToWait, so outside a sermon the
    // result stays untouched.
    if (query == nullptr || moving == nullptr || !SermonWaitTimeStarted) return;
    // The integer division comes first and drops the remainder: 12345 gives 12 and then 1200.
    // Multiplying first would give 1234.
    query->Result = moving->TimeToWait / 1000 * 100;
}

void CPriestBehavior::HandleTaskWaitSermonTime(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    const CPriestBehaviorProps* props = PriestProps();
    if (entity == nullptr || props == nullptr) return;
    // The waiting is done by the entity's handler of this event; the flag set afterwards opens the
    // time-left query until HandleTaskEndSermon clears it.
    CEventValueInt wait(kEventSermonWait, props->SermonWaitTime);
    entity->HandleEvent(wait);
    SermonWaitTimeStarted = true;
}

void CPriestBehavior::HandleTaskEndSermon(CTaskArgs& /*task*/) {
    CCathedral* cathedral = GetWorkplaceCathedral();
    if (cathedral == nullptr) return;
    // Both marks of a running sermon, the cathedral's and the priest's, are taken back together
    // before the script is told the number of settlers who took part.
    cathedral->SermonActive = false;
    SermonWaitTimeStarted = false;
    const int32_t values[] = {cathedral->PlayerID,
                              static_cast<int32_t>(std::min<uint32_t>(cathedral->SettlersInSermon, INT32_MAX))};
    GetPlayerServices().QueueScriptCall("GameCallback_Feedback_OnSermonFinished", values);
}

void CPriestBehavior::HandleTaskStartFrameworkIfNoCollect(CTaskArgs& /*task*/) { TakeCollect(); }

void CPriestBehavior::HandleTaskRunCollect(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The start turn has to be stored before the state begins, because CollectState counts from
    // it. The first attendee is asked right here, so the collect does not begin with a full
    // interval of waiting.
    CollectWaitStarted = static_cast<uint32_t>(GetLogicTurn());
    NotifyNextAttendee();
    entity->SetCurrentTaskState(kStateCollect);
}

void CPriestBehavior::HandleTaskGoToCollectPosition(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const CCathedral* cathedral = GetWorkplaceCathedral();
    const auto* arguments = dynamic_cast<const CTaskArgsPosition*>(&task);
    if (entity == nullptr || cathedral == nullptr || arguments == nullptr) return;
    // With no attendee linked there is nobody to collect from, so the walk is left out and the
    // task list goes on.
    if (entity->ObserverEntities.Count(ATTACHMENT_WORKER_PRIEST_SERMON) == 0) return;
    // The task's position is relative to the cathedral; ToWorld makes it a map position, so one
    // task list fits a cathedral wherever it stands.
    CEventPosition walk(kEventWalkTo, cathedral->ToWorld(arguments->Position));
    entity->HandleEvent(walk);
}

void CPriestBehavior::HandleTaskTurnToCathedral(CTaskArgs& /*task*/) {
    const CEntity* entity = GetEntity();
    const CEntityManager* entities = GetEntityManager();
    if (entity == nullptr || entities == nullptr) return;
    // The cathedral is looked up by player and not by workplace, and the priest faces its
    // entrance, not its centre. If none exists he keeps his direction.
    if (const CBuilding* cathedral =
            CEntity::CastEntityToBuilding(GetEntityIfValid(entities->GetCathedralID(entity->PlayerID)))) {
        TurnTowards(cathedral->GetEntrancePosition());
    }
}

void CPriestBehavior::HandleTaskTurnToFestival(CTaskArgs& /*task*/) {
    const CEntity* entity = GetEntity();
    const CEntityManager* entities = GetEntityManager();
    if (entity == nullptr || entities == nullptr) return;
    if (const CEntity* marketplace = GetEntityIfValid(entities->GetMarketplaceID(entity->PlayerID))) {
        TurnTowards(marketplace->Position);
    }
}

void CPriestBehavior::HandleTaskCheckFestival(CTaskArgs& task) {
    const CEntity* entity = GetEntity();
    const CEntityManager* entities = GetEntityManager();
    if (entity == nullptr || entities == nullptr) return;
    // A missing marketplace needs no test of its own, since dynamic_cast turns a null pointer into
    // null.
    const auto* marketplace =
        dynamic_cast<const CMarketplace*>(GetEntityIfValid(entities->GetMarketplaceID(entity->PlayerID)));
    // Only a festival that is still running switches to the task's list; otherwise the tasks that
    // follow in the current list are carried out.
    if (marketplace != nullptr && marketplace->HostingFestival) StartTaskListOf(task);
}

void CPriestBehavior::HandleTaskDeliverCollect(CTaskArgs& /*task*/) { DeliverCollect(); }

void CPriestBehavior::HandleTaskCheckDeliver(CTaskArgs& task) {
    const CGoodAmount carried = GetCarriedGood(kRightHand);
    // DeliverCollect empties the hand, so after a delivery this check finds no gold and starts
    // nothing. That is what keeps a repeated check from sending him again.
    if (carried.GoodType == GoldGoodType() && carried.Amount != 0) StartTaskListOf(task);
}

}  // namespace EGL
