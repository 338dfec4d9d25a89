// The soldier commands on the running logic over the sample data: how a
// soldier finds its place beside its leader, re-plans a broken-off walk,
// catches up with a running leader, picks an enemy of the battalion it is
// sent against, and what of a stationary battle a saved game keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierBattle.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierFollowLeader.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierStationaryBattle.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"

namespace GGlue::SampleData {
namespace {

// Each test drives one soldier command by hand on a battalion of swords and reads the values it
// leaves behind, so single steps are checked without waiting for a whole march or fight. The world
// runs a few turns first so that the battalion is set up; after that the follow tests swap in a
// probe and the battle tests a battle command through SetCommand, and call its steps directly.
// Results are read from the command, the fight behavior, the moving entity or the leader, which
// all share the state of the same soldier. Only the save test reloads the world, and it has to
// look its objects up again afterwards.
constexpr float kQuarterTurn = 1.5707964f;
// Distance a second, so 26 in a turn at ten turns a second; the catch-up test asserts it against
// the sample data before deriving its expected speeds from it.
constexpr float kSwordSpeed = 260.0f;

// The follow command with its steps open to the test.
class CFollowProbe : public EGL::CMilCommandSoldierFollowLeader {
public:
    using CMilCommandSoldierFollowLeader::CMilCommandSoldierFollowLeader;
    using CMilCommandSoldierFollowLeader::CheckTargetReached;
    using CMilCommandSoldierFollowLeader::ComputeFormationTarget;
    using CMilCommandSoldierFollowLeader::MoveTowardsTarget;
    using CMilCommandSoldierFollowLeader::SetTargetPosition;
};

class SoldierCommandsOnSampleDataTest : public CBattalionSampleWorld {
protected:
    // A follow probe in place of the soldier's commands, started.
    static CFollowProbe* Probe(uint32_t soldierId) {
        // The probe goes in through SetCommand before Start, so it runs as the soldier's real
        // command. The tests keep only a plain pointer to it and never delete it; a later
        // SetCommand on the same soldier puts another command in its place, so the older pointer
        // should not be used after that.
        EGL::CSoldierFightBehavior* fight = SoldierFight(soldierId);
        auto* probe = new CFollowProbe(fight);
        fight->SetCommand(probe);
        probe->Start();
        return probe;
    }
    // A battalion of player 1 at the height and a hostile one of player 2
    // at 6000; the first soldier of the first.
    uint32_t SoldierFacingFoes(float y, uint32_t& leaderId, uint32_t& enemyId) {
        // The hostility is set before either battalion exists. A return of 0 means that one of the
        // two could not be made, so a caller needs to check only the soldier's id before using
        // both leader ids.
        MakeHostile(1, 2);
        leaderId = Battalion("U_MilitarySword", 4000.0f, y, 1);
        enemyId = Battalion("U_MilitarySword", 4000.0f, 6000.0f, 2);
        if (leaderId == 0 || enemyId == 0) return 0;
        Turns(2);
        return Soldiers(leaderId).front();
    }
    static void BreakOff(uint32_t soldierId) {
        auto* soldier = EntityAs<EGL::CMovingEntity>(soldierId);
        // Only the low eight bits, which hold the movement state, are replaced; the flags above
        // them stay as they were.
        soldier->MovingEntityFlags = (soldier->MovingEntityFlags & ~0xFFu) | EGL::CMovingEntity::StateBrokenOff;
    }
};

// The first kReplanChecks - 1 checks may only count up and have to leave the walk's goal alone;
// the next one plans again and sets the counter back to 0.
TEST_F(SoldierCommandsOnSampleDataTest, ABrokenOffWalkIsPlannedAgainOnlyOnEveryTenthCheck) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    Turns(30);
    const uint32_t soldierId = Soldiers(leaderId).front();
    auto* soldier = EntityAs<EGL::CMovingEntity>(soldierId);
    CFollowProbe* probe = Probe(soldierId);
    // A goal 700 away from where the soldier stands differs clearly from his formation place, so a
    // new plan shows as a changed TargetPos.
    const EGL::C2DVector elsewhere = soldier->Position + EGL::C2DVector(0.0f, 700.0f);
    soldier->TargetPos = elsewhere;
    for (uint32_t check = 1; check < EGL::CMilCommandSoldierFollowLeader::kReplanChecks; ++check) {
        // The state is set anew before each check, so every check meets a broken-off walk whatever
        // the one before did to the flags.
        BreakOff(soldierId);
        probe->CheckTargetReached();
        EXPECT_EQ(probe->MoveInterruptedCounter, check);
        EXPECT_EQ(soldier->TargetPos, elsewhere) << check;
    }
    BreakOff(soldierId);
    probe->CheckTargetReached();
    EXPECT_EQ(probe->MoveInterruptedCounter, 0u);
    EXPECT_NE(soldier->TargetPos, elsewhere);
    // The new walk has to lead to the probe's own target, not merely to some other place.
    EXPECT_LT(soldier->TargetPos.GetDistance(probe->TargetPosition), 1.0f);
}

TEST_F(SoldierCommandsOnSampleDataTest, TheSlotTurnsWithTheLeaderOnlyWithAnOrientationStyle) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1, kQuarterTurn);
    ASSERT_NE(leaderId, 0u);
    Turns(2);
    const EGL::CEntity* leader = Entity(leaderId);
    const uint32_t soldierId = Soldiers(leaderId).front();
    EGL::CSoldierFightBehavior* fight = SoldierFight(soldierId);
    CFollowProbe* probe = Probe(soldierId);
    fight->UsePathing = false;  // the place as it is, no search for a free square
    fight->FormationSlotOrientation = 0.5f;
    const EGL::C2DVector offset = fight->FormationOffset;
    // With an offset near zero the turned and the unturned place would coincide and the cases
    // could not tell the styles apart.
    ASSERT_FALSE(offset.IsNearlyZero(1.0f));
    struct SCase {
        int32_t Style;
        EGL::C2DVector Place;
    };
    // Style 0 adds the offset as it is, while 1 and 2 first turn it by the leader's quarter turn:
    // an offset of (100, 0) would keep its length but point along the other axis. The orientation
    // is the same for all three, the leader's plus the slot's 0.5, about 2.07.
    for (const SCase& c : {SCase{0, leader->Position + offset}, SCase{1, leader->Position + offset.GetRotated(kQuarterTurn)},
                           SCase{2, leader->Position + offset.GetRotated(kQuarterTurn)}}) {
        fight->OrientationStyle = c.Style;
        // Cleared for each style so that the place is not taken from what was worked out for the
        // style before.
        probe->IsRefereePositionalInformationValid = false;
        probe->ComputeFormationTarget();
        EXPECT_LT(probe->TargetPosition.GetDistance(c.Place), 0.01f) << c.Style;
        EXPECT_NEAR(probe->TargetOrientation, kQuarterTurn + 0.5f, 1e-5f) << c.Style;
    }
}

TEST_F(SoldierCommandsOnSampleDataTest, TheLeaderKeepsTheSquareOfEachSoldiersGoal) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    Turns(2);
    const std::vector<uint32_t> soldiers = Soldiers(leaderId);
    auto* leader = EntityAs<EGL::CMilitaryLeader>(leaderId);
    CFollowProbe* probe = Probe(soldiers[0]);
    struct SCase {
        EGL::C2DVector Goal;
        int32_t Column;
        int32_t Row;
    };
    // Squares of 100, halves rounded up.
    for (const SCase& c : {SCase{{250.0f, 1049.0f}, 3, 10}, SCase{{4000.0f, 4120.0f}, 40, 41},
                           SCase{{149.9f, 50.0f}, 1, 1}, SCase{{0.0f, 9649.0f}, 0, 96}}) {
        probe->SetTargetPosition(c.Goal);
        // The row sits above the low 16 bits and the column in them. The goal (250, 1049) gives
        // column 3 and row 10, so 10 * 65536 + 3 = 655363.
        EXPECT_EQ(probe->ReservedGridXY, c.Row * 65536 + c.Column) << c.Goal.X << "," << c.Goal.Y;
        uint32_t index = 0;
        // The same square is asked for twice: it counts as taken for another soldier but not for
        // the one who reserved it, who could otherwise never keep his own goal. The index is only
        // an output the call requires.
        EXPECT_TRUE(leader->IsGridReservedByOther(soldiers[1], c.Column, c.Row, index));
        EXPECT_FALSE(leader->IsGridReservedByOther(soldiers[0], c.Column, c.Row, index));
    }
}

TEST_F(SoldierCommandsOnSampleDataTest, BehindARunningLeaderASoldierCatchesUpAtMostAQuarterFaster) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 2000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    Turns(2);
    EGL::CQueuedEventMove order(EGL::CFightBehavior::kOrderMove, 0, EGL::C2DVector(8000.0f, 4000.0f), 0.0f, false,
                                true);
    Entity(leaderId)->HandleEvent(order);
    Turns(5);
    // Catching up is tested against a leader on the move, so the test stops here if the order has
    // not set him going within five turns.
    ASSERT_TRUE(EntityAs<EGL::CMilitaryLeader>(leaderId)->IsMoving());
    const uint32_t soldierId = Soldiers(leaderId).front();
    auto* soldier = EntityAs<EGL::CMovingEntity>(soldierId);
    EGL::CSoldierFightBehavior* fight = SoldierFight(soldierId);
    auto* movement = soldier->GetBehavior<EGL::CMovementBehaviorBase>();
    ASSERT_FLOAT_EQ(movement->DefaultSpeed, kSwordSpeed);
    struct SCase {
        float Behind;    // the goal's distance
        bool SpeedUp;    // the slot allows catching up
        float Forced;    // the speed imposed for the step
    };
    // Needed: the distance in one turn (10 turns a second), capped at 1.25
    // times the speed; without catching up nothing is imposed.
    for (const SCase& c : {SCase{2000.0f, true, kSwordSpeed * 1.25f}, SCase{20.0f, true, 200.0f},
                           SCase{20.0f, false, 0.0f}}) {
        // A goal 2000 behind would need 20000 a second and is cut to 260 * 1.25 = 325; one 20 away
        // needs 200, which is under the cap and even below the normal speed. With UseSpeedUp off
        // the same 20 leaves the forced speed at 0.
        SCOPED_TRACE(c.Behind);
        fight->UseSpeedUp = c.SpeedUp;
        CFollowProbe* probe = Probe(soldierId);
        // Measured from the soldier's present position in each case, so that the distance is exact
        // even if the step before moved him.
        const EGL::C2DVector goal = soldier->Position + EGL::C2DVector(c.Behind, 0.0f);
        probe->SetTargetPosition(goal);
        probe->MoveTowardsTarget(1000);
        EXPECT_NEAR(movement->ForcedSpeed, c.Forced, 0.01f);
        EXPECT_LE(movement->ForcedSpeed, kSwordSpeed * 1.25f);
        // A step at a speed below the cap goes straight, keeping the goal.
        if (c.SpeedUp && c.Forced < kSwordSpeed * 1.25f) EXPECT_EQ(probe->TargetPosition, goal);
    }
}

TEST_F(SoldierCommandsOnSampleDataTest, ASoldierPrefersEnemiesWithFewerAttackersAndLetsGoOfLostOnes) {
    uint32_t leaderId = 0;
    uint32_t enemyId = 0;
    const uint32_t soldierId = SoldierFacingFoes(3000.0f, leaderId, enemyId);
    ASSERT_NE(soldierId, 0u);
    auto* soldier = EntityAs<EGL::CMovingEntity>(soldierId);
    // No turns run from here on, so the hand-set positions hold: the nearer enemy is 150 away and
    // the farther one about 222.
    soldier->SetPosition(EGL::C2DVector(4000.0f, 4000.0f));
    const std::vector<uint32_t> enemies = Soldiers(enemyId);
    // Two enemies in reach, the first nearer; the others far away.
    auto* nearer = EntityAs<EGL::CMilitarySoldier>(enemies[0]);
    auto* farther = EntityAs<EGL::CMilitarySoldier>(enemies[1]);
    nearer->SetPosition(EGL::C2DVector(4000.0f, 4150.0f));
    farther->SetPosition(EGL::C2DVector(3820.0f, 4130.0f));
    EGL::CSoldierFightBehavior* fight = SoldierFight(soldierId);

    struct SCase {
        int32_t NearerAttackers;
        EGL::CMilitarySoldier* Chosen;
    };
    // One attacker does not outweigh the shorter way, but two do: at 0 and 1 the nearer enemy is
    // chosen, at 2 and 5 the farther one, who has none.
    for (const SCase& c : {SCase{0, nearer}, SCase{1, nearer}, SCase{2, farther}, SCase{5, farther}}) {
        SCOPED_TRACE(c.NearerAttackers);
        // Both counts are set again for each case because the choice before raised one of them.
        nearer->AttackerCount = c.NearerAttackers;
        farther->AttackerCount = 0;
        auto* battle = new EGL::CMilCommandSoldierBattle(fight, enemyId, 0, 0);
        fight->SetCommand(battle);
        // ChooseTarget is called directly here, so the test itself takes the soldier out of the
        // occupation grid for the call and puts him back right after; the two calls belong
        // together.
        soldier->EnsureOutOfOccupationGrid();
        EGL::CEntity* chosen = battle->ChooseTarget();
        soldier->EnsureInOccupationGrid();
        EXPECT_EQ(chosen, c.Chosen);
        // Choosing registers the soldier as one more attacker: the nearer enemy goes from 1 to 2,
        // the farther one from 0 to 1.
        EXPECT_EQ(c.Chosen->AttackerCount, (c.Chosen == nearer ? c.NearerAttackers : 0) + 1);
    }

    // The target walks out of reach: its attacker count goes down, not below 0.
    for (int32_t attackers : {2, 1, 0}) {
        SCOPED_TRACE(attackers);
        auto* battle = new EGL::CMilCommandSoldierBattle(fight, enemyId, 0, 0);
        fight->SetCommand(battle);
        // The target is set by hand, without the count going up as it would through ChooseTarget,
        // so the loop alone decides the count: 2 becomes 1, 1 becomes 0, and 0 stays 0.
        battle->CurrentTargetID = static_cast<int32_t>(enemies[2]);
        // Puts the next scan at a turn this test never reaches.
        battle->NextScanLeaderTargetTurn = 1 << 30;
        auto* lost = EntityAs<EGL::CMilitarySoldier>(enemies[2]);
        lost->SetPosition(EGL::C2DVector(7000.0f, 7000.0f));
        lost->AttackerCount = attackers;
        soldier->EnsureOutOfOccupationGrid();
        battle->ChooseTarget();
        soldier->EnsureInOccupationGrid();
        EXPECT_EQ(lost->AttackerCount, std::max(attackers - 1, 0));
        EXPECT_NE(battle->CurrentTargetID, static_cast<int32_t>(enemies[2]));
    }
}

TEST_F(SoldierCommandsOnSampleDataTest, ALoadedStationaryBattleKeepsOnlyItsOwnFiveValues) {
    uint32_t leaderId = 0;
    uint32_t enemyId = 0;
    const uint32_t soldierId = SoldierFacingFoes(4000.0f, leaderId, enemyId);
    ASSERT_NE(soldierId, 0u);
    EGL::CSoldierFightBehavior* fight = SoldierFight(soldierId);
    auto* battle = new EGL::CMilCommandSoldierStationaryBattle(fight, enemyId, 0, 1);
    // The follow values below get numbers unlike their defaults, so finding the defaults after
    // loading proves that they were not saved.
    battle->ReadyToStrike = true;
    battle->TargetPosition = EGL::C2DVector(1234.0f, 5678.0f);
    battle->MoveTL = 77;
    battle->MoveInterruptedCounter = 7;
    fight->SetCommand(battle);
    Reload();
    // The command is fetched anew by the soldier's id, as the pointers taken before Reload belong
    // to the state that was replaced. The cast also checks that the same kind of command came
    // back.
    const auto* loaded =
        dynamic_cast<const EGL::CMilCommandSoldierStationaryBattle*>(SoldierFight(soldierId)->CommandStack.GetTop());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->LeaderTargetID, static_cast<int32_t>(enemyId));
    // No target was ever chosen, since no turn runs between SetCommand and the save.
    EXPECT_EQ(loaded->CurrentTargetID, 0);
    EXPECT_EQ(loaded->LeaderTargetCategoryIdx, 0);
    EXPECT_EQ(loaded->LeaderAttackModeIdx, 1);
    EXPECT_TRUE(loaded->ReadyToStrike);
    // The follow values are not stored.
    EXPECT_EQ(loaded->TargetPosition, EGL::C2DVector());
    EXPECT_EQ(loaded->MoveTL, 0u);
    EXPECT_EQ(loaded->MoveInterruptedCounter, 0u);
    // Without a current target the mode is the leader's, chosen again on loading.
    EXPECT_EQ(loaded->GetAttackModeIndex(), 1);
}

}  // namespace
}  // namespace GGlue::SampleData
