// The sample watchtower's weapon slots on the running logic: the ballista
// it gets when it is finished, the slot queries, weapons ordered with and
// without a storehouse (and what they cost), the delivery worker who brings
// one (to a gate through a turret beside it), what happens to the slots when
// a weapon, a worker or the tower goes, and the mounted ballista shooting
// the enemies that come within reach.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Military/AutomaticWeaponBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CWeaponSlotBehavior;

EGL::CStaticGoodTypeID s_WeaponSlotGold("G_Gold");

class WeaponSlotsOnSampleDataTest : public CSampleLogicWorld {
protected:
    // Player 1's castle holding the gold (the treasury weapons are paid
    // from).
    uint32_t CastleWithGold(uint32_t gold) {
        const uint32_t castle = Make("B_Castle", 9000.0f, 9000.0f, 1);
        EGL::CStockBehavior* stock = castle != 0 ? EGL::GetOutStockBehavior(*Entity(castle)) : nullptr;
        if (stock == nullptr) return 0;
        stock->AddGood(EGL::CGoodAmount(s_WeaponSlotGold.GetID(), gold), true, true, false);
        return castle;
    }
    uint32_t Gold(uint32_t castle) const {
        EGL::CEntity* entity = Entity(castle);
        EGL::CStockBehavior* stock = entity != nullptr ? EGL::GetOutStockBehavior(*entity) : nullptr;
        return stock != nullptr ? stock->GetStoredAmount(s_WeaponSlotGold.GetID()) : 0u;
    }
    static bool AskBool(uint32_t entity, uint32_t eventId, int32_t slot) {
        EGL::CEventWeaponSlotGetBool query(eventId, slot);
        Entity(entity)->HandleEvent(query);
        return query.Value;
    }
    static int32_t AskInt(uint32_t entity, uint32_t eventId, int32_t slot) {
        EGL::CEventWeaponSlotGetInt query(eventId, slot);
        Entity(entity)->HandleEvent(query);
        return query.Value;
    }
    static uint32_t WeaponIn(uint32_t tower, int32_t slot) {
        return static_cast<uint32_t>(AskInt(tower, CWeaponSlotBehavior::EVENT_GET_SLOT_WEAPON, slot));
    }
    static void Order(uint32_t tower, const char* type, int32_t slot) {
        EGL::CEventWeaponTypeAndSlot order(CWeaponSlotBehavior::EVENT_ORDER_WEAPON, static_cast<int32_t>(TypeOf(type)),
                                           slot);
        Entity(tower)->HandleEvent(order);
    }
};

// A finished tower has its completion ballista in the first slot, mounted
// at the slot's height and linked to the tower; the other slots stay empty.
// Slots -1 and 3 of the three are invalid and answer 0.
TEST_F(WeaponSlotsOnSampleDataTest, AFinishedTowerCarriesItsCompletionWeaponOnlyWhereConfigured) {
    const uint32_t tower = Make("B_WatchTower_ME", 4000.0f, 4000.0f, 1);
    ASSERT_NE(tower, 0u);
    struct SCase {
        int32_t Slot;
        bool Valid;
        bool Filled;
    };
    for (const SCase& c : {SCase{-1, false, false}, SCase{0, true, true}, SCase{1, true, false}, SCase{2, true, false},
                           SCase{3, false, false}}) {
        SCOPED_TRACE(c.Slot);
        EXPECT_EQ(AskBool(tower, CWeaponSlotBehavior::EVENT_IS_VALID_SLOT, c.Slot), c.Valid);
        EXPECT_EQ(WeaponIn(tower, c.Slot) != 0, c.Filled);
        EXPECT_EQ(AskInt(tower, CWeaponSlotBehavior::EVENT_GET_SLOT_WEAPON_TYPE, c.Slot) != 0, c.Filled);
    }
    const uint32_t ballista = WeaponIn(tower, 0);
    ASSERT_NE(Entity(ballista), nullptr);
    EXPECT_EQ(Entity(ballista)->EntityType, TypeOf("U_TowerBallista"));
    EXPECT_TRUE(Entity(ballista)->ObservesEntity(EGL::ATTACHMENT_SLOT_WEAPON, tower));
    EGL::CEventGetValueFloat height(EGL::CAutomaticWeaponBehavior::kQueryHeightOffset);
    Entity(ballista)->HandleEvent(height);
    EXPECT_FLOAT_EQ(height.Result, 600.0f);
    EGL::CEventGetValueInt carrier(EGL::CAutomaticWeaponBehavior::kQuerySlotBuilding);
    Entity(ballista)->HandleEvent(carrier);
    EXPECT_EQ(carrier.Result, static_cast<int32_t>(tower));

    // The slots survive a save and load.
    Reload();
    EXPECT_EQ(WeaponIn(tower, 0), ballista);
    EXPECT_EQ(WeaponIn(tower, 1), 0u);
}

// Without a storehouse an ordered weapon stands in its slot at once and is
// paid from the treasury; a type the slot does not take, a filled slot and
// an order the treasury cannot pay change nothing and cost nothing.
TEST_F(WeaponSlotsOnSampleDataTest, AnOrderWithoutAStorehouseInstallsAtOnceAndPaysOnlyForWhatIsMade) {
    const uint32_t castle = CastleWithGold(60);
    ASSERT_NE(castle, 0u);
    const uint32_t tower = Make("B_WatchTower_ME", 4000.0f, 4000.0f, 1);
    ASSERT_NE(tower, 0u);
    const uint32_t first = Gold(castle);

    Order(tower, "U_MilitaryBallista", 1);  // not listed for the slot
    Order(tower, "U_TowerBallista", 0);     // filled
    Order(tower, "U_TowerBallista", 7);     // no such slot
    EXPECT_EQ(WeaponIn(tower, 1), 0u);
    EXPECT_EQ(Gold(castle), first);

    Order(tower, "U_TowerBallista", 1);
    const uint32_t weapon = WeaponIn(tower, 1);
    ASSERT_NE(Entity(weapon), nullptr);
    EXPECT_EQ(Entity(weapon)->EntityType, TypeOf("U_TowerBallista"));
    EXPECT_EQ(Gold(castle), first - 40);

    // 20 gold left: the third slot cannot be paid.
    Order(tower, "U_TowerBallista", 2);
    EXPECT_EQ(WeaponIn(tower, 2), 0u);
    EXPECT_EQ(Gold(castle), first - 40);
}

// A weapon that goes frees its slot, which can be ordered again; a tower
// that goes takes its weapons with it.
TEST_F(WeaponSlotsOnSampleDataTest, AWeaponGoneFreesItsSlotAndATowerGoneTakesItsWeapons) {
    const uint32_t tower = Make("B_WatchTower_ME", 4000.0f, 4000.0f, 1);
    ASSERT_NE(tower, 0u);
    EGL::CEventWeaponTypeAndSlot install(CWeaponSlotBehavior::EVENT_CREATE_WEAPON,
                                         static_cast<int32_t>(TypeOf("U_TowerBallista")), 2);
    Entity(tower)->HandleEvent(install);
    const uint32_t first = WeaponIn(tower, 0);
    const uint32_t third = WeaponIn(tower, 2);
    ASSERT_NE(Entity(third), nullptr);

    Entity(third)->Delete(false);
    Turns(1);
    EXPECT_EQ(WeaponIn(tower, 2), 0u);
    EXPECT_EQ(WeaponIn(tower, 0), first);

    Entity(tower)->Delete(false);
    Turns(1);
    EXPECT_EQ(Entity(first), nullptr);
    ExpectNoDeadUnitLeft({first, third, tower});
}

// With a storehouse a delivery worker comes out with the weapon's price
// paid; a kit stands in the slot until he installs the weapon, and while he
// is on his way the other empty slots are busy.  A worker who goes on the
// way gives up his own slot only: the weapons in the others stay.
TEST_F(WeaponSlotsOnSampleDataTest, ADeliveryWorkerBringsTheWeaponAndOneGoneOnTheWayGivesUpOnlyHisSlot) {
    const uint32_t castle = CastleWithGold(200);
    ASSERT_NE(castle, 0u);
    ASSERT_NE(MakeStoreHouseWith(6000.0f, 4000.0f, {}), 0u);
    const uint32_t tower = Make("B_WatchTower_ME", 4000.0f, 4000.0f, 1);
    ASSERT_NE(tower, 0u);
    const uint32_t before = Gold(castle);

    Order(tower, "U_TowerBallista", 1);
    EXPECT_EQ(Gold(castle), before - 40);
    std::vector<uint32_t> workers = AllOf("U_SiegeEngineBuilder");
    ASSERT_EQ(workers.size(), 1u);
    EXPECT_TRUE(Entity(workers[0])->ObservesEntity(EGL::ATTACHMENT_WORKER_WEAPONSLOT, tower));
    const uint32_t kit = WeaponIn(tower, 1);
    ASSERT_NE(Entity(kit), nullptr);
    EXPECT_EQ(Entity(kit)->EntityType, TypeOf("U_TowerBallistaKit"));
    EXPECT_EQ(AskInt(tower, CWeaponSlotBehavior::EVENT_GET_SLOT_WEAPON_TYPE, 1),
              static_cast<int32_t>(TypeOf("U_TowerBallista")));
    EXPECT_TRUE(AskBool(tower, CWeaponSlotBehavior::EVENT_IS_SLOT_BUSY, 2));
    EXPECT_FALSE(AskBool(tower, CWeaponSlotBehavior::EVENT_IS_SLOT_BUSY, 1));  // holds the kit
    Order(tower, "U_TowerBallista", 2);                                       // busy: refused
    EXPECT_EQ(AllOf("U_SiegeEngineBuilder").size(), 1u);

    for (int turn = 0; turn < 600 && Entity(kit) != nullptr; ++turn) Turns(1);
    EXPECT_EQ(Entity(kit), nullptr);
    const uint32_t weapon = WeaponIn(tower, 1);
    ASSERT_NE(Entity(weapon), nullptr);
    EXPECT_EQ(Entity(weapon)->EntityType, TypeOf("U_TowerBallista"));
    EXPECT_FALSE(AskBool(tower, CWeaponSlotBehavior::EVENT_IS_SLOT_BUSY, 2));

    // The next one goes on his way.
    Order(tower, "U_TowerBallista", 2);
    workers = AllOf("U_SiegeEngineBuilder");
    uint32_t second = 0;
    for (const uint32_t id : workers) {
        if (Entity(id)->ObservesEntity(EGL::ATTACHMENT_WORKER_WEAPONSLOT, tower)) second = id;
    }
    ASSERT_NE(second, 0u);
    const uint32_t secondKit = WeaponIn(tower, 2);
    ASSERT_NE(Entity(secondKit), nullptr);
    Entity(second)->Delete(false);
    Turns(1);
    ASSERT_EQ(Entity(second), nullptr);
    EXPECT_EQ(Entity(secondKit), nullptr);
    EXPECT_EQ(WeaponIn(tower, 2), 0u);
    EXPECT_EQ(AskInt(tower, CWeaponSlotBehavior::EVENT_GET_SLOT_WEAPON_TYPE, 2), 0);
    EXPECT_EQ(WeaponIn(tower, 1), weapon);
    EXPECT_NE(Entity(WeaponIn(tower, 0)), nullptr);
    ExpectNoDeadUnitLeft({second, secondKit});
}

// A gate is reached through a turret: the worker goes to the turret on the
// storehouse's side, else to the first, else to the second; he installs the
// weapon in the gate's slot, and one gone on the way frees it.  A gate
// without turrets gets nobody and costs nothing.
TEST_F(WeaponSlotsOnSampleDataTest, ADeliveryWorkerReachesAGateThroughATurretBesideIt) {
    const uint32_t castle = CastleWithGold(400);
    ASSERT_NE(castle, 0u);
    ASSERT_NE(MakeStoreHouseWith(7000.0f, 3000.0f, {}), 0u);
    const EGL::C2DVector pivot(4000.0f, 4000.0f);
    EGL::C2DVector firstAt;
    EGL::C2DVector secondAt;
    EGL::CWallGatePlan::GetTurretPositions(TypeOf("B_PalisadeGate_ME"), pivot, 0.0f, firstAt, secondAt);
    const uint32_t gate = Make("B_PalisadeGate_ME", pivot.X, pivot.Y, 1);
    const uint32_t first = Make("B_PalisadeTurret_ME", firstAt.X, firstAt.Y, 1);
    const uint32_t second = Make("B_PalisadeTurret_ME", secondAt.X, secondAt.Y, 1);
    auto* wallGate = EntityAs<EGL::CWallGate>(gate);
    ASSERT_NE(wallGate, nullptr);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    wallGate->FirstTurret = first;
    wallGate->SecondTurret = second;
    EXPECT_EQ(WeaponIn(gate, 0), 0u);  // no weapon on completion

    // Sends the worker; answers him, 0 when none was sent.
    const auto send = [&]() -> uint32_t {
        const std::vector<uint32_t> before = AllOf("U_SiegeEngineBuilder");
        Order(gate, "U_TowerBallista", 0);
        const std::vector<uint32_t> after = AllOf("U_SiegeEngineBuilder");
        return after.size() == before.size() + 1 ? after.back() : 0u;
    };
    const uint32_t goal = EGL::ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON;

    // Both turrets: the one on the storehouse's side; the worker installs
    // the ballista in the gate.
    uint32_t gold = Gold(castle);
    const uint32_t worker = send();
    ASSERT_NE(Entity(worker), nullptr);
    EXPECT_TRUE(Entity(worker)->ObservesEntity(goal, second));
    EXPECT_TRUE(Entity(worker)->ObservesEntity(EGL::ATTACHMENT_WORKER_WEAPONSLOT, gate));
    EXPECT_EQ(Gold(castle), gold - 40);
    const uint32_t kit = WeaponIn(gate, 0);
    ASSERT_NE(Entity(kit), nullptr);
    EXPECT_TRUE(RunUntil(900, [&] { return Entity(kit) == nullptr; }));
    const uint32_t weapon = WeaponIn(gate, 0);
    ASSERT_NE(Entity(weapon), nullptr);
    EXPECT_EQ(Entity(weapon)->EntityType, TypeOf("U_TowerBallista"));
    EXPECT_TRUE(Entity(weapon)->ObservesEntity(EGL::ATTACHMENT_SLOT_WEAPON, gate));
    Entity(weapon)->Delete(false);
    Turns(1);
    ASSERT_EQ(WeaponIn(gate, 0), 0u);

    // Without the second turret the first; without either nobody.
    struct SCase {
        const char* Name;
        uint32_t First;
        uint32_t Second;
        uint32_t Goal;
    };
    for (const SCase& c : {SCase{"second gone", first, 0, first}, SCase{"first gone", 0, second, second},
                           SCase{"none", 0, 0, 0}}) {
        SCOPED_TRACE(c.Name);
        wallGate->FirstTurret = c.First;
        wallGate->SecondTurret = c.Second;
        gold = Gold(castle);
        const uint32_t sent = send();
        if (c.Goal == 0) {
            EXPECT_EQ(sent, 0u);
            EXPECT_EQ(Gold(castle), gold);
            EXPECT_EQ(WeaponIn(gate, 0), 0u);
            EXPECT_EQ(AskInt(gate, CWeaponSlotBehavior::EVENT_GET_SLOT_WEAPON_TYPE, 0), 0);
            continue;
        }
        ASSERT_NE(Entity(sent), nullptr);
        EXPECT_TRUE(Entity(sent)->ObservesEntity(goal, c.Goal));
        EXPECT_EQ(Gold(castle), gold - 40);
        // Gone on the way: his kit goes and the slot is free again.
        const uint32_t standIn = WeaponIn(gate, 0);
        ASSERT_NE(Entity(standIn), nullptr);
        Entity(sent)->Delete(false);
        Turns(1);
        EXPECT_EQ(Entity(standIn), nullptr);
        EXPECT_EQ(WeaponIn(gate, 0), 0u);
        EXPECT_EQ(AskInt(gate, CWeaponSlotBehavior::EVENT_GET_SLOT_WEAPON_TYPE, 0), 0);
    }
}

// The ballista mounted on the tower fights from it: ordered to attack an
// enemy soldier in reach, as the player's command does, it hits him.
TEST_F(WeaponSlotsOnSampleDataTest, TheMountedBallistaFightsFromTheTower) {
    MakeHostile(1, 2);
    const uint32_t tower = Make("B_WatchTower_ME", 4000.0f, 4000.0f, 1);
    ASSERT_NE(tower, 0u);
    const uint32_t leader =
        Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(5800.0f, 4000.0f), 0.0f, 2, 3, false);
    auto* captain = EntityAs<EGL::CMilitaryLeader>(leader);
    ASSERT_NE(captain, nullptr);
    std::vector<uint32_t> soldiers;
    for (const EGL::SSoldierSlot& slot : captain->GetSlots()) {
        if (slot.EntityID != 0) soldiers.push_back(static_cast<uint32_t>(slot.EntityID));
    }
    ASSERT_EQ(soldiers.size(), 3u);
    Turns(1);
    const int32_t before = Entity(soldiers[0])->Health;
    EGL::CQueuedEventAttack attack(0x30003, 0, static_cast<int32_t>(soldiers[0]));
    Entity(WeaponIn(tower, 0))->HandleEvent(attack);
    Turns(300);
    const int32_t after = Entity(soldiers[0]) != nullptr ? Entity(soldiers[0])->Health : 0;
    EXPECT_LT(after, before);
    EXPECT_EQ(Entity(WeaponIn(tower, 0))->Position, Entity(tower)->Position);
}

// Two players' battle: player 2's battalion attacks player 1's watchtower,
// whose ballista answers, beside a rockfall trap.  The run saved and loaded in
// the middle ends as the one that ran through, and nothing dead is left in
// a square or an attachment.
TEST_F(WeaponSlotsOnSampleDataTest, ATowerBattleSavedAndLoadedInTheMiddleEndsAsTheOneThatRanThrough) {
    MakeHostile(1, 2);
    const uint32_t tower = Make("B_WatchTower_ME", 4000.0f, 4000.0f, 1);
    ASSERT_NE(tower, 0u);
    const uint32_t trapBuilding = Make("B_RockfallTrap_ME", 4800.0f, 4000.0f, 1);
    ASSERT_NE(trapBuilding, 0u);
    const uint32_t ballista = WeaponIn(tower, 0);
    const uint32_t trap = WeaponIn(trapBuilding, 0);
    ASSERT_NE(trap, 0u);
    const uint32_t leader =
        Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(5800.0f, 3800.0f), 0.0f, 2, 6, false);
    auto* captain = EntityAs<EGL::CMilitaryLeader>(leader);
    ASSERT_NE(captain, nullptr);
    std::vector<uint32_t> units{tower, trapBuilding, ballista, trap, leader};
    int32_t soldiersBefore = 0;
    for (const EGL::SSoldierSlot& slot : captain->GetSlots()) {
        if (slot.EntityID == 0) continue;
        units.push_back(static_cast<uint32_t>(slot.EntityID));
        soldiersBefore += Entity(slot.EntityID)->Health;
    }
    Turns(1);
    EGL::CQueuedEventAttack attack(0x30003, 0, static_cast<int32_t>(tower));
    Entity(leader)->HandleEvent(attack);
    EGL::CQueuedEventAttack answer(0x30003, 0, static_cast<int32_t>(units[5]));
    Entity(ballista)->HandleEvent(answer);
    const std::string start = WriteSnapshot("towerbattle");
    ASSERT_FALSE(start.empty());
    Turns(1500);
    const auto straight = Outcome(units);

    Restore(start);
    Turns(700);
    Reload();
    Turns(800);
    EXPECT_EQ(Outcome(units), straight);
    ExpectNoDeadUnitLeft(units);
    // The fight took place.
    int32_t soldiersLeft = 0;
    for (size_t i = 5; i < units.size(); ++i) soldiersLeft += straight.at(units[i]).Health;
    EXPECT_LT(soldiersLeft, soldiersBefore);
    RemoveSnapshots({start});
}

}  // namespace
}  // namespace GGlue::SampleData
