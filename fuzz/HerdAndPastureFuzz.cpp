// Feeds arbitrary stored pastures and herd territories to their readers:
// the first byte chooses the saved pasture entity (0), the pasture type
// props (1), the plant eaters' (2) or the predators' (3) territory props,
// the saved predators' territory (4), the farm animals' props (5), a saved
// farm animal's behaviour (6), the flocking props (7), a saved flocking
// behaviour (8), the alertable props (9), a saved alertable behaviour
// (10), the den props (11), a saved den (12), the bee hive's behaviour
// props (13), a saved bee hive behaviour (14), the bee hive's building
// props (15), the farmers' props (16) or a saved farmer (17); the rest is the "root" block in any
// serialized form.  What reads is written again and must read back the
// same.  Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Animals/AlertableBehavior.h"
#include "EGameLogic/Animals/AnimalDen.h"
#include "EGameLogic/Animals/BeeHive.h"
#include "EGameLogic/Animals/CarnivoreTerritoryBehavior.h"
#include "EGameLogic/Animals/FarmAnimalBehavior.h"
#include "EGameLogic/Animals/FlockingBehavior.h"
#include "EGameLogic/Animals/HerbivoreTerritoryBehavior.h"
#include "EGameLogic/Buildings/Pasture.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Settlers/FarmerBehavior.h"
#include "FuzzSupport.h"
#include "SampleTypeData.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

bool HerdFuzzSame(const EGL::CPastureProperties& a, const EGL::CPastureProperties& b) {
    return a.SlotPositions == b.SlotPositions && a.NavCenter == b.NavCenter;
}

bool HerdFuzzSame(const EGL::CHerbivoreTerritoryBehaviorProps& a, const EGL::CHerbivoreTerritoryBehaviorProps& b) {
    return a.RequiredResourceType == b.RequiredResourceType && a.Migrates == b.Migrates;
}

bool HerdFuzzSame(const EGL::CCarnivoreTerritoryBehaviorProps& a, const EGL::CCarnivoreTerritoryBehaviorProps& b) {
    return a.PrimaryHuntableCategory == b.PrimaryHuntableCategory && a.FoodGoodCategory == b.FoodGoodCategory &&
           a.FeedTaskList == b.FeedTaskList && a.IdleTaskList == b.IdleTaskList;
}

bool HerdFuzzSame(const EGL::CCarnivoreTerritoryBehavior& a, const EGL::CCarnivoreTerritoryBehavior& b) {
    // A read hunt state is one of the hunt's steps.
    return a.PreyStatus >= 0 && a.PreyStatus <= EGL::CCarnivoreTerritoryBehavior::PreyLeavingRaid &&
           a.PreyStatus == b.PreyStatus && a.Hunting == b.Hunting && a.CarcassType == b.CarcassType &&
           a.ClosestEntity == b.ClosestEntity;
}

bool HerdFuzzSame(const EGL::CFarmAnimalBehaviorProps& a, const EGL::CFarmAnimalBehaviorProps& b) {
    return a.GoodType == b.GoodType && a.FarmType == b.FarmType && a.InitTaskList == b.InitTaskList &&
           a.FleeFromPastureTL == b.FleeFromPastureTL && a.IllEffect2 == b.IllEffect2 &&
           (a.CalmDownDurationInSecondsAfterFleeing == b.CalmDownDurationInSecondsAfterFleeing ||
            a.CalmDownDurationInSecondsAfterFleeing != a.CalmDownDurationInSecondsAfterFleeing);
}

bool HerdFuzzSame(const EGL::CFarmAnimalBehavior& a, const EGL::CFarmAnimalBehavior& b) {
    return a.PastureSlot == b.PastureSlot && a.LifeCycleOutsidePastureCanBeginTurn == b.LifeCycleOutsidePastureCanBeginTurn &&
           a.IllEffect1 == b.IllEffect1 && a.Ill == b.Ill && a.Thirsty == b.Thirsty &&
           a.SkipDestinationClearing == b.SkipDestinationClearing && a.CheckForFarmCounter == b.CheckForFarmCounter;
}

bool HerdFuzzSame(const EGL::CFlockingBehaviorProps& a, const EGL::CFlockingBehaviorProps& b) {
    return a.Mates == b.Mates && a.Limit == b.Limit && a.SpeedToAnimationMap.size() == b.SpeedToAnimationMap.size() &&
           a.CruisingIntervalTurns == b.CruisingIntervalTurns &&
           a.EnemyWeight >= 1.0f;
}

bool HerdFuzzSame(const EGL::CFlockingBehavior& a, const EGL::CFlockingBehavior& b) {
    // The slots are always nine; the enemies stay within their bound.
    return a.Enemies == b.Enemies && a.Enemies.size() <= EGL::CFlockingBehavior::kMaxStoredEnemies &&
           a.FlockLimit == b.FlockLimit && a.FlockingBehaviorFlags == b.FlockingBehaviorFlags &&
           a.LastMovementTurn == b.LastMovementTurn;
}

bool HerdFuzzSame(const EGL::CAlertableBehaviorProps& a, const EGL::CAlertableBehaviorProps& b) {
    // A category read is one of the names or none.
    return (a.AlertableByCategory < 20 || a.AlertableByCategory == EGL::CAlertableBehaviorProps::kNoCategory) &&
           a.AlertableByCategory == b.AlertableByCategory && a.Radius == b.Radius &&
           a.TurnsTillAlert == b.TurnsTillAlert && a.RequiredFamiliarityToAvoidAlert == b.RequiredFamiliarityToAvoidAlert;
}

bool HerdFuzzSame(const EGL::CAlertableBehavior& a, const EGL::CAlertableBehavior& b) {
    return a.TurnsCounter == b.TurnsCounter && a.AlertEnabled == b.AlertEnabled;
}

bool HerdFuzzSame(const EGL::CDenProperties& a, const EGL::CDenProperties& b) {
    // Read stay times are sound: not below 0, the minimum not above the maximum.
    return a.RemainInDenMinSeconds >= 0.0f && a.RemainInDenMinSeconds <= a.RemainInDenMaxSeconds &&
           a.RemainInDenMinSeconds == b.RemainInDenMinSeconds && a.RemainInDenMaxSeconds == b.RemainInDenMaxSeconds &&
           a.NumberOfAnimals == b.NumberOfAnimals && a.AnimalType == b.AnimalType && a.FleeToDenTL == b.FleeToDenTL &&
           a.RoamOutsideDenTL == b.RoamOutsideDenTL;
}

bool HerdFuzzSame(const EGL::CBeeHiveBehaviorProps& a, const EGL::CBeeHiveBehaviorProps& b) {
    return a.Swarm.SwarmEffect == b.Swarm.SwarmEffect && a.Swarm.GoodType == b.Swarm.GoodType;
}

bool HerdFuzzSame(const EGL::CBeeHiveProps& a, const EGL::CBeeHiveProps& b) {
    return a.Swarm.SwarmEffect == b.Swarm.SwarmEffect && a.Swarm.GoodType == b.Swarm.GoodType;
}

bool HerdFuzzSame(const EGL::CBeeHiveBehavior& a, const EGL::CBeeHiveBehavior& b) { return a.BeeEffect == b.BeeEffect; }

bool HerdFuzzSame(const EGL::CFarmerBehaviorProps& a, const EGL::CFarmerBehaviorProps& b) {
    return a.FindFieldTaskList == b.FindFieldTaskList && a.WorkTaskList == b.WorkTaskList &&
           a.FieldCategory == b.FieldCategory && a.HarvestDurationInThousands == b.HarvestDurationInThousands &&
           a.FetchMedicineTL == b.FetchMedicineTL && a.MedicineGoodCatgory == b.MedicineGoodCatgory &&
           a.MedicineProviderCategory == b.MedicineProviderCategory && a.FetchWaterTL == b.FetchWaterTL &&
           a.WorkBuilding == b.WorkBuilding;
}

bool HerdFuzzSame(const EGL::CFarmerBehavior& a, const EGL::CFarmerBehavior& b) {
    const auto same = [](float x, float y) { return x == y || (x != x && y != y); };
    return same(a.PositionOfHarvestableEntity.X, b.PositionOfHarvestableEntity.X) &&
           same(a.PositionOfHarvestableEntity.Y, b.PositionOfHarvestableEntity.Y) &&
           a.LastHarvestedAmount == b.LastHarvestedAmount && a.PreviousHarvestable == b.PreviousHarvestable &&
           a.ReservedGoodType == b.ReservedGoodType && a.LastTurnHarvestableValidated == b.LastTurnHarvestableValidated &&
           a.MissingGoodType == b.MissingGoodType;
}

// What reads writes itself again and reads back the same.
template <class T>
void HerdFuzzRoundTrip(const uint8_t* data, size_t size) {
    T object;
    if (!TwFuzz::ReadRootBlock(data, size, object)) return;
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        const std::string written = TwFuzz::WriteRootBlock(object, mode);
        T again;
        if (!TwFuzz::ReadRootBlock(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !HerdFuzzSame(object, again)) {
            abort();
        }
    }
}

void HerdFuzzSeed(const char* folder, const std::string& name, char kind, const std::string& block) {
    TwFuzz::WriteSeed(folder, name, std::string(1, kind) + block);
}

EGL::CDen* NewDen() { return dynamic_cast<EGL::CDen*>(EGL::NewEntityOfClass(EGL::CDen::kClassId)); }

EGL::CPasture* NewPasture() {
    return dynamic_cast<EGL::CPasture*>(EGL::NewEntityOfClass(EGL::CPasture::kClassId));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The sample types give the names the readers look up; entities take
    // their IDs from a manager.  Both live as long as the run.
    static GGlue::CGluePropsMgr* typeData = new GGlue::CGluePropsMgr();
    static EGL::SGameLogicInit init{};
    TwFuzz::LoadSampleTypeData(*typeData, init);
    static EGL::CEntityManager* manager = EGL::CreateEntityManager();
    (void)manager;
    if (const char* folder = TwFuzz::SeedFolder()) {
        EGL::CPasture* pasture = NewPasture();
        pasture->PastureSlots.resize(4);
        pasture->PastureSlots[1].EntityID = 65538;
        pasture->PastureSlots[1].Distance = 812.5f;
        EGL::CPastureProperties props;
        props.SlotPositions = {EGL::C2DVector(-200.0f, -200.0f), EGL::C2DVector(200.0f, 200.0f)};
        EGL::CHerbivoreTerritoryBehaviorProps herbivores;
        herbivores.RequiredResourceType = Tw::GetIDManagerByKey(0xD9EDD2FDu)->GetIDByName("G_Herb");
        EGL::CCarnivoreTerritoryBehaviorProps carnivores;
        carnivores.HungerPerSecond = 0.01f;
        EGL::CCarnivoreTerritoryBehavior pack;
        pack.PreyStatus = EGL::CCarnivoreTerritoryBehavior::PreyFeeding;
        pack.Hunting = true;
        EGL::CFarmAnimalBehaviorProps farmAnimals;
        farmAnimals.GoodType = Tw::GetIDManagerByKey(0xD9EDD2FDu)->GetIDByName("G_Wool");
        farmAnimals.CalmDownDurationInSecondsAfterFleeing = 10.0f;
        EGL::CFarmAnimalBehavior sheep;
        sheep.PastureSlot = 3;
        sheep.Ill = true;
        sheep.TargetPosition = EGL::C2DVector(3000.0f, 2400.0f);
        EGL::CFlockingBehaviorProps flockProps;
        flockProps.Mates = {Tw::GetIDManagerByKey(0x68D5322Du)->GetIDByName("A_Deer")};
        flockProps.SpeedToAnimationMap.resize(2);
        EGL::CFlockingBehavior flock;
        flock.Influences[3] = EGL::C2DVector(40.0f, -30.0f);
        flock.Enemies = {65540, 65541};
        EGL::CAlertableBehaviorProps alertProps;
        alertProps.Radius = 800;
        alertProps.AlertableByCategory = 3;
        EGL::CAlertableBehavior alert;
        alert.TurnsCounter = 4;
        EGL::CDenProperties denProps;
        denProps.NumberOfAnimals = 3;
        denProps.AnimalType = Tw::GetIDManagerByKey(0x68D5322Du)->GetIDByName("A_Wolf");
        denProps.RemainInDenMinSeconds = 20.0f;
        denProps.RemainInDenMaxSeconds = 60.0f;
        EGL::CBeeHiveBehaviorProps hiveProps;
        hiveProps.Swarm.SwarmEffect = Tw::GetIDManagerByKey(0x94849E7Du)->GetIDByName("FX_BeeSwarm");
        EGL::CBeeHiveBehavior hive;
        hive.BeeEffect = 7;
        EGL::CBeeHiveProps hiveBuilding;
        hiveBuilding.Swarm.SwarmEffect = hiveProps.Swarm.SwarmEffect;
        EGL::CFarmerBehaviorProps farmerProps;
        farmerProps.FieldCategory = 1;
        farmerProps.HarvestDurationInThousands = 6000;
        farmerProps.MedicineGoodCatgory = Tw::GetIDManagerByKey(0xAF65A62Du)->GetIDByName("GC_Medicine");
        EGL::CFarmerBehavior farmer;
        farmer.PositionOfHarvestableEntity = EGL::C2DVector(5400.0f, 3000.0f);
        farmer.LastHarvestedAmount = 3;
        farmer.PreviousHarvestable = 65540;
        farmer.ReservedGoodType = Tw::GetIDManagerByKey(0xD9EDD2FDu)->GetIDByName("G_Medicine");
        farmer.LastTurnHarvestableValidated = 120;
        EGL::CDen* den = NewDen();
        den->LeaveTurns = {412, 380, 215};
        den->EnemyNear = true;
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            const std::string m = std::to_string(mode);
            HerdFuzzSeed(folder, "farmerprops" + m, '\20', TwFuzz::WriteRootBlock(farmerProps, mode));
            HerdFuzzSeed(folder, "farmer" + m, '\21', TwFuzz::WriteRootBlock(farmer, mode));
            HerdFuzzSeed(folder, "hiveprops" + m, '\15', TwFuzz::WriteRootBlock(hiveProps, mode));
            HerdFuzzSeed(folder, "hive" + m, '\16', TwFuzz::WriteRootBlock(hive, mode));
            HerdFuzzSeed(folder, "hivebuilding" + m, '\17', TwFuzz::WriteRootBlock(hiveBuilding, mode));
            HerdFuzzSeed(folder, "denprops" + m, '\13', TwFuzz::WriteRootBlock(denProps, mode));
            HerdFuzzSeed(folder, "den" + m, '\14', TwFuzz::WriteRootBlock(static_cast<EGL::CEntity&>(*den), mode));
            HerdFuzzSeed(folder, "alertprops" + m, '\11', TwFuzz::WriteRootBlock(alertProps, mode));
            HerdFuzzSeed(folder, "alert" + m, '\12', TwFuzz::WriteRootBlock(alert, mode));
            HerdFuzzSeed(folder, "flockprops" + m, '\7', TwFuzz::WriteRootBlock(flockProps, mode));
            HerdFuzzSeed(folder, "flock" + m, '\10', TwFuzz::WriteRootBlock(flock, mode));
            HerdFuzzSeed(folder, "pasture" + m, '\0', TwFuzz::WriteRootBlock(static_cast<EGL::CEntity&>(*pasture), mode));
            HerdFuzzSeed(folder, "props" + m, '\1', TwFuzz::WriteRootBlock(props, mode));
            HerdFuzzSeed(folder, "herbivores" + m, '\2', TwFuzz::WriteRootBlock(herbivores, mode));
            HerdFuzzSeed(folder, "carnivores" + m, '\3', TwFuzz::WriteRootBlock(carnivores, mode));
            HerdFuzzSeed(folder, "pack" + m, '\4', TwFuzz::WriteRootBlock(pack, mode));
            HerdFuzzSeed(folder, "farmanimals" + m, '\5', TwFuzz::WriteRootBlock(farmAnimals, mode));
            HerdFuzzSeed(folder, "sheep" + m, '\6', TwFuzz::WriteRootBlock(sheep, mode));
        }
        delete pasture;
        delete den;
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 18)) return 0;
    const uint8_t kind = data[0] % 18;
    ++data;
    --size;
    if (kind == 0) {
        EGL::CPasture* pasture = NewPasture();
        if (pasture == nullptr) abort();
        TwFuzz::ReadRootBlock(data, size, static_cast<EGL::CEntity&>(*pasture));
        delete pasture;
    } else if (kind == 1) {
        HerdFuzzRoundTrip<EGL::CPastureProperties>(data, size);
    } else if (kind == 2) {
        HerdFuzzRoundTrip<EGL::CHerbivoreTerritoryBehaviorProps>(data, size);
    } else if (kind == 3) {
        HerdFuzzRoundTrip<EGL::CCarnivoreTerritoryBehaviorProps>(data, size);
    } else if (kind == 4) {
        HerdFuzzRoundTrip<EGL::CCarnivoreTerritoryBehavior>(data, size);
    } else if (kind == 5) {
        HerdFuzzRoundTrip<EGL::CFarmAnimalBehaviorProps>(data, size);
    } else if (kind == 6) {
        HerdFuzzRoundTrip<EGL::CFarmAnimalBehavior>(data, size);
    } else if (kind == 7) {
        HerdFuzzRoundTrip<EGL::CFlockingBehaviorProps>(data, size);
    } else if (kind == 8) {
        HerdFuzzRoundTrip<EGL::CFlockingBehavior>(data, size);
    } else if (kind == 9) {
        HerdFuzzRoundTrip<EGL::CAlertableBehaviorProps>(data, size);
    } else if (kind == 10) {
        HerdFuzzRoundTrip<EGL::CAlertableBehavior>(data, size);
    } else if (kind == 11) {
        HerdFuzzRoundTrip<EGL::CDenProperties>(data, size);
    } else if (kind == 12) {
        EGL::CDen* den = NewDen();
        if (den == nullptr) abort();
        TwFuzz::ReadRootBlock(data, size, static_cast<EGL::CEntity&>(*den));
        if (den->LeaveTurns.size() > EGL::CDen::kMaxLeaveTurns) abort();
        delete den;
    } else if (kind == 13) {
        HerdFuzzRoundTrip<EGL::CBeeHiveBehaviorProps>(data, size);
    } else if (kind == 14) {
        HerdFuzzRoundTrip<EGL::CBeeHiveBehavior>(data, size);
    } else if (kind == 15) {
        HerdFuzzRoundTrip<EGL::CBeeHiveProps>(data, size);
    } else if (kind == 16) {
        HerdFuzzRoundTrip<EGL::CFarmerBehaviorProps>(data, size);
    } else {
        HerdFuzzRoundTrip<EGL::CFarmerBehavior>(data, size);
    }
    return 0;
}
