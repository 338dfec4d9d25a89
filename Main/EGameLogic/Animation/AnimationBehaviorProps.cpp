/*
 * Stores and loads the properties of the animation behaviors and picks the animation set for a
 * model. Each member table begins with its base class, so inherited members come before a class's
 * own. The extended class handles its two ids through the table and its per-model list by hand
 * afterwards; GetAnimSetForModel searches that list before it falls back to AnimSet.
 */
#include "EGameLogic/Animation/AnimationBehaviorProps.h"

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Props/ModelSet.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CAnimationBehaviorProps, EGL::CAnimationBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CAnimationBehaviorExProps, EGL::CAnimationBehaviorExProps::kClassId);

namespace EGL {

void CAnimationBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CAnimationBehaviorProps, CBehaviorProps>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CAnimationBehaviorExProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // Static, so it is built on the first call and shared by all objects; it may hold offsets, but
    // nothing taken from this object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CAnimationBehaviorExProps;
        Tw::InitMemberDescBaseClass<P, CAnimationBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, AnimSet), CAnimationSets::kAnimSetsKey, "AnimSet",
                                   Tw::SerializationFlagOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, DefaultAnimation), CAnimCategory::kAnimationsKey,
                                   "DefaultAnimation", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
    Tw::CIDManager* models = Tw::GetIDManagerByKey(kModelsIDManagerKey);
    Tw::CIDManager* sets = Tw::GetIDManagerByKey(CAnimationSets::kAnimSetsKey);
    BuildingSupport::SerializeStoredList(serializer, ExtraAnimSets, "ExtraAnimSets", kMaxExtraAnimSets,
                                         Tw::SerializationFlagOptional, [&](SExtraAnimSet& entry) {
                                             serializer->BeginOfBlock("ExtraAnimSet", 1, version, 0);
                                             serializer->SerializeID(entry.Model, models, "Model", 0);
                                             serializer->SerializeID(entry.AnimSet, sets, "AnimSet", 0);
                                             serializer->EndOfBlock();
                                         });
}

uint32_t CAnimationBehaviorExProps::GetAnimSetForModel(uint32_t model) const {
    for (const SExtraAnimSet& entry : ExtraAnimSets) {
        // Model 0 means no model and takes the default even if an entry stores 0. The first match
        // wins: with AnimSet 3 and entries 5 to 8 and 5 to 9, model 5 gives 8 and model 6 gives 3.
        if (entry.Model == model && model != 0) return entry.AnimSet;
    }
    return AnimSet;
}

}  // namespace EGL
