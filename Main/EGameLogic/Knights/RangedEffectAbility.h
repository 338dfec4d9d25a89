#pragma once
// EGL::CRangedEffectAbility: the knight ability that marks every suitable
// entity within a range of the knight for some seconds (attachment
// ATTACHMENT_HERO_AFFECTED), heals them once when used, and lends them its
// damage and armor factors, which the fight code asks the knight for.  The
// marks are renewed every second while the use lasts.

#include <cstdint>

#include "EGameLogic/Knights/HeroAbility.h"
#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"

namespace EGL {

class CEntity;

class CRangedEffectAbilityProps : public CHeroAbilityProps {
public:
    static constexpr uint32_t kClassId = 0xC025B92Du;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool AffectsOwn = false;
    bool AffectsFriends = false;
    bool AffectsNeutrals = false;
    bool AffectsHostiles = false;
    bool AffectsMilitaryOnly = false;
    bool AffectsLongRangeOnly = false;
    float Range = 0.0f;
    int32_t DurationInSeconds = 0;
    float DamageFactor = 1.0f;
    float ArmorFactor = 1.0f;
    float HealthRecoveryFactor = 0.0f;
    uint32_t Effect = 0;
    uint32_t HealEffect = 0;
};

class CRangedEffectAbility : public CHeroAbility {
public:
    static constexpr uint32_t kClassId = 0xF622BC1Du;
    static constexpr uint32_t kEventUse = 0x1500C;
    static constexpr uint32_t kQueryDamageFactor = 0x1500D;
    static constexpr uint32_t kQueryArmorFactor = 0x1500E;
    static constexpr uint32_t kQueryDuration = 0x1500F;
    static constexpr uint32_t kQuerySecondsLeft = 0x15010;
    // Entity category of the military.
    static constexpr uint32_t kMilitaryCategory = 18;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The ability base, then SecondsLeft.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    // The saved charge and use are kept.
    void InitAfterLoad(CBehaviorProps* props) override;
    bool IsAbility(int32_t ability) const override { return ability == AbilityRangedEffect; }

    const CRangedEffectAbilityProps* GetRangedProps() const { return m_RangedProps; }
    // Whether an entity of the player may be marked by the knight's player.
    bool AffectsPlayer(int32_t knightPlayer, int32_t player) const;

    int32_t SecondsLeft = 0;

private:
    void Use();
    void RefreshAffected();
    void EndEffect();
    void HealAffected();
    void CreateEffectAt(uint32_t effect, const CEntity& entity) const;

    void HandleEventUse(Tw::CEvent& event);
    void HandleEverySecond(Tw::CEvent& event);
    void HandleKnockOut(Tw::CEvent& event);
    void HandleQueryDamageFactor(Tw::CEvent& event);
    void HandleQueryArmorFactor(Tw::CEvent& event);
    void HandleQueryDuration(Tw::CEvent& event);
    void HandleQuerySecondsLeft(Tw::CEvent& event);

    const CRangedEffectAbilityProps* m_RangedProps = nullptr;
};

}  // namespace EGL
