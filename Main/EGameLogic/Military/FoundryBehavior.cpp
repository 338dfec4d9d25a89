/*
 * Runs one machine order at a time for a building, from payment to the finished entity. Order
 * checks the type against the props, takes the costs and stores the type; progress then arrives
 * through events, and CreateOrdered turns the stored type into an entity at the door. OrderedType
 * is the state that ties these steps together: nonzero means busy, and it goes back to zero only
 * once the machine exists. Other code reaches the behavior through the events registered in
 * AttachToEntity or by calling the public methods.
 */
#include "EGameLogic/Military/FoundryBehavior.h"

#include <algorithm>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CFoundryBehaviorProperties, CFoundryBehaviorProperties::kClassId);
TW_REGISTER_CLASS(EGL::CFoundryBehavior, CFoundryBehavior::kClassId);

namespace {
CStaticTaskListID s_LeaveFoundryTL("TL_LEAVE_FOUNDRY");
}  // namespace

void CFoundryBehaviorProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CFoundryBehaviorProperties, CBehaviorProps>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("CannonInfos", static_cast<uint32_t>(CannonInfos.size()),
                                                         Tw::SerializationFlagOptional);
    // When writing, count is simply the size of the vector. When reading, it comes from the data,
    // so the limit is checked before assign allocates anything; assign also drops former entries
    // and gives each new one zero IDs, which an omitted optional member then keeps.
    if (serializer->IsReading()) {
        if (count > kMaxCannonInfos) Tw::ThrowFormattedError("%u cannon infos, at most %u are allowed", count, kMaxCannonInfos);
        CannonInfos.assign(count, SCannonInfo());
    }
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    Tw::CIDManager* lists = Tw::GetIDManagerByKey(kTaskListsIDManagerKey);
    for (SCannonInfo& info : CannonInfos) {
        serializer->BeginOfBlock("CannonInfo", 1, 1, 0);
        serializer->SerializeID(info.Cannon, types, "Cannon", Tw::SerializationFlagOptional);
        serializer->SerializeID(info.TaskList, lists, "TaskList", Tw::SerializationFlagOptional);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CFoundryBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using F = CFoundryBehavior;
        Tw::InitMemberDescBaseClass<F, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(F, OrderedType), kEntityTypesIDManagerKey, "OrderedType",
                                   0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(F, Progress), "Progress", 0);
    });
    table.Serialize(serializer, this);
    (void)version;
    // Stored data gets the same 0 to 100 range that SetProgress enforces, so queries cannot report
    // a value outside it after a load.
    if (serializer->IsReading()) Progress = std::clamp(Progress, 0, 100);
}

// The ID is stored even when the entity cannot be found; only the handlers are then left out. They
// are all registered for the plain event class, so each one that needs a value casts the event
// itself and ignores one of another class.
void CFoundryBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    if (entity == nullptr) return;
    using F = CFoundryBehavior;
    entity->AddEventHandler(EVENT_CREATE_ORDERED, NewHandler<Tw::CEvent>(this, &F::HandleEventCreate));
    entity->AddEventHandler(EVENT_SET_PROGRESS, NewHandler<Tw::CEvent>(this, &F::HandleEventSetProgress));
    entity->AddEventHandler(EVENT_GET_PROGRESS, NewHandler<Tw::CEvent>(this, &F::HandleQueryProgress));
    entity->AddEventHandler(EVENT_IGNORED, NewHandler<Tw::CEvent>(this, &F::HandleEventIgnored));
    entity->AddEventHandler(EVENT_GET_ORDERED_TYPE, NewHandler<Tw::CEvent>(this, &F::HandleQueryOrderedType));
}

void CFoundryBehavior::SetProgress(int32_t progress) { Progress = std::clamp(progress, 0, 100); }

const CFoundryBehaviorProperties::SCannonInfo* CFoundryBehavior::FindCannonInfo(uint32_t machineType) const {
    const auto* props = dynamic_cast<const CFoundryBehaviorProperties*>(m_Props);
    // Zero must be refused before the search: an entry that names no cannon has Cannon 0 and would
    // otherwise match. Among duplicate entries the first one wins. The pointer returned leads into
    // the props' vector.
    if (props == nullptr || machineType == 0) return nullptr;
    for (const CFoundryBehaviorProperties::SCannonInfo& info : props->CannonInfos) {
        if (info.Cannon == machineType) return &info;
    }
    return nullptr;
}

bool CFoundryBehavior::Order(uint32_t machineType) {
    const CBuilding* building = CEntity::CastEntityToBuilding(GetEntity());
    const CFoundryBehaviorProperties::SCannonInfo* info = FindCannonInfo(machineType);
    const CGameLogic* logic = CGameLogic::Get();
    if (building == nullptr || info == nullptr || info->TaskList == 0 || OrderedType != 0 || logic == nullptr ||
        !building->IsConstructionComplete() || building->WaitingForKnockDown) {
        return false;
    }
    const C2DVector at = building->GetPosition();
    // The check and the payment use the same type, player and position, and the order is recorded
    // only after the payment. Any refusal above therefore costs nothing and leaves the state as it
    // was.
    if (!logic->CanAffordEntityType(machineType, building->PlayerID, at, 0)) return false;
    logic->PayForEntityType(machineType, building->PlayerID, at, 0);
    OrderedType = machineType;
    Progress = 0;
    return true;
}

uint32_t CFoundryBehavior::GetOrderedTaskList() const {
    const CFoundryBehaviorProperties::SCannonInfo* info = FindCannonInfo(OrderedType);
    return info != nullptr ? info->TaskList : 0;
}

uint32_t CFoundryBehavior::CreateOrdered() {
    CBuilding* building = CEntity::CastEntityToBuilding(GetEntity());
    if (building == nullptr || OrderedType == 0) return 0;
    const C2DVector door = building->GetDoorPosition();
    const C2DVector leave = building->GetFreeLeavePosition();
    CEntityCreator creator;
    creator.EntityType = OrderedType;
    creator.Position = door;
    // The machine looks from the door towards the free leave position.
    creator.Orientation = door.GetAngleTo(leave);
    creator.PlayerID = building->PlayerID;
    creator.Scale = 1.0f;
    const uint32_t id = BuildingSupport::CreateEntity(creator);
    CEntity* machine = id != 0 ? GetEntityIfValid(id) : nullptr;
    // OrderedType is still set here, so a failed creation keeps the paid order and a later call
    // can try again.
    if (machine == nullptr) return 0;
    machine->AttachEntity(ATTACHMENT_FIGHTER_BARRACKS, building->GetID(), 0, 0);
    if (s_LeaveFoundryTL.GetID() != 0) machine->SetTaskList(s_LeaveFoundryTL.GetID(), true, true);
    // Cleared last, which lets Order accept the next machine. Progress is not touched and keeps
    // its last value until a new order sets it to 0.
    OrderedType = 0;
    return id;
}

void CFoundryBehavior::HandleEventCreate(Tw::CEvent& /*event*/) { CreateOrdered(); }

void CFoundryBehavior::HandleEventSetProgress(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventValueInt*>(&event)) SetProgress(value->Value);
}

void CFoundryBehavior::HandleQueryProgress(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = Progress;
}

void CFoundryBehavior::HandleEventIgnored(Tw::CEvent& /*event*/) {}

void CFoundryBehavior::HandleQueryOrderedType(Tw::CEvent& event) {
    // The unsigned type ID travels in the signed result of the event; a reader casts it back.
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = static_cast<int32_t>(OrderedType);
}

}  // namespace EGL
