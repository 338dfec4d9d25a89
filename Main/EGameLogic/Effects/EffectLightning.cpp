/*
 * A strike is a small state machine run by its own ExecuteTurn: it waits, makes one attempt to
 * ignite, waits again and deletes itself. Progress is kept in StartTurn and HasSpawnedFire, while
 * the delays come from the type's props, or from m_Defaults when the type has props of another
 * class. Ignition is handed to the effect manager, whose search is filtered by
 * CReadyToBurnPredicate; as that accepts no entity, no fire results.
 */
#include "EGameLogic/Effects/EffectLightning.h"

#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CEffectLightningProps, CEffectLightningProps::kClassId);
TW_REGISTER_CLASS(EGL::CEffectLightning, CEffectLightning::kClassId);

void CEffectLightningProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CEffectLightningProps;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CEffectProps>(b.Next(), nullptr, o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, IgniteDelay), "IgniteDelay", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(P, DestructionDelay), "DestructionDelay", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SpawnRadius), "SpawnRadius", o);
    });
    table.Serialize(serializer, this);
}

void CEffectLightning::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CEffectLightning, CEffect>(b.Next(), nullptr, o);
        // Saved so that a strike loaded after its ignition turn does not ignite a second time. The
        // props pointer is not saved; InitAfterLoad fetches it again.
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEffectLightning, HasSpawnedFire), "HasSpawnedFire", o);
    });
    table.Serialize(serializer, this);
}

void CEffectLightning::OnCreated() {
    CEffect::OnCreated();
    m_Props = dynamic_cast<const CEffectLightningProps*>(GetTypeProps());
}

void CEffectLightning::InitAfterLoad() {
    CEffect::InitAfterLoad();
    m_Props = dynamic_cast<const CEffectLightningProps*>(GetTypeProps());
}

void CEffectLightning::ExecuteTurn() {
    if (IsRemovedFromLogic()) return;
    CEffectManager* effects = GetEffectManager();
    if (effects == nullptr) return;
    const CEffectLightningProps& props = m_Props != nullptr ? *m_Props : m_Defaults;
    // In 64 bits: delays from a type file may be as large as they like.
    const int64_t turn = effects->GetCurrentTurn();
    const int64_t ignition = static_cast<int64_t>(StartTurn) + props.IgniteDelay;
    // The comparison is strict: a strike from turn 100 with IgniteDelay 1 has ignition 101 and
    // first acts in turn 102.
    if (turn <= ignition) return;
    if (!HasSpawnedFire) {
        const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEffectTypesIDManagerKey);
        const uint32_t fire = types != nullptr ? types->GetIDByName(kFireTypeName) : 0;
        const CReadyToBurnPredicate ready;
        if (fire != 0) effects->CreateEffectsAtEntities(Position, props.SpawnRadius, &ready, fire);
        // Set even when the fire type is unknown or nothing was made, so there is a single
        // attempt.
        HasSpawnedFire = true;
    }
    // With ignition 101 and DestructionDelay 5 this holds from turn 107 on.
    if (turn > ignition + props.DestructionDelay) {
        RemoveFromLogic(false);
        // No member may be touched after this, so it has to stay the last step.
        delete this;
    }
}

}  // namespace EGL
