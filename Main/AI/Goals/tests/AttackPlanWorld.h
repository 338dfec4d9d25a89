#pragma once
// The sample world for attacks: computer player 1 with its castle as home
// and a free army, a hostile player 2, a test battle goal whose answers the
// test sets, and an attack-plan goal that leads the battle with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "AI/Goals/AttackPlanGoal.h"
#include "AI/Goals/tests/TestAIHost.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "EGameLogic/Players/PlayerManager.h"

namespace EAI::Testing {

// The answers of the battle interface, set by the test.
struct SBattleAnswers {
    bool Targets = true;
    bool Continue = true;
    bool Idle = false;
    int32_t Updates = 0;
};

class CTestBattleGoal final : public CGoalArmyBattleBase {
public:
    CTestBattleGoal(int32_t owner, uint32_t army, SBattleAnswers& answers)
        : CGoalArmyBattleBase(owner, army), m_Answers(answers) {}
    bool FindTargets(const EGL::C2DVector& /*hotSpot*/) override { return m_Answers.Targets; }
    bool CanContinue() override { return m_Answers.Continue; }
    bool IsIdle() override { return m_Answers.Idle; }
    void GetTargetMasks(uint32_t& preferred, uint32_t& other, uint32_t /*unitKind*/, uint32_t /*blocked*/) override {
        preferred = other = 0;
    }
    int32_t DoActivate() override { return GOAL_STATUS_ACTIVE; }
    int32_t DoProcess(int32_t /*turn*/) override {
        ++m_Answers.Updates;
        return GOAL_STATUS_ACTIVE;
    }
    void DoTerminate() override {}

private:
    SBattleAnswers& m_Answers;
};

// The attack-plan goal with the test battle goal for battle kinds 0 to 2.
class CTestAttackPlanGoal final : public CGoalArmyProcessAttackPlan {
public:
    CTestAttackPlanGoal(int32_t owner, uint32_t army, SBattleAnswers& answers)
        : CGoalArmyProcessAttackPlan(owner, army), m_Answers(answers) {}
    using CGoalArmyProcessAttackPlan::BattleGoal;
    // The siege goals cannot be made: the goal's own waiting shows.
    bool WithoutSiegeGoals = false;

protected:
    std::unique_ptr<CGoal> MakeBattleGoal(uint32_t kind) override {
        if (kind > 2) return CGoalArmyProcessAttackPlan::MakeBattleGoal(kind);
        return std::make_unique<CTestBattleGoal>(OwnerID, ArmyID, m_Answers);
    }
    std::unique_ptr<CGoal> MakeSiegeGoal(uint32_t classId, uint32_t kindMask) override {
        return WithoutSiegeGoals ? nullptr : CGoalArmyProcessAttackPlan::MakeSiegeGoal(classId, kindMask);
    }

private:
    SBattleAnswers& m_Answers;
};

class CAttackPlanWorld : public CMilitarySampleWorld {
protected:
    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        m_Player.General.SetPlayerID(1);
        m_Castle = Make("B_Castle", 1500.0f, 1500.0f, 1);
        ASSERT_NE(m_Castle, 0u);
        m_Player.AIHomePositionEntityID = static_cast<int32_t>(m_Castle);
        MakeHostile(1, 2);
        m_Army = Forces().GetFreeArmyIndex();
        ASSERT_GE(m_Army, 4);
        Forces().MarkArmy(m_Army, true);
        CTestHost::Calls().clear();
        // Turn 0 would read as "never entered the battle".
        Turns(1);
    }
    void TearDown() override {
        Units().Clear();
        CTestHost::Calls().clear();
        CMilitarySampleWorld::TearDown();
    }
    CMilitaryForces& Forces() { return m_Player.General.GetForces(); }
    CMilitaryUnitManager& Units() { return Forces().GetUnitManager(); }
    uint32_t Enlist(uint32_t id, int32_t army) {
        EXPECT_NE(id, 0u);
        RecordUnit(Forces(), id);
        EXPECT_TRUE(Units().SetArmy(static_cast<int32_t>(id), army));
        return id;
    }
    // Sword battalions side by side in the army.
    std::vector<uint32_t> Swords(int n, float x = 2500.0f, float y = 2500.0f) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < n; ++i) ids.push_back(Enlist(Battalion("U_MilitarySword", x + 300.0f * i, y), m_Army));
        return ids;
    }
    // A plan of the army against the target, battle kind 0, no time limit.
    SAttackPlan Plan(uint32_t target, uint32_t flags = 0) const {
        SAttackPlan plan;
        plan.ArmyID = m_Army;
        plan.PrimaryTarget = static_cast<int32_t>(target);
        plan.AttackTimer = -1;
        plan.Flags = flags;
        return plan;
    }
    void SetDiplomacy(int32_t state) {
        auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
        ASSERT_NE(players, nullptr);
        players->SetDiplomacyState(1, 2, state);
        players->SetDiplomacyState(2, 1, state);
    }
    int32_t Turn() { return static_cast<int32_t>(Logic().GetCurrentTurn()); }
    // A goal with the test battle for the plan, activated; the plan waits
    // in the General's queue.
    std::unique_ptr<CTestAttackPlanGoal> Start(const SAttackPlan& plan) {
        EXPECT_TRUE(Forces().PushAttackPlan(plan, false));
        auto goal = std::make_unique<CTestAttackPlanGoal>(1, static_cast<uint32_t>(m_Army), m_Battle);
        EXPECT_EQ(goal->Activate(), GOAL_STATUS_ACTIVE);
        return goal;
    }

    CAIPlayer m_Player;
    CPlayerHost m_Host{m_Player};
    uint32_t m_Castle = 0;
    int32_t m_Army = 0;
    SBattleAnswers m_Battle;
};

}  // namespace EAI::Testing
