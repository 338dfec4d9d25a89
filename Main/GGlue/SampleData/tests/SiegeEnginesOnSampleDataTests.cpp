// The sample siege engines at work on the running logic over the sample
// data: the battering ram batters walls, gates and buildings once a
// battalion crews it, and does nothing without one.

#include <gtest/gtest.h>

#include <cstdint>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachine.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Walls/WallGate.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"

namespace GGlue::SampleData {
namespace {

class SiegeEnginesOnSampleDataTest : public CBattalionSampleWorld {
protected:
    static EGL::CFightBehavior* Fight(uint32_t id) { return BehaviorOf<EGL::CFightBehavior>(id); }
    // A battalion of swords of the player walks to the machine and crews
    // it; false when it never did.
    bool Crew(uint32_t machine, float x, float y, int32_t player) {
        const uint32_t leader = Battalion("U_MilitarySword", x, y, player);
        if (leader == 0) return false;
        Turns(2);
        EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
        fight->SetCommand(new EGL::CMilCommandPathToWarMachine(fight, fight->GetMoveTaskList(), machine));
        return RunUntil([&] { return Fight(machine)->HasEnoughWarMachineCrew(); }, 1200) <= 1200;
    }
    static void OrderAttack(uint32_t unit, uint32_t target) {
        EGL::CQueuedEventAttack order(EGL::CStationaryFightBehavior::kOrderAttack, 0, static_cast<int32_t>(target));
        Entity(unit)->HandleEvent(order);
    }
    // A gate of the player at (x, 6000) between two turrets 3000 apart,
    // in the given state.
    uint32_t Gate(float x, int32_t player, int32_t state) {
        const uint32_t first = Make("B_WallTurret_ME", x - 1500.0f, 6000.0f, player);
        const uint32_t second = Make("B_WallTurret_ME", x + 1500.0f, 6000.0f, player);
        const uint32_t gate = Make("B_WallGate_ME", x, 6000.0f, player);
        auto* wallGate = EntityAs<EGL::CWallGate>(gate);
        if (wallGate == nullptr) return 0;
        wallGate->FirstTurret = first;
        wallGate->SecondTurret = second;
        wallGate->SetGateState(state, wallGate->GetGateState());
        return gate;
    }
};

TEST_F(SiegeEnginesOnSampleDataTest, ACrewedRamBattersAHostileGateAndABuildingAnUncrewedRamAttacksNothing) {
    MakeHostile(1, 2);
    const uint32_t gate = Gate(4500.0f, 2, EGL::CWallGate::GateClosed);
    const uint32_t bakery = Make("B_Bakery", 1500.0f, 3000.0f, 2);
    const uint32_t ram = Make("U_MilitaryBatteringRam", 4500.0f, 4800.0f, 1);
    ASSERT_NE(gate * bakery * ram, 0u);
    ASSERT_NE(Fight(ram), nullptr) << "the ram has a fight behaviour";
    const int32_t gateHealth = Entity(gate)->Health;
    const int32_t bakeryHealth = Entity(bakery)->Health;

    // Without a crew it neither takes the order nor looks for targets.
    Turns(2);
    OrderAttack(ram, gate);
    Turns(150);
    EXPECT_EQ(Entity(gate)->Health, gateHealth);
    EXPECT_EQ(Fight(ram)->GetBattleTarget(), 0u);

    // Crewed, it finds the gate by itself and batters it.
    ASSERT_TRUE(Crew(ram, 4500.0f, 3500.0f, 1));
    EXPECT_LE(RunUntil([&] { return Entity(gate)->Health < gateHealth; }, 1500), 1500) << "the gate is battered";

    // Sent against the bakery, it drives there and batters it too.
    OrderAttack(ram, bakery);
    EXPECT_LE(RunUntil([&] { return Entity(bakery) == nullptr || Entity(bakery)->Health < bakeryHealth; }, 2500), 2500)
        << "the bakery is battered";
}

}  // namespace
}  // namespace GGlue::SampleData
