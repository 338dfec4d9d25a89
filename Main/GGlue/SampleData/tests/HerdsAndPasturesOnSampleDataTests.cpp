// Herds, packs and pastures on a running logic over the sample data: the
// slots of a pasture and who may take them, its water, the deer herd that
// follows the herbs it needs, and the wolf pack's hunger, hunts, raids and
// the alarm it raises at a pasture.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EGameLogic/Animals/Animal.h"
#include "EGameLogic/Animals/CarnivoreTerritoryBehavior.h"
#include "EGameLogic/Animals/FarmAnimalBehavior.h"
#include "EGameLogic/Animals/FlockingBehavior.h"
#include "EGameLogic/Animals/HerbivoreTerritoryBehavior.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/Pasture.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

using EGL::C2DVector;
using EGL::CCarnivoreTerritoryBehavior;
using EGL::CPasture;

// Counts the events of one id an entity hears.
class CEventCounter : public EGL::IEventHandler {
public:
    explicit CEventCounter(int32_t& count) : m_Count(count) {}
    void Handle(Tw::CEvent& /*event*/) override { ++m_Count; }

private:
    int32_t& m_Count;
};

// A farm animal as far as an alarm goes: it counts the alarms.
class CAlarmedAnimal : public EGL::CBehavior, public EGL::IFarmAnimalAlarm {
public:
    uint32_t GetClassIdentifier() const override { return 0x5C41F0A1u; }
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    void AlarmFarmAnimal() override { ++Alarms; }
    int32_t Alarms = 0;
};

class HerdsAndPasturesTest : public CScriptFunctionsTest {
protected:
    void TearDown() override {
        if (m_SavedPackProps) *PackProps() = *m_SavedPackProps;
        CScriptFunctionsTest::TearDown();
    }

    static uint32_t Category(const char* name) {
        return Tw::GetIDManagerByKey(EGL::kEntityCategoriesIDManagerKey)->GetIDByName(name);
    }
    static uint32_t Good(const char* name) {
        return Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName(name);
    }
    static CPasture& Pasture(uint32_t id) {
        auto* pasture = EntityAs<CPasture>(id);
        EXPECT_NE(pasture, nullptr);
        return *pasture;
    }
    static std::vector<uint32_t> Holders(uint32_t pasture) {
        std::vector<uint32_t> holders;
        for (const CPasture::SSlot& slot : Pasture(pasture).GetSlots()) holders.push_back(static_cast<uint32_t>(slot.EntityID));
        return holders;
    }
    static bool Reserves(uint32_t animal, uint32_t pasture) {
        EGL::CEntity* entity = Entity(animal);
        return entity != nullptr && entity->ObservesEntity(EGL::ATTACHMENT_FARMANIMAL_PASTURE, pasture);
    }
    static void Enter(uint32_t animal, uint32_t pasture) {
        Entity(animal)->AttachEntity(EGL::ATTACHMENT_FARMANIMAL_ENTERED_PASTURE, pasture, 0,
                                     CPasture::kEventPastureLost);
    }
    static CCarnivoreTerritoryBehavior& Pack(uint32_t spawner) {
        auto* pack = Entity(spawner)->GetBehavior<CCarnivoreTerritoryBehavior>();
        EXPECT_NE(pack, nullptr);
        return *pack;
    }
    // The wolves' pack props, restored when the test ends.
    EGL::CCarnivoreTerritoryBehaviorProps* PackProps() {
        auto* props = const_cast<EGL::CCarnivoreTerritoryBehaviorProps*>(Pack(m_Wolves).GetCarnivoreProps());
        if (!m_SavedPackProps) m_SavedPackProps = std::make_unique<EGL::CCarnivoreTerritoryBehaviorProps>(*props);
        return props;
    }
    // A wolf pack of three, spawned around the point within the first
    // second.
    uint32_t MakePack(float x, float y) {
        m_Wolves = Make("R_WolfSpawnPoint", x, y, 0);
        EXPECT_NE(m_Wolves, 0u);
        Turns(11);
        EXPECT_EQ(Members().size(), 3u);
        return m_Wolves;
    }
    std::vector<uint32_t> Members() const {
        std::vector<int32_t> ids;
        EGL::CEntity::CollectAttachedIDs(Entity(m_Wolves)->ObservedEntities, EGL::ATTACHMENT_SPAWNER_SPAWNED, ids);
        return std::vector<uint32_t>(ids.begin(), ids.end());
    }
    // Animals do not walk on their own here: the members are set where
    // their flock would bring them, around the point (at it when the point
    // is a feeding place of theirs).
    void BringPack(const C2DVector& point, bool toFeedingPlaces = false) {
        const std::vector<uint32_t> members = Members();
        for (size_t i = 0; i < members.size(); ++i) {
            const C2DVector place =
                toFeedingPlaces ? Pack(m_Wolves).GetFeedingPlace(static_cast<uint32_t>(i), static_cast<uint32_t>(members.size()))
                                : point + C2DVector(40.0f * static_cast<float>(i), 0.0f);
            Entity(members[i])->SetPosition(place);
        }
    }
    // A deer that neither flees nor hides.
    uint32_t MakeCalmDeer(float x, float y) {
        const uint32_t deer = Make("A_Deer", x, y, 0);
        auto* animal = EntityAs<EGL::CAnimal>(deer);
        EXPECT_NE(animal, nullptr);
        if (animal != nullptr) {
            animal->FleeingEnabled = false;
            animal->SeasonHandlingEnabled = false;
            // Its flock would flee too.
            auto* flock = animal->GetBehavior<EGL::CFlockingBehavior>();
            if (flock != nullptr) flock->SetEnabled(false, EGL::GetLogicTurn());
        }
        return deer;
    }

    // A sheep that does not look for a pasture itself (as after a flight,
    // until it calms down): only the test hands out the slots.
    uint32_t MakeSheepThatWaits(float x, float y, int32_t player) {
        const uint32_t sheep = Make("A_X_Sheep01", x, y, player);
        auto* farmAnimal = BehaviorOf<EGL::CFarmAnimalBehavior>(sheep);
        EXPECT_NE(farmAnimal, nullptr);
        if (farmAnimal != nullptr) farmAnimal->LifeCycleOutsidePastureCanBeginTurn = EGL::CFarmAnimalBehavior::kNever;
        return sheep;
    }

    uint32_t m_Wolves = 0;
    std::unique_ptr<EGL::CCarnivoreTerritoryBehaviorProps> m_SavedPackProps;
};

// Four slots take four sheep; a fifth gets one only from a holder that has
// not entered and walks strictly farther, computed at most once every 30
// turns; another player's sheep never gets one; a sheep of another player
// holding a slot loses it with its life.
TEST_F(HerdsAndPasturesTest, APastureHandsOutItsFourSlotsAndTheFifthOnlyToANearerWalker) {
    const uint32_t pasture = Make("B_SheepPasture", 3000.0f, 3000.0f, 1);
    ASSERT_NE(pasture, 0u);
    ASSERT_EQ(Pasture(pasture).GetSlots().size(), 4u);
    EXPECT_EQ(Pasture(pasture).GetSlotWorldPosition(3), C2DVector(3200.0f, 3200.0f));
    EXPECT_EQ(Pasture(pasture).GetSlotPosition(4), C2DVector());
    Turns(40);
    // The pasture's approach is 600 south: the holders wait at 1000 to 4000
    // from it.
    std::vector<uint32_t> sheep;
    for (const float x : {3500.0f, 4500.0f, 5500.0f, 7000.0f}) sheep.push_back(MakeSheepThatWaits(x, 2400.0f, 1));
    for (const uint32_t id : sheep) EXPECT_TRUE(Pasture(pasture).TryReserveSlot(id)) << id;
    EXPECT_EQ(Holders(pasture), sheep);
    for (const uint32_t id : sheep) EXPECT_TRUE(Reserves(id, pasture)) << id;
    // Holding one, a sheep asks again and keeps just that one.
    EXPECT_TRUE(Pasture(pasture).TryReserveSlot(sheep[1]));
    EXPECT_EQ(Holders(pasture), sheep);

    int32_t lost = 0;
    Entity(sheep[3])->AddEventHandler(CPasture::kEventPastureLost, new CEventCounter(lost));
    Enter(sheep[3], pasture);
    // The farthest holder has entered: the next farthest (5500) goes to a
    // sheep 300 from the approach.
    const uint32_t near = MakeSheepThatWaits(3000.0f, 2100.0f, 1);
    const uint32_t far = MakeSheepThatWaits(8500.0f, 2400.0f, 1);
    EXPECT_FALSE(Pasture(pasture).TryReserveSlot(far));
    // Distances were just refreshed: within 30 turns nobody is displaced.
    EXPECT_FALSE(Pasture(pasture).TryReserveSlot(near));
    Turns(31);
    ASSERT_TRUE(Pasture(pasture).TryReserveSlot(near));
    EXPECT_EQ(Holders(pasture), (std::vector<uint32_t>{sheep[0], sheep[1], near, sheep[3]}));
    EXPECT_FALSE(Reserves(sheep[2], pasture));
    EXPECT_EQ(Pasture(pasture).GetSlots()[2].DistanceUpdatedTurn, static_cast<int32_t>(Logic().GetCurrentTurn()));
    EXPECT_EQ(lost, 0);

    // Another player's sheep is refused; one holding a slot is deleted for
    // the newcomer.
    const uint32_t stranger = MakeSheepThatWaits(3100.0f, 2200.0f, 2);
    EXPECT_FALSE(Pasture(pasture).TryReserveSlot(stranger));
    Entity(sheep[0])->PlayerID = 2;
    Turns(31);
    EXPECT_TRUE(Pasture(pasture).TryReserveSlot(sheep[2]));
    EXPECT_EQ(Entity(sheep[0]), nullptr);
    EXPECT_EQ(Holders(pasture)[0], sheep[2]);
    EXPECT_FALSE(Pasture(pasture).TryReserveSlot(0));
}

// A slot is freed when its holder ends its link or goes; slots whose
// holders are unknown to the links are no free slots.
TEST_F(HerdsAndPasturesTest, SlotsAreFreedWithTheirLinksAndNeverGivenWithoutOne) {
    const uint32_t pasture = Make("B_SheepPasture", 3000.0f, 3000.0f, 1);
    const uint32_t first = Make("A_X_Sheep01", 3000.0f, 2200.0f, 1);
    const uint32_t second = Make("A_X_Sheep01", 3400.0f, 2200.0f, 1);
    ASSERT_TRUE(Pasture(pasture).TryReserveSlot(first));
    ASSERT_TRUE(Pasture(pasture).TryReserveSlot(second));
    Enter(first, pasture);
    EXPECT_EQ(Pasture(pasture).CollectAnimalsInPasture(), std::vector<uint32_t>{first});
    Entity(first)->DetachEntity(EGL::ATTACHMENT_FARMANIMAL_PASTURE, pasture, true);
    EXPECT_EQ(Holders(pasture), (std::vector<uint32_t>{0, second, 0, 0}));
    EXPECT_TRUE(Pasture(pasture).CollectAnimalsInPasture().empty());
    Entity(second)->Delete(false);
    Turns(1);
    EXPECT_EQ(Holders(pasture), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(Pasture(pasture).GetReservationCount(), 0u);

    // Four slots held by IDs without links: fewer reservations than slots,
    // yet no slot is free, and none is claimed.
    for (CPasture::SSlot& slot : Pasture(pasture).PastureSlots) slot.EntityID = 99999;
    EXPECT_FALSE(Pasture(pasture).TryReserveSlot(first));
    EXPECT_FALSE(Reserves(first, pasture));
}

// The animals inside drink the pasture's water; it needs water only while
// one is inside and none is left.  A pasture type without slots is no
// pasture.
TEST_F(HerdsAndPasturesTest, APastureNeedsWaterOnlyWithAnimalsInsideAndAnEmptyStock) {
    const uint32_t pasture = Make("B_SheepPasture", 3000.0f, 3000.0f, 1);
    const uint32_t sheep = Make("A_X_Sheep01", 3000.0f, 2200.0f, 1);
    EGL::CStockBehavior* stock = EGL::GetInStockBehavior(*Entity(pasture));
    ASSERT_NE(stock, nullptr);
    EXPECT_FALSE(Pasture(pasture).NeedsWater());
    Enter(sheep, pasture);
    EXPECT_TRUE(Pasture(pasture).NeedsWater());
    EXPECT_FALSE(Pasture(pasture).TakeWater());
    ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(Good("G_Water"), 2), true, false, false));
    EXPECT_FALSE(Pasture(pasture).NeedsWater());
    EXPECT_TRUE(Pasture(pasture).TakeWater());
    EXPECT_TRUE(Pasture(pasture).TakeWater());
    EXPECT_FALSE(Pasture(pasture).TakeWater());
    EXPECT_TRUE(Pasture(pasture).NeedsWater());

    auto* props = const_cast<EGL::CPastureProperties*>(
        dynamic_cast<const EGL::CPastureProperties*>(Entity(pasture)->GetTypeProps()));
    ASSERT_NE(props, nullptr);
    const std::vector<C2DVector> slots = props->SlotPositions;
    props->SlotPositions.clear();
    const uint32_t none = Make("B_SheepPasture", 6000.0f, 6000.0f, 1);
    props->SlotPositions = slots;
    EXPECT_EQ(Entity(none), nullptr);
}

// A herd whose herbs are beyond its territory moves next to the nearest
// herbs at its check, once a minute; with herbs near it stays.  A herd on a
// blocked square steps off it.
TEST_F(HerdsAndPasturesTest, ADeerHerdFollowsTheHerbsItNeeds) {
    const uint32_t herd = Make("R_DeerSpawnPoint", 1500.0f, 1500.0f, 0);
    ASSERT_NE(herd, 0u);
    auto* territory = Entity(herd)->GetBehavior<EGL::CHerbivoreTerritoryBehavior>();
    ASSERT_NE(territory, nullptr);
    EXPECT_TRUE(territory->GetMigrateFlag());
    // The scripts reach the herd through its spawner.
    const std::string id = std::to_string(herd);
    EXPECT_EQ(Eval("Logic.DoesAnimalMigrate(" + id + ")"), "true");
    Run("Logic.SetAnimalMigration(" + id + ", false)");
    EXPECT_FALSE(territory->GetMigrateFlag());
    Run("Logic.SetAnimalMigration(" + id + ", true)");
    const uint32_t herbs = Make("R_Herbs", 7500.0f, 7500.0f, 0);
    ASSERT_NE(herbs, 0u);
    Turns(15);
    EXPECT_LE(Entity(herd)->GetPosition().GetDistance(C2DVector(7500.0f, 7500.0f)), 400.0f);
    EXPECT_EQ(territory->SecondsToNextMigrationCheck, 60);
    const C2DVector settled = Entity(herd)->GetPosition();
    // Herbs near: a minute later the herd stays.
    Turns(620);
    EXPECT_EQ(Entity(herd)->GetPosition(), settled);

    const uint32_t house = Make("B_StoreHouse", 3000.0f, 6000.0f, 1);
    ASSERT_NE(house, 0u);
    Entity(herd)->SetPosition(C2DVector(3000.0f, 6000.0f));
    territory->SecondsToNextMigrationCheck = 0;
    Turns(15);
    EXPECT_GT(Entity(herd)->GetPosition().GetDistance(C2DVector(3000.0f, 6000.0f)), 300.0f);
    EXPECT_TRUE(territory->GetMigrateFlag());
}

// The pack's hunger grows by the second up to the raid threshold + 1 and
// stands still while it feeds or leaves a raid.
TEST_F(HerdsAndPasturesTest, HungerIsCappedAndFrozenWhileFeedingOrLeavingARaid) {
    MakePack(2000.0f, 2000.0f);
    CCarnivoreTerritoryBehavior& pack = Pack(m_Wolves);
    const float cap = PackProps()->HungerThresholdForAggressiveHunt + 1.0f;
    // A script makes the pack hungry for a raid, or content.
    Run("Logic.MakeCarnivoresHungry(" + std::to_string(m_Wolves) + ", true)");
    EXPECT_FLOAT_EQ(pack.CurrentHunger, PackProps()->HungerThresholdForAggressiveHunt);
    Run("Logic.MakeCarnivoresContented(" + std::to_string(m_Wolves) + ")");
    EXPECT_FLOAT_EQ(pack.CurrentHunger, 0.0f);
    struct SCase {
        int32_t Status;
        float Start;
        float After;
    };
    for (const SCase& c : {SCase{CCarnivoreTerritoryBehavior::PreyFeeding, 1.0f, 1.0f},
                           SCase{CCarnivoreTerritoryBehavior::PreyLeavingRaid, 1.0f, 1.0f},
                           SCase{CCarnivoreTerritoryBehavior::PreyNone, cap - 0.015f, cap}}) {
        pack.PreyStatus = c.Status;
        pack.Hunting = true;
        pack.SetHunger(c.Start);
        Turns(30);
        EXPECT_FLOAT_EQ(pack.CurrentHunger, c.After) << c.Status;
    }
}

// A scripted hunt: the pack closes in on a deer, takes it down when a
// member's report comes, gathers around its carcass, feeds, and is
// content.  Its steps are 1, 2, 3, 4, 5 and back to 0.
TEST_F(HerdsAndPasturesTest, AHuntGoesFromApproachToKillCarcassFeedingAndRest) {
    MakePack(2000.0f, 2000.0f);
    const uint32_t deer = MakeCalmDeer(3200.0f, 2000.0f);
    ASSERT_NE(deer, 0u);
    // Members' lists that wait for their reports.
    PackProps()->TakeDownPreyTaskList = PackProps()->IdleTaskList;
    PackProps()->FeedTaskList = PackProps()->IdleTaskList;
    CCarnivoreTerritoryBehavior& pack = Pack(m_Wolves);
    pack.SetHunger(PackProps()->HungerThresholdForHunt);
    std::vector<int32_t> steps{pack.PreyStatus};
    const auto note = [&] {
        if (steps.back() != pack.PreyStatus) steps.push_back(pack.PreyStatus);
    };
    Turns(10);
    note();
    ASSERT_EQ(pack.PreyStatus, CCarnivoreTerritoryBehavior::PreyApproaching);
    EXPECT_EQ(pack.OldPointOfInterest, Entity(deer)->GetPosition());
    BringPack(Entity(deer)->GetPosition() - C2DVector(120.0f, 0.0f));
    Turns(1);
    note();
    ASSERT_EQ(pack.PreyStatus, CCarnivoreTerritoryBehavior::PreyTakingDown);
    EXPECT_EQ(pack.GetPrey(), Entity(deer));
    EGL::CEvent1Entity kill(CCarnivoreTerritoryBehavior::kEventKillPrey, static_cast<int32_t>(Members().front()));
    Entity(m_Wolves)->HandleEvent(kill);
    note();
    EXPECT_NE(pack.CarcassType, 0u);
    for (int32_t turn = 0; turn < 600 && pack.PreyStatus != CCarnivoreTerritoryBehavior::PreyCarcassLinked; ++turn) {
        Turns(1);
        note();
    }
    ASSERT_EQ(pack.PreyStatus, CCarnivoreTerritoryBehavior::PreyCarcassLinked);
    // The members walk to their places around the carcass; once all stand
    // there, the pack feeds.
    for (int32_t turn = 0; turn < 600 && pack.PreyStatus == CCarnivoreTerritoryBehavior::PreyCarcassLinked; ++turn) {
        Turns(1);
        note();
    }
    ASSERT_EQ(pack.PreyStatus, CCarnivoreTerritoryBehavior::PreyFeeding);
    const uint32_t carcass = pack.GetPrey() != nullptr ? pack.GetPrey()->GetID() : 0;
    ASSERT_NE(carcass, 0u);
    EXPECT_EQ(Entity(carcass)->EntityType, pack.CarcassType);
    // The members' feeding lists send each to its own place at the carcass
    // and turn it to face the carcass.
    const std::vector<uint32_t> members = Members();
    for (size_t i = 0; i < members.size(); ++i) {
        auto* wolf = EntityAs<EGL::CAnimal>(members[i]);
        EGL::CTaskArgs go(EGL::TASK_GO_TO_CARCASS, false);
        wolf->HandleTask(go);
        const C2DVector place =
            pack.GetFeedingPlace(static_cast<uint32_t>(i), static_cast<uint32_t>(members.size()));
        EXPECT_LT(wolf->TargetPos.GetDistance(place), 1.0f) << i;
        EGL::CTaskArgs turn(EGL::TASK_TURN_TO_CARCASS, false);
        wolf->HandleTask(turn);
        const float towards = (Entity(carcass)->GetPosition() - wolf->GetPosition()).GetAngle();
        float facing = 0.0f;
        if (wolf->GetTargetOrientation(facing)) {
            EXPECT_NEAR(facing, towards, 1e-3f) << i;
        } else {
            EXPECT_TRUE(wolf->IsOrientationWithin(towards, 1e-3f)) << i;
        }
    }
    const float hunger = pack.CurrentHunger;
    EGL::CEvent1Entity done(CCarnivoreTerritoryBehavior::kEventFeedingDone, static_cast<int32_t>(Members().front()));
    Entity(m_Wolves)->HandleEvent(done);
    note();
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 0}));
    EXPECT_FLOAT_EQ(pack.CurrentHunger, hunger - PackProps()->PrimaryHuntableValue);
    EXPECT_FALSE(pack.Hunting);
    Turns(1);
    EXPECT_EQ(Entity(carcass), nullptr);
}

// Very hungry and without prey, the pack raids the food of a provider's
// out-stock: all of it, and the scripts hear of it.
TEST_F(HerdsAndPasturesTest, AHungryPackWithoutPreyTakesAllTheFoodOfAStock) {
    MakePack(2000.0f, 2000.0f);
    const uint32_t wool = Good("G_Wool");
    const uint32_t keep = MakeStoreHouseWith(3600.0f, 2600.0f, {EGL::CGoodAmount(wool, 7)});
    ASSERT_NE(keep, 0u);
    PackProps()->FoodProviderCategory = Category("Storehouse");
    Run("stolen = nil; function GameCallback_PredatorsStoleOutstock(a, b, c) stolen = b end");
    CCarnivoreTerritoryBehavior& pack = Pack(m_Wolves);
    // Hungry, not yet for a raid: nothing to hunt.
    pack.SetHunger(PackProps()->HungerThresholdForHunt);
    Turns(10);
    EXPECT_FALSE(pack.Hunting);
    EXPECT_EQ(pack.GetProvider(), nullptr);
    pack.SetHunger(PackProps()->HungerThresholdForAggressiveHunt);
    Turns(10);
    ASSERT_EQ(pack.GetProvider(), Entity(keep));
    EXPECT_EQ(EGL::GetOutStockBehavior(*Entity(keep))->GetAmount(wool), 7);
    BringPack(EntityAs<EGL::CBuilding>(keep)->GetEntrancePosition());
    const float before = pack.CurrentHunger;
    Turns(1);
    EXPECT_EQ(EGL::GetOutStockBehavior(*Entity(keep))->GetAmount(wool), 0);
    // Less the food's worth (and at most a second's growth).
    EXPECT_NEAR(pack.CurrentHunger, before - 7.0f * PackProps()->FoodGoodValue, PackProps()->HungerPerSecond + 1e-5f);
    EXPECT_EQ(Eval("stolen"), std::to_string(keep));
    EXPECT_EQ(pack.GetProvider(), nullptr);
}

// Livestock inside a pasture cannot be walked to: the pack goes for the
// pasture's entrance, near it the animals inside are alarmed, and at it the
// pack takes its prey down.
TEST_F(HerdsAndPasturesTest, APackHuntsLivestockThroughThePasturesEntranceAndAlarmsIt) {
    MakePack(3000.0f, 5500.0f);
    const uint32_t pasture = Make("B_SheepPasture", 3000.0f, 3000.0f, 1);
    const uint32_t sheep = Make("A_X_Sheep01", 3000.0f, 3000.0f, 1);
    ASSERT_NE(sheep, 0u);
    ASSERT_TRUE(Pasture(pasture).TryReserveSlot(sheep));
    Enter(sheep, pasture);
    auto* alarmed = new CAlarmedAnimal;
    Entity(sheep)->AddBehavior(alarmed);
    PackProps()->PrimaryHuntableCategory = Category("Animal");
    PackProps()->TakeDownPreyTaskList = PackProps()->IdleTaskList;
    CCarnivoreTerritoryBehavior& pack = Pack(m_Wolves);
    pack.SetHunger(PackProps()->HungerThresholdForHunt);
    Turns(10);
    ASSERT_EQ(pack.GetPrey(), Entity(sheep));
    EXPECT_EQ(pack.OldPointOfInterest, Pasture(pasture).GetEntrancePosition());
    EXPECT_EQ(alarmed->Alarms, 0);
    // Near the pasture (within three times its inner radius) the alarm
    // goes off.
    BringPack(Pasture(pasture).GetEntrancePosition() - C2DVector(0.0f, 500.0f));
    Turns(1);
    EXPECT_GT(alarmed->Alarms, 0);

    // At the entrance the pack takes the sheep down.  Without a dying
    // behaviour the hurt ends it at once: it is not touched again.
    BringPack(Pasture(pasture).GetEntrancePosition());
    Turns(1);
    ASSERT_EQ(pack.PreyStatus, CCarnivoreTerritoryBehavior::PreyTakingDown);
    EGL::CEvent1Entity kill(CCarnivoreTerritoryBehavior::kEventKillPrey, static_cast<int32_t>(Members().front()));
    Entity(m_Wolves)->HandleEvent(kill);
    EXPECT_EQ(pack.PreyStatus, CCarnivoreTerritoryBehavior::PreyKilled);
    EXPECT_EQ(pack.CarcassType, 0u);
    Turns(1);
    EXPECT_EQ(Entity(sheep), nullptr);
    // No carcass to find: the hunt starts afresh.
    EXPECT_NE(pack.PreyStatus, CCarnivoreTerritoryBehavior::PreyKilled);
}

}  // namespace
}  // namespace GGlue::SampleData
