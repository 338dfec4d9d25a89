// The soldier's war-machine and kidnap orders on the running logic over the
// sample data: the crew keeping its place at the machine, the kidnapper
// seizing, carrying and delivering a spouse or dropping her when hurt, and
// what both ignore while they run; and the leader's check that splits off a
// soldier cut off from it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierFollowLeader.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierKidnap.h"
#include "EGameLogic/Military/Commands/MilCommandSoldierOperateWarMachine.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"

namespace GGlue::SampleData {
namespace {

// Orders and queries go to soldiers and leaders as events, and the outcome is read from the top of
// the soldier's command stack, from the attachments between entities and from positions. Two
// fixture helpers bring a kidnapping to the moment the victim is carried, and the tests branch off
// from there. The tests hold on to ids and fetch commands and entities anew after a reload. The
// constant is a quarter turn in radians.
constexpr float kMachineFacing = 1.5707964f;

class SoldierOrdersOnSampleDataTest : public CBattalionSampleWorld {
protected:
    // Null means either that the soldier has no fight behavior or that another type of command is
    // on top. A command deeper in the stack is not found, so a null result says only that T is not
    // the one running.
    template <class T>
    static T* Top(uint32_t soldierId) {
        EGL::CSoldierFightBehavior* fight = SoldierFight(soldierId);
        return fight != nullptr ? dynamic_cast<T*>(fight->CommandStack.GetTop()) : nullptr;
    }
    // The order goes straight to the soldier, past its leader. The soldier is not checked for
    // null, so it must exist.
    static void OrderWarMachine(uint32_t soldierId, uint32_t machine) {
        EGL::CEvent1Entity order(EGL::CSoldierFightBehavior::kEventOperateWarMachine, static_cast<int32_t>(machine));
        Entity(soldierId)->HandleEvent(order);
    }
    // The position in the event is where the victim is to be carried, not where she stands. She is
    // named by id only, so the soldier has to find her itself.
    static void OrderKidnap(uint32_t soldierId, uint32_t victim, const EGL::C2DVector& destination) {
        EGL::CEventPositionAndEntity order(EGL::CSoldierFightBehavior::kEventKidnap, destination,
                                           static_cast<int32_t>(victim));
        Entity(soldierId)->HandleEvent(order);
    }
    // The handler writes its answer into the event, so Result is read from the same local object
    // once HandleEvent returns; no turn has to run in between.
    static bool AsksIndependent(uint32_t soldierId) {
        EGL::CEventGetValueBool query(EGL::CSoldierFightBehavior::kQueryIsIndependent);
        Entity(soldierId)->HandleEvent(query);
        return query.Result;
    }
    // Hidden takes both halves: not visible and not executed. A missing entity gives false as
    // well, so a test that expects false has to check separately that the entity still exists.
    static bool IsHidden(uint32_t id) {
        const EGL::CEntity* entity = Entity(id);
        return entity != nullptr && !entity->IsVisible() && EGL::GetEntityManager()->IsNotExecuted(id);
    }
    // Runs turns until the soldier's kidnapping carries its victim (false
    // when it does not within the turns).
    bool TurnsUntilCarrying(uint32_t soldierId, int32_t turns) {
        // The state is looked at before each turn, so a soldier that already carries its victim
        // costs no turn. With 200 turns the checks come after 0 to 199 of them.
        for (int32_t turn = 0; turn < turns; ++turn) {
            // The command is asked for in every round, because a turn may take it off the stack
            // and a kept pointer would then dangle.
            const auto* kidnap = Top<EGL::CMilCommandSoldierKidnap>(soldierId);
            if (kidnap != nullptr && kidnap->HasTarget) return true;
            Turns(1);
        }
        return false;
    }
    // A sword battalion of player 1 and a spouse of player 2 beside it; the
    // first soldier.
    uint32_t KidnapperAndVictim(uint32_t& leaderId, uint32_t& spouseId) {
        // Player 1 and player 2 are made hostile before either side has an entity. Both ids go out
        // through the references, and a return of 0 means that one of the two could not be made,
        // which the callers assert against.
        MakeHostile(1, 2);
        leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
        spouseId = Make("U_Spouse", 4700.0f, 4000.0f, 2);
        if (leaderId == 0 || spouseId == 0) return 0;
        Turns(2);
        return Soldiers(leaderId).front();
    }
};

// The leader's link to the machine makes part of the battalion its crew. The test follows one crew
// member through a repeated order, a reload and the end of that link.
TEST_F(SoldierOrdersOnSampleDataTest, TheCrewKeepsItsPlaceAtTheMachineUntilTheLeaderLetsGo) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 4000.0f, 4000.0f, 1);
    const uint32_t machine = Make("U_MilitaryCatapult", 5000.0f, 4000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    ASSERT_NE(machine, 0u);
    // The facing must not be 0: turning a slot offset by 0 changes nothing, and the place check
    // further down could not tell a turned slot from an unturned one. With a quarter turn an
    // offset along X ends up along Y.
    Entity(machine)->Orientation = kMachineFacing;
    Turns(2);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leaderId);
    // The link is set directly on the leader, and the formation is then sent out by hand, so the
    // test does not depend on when the leader would do either.
    Entity(leaderId)->AttachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine, 0, 0);
    fight->SendFormationToSoldiers(false);
    Turns(1);
    // The slots of the highest priority are the ones that work the machine. Each soldier is
    // compared with its slot in both directions, so a soldier in a lower slot must have neither
    // the command nor the link.
    const int32_t operating = fight->Formation.GetMaxPriority();
    std::vector<uint32_t> crew;
    for (uint32_t id : Soldiers(leaderId)) {
        const bool operates = fight->Formation.FindSlot(static_cast<int32_t>(id))->Priority == operating;
        EXPECT_EQ(Top<EGL::CMilCommandSoldierOperateWarMachine>(id) != nullptr, operates) << id;
        EXPECT_EQ(Entity(id)->ObservesEntity(EGL::ATTACHMENT_SOLDIER_OPERATE_WAR_MACHINE, machine), operates) << id;
        if (operates) crew.push_back(id);
    }
    // Without this the loop above would also pass when no soldier operates the machine, and
    // front() on an empty vector is undefined.
    ASSERT_FALSE(crew.empty());
    const uint32_t soldierId = crew.front();

    // The same order again leaves the running command alone.
    const auto* command = Top<EGL::CMilCommandSoldierOperateWarMachine>(soldierId);
    // The pointer is compared, not just the type, since a command replaced by a new one of the
    // same type would otherwise go unnoticed.
    OrderWarMachine(soldierId, machine);
    EXPECT_EQ(Top<EGL::CMilCommandSoldierOperateWarMachine>(soldierId), command);

    // The place is the slot around the machine, turned with it, and the
    // soldier faces the machine's way; a saved game keeps the crew.
    Turns(50);
    // The first 50 turns bring the soldier to its place, and the 50 after loading show that the
    // restored command keeps it there. The pointer taken before belongs to the old world and must
    // not be used from here on.
    Reload();
    Turns(50);
    const auto* loaded = Top<EGL::CMilCommandSoldierOperateWarMachine>(soldierId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->WarMachineID, static_cast<int32_t>(machine));
    EGL::CEntity* soldier = Entity(soldierId);
    // The machine stands on the slot's square: the place is the nearest free one.
    const EGL::C2DVector slot = SoldierFight(soldierId)->FormationOffset.GetRotated(kMachineFacing);
    // The wide limit of 300 allows for the shift from the slot to a free square. The soldier
    // itself is measured against the command's own target and has to stand within 1 of it.
    EXPECT_LT(loaded->TargetPosition.GetDistance(Entity(machine)->Position + slot), 300.0f);
    EXPECT_LT(soldier->Position.GetDistance(loaded->TargetPosition), 1.0f);
    EXPECT_NEAR(soldier->Orientation, kMachineFacing, 1e-3f);
    EXPECT_TRUE(soldier->ObservesEntity(EGL::ATTACHMENT_SOLDIER_OPERATE_WAR_MACHINE, machine));

    // The leader lets go: the soldier follows it again, unlinked.
    Entity(leaderId)->DetachEntity(EGL::ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine, false);
    Turns(2);
    // Only the leader's link was cut by hand. The soldier's command and its own link to the
    // machine have to end by themselves within the two turns.
    EXPECT_EQ(Top<EGL::CMilCommandSoldierOperateWarMachine>(soldierId), nullptr);
    EXPECT_NE(Top<EGL::CMilCommandSoldierFollowLeader>(soldierId), nullptr);
    EXPECT_FALSE(Entity(soldierId)->ObservesEntity(EGL::ATTACHMENT_SOLDIER_OPERATE_WAR_MACHINE, machine));
}

// One kidnapping from the order to the delivery, with a reload while the victim is carried. A
// delivered spouse is removed from the world, so her id no longer finding an entity is the sign of
// success.
TEST_F(SoldierOrdersOnSampleDataTest, AKidnapperCarriesTheSpouseHomeAndIgnoresItsLeaderMeanwhile) {
    uint32_t leaderId = 0;
    uint32_t spouseId = 0;
    const uint32_t soldierId = KidnapperAndVictim(leaderId, spouseId);
    ASSERT_NE(soldierId, 0u);
    // Home lies 1500 in X and 1000 in Y from where the battalion was made, about 1800 units, so
    // the ten turns and the reload below still fall within the walk.
    const EGL::C2DVector home(2500.0f, 3000.0f);
    ASSERT_FALSE(AsksIndependent(soldierId));
    OrderKidnap(soldierId, spouseId, home);
    const auto* kidnap = Top<EGL::CMilCommandSoldierKidnap>(soldierId);
    ASSERT_NE(kidnap, nullptr);
    // Independence and the lock on the victim start with the order itself, before a turn has run.
    // The lock is an attachment of its own; the one for carrying her comes only when she is
    // seized.
    EXPECT_TRUE(AsksIndependent(soldierId));
    EXPECT_TRUE(Entity(soldierId)->ObservesEntity(EGL::ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM, spouseId));

    // A second kidnap order, a war-machine order and the leader's orders
    // leave the kidnapping running.
    const uint32_t machine = Make("U_MilitaryCatapult", 6000.0f, 6000.0f, 1);
    // The same victim with another destination: had this order been taken over, DestinationPos
    // would no longer be home.
    OrderKidnap(soldierId, spouseId, EGL::C2DVector(8000.0f, 8000.0f));
    OrderWarMachine(soldierId, machine);
    LeaderFight(leaderId)->SendFormationToSoldiers(true);
    EXPECT_EQ(Top<EGL::CMilCommandSoldierKidnap>(soldierId), kidnap);
    EXPECT_EQ(kidnap->DestinationPos, home);

    ASSERT_TRUE(TurnsUntilCarrying(soldierId, 200));
    EXPECT_TRUE(IsHidden(spouseId));
    EXPECT_TRUE(Entity(soldierId)->ObservesEntity(EGL::ATTACHMENT_SOLDIER_KIDNAP_VICTIM, spouseId));
    Turns(10);
    // Carrying her it walks with the sword's kidnap list and the carrying mark.
    const EGL::STaskListItem* list = Entity(soldierId)->GetCurrentTaskListItem();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->TaskListID,
              Tw::GetIDManagerByKey(EGL::kTaskListsIDManagerKey)->GetIDByName("TL_MILITARY_KIDNAP_WALK"));
    EXPECT_NE(Entity(soldierId)->EntityFlags & EGL::CEntity::kFlagClearSlaveModel, 0u);
    Reload();
    EXPECT_TRUE(IsHidden(spouseId));
    ASSERT_NE(Top<EGL::CMilCommandSoldierKidnap>(soldierId), nullptr);
    EXPECT_TRUE(Top<EGL::CMilCommandSoldierKidnap>(soldierId)->HasTarget);
    // The loop ends on delivery or after 600 turns, and the check after it tells which of the two
    // it was.
    for (int32_t turn = 0; turn < 600 && Entity(spouseId) != nullptr; ++turn) Turns(1);
    EXPECT_EQ(Entity(spouseId), nullptr);
    // The distance is taken before any further turn, because in the next two the command ends and
    // the soldier answers to its leader again.
    EXPECT_LT(Entity(soldierId)->Position.GetDistance(home), 150.0f);
    Turns(2);
    EXPECT_EQ(Top<EGL::CMilCommandSoldierKidnap>(soldierId), nullptr);
    EXPECT_FALSE(AsksIndependent(soldierId));
    EXPECT_EQ(Entity(soldierId)->ObservedEntities.Count(EGL::ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM), 0u);
}

// Losing health on the way drops the victim but does not end the command, so the soldier stays
// independent until it gets home.
TEST_F(SoldierOrdersOnSampleDataTest, AKidnapperHitOnItsWayHomeDropsAVisibleExecutableSpouse) {
    uint32_t leaderId = 0;
    uint32_t spouseId = 0;
    const uint32_t soldierId = KidnapperAndVictim(leaderId, spouseId);
    ASSERT_NE(soldierId, 0u);
    OrderKidnap(soldierId, spouseId, EGL::C2DVector(1500.0f, 4000.0f));
    ASSERT_TRUE(TurnsUntilCarrying(soldierId, 200));
    Turns(5);
    EGL::CEntity* soldier = Entity(soldierId);
    // A loss of a single point is enough; the health is set directly, so no fight is needed.
    soldier->SetHealth(soldier->Health - 1);
    Turns(2);
    // IsHidden also gives false for an entity that is gone, so her existence is settled first.
    ASSERT_NE(Entity(spouseId), nullptr);
    EXPECT_FALSE(IsHidden(spouseId));
    EXPECT_TRUE(Entity(spouseId)->IsVisible());
    EXPECT_LT(Entity(spouseId)->Position.GetDistance(soldier->Position), 100.0f);
    EXPECT_EQ(soldier->ObservedEntities.Count(EGL::ATTACHMENT_SOLDIER_KIDNAP_VICTIM), 0u);
    EXPECT_EQ(soldier->ObservedEntities.Count(EGL::ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM), 0u);
    // Empty-handed the soldier walks on home and then answers its leader again.
    for (int32_t turn = 0; turn < 600 && Top<EGL::CMilCommandSoldierKidnap>(soldierId) != nullptr; ++turn) Turns(1);
    EXPECT_EQ(Top<EGL::CMilCommandSoldierKidnap>(soldierId), nullptr);
    EXPECT_FALSE(AsksIndependent(soldierId));
    // Coming home empty-handed must not remove her the way a delivery does.
    EXPECT_NE(Entity(spouseId), nullptr);
}

TEST_F(SoldierOrdersOnSampleDataTest, AKidnapperKilledWhileCarryingLeavesTheSpouseVisibleAndExecuted) {
    uint32_t leaderId = 0;
    uint32_t spouseId = 0;
    const uint32_t soldierId = KidnapperAndVictim(leaderId, spouseId);
    ASSERT_NE(soldierId, 0u);
    OrderKidnap(soldierId, spouseId, EGL::C2DVector(1500.0f, 4000.0f));
    ASSERT_TRUE(TurnsUntilCarrying(soldierId, 200));
    ASSERT_TRUE(IsHidden(spouseId));
    // Damage equal to the remaining health brings it to exactly zero.
    Entity(soldierId)->Hurt(Entity(soldierId)->Health);
    Turns(3);
    ASSERT_NE(Entity(spouseId), nullptr);
    EXPECT_TRUE(Entity(spouseId)->IsVisible());
    EXPECT_FALSE(EGL::GetEntityManager()->IsNotExecuted(spouseId));
    // The link is looked for from the victim's side, since the dead soldier may no longer be there
    // to ask.
    EXPECT_EQ(Entity(spouseId)->ObserverEntities.Count(EGL::ATTACHMENT_SOLDIER_KIDNAP_VICTIM), 0u);
}

TEST_F(SoldierOrdersOnSampleDataTest, AKidnapperWaitsWhereItStandsWhileItsVictimIsInABuilding) {
    uint32_t leaderId = 0;
    uint32_t spouseId = 0;
    const uint32_t soldierId = KidnapperAndVictim(leaderId, spouseId);
    ASSERT_NE(soldierId, 0u);
    const uint32_t house = Make("B_Bakery", 6000.0f, 6000.0f, 2);
    ASSERT_NE(house, 0u);
    OrderKidnap(soldierId, spouseId, EGL::C2DVector(1500.0f, 4000.0f));
    Turns(1);
    // The attachment alone makes her count as inside; she is not moved, so it is not distance that
    // holds the soldier back.
    Entity(spouseId)->AttachEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, house, 0, 0);
    Turns(1);
    // The spot is taken one turn after she went in, which gives the soldier that turn to stop
    // walking.
    const EGL::C2DVector waiting = Entity(soldierId)->Position;
    Turns(30);
    const auto* kidnap = Top<EGL::CMilCommandSoldierKidnap>(soldierId);
    ASSERT_NE(kidnap, nullptr);
    // Waiting is not a state of its own: the command stays in its approach and goes on from there
    // once she is out.
    EXPECT_EQ(kidnap->CommandState, EGL::CMilCommandSoldierKidnap::CommandApproach);
    EXPECT_LT(Entity(soldierId)->Position.GetDistance(waiting), 1.0f);
    // She comes out: the soldier goes for her.
    Entity(spouseId)->DetachEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, house, false);
    EXPECT_TRUE(TurnsUntilCarrying(soldierId, 200));
}

TEST_F(SoldierOrdersOnSampleDataTest, TheBattalionCheckSplitsOffASoldierWalledInAwayFromItsLeader) {
    const uint32_t leaderId = Battalion("U_MilitarySword", 3000.0f, 3000.0f, 1);
    ASSERT_NE(leaderId, 0u);
    Turns(2);
    const std::vector<uint32_t> soldiers = Soldiers(leaderId);
    // A ring of blocked squares around (7000, 7000) with the last soldier inside.
    const EGL::C2DVector pen(7000.0f, 7000.0f);
    EGL::CLandscape* landscape = EGL::GetLogicLandscape();
    // The larger square is blocked first and the smaller one opened inside it. The other way round
    // the block would close the middle as well, and no pen would be left.
    landscape->BlockSquare(pen, 9, 2);
    landscape->UnblockSquare(pen, 5);
    EntityAs<EGL::CMovingEntity>(soldiers.back())->SetPosition(pen);
    // The check is sent by hand and its result read without running a turn. The comparison below
    // also requires the remaining soldiers to keep their order.
    Tw::CEvent check(EGL::CLeaderFightBehavior::kEventCheckBattalion);
    Entity(leaderId)->HandleEvent(check);
    EXPECT_EQ(Soldiers(leaderId), std::vector<uint32_t>(soldiers.begin(), soldiers.end() - 1));
    // The walled-in soldier leads a battalion of its own now.
    EGL::CEntity* penned = Entity(soldiers.back());
    ASSERT_NE(penned, nullptr);
    // A leader is attached to its soldiers, so it is found among the soldier's observers.
    const uint32_t newLeader =
        EGL::CEntity::GetAttachedEntityOfType(penned->ObserverEntities, EGL::ATTACHMENT_LEADER_SOLDIER);
    EXPECT_NE(newLeader, 0u);
    EXPECT_NE(newLeader, leaderId);
}

// The battalion may kidnap another player's living spouse that nothing
// holds; the leader answers the query for it.
TEST_F(SoldierOrdersOnSampleDataTest, ALeaderMayKidnapOnlyAFreeLivingSpouseOfAnotherPlayer) {
    uint32_t leaderId = 0;
    uint32_t spouseId = 0;
    const uint32_t kidnapper = KidnapperAndVictim(leaderId, spouseId);
    ASSERT_NE(kidnapper, 0u);
    // The two refused entities each miss one condition: this spouse belongs to the leader's own
    // player, and the worker is player 2's but no spouse.
    const uint32_t ownSpouse = Make("U_Spouse", 4700.0f, 4600.0f, 1);
    const uint32_t worker = Make("U_Woodcutter", 4700.0f, 3400.0f, 2);
    const uint32_t house = Make("B_Bakery", 6500.0f, 6500.0f, 2);
    ASSERT_NE(ownSpouse, 0u);
    ASSERT_NE(worker, 0u);
    ASSERT_NE(house, 0u);
    Turns(1);
    const auto canKidnap = [&](uint32_t id) {
        EGL::CEventEntityGetBool query(EGL::CLeaderFightBehavior::kQueryCanKidnap, static_cast<int32_t>(id));
        Entity(leaderId)->HandleEvent(query);
        return query.Result;
    };
    EXPECT_TRUE(canKidnap(spouseId));
    EXPECT_FALSE(canKidnap(ownSpouse));
    EXPECT_FALSE(canKidnap(worker));
    EXPECT_FALSE(canKidnap(0));
    // Release has to undo its Hold completely, because the cases share one spouse and each begins
    // with her free.
    struct SCase {
        const char* Name;
        std::function<void()> Hold;
        std::function<void()> Release;
    };
    // The lambdas keep this pointer, which holds because no turn or reload runs while the cases
    // are tried.
    EGL::CEntity* spouse = Entity(spouseId);
    const SCase cases[] = {
        {"inside a building", [&] { spouse->AttachEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, house, 0, 0); },
         [&] { spouse->DetachEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, house, false); }},
        {"locked by a kidnapper",
         [&] { Entity(kidnapper)->AttachEntity(EGL::ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM, spouseId, 0, 0); },
         [&] { Entity(kidnapper)->DetachEntity(EGL::ATTACHMENT_SOLDIER_LOCK_KIDNAPING_VICTIM, spouseId, false); }},
        {"without health", [&] { spouse->Health = 0; }, [&] { spouse->Health = 100; }},
    };
    for (const SCase& c : cases) {
        c.Hold();
        EXPECT_FALSE(canKidnap(spouseId)) << c.Name;
        // Being allowed again shows that the refusal came from this one hold and that nothing
        // carries over to the next case.
        c.Release();
        EXPECT_TRUE(canKidnap(spouseId)) << c.Name;
    }
}

}  // namespace
}  // namespace GGlue::SampleData
