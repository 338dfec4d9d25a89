/*
 * Loads a hero type's factors and hands them out by number. Serialize fills the members through a
 * table shared by all objects, StoredParameter maps a kind to its member, and GetParameter filters
 * that result, so outside callers see either a finite factor or -1.0. Find is the way in from an
 * entity type: it picks the hero props out of the type's behavior list.
 */
#include "EGameLogic/Props/HeroBehaviorProps.h"

#include <cmath>

#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

void CHeroBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The stored order puts reputation before diplomacy.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CHeroBehaviorProps;
        constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
        // The base class entry comes first, so the inherited members are handled before the hero's
        // own factors.
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, SermonParameter), "SermonParameter", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, FestivalParameter), "FestivalParameter", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, TradeParameter), "TradeParameter", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, TaxParameter), "TaxParameter", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, ReputationParameter), "ReputationParameter",
                                kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, DiplomacyParameter), "DiplomacyParameter",
                                kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MilitaryParameter), "MilitaryParameter", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, UpgradeParameter), "UpgradeParameter", kOptional);
    });
    table.Serialize(serializer, this);
}

float CHeroBehaviorProps::GetParameter(int32_t kind) const {
    const float value = StoredParameter(kind);
    // A type file's "nan" or "inf" would spread into every cost and tax the
    // factor scales: such a factor counts as not set.
    return std::isfinite(value) ? value : -1.0f;
}

float CHeroBehaviorProps::StoredParameter(int32_t kind) const {
    switch (kind) {
        // Kinds 5 and 6 are diplomacy, then reputation, the reverse of the table above. Kinds are
        // therefore not positions in the table, and the two orders must be kept apart.
        case 1: return SermonParameter;
        case 2: return FestivalParameter;
        case 3: return TradeParameter;
        case 4: return TaxParameter;
        case 5: return DiplomacyParameter;
        case 6: return ReputationParameter;
        case 7: return MilitaryParameter;
        case 8: return UpgradeParameter;
        // Kind 0 or 9, for example, ends here and looks the same to the caller as a factor that
        // was left out.
        default: return -1.0f;
    }
}

const CHeroBehaviorProps* CHeroBehaviorProps::Find(const CEntityProps* type) {
    if (type == nullptr) return nullptr;
    for (const CBehaviorProps* behavior : type->Behaviors) {
        // The first match wins. A null entry in the list is harmless, since dynamic_cast of a null
        // pointer gives null and the loop moves on.
        if (const auto* hero = dynamic_cast<const CHeroBehaviorProps*>(behavior)) return hero;
    }
    return nullptr;
}

}  // namespace EGL

TW_REGISTER_CLASS(EGL::CHeroBehaviorProps, EGL::CHeroBehaviorProps::kClassId);
