// The sample siege engines at work on the running logic over the sample
// data: the battering ram batters walls, gates and buildings once a
// battalion crews it (and does nothing without one), and the engines, three
// squares wide, drive through an open sample gate that a closed one bars.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachine.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Walls/WallEntities.h"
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
        return RunUntil(1200, [&] { return Fight(machine)->HasEnoughWarMachineCrew(); });
    }
    static void OrderAttack(uint32_t unit, uint32_t target) {
        EGL::CQueuedEventAttack order(EGL::CStationaryFightBehavior::kOrderAttack, 0, static_cast<int32_t>(target));
        Entity(unit)->HandleEvent(order);
    }
    static void OrderMove(uint32_t unit, const EGL::C2DVector& to) {
        EGL::CQueuedEventMove order(EGL::CFightBehavior::kOrderMove, 0, to, 0.0f, false);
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
    // Wall segments along y = 6000 from x = 100 to the gate at 4500 and on
    // from it to 8900: the way round them is long.
    void WallsBesideTheGate() {
        for (const float centre : {2100.0f, 6900.0f}) {
            auto* segment = EntityAs<EGL::CWallSegment>(Make("B_WallSegment_ME", centre, 6000.0f));
            ASSERT_NE(segment, nullptr);
            segment->SetHalfLength(2000.0f);
        }
    }
    static bool BlockedForSize(const EGL::C2DVector& position, int32_t size) {
        return EGL::GetEntityServices().Landscape->IsPositionBlockedForSize(position, size);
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
    EXPECT_TRUE(RunUntil(1500, [&] { return Entity(gate)->Health < gateHealth; })) << "the gate is battered";

    // Sent against the bakery, it drives there and batters it too.
    OrderAttack(ram, bakery);
    EXPECT_TRUE(RunUntil(2500, [&] { return Entity(bakery) == nullptr || Entity(bakery)->Health < bakeryHealth; }))
        << "the bakery is battered";
}

TEST_F(SiegeEnginesOnSampleDataTest, TheGatesPassageTakesAnEngineOfThreeSquaresOpenAndBarsItClosed) {
    // Every orientation: the passage is wide enough however the gate turns.
    for (const char* type : {"B_WallGate_ME", "B_PalisadeGate_ME"}) {
        for (const float orientation : {0.0f, 0.4f, 0.7853982f, 1.2f, 1.5707964f}) {
            SCOPED_TRACE(std::string(type) + " at " + std::to_string(orientation));
            const EGL::C2DVector centre(2500.0f + 1000.0f * orientation, 2500.0f + 2500.0f * orientation);
            const uint32_t id = Make(type, centre.X, centre.Y);
            auto* gate = EntityAs<EGL::CWallGate>(id);
            ASSERT_NE(gate, nullptr);
            gate->SetOrientation(orientation);
            gate->SetGateState(EGL::CWallGate::GateOpen, gate->GetGateState());
            Turns(1);
            EXPECT_FALSE(BlockedForSize(centre, 3)) << "open";
            gate->SetGateState(EGL::CWallGate::GateClosed, gate->GetGateState());
            Turns(1);
            EXPECT_TRUE(BlockedForSize(centre, 1)) << "closed";
            gate->SetGateState(EGL::CWallGate::GateOpen, gate->GetGateState());
            Turns(1);
            EXPECT_FALSE(BlockedForSize(centre, 3)) << "open again";
        }
    }
}

TEST_F(SiegeEnginesOnSampleDataTest, ACrewedRamDrivesThroughTheOpenGateOfItsWall) {
    const uint32_t gate = Gate(4500.0f, 1, EGL::CWallGate::GateOpen);
    ASSERT_NE(gate, 0u);
    ASSERT_NO_FATAL_FAILURE(WallsBesideTheGate());
    const uint32_t ram = Make("U_MilitaryBatteringRam", 4500.0f, 4500.0f, 1);
    ASSERT_NE(ram, 0u);
    ASSERT_TRUE(Crew(ram, 3500.0f, 4500.0f, 1));

    const EGL::C2DVector beyond(4500.0f, 7500.0f);
    const EGL::C2DVector passage = Entity(gate)->Position;
    OrderMove(ram, beyond);
    float nearest = std::numeric_limits<float>::max();
    const bool arrived = RunUntil(1500, [&] {
        nearest = std::min(nearest, Entity(ram)->Position.GetDistance(passage));
        return Entity(ram)->Position.GetDistance(beyond) < 150.0f;
    });
    EXPECT_TRUE(arrived);
    EXPECT_LT(nearest, 150.0f) << "through the gate, not round the wall";
}

}  // namespace
}  // namespace GGlue::SampleData
