/*
 * Drives the goals for single units (move, attack, guard, accompany, ammunition cart) against the
 * running game logic and checks both their status and the commands they send. A goal's command
 * passes through the logic's handlers, and a recorder registered with them appends it to one
 * shared list, which the test reads and then has to empty before its next expectation. The world
 * advances only when a test runs turns, while goals take the turn number as an argument, so
 * several tests pass in turns that were never played. Other tests force a movement state, a fire
 * size or a blocked square directly, to reach cases that would be slow or uncertain to play out.
 * The last test writes each kind of goal and compares it with the copy read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/Goals/GoalSlot.h"
#include "AI/Goals/UnitCommands.h"
#include "AI/Goals/UnitGoals.h"
#include "AI/Goals/tests/RecordedCommand.h"
#include "AI/Goals/tests/TestAIHost.h"
#include "AI/Military/MilitaryForces.h"
#include "AI/Military/UnitKinds.h"
#include "AI/Military/tests/MilitarySampleWorld.h"
#include "AI/Military/tests/SerializationRoundTrip.h"
#include "EGameLogic/Attachments/Attachable.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Military/AmmunitionCartBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/GridManipulator.h"
#include "Pathfinding/System/System.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

using namespace EAI;
using EGL::C2DVector;

// One command as a handler of the logic received it.
using SCommand = Testing::SRecordedCommand;

// Returns the shared list itself, not a copy, so clearing it here empties it for the recorder too.
// A reference to an element must not be kept across a clear.
std::vector<SCommand>& Commands() { return Testing::RecordedCommands(); }

// Registered behind the logic's own handler of each command: it sees each
// command the moment the logic's handlers run.
class CCommandRecorder final : public EGL::IEventHandler {
public:
    // ReadCommand extracts the plain fields. The switch then adds whether the event object has the
    // class that belongs to its id, which the fields alone would not show.
    void Handle(Tw::CEvent& event) override {
        SCommand command = Testing::ReadCommand(event);
        switch (command.Id) {
            case UNIT_COMMAND_MOVE_ORIENTED:
            case UNIT_COMMAND_MOVE:
                command.Expected = dynamic_cast<const EGL::CNetEventQueuiblePositionAndOrientation*>(&event) != nullptr;
                break;
            case UNIT_COMMAND_ATTACK:
                command.Expected = dynamic_cast<const EGL::CNetEventQueuibleAttack*>(&event) != nullptr;
                break;
            case UNIT_COMMAND_GUARD:
                command.Expected = dynamic_cast<const EGL::CNetEventQueuibleTargetID*>(&event) != nullptr;
                break;
            case UNIT_COMMAND_MOVE_TO_POSITION:
                command.Expected = dynamic_cast<const EGL::CNetEventQueuiblePosition*>(&event) != nullptr;
                break;
            case UNIT_COMMAND_RELEASE_GUARD:
                command.Expected = dynamic_cast<const EGL::CNetEventEntityID*>(&event) != nullptr;
                break;
            default:
                // Of the ids registered in SetUp only the stop command gets here; it needs no more
                // than the queuible base class.
                command.Expected = dynamic_cast<const EGL::CNetEventQueuible*>(&event) != nullptr;
        }
        // Recorded even when the class is wrong, so a test sees a command with Expected false
        // rather than a missing one.
        Commands().push_back(command);
    }
};

// Hands out the ids in the list and leaves it empty; tests rely on this when they check for
// silence right afterwards.
std::vector<uint32_t> TakeIds() { return Testing::TakeRecordedIds(); }

using CUnitGoalHost = Testing::CForcesHost;

// Each test starts with one sword battalion of player 1 at about (2000, 2000) that is also in the
// player's unit records. Other units count as recorded only after Register.
class UnitGoalTest : public Testing::CMilitarySampleWorld {
protected:
    void SetUp() override {
        CMilitarySampleWorld::SetUp();
        for (uint32_t id : {UNIT_COMMAND_MOVE_ORIENTED, UNIT_COMMAND_ATTACK, UNIT_COMMAND_MOVE, UNIT_COMMAND_GUARD,
                            UNIT_COMMAND_MOVE_TO_POSITION, UNIT_COMMAND_RELEASE_GUARD, UNIT_COMMAND_STOP}) {
            // One recorder per id. A command id missing from this list would go unseen, and the
            // checks for an empty list would pass without proving anything, so a goal that sends a
            // new command needs its id added here.
            Logic().AddHandler(id, new CCommandRecorder());
        }
        // The list outlives a single test, so leftovers must go before the first expectation.
        Commands().clear();
        m_Sword = Battalion("U_MilitarySword", 2000.0f, 2000.0f);
        ASSERT_NE(m_Sword, 0u);
        Register(m_Sword);
    }
    void TearDown() override {
        // m_Forces is a member and outlives this call, so its records are dropped while the world
        // with their units still stands.
        m_Forces.GetUnitManager().Clear();
        Commands().clear();
        CMilitarySampleWorld::TearDown();
    }
    void Register(uint32_t id) {
        RecordUnit(m_Forces, id);
    }
    // Entity ids are unsigned in the logic but signed in the unit records, hence the cast. The
    // result is used as null-able: tests assert it before relying on it.
    CMilitaryUnitInfo* Record(uint32_t id) { return m_Forces.GetUnitManager().GetUnit(static_cast<int32_t>(id)); }
    int32_t Turn() { return static_cast<int32_t>(Logic().GetCurrentTurn()); }
    // The cart's load through the logic's own event.
    static void SetCartLoad(uint32_t cart, uint32_t amount) {
        // The cart answers the query by filling in the event. Its good type is then reused for the
        // set event, so only the amount changes and the helper needs no knowledge of which good a
        // cart carries.
        EGL::CEventGoodAmount query(UNIT_QUERY_CARRIED_GOODS);
        Entity(cart)->HandleEvent(query);
        EGL::CEventGoodAmount set(EGL::CAmmunitionCartBehavior::kEventSetAmmunition,
                                  EGL::CGoodAmount(query.GoodAmount.GoodType, amount));
        Entity(cart)->HandleEvent(set);
    }
    static EGL::ILandscapeForEntities* Landscape() { return EGL::GetEntityServices().Landscape; }

    CMilitaryForces m_Forces{1};
    // Built from m_Forces and therefore declared after it: members are constructed in this order
    // and destroyed in reverse.
    CUnitGoalHost m_Host{m_Forces};
    uint32_t m_Sword = 0;
};

// --- move
// ---------------------------------------------------------------------------------

TEST_F(UnitGoalTest, MoveGoalCommandsAtOnceThroughTheHandlersAndArrives) {
    // Type 0 must send the oriented move and type 1 the plain one. Type 2 sends nothing on
    // activation, yet its goal is active as well.
    for (int32_t moveType : {0, 1, 2}) {
        SCOPED_TRACE(moveType);
        CGoalUnitMoveTo goal(1, m_Sword, moveType, C2DVector(5000.0f, 2000.0f), 1.0f);
        EXPECT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
        // Handled inside the call, before any turn ran.
        if (moveType == 2) {
            EXPECT_TRUE(Commands().empty());
            continue;
        }
        ASSERT_EQ(Commands().size(), 1u);
        const SCommand command = Commands().front();
        EXPECT_EQ(command.Id, moveType == 0 ? UNIT_COMMAND_MOVE_ORIENTED : UNIT_COMMAND_MOVE);
        EXPECT_TRUE(command.Expected);
        EXPECT_FALSE(command.Queued);
        EXPECT_EQ(command.Player, 1);
        EXPECT_EQ(command.Receiver, static_cast<int32_t>(m_Sword));
        // The position sent may differ a little from the one asked for; 200 units are two squares
        // of the grid.
        EXPECT_LT(command.Position.GetDistance(C2DVector(5000.0f, 2000.0f)), 200.0f);
        EXPECT_EQ(goal.GetLastCmdTurn(), Turn());
        Commands().clear();
    }
    CGoalUnitMoveTo goal(1, m_Sword, 1, C2DVector(5000.0f, 2000.0f), 0.0f);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // The unit has not started yet and still reports its last movement as
    // done: the goal waits for the new one.
    ASSERT_EQ(EntityAs<EGL::CMovingEntity>(m_Sword)->GetMovementState(), EGL::CMovingEntity::StateReached);
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    // The wait ends on any status other than active, so a failed goal ends it too. That is why the
    // status is checked separately below.
    const bool done = RunUntil(600, [&] { return goal.Update(Turn()) != GOAL_STATUS_ACTIVE; });
    EXPECT_TRUE(done);
    EXPECT_EQ(goal.GetGoalStatus(), GOAL_STATUS_COMPLETED);
    EXPECT_LT(Entity(m_Sword)->Position.GetDistance(C2DVector(5000.0f, 2000.0f)), CGoalUnitMoveTo::kArrivalDistance);
}

TEST_F(UnitGoalTest, CartsFindAPointInTheirSectorAndAreSentThere) {
    // Carts are placed 800 units apart, at x = 3000, 3800, 4600, 5400 and 6200, so that none is
    // created on top of another.
    float x = 3000.0f;
    for (const char* type :
         {"U_CatapultCart", "U_SiegeEngineCart", "U_SiegeTowerCart", "U_BatteringRamCart", "U_AmmunitionCart"}) {
        SCOPED_TRACE(type);
        const uint32_t cart = Unit(type, x, 3500.0f);
        x += 800.0f;
        Register(cart);
        CGoalUnitMoveTo goal(1, cart, 1, C2DVector(5000.0f, 6000.0f));
        EXPECT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
        ASSERT_EQ(Commands().size(), 1u);
        EXPECT_EQ(Commands().front().Id, UNIT_COMMAND_MOVE);
        EXPECT_EQ(Commands().front().Receiver, static_cast<int32_t>(cart));
        EXPECT_LT(Commands().front().Position.GetDistance(C2DVector(5000.0f, 6000.0f)), 200.0f);
        Commands().clear();
    }
}

TEST_F(UnitGoalTest, MoveGoalActivationFailsOrCompletesWithoutACommand) {
    // Outside the world, and a unit that does not exist.
    EXPECT_EQ(CGoalUnitMoveTo(1, m_Sword, 1, C2DVector(-300.0f, 2000.0f)).Activate(), GOAL_STATUS_FAILED);
    EXPECT_EQ(CGoalUnitMoveTo(1, m_Sword, 1, C2DVector(2000.0f, 1.0e7f)).Activate(), GOAL_STATUS_FAILED);
    EXPECT_EQ(CGoalUnitMoveTo(1, 12345, 1, C2DVector(3000.0f, 2000.0f)).Activate(), GOAL_STATUS_FAILED);
    // A leader on a war machine has nothing to do.
    const uint32_t catapult = Unit("U_MilitaryCatapult", 2500.0f, 2000.0f);
    // Makes the battalion's leader count as attached to the catapult, which turns the same kind of
    // order that works elsewhere into one that is complete at once.
    Entity(m_Sword)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, catapult, 0, 0);
    ASSERT_TRUE(IsAttachedToWarMachine(m_Sword));
    EXPECT_EQ(CGoalUnitMoveTo(1, m_Sword, 1, C2DVector(5000.0f, 2000.0f)).Activate(), GOAL_STATUS_COMPLETED);
    // Covers all four activations above: neither the failures nor the completion may have sent
    // anything.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(UnitGoalTest, MoveGoalHeadsWhereTheLogicWouldSendTheUnit) {
    EGL::CLandscape& ground = Logic().GetMapLandscape()->Get();
    // Writes straight into the blocked flags of the pathfinding grid, in square coordinates. A
    // square is 100 units wide, so world position 6500 lies in square 65.
    EPath::CGridManipulator wall = ground.GetPathfindingSystem().MakeManipulator(EPath::CellBlocked);
    // A closed room between squares 60 and 70, and one blocked square on the
    // way east.
    for (int32_t i = 60; i <= 70; ++i) {
        // The four calls draw the four sides of the ring. The corners are set twice, which changes
        // nothing, and squares 61 to 69 stay free inside.
        wall.Set(i, 60);
        wall.Set(i, 70);
        wall.Set(60, i);
        wall.Set(70, i);
    }
    wall.Set(40, 20);
    Turns(1);
    // Square (65, 65) is free itself but enclosed by the ring, so the failure comes from the
    // target being unreachable, not from it being blocked.
    EXPECT_EQ(CGoalUnitMoveTo(1, m_Sword, 1, C2DVector(6500.0f, 6500.0f)).Activate(), GOAL_STATUS_FAILED);
    EXPECT_TRUE(Commands().empty());

    // The blocked square lies in no sector: the goal heads for a square of
    // the unit's sector next to it.
    const C2DVector blocked(4050.0f, 2050.0f);
    CGoalUnitMoveTo goal(1, m_Sword, 1, blocked);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    const C2DVector heading = goal.GetTargetPosition();
    EXPECT_NE(heading, blocked);
    // The target is the centre of square (40, 20). The centres of its neighbours are 100 units
    // away, or about 141 diagonally, so 150 admits those eight and rules out the next ring at 200.
    EXPECT_LE(heading.GetDistance(blocked), 150.0f);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_LE(Commands().front().Position.GetDistance(heading), 150.0f);
}

TEST_F(UnitGoalTest, MoveCommandsAreSpacedAndNeverSentFromABlockedSquare) {
    CGoalUnitMoveTo goal(1, m_Sword, 1, C2DVector(6000.0f, 2000.0f));
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    const int32_t first = goal.GetLastCmdTurn();
    EXPECT_EQ(TakeIds().size(), 1u);
    // Commands are spaced by 25 turns: at 24 turns after the last one nothing is sent and the
    // noted turn stays as it was.
    goal.IssueMove(first + 24);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(goal.GetLastCmdTurn(), first);

    // A stopped unit within the interval: no command, the goal goes on.
    auto* unit = EntityAs<EGL::CMovingEntity>(m_Sword);
    // The low byte of the flags holds the movement state. The mask clears just that byte, so the
    // unit's other flags survive the forced state.
    unit->MovingEntityFlags = (unit->MovingEntityFlags & ~0xFFu) | EGL::CMovingEntity::StateBrokenOff;
    EXPECT_EQ(goal.DoProcess(first + 10), GOAL_STATUS_ACTIVE);
    EXPECT_TRUE(Commands().empty());
    // Exactly 25 turns after the first command the interval is over, and the stopped unit is sent
    // on its way again.
    EXPECT_EQ(goal.DoProcess(first + 25), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(TakeIds(), std::vector<uint32_t>{UNIT_COMMAND_MOVE});
    EXPECT_EQ(goal.GetLastCmdTurn(), first + 25);

    // On a blocked square nothing goes out and the turn is not noted.
    const uint32_t house = TypeOf("B_StoreHouse");
    ASSERT_NE(house, 0u);
    // Lays the footprint of a storehouse under the unit without building one. The later unblocking
    // must use the same type, position and angle to take the same squares back.
    Landscape()->BlockEntityTypeArea(house, unit->Position, 0.0f);
    ASSERT_TRUE(unit->IsOnBlockedSquare());
    // The last command went out at first + 25, so 75 turns have passed and the spacing cannot be
    // what holds this one back.
    goal.IssueMove(first + 100);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(goal.GetLastCmdTurn(), first + 25);
    Landscape()->UnblockEntityTypeArea(house, unit->Position, 0.0f);
    // The same turn number works once the square is free, which shows that the refused attempt did
    // not use up the interval.
    goal.IssueMove(first + 100);
    EXPECT_EQ(TakeIds(), std::vector<uint32_t>{UNIT_COMMAND_MOVE});
}

TEST_F(UnitGoalTest, MoveGoalFollowsTheMovementState) {
    struct SCase {
        const char* Name;
        float Distance;  // of the target from the unit
        uint32_t State;
        int32_t Status;
    };
    // The state decides first: a reached movement completes the goal even 2000 units from its
    // target. With a failed movement the distance decides, and the limit lies between 400 and 600
    // units. An unknown state fails far away but completes close by.
    const SCase cases[] = {
        {"under way", 2000.0f, EGL::CMovingEntity::StateMoving, GOAL_STATUS_ACTIVE},
        {"reached", 2000.0f, EGL::CMovingEntity::StateReached, GOAL_STATUS_COMPLETED},
        {"failed 600 away", 600.0f, EGL::CMovingEntity::StateFailed, GOAL_STATUS_FAILED},
        {"failed 400 away", 400.0f, EGL::CMovingEntity::StateFailed, GOAL_STATUS_COMPLETED},
        {"stopped on the way", 2000.0f, EGL::CMovingEntity::StateBrokenOff, GOAL_STATUS_ACTIVE},
        {"unknown state", 2000.0f, 7u, GOAL_STATUS_FAILED},
        {"unknown state but near", 100.0f, 7u, GOAL_STATUS_COMPLETED},
    };
    auto* unit = EntityAs<EGL::CMovingEntity>(m_Sword);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The target is set relative to the unit, so the distance in the table is exact wherever
        // the battalion was placed.
        CGoalUnitMoveTo goal(1, m_Sword, 1, unit->Position + C2DVector(c.Distance, 0.0f));
        unit->MovingEntityFlags = (unit->MovingEntityFlags & ~0xFFu) | c.State;
        // The goal is processed without activation, and no turn runs after the state is forced, so
        // the logic has no chance to overwrite it.
        EXPECT_EQ(goal.DoProcess(Turn()), c.Status);
    }
    // Must come last, since the unit pointer used in the loop is no longer valid after this.
    Remove(m_Sword);
    EXPECT_EQ(CGoalUnitMoveTo(1, m_Sword, 1, C2DVector(5000.0f, 5000.0f)).DoProcess(Turn()), GOAL_STATUS_FAILED);
}

// --- attack
// -------------------------------------------------------------------------------

TEST_F(UnitGoalTest, AttackGoalKeepsABurningBuildingAndEndsQuietlyWhenTheTargetGoes) {
    MakeHostile(1, 2);
    const uint32_t house = Make("B_StoreHouse", 5000.0f, 5000.0f, 2);
    ASSERT_NE(house, 0u);
    auto* building = EntityAs<EGL::CBuilding>(house);
    ASSERT_NE(building, nullptr);

    // Not ordered: the unit does not attack the building, yet a burning one
    // stays its target.
    CGoalUnitAttack idle(1, m_Sword, house, true);
    // The goal was never activated, so no attack order exists and the unit is not attacking. The
    // same object turns active below once the building burns: the answer is worked out anew in
    // each call.
    EXPECT_EQ(idle.DoProcess(Turn()), GOAL_STATUS_FAILED);
    building->FireSize = 2.0f;
    EXPECT_EQ(idle.DoProcess(Turn()), GOAL_STATUS_ACTIVE);
    // Puts the fire out again so that the house is an ordinary target for the failure checks at
    // the end.
    building->FireSize = 0.0f;

    const uint32_t enemy = Battalion("U_MilitaryBow", 3500.0f, 2000.0f, 2);
    ASSERT_NE(enemy, 0u);
    Turns(30);  // fresh battalions take no attack order before they are ready
    CGoalUnitAttack goal(1, m_Sword, enemy, true);
    EXPECT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].Id, UNIT_COMMAND_ATTACK);
    EXPECT_TRUE(Commands()[0].Expected);
    EXPECT_FALSE(Commands()[0].Queued);
    EXPECT_EQ(Commands()[0].Receiver, static_cast<int32_t>(m_Sword));
    EXPECT_EQ(Commands()[0].Target, static_cast<int32_t>(enemy));
    EXPECT_TRUE(Commands()[0].Explicit);
    Commands().clear();
    // The command carries the goal's attack mode.
    CGoalUnitAttack plain(1, m_Sword, enemy, false);
    EXPECT_EQ(plain.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_FALSE(Commands()[0].Explicit);
    Commands().clear();
    Turns(2);
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);

    // Both still there: terminating stops the unit.
    CGoalUnitAttack stopped(1, m_Sword, enemy, false);
    // This goal was never activated, yet it sends the stop: what counts is that unit and target
    // both exist, not who gave the attack order.
    stopped.Terminate();
    EXPECT_EQ(TakeIds(), std::vector<uint32_t>{UNIT_COMMAND_STOP});

    Remove(enemy);
    // A target that vanishes during the goal counts as success, while a goal activated on a
    // missing target fails, as checked below.
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_COMPLETED);
    goal.Terminate();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(CGoalUnitAttack(1, m_Sword, enemy, false).Activate(), GOAL_STATUS_FAILED);
    // Here the target exists and the attacker does not.
    EXPECT_EQ(CGoalUnitAttack(1, 12345, house, false).Activate(), GOAL_STATUS_FAILED);
    // A siege tower without a battalion on board does not attack.
    const uint32_t tower = Unit("U_MilitarySiegeTower", 3000.0f, 4000.0f);
    Register(tower);
    ASSERT_EQ(Record(tower)->GetUnitType(), UNIT_KIND_SIEGE_TOWER);
    // The house is still standing, so the refusal is due to the empty tower and not to a missing
    // target.
    EXPECT_EQ(CGoalUnitAttack(1, tower, house, false).Activate(), GOAL_STATUS_FAILED);
    EXPECT_TRUE(Commands().empty());
}

// --- guard
// --------------------------------------------------------------------------------

TEST_F(UnitGoalTest, GuardGoalReservesTheUnitAndReleasesIt) {
    const uint32_t cart = Unit("U_GoodMerchantCart", 2600.0f, 2000.0f);
    CMilitaryUnitInfo* record = Record(m_Sword);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->IsVisible());

    CGoalUnitGuardEntity goal(1, m_Sword, cart);
    EXPECT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // Being invisible is how a record shows that its unit is reserved; the armies get it back only
    // when the goal makes it visible again.
    EXPECT_FALSE(record->IsVisible());
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].Id, UNIT_COMMAND_GUARD);
    EXPECT_TRUE(Commands()[0].Expected);
    EXPECT_FALSE(Commands()[0].Queued);
    EXPECT_EQ(Commands()[0].Target, static_cast<int32_t>(cart));
    Commands().clear();
    Turns(1);
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);  // on its way or guarding

    EGL::CEntity* leader = Entity(m_Sword);
    // The goal is updated in each check and must still be active at the moment the leader observes
    // the cart, so a goal that ends early cannot satisfy this wait.
    ASSERT_TRUE(RunUntil(600, [&] {
        return goal.Update(Turn()) == GOAL_STATUS_ACTIVE &&
               leader->ObservesEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, cart);
    }));
    // The one order given on activation was enough for the whole walk; it was not repeated.
    EXPECT_TRUE(Commands().empty());
    // The cart under defence (as when its guard fights for it).
    Tw::CEvent defence(0x200C5);
    Entity(cart)->HandleEvent(defence);
    ASSERT_TRUE(IsDefended(cart));

    // Ending it frees the unit for the armies and the cart from its guard.
    goal.Terminate();
    EXPECT_TRUE(record->IsVisible());
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].Id, UNIT_COMMAND_RELEASE_GUARD);
    EXPECT_TRUE(Commands()[0].Expected);
    // The release is addressed to the guarded cart, not to the battalion that guards it.
    EXPECT_EQ(Commands()[0].Receiver, static_cast<int32_t>(cart));
    Commands().clear();
    // The command is recorded at once, but the leader's tie to the cart is checked only after a
    // turn has run.
    Turns(1);
    EXPECT_FALSE(leader->ObservesEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, cart));

    // The guarded entity gone: done.
    CGoalUnitGuardEntity gone(1, m_Sword, cart);
    gone.Activate();
    Remove(cart);
    EXPECT_EQ(gone.Update(Turn()), GOAL_STATUS_COMPLETED);
    gone.Terminate();
    EXPECT_TRUE(record->IsVisible());
    // With the cart gone, Terminate frees the record but sends no release, so the guard order from
    // the activation is the only entry.
    EXPECT_EQ(TakeIds(), std::vector<uint32_t>{UNIT_COMMAND_GUARD});
}

// --- accompany
// ----------------------------------------------------------------------------

TEST_F(UnitGoalTest, AccompanyGoalKeepsItsOffset) {
    const uint32_t catapult = Unit("U_MilitaryCatapult", 4000.0f, 4000.0f);
    Register(catapult);
    const float heading = 0.5f;
    Entity(catapult)->Orientation = heading;
    const C2DVector centre = Entity(catapult)->Position;
    const C2DVector unit = Entity(m_Sword)->Position;
    // The angle from the catapult to the battalion. Direction 3 keeps the unit on the side where
    // it already stands.
    const float bearing = std::atan2(unit.Y - centre.Y, unit.X - centre.X);
    struct SCase {
        int32_t Direction;
        float Angle;
    };
    // Angles of the wanted place as seen from the catapult: 0 is ahead, 1 behind, 2 a quarter turn
    // on, and an unknown direction such as 7 uses angle 0 regardless of the heading. With heading
    // 0.5 and distance 800, direction 0 gives an offset of about (702, 384), direction 1 gives
    // (-702, -384) and direction 7 gives (800, 0).
    const SCase cases[] = {
        {0, heading}, {1, heading + 3.14159265f}, {2, heading + 1.57079633f}, {3, bearing}, {7, 0.0f}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Direction);
        CGoalUnitAccompanyUnit goal(1, m_Sword, catapult, 800.0f, c.Direction);
        C2DVector wanted;
        float orientation = 0.0f;
        ASSERT_TRUE(goal.GetWantedPosition(wanted, orientation));
        EXPECT_NEAR(wanted.X, centre.X + 800.0f * std::cos(c.Angle), 0.5f);
        EXPECT_NEAR(wanted.Y, centre.Y + 800.0f * std::sin(c.Angle), 0.5f);
        // Whatever side it takes, the follower is to face the way the catapult faces.
        EXPECT_FLOAT_EQ(orientation, heading);
    }

    // A fighting unit follows with the fighters' move; the move is a sub-goal.
    CGoalUnitAccompanyUnit goal(1, m_Sword, catapult, 800.0f, 1);
    EXPECT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    auto* move = dynamic_cast<CGoalUnitMoveTo*>(goal.GetCurrentSubGoal());
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetUnitID(), m_Sword);
    EXPECT_EQ(TakeIds(), std::vector<uint32_t>{UNIT_COMMAND_MOVE});
    EXPECT_TRUE(Record(m_Sword)->IsVisible());  // accompanying holds no reservation

    // The accompanied unit leaves the records: done once the move is over.
    m_Forces.GetUnitManager().RemoveUnit(static_cast<int32_t>(catapult));
    // Dropping the sub-goal stands in for a finished move, which saves playing the walk.
    goal.SetSubGoal(nullptr);
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_COMPLETED);
}

TEST_F(UnitGoalTest, AmmunitionCartGoalWaitsWhileTheCartIsEmpty) {
    const uint32_t cart = Unit("U_AmmunitionCart", 2500.0f, 2500.0f);
    Register(cart);
    ASSERT_NE(Record(cart), nullptr);
    // Empties the cart first, since the goal's waiting depends on the load and not on the distance
    // to the battalion.
    SetCartLoad(cart, 0);
    ASSERT_EQ(GetCarriedGoodAmount(cart), 0u);
    CGoalUnitControlAmmoCart goal(1, cart, m_Sword, 500.0f, 1);
    EXPECT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    // No turn is played here, so Turn() stays the same and the loop makes 50 updates with invented
    // turn numbers, 6 apart. This shows that waiting does not run into a time limit within 300
    // turns.
    for (int32_t turn = Turn(); turn < Turn() + 300; turn += 6) ASSERT_EQ(goal.Update(turn), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(goal.GetCurrentSubGoal(), nullptr);
    // Unlike plain accompanying, this goal reserves its unit, and does so even while the cart only
    // waits.
    EXPECT_FALSE(Record(cart)->IsVisible());
    EXPECT_TRUE(Commands().empty());

    // Loaded again, it follows the battalion (the cart has a fight behavior:
    // the fighters' move).
    SetCartLoad(cart, 10);
    ASSERT_EQ(GetCarriedGoodAmount(cart), 10u);
    // Back to the real turn, which is lower than the last ones passed in the loop; the move still
    // goes out in this very update.
    EXPECT_EQ(goal.Update(Turn()), GOAL_STATUS_ACTIVE);
    EXPECT_NE(dynamic_cast<CGoalUnitMoveTo*>(goal.GetCurrentSubGoal()), nullptr);
    EXPECT_EQ(TakeIds(), std::vector<uint32_t>{UNIT_COMMAND_MOVE});
}

// --- storage
// ------------------------------------------------------------------------------

TEST_F(UnitGoalTest, UnitGoalsKeepTheirClassAndMembersThroughStorage) {
    const uint32_t catapult = Unit("U_MilitaryCatapult", 4000.0f, 4000.0f);
    Register(catapult);
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        using TMake = std::function<std::unique_ptr<CGoalUnitBase>()>;
        // Factories rather than finished goals, because each goal is given away to a slot and both
        // modes need fresh ones. The member values are chosen to be told apart from defaults, such
        // as 640 with direction 2.
        const TMake makers[] = {
            [&] { return std::make_unique<CGoalUnitMoveTo>(1, m_Sword, 1, C2DVector(3000.0f, 2500.0f), 0.25f); },
            [&] { return std::make_unique<CGoalUnitAttack>(1, m_Sword, catapult, true); },
            [&] { return std::make_unique<CGoalUnitGuardEntity>(1, m_Sword, catapult); },
            [&] { return std::make_unique<CGoalUnitAccompanyUnit>(1, m_Sword, catapult, 640.0f, 2); },
            [&] { return std::make_unique<CGoalUnitControlAmmoCart>(1, m_Sword, catapult, 640.0f, 2); },
        };
        for (const TMake& make : makers) {
            // Held by a slot, as the unit records hold them, and read back
            // through the class factory.
            std::unique_ptr<CGoalUnitBase> goal = make();
            // The slot takes ownership in SetGoal, so this plain pointer is kept for the
            // comparisons and may be used only until the slot is reset.
            CGoalUnitBase* original = goal.get();
            CGoalSlot slot;
            slot.SetGoal(std::move(goal));
            CGoalSlot copy;
            Testing::ReadFromBlock(copy, Testing::WriteInBlock(slot, mode));
            auto* read = dynamic_cast<CGoalUnitBase*>(copy.GetGoal());
            ASSERT_NE(read, nullptr);
            // The cast above proves only the base class; the identifier shows that the same
            // concrete goal was made again.
            EXPECT_EQ(read->GetClassIdentifier(), original->GetClassIdentifier());
            EXPECT_EQ(read->GetUnitID(), m_Sword);
            EXPECT_EQ(read->GetOwnerID(), 1);
            EXPECT_EQ(read->GetGoalStatus(), original->GetGoalStatus());
            if (auto* move = dynamic_cast<CGoalUnitMoveTo*>(read)) {
                const auto* before = dynamic_cast<CGoalUnitMoveTo*>(original);
                EXPECT_EQ(move->GetLastCmdTurn(), before->GetLastCmdTurn());
                EXPECT_FLOAT_EQ(move->GetTargetPosition().X, before->GetTargetPosition().X);
                EXPECT_FLOAT_EQ(move->GetTargetPosition().Y, before->GetTargetPosition().Y);
            }
            if (auto* attack = dynamic_cast<CGoalUnitAttack*>(read)) EXPECT_EQ(attack->GetTargetUnitID(), catapult);
            if (auto* accompany = dynamic_cast<CGoalUnitAccompanyUnit*>(read)) {
                C2DVector a;
                C2DVector b;
                float orientation = 0.0f;
                // Distance and direction are compared through the position they produce. Both
                // goals work from the same catapult, which does not move in between, so equal
                // positions mean that the stored values agree.
                ASSERT_TRUE(dynamic_cast<CGoalUnitAccompanyUnit*>(original)->GetWantedPosition(a, orientation));
                ASSERT_TRUE(accompany->GetWantedPosition(b, orientation));
                EXPECT_FLOAT_EQ(a.X, b.X);
                EXPECT_FLOAT_EQ(a.Y, b.Y);
            }
            // Ends the original goal; its plain pointer must not be used after this.
            slot.Reset();
        }
        // Drops anything recorded during this pass, so the next mode starts with an empty list.
        Commands().clear();
    }
}

}  // namespace
