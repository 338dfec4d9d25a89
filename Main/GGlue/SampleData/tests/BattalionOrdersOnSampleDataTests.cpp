// The player's orders to a battalion on the running logic over the sample
// data: guard a cart, man a catapult, open a gate, kidnap a spouse, the
// capture of what a battalion is sent to fight, and a battalion that finds
// its siege tower without a crew.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Fight/MilEventQueue.h"
#include "EGameLogic/Military/Commands/MilCommandGuard.h"
#include "EGameLogic/Military/Commands/MilCommandLeaderBattle.h"
#include "EGameLogic/Military/Commands/MilCommandLeaderFollowSoldier.h"
#include "EGameLogic/Military/Commands/MilCommandMountWall.h"
#include "EGameLogic/Military/Commands/MilCommandPathToGuardTarget.h"
#include "EGameLogic/Military/Commands/MilCommandSiegeTowerBattalion.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierKidnap.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachine.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Military/SiegeTowerBehaviorProps.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"

namespace GGlue::SampleData {
namespace {

using L = EGL::CLeaderFightBehavior;

// Gives battalions orders in a running world and checks which command the leader would run next.
// Orders go in as events handled by the leader's entity or as net events posted to the logic; the
// leader's fight behavior answers with commands on two stacks, which the tests read back by class
// or by pointer. An unchanged pointer is the proof that a refused or repeated order left the
// running command alone, since a new command of the same class would pass a mere class check.
// Tests on the wall must build it first, because the climb uses the segment ID stored in the
// fixture.
class BattalionOrdersOnSampleDataTest : public CBattalionSampleWorld {
protected:
    // Unlike the base's helper for six soldiers, this one lets the count be chosen, which the
    // kidnap test needs for a battalion of one. The result is the leader's ID, and that ID is what
    // the other helpers take.
    uint32_t Swords(float x, float y, int32_t player, int32_t soldiers = 6) {
        return Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(x, y), 0.0f, player, soldiers, false);
    }
    // Hands the event straight to the leader's entity, without the net event in between, so its
    // effect can be checked right after the call with no turn run. The entity is dereferenced
    // unchecked: the leader must exist. The target may be an ID that names nothing, as the guard
    // test uses.
    static void Order(uint32_t leader, uint32_t order, uint32_t target, int32_t flag = 0) {
        EGL::CQueuedEventEntityID event(order, flag, static_cast<int32_t>(target));
        Entity(leader)->HandleEvent(event);
    }
    // Gives the battalion a running command, so that a later order has something to wait behind or
    // to replace.
    static void WalkTo(uint32_t leader, const EGL::C2DVector& position) {
        EGL::CQueuedEventMove event(EGL::CFightBehavior::kOrderMove, 0, position, 0.0f, false);
        Entity(leader)->HandleEvent(event);
    }
    // The command that runs next: the one scheduled on top, else the top.
    static const EGL::CMilCommand* Next(uint32_t leader) {
        // The scheduled command goes first because it can be a step inserted before the actual
        // order. On the wall, for instance, the dismount lies on the schedule stack while the walk
        // to the cart waits on the command stack, and the dismount is the answer here. Null comes
        // back only when both stacks are empty.
        L* fight = LeaderFight(leader);
        const EGL::CMilCommand* next = fight->ScheduleStack.GetTop();
        return next != nullptr ? next : fight->CommandStack.GetTop();
    }
    // Stands in 0 for a leader without any command, so callers can compare classes without a null
    // check.
    static uint32_t NextClass(uint32_t leader) {
        const EGL::CMilCommand* next = Next(leader);
        return next != nullptr ? next->GetClassIdentifier() : 0;
    }
    // RunUntil answers limit + 1 when the condition never held, so any result up to the limit
    // means success. The condition is tested before the first turn too: a command that is already
    // next succeeds in zero turns.
    bool RunUntilNext(uint32_t leader, uint32_t classId, int32_t limit) {
        return RunUntil([&] { return NextClass(leader) == classId; }, limit) <= limit;
    }
    // The direction matters: the unit is the one that holds the attachment and the other is what
    // it is attached to, so swapping the two IDs asks a different question.
    static bool Observes(uint32_t unit, int32_t type, uint32_t other) {
        return Entity(unit)->ObservesEntity(type, other);
    }
    // Turrets at (3000, 6000) and (6000, 6000) with a segment between them.
    void SetUpWall() {
        // The segment's middle lies halfway between the turrets, and FitSegment gives it a half
        // length of 1500, so it spans x from 3000 to 6000. Its eight soldier places then run from
        // 4500 - 700 = 3800 to 5200. The turrets must exist before the segment is linked to them.
        m_First = Make("B_WallTurret_ME", 3000.0f, 6000.0f);
        m_Second = Make("B_WallTurret_ME", 6000.0f, 6000.0f);
        m_Segment = Make("B_WallSegment_ME", 4500.0f, 6000.0f);
        ASSERT_TRUE(FitSegment(m_Segment, m_First, m_Second));
    }
    // The battalion climbs the segment.
    void Climb(uint32_t leader) {
        L* fight = LeaderFight(leader);
        // Sets the mount command directly instead of sending an order, since climbing is only the
        // starting point of the tests that use it.
        fight->SetCommand(new EGL::CMilCommandMountWall(fight, fight->GetMoveTaskList(), m_Segment));
        // Both conditions are needed: the leader has to be attached to the segment, and the mount
        // command must no longer be next. Otherwise the order under test could reach a battalion
        // still busy climbing. An assertion that fails in here leaves only this helper, which is
        // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_LE(RunUntil([&] { return Observes(leader, EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, m_Segment) &&
                                        NextClass(leader) != EGL::CMilCommandMountWall::kClassId; },
                           1500),
                  1500);
    }
    // The wall's entity IDs, 0 until SetUpWall has run. They are IDs and not pointers, so they can
    // still be used after a reload.
    uint32_t m_First = 0;
    uint32_t m_Second = 0;
    uint32_t m_Segment = 0;
};

// --- guard, man, open -----------------------------------------------------------------------------

TEST_F(BattalionOrdersOnSampleDataTest, ThePlayersOrdersReachTheLeaderAndWhenAppendedWaitUnderTheirTags) {
    // The three targets are shared by the cases below, while each case makes its own battalion, so
    // no command or queued event carries over from one case to the next.
    const uint32_t cart = Make("U_EntertainerCart", 6000.0f, 3000.0f, 1);
    const uint32_t machine = Make("U_MilitaryCatapult", 6000.0f, 4000.0f, 1);
    const uint32_t gate = Make("B_WallGate_ME", 4500.0f, 6000.0f);
    ASSERT_NE(gate, 0u);
    // Command is the ID of the posted net event, Order the ID of the event expected in the
    // leader's queue, Obeyed the class of the command expected when the order is given at once,
    // and State the queue state expected after appending.
    struct SCase {
        const char* Name;
        uint32_t Command;
        uint32_t Order;
        uint32_t Target;
        uint32_t Obeyed;
        int32_t State;
    };
    // The gate order differs from the other two in the queue state it leaves: preferred, where
    // guarding and manning leave the queue closed.
    for (const SCase& c : {SCase{"guard", 0x21016, L::kOrderGuard, cart, EGL::CMilCommandPathToGuardTarget::kClassId,
                                 EGL::CMilEventQueue::StateClosed},
                           SCase{"man a war machine", 0x2102E, L::kOrderManWarMachine, machine,
                                 EGL::CMilCommandPathToWarMachine::kClassId, EGL::CMilEventQueue::StateClosed},
                           SCase{"open a gate", 0x21051, L::kOrderOpenGate, gate, EGL::CMilCommandOpenGate::kClassId,
                                 EGL::CMilEventQueue::StatePreferred}}) {
        SCOPED_TRACE(c.Name);
        const uint32_t leader = Swords(3000.0f, 3000.0f, 1);
        Turns(2);
        // Both rounds post the same order and differ only in the queued flag, so a different
        // outcome can only come from appending or not appending it.
        const auto post = [&](bool queued) {
            EGL::CNetEventQueuibleTargetID command(c.Command, 1, queued, static_cast<int32_t>(leader),
                                                   static_cast<int32_t>(c.Target));
            Logic().PostEvent(command);
        };
        // Appended behind a walk: kept in the queue, the walk goes on.
        WalkTo(leader, EGL::C2DVector(3500.0f, 3000.0f));
        // Remembered by address, so the check after the appended order shows that this very walk
        // goes on and not a new one of the same class.
        const EGL::CMilCommand* walk = Next(leader);
        post(true);
        // A reference to the behavior's own queue, not a copy: the checks after the second post
        // see the queue as that post left it.
        const EGL::CMilEventQueue& queue = LeaderFight(leader)->EventQueue;
        // Must stop the test on failure, because the next line indexes the first event.
        ASSERT_EQ(queue.GetEvents().size(), 1u);
        EXPECT_EQ(queue.GetEvents()[0]->GetEventId(), c.Order);
        EXPECT_EQ(queue.QueueState, c.State);
        EXPECT_EQ(Next(leader), walk);
        // Given at once: obeyed, the queue cleared.
        post(false);
        // No turn has run since the post, so the walk was replaced within the call itself.
        EXPECT_EQ(NextClass(leader), c.Obeyed);
        EXPECT_TRUE(queue.GetEvents().empty());
    }
}

TEST_F(BattalionOrdersOnSampleDataTest, OrderedToGuardTheBattalionWalksToTheCartAndGuardsItOnlyWhenItMayBeGuarded) {
    const uint32_t leader = Swords(3000.0f, 4000.0f, 1);
    const uint32_t cart = Make("U_EntertainerCart", 5000.0f, 4000.0f, 1);
    const uint32_t bakery = Make("B_Bakery", 7000.0f, 7000.0f, 1);
    const uint32_t dead = Make("U_EntertainerCart", 3000.0f, 6000.0f, 1);
    ASSERT_NE(bakery, 0u);
    Turns(2);
    // No turn runs between this and the orders, so the cart is still there but dead. That makes it
    // a different case from 999999, which names no entity.
    Entity(dead)->Health = 0;
    // Not guardable, not alive, not there: the battalion stays as it is.
    for (const uint32_t target : {bakery, dead, 999999u}) {
        SCOPED_TRACE(target);
        const EGL::CMilCommand* before = Next(leader);
        Order(leader, L::kOrderGuard, target);
        EXPECT_EQ(Next(leader), before);
    }
    Order(leader, L::kOrderGuard, cart);
    ASSERT_EQ(NextClass(leader), EGL::CMilCommandPathToGuardTarget::kClassId);
    // The approach attachment is looked for only after the new command has had a turn.
    Turns(1);
    ASSERT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, cart));
    // Told again on the way: the walk is kept.
    const EGL::CMilCommand* walk = Next(leader);
    Order(leader, L::kOrderGuard, cart);
    EXPECT_EQ(Next(leader), walk);
    // The cart stands 2000 away along x, and the battalion gets up to 800 turns to reach it.
    ASSERT_TRUE(RunUntilNext(leader, EGL::CMilCommandGuard::kClassId, 800));
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_GUARDTARGET, cart));
    // The repeated order is tried a second time in this later phase, since walking to the target
    // and guarding it are separate commands and each has to survive the repetition.
    const EGL::CMilCommand* guarding = Next(leader);
    Order(leader, L::kOrderGuard, cart);
    EXPECT_EQ(Next(leader), guarding);
}

TEST_F(BattalionOrdersOnSampleDataTest, OrderedToManTheCatapultTheBattalionCrewsItAndARepeatedOrderChangesNothing) {
    const uint32_t leader = Swords(3000.0f, 4000.0f, 1);
    const uint32_t machine = Make("U_MilitaryCatapult", 4500.0f, 4000.0f, 1);
    ASSERT_NE(machine, 0u);
    Turns(2);
    Order(leader, L::kOrderManWarMachine, machine);
    ASSERT_EQ(NextClass(leader), EGL::CMilCommandPathToWarMachine::kClassId);
    // Lets the walk begin before the order is repeated, so the repetition meets a battalion that
    // is under way.
    Turns(1);
    const EGL::CMilCommand* walk = Next(leader);
    Order(leader, L::kOrderManWarMachine, machine);
    EXPECT_EQ(Next(leader), walk);
    ASSERT_TRUE(RunUntilNext(leader, EGL::CMilCommandAttachedToWarMachine::kClassId, 800));
    // The crew is counted two turns after the attached command became next, not at the moment it
    // appears.
    Turns(2);
    EXPECT_EQ(EntityAs<EGL::CMilitaryLeader>(leader)->GetWarMachineID(), machine);
    // Looks at the machine's side as well: the leader naming the catapult does not by itself show
    // that enough soldiers are at it.
    EXPECT_TRUE(Entity(machine)->GetBehavior<EGL::CStationaryFightBehavior>()->HasEnoughWarMachineCrew());
    const EGL::CMilCommand* crewing = Next(leader);
    Order(leader, L::kOrderManWarMachine, machine);
    EXPECT_EQ(Next(leader), crewing);
    // A crewing battalion takes no guard order.
    const uint32_t cart = Make("U_EntertainerCart", 3000.0f, 3000.0f, 1);
    Turns(1);
    Order(leader, L::kOrderGuard, cart);
    EXPECT_EQ(Next(leader), crewing);
}

TEST_F(BattalionOrdersOnSampleDataTest, OnTheWallABattalionSentToGuardComesDownTowardsTheCartFirstButOpensAGateFromThere) {
    SetUpWall();
    const uint32_t leader = Swords(5500.0f, 4500.0f, 1);
    // The cart's x of 2500 decides which turret the battalion should leave by: 500 from the first
    // turret at 3000, but 3500 from the second at 6000.
    const uint32_t cart = Make("U_EntertainerCart", 2500.0f, 4000.0f, 1);
    ASSERT_NE(cart, 0u);
    Turns(3);
    ASSERT_NO_FATAL_FAILURE(Climb(leader));

    // A gate beside the segment, sharing its second turret: opened from the
    // wall, without coming down.
    const uint32_t far = Make("B_WallTurret_ME", 9000.0f, 6000.0f);
    const uint32_t gate = Make("B_WallGate_ME", 7500.0f, 6000.0f);
    auto* wallGate = EntityAs<EGL::CWallGate>(gate);
    ASSERT_NE(wallGate, nullptr);
    // The turrets are linked by hand, as for the segment. Having m_Second in common is what joins
    // the gate to the segment the battalion stands on; the gate's middle at 7500 is halfway
    // between 6000 and 9000.
    wallGate->FirstTurret = m_Second;
    wallGate->SecondTurret = far;
    Order(leader, L::kOrderOpenGate, gate);
    EXPECT_EQ(NextClass(leader), EGL::CMilCommandOpenGate::kClassId);
    // A dismount would lie on the schedule stack, as the guard order further down shows, so an
    // empty one means the battalion was not told to come down.
    EXPECT_EQ(LeaderFight(leader)->ScheduleStack.GetTop(), nullptr) << "no dismount scheduled";
    // Repeated: the same command stays.
    const EGL::CMilCommand* opening = Next(leader);
    Order(leader, L::kOrderOpenGate, gate);
    EXPECT_EQ(Next(leader), opening);

    // Back on the wall, then told to guard the cart to the west.
    ASSERT_NO_FATAL_FAILURE(Climb(leader));
    Order(leader, L::kOrderGuard, cart);
    // The guard order yields two commands: the dismount scheduled on top and, beneath it on the
    // command stack, the walk that takes over once the battalion is down.
    const auto* down = dynamic_cast<const EGL::CMilCommandDismountWall*>(Next(leader));
    ASSERT_NE(down, nullptr) << "comes down first";
    EXPECT_EQ(down->TargetPos, EntityAs<EGL::CWallTurret>(m_First)->GetFreeLeavePosition());
    EXPECT_EQ(LeaderFight(leader)->CommandStack.GetTop()->GetClassIdentifier(),
              EGL::CMilCommandPathToGuardTarget::kClassId);
    // Saved and loaded on the way down: the walk to the cart goes on.
    Turns(20);
    // From here on the test uses IDs only. Pointers to commands and entities taken earlier belong
    // to the world before the reload and must not be read again.
    Reload();
    ASSERT_TRUE(RunUntilNext(leader, EGL::CMilCommandGuard::kClassId, 3000));
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_GUARDTARGET, cart));
    // 0 means no such attachment is left, so the battalion guards from the ground and no longer
    // counts as being on the segment.
    EXPECT_EQ(Entity(leader)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT), 0u);
}

// --- kidnapping -----------------------------------------------------------------------------------

TEST_F(BattalionOrdersOnSampleDataTest, ALoneKidnapperIsFollowedByHisLeaderAnyOtherIsSplitOffUnderALeaderOfHisOwn) {
    MakeHostile(1, 2);
    struct SCase {
        const char* Name;
        int32_t Soldiers;
        bool NamesVictim;
    };
    // The rows lie at y 3000, 5500 and 8000. In the last case the victim is looked for, and its
    // own spouse is 700 away while the earlier rows are at least 2500 off, so the expected victim
    // is the nearest one.
    float y = 3000.0f;
    for (const SCase& c : {SCase{"one soldier", 1, true}, SCase{"six soldiers", 6, true},
                           SCase{"six soldiers, victim looked for", 6, false}}) {
        SCOPED_TRACE(c.Name);
        const uint32_t leader = Swords(3000.0f, y, 1, c.Soldiers);
        const uint32_t spouse = Make("U_Spouse", 3700.0f, y, 2);
        ASSERT_NE(spouse, 0u);
        y += 2500.0f;
        Turns(2);
        // Taken before the order because splitting off moves the kidnapper to another leader:
        // asked afterwards, the old leader would no longer list him.
        const std::vector<uint32_t> before = Soldiers(leader);
        const EGL::C2DVector home(1500.0f, 1500.0f);
        // A victim ID of 0 means that none is named and one has to be looked for.
        EGL::CEventPositionAndEntity kidnap(L::kEventKidnap, home, c.NamesVictim ? static_cast<int32_t>(spouse) : 0);
        Entity(leader)->HandleEvent(kidnap);
        Turns(1);
        // The kidnapper is the soldier who kidnaps; his leader follows him.
        uint32_t kidnapper = 0;
        for (uint32_t soldier : before) {
            // The cast gives null for an empty stack as well as for another command, so idle
            // soldiers are simply passed over.
            if (dynamic_cast<const EGL::CMilCommandSoldierKidnap*>(SoldierFight(soldier)->CommandStack.GetTop())) {
                EXPECT_EQ(kidnapper, 0u) << "one kidnapper";
                kidnapper = soldier;
            }
        }
        ASSERT_NE(kidnapper, 0u);
        // The leader holds the attachment to his soldier, so from the soldier's side the leader is
        // found among those observing him.
        const uint32_t follower =
            EGL::CEntity::GetAttachedEntityOfType(Entity(kidnapper)->ObserverEntities, EGL::ATTACHMENT_LEADER_SOLDIER);
        if (c.Soldiers == 1) {
            EXPECT_EQ(follower, leader);
        } else {
            EXPECT_NE(follower, leader) << "split off";
            EXPECT_EQ(Soldiers(follower), std::vector<uint32_t>{kidnapper});
            // Exactly one soldier leaves: of six, five stay with the old leader, who keeps his own
            // orders.
            EXPECT_EQ(Soldiers(leader).size(), before.size() - 1);
            EXPECT_NE(NextClass(leader), EGL::CMilCommandLeaderFollowSoldier::kClassId);
        }
        const auto* follow = dynamic_cast<const EGL::CMilCommandLeaderFollowSoldier*>(Next(follower));
        ASSERT_NE(follow, nullptr);
        EXPECT_EQ(follow->SoldierID, static_cast<int32_t>(kidnapper));
        // Read again from the kidnapper to check what he was told: the spouse, even where the
        // order named none, and the place to bring her to.
        const auto* taking =
            dynamic_cast<const EGL::CMilCommandSoldierKidnap*>(SoldierFight(kidnapper)->CommandStack.GetTop());
        ASSERT_NE(taking, nullptr);
        EXPECT_EQ(taking->TargetID, static_cast<int32_t>(spouse));
        EXPECT_EQ(taking->DestinationPos, home);
        EXPECT_EQ(Entity(follower)->PlayerID, 1);
    }
}

TEST_F(BattalionOrdersOnSampleDataTest, AKidnapOrderWithoutAVictimThatMayBeTakenOrFromAHeldBattalionIsIgnored) {
    // With the two players hostile, peace cannot be the reason why the enemy spouse is left alone
    // in the last part; being on the wall is.
    MakeHostile(1, 2);
    SetUpWall();
    const uint32_t leader = Swords(3000.0f, 3000.0f, 1);
    const uint32_t own = Make("U_Spouse", 3700.0f, 3000.0f, 1);
    ASSERT_NE(own, 0u);
    Turns(2);
    // Both halves are needed. A kidnapper who was split off would be missing from the leader's
    // list and so escape the loop, but then the count would be 5 instead of 6.
    const auto untouched = [&] {
        for (uint32_t soldier : Soldiers(leader)) {
            if (dynamic_cast<const EGL::CMilCommandSoldierKidnap*>(SoldierFight(soldier)->CommandStack.GetTop())) {
                return false;
            }
        }
        return Soldiers(leader).size() == 6u;
    };
    // The own player's spouse, named or looked for.
    for (const int32_t victim : {static_cast<int32_t>(own), 0}) {
        EGL::CEventPositionAndEntity kidnap(L::kEventKidnap, EGL::C2DVector(1000.0f, 1000.0f), victim);
        Entity(leader)->HandleEvent(kidnap);
        Turns(1);
        EXPECT_TRUE(untouched()) << victim;
    }
    // On the wall the battalion is held: an enemy spouse below stays free.
    ASSERT_NO_FATAL_FAILURE(Climb(leader));
    const uint32_t enemy = Make("U_Spouse", 4500.0f, 5000.0f, 2);
    Turns(1);
    EGL::CEventPositionAndEntity kidnap(L::kEventKidnap, EGL::C2DVector(1000.0f, 1000.0f),
                                        static_cast<int32_t>(enemy));
    Entity(leader)->HandleEvent(kidnap);
    Turns(1);
    EXPECT_TRUE(untouched());
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, m_Segment));
}

// --- capturing instead of fighting ----------------------------------------------------------------

TEST_F(BattalionOrdersOnSampleDataTest, ABattleAgainstACapturableEnemyTakesItInsteadOfFightingIt) {
    // Only players 1 and 2 are made hostile, which leaves player 3 as the one at peace in the
    // cases below.
    MakeHostile(1, 2);
    // A captured cart drives to its new owner's storehouse (without one it
    // leaves the map at once).
    ASSERT_NE(Make("B_StoreHouse", 9000.0f, 9000.0f, 1), 0u);
    // Next is the class of the command expected right after the battle is started. CapturedAtOnce
    // tells a target that changes hands within the call from one that is taken on arrival.
    struct SCase {
        const char* Name;
        const char* Type;
        int32_t Owner;
        bool Guarding;
        uint32_t Next;
        bool CapturedAtOnce;
    };
    float y = 2000.0f;
    for (const SCase& c :
         {SCase{"enemy catapult", "U_MilitaryCatapult", 2, false, EGL::CMilCommandPathToWarMachine::kClassId, false},
          SCase{"enemy cart", "U_EntertainerCart", 2, false, EGL::CMilCommandPathToGuardTarget::kClassId, true},
          SCase{"own catapult", "U_MilitaryCatapult", 1, false, EGL::CMilCommandLeaderBattle::kClassId, false},
          SCase{"catapult of a player at peace", "U_MilitaryCatapult", 3, false,
                EGL::CMilCommandLeaderBattle::kClassId, false},
          SCase{"guarding battalion", "U_MilitaryCatapult", 2, true, EGL::CMilCommandLeaderBattle::kClassId, false}}) {
        SCOPED_TRACE(c.Name);
        const uint32_t leader = Swords(3000.0f, y, 1);
        const uint32_t target = Make(c.Type, 3800.0f, y, c.Owner);
        ASSERT_NE(target, 0u);
        y += 1500.0f;
        Turns(2);
        if (c.Guarding) {
            const uint32_t guarded = Make("U_EntertainerCart", 2500.0f, y - 1500.0f, 1);
            // Attached directly, so the battalion counts as guarding without having walked to the
            // cart. y has already moved on to the next row, hence the 1500 taken off: in this
            // fifth case y is 9500 and the row is 8000.
            Entity(leader)->AttachEntity(EGL::ATTACHMENT_LEADER_GUARDTARGET, guarded, 0, 0);
        }
        LeaderFight(leader)->StartBattle(target, 0, 0, 0);
        EXPECT_EQ(NextClass(leader), c.Next);
        // The cast also accepts a class derived from the guard walk. Where it gives null there is
        // no guard target to look at, and the case ends with the class check above.
        const auto* path = dynamic_cast<const EGL::CMilCommandPathToGuardTarget*>(Next(leader));
        if (path == nullptr) continue;
        if (c.CapturedAtOnce) {
            EXPECT_EQ(Entity(target), nullptr) << "made anew for player 1";
            // The captured cart has a new ID, and the command is where the test learns it; the old
            // ID names nothing any more.
            const auto captured = static_cast<uint32_t>(path->GuardTargetID);
            EXPECT_NE(captured, target);
            Turns(2);
            ASSERT_NE(Entity(captured), nullptr);
            EXPECT_EQ(Entity(captured)->PlayerID, 1);
            EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, captured) ||
                        Observes(leader, EGL::ATTACHMENT_LEADER_GUARDTARGET, captured))
                << "on the way to guard it";
        } else {
            EXPECT_EQ(path->GuardTargetID, static_cast<int32_t>(target));
            EXPECT_EQ(Entity(target)->PlayerID, c.Owner) << "taken when reached";
        }
    }
}

// --- a siege tower without its crew ---------------------------------------------------------------

TEST_F(BattalionOrdersOnSampleDataTest, ABattalionFindingItsSiegeTowerWithoutCrewGoesToManIt) {
    const uint32_t tower = Make("U_MilitarySiegeTower", 4500.0f, 3500.0f, 1);
    const uint32_t leader = Swords(3500.0f, 3000.0f, 1);
    ASSERT_NE(tower, 0u);
    auto* behavior = Entity(tower)->GetBehavior<EGL::CSiegeTowerBehavior>();
    ASSERT_NE(behavior, nullptr);
    auto* props = const_cast<EGL::CSiegeTowerBehaviorProps*>(behavior->GetTowerProps());
    // The count belongs to the props and not to this one tower, so a changed value would outlast
    // the test. The destructor puts the old value back even when a failed assertion leaves the
    // test early.
    struct SCrewNeeded {
        EGL::CSiegeTowerBehaviorProps* Props;
        int32_t Before;
        ~SCrewNeeded() { Props->OperatingSoldierCount = Before; }
    } restore{props, props->OperatingSoldierCount};
    // Three is within reach of a battalion of six, so the same battalion that finds the tower
    // without crew can also supply it.
    props->OperatingSoldierCount = 3;
    Turns(2);
    // Makes sure the tower really starts without enough crew; otherwise the mount order would not
    // have to turn into manning.
    ASSERT_FALSE(behavior->HasEnoughWarMachineCrew());
    Order(leader, L::kOrderMountSiegeTower, tower);
    // The order was to mount, yet the command waited for is the walk to a war machine: the
    // battalion changes its task by itself when it finds no crew.
    ASSERT_TRUE(RunUntilNext(leader, EGL::CMilCommandPathToWarMachine::kClassId, 1500));
    EXPECT_FALSE(Observes(leader, EGL::ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, tower)) << "not on board";
    ASSERT_TRUE(RunUntilNext(leader, EGL::CMilCommandAttachedToWarMachine::kClassId, 1500));
    Turns(2);
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, tower));
    EXPECT_TRUE(behavior->HasEnoughWarMachineCrew());
    // Still not on board after manning: the battalion serves as the crew and does not become the
    // one the tower carries.
    EXPECT_FALSE(Observes(leader, EGL::ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER, tower));
}

}  // namespace
}  // namespace GGlue::SampleData
