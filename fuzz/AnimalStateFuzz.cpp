// Feeds arbitrary serialized animal state through its readers: the first
// byte chooses the animal type props (as a type file holds them, with their
// list of inactive seasons) or a stored animal (as a saved game holds it,
// with its flee search range); the rest is the file, in any serialized
// form.  Whatever reads is written again and must read back the same.  Bad
// input must end in Tw::CException, never in a crash, a hang or unbounded
// memory.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/AnimalProps.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Seasons/Climate.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// The ID managers the animal props and the animal name their members through.
constexpr uint32_t kAnimalFuzzKeys[] = {
    EGL::kEntityTypesIDManagerKey,          EGL::kModelsIDManagerKey,        EGL::kTaskListsIDManagerKey,
    EGL::kTaskTypesIDManagerKey,            EGL::kArmorClassIDManagerKey,    EGL::kGoodsIDManagerKey,
    EGL::kOnScreenIconsIDManagerKey,        EGL::kLogicSoundsIDManagerKey,   EGL::kSoundImpactTypesIDManagerKey,
    EGL::kSoundProjectileTypesIDManagerKey, EGL::kEffectTypesIDManagerKey,   EGL::kTreeModelsIDManagerKey,
    EGL::kClimateZonesIDManagerKey,         EGL::kEntityCategoriesIDManagerKey, EGL::kSeasonsIDManagerKey};

void AnimalFuzzSetUp() {
    static const bool done = [] {
        TwFuzz::RegisterTwoNameIDManagers(kAnimalFuzzKeys, "AnimalStateFuzz");
        return EGL::CreateEntityManager() != nullptr;
    }();
    (void)done;
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool AnimalFuzzSame(const EGL::CAnimalProps& a, const EGL::CAnimalProps& b) {
    return a.InactiveSeasons == b.InactiveSeasons && a.DefaultTaskList == b.DefaultTaskList &&
           a.FleeTaskList == b.FleeTaskList && SameFloat(a.ShyRange, b.ShyRange) &&
           SameFloat(a.TerritoryRadius, b.TerritoryRadius) && a.IsOnPredefinedPath == b.IsOnPredefinedPath;
}

bool AnimalFuzzSame(const EGL::CAnimal& a, const EGL::CAnimal& b) {
    // A read radius is a finite number at or above 0, and its square follows it.
    if (!(a.TerritoryRadius >= 0.0f) || !std::isfinite(a.TerritoryRadius)) return false;
    return a.TerritoryRadius == b.TerritoryRadius && a.GetTerritoryRadiusSquared() == b.GetTerritoryRadiusSquared() &&
           a.NextWanderTurn == b.NextWanderTurn && a.NextSeasonCheckTurn == b.NextSeasonCheckTurn &&
           a.FleeingEnabled == b.FleeingEnabled && a.FleeSearchRange.RangeIndex == b.FleeSearchRange.RangeIndex &&
           a.FleeSearchRange.GetRanges().size() == b.FleeSearchRange.GetRanges().size();
}

void DeleteAnimal(EGL::CEntity* entity) {
    if (entity == nullptr) return;
    entity->DetachAll();
    delete entity;
}

template <class T>
void AnimalFuzzRoundTrip(T& object, T& again) {
    TwFuzz::RootBlockRoundTrip(object, again, [](const T& a, const T& b) { return AnimalFuzzSame(a, b); });
}

EGL::CAnimal* NewAnimal() { return dynamic_cast<EGL::CAnimal*>(EGL::NewEntityOfClass(EGL::CAnimal::kClassId)); }

void WriteAnimalFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    AnimalFuzzSetUp();
    EGL::CAnimalProps props;
    props.InactiveSeasons = {1, 2};
    props.DefaultTaskList = 1;
    props.FleeTaskList = 2;
    props.ShyRange = 600.0f;
    EGL::CAnimal* animal = NewAnimal();
    if (animal != nullptr) {
        animal->SetTerritoryRadius(2000.0f);
        animal->FleeSearchRange.SetMinSearchFrequency(5);
        animal->FleeSearchRange.SetMinRange(600.0f);
    }
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "props-" + std::to_string(mode), std::string(1, '\x01') + TwFuzz::WriteRootBlock(props, mode));
        if (animal != nullptr) {
            TwFuzz::WriteSeed(folder, "animal-" + std::to_string(mode), std::string(1, '\0') + TwFuzz::WriteRootBlock(*animal, mode));
        }
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteAnimalFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    AnimalFuzzSetUp();
    if ((data[0] & 1) != 0) {
        EGL::CAnimalProps props;
        if (!TwFuzz::ReadRootBlock(data + 1, size - 1, props)) return 0;
        EGL::CAnimalProps again;
        AnimalFuzzRoundTrip(props, again);
        return 0;
    }
    EGL::CAnimal* animal = NewAnimal();
    EGL::CAnimal* again = NewAnimal();
    if (animal != nullptr && again != nullptr && TwFuzz::ReadRootBlock(data + 1, size - 1, *animal)) {
        AnimalFuzzRoundTrip(*animal, *again);
    }
    DeleteAnimal(animal);
    DeleteAnimal(again);
    return 0;
}
