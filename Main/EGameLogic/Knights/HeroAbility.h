#pragma once
// EGL::CHeroAbility: the base of a knight's abilities.  An ability is ready
// when it is made, is emptied when used, and charges one second a second
// up to its props' recharge time while the knight is not knocked out.  It
// answers the charge queries of the script and the interface for its own
// ability number.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "TwLib/Events/Event.h"

namespace EGL {

class CHeroAbilityProps;

class CHeroAbility : public CBehavior {
public:
    // The ability numbers (the static hero ability IDs).
    enum EAbility : int32_t {
        AbilityBard = 1,
        AbilitySendHawk = 2,
        AbilityPlaceBomb = 3,
        AbilityBuildCannon = 4,
        AbilitySummon = 5,
        AbilityCamouflage = 6,
        AbilityRangedEffect = 7,
        AbilityCircularAttack = 8,
        AbilityInflictFear = 9,
        AbilityConvertBuildings = 10,
        AbilityConvertSettlers = 11,
        AbilityScoutBinoculars = 12,
        AbilityScoutTorches = 13,
        AbilityScoutFindResources = 14,
        AbilitySniper = 15,
        AbilityShuriken = 16,
        AbilityPlaceKeg = 17,
        AbilityMotivateWorkers = 18,
        AbilityHeal = 19,
        AbilityPlunder = 20,
        AbilityTorch = 21,
        AbilityFood = 22,
        AbilityConvert = 23,
        AbilityTribute = 24,
    };
    static constexpr uint32_t kQueryHasAbility = 0x15002;
    static constexpr uint32_t kQuerySecondsCharged = 0x15008;
    static constexpr uint32_t kQueryRechargeTime = 0x15009;
    static constexpr uint32_t kEventSetSecondsCharged = 0x1500A;

    // The base, then SecondsCharged.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // A new ability is fully charged.
    void InitFromProperties(CBehaviorProps* props) override;

    virtual bool IsAbility(int32_t ability) const = 0;
    bool IsRecharged() const { return SecondsCharged >= RechargeTime(); }
    // Empties a charged ability: false (and nothing changes) when it is not.
    bool ConsumeCharge();
    int32_t RechargeTime() const;
    const CHeroAbilityProps* GetAbilityProps() const;

    int32_t SecondsCharged = 0;

private:
    void HandleEverySecond(Tw::CEvent& event);
    void HandleQueryHasAbility(Tw::CEvent& event);
    void HandleQuerySecondsCharged(Tw::CEvent& event);
    void HandleQueryRechargeTime(Tw::CEvent& event);
    void HandleEventSetSecondsCharged(Tw::CEvent& event);
};

}  // namespace EGL
