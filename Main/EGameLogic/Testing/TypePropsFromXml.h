#pragma once

// Reads an entity type's properties from the XML members given (without the
// root element), registers the type's name under its ID if it is new, and
// computes the derived values, as the type files do for the test worlds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EGL::Testing {

// Makes the ID managers that type files name and that are missing; the
// caller owns them (for the length of a test).
inline void RegisterTypeFileIDManagers(std::vector<std::unique_ptr<Tw::CIDManager>>& owned, const char* name) {
    for (uint32_t key : {kArmorClassIDManagerKey, kLootTypesIDManagerKey, kDamageClassesIDManagerKey,
                         kUpgradeCategoriesIDManagerKey, kEntityCategoriesIDManagerKey, kOnScreenIconsIDManagerKey,
                         kLogicSoundsIDManagerKey, kSoundImpactTypesIDManagerKey, kSoundProjectileTypesIDManagerKey,
                         kTreeModelsIDManagerKey, kClimateZonesIDManagerKey}) {
        if (Tw::GetIDManagerByKey(key) == nullptr) owned.push_back(std::make_unique<Tw::CIDManager>(key, name));
    }
}

template <class TProps>
std::unique_ptr<TProps> ReadTypePropsFromXml(uint32_t type, const std::string& name, const std::string& xml) {
    Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    if (types->GetIDByName(name.c_str()) == 0) types->RegisterID(name.c_str(), type);
    auto props = std::make_unique<TProps>();
    auto stream = std::make_unique<Tw::CMemoryStream>();
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n" + xml + "</root>\n";
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    props->Serialize(reader.get(), 1);
    reader->EndOfBlock();
    props->ComputeDerivedValues();
    props->ForceNoPlayer = false;
    return props;
}

}  // namespace EGL::Testing
