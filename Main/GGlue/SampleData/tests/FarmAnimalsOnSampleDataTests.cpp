// Farm animals on a running logic over the sample data: the sample sheep
// finds the sample pasture, enters it, drinks and grows its wool only when
// watered; it calms down after a flight before it plans again; on its own
// land with nowhere to go it stays; alarmed in a pasture it flees and gives
// its slot up; types it cannot work with are no farm animals.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/FarmAnimalBehavior.h"
#include "EGameLogic/Buildings/Pasture.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

using EGL::C2DVector;
using EGL::CFarmAnimalBehavior;
using EGL::CFarmAnimalBehaviorProps;
using EGL::CPasture;

class FarmAnimalsTest : public CScriptFunctionsTest {
protected:
    void TearDown() override {
        if (m_SavedProps) *SheepProps() = *m_SavedProps;
        CScriptFunctionsTest::TearDown();
    }

    static uint32_t Good(const char* name) {
        return Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName(name);
    }
    static CFarmAnimalBehavior* Behavior(uint32_t animal) {
        return BehaviorOf<CFarmAnimalBehavior>(animal);
    }
    static bool Reserves(uint32_t animal, uint32_t pasture) {
        EGL::CEntity* entity = Entity(animal);
        return entity != nullptr && entity->ObservesEntity(EGL::ATTACHMENT_FARMANIMAL_PASTURE, pasture);
    }
    static uint32_t Destination(uint32_t animal) {
        return Entity(animal)->GetAttachedEntityOfType(EGL::ATTACHMENT_FARMANIMAL_BUILDING_TO_APPROACH);
    }
    static void Send(uint32_t animal, uint32_t event) {
        Tw::CEvent told(event);
        Entity(animal)->HandleEvent(told);
    }
    static int32_t Stored(uint32_t entity, const char* good, bool in) {
        EGL::CStockBehavior* stock = in ? EGL::GetInStockBehavior(*Entity(entity)) : EGL::GetOutStockBehavior(*Entity(entity));
        return stock != nullptr ? stock->GetAmount(Good(good)) : -1;
    }
    static void Water(uint32_t pasture, uint32_t amount) {
        ASSERT_TRUE(EGL::GetInStockBehavior(*Entity(pasture))
                        ->AddGood(EGL::CGoodAmount(Good("G_Water"), amount), true, false, false));
    }
    // The sheep type's farm-animal props, restored when the test ends.
    CFarmAnimalBehaviorProps* SheepProps() {
        if (m_Props == nullptr) {
            const uint32_t probe = Make("A_X_Sheep01", 200.0f, 200.0f, 1);
            m_Props = const_cast<CFarmAnimalBehaviorProps*>(Behavior(probe)->GetFarmAnimalProps());
            Entity(probe)->Delete(false);
            m_SavedProps = std::make_unique<CFarmAnimalBehaviorProps>(*m_Props);
        }
        return m_Props;
    }
    // A territory of the player over the squares.
    void MakeTerritory(int32_t player, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        EGL::CTerritoryManager& territories = *Logic().GetTerritories();
        const uint32_t id = territories.CreateTerritory(player, "Fields", 0xFF00FF00u);
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) territories.SetTerritoryIDAt(id, x, y);
        }
        territories.RecomputeTerritory(id, true);
    }

    CFarmAnimalBehaviorProps* m_Props = nullptr;
    std::unique_ptr<CFarmAnimalBehaviorProps> m_SavedProps;
};

// The sample sheep is a farm animal of the sheep farm; without what it
// needs to work (its farm, its first lists, the pasture lists of a farm with
// pastures) the type makes no animal.
TEST_F(FarmAnimalsTest, ASheepLivesOnlyWithTheFarmAndListsItNeeds) {
    const uint32_t sheep = Make("A_X_Sheep01", 2000.0f, 2000.0f, 1);
    ASSERT_NE(Behavior(sheep), nullptr);
    EXPECT_EQ(Behavior(sheep)->GetWanderRadius(), 4000.0f);
    EXPECT_TRUE(Behavior(sheep)->Thirsty);
    EXPECT_EQ(Behavior(sheep)->TargetOrientation, -1.0f);

    const CFarmAnimalBehaviorProps good = *SheepProps();
    const std::vector<std::pair<const char*, std::function<void(CFarmAnimalBehaviorProps&)>>> faults = {
        {"no farm type", [](CFarmAnimalBehaviorProps& p) { p.FarmType = 0; }},
        {"no init list", [](CFarmAnimalBehaviorProps& p) { p.InitTaskList = 0; }},
        {"no harvest list", [](CFarmAnimalBehaviorProps& p) { p.ReadyForHarvestTaskList = 0; }},
        {"no list to enter the pasture", [](CFarmAnimalBehaviorProps& p) { p.EnterPastureTL = 0; }},
        {"no idle list in the pasture", [](CFarmAnimalBehaviorProps& p) { p.IdleInPastureTL = 0; }},
        {"no flight from the pasture", [](CFarmAnimalBehaviorProps& p) { p.FleeFromPastureTL = 0; }},
    };
    for (const auto& [name, fault] : faults) {
        *SheepProps() = good;
        fault(*SheepProps());
        EXPECT_EQ(Entity(Make("A_X_Sheep01", 2500.0f, 2000.0f, 1)), nullptr) << name;
    }
    *SheepProps() = good;
    EXPECT_NE(Entity(Make("A_X_Sheep01", 2500.0f, 2000.0f, 1)), nullptr);
}

// At the pasture's entrance the sheep takes a slot, walks in and drinks;
// it grows wool only while watered: harvested, it is thirsty again, and
// with the water gone it grows nothing until water comes.
TEST_F(FarmAnimalsTest, ASheepInThePastureGrowsWoolOnlyWhileWatered) {
    const uint32_t pasture = Make("B_SheepPasture", 3000.0f, 3000.0f, 1);
    ASSERT_NE(pasture, 0u);
    Water(pasture, 1);
    const C2DVector entrance = EntityAs<CPasture>(pasture)->GetEntrancePosition();
    const uint32_t sheep = Make("A_X_Sheep01", entrance.X, entrance.Y, 1);
    ASSERT_NE(Behavior(sheep), nullptr);
    // It walks in from the entrance.
    for (int32_t turn = 0; turn < 300 && Behavior(sheep)->GetEnteredPasture() == nullptr; ++turn) Turns(1);
    ASSERT_EQ(Behavior(sheep)->GetEnteredPasture(), Entity(pasture));
    EXPECT_TRUE(Reserves(sheep, pasture));
    EXPECT_FALSE(Behavior(sheep)->Thirsty);
    EXPECT_EQ(Stored(pasture, "G_Water", true), 0);
    EXPECT_EQ(EntityAs<CPasture>(pasture)->CollectAnimalsInPasture(), std::vector<uint32_t>{sheep});
    EXPECT_TRUE(Behavior(sheep)->IsGrowing());

    // 0.02 a second: one wool in 50 seconds.
    Turns(600);
    const int32_t grown = Stored(sheep, "G_Wool", false);
    EXPECT_GE(grown, 1);
    EXPECT_EQ(Behavior(sheep)->Harvest(), static_cast<uint32_t>(grown));
    EXPECT_TRUE(Behavior(sheep)->Thirsty);
    EXPECT_FALSE(Behavior(sheep)->IsGrowing());
    Turns(600);
    EXPECT_EQ(Stored(sheep, "G_Wool", false), 0);
    EXPECT_EQ(Behavior(sheep)->Amount, 0.0f);
    EXPECT_TRUE(EntityAs<CPasture>(pasture)->NeedsWater());

    // Water comes: it drinks within the second and grows again.
    Water(pasture, 1);
    Turns(10);
    EXPECT_FALSE(Behavior(sheep)->Thirsty);
    Turns(600);
    EXPECT_GE(Stored(sheep, "G_Wool", false), 1);
    // An ill sheep grows nothing.
    Behavior(sheep)->SetIll(true);
    EXPECT_FALSE(Behavior(sheep)->IsGrowing());
    EXPECT_TRUE(Entity(sheep)->ObservesEntity(EGL::ATTACHMENT_PASTURE_ILL_FARMANIMAL, pasture));
    Behavior(sheep)->SetIll(false);
    EXPECT_FALSE(Entity(sheep)->ObservesEntity(EGL::ATTACHMENT_PASTURE_ILL_FARMANIMAL, pasture));
}

// Of the player's pastures the sheep takes a slot in the one nearest by
// walk, wherever it stands in the player's list; the others keep theirs.
// A full pasture is passed over.
TEST_F(FarmAnimalsTest, ASheepPlansForItsNearestPastureWhateverTheOrder) {
    const std::vector<uint32_t> pastures = {Make("B_SheepPasture", 2000.0f, 2000.0f, 1),
                                            Make("B_SheepPasture", 8000.0f, 8000.0f, 1),
                                            Make("B_SheepPasture", 8000.0f, 2000.0f, 1)};
    for (const uint32_t pasture : pastures) ASSERT_NE(Entity(pasture), nullptr);
    struct SCase {
        C2DVector At;
        size_t Nearest;
    };
    for (const SCase& c : {SCase{C2DVector(3200.0f, 3400.0f), 0}, SCase{C2DVector(6800.0f, 6700.0f), 1},
                           SCase{C2DVector(6900.0f, 3300.0f), 2}}) {
        const uint32_t sheep = Make("A_X_Sheep01", c.At.X, c.At.Y, 1);
        ASSERT_NE(Behavior(sheep), nullptr) << c.Nearest;
        EXPECT_EQ(Behavior(sheep)->FindPasture(), Entity(pastures[c.Nearest])) << c.Nearest;
        for (size_t i = 0; i < pastures.size(); ++i) {
            EXPECT_EQ(Reserves(sheep, pastures[i]), i == c.Nearest) << c.Nearest << " " << i;
        }
        Entity(sheep)->Delete(false);
    }
    // The nearest pasture full: the next nearest by walk, though it comes
    // last in the list and a farther one before it; the full one keeps its
    // sheep.
    std::vector<uint32_t> fillers;
    for (int i = 0; i < 64; ++i) {
        const uint32_t filler = Make("A_X_Sheep01", 1800.0f + 10.0f * static_cast<float>(i), 1500.0f, 1);
        ASSERT_NE(filler, 0u);
        if (!EntityAs<CPasture>(pastures[0])->TryReserveSlot(filler)) break;
        fillers.push_back(filler);
    }
    ASSERT_FALSE(fillers.empty());
    const uint32_t sheep = Make("A_X_Sheep01", 3200.0f, 3400.0f, 1);
    ASSERT_NE(Behavior(sheep), nullptr);
    EXPECT_EQ(Behavior(sheep)->FindPasture(), Entity(pastures[2]));
    EXPECT_FALSE(Reserves(sheep, pastures[0]));
    EXPECT_FALSE(Reserves(sheep, pastures[1]));
    EXPECT_TRUE(Reserves(sheep, pastures[2]));
    for (const uint32_t filler : fillers) EXPECT_TRUE(Reserves(filler, pastures[0])) << filler;
}

// A fleeing sheep never plans; after its flight it waits the calm-down
// (0: it plans within the next second) before it takes a pasture's slot.
TEST_F(FarmAnimalsTest, AfterAFlightASheepCalmsDownBeforeItPlansAgain) {
    struct SCase {
        float Calm;
        int32_t QuietTurns;  // still no plan after these turns
        int32_t PlannedBy;   // planned within these turns
    };
    for (const SCase& c : {SCase{0.0f, 0, 11}, SCase{10.0f, 95, 111}, SCase{-5.0f, 0, 11}}) {
        SheepProps()->CalmDownDurationInSecondsAfterFleeing = c.Calm;
        const uint32_t pasture = Make("B_SheepPasture", 3000.0f, 3000.0f, 1);
        const uint32_t sheep = Make("A_X_Sheep01", 3500.0f, 2200.0f, 1);
        ASSERT_NE(Behavior(sheep), nullptr);
        Send(sheep, EGL::CAnimal::kEventNotifyFleeingStarted);
        Turns(60);
        EXPECT_FALSE(Reserves(sheep, pasture)) << c.Calm;
        Send(sheep, EGL::CAnimal::kEventNotifyFleeingEnded);
        Turns(c.QuietTurns);
        EXPECT_FALSE(Reserves(sheep, pasture)) << c.Calm;
        Turns(c.PlannedBy - c.QuietTurns);
        EXPECT_TRUE(Reserves(sheep, pasture)) << c.Calm;
        EXPECT_EQ(Destination(sheep), pasture) << c.Calm;
        EXPECT_EQ(Behavior(sheep)->TargetPosition, EntityAs<CPasture>(pasture)->GetEntrancePosition());
        Entity(sheep)->Delete(false);
        Entity(pasture)->Delete(false);
        Turns(1);
    }
}

// With no pasture and no farm a sheep goes home only from land that is not
// its player's (another's or unclaimed); on its own land it stays where it
// is.
TEST_F(FarmAnimalsTest, WithNowhereToGoASheepOnItsOwnLandStays) {
    const uint32_t keep = MakeStoreHouseWith(6000.0f, 6000.0f, {});
    ASSERT_NE(keep, 0u);
    MakeTerritory(1, 5, 5, 25, 25);
    MakeTerritory(2, 60, 5, 80, 25);
    struct SCase {
        const char* Land;
        C2DVector At;
        bool GoesHome;
    };
    for (const SCase& c : {SCase{"own", C2DVector(1500.0f, 1500.0f), false},
                           SCase{"another's", C2DVector(7000.0f, 1500.0f), true},
                           SCase{"unclaimed", C2DVector(4500.0f, 8500.0f), true}}) {
        const uint32_t sheep = Make("A_X_Sheep01", c.At.X, c.At.Y, 1);
        ASSERT_NE(Behavior(sheep), nullptr) << c.Land;
        Turns(70);
        EXPECT_EQ(Destination(sheep), c.GoesHome ? keep : 0u) << c.Land;
        // On its own land it stands still; elsewhere it is on its way home.
        const float before = c.At.GetDistance(Entity(keep)->GetPosition());
        const float now = Entity(sheep)->GetPosition().GetDistance(Entity(keep)->GetPosition());
        if (c.GoesHome) {
            EXPECT_LT(now, before - 100.0f) << c.Land;
        } else {
            EXPECT_EQ(Entity(sheep)->GetPosition(), c.At) << c.Land;
        }
        if (c.GoesHome) {
            EXPECT_LE(Behavior(sheep)->TargetPosition.GetDistance(Entity(keep)->GetPosition()),
                      EntityAs<EGL::CBuilding>(keep)->GetFootprintInnerRadius() + 1200.0f + 100.0f);
        } else {
            EXPECT_EQ(Behavior(sheep)->TargetPosition, C2DVector()) << c.Land;
        }
        Entity(sheep)->Delete(false);
    }
}

// A sheep keeps to the range its farm gives it; sent off with no pasture to
// go to it roams (kept through a save and load), and a plan for a pasture
// of its player keeps it to that.
TEST_F(FarmAnimalsTest, ASheepRoamsWhileItHasNoPastureToKeepTo) {
    const uint32_t sheep = Make("A_X_Sheep01", 1500.0f, 1500.0f, 1);
    ASSERT_NE(Behavior(sheep), nullptr);
    const auto roaming = [&] { return Entity(sheep)->AsMovingEntity()->IsRoaming(); };
    EXPECT_FALSE(roaming());
    Turns(70);
    EXPECT_TRUE(roaming());
    Reload();
    EXPECT_TRUE(roaming());
    const uint32_t pasture = Make("B_SheepPasture", 3000.0f, 3000.0f, 1);
    for (int32_t turn = 0; turn < 120 && !Reserves(sheep, pasture); ++turn) Turns(1);
    ASSERT_TRUE(Reserves(sheep, pasture));
    EXPECT_FALSE(roaming());
}

// Alarmed, a sheep holding a slot flees, and once its flight is under way
// its slot is free; one without a slot is not alarmed.
TEST_F(FarmAnimalsTest, AnAlarmedSheepInAPastureFleesAndGivesItsSlotUp) {
    const uint32_t pasture = Make("B_SheepPasture", 3000.0f, 3000.0f, 1);
    const uint32_t holder = Make("A_X_Sheep01", 3500.0f, 2200.0f, 1);
    const uint32_t other = Make("A_X_Sheep01", 4500.0f, 2200.0f, 2);
    ASSERT_TRUE(EntityAs<CPasture>(pasture)->TryReserveSlot(holder));
    const uint32_t holderLists = Entity(holder)->TaskListChangeCounter;
    const uint32_t otherLists = Entity(other)->TaskListChangeCounter;
    Behavior(holder)->AlarmFarmAnimal();
    Behavior(other)->AlarmFarmAnimal();
    // The flight list starts (and, with nothing to flee from, runs through).
    EXPECT_GT(Entity(holder)->TaskListChangeCounter, holderLists);
    EXPECT_EQ(Entity(other)->TaskListChangeCounter, otherLists);
    // The flight under way gives the slot up.
    Send(holder, EGL::CAnimal::kEventFleeingStarted);
    EXPECT_FALSE(Reserves(holder, pasture));
    EXPECT_EQ(EntityAs<CPasture>(pasture)->GetReservationCount(), 0u);
}

// Released by its farm, a sheep is inside it, waits for its departure turn
// and leaves: it keeps its farm and ends the links to the building.
TEST_F(FarmAnimalsTest, AFarmReleasesASheepThatLeavesOnItsDepartureTurn) {
    const uint32_t farm = Make("B_SheepFarm", 5000.0f, 5000.0f, 1);
    ASSERT_NE(Entity(farm), nullptr);
    const uint32_t sheep = Make("A_X_Sheep01", 5000.0f, 5000.0f, 1);
    EGL::CEvent1Entity released(CFarmAnimalBehavior::kEventReleasedByFarm, static_cast<int32_t>(farm));
    Entity(sheep)->HandleEvent(released);
    EXPECT_EQ(Behavior(sheep)->GetFarm(), Entity(farm));
    const auto inside = [&] { return Entity(sheep)->ObservesEntity(EGL::ATTACHMENT_FARM_ANIMAL_ENTERED_BUILDING, farm); };
    EXPECT_TRUE(inside());
    Turns(1);
    const int32_t departure = Behavior(sheep)->LeaveBuildingTurn;
    EXPECT_GE(departure, static_cast<int32_t>(Logic().GetCurrentTurn()));
    for (int32_t turn = static_cast<int32_t>(Logic().GetCurrentTurn()); turn < departure; ++turn) {
        EXPECT_TRUE(inside()) << turn;
        Turns(1);
    }
    Turns(2);
    EXPECT_FALSE(inside());
    EXPECT_FALSE(Entity(sheep)->ObservesEntity(EGL::ATTACHMENT_FARMANIMAL_BUILDING_TO_LEAVE, farm));
    EXPECT_EQ(Behavior(sheep)->GetFarm(), Entity(farm));
    // An unknown farm releases nothing.
    const uint32_t stray = Make("A_X_Sheep01", 7000.0f, 5000.0f, 1);
    EGL::CEvent1Entity nowhere(CFarmAnimalBehavior::kEventReleasedByFarm, 999999);
    Entity(stray)->HandleEvent(nowhere);
    EXPECT_EQ(Behavior(stray)->GetFarm(), nullptr);
}

// Taken over by another player, a sheep is replaced by a new one of that
// player, ill when it was, which then finds that player's pasture; its own
// player takes nothing over.
TEST_F(FarmAnimalsTest, ASheepTakenOverIsReplacedByOneOfTheNewPlayer) {
    for (const bool ill : {false, true}) {
        const uint32_t pasture = Make("B_SheepPasture", 3000.0f, 3000.0f, 2);
        const uint32_t sheep = Make("A_X_Sheep01", 3500.0f, 2200.0f, 1);
        Behavior(sheep)->LifeCycleOutsidePastureCanBeginTurn = CFarmAnimalBehavior::kNever;
        if (ill) Behavior(sheep)->MakeIll();
        EXPECT_EQ(Behavior(sheep)->ChangeAnimalPlayer(1), 0u);
        const uint32_t taken = Behavior(sheep)->Steal(2);
        ASSERT_NE(Entity(taken), nullptr) << ill;
        EXPECT_EQ(Entity(sheep), nullptr) << ill;
        EXPECT_EQ(Entity(taken)->PlayerID, 2);
        EXPECT_EQ(Entity(taken)->GetPosition(), C2DVector(3500.0f, 2200.0f));
        EXPECT_EQ(Behavior(taken)->IsIll(), ill);
        Turns(11);
        EXPECT_TRUE(Reserves(taken, pasture)) << ill;
        Entity(taken)->Delete(false);
        Entity(pasture)->Delete(false);
        Turns(1);
    }
}

}  // namespace
}  // namespace GGlue::SampleData
