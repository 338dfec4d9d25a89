/*
 * Runs one unit's fight against one target as a cycle of two passes through Execute. The first
 * pass turns the unit, waits out the cooldown, sets BattleTaskListStarted and suspends; the
 * second, seen by that flag, lands the hit and suspends again. Before a new swing, range,
 * ammunition, crew and rival attackers are tested, and a failed test leads to EndBattle. Start
 * makes the attack link that EndBattleOfUnit later removes. Category and mode are kept as indices
 * and looked up through the owner's fight behavior.
 */
#include "EGameLogic/Military/Commands/MilCommandBattle.h"

#include <cmath>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandBattle, EGL::CMilCommandBattle::kClassId);

namespace EGL {

namespace {

// Compared per axis in double. Near 100 neighbouring floats lie about 0.0000076 apart, so there
// even the smallest step of the target counts as a move.
constexpr double kBattleSamePosition = 1e-10;
// Sent to the unit itself in Execute, which reads the answer from the event's Integer by its sign.
constexpr uint32_t kBattleQueryTurning = 0x2000F;

// The entity whose attachments stand for the target: a soldier's leader.
uint32_t BattleAttachmentTarget(CEntity& target) {
    // A target that is no soldier stands for itself. Start and MustUnitSwitchTarget both use this
    // mapping, so that the IDs they link and compare are of the same kind.
    if (!CBaseFightBehavior::IsMilitarySoldier(target)) return target.GetID();
    const uint32_t leader = CEntity::GetAttachedEntityOfType(target.ObserverEntities, ATTACHMENT_LEADER_SOLDIER);
    // A soldier without a leader link falls back to its own ID.
    return leader != 0 ? leader : target.GetID();
}

}  // namespace

CMilCommandBattle::CMilCommandBattle(CBaseFightBehavior* owner, uint32_t target, int32_t category, int32_t mode)
    : TargetID(static_cast<int32_t>(target)), TargetCategoryIdx(category), AttackModeIdx(mode) {
    m_Owner = owner;
}

// A unit no longer in the world is left alone. Otherwise this undoes Start even when the command
// is dropped in mid-battle; if Execute has already ended the battle, there are no links left to
// remove.
CMilCommandBattle::~CMilCommandBattle() {
    if (!IsUnitInWorld()) return;
    ClearMovingFlag();
    EndBattle();
}

// The table is built on the first call and reused. BattleTaskListStarted belongs in it because a
// game saved between the two passes must still deliver the hit, and TargetPosition because Execute
// compares the target's place with it.
void CMilCommandBattle::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandBattle;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetID), "TargetID", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, TargetPosition), "TargetPosition", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, BattleTaskListStarted), "BattleTaskListStarted", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetCategoryIdx), "TargetCategoryIdx", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, AttackModeIdx), "AttackModeIdx", 0);
    });
    table.Serialize(serializer, this);
}

// Null when the owner is missing or of another kind, which the callers check.
CStationaryFightBehavior* CMilCommandBattle::GetFight() const {
    return dynamic_cast<CStationaryFightBehavior*>(m_Owner);
}

// Looked up anew on each call, so no pointer to a mode is held between turns or has to be saved.
const CAttackMode* CMilCommandBattle::GetMode() const {
    const CStationaryFightBehavior* fight = GetFight();
    return fight != nullptr ? fight->GetAttackMode(TargetCategoryIdx, AttackModeIdx) : nullptr;
}

// A target already gone finishes the command at once. Without a unit nothing is started and State
// stays as it was; Execute then ends the battle.
void CMilCommandBattle::Start() {
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(TargetID));
    if (target == nullptr) {
        State = StateFinished;
        return;
    }
    CMovingEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const uint32_t attached = BattleAttachmentTarget(*target);
    // The test keeps a repeated Start from adding a second link to the same target.
    if (!entity->ObservesEntity(ATTACHMENT_ATTACKER_TARGET_INIT, attached)) {
        entity->AttachEntity(ATTACHMENT_ATTACKER_TARGET_INIT, attached, 0, 0);
    }
    SetMovingFlag();
    if (const CAttackMode* mode = GetMode()) StartTaskListOnUnit(mode->BattleTL);
    FaceTarget(*target);
}

// The position is stored before the early returns, so Execute does not see the same move of the
// target again on its next pass.
void CMilCommandBattle::FaceTarget(CEntity& target) {
    TargetPosition = target.Position;
    CMovingEntity* entity = GetEntity();
    if (entity == nullptr) return;
    const C2DVector delta(target.Position.X - entity->Position.X, target.Position.Y - entity->Position.Y);
    // On the same spot there is no direction to face, and the unit keeps the one it has.
    if (delta.X == 0.0f && delta.Y == 0.0f) return;
    // The angle is in radians from the X axis: a target straight along +X gives 0, one straight
    // along +Y about 1.571.
    entity->SetTargetOrientation(std::atan2(delta.Y, delta.X));
}

// Returns how much of the budget was used. Zero means the pass took no time, the full budget that
// the unit is still busy turning or cooling down.
int32_t CMilCommandBattle::Execute(int32_t budget) {
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(TargetID));
    CMovingEntity* entity = GetEntity();
    CStationaryFightBehavior* fight = GetFight();
    if (target == nullptr || entity == nullptr || fight == nullptr || entity->Health < 1 || target->Health < 1) {
        EndBattle();
        return 0;
    }
    // Second pass: the hit falls now. Range is not tested again here, so a target that stepped
    // away during the swing is still passed to PerformAttack.
    if (BattleTaskListStarted) {
        if (fight->HasEnoughWarMachineCrew()) {
            PerformAttack(*target);
            State = StateSuspended;
        }
        // Cleared with or without a hit. A war machine short of crew skips the hit without
        // suspending, and the next pass ends the battle if the crew is still missing.
        BattleTaskListStarted = false;
        return 0;
    }
    // These tests stand after the strike branch so that a swing already begun is carried through
    // before the battle can end.
    if (!fight->HasEnoughWarMachineCrew() || !CanStillAttack(*target) || MustSwitchTarget(*target)) {
        EndBattle();
        return 0;
    }
    if (std::fabs(static_cast<double>(target->Position.X) - TargetPosition.X) >= kBattleSamePosition ||
        std::fabs(static_cast<double>(target->Position.Y) - TargetPosition.Y) >= kBattleSamePosition) {
        FaceTarget(*target);
    }
    if (!entity->HasReachedTargetOrientation(CMovementBehaviorBase::kFacingTolerance)) {
        // Asks the unit how long it still turns. A positive answer is the time used, a negative
        // one means the whole budget goes into turning.
        CEventThousandthsGetInteger turning(kBattleQueryTurning, budget);
        entity->HandleEvent(turning);
        if (turning.Integer > 0) return turning.Integer;
        if (turning.Integer < 0) return budget;
        // Nothing turns the unit: it faces the target at once rather than
        // wait for ever.
        float orientation = 0.0f;
        if (entity->GetTargetOrientation(orientation)) entity->SetOrientation(orientation);
        entity->ClearTargetOrientation();
    }
    // A negative result means the cooldown outlasts this budget. Otherwise rc is the wait within
    // it: with a budget of 1000 and an rc of 300, SetCooldown gets the remaining 700 and the
    // mode's cooldown, and 300 is returned as used.
    const int32_t rc = fight->GetCooldownRemaining(budget);
    if (rc < 0) return budget;
    const CAttackMode* mode = GetMode();
    // Set before suspending, since the next pass knows by this flag alone that it has to strike.
    BattleTaskListStarted = true;
    fight->SetCooldown(budget - rc, mode != nullptr ? mode->CooldownThousandths : 0);
    State = StateSuspended;
    return rc;
}

// Tests just the category and mode this battle was started with. A target that another mode could
// still reach ends the battle all the same.
bool CMilCommandBattle::CanStillAttack(CEntity& target) {
    CStationaryFightBehavior* fight = GetFight();
    CMovingEntity* entity = GetEntity();
    const CAttackMode* mode = GetMode();
    if (fight == nullptr || entity == nullptr || mode == nullptr || !fight->IsAttackableTarget(target)) return false;
    if (mode->ConsumeAmmunition && fight->GetAmmunitionAmount() < 1) return false;
    return fight->TestMode(entity->Position, target, TargetCategoryIdx, AttackModeIdx,
                           CStationaryFightBehavior::kKindOrdered) == CBaseFightBehavior::kRangeInRange;
}

bool CMilCommandBattle::MustSwitchTarget(CEntity& target) { return MustUnitSwitchTarget(GetFight(), GetEntity(), target); }

// For example, with attackers 12 and 15 in reach, a target soldier led by 15 is kept, while one
// led by 20 makes the unit switch. With no attacker it can fight, the unit keeps its target.
bool CMilCommandBattle::MustUnitSwitchTarget(CStationaryFightBehavior* fight, CEntity* entity, CEntity& target) {
    if (fight == nullptr || entity == nullptr || !fight->AllowedToSwitchTargetInBattle) return false;
    std::vector<uint32_t> attackers;
    if (const SAttachmentEntry* entry = entity->ObserverEntities.FindEntry(ATTACHMENT_ATTACKER_TARGET)) {
        for (const SAttachmentPair& pair : entry->Pairs) {
            CEntity* attacker = CBehavior::GetEntityIfValid(static_cast<uint32_t>(pair.ID));
            // Dead attackers and those with a guard target are no reason to switch.
            if (attacker == nullptr || attacker->Health <= 0 || attacker->HasGuardTarget()) continue;
            if (fight->TestAttackFeasibility(*attacker, CStationaryFightBehavior::kKindOrdered) ==
                CBaseFightBehavior::kRangeInRange) {
                attackers.push_back(attacker->GetID());
            }
        }
    }
    if (attackers.empty()) return false;
    uint32_t compared = target.GetID();
    if (CEntity* guard = target.GetGuardTarget()) {
        compared = guard->GetID();
    } else {
        compared = BattleAttachmentTarget(target);
    }
    for (uint32_t id : attackers) {
        if (id == compared) return false;
    }
    return true;
}

// Ammunition is taken at the moment of the hit, not when the swing starts, and the count is not
// taken below zero.
void CMilCommandBattle::PerformAttack(CEntity& target) {
    CStationaryFightBehavior* fight = GetFight();
    CMovingEntity* entity = GetEntity();
    const CAttackMode* mode = GetMode();
    if (fight == nullptr || entity == nullptr || mode == nullptr) return;
    if (mode->ConsumeAmmunition && fight->UsesAmmunition() && fight->AmmunitionAmount > 0) --fight->AmmunitionAmount;
    // A mode without a projectile effect strikes the target directly.
    if (mode->ProjectileEffect != 0) {
        fight->LaunchProjectile(target.GetID(), target.Position, *mode, entity->Position, entity->Orientation,
                                entity->GetHeight(), nullptr);
    } else {
        fight->StrikeTarget(target, *mode);
    }
}

void CMilCommandBattle::EndBattle() { EndBattleOfUnit(*this, GetFight()); }

// Takes any command and fight behavior, so that other battle commands can share the same ending.
// The command is finished even when the unit or its fight behavior is gone.
void CMilCommandBattle::EndBattleOfUnit(CMilCommand& command, CStationaryFightBehavior* fight) {
    CEntity* entity = CBehavior::GetEntityIfValid(command.GetEntityID());
    if (entity != nullptr) {
        for (int32_t type : {ATTACHMENT_ATTACKER_TARGET_INIT, ATTACHMENT_ATTACKER_TARGET}) {
            // Links are taken off one by one until none of the type is left. The bound ends the
            // loop if a link does not go away on being detached.
            for (uint32_t guard = 0; guard < 100000; ++guard) {
                const uint32_t id = entity->GetAttachedEntityOfType(type);
                if (id == 0) break;
                entity->DetachEntity(type, id, false);
            }
        }
    }
    if (fight != nullptr) {
        if (const CStationaryFightBehaviorProps* props = fight->GetStationaryProps()) {
            command.StartTaskListOnUnit(props->DefendTL);
        }
        fight->ResetSearchRange();
    }
    command.State = StateFinished;
}

}  // namespace EGL
