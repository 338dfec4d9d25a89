/*
 * Runs the fight of one soldier within his battalion's battle. Each Execute first has ChooseTarget
 * settle a target, an attack mode and a place to stand; with a usable mode the soldier turns,
 * waits out his cooldown and strikes, otherwise the inherited following code moves him.
 * ChooseTarget leaves its result in CurrentTargetID, m_AttackMode and TargetApproachPos, where a
 * mode of -1 means that nothing can be struck from here. A blow spans two calls, joined by the
 * StrikeTarget flag. Soldiers influence each other through the AttackerCount of enemy soldiers,
 * which spreads them over a battalion.
 */
#include "EGameLogic/Military/Commands/MilCommandSoldierBattle.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Landscape/GridPosition.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/SoldierFightBehavior.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandSoldierBattle, EGL::CMilCommandSoldierBattle::kClassId);

namespace EGL {

namespace {

constexpr const char* kSoldierChooseTargetCaller =
    "class EGL::CEntity *__thiscall EGL::CMilCommandSoldierBattle::ChooseTarget(const class EGL::CMilitarySoldier &)";
constexpr float kSoldierBattleSamePosition = 1e-10f;
// Turns to wait, before a random addition, after a search for the leader's target found nothing.
constexpr int32_t kSoldierBattleScanPause = 10;
constexpr int32_t kSoldierBattleNearbySquares = 2;

// Targets that are not soldiers, and null, are passed over, since the cast then gives null. The
// count is held at zero or above, so a release without a matching take cannot push it negative.
void ChangeSoldierAttackerCount(CEntity* target, int32_t change) {
    if (auto* soldier = dynamic_cast<CMilitarySoldier*>(target)) {
        soldier->AttackerCount = std::max(soldier->AttackerCount + change, 0);
    }
}

// A target that is no soldier counts as having no attackers.
int32_t SoldierAttackerCountOf(const CEntity& target) {
    const auto* soldier = dynamic_cast<const CMilitarySoldier*>(&target);
    return soldier != nullptr ? soldier->AttackerCount : 0;
}

// The candidates of the running choice; one vector serves every choice.
std::vector<uint32_t>& SoldierBattleCandidates() {
    // Shared by all soldiers' commands, so the content lasts only until the next
    // ChooseAmongMembers, which clears it first. Code called while that method loops over the list
    // must not start another choice.
    static std::vector<uint32_t> candidates;
    return candidates;
}

}  // namespace

// The blow goes through the leader's fight behavior, while a projectile starts from the soldier's
// own place, facing and height. Without a leader nothing happens and no ammunition is spent. The
// ammunition count stops at zero.
void SoldierStrike(CMilCommandSoldierFollowLeader& command, CEntity& target, const CAttackMode& mode) {
    auto* fight = dynamic_cast<CSoldierFightBehavior*>(command.GetOwner());
    CMovingEntity* soldier = command.GetEntity();
    CLeaderFightBehavior* leader = fight != nullptr ? fight->GetLeaderFightBehavior() : nullptr;
    if (fight == nullptr || soldier == nullptr || leader == nullptr) return;
    if (mode.ConsumeAmmunition && fight->UsesAmmunition() && fight->AmmunitionAmount > 0) --fight->AmmunitionAmount;
    if (mode.ProjectileEffect != 0) {
        leader->LaunchProjectile(target.GetID(), target.Position, mode, soldier->Position, soldier->Orientation,
                                 soldier->GetHeight(), nullptr);
    } else {
        leader->StrikeTarget(target, mode);
    }
}

CMilCommandSoldierBattle::CMilCommandSoldierBattle(CBaseFightBehavior* owner, uint32_t leaderTarget,
                                                   int32_t category, int32_t mode)
    : CMilCommandSoldierFollowLeader(owner),
      LeaderTargetCategoryIdx(category),
      LeaderAttackModeIdx(mode),
      LeaderTargetID(static_cast<int32_t>(leaderTarget)) {}

// m_AttackMode is not in this table; Execute reads it only after ChooseTarget has set it anew.
void CMilCommandSoldierBattle::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandSoldierBattle;
        Tw::InitMemberDescBaseClass<C, CMilCommandSoldierFollowLeader>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, LeaderTargetCategoryIdx), "LeaderTargetCategoryIdx", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, LeaderAttackModeIdx), "LeaderAttackModeIdx", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, LeaderTargetID), "LeaderTargetID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CurrentTargetID), "CurrentTargetID", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, TargetApproachPos),
                                                  "TargetApproachPos", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, StrikeTarget), "StrikeTarget", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, NextScanLeaderTargetTurn), "NextScanLeaderTargetTurn",
                                0);
    });
    table.Serialize(serializer, this);
}

void CMilCommandSoldierBattle::Start() {
    StartFollowing();
    if (CSoldierFightBehavior* fight = GetSoldierFight()) fight->UseSpeedUp = false;
    // Zero lets the first ChooseTarget look for the leader's target at once instead of waiting out
    // a pause.
    NextScanLeaderTargetTurn = 0;
}

void CMilCommandSoldierBattle::UpdateTargetPosition() {
    // Before the first choice there is no place to go for but the slot.
    if (TargetApproachPos.IsNearlyZero(kSoldierBattleSamePosition)) {
        ComputeFormationTarget();
        return;
    }
    SetTargetPosition(TargetApproachPos);
}

// --- the choice of the target -------------------------------------------------------------------------

int32_t CMilCommandSoldierBattle::UsableModeFromHere(CEntity& target) {
    // Returns -1 when the target is dead or the soldier's place is taken by a standing unit, so he
    // does not strike from a square he cannot keep. Execute takes him out of the occupation grid
    // beforehand, so that his own entry does not count as that unit. A block size of 0 is tested
    // as 1.
    CMovingEntity* soldier = GetEntity();
    CSoldierFightBehavior* fight = GetSoldierFight();
    if (soldier == nullptr || fight == nullptr || target.Health <= 0) return -1;
    if (CMilitaryUnitPath::IsOccupiedByStandingUnit(std::max(soldier->GetBlockSize(), 1), soldier->GetBlockRadius(),
                                                    soldier->Position)) {
        return -1;
    }
    return fight->FindUsableAttackMode(target, LeaderTargetCategoryIdx);
}

// Adds this soldier to the target's attackers. ChooseTarget takes him off again when it drops the
// target, so each call here needs CurrentTargetID to be released first.
void CMilCommandSoldierBattle::TakeTarget(CEntity& target) {
    CurrentTargetID = static_cast<int32_t>(target.GetID());
    ChangeSoldierAttackerCount(&target, 1);
}

// Tries in order: the present target if it can be struck from here, the leader's target, then
// whoever attacks the leader. If all fail, it returns null and sends the soldier to a free square
// nearby. A kept target is not counted a second time.
CEntity* CMilCommandSoldierBattle::ChooseTarget() {
    CMovingEntity* soldier = GetEntity();
    if (soldier == nullptr) return nullptr;
    CEntity* current = CBehavior::GetEntityIfValid(static_cast<uint32_t>(CurrentTargetID));
    if (current != nullptr && current->Health > 0) {
        const int32_t mode = UsableModeFromHere(*current);
        if (mode >= 0) {
            m_AttackMode = mode;
            TargetApproachPos = soldier->Position;
            return current;
        }
    }
    // Released before the new search, so that the soldier's own entry does not make his old target
    // look crowded. A live target that is merely out of reach is dropped too, and may be chosen
    // again just below.
    if (current != nullptr) ChangeSoldierAttackerCount(current, -1);
    CurrentTargetID = 0;
    const int32_t turn = GetLogicTurn();
    if (turn >= NextScanLeaderTargetTurn) {
        if (CEntity* chosen = ChooseLeaderTarget()) {
            TakeTarget(*chosen);
            return chosen;
        }
        // Only a failed search sets the pause; a soldier walking to a target searches again on
        // every call. A failure in turn 200 puts the next search at turn 210 plus the random draw,
        // which keeps soldiers from all searching in the same turn. Attackers of the leader are
        // still looked at meanwhile.
        NextScanLeaderTargetTurn =
            turn + kSoldierBattleScanPause + static_cast<int32_t>(GetLogicRandom16(kSoldierChooseTargetCaller).Random(10));
    }
    if (CEntity* chosen = ChooseTargetNearLeader()) {
        TakeTarget(*chosen);
        return chosen;
    }
    // Mode -1 makes Execute skip the strike and leave the soldier to FollowExecute.
    m_AttackMode = -1;
    TargetApproachPos = FindFreePositionNearby();
    return nullptr;
}

// For a battalion the choice falls on one of its members. Any other target is struck from here if
// possible, or else approached: it is returned with mode -1 and a place to walk to. Finding no
// such place counts as a failure and gives null.
CEntity* CMilCommandSoldierBattle::ChooseLeaderTarget() {
    CMovingEntity* soldier = GetEntity();
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(LeaderTargetID));
    if (soldier == nullptr || target == nullptr || target->Health <= 0) return nullptr;
    if (CBaseFightBehavior::IsMilitaryLeader(*target)) return ChooseAmongMembers(*target, true);
    const int32_t mode = UsableModeFromHere(*target);
    if (mode >= 0) {
        m_AttackMode = mode;
        TargetApproachPos = soldier->Position;
        return target;
    }
    m_AttackMode = -1;
    TargetApproachPos = FindSoldierAttackPosition(*target);
    return TargetApproachPos.IsNearlyZero(kSoldierBattleSamePosition) ? nullptr : target;
}

// Picks the member with the lowest sum of squared distances to the own leader and to the soldier,
// which keeps him near his battalion. A member 300 from the leader and 400 from the soldier scores
// 90000 + 160000 = 250000 and beats one at 100 and 500 with 260000. With approachSearch false,
// only members in reach from here are considered.
CEntity* CMilCommandSoldierBattle::ChooseAmongMembers(CEntity& battalion, bool approachSearch) {
    CMovingEntity* soldier = GetEntity();
    CMilitaryLeader* ownLeader = GetLeader();
    if (soldier == nullptr || ownLeader == nullptr) return nullptr;
    std::vector<uint32_t>& candidates = SoldierBattleCandidates();
    candidates.clear();
    if (const SAttachmentEntry* entry = battalion.ObservedEntities.FindEntry(ATTACHMENT_LEADER_SOLDIER)) {
        for (const SAttachmentPair& pair : entry->Pairs) candidates.push_back(static_cast<uint32_t>(pair.ID));
    }
    // First pass: members the soldier reaches from where it stands.
    CEntity* best = nullptr;
    float bestScore = 0.0f;
    bool preferredTaken = false;
    int32_t bestMode = -1;
    std::erase_if(candidates, [](uint32_t id) { return CBehavior::GetEntityIfValid(id) == nullptr; });
    for (uint32_t id : candidates) {
        CEntity* member = CBehavior::GetEntityIfValid(id);
        if (member == nullptr || member->Health <= 0 || CBaseFightBehavior::IsBlockedOrInsideBuilding(*member)) continue;
        const int32_t mode = UsableModeFromHere(*member);
        if (mode < 0) continue;
        const float score = ownLeader->Position.GetSquaredDistance(member->Position) +
                            soldier->Position.GetSquaredDistance(member->Position);
        const bool preferred = SoldierAttackerCountOf(*member) < kPreferredAttackers;
        // Few attackers outweigh distance. If a crowded member with score 100000 is held, an
        // uncrowded one with 250000 replaces it; from then on crowded members are skipped whatever
        // their score, and only a lower-scored uncrowded one takes over.
        if (preferredTaken && !preferred) continue;
        if (best == nullptr || score < bestScore || (preferred && !preferredTaken)) {
            best = member;
            bestScore = score;
            bestMode = mode;
            preferredTaken = preferredTaken || preferred;
        }
    }
    if (best != nullptr) {
        m_AttackMode = bestMode;
        TargetApproachPos = soldier->Position;
        return best;
    }
    if (!approachSearch) return nullptr;
    // Second pass: places from where the soldier would reach them.
    const bool battalionMoving = ownLeader->IsMoving();
    // This point is reached only when the first pass found nobody, so best, bestScore and
    // preferredTaken still have their starting values and can be used again.
    C2DVector bestApproach;
    for (uint32_t id : candidates) {
        auto* member = dynamic_cast<CMovingEntity*>(CBehavior::GetEntityIfValid(id));
        if (member == nullptr || member->Health <= 0) continue;
        // A place worked out for a walking enemy is soon out of date, so such members are
        // approached only while the own leader is moving as well.
        if (member->GetMovementState() == CMovingEntity::StateMoving && !battalionMoving) continue;
        const C2DVector approach = FindSoldierAttackPosition(*member);
        if (approach.IsNearlyZero(kSoldierBattleSamePosition)) continue;
        // The second term is the distance from the found place to the member, not the soldier's
        // walk to that place.
        const float score = ownLeader->Position.GetSquaredDistance(member->Position) +
                            approach.GetSquaredDistance(member->Position);
        const bool preferred = SoldierAttackerCountOf(*member) < kPreferredAttackers;
        if (preferredTaken && !preferred) continue;
        if (best == nullptr || score < bestScore || (preferred && !preferredTaken)) {
            best = member;
            bestScore = score;
            bestApproach = approach;
            preferredTaken = preferredTaken || preferred;
        }
    }
    if (best != nullptr) {
        TargetApproachPos = bestApproach;
        // The soldier has to walk first; a later call finds the mode once he can strike from where
        // he stands.
        m_AttackMode = -1;
    }
    return best;
}

C2DVector CMilCommandSoldierBattle::FindSoldierAttackPosition(CEntity& target) {
    const CSoldierFightBehavior* fight = GetSoldierFight();
    const CLandscape* landscape = GetLogicLandscape();
    if (fight == nullptr || landscape == nullptr) return C2DVector();
    // The search radius in squares of 100 units: the range rounded to whole squares, at least 1,
    // plus the target's block size. A range of 600 and block size 1 give 6 + 1 = 7; a range of 120
    // gives 1 + 1 = 2, which is raised to 3.
    int32_t radius = std::max(static_cast<int32_t>(std::floor(fight->GetMaxRangeOfGroup(LeaderTargetCategoryIdx) *
                                                                  0.01f +
                                                              0.5f)),
                              1) +
                     target.GetBlockSize();
    if (radius <= 2) radius = 3;
    std::vector<C2DVector> offsets;
    if (const CEntityProps* props = target.GetTypeProps()) offsets = props->AttackPoints;
    // A target type without attack points gets a single zero offset, so the search runs around its
    // centre.
    if (offsets.empty()) offsets.emplace_back();
    const CSquareGridBounds bounds(landscape->GetGrid().GetSide());
    for (const C2DVector& offset : offsets) {
        // Attack points are relative to the target's own facing, so they are rotated with it
        // before being added to its position.
        const C2DVector centre = target.Position + offset.GetRotated(target.Orientation);
        CSpiralPositionIterator it(bounds, centre, radius, 0);
        for (CGridPosition cell = it.GetFirstCell(); !it.IsAtEnd(); cell = it.Next()) {
            // The first free square on the spiral wins, and later attack points are tried only
            // when the earlier ones have none. The zero vector returned at the end tells callers
            // that there is no place.
            if (IsSquareFree(cell.X, cell.Y)) {
                return C2DVector(static_cast<float>(cell.X) * 100.0f, static_cast<float>(cell.Y) * 100.0f);
            }
        }
    }
    return C2DVector();
}

CEntity* CMilCommandSoldierBattle::ChooseTargetNearLeader() {
    CMovingEntity* soldier = GetEntity();
    CMilitaryLeader* leader = GetLeader();
    CLeaderFightBehavior* leaderFight = GetLeaderFight();
    if (soldier == nullptr || leader == nullptr || leaderFight == nullptr) return nullptr;
    // The IDs are copied out first, so the loop below does not depend on the leader's attachment
    // list staying unchanged during the calls it makes.
    std::vector<uint32_t> attackers;
    if (const SAttachmentEntry* entry = leader->ObserverEntities.FindEntry(ATTACHMENT_ATTACKER_TARGET)) {
        for (const SAttachmentPair& pair : entry->Pairs) attackers.push_back(static_cast<uint32_t>(pair.ID));
    }
    for (uint32_t id : attackers) {
        CEntity* attacker = CBehavior::GetEntityIfValid(id);
        if (attacker == nullptr || attacker->Health <= 0 || !leaderFight->IsAttackableTarget(*attacker)) continue;
        SAttackChoice choice;
        // The leader's feasibility test serves only as a filter; the mode itself comes from the
        // soldier's own check further down.
        leaderFight->TestAttackFeasibility(*attacker, CStationaryFightBehavior::kKindOrdered, &choice);
        if (!choice.IsValid()) continue;
        if (CBaseFightBehavior::IsMilitaryLeader(*attacker)) {
            // Passing false keeps the soldier from walking off after the leader's attackers: he
            // takes on only those he can strike from here.
            if (CEntity* member = ChooseAmongMembers(*attacker, false)) return member;
            continue;
        }
        const int32_t mode = UsableModeFromHere(*attacker);
        if (mode >= 0) {
            m_AttackMode = mode;
            TargetApproachPos = soldier->Position;
            return attacker;
        }
    }
    return nullptr;
}

C2DVector CMilCommandSoldierBattle::FindFreePositionNearby() {
    // Stays put on a free square. If the square is taken, the nearby squares are searched, and if
    // that fails too he still gets his present position rather than a zero vector.
    CMovingEntity* soldier = GetEntity();
    if (soldier == nullptr) return C2DVector();
    int32_t column = 0;
    int32_t row = 0;
    soldier->GetSquare(column, row);
    if (IsSquareFree(column, row)) return soldier->Position;
    C2DVector found;
    return FindFreeSquare(soldier->Position, kSoldierBattleNearbySquares, found) ? found : soldier->Position;
}

// --- the fight ----------------------------------------------------------------------------------------

int32_t CMilCommandSoldierBattle::Execute(int32_t budget) {
    auto* soldier = dynamic_cast<CMilitarySoldier*>(GetEntity());
    CSoldierFightBehavior* fight = GetSoldierFight();
    CLeaderFightBehavior* leaderFight = GetLeaderFight();
    // The soldier's fight lasts only as long as the leader has a battle target; once that is 0,
    // this command finishes.
    if (soldier == nullptr || fight == nullptr || soldier->Health <= 0 || leaderFight == nullptr ||
        leaderFight->GetBattleTarget() == 0) {
        State = StateFinished;
        return 0;
    }
    // The soldier leaves the occupation grid during the choice, so that the tests for free squares
    // do not trip over himself. No return may come between here and the re-entry below, which is
    // made only if he was in the grid before and his ID still leads to him.
    const bool wasInGrid = soldier->IsInOccupationGrid();
    if (wasInGrid) soldier->EnsureOutOfOccupationGrid();
    CEntity* target = ChooseTarget();
    if (wasInGrid && CBehavior::GetEntityIfValid(soldier->GetID()) == soldier) soldier->EnsureInOccupationGrid();
    const CAttackMode* mode = m_AttackMode >= 0 ? fight->GetAttackMode(LeaderTargetCategoryIdx, m_AttackMode) : nullptr;
    if (target != nullptr && mode != nullptr) {
        // Second half of a blow: an earlier call set the flag and suspended the command. The
        // strike goes to the target chosen in this call, which need not be the one he had then.
        if (StrikeTarget) {
            SoldierStrike(*this, *target, *mode);
            StrikeTarget = false;
            State = StateSuspended;
            return 0;
        }
        UpdateTargetOrientation();
        if (IsFacing()) {
            SetTaskListIfChanged(mode->BattleTL);
            const int32_t rest = fight->GetCooldownRemaining(budget);
            // A negative rest means the cooldown is still running, so he waits in his battle pose.
            // Otherwise the part of the budget already spent goes into the new cooldown: a budget
            // of 100 with a rest of 30 passes 70.
            if (rest < 0) return budget;
            StrikeTarget = true;
            fight->SetCooldown(budget - rest, mode->CooldownThousandths);
            State = StateSuspended;
            return rest;
        }
    }
    // Reached without a target, with a target still to be approached, or while the soldier has yet
    // to face it; the inherited code does the walking and turning.
    return FollowExecute(budget);
}

}  // namespace EGL
