/*
 * Finds a free training task list by comparing the lists in the building's properties with those
 * the linked fighters are running at that moment. Nothing is reserved, so an answer holds only
 * until a trainee starts or ends a list, and two askers in a row can get the same one.
 * AttachToEntity binds the event codes to small handlers that write their answer into the event.
 * The auto-fill switch is the only state the behavior itself adds to the saved data; lists and
 * times are read from the properties, and the answers are 0 without them.
 */
#include "EGameLogic/Military/BarrackBehavior.h"

#include <algorithm>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CBarrackBehaviorProperties, CBarrackBehaviorProperties::kClassId);
TW_REGISTER_CLASS(EGL::CBarrackBehavior, CBarrackBehavior::kClassId);

void CBarrackBehaviorProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Two tables are needed because the collection of training lists sits between the base class
    // and the remaining members. Moving a part changes the order in which the data is read and
    // written.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CBarrackBehaviorProperties, CBehaviorProps>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    Tw::CIDManager* lists = Tw::GetIDManagerByKey(kTaskListsIDManagerKey);
    // Exactly three lists: fewer leave the rest 0, more are refused.
    const uint32_t count = serializer->BeginOfCollection(
        "TrainingTaskLists", static_cast<uint32_t>(TrainingTaskLists.size()), Tw::SerializationFlagOptional);
    if (serializer->IsReading()) {
        // The check comes before the clearing, so refused data leaves the present lists as they
        // were.
        if (count > TrainingTaskLists.size()) Tw::ThrowFormattedError("%u training task lists, at most 3 are allowed", count);
        // Clearing first keeps old IDs from surviving a second read: if two lists are read over
        // three, the third entry becomes 0.
        TrainingTaskLists.fill(0);
    }
    // The second bound keeps the index inside the array whatever count was answered.
    for (uint32_t i = 0; i < count && i < TrainingTaskLists.size(); ++i) {
        serializer->SerializeID(TrainingTaskLists[i], lists, "TrainingTaskList", 0);
    }
    serializer->EndOfCollection();
    static Tw::CMemberTable rest([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        using P = CBarrackBehaviorProperties;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, LeaveTaskList), kTaskListsIDManagerKey, "LeaveTaskList",
                                   o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, TrainingTime), "TrainingTime", o);
    });
    rest.Serialize(serializer, this);
}

void CBarrackBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CBarrackBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, IsAutoFillActive), "IsAutoFillActive", 0);
    });
    table.Serialize(serializer, this);
}

void CBarrackBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    if (entity == nullptr) return;
    using B = CBarrackBehavior;
    entity->AddEventHandler(EVENT_GET_FREE_TRAINING_LIST, NewHandler<Tw::CEvent>(this, &B::HandleQueryFreeList));
    entity->AddEventHandler(EVENT_GET_TRAINING_TIME, NewHandler<Tw::CEvent>(this, &B::HandleQueryTrainingTime));
    entity->AddEventHandler(EVENT_HAS_FREE_TRAINING_LIST, NewHandler<Tw::CEvent>(this, &B::HandleQueryHasFreeList));
    entity->AddEventHandler(EVENT_GET_LEAVE_LIST, NewHandler<Tw::CEvent>(this, &B::HandleQueryLeaveList));
    entity->AddEventHandler(EVENT_AUTO_FILL_ON, NewHandler<Tw::CEvent>(this, &B::HandleEventAutoFillOn));
    entity->AddEventHandler(EVENT_AUTO_FILL_OFF, NewHandler<Tw::CEvent>(this, &B::HandleEventAutoFillOff));
    entity->AddEventHandler(EVENT_IS_AUTO_FILL_ON, NewHandler<Tw::CEvent>(this, &B::HandleQueryAutoFill));
}

const CBarrackBehaviorProperties* CBarrackBehavior::GetBarrackProps() const {
    return dynamic_cast<const CBarrackBehaviorProperties*>(m_Props);
}

uint32_t CBarrackBehavior::GetFreeTrainingList() const {
    const CBarrackBehaviorProperties* props = GetBarrackProps();
    CEntity* entity = GetEntity();
    if (props == nullptr || entity == nullptr) return 0;
    std::vector<uint32_t> running;
    // The fighters hold the link to the building, so they are found among its observers.
    for (const uint32_t id : BuildingSupport::LinkedTo(entity->ObserverEntities, ATTACHMENT_FIGHTER_BARRACKS)) {
        const CEntity* trainee = GetEntityIfValid(id);
        const STaskListItem* item = trainee != nullptr ? trainee->GetCurrentTaskListItem() : nullptr;
        // Only the list running now counts: a trainee that has gone on to another list no longer
        // occupies its training list, and one without a current task item occupies none.
        if (item != nullptr) running.push_back(item->TaskListID);
    }
    // The configured order decides. With lists 11, 12 and 13 and trainees running 11 and 13, the
    // answer is 12. Entries of 0 are unused places and are skipped, and an ID entered twice is
    // taken in both places by a single trainee.
    for (const uint32_t list : props->TrainingTaskLists) {
        if (list != 0 && std::find(running.begin(), running.end(), list) == running.end()) return list;
    }
    return 0;
}

void CBarrackBehavior::HandleQueryFreeList(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = static_cast<int32_t>(GetFreeTrainingList());
}

void CBarrackBehavior::HandleQueryTrainingTime(Tw::CEvent& event) {
    const CBarrackBehaviorProperties* props = GetBarrackProps();
    // Without properties the time is 0, not the 1.0 a properties object starts with.
    if (auto* query = dynamic_cast<CEventGetValueFloat*>(&event)) query->Result = props != nullptr ? props->TrainingTime : 0.0f;
}

void CBarrackBehavior::HandleQueryHasFreeList(Tw::CEvent& event) {
    // Uses the same search as the free list query, so the two agree as long as no trainee changes
    // its list in between.
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = GetFreeTrainingList() != 0;
}

void CBarrackBehavior::HandleQueryLeaveList(Tw::CEvent& event) {
    const CBarrackBehaviorProperties* props = GetBarrackProps();
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) {
        query->Result = props != nullptr ? static_cast<int32_t>(props->LeaveTaskList) : 0;
    }
}

void CBarrackBehavior::HandleEventAutoFillOn(Tw::CEvent& /*event*/) { IsAutoFillActive = true; }
void CBarrackBehavior::HandleEventAutoFillOff(Tw::CEvent& /*event*/) { IsAutoFillActive = false; }

void CBarrackBehavior::HandleQueryAutoFill(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsAutoFillActive;
}

}  // namespace EGL
