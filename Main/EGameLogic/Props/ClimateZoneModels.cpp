/*
 * Holds weighted model lists per climate zone, draws a model from them and reads or writes them as
 * nested blocks. FindModels decides which list applies, and both the draw and the collecting of
 * models go through it, so the fallback to the generic zone is the same for both. Reading replaces
 * the whole map; writing walks it in zone ID order.
 */
#include "EGameLogic/Props/ClimateZoneModels.h"

#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {


Tw::CMemberTable& ModelProbabilityTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SModelProbability, Model), kModelsIDManagerKey, "Model",
                                   0);
        // Percentage is a relative weight: the draw scales to the sum of the list, so the values
        // need not add up to 100.
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SModelProbability, Percentage), "Percentage", 0);
    });
    return table;
}

}  // namespace

const char* const CClimateZoneDependentModels::kChooseModelCaller =
    "unsigned int EGL::CClimateZoneDependentModels::ChooseModelForClimateZone(unsigned int) const";

void SModelProbability::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    ModelProbabilityTable().Serialize(serializer, this);
}

const CClimateZoneDependentModels::ModelList* CClimateZoneDependentModels::FindModels(uint32_t zone) const {
    auto found = Zones.find(zone);
    // A zone that has an entry with an empty list does not fall back; only a missing entry leads
    // to the generic one.
    if (found != Zones.end()) return &found->second;
    const uint32_t generic = CLIMATE_ZONE_GENERIC.GetID();
    if (zone == generic) return nullptr;
    found = Zones.find(generic);
    return found != Zones.end() ? &found->second : nullptr;
}

uint32_t CClimateZoneDependentModels::ChooseModelForClimateZone(uint32_t zone) const {
    const ModelList* models = FindModels(zone);
    if (models == nullptr) return 0;
    float total = 0.0f;
    for (const SModelProbability& choice : *models) {
        // Weights of zero or less are left out here and skipped again below; both loops must use
        // the same test, or the ranges would not match the total.
        if (choice.Percentage > 0.0f) total += choice.Percentage;
    }
    float r = GetLogicRandom16(kChooseModelCaller).RandomFloat(0.0f, total);
    // The check stands after the draw, so an empty list uses up a random number just as a filled
    // one does.
    if (models->empty()) return 0;
    for (const SModelProbability& choice : *models) {
        if (!(choice.Percentage > 0.0f)) continue;
        // With weights 30, 0 and 70 the total is 100; a draw of 45 passes the first entry, leaves
        // 15, skips the second and picks the third, as 70 is greater than 15.
        if (choice.Percentage > r) return choice.Model;
        r -= choice.Percentage;
    }
    // Reached when no weight is positive, or when the draw equals the total: 100 in the example
    // above ends with 70 against 70, which is not greater.
    return models->front().Model;
}

void CClimateZoneDependentModels::CollectClimateZoneModels(uint32_t zone, std::vector<uint32_t>& models) const {
    const ModelList* list = FindModels(zone);
    if (list == nullptr) return;
    for (const SModelProbability& choice : *list) models.push_back(choice.Model);
}

void CClimateZoneDependentModels::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::CIDManager* climateZones = Tw::GetIDManagerByKey(kClimateZonesIDManagerKey);
    if (serializer->IsReading()) {
        Zones.clear();
        const uint32_t count = serializer->BeginOfCollection(nullptr, 0, Tw::SerializationFlagNamelessCollection);
        for (uint32_t i = 0; i < count; ++i) {
            serializer->BeginOfBlock("ClimateZoneToModelsMap", 1, 1, 0);
            uint32_t zone = 0;
            serializer->SerializeID(zone, climateZones, "ClimateZone", 0);
            ModelList list;
            serializer->BeginOfBlock("Models", 1, 1, 0);
            const uint32_t modelCount =
                serializer->BeginOfCollection(nullptr, 0, Tw::SerializationFlagNamelessCollection);
            for (uint32_t j = 0; j < modelCount; ++j) {
                SModelProbability choice;
                const uint32_t version = serializer->BeginOfBlock("ModelProbability", 1, 1, 0);
                choice.Serialize(serializer, version);
                serializer->EndOfBlock();
                list.push_back(choice);
            }
            serializer->EndOfCollection();
            serializer->EndOfBlock();
            serializer->EndOfBlock();
            Zones.emplace(zone, std::move(list));  // a repeated zone keeps its first list
        }
        serializer->EndOfCollection();
        return;
    }
    serializer->BeginOfCollection(nullptr, static_cast<uint32_t>(Zones.size()),
                                  Tw::SerializationFlagNamelessCollection);
    for (auto& [zoneId, list] : Zones) {
        // The map key is const, while SerializeID takes the ID by reference, so a copy is passed.
        uint32_t zone = zoneId;
        serializer->BeginOfBlock("ClimateZoneToModelsMap", 1, 1, 0);
        serializer->SerializeID(zone, climateZones, "ClimateZone", 0);
        serializer->BeginOfBlock("Models", 1, 1, 0);
        serializer->BeginOfCollection(nullptr, static_cast<uint32_t>(list.size()),
                                      Tw::SerializationFlagNamelessCollection);
        for (SModelProbability& choice : list) {
            const uint32_t version = serializer->BeginOfBlock("ModelProbability", 1, 1, 0);
            choice.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

}  // namespace EGL

