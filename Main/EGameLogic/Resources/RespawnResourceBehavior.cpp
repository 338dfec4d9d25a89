/*
 * Grows a resource back by turning a per-second rate into whole units. The entity's every-second
 * event adds the current rate to a stored credit, and the credit is then spent through the virtual
 * SpawnOne, which a derived class fills in together with GetCurrentAmount. A second event spawns a
 * given count directly, and a query reports the amount. The rate members start as copies of the
 * type's props, are saved with the entity and can be changed by setters that keep them consistent.
 * The refilling variant binds all this to the amount of a resource doodad.
 */
#include "EGameLogic/Resources/RespawnResourceBehavior.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CRespawnResourceBehaviorProps, EGL::CRespawnResourceBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CRespawnResourceBehavior, EGL::CRespawnResourceBehavior::kClassId);
TW_REGISTER_CLASS(EGL::CRefillResourceBehavior, EGL::CRefillResourceBehavior::kClassId);

namespace EGL {

namespace {

// The rate members are required in type files and saved states alike.
constexpr uint32_t kRespawnRequired = 0;

// The finite test also turns away NaN and infinity; 0 is allowed and means no growth from that end
// of the rate.
bool IsSpawnValid(float spawn) { return std::isfinite(spawn) && spawn >= 0.0f; }

}  // namespace

void CRespawnResourceBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CRespawnResourceBehaviorProps;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxCapacity), "MaxCapacity", kRespawnRequired);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MinSpawn), "MinSpawn", kRespawnRequired);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxSpawn), "MaxSpawn", kRespawnRequired);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, MaxSpawnCapacity), "MaxSpawnCapacity",
                                 kRespawnRequired);
    });
    table.Serialize(serializer, this);
}

// ---- the rate engine ----------------------------------------------------------

void CRespawnResourceBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The four rate members are saved next to the credit because the setters may have moved them
    // away from the type's props.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CRespawnResourceBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, CurrentSpawn), "CurrentSpawn", kRespawnRequired);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, MaxCapacity), "MaxCapacity", kRespawnRequired);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, MinSpawn), "MinSpawn", kRespawnRequired);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(B, MaxSpawn), "MaxSpawn", kRespawnRequired);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, MaxSpawnCapacity), "MaxSpawnCapacity",
                                 kRespawnRequired);
    });
    table.Serialize(serializer, this);
}

void CRespawnResourceBehavior::AttachToEntity(uint32_t entityId) {
    // Stored before the entity is asked for, since the handlers below are added to that entity.
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using B = CRespawnResourceBehavior;
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &B::HandleEventEverySecond));
    entity->AddEventHandler(kEventSpawnNow, NewHandler<Tw::CEvent>(this, &B::HandleEventSpawnNow));
    entity->AddEventHandler(kQueryCurrentAmount, NewHandler<Tw::CEvent>(this, &B::HandleEventCurrentAmount));
}

bool CRespawnResourceBehavior::IsRespawnPropsValid() const {
    const CEntity* entity = GetEntity();
    const auto* props = dynamic_cast<const CRespawnResourceBehaviorProps*>(GetProps());
    if (entity == nullptr || entity->IsRemoved() || props == nullptr) return false;
    // Tests the type's props, not the members copied from them. A capacity of 100 with a spawn
    // capacity of 50 passes, 50 with 100 does not. MinSpawn may be larger than MaxSpawn, in which
    // case the rate falls as the resource fills.
    return props->MaxCapacity > 0 && IsSpawnValid(props->MinSpawn) && IsSpawnValid(props->MaxSpawn) &&
           props->MaxSpawnCapacity > 0 && props->MaxCapacity >= props->MaxSpawnCapacity;
}

void CRespawnResourceBehavior::DeleteEntity() const {
    if (CEntity* entity = GetEntity()) entity->Delete(false);
}

void CRespawnResourceBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    const CEntity* entity = GetEntity();
    // A removed entity also fails the props check below, so leaving here keeps it from being
    // deleted again.
    if (entity == nullptr || entity->IsRemoved()) return;
    if (!IsRespawnPropsValid()) {
        DeleteEntity();
        return;
    }
    // The check above looked at GetProps(), so this cast relies on the base call having made that
    // the same object as the argument.
    const auto& respawn = static_cast<const CRespawnResourceBehaviorProps&>(*props);
    MaxCapacity = respawn.MaxCapacity;
    MinSpawn = respawn.MinSpawn;
    MaxSpawn = respawn.MaxSpawn;
    MaxSpawnCapacity = respawn.MaxSpawnCapacity;
}

void CRespawnResourceBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    // Nothing is copied from the props here, as that would overwrite the values a script had set
    // before the save.
    if (!IsRespawnPropsValid()) DeleteEntity();
}

float CRespawnResourceBehavior::GetSpawnRate() const {
    const int32_t count = GetCurrentAmount();
    // A full resource earns nothing, whatever MaxSpawn says.
    if (count >= static_cast<int32_t>(MaxCapacity)) return 0.0f;
    // A spawn capacity of 0 (from a save) counts as full rather than
    // dividing by it.
    const float fill = MaxSpawnCapacity > 0 ? static_cast<float>(count) / static_cast<float>(MaxSpawnCapacity) : 1.0f;
    // With MinSpawn 0.1, MaxSpawn 0.5 and a spawn capacity of 50, an amount of 25 gives a fill of
    // 0.5 and a rate of 0.3. From 50 up to the capacity the rate stays at 0.5.
    const float rate = fill >= 1.0f ? MaxSpawn : MinSpawn + (MaxSpawn - MinSpawn) * fill;
    // An infinite or NaN rate would stay in the credit for good, because subtracting units never
    // makes it finite again.
    return std::isfinite(rate) ? rate : 0.0f;
}

void CRespawnResourceBehavior::EverySecond() {
    CurrentSpawn += GetSpawnRate();
    // A resource cannot take more than its capacity in one second; the
    // bound keeps a huge credit (from a save or a script's rate) from
    // holding the turn.
    const uint32_t most = std::min(MaxCapacity, kMaxSpawnsAtOnce - 1) + 1;
    // The comparison is strict, so a credit of exactly 1 waits: at 0.5 a second the first unit
    // comes in the third second and leaves 0.5. The limit takes 1 off before the minimum and adds
    // it afterwards so that the largest capacity cannot wrap to 0; a capacity of 100 allows 101
    // passes.
    for (uint32_t made = 0; CurrentSpawn > 1.0f && made < most; ++made) {
        // A failed spawn keeps its credit, so the next second tries again.
        if (!SpawnOne()) return;
        CurrentSpawn -= 1.0f;
    }
}

// Works beside the credit and leaves CurrentSpawn as it is. The result counts successful SpawnOne
// calls, which for a full doodad includes calls that added nothing.
uint32_t CRespawnResourceBehavior::SpawnNow(uint32_t count) {
    count = std::min(count, kMaxSpawnsAtOnce);
    uint32_t made = 0;
    while (made < count && SpawnOne()) ++made;
    return made;
}

void CRespawnResourceBehavior::SetMaxCapacity(int32_t capacity) {
    // The sign is tested before the cast, as -1 would become a huge capacity. To go from 100 and
    // 50 to 300 and 200, raise this value first, because a spawn capacity of 200 is refused while
    // the capacity is 100; when lowering both, start with the spawn capacity.
    if (capacity > 0 && static_cast<uint32_t>(capacity) >= MaxSpawnCapacity) MaxCapacity = static_cast<uint32_t>(capacity);
}

void CRespawnResourceBehavior::SetMinSpawn(float spawn) {
    if (IsSpawnValid(spawn)) MinSpawn = spawn;
}

void CRespawnResourceBehavior::SetMaxSpawn(float spawn) {
    if (IsSpawnValid(spawn)) MaxSpawn = spawn;
}

void CRespawnResourceBehavior::SetMaxSpawnCapacity(int32_t capacity) {
    if (capacity > 0 && static_cast<uint32_t>(capacity) <= MaxCapacity) {
        MaxSpawnCapacity = static_cast<uint32_t>(capacity);
    }
}

void CRespawnResourceBehavior::HandleEventEverySecond(Tw::CEvent& /*event*/) { EverySecond(); }

void CRespawnResourceBehavior::HandleEventSpawnNow(Tw::CEvent& event) {
    const auto* count = dynamic_cast<const CEventValueInt*>(&event);
    // Counts of 0 or less are dropped before the cast to unsigned, and an event of another class
    // is ignored.
    if (count != nullptr && count->Value > 0) SpawnNow(static_cast<uint32_t>(count->Value));
}

void CRespawnResourceBehavior::HandleEventCurrentAmount(Tw::CEvent& event) {
    // The answer is written into the event itself, and the virtual call makes it the derived
    // class's amount.
    if (auto* query = dynamic_cast<CEventGetValueInt*>(&event)) query->Result = GetCurrentAmount();
}

// ---- refilling a resource doodad ------------------------------------------------

void CRefillResourceBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CRefillResourceBehavior, CRespawnResourceBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CRefillResourceBehavior::AttachToEntity(uint32_t entityId) {
    // The base call comes first because it stores the entity ID that the doodad check depends on.
    CRespawnResourceBehavior::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    if (entity != nullptr && !entity->IsRemoved() && GetDoodad() == nullptr) entity->Delete(false);
}

CResourceDoodad* CRefillResourceBehavior::GetDoodad() const { return dynamic_cast<CResourceDoodad*>(GetEntity()); }

int32_t CRefillResourceBehavior::GetCurrentAmount() const {
    const CResourceDoodad* doodad = GetDoodad();
    // Capped so that an amount above the signed range does not turn negative, which would pull the
    // rate below MinSpawn.
    return doodad != nullptr ? static_cast<int32_t>(std::min<uint32_t>(doodad->Amount, INT32_MAX)) : 0;
}

bool CRefillResourceBehavior::SpawnOne() {
    CResourceDoodad* doodad = GetDoodad();
    // The limit is this behaviour's MaxCapacity, not the doodad's own Capacity. Going through
    // SetAmount keeps the change under the doodad's own rules for its amount.
    if (doodad != nullptr && doodad->Amount < MaxCapacity) doodad->SetAmount(doodad->Amount + 1);
    // True even when the doodad is full or absent, so EverySecond pays the credit down instead of
    // holding it until a unit is taken.
    return true;
}

}  // namespace EGL
