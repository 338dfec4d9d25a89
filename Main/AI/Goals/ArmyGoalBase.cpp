/*
 * Resolves an army number into the units, the attack plan and the plan goal that army goals work
 * with. Nothing found is kept: each call walks from the AI host or the owning player down to the
 * current record, and a missing link yields null or an empty list. The target tests pack what they
 * need of the army into a context and pass it to shared free functions. Only the army number and
 * the siege mask are stored here.
 */
#include "AI/Goals/ArmyGoalBase.h"

#include "AI/Goals/AIHost.h"
#include "AI/Military/AttackPlan.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Tasks/AttackTask.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Reflection/MemberTableHelpers.inl"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

// --- army base
// ----------------------------------------------------------------------------

CMilitaryUnitManager* FindArmyUnitManager(int32_t player) {
    IAIHost* host = GetAIHost();
    return host != nullptr ? host->FindUnitManager(player) : nullptr;
}

CMilitaryUnitManager::CUnitList GetArmyUnits(int32_t player, uint32_t army, uint32_t kinds, bool includeHidden) {
    CMilitaryUnitManager::CUnitList units;
    if (CMilitaryUnitManager* manager = FindArmyUnitManager(player)) {
        manager->GetUnitsOfArmy(units, static_cast<int32_t>(army), kinds, includeHidden, false);
    }
    return units;
}

void CGoalArmyBase::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is static, so it is built on the first call and then shared by all goals of the
    // class; it holds member offsets, not values.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CGoalArmyBase, CGoal>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CGoalArmyBase, ArmyID), "ArmyID", 1);
    });
    table.Serialize(serializer, this);
}

// --- battle base
// --------------------------------------------------------------------------

SAttackPlan* CGoalArmyBattleBase::GetAttackPlanRecord() {
    CAIPlayer* player = GetCore();
    return player != nullptr ? FindAttackPlanRecord(*player, static_cast<int32_t>(ArmyID)) : nullptr;
}

CGoalArmyProcessAttackPlan* CGoalArmyBattleBase::GetAttackPlanGoal() {
    CAIPlayer* player = GetCore();
    CTaskAttackFSM* task = player != nullptr ? FindAttackTask(*player) : nullptr;
    return task != nullptr ? task->FindAttackPlanGoal(static_cast<int32_t>(ArmyID)) : nullptr;
}

void CGoalArmyBattleBase::ReleaseSupportUnits() {
    CMilitaryUnitManager* manager = GetUnitManager();
    if (manager == nullptr) return;
    // The loop runs over a list of its own, so changing a unit's army does not disturb it.
    for (CMilitaryUnitInfo* unit : GetArmyUnits(kArmySiegeKinds)) manager->SetArmy(unit->GetUnitID(), 0);
}

STargetMasks CGoalArmyBattleBase::TargetMasksFor(uint32_t unitKind, uint32_t blocked) {
    STargetMasks masks;
    GetTargetMasks(masks.Preferred, masks.Other, unitKind, blocked);
    return masks;
}

SArmyTargetContext CGoalArmyBattleBase::MakeTargetContext() {
    SArmyTargetContext context;
    context.Player = OwnerID;
    context.ArmyID = static_cast<int32_t>(ArmyID);
    // Without a plan the context keeps its default primary target.
    if (const SAttackPlan* plan = GetAttackPlanRecord()) {
        context.PrimaryTarget = static_cast<uint32_t>(plan->PrimaryTarget);
    }
    context.Units = GetUnitManager();
    // The function captures this goal by pointer, so a context must not outlive the goal that made
    // it. The callers below use it within a single call.
    context.Masks = [this](uint32_t unitKind) { return TargetMasksFor(unitKind, 0); };
    return context;
}

void CGoalArmyBattleBase::FilterTargetsForClass(CTargetList& list, uint32_t unitKinds) {
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    EAI::FilterTargetsForClass(MakeTargetContext(), list, unitKinds);
}

bool CGoalArmyBattleBase::IsValidTargetForUnit(uint32_t unitKind, uint32_t target, CMilitaryUnitInfo& unit) {
    return EAI::IsValidTargetForUnit(MakeTargetContext(), unitKind, target, unit);
}

void CGoalArmyBattleBase::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using G = CGoalArmyBattleBase;
        Tw::InitMemberDescBaseClass<G, CGoalArmyBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(G, SiegeEngineMask), "SiegeEngineMask", 1);
    });
    table.Serialize(serializer, this);
}

}  // namespace EAI
