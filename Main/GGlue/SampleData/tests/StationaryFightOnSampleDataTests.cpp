// The sample's mounted weapons fight on the running logic: a ballista
// ordered to attack an enemy battalion hits it with the throws of its dice
// until the soldiers are dead, a catapult finds an enemy building on its own
// and bombards it, the same fight runs to the same end when it is saved and
// loaded in the middle, and nothing dead stays attached to the weapons.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/Commands/MilCommandBattle.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryDefend.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

class StationaryFightOnSampleDataTest : public CSampleLogicWorld {
protected:
    void SetUp() override {
        CSampleLogicWorld::SetUp();
        MakeHostile(1, 2);
    }
    static EGL::CStationaryFightBehavior* FightOf(uint32_t id) {
        return BehaviorOf<EGL::CStationaryFightBehavior>(id);
    }
    // The soldiers of the battalion by ID with their health (0 once dead).
    std::map<uint32_t, int32_t> Healths(const std::vector<uint32_t>& ids) const {
        std::map<uint32_t, int32_t> healths;
        for (uint32_t id : ids) {
            EGL::CEntity* entity = Entity(id);
            healths[id] = entity != nullptr ? entity->Health : 0;
        }
        return healths;
    }
    std::vector<uint32_t> Soldiers(uint32_t leaderId) const {
        std::vector<uint32_t> ids;
        if (auto* leader = EntityAs<EGL::CMilitaryLeader>(leaderId)) {
            for (const EGL::SSoldierSlot& slot : leader->GetSlots()) {
                if (slot.EntityID != 0) ids.push_back(static_cast<uint32_t>(slot.EntityID));
            }
        }
        return ids;
    }
    // Orders the weapon to attack the entity, as the player's command does.
    void OrderAttack(uint32_t weapon, uint32_t target) {
        EGL::CQueuedEventAttack order(EGL::CStationaryFightBehavior::kOrderAttack, 0, static_cast<int32_t>(target));
        Entity(weapon)->HandleEvent(order);
    }
    // A ballista of player 1 and a battalion of three swordsmen of player 2
    // within its reach; the ballista is ordered to attack the first soldier.
    void SetUpSkirmish(uint32_t& ballista, std::vector<uint32_t>& soldiers) {
        ballista = Make("U_MilitaryBallista", 4000.0f, 4000.0f, 1);
        ASSERT_NE(ballista, 0u);
        const uint32_t leader =
            Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(5500.0f, 4000.0f), 0.0f, 2, 3, false);
        soldiers = Soldiers(leader);
        ASSERT_EQ(soldiers.size(), 3u);
        Turns(1);
        OrderAttack(ballista, soldiers[0]);
    }
};

TEST_F(StationaryFightOnSampleDataTest, ABallistaHitsAnOrderedTargetWithItsDiceUntilItDies) {
    uint32_t ballista = 0;
    std::vector<uint32_t> soldiers;
    SetUpSkirmish(ballista, soldiers);
    EGL::CStationaryFightBehavior* fight = FightOf(ballista);
    ASSERT_NE(fight, nullptr);
    EXPECT_EQ(fight->GetBattleTarget(), 0u);

    // Every hit takes a throw of two six-sided dice on top of ten points.
    int32_t health = Entity(soldiers[0])->Health;
    int32_t hits = 0;
    for (int32_t turn = 0; turn < 2000 && health > 0; ++turn) {
        Turns(1);
        EGL::CEntity* target = Entity(soldiers[0]);
        const int32_t now = target != nullptr ? target->Health : 0;
        if (now == health) continue;
        ++hits;
        if (target != nullptr) {
            EXPECT_GE(health - now, 12);
            EXPECT_LE(health - now, 22);
        }
        health = now;
    }
    EXPECT_EQ(health, 0);
    EXPECT_GE(hits, 200 / 22);
    // The dead target is let go of; the weapon defends again.
    Turns(20);
    fight = FightOf(ballista);
    ASSERT_NE(fight, nullptr);
    EGL::CEntity* weapon = Entity(ballista);
    EXPECT_EQ(weapon->ObservedEntities.Count(EGL::ATTACHMENT_ATTACKER_TARGET_INIT), 0u);
    EXPECT_EQ(weapon->ObservedEntities.Count(EGL::ATTACHMENT_ATTACKER_TARGET), 0u);
    EXPECT_NE(dynamic_cast<EGL::CMilCommandStationaryDefend*>(fight->CommandStack.GetTop()), nullptr);
    EXPECT_NE(Entity(soldiers[1]), nullptr);
}

TEST_F(StationaryFightOnSampleDataTest, ACatapultFindsAnEnemyBuildingOnItsOwnAndBombardsIt) {
    const uint32_t catapult = Make("U_MilitaryCatapult", 4000.0f, 4000.0f, 1);
    const uint32_t barracks = Make("B_Barracks", 4000.0f, 6500.0f, 2);
    // A battalion behind it crews it.
    const uint32_t crew =
        Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(4000.0f, 3400.0f), 0.0f, 1, 6, false);
    ASSERT_NE(crew, 0u);
    Entity(crew)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, catapult, 0, 0);
    const uint32_t friendly = Make("B_Barracks", 6500.0f, 4000.0f, 1);
    ASSERT_NE(catapult, 0u);
    ASSERT_NE(barracks, 0u);
    ASSERT_NE(friendly, 0u);
    const int32_t health = Entity(barracks)->Health;
    const int32_t own = Entity(friendly)->Health;
    int32_t turns = 0;
    for (; turns < 400 && Entity(barracks) != nullptr && Entity(barracks)->Health == health; ++turns) Turns(1);
    ASSERT_NE(Entity(barracks), nullptr);
    EXPECT_LT(Entity(barracks)->Health, health);
    // One ten-sided die on top of twenty: at most 30 points a hit.
    EXPECT_LE(health - Entity(barracks)->Health, 30);
    EXPECT_EQ(Entity(friendly)->Health, own);
}

TEST_F(StationaryFightOnSampleDataTest, AFightSavedAndLoadedInTheMiddleEndsAsTheOneThatRanThrough) {
    uint32_t ballista = 0;
    std::vector<uint32_t> soldiers;
    SetUpSkirmish(ballista, soldiers);
    const std::string start = WriteSnapshot("start");
    ASSERT_FALSE(start.empty());
    Turns(300);
    const std::map<uint32_t, int32_t> straight = Healths(soldiers);

    Restore(start);
    Turns(137);
    ASSERT_NE(FightOf(ballista), nullptr);
    ASSERT_NE(dynamic_cast<EGL::CMilCommandBattle*>(FightOf(ballista)->CommandStack.GetTop()), nullptr);
    Reload();
    EGL::CStationaryFightBehavior* fight = FightOf(ballista);
    ASSERT_NE(fight, nullptr);
    ASSERT_NE(fight->CommandStack.GetTop(), nullptr);
    EXPECT_EQ(fight->CommandStack.GetTop()->GetOwner(), fight);
    Turns(300 - 137);
    EXPECT_EQ(Healths(soldiers), straight);
    EXPECT_LT(straight.at(soldiers[0]), 200);
    std::filesystem::remove(start);
}

}  // namespace
}  // namespace GGlue::SampleData
