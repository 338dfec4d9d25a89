/*
 * Implements a trap as a weapon entity sitting in a building's slot. The slot behavior limits the
 * building to one trap and turns it, while CTrapBehavior answers queries about it and translates
 * arm and disarm events into orders to its own entity. The armed state is not stored here but
 * asked back from the entity's idle query, so orders and state go through the stationary fight
 * behavior. Firing creates the effect at the building and deletes the trap.
 */
#include "EGameLogic/Military/TrapBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CTrapSlotBehavior, CTrapSlotBehavior::kClassId);
TW_REGISTER_CLASS(EGL::CTrapBehaviorProps, CTrapBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CTrapBehavior, CTrapBehavior::kClassId);

namespace {
constexpr float kTrapHalfPi = 1.57079633f;
}  // namespace

// --- the trap building's slot ----------------------------------------------------------------------

void CTrapSlotBehavior::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // Wraps the base class data in a block of its own. The begin and end calls are part of the
    // format and must stay paired around it.
    serializer->BeginOfBlock("CWeaponSlotBehavior", 1, 1, 0);
    CWeaponSlotBehavior::Serialize(serializer, version);
    serializer->EndOfBlock();
}

// Caps the slots at one however many the base class reports: 3 becomes 1, while 0 stays 0.
int32_t CTrapSlotBehavior::GetSlotCount() const { return std::min(CWeaponSlotBehavior::GetSlotCount(), 1); }

void CTrapSlotBehavior::TurnNewSlotEntity(CEntity& entity, const CBuilding& building) {
    // Sets the trap a quarter turn back from its building: a building at 0 gives about -1.57
    // radians.
    entity.SetOrientation(building.Orientation - kTrapHalfPi);
}

// --- the trap -------------------------------------------------------------------------------------

void CTrapBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // The base props come first in the data, through a direct call rather than a base class entry
    // in the table below.
    CAutomaticWeaponBehaviorProps::Serialize(serializer, version);
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        using P = CTrapBehaviorProps;
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, TargetPosition), "TargetPosition", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, TrapEffectType), kEffectTypesIDManagerKey,
                                   "TrapEffectType", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, DefaultModeIsAutomatic), "DefaultModeIsAutomatic", o);
    });
    table.Serialize(serializer, this);
}

// Attaches the base class first, then adds the trap's handlers to the same entity; with an invalid
// ID none are added.
void CTrapBehavior::AttachToEntity(uint32_t entityId) {
    CAutomaticWeaponBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntityIfValid(entityId);
    if (entity == nullptr) return;
    using T = CTrapBehavior;
    entity->AddEventHandler(EVENT_IS_TRAP, NewHandler<Tw::CEvent>(this, &T::HandleQueryIsTrap));
    entity->AddEventHandler(EVENT_GET_TARGET_POSITION, NewHandler<Tw::CEvent>(this, &T::HandleQueryTargetPosition));
    entity->AddEventHandler(EVENT_FIRE, NewHandler<Tw::CEvent>(this, &T::HandleEventFire));
    entity->AddEventHandler(EVENT_ARM, NewHandler<Tw::CEvent>(this, &T::HandleEventArm));
    entity->AddEventHandler(EVENT_DISARM, NewHandler<Tw::CEvent>(this, &T::HandleEventDisarm));
    entity->AddEventHandler(EVENT_IS_ARMED, NewHandler<Tw::CEvent>(this, &T::HandleQueryIsArmed));
    entity->AddEventHandler(EVENT_INITIALIZATION_DONE, NewHandler<Tw::CEvent>(this, &T::HandleEventInitialized));
}

// Null for props of another class; the callers then use a zero offset, no effect and the idle
// mode.
const CTrapBehaviorProps* CTrapBehavior::GetTrapProps() const {
    return dynamic_cast<const CTrapBehaviorProps*>(m_Props);
}

// Hands the order to the trap's own entity, whose handlers carry it out. A removed trap gets no
// more orders.
void CTrapBehavior::Order(uint32_t order) const {
    CEntity* entity = GetEntity();
    if (entity == nullptr || entity->IsRemoved()) return;
    CQueuedEvent queued(order);
    entity->HandleEvent(queued);
}

// Turns the props' offset by the building's orientation, not the trap's, which differs by the
// quarter turn of TurnNewSlotEntity. An offset of (100, 0) with the building at half pi becomes
// about (0, 100) and is then added to the trap's position. Without a building the offset is used
// unturned.
C2DVector CTrapBehavior::GetTargetPosition() const {
    const CEntity* entity = GetEntity();
    const CTrapBehaviorProps* props = GetTrapProps();
    if (entity == nullptr) return {};
    C2DVector offset = props != nullptr ? props->TargetPosition : C2DVector();
    const CEntity* building = GetSlotBuilding();
    const float turn = building != nullptr ? building->Orientation : 0.0f;
    const float c = std::cos(turn), s = std::sin(turn);
    offset = C2DVector(offset.X * c - offset.Y * s, offset.X * s + offset.Y * c);
    return entity->Position + offset;
}

// Armed means not idle: the query goes to the entity and its answer is inverted. This keeps the
// result in line with the mode the entity is really in, however it got there.
bool CTrapBehavior::IsArmed() const {
    CEntity* entity = GetEntity();
    if (entity == nullptr) return false;
    CEventGetValueBool idle(CStationaryFightBehavior::kQueryIsIdle);
    entity->HandleEvent(idle);
    return !idle.Result;
}

// The effect is optional, the deletion is not: a trap without an effect type, building or logic
// service still disappears when fired.
void CTrapBehavior::Fire() {
    CEntity* entity = GetEntity();
    if (entity == nullptr || entity->IsRemoved()) return;
    const CTrapBehaviorProps* props = GetTrapProps();
    const CEntity* building = GetSlotBuilding();
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (props != nullptr && props->TrapEffectType != 0 && building != nullptr && logic != nullptr) {
        CEffectCreator effect;
        effect.Type = props->TrapEffectType;
        // Negative player IDs become 0 before the cast; -1 would otherwise turn into 4294967295.
        effect.PlayerID = static_cast<uint32_t>(std::max(entity->PlayerID, 0));
        effect.Position = building->Position;
        effect.Orientation = building->Orientation;
        logic->CreateEffectFromCreator(effect);
    }
    // Queued: the fight command that sprang the trap still runs on it.
    entity->Delete(false);
}

void CTrapBehavior::HandleQueryIsTrap(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = true;
}

void CTrapBehavior::HandleQueryTargetPosition(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetPosition*>(&event)) query->Position = GetTargetPosition();
}

// These three ignore the event's contents; its arrival alone is the command.
void CTrapBehavior::HandleEventFire(Tw::CEvent& /*event*/) { Fire(); }
void CTrapBehavior::HandleEventArm(Tw::CEvent& /*event*/) { Order(ORDER_TRAP_DEFEND); }
void CTrapBehavior::HandleEventDisarm(Tw::CEvent& /*event*/) { Order(ORDER_IDLE); }

void CTrapBehavior::HandleQueryIsArmed(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetValueBool*>(&event)) query->Result = IsArmed();
}

// The starting mode is ordered once every behavior of the trap is set up
// (the stationary fight behavior may come after this one); a loaded trap
// keeps the mode it was saved in.
void CTrapBehavior::HandleEventInitialized(Tw::CEvent& event) {
    const auto* done = dynamic_cast<const CEventInitializationComplete*>(&event);
    // Events of another class are ignored along with those that follow loading.
    if (done == nullptr || done->IsAfterDeserialization) return;
    const CTrapBehaviorProps* props = GetTrapProps();
    // Missing props lead to the idle order, as the null test and the mode flag together form the
    // condition.
    Order(props != nullptr && props->DefaultModeIsAutomatic ? ORDER_TRAP_DEFEND : ORDER_IDLE);
}

}  // namespace EGL
