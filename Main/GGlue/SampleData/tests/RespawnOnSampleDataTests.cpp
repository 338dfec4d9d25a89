// Entities that grow back on a running logic over the sample data: the deer
// spawn point that keeps its game around it, and the oak sapling that turns
// into an oak once its time has come and its place is free; the placement
// test both use.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Resources/RespawnResourceBlockingEntityBehavior.h"
#include "EGameLogic/Resources/RespawnResourceEntityBehavior.h"
#include "EGameLogic/Resources/SpawnPlacement.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

constexpr int32_t kTurnsASecond = 10;

class RespawnOnSampleDataTest : public CSampleLogicWorld {
protected:
    static EGL::CRespawnResourceEntityBehavior& Spawner(uint32_t id) {
        EGL::CEntity* entity = Entity(id);
        EGL::CRespawnResourceEntityBehavior* spawner =
            entity != nullptr ? entity->GetBehavior<EGL::CRespawnResourceEntityBehavior>() : nullptr;
        EXPECT_NE(spawner, nullptr);
        return *spawner;
    }
    static EGL::CRespawnResourceBlockingEntityBehavior& Sapling(uint32_t id) {
        EGL::CEntity* entity = Entity(id);
        EGL::CRespawnResourceBlockingEntityBehavior* sapling =
            entity != nullptr ? entity->GetBehavior<EGL::CRespawnResourceBlockingEntityBehavior>() : nullptr;
        EXPECT_NE(sapling, nullptr);
        return *sapling;
    }
    // The live entities of a type.
    std::vector<uint32_t> AllOf(const char* type) {
        std::vector<uint32_t> found;
        const uint32_t wanted = TypeOf(type);
        EGL::CEntityManager* manager = EGL::GetEntityManager();
        for (int32_t slot = 1; manager != nullptr && slot <= manager->GetHighestUsedSlot(); ++slot) {
            const EGL::CEntity* entity = manager->GetSlot(slot).Item;
            if (entity != nullptr && !entity->IsRemoved() && entity->EntityType == wanted) {
                found.push_back(entity->GetID());
            }
        }
        return found;
    }
};

// The spawn point fills up with deer in its first second, all near it and
// linked to it; what goes is spawned again at the rate of a full spawner;
// the links and the count survive a save and load.
TEST_F(RespawnOnSampleDataTest, TheDeerSpawnPointKeepsItsGameAroundIt) {
    const uint32_t point = Make("R_DeerSpawnPoint", 4800.0f, 4800.0f, 0);
    ASSERT_NE(point, 0u);
    Turns(kTurnsASecond + 1);
    std::vector<uint32_t> deer = AllOf("A_Deer");
    ASSERT_EQ(deer.size(), 4u);
    EXPECT_EQ(Spawner(point).GetCurrentAmount(), 4);
    for (const uint32_t id : deer) {
        EXPECT_LE(Entity(id)->GetPosition().GetDistance(EGL::C2DVector(4800.0f, 4800.0f)), 800.0f + 150.0f);
        EXPECT_NE(Entity(point)->ObservedEntities.Contains(EGL::ATTACHMENT_SPAWNER_SPAWNED, static_cast<int32_t>(id)),
                  false);
    }

    Entity(deer.front())->Delete(false);
    Turns(1);
    EXPECT_EQ(Spawner(point).GetCurrentAmount(), 3);
    Reload();
    EXPECT_EQ(Spawner(point).GetCurrentAmount(), 3);
    // About 0.02 of credit was left; 0.05 a second brings it above one
    // within twenty seconds.
    Turns(22 * kTurnsASecond);
    EXPECT_EQ(Spawner(point).GetCurrentAmount(), 4);
    EXPECT_EQ(AllOf("A_Deer").size(), 4u);
}

// A new spawner's credit is what it lacks: three with nothing spawned gives
// two in the first second without a least spawn (3, 2 and then 1 is not
// above one) and three with 0.1.
TEST_F(RespawnOnSampleDataTest, TheFirstSecondSpendsTheCreditAboveOne) {
    struct SCase {
        float MinSpawn;
        size_t Spawned;
    };
    for (const SCase& c : {SCase{0.0f, 2u}, SCase{0.1f, 3u}}) {
        for (const uint32_t id : AllOf("A_Deer")) Entity(id)->Delete(false);
        for (const uint32_t id : AllOf("R_DeerSpawnPoint")) Entity(id)->Delete(false);
        Turns(1);
        const uint32_t point = Make("R_DeerSpawnPoint", 4800.0f, 4800.0f, 0);
        ASSERT_NE(point, 0u);
        EGL::CRespawnResourceEntityBehavior& spawner = Spawner(point);
        spawner.MaxCapacity = 3;
        spawner.MaxSpawnCapacity = 2;
        spawner.MinSpawn = c.MinSpawn;
        spawner.MaxSpawn = 0.0f;
        spawner.CurrentSpawn = 3.0f;
        Turns(kTurnsASecond + 1);
        EXPECT_EQ(AllOf("A_Deer").size(), c.Spawned) << c.MinSpawn;
    }
}

// The spawn point takes its game with it when it goes.
TEST_F(RespawnOnSampleDataTest, TheSpawnsGoWithTheSpawnPoint) {
    const uint32_t point = Make("R_DeerSpawnPoint", 4800.0f, 4800.0f, 0);
    Turns(kTurnsASecond + 1);
    ASSERT_EQ(AllOf("A_Deer").size(), 4u);
    Entity(point)->Delete(false);
    Turns(2);
    EXPECT_TRUE(AllOf("A_Deer").empty());
}

// The sapling waits its drawn time, then an oak stands in its place.
TEST_F(RespawnOnSampleDataTest, ASaplingGrowsIntoAnOakWhenItsTimeHasCome) {
    const uint32_t sapling = Make("T_OakSapling", 3000.0f, 3000.0f, 0);
    ASSERT_NE(sapling, 0u);
    const int32_t target = Sapling(sapling).TargetSeconds;
    EXPECT_GE(target, 90);
    EXPECT_LE(target, 180);
    Reload();
    EXPECT_EQ(Sapling(sapling).TargetSeconds, target);
    Turns((target - 1) * kTurnsASecond);
    ASSERT_NE(Entity(sapling), nullptr);
    EXPECT_TRUE(AllOf("T_Oak").empty());
    Turns(2 * kTurnsASecond);
    EXPECT_EQ(Entity(sapling), nullptr);
    const std::vector<uint32_t> oaks = AllOf("T_Oak");
    ASSERT_EQ(oaks.size(), 1u);
    EXPECT_LT(Entity(oaks.front())->GetPosition().GetDistance(EGL::C2DVector(3000.0f, 3000.0f)), 1.0f);
}

// A unit standing on its place keeps the sapling waiting; it grows once the
// unit has gone.  A sapling whose tree cannot be made stays instead of
// vanishing with nothing in its place.
TEST_F(RespawnOnSampleDataTest, ASaplingWaitsForItsPlaceAndStaysWhenNoOakCanBeMade) {
    const uint32_t sapling = Make("T_OakSapling", 3000.0f, 3000.0f, 0);
    const uint32_t settler = Make("U_Woodcutter", 3050.0f, 3000.0f, 1);
    ASSERT_NE(settler, 0u);
    Sapling(sapling).TargetSeconds = 1;
    Turns(3 * kTurnsASecond);
    ASSERT_NE(Entity(sapling), nullptr);
    EXPECT_TRUE(AllOf("T_Oak").empty());
    Entity(settler)->Delete(false);
    Turns(2 * kTurnsASecond);
    EXPECT_EQ(Entity(sapling), nullptr);
    EXPECT_EQ(AllOf("T_Oak").size(), 1u);

    // A sapling that replaced an oak and passes it on grows what its list
    // names; when that cannot be made, the sapling stays.
    const uint32_t lost = Make("T_OakSapling", 6000.0f, 3000.0f, 0);
    ASSERT_NE(lost, 0u);
    auto& props = const_cast<EGL::CRespawnResourceBlockingEntityBehaviorProps&>(
        dynamic_cast<const EGL::CRespawnResourceBlockingEntityBehaviorProps&>(*Sapling(lost).GetProps()));
    const std::vector<uint32_t> types = props.SpawnTypes;
    props.SpawnTypes = {0xFFFFu};
    props.PassOriginalType = true;
    Sapling(lost).OriginalEntityType = TypeOf("T_Oak");
    Sapling(lost).TargetSeconds = 1;
    Turns(3 * kTurnsASecond);
    props.SpawnTypes = types;
    props.PassOriginalType = false;
    EXPECT_NE(Entity(lost), nullptr);
    EXPECT_EQ(AllOf("T_Oak").size(), 1u);
    // Not passed on, the original type grows back, whatever the sapling's
    // own list names.
    Sapling(lost).OriginalEntityType = TypeOf("T_Pine");
    Turns(2 * kTurnsASecond);
    EXPECT_EQ(Entity(lost), nullptr);
    EXPECT_EQ(AllOf("T_Pine").size(), 1u);
}

// The placement test: a type without props fits nowhere; blocked ground
// refuses a spawn unless blocking is ignored; a unit near refuses it.
TEST_F(RespawnOnSampleDataTest, ThePlacementTestAsksTheGroundAndTheUnitsNear) {
    const uint32_t oak = TypeOf("T_Oak");
    const EGL::C2DVector open(2000.0f, 6000.0f);
    EXPECT_TRUE(EGL::CanPlaceEntityTypeAt(oak, open, 0.0f, false));
    EXPECT_FALSE(EGL::CanPlaceEntityTypeAt(0, open, 0.0f, false));

    ASSERT_NE(Make("D_Rock", 2000.0f, 6000.0f, 0), 0u);
    EXPECT_FALSE(EGL::CanPlaceEntityTypeAt(oak, open, 0.0f, false));
    EXPECT_TRUE(EGL::CanPlaceEntityTypeAt(oak, open, 0.0f, true));

    const EGL::C2DVector crowded(6000.0f, 6000.0f);
    EXPECT_TRUE(EGL::CanPlaceEntityTypeAt(oak, crowded, 0.7f, false));
    ASSERT_NE(Make("U_Woodcutter", 6150.0f, 6000.0f, 1), 0u);
    EXPECT_FALSE(EGL::CanPlaceEntityTypeAt(oak, crowded, 0.7f, false));
    EXPECT_FALSE(EGL::CanPlaceEntityTypeAt(oak, crowded, 0.7f, true));
}

}  // namespace
}  // namespace GGlue::SampleData
