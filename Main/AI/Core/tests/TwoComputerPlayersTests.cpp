// Two hostile computer players, activated as a map script activates them,
// left to run the logic for a while: every section runs its tasks and their
// goals on the real logic, and the AI's saved state reads back to itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include <algorithm>

#include "AI/Core/tests/AIPlayerWorld.h"
#include "AI/Tasks/AttackTask.h"
#include "AI/Goals/AttackPlanGoal.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Testing/MemoryFileSystem.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EAI::Testing {
namespace {

class TwoComputerPlayersTest : public CAIPlayerWorld {
protected:
    std::string Save() {
        CMemoryAISave stored;
        Core().SaveAI(stored, true);
        return stored.Files.Has("GlobalAI.bin") ? stored.Files.Get("GlobalAI.bin") : std::string();
    }
};

TEST_F(TwoComputerPlayersTest, BothRunTheirTasksAndTheirStateReadsBack) {
    const uint32_t otherCastle = Make("B_Castle", 1500.0f, 6500.0f, 2);
    ASSERT_NE(otherCastle, 0u);
    auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
    ASSERT_NE(players, nullptr);
    players->SetDiplomacyState(1, 2, EGL::DiplomacyStateHostile);
    players->SetDiplomacyState(2, 1, EGL::DiplomacyStateHostile);
    for (int32_t i = 0; i < 3; ++i) {
        Battalion("U_MilitarySword", 2500.0f + 300.0f * static_cast<float>(i), 2500.0f, 1);
        Battalion("U_MilitaryBow", 2500.0f + 300.0f * static_cast<float>(i), 2900.0f, 1);
        Battalion("U_MilitarySword", 2500.0f + 300.0f * static_cast<float>(i), 6000.0f, 2);
        Battalion("U_MilitaryBow", 2500.0f + 300.0f * static_cast<float>(i), 5600.0f, 2);
    }
    CAIPlayerHandler& handler = Core().GetPlayerHandler();
    for (int32_t player : {1, 2}) {
        Core().CreateAIPlayer(player);
        ASSERT_TRUE(handler.ActivateAIPlayer(player)) << player;
    }
    // A plan the attack task takes up: player 2's swordsmen go for player
    // 1's castle.
    EXPECT_EQ(Eval("(function() local army = AICore.CreateArmy(2) "
                   "return AICore.AddSwordsmenToArmy(2, army, 1, 3, 0) and "
                   "AICore.StartAttackWithPlanDestroyHomebase(2, army, " + std::to_string(m_Castle) + ") end)()"),
              "true");

    // The swordsmen of the plan, and how far they stand from the castle.
    std::vector<uint32_t> attackers;
    CMilitaryUnitManager& raiders = handler.GetAIPlayer(2, true)->General.GetForces().GetUnitManager();
    for (CMilitaryUnitInfo* unit : raiders.GetArmyList(4)) attackers.push_back(static_cast<uint32_t>(unit->GetUnitID()));
    auto nearest = [&] {
        float best = 1e30f;
        for (uint32_t id : attackers) {
            if (EGL::CEntity* unit = Entity(id)) best = std::min(best, unit->Position.GetDistance(Entity(m_Castle)->Position));
        }
        return best;
    };
    // The plan's goal leads them to the castle and, once the attack has
    // ended, home again; the slot is free for the next plan.
    float closest = nearest();
    bool attacked = false;
    for (int32_t turn = 0; turn < 1200; turn += 20) {
        Turns(20);
        closest = std::min(closest, nearest());
        auto* task = dynamic_cast<CTaskAttackFSM*>(handler.GetAIPlayer(2, true)->CEO.GetTasks().GetTask("CTaskAttackFSM"));
        ASSERT_NE(task, nullptr);
        attacked = attacked || task->GetSlotGoal(0) != nullptr;
    }
    EXPECT_TRUE(attacked);
    EXPECT_LT(closest, 1500.0f) << "the swordsmen came near the castle";
    auto* task = dynamic_cast<CTaskAttackFSM*>(handler.GetAIPlayer(2, true)->CEO.GetTasks().GetTask("CTaskAttackFSM"));
    EXPECT_EQ(task->GetSlotGoal(0), nullptr) << "the attack ended";
    EXPECT_GT(nearest(), 3000.0f) << "and the army went home";

    for (int32_t player : {1, 2}) {
        SCOPED_TRACE(player);
        CAIPlayer* ai = handler.GetAIPlayer(player, true);
        ASSERT_NE(ai, nullptr) << "the player keeps its home and stays active";
        EXPECT_TRUE(ai->CEO.GetTasks().HasTask("CTaskAttackFSM"));
        EXPECT_TRUE(ai->CEO.GetTasks().HasTask("CTaskProcessBuildPhases"));
        EXPECT_TRUE(ai->Director.GetTasks().HasTask("CTaskClaim"));
        EXPECT_TRUE(ai->General.GetTasks().HasTask("CTaskIdleTroops"));
        EXPECT_GT(ai->General.GetForces().GetUnitManager().GetUnitCount(), 0u);
    }

    const std::string saved = Save();
    ASSERT_FALSE(saved.empty());
    Core().RemoveAllAIPlayers();
    GetAITerritoryManager().Clear();
    EGL::Testing::CMemoryFileSystem files;
    files.Set("GlobalAI.bin", saved);
    Core().LoadAIFrom(files);
    EXPECT_EQ(Save(), saved) << "the stored AI reads back to the same state";
    Turns(200);
    EXPECT_NE(handler.GetAIPlayer(2, true), nullptr) << "the read AI goes on playing";
}

}  // namespace
}  // namespace EAI::Testing
