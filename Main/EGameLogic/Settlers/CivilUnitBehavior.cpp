#include "EGameLogic/Settlers/CivilUnitBehavior.h"

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Settlers/Settler.h"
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
// A stored hand holding more loads than this is refused.
constexpr uint32_t kCivilMaxStackedLoads = 4096;
const CGoodAmount kCivilEmptyLoad;

CStaticTaskListID s_CivilLeaveBuildingTL("TL_LEAVE_BUILDING");

bool IsKnownCivilGood(uint32_t goodType) {
    if (goodType == 0) return true;
    const CGoodsProps* goods = GetLogicPointers().GoodsProps;
    return goods != nullptr && goodType < goods->GetGoodCount();
}

}  // namespace

void CCivilUnitBehavior::DetachAllOfType(CEntity& entity, int32_t type) {
    while (const uint32_t linked = entity.GetAttachedEntityOfType(type)) {
        const uint32_t before = entity.ObservedEntities.Count(type);
        entity.DetachEntity(type, linked, false);
        if (entity.ObservedEntities.Count(type) >= before) break;
    }
}

// ---- props -------------------------------------------------------------

void CCivilUnitBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CCivilUnitBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, FrameworkTaskList), kTaskListsIDManagerKey,
                                   "FrameworkTaskList", kCivilOptional);
    });
    table.Serialize(serializer, this);
}

// ---- hands -------------------------------------------------------------

void SCarryingHand::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(SCarryingHand, Current), "Current", 0);
    });
    table.Serialize(serializer, this);
    uint32_t count = serializer->BeginOfCollection("Stack", static_cast<uint32_t>(Stack.size()), kCivilOptional);
    if (serializer->IsReading()) {
        if (count > kCivilMaxStackedLoads) {
            serializer->EndOfCollection();
            Tw::ThrowFormattedError("A carrying hand holds %u stacked loads; at most %u are allowed.", count,
                                    kCivilMaxStackedLoads);
        }
        Stack.assign(count, CGoodAmount());
    }
    for (CGoodAmount& load : Stack) {
        serializer->BeginOfBlock("Item", 1, 1, 0);
        load.Serialize(serializer, 1);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

namespace {

// "CarriedGoods": the left hand, then the right hand.
struct SCarriedGoods {
    SCarryingHand* Hands;
    void Serialize(Tw::ISerializer* serializer, uint32_t version) {
        const char* names[] = {"LeftHand", "RightHand"};
        for (uint32_t i = 0; i < 2; ++i) {
            serializer->BeginOfBlock(names[i], 1, 1, 0);
            Hands[i].Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
};

}  // namespace

// ---- the behavior --------------------------------------------------------

void CCivilUnitBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CCivilUnitBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, WaitForAttachment), "WaitForAttachment", kCivilOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, WaitForDistance), "WaitForDistance", kCivilOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, IsDancing), "IsDancing", kCivilOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, ResourceProviderEntityID), "ResourceProviderEntityID",
                                 kCivilOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, ReservationPriority), "ReservationPriority", kCivilOptional);
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(B, SearchingResource),
                                                    "SearchingResource", kCivilOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(B, IdleConversationPosition),
                                                  "IdleConversationPosition", kCivilOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, LastIdleConversationPartner),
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
    SCarriedGoods carried{Hands};
    serializer->BeginOfBlock("CarriedGoods", 1, 1, kCivilOptional);
    carried.Serialize(serializer, version);
    serializer->EndOfBlock();
}

void CCivilUnitBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CCivilUnitBehavior;
    for (uint32_t id : {0x13003u, 0x20078u, 0x20114u}) {
        entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, &C::HandleEventReturnToFramework));
    }
    entity->AddEventHandler(0x13013, NewHandler<Tw::CEvent>(this, &C::HandleEventClearRightHand));
    for (uint32_t id : {0x14005u, 0x2005Bu}) entity->AddEventHandler(id, NewHandler<Tw::CEvent>(this, &C::HandleEventIgnored));
    entity->AddEventHandler(0x20010, NewHandler<Tw::CEvent>(this, &C::HandleEventForgetProvider));
    entity->AddEventHandler(0x2009E, NewHandler<Tw::CEvent>(this, &C::HandleEventSupplierGone));
    entity->AddEventHandler(0x2010B, NewHandler<Tw::CEvent>(this, &C::HandleEventLeaveBuildingAt));
    entity->AddEventHandler(0x20117, NewHandler<Tw::CEvent>(this, &C::HandleEventDropLoads));

    entity->AddTaskHandler(TASK_ENTER_WORKPLACE, NewHandler<CTaskArgs>(this, &C::HandleTaskEnterWorkplace));
    entity->AddTaskHandler(TASK_START_FRAMEWORK, NewHandler<CTaskArgs>(this, &C::HandleTaskStartFramework));
    entity->AddTaskHandler(TASK_TAKE_RESOURCE_FROM_NOTHING,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskTakeResourceFromNothing));
    entity->AddTaskHandler(TASK_DEBUG_CHECK_NOT_CARRYING, NewHandler<CTaskArgs>(this, &C::HandleTaskDebugCheckNotCarrying));
    entity->AddTaskHandler(TASK_PREPARE_LEAVING_OF_SETTLEMENT,
                           NewHandler<CTaskArgs>(this, &C::HandleTaskPrepareLeavingOfSettlement));
}

void CCivilUnitBehavior::PostToEntity(uint32_t eventId) {
    if (CEntity* entity = GetEntity()) {
        Tw::CEvent event(eventId);
        entity->HandleEvent(event);
    }
}

void CCivilUnitBehavior::ReturnToFramework() {
    ResetActivity();
    if (IsCarryingGood(kRightHand, false)) Hands[kRightHand].Current = CGoodAmount();
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    PostToEntity(kEventBackToFramework);
    if ((entity = GetEntity()) == nullptr) return;
    entity->SetTaskList(GetFrameworkTaskList(), true, true);
}

int32_t CCivilUnitBehavior::GetWorkplaceAttachmentType() const { return ATTACHMENT_WORKER_WORKPLACE; }

CBuilding* CCivilUnitBehavior::GetWorkplace() const { return GetAttachedBuilding(GetWorkplaceAttachmentType()); }

CBuilding* CCivilUnitBehavior::GetAttachedBuilding(int32_t attachmentType) const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    return CEntity::CastEntityToBuilding(GetEntityIfValid(entity->GetAttachedEntityOfType(attachmentType)));
}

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
        history->UpcomingIdleReason = STaskHistoryEntry::kNone;
    }
    LeaveFestival();
    if ((entity = GetEntity()) == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_NOTIFY_ON_PERFORMANCE_END);
    DetachAllOfType(*entity, ATTACHMENT_IDLE_CONVERSATION_PARTNER);
    DetachAllOfType(*entity, ATTACHMENT_WORKER_BUILDING_ALARM);
    RestoreCarriedGood(kRightHand);
    RestoreCarriedGood(kLeftHand);
    DetachAllOfType(*entity, ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE);
    ForgetProvider();
    PostToEntity(kEventActivityReset);
}

int32_t CCivilUnitBehavior::GetReservationPriority(uint32_t goodType) const {
    if (goodType == 0) return 0;
    CEntity* entity = GetEntity();
    if (entity != nullptr && entity->ObservesEntityOfType(ATTACHMENT_WORKER_BUILDING_ALARM)) {
        return kAlarmReservationPriority;
    }
    return 0;
}

uint32_t CCivilUnitBehavior::GetWorkplaceType() const {
    const CBuilding* workplace = GetWorkplace();
    return workplace != nullptr ? workplace->EntityType : 0;
}

void CCivilUnitBehavior::LeaveBuildingAt(uint32_t entityId) {
    CEntity* target = GetEntityIfValid(entityId);
    CEntity* entity = GetEntity();
    if (target == nullptr || entity == nullptr) return;
    ClearCarriedGood(kLeftHand, true);
    ClearCarriedGood(kRightHand, true);
    ResetActivity();
    if ((entity = GetEntity()) == nullptr || (target = GetEntityIfValid(entityId)) == nullptr) return;
    entity->SetPosition(target->GetPosition());
    entity->SetTaskList(s_CivilLeaveBuildingTL, true, false);
}

uint32_t CCivilUnitBehavior::GetFrameworkTaskList() const {
    const auto* props = dynamic_cast<const CCivilUnitBehaviorProps*>(GetProps());
    return props != nullptr ? props->FrameworkTaskList : 0;
}

// ---- hands -------------------------------------------------------------

CGoodAmount CCivilUnitBehavior::GetCarriedGood(uint32_t hand) const {
    const SCarryingHand* h = Hand(hand);
    return h != nullptr ? h->Current : kCivilEmptyLoad;
}

void CCivilUnitBehavior::SetCarriedGood(const CGoodAmount& load, uint32_t hand) {
    SCarryingHand* h = Hand(hand);
    if (h == nullptr || !IsKnownCivilGood(load.GoodType)) return;
    h->Current = load;
}

void CCivilUnitBehavior::ClearCarriedGood(uint32_t hand, bool wholeStack) {
    SCarryingHand* h = Hand(hand);
    if (h == nullptr) return;
    if (wholeStack) h->Stack.clear();
    h->Current = CGoodAmount();
}

void CCivilUnitBehavior::PopCarriedGood(uint32_t hand) {
    if (SCarryingHand* h = Hand(hand)) h->Pop();
}

void CCivilUnitBehavior::RestoreCarriedGood(uint32_t hand) {
    SCarryingHand* h = Hand(hand);
    if (h == nullptr) return;
    while (h->Current.Amount == 0 && !h->Stack.empty()) h->Pop();
    if (h->Current.Amount == 0) ClearCarriedGood(hand, false);
}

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

CGoodAmount CCivilUnitBehavior::GetCarriedStackItem(uint32_t index, uint32_t hand) const {
    const SCarryingHand* h = Hand(hand);
    return h != nullptr && index < h->Stack.size() ? h->Stack[index] : kCivilEmptyLoad;
}

void CCivilUnitBehavior::ForgetProvider() {
    ResourceProviderEntityID = 0;
    ReservationPriority = 0;
    SearchingResource = CGoodAmount();
}

// ---- handlers ----------------------------------------------------------

void CCivilUnitBehavior::HandleEventReturnToFramework(Tw::CEvent& /*event*/) { ReturnToFramework(); }

void CCivilUnitBehavior::HandleEventClearRightHand(Tw::CEvent& /*event*/) { Hands[kRightHand].Current = CGoodAmount(); }

void CCivilUnitBehavior::HandleEventIgnored(Tw::CEvent& /*event*/) {}

void CCivilUnitBehavior::HandleEventForgetProvider(Tw::CEvent& /*event*/) { ForgetProvider(); }

void CCivilUnitBehavior::HandleEventSupplierGone(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_SUPPLIER_DEPOT);
    ClearCarriedGood(kRightHand, true);
    PostToEntity(kEventDroppedEverything);
    if (GetEntity() != nullptr) ReturnToFramework();
}

void CCivilUnitBehavior::HandleEventLeaveBuildingAt(Tw::CEvent& event) {
    if (auto* one = dynamic_cast<CEvent1Entity*>(&event)) LeaveBuildingAt(static_cast<uint32_t>(one->EntityID));
}

void CCivilUnitBehavior::HandleEventDropLoads(Tw::CEvent& /*event*/) {
    for (SCarryingHand& hand : Hands) {
        if (hand.Current.Amount != 0) hand.Current = CGoodAmount();
    }
    ResetActivity();
}

void CCivilUnitBehavior::HandleTaskStartFramework(CTaskArgs& /*task*/) { ReturnToFramework(); }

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

void CCivilUnitBehavior::HandleTaskPrepareLeavingOfSettlement(CTaskArgs& /*task*/) {
    ResetActivity();
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    DetachAllOfType(*entity, ATTACHMENT_SUPPLIER_DEPOT);
    ClearCarriedGood(kRightHand, true);
    ClearCarriedGood(kLeftHand, true);
}

}  // namespace EGL
