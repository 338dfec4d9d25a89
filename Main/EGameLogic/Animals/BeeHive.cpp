/*
 * Keeps a swarm effect on a hive in step with whether the hive's good is growing, and switches the
 * hive's alert with it. The building runs the rule from its every-second event and the behaviour
 * runs it from ExecuteTurn; both go through UpdateBeeSwarm and hold the effect's ID in their own
 * serialized BeeEffect, where 0 means no swarm. Type props without a swarm effect or a good make
 * the hive delete itself at initialisation. On removal the swarm goes too, unless the caller asks
 * to keep the effect.
 */
#include "EGameLogic/Animals/BeeHive.h"

#include "EGameLogic/Animals/AlertableBehavior.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBeeHiveBehaviorProps, EGL::CBeeHiveBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CBeeHiveBehavior, EGL::CBeeHiveBehavior::kClassId);
TW_REGISTER_CLASS(EGL::CBeeHiveProps, EGL::CBeeHiveProps::kClassId);
TW_REGISTER_CLASS(EGL::CBeeHive, EGL::CBeeHive::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kHiveOptional = Tw::SerializationFlagOptional;

// The base props, then "SwarmEffect" and "GoodType", of either props class.
template <class TProps, class TBase>
void SerializeSwarm(Tw::ISerializer* serializer, TProps* props) {
    // The static lives in a template, so each pair of props and base class gets its own table with
    // its own offsets, built on the first call.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<TProps, TBase>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(TProps, Swarm.SwarmEffect), kEffectTypesIDManagerKey,
                                   "SwarmEffect", kHiveOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(TProps, Swarm.GoodType), kGoodsIDManagerKey, "GoodType",
                                   kHiveOptional);
    });
    table.Serialize(serializer, props);
}

// The base, then "BeeEffect", of either kind of hive.
template <class TOwner, class TBase>
void SerializeBeeEffect(Tw::ISerializer* serializer, TOwner* owner) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<TOwner, TBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(TOwner, BeeEffect), "BeeEffect", kHiveOptional);
    });
    table.Serialize(serializer, owner);
}

}  // namespace

SBeeHiveSwarm::SBeeHiveSwarm() {
    // Without the goods' ID manager the good stays 0, and IsComplete then fails unless the props
    // data names a good.
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    GoodType = goods != nullptr ? goods->GetIDByName("G_HoneyComb") : 0;
}

// Acts only on a change: with beeEffect 0 and the good growing, the alert goes on and an effect is
// created; with beeEffect 57 and the good no longer growing, the alert goes off and effect 57 is
// removed. When both sides agree nothing is sent.
void UpdateBeeSwarm(CEntity& hive, const SBeeHiveSwarm& swarm, int32_t& beeEffect) {
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (logic == nullptr || hive.IsRemoved()) return;
    const bool active = logic->IsGoodTypeGrowing(swarm.GoodType);
    const bool exists = beeEffect != 0;
    if (exists == active) return;
    // The alert is on while the swarm is there.
    CEventValueBool alert(CAlertableBehavior::kEventSetEnabled, !exists);
    hive.HandleEvent(alert);
    // A handler of the alert event may have removed the hive; an effect created after that would
    // miss the clean-up done on removal.
    if (hive.IsRemoved()) return;
    if (active) {
        // A result of 0 counts as no swarm, so the next update tries again.
        beeEffect = static_cast<int32_t>(logic->CreateEffect(swarm.SwarmEffect, hive.GetPosition(), hive.PlayerID));
    } else {
        RemoveBeeSwarm(beeEffect);
    }
}

// Clearing the ID makes a second call do nothing. It is cleared even when no logic service is
// there to remove the effect.
void RemoveBeeSwarm(int32_t& beeEffect) {
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (beeEffect != 0 && logic != nullptr) logic->RemoveEffect(static_cast<uint32_t>(beeEffect));
    beeEffect = 0;
}

// --- the behaviour ---------------------------------------------------------------------------

void CBeeHiveBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeSwarm<CBeeHiveBehaviorProps, CBehaviorProps>(serializer, this);
}

void CBeeHiveBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeBeeEffect<CBeeHiveBehavior, CBehavior>(serializer, this);
}

void CBeeHiveBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    entity->AddEventHandler(CAlertableBehavior::kEventEntered, NewHandler<Tw::CEvent>(this, &CBeeHiveBehavior::Ignore));
    entity->AddEventHandler(CAlertableBehavior::kEventLeft, NewHandler<Tw::CEvent>(this, &CBeeHiveBehavior::Ignore));
}

// Keeps the props pointer only when the props are of the right class and complete. Otherwise the
// pointer stays null, which turns ExecuteTurn into a no-op, and the entity is deleted unless its
// removal has already begun.
bool CBeeHiveBehavior::CheckProps(CBehaviorProps* props) {
    m_HiveProps = dynamic_cast<const CBeeHiveBehaviorProps*>(props);
    if (m_HiveProps != nullptr && m_HiveProps->Swarm.IsComplete()) return true;
    m_HiveProps = nullptr;
    CEntity* entity = GetEntity();
    if (entity != nullptr && !entity->IsRemoved()) entity->Delete(false);
    return false;
}

void CBeeHiveBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    if (!IsEntityInvalid()) CheckProps(props);
}

void CBeeHiveBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    if (!IsEntityInvalid()) CheckProps(props);
}

void CBeeHiveBehavior::ExecuteTurn(int32_t /*turn*/) {
    CEntity* entity = GetEntity();
    if (entity != nullptr && m_HiveProps != nullptr) UpdateBeeSwarm(*entity, m_HiveProps->Swarm, BeeEffect);
}

void CBeeHiveBehavior::OnEntityRemoved(bool keepEffect) {
    if (!keepEffect) RemoveBeeSwarm(BeeEffect);
}

// --- the building ----------------------------------------------------------------------------

void CBeeHiveProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeSwarm<CBeeHiveProps, CBuildingProps>(serializer, this);
}

CBeeHive::CBeeHive() {
    AddEventHandler(CAlertableBehavior::kEventEntered, NewHandler<Tw::CEvent>(this, &CBeeHive::Ignore));
    AddEventHandler(CAlertableBehavior::kEventLeft, NewHandler<Tw::CEvent>(this, &CBeeHive::Ignore));
    // The building has no turn method here; this event is what drives its swarm.
    AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &CBeeHive::HandleSeasonRule));
}

void CBeeHive::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeBeeEffect<CBeeHive, CBuilding>(serializer, this);
}

const CBeeHiveProps* CBeeHive::HiveProps() const { return dynamic_cast<const CBeeHiveProps*>(GetTypeProps()); }

void CBeeHive::InitEntityFromProperties() {
    CBuilding::InitEntityFromProperties();
    if (IsRemoved()) return;
    const CBeeHiveProps* props = HiveProps();
    // A null result also covers type props of another class, since HiveProps casts dynamically.
    if (props == nullptr || !props->Swarm.IsComplete()) Delete(false);
}

void CBeeHive::RemoveFromWorld(bool keepEffect) {
    // Done before the building's own removal, while the hive is still in the world.
    if (!keepEffect) RemoveBeeSwarm(BeeEffect);
    CBuilding::RemoveFromWorld(keepEffect);
}

void CBeeHive::HandleSeasonRule(Tw::CEvent& /*event*/) {
    const CBeeHiveProps* props = HiveProps();
    if (props != nullptr && props->Swarm.IsComplete()) UpdateBeeSwarm(*this, props->Swarm, BeeEffect);
}

}  // namespace EGL
