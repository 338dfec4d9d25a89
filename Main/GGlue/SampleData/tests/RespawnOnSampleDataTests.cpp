// Entities that grow back on a running logic over the sample data: the deer
// spawn point that keeps its game around it (in one flock once its deer
// flock), and the oak sapling that turns
// into an oak once its time has come and its place is free; the placement
// test both use.  The beech's cycle: its wood (the doodad a woodcutter makes
// of a standing beech) keeps the beech's footprint and model, plays the
// felling effect of the weather, and leaves a sapling that carries the
// beech's type and grows back into a beech.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "EGameLogic/Animals/FlockingBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Resources/ReplaceableEntityBehavior.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Resources/RespawnResourceBlockingEntityBehavior.h"
#include "EGameLogic/Resources/RespawnResourceEntityBehavior.h"
#include "EGameLogic/Resources/SpawnPlacement.h"
#include "EGameLogic/Resources/TreeBehavior.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"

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
    // The beech's wood at a place, told the type it replaced as the
    // woodcutter tells it.
    uint32_t MakeWood(float x, float y, uint32_t original) {
        const uint32_t wood = Make("R_BeechWood", x, y, 0);
        if (EGL::CEntity* entity = Entity(wood)) {
            EGL::CEventValueInt told(EGL::CTreeBehavior::kEventOriginalType, static_cast<int32_t>(original));
            entity->HandleEvent(told);
        }
        return wood;
    }
    static EGL::CTreeBehavior& Tree(uint32_t id) {
        EGL::CEntity* entity = Entity(id);
        EGL::CTreeBehavior* tree = entity != nullptr ? entity->GetBehavior<EGL::CTreeBehavior>() : nullptr;
        EXPECT_NE(tree, nullptr);
        return *tree;
    }
    static EGL::CReplaceableEntityBehaviorProperties& ReplaceableProps(uint32_t id) {
        EGL::CReplaceableEntityBehavior* behavior = EGL::GetReplaceableEntityBehavior(*Entity(id));
        return *dynamic_cast<EGL::CReplaceableEntityBehaviorProperties*>(behavior->GetProps());
    }
    static bool FootprintFree(uint32_t type, const EGL::C2DVector& place) {
        return EGL::CanPlaceEntityTypeAt(type, place, 0.0f, false);
    }
    void SetWeatherState(int32_t state) {
        auto* weather = dynamic_cast<EGL::CWeatherHandler*>(Logic().GetWeatherHandler());
        ASSERT_NE(weather, nullptr);
        weather->CurrentWeatherState = state;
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

// The first deer is placed around the point; it flocks, so the others of
// the first second are placed next to its flock and join it at once (the
// deer look for no mates here).  A full flock takes no more: with room for
// six around the point, the fifth and sixth deer stand on their own, and
// the flock stays at its limit of four.
TEST_F(RespawnOnSampleDataTest, TheDeerSpawnPointSpawnsIntoItsHerdsFlock) {
    const uint32_t probe = Make("A_Deer", 500.0f, 500.0f, 0);
    ASSERT_NE(probe, 0u);
    auto& deerProps = const_cast<EGL::CFlockingBehaviorProps&>(
        *Entity(probe)->GetBehavior<EGL::CFlockingBehavior>()->GetFlockingProps());
    Entity(probe)->Delete(false);
    Turns(1);
    const float interval = deerProps.UpdateFlockIntervalInSeconds;
    deerProps.UpdateFlockIntervalInSeconds = 1e7f;
    struct SRestore {
        float& Value;
        float Saved;
        ~SRestore() { Value = Saved; }
    } restore{deerProps.UpdateFlockIntervalInSeconds, interval};

    const uint32_t point = Make("R_DeerSpawnPoint", 4800.0f, 4800.0f, 0);
    ASSERT_NE(point, 0u);
    EGL::CRespawnResourceEntityBehavior& spawner = Spawner(point);
    EXPECT_FALSE(spawner.UseFlockingBehaviorToFillEntityCreator);
    Turns(kTurnsASecond + 1);
    const std::vector<uint32_t> deer = AllOf("A_Deer");
    ASSERT_EQ(deer.size(), 4u);
    EXPECT_TRUE(spawner.UseFlockingBehaviorToFillEntityCreator);
    const auto flockOf = [](uint32_t id) { return Entity(id)->GetBehavior<EGL::CFlockingBehavior>(); };
    const uint32_t leader = flockOf(deer.front())->GetFlockLeader();
    for (const uint32_t id : deer) {
        EXPECT_EQ(flockOf(id)->GetFlockLeader(), leader) << id;
        EXPECT_LE(Entity(id)->GetPosition().GetDistance(Entity(leader)->GetPosition()),
                  flockOf(id)->GetFlockingProps()->PerceptionRange + 150.0f);
    }
    EXPECT_EQ(flockOf(leader)->GetFlockSize(), 4u);
    EXPECT_FALSE(flockOf(leader)->CanSpawnIntoFlock());

    spawner.MaxCapacity = 6;
    spawner.MaxSpawnCapacity = 6;
    spawner.CurrentSpawn = 2.5f;
    Turns(kTurnsASecond);
    const std::vector<uint32_t> now = AllOf("A_Deer");
    ASSERT_EQ(now.size(), 6u);
    EXPECT_EQ(flockOf(leader)->GetFlockSize(), 4u);
    for (const uint32_t id : now) {
        if (std::find(deer.begin(), deer.end(), id) != deer.end()) continue;
        EXPECT_NE(flockOf(id)->GetFlockLeader(), leader) << id;
    }
    // The flag is stored with the spawner.
    Reload();
    EXPECT_TRUE(Spawner(point).UseFlockingBehaviorToFillEntityCreator);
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

// A spawn place beyond the world's edge counts as none: a point in the
// corner with a reach far past the map chooses places inside the world or
// none at all, makes its deer inside the world (the first around it, the
// others next to its flock) and tries again until it is full.
TEST_F(RespawnOnSampleDataTest, SpawnsThatWouldLeaveTheWorldAreNotMade) {
    const uint32_t point = Make("R_DeerSpawnPoint", 150.0f, 150.0f, 0);
    ASSERT_NE(point, 0u);
    auto& props = const_cast<EGL::CRespawnResourceEntityBehaviorProps&>(
        dynamic_cast<const EGL::CRespawnResourceEntityBehaviorProps&>(*Spawner(point).GetProps()));
    const float range = props.SpawnRange;
    props.SpawnRange = 30000.0f;
    const float edge = static_cast<float>((kMapSide - 1) * 100);
    const auto inside = [edge](const EGL::C2DVector& at) {
        return at.X > 0.0f && at.Y > 0.0f && at.X <= edge && at.Y <= edge;
    };
    int32_t none = 0;
    for (int32_t draw = 0; draw < 40; ++draw) {
        const EGL::C2DVector at = Spawner(point).ChoosePositionForSpawn();
        if (at.X == 0.0f && at.Y == 0.0f) {
            ++none;
        } else {
            EXPECT_TRUE(inside(at)) << at.X << " " << at.Y;
        }
    }
    EXPECT_GT(none, 0);
    Turns(120 * kTurnsASecond);
    props.SpawnRange = range;
    const std::vector<uint32_t> deer = AllOf("A_Deer");
    EXPECT_EQ(deer.size(), 4u);
    EXPECT_EQ(Spawner(point).GetCurrentAmount(), static_cast<int32_t>(deer.size()));
    for (const uint32_t id : deer) {
        const EGL::C2DVector at = Entity(id)->GetPosition();
        EXPECT_TRUE(inside(at)) << at.X << " " << at.Y;
    }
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

// The beech's wood stands on the beech's footprint and shows its tree; once
// its wood is taken the footprint is free, the summer effect plays, and a
// sapling that knows the beech stands in its place and grows back into a
// beech across a save.
TEST_F(RespawnOnSampleDataTest, AFelledBeechLeavesASaplingThatGrowsBackIntoABeech) {
    const uint32_t beech = TypeOf("T_Beech");
    const EGL::C2DVector place(3000.0f, 3000.0f);
    ASSERT_TRUE(FootprintFree(beech, place));
    const uint32_t wood = MakeWood(place.X, place.Y, beech);
    ASSERT_NE(wood, 0u);
    EXPECT_EQ(Tree(wood).OriginalEntityType, beech);
    EXPECT_FALSE(FootprintFree(beech, place));
    const EGL::CEntityProps* props = EGL::LookupEntityTypeProps(beech);
    EXPECT_EQ(Entity(wood)->ModelID, props->ModelSet.SpeedTree);
    EXPECT_EQ(EGL::GetReplaceableEntityBehavior(*Entity(wood))->OriginalEntityType, beech);
    Reload();
    EXPECT_FALSE(FootprintFree(beech, place));

    EntityAs<EGL::CResourceDoodad>(wood)->SetAmount(0);
    Turns(1);
    EXPECT_EQ(Entity(wood), nullptr);
    EXPECT_TRUE(FootprintFree(beech, place));
    EXPECT_EQ(LiveEffects("FX_TreeFallLeaves"), 1);
    const std::vector<uint32_t> saplings = AllOf("T_BeechSapling");
    ASSERT_EQ(saplings.size(), 1u);
    EXPECT_EQ(Entity(saplings.front())->GetPosition().GetDistance(place), 0.0f);
    EXPECT_EQ(Sapling(saplings.front()).OriginalEntityType, beech);
    const int32_t target = Sapling(saplings.front()).TargetSeconds;
    Reload();
    Turns((target + 1) * kTurnsASecond);
    EXPECT_EQ(Entity(saplings.front()), nullptr);
    const std::vector<uint32_t> grown = AllOf("T_Beech");
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_LT(Entity(grown.front())->GetPosition().GetDistance(place), 1.0f);
}

// The felling effect follows the weather (state 3 is winter) and the type
// the wood was: none for a type without extended props or for no type.
// Felled, the wood shows the type's felled model.  Told no type, the wood
// blocks nothing and still answers the blocking question.
TEST_F(RespawnOnSampleDataTest, TheFellingEffectFollowsTheWeatherAndTheType) {
    struct SCase {
        int32_t Weather;
        const char* Original;
        int Leaves;
        int Snow;
    };
    const SCase cases[] = {{1, "T_Beech", 1, 0}, {3, "T_Beech", 0, 1}, {2, "T_Beech", 1, 0},
                           {3, "T_Oak", 0, 0},   {3, nullptr, 0, 0}};
    float x = 2000.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Weather << " " << (c.Original != nullptr ? c.Original : "none"));
        SetWeatherState(c.Weather);
        const int leaves = LiveEffects("FX_TreeFallLeaves");
        const int snow = LiveEffects("FX_TreeFallSnow");
        const uint32_t original = c.Original != nullptr ? TypeOf(c.Original) : 0;
        x += 600.0f;
        const uint32_t wood = MakeWood(x, 5000.0f, original);
        ASSERT_NE(wood, 0u);
        const uint32_t standing = Entity(wood)->ModelID;
        Tw::CEvent felled(EGL::CTreeBehavior::kEventFelled);
        Entity(wood)->HandleEvent(felled);
        EXPECT_EQ(LiveEffects("FX_TreeFallLeaves") - leaves, c.Leaves);
        EXPECT_EQ(LiveEffects("FX_TreeFallSnow") - snow, c.Snow);
        EXPECT_EQ(Entity(wood)->ModelID, EGL::GetTypeModelForState(*Entity(wood), original, 1));
        EGL::CEventGetValueBool question(EGL::CTreeBehavior::kQueryBlocking);
        Entity(wood)->HandleEvent(question);
        EXPECT_TRUE(question.Result);
        if (original == 0) {
            EXPECT_EQ(Tree(wood).OriginalEntityType, 0u);
            EXPECT_TRUE(FootprintFree(TypeOf("T_Beech"), EGL::C2DVector(x, 5000.0f)));
            EXPECT_EQ(Entity(wood)->ModelID, standing);
        }
    }
}

// What the wood leaves: nothing once told so; no second sapling where one
// stands already; the original type itself when the props say so, with the
// old model; and a sapling that passes its type on tells what it grows.
TEST_F(RespawnOnSampleDataTest, TheReplacementCarriesTheOriginalTypeAlongTheChain) {
    const uint32_t beech = TypeOf("T_Beech");
    const EGL::C2DVector place(3000.0f, 3000.0f);

    uint32_t wood = MakeWood(place.X, place.Y, beech);
    Tw::CEvent noReplacement(EGL::CReplaceableEntityBehavior::kEventRemovedWithoutReplacement);
    Entity(wood)->HandleEvent(noReplacement);
    Entity(wood)->Delete(false);
    Turns(1);
    EXPECT_TRUE(AllOf("T_BeechSapling").empty());

    const uint32_t standing = Make("T_BeechSapling", place.X, place.Y, 0);
    wood = MakeWood(place.X, place.Y, beech);
    Entity(wood)->Delete(false);
    Turns(1);
    EXPECT_EQ(AllOf("T_BeechSapling"), std::vector<uint32_t>{standing});
    Entity(standing)->Delete(false);
    Turns(1);

    wood = MakeWood(place.X, place.Y, beech);
    EGL::CReplaceableEntityBehaviorProperties& props = ReplaceableProps(wood);
    props.ReplaceByOriginal = true;
    props.CopyModel = true;
    Entity(wood)->SetModel(0x4242u);
    Entity(wood)->Delete(false);
    props.ReplaceByOriginal = false;
    props.CopyModel = false;
    Turns(1);
    EXPECT_TRUE(AllOf("T_BeechSapling").empty());
    const std::vector<uint32_t> beeches = AllOf("T_Beech");
    ASSERT_EQ(beeches.size(), 1u);
    EXPECT_EQ(Entity(beeches.front())->ModelID, 0x4242u);
    Entity(beeches.front())->Delete(false);
    Turns(1);

    // A sapling passing its type on grows the wood its list names, and
    // that wood learns the type it stands for.
    const uint32_t sapling = Make("T_BeechSapling", place.X, place.Y, 0);
    auto& growth = const_cast<EGL::CRespawnResourceBlockingEntityBehaviorProps&>(
        dynamic_cast<const EGL::CRespawnResourceBlockingEntityBehaviorProps&>(*Sapling(sapling).GetProps()));
    const std::vector<uint32_t> types = growth.SpawnTypes;
    growth.SpawnTypes = {TypeOf("R_BeechWood")};
    growth.PassOriginalType = true;
    Sapling(sapling).OriginalEntityType = TypeOf("T_Pine");
    Sapling(sapling).TargetSeconds = 1;
    Turns(2 * kTurnsASecond);
    growth.SpawnTypes = types;
    growth.PassOriginalType = false;
    EXPECT_EQ(Entity(sapling), nullptr);
    const std::vector<uint32_t> grown = AllOf("R_BeechWood");
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(EGL::GetReplaceableEntityBehavior(*Entity(grown.front()))->OriginalEntityType, TypeOf("T_Pine"));
    EXPECT_EQ(Entity(grown.front())->ModelID, EGL::LookupEntityTypeProps(TypeOf("T_Pine"))->ModelSet.SpeedTree);
}

}  // namespace
}  // namespace GGlue::SampleData
