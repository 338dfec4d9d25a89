/*
 * Reads the health limits and effect lists for buildings, then hands out effects at random. Load
 * goes through LoadDisplayConfigFile to Serialize, which takes the two floats from a member table
 * and then the three lists in turn. The lists share one seed, so a pick from one changes what the
 * next pick from another gives.
 */
#include "EDisplay/Config/BuildingEffectsProps.h"

#include "EDisplay/Config/DisplayProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kBuildingEffectsOptional = Tw::SerializationFlagOptional;

TW_REGISTER_CLASS(CBuildingEffectsProps, CBuildingEffectsProps::kClassId);

void SerializeEffectList(Tw::ISerializer* serializer, std::vector<uint32_t>& list, const char* name) {
    Tw::CIDManager* effects = Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kEffectTypesIDManagerKey));
    const uint32_t count = serializer->BeginOfCollection(name, static_cast<uint32_t>(list.size()), kBuildingEffectsOptional);
    if (serializer->IsReading()) {
        // Reading replaces the list. An effect named twice is kept twice, so Pick chooses it more
        // often.
        list.clear();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t effect = 0;
            serializer->SerializeID(effect, effects, "Effect", 0);
            list.push_back(effect);
        }
    } else {
        for (uint32_t& effect : list) serializer->SerializeID(effect, effects, "Effect", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace

void CBuildingEffectsProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CBuildingEffectsProps, HealthNoDamageEffects),
                                "HealthNoDamageEffects", kBuildingEffectsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CBuildingEffectsProps, HealthAllDamageEffects),
                                "HealthAllDamageEffects", kBuildingEffectsOptional);
    });
    table.Serialize(serializer, this);
    SerializeEffectList(serializer, DamageEffects, "DamageEffects");
    SerializeEffectList(serializer, FireEffects, "FireEffects");
    SerializeEffectList(serializer, ConstructionEffects, "ConstructionEffects");
}

void CBuildingEffectsProps::Load(Tw::IFileSystem& fileSystem) {
    LoadDisplayConfigFile(*this, fileSystem, kBuildingEffectsFile, kBuildingEffectsRoot);
    // Has to follow the read, or the copy would miss the file's effects.
    SiegeCartEffects = ConstructionEffects;
}

uint32_t CBuildingEffectsProps::Pick(const std::vector<uint32_t>& list) {
    // The seed moves on even for an empty list. From seed 0 the first call gives 1, and 1 >> 16
    // picks element 0; the second gives 1812433254, whose upper half 27655 picks element 1 of
    // three.
    m_Seed = m_Seed * 1812433253u + 1u;
    if (list.empty()) return 0;
    return list[(m_Seed >> 16) % list.size()];
}

}  // namespace ED
