/*
 * Runs the army gather goal and the common base of the battle goals in a sample world and checks
 * what they order and remember. A recorder on the group move event notes the orders while the
 * logic still carries them out, so a test can compare an order with the formation that came of it.
 * Several cases call DoProcess directly with turn numbers of their own; as the logic does not
 * advance in between, the units stay put and a turn limit can be hit exactly. Further cases cover
 * attack plans, the release of siege units and goals read back from storage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "AI/Goals/ArmyGather.h"
#include "AI/Goals/ArmyGoalBase.h"
#include "AI/Goals/GoalSlot.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Goals/tests/TestAIHost.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "AI/Players/AIPlayer.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"

namespace {

using namespace EAI;
using EGL::C2DVector;

// The event number the recorder is added for; its handler expects such an event to be a group
// formation move.
constexpr uint32_t kGroupMove = 0x2105E;

// The group moves as the logic's handlers received them.
struct SGroupMoveSeen {
    int32_t Player = 0;
    // Starts at the value the tests do not expect, so a record left unfilled could not pass for an
    // order carried out at once.
    bool Queued = true;
    bool UseOrientation = false;
    float Orientation = 0.0f;
    C2DVector Target;
    std::vector<int32_t> Members;
};

// The recorder holds no reference to the fixture, so the list is shared by the whole test program.
// It outlives a single test, which is why SetUp and TearDown both empty it.
std::vector<SGroupMoveSeen>& GroupMoves() {
    static std::vector<SGroupMoveSeen> moves;
    return moves;
}

class CGroupMoveRecorder final : public EGL::IEventHandler {
public:
    void Handle(Tw::CEvent& event) override {
        const auto* move = dynamic_cast<const EGL::CNetEventQueuibleMetaFormationMove*>(&event);
        // ASSERT_NE leaves the function when it fails, so an event of another type is reported and
        // the null pointer is not used below.
        ASSERT_NE(move, nullptr);
        GroupMoves().push_back({move->PlayerID, move->IsQueued, move->UseOrientation, move->Orientation,
                                move->TargetPosition, move->Members});
    }
};

// A battle goal that only answers the battle interface.
class CPlainBattleGoal final : public CGoalArmyBattleBase {
public:
    using CGoalArmyBattleBase::CGoalArmyBattleBase;
    bool FindTargets(const C2DVector& /*hotSpot*/) override { return false; }
    bool CanContinue() override { return true; }
    bool IsIdle() override { return true; }
    void GetTargetMasks(uint32_t& preferred, uint32_t& other, uint32_t /*unitKind*/, uint32_t /*blocked*/) override {
        preferred = 0;
        other = 0;
    }
    int32_t DoActivate() override { return GOAL_STATUS_ACTIVE; }
    void DoTerminate() override {}
    // Opens the protected mask to the storage test, which needs a known value in it.
    void SetSiegeEngineMask(uint32_t mask) { SiegeEngineMask = mask; }
};

class ArmyGoalTest : public Testing::CMilitarySampleWorld {
protected:
    // The base SetUp runs first because the later steps use the world it prepares. The player gets
    // ID 1, the owner number most goals here are given, and the army index must be at least 4,
    // which keeps it apart from army 0, where the tests put outsiders.
    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        m_Player.General.SetPlayerID(1);
        Logic().AddHandler(kGroupMove, new CGroupMoveRecorder());
        GroupMoves().clear();
        m_Army = Forces().GetFreeArmyIndex();
        ASSERT_GE(m_Army, 4);
        // Takes the index out of the free ones, so a later GetFreeArmyIndex yields a different
        // army.
        Forces().MarkArmy(m_Army, true);
    }
    void TearDown() override {
        // The records and the goals they hold go while the world still stands; the base class
        // takes it down afterwards.
        Units().Clear();
        GroupMoves().clear();
        CMilitarySampleWorld::TearDown();
    }
    CMilitaryForces& Forces() { return m_Player.General.GetForces(); }
    CMilitaryUnitManager& Units() { return Forces().GetUnitManager(); }
    // A unit with its record, in the army given.
    uint32_t Enlist(uint32_t id, int32_t army) {
        // A zero ID means the unit could not be created. The record has to exist before SetArmy
        // can place it in an army.
        EXPECT_NE(id, 0u);
        RecordUnit(Forces(), id);
        EXPECT_TRUE(Units().SetArmy(static_cast<int32_t>(id), army));
        return id;
    }
    // Four sword battalions side by side in the goal's army.
    std::vector<uint32_t> FourBattalions() {
        std::vector<uint32_t> ids;
        for (int i = 0; i < 4; ++i) {
            // They stand at X 2000, 2300, 2600 and 2900, more than 3200 away from m_Target, so
            // none starts out near it.
            ids.push_back(Enlist(Battalion("U_MilitarySword", 2000.0f + 300.0f * i, 2000.0f), m_Army));
        }
        return ids;
    }
    CMilitaryUnitInfo* Record(uint32_t id) { return Units().GetUnit(static_cast<int32_t>(id)); }
    int32_t Turn() { return static_cast<int32_t>(Logic().GetCurrentTurn()); }
    static EGL::CMilMetaFormation* Formation(int32_t id) {
        return EGL::CMilMetaFormationManager::Get()->GetMilMetaFormationByID(static_cast<uint32_t>(id));
    }
    // Asks the entity through a value event and reads the answer from the event's Result; 0 means
    // it is in no formation. The entity must exist, as its pointer is not tested.
    static int32_t FormationOf(uint32_t entity) {
        EGL::CEventGetValueInt query(0x20104);
        Entity(entity)->HandleEvent(query);
        return query.Result;
    }

    CAIPlayer m_Player;
    // Declared after m_Player because it takes a reference to it: members are built in this order
    // and destroyed in the reverse one.
    Testing::CPlayerHost m_Host{m_Player};
    int32_t m_Army = 0;
    const C2DVector m_Target{6000.0f, 3000.0f};
};

// --- gather
// -------------------------------------------------------------------------------

TEST_F(ArmyGoalTest, GatherMovesTheVisibleArmyAsOneFormationUntilItArrives) {
    const std::vector<uint32_t> army = FourBattalions();
    const uint32_t hidden = Enlist(Battalion("U_MilitaryBow", 2000.0f, 2600.0f), m_Army);
    const uint32_t outsider = Enlist(Battalion("U_MilitaryBow", 2600.0f, 2600.0f), 0);
    // The goals are planted to tell the cases apart: two on visible members, one on a member about
    // to be hidden and one on a unit of army 0.
    for (uint32_t id : {army[0], army[1], hidden, outsider}) {
        Record(id)->SetGoal(std::make_unique<CGoalUnitMoveTo>(1, id, 1, C2DVector(3000.0f, 3000.0f)));
    }
    Record(hidden)->SetVisible(false);

    CGoalArmyGather goal(1, static_cast<uint32_t>(m_Army), m_Target, 1.5f, false);
    EXPECT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // The army's visible units drop their goals; the others keep theirs.
    EXPECT_EQ(Record(army[0])->GetGoal(), nullptr);
    EXPECT_EQ(Record(army[1])->GetGoal(), nullptr);
    EXPECT_NE(Record(hidden)->GetGoal(), nullptr);
    EXPECT_NE(Record(outsider)->GetGoal(), nullptr);
    // Activation clears the old goals but orders nothing; the move goes out with the first update.
    EXPECT_TRUE(GroupMoves().empty());

    const int32_t start = Turn();
    EXPECT_EQ(goal.Update(start), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetGoalStartTurn(), static_cast<uint32_t>(start));
    EXPECT_EQ(goal.GetLastUpdate(), static_cast<uint32_t>(start));
    // Carried out at once by the logic's handler.
    ASSERT_EQ(GroupMoves().size(), 1u);
    // A copy, because the list may grow while the army walks below.
    const SGroupMoveSeen move = GroupMoves().front();
    EXPECT_EQ(move.Player, 1);
    EXPECT_FALSE(move.Queued);
    EXPECT_TRUE(move.UseOrientation);
    EXPECT_FLOAT_EQ(move.Orientation, 1.5f);
    EXPECT_FLOAT_EQ(move.Target.X, m_Target.X);
    EXPECT_FLOAT_EQ(move.Target.Y, m_Target.Y);
    // The members come in the order they were enlisted, without the hidden unit and the outsider.
    EXPECT_EQ(move.Members, std::vector<int32_t>(army.begin(), army.end()));
    ASSERT_GT(goal.GetMetaFormationID(), 0);
    for (uint32_t id : army) EXPECT_EQ(FormationOf(id), goal.GetMetaFormationID());
    EXPECT_EQ(FormationOf(hidden), 0);
    EXPECT_EQ(FormationOf(outsider), 0);

    // The army walks; the goal is updated as the General updates it.
    const bool ended = RunUntil(900, [&] { return goal.Update(Turn()) != GOAL_STATUS_ACTIVE; });
    // The 900 turns allowed reach past the goal's time-out. A gather that never arrives would
    // therefore still end here as completed, and the turn check below is what tells the two
    // endings apart.
    ASSERT_TRUE(ended);
    EXPECT_EQ(goal.GetGoalStatus(), GOAL_STATUS_COMPLETED);
    EXPECT_LT(Turn() - start, CGoalArmyGather::kTimeOut);  // arrived, not timed out
    // The radius of 1500 leaves room for the places of the formation, which lie spread around the
    // target. All four battalions have to be inside it.
    int near = 0;
    for (uint32_t id : army) near += Entity(id)->Position.GetDistance(m_Target) < 1500.0f ? 1 : 0;
    EXPECT_GE(near, 4);
}

TEST_F(ArmyGoalTest, GatherCompletesOnlyWithMoreThanThreeQuartersInPlace) {
    const std::vector<uint32_t> army = FourBattalions();
    CGoalArmyGather goal(1, static_cast<uint32_t>(m_Army), m_Target, 0.0f, false);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    const int32_t start = Turn();
    ASSERT_EQ(goal.Update(start), GOAL_STATUS_ACTIVE);
    EGL::CMilMetaFormation* formation = Formation(goal.GetMetaFormationID());
    ASSERT_NE(formation, nullptr);
    // With four members each one in place adds a quarter, which the cases below rely on.
    ASSERT_EQ(formation->GetMemberCount(), 4u);
    GroupMoves().clear();

    // Members put in their places one by one (no turn runs in between).
    struct SCase {
        size_t InPlace;
        int32_t Status;
    };
    // Three of four is exactly 0.75 and must not be enough; four of four completes.
    const SCase cases[] = {{0, GOAL_STATUS_ACTIVE}, {3, GOAL_STATUS_ACTIVE}, {4, GOAL_STATUS_COMPLETED}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.InPlace);
        const std::vector<EGL::CMilMetaFormation::SMember> members = formation->GetMembers();
        for (size_t i = 0; i < c.InPlace; ++i) {
            // A battalion 300 beside its place still has to count as being in it.
            const C2DVector nearPlace = members[i].TargetPos + C2DVector(300.0f, 0.0f);
            Entity(static_cast<uint32_t>(members[i].EntityID))->SetPosition(nearPlace);
        }
        // Six turns after the move is too early to send it again, so the answer depends on the
        // places alone. Calling DoProcess directly lets the test go on with the goal after it has
        // answered completed.
        EXPECT_EQ(goal.DoProcess(start + 6), c.Status);
    }
    EXPECT_TRUE(GroupMoves().empty());

    // Listed but without members: not arrived, until the move goes out again.
    formation->RemoveAllMembers();
    // Makes sure the formation is empty but still known; a lost one would bring a new move at
    // once.
    ASSERT_EQ(Formation(goal.GetMetaFormationID()), formation);
    // With no members nobody is out of place, and that must not be taken for an arrival.
    EXPECT_EQ(goal.DoProcess(start + 12), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(GroupMoves().empty());
    EXPECT_EQ(goal.DoProcess(start + CGoalArmyGather::kReissueInterval), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(GroupMoves().size(), 1u);
    // Looked up again by the goal's ID, since the repeated move may have put the army into another
    // formation.
    EXPECT_NE(Formation(goal.GetMetaFormationID())->GetMemberCount(), 0u);
}

TEST_F(ArmyGoalTest, GatherReissuesTheMoveEvery41TurnsAndWhenTheFormationIsGone) {
    const std::vector<uint32_t> army = FourBattalions();
    CGoalArmyGather goal(1, static_cast<uint32_t>(m_Army), m_Target, 0.0f, false);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // The turns are made up and the logic never advances, so the battalions stay where they are
    // and the goal cannot complete by arrival.
    const int32_t start = Turn() + 10;
    ASSERT_EQ(goal.DoProcess(start), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(GroupMoves().size(), 1u);

    // Nothing is sent 40 turns after the last move, and the move is repeated after 41. LastUpdate
    // holds the turn of the last move sent, so the call in between does not change it.
    EXPECT_EQ(goal.DoProcess(start + 40), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(GroupMoves().size(), 1u);
    EXPECT_EQ(goal.GetLastUpdate(), static_cast<uint32_t>(start));
    EXPECT_EQ(goal.DoProcess(start + 41), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(GroupMoves().size(), 2u);
    EXPECT_EQ(goal.GetLastUpdate(), static_cast<uint32_t>(start + 41));
    // The same order again: the logic keeps the formation.
    const int32_t formation = goal.GetMetaFormationID();
    EXPECT_EQ(FormationOf(army[0]), formation);

    // The formation dissolved: moved again at once, in a new formation,
    // with the army as it is now.
    EGL::CMilMetaFormationManager::Get()->DeleteMilMetaFormation(static_cast<uint32_t>(formation));
    EXPECT_EQ(FormationOf(army[0]), 0);
    const uint32_t joined = Enlist(Battalion("U_MilitaryBow", 2000.0f, 2600.0f), m_Army);
    ASSERT_TRUE(Units().SetArmy(static_cast<int32_t>(army[3]), 0));
    // Just one turn after the last move, so the interval cannot be what sends this one.
    EXPECT_EQ(goal.DoProcess(start + 42), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(GroupMoves().size(), 3u);
    // army[3] has left for army 0, and the bow battalion comes last because it was enlisted last.
    const std::vector<int32_t> members{static_cast<int32_t>(army[0]), static_cast<int32_t>(army[1]),
                                       static_cast<int32_t>(army[2]), static_cast<int32_t>(joined)};
    EXPECT_EQ(GroupMoves().back().Members, members);
    EXPECT_EQ(goal.GetLastUpdate(), static_cast<uint32_t>(start + 42));
    EXPECT_GT(goal.GetMetaFormationID(), 0);
    EXPECT_EQ(FormationOf(army[0]), goal.GetMetaFormationID());
}

TEST_F(ArmyGoalTest, GatherTimesOutAfter600TurnsUnlessDisabled) {
    FourBattalions();
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        // No turn runs: the army never gets near.
        CGoalArmyGather goal(1, static_cast<uint32_t>(m_Army), m_Target, 0.0f, disabled);
        ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
        const int32_t start = 1000;
        ASSERT_EQ(goal.DoProcess(start), GOAL_STATUS_ACTIVE);
        // The time-out needs more than 600 turns: with the start at 1000, turn 1600 is still
        // active and 1601 ends the goal.
        EXPECT_EQ(goal.DoProcess(start + 600), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(goal.DoProcess(start + 601), disabled ? GOAL_STATUS_ACTIVE : GOAL_STATUS_COMPLETED);
        // Moves sent again in between must not shift the start, or an army that never arrives
        // would never time out.
        EXPECT_EQ(goal.GetGoalStartTurn(), static_cast<uint32_t>(start));
    }
}

TEST_F(ArmyGoalTest, GatherWithoutUnitsOrWithoutTheFirstUnitsEntity) {
    // No unit (a hidden one does not count): done at the first update.
    const uint32_t hidden = Enlist(Battalion("U_MilitarySword", 2000.0f, 2000.0f), m_Army);
    Record(hidden)->SetVisible(false);
    CGoalArmyGather empty(1, static_cast<uint32_t>(m_Army), m_Target, 0.0f, false);
    EXPECT_EQ(empty.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(empty.Update(50), GOAL_STATUS_COMPLETED);
    // The start turn is noted even though there is nothing to order.
    EXPECT_EQ(empty.GetGoalStartTurn(), 50u);
    EXPECT_TRUE(GroupMoves().empty());
    // Nor for a player without unit records.
    EXPECT_EQ(CGoalArmyGather(2, static_cast<uint32_t>(m_Army), m_Target).DoProcess(50), GOAL_STATUS_COMPLETED);

    // The first unit's entity is gone while its record stays: the others
    // walk, the formation is not known and the move goes out again at the
    // next update.
    Units().Clear();
    const std::vector<uint32_t> army = FourBattalions();
    Remove(army[0]);
    // The case depends on the record outliving its entity, so this is checked before the goal
    // runs.
    ASSERT_NE(Record(army[0]), nullptr);
    CGoalArmyGather goal(1, static_cast<uint32_t>(m_Army), m_Target, 0.0f, false);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    const int32_t start = Turn();
    EXPECT_EQ(goal.DoProcess(start), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(GroupMoves().size(), 1u);
    EXPECT_EQ(goal.GetMetaFormationID(), 0);
    EXPECT_GT(FormationOf(army[1]), 0);
    // Six turns are far short of the 41 of the interval; the unknown formation alone brings the
    // second move.
    EXPECT_EQ(goal.DoProcess(start + 6), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(GroupMoves().size(), 2u);
    EXPECT_EQ(goal.GetLastUpdate(), static_cast<uint32_t>(start + 6));
}

// A gather as a stored file may leave it.
class CStoredGather final : public CGoalArmyGather {
public:
    CStoredGather(uint32_t army, const C2DVector& position, uint32_t turns, int32_t formation)
        : CGoalArmyGather(1, army, position, 0.0f, false) {
        // Sets the members directly, as reading from storage would, so they can hold values that
        // no run of updates would leave. One number serves for both turns.
        LastUpdate = turns;
        GoalStartTurn = turns;
        MetaFormationID = formation;
    }
};

TEST_F(ArmyGoalTest, StoredGatherWithValuesOutOfRangeNeitherCrashesNorMisleadsTheArmy) {
    const std::vector<uint32_t> army = FourBattalions();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // No army of that number: nothing to gather.
    EXPECT_EQ(CStoredGather(0xFFFFFFFFu, m_Target, 0, 0).DoProcess(100), GOAL_STATUS_COMPLETED);
    EXPECT_TRUE(GroupMoves().empty());
    // A position that is no number: the logic refuses the order.
    EXPECT_EQ(CStoredGather(static_cast<uint32_t>(m_Army), C2DVector(nan, 10.0f), 0, 0).DoProcess(100),
              GOAL_STATUS_ACTIVE);
    // The order was sent and recorded; the formations of 0 below show that it was not carried out.
    EXPECT_EQ(GroupMoves().size(), 1u);
    for (uint32_t id : army) EXPECT_EQ(FormationOf(id), 0);
    // Turns far beyond the current one and a formation number that is none:
    // no time-out, the move goes out again.
    CStoredGather late(static_cast<uint32_t>(m_Army), m_Target, 0xFFFFFFFFu, -5);
    EXPECT_EQ(late.DoProcess(100), GOAL_STATUS_ACTIVE);
    // The count includes the order of the NaN case above, so this goal has sent one.
    EXPECT_EQ(GroupMoves().size(), 2u);
    EXPECT_GT(late.GetMetaFormationID(), 0);
    // The stored turn gives way to that of the new move, so the next interval counts from 100.
    EXPECT_EQ(late.GetLastUpdate(), 100u);
}

// --- battle base
// --------------------------------------------------------------------------

TEST_F(ArmyGoalTest, BattleGoalFindsItsArmysPlanAmongThePlansTheGeneralKeeps) {
    const int32_t other = Forces().GetFreeArmyIndex();
    ASSERT_NE(other, m_Army);
    // The other army's plan goes in first, so a lookup that simply took the front of the queue
    // would find the wrong one. The targets tell the plans apart: army 5 would have target 105.
    for (int32_t army : {other, m_Army}) {
        SAttackPlan plan;
        plan.ArmyID = army;
        plan.PrimaryTarget = 100 + army;
        ASSERT_TRUE(Forces().PushAttackPlan(plan, true));
    }
    CPlainBattleGoal goal(1, static_cast<uint32_t>(m_Army));
    SAttackPlan* plan = goal.GetAttackPlanRecord();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->PrimaryTarget, 100 + m_Army);
    // The same address and not just equal values, so a change made through the goal reaches the
    // record the General finds.
    EXPECT_EQ(plan, m_Player.General.FindAttackPlanRecord(m_Army));
    // The other plan leaves the queue: the army's plan is still found.
    SAttackPlan popped;
    // The first plan pushed is the first to come out. The plan is asked for again afterwards
    // instead of reusing the earlier pointer, which the change to the queue may have left stale.
    ASSERT_TRUE(Forces().PopAttackPlan(popped));
    ASSERT_EQ(popped.ArmyID, other);
    ASSERT_NE(goal.GetAttackPlanRecord(), nullptr);
    EXPECT_EQ(goal.GetAttackPlanRecord()->PrimaryTarget, 100 + m_Army);
    // Its own plan gone too, an army without a plan, a player without AI.
    ASSERT_TRUE(Forces().PopAttackPlan(popped));
    EXPECT_EQ(goal.GetAttackPlanRecord(), nullptr);
    EXPECT_EQ(CPlainBattleGoal(1, static_cast<uint32_t>(other)).GetAttackPlanRecord(), nullptr);
    EXPECT_EQ(CPlainBattleGoal(2, static_cast<uint32_t>(m_Army)).GetAttackPlanRecord(), nullptr);
}

TEST_F(ArmyGoalTest, ReleasingSupportUnitsHandsTheVisibleSiegeUnitsToArmyZero) {
    const uint32_t sword = Enlist(Battalion("U_MilitarySword", 2000.0f, 2000.0f), m_Army);
    const uint32_t catapult = Enlist(Unit("U_MilitaryCatapult", 2500.0f, 2000.0f), m_Army);
    const uint32_t cart = Enlist(Unit("U_CatapultCart", 3000.0f, 2000.0f), m_Army);
    const uint32_t ramCart = Enlist(Unit("U_BatteringRamCart", 3000.0f, 2500.0f), m_Army);
    const uint32_t tower = Enlist(Unit("U_MilitarySiegeTower", 3500.0f, 2500.0f), m_Army);
    // The ammunition cart shows that being a cart is not enough to be released, and the hidden ram
    // below that being a siege engine is not enough either.
    const uint32_t ammo = Enlist(Unit("U_AmmunitionCart", 3000.0f, 3000.0f), m_Army);
    const uint32_t hiddenRam = Enlist(Unit("U_MilitaryBatteringRam", 3500.0f, 3000.0f), m_Army);
    Record(hiddenRam)->SetVisible(false);

    CPlainBattleGoal goal(1, static_cast<uint32_t>(m_Army));
    goal.ReleaseSupportUnits();
    // The ID goes into the failure message, since one loop checks several units.
    for (uint32_t id : {catapult, cart, ramCart, tower}) EXPECT_EQ(Record(id)->GetArmyID(), 0) << id;
    for (uint32_t id : {sword, ammo, hiddenRam}) EXPECT_EQ(Record(id)->GetArmyID(), m_Army) << id;
}

// --- storage
// ------------------------------------------------------------------------------

TEST_F(ArmyGoalTest, ArmyGoalsKeepTheirMembersThroughStorage) {
    FourBattalions();
    // Both write modes have to give back the same values, so the whole case runs once for each.
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        // The gather as a slot holds it: through the class factory.
        auto gather = std::make_unique<CGoalArmyGather>(1, static_cast<uint32_t>(m_Army), C2DVector(5500.0f, 2500.0f),
                                                        0.75f, true);
        // The slot takes over ownership when the goal is moved into it; this pointer stays usable
        // until the slot is reset.
        CGoalArmyGather* original = gather.get();
        CGoalSlot slot;
        ASSERT_EQ(slot.SetGoal(std::move(gather)), GOAL_STATUS_ACTIVE);
        ASSERT_EQ(slot.Update(Turn() + 3), GOAL_STATUS_ACTIVE);
        ASSERT_GT(original->GetMetaFormationID(), 0);
        CGoalSlot copy;
        Testing::ReadFromBlock(copy, Testing::WriteInBlock(slot, mode));
        // The slot read into was empty, so the goal's type can have come from the stored data
        // alone.
        auto* read = dynamic_cast<CGoalArmyGather*>(copy.GetGoal());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetOwnerID(), 1);
        EXPECT_EQ(read->GetGoalStatus(), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(read->GetArmyID(), static_cast<uint32_t>(m_Army));
        EXPECT_EQ(read->GetLastUpdate(), original->GetLastUpdate());
        EXPECT_EQ(read->GetGoalStartTurn(), original->GetGoalStartTurn());
        EXPECT_EQ(read->GetMetaFormationID(), original->GetMetaFormationID());
        // Position, orientation and the disabled time-out: the read goal
        // gives the same order and never times out.
        GroupMoves().clear();
        // 5000 turns lie past both the interval and the 600 turns of the time-out. One call thus
        // shows the values of the order and, by staying active, that the disabled time-out was
        // kept.
        EXPECT_EQ(read->DoProcess(Turn() + 5000), GOAL_STATUS_ACTIVE);
        ASSERT_EQ(GroupMoves().size(), 1u);
        EXPECT_FLOAT_EQ(GroupMoves()[0].Target.X, 5500.0f);
        EXPECT_FLOAT_EQ(GroupMoves()[0].Target.Y, 2500.0f);
        EXPECT_FLOAT_EQ(GroupMoves()[0].Orientation, 0.75f);
        GroupMoves().clear();
        copy.Reset();
        slot.Reset();

        // The abstract battle base, read into a goal of the same layout.
        CPlainBattleGoal battle(1, 17);
        // Army 17 and the mask are plain marker values to recognise after reading; nothing here
        // looks the army up.
        battle.SetSiegeEngineMask(0x54);
        // Built without arguments, so the values checked below must have come from the block.
        CPlainBattleGoal back;
        Testing::ReadFromBlock(back, Testing::WriteInBlock(battle, mode));
        EXPECT_EQ(back.GetOwnerID(), 1);
        EXPECT_EQ(back.GetArmyID(), 17u);
        EXPECT_EQ(back.GetSiegeEngineMask(), 0x54u);
    }
}

}  // namespace
