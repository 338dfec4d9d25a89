/*
 * Carries a shot from its creator to its impact. InitFromCreator copies the shot's data into the
 * effect, and OnTargetReached spends it: fire first, then damage, then an impact effect made
 * through the effect manager. The entities are held as ids and looked up at the moment of arrival,
 * since either may be gone by then. The type's props are cached in m_ArrowProps, which has to be
 * refreshed whenever the effect is created or loaded.
 */
#include "EGameLogic/Effects/ArrowEffect.h"

#include <cmath>

#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/ProjectileEffectCreator.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

constexpr float kArrowTwoPi = 6.2831855f;
constexpr float kArrowPi = 3.1415927f;

}  // namespace

TW_REGISTER_CLASS(EGL::CArrowEffectProps, CArrowEffectProps::kClassId);
TW_REGISTER_CLASS(EGL::CArrowEffect, CArrowEffect::kClassId);
TW_REGISTER_CLASS(EGL::CProjectileEffectCreator, CProjectileEffectCreator::kClassId);

void CArrowEffectProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // A function-local static: the lambda builds the table on the first call and later calls reuse
    // it.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CArrowEffectProps, CFlyingEffectProps>(b.Next(), nullptr, o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CArrowEffectProps, ImpactEffectID),
                                   kEffectTypesIDManagerKey, "ImpactEffectID", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CArrowEffectProps, SoundProjectileType),
                                   kSoundProjectileTypesIDManagerKey, "SoundProjectileType", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CArrowEffectProps, AlignImpactWithTarget),
                               "AlignImpactWithTarget", o);
    });
    table.Serialize(serializer, this);
}

void CArrowEffectProps::CollectResourceIDs(SPreloadResourceIDs& lists) {
    CFlyingEffectProps::CollectResourceIDs(lists);
    if (ImpactEffectID != 0) lists.Effects.push_back(ImpactEffectID);
}

void CArrowEffect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CArrowEffect, CFlyingEffect>(b.Next(), nullptr, o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CArrowEffect, FiringEntityID), "FiringEntityID", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CArrowEffect, TargetEntityID), "TargetEntityID", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CArrowEffect, Damage), "Damage", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CArrowEffect, Misses), "Misses", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CArrowEffect, BuildingFireSize), "BuildingFireSize", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CArrowEffect, BuildingFireCap), "BuildingFireCap", o);
    });
    table.Serialize(serializer, this);
}

// The result is null when the type has no props or its props are of another class.
// CreateImpactEffect then does nothing, while fire and damage still work, as they need only the
// shot's own fields.
void CArrowEffect::RefreshArrowProps() { m_ArrowProps = dynamic_cast<const CArrowEffectProps*>(GetTypeProps()); }

void CArrowEffect::InitFromCreator(const CEffectCreator& creator) {
    CFlyingEffect::InitFromCreator(creator);
    // The lookup goes by EffectType, so it comes after the base call that takes the type from the
    // creator.
    RefreshArrowProps();
    const auto* shot = dynamic_cast<const CProjectileEffectCreator*>(&creator);
    if (shot == nullptr) return;
    FiringEntityID = shot->FiringEntityID;
    TargetEntityID = shot->TargetEntityID;
    Damage = shot->Damage;
    Misses = shot->Misses;
    BuildingFireSize = shot->BuildingFireSize;
    BuildingFireCap = shot->BuildingFireCap;
}

void CArrowEffect::OnCreated() {
    CFlyingEffect::OnCreated();
    RefreshArrowProps();
}

void CArrowEffect::InitAfterLoad() {
    CFlyingEffect::InitAfterLoad();
    // m_ArrowProps is not in the member table, so a loaded arrow has no props until this lookup.
    RefreshArrowProps();
}

void CArrowEffect::SetEntityOnFire(CEntity& entity, float size, float cap) {
    // The event lives on the stack for this one call, so a handler must copy whatever it wants to
    // keep.
    CEventSetOnFire fire(kEventSetOnFire, size, cap);
    entity.HandleEvent(fire);
}

// The shooter may be null and is passed on as it is. Without game logic the victim is hurt
// directly, and the shooter plays no part.
void CArrowEffect::DealEntityDamage(CEntity* shooter, CEntity& victim, int32_t damage) {
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (logic != nullptr) {
        logic->DealDamage(shooter, victim, damage);
    } else {
        victim.Hurt(damage);
    }
}

void CArrowEffect::OnTargetReached() {
    const CEntityManager* entities = GetEntityManager();
    if (!Misses && entities != nullptr) {
        const uint32_t targetId = static_cast<uint32_t>(TargetEntityID);
        if (CEntity* target = entities->LookupEntityByID(targetId)) {
            if (BuildingFireSize > 0.0f) SetEntityOnFire(*target, BuildingFireSize, BuildingFireCap);
            // The fire may have ended the target: look both up again.
            target = entities->LookupEntityByID(targetId);
            CEntity* shooter = entities->LookupEntityByID(static_cast<uint32_t>(FiringEntityID));
            // With fire, even 0 damage goes through DealEntityDamage: fire size 2 and damage 0
            // still make the call, fire size 0 and damage 0 do not.
            if (target != nullptr && (BuildingFireSize > 0.0f || Damage != 0)) {
                DealEntityDamage(shooter, *target, Damage);
            }
            // The damage may have ended the target as well, hence a third lookup instead of the
            // old pointer. A null result still gives an impact effect, only without the target's
            // sound class and alignment.
            CreateImpactEffect(entities->LookupEntityByID(targetId));
        }
    }
    // Runs on a hit, on a miss and when the target is gone, so the base can finish the flight in
    // each case.
    CFlyingEffect::OnTargetReached();
}

void CArrowEffect::CreateImpactEffect(const CEntity* target) const {
    CEffectManager* effects = GetEffectManager();
    if (m_ArrowProps == nullptr || m_ArrowProps->ImpactEffectID == 0 || effects == nullptr) return;
    CEffectCreator creator;
    creator.Type = m_ArrowProps->ImpactEffectID;
    creator.Position = Position;
    creator.PlayerID = 0;
    creator.ImpactSoundOnRemoval = false;
    creator.ImpactSoundSourceClass = static_cast<int32_t>(m_ArrowProps->SoundProjectileType);
    if (target != nullptr) {
        const CEntityProps* props = target->GetTypeProps();
        creator.ImpactSoundTargetClass = props != nullptr ? static_cast<int32_t>(props->SoundImpactType) : 0;
        // Without a target or without alignment, the creator keeps its default orientation of -1.
        if (m_ArrowProps->AlignImpactWithTarget) {
            float orientation = target->Orientation;
            // The impact takes the target's orientation or its opposite, whichever suits the side
            // the arrow came from. The cosine is negative when the arrow's direction is more than
            // a quarter turn away from the target's orientation plus pi/2. For a target at 0, an
            // arrow at pi/2 gives cos(0) = 1 and the impact stays at 0; an arrow at 3pi/2 gives
            // cos(pi) = -1 and the impact turns to pi.
            if (std::cos(Orientation - (target->Orientation + kArrowPi / 2.0f)) < 0.0f) {
                orientation = std::fmod(orientation + kArrowPi, kArrowTwoPi);
                // fmod keeps the sign of its first operand, so a negative angle needs one more
                // full turn: -4 + 3.14 = -0.86 becomes 5.42. A target at 4 gives 7.14, which fmod
                // alone brings to 0.86.
                if (orientation < 0.0f) orientation += kArrowTwoPi;
            }
            creator.Orientation = orientation;
        }
    }
    effects->CreateEffect(creator);
}

}  // namespace EGL
