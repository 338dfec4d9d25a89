// The economy tasks on the running logic over the sample data: what each
// starts from the player's facts, how often, and their stored form.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Facts/BuildingFacts.h"
#include "AI/Goals/BuildingGoals.h"
#include "AI/Goals/ClaimTerritoryGoal.h"
#include "AI/Goals/TroopGoals.h"
#include "AI/Tasks/ClaimTask.h"
#include "AI/Tasks/EconomyTasks.h"
#include "AI/Tasks/FactoryObjectReader.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "AI/Tasks/tests/TaskWorld.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "TwLib/Core/ClassFactory.h"

namespace EAI::Testing {
namespace {

const EGL::C2DVector kSpotA(3000, 1000);
const EGL::C2DVector kSpotB(3000, 2600);
// Land nobody owns: a woodcutter cannot be built there.
const EGL::C2DVector kUnowned(5000, 2000);

class EconomyTaskTest : public CTaskWorld {
protected:
    static std::unique_ptr<CBuildOrderBuilding> Order(const EGL::C2DVector& at, uint32_t phase) {
        auto order = std::make_unique<CBuildOrderBuilding>();
        order->BuildingType = TaskTestType("B_Woodcutter");
        order->TargetPosition = at;
        order->BuildPhase = phase;
        return order;
    }
    // Where the order of the build goal in the task's slot stands; the
    // origin when there is none.
    static EGL::C2DVector StartedAt(CTaskWithGoal& task) {
        auto* goal = dynamic_cast<CGoalBuildBuilding*>(task.GetGoalSlot().GetGoal());
        auto* order = goal != nullptr ? dynamic_cast<CBuildOrderBuilding*>(goal->GetBuildOrder()) : nullptr;
        return order != nullptr ? order->TargetPosition : EGL::C2DVector();
    }
    static size_t Count(CFactListOfOwnDestroyedBuildings& list) {
        size_t count = 0;
        while (list.PeekOrder(count) != nullptr) ++count;
        return count;
    }
};

// "BPMX" bounds the phases: with 0 nothing of phase 1 starts.  Then the
// first order that can be built, in phase order, starts once per 150 turns;
// an order that cannot be built stays for a later try.
TEST_F(EconomyTaskTest, BuildPhasesStartTheFirstBuildableOrderOfTheAllowedPhases) {
    Give("G_Wood", 40);
    auto& list = Fact<CFactListOfOwnDestroyedBuildings>("BLDP");
    list.AddOrder(Order(kSpotB, 2));
    list.AddOrder(Order(kUnowned, 1));
    list.AddOrder(Order(kSpotA, 1));
    CTaskProcessBuildPhases task(kPlayer);

    SetNumber("BPMX", 0);
    Run(task, 151);
    EXPECT_EQ(task.GetGoalSlot().GetGoal(), nullptr) << "phase 1 is not allowed yet";
    EXPECT_EQ(Count(list), 3u);

    SetNumber("BPMX", 1);
    Run(task, 301);
    EXPECT_EQ(task.GetGoalSlot().GetGoal(), nullptr) << "150 turns have not passed since the last try";
    Run(task, 302);
    EXPECT_EQ(StartedAt(task), kSpotA) << "the phase-1 order that can be built";
    EXPECT_EQ(task.GetCurrentPhase(), 1);
    ASSERT_EQ(Count(list), 2u);
    EXPECT_EQ(list.PeekOrder(0)->BuildPhase, 1u) << "the order that cannot be built stays";

    // The goal places the woodcutter in the next run and leaves the slot in
    // the one after; phase 2 must wait for its permission and the interval.
    Run(task, 303);
    auto* goal = dynamic_cast<CGoalBuildBuilding*>(task.GetGoalSlot().GetGoal());
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetGoalStatus(), GOAL_STATUS_COMPLETED);
    EXPECT_NE(Building(goal->GetBuildingID()), nullptr);
    Run(task, 304);
    EXPECT_EQ(task.GetGoalSlot().GetGoal(), nullptr);
    Run(task, 453);
    EXPECT_EQ(task.GetGoalSlot().GetGoal(), nullptr) << "phase 2 is not allowed";
    SetNumber("BPMX", 2);
    Run(task, 604);
    EXPECT_EQ(StartedAt(task), kSpotB);
    EXPECT_EQ(Count(list), 1u);
}

// Destroyed walls come back before buildings, and only while "BARB" allows
// it and the threat level is at most 8.
TEST_F(EconomyTaskTest, RebuildingNeedsBarbAndAThreatLevelOfAtMostEight) {
    Give("G_Wood", 40);
    auto& walls = Fact<CFactListOfOwnDestroyedBuildings>("DEWL");
    auto& buildings = Fact<CFactListOfOwnDestroyedBuildings>("DEBL");
    buildings.AddOrder(Order(kSpotA, 0));
    walls.AddOrder(Order(kSpotB, 0));
    auto& threat = Fact<CFactDecisionFactor>("DFTL");
    const struct {
        int32_t Barb;
        int32_t Threat;
        bool Rebuilds;
    } cases[] = {{0, 0, false}, {1, 9, false}, {1, 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("BARB " + std::to_string(c.Barb) + ", DFTL " + std::to_string(c.Threat));
        SetNumber("BARB", c.Barb);
        threat.SetValue(c.Threat);
        m_AI->UpdateFacts(static_cast<int32_t>(Logic().GetCurrentTurn()));
        ASSERT_EQ(threat.GetValue(), c.Threat);
        CTaskRebuildMisc task(kPlayer);
        Run(task, 120);
        EXPECT_EQ(task.GetGoalSlot().GetGoal(), nullptr) << "120 turns have not passed";
        Run(task, 121);
        EXPECT_EQ(StartedAt(task), c.Rebuilds ? kSpotB : EGL::C2DVector());
        EXPECT_EQ(task.LastDelayTurn, 121);
    }
    EXPECT_TRUE(walls.IsEmpty());
    EXPECT_EQ(Count(buildings), 1u);
}

// Every listed building gets an alarm: the fire alarm when it burns, the
// repair alarm otherwise; an entity that is no building gets none.
TEST_F(EconomyTaskTest, ABurningDamagedStructureGetsTheFireAlarm) {
    RecordCommands({CTaskRepairSpecialStructures::kCommandFireAlarm, CTaskRepairSpecialStructures::kCommandRepairAlarm});
    const uint32_t burning = Make("B_Woodcutter", 3000, 1000, kPlayer);
    const uint32_t damaged = Make("B_Woodcutter", 3000, 2600, kPlayer);
    const uint32_t unit = Make("U_MilitarySword", 2500, 2000, kPlayer);
    ASSERT_TRUE(burning != 0 && damaged != 0 && unit != 0);
    for (const uint32_t id : {burning, damaged}) Building(int32_t(id))->Health = Building(int32_t(id))->GetMaxHealth() / 2;
    Building(int32_t(burning))->FireSize = 1.0f;
    Entity(unit)->Health /= 2;
    auto& list = Fact<CFactListOfOwnDamagedSpecialStructures>("DMSS");
    for (const uint32_t id : {burning, unit, damaged}) list.AddPending(int32_t(id));
    ASSERT_EQ(list.GetEntries().size(), 3u);

    CTaskRepairSpecialStructures task(kPlayer);
    Run(task, 50);
    EXPECT_TRUE(LogicCommands().empty()) << "50 turns have not passed";
    Run(task, 51);
    std::vector<SLogicCommand> sent = LogicCommands();
    std::sort(sent.begin(), sent.end(), [](const auto& a, const auto& b) { return a.Entity < b.Entity; });
    const std::vector<SLogicCommand> expected = {
        {CTaskRepairSpecialStructures::kCommandFireAlarm, kPlayer, int32_t(burning), -1, 0, true},
        {CTaskRepairSpecialStructures::kCommandRepairAlarm, kPlayer, int32_t(damaged), -1, 0, true}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(task.GetGoalSlot().GetGoal(), nullptr);
}

// The rule ladder: a wanted kind without a producer passes to the next
// rule; ammunition carts need catapults first.  The storehouse holds bows
// too and comes first among their holders, but makes no units.
TEST_F(EconomyTaskTest, BuyingTroopsFallsThroughRulesThatCannotBeServed) {
    Give("G_Gold", 2000);
    const uint32_t swords = Make("B_Barracks", 3000, 1000, kPlayer);
    const uint32_t bows = Make("B_BarracksArchers", 3000, 2600, kPlayer);
    ASSERT_TRUE(swords != 0 && bows != 0);
    Give("G_Bow", 6, bows);
    Give("G_Bow", 6);
    SetNumber("FISM", 1);
    SetNumber("FMBM", 1);
    SetNumber("FIAC", 1);
    const auto bought = [](int32_t turn) -> std::pair<uint32_t, int32_t> {
        CTaskBuyTroups task(kPlayer);
        Run(task, turn);
        auto* goal = dynamic_cast<CGoalCreateBattalion*>(task.GetGoalSlot().GetGoal());
        return goal != nullptr ? std::make_pair(goal->GetUnitType(), goal->GetSourceBuilding())
                               : std::make_pair(0u, 0);
    };
    EXPECT_EQ(bought(80), std::make_pair(0u, 0)) << "80 turns have not passed";
    // Swords are wanted, but the barracks holds none; carts are wanted, but
    // there is no catapult.
    EXPECT_EQ(bought(81), std::make_pair(TaskTestType("U_MilitaryBow"), int32_t(bows)));
    Give("G_Sword", 6, swords);
    EXPECT_EQ(bought(81), std::make_pair(TaskTestType("U_MilitarySword"), int32_t(swords)));
    SetNumber("FISM", 0);
    SetNumber("FMBM", 0);
    EXPECT_EQ(bought(81), std::make_pair(0u, 0)) << "nothing is wanted that can be bought";
}

// A wanted trap goes into a free slot of the building "FDGA" names, when
// the player can pay for it; without such a building nothing is bought.
TEST_F(EconomyTaskTest, ATrapFillsTheSlotOfTheNamedGate) {
    Give("G_Gold", 200);
    const uint32_t gate = Make("B_RockfallTrap_ME", 3000, 2500, kPlayer);
    ASSERT_NE(gate, 0u);
    auto* slots = Entity(gate)->GetBehavior<EGL::IWeaponSlotBehavior>();
    ASSERT_NE(slots, nullptr);
    ASSERT_NE(Entity(slots->GetWeapon(0)), nullptr);
    Entity(slots->GetWeapon(0))->Delete(false);
    Turns(1);
    ASSERT_EQ(slots->GetWeapon(0), 0u);
    SetNumber("FITR", 1);
    for (const uint32_t named : {0u, gate}) {
        SCOPED_TRACE(named);
        SetNumber("FDGA", static_cast<int32_t>(named));
        CTaskBuyTroups task(kPlayer);
        Run(task, 81);
        auto* goal = dynamic_cast<CGoalFillWeaponSlot*>(task.GetGoalSlot().GetGoal());
        if (named == 0) {
            EXPECT_EQ(task.GetGoalSlot().GetGoal(), nullptr);
            continue;
        }
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->GetUnitType(), TaskTestType("U_MilitaryTrap"));
        EXPECT_EQ(goal->GetSourceBuilding(), int32_t(gate));
        EXPECT_EQ(goal->GetSlotIdx(), 0);
    }
}

// Activation lets each section make its tasks by name in its order; a
// name the class factory does not know is passed over.
TEST_F(EconomyTaskTest, ActivationCreatesTheSectionsTasksInOrder) {
    Core().CreateAIPlayer(3);
    CAIPlayer* ai = Core().GetPlayerHandler().GetAIPlayer(3, false);
    ASSERT_NE(ai, nullptr);
    ASSERT_TRUE(ai->Activate());
    const auto names = [](TS::CTaskPool& pool) {
        std::vector<std::string> list;
        for (uint32_t i = 0; i < pool.GetCount(); ++i) {
            list.emplace_back(pool.GetTaskAt(i)->GetName());
            EXPECT_EQ(pool.GetTaskAt(i)->PlayerID, 3);
        }
        return list;
    };
    const auto known = [](std::vector<std::string> all) {
        std::erase_if(all, [](const std::string& name) {
            return Tw::GetClassFactory()->GetClassIDByName(("EAI::" + name).c_str()) == 0;
        });
        return all;
    };
    const std::vector<std::string> ceo = names(ai->CEO.GetTasks());
    EXPECT_EQ(ceo, known({"CTaskRepairSpecialStructures", "CTaskRebuildMisc", "CTaskDefend", "CTaskProcessBuildPhases",
                          "CTaskBuyTroups", "CTaskAttackFSM"}));
    EXPECT_EQ(ceo.size() >= 4, true) << "the economy tasks are all known";
    EXPECT_EQ(names(ai->Director.GetTasks()), std::vector<std::string>{"CTaskClaim"});
    EXPECT_EQ(names(ai->General.GetTasks()), known({"CTaskThreatAnalysis", "CTaskIdleTroops"}));
    EXPECT_EQ(ai->CEO.GetTasks().GetTask("CTaskControlFire"), nullptr);
}

// A task keeps its base members and its goal through a save; the build
// phases also keep the phase last started.
TEST_F(EconomyTaskTest, StoredTasksKeepTheirGoals) {
    Give("G_Wood", 40);
    Fact<CFactListOfOwnDestroyedBuildings>("BLDP").AddOrder(Order(kSpotA, 3));
    SetNumber("BPMX", 5);
    CTaskProcessBuildPhases task(kPlayer, 2);
    Run(task, 40);
    ASSERT_NE(task.GetGoalSlot().GetGoal(), nullptr);
    CTaskControlFire idle(kPlayer);
    for (const uint32_t mode : kAllModes) {
        SCOPED_TRACE(mode);
        for (TS::CTask* stored : {static_cast<TS::CTask*>(&task), static_cast<TS::CTask*>(&idle)}) {
            auto stream = WritePart(mode, [stored](Tw::ISerializer& s) { s.WriteObject(stored, "Task", 0); });
            std::unique_ptr<TS::CTask> read;
            ReadPart(*stream,
                     [&read](Tw::ISerializer& s) { read = ReadFactoryObjectOfKind<TS::CTask>(s, "Task", "task"); });
            ASSERT_NE(read, nullptr);
            EXPECT_STREQ(read->GetName(), stored->GetName());
            EXPECT_EQ(read->PlayerID, kPlayer);
            EXPECT_EQ(read->LastDelayTurn, stored->LastDelayTurn);
            EXPECT_EQ(read->GetRateMode(), stored->GetRateMode());
            if (auto* phases = dynamic_cast<CTaskProcessBuildPhases*>(read.get())) {
                EXPECT_EQ(phases->GetCurrentPhase(), 3);
                EXPECT_EQ(StartedAt(*phases), kSpotA);
            }
        }
    }
}

}  // namespace
}  // namespace EAI::Testing
