/*
 * Runs a merchant building's trader by switching its entity between task lists from the props.
 * AttachToEntity connects three events, one query, two tasks and the waiting state to this object.
 * Events choose a task list, and tasks call back here to announce a move to a position or to begin
 * the wait at the offer position. The linked building is looked up on demand and its ID kept in
 * AttachedBuilding, which is also serialized.
 */
#include "EGameLogic/Civil/SettlerMerchantBehavior.h"

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CSettlerMerchantBehaviorProps, EGL::CSettlerMerchantBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CSettlerMerchantBehavior, EGL::CSettlerMerchantBehavior::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kTraderOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kEventTraderArrived = 0x12002;
constexpr uint32_t kEventMoveInBuilding = 0x20002;

}  // namespace

void CSettlerMerchantBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once, at the first call, and then shared by all props objects; the offsets in it are
    // relative to the object passed to Serialize.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CSettlerMerchantBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, InitTaskList), kTaskListsIDManagerKey, "InitTaskList",
                                   kTraderOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, MoveOutTaskList), kTaskListsIDManagerKey,
                                   "MoveOutTaskList", kTraderOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, MoveInTaskList), kTaskListsIDManagerKey,
                                   "MoveInTaskList", kTraderOptional);
    });
    table.Serialize(serializer, this);
}

void CSettlerMerchantBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CSettlerMerchantBehavior;
        Tw::InitMemberDescBaseClass<S, CBehavior>(b.Next(), nullptr, 0);
        // A loaded value of 0 or more counts as already looked up, so GetAttachedBuilding returns
        // it without asking the entity again.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(S, AttachedBuilding), "AttachedBuilding", kTraderOptional);
    });
    table.Serialize(serializer, this);
}

void CSettlerMerchantBehavior::AttachToEntity(uint32_t entityId) {
    // The ID is kept even if no entity is found; in that case no handlers are registered.
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using S = CSettlerMerchantBehavior;
    const std::pair<uint32_t, void (S::*)(Tw::CEvent&)> events[] = {
        {kEventInit, &S::HandleEventInit},
        {kEventMoveOut, &S::HandleEventMoveOut},
        {kEventMoveIn, &S::HandleEventMoveIn},
        {kQueryBuilding, &S::HandleEventBuildingQuery},
    };
    for (const auto& [id, handler] : events) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, handler));
    entity->AddTaskHandler(TASK_GO_TO_POS, NewHandler<CTaskArgs>(this, &S::HandleTaskGoToPos));
    entity->AddTaskHandler(TASK_TRADER_OFFER_POS_REACHED, NewHandler<CTaskArgs>(this, &S::HandleTaskOfferPositionReached));
    entity->SetStateHandler(kStateWaiting, new TStateHandler<S>(this, &S::HandleStateWaiting));
}

const CSettlerMerchantBehaviorProps* CSettlerMerchantBehavior::GetTraderProps() const {
    // Gives null when the props are of another class, so each caller tests the result before
    // reading a task list.
    return dynamic_cast<const CSettlerMerchantBehaviorProps*>(GetProps());
}

int32_t CSettlerMerchantBehavior::GetAttachedBuilding() {
    // Any negative value means not looked up yet. A trader without a building stores 0, which ends
    // the lookups too: -1 becomes 0 at the first call, and a link made later is not noticed here.
    if (AttachedBuilding < 0) {
        CEntity* entity = GetEntity();
        AttachedBuilding =
            entity != nullptr ? static_cast<int32_t>(entity->GetAttachedEntityOfType(ATTACHMENT_MERCHANT_TRADER)) : 0;
    }
    return AttachedBuilding;
}

void CSettlerMerchantBehavior::HandleEventInit(Tw::CEvent& /*event*/) {
    const CSettlerMerchantBehaviorProps* props = GetTraderProps();
    // A task list of 0 means none is set; the entity then keeps what it is doing.
    if (CEntity* entity = GetEntity(); entity != nullptr && props != nullptr && props->InitTaskList != 0) {
        entity->SetTaskList(props->InitTaskList, true, true);
    }
}

void CSettlerMerchantBehavior::HandleEventMoveOut(Tw::CEvent& /*event*/) {
    const CSettlerMerchantBehaviorProps* props = GetTraderProps();
    if (CEntity* entity = GetEntity(); entity != nullptr && props != nullptr && props->MoveOutTaskList != 0) {
        entity->SetTaskList(props->MoveOutTaskList, true, false);
    }
}

void CSettlerMerchantBehavior::HandleEventMoveIn(Tw::CEvent& /*event*/) {
    const CSettlerMerchantBehaviorProps* props = GetTraderProps();
    if (CEntity* entity = GetEntity(); entity != nullptr && props != nullptr) {
        // Unlike the init and move-out events, this one hands its list over through the deferred
        // call instead of setting it directly.
        entity->SetTaskListDeferred(props->MoveInTaskList, true);
    }
}

void CSettlerMerchantBehavior::HandleEventBuildingQuery(Tw::CEvent& event) {
    // An event of another class under the same ID is ignored, and its sender gets no result.
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = GetAttachedBuilding();
}

void CSettlerMerchantBehavior::HandleTaskGoToPos(CTaskArgs& task) {
    CEntity* entity = GetEntity();
    const auto* position = dynamic_cast<const CTaskArgsPosition*>(&task);
    if (entity == nullptr || position == nullptr) return;
    // Asks the entity for the link directly instead of using AttachedBuilding, so a stored 0 or an
    // older ID has no effect on the move.
    const uint32_t building = entity->GetAttachedEntityOfType(ATTACHMENT_MERCHANT_TRADER);
    if (building == 0) return;
    // The task's position and the building's ID travel together in one event to the trader's own
    // entity; this class registers no handler for that ID, so the movement itself is done
    // elsewhere.
    CEventPositionAndEntity move(kEventMoveInBuilding, position->Position, static_cast<int32_t>(building));
    entity->HandleEvent(move);
}

void CSettlerMerchantBehavior::HandleTaskOfferPositionReached(CTaskArgs& /*task*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // The arrival is announced before the state changes, so the event is sent while the trader is
    // not yet set to waiting.
    Tw::CEvent arrived(kEventTraderArrived);
    entity->HandleEvent(arrived);
    entity->SetCurrentTaskState(kStateWaiting);
    entity->SetOnScreenInformation(kOnScreenWaiting);
}

// Does no work and ignores the budget; within this class, only an event that sets another task
// list leads the trader out of the wait.
int32_t CSettlerMerchantBehavior::HandleStateWaiting(int32_t /*budget*/) { return -1; }

}  // namespace EGL
