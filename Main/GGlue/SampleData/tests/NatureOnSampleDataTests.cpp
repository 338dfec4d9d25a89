// Resources on a running logic over the sample data: the ground a resource
// keeps free of buildings, the resource type an entity stands for, and the
// fish shoals that grow back (the refill's rate, its credit, its bounds and
// a long run across a save and load, with deer and a felled beech growing
// back beside them).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Animation/BehaviorAnimationEx.h"
#include "EGameLogic/Animals/CarnivoreTerritoryBehavior.h"
#include "EGameLogic/Buildings/Pasture.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Resources/RespawnResourceBehavior.h"
#include "EGameLogic/Resources/TreeBehavior.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "Pathfinding/Grid/CellTests.h"
#include "TwLib/Testing/TestSupport.h"

namespace GGlue::SampleData {
namespace {

class NatureOnSampleDataTest : public CScriptFunctionsTest {
protected:
    // The grid word of the square under a world position.
    static uint32_t Word(float x, float y) {
        uint32_t word = 0;
        const EGL::ILandscapeForEntities* landscape = EGL::GetEntityServices().Landscape;
        EXPECT_NE(landscape, nullptr);
        if (landscape != nullptr) {
            EXPECT_TRUE(landscape->GetBlockingWord(static_cast<int32_t>(x / 100.0f), static_cast<int32_t>(y / 100.0f),
                                                   word));
        }
        return word;
    }
    static EGL::CResourceDoodad& Doodad(uint32_t id) {
        auto* doodad = EntityAs<EGL::CResourceDoodad>(id);
        EXPECT_NE(doodad, nullptr);
        return *doodad;
    }
    static EGL::CRefillResourceBehavior* Refill(uint32_t id) {
        return BehaviorOf<EGL::CRefillResourceBehavior>(id);
    }
};

constexpr uint32_t kBuildBlocked = EPath::CellBuildBlocked;
constexpr uint32_t kBlocked = EPath::CellBlocked | EPath::CellRemovable;

// A stone mine keeps buildings off its ground while it stands, takes that
// ground along when moved, keeps it after a save and load, and frees all of
// it when it goes, although it names no build-blocking areas.
TEST_F(NatureOnSampleDataTest, AResourceKeepsItsGroundFreeOfBuildingsUntilItGoes) {
    EXPECT_EQ(Word(5050.0f, 5050.0f) & (kBuildBlocked | kBlocked), 0u);
    const uint32_t mine = Make("R_StoneMine", 5050.0f, 5050.0f, 0);
    ASSERT_NE(mine, 0u);
    ASSERT_TRUE(Doodad(mine).GetResourceProps()->GetBuildBlockingAreas().empty());
    EXPECT_NE(Word(5050.0f, 5050.0f) & kBuildBlocked, 0u);
    EXPECT_NE(Word(5050.0f, 5050.0f) & EPath::CellBlocked, 0u);
    // Beyond its blocking area the ground stays free.
    EXPECT_EQ(Word(6050.0f, 5050.0f) & kBuildBlocked, 0u);

    Doodad(mine).SetPosition(EGL::C2DVector(7050.0f, 5050.0f));
    EXPECT_EQ(Word(5050.0f, 5050.0f) & (kBuildBlocked | kBlocked), 0u);
    EXPECT_NE(Word(7050.0f, 5050.0f) & kBuildBlocked, 0u);

    Reload();
    EXPECT_NE(Word(7050.0f, 5050.0f) & kBuildBlocked, 0u);
    EXPECT_NE(Word(7050.0f, 5050.0f) & EPath::CellBlocked, 0u);

    // Emptied without a respawn behavior it shows its depleted model and
    // keeps its ground; deleted, it frees it.
    Doodad(mine).SetAmount(0);
    ASSERT_NE(Entity(mine), nullptr);
    EXPECT_NE(Word(7050.0f, 5050.0f) & kBuildBlocked, 0u);
    Entity(mine)->Delete(false);
    Turns(1);
    EXPECT_EQ(Word(7050.0f, 5050.0f) & (kBuildBlocked | kBlocked), 0u);
}

// The resource type an entity stands for: a doodad's own type, the doodad
// entity another type names (the campfire names herbs), none for others.
TEST_F(NatureOnSampleDataTest, TheResourceTypeOfAnEntityFollowsItsDoodadEntity) {
    const uint32_t herbsType = TypeOf("R_Herbs");
    const uint32_t mineType = TypeOf("R_StoneMine");
    ASSERT_NE(herbsType, 0u);
    const uint32_t mine = Make("R_StoneMine", 3000.0f, 3000.0f, 0);
    const uint32_t campfire = Make("D_Campfire", 5000.0f, 3000.0f, 0);
    const uint32_t settler = Make("U_Woodcutter", 6000.0f, 6000.0f, 1);
    ASSERT_NE(campfire, 0u);
    const EGL::CResourceDoodadProperties* herbs = EGL::GetResourceDoodadTypeProps(herbsType);
    ASSERT_NE(herbs, nullptr);

    EXPECT_EQ(EGL::GetResourceTypeOfEntity(mine), mineType);
    EXPECT_EQ(EGL::GetResourceTypeOfEntity(campfire), herbsType);
    EXPECT_EQ(EGL::GetResourceEntityProps(campfire), herbs);
    EXPECT_EQ(EGL::GetResourceGoodTypeOfEntity(campfire), herbs->GoodType);
    EXPECT_EQ(EGL::GetResourceGoodTypeOfEntity(mine), Doodad(mine).GetResourceGoodType());
    for (const uint32_t none : {settler, 0u, 99999u}) {
        EXPECT_EQ(EGL::GetResourceTypeOfEntity(none), 0u) << none;
        EXPECT_EQ(EGL::GetResourceEntityProps(none), nullptr) << none;
        EXPECT_EQ(EGL::GetResourceGoodTypeOfEntity(none), 0u) << none;
    }
    EXPECT_EQ(EGL::GetResourceDoodadTypeProps(TypeOf("D_Campfire")), nullptr);
    EXPECT_EQ(EGL::GetResourceDoodadTypeProps(0), nullptr);

    uint32_t good = 7;
    uint32_t capacity = 7;
    ASSERT_TRUE(EGL::GetResourceGoodAndCapacityOfType(TypeOf("D_Campfire"), good, capacity));
    EXPECT_EQ(good, herbs->GoodType);
    EXPECT_EQ(capacity, herbs->Capacity);
    ASSERT_TRUE(EGL::GetResourceGoodAndCapacityOfType(mineType, good, capacity));
    EXPECT_EQ(capacity, Doodad(mine).GetResourceProps()->Capacity);
    good = capacity = 7;
    EXPECT_FALSE(EGL::GetResourceGoodAndCapacityOfType(TypeOf("U_Woodcutter"), good, capacity));
    EXPECT_EQ(good, 7u);
    EXPECT_EQ(capacity, 7u);
}

// The rate rises with the amount from the least to the most spawn and stops
// at the capacity.
TEST_F(NatureOnSampleDataTest, TheRefillRateRisesWithTheAmountAndStopsWhenFull) {
    const uint32_t fish = Make("R_Fish", 3000.0f, 3000.0f, 0);
    EGL::CRefillResourceBehavior* refill = Refill(fish);
    ASSERT_NE(refill, nullptr);
    // From the type.
    EXPECT_EQ(refill->MaxCapacity, 50u);
    EXPECT_EQ(refill->MaxSpawnCapacity, 25u);
    EXPECT_FLOAT_EQ(refill->MinSpawn, 0.02f);
    EXPECT_FLOAT_EQ(refill->MaxSpawn, 0.1f);
    EXPECT_EQ(Doodad(fish).GetRefillCapacity(), 50u);

    refill->MaxCapacity = 10;
    refill->MaxSpawnCapacity = 5;
    refill->MinSpawn = 0.1f;
    refill->MaxSpawn = 0.5f;
    EXPECT_EQ(Doodad(fish).GetRefillCapacity(), 10u);
    // The display is shown the behaviour's maximum, not the doodad's own.
    const auto* shown = static_cast<const EGL::IResourceDoodadDisplay*>(
        Entity(fish)->QueryDisplayPart(EGL::IResourceDoodadDisplay::kPartId));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(Doodad(fish).Capacity, 50u);
    EXPECT_EQ(shown->GetCapacity(), 10u);
    const std::vector<std::pair<uint32_t, float>> rates = {{0, 0.1f}, {2, 0.26f}, {5, 0.5f}, {9, 0.5f}, {10, 0.0f},
                                                           {12, 0.0f}};
    for (const auto& [amount, rate] : rates) {
        Doodad(fish).Amount = amount;
        EXPECT_FLOAT_EQ(refill->GetSpawnRate(), rate) << amount;
        EGL::CEventGetValueInt asked(EGL::CRespawnResourceBehavior::kQueryCurrentAmount);
        Entity(fish)->HandleEvent(asked);
        EXPECT_EQ(asked.Result, static_cast<int32_t>(amount));
    }
}

// Each whole credit above 1 adds one fish: a credit of 3 adds two (the
// last 1 is not above 1), 3.1 adds three; a full shoal spends its credit
// without growing; an empty shoal stays in the world to grow back.
TEST_F(NatureOnSampleDataTest, EachCreditAboveOneAddsOneFishAndAnEmptyShoalStays) {
    Run("Emptied = 0 function GameCallback_Feedback_MineAmountChanged() Emptied = Emptied + 1 end");
    const uint32_t fish = Make("R_Fish", 3000.0f, 3000.0f, 0);
    EGL::CRefillResourceBehavior* refill = Refill(fish);
    ASSERT_NE(refill, nullptr);
    Doodad(fish).SetAmount(0);
    ASSERT_NE(Entity(fish), nullptr);
    EXPECT_EQ(Doodad(fish).Amount, 0u);
    // Empty, it shows the low model of a shoal below a third.
    const uint32_t low = Doodad(fish).GetResourceProps()->Model2;
    EXPECT_EQ(Entity(fish)->ModelID, low);

    struct SCase {
        float MinSpawn;
        float Credit;
        uint32_t Amount;
        uint32_t Expected;
        float Left;
    };
    const std::vector<SCase> cases = {
        {0.0f, 3.0f, 0, 2, 1.0f},
        {0.1f, 3.0f, 0, 3, 0.1f},
        {0.0f, 0.9f, 0, 0, 0.9f},
        // Full: the credit goes, the amount stays.
        {0.0f, 2.5f, 50, 50, 0.5f},
    };
    for (const SCase& c : cases) {
        refill->MinSpawn = c.MinSpawn;
        refill->CurrentSpawn = c.Credit;
        Doodad(fish).Amount = c.Amount;
        refill->EverySecond();
        EXPECT_EQ(Doodad(fish).Amount, c.Expected) << c.Credit << " " << c.MinSpawn;
        EXPECT_NEAR(refill->CurrentSpawn, c.Left, 1e-5f) << c.Credit << " " << c.MinSpawn;
    }
    // Growing back never changes the model; fish tell no mine amounts.
    EXPECT_EQ(Entity(fish)->ModelID, low);
    EXPECT_EQ(Eval("Emptied"), "0");

    // The script's count spawns now, up to the capacity.
    Doodad(fish).Amount = 45;
    Run("Logic.RespawnResourceIncreaseAmount(" + std::to_string(fish) + ", 20)");
    EXPECT_EQ(Doodad(fish).Amount, 50u);
    EXPECT_EQ(Eval("Logic.RespawnResourceGetCurrentAmount(" + std::to_string(fish) + ")"), "50");
}

// A rate a script sets far beyond reason fills the shoal within its
// capacity and the turns go on.
TEST_F(NatureOnSampleDataTest, AHugeRateFillsTheShoalAndTheTurnsGoOn) {
    const uint32_t fish = Make("R_Fish", 3000.0f, 3000.0f, 0);
    ASSERT_NE(Refill(fish), nullptr);
    Doodad(fish).SetAmount(3);
    const std::string f = std::to_string(fish);
    Run("Logic.RespawnResourceSetMaxSpawn(" + f + ", 1e30) Logic.RespawnResourceSetMinSpawn(" + f + ", 1e30)");
    Turns(30);
    EXPECT_EQ(Doodad(fish).Amount, 50u);
    // The credit keeps no unbounded value alive beyond what it can spend.
    EXPECT_GT(Refill(fish)->CurrentSpawn, 1.0f);
}

// Props that would break the rate, and an entity that is no resource,
// delete the entity.
TEST_F(NatureOnSampleDataTest, InvalidRefillPropsAndNonResourcesDeleteTheEntity) {
    struct SCase {
        uint32_t MaxCapacity;
        float MinSpawn;
        float MaxSpawn;
        uint32_t MaxSpawnCapacity;
        bool Valid;
    };
    const std::vector<SCase> cases = {
        {10, 0.1f, 0.5f, 5, true},  {10, 0.1f, 0.5f, 10, true}, {10, 0.1f, 0.5f, 11, false},
        {0, 0.1f, 0.5f, 0, false},  {10, 0.1f, 0.5f, 0, false}, {10, -0.1f, 0.5f, 5, false},
        {10, 0.1f, -0.5f, 5, false},
    };
    float x = 1000.0f;
    for (const SCase& c : cases) {
        x += 500.0f;
        const uint32_t fish = Make("R_Fish", x, 3000.0f, 0);
        ASSERT_NE(Refill(fish), nullptr);
        EGL::CRespawnResourceBehaviorProps props;
        props.MaxCapacity = c.MaxCapacity;
        props.MinSpawn = c.MinSpawn;
        props.MaxSpawn = c.MaxSpawn;
        props.MaxSpawnCapacity = c.MaxSpawnCapacity;
        Refill(fish)->InitFromProperties(&props);
        EXPECT_EQ(Entity(fish) != nullptr, c.Valid) << c.MaxCapacity << " " << c.MaxSpawnCapacity;
    }
    const uint32_t rock = Make("D_Rock", 6000.0f, 6000.0f, 0);
    ASSERT_NE(rock, 0u);
    Entity(rock)->AddBehavior(new EGL::CRefillResourceBehavior);
    EXPECT_EQ(Entity(rock), nullptr);
}

// Emptied shoals grow back second by second over a long run, beside a deer
// spawn point that makes up for the deer that went (its herd moving to the
// herbs it needs), a felled beech whose sapling grows back, a wolf pack that
// grows hungry and raids a storehouse's wool, a pasture whose slots its
// sheep hold, and a cow that walks into its pasture and grows milk; the run ends in the same state, byte for byte, when it is
// saved and loaded half-way.
TEST_F(NatureOnSampleDataTest, ShoalsDeerAndTreesGrowBackEquallyAcrossASaveAndLoad) {
    std::vector<uint32_t> shoals;
    for (int32_t i = 0; i < 4; ++i) {
        shoals.push_back(Make("R_Fish", 2000.0f + 1500.0f * static_cast<float>(i), 3000.0f, 0));
        Doodad(shoals.back()).SetAmount(static_cast<uint32_t>(i * 8));
    }
    ASSERT_NE(Make("R_DeerSpawnPoint", 4800.0f, 6500.0f, 0), 0u);
    const uint32_t wood = Make("R_BeechWood", 8000.0f, 6000.0f, 0);
    ASSERT_NE(wood, 0u);
    EGL::CEventValueInt told(EGL::CTreeBehavior::kEventOriginalType, static_cast<int32_t>(TypeOf("T_Beech")));
    Entity(wood)->HandleEvent(told);
    ASSERT_NE(Make("R_Herbs", 8000.0f, 2000.0f, 0), 0u);
    // Wolves do not walk here: the pack reaches the storehouse from where it
    // stands, and raids it once it is hungry enough.
    const uint32_t pack = Make("R_WolfSpawnPoint", 1500.0f, 8500.0f, 0);
    ASSERT_NE(pack, 0u);
    auto* territory = Entity(pack)->GetBehavior<EGL::CCarnivoreTerritoryBehavior>();
    ASSERT_NE(territory, nullptr);
    auto* packProps = const_cast<EGL::CCarnivoreTerritoryBehaviorProps*>(territory->GetCarnivoreProps());
    const EGL::CCarnivoreTerritoryBehaviorProps savedPackProps = *packProps;
    struct SRestore {
        EGL::CCarnivoreTerritoryBehaviorProps* Props;
        EGL::CCarnivoreTerritoryBehaviorProps Saved;
        ~SRestore() { *Props = Saved; }
    } restore{packProps, savedPackProps};
    packProps->FoodProviderCategory =
        Tw::GetIDManagerByKey(EGL::kEntityCategoriesIDManagerKey)->GetIDByName("Storehouse");
    packProps->StealOutStockDistance = 3000.0f;
    const uint32_t wool = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName("G_Wool");
    const uint32_t keep = MakeStoreHouseWith(2500.0f, 8000.0f, {EGL::CGoodAmount(wool, 6)});
    ASSERT_NE(keep, 0u);
    const uint32_t pasture = Make("B_SheepPasture", 6500.0f, 8500.0f, 1);
    ASSERT_NE(pasture, 0u);
    for (int32_t i = 0; i < 5; ++i) {
        const uint32_t sheep = Make("A_X_Sheep01", 5500.0f + 300.0f * static_cast<float>(i), 7300.0f, 1);
        EntityAs<EGL::CPasture>(pasture)->TryReserveSlot(sheep);
    }
    // A cow at its pasture's entrance walks in, drinks and grows milk.
    const uint32_t cattlePasture = Make("B_CattlePasture", 5000.0f, 4800.0f, 1);
    ASSERT_NE(cattlePasture, 0u);
    const uint32_t water = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName("G_Water");
    ASSERT_TRUE(EGL::GetInStockBehavior(*Entity(cattlePasture))->AddGood(EGL::CGoodAmount(water, 2), true, false, false));
    const EGL::C2DVector gate = EntityAs<EGL::CPasture>(cattlePasture)->GetEntrancePosition();
    const uint32_t cow = Make("A_X_Cow01", gate.X, gate.Y, 1);
    ASSERT_NE(cow, 0u);
    Turns(11);
    const std::vector<uint32_t> deer = AllOf("A_Deer");
    ASSERT_EQ(deer.size(), 4u);
    Entity(deer[0])->Delete(false);
    Entity(deer[1])->Delete(false);
    Doodad(wood).SetAmount(0);
    Turns(1);
    ASSERT_EQ(AllOf("T_BeechSapling").size(), 1u);
    const std::string start = WriteSnapshot("shoals");
    ASSERT_FALSE(start.empty());
    auto state = [&] {
        std::vector<std::pair<uint32_t, float>> result;
        for (const uint32_t id : shoals) result.emplace_back(Doodad(id).Amount, Refill(id)->CurrentSpawn);
        return result;
    };
    Turns(3000);
    const auto straight = state();
    const std::string straightBytes = WriteSnapshot("shoals-straight");
    Restore(start);
    Turns(1500);
    const auto halfway = state();
    Reload();
    Turns(1500);
    EXPECT_EQ(state(), straight);
    const std::string resumedBytes = WriteSnapshot("shoals-resumed");
    EXPECT_TRUE(Tw::Testing::ReadFileBytes(straightBytes) == Tw::Testing::ReadFileBytes(resumedBytes))
        << "the saved states differ";
    for (const std::string& path : {start, straightBytes, resumedBytes}) std::remove(path.c_str());
    // Each grew in both halves, slowly when empty, none beyond the capacity.
    for (size_t i = 0; i < shoals.size(); ++i) {
        EXPECT_GT(halfway[i].first, i * 8u) << i;
        EXPECT_GT(straight[i].first, halfway[i].first) << i;
        EXPECT_LE(straight[i].first, 50u) << i;
    }
    // The herd moved to its herbs; the pack raided the wool once and its
    // hunger stays below its cap; the pasture's slots are held.
    EXPECT_LE(Entity(AllOf("R_DeerSpawnPoint").front())->GetPosition().GetDistance(EGL::C2DVector(8000.0f, 2000.0f)),
              400.0f);
    EXPECT_EQ(EGL::GetOutStockBehavior(*Entity(keep))->GetAmount(wool), 0);
    territory = Entity(pack)->GetBehavior<EGL::CCarnivoreTerritoryBehavior>();
    ASSERT_NE(territory, nullptr);
    EXPECT_LE(territory->CurrentHunger, packProps->HungerThresholdForAggressiveHunt + 1.0f);
    EXPECT_EQ(EntityAs<EGL::CPasture>(pasture)->GetReservationCount(), 4u);
    // The cow stayed in its pasture, drank one water and grew milk.
    EXPECT_EQ(EntityAs<EGL::CPasture>(cattlePasture)->CollectAnimalsInPasture(), std::vector<uint32_t>{cow});
    EXPECT_EQ(EGL::GetInStockBehavior(*Entity(cattlePasture))->GetAmount(water), 1);
    const uint32_t milk = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName("G_Milk");
    EXPECT_GE(EGL::GetOutStockBehavior(*Entity(cow))->GetAmount(milk), 1);
    // The deer are four again, and still graze and walk by their random
    // waits; the beech stands where its wood was.
    EXPECT_EQ(AllOf("A_Deer").size(), 4u);
    for (const uint32_t id : AllOf("A_Deer")) {
        const auto* animation = Entity(id)->GetBehavior<EGL::CBehaviorAnimationEx>();
        ASSERT_NE(animation, nullptr);
        EXPECT_GT(animation->StartTurn, EGL::GetLogicTurn() - 500) << id;
    }
    EXPECT_TRUE(AllOf("T_BeechSapling").empty());
    const std::vector<uint32_t> beeches = AllOf("T_Beech");
    ASSERT_EQ(beeches.size(), 1u);
    EXPECT_LT(Entity(beeches.front())->GetPosition().GetDistance(EGL::C2DVector(8000.0f, 6000.0f)), 1.0f);
}

}  // namespace
}  // namespace GGlue::SampleData
