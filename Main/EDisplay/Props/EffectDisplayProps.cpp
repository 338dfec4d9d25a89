/*
 * Serializes an effect type's display class and its list of texture names. The class ID goes
 * through a member table; the textures follow as a collection whose names are turned into IDs by
 * the effect texture ID manager. CEffectsProps goes through a table too, but an empty one, so its
 * list of effect props is not part of the data.
 */
#include "EDisplay/Props/EffectDisplayProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kEffectDisplayPropsOptional = Tw::SerializationFlagOptional;

TW_REGISTER_CLASS(CEffectProps, CEffectProps::kClassId);

Tw::CMemberTable& EffectTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindClassID, "Class", TW_MEMBER_OFFSET(CEffectProps, Class), 4,
                                 kEffectDisplayPropsOptional, 0, nullptr);
    });
    return table;
}

Tw::CMemberTable& EffectsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    return table;
}

// Looks the manager up on each call and keeps no pointer, so a Serialize call works with the
// manager registered at that time.
Tw::CIDManager* TextureNames() {
    return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kEffectTexturesIDManagerKey));
}

}  // namespace

void CEffectProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    EffectTable().Serialize(serializer, this);
    Tw::CIDManager* textures = TextureNames();
    if (serializer->IsReading()) {
        // Reading replaces the old list; without the clear, a second read would append to it.
        Textures.clear();
        const uint32_t count = serializer->BeginOfCollection("Textures", 0, kEffectDisplayPropsOptional);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t texture = 0;
            // Names go through the registering variant, so a texture name can enter the manager by
            // being read here.
            serializer->SerializeIDOrRegister(texture, textures, "Texture", 0);
            Textures.push_back(texture);
        }
        serializer->EndOfCollection();
        return;
    }
    serializer->BeginOfCollection("Textures", static_cast<uint32_t>(Textures.size()), kEffectDisplayPropsOptional);
    for (uint32_t& texture : Textures) serializer->SerializeIDOrRegister(texture, textures, "Texture", 0);
    serializer->EndOfCollection();
}

void CEffectProps::CollectResourceIDs(std::vector<uint32_t>&, std::vector<uint32_t>&) const {}

void CEffectsProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    EffectsTable().Serialize(serializer, this);
}

}  // namespace ED
