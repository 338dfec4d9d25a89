/*
 * Keeps the charge counter of one knight ability and answers events about it. AttachToEntity puts
 * five handlers on the owning entity; the one-second event then raises SecondsCharged towards the
 * recharge time, and ConsumeCharge takes it back to zero. The query and set events carry an
 * ability number, and a handler that finds it is not its own leaves the event untouched. The
 * recharge time is read from the props at each use, so InitFromProperties has to run before the
 * counter means anything.
 */
#include "EGameLogic/Knights/HeroAbility.h"

#include <algorithm>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

// The ability names with their fixed numbers, entered into the hero-ability
// ID manager when it is made.
#define EGL_HERO_ABILITY_ID(name) CStaticHeroAbilityID s_HeroAbility##name(#name, CHeroAbility::name)
// The macro uses the constant's spelling as the entered name, so AbilityBard becomes "AbilityBard"
// with number 1. Renaming a constant in CHeroAbility therefore renames the ID too.
EGL_HERO_ABILITY_ID(AbilityBard);
EGL_HERO_ABILITY_ID(AbilitySendHawk);
EGL_HERO_ABILITY_ID(AbilityPlaceBomb);
EGL_HERO_ABILITY_ID(AbilityBuildCannon);
EGL_HERO_ABILITY_ID(AbilitySummon);
EGL_HERO_ABILITY_ID(AbilityCamouflage);
EGL_HERO_ABILITY_ID(AbilityRangedEffect);
EGL_HERO_ABILITY_ID(AbilityCircularAttack);
EGL_HERO_ABILITY_ID(AbilityInflictFear);
EGL_HERO_ABILITY_ID(AbilityConvertBuildings);
EGL_HERO_ABILITY_ID(AbilityConvertSettlers);
EGL_HERO_ABILITY_ID(AbilityScoutBinoculars);
EGL_HERO_ABILITY_ID(AbilityScoutTorches);
EGL_HERO_ABILITY_ID(AbilityScoutFindResources);
EGL_HERO_ABILITY_ID(AbilitySniper);
EGL_HERO_ABILITY_ID(AbilityShuriken);
EGL_HERO_ABILITY_ID(AbilityPlaceKeg);
EGL_HERO_ABILITY_ID(AbilityMotivateWorkers);
EGL_HERO_ABILITY_ID(AbilityHeal);
EGL_HERO_ABILITY_ID(AbilityPlunder);
EGL_HERO_ABILITY_ID(AbilityTorch);
EGL_HERO_ABILITY_ID(AbilityFood);
EGL_HERO_ABILITY_ID(AbilityConvert);
EGL_HERO_ABILITY_ID(AbilityTribute);
#undef EGL_HERO_ABILITY_ID

}  // namespace

void CHeroAbility::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CHeroAbility, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CHeroAbility, SecondsCharged), "SecondsCharged",
                                Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CHeroAbility::AttachToEntity(uint32_t entityId) {
    // The ID is stored first because GetEntity takes no argument that could name the entity.
    // Without an entity no handler is added.
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    using C = CHeroAbility;
    entity->AddEventHandler(EVENT_ENTITY_EVERY_SECOND, NewHandler<Tw::CEvent>(this, &C::HandleEverySecond));
    entity->AddEventHandler(kQueryHasAbility, NewHandler<Tw::CEvent>(this, &C::HandleQueryHasAbility));
    entity->AddEventHandler(kQuerySecondsCharged, NewHandler<Tw::CEvent>(this, &C::HandleQuerySecondsCharged));
    entity->AddEventHandler(kQueryRechargeTime, NewHandler<Tw::CEvent>(this, &C::HandleQueryRechargeTime));
    entity->AddEventHandler(kEventSetSecondsCharged, NewHandler<Tw::CEvent>(this, &C::HandleEventSetSecondsCharged));
}

void CHeroAbility::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // RechargeTime reads m_Props, so the base call must come first. With a recharge time of 30 the
    // counter starts at 30.
    SecondsCharged = RechargeTime();
}

const CHeroAbilityProps* CHeroAbility::GetAbilityProps() const {
    return dynamic_cast<const CHeroAbilityProps*>(m_Props);
}

int32_t CHeroAbility::RechargeTime() const {
    const CHeroAbilityProps* props = GetAbilityProps();
    // Missing props, or props of another class, give 0, and a counter of 0 then already counts as
    // charged.
    return props != nullptr ? props->RechargeTimeSeconds : 0;
}

bool CHeroAbility::ConsumeCharge() {
    // With a recharge time of 30, a counter of 29 is refused and stays 29, while 30 is accepted
    // and becomes 0.
    if (!IsRecharged()) return false;
    SecondsCharged = 0;
    return true;
}

void CHeroAbility::HandleEverySecond(Tw::CEvent& /*event*/) {
    const CEntity* entity = GetEntity();
    // Health 0 pauses the charging without losing what was gained. The strict comparison stops the
    // counter exactly at the recharge time.
    if (entity != nullptr && entity->Health >= 1 && SecondsCharged < RechargeTime()) ++SecondsCharged;
}

void CHeroAbility::HandleQueryHasAbility(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventHeroAbilityGetInteger*>(&event);
    // Result is written only on a match, so the answer of another ability on the same entity is
    // not overwritten.
    if (query != nullptr && IsAbility(query->HeroAbility)) query->Result = 1;
}

void CHeroAbility::HandleQuerySecondsCharged(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventHeroAbilityGetInteger*>(&event);
    if (query != nullptr && IsAbility(query->HeroAbility)) query->Result = SecondsCharged;
}

void CHeroAbility::HandleQueryRechargeTime(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventHeroAbilityGetInteger*>(&event);
    if (query != nullptr && IsAbility(query->HeroAbility)) query->Result = RechargeTime();
}

void CHeroAbility::HandleEventSetSecondsCharged(Tw::CEvent& event) {
    const auto* value = dynamic_cast<const CEventHeroAbilityInteger*>(&event);
    if (value != nullptr && IsAbility(value->HeroAbility)) {
        // With a recharge time of 60, a value of 90 becomes 60 and -5 becomes 0. The inner max is
        // needed because std::clamp requires its upper bound not to be below the lower one.
        SecondsCharged = std::clamp(value->Value, 0, std::max(RechargeTime(), 0));
    }
}

}  // namespace EGL
