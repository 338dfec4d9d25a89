/*
 * Creates one logic effect for each type listed in the props and remembers the IDs, so that the
 * effects can be removed together with their entity. The props class reads the type list and names
 * the types to preload; InitFromProperties turns the list into effects, and OnEntityRemoved takes
 * them out again. The ID list ties these steps together and is stored with the behavior, so a
 * loaded one can still find its effects.
 */
#include "EGameLogic/VisualSlots/PermanentEffectBehavior.h"

#include "EGameLogic/Buildings/StoredList.h"
#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CPermanentEffectBehaviorProps, EGL::CPermanentEffectBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CPermanentEffectBehavior, EGL::CPermanentEffectBehavior::kClassId);

namespace EGL {
namespace {

// Effects are identified like entities: a slot of 65,535 with its counter.
constexpr uint32_t kPermanentEffectsMaxStored = 65536;

}  // namespace

void CPermanentEffectBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CPermanentEffectBehaviorProps, CBehaviorProps>(b.Next(), nullptr,
                                                                                    Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEffectTypesIDManagerKey);
    BuildingSupport::SerializeStoredList(serializer, EffectTypes, "EffectTypes", kMaxEffectTypes,
                                         Tw::SerializationFlagOptional, [&](uint32_t& type) {
                                             serializer->SerializeID(type, types, "EffectType", 0);
                                         });
}

void CPermanentEffectBehaviorProps::CollectResourceIDs(SPreloadResourceIDs& lists) {
    for (const uint32_t type : EffectTypes) {
        // Zero entries of the list are not passed on for loading.
        if (type != 0) lists.Effects.push_back(type);
    }
}

void CPermanentEffectBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CPermanentEffectBehavior, CBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
    // Only the IDs are stored here, not the effects they stand for.
    BuildingSupport::SerializeStoredList(serializer, Effects, "Effects", kPermanentEffectsMaxStored,
                                         Tw::SerializationFlagOptional,
                                         [&](int32_t& id) { serializer->SerializeInt32(id, "ID", 0); });
}

// The class of the props is checked before anything is created; null props fail the cast too and
// delete the entity. Each call appends to Effects without clearing it, so a second call would add
// a second set.
void CPermanentEffectBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    CEntity* entity = GetEntity();
    const auto* permanent = dynamic_cast<const CPermanentEffectBehaviorProps*>(props);
    if (permanent == nullptr) {
        if (entity != nullptr) entity->Delete(false);
        return;
    }
    CEffectManager* effects = GetEffectManager();
    // Without an entity there is no place to put the effects, and without a manager nothing can
    // create them; the list then stays as it was.
    if (entity == nullptr || effects == nullptr) return;
    for (const uint32_t type : permanent->EffectTypes) {
        CEffectCreator creator;
        creator.Type = type;
        creator.Position = entity->GetPosition();
        creator.Orientation = entity->Orientation;
        creator.PlayerID = 0;
        const uint32_t id = effects->CreateEffect(creator);
        // An ID of 0 means that no effect was made. Such a type is left out, so Effects can be
        // shorter than EffectTypes and the two lists need not match by index.
        if (id != 0) Effects.push_back(static_cast<int32_t>(id));
    }
}

void CPermanentEffectBehavior::OnEntityRemoved(bool keepEffect) {
    // The ID list is kept along with the effects.
    if (keepEffect) return;
    CEffectManager* effects = GetEffectManager();
    while (!Effects.empty()) {
        const uint32_t id = static_cast<uint32_t>(Effects.back());
        // The ID leaves the list before its effect is looked up, so the loop ends even when there
        // is no manager or the effect is already gone.
        Effects.pop_back();
        if (CEffect* effect = effects != nullptr ? effects->LookupEntityByID(id) : nullptr) {
            effect->RemoveFromLogic(false);
        }
    }
}

}  // namespace EGL
