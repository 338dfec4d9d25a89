// Feeds arbitrary stored military bookkeeping of a computer player to its
// reader: the unit records with their goals, the spawned-unit queue, the
// attack plans with their area definitions and the army records, as the
// "root" block in any serialized form.  What reads is written again in
// every form and must read back.  Bad input must end in Tw::CException,
// never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "AI/Military/MilitaryForces.h"
#include "AI/Military/UnitKinds.h"
#include "FuzzSupport.h"

namespace {

bool AIMilitaryFuzzSame(EAI::CMilitaryForces& a, EAI::CMilitaryForces& b) {
    return a.GetUnitManager().GetUnitCount() == b.GetUnitManager().GetUnitCount() &&
           a.GetSpawnedQueue() == b.GetSpawnedQueue() && a.GetAttackPlanCount() == b.GetAttackPlanCount();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        EAI::CMilitaryForces forces(2);
        forces.RegisterUnit(17, EAI::UNIT_KIND_MELEE, false);
        forces.RegisterUnit(18, EAI::UNIT_KIND_BALLISTA, false);
        forces.RegisterUnit(19, EAI::UNIT_KIND_UNKNOWN_LEADER, true);
        const int32_t army = forces.GetFreeArmyIndex();
        forces.GetUnitManager().SetArmy(17, army);
        forces.GetArmyData(army)->AddToMinimum(EAI::UNIT_KIND_MELEE, 4);
        EAI::SAttackPlan plan;
        plan.ArmyID = army;
        plan.AD.AddTerritory(3);
        plan.AD.AddEntity(17, 12.0f);
        forces.PushAttackPlan(plan, true);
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
