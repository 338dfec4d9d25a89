/*
 * Ties the stored names of a cart's props and of its effects to the members that hold them, so
 * that one description serves both reading and writing. Each class fills a static member table on
 * its first Serialize call and reuses it for every later object. The props run their table first
 * and the effect list after it, and each effect in turn goes through the table of its own class.
 * Stored data therefore has to keep this order: members, then effects.
 */
#include "EGameLogic/Civil/EntertainerBehaviorProps.h"

#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CEntertainerEffect, EGL::CEntertainerEffect::kClassId);
TW_REGISTER_CLASS(EGL::CEntertainerBehaviorProperties, EGL::CEntertainerBehaviorProperties::kClassId);

namespace EGL {

namespace {
// Carried by every member entry of both classes and by the effect list; only the base class entry
// goes without it.
constexpr uint32_t kEntertainerPropsOptional = Tw::SerializationFlagOptional;
}

void CEntertainerEffect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table holds offsets and not addresses, which is why a single static one can serve every
    // effect. The lambda runs once, when control first gets here.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using E = CEntertainerEffect;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(E, EffectType), kEffectTypesIDManagerKey, "EffectType",
                                   kEntertainerPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(E, EffectOrientation), "EffectOrientation",
                                kEntertainerPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(E, Orientation), "Orientation", kEntertainerPropsOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(E, Position), "Position",
                                                  kEntertainerPropsOptional);
    });
    table.Serialize(serializer, this);
}

void CEntertainerBehaviorProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CEntertainerBehaviorProperties;
        // Each call takes the next free entry from the builder, so the order of the calls below is
        // the order of the entries in the table.
        const auto list = [&b](uint32_t offset, const char* name, uint32_t flags) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kTaskListsIDManagerKey, name, flags);
        };
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        list(TW_MEMBER_OFFSET(P, FrameworkTaskList), "FrameworkTaskList", kEntertainerPropsOptional);
        list(TW_MEMBER_OFFSET(P, PreFrameworkTL), "PreFrameworkTL", kEntertainerPropsOptional);
        list(TW_MEMBER_OFFSET(P, PostFrameworkTL), "PostFrameworkTL", kEntertainerPropsOptional);
        list(TW_MEMBER_OFFSET(P, TaskListDefended), "TaskListDefended", kEntertainerPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, GoodType), kGoodsIDManagerKey, "GoodType",
                                   kEntertainerPropsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, PerformanceDurationInSeconds),
                                 "PerformanceDurationInSeconds", kEntertainerPropsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(P, GoodAmount), "GoodAmount", kEntertainerPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, KeepOutRange), "KeepOutRange", kEntertainerPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, EntertainerCartAtMarketSlot), kModelsIDManagerKey,
                                   "EntertainerCartAtMarketSlot", kEntertainerPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, EntertainerCartNotAtMarketSlot), kModelsIDManagerKey,
                                   "EntertainerCartNotAtMarketSlot", kEntertainerPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, PerformingEntertainerType), kEntityTypesIDManagerKey,
                                   "PerformingEntertainerType", kEntertainerPropsOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, EntertainerOffset),
                                                  "EntertainerOffset", kEntertainerPropsOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(P, PerformingEntertainerOffset),
                                                  "PerformingEntertainerOffset", kEntertainerPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, PreventsOtherEntertainers), "PreventsOtherEntertainers",
                               kEntertainerPropsOptional);
    });
    table.Serialize(serializer, this);
    // A list of objects of varying length does not fit a fixed offset entry, so it follows the
    // table. The limit is the 64 of this class, not the 256 that CEntertainerBehavior sets for the
    // effects of a running cart.
    BuildingSupport::SerializeStoredList(serializer, Effects, "Effects", kMaxEffects, kEntertainerPropsOptional,
                                         [&](CEntertainerEffect& effect) {
                                             // The block must be closed again for each effect, or
                                             // the next one would land inside it. The 1 handed to
                                             // Serialize matches the effect's
                                             // GetSerializationVersion.
                                             serializer->BeginOfBlock("Effect", 1, 1, 0);
                                             effect.Serialize(serializer, 1);
                                             serializer->EndOfBlock();
                                         });
}

}  // namespace EGL
