/*
 * Replaces an effect type that stands for a set of three by the member that fits the weather. The
 * one-argument ResolveSeasonalEffectType finds the precipitation and passes it to the two-argument
 * one, which looks the type up in the effect manager's props. The lookup goes one level deep: a
 * set member that is itself such a type is returned as it is. The effect class adds no behaviour
 * of its own.
 */
#include "EGameLogic/Effects/SeasonalEffectProxy.h"

#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Seasons/Climate.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CSeasonalEffectProxyProps, CSeasonalEffectProxyProps::kClassId);
TW_REGISTER_CLASS(EGL::CSeasonalEffectProxy, CSeasonalEffectProxy::kClassId);

void CEffectSet::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEffectSet, Default), kEffectTypesIDManagerKey,
                                   "Default", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEffectSet, Rain), kEffectTypesIDManagerKey, "Rain", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEffectSet, Snow), kEffectTypesIDManagerKey, "Snow", o);
    });
    table.Serialize(serializer, this);
}

void CSeasonalEffectProxyProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CSeasonalEffectProxyProps, CEffectProps>(b.Next(), nullptr, o);
        Tw::InitMemberDescMemberObject<CEffectSet>(b.Next(), TW_MEMBER_OFFSET(CSeasonalEffectProxyProps, Effects),
                                                   "Effects", o);
    });
    table.Serialize(serializer, this);
}

void CSeasonalEffectProxy::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CSeasonalEffectProxy, CEffect>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CSeasonalEffectProxyProps::CollectResourceIDs(SPreloadResourceIDs& lists) {
    CEffectProps::CollectResourceIDs(lists);
    // A type named twice in the set is also listed twice; 0 means no effect and is left out.
    for (const uint32_t type : {Effects.Default, Effects.Rain, Effects.Snow}) {
        if (type != 0) lists.Effects.push_back(type);
    }
}

uint32_t ResolveSeasonalEffectType(uint32_t effectType, int32_t precipitation) {
    const CEffectManager* manager = GetEffectManager();
    const CEffectsProps* all = manager != nullptr ? manager->GetEffectsProps() : nullptr;
    // The effect type is an index into the props list. Without a manager or props, or with an
    // index past the end, the type comes back unchanged.
    if (all == nullptr || effectType >= all->GetEffects().size()) return effectType;
    const auto* proxy = dynamic_cast<const CSeasonalEffectProxyProps*>(all->GetEffects()[effectType]);
    if (proxy == nullptr) return effectType;
    // With Default 30, Rain 31 and Snow 0, state 0 gives 30, state 1 gives 31 and state 2 gives 0.
    // So the answer can be 0, no effect, even for a valid type.
    if (precipitation < 1) return proxy->Effects.Default;
    return precipitation == 1 ? proxy->Effects.Rain : proxy->Effects.Snow;
}

uint32_t ResolveSeasonalEffectType(uint32_t effectType) {
    const ILogicForEntities* logic = GetEntityServices().Logic;
    int32_t precipitation = 0;
    if (logic != nullptr) {
        const CWeather* weather = logic->GetActiveWeather();
        // An active weather takes precedence over the logic's own precipitation value; without a
        // logic service the state stays 0, which picks Default.
        precipitation = weather != nullptr ? weather->GetPrecipitationState() : logic->GetPrecipitation();
    }
    return ResolveSeasonalEffectType(effectType, precipitation);
}

}  // namespace EGL
