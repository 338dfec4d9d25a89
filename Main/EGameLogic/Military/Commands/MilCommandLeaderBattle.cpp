/*
 * Keeps a leader's attack on TargetID going by putting the same chain of checks to it at each
 * Execute; the first that fails leads to EndBattle. Range, ammunition and mode are looked up
 * through the CLeaderFightBehavior that GetFight casts from m_Owner, with TargetCategoryIdx and
 * AttackModeIdx choosing the mode. Start prepares the battle by turning the leader and making the
 * attack link. AttackModeIdx and DetachTimeout change while the battle runs, so they are saved
 * with the rest.
 */
#include "EGameLogic/Military/Commands/MilCommandLeaderBattle.h"

#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Military/Commands/MilCommandBattle.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandLeaderBattle, EGL::CMilCommandLeaderBattle::kClassId);

namespace EGL {

namespace {

// A soldier stands in reach within this share of the mode's MaxRange.
constexpr float kLeaderBattleSoldierReach = 0.8f;

}  // namespace

CMilCommandLeaderBattle::CMilCommandLeaderBattle(CBaseFightBehavior* owner, uint32_t target, int32_t category,
                                                 int32_t mode, bool stationary)
    : TargetID(static_cast<int32_t>(target)), TargetCategoryIdx(category), AttackModeIdx(mode), Stationary(stationary) {
    m_Owner = owner;
}

CMilCommandLeaderBattle::~CMilCommandLeaderBattle() {
    // The command can go without Execute having reached EndBattle, for instance when it is
    // replaced, so the battle is closed here as well.
    if (IsUnitInWorld()) EndBattle();
}

void CMilCommandLeaderBattle::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built at the first call and shared by all instances, so it may hold member offsets but no
    // values of this object.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandLeaderBattle;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetID), "TargetID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetCategoryIdx), "TargetCategoryIdx", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, AttackModeIdx), "AttackModeIdx", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, DetachTimeout), "DetachTimeout", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, Stationary), "Stationary", 0);
    });
    table.Serialize(serializer, this);
}

CLeaderFightBehavior* CMilCommandLeaderBattle::GetFight() const { return dynamic_cast<CLeaderFightBehavior*>(m_Owner); }

// Null when the owner is no leader's fight behavior; IsStillFighting and Reposition both take a
// null mode as a reason to give up.
const CAttackMode* CMilCommandLeaderBattle::GetMode() const {
    const CLeaderFightBehavior* fight = GetFight();
    return fight != nullptr ? fight->GetAttackMode(TargetCategoryIdx, AttackModeIdx) : nullptr;
}

void CMilCommandLeaderBattle::Start() {
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(TargetID));
    auto* leader = dynamic_cast<CMilitaryLeader*>(GetEntity());
    if (target == nullptr) {
        State = StateFinished;
        return;
    }
    if (leader == nullptr) return;
    // Two equal points give no direction, so a leader standing on the target keeps his
    // orientation.
    if (!target->Position.IsNearlyEqual(leader->Position, 1e-10f)) {
        leader->SetOrientation(leader->Position.GetAngleTo(target->Position));
    }
    // Start can run when the link already exists; the test keeps a second one from being attached.
    if (!leader->ObservesEntity(ATTACHMENT_ATTACKER_TARGET_INIT, target->GetID())) {
        leader->AttachEntity(ATTACHMENT_ATTACKER_TARGET_INIT, target->GetID(), 0, 0);
    }
}

bool CMilCommandLeaderBattle::IsInRange(CEntity& leader, CEntity& target) {
    CLeaderFightBehavior* fight = GetFight();
    return fight != nullptr && fight->TestMode(leader.Position, target, TargetCategoryIdx, AttackModeIdx,
                                               CStationaryFightBehavior::kKindOrdered) == CBaseFightBehavior::kRangeInRange;
}

bool CMilCommandLeaderBattle::IsStillFighting(CEntity& leader, CEntity& target) {
    CLeaderFightBehavior* fight = GetFight();
    const CAttackMode* mode = GetMode();
    if (fight == nullptr || mode == nullptr || !fight->IsAttackableTarget(target)) return false;
    if (mode->ConsumeAmmunition && fight->GetAmmunitionAmount() <= 0) return false;
    auto* military = dynamic_cast<CMilitaryLeader*>(&leader);
    CEntity* guarded = military != nullptr ? CBehavior::GetEntityIfValid(military->GetGuardTargetID()) : nullptr;
    if (guarded != nullptr) {
        const CStationaryFightBehaviorProps* props = fight->GetStationaryProps();
        const float range = props != nullptr ? props->GuardingRange : 0.0f;
        // The distance runs from the leader to the entity he guards, not to the target, and is
        // compared squared to save the root. With GuardingRange 1000 and an offset of (600, 800)
        // the sum is 1000000, which is not greater, so he fights on. Without props the range is 0
        // and the smallest offset ends the battle.
        if (guarded->Position.GetSquaredDistance(leader.Position) > range * range) return false;
    }
    return true;
}

// Changes state, so it should be called once per Execute: each call with too few crew counts up.
// The first makes DetachTimeout 1 and returns false, the second makes it 2 and returns true; a
// full crew in between sets it back to 0. A leader without a war machine never loses a crew.
bool CMilCommandLeaderBattle::IsCrewLost(CEntity& leader) {
    auto* military = dynamic_cast<CMilitaryLeader*>(&leader);
    CEntity* machine = military != nullptr ? CBehavior::GetEntityIfValid(military->GetWarMachineID()) : nullptr;
    const auto* machineFight = machine != nullptr ? machine->GetBehavior<CStationaryFightBehavior>() : nullptr;
    if (machineFight == nullptr) return false;
    if (machineFight->HasEnoughWarMachineCrew()) {
        DetachTimeout = 0;
        return false;
    }
    return ++DetachTimeout > 1;
}

bool CMilCommandLeaderBattle::Reposition(CEntity& leader, CEntity& target) {
    CLeaderFightBehavior* fight = GetFight();
    if (fight == nullptr) return false;
    SAttackChoice choice;
    fight->TestAttackFeasibility(target, CStationaryFightBehavior::kKindOrdered, &choice);
    if (!choice.IsValid()) return false;
    // Has to be set before GetMode, which reads it. The new mode stays even if no soldier is found
    // afterwards.
    AttackModeIdx = choice.AttackMode;
    const CAttackMode* mode = GetMode();
    if (mode == nullptr) return false;
    std::vector<uint32_t> soldiers;
    fight->GetSoldierIDs(soldiers);
    for (uint32_t id : soldiers) {
        CEntity* soldier = CBehavior::GetEntityIfValid(id);
        // The upper bound is shortened: with a MaxRange of 1000 it is 800, so a leader put beside
        // the soldier has some room before the target is out of his own reach.
        if (soldier == nullptr ||
            fight->TestRange(soldier->Position, target, mode->MinRange, mode->MaxRange * kLeaderBattleSoldierReach) !=
                CBaseFightBehavior::kRangeInRange) {
            continue;
        }
        if (choice.Result == CBaseFightBehavior::kRangeInRange) return false;
        // The leader is set there directly, without a path or a movement command.
        leader.SetPosition(soldier->Position);
        if (!target.Position.IsNearlyEqual(leader.Position, 1e-10f)) {
            leader.SetOrientation(leader.Position.GetAngleTo(target.Position));
        }
        return true;
    }
    return false;
}

int32_t CMilCommandLeaderBattle::Execute(int32_t budget) {
    CEntity* leader = GetEntity();
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(TargetID));
    // The order matters: the null tests guard the dereferences after them, and IsCrewLost comes
    // before the target test so that its count goes on even when the target is gone.
    if (leader != nullptr && leader->Health > 0 && !IsCrewLost(*leader) && target != nullptr &&
        IsStillFighting(*leader, *target) && !CMilCommandBattle::MustUnitSwitchTarget(GetFight(), leader, *target)) {
        if (IsInRange(*leader, *target)) return budget;
        // A stationary leader may not be moved, so for him a target out of range ends the battle.
        if (!Stationary && Reposition(*leader, *target)) return budget;
    }
    EndBattle();
    return budget;
}

void CMilCommandLeaderBattle::EndBattle() { CMilCommandBattle::EndBattleOfUnit(*this, GetFight()); }

}  // namespace EGL
