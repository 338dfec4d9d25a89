// Battalions guard carts, crew war machines and open wall gates on the
// running logic over the sample data: the entertainer cart guarded at the
// pace of the slowest soldier and in the guards' sector kind, the catapult
// as an attachable war machine taken from the enemy and left when its crew
// is short, and a battalion opening a gate through one of its turrets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/DeferredScriptCalls.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/AttachableWarMachineBehavior.h"
#include "EGameLogic/Military/Commands/MilCommandGuard.h"
#include "EGameLogic/Military/Commands/MilCommandLeaderBattle.h"
#include "EGameLogic/Military/Commands/MilCommandPathToGuardTarget.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierOperateWarMachine.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachine.h"
#include "EGameLogic/Military/Commands/MilIdleCommand.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Paths/WalkDistance.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"
#include "GGlue/SampleData/tests/RecordingAI.h"

namespace GGlue::SampleData {
namespace {

// Walks as the crow flies, except to places that cannot be reached;
// installed while it lives.
class CWmWalks final : public EGL::IWalkDistanceService {
public:
    // Members are initialised in the order they are declared, so the list of closed places is
    // filled before the service is installed and can be asked.
    explicit CWmWalks(std::vector<EGL::C2DVector> closed)
        : m_Closed(std::move(closed)), m_Before(EGL::SetWalkDistanceService(this)) {}
    // Puts back the service found at construction. Two of these must therefore end in the reverse
    // order of their making, or one that is already gone would be installed again.
    ~CWmWalks() { EGL::SetWalkDistanceService(m_Before); }
    // A copy would put the earlier service back when it ends, while the first object still counts
    // on being installed.
    CWmWalks(const CWmWalks&) = delete;
    CWmWalks& operator=(const CWmWalks&) = delete;
    // Only the two positions count; the other arguments are ignored. A closed place blocks walks
    // that end there, not walks that start there.
    float GetWalkDistance(int32_t, int32_t, const EGL::C2DVector& from, const EGL::C2DVector& to, float,
                          int32_t) const override {
        for (const EGL::C2DVector& closed : m_Closed) {
            // Within one unit counts as the same place, so a target need not match the listed
            // position to the last bit.
            if (to.GetDistance(closed) < 1.0f) return EGL::CWalkDistance::kUnreachable;
        }
        return from.GetDistance(to);
    }

private:
    std::vector<EGL::C2DVector> m_Closed;
    // Held only to be put back, not owned.
    const EGL::IWalkDistanceService* m_Before;
};

// Orders battalions about and reads the result from their command stacks and from the links
// between entities. The helpers take ids and look the objects up on each call, which lets a test
// go on with the same ids after Reload() or Restore(); pointers taken before are not carried
// across.
class GuardOnSampleDataTest : public CBattalionSampleWorld {
protected:
    static uint32_t MoveList(uint32_t leader) { return LeaderFight(leader)->GetMoveTaskList(); }
    static EGL::CMovementBehaviorBase* Movement(uint32_t id) {
        return Entity(id)->GetBehavior<EGL::CMovementBehaviorBase>();
    }
    // The entity is sent to walk to the position.
    static void SendTo(uint32_t id, const EGL::C2DVector& position) {
        EGL::CEventPosition walk(0x20003, position);
        Entity(id)->HandleEvent(walk);
    }
    static const EGL::CMilCommand* Top(uint32_t leader) { return LeaderFight(leader)->CommandStack.GetTop(); }
    // An empty command stack counts as no match, so a leader whose last command has ended can be
    // asked as well. The leader itself must exist.
    static bool TopIs(uint32_t leader, uint32_t classId) {
        const EGL::CMilCommand* top = Top(leader);
        return top != nullptr && top->GetClassIdentifier() == classId;
    }
    // Runs turns until the leader's top command is of the class (true) or
    // the turns are used up.
    bool RunUntilTop(uint32_t leader, uint32_t classId, int32_t limit) {
        // Looks before each turn, so a command that is already on top costs no turn; the check
        // after the loop covers the last turn run.
        for (int32_t turn = 0; turn < limit; ++turn) {
            if (TopIs(leader, classId)) return true;
            Turns(1);
        }
        return TopIs(leader, classId);
    }
    // The direction matters: the unit is the observer, the one that holds the link to the other.
    static bool Observes(uint32_t unit, int32_t type, uint32_t other) {
        return Entity(unit)->ObservesEntity(type, other);
    }
    // The guard command set on the leader and started at once.
    EGL::CMilCommandGuard* Guard(uint32_t leader, uint32_t guarded) {
        EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
        // The tests hand commands made with new to SetCommand() and do not delete them. Start() is
        // called here rather than left to a turn, and the state is then set to running by hand, so
        // the effects of starting can be checked before the logic moves on.
        auto* guard = new EGL::CMilCommandGuard(fight, MoveList(leader), guarded);
        fight->SetCommand(guard);
        guard->Start();
        guard->State = EGL::CMilCommand::StateRunning;
        return guard;
    }
    const EGL::SDeferredScriptCall* LastQueuedCall() {
        const EGL::CDeferredScriptCalls& calls = Logic().GetDeferredScriptCalls();
        // The newest record is at count - 1. With an empty queue that index would wrap below zero,
        // so null is returned instead.
        return calls.GetCount() != 0 ? &calls.GetRecord(calls.GetCount() - 1) : nullptr;
    }
    // The leader is set to walk to the entity and guard it, to the war
    // machine and crew it.
    static void WalkToGuard(uint32_t leader, uint32_t target) {
        EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
        // Unlike Guard(), this only sets the command; the tests run a turn before they look for
        // the approach link.
        fight->SetCommand(new EGL::CMilCommandPathToGuardTarget(fight, MoveList(leader), target));
    }
    static void WalkToMachine(uint32_t leader, uint32_t machine) {
        EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
        fight->SetCommand(new EGL::CMilCommandPathToWarMachine(fight, MoveList(leader), machine));
    }
    // The leader walks off to a new, plain command.
    static void Drop(uint32_t leader) {
        EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
        // Replacing the command makes the old one give up what it holds. The tests check this
        // right after the call, with no turn in between.
        fight->SetCommand(new EGL::CMilIdleCommand(fight, 0));
    }
};

// --- the war machine's mark -------------------------------------------------------------------------

TEST_F(GuardOnSampleDataTest, TheCatapultIsAnAttachableWarMachineThatIsNotAskedToBeGuarded) {
    const uint32_t catapult = Make("U_MilitaryCatapult", 3000.0f, 3000.0f, 1);
    const uint32_t cart = Make("U_EntertainerCart", 5000.0f, 3000.0f, 1);
    ASSERT_NE(catapult, 0u);
    ASSERT_NE(cart, 0u);
    auto* machine = Entity(catapult)->GetBehavior<EGL::CAttachableWarMachineBehavior>();
    ASSERT_NE(machine, nullptr);
    // The radius of 300 and the crew of 3 come from the sample data; the test in which a battalion
    // loses four soldiers builds on that crew size.
    EXPECT_FLOAT_EQ(machine->GetGuardRadius(), 300.0f);
    EXPECT_EQ(Entity(catapult)->GetBehavior<EGL::CStationaryFightBehavior>()->GetStationaryProps()->OperatingSoldierCount,
              3);
    // The second pass puts the same questions to the entities after a reload, so the answers must
    // not hang on anything set only when an entity is made.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "made" : "reloaded");
        struct SCase {
            uint32_t Entity;
            bool Asked;
            bool Answer;
        };
        // The catapult says yes; the cart leaves the asker's word.
        for (const SCase& c : {SCase{catapult, false, true}, SCase{cart, false, false}, SCase{cart, true, true}}) {
            // Result carries a value in and out. The cart is asked once with false and once with
            // true and must return each as given; one question alone could not tell "no" from "not
            // answered".
            EGL::CEventGetValueBool query(EGL::CAttachableWarMachineBehavior::kQueryIsAttachableWarMachine);
            query.Result = c.Asked;
            Entity(c.Entity)->HandleEvent(query);
            EXPECT_EQ(query.Result, c.Answer) << c.Entity;
        }
        // The guardable query stays unanswered by the machine.
        EGL::CEventGuardableQuery guardable(EGL::CGuardableBehavior::kEventGuardableQuery);
        // -1 is neither yes nor no, so finding it again shows that the catapult did not touch the
        // query, while the cart writes 1.
        guardable.Value = -1;
        Entity(catapult)->HandleEvent(guardable);
        EXPECT_EQ(guardable.Value, -1);
        EGL::CEventGuardableQuery cartQuery(EGL::CGuardableBehavior::kEventGuardableQuery);
        cartQuery.Value = -1;
        Entity(cart)->HandleEvent(cartQuery);
        EXPECT_EQ(cartQuery.Value, 1);
        if (pass == 0) Reload();
    }
}

TEST_F(GuardOnSampleDataTest, AWarMachinesGuardRadiusReadsAsNoneUnlessItIsAPlaceOnTheMap) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinite = std::numeric_limits<float>::infinity();
    struct SCase {
        float Stored;
        float Read;
    };
    // Zero is kept as it is. Below zero, not a number, infinite and 2,000,000 all read back as 0.
    for (const SCase& c : {SCase{300.0f, 300.0f}, SCase{0.0f, 0.0f}, SCase{-5.0f, 0.0f}, SCase{kNaN, 0.0f},
                           SCase{kInfinite, 0.0f}, SCase{2.0e6f, 0.0f}}) {
        SCOPED_TRACE(c.Stored);
        EGL::CAttachableWarMachineBehaviorProps stored;
        // The field is set directly, so it can hold even a NaN, and then goes through the written
        // form into a fresh object.
        stored.GuardRadius = c.Stored;
        EGL::CAttachableWarMachineBehaviorProps read;
        EGL::Testing::ReadSerialized(read, EGL::Testing::WriteSerialized(stored, 1));
        EXPECT_EQ(read.GuardRadius, c.Read);
    }
}

// --- guarding a cart ---------------------------------------------------------------------------------

TEST_F(GuardOnSampleDataTest, AGuardedCartKeepsThePaceOfTheSlowestSoldierAndTheGuardsSectorKindUntilDropped) {
    const uint32_t leader = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t cart = Make("U_EntertainerCart", 4600.0f, 4000.0f, 1);
    ASSERT_NE(leader, 0u);
    ASSERT_NE(cart, 0u);
    Turns(2);
    EGL::CEntity* guarded = Entity(cart);
    // Both speeds are noted before anything is changed, as dropping the guard has to bring back
    // exactly these.
    const float cartSpeed = Movement(cart)->DefaultSpeed;
    const uint32_t slow = Soldiers(leader).front();
    const float soldierSpeed = Movement(slow)->DefaultSpeed;
    // One soldier is slowed to 100, so a cart speed of 100 can be traced to the slowest soldier
    // and not to the leader or to the cart itself.
    Movement(slow)->SetSpeed(100.0f);
    // The cart moves as civil units do; the guards as the military.
    guarded->PlayerSectorType = 1;
    const int32_t guardsKind = EntityAs<EGL::CMovingEntity>(leader)->GetPlayerSectorType();
    // The two kinds must differ, or the change to the guards' kind and back again could not be
    // seen.
    ASSERT_NE(guardsKind, 1);
    {
        // The inner block ends the recorder straight after the start, so exactly one message is
        // expected from it.
        CSampleAIRecorder ai;
        Guard(leader, cart);
        EXPECT_EQ(ai.Told, std::vector<std::string>{"guard 1 " + std::to_string(cart) + " " + std::to_string(leader)});
    }
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_GUARDTARGET, cart));
    // No turn has run since Guard(): starting the command alone makes the link, sets speed and
    // sector kind, and puts the leader, 600 units away until then, onto the cart.
    EXPECT_FLOAT_EQ(Movement(cart)->DefaultSpeed, 100.0f);
    EXPECT_EQ(guarded->PlayerSectorType, guardsKind);
    EXPECT_TRUE(Entity(leader)->Position.IsNearlyEqual(guarded->Position, 0.01f));
    // While guarding, the leader cannot be selected; the flag comes back when the command is
    // dropped.
    EXPECT_EQ(Entity(leader)->EntityFlags & EGL::CMilCommandGuard::kEntityFlagSelectable, 0u);
    // The script is told through a queued call, with the leader in slot 0 and the cart in slot 2.
    const EGL::SDeferredScriptCall* call = LastQueuedCall();
    ASSERT_NE(call, nullptr);
    EXPECT_STREQ(call->Name.c_str(), "GameCallback_Feedback_StartGuarding");
    EXPECT_EQ(call->Integers[0], static_cast<int32_t>(leader));
    EXPECT_EQ(call->Integers[2], static_cast<int32_t>(cart));

    // The cart drives off: the leader goes along on it, across a reload.
    SendTo(cart, EGL::C2DVector(7000.0f, 4000.0f));
    // The reload splits the twenty turns in half, so link, speed and sector kind have to survive
    // it in the middle of the drive.
    Turns(10);
    Reload();
    Turns(10);
    ASSERT_TRUE(TopIs(leader, EGL::CMilCommandGuard::kClassId));
    // At 100 a second, twenty turns of a tenth of a second make 200 units: from 4600 the cart
    // should be near 4800. More than 4700 shows that it drove, and less than 4815 that it did not
    // use its own pace.
    EXPECT_GT(Entity(cart)->Position.X, 4700.0f);
    // Twenty turns at the slow soldier's 100 a second; the leader on the
    // cart as it stood when the leader moved in this turn.
    EXPECT_LT(Entity(cart)->Position.X, 4600.0f + 200.0f + 15.0f);
    // The cart does 10 units a turn, so 12 allows the leader to be one turn behind with 2 units to
    // spare.
    EXPECT_LT(Entity(leader)->Position.GetDistance(Entity(cart)->Position), 12.0f);
    EXPECT_EQ(Entity(cart)->PlayerSectorType, guardsKind);
    EXPECT_FLOAT_EQ(Movement(cart)->DefaultSpeed, 100.0f);

    // Dropped: every speed and the cart's own sector kind come back.
    Drop(leader);
    EXPECT_FALSE(Observes(leader, EGL::ATTACHMENT_LEADER_GUARDTARGET, cart));
    EXPECT_FLOAT_EQ(Movement(cart)->DefaultSpeed, cartSpeed);
    // The soldier, too, returns to the speed it had before the test slowed it, not to the 100 it
    // had when the guarding began.
    EXPECT_FLOAT_EQ(Movement(slow)->DefaultSpeed, soldierSpeed);
    EXPECT_EQ(Entity(cart)->PlayerSectorType, 1);
    EXPECT_NE(Entity(leader)->EntityFlags & EGL::CMilCommandGuard::kEntityFlagSelectable, 0u);
}

TEST_F(GuardOnSampleDataTest, WhileTheCartMovesTheGuardsFightOnlyTheirAttackersAndNeverABuilding) {
    MakeHostile(1, 2);
    const uint32_t leader = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t enemy = Battalion("U_MilitarySword", 4000.0f, 4600.0f, 2);
    const uint32_t cart = Make("U_EntertainerCart", 4000.0f, 3600.0f, 1);
    const uint32_t bakery = Make("B_Bakery", 6000.0f, 6000.0f, 2);
    ASSERT_NE(enemy, 0u);
    ASSERT_NE(bakery, 0u);
    Turns(2);
    // The command is kept to be asked directly; no reload follows in this test, so the pointer
    // stays usable.
    EGL::CMilCommandGuard* guard = Guard(leader, cart);
    SendTo(cart, EGL::C2DVector(1000.0f, 3600.0f));
    Turns(2);
    // The rule under test is the one for guards on the move, so the leader has to be moving with
    // the cart before any target is offered.
    ASSERT_TRUE(EntityAs<EGL::CMovingEntity>(leader)->IsMoving());
    const uint32_t soldier = Soldiers(enemy).front();
    EGL::SAttackChoice choice;
    EXPECT_FALSE(guard->OnTargetInRange(soldier, choice)) << "walking past an enemy that does not attack";
    // A refused target must leave nothing behind: no battle is scheduled.
    EXPECT_EQ(LeaderFight(leader)->ScheduleStack.GetTop(), nullptr);
    // The enemy battalion attacks the guards: its soldiers are fought back.
    Entity(enemy)->AttachEntity(EGL::ATTACHMENT_ATTACKER_TARGET, leader, 0, 0);
    // The attack link runs from leader to leader, yet the enemy's soldier counts as an attacker: a
    // leader's attack stands for the whole battalion.
    EXPECT_TRUE(guard->IsAttackerOfUnit(soldier));
    // The bakery belongs to a hostile player and is refused even while the guards are under
    // attack.
    EXPECT_FALSE(guard->OnTargetInRange(bakery, choice));
    EXPECT_TRUE(guard->OnTargetInRange(soldier, choice));
    // The accepted target puts a battle on the schedule stack, which is separate from the command
    // stack that holds the guard command.
    const EGL::CMilCommand* battle = LeaderFight(leader)->ScheduleStack.GetTop();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->GetClassIdentifier(), EGL::CMilCommandLeaderBattle::kClassId);
}

TEST_F(GuardOnSampleDataTest, GuardingEndsWithTheLeaderInFrontOfACartThatGoesInsideOrDies) {
    const uint32_t leader = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t bakery = Make("B_Bakery", 7000.0f, 7000.0f, 1);
    ASSERT_NE(bakery, 0u);
    Turns(2);
    // Both passes use the same leader but a new cart, so the first pass has to leave the leader
    // without a guard command.
    for (const bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "dies" : "goes inside");
        const uint32_t cart = Make("U_EntertainerCart", 4600.0f, 4000.0f, 1);
        Turns(1);
        Entity(cart)->PlayerSectorType = 1;
        const float cartSpeed = Movement(cart)->DefaultSpeed;
        EGL::CMilCommandGuard* guard = Guard(leader, cart);
        // One turn lets the command place and turn the leader before the expected spot is worked
        // out from its position and orientation.
        Turns(1);
        EGL::CEntity* self = Entity(leader);
        // Worked out before the command ends, because ending it moves the leader. The offset is
        // both block radii along the leader's heading: with radii of 100 and 50 and orientation 0,
        // the spot would be 150 units further along x.
        const EGL::C2DVector front =
            self->Position + EGL::C2DVector(Entity(cart)->GetBlockRadius() + self->GetBlockRadius(), 0.0f)
                                 .GetRotated(self->Orientation);
        if (dies) {
            Entity(cart)->Hurt(Entity(cart)->Health);
        } else {
            // The link to the building is made by hand; it alone is what counts as having gone
            // inside.
            Entity(cart)->AttachEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, bakery, 0, 0);
        }
        // Both ways finish the command, but the returned value differs: 0 for a dead cart, and the
        // full 1000 passed in for one that went inside.
        EXPECT_EQ(guard->Execute(1000), dies ? 0 : 1000);
        EXPECT_EQ(guard->State, EGL::CMilCommand::StateFinished);
        // Stepping out and the speed are checked only for the cart that lives on.
        if (!dies) {
            EXPECT_TRUE(Entity(leader)->Position.IsNearlyEqual(front, 1.0f)) << "steps out in front of the cart";
            EXPECT_FLOAT_EQ(Movement(cart)->DefaultSpeed, cartSpeed);
        }
        Turns(1);
        EXPECT_FALSE(TopIs(leader, EGL::CMilCommandGuard::kClassId));
        // A dead cart may be gone by now, hence the null check. The one that went inside still
        // exists, must have its own sector kind back, and is taken out of the bakery again.
        if (EGL::CEntity* still = Entity(cart)) {
            EXPECT_EQ(still->PlayerSectorType, 1);
            EXPECT_FALSE(still->HasGuardTarget());
            still->DetachEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, bakery, false);
        }
    }
}

// --- walking to a guard target ------------------------------------------------------------------------

TEST_F(GuardOnSampleDataTest, ALeaderWalksToTheCartAndGuardsItWhileASecondBattalionGivesUpAtOnce) {
    const uint32_t leader = Battalion("U_MilitarySword", 3000.0f, 4000.0f, 1);
    const uint32_t other = Battalion("U_MilitarySword", 3000.0f, 6000.0f, 1);
    const uint32_t cart = Make("U_EntertainerCart", 5500.0f, 4000.0f, 1);
    Turns(2);
    // Called away on the way, the leader leaves no approach link behind.
    WalkToGuard(leader, cart);
    // The approach link appears only once a turn has started the command.
    Turns(1);
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, cart));
    Drop(leader);
    EXPECT_FALSE(Observes(leader, EGL::ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, cart));
    // The link is checked from the cart's side as well: a leftover there would still count the
    // leader as on its way.
    EXPECT_EQ(Entity(cart)->ObserverEntities.Count(EGL::ATTACHMENT_LEADER_APPROACHING_GUARDTARGET), 0u);
    WalkToGuard(leader, cart);
    // 600 turns, or 60 seconds, are only an upper limit for the way of about 2500 units; the run
    // stops as soon as the guard command is on top.
    ASSERT_TRUE(RunUntilTop(leader, EGL::CMilCommandGuard::kClassId, 600));
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_GUARDTARGET, cart));
    EXPECT_FALSE(Observes(leader, EGL::ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, cart));
    // The cast holds because the line that ran the turns has already asserted the class of the top
    // command.
    EXPECT_EQ(static_cast<const EGL::CMilCommandGuard*>(Top(leader))->GuardTargetID, static_cast<int32_t>(cart));

    // The cart is guarded already: the second battalion does not set out.
    WalkToGuard(other, cart);
    Turns(2);
    EXPECT_FALSE(TopIs(other, EGL::CMilCommandPathToGuardTarget::kClassId));
    EXPECT_FALSE(Observes(other, EGL::ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, cart));
    // Still within 50 units of where it was made: the battalion did not march off and turn back.
    EXPECT_TRUE(Entity(other)->Position.IsNearlyEqual(EGL::C2DVector(3000.0f, 6000.0f), 50.0f));
}

TEST_F(GuardOnSampleDataTest, TheWayToAMovingTargetIsPlannedAnewWhenItTurnsOffByMoreThanAboutFortySevenDegrees) {
    const uint32_t leader = Battalion("U_MilitarySword", 3000.0f, 3000.0f, 1);
    const uint32_t cart = Make("U_EntertainerCart", 6000.0f, 3000.0f, 1);
    Turns(2);
    // The command is not set on the leader, only asked. Since it is never started, the positions
    // it planned for are filled in by hand.
    EGL::CMilCommandPathToGuardTarget command(LeaderFight(leader), MoveList(leader), cart);
    command.TargetPos = EGL::C2DVector(6000.0f, 3000.0f);
    command.MarkerPos = EGL::C2DVector(6000.0f, 3000.0f);
    // All angles are measured from the leader, so it is put on the exact spot again after the two
    // turns.
    Entity(leader)->SetPosition(EGL::C2DVector(3000.0f, 3000.0f));
    // Pi divided by 180, to turn degrees into radians.
    constexpr float kDeg = 0.017453292f;
    struct SCase {
        const char* Name;
        float Distance;
        float Degrees;
        bool Moved;
    };
    // The direction decides, not the distance covered: 40 degrees at 3000 units puts the cart
    // about 2052 units from the planned target, and the plan is kept; 50 degrees makes it about
    // 2536, and a new one is due. Coming 500 units nearer on the same line changes nothing.
    for (const SCase& c : {SCase{"not moved", 3000.0f, 0.0f, false}, SCase{"on along the way", 2500.0f, 0.0f, false},
                           SCase{"40 degrees off", 3000.0f, 40.0f, false},
                           SCase{"50 degrees off", 3000.0f, 50.0f, true}, SCase{"close by", 150.0f, 90.0f, true}}) {
        SCOPED_TRACE(c.Name);
        Entity(cart)->SetPosition(EGL::C2DVector(3000.0f, 3000.0f) +
                                  EGL::C2DVector(c.Distance, 0.0f).GetRotated(c.Degrees * kDeg));
        EXPECT_EQ(command.HasTargetMoved(*Entity(cart)), c.Moved);
    }
}

// --- war machines -------------------------------------------------------------------------------------

TEST_F(GuardOnSampleDataTest, ABattalionReachingAnEnemyCatapultCapturesItAndCrewsItUnderItsNewID) {
    MakeHostile(1, 2);
    const uint32_t leader = Battalion("U_MilitarySword", 3000.0f, 4000.0f, 1);
    const uint32_t machine = Make("U_MilitaryCatapult", 4500.0f, 4000.0f, 2);
    ASSERT_NE(machine, 0u);
    Turns(2);
    // Made before the march, so that it hears both the guard message and the crew message.
    CSampleAIRecorder ai;
    WalkToMachine(leader, machine);
    Turns(1);
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE, machine));
    ASSERT_TRUE(RunUntilTop(leader, EGL::CMilCommandAttachedToWarMachine::kClassId, 600));
    // Five more turns show that the command stays on top after the catapult has been replaced by a
    // new entity.
    Turns(5);
    ASSERT_TRUE(TopIs(leader, EGL::CMilCommandAttachedToWarMachine::kClassId));
    const auto* attached = static_cast<const EGL::CMilCommandAttachedToWarMachine*>(Top(leader));
    // The old id leads nowhere after the capture; the command carries the new one, and the
    // leader's war machine id and guard link have to agree with it.
    const auto captured = static_cast<uint32_t>(attached->GuardTargetID);
    EXPECT_EQ(Entity(machine), nullptr) << "the enemy's catapult is made anew for player 1";
    ASSERT_NE(Entity(captured), nullptr);
    EXPECT_EQ(Entity(captured)->PlayerID, 1);
    EXPECT_EQ(EntityAs<EGL::CMilitaryLeader>(leader)->GetWarMachineID(), captured);
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_GUARDTARGET, captured));
    // Neither kind of approach link may outlive the arrival, whichever machine it pointed to.
    EXPECT_FALSE(Entity(leader)->ObservesEntityOfType(EGL::ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE));
    EXPECT_FALSE(Entity(leader)->ObservesEntityOfType(EGL::ATTACHMENT_LEADER_APPROACHING_GUARDTARGET));
    EXPECT_TRUE(Entity(captured)->GetBehavior<EGL::CStationaryFightBehavior>()->HasEnoughWarMachineCrew());
    // The guard message is the last one told; the crew message is searched for, since its place in
    // the list is not fixed here.
    EXPECT_EQ(ai.Told.back(), "guard 1 " + std::to_string(captured) + " " + std::to_string(leader));
    EXPECT_NE(std::find(ai.Told.begin(), ai.Told.end(), "crew " + std::to_string(leader) + " 1"), ai.Told.end());
    int32_t operating = 0;
    for (uint32_t soldier : Soldiers(leader)) {
        const EGL::CMilCommand* top = SoldierFight(soldier)->CommandStack.GetTop();
        // The comparison adds 1 or 0. A soldier with an empty command stack adds 0, and no exact
        // number is asked for.
        operating += top != nullptr && top->GetClassIdentifier() == EGL::CMilCommandSoldierOperateWarMachine::kClassId;
    }
    EXPECT_GT(operating, 0);
}

TEST_F(GuardOnSampleDataTest, OtherApproachersLoseTheirLinkAndACrewShortOfThreeLetsTheLeaderStepOff) {
    // The leader starts 700 units from the machine and the late battalion 3000, so it is clear who
    // gets there first.
    const uint32_t leader = Battalion("U_MilitarySword", 3800.0f, 4000.0f, 1);
    const uint32_t late = Battalion("U_MilitarySword", 1500.0f, 4000.0f, 1);
    const uint32_t machine = Make("U_MilitaryCatapult", 4500.0f, 4000.0f, 1);
    Turns(2);
    // Both may set out for the same machine; it is the arrival of the first that ends the way of
    // the other.
    for (uint32_t id : {leader, late}) WalkToMachine(id, machine);
    Turns(1);
    EXPECT_TRUE(Observes(late, EGL::ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE, machine));
    ASSERT_TRUE(RunUntilTop(leader, EGL::CMilCommandAttachedToWarMachine::kClassId, 600));
    Turns(1);
    // The machine belongs to the battalion's own player, so it is not made anew as a captured one
    // is, and its first id stays good for the rest of the test.
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine));
    EXPECT_FALSE(Observes(late, EGL::ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE, machine));
    // The late battalion loses the walking command along with the link, so it does not march on to
    // a machine that is taken.
    EXPECT_FALSE(TopIs(late, EGL::CMilCommandPathToWarMachine::kClassId));

    // Four of six soldiers fall: two are short of the crew of three.
    std::vector<uint32_t> soldiers = Soldiers(leader);
    // The list was taken before the first death, so the index names the same soldier throughout.
    // Damage equal to the full health kills.
    for (size_t i = 0; i < 4; ++i) Entity(soldiers[i])->Hurt(Entity(soldiers[i])->Health);
    // The crew is not expected to give up at once; up to 100 turns are allowed, and the loop ends
    // as soon as the command is gone.
    for (int32_t turn = 0; turn < 100 && TopIs(leader, EGL::CMilCommandAttachedToWarMachine::kClassId); ++turn) {
        Turns(1);
    }
    EXPECT_FALSE(TopIs(leader, EGL::CMilCommandAttachedToWarMachine::kClassId));
    EXPECT_FALSE(Observes(leader, EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine));
    EXPECT_FALSE(Observes(leader, EGL::ATTACHMENT_LEADER_GUARDTARGET, machine));
    const float apart = Entity(leader)->Position.GetDistance(Entity(machine)->Position);
    EXPECT_GT(apart, 1.0f) << "beside the machine, not on it";
    EXPECT_LT(apart, 1000.0f);
    // Leaving the machine makes the leader selectable again, just as dropping a guarded cart does.
    EXPECT_NE(Entity(leader)->EntityFlags & EGL::CMilCommandGuard::kEntityFlagSelectable, 0u);
}

// --- gates --------------------------------------------------------------------------------------------

class GateOnSampleDataTest : public GuardOnSampleDataTest {
protected:
    // A closed gate from (3000, 6000) to (6000, 6000) between two turrets.
    void SetUpGate() {
        m_First = Make("B_WallTurret_ME", 3000.0f, 6000.0f);
        m_Second = Make("B_WallTurret_ME", 6000.0f, 6000.0f);
        m_Gate = Make("B_WallGate_ME", 4500.0f, 6000.0f);
        // The lookup also gives null when the entity is not a wall gate, so this covers the type
        // as well as the making.
        ASSERT_NE(Gate(), nullptr);
        // The three parts are made one by one and know nothing of each other here; the choice of a
        // turret needs both ends entered.
        Gate()->FirstTurret = m_First;
        Gate()->SecondTurret = m_Second;
        // The second argument is the state the gate has at the time of the call, as in the other
        // calls in these tests.
        Gate()->SetGateState(EGL::CWallGate::GateClosed, Gate()->GetGateState());
    }
    EGL::CWallGate* Gate() const { return EntityAs<EGL::CWallGate>(m_Gate); }
    EGL::C2DVector Entrance(uint32_t turret) const { return EntityAs<EGL::CWallTurret>(turret)->GetEntrancePosition(); }
    // Ids, not pointers, so that Gate() and Entrance() find the parts again after a reload; 0
    // until SetUpGate() has run.
    uint32_t m_First = 0;
    uint32_t m_Second = 0;
    uint32_t m_Gate = 0;
};

TEST_F(GateOnSampleDataTest, TheGateTurretIsTheNearerOnFootTheSecondOnEqualWalksAndNoneWithoutBothTurrets) {
    SetUpGate();
    const uint32_t leader = Battalion("U_MilitarySword", 4500.0f, 4000.0f, 1);
    Turns(2);
    // Walks end at the entrance, not at the turret's own position, so the closed places in the
    // cases have to be entrances too.
    const EGL::C2DVector first = Entrance(m_First);
    const EGL::C2DVector second = Entrance(m_Second);
    // Halfway between the entrances and 1500 units off their line. If they are 3000 apart, both
    // walks are about 2121 units; a shift of 100 to one side makes them about 2052 and 2193.
    const EGL::C2DVector middle((first.X + second.X) / 2.0f, first.Y - 1500.0f);
    struct SCase {
        const char* Name;
        EGL::C2DVector From;
        std::vector<EGL::C2DVector> Closed;
        bool SecondIsTurret;
        uint32_t Expected;
    };
    // Equal walks go to the second turret. A turret that cannot be reached loses to the other
    // whatever the distance, and without two real turrets even a reachable first one is not taken.
    for (const SCase& c : {SCase{"equal walks", middle, {}, true, m_Second},
                           SCase{"first nearer", middle - EGL::C2DVector(100.0f, 0.0f), {}, true, m_First},
                           SCase{"second nearer", middle + EGL::C2DVector(100.0f, 0.0f), {}, true, m_Second},
                           SCase{"second unreachable", middle, {second}, true, m_First},
                           SCase{"first unreachable", middle, {first}, true, m_Second},
                           SCase{"none reachable", middle, {first, second}, true, 0u},
                           SCase{"second end no turret", middle, {}, false, 0u}}) {
        SCOPED_TRACE(c.Name);
        // Installed for this case alone; the end of the loop body puts the former service back
        // before the next case sets its own closed places.
        CWmWalks walks(c.Closed);
        // The gate's own id serves as an entity that exists but is no turret. The field is written
        // on each pass, so one case does not carry over into the next.
        Gate()->SecondTurret = c.SecondIsTurret ? m_Second : m_Gate;
        Entity(leader)->SetPosition(c.From);
        EGL::CMilCommandOpenGate command(LeaderFight(leader), MoveList(leader), m_Gate);
        EXPECT_EQ(command.ChooseGateTurret(), c.Expected);
        if (c.Expected == 0) {
            // Without a turret the command ends as it starts.
            command.Start();
            EXPECT_EQ(command.State, EGL::CMilCommand::StateFinished);
        }
    }
}

TEST_F(GateOnSampleDataTest, ABattalionOpensAClosedGateFromItsTurretAndGuardsItButLeavesAnOpenGateAlone) {
    SetUpGate();
    const uint32_t leader = Battalion("U_MilitarySword", 4500.0f, 4000.0f, 1);
    Turns(2);
    struct SCase {
        const char* Name;
        int32_t Before;
        int32_t Opened;
        bool Guards;
    };
    for (const SCase& c : {SCase{"closed", EGL::CWallGate::GateClosed, EGL::CWallGate::GateGuarded, true},
                           SCase{"open", EGL::CWallGate::GateOpen, EGL::CWallGate::GateOpen, false}}) {
        SCOPED_TRACE(c.Name);
        // The first pass ends elsewhere, and only from here are the walks to both turrets equal.
        // The movement target is reset as well, or the leader would still be bound for the old
        // one.
        Entity(leader)->SetPosition(EGL::C2DVector(4500.0f, 4000.0f));
        EntityAs<EGL::CMovingEntity>(leader)->SetMovementTargetPosition(EGL::C2DVector(4500.0f, 4000.0f));
        // Only the leader was moved by hand; the twenty turns give the soldiers time to come
        // along.
        Turns(20);
        Gate()->SetGateState(c.Before, Gate()->GetGateState());
        EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
        auto* open = new EGL::CMilCommandOpenGate(fight, MoveList(leader), m_Gate);
        fight->SetCommand(open);
        Turns(1);
        // Copied now, because the command object must not be touched after the reload further
        // down.
        const auto turret = static_cast<uint32_t>(open->TurretID);
        EXPECT_EQ(turret, m_Second) << "equal walks";
        bool inside = false;
        // The link to the turret exists only while the battalion is inside, so it is looked for
        // before every turn and remembered. The reload at turn 40 makes the command go on from its
        // saved state.
        for (int32_t turn = 0; turn < 1500 && TopIs(leader, EGL::CMilCommandOpenGate::kClassId); ++turn) {
            inside = inside || Observes(leader, EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, turret);
            if (turn == 40) Reload();
            Turns(1);
        }
        // This holds for the open gate too: the battalion still goes through the turret, and then
        // neither changes the state nor stays on guard.
        EXPECT_TRUE(inside) << "the battalion went through the turret";
        EXPECT_FALSE(Observes(leader, EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, turret));
        EXPECT_EQ(Gate()->GetGateState(), c.Opened);
        EXPECT_EQ(TopIs(leader, EGL::CMilCommandGuardGate::kClassId), c.Guards);
        EXPECT_EQ(Observes(leader, EGL::ATTACHMENT_LEADER_OPEN_GATE, m_Gate), c.Guards);
        // Called away, the battalion leaves the gate as it found it.
        Drop(leader);
        // The closed gate goes from guarded back to closed; the open one was never changed and
        // stays open.
        EXPECT_EQ(Gate()->GetGateState(), c.Before);
        EXPECT_FALSE(Observes(leader, EGL::ATTACHMENT_LEADER_OPEN_GATE, m_Gate));
    }
}

TEST_F(GateOnSampleDataTest, TheEndOfTheGateGuardClosesTheGateOnlyWhileItIsStillHeldOpen) {
    SetUpGate();
    const uint32_t leader = Battalion("U_MilitarySword", 4500.0f, 5000.0f, 1);
    Turns(2);
    struct SCase {
        const char* Name;
        int32_t SetMeanwhile;  // -1: left as the battalion opened it
        int32_t After;
    };
    for (const SCase& c : {SCase{"still open", -1, EGL::CWallGate::GateClosed},
                           SCase{"opened for everyone meanwhile", EGL::CWallGate::GateOpen, EGL::CWallGate::GateOpen},
                           SCase{"switched to automatic", EGL::CWallGate::GateAutomatic,
                                 EGL::CWallGate::GateAutomatic}}) {
        SCOPED_TRACE(c.Name);
        // Each pass starts from a closed gate, as the one before may have left it open or
        // automatic.
        Gate()->SetGateState(EGL::CWallGate::GateClosed, Gate()->GetGateState());
        // Held open directly, without the walk through a turret. This has to come before the guard
        // command is pushed, since a gate that is not held open ends that command.
        Gate()->GuardGate();
        // Takes away the idle command left by the Drop() of the pass before.
        LeaderFight(leader)->ClearCommands();
        LeaderFight(leader)->PushGuardGateCommand(m_Gate);
        Turns(2);
        ASSERT_TRUE(TopIs(leader, EGL::CMilCommandGuardGate::kClassId));
        // -1 means hands off. The test for zero or more relies on no gate state being negative.
        if (c.SetMeanwhile >= 0) Gate()->SetGateState(c.SetMeanwhile, Gate()->GetGateState());
        Drop(leader);
        EXPECT_EQ(Gate()->GetGateState(), c.After);
    }
    // A gate not held open is not guarded at all.
    LeaderFight(leader)->ClearCommands();
    // The last pass left the gate automatic, so the command finds nothing to hold and must be gone
    // within two turns.
    LeaderFight(leader)->PushGuardGateCommand(m_Gate);
    Turns(2);
    EXPECT_FALSE(TopIs(leader, EGL::CMilCommandGuardGate::kClassId));
}

// Saved while the battalion is inside the turret on its way to the gate:
// the run resumed from that save ends, byte for byte, as the one that went
// through, with the gate held open and guarded.
TEST_F(GateOnSampleDataTest, OpeningAndGuardingAGateGoesOnTheSameAfterASaveInsideTheTurret) {
    SetUpGate();
    const uint32_t leader = Battalion("U_MilitarySword", 4500.0f, 4000.0f, 1);
    Turns(2);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
    fight->SetCommand(new EGL::CMilCommandOpenGate(fight, MoveList(leader), m_Gate));
    // Written after the command is set but before any turn runs, so the second run starts with the
    // same order still to be carried out.
    const std::string start = WriteSnapshot("gate-start");
    ASSERT_FALSE(start.empty());
    constexpr int32_t kTurns = 1200;
    Turns(kTurns);
    ASSERT_TRUE(TopIs(leader, EGL::CMilCommandGuardGate::kClassId));
    EXPECT_EQ(Gate()->GetGateState(), EGL::CWallGate::GateGuarded);
    const std::string straight = WriteSnapshot("gate-straight");

    Restore(start);
    int32_t turn = 0;
    // Steps one turn at a time to stop with the battalion inside. It is the second turret because
    // the leader stands where both walks are equal.
    for (; turn < kTurns && !Observes(leader, EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, m_Second); ++turn) Turns(1);
    // Reaching the limit would mean that the battalion was never inside, and the reload below
    // would then not test what it is for.
    ASSERT_LT(turn, kTurns) << "the battalion went into the turret";
    Reload();
    // Both runs must be equally long to be compared: if the battalion is inside after 300 turns,
    // 900 are left of the 1200.
    Turns(kTurns - turn);
    const std::string resumed = WriteSnapshot("gate-resumed");
    ExpectSameSnapshots(straight, resumed);
    RemoveSnapshots({start, straight, resumed});
}

// --- a battle ----------------------------------------------------------------------------------------

constexpr int32_t kWmBattleTurns = 1500;

// Player 1's swords attack player 2's, which guard their cart; a second
// battalion of player 1 takes player 2's catapult and shells the enemy
// with it.
TEST_F(GuardOnSampleDataTest, AGuardedCartAndACapturedCatapultEndTheBattleTheSameOnEveryRunAndAcrossASave) {
    MakeHostile(1, 2);
    const uint32_t attackers = Battalion("U_MilitarySword", 3000.0f, 4000.0f, 1);
    // The last argument is half a turn in radians, so the guards face the attackers, who come from
    // the side of smaller x.
    const uint32_t guards = Battalion("U_MilitarySword", 5200.0f, 4400.0f, 2, 3.1415927f);
    const uint32_t crew = Battalion("U_MilitarySword", 2000.0f, 6000.0f, 1);
    const uint32_t cart = Make("U_EntertainerCart", 5200.0f, 3600.0f, 2);
    const uint32_t machine = Make("U_MilitaryCatapult", 2600.0f, 6600.0f, 2);
    for (uint32_t id : {attackers, guards, crew, cart, machine}) ASSERT_NE(id, 0u);
    Turns(2);
    // Collected before the first blow, while every soldier is still listed; those who fall stay in
    // the outcome this way.
    std::vector<uint32_t> members = {attackers, guards, crew, cart, machine};
    for (uint32_t leader : {attackers, guards, crew}) {
        for (uint32_t id : Soldiers(leader)) members.push_back(id);
    }
    WalkToGuard(guards, cart);
    WalkToMachine(crew, machine);
    EGL::CQueuedEventAttack order(EGL::CStationaryFightBehavior::kOrderAttack, 0, static_cast<int32_t>(guards));
    Entity(attackers)->HandleEvent(order);
    // Written after all three orders are given, so each run from this save begins with the same
    // commands in place.
    const std::string start = WriteSnapshot("guards");
    ASSERT_FALSE(start.empty());

    bool guarded = false;
    uint32_t captured = 0;
    for (int32_t turn = 0; turn < kWmBattleTurns; ++turn) {
        Turns(1);
        // Remembered from turn to turn, because the cart may be dead or unguarded by the end. The
        // null check covers a cart that is gone.
        guarded = guarded || (Entity(cart) != nullptr && Entity(cart)->HasGuardTarget());
        if (const auto* leader = EntityAs<EGL::CMilitaryLeader>(crew)) {
            // Keeps the last id that was not 0, so a crew that later leaves the machine or dies
            // does not wipe it out.
            if (const uint32_t id = const_cast<EGL::CMilitaryLeader*>(leader)->GetWarMachineID()) captured = id;
        }
    }
    EXPECT_TRUE(guarded) << "the guards reached their cart";
    ASSERT_NE(captured, 0u) << "the crew took the catapult";
    // The captured catapult has a new id. Adding it to the list also means that the later runs
    // must hand out that same id to match the outcome.
    members.push_back(captured);
    const std::map<uint32_t, SUnitState> straight = Outcome(members);
    // At least one of the two leaders has to be gone: a fight that never came to blows would
    // repeat itself just as well and prove nothing.
    EXPECT_TRUE(Entity(attackers) == nullptr || Entity(guards) == nullptr)
        << Soldiers(attackers).size() << " against " << Soldiers(guards).size();
    ExpectNoDeadUnitLeft(members);
    const std::string straightState = WriteSnapshot("guards-straight");

    Restore(start);
    // The first repeat runs straight through, so a difference here would come from the run itself
    // and not from saving in the middle.
    Turns(kWmBattleTurns);
    EXPECT_EQ(Outcome(members), straight);
    const std::string again = WriteSnapshot("guards-again");
    ExpectSameSnapshots(straightState, again);

    Restore(start);
    // The second repeat is saved and loaded after 400 turns and runs the other 1100, which gives
    // the same 1500 in all.
    Turns(400);
    Reload();
    Turns(kWmBattleTurns - 400);
    EXPECT_EQ(Outcome(members), straight);
    ExpectNoDeadUnitLeft(members);
    const std::string resumed = WriteSnapshot("guards-resumed");
    ExpectSameSnapshots(straightState, resumed);
    RemoveSnapshots({start, straightState, again, resumed});
}

}  // namespace
}  // namespace GGlue::SampleData
