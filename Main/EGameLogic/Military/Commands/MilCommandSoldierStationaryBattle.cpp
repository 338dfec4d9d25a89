/*
 * Fights from a fixed place in two alternating passes: one waits for the cooldown and sets
 * ReadyToStrike, the next delivers the strike. CurrentTargetID and m_AttackMode belong together:
 * SearchTarget picks both, and CanAttackCurrentTarget decides whether they still hold. When there
 * is no target or mode, or the soldier has yet to reach its place, Execute falls back to
 * FollowExecute.
 */
#include "EGameLogic/Military/Commands/MilCommandSoldierStationaryBattle.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierBattle.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandSoldierStationaryBattle, EGL::CMilCommandSoldierStationaryBattle::kClassId);

namespace EGL {

CMilCommandSoldierStationaryBattle::CMilCommandSoldierStationaryBattle(CBaseFightBehavior* owner,
                                                                       uint32_t leaderTarget, int32_t category,
                                                                       int32_t mode)
    : CMilCommandSoldierFollowLeader(owner),
      LeaderTargetID(static_cast<int32_t>(leaderTarget)),
      LeaderTargetCategoryIdx(category),
      LeaderAttackModeIdx(mode) {
    // Later searches overwrite m_AttackMode, while LeaderAttackModeIdx keeps the leader's mode as
    // the fallback for SetOwner.
    m_AttackMode = mode;
}

void CMilCommandSoldierStationaryBattle::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandSoldierStationaryBattle;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, LeaderTargetID), "LeaderTargetID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CurrentTargetID), "CurrentTargetID", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, LeaderTargetCategoryIdx), "LeaderTargetCategoryIdx", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, LeaderAttackModeIdx), "LeaderAttackModeIdx", 1);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, ReadyToStrike), "ReadyToStrike", 1);
    });
    table.Serialize(serializer, this);
}

void CMilCommandSoldierStationaryBattle::SetOwner(CBaseFightBehavior* owner) {
    CMilCommandSoldierFollowLeader::SetOwner(owner);
    auto* fight = dynamic_cast<CSoldierFightBehavior*>(owner);
    CEntity* current = CBehavior::GetEntityIfValid(static_cast<uint32_t>(CurrentTargetID));
    // The mode depends on the target, so it is looked up again for a current target that can still
    // be attacked. A negative result makes GetMode return null, which sends the next Execute into
    // a new search.
    if (fight != nullptr && current != nullptr && fight->IsAttackableTarget(*current)) {
        m_AttackMode = fight->FindUsableAttackMode(*current, LeaderTargetCategoryIdx);
    } else {
        m_AttackMode = LeaderAttackModeIdx;
    }
}

const CAttackMode* CMilCommandSoldierStationaryBattle::GetMode() const {
    const CSoldierFightBehavior* fight = GetSoldierFight();
    return fight != nullptr && m_AttackMode >= 0 ? fight->GetAttackMode(LeaderTargetCategoryIdx, m_AttackMode)
                                                 : nullptr;
}

// Anything missing, the mode included, counts as not attackable. The leader's behavior does the
// range test, but from the soldier's own position and with the limits of the soldier's mode.
bool CMilCommandSoldierStationaryBattle::CanAttackCurrentTarget() {
    CSoldierFightBehavior* fight = GetSoldierFight();
    CLeaderFightBehavior* leader = GetLeaderFight();
    CMovingEntity* soldier = GetEntity();
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(CurrentTargetID));
    const CAttackMode* mode = GetMode();
    if (fight == nullptr || leader == nullptr || soldier == nullptr || target == nullptr || mode == nullptr ||
        !fight->IsAttackableTarget(*target)) {
        return false;
    }
    return leader->TestRange(soldier->Position, *target, mode->MinRange, mode->MaxRange) ==
           CBaseFightBehavior::kRangeInRange;
}

// On success this also sets m_AttackMode to fit the returned ID. On 0 the old mode stays, and
// Execute then finds no target and follows.
uint32_t CMilCommandSoldierStationaryBattle::SearchTarget() {
    CSoldierFightBehavior* fight = GetSoldierFight();
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(LeaderTargetID));
    if (fight == nullptr || target == nullptr || !fight->IsAttackableTarget(*target)) return 0;
    if (CBaseFightBehavior::IsMilitaryLeader(*target)) {
        // The IDs are copied first, so the loop does not walk the target's own attachment list
        // while modes are tested.
        std::vector<uint32_t> members;
        if (const SAttachmentEntry* entry = target->ObservedEntities.FindEntry(ATTACHMENT_LEADER_SOLDIER)) {
            for (const SAttachmentPair& pair : entry->Pairs) members.push_back(static_cast<uint32_t>(pair.ID));
        }
        for (uint32_t id : members) {
            CEntity* member = CBehavior::GetEntityIfValid(id);
            if (member == nullptr) continue;
            const int32_t mode = fight->FindUsableAttackMode(*member, LeaderTargetCategoryIdx);
            // The first usable member in list order wins, not the nearest. With members 5, 6 and 7
            // and modes -1 for 5 and 2 for 6, the result is 6 with mode 2, and 7 is not tested.
            if (mode >= 0) {
                m_AttackMode = mode;
                return id;
            }
        }
        // A battalion without a reachable soldier gives no target; the leader entity itself is not
        // attacked instead.
        return 0;
    }
    const int32_t mode = fight->FindUsableAttackMode(*target, LeaderTargetCategoryIdx);
    if (mode < 0) return 0;
    m_AttackMode = mode;
    return target->GetID();
}

int32_t CMilCommandSoldierStationaryBattle::Execute(int32_t budget) {
    CMovingEntity* soldier = GetEntity();
    CSoldierFightBehavior* fight = GetSoldierFight();
    if (soldier == nullptr || fight == nullptr || soldier->Health <= 0) {
        State = StateFinished;
        return budget;
    }
    // The soldier keeps its target while that one can be attacked, and searches only when it
    // cannot. Target and mode are read after this line because the search may change both.
    if (!CanAttackCurrentTarget()) CurrentTargetID = static_cast<int32_t>(SearchTarget());
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(CurrentTargetID));
    const CAttackMode* mode = GetMode();
    if (target == nullptr || mode == nullptr) return FollowExecute(budget);
    // A prepared strike skips the check for the reached place, so it is still delivered if the
    // formation place has moved meanwhile.
    if (!soldier->ObservesAttachmentType134() && !CheckTargetReached() && !ReadyToStrike) return FollowExecute(budget);
    // The orientation must be refreshed before IsFacing, since the target may be new or may have
    // moved. A pass spent turning leaves ReadyToStrike as it is.
    UpdateTargetOrientation();
    if (!IsFacing()) return TurnToTargetOrientation(budget);
    soldier->SetShieldFactor(100);
    SetTaskListIfChanged(mode->BattleTL);
    int32_t result = 0;
    if (ReadyToStrike) {
        ReadyToStrike = false;
        SoldierStrike(*this, *target, *mode);
    } else {
        const int32_t rest = fight->GetCooldownRemaining(budget);
        if (rest < 0) return budget;
        ReadyToStrike = true;
        // The part of the budget beyond rest is passed on to the new cooldown. With a budget of
        // 100 and a rest of 30, SetCooldown gets 70 and Execute returns 30.
        fight->SetCooldown(budget - rest, mode->CooldownThousandths);
        result = rest;
    }
    State = StateSuspended;
    return result;
}

}  // namespace EGL
