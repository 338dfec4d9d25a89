/*
 * Drives the defence goal CGoalDefend2 of player 1 against battalions of player 2 in the military
 * sample world and checks which walls it mans, where it sends its armies and when it sallies or
 * ends. The fixture gives the AI player the facts the goal reads and writes, and the tests fill
 * the fact list of threatening armies by hand instead of letting it be evaluated. A typical test
 * places walls and units, lists a threat, calls Activate and then Rethink or Update with a chosen
 * turn number, and reads the result from unit records, facts, queued attack plans and recorded
 * moves. Recorded moves and host callbacks live in static lists shared by the tests, so they are
 * cleared around each one. Goals are terminated before the world goes down wherever a test checks
 * or depends on the release of armies.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "AI/Facts/FactKinds.h"
#include "AI/Facts/UnitClusterFacts.h"
#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/AttackPlanGoal.h"
#include "AI/Goals/DefendGoal.h"
#include "AI/Goals/GoalSlot.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Goals/tests/TestAIHost.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "AI/Players/AIPlayer.h"
#include "AI/Tasks/AttackTask.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"

namespace defend_goal_tests {

using namespace EAI;
using EGL::C2DVector;

// The event code under which SetUp registers the recorder. The recorder expects what arrives under
// this code to be a queued formation move and fails the test otherwise.
constexpr uint32_t kDefendGroupMove = 0x2105E;
// A number in the unit manager of the threat list, not in the player's own forces, so it cannot
// collide with the armies the goal reserves for itself.
constexpr int32_t kEnemyArmy = 7;
constexpr float kPi = std::numbers::pi_v<float>;

// A group move as the logic's handler received it.
struct SDefendMove {
    C2DVector Target;
    float Orientation = 0.0f;
    std::vector<int32_t> Members;
};

// A static list, because the recorder is created inside SetUp and no test keeps a pointer to it.
// It outlives a single test, hence the clearing in both SetUp and TearDown.
std::vector<SDefendMove>& DefendMoves() {
    static std::vector<SDefendMove> moves;
    return moves;
}

class CDefendMoveRecorder final : public EGL::IEventHandler {
public:
    void Handle(Tw::CEvent& event) override {
        const auto* move = dynamic_cast<const EGL::CNetEventQueuibleMetaFormationMove*>(&event);
        // A fatal assertion returns from Handle, so an event of another type is reported and the
        // null pointer below is not dereferenced.
        ASSERT_NE(move, nullptr);
        DefendMoves().push_back({move->TargetPosition, move->Orientation, move->Members});
    }
};

// The using-declaration makes FitSegment a public name of this struct, so that Segment() can call
// it without deriving from or creating that world.
struct SDefendWalls : GGlue::SampleData::CBattalionSampleWorld {
    using CBattalionSampleWorld::FitSegment;
};

// A wall mount whose standing time the test sets.
class CStandingMount final : public CGoalUnitMountWall {
public:
    using CGoalUnitMountWall::CGoalUnitMountWall;
    // Writes the duration directly, so a test can sit exactly on the limit of 100 or 101 turns
    // without running that many turns.
    void Stand(uint32_t turns) { MountDuration = turns; }
};

// A defence goal with stored values out of range.
class CCorruptDefence final : public CGoalDefend2 {
public:
    CCorruptDefence() : CGoalDefend2(1) {
        // 16 below the wrap of an unsigned 32-bit number: adding the 50 turns between rethinks
        // would give 34, and a rethink would wrongly seem due at turn 100.
        LastRethinkTurn = 0xFFFFFFF0u;
        // The tests deal with armies up to 31, so 99 and 40 lie above the range. -7 lies below it
        // and also differs from -1, the value of an army not yet reserved, so a check for -1 alone
        // would let it through.
        MountedArmyID = 99;
        DefendingArmyID = -7;
        SallyArmyID = 40;
    }
};

class DefendGoalTest : public Testing::CMilitarySampleWorld {
protected:
    // As the tests read them: FDEF is 1 from Activate until Terminate, FDGA and FDWS hold the
    // entity ID of the gate and the wall being defended (FDGA is 0 while no gate is threatened),
    // DFTL holds the threat level, and OARM is the list of hostile armies the goal takes its
    // threats from.
    static constexpr uint32_t kFDEF = FS::MakeFactCode("FDEF");
    static constexpr uint32_t kFDGA = FS::MakeFactCode("FDGA");
    static constexpr uint32_t kFDWS = FS::MakeFactCode("FDWS");
    static constexpr uint32_t kDFTL = FS::MakeFactCode("DFTL");
    static constexpr uint32_t kOARM = FS::MakeFactCode("OARM");

    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        m_Player.ControllerID = 1;
        m_Player.General.SetPlayerID(1);
        for (uint32_t code : {kFDEF, kFDGA, kFDWS}) AddFact(new CFactSimpleNumericInt(), code);
        AddFact(new CFactDecisionFactor(), kDFTL);
        m_Armies = new CFactListOfOminousArmies();
        AddFact(m_Armies, kOARM);
        // The test fills the list itself: it must never count as too old.
        m_Armies->FactFlags |= FS::CFact::FlagValid;
        // Half the maximum lies far ahead of the turns used here and still leaves room to add an
        // age to it without overflowing a signed integer.
        m_Armies->LastEvalTurn = INT_MAX / 2;
        Logic().AddHandler(kDefendGroupMove, new CDefendMoveRecorder());
        DefendMoves().clear();
        // The host notes each disbanded army as "player|army", for example "1|4". The life cycle
        // tests compare these strings to see which armies were released.
        m_Host.Listen(CMilitaryForces::kArmyDisbandedCallback);
        Testing::CTestHost::Calls().clear();
    }
    // m_Player is a member of the fixture and would be destroyed only after the world has been
    // torn down. Its tasks, units and facts are therefore cleared here first, while the logic they
    // refer to still exists. The base call must stay last.
    void TearDown() override {
        m_Player.CEO.GetTasks().Clear();
        Units().Clear();
        m_Player.Facts.Clear();
        DefendMoves().clear();
        Testing::CTestHost::Calls().clear();
        CMilitarySampleWorld::TearDown();
    }
    // Code and owner are set before the insertion, so the fact is complete when the player takes
    // it in and GetFact can find it by its code. The fixture does not delete the fact; m_Armies is
    // used only until TearDown clears the facts.
    void AddFact(FS::CFact* fact, uint32_t code) {
        fact->FactID = code;
        fact->PlayerID = 1;
        m_Player.Facts.Insert(fact);
    }
    // The value a fact shows from the next age check on.
    int32_t IntFact(uint32_t code) {
        // Checks the age first, so that a value the goal has just set becomes the one shown. Plain
        // numbers are read through IIntValueGetter, the threat level through IFuzzyValue. The code
        // must belong to a fact added in SetUp that offers one of the two.
        FS::CFact* fact = m_Player.GetFact(code);
        fact->CheckAge(Turn());
        if (auto* number = dynamic_cast<IIntValueGetter*>(fact)) return number->GetValue();
        return dynamic_cast<IFuzzyValue*>(fact)->GetValue();
    }
    CMilitaryForces& Forces() { return m_Player.General.GetForces(); }
    CMilitaryUnitManager& Units() { return Forces().GetUnitManager(); }
    CMilitaryUnitInfo* Record(uint32_t id) { return Units().GetUnit(static_cast<int32_t>(id)); }
    int32_t Turn() { return static_cast<int32_t>(Logic().GetCurrentTurn()); }
    // An own battalion with its record in army 0.
    uint32_t Own(const char* soldier, float x, float y) {
        const uint32_t id = Battalion(soldier, x, y);
        // A fatal gtest assertion needs a function returning void, so the helpers that return an
        // ID use EXPECT and carry on after a failure.
        EXPECT_NE(id, 0u);
        RecordUnit(Forces(), id);
        return id;
    }
    // A hostile battalion recorded in the threatening army, placed at the
    // position.
    uint32_t Enemy(float x, float y, int32_t soldiers = 6, const char* soldier = "U_MilitarySword") {
        // Created through the logic directly because the number of soldiers matters: the sally
        // test tells a strong battalion from a weak one by it. Recording comes before placing, and
        // PutAt then fixes the exact position on which the threat values depend.
        const uint32_t id =
            Logic().CreateBattalion(TypeOf(soldier), C2DVector(x, y), 0.0f, 2, soldiers, false);
        EXPECT_NE(id, 0u);
        RecordEnemy(id);
        PutAt(id, x, y);
        return id;
    }
    // Works on the manager inside the threat list, not on Forces(). It is also called again for a
    // known unit, to bring it back into army 7 after a test has moved it elsewhere.
    void RecordEnemy(uint32_t id) {
        m_Armies->UnitManager.AddUnit(static_cast<int32_t>(id));
        m_Armies->UnitManager.SetArmy(static_cast<int32_t>(id), kEnemyArmy);
    }
    // The logic refuses a place off the map; the test must not miss that.
    static void PutAt(uint32_t id, float x, float y) {
        Entity(id)->SetPosition(C2DVector(x, y));
        EXPECT_EQ(Entity(id)->Position.X, x);
        EXPECT_EQ(Entity(id)->Position.Y, y);
    }
    static SOminousArmy Threatening(int32_t army, float ranking) {
        SOminousArmy entry;
        entry.PlayerID = 2;
        entry.ArmyID = army;
        entry.Ranking = ranking;
        entry.Flags = SOminousArmy::FlagThreatening;
        return entry;
    }
    // Replaces the whole list with army 7. A ranking of 0 starts no sally, so the wall tests pass
    // 0 to keep their units at the walls, while 0.01 is low enough for one battalion to outmatch.
    void Threaten(float ranking) { m_Armies->RankedArmyList = {Threatening(kEnemyArmy, ranking)}; }
    // Ends the goal and frees what it left: plans and the armies' units.
    void EndGoal(CGoalDefend2& goal) {
        // Needed where one test runs several goals in turn. Terminate comes first; the loop then
        // empties the queue of plans, since a plan left there could be found again under the same
        // army number by the next goal. Armies 4 to 31 are disbanded last, while army 0, the free
        // units, is left alone.
        goal.Terminate();
        SAttackPlan dropped;
        while (Forces().PopAttackPlan(dropped)) {
        }
        for (int32_t army = 4; army < 32; ++army) Forces().DisbandArmy(army);
    }
    // A segment of player 1 along x between two turrets 1500 to each side.
    uint32_t Segment(float x, float y) {
        // The turrets end up 3000 apart, so x must lie at least 1500 inside the map: a segment at
        // x = 2500 has its turrets at 1000 and 4000.
        const uint32_t first = Make("B_WallTurret_ME", x - 1500.0f, y, 1);
        const uint32_t second = Make("B_WallTurret_ME", x + 1500.0f, y, 1);
        const uint32_t segment = Make("B_WallSegment_ME", x, y, 1);
        EXPECT_TRUE(SDefendWalls::FitSegment(segment, first, second));
        return segment;
    }
    // A gate of player 1 between turrets turned to the angles.
    uint32_t Gate(float x, float y, float firstAngle, float secondAngle) {
        const uint32_t first = Make("B_WallTurret_ME", x - 1500.0f, y, 1);
        const uint32_t second = Make("B_WallTurret_ME", x + 1500.0f, y, 1);
        // The angles matter because a gate's facing comes from its two turrets: the goal is
        // expected to use their mean plus a quarter turn. The turret IDs are entered by hand,
        // since the gate is made as a bare entity.
        Entity(first)->SetOrientation(firstAngle);
        Entity(second)->SetOrientation(secondAngle);
        const uint32_t gate = Make("B_WallGate_ME", x, y, 1);
        auto* wallGate = EntityAs<EGL::CWallGate>(gate);
        EXPECT_NE(wallGate, nullptr);
        wallGate->FirstTurret = first;
        wallGate->SecondTurret = second;
        return gate;
    }
    static float Wrap(float angle) { return EGL::CEntity::WrapOrientation(angle); }
    // The place where a defending army is expected: 1800 units from the target along its facing.
    // With a facing of pi/2 that is the target's own X and its Y plus 1800.
    static C2DVector InFront(uint32_t target, float facing) {
        const C2DVector at = Entity(target)->Position;
        return {at.X + 1800.0f * std::cos(facing), at.Y + 1800.0f * std::sin(facing)};
    }
    static void ExpectMove(const SDefendMove& move, const C2DVector& target, float orientation) {
        EXPECT_NEAR(move.Target.X, target.X, 1.0f);
        EXPECT_NEAR(move.Target.Y, target.Y, 1.0f);
        EXPECT_NEAR(move.Orientation, orientation, 1e-4f);
    }
    // Returns null both for a unit without a goal and for one with a goal of another kind. The
    // unit must have a record.
    CGoalUnitMountWall* MountOf(uint32_t unit) { return dynamic_cast<CGoalUnitMountWall*>(Record(unit)->GetGoal()); }

    CAIPlayer m_Player;
    // Takes m_Player in its initialiser, so m_Player must stay declared before it: members are
    // constructed in order of declaration and destroyed in reverse.
    Testing::CPlayerHost m_Host{m_Player};
    CFactListOfOminousArmies* m_Armies = nullptr;
};

// --- threat
// -------------------------------------------------------------------------------

TEST_F(DefendGoalTest, ThreatFallsWithDistanceAndLeavesOutCartsGoneUnitsAndOtherPlayersWalls) {
    const uint32_t wall = Segment(4500.0f, 6000.0f);
    const C2DVector at = Entity(wall)->Position;
    Make("B_WallSegment_ME", 4500.0f, 9000.0f, 2);  // another player's wall is never ours to defend
    const uint32_t cart = Make("U_AmmunitionCart", 2000.0f, 2000.0f, 2);
    ASSERT_NE(cart, 0u);
    const uint32_t gone = Battalion("U_MilitarySword", 2500.0f, 2000.0f, 2);
    const uint32_t unit = Battalion("U_MilitarySword", 3000.0f, 2000.0f, 2);
    CGoalDefend2 goal(1);
    // Builds a fresh manager for each call, so one unit alone makes up the threat. The unit is put
    // straight below the wall at the given distance; even 5500 keeps it on the map, at y = 500. A
    // removed entity cannot be placed, but the goal still gets a list with one entry for it.
    const auto threatOf = [&](uint32_t id, float distance) {
        CMilitaryUnitManager units(0x7FFFFFFF);
        units.AddUnit(static_cast<int32_t>(id));
        if (Entity(id) != nullptr) PutAt(id, at.X, at.Y - distance);
        CMilitaryUnitManager::CUnitList list{units.GetUnit(static_cast<int32_t>(id))};
        return goal.FindThreatenedEntities("CityWallSegment", list);
    };
    struct SCase {
        float Distance;
        float Threat;  // 0: not threatened
    };
    // The threat falls linearly as 1 - distance / 5500: 2750 gives 0.5 and 5499 gives 1/5500,
    // about 0.00018. At 5500 the wall drops out of the result instead of being listed with 0. The
    // tolerance of 1e-5 is fine enough to tell the third case from 0.
    for (const SCase& c : {SCase{0.0f, 1.0f}, SCase{2750.0f, 0.5f}, SCase{5499.0f, 1.0f / 5500.0f},
                           SCase{5500.0f, 0.0f}}) {
        SCOPED_TRACE(c.Distance);
        const std::vector<SThreatenedEntity> found = threatOf(unit, c.Distance);
        if (c.Threat == 0.0f) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].EntityID, static_cast<int32_t>(wall));
        EXPECT_NEAR(found[0].Threat, c.Threat, 1e-5f);
    }
    // At distance 0 a battalion would give the full threat of 1, so an empty result shows that the
    // cart itself is left out.
    EXPECT_TRUE(threatOf(cart, 0.0f).empty());
    Remove(gone);
    ASSERT_EQ(Entity(gone), nullptr);
    EXPECT_TRUE(threatOf(gone, 0.0f).empty());
}

TEST_F(DefendGoalTest, AUnitOnItsWayCountsFromWhereItsPathLeads) {
    const uint32_t wall = Segment(2500.0f, 2000.0f);
    const uint32_t walker = Battalion("U_MilitarySword", 2500.0f, 9000.0f, 2);
    ASSERT_NE(walker, 0u);
    CMilitaryUnitManager units(0x7FFFFFFF);
    units.AddUnit(static_cast<int32_t>(walker));
    const CMilitaryUnitManager::CUnitList list{units.GetUnit(static_cast<int32_t>(walker))};
    CGoalDefend2 goal(1);
    // Standing still 7000 units from the wall, the battalion is outside the range of 5500. The
    // order below leads it to 1500 units from the wall.
    EXPECT_TRUE(goal.FindThreatenedEntities("CityWallSegment", list).empty());
    CommandMove(2, walker, C2DVector(2500.0f, 3500.0f));
    Turns(2);
    auto* moving = dynamic_cast<EGL::CMovingEntity*>(Entity(walker));
    ASSERT_TRUE(moving != nullptr && moving->IsMoving());
    // Guards the point of the test: the walker must still be out of range where it stands, or the
    // threat found next could come from its position instead of its path.
    ASSERT_GE(Entity(walker)->Position.GetDistance(Entity(wall)->Position), CGoalDefend2::kThreatRange);
    const std::vector<SThreatenedEntity> found = goal.FindThreatenedEntities("CityWallSegment", list);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].EntityID, static_cast<int32_t>(wall));
}

// --- walls and the defending army
// -------------------------------------------------------------------------------

TEST_F(DefendGoalTest, DefendingArmyGoesBeforeTheLeastThreatenedWallOnceAndAGateTakesPrecedence) {
    // The sample map is 9700 world units square.
    const uint32_t low = Segment(2500.0f, 2000.0f);
    const uint32_t high = Segment(2500.0f, 8500.0f);
    const uint32_t gate = Gate(8000.0f, 8500.0f, 0.2f, 0.6f);
    const uint32_t bow1 = Own("U_MilitaryBow", 5000.0f, 6000.0f);
    Own("U_MilitaryBow", 5600.0f, 6000.0f);
    const uint32_t bow3 = Own("U_MilitaryBow", 6200.0f, 6000.0f);
    const uint32_t sword = Own("U_MilitarySword", 6800.0f, 6000.0f);
    // The high wall: 1 (standing on it); the low wall: 0.3; the gate (5500
    // away from the first) nothing.
    Enemy(2500.0f, 8500.0f);
    // 3850 units from the low wall, which gives 1 - 3850 / 5500 = 0.3. The gate is about 6700
    // units away and stays unthreatened until this unit is moved.
    const uint32_t mover = Enemy(6350.0f, 2000.0f);
    Threaten(0.0f);

    CGoalDefend2 goal(1);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(IntFact(kFDEF), 1);
    ASSERT_EQ(goal.Rethink(100), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetLastRethinkTurn(), 100u);
    EXPECT_EQ(goal.GetLastDefendWallID(), static_cast<int32_t>(low));
    EXPECT_EQ(IntFact(kFDWS), static_cast<int32_t>(low));
    EXPECT_EQ(IntFact(kFDGA), 0);
    EXPECT_EQ(IntFact(kDFTL), CGoalDefend2::kThreatLevelWallsThreatened);
    // Two walls to man: the first two bows; the rest defends.
    EXPECT_EQ(Record(bow1)->GetArmyID(), goal.GetMountedArmyID());
    EXPECT_EQ(Record(bow3)->GetArmyID(), goal.GetDefendingArmyID());
    EXPECT_EQ(Record(sword)->GetArmyID(), goal.GetDefendingArmyID());

    // The gather goal moves the defending army in front of the low wall.
    ASSERT_EQ(goal.Update(101), GOAL_STATUS_ACTIVE);
    // Turn 101 is too early for another rethink, so the single move comes from the gather goal set
    // at turn 100.
    ASSERT_EQ(DefendMoves().size(), 1u);
    // A wall faces a quarter turn from its own orientation. The army is sent to the side it faces,
    // with the opposite orientation.
    const float wallFacing = Wrap(Entity(low)->Orientation + kPi / 2.0f);
    ExpectMove(DefendMoves()[0], InFront(low, wallFacing), Wrap(wallFacing + kPi));
    EXPECT_EQ(DefendMoves()[0].Members,
              (std::vector<int32_t>{static_cast<int32_t>(bow3), static_cast<int32_t>(sword)}));

    // The same first wall: the army is not sent again.
    CGoal* gather = goal.GetDefendGoal();
    ASSERT_NE(gather, nullptr);
    ASSERT_EQ(goal.Rethink(150), GOAL_STATUS_ACTIVE);
    // The same pointer means that the gather goal was kept. A new one would send the army off
    // again at every rethink.
    EXPECT_EQ(goal.GetDefendGoal(), gather);

    // The gate comes under threat and wins over both walls.
    PutAt(mover, 8000.0f, 8500.0f);
    // On the gate this unit is more than 8500 units from the low wall, which is no longer
    // threatened. That leaves the high wall as the one threatened wall, so the wall fact changes
    // to it while the gate decides where the army goes.
    ASSERT_EQ(goal.Rethink(200), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetLastDefendWallID(), static_cast<int32_t>(gate));
    EXPECT_EQ(IntFact(kFDGA), static_cast<int32_t>(gate));
    EXPECT_EQ(IntFact(kFDWS), static_cast<int32_t>(high));
    EXPECT_NE(goal.GetDefendGoal(), gather);
    DefendMoves().clear();
    ASSERT_EQ(goal.Update(201), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(DefendMoves().size(), 1u);
    const auto* gateEntity = EntityAs<EGL::CWallGate>(gate);
    const float gateFacing = Wrap(0.5f * (Entity(gateEntity->GetFirstTurret())->Orientation +
                                          Entity(gateEntity->GetSecondTurret())->Orientation) +
                                  kPi / 2.0f);
    // Ties the expectation to the angles given to Gate(): the mean of 0.2 and 0.6 is 0.4. Without
    // it, the facing would be checked only against orientations read back from the turrets.
    EXPECT_NEAR(gateFacing, 0.4f + kPi / 2.0f, 0.05f);
    ExpectMove(DefendMoves()[0], InFront(gate, gateFacing), Wrap(gateFacing + kPi));
}

TEST_F(DefendGoalTest, WallsAreMannedByTheNearestFreeBowmenButNotWhenNearlyDestroyed) {
    const uint32_t near = Segment(2500.0f, 2000.0f);
    const uint32_t far = Segment(2500.0f, 8500.0f);
    // The first bow stands nearer to both walls' turrets than the second.
    const uint32_t bow1 = Own("U_MilitaryBow", 6000.0f, 5000.0f);
    const uint32_t bow2 = Own("U_MilitaryBow", 8000.0f, 5000.0f);
    Own("U_MilitaryBow", 8000.0f, 1000.0f);
    Own("U_MilitarySword", 8600.0f, 1000.0f);
    Enemy(2500.0f, 200.0f);
    Enemy(600.0f, 9000.0f);
    Threaten(0.0f);
    auto* farWall = EntityAs<EGL::CWallSegment>(far);
    // Exactly a tenth of the full health still counts as nearly destroyed, and one point more is
    // enough for the wall to be manned again. The two rethinks of this test sit on either side of
    // that limit.
    farWall->Health = farWall->GetMaxHealth() / 10;

    CGoalDefend2 goal(1);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(goal.Rethink(100), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(Record(bow2)->GetArmyID(), goal.GetMountedArmyID());
    EXPECT_EQ(goal.GetWallToUnitMap(), (std::map<int32_t, int32_t>{{near, bow1}}));
    ASSERT_NE(MountOf(bow1), nullptr);
    EXPECT_EQ(MountOf(bow1)->GetWallSegmentID(), static_cast<int32_t>(near));
    // Two walls are threatened, so two bows join the mounted army, but the far wall is too damaged
    // to man. The second bow waits there without a goal and is at hand when the wall is repaired.
    EXPECT_EQ(Record(bow2)->GetGoal(), nullptr);

    // Repaired above a tenth: the far wall gets the free bow; the one on the
    // near wall stays there.
    farWall->Health = farWall->GetMaxHealth() / 10 + 1;
    ASSERT_EQ(goal.Rethink(150), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetWallToUnitMap(), (std::map<int32_t, int32_t>{{near, bow1}, {far, bow2}}));
    ASSERT_NE(MountOf(bow1), nullptr);
    EXPECT_EQ(MountOf(bow1)->GetWallSegmentID(), static_cast<int32_t>(near));
    ASSERT_NE(MountOf(bow2), nullptr);
    EXPECT_EQ(MountOf(bow2)->GetWallSegmentID(), static_cast<int32_t>(far));
}

TEST_F(DefendGoalTest, ANewlyThreatenedWallTakesADefendingBowWhenNoFreeBowIsLeft) {
    const uint32_t first = Segment(2500.0f, 2000.0f);
    const uint32_t second = Segment(2500.0f, 8500.0f);
    const uint32_t mounted = Own("U_MilitaryBow", 6000.0f, 5000.0f);
    const uint32_t defending = Own("U_MilitaryBow", 6600.0f, 5000.0f);
    const uint32_t sword = Own("U_MilitarySword", 7200.0f, 5000.0f);
    Enemy(2500.0f, 200.0f);
    Threaten(0.0f);
    CGoalDefend2 goal(1);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(goal.Rethink(100), GOAL_STATUS_ACTIVE);
    // One wall is threatened, so one bow is reserved for mounting and the other goes to the
    // defending army. The second threat then finds no free bow in army 0.
    ASSERT_EQ(Record(mounted)->GetArmyID(), goal.GetMountedArmyID());
    ASSERT_EQ(Record(defending)->GetArmyID(), goal.GetDefendingArmyID());

    Enemy(600.0f, 9000.0f);
    ASSERT_EQ(goal.Rethink(150), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(Record(defending)->GetArmyID(), goal.GetMountedArmyID());
    EXPECT_EQ(Record(sword)->GetArmyID(), goal.GetDefendingArmyID());
    EXPECT_EQ(goal.GetWallToUnitMap(), (std::map<int32_t, int32_t>{{first, mounted}, {second, defending}}));
    // The defending army found no bow to replace it: the threat level says
    // too few units.
    EXPECT_EQ(IntFact(kDFTL), 8);
}

TEST_F(DefendGoalTest, AMountedUnitLeavesAnUnthreatenedWallOnlyAfterStanding101Turns) {
    const uint32_t wall = Segment(2500.0f, 2000.0f);
    const uint32_t other = Segment(2500.0f, 8500.0f);
    const uint32_t bow = Own("U_MilitaryBow", 2500.0f, 4500.0f);
    const uint32_t enemy = Enemy(2500.0f, 200.0f);
    Threaten(0.0f);
    CGoalDefend2 goal(1);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(goal.Rethink(100), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(goal.GetWallToUnitMap().count(static_cast<int32_t>(wall)), 1u);

    struct SCase {
        bool Threatened;
        uint32_t Standing;
        bool Stays;
    };
    int32_t turn = 100;
    // The cases run on the same goal at turns 150, 200 and 250 and build on its map of walls and
    // units. The one that releases the bow must come last, because afterwards the bow mans the
    // other wall.
    for (const SCase& c : {SCase{true, 500, true}, SCase{false, 100, true}, SCase{false, 101, false}}) {
        SCOPED_TRACE(c.Standing);
        // The threat stays near the other wall, so the goal goes on.
        PutAt(enemy, c.Threatened ? 2500.0f : 600.0f, c.Threatened ? 200.0f : 9000.0f);
        auto mount = std::make_unique<CStandingMount>(1, bow, static_cast<int32_t>(wall));
        CStandingMount* standing = mount.get();
        ASSERT_EQ(Record(bow)->SetGoal(std::move(mount)), GOAL_STATUS_ACTIVE);
        // Set after SetGoal, so that nothing done to the duration while the goal starts can
        // replace the value under test.
        standing->Stand(c.Standing);
        ASSERT_EQ(goal.Rethink(turn += 50), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(goal.GetWallToUnitMap().count(static_cast<int32_t>(wall)), c.Stays ? 1u : 0u);
        // Compares addresses only. In the last case the mount has been replaced and must not be
        // dereferenced any more.
        EXPECT_EQ(Record(bow)->GetGoal() == standing, c.Stays);
    }
    // Released, the bow is free to man the wall still under threat.
    EXPECT_EQ(goal.GetWallToUnitMap(), (std::map<int32_t, int32_t>{{other, bow}}));
}

// --- life cycle
// -------------------------------------------------------------------------------

TEST_F(DefendGoalTest, RethinksEvery50TurnsEndsWithTheThreatAndReleasesItsArmies) {
    CGoalDefend2 goal(1);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(IntFact(kFDEF), 1);
    // Counted from a last rethink at turn 0, turn 49 is one short of the 50 turns. Armies are
    // reserved in the rethink, not in Activate, so the number is still -1.
    EXPECT_EQ(goal.Update(49), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetMountedArmyID(), -1);
    // No threat unit and no sally: done at the first rethink.
    EXPECT_EQ(goal.Update(50), GOAL_STATUS_COMPLETED);
    // The lowest free armies from 4 upwards are taken, in the order mounted, defending, sally.
    // They are reserved even though this same rethink finds no threat and completes the goal, so
    // Terminate has three armies to give back.
    EXPECT_EQ(goal.GetMountedArmyID(), 4);
    EXPECT_EQ(goal.GetDefendingArmyID(), 5);
    EXPECT_EQ(goal.GetSallyArmyID(), 6);
    for (int32_t army : {4, 5, 6}) EXPECT_NE(Forces().GetArmyData(army)->Flags & CArmyData::kFlagInUse, 0u);
    goal.Terminate();
    EXPECT_EQ(IntFact(kFDEF), 0);
    for (int32_t army : {4, 5, 6}) EXPECT_EQ(Forces().GetArmyData(army)->Flags & CArmyData::kFlagInUse, 0u);
    EXPECT_EQ(Testing::CTestHost::Calls(), (std::vector<std::string>{"1|4", "1|5", "1|6"}));
}

TEST_F(DefendGoalTest, FailsWithFewerThanThreeFreeArmiesAndReleasesThoseHandedOut) {
    // Leaves armies 30 and 31 free, one fewer than the goal needs. The third request, for the
    // sally, fails and its number stays -1.
    for (int32_t army = 4; army < 30; ++army) Forces().MarkArmy(army, true);
    Testing::CTestHost::Calls().clear();
    CGoalDefend2 goal(1);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.Update(60), GOAL_STATUS_FAILED);
    EXPECT_EQ(goal.GetMountedArmyID(), 30);
    EXPECT_EQ(goal.GetDefendingArmyID(), 31);
    EXPECT_EQ(goal.GetSallyArmyID(), -1);
    goal.Terminate();
    // Two entries and none for -1: Terminate gives back the armies it did get and passes over the
    // one it did not.
    EXPECT_EQ(Testing::CTestHost::Calls(), (std::vector<std::string>{"1|30", "1|31"}));
    EXPECT_EQ(IntFact(kFDEF), 0);
}

// --- sally
// -------------------------------------------------------------------------------

TEST_F(DefendGoalTest, SallyStartsOnlyAgainstAnArmyItCanMatchAndHuntsItsStrongestUnit) {
    const uint32_t sword = Own("U_MilitarySword", 2000.0f, 9000.0f);
    const uint32_t bow = Own("U_MilitaryBow", 2600.0f, 9000.0f);
    Enemy(8000.0f, 3000.0f, 3);
    const uint32_t strongest = Enemy(8600.0f, 3000.0f, 6);
    const float defenders = Record(sword)->GetStrength() + Record(bow)->GetStrength();
    ASSERT_GT(defenders, 0.0f);

    struct SCase {
        float Ranking;
        bool Sally;
    };
    // A ranking of 0 starts no sally, and neither does one just 1 percent above the strength of
    // both battalions together. At 0.01 a single battalion is enough.
    for (const SCase& c : {SCase{0.0f, false}, SCase{defenders * 1.01f, false}, SCase{0.01f, true}}) {
        SCOPED_TRACE(c.Ranking);
        Threaten(c.Ranking);
        CGoalDefend2 goal(1);
        ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
        ASSERT_EQ(goal.Rethink(100), GOAL_STATUS_ACTIVE);
        SAttackPlan* plan = m_Player.General.FindAttackPlanRecord(goal.GetSallyArmyID());
        // The plan is looked up by the sally army's number, and its absence is the expected result
        // in the first two cases. It is therefore read only inside the branch for a sally.
        ASSERT_EQ(plan != nullptr, c.Sally);
        EXPECT_EQ(Forces().GetAttackPlanCount(), c.Sally ? 1u : 0u);
        if (c.Sally) {
            EXPECT_EQ(plan->PrimaryTarget, static_cast<int32_t>(strongest));
            EXPECT_EQ(plan->Flags, 0xE0u);
            // One melee battalion outweighs the ranking; the bow went back to
            // the free units.
            EXPECT_EQ(Record(sword)->GetArmyID(), goal.GetSallyArmyID());
            EXPECT_EQ(Record(bow)->GetArmyID(), 0);
            // The sally is not sent twice, and keeps the goal running after
            // the threat has gone.
            ASSERT_EQ(goal.Rethink(150), GOAL_STATUS_ACTIVE);
            EXPECT_EQ(Forces().GetAttackPlanCount(), 1u);
            m_Armies->RankedArmyList.clear();
            // No army threatens any more, but the plan is still queued, and a sally under way
            // keeps the goal from completing.
            EXPECT_EQ(goal.Rethink(200), GOAL_STATUS_ACTIVE);
        } else {
            EXPECT_EQ(Record(sword)->GetArmyID(), goal.GetDefendingArmyID());
        }
        EndGoal(goal);
    }
}

TEST_F(DefendGoalTest, ARunningSallyIsCalledOffOnceItsPreyNoLongerThreatens) {
    Own("U_MilitarySword", 2000.0f, 9000.0f);
    Own("U_MilitaryBow", 2600.0f, 9000.0f);
    const uint32_t prey = Enemy(8600.0f, 3000.0f);
    // Of army 8, listed as threatening only when the prey has left its army.
    const uint32_t other = Enemy(8000.0f, 4000.0f);
    m_Armies->UnitManager.SetArmy(static_cast<int32_t>(other), 8);

    // The prey leaves the threatening army, or the threat is over.
    for (bool threatOver : {false, true}) {
        SCOPED_TRACE(threatOver);
        auto owned = std::make_unique<CTaskAttackFSM>(1);
        // The task list owns the task from the next line on. The raw pointer, and the sally goal
        // found through it, may be used only until RemoveTask near the end of the pass.
        CTaskAttackFSM* task = owned.get();
        ASSERT_TRUE(m_Player.CEO.GetTasks().AddTask(std::move(owned)));
        Threaten(0.01f);
        // The first pass leaves the prey in army 9, so it has to be put back into army 7 before
        // the second.
        RecordEnemy(prey);
        CGoalDefend2 goal(1);
        ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
        ASSERT_EQ(goal.Rethink(100), GOAL_STATUS_ACTIVE);
        ASSERT_EQ(Forces().GetAttackPlanCount(), 1u);
        // Queued, not yet taken: not sent a second time.
        ASSERT_EQ(goal.Rethink(150), GOAL_STATUS_ACTIVE);
        ASSERT_EQ(Forces().GetAttackPlanCount(), 1u);
        // Takes the plan from the queue and turns it into a goal of the task. From here on the
        // defence goal must find the running sally through the task, as the empty queue no longer
        // shows it.
        task->Execute(Turn());
        CGoalArmyProcessAttackPlan* sally = task->FindAttackPlanGoal(goal.GetSallyArmyID());
        ASSERT_NE(sally, nullptr);
        ASSERT_EQ(Forces().GetAttackPlanCount(), 0u);

        // While the prey threatens the sally goes on, and none is added.
        ASSERT_EQ(goal.Rethink(200), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(sally->GetEndCondition(), 0);
        EXPECT_NE(sally->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_RETREAT);
        EXPECT_EQ(Forces().GetAttackPlanCount(), 0u);

        if (threatOver) {
            m_Armies->RankedArmyList.clear();
        } else {
            // Army 8 is listed and the prey moved to army 9, which is not. Some army still
            // threatens, so calling off the sally can only be due to the prey itself, and the goal
            // stays active even after the attack has gone.
            m_Armies->RankedArmyList.push_back(Threatening(8, 0.01f));
            m_Armies->UnitManager.SetArmy(static_cast<int32_t>(prey), 9);
        }
        // Called off: the army turns home, and the goal waits for it.
        EXPECT_EQ(goal.Rethink(250), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(sally->GetEndCondition(), static_cast<int32_t>(ATTACK_END_SIGNAL_ABORT));
        EXPECT_EQ(sally->GetProcessState(), CGoalArmyProcessAttackPlan::PROCESS_RETREAT);
        EXPECT_EQ(Forces().GetAttackPlanCount(), 0u);
        // The attack gone: so is the defence once no army threatens.
        ASSERT_TRUE(m_Player.CEO.GetTasks().RemoveTask(CTaskAttackFSM::kName));
        EXPECT_EQ(goal.Rethink(300), threatOver ? GOAL_STATUS_COMPLETED : GOAL_STATUS_ACTIVE);
        EndGoal(goal);
    }
}

TEST_F(DefendGoalTest, OfSeveralThreateningArmiesTheSallyGoesForTheOneNearestHomeByPath) {
    const uint32_t home = Make("B_WallTurret_ME", 1500.0f, 1500.0f, 1);
    ASSERT_NE(home, 0u);
    m_Player.AIHomePositionEntityID = static_cast<int32_t>(home);
    Own("U_MilitarySword", 2000.0f, 9000.0f);
    Own("U_MilitaryBow", 2600.0f, 9000.0f);
    // Army 7 (listed first) stands far from home, army 8 near it.
    const uint32_t far = Enemy(8500.0f, 8000.0f);
    const uint32_t near = Enemy(3500.0f, 3000.0f);
    m_Armies->UnitManager.SetArmy(static_cast<int32_t>(near), 8);
    // The far army comes first and both have the same ranking, so neither the order of the list
    // nor the ranking would lead to the near one.
    m_Armies->RankedArmyList = {Threatening(kEnemyArmy, 0.01f), Threatening(8, 0.01f)};

    CGoalDefend2 goal(1);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(goal.Rethink(100), GOAL_STATUS_ACTIVE);
    SAttackPlan* plan = m_Player.General.FindAttackPlanRecord(goal.GetSallyArmyID());
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->PrimaryTarget, static_cast<int32_t>(near));

    // With the near army gone only the far one is left to hunt.
    EndGoal(goal);
    // Army 8 stays on the threat list although its one unit is gone, so the goal has to pass over
    // an army with nothing left to hunt.
    Remove(near);
    CGoalDefend2 again(1);
    ASSERT_EQ(again.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(again.Rethink(200), GOAL_STATUS_ACTIVE);
    plan = m_Player.General.FindAttackPlanRecord(again.GetSallyArmyID());
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->PrimaryTarget, static_cast<int32_t>(far));
    again.Terminate();
}

// --- storage
// -------------------------------------------------------------------------------

TEST_F(DefendGoalTest, KeepsItsMembersMountsAndGatherGoalThroughStorage) {
    const uint32_t wall = Segment(4500.0f, 6000.0f);
    const uint32_t bow = Own("U_MilitaryBow", 4500.0f, 9000.0f);
    Own("U_MilitarySword", 5000.0f, 9000.0f);
    // 4000 units from the wall, a threat of about 0.27. That is enough for the rethink to man the
    // wall and send out the defending army, which gives the stored goal a map entry and a sub-goal
    // to carry.
    Enemy(4500.0f, 2000.0f);
    Threaten(0.0f);
    CGoalSlot slot;
    ASSERT_EQ(slot.SetGoal(std::make_unique<CGoalDefend2>(1)), GOAL_STATUS_ACTIVE);
    auto* goal = dynamic_cast<CGoalDefend2*>(slot.GetGoal());
    ASSERT_EQ(goal->Rethink(100), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(goal->GetWallToUnitMap().size(), 1u);

    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        CGoalSlot copy;
        Testing::ReadFromBlock(copy, Testing::WriteInBlock(slot, mode));
        auto* read = dynamic_cast<CGoalDefend2*>(copy.GetGoal());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetOwnerID(), 1);
        EXPECT_EQ(read->GetGoalStatus(), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(read->GetLastRethinkTurn(), 100u);
        EXPECT_EQ(read->GetMountedArmyID(), goal->GetMountedArmyID());
        EXPECT_EQ(read->GetDefendingArmyID(), goal->GetDefendingArmyID());
        EXPECT_EQ(read->GetSallyArmyID(), goal->GetSallyArmyID());
        EXPECT_EQ(read->GetLastDefendWallID(), static_cast<int32_t>(wall));
        EXPECT_EQ(read->GetSallyEnemyArmy(), -1);
        EXPECT_EQ(read->GetWallToUnitMap(), (std::map<int32_t, int32_t>{{wall, bow}}));
        auto* gather = dynamic_cast<CGoalArmyGather*>(read->GetDefendGoal());
        ASSERT_NE(gather, nullptr);
        EXPECT_EQ(gather->GetArmyID(), static_cast<uint32_t>(goal->GetDefendingArmyID()));

        // Reading over a goal replaces its map and members.
        CGoalDefend2 fresh(1);
        // The goal written here has never been through a rethink, so its map is empty and its
        // armies are unset. Reading it over a filled goal shows that old entries are replaced, not
        // merged.
        Testing::ReadFromBlock(*read, Testing::WriteInBlock(fresh, mode, 2), 2);
        EXPECT_TRUE(read->GetWallToUnitMap().empty());
        EXPECT_EQ(read->GetMountedArmyID(), -1);
        EXPECT_EQ(read->GetLastDefendWallID(), 0);
        EXPECT_EQ(read->GetDefendGoal(), nullptr);
        copy.Reset();
    }
    slot.Reset();
}

TEST_F(DefendGoalTest, StoredArmiesOutOfRangeAreLeftAlone) {
    Segment(4500.0f, 6000.0f);
    const uint32_t sword = Own("U_MilitarySword", 2000.0f, 9000.0f);
    Enemy(4500.0f, 2000.0f);
    // With this ranking and a valid army a sally would be possible, and the enemy is close enough
    // to threaten the wall. The absence of plans and moved units below therefore comes from the
    // army numbers.
    Threaten(0.01f);
    CCorruptDefence goal;
    // The stored turn lies far ahead: no rethink, no overflow.
    EXPECT_EQ(goal.DoProcess(100), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetLastRethinkTurn(), 0xFFFFFFF0u);
    // A rethink reserves nothing (its armies count as reserved) and moves
    // no unit into, nor plans for, an army that does not exist.
    ASSERT_EQ(goal.Rethink(100), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetMountedArmyID(), 99);
    EXPECT_EQ(Record(sword)->GetArmyID(), 0);
    EXPECT_EQ(Forces().GetAttackPlanCount(), 0u);
    // No army was reserved in place of the invalid numbers. The empty list of callbacks after
    // Terminate shows that it did not try to disband 99, -7 or 40 either.
    for (int32_t army = 4; army < 32; ++army) EXPECT_EQ(Forces().GetArmyData(army)->Flags, 0u) << army;
    goal.Terminate();
    EXPECT_TRUE(Testing::CTestHost::Calls().empty());
}

}  // namespace defend_goal_tests
