// Feeds arbitrary stored military bookkeeping of a computer player to its
// reader: the unit records with their goals (supply and battle goals among them), the
// spawned-unit queue, the attack plans with their area definitions and the
// army records, as the "root" block in any serialized form.  What reads is
// written again in every form and must read back.  Bad input must end in
// Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AI/Goals/BuildingGoals.h"
#include "AI/Goals/TroopGoals.h"
#include "AI/Goals/SupplyUnitGoals.h"
#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/DefendGoal.h"
#include "AI/Goals/AttackPlanGoal.h"
#include "AI/Goals/BattleGoals.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/SiegeGoals.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/MilitaryUnitInfo.h"
#include "AI/Military/UnitKinds.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// A raid as a save holds it: with the walls it noted.
class CFuzzSeedRaid final : public EAI::CGoalArmyRaid {
public:
    CFuzzSeedRaid() : CGoalArmyRaid(2, 3) { Walls = {41, 42}; }
};

bool AIMilitaryFuzzSame(EAI::CMilitaryForces& a, EAI::CMilitaryForces& b) {
    return a.GetUnitManager().GetUnitCount() == b.GetUnitManager().GetUnitCount() &&
           a.GetSpawnedQueue() == b.GetSpawnedQueue() && a.GetAttackPlanCount() == b.GetAttackPlanCount();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The unit types the troop goals name, stored by name.
    uint32_t trap = 0;
    if (Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey) == nullptr) {
        auto* types = new Tw::CIDManager(EGL::kEntityTypesIDManagerKey, "AIMilitaryFuzz");
        trap = types->RegisterID("U_MilitaryTrap");
        std::vector<uint32_t>& remap = types->GetRemapTable();
        remap.resize(trap + 1);
        for (uint32_t id = 0; id < remap.size(); ++id) remap[id] = id;
    }
    if (const char* folder = TwFuzz::SeedFolder()) {
        EAI::CMilitaryForces forces(2);
        forces.RegisterUnit(17, EAI::UNIT_KIND_MELEE, false);
        forces.RegisterUnit(18, EAI::UNIT_KIND_BALLISTA, false);
        forces.RegisterUnit(19, EAI::UNIT_KIND_UNKNOWN_LEADER, true);
        const int32_t army = forces.GetFreeArmyIndex();
        forces.GetUnitManager().SetArmy(17, army);
        forces.GetArmyData(army)->AddToMinimum(EAI::UNIT_KIND_MELEE, 4);
        // Unit 19 waits in the spawned queue without a record; one with a
        // record holds the gather goal.
        forces.GetUnitManager().AddUnit(26);
        forces.GetUnitManager().GetUnit(26)->SetGoal(
            std::make_unique<EAI::CGoalArmyGather>(2, static_cast<uint32_t>(army), EGL::C2DVector(300.0f, 400.0f),
                                                   0.5f, true));
        EAI::SAttackPlan plan;
        plan.ArmyID = army;
        plan.AD.AddTerritory(3);
        plan.AD.AddEntity(17, 12.0f);
        forces.PushAttackPlan(plan, true);
        // Goals of every kind can stand in a unit's goal slot of a save.
        forces.RegisterUnit(20, EAI::UNIT_KIND_MELEE, false);
        auto order = std::make_unique<EAI::CBuildOrderUpgrade>();
        order->UpgradedBuildingID = 33;
        forces.GetUnitManager().GetUnit(17)->SetGoal(
            std::make_unique<EAI::CGoalBuildBuilding>(2, std::move(order), true));
        forces.GetUnitManager().GetUnit(18)->SetGoal(std::make_unique<EAI::CGoalFillWeaponSlot>(2, trap, 30, 2));
        forces.GetUnitManager().GetUnit(20)->SetGoal(std::make_unique<EAI::CGoalRebuildBuilding>(2));
        // Unit records holding supply goals (without a logic the refill
        // fails on activation and is stored so; the cart's goal runs).
        forces.GetUnitManager().AddUnit(21);
        forces.GetUnitManager().GetUnit(21)->SetGoal(std::make_unique<EAI::CGoalUnitRefill>(2, 21));
        forces.GetUnitManager().AddUnit(22);
        forces.GetUnitManager().GetUnit(22)->SetGoal(std::make_unique<EAI::CGoalUnitRefillBallistas>(2, 22));
        forces.GetUnitManager().AddUnit(23);
        forces.GetUnitManager().GetUnit(23)->SetGoal(std::make_unique<EAI::CGoalUnitMountWall>(2, 23, 40));
        forces.GetUnitManager().AddUnit(24);
        forces.GetUnitManager().GetUnit(24)->SetGoal(std::make_unique<EAI::CGoalUnitTransformSiegeEngineCart>(2, 24));
        // The wall defence (a goal a task owns) read where any goal can stand.
        forces.GetUnitManager().AddUnit(25);
        forces.GetUnitManager().GetUnit(25)->SetGoal(std::make_unique<EAI::CGoalDefend2>(2));
        // Attack goals: without an AI player the plan's goal fails on
        // activation and is stored so; the retreat waits for its army.
        forces.GetUnitManager().AddUnit(27);
        forces.GetUnitManager().GetUnit(27)->SetGoal(
            std::make_unique<EAI::CGoalArmyProcessAttackPlan>(2, static_cast<uint32_t>(army)));
        forces.GetUnitManager().AddUnit(28);
        forces.GetUnitManager().GetUnit(28)->SetGoal(std::make_unique<EAI::CGoalArmyStealAndRetire>(
            2, static_cast<uint32_t>(army), EGL::C2DVector(500.0f, 600.0f)));
        // The battle goals (without a plan the raid fails on activation and
        // keeps its walls).
        forces.GetUnitManager().AddUnit(29);
        forces.GetUnitManager().GetUnit(29)->SetGoal(std::make_unique<EAI::CGoalArmyWipeOutBuildings>(2, 3));
        forces.GetUnitManager().AddUnit(30);
        forces.GetUnitManager().GetUnit(30)->SetGoal(std::make_unique<EAI::CGoalArmyHuntUnits>(2, 3));
        forces.GetUnitManager().AddUnit(31);
        forces.GetUnitManager().GetUnit(31)->SetGoal(std::make_unique<CFuzzSeedRaid>());
        // Siege goals of the army: a readying batch with its crewing goal
        // pending, and a packing goal.
        forces.GetUnitManager().AddUnit(32);
        forces.GetUnitManager().GetUnit(32)->SetGoal(
            std::make_unique<EAI::CGoalArmyReadySiegeEngines>(2, static_cast<uint32_t>(army), 0xA8));
        forces.GetUnitManager().AddUnit(33);
        forces.GetUnitManager().GetUnit(33)->SetGoal(
            std::make_unique<EAI::CGoalArmyDisassambleSiegeEngine>(2, static_cast<uint32_t>(army)));
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            TwFuzz::WriteSeed(folder, "forces" + std::to_string(mode), TwFuzz::WriteRootBlock(forces, mode));
        }
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) return 0;
    EAI::CMilitaryForces forces;
    if (!TwFuzz::ReadRootBlock(data, size, forces)) return 0;
    EAI::CMilitaryForces again;
    TwFuzz::RootBlockRoundTrip(forces, again, AIMilitaryFuzzSame);
    return 0;
}
