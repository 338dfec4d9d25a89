/*
 * Puts carts on workers and takes them off again, driven by tasks and events sent to the entity.
 * The type props hold the cart list; the behavior keeps a pointer to them and the index of the
 * cart in use, where -1 means none. Activating picks a cart, changes the entity's models and then
 * sends speed, road factor and cart-on events back through the same entity; deactivating undoes
 * this in the same manner. The index alone is serialized, so the props must be set again after
 * loading before a cart can be looked up.
 */
#include "EGameLogic/Entities/WorkerVariableCart.h"

#include <algorithm>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CWorkerVariableCartBehaviorProps, EGL::CWorkerVariableCartBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CWorkerVariableCartBehavior, EGL::CWorkerVariableCartBehavior::kClassId);

namespace EGL {

namespace {
constexpr uint32_t kCartOptional = Tw::SerializationFlagOptional;
}  // namespace

void CWorkerCartProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CWorkerCartProps;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, PrimaryModel), kModelsIDManagerKey, "PrimaryModel",
                                   kCartOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, UsesSlaveClump), "UsesSlaveClump", kCartOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, SlaveModel), kModelsIDManagerKey, "SlaveModel",
                                   kCartOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, SlaveModel2), kModelsIDManagerKey, "SlaveModel2",
                                   kCartOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, Speed), "Speed", kCartOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SpeedFactorRoad), "SpeedFactorRoad", kCartOptional);
    });
    table.Serialize(serializer, this);
}

void CWorkerVariableCartBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CWorkerVariableCartBehaviorProps, CBehaviorProps>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    // The cart list is handled by hand after the table, as one block for each cart inside a
    // collection. When writing, the count passed in is the list's size; when reading, the returned
    // count says how many blocks follow.
    const bool reading = serializer->IsReading();
    const uint32_t count =
        serializer->BeginOfCollection("CartsProps", static_cast<uint32_t>(Carts.size()), kCartOptional);
    // Checked before the resize, so a bad count cannot cause a huge allocation. With 3 carts
    // present, 253 more are accepted and 254 are refused. Testing count by itself first also keeps
    // the sum from wrapping where size_t has 32 bits.
    if (reading && (count > kMaxCarts || Carts.size() + count > kMaxCarts)) {
        serializer->EndOfCollection();
        Tw::ThrowFormattedError("A variable cart lists %u carts; at most %u are allowed.", count, kMaxCarts);
    }
    // Reading appends to the carts already there.
    const size_t first = reading ? Carts.size() : 0;
    if (reading) Carts.resize(first + count);
    // Writing starts at 0 and covers the whole list. Reading 3 carts into a list of 2 fills
    // indices 2 to 4 and leaves the first two alone.
    for (size_t i = first; i < Carts.size(); ++i) {
        serializer->BeginOfBlock("CartProps", 1, 1, 0);
        Carts[i].Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CWorkerVariableCartBehaviorProps::CollectResourceIDs(SPreloadResourceIDs& lists) {
    for (const CWorkerCartProps& cart : Carts) {
        for (uint32_t model : {cart.PrimaryModel, cart.SlaveModel, cart.SlaveModel2}) {
            // Model 0 stands for no model here and is left out; a model shared by several carts is
            // listed more than once.
            if (model != 0) lists.Models.push_back(model);
        }
    }
}

// ---- the behavior --------------------------------------------------------

void CWorkerVariableCartBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CWorkerVariableCartBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, ActiveCartIndex), "ActiveCartIndex", kCartOptional);
    });
    table.Serialize(serializer, this);
}

void CWorkerVariableCartBehavior::AttachToEntity(uint32_t entityId) {
    // Must be set before GetEntity, which finds the entity through this ID.
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CWorkerVariableCartBehavior;
    entity->AddTaskHandler(TASK_ACTIVATE_CART, NewHandler<CTaskArgs>(this, &C::HandleTaskActivate));
    entity->AddTaskHandler(TASK_DEACTIVATE_CART, NewHandler<CTaskArgs>(this, &C::HandleTaskDeactivate));
    entity->AddTaskHandler(TASK_ACTIVATE_PUSHCART, NewHandler<CTaskArgs>(this, &C::HandleTaskActivatePushCart));
    // Shares the deactivate handler, so this task also takes off a cart that is in use.
    entity->AddTaskHandler(TASK_DEBUG_CHECK_NO_CART, NewHandler<CTaskArgs>(this, &C::HandleTaskDeactivate));
    entity->AddEventHandler(kEventIsCartActive, NewHandler<Tw::CEvent>(this, &C::HandleEventIsCartActive));
    entity->AddEventHandler(kEventReapplyModels, NewHandler<Tw::CEvent>(this, &C::HandleEventReapplyModels));
    entity->AddEventHandler(kEventDropCart, NewHandler<Tw::CEvent>(this, &C::HandleEventDropCart));
}

void CWorkerVariableCartBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // The pointer is borrowed, so the props must outlive the behavior. Null or props of another
    // class give null, which counts as an empty cart list and makes every activation do nothing.
    m_CartProps = dynamic_cast<const CWorkerVariableCartBehaviorProps*>(props);
}

void CWorkerVariableCartBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    m_CartProps = dynamic_cast<const CWorkerVariableCartBehaviorProps*>(props);
}

uint32_t CWorkerVariableCartBehavior::GetCartCount() const {
    return m_CartProps != nullptr ? static_cast<uint32_t>(m_CartProps->Carts.size()) : 0;
}

const CWorkerCartProps* CWorkerVariableCartBehavior::GetCart(int32_t index) const {
    // The negative test comes before the cast, which would turn -1 into a huge number. Callers can
    // therefore pass ActiveCartIndex as it is and get null when no cart is in use.
    if (index < 0 || static_cast<uint32_t>(index) >= GetCartCount()) return nullptr;
    return &m_CartProps->Carts[static_cast<size_t>(index)];
}

void CWorkerVariableCartBehavior::ApplyModels(uint32_t model, uint32_t slaveModel, uint32_t slaveModel2, bool usesSlave) {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    entity->SetModel(model);
    // In this behavior the flag is set while a cart's slave models are on the entity. The slave
    // part below runs only when the cart's wish and the flag differ.
    const bool hasSlave = (entity->EntityFlags & CEntity::kFlagClearSlaveModel) != 0;
    if (usesSlave == hasSlave) return;
    entity->SetSlaveModel(slaveModel, false);
    entity->SlaveModelID2 = slaveModel2;
    // Past the early return the two states differ, so flipping the bit makes it equal to
    // usesSlave.
    entity->EntityFlags ^= CEntity::kFlagClearSlaveModel;
}

void CWorkerVariableCartBehavior::SendFloat(uint32_t eventId, float value) {
    CEventValueFloat event(eventId, value);
    if (CEntity* entity = GetEntity()) entity->HandleEvent(event);
}

void CWorkerVariableCartBehavior::Activate(int32_t index) {
    const CWorkerCartProps* cart = GetCart(index);
    if (cart == nullptr) return;
    // Set before the events go out, so a handler that asks whether a cart is active already gets
    // true. A cart already in use is replaced directly, without a cart-off event.
    ActiveCartIndex = index;
    ApplyModels(cart->PrimaryModel, cart->SlaveModel, cart->SlaveModel2, cart->UsesSlaveClump);
    SendFloat(kEventCartSpeed, cart->Speed);
    SendFloat(kEventCartRoadFactor, cart->SpeedFactorRoad);
    CEventValueBool on(kEventCartOn, cart->UsesSlaveClump);
    if (CEntity* entity = GetEntity()) entity->HandleEvent(on);
}

void CWorkerVariableCartBehavior::Deactivate() {
    // A second call ends here, so dropping and deactivating in a row announce cart off only once.
    if (ActiveCartIndex < 0) return;
    const CWorkerCartProps* cart = GetCart(ActiveCartIndex);
    // Read before the index is reset, because the cart-off event below reports it. An index
    // outside the list counts as a cart without slave models, and the rest is still cleaned up.
    const bool usedSlave = cart != nullptr && cart->UsesSlaveClump;
    if (CEntity* entity = GetEntity()) {
        entity->SetModel(entity->DefaultModelID);
        if ((entity->EntityFlags & CEntity::kFlagClearSlaveModel) != 0) {
            entity->SetSlaveModel(0, false);
            entity->SlaveModelID2 = 0;
            entity->EntityFlags &= ~CEntity::kFlagClearSlaveModel;
        }
    }
    SendFloat(kEventCartSpeed, 0.0f);
    SendFloat(kEventCartRoadFactor, 0.0f);
    // Reset between the events: handlers of the two zero values still see a cart in use, those of
    // cart off no longer do.
    ActiveCartIndex = -1;
    CEventValueBool off(kEventCartOff, usedSlave);
    if (CEntity* entity = GetEntity()) entity->HandleEvent(off);
}

// Returns -1 only without carts or without an entity. With 3 carts, no workplace gives 0, level 0
// gives 1, level 1 gives 2, and level 3 is held at 2 by the list's end. With a single cart the
// answer is 0 at any level.
int32_t CWorkerVariableCartBehavior::GetCartIndexForWorkplace() const {
    const uint32_t count = GetCartCount();
    CEntity* entity = GetEntity();
    if (count == 0 || entity == nullptr) return -1;
    uint32_t workplaceId = entity->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE);
    // The spouse's workplace counts only when there is no worker's workplace; if neither is
    // attached the ID stays 0, which finds no entity.
    if (workplaceId == 0) workplaceId = entity->GetAttachedEntityOfType(ATTACHMENT_SPOUSE_WORKPLACE);
    const CBuilding* workplace = CEntity::CastEntityToBuilding(GetEntityIfValid(workplaceId));
    if (workplace == nullptr || (workplace->EntityFlags & kBuildingFlagFirstCartOnly) != 0) return 0;
    // Buildings that cannot be upgraded answer level 0.
    const int32_t level = std::max(workplace->GetUpgradeLevel(), 0);
    return std::min(static_cast<int32_t>(count) - 1, level + 1);
}

void CWorkerVariableCartBehavior::HandleTaskActivate(CTaskArgs& /*task*/) {
    const int32_t index = GetCartIndexForWorkplace();
    if (index >= 0) Activate(index);
}

void CWorkerVariableCartBehavior::HandleTaskActivatePushCart(CTaskArgs& /*task*/) {
    // Takes the first cart without looking at the workplace, unlike the plain activate task.
    if (GetCartCount() > 0) Activate(0);
}

void CWorkerVariableCartBehavior::HandleTaskDeactivate(CTaskArgs& /*task*/) { Deactivate(); }

void CWorkerVariableCartBehavior::HandleEventIsCartActive(Tw::CEvent& event) {
    // The answer is written into the event itself; an event of another class is left untouched.
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = ActiveCartIndex >= 0;
}

void CWorkerVariableCartBehavior::HandleEventReapplyModels(Tw::CEvent& /*event*/) {
    // Only the models are put on again; speed, road factor and cart on are not sent a second time.
    // Without a cart the index of -1 gives null and nothing happens.
    if (const CWorkerCartProps* cart = GetCart(ActiveCartIndex)) {
        ApplyModels(cart->PrimaryModel, cart->SlaveModel, cart->SlaveModel2, cart->UsesSlaveClump);
    }
}

void CWorkerVariableCartBehavior::HandleEventDropCart(Tw::CEvent& /*event*/) { Deactivate(); }

}  // namespace EGL
