/*
 * Tests the goals that give one battalion or one cart a siege task: mounting walls, buildings and
 * towers, crewing a catapult, opening a gate, invading a city, and unfolding a cart. A goal is
 * activated and updated against the running sample logic, and recorders note the commands it sends
 * while the logic still carries them out. Tests check that record, the entity's attachments and
 * the visibility of the unit record, which is off while a goal reserves the battalion. The
 * recorded commands are shared by the whole program, so they are cleared around each test and
 * between its steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "AI/Goals/GoalSlot.h"
#include "AI/Goals/SiegeUnitGoals.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Goals/tests/RecordedCommand.h"
#include "AI/Goals/tests/TestAIHost.h"
#include "AI/Military/LogicAccess.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"

namespace siege_unit_goal_tests {

using namespace EAI;
using EGL::C2DVector;

// The same list that TakeRecordedIds empties, so both ways of reading see one record.
std::vector<Testing::SRecordedCommand>& SiegeCommands() { return Testing::RecordedCommands(); }

// Only copies the command's fields and leaves the event as it is. The event need not live on after
// the call.
class CSiegeCommandRecorder final : public EGL::IEventHandler {
public:
    void Handle(Tw::CEvent& event) override {
        SiegeCommands().push_back(Testing::ReadCommand(event));
    }
};

std::vector<uint32_t> TakeCommandIds() { return Testing::TakeRecordedIds(); }

// Exposes the sample wall helper.
struct SWalls : GGlue::SampleData::CBattalionSampleWorld {
    using CBattalionSampleWorld::FitSegment;
};

// Fixture with one sword battalion of player 1 that has a unit record. Most goals here act on it;
// tests that need walls, gates, carts or machines add them.
class SiegeUnitGoalTest : public Testing::CMilitarySampleWorld {
protected:
    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        for (uint32_t id : std::initializer_list<uint32_t>{UNIT_COMMAND_MOVE_ORIENTED, UNIT_COMMAND_MOVE_TO_POSITION,
                            UNIT_COMMAND_MOUNT_WALL,
                            UNIT_COMMAND_OPERATE_WAR_MACHINE, UNIT_COMMAND_LEAVE_WAR_MACHINE,
                            UNIT_COMMAND_MOUNT_SIEGE_TOWER, UNIT_COMMAND_OPEN_GATE, UNIT_COMMAND_MOUNT_BUILDING,
                            UNIT_COMMAND_LEAVE_BUILDING}) {
            // One new recorder per ID. An expectation that nothing was sent therefore covers the
            // nine commands listed here and no others.
            Logic().AddHandler(id, new CSiegeCommandRecorder());
        }
        SiegeCommands().clear();
        m_Sword = Battalion("U_MilitarySword", 4500.0f, 4000.0f);
        // Fatal, because nearly every test goes on to read this leader's entity and record.
        ASSERT_NE(m_Sword, 0u);
        Register(m_Sword);
        Turns(2);
    }
    void TearDown() override {
        // The records name entities of the world, so they are dropped while it still exists.
        m_Forces.GetUnitManager().Clear();
        SiegeCommands().clear();
        CMilitarySampleWorld::TearDown();
    }
    void Register(uint32_t id) {
        RecordUnit(m_Forces, id);
    }
    CMilitaryUnitInfo* Record(uint32_t id) { return m_Forces.GetUnitManager().GetUnit(static_cast<int32_t>(id)); }
    int32_t Turn() { return static_cast<int32_t>(Logic().GetCurrentTurn()); }
    // A segment (or gate) of the player along y = 6000 between two turrets.
    uint32_t Wall(const char* type = "B_WallSegment_ME", int32_t player = 1) {
        // The turrets stand 3000 apart and the segment or gate in the middle, at x = 4500. Both
        // are kept in members, since tests compare leave positions with the first or the second
        // one.
        m_First = Make("B_WallTurret_ME", 3000.0f, 6000.0f, player);
        m_Second = Make("B_WallTurret_ME", 6000.0f, 6000.0f, player);
        const uint32_t segment = Make(type, 4500.0f, 6000.0f, player);
        // A gate learns its turrets through its two fields, a plain segment through the fitting
        // helper. The goals that bring a battalion down from the wall depend on that link.
        if (auto* gate = EntityAs<EGL::CWallGate>(segment)) {
            gate->FirstTurret = m_First;
            gate->SecondTurret = m_Second;
        } else {
            EXPECT_TRUE(SWalls::FitSegment(segment, m_First, m_Second));
        }
        return segment;
    }
    // Updates the goal every sixth turn (as the AI sections run) until the
    // condition holds; false when it never did within the turns.
    bool UpdateUntil(CGoal& goal, int32_t turns, const std::function<bool()>& done) {
        // The condition is checked before each turn and once more after the last. With 1500 turns
        // the goal gets at most 250 updates. When the condition turns true the loop returns
        // without a further update, so the goal itself may not have noticed yet.
        for (int32_t i = 0; i < turns; ++i) {
            if (done()) return true;
            if (i % 6 == 0) goal.Update(Turn());
            Turns(1);
        }
        return done();
    }
    static EGL::ILandscapeForEntities* Landscape() { return EGL::GetEntityServices().Landscape; }
    static C2DVector LeavePosition(uint32_t building) {
        // The position is asked for anew at each call, and the ID must belong to an existing
        // building.
        return EntityAs<EGL::CBuilding>(building)->GetFreeLeavePosition();
    }

    CMilitaryForces m_Forces{1};
    // Holds a reference to the forces, so it has to be declared after them.
    Testing::CForcesHost m_Host{m_Forces};
    uint32_t m_Sword = 0;
    uint32_t m_First = 0;
    uint32_t m_Second = 0;
};

// --- wall
// ---------------------------------------------------------------------------------

TEST_F(SiegeUnitGoalTest, WallGoalClimbsTheSegmentCountsItsTurnsAndComesDownAtTheFirstTurret) {
    const uint32_t segment = Wall();
    CGoalUnitMountWall goal(1, m_Sword, static_cast<int32_t>(segment));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // Activating this goal sends nothing; the climb is ordered by the first update.
    EXPECT_TRUE(SiegeCommands().empty());
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(SiegeCommands().size(), 1u);
    EXPECT_EQ(SiegeCommands()[0].Id, UNIT_COMMAND_MOUNT_WALL);
    EXPECT_EQ(SiegeCommands()[0].Target, static_cast<int32_t>(segment));
    EXPECT_EQ(SiegeCommands()[0].Player, 1);
    EXPECT_FALSE(SiegeCommands()[0].Queued);
    // Reserved from the moment the command is out, not only once the battalion is up.
    EXPECT_FALSE(Record(m_Sword)->IsVisible());

    EGL::CEntity* leader = Entity(m_Sword);
    ASSERT_TRUE(UpdateUntil(goal, 1500, [&] { return leader->IsOnWallSegment(); }));
    EXPECT_EQ(leader->GetBlockedWallSegmentID(), segment);
    EXPECT_EQ(goal.GetGoalStatus(), GOAL_STATUS_ACTIVE);
    // The wait above ended as soon as the leader stood on the segment, so this is the first update
    // that can note the mount turn.
    goal.Update(Turn());
    const uint32_t mounted = goal.GetMountTime();
    EXPECT_EQ(mounted, static_cast<uint32_t>(Turn()));
    Turns(30);
    goal.Update(Turn());
    // Noted once: a later update leaves it alone and changes just the duration.
    EXPECT_EQ(goal.GetMountTime(), mounted);
    // Taken from the turn numbers and not from the number of updates: a single update after 30
    // turns gives 30.
    EXPECT_EQ(goal.GetMountDuration(), 30u);

    // Ending it brings the battalion down at the first turret and frees it.
    SiegeCommands().clear();
    // The battalion must stand on the wall here; ended before that, the goal would leave it
    // reserved, as the next test shows.
    goal.Terminate();
    ASSERT_EQ(SiegeCommands().size(), 1u);
    EXPECT_EQ(SiegeCommands()[0].Id, UNIT_COMMAND_MOVE_TO_POSITION);
    // Compared with a tolerance of one unit of distance, as positions are floating point.
    EXPECT_LT(SiegeCommands()[0].Position.GetDistance(LeavePosition(m_First)), 1.0f);
    EXPECT_TRUE(Record(m_Sword)->IsVisible());
}

TEST_F(SiegeUnitGoalTest, WallGoalEndsWithTheSegmentsHealthAndFailsOnARefusalOrAMissingSegment) {
    const uint32_t segment = Wall();
    auto* wall = EntityAs<EGL::CBuilding>(segment);
    const int32_t maximum = wall->GetMaxHealth();
    ASSERT_GE(maximum, 100);
    // Makes maximum / 10 exact, so the cases below sit right at the limit and not beside a rounded
    // one.
    ASSERT_EQ(maximum % 10, 0);
    struct SCase {
        int32_t Health;
        int32_t Status;
    };
    // The goal is done once health is at a tenth or less. With a maximum of 1000, 100 and 99
    // complete while 101 goes on.
    for (const SCase& c : {SCase{maximum / 10, GOAL_STATUS_COMPLETED}, SCase{maximum / 10 - 1, GOAL_STATUS_COMPLETED},
                           SCase{maximum / 10 + 1, GOAL_STATUS_ACTIVE}}) {
        SCOPED_TRACE(c.Health);
        wall->Health = c.Health;
        CGoalUnitMountWall goal(1, m_Sword, static_cast<int32_t>(segment));
        goal.Activate();
        EXPECT_EQ(goal.Update(Turn()), c.Status);
        // The battalion never reached the segment: it stays reserved.
        goal.Terminate();
        // The two completed cases leave the battalion free. The active one has sent it to the
        // wall, and ending that goal on the way does not release it.
        EXPECT_TRUE(Record(m_Sword)->IsVisible() == (c.Status == GOAL_STATUS_COMPLETED));
        // Frees the battalion by hand, so a reservation left by one case does not carry over.
        Record(m_Sword)->SetVisible(true);
    }
    wall->Health = maximum;
    // One command for three cases: a segment at or below the limit is not climbed in the first
    // place.
    EXPECT_EQ(TakeCommandIds(), std::vector<uint32_t>{UNIT_COMMAND_MOUNT_WALL});

    // A segment without places for the soldiers is refused by the leader.
    auto* segmentBase = EntityAs<EGL::CWallSegment>(segment);
    // With no slots left the leader turns the order down, so the goal fails before it sends or
    // reserves anything.
    segmentBase->SoldierSlots.clear();
    CGoalUnitMountWall refused(1, m_Sword, static_cast<int32_t>(segment));
    refused.Activate();
    EXPECT_EQ(refused.Update(Turn()), GOAL_STATUS_FAILED);
    EXPECT_TRUE(Record(m_Sword)->IsVisible());
    Remove(segment);
    // The stored ID now names nothing. The goal looks the segment up in its update and fails
    // there.
    CGoalUnitMountWall gone(1, m_Sword, static_cast<int32_t>(segment));
    gone.Activate();
    EXPECT_EQ(gone.Update(Turn()), GOAL_STATUS_FAILED);
    // The record was emptied above, so this covers both the refused and the missing segment.
    EXPECT_TRUE(SiegeCommands().empty());
}

// --- building
// -----------------------------------------------------------------------------

TEST_F(SiegeUnitGoalTest, BuildingGoalMountsAWatchtowerStaysAndLeavesAtItsLeavePosition) {
    const uint32_t tower = Make("B_WatchTower_ME", 4500.0f, 5500.0f);
    ASSERT_NE(tower, 0u);
    CGoalUnitMountBuilding goal(1, m_Sword, static_cast<int32_t>(tower));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    // Checks for at least one command and then reads the first, since the mount order is what
    // matters here.
    ASSERT_FALSE(SiegeCommands().empty());
    EXPECT_EQ(SiegeCommands()[0].Id, UNIT_COMMAND_MOUNT_BUILDING);
    EXPECT_EQ(SiegeCommands()[0].Target, static_cast<int32_t>(tower));
    EXPECT_FALSE(Record(m_Sword)->IsVisible());
    EGL::CEntity* leader = Entity(m_Sword);
    // Waits until the leader is counted as blocking this very tower, which is what being mounted
    // means here.
    ASSERT_TRUE(UpdateUntil(goal, 1500, [&] { return leader->GetBlockedMountableBuildingID() == tower; }));
    // Mounted: it stays and sends nothing more.
    SiegeCommands().clear();
    // Five updates within the same turn: staying must not depend on time passing, and the order
    // must not be repeated.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(SiegeCommands().empty());

    goal.Terminate();
    ASSERT_EQ(SiegeCommands().size(), 1u);
    // A building has its own leave command, whereas coming down from a wall is an ordinary move.
    EXPECT_EQ(SiegeCommands()[0].Id, UNIT_COMMAND_LEAVE_BUILDING);
    EXPECT_LT(SiegeCommands()[0].Position.GetDistance(LeavePosition(tower)), 1.0f);
    EXPECT_TRUE(Record(m_Sword)->IsVisible());

    // Not a building: failed at once.
    CGoalUnitMountBuilding nothing(1, m_Sword, static_cast<int32_t>(m_Sword));
    nothing.Activate();
    EXPECT_EQ(nothing.Update(Turn()), GOAL_STATUS_FAILED);
}

// --- catapult
// -----------------------------------------------------------------------------

TEST_F(SiegeUnitGoalTest, CatapultGoalCrewsTheMachineAndLetsGoOfItWhenItEnds) {
    const uint32_t catapult = Unit("U_MilitaryCatapult", 4500.0f, 4600.0f);
    // Unlike the wall goal, this one reserves the battalion and sends its command in Activate,
    // before any update.
    CGoalUnitOperateCatapult goal(1, m_Sword, catapult);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_FALSE(Record(m_Sword)->IsVisible());
    ASSERT_EQ(SiegeCommands().size(), 1u);
    EXPECT_EQ(SiegeCommands()[0].Id, UNIT_COMMAND_OPERATE_WAR_MACHINE);
    EXPECT_EQ(SiegeCommands()[0].Target, static_cast<int32_t>(catapult));
    SiegeCommands().clear();
    // Gives the logic a turn to act on the order, so that the update finds the battalion
    // approaching and not idle.
    Turns(1);
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE) << "on its way";
    // The crew counts as arrived when the leader is attached to the machine; the goal then stays
    // active to keep it manned.
    ASSERT_TRUE(UpdateUntil(goal, 1500, [&] { return IsAttachedToWarMachine(m_Sword); }));
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);

    goal.Terminate();
    EXPECT_TRUE(Record(m_Sword)->IsVisible());
    ASSERT_EQ(SiegeCommands().size(), 1u);
    EXPECT_EQ(SiegeCommands()[0].Id, UNIT_COMMAND_LEAVE_WAR_MACHINE);
    // The order to let go is addressed to the catapult and not to the battalion, so the receiver
    // is checked instead of the target.
    EXPECT_EQ(SiegeCommands()[0].Receiver, static_cast<int32_t>(catapult));
    // The detaching is done by the logic, so it needs turns to run before it can be seen.
    Turns(2);
    EXPECT_FALSE(IsAttachedToWarMachine(m_Sword));

    // Neither attached nor approaching: failed; the catapult gone: done.
    CGoalUnitOperateCatapult idle(1, m_Sword, catapult);
    // Processed without being activated, so no order was given and the battalion is free: that
    // counts as a failure.
    EXPECT_EQ(idle.DoProcess(Turn()), GOAL_STATUS_FAILED);
    Remove(catapult);
    // A missing machine is checked first and ends the goal as done, although the same goal failed
    // while the machine stood.
    EXPECT_EQ(idle.DoProcess(Turn()), GOAL_STATUS_COMPLETED);
}

// --- siege tower
// --------------------------------------------------------------------------

TEST_F(SiegeUnitGoalTest, TowerGoalBoardsOnlyACrewedTowerAndCompletesOnBoard) {
    const uint32_t tower = Unit("U_MilitarySiegeTower", 4500.0f, 4800.0f);
    // No crew: no boarding.
    CGoalUnitMountSiegeTower uncrewed(1, m_Sword, static_cast<int32_t>(tower));
    // Asked before activation, so the refusal comes from the tower's lack of a crew and not from
    // the goal's state.
    EXPECT_FALSE(uncrewed.CanBoardTower());
    uncrewed.Activate();
    EXPECT_EQ(uncrewed.Update(Turn()), GOAL_STATUS_FAILED);
    EXPECT_TRUE(SiegeCommands().empty());
    EXPECT_TRUE(Record(m_Sword)->IsVisible());

    // What is no siege tower is accepted as it is.
    const uint32_t house = Make("B_StoreHouse", 7000.0f, 3000.0f);
    // The crew check applies to siege towers alone; for another entity, like this storehouse, the
    // goal passes it and sends its command.
    CGoalUnitMountSiegeTower any(1, m_Sword, static_cast<int32_t>(house));
    EXPECT_TRUE(any.CanBoardTower());
    any.Activate();
    EXPECT_EQ(any.Update(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(TakeCommandIds(), std::vector<uint32_t>{UNIT_COMMAND_MOUNT_SIEGE_TOWER});
    EXPECT_FALSE(Record(m_Sword)->IsVisible());
    any.Terminate();
    EXPECT_FALSE(Record(m_Sword)->IsVisible()) << "not on the tower: not released";
    // The goal left the battalion reserved, so it is freed by hand for the next part.
    Record(m_Sword)->SetVisible(true);

    // On board: completed; ending it takes the battalion off and frees it.
    Entity(m_Sword)->AttachEntity(EGL::ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, tower, 0, 0);
    CGoalUnitMountSiegeTower aboard(1, m_Sword, static_cast<int32_t>(tower));
    aboard.Activate();
    // Hidden by hand, because an already boarded battalion is not ordered again; without this the
    // release at the end could not be seen.
    Record(m_Sword)->SetVisible(false);
    EXPECT_EQ(aboard.Update(Turn()), GOAL_STATUS_COMPLETED);
    aboard.Terminate();
    EXPECT_TRUE(Record(m_Sword)->IsVisible());
    ASSERT_EQ(SiegeCommands().size(), 1u);
    // Getting off uses the same command as getting on, with the tower as its target once more.
    EXPECT_EQ(SiegeCommands()[0].Id, UNIT_COMMAND_MOUNT_SIEGE_TOWER);
    EXPECT_EQ(SiegeCommands()[0].Target, static_cast<int32_t>(tower));
    SiegeCommands().clear();
    Remove(tower);
    // Here a missing target means failure, unlike the catapult goal, which treats it as completed.
    EXPECT_EQ(CGoalUnitMountSiegeTower(1, m_Sword, static_cast<int32_t>(tower)).DoProcess(Turn()), GOAL_STATUS_FAILED);
}

// --- gates
// --------------------------------------------------------------------------------

TEST_F(SiegeUnitGoalTest, ForceGateGoalFollowsTheGatesStateAndWhoHoldsIt) {
    // The gate belongs to player 2, so the two players are made enemies before it is forced.
    MakeHostile(1, 2);
    const uint32_t gate = Wall("B_WallGate_ME", 2);
    auto* wallGate = EntityAs<EGL::CWallGate>(gate);
    ASSERT_NE(wallGate, nullptr);
    // Already open (held or standing open): done without reserving.
    for (int32_t state : {EGL::CWallGate::GateGuarded, EGL::CWallGate::GateOpen}) {
        SCOPED_TRACE(state);
        // The setter takes the new state and then the old one, so the current state is read back
        // for each change.
        wallGate->SetGateState(state, wallGate->GetGateState());
        CGoalUnitForceGateOpen open(1, m_Sword, static_cast<int32_t>(gate));
        EXPECT_EQ(open.Activate(), GOAL_STATUS_COMPLETED);
        EXPECT_TRUE(Record(m_Sword)->IsVisible());
    }
    // A turret is no gate: there is nothing to open, and the goal reports completion instead of
    // failure.
    EXPECT_EQ(CGoalUnitForceGateOpen(1, m_Sword, static_cast<int32_t>(m_First)).Activate(), GOAL_STATUS_COMPLETED);

    wallGate->SetGateState(EGL::CWallGate::GateClosed, wallGate->GetGateState());
    CGoalUnitForceGateOpen goal(1, m_Sword, static_cast<int32_t>(gate));
    EXPECT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // Reserved by Activate already, whereas the command waits for the first update.
    EXPECT_FALSE(Record(m_Sword)->IsVisible());
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(SiegeCommands().size(), 1u);
    EXPECT_EQ(SiegeCommands()[0].Id, UNIT_COMMAND_OPEN_GATE);
    EXPECT_EQ(SiegeCommands()[0].Target, static_cast<int32_t>(gate));
    SiegeCommands().clear();

    // Held open by this battalion: it keeps holding it; by another: done.
    wallGate->SetGateState(EGL::CWallGate::GateGuarded, wallGate->GetGateState());
    // A guarded gate alone does not decide the outcome; who is attached as its opener does. Here
    // it is the goal's own battalion.
    Entity(m_Sword)->AttachEntity(EGL::ATTACHMENT_LEADER_OPEN_GATE, gate, 0, 0);
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    Entity(m_Sword)->DetachEntity(EGL::ATTACHMENT_LEADER_OPEN_GATE, gate, false);
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE) << "nobody holds it";
    const uint32_t other = Battalion("U_MilitaryBow", 3500.0f, 4000.0f);
    Entity(other)->AttachEntity(EGL::ATTACHMENT_LEADER_OPEN_GATE, gate, 0, 0);
    // The state is still guarded as two checks before; just the holder has changed, and that ends
    // the goal.
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_COMPLETED);
    EXPECT_TRUE(SiegeCommands().empty());
    // The goal has completed by now, but the battalion stays reserved until the goal is
    // terminated.
    goal.Terminate();
    EXPECT_TRUE(Record(m_Sword)->IsVisible());
}

TEST_F(SiegeUnitGoalTest, InvasionFindsTheNearestClosedHostileGateAndEndsFailedWithItsGateGoal) {
    const uint32_t gate = Wall("B_WallGate_ME", 2);
    auto* wallGate = EntityAs<EGL::CWallGate>(gate);
    ASSERT_NE(wallGate, nullptr);
    wallGate->SetGateState(EGL::CWallGate::GateClosed, wallGate->GetGateState());
    // Not hostile, then out of reach (the battalion 2,000 from the gate).
    EXPECT_EQ(CGoalUnitInvadeCity(1, m_Sword).Activate(), GOAL_STATUS_FAILED);
    // From here on the players are enemies, so the next failure is due to the distance alone.
    MakeHostile(1, 2);
    // 3700 away fails and 3500 away succeeds further down, so the reach lies between the two.
    Entity(m_Sword)->SetPosition(C2DVector(4500.0f, 6000.0f - 3700.0f));
    EXPECT_EQ(CGoalUnitInvadeCity(1, m_Sword).Activate(), GOAL_STATUS_FAILED);
    Entity(m_Sword)->SetPosition(C2DVector(4500.0f, 6000.0f - 3500.0f));
    // Now within reach and hostile; the gate's state is the only thing left that rules it out.
    wallGate->SetGateState(EGL::CWallGate::GateGuarded, wallGate->GetGateState());
    EXPECT_EQ(CGoalUnitInvadeCity(1, m_Sword).Activate(), GOAL_STATUS_FAILED) << "held open already";
    // None of the failed activations may leave the battalion reserved.
    EXPECT_TRUE(Record(m_Sword)->IsVisible());

    wallGate->SetGateState(EGL::CWallGate::GateClosed, wallGate->GetGateState());
    CGoalUnitInvadeCity goal(1, m_Sword);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetGateID(), static_cast<int32_t>(gate));
    EXPECT_FALSE(Record(m_Sword)->IsVisible());
    // The first update creates the gate goal below this one, the second lets it run. That is why
    // the command shows up only after the second.
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    auto* force = dynamic_cast<CGoalUnitForceGateOpen*>(goal.GetCurrentSubGoal());
    ASSERT_NE(force, nullptr);
    EXPECT_EQ(force->GetGateID(), static_cast<int32_t>(gate));
    EXPECT_EQ(TakeCommandIds(), std::vector<uint32_t>{});  // the gate goal commands in its own update
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(TakeCommandIds(), std::vector<uint32_t>{UNIT_COMMAND_OPEN_GATE});

    // Another leader holds the gate open: the gate goal is done, the
    // invasion ends failed.
    wallGate->SetGateState(EGL::CWallGate::GateGuarded, wallGate->GetGateState());
    const uint32_t other = Battalion("U_MilitaryBow", 3500.0f, 4000.0f);
    Entity(other)->AttachEntity(EGL::ATTACHMENT_LEADER_OPEN_GATE, gate, 0, 0);
    // Even a completed gate goal ends the invasion as failed, so a caller cannot take that status
    // as a sign that the gate stayed shut.
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_FAILED);
    goal.Terminate();
    EXPECT_TRUE(Record(m_Sword)->IsVisible());
}

TEST_F(SiegeUnitGoalTest, AnInvaderOnTheWallComesDownAtTheTurretNearerItsGate) {
    MakeHostile(1, 2);
    const uint32_t segment = Wall("B_WallSegment_ME", 2);
    // A closed gate beyond the second turret.
    const uint32_t gate = Make("B_WallGate_ME", 7500.0f, 6000.0f, 2);
    auto* wallGate = EntityAs<EGL::CWallGate>(gate);
    ASSERT_NE(wallGate, nullptr);
    wallGate->SetGateState(EGL::CWallGate::GateClosed, wallGate->GetGateState());
    Entity(m_Sword)->SetPosition(C2DVector(4500.0f, 6000.0f));
    // Placed and attached by hand, so the goal finds the leader on the segment from its first
    // update.
    Entity(m_Sword)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segment, 0, 0);
    CGoalUnitInvadeCity goal(1, m_Sword);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(goal.GetGateID(), static_cast<int32_t>(gate));
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    // While the battalion is on the wall the gate goal has to wait: it gets the order to come down
    // first.
    EXPECT_EQ(goal.GetCurrentSubGoal(), nullptr);
    ASSERT_EQ(SiegeCommands().size(), 1u);
    EXPECT_EQ(SiegeCommands()[0].Id, UNIT_COMMAND_MOVE_TO_POSITION);
    EXPECT_LT(SiegeCommands()[0].Position.GetDistance(LeavePosition(m_Second)), 1.0f);
    // Emptied here so that the last check sees just what is sent after this update.
    SiegeCommands().clear();
    // Without the second turret, the first.
    C2DVector exit;
    // The entity is gone although the segment still names it, so the exit has to fall back on the
    // other turret.
    Remove(m_Second);
    ASSERT_TRUE(goal.GetWallExit(segment, exit));
    EXPECT_LT(exit.GetDistance(LeavePosition(m_First)), 1.0f);
    goal.Terminate();
    EXPECT_TRUE(Record(m_Sword)->IsVisible());
    // The battalion never left the wall, so ending the goal sends it down once more.
    EXPECT_EQ(TakeCommandIds(), std::vector<uint32_t>{UNIT_COMMAND_MOVE_TO_POSITION});
}

// --- cart transformation
// ------------------------------------------------------------------

TEST_F(SiegeUnitGoalTest, ACartOnAFittingSpotTransformsAtOnceAndTheGoalWaitsForTheUnfolding) {
    const uint32_t cart = Unit("U_CatapultCart", 3000.0f, 3000.0f);
    Register(cart);
    // A free army is used so that the engine's army can be traced back to the cart it came from.
    const int32_t army = m_Forces.GetFreeArmyIndex();
    ASSERT_TRUE(m_Forces.GetUnitManager().SetArmy(static_cast<int32_t>(cart), army));
    CGoalUnitTransformSiegeEngineCart goal(1, cart);
    // Set on purpose: Activate has to clear it, as the next check shows.
    goal.SetGoalFlags(GOAL_FLAG_PROCESS_WITH_SUBGOAL, true);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetGoalFlags() & GOAL_FLAG_PROCESS_WITH_SUBGOAL, 0u);
    EXPECT_EQ(goal.GetCurrentSubGoal(), nullptr);
    // The space needed is the engine's and not the cart's, because the engine is what will stand
    // there.
    EXPECT_EQ(goal.GetBlockingSize(), EntityTypeProps(TypeOf("U_MilitaryCatapult"))->BlockSize);
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    // Read after the update, which is what replaces the cart; the goal then follows the engine by
    // this ID.
    const auto engine = static_cast<uint32_t>(goal.GetSiegeEngineID());
    ASSERT_NE(engine, 0u);
    EXPECT_EQ(Entity(engine)->EntityType, TypeOf("U_MilitaryCatapult"));
    // The counter stands for searches for another spot, and this cart fitted where it stood.
    EXPECT_EQ(goal.GetTransformationTryCounts(), 0);
    EXPECT_TRUE(SiegeCommands().empty()) << "no move";
    ASSERT_NE(Record(engine), nullptr);
    // The engine's new record takes over the cart's army, so the army does not lose the unit by
    // unfolding it.
    EXPECT_EQ(Record(engine)->GetArmyID(), army);
    // The cart is gone while the engine unfolds; the goal waits for it.
    Turns(1);
    // The goal's own unit no longer exists at this point, yet it must not fail: once there is an
    // engine, that is what it watches.
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    // Each check updates the goal once, and the wait ends on any status but active.
    ASSERT_TRUE(RunUntil(3000, [&] { return goal.Update(Turn()) != GOAL_STATUS_ACTIVE; }));
    EXPECT_EQ(goal.GetGoalStatus(), GOAL_STATUS_COMPLETED);
}

TEST_F(SiegeUnitGoalTest, ABlockedCartMovesToAFreeSpotAndTheSixthSearchFails) {
    const uint32_t cart = Unit("U_SiegeTowerCart", 3000.0f, 3000.0f);
    Register(cart);
    const uint32_t house = TypeOf("B_StoreHouse");
    const C2DVector at = Entity(cart)->Position;
    // Blocked beside the cart: the engine does not fit, the cart can move.
    const C2DVector beside = at + C2DVector(400.0f, 0.0f);
    // A storehouse's area is blocked 400 to the side without placing a building, so it can be
    // lifted again below with the same arguments.
    Landscape()->BlockEntityTypeArea(house, beside, 0.0f);
    CGoalUnitTransformSiegeEngineCart goal(1, cart);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // The engine does not fit, so Activate itself sets a move goal instead of leaving that to the
    // first update.
    auto* move = dynamic_cast<CGoalUnitMoveTo*>(goal.GetCurrentSubGoal());
    ASSERT_NE(move, nullptr);
    C2DVector spot;
    // The search is repeated from the same place and has to give the same spot as the move goal's
    // target.
    ASSERT_TRUE(goal.FindFreeSpot(spot));
    EXPECT_FLOAT_EQ(move->GetTargetPosition().X, spot.X);
    EXPECT_FLOAT_EQ(move->GetTargetPosition().Y, spot.Y);
    EXPECT_FALSE(Landscape()->IsPositionBlockedForSize(spot, CGoalUnitTransformSiegeEngineCart::kSpotSize));
    // The spot must be a real change of place; one next to the cart would leave the engine as
    // blocked as before.
    EXPECT_GT(spot.GetDistance(at), 100.0f);
    // The sample carts have no player sector type, so the move itself finds
    // no way there; the transformation goal has done its share once it set
    // the move goal.
    SiegeCommands().clear();

    // Where it stands the engine never fits: five moves, the sixth fails.
    for (int32_t attempt = 1; attempt <= CGoalUnitTransformSiegeEngineCart::kMaxMoves; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(goal.DoProcess(Turn()), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(goal.GetTransformationTryCounts(), attempt);
    }
    EXPECT_EQ(goal.DoProcess(Turn()), GOAL_STATUS_FAILED);
    // 0 means that no engine was made, so the failed goal has not replaced the cart.
    EXPECT_EQ(goal.GetSiegeEngineID(), 0);
    Landscape()->UnblockEntityTypeArea(house, beside, 0.0f);
    // With the area free again, the missing cart is the one reason left for the failures that
    // follow.
    Remove(cart);
    EXPECT_EQ(goal.DoProcess(Turn()), GOAL_STATUS_FAILED);
    EXPECT_EQ(CGoalUnitTransformSiegeEngineCart(1, cart).Activate(), GOAL_STATUS_FAILED);
}

// --- storage
// ------------------------------------------------------------------------------

TEST_F(SiegeUnitGoalTest, SiegeGoalsKeepTheirClassAndMembersThroughStorage) {
    // Each write mode gets its own round with newly made goals, as the slots of the first round
    // are reset.
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        using TMake = std::function<std::unique_ptr<CGoalUnitBase>()>;
        // Factories rather than goals, because a goal is moved into its slot and each mode needs a
        // new one. The target numbers 77 to 81 differ, so a value read into the wrong class would
        // show.
        const TMake makers[] = {
            [&] { return std::make_unique<CGoalUnitMountBuilding>(1, m_Sword, 77); },
            [&] { return std::make_unique<CGoalUnitOperateCatapult>(1, m_Sword, 78u); },
            [&] { return std::make_unique<CGoalUnitMountSiegeTower>(1, m_Sword, 79); },
            [&] { return std::make_unique<CGoalUnitMountWall>(1, m_Sword, 80); },
            [&] { return std::make_unique<CGoalUnitInvadeCity>(1, m_Sword); },
            [&] { return std::make_unique<CGoalUnitForceGateOpen>(1, m_Sword, 81); },
            [&] { return std::make_unique<CGoalUnitTransformSiegeEngineCart>(1, m_Sword); },
        };
        for (const TMake& make : makers) {
            std::unique_ptr<CGoalUnitBase> goal = make();
            // Read before the move into the slot; afterwards the local pointer is null.
            const uint32_t classId = goal->GetClassIdentifier();
            CGoalSlot slot;
            // The returned status is not checked. Some goals cannot start here, such as an
            // invasion without a gate, and storage has to keep the goal whatever its status.
            slot.SetGoal(std::move(goal));
            CGoalSlot copy;
            Testing::ReadFromBlock(copy, Testing::WriteInBlock(slot, mode));
            auto* read = dynamic_cast<CGoalUnitBase*>(copy.GetGoal());
            ASSERT_NE(read, nullptr);
            // The base class pointer fits each of the goals, so the class identifier is what
            // proves that the right one was created on reading.
            EXPECT_EQ(read->GetClassIdentifier(), classId);
            EXPECT_EQ(read->GetUnitID(), m_Sword);
            EXPECT_EQ(read->GetOwnerID(), 1);
            // Each cast succeeds only for its own class, so one loop body can check the members of
            // different goals.
            if (auto* g = dynamic_cast<CGoalUnitMountBuilding*>(read)) EXPECT_EQ(g->GetBuildingID(), 77);
            if (auto* g = dynamic_cast<CGoalUnitOperateCatapult*>(read)) EXPECT_EQ(g->GetCatapultID(), 78u);
            if (auto* g = dynamic_cast<CGoalUnitMountWall*>(read)) EXPECT_EQ(g->GetWallSegmentID(), 80);
            if (auto* g = dynamic_cast<CGoalUnitForceGateOpen*>(read)) EXPECT_EQ(g->GetGateID(), 81);
            // Original and copy both name the same battalion, so both are ended before the next
            // goal is made for it.
            slot.Reset();
            copy.Reset();
        }
        // Activating and resetting the goals may have sent commands; they are of no interest here
        // and are dropped before the next mode.
        SiegeCommands().clear();
    }
}

}  // namespace siege_unit_goal_tests
