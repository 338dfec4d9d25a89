// Battalions man outposts and walls on the running logic over the sample
// data: the outpost's mount places, its door and the places taken and
// freed; a battalion climbing onto an outpost (its own or another
// player's) and down again, onto a wall segment through the nearer turret
// and down again, and the cases in which it does not climb.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/Commands/MilCommandMountBuilding.h"
#include "EGameLogic/Military/Commands/MilCommandMountWall.h"
#include "EGameLogic/Military/Commands/MilCommandAlertPathToPos.h"
#include "EGameLogic/Military/Commands/MilCommandPathToPos.h"
#include "EGameLogic/Military/Commands/MilCommandTargetAttack.h"
#include "EGameLogic/Military/Commands/MilCommandStationaryDefend.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/MountableBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Paths/WalkDistance.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "GGlue/SampleData/tests/BattalionSampleWorld.h"
#include "GGlue/SampleData/tests/RecordingAI.h"

namespace GGlue::SampleData {
namespace {

// Pi divided by 180. The tests multiply degrees by it where the running data holds radians, so 225
// degrees become about 3.927.
constexpr float kDegree = 0.017453292f;

class MountOnSampleDataTest : public CBattalionSampleWorld {
protected:
    // The default of six soldiers matches the six places of the outpost, so a default battalion
    // fills it exactly. The return value is the leader's entity ID, and the tests treat 0 as a
    // battalion that could not be created.
    uint32_t Battalion(float x, float y, int32_t player, int32_t soldiers = 6) {
        return Logic().CreateBattalion(TypeOf("U_MilitarySword"), EGL::C2DVector(x, y), 0.0f, player, soldiers, false);
    }
    // The battalion climbs onto the outpost (within 1500 turns).
    void ClimbOnto(uint32_t leader, uint32_t outpost) {
        // The command goes in directly instead of through an order event, so the checks made when
        // an order arrives do not run here.
        EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
        fight->SetCommand(new EGL::CMilCommandMountBuilding(fight, MoveList(leader), outpost));
        // A fatal assertion leaves just this helper, not the test that called it. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, as the tests for coming down and for
        // the destroyed outpost do.
        ASSERT_LT(RunWhileTop(leader, EGL::CMilCommandMountBuilding::kClassId, 1500), 1500);
    }
    static EGL::CMountableBehavior* Mountable(uint32_t building) {
        return BehaviorOf<EGL::CMountableBehavior>(building);
    }
    // Runs turns until the top command of the leader is no longer of the
    // class (or the turns are used up); the turns run.
    int32_t RunWhileTop(uint32_t leader, uint32_t classId, int32_t limit) {
        // The check comes before the turn, so a command that is already gone gives 0. One that
        // ends during the very last turn still gives the limit, which is why callers test for a
        // result below it.
        for (int32_t turn = 0; turn < limit; ++turn) {
            // The behavior is fetched again on each pass because a turn may remove the leader. A
            // null here counts as the command having ended.
            EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
            const EGL::CMilCommand* top = fight != nullptr ? fight->CommandStack.GetTop() : nullptr;
            // A command may still wait on the schedule stack before it reaches the command stack.
            // Counting the scheduled one as well keeps the wait from ending at turn 0, before the
            // command has even begun.
            const bool scheduled = fight != nullptr && fight->ScheduleStack.GetTop() != nullptr &&
                                   fight->ScheduleStack.GetTop()->GetClassIdentifier() == classId;
            if (!scheduled && (top == nullptr || top->GetClassIdentifier() != classId)) return turn;
            Turns(1);
        }
        return limit;
    }
    // The leader must exist, because the behavior is used without a null check.
    static uint32_t MoveList(uint32_t leader) { return LeaderFight(leader)->GetMoveTaskList(); }
    static bool Observes(uint32_t unit, int32_t type, uint32_t structure) {
        // True when the unit holds a link of this type to exactly this structure. The unit must
        // still exist, so tests that destroy entities check for null before asking.
        return Entity(unit)->ObservesEntity(type, structure);
    }
    static bool TopIs(uint32_t leader, uint32_t classId) {
        // Looks at the command stack alone. A command that is merely scheduled does not count
        // here, unlike in NextCommand, and several tests use the two together to tell which
        // command lies under which.
        const EGL::CMilCommand* top = LeaderFight(leader)->CommandStack.GetTop();
        return top != nullptr && top->GetClassIdentifier() == classId;
    }
    // The order to climb onto the structure as a player's order reaches the
    // leader.
    static void OrderOnto(uint32_t leader, uint32_t order, uint32_t structure, int32_t flag = 0) {
        // With the default flag of 0 the order takes effect at once. The wall test passes 1 to
        // append it behind a walk in progress. The event lives on the stack, so the handler has to
        // be done with it, or have its own copy, when the call returns.
        EGL::CQueuedEventEntityID event(order, flag, static_cast<int32_t>(structure));
        Entity(leader)->HandleEvent(event);
    }
    static void OrderTo(uint32_t leader, uint32_t order, const EGL::C2DVector& position) {
        EGL::CQueuedEventMove event(order, 0, position, 0.0f, false);
        Entity(leader)->HandleEvent(event);
    }
    static int32_t CanMount(uint32_t leader, uint32_t query, uint32_t structure) {
        // The leader writes its answer into the event, and it is read back after the synchronous
        // call. In these tests 2 means it can climb and get there, and 0 means it cannot climb.
        EGL::CEventMountQuery event(query, static_cast<int32_t>(structure));
        Entity(leader)->HandleEvent(event);
        return event.MountQueryResult;
    }
    // The leader's top command, or the one scheduled on top of it.
    static uint32_t NextCommand(uint32_t leader) {
        EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
        // The schedule stack is asked first because what waits there will run before the present
        // top command. The command stack is the fallback, and 0 stands for a leader with neither.
        const EGL::CMilCommand* next = fight->ScheduleStack.GetTop();
        if (next == nullptr) next = fight->CommandStack.GetTop();
        return next != nullptr ? next->GetClassIdentifier() : 0;
    }
    // Runs turns until the battalion stands on the ground at the position.
    int32_t RunUntilAt(uint32_t leader, const EGL::C2DVector& position, int32_t limit) {
        for (int32_t turn = 0; turn < limit; ++turn) {
            // The leader's own position decides; the soldiers may still be catching up. As in
            // RunWhileTop, arriving during the last turn still returns the limit and so counts as
            // not arrived.
            if (Entity(leader)->Position.GetDistance(position) < 1.0f) return turn;
            Turns(1);
        }
        return limit;
    }
};

TEST_F(MountOnSampleDataTest, TheOutpostsPlacesAreSortedByPriorityAndItsDoorBreaksAtItsHealthLimit) {
    const uint32_t outpost = Make("B_Outpost_ME", 5000.0f, 4000.0f);
    EGL::CMountableBehavior* mountable = Mountable(outpost);
    ASSERT_NE(mountable, nullptr);
    const EGL::CMountableBehaviorProps* props = mountable->GetMountableProps();
    ASSERT_NE(props, nullptr);
    ASSERT_EQ(props->Slots.size(), 6u);
    // Neighbours are compared from index 1 on. Equal priorities are allowed, since the order just
    // must not fall.
    for (size_t i = 1; i < props->Slots.size(); ++i) EXPECT_LE(props->Slots[i - 1].Priority, props->Slots[i].Priority);
    // Degrees in the file, radians in memory.
    EXPECT_NEAR(props->Slots[0].Orientation, 225.0f * kDegree, 1e-5f);
    EXPECT_EQ(mountable->GetFreeSlotCount(), 6);
    EXPECT_EQ(mountable->SlotUsers, std::vector<int32_t>(6, 0));

    // Places, door and leave position turn with the building.
    EGL::CEntity* building = Entity(outpost);
    // The orientation is written straight into the entity, so the positions asked for next must be
    // worked out from its present value and not from one remembered at creation.
    building->Orientation = 90.0f * kDegree;
    const EGL::C2DVector door = mountable->GetMountDoorPosition();
    // The building stands at (5000, 4000). After the quarter turn the door lies 150 along X from
    // that point, and the first place 120 along X and -120 along Y.
    EXPECT_NEAR(door.X, 5150.0f, 0.01f);
    EXPECT_NEAR(door.Y, 4000.0f, 0.01f);
    const EGL::C2DVector first = mountable->GetSlotPosition(0);
    EXPECT_NEAR(first.X, 5120.0f, 0.01f);
    EXPECT_NEAR(first.Y, 3880.0f, 0.01f);
    // Turned back so that the cases below start from the unrotated building.
    building->Orientation = 0.0f;

    // Priorities 5, 1, 3 fill as 1, 3, 5; the door limit is clamped.
    struct SRead {
        int32_t Stored;
        int32_t Read;
    };
    // Each pair is the limit as stored and as it must read back: 150 is cut to 100, -5 is raised
    // to 0, and 50 lies inside the range and stays.
    for (const SRead read : {SRead{150, 100}, SRead{-5, 0}, SRead{50, 50}}) {
        EGL::CMountableBehaviorProps own;
        // The lambda is called on the spot for the place of priority 5, which is written first in
        // the data. It alone has an orientation of 90 degrees, so the test can tell whether the
        // rest of a place moves along when the list is sorted.
        const std::string slot = [](int32_t priority, int32_t x) {
            return "<Slot><Priority>" + std::to_string(priority) + "</Priority><RelativePos><X>" + std::to_string(x) +
                   "</X><Y>0</Y></RelativePos><Orientation>90</Orientation></Slot>";
        }(5, 50) + "<Slot><Priority>1</Priority><RelativePos><X>10</X><Y>0</Y></RelativePos>"
                   "<Orientation>0</Orientation></Slot><Slot><Priority>3</Priority><RelativePos><X>30</X><Y>0</Y>"
                   "</RelativePos><Orientation>0</Orientation></Slot>";
        EGL::Testing::ReadSerialized(
            own, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><DoorBreaksAtPercentHealth>" +
                     std::to_string(read.Stored) + "</DoorBreaksAtPercentHealth><HeightOffset>300</HeightOffset>"
                     "<RelativeMountDoorPos><X>0</X><Y>-100</Y></RelativeMountDoorPos><RelativeMountLeavePos><X>0</X>"
                     "<Y>0</Y></RelativeMountLeavePos><Slots>" + slot + "</Slots></root>\n");
        EXPECT_EQ(own.DoorBreaksAtPercentHealth, read.Read) << read.Stored;
        ASSERT_EQ(own.Slots.size(), 3u);
        EXPECT_EQ(own.Slots[0].Priority, 1);
        EXPECT_EQ(own.Slots[1].Priority, 3);
        EXPECT_EQ(own.Slots[2].Priority, 5);
        // The 90 degrees belonged to the first place in the text and are now found at index 2.
        // Sorting has moved whole places and not just their priorities.
        EXPECT_NEAR(own.Slots[2].Orientation, 90.0f * kDegree, 1e-5f);

        // The door at each health (the building's maximum set to 100, then 3).
        mountable->InitFromProperties(&own);
        // Each pass of the loop gets places 0, 1 and 2 again although the pass before took them
        // all. This relies on initialising from properties emptying the table of users.
        EXPECT_EQ(mountable->TakeFreeSlot(7), 0);
        EXPECT_EQ(mountable->TakeFreeSlot(8), 1);
        EXPECT_EQ(mountable->TakeFreeSlot(9), 2);
        // With three places taken, the fourth request returns -1 and seats nobody.
        EXPECT_EQ(mountable->TakeFreeSlot(10), -1);
        // Unit 9 came third and sits at index 2, whose priority is 5. Places are handed out from
        // the lowest priority value upwards, whatever their order in the data.
        EXPECT_EQ(mountable->GetSlotPriority(mountable->FindSlotOfEntity(9)), 5);
        // The door is tried with the limit of 50 alone, where health can be set clearly on both
        // sides of it.
        if (read.Stored != 50) continue;
        // The multiplication comes before the division because these are whole numbers; 49 / 100
        // on its own would be 0. For a maximum of 1000 the three cases are 490, 510 and 500.
        building->Health = building->GetMaxHealth() * 49 / 100;
        EXPECT_TRUE(mountable->IsDoorBroken());
        building->Health = building->GetMaxHealth() * 51 / 100;
        EXPECT_FALSE(mountable->IsDoorBroken());
        building->Health = building->GetMaxHealth() / 2;
        // Half the health is exactly the limit and already counts as broken, so the comparison
        // includes the limit itself.
        EXPECT_TRUE(mountable->IsDoorBroken());
    }
}

TEST_F(MountOnSampleDataTest, PlacesAreTakenAndFreedAndTheBuildingAnswersItsQueries) {
    const uint32_t outpost = Make("B_Outpost_ME", 5000.0f, 4000.0f);
    EGL::CMountableBehavior* mountable = Mountable(outpost);
    ASSERT_NE(mountable, nullptr);
    // The question travels as an event through the entity, the way other parts of the game ask it,
    // so this also covers the behavior's handling of the query and not just its methods.
    const auto query = [outpost](uint32_t id) {
        EGL::CEventGetValueBool ask(id);
        Entity(outpost)->HandleEvent(ask);
        return ask.Result;
    };
    const auto freeSlots = [outpost]() {
        EGL::CEventGetValueInt ask(EGL::CMountableBehavior::kQueryFreeSlotCount);
        Entity(outpost)->HandleEvent(ask);
        return ask.Result;
    };
    EXPECT_TRUE(query(EGL::CMountableBehavior::kQueryFreeToMount));
    EXPECT_FALSE(query(EGL::CMountableBehavior::kQueryDoorBroken));
    // TakeFreeSlot returns the index of the place it gave: unit 101 gets 0, unit 102 gets 1, and
    // so on up to unit 106 at 5.
    for (uint32_t id = 101; id <= 106; ++id) EXPECT_EQ(mountable->TakeFreeSlot(id), static_cast<int32_t>(id - 101));
    EXPECT_EQ(mountable->TakeFreeSlot(107), -1);
    EXPECT_EQ(freeSlots(), 0);

    // A unit that holds no place leaves: nothing changes; one that holds
    // one gives it up.
    EGL::CEvent1Entity stranger(EGL::CMountableBehavior::kEventMountedUnitLeft, 999);
    Entity(outpost)->HandleEvent(stranger);
    EXPECT_EQ(mountable->UsedSlotCount, 6);
    EGL::CEvent1Entity left(EGL::CMountableBehavior::kEventMountedUnitLeft, 103);
    Entity(outpost)->HandleEvent(left);
    EXPECT_EQ(mountable->UsedSlotCount, 5);
    // Unit 103 sat at index 103 - 101 = 2. A freed place is marked by 0 in the table, and the next
    // unit to ask gets the lowest free index, which is this one.
    EXPECT_EQ(mountable->SlotUsers[2], 0);
    EXPECT_EQ(mountable->TakeFreeSlot(108), 2);
    // One index below the range, one just past the end and one far beyond it. FreeSlot must ignore
    // all three and leave the count alone.
    for (const int32_t index : {-1, 6, 99}) {
        mountable->FreeSlot(index);
        EXPECT_EQ(mountable->UsedSlotCount, 6) << index;
    }
    // Freeing a place that is already empty must not lower the count a second time, so two calls
    // take it from 6 to 5 and not to 4.
    mountable->FreeSlot(0);
    mountable->FreeSlot(0);
    EXPECT_EQ(mountable->UsedSlotCount, 5);

    // Saved and read back; a saved table that does not fit the places is
    // made to fit.
    const std::string saved = EGL::Testing::WriteSerialized(*mountable);
    EGL::CMountableBehavior copy;
    EGL::Testing::ReadSerialized(copy, saved);
    // The number of places comes from the properties and not from the saved data, so a loaded
    // behavior needs this call before its table can be relied on.
    copy.InitAfterLoad(mountable->GetProps());
    EXPECT_EQ(copy.SlotUsers, mountable->SlotUsers);
    EXPECT_EQ(copy.UsedSlotCount, 5);
    // Nine users for six places, with a count that fits neither. After loading, the table is cut
    // to its first six entries and the count is taken anew from them: five are not 0, so 40
    // becomes 5.
    copy.SlotUsers = {0, 5, 6, 7, 8, 9, 10, 11, 12};
    copy.UsedSlotCount = 40;
    EGL::Testing::ReadSerialized(copy, EGL::Testing::WriteSerialized(copy));
    copy.InitAfterLoad(mountable->GetProps());
    EXPECT_EQ(copy.SlotUsers, (std::vector<int32_t>{0, 5, 6, 7, 8, 9}));
    EXPECT_EQ(copy.UsedSlotCount, 5);
    // The opposite case: a table that is too short is filled up with empty places. The single user
    // keeps index 0, so the next unit to come gets index 1.
    copy.SlotUsers = {4};
    copy.InitAfterLoad(mountable->GetProps());
    EXPECT_EQ(copy.SlotUsers, (std::vector<int32_t>{4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(copy.UsedSlotCount, 1);
    EXPECT_EQ(copy.TakeFreeSlot(50), 1);

    // A battalion on it, or a construction site: not free to mount.
    const uint32_t settler = Make("U_Dairyman", 3000.0f, 3000.0f);
    Entity(settler)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, outpost, 0, 0);
    EXPECT_FALSE(query(EGL::CMountableBehavior::kQueryFreeToMount));
    // The first link has to go before the second is made; otherwise the building would still be
    // blocked by the first and the construction site would prove nothing.
    Entity(settler)->DetachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, outpost, false);
    Entity(settler)->AttachEntity(EGL::ATTACHMENT_CONSTRUCTION_SITE_BUILDING, outpost, 0, 0);
    EXPECT_FALSE(query(EGL::CMountableBehavior::kQueryFreeToMount));
}

TEST_F(MountOnSampleDataTest, ABattalionMansAnOutpostAndComesDownAgain) {
    const uint32_t outpost = Make("B_Outpost_ME", 5000.0f, 4000.0f);
    const uint32_t leader = Battalion(3000.0f, 4000.0f, 1);
    ASSERT_NE(leader, 0u);
    Turns(3);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
    ASSERT_NO_FATAL_FAILURE(ClimbOnto(leader, outpost));

    EGL::CMountableBehavior* mountable = Mountable(outpost);
    const std::vector<uint32_t> soldiers = Soldiers(leader);
    ASSERT_EQ(soldiers.size(), 6u);
    EXPECT_EQ(mountable->UsedSlotCount, 6);
    // Two links are kept apart. The blocking one keeps other battalions off the building, and the
    // other marks a unit as standing on it. After the climb the leader and each soldier hold both.
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, outpost));
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, outpost));
    // Leader and soldiers are lifted by the same 450, and coming down has to bring each of them
    // back to 0.
    EXPECT_FLOAT_EQ(Entity(leader)->HeightOffset, 450.0f);
    for (uint32_t id : soldiers) {
        EXPECT_TRUE(Observes(id, EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, outpost)) << id;
        EXPECT_TRUE(Observes(id, EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, outpost)) << id;
        EXPECT_GE(mountable->FindSlotOfEntity(id), 0) << id;
        EXPECT_FLOAT_EQ(Entity(id)->HeightOffset, 450.0f) << id;
    }
    // When the climb ends, the battalion goes over to a stationary defence, so it holds the
    // building instead of walking about.
    EXPECT_TRUE(TopIs(leader, EGL::CMilCommandStationaryDefend::kClassId));
    // The soldiers walk onto their places.
    Turns(100);
    for (uint32_t id : soldiers) {
        const EGL::C2DVector place = mountable->GetSlotPosition(mountable->FindSlotOfEntity(id));
        EXPECT_LT(Entity(id)->Position.GetDistance(place), 71.0f) << id;
    }
    EXPECT_FALSE(mountable->IsFreeToMount());

    // Down again and off to the west; the AI hears of it once.
    const EGL::C2DVector destination(2500.0f, 3000.0f);
    // Created after the climb, so nothing said to the AI on the way up can be in its list. The
    // expected single entry names the leader and player 1.
    CSampleAIRecorder ai;
    fight->SetCommand(new EGL::CMilCommandDismountBuilding(fight, MoveList(leader), destination));
    // This ends when the climb down is over, not when the destination is reached. The links,
    // places and heights are checked in between, and the rest of the walk gets its own turns
    // below.
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandDismountBuilding::kClassId, 1500), 1500);
    EXPECT_EQ(ai.Told, std::vector<std::string>{"left " + std::to_string(leader) + " 1"});
    EXPECT_EQ(mountable->UsedSlotCount, 0);
    EXPECT_TRUE(mountable->IsFreeToMount());
    EXPECT_FLOAT_EQ(Entity(leader)->HeightOffset, 0.0f);
    for (uint32_t id : soldiers) {
        // A result of 0 means no link of this type to any building, which is stronger than asking
        // about this outpost alone.
        EXPECT_EQ(Entity(id)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING), 0u) << id;
        EXPECT_EQ(Entity(id)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING), 0u) << id;
        EXPECT_FLOAT_EQ(Entity(id)->HeightOffset, 0.0f) << id;
    }
    Turns(600);
    EXPECT_LT(Entity(leader)->Position.GetDistance(destination), 1.0f);
}

TEST_F(MountOnSampleDataTest, AnOutpostDestroyedWhileItsBattalionComesDownLeavesNoUnitBehindInItsLinks) {
    const uint32_t outpost = Make("B_Outpost_ME", 5000.0f, 4000.0f);
    const uint32_t leader = Battalion(3000.0f, 4000.0f, 1);
    ASSERT_NE(leader, 0u);
    Turns(3);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
    ASSERT_NO_FATAL_FAILURE(ClimbOnto(leader, outpost));
    // The members are gathered while the leader still exists, since they are found through it. IDs
    // are kept instead of pointers because some of these units will be gone when they are looked
    // up again.
    std::vector<uint32_t> members = Soldiers(leader);
    members.push_back(leader);
    fight->SetCommand(new EGL::CMilCommandDismountBuilding(fight, MoveList(leader), EGL::C2DVector(2500.0f, 3000.0f)));
    Turns(3);
    // These two conditions make the case: the battalion must already be coming down and must still
    // hold the building. Without them the deletion would test a different moment.
    ASSERT_TRUE(TopIs(leader, EGL::CMilCommandDismountBuilding::kClassId));
    ASSERT_TRUE(Observes(leader, EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, outpost));
    Entity(outpost)->Delete(false);
    Turns(5);
    // The battalion still on it goes with the building.
    EXPECT_EQ(Entity(leader), nullptr);
    for (uint32_t id : members) {
        EGL::CEntity* unit = Entity(id);
        // A soldier may or may not survive the deletion. If it does, it must not go on holding a
        // link to a building that no longer exists.
        if (unit != nullptr) EXPECT_FALSE(unit->ObservesEntity(EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, outpost)) << id;
    }
    ExpectNoDeadUnitLeft(members);
}

TEST_F(MountOnSampleDataTest, AForeignOutpostChangesHandsBeforeTheBattalionClimbsIt) {
    const uint32_t outpost = Make("B_Outpost_ME", 5000.0f, 4000.0f, 2);
    const uint32_t leader = Battalion(3000.0f, 4000.0f, 1);
    ASSERT_NE(leader, 0u);
    Turns(3);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
    // The pointer is kept so that the command's target can be read after the outpost has changed
    // hands. It is used just until then, because the command may be gone once it is finished.
    auto* command = new EGL::CMilCommandMountBuilding(fight, MoveList(leader), outpost);
    fight->SetCommand(command);
    int32_t turns = 0;
    // Taking the outpost replaces the entity instead of changing its player. The moment is
    // recognised by the old ID no longer leading to anything.
    while (Entity(outpost) != nullptr && turns < 1500) {
        Turns(1);
        ++turns;
    }
    ASSERT_LT(turns, 1500);
    // The new ID is the one the command goes on with.
    const uint32_t taken = static_cast<uint32_t>(command->ToMountID);
    ASSERT_NE(taken, outpost);
    EXPECT_EQ(Entity(taken)->PlayerID, 1);
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandMountBuilding::kClassId, 1500), 1500);
    // The behavior belongs to the new building, so it is looked up by the new ID; one fetched from
    // the old outpost would have gone with it.
    EGL::CMountableBehavior* mountable = Mountable(taken);
    EXPECT_EQ(mountable->UsedSlotCount, 6);
    for (uint32_t id : Soldiers(leader)) {
        EXPECT_TRUE(Observes(id, EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, taken)) << id;
    }
    // A soldier that dies on the building gives up its place.
    const uint32_t placed = static_cast<uint32_t>(mountable->SlotUsers[0]);
    Entity(placed)->Delete(false);
    Turns(1);
    EXPECT_EQ(mountable->SlotUsers[0], 0);
    EXPECT_EQ(mountable->UsedSlotCount, 5);
}

TEST_F(MountOnSampleDataTest, ABattalionDoesNotClimbAHeldOutpostAndALoadedCommandGoesOnWhereItStood) {
    const uint32_t outpost = Make("B_Outpost_ME", 5000.0f, 4000.0f);
    const uint32_t holder = Make("U_Dairyman", 7000.0f, 7000.0f);
    // The holder stays at (7000, 7000). Its link alone makes the outpost count as held.
    Entity(holder)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, outpost, 0, 0);
    const uint32_t leader = Battalion(3000.0f, 4000.0f, 1);
    Turns(3);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
    fight->SetCommand(new EGL::CMilCommandMountBuilding(fight, MoveList(leader), outpost));
    // The command still walks the battalion to the entrance and finishes there without climbing,
    // leaving no link and no place taken.
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandMountBuilding::kClassId, 1500), 1500);
    EXPECT_EQ(Entity(leader)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING), 0u);
    EXPECT_EQ(Mountable(outpost)->UsedSlotCount, 0);
    // It got to the entrance.
    EXPECT_LT(Entity(leader)->Position.GetDistance(Entity(outpost)->CastToBuilding()->GetEntrancePosition()), 1.0f);

    // Free again, with four places for six soldiers: two stand on it
    // without a place.
    Entity(holder)->DetachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING, outpost, false);
    EGL::CMountableBehavior* mountable = Mountable(outpost);
    EGL::CMountableBehaviorProps fewer = *mountable->GetMountableProps();
    // The places are sorted by priority, so this drops the two with the highest values. The copy
    // is changed and not the original, which the building had been using.
    fewer.Slots.resize(4);
    mountable->InitFromProperties(&fewer);
    // Given directly, the command accepts four places for six soldiers. An order or a query
    // refuses the same case, as the next test shows, so that check belongs to the handling of
    // orders and not to the command.
    fight->SetCommand(new EGL::CMilCommandMountBuilding(fight, MoveList(leader), outpost));
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandMountBuilding::kClassId, 1500), 1500);
    EXPECT_EQ(mountable->UsedSlotCount, 4);
    int32_t withoutPlace = 0;
    for (uint32_t id : Soldiers(leader)) {
        EXPECT_TRUE(Observes(id, EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, outpost)) << id;
        // A soldier without a place is found by a negative index. It still holds the link to the
        // building, so 4 soldiers have a place, 2 have none, and all 6 are up.
        withoutPlace += mountable->FindSlotOfEntity(id) < 0 ? 1 : 0;
    }
    EXPECT_EQ(withoutPlace, 2);
    int32_t unused = 0;
    // The leader's formation mirrors this: as many of its slots carry the priority -1000 as there
    // are soldiers without a place.
    for (const auto& slot : fight->Formation.Slots) unused += slot.Priority == -1000 ? 1 : 0;
    EXPECT_EQ(unused, 2);

    // A stored command in state 4 resumes there.
    EGL::CMilCommandMountBuilding stored(fight, MoveList(leader), outpost);
    // CommandState is the step within the climb, while State, checked further down, tells whether
    // the command as a whole is finished. The two must not be confused.
    stored.CommandState = EGL::CMilCommandMountBuilding::CommandPuttingUp;
    EGL::CMilCommandMountBuilding loaded;
    EGL::Testing::ReadSerialized(loaded, EGL::Testing::WriteSerialized(stored));
    EXPECT_EQ(loaded.ToMountID, static_cast<int32_t>(outpost));
    // The command read back was built empty, so it gets its owner before it is started. Start must
    // then keep the step that was read instead of beginning the climb again.
    loaded.SetOwner(fight);
    loaded.Start();
    EXPECT_EQ(loaded.CommandState, EGL::CMilCommandMountBuilding::CommandPuttingUp);
    EXPECT_NE(loaded.State, EGL::CMilCommand::StateFinished);
    EGL::CMilCommandDismountBuilding down(fight, MoveList(leader), EGL::C2DVector(100.0f, 200.0f));
    // Coming down is merely written and read here, never started, to show that both the step and
    // the destination survive saving.
    down.CommandState = 6;
    EGL::CMilCommandDismountBuilding downLoaded;
    EGL::Testing::ReadSerialized(downLoaded, EGL::Testing::WriteSerialized(down));
    EXPECT_EQ(downLoaded.CommandState, 6);
    EXPECT_EQ(downLoaded.DestinationPos, EGL::C2DVector(100.0f, 200.0f));
}

TEST_F(MountOnSampleDataTest, OrderedOntoTheOutpostTheBattalionComesDownFirstWhenSentAway) {
    const uint32_t outpost = Make("B_Outpost_ME", 5000.0f, 4000.0f);
    const uint32_t leader = Battalion(3000.0f, 4000.0f, 1);
    ASSERT_NE(leader, 0u);
    Turns(3);
    using L = EGL::CLeaderFightBehavior;
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountBuilding, outpost), 2);
    // With four places for six soldiers it neither may nor does.
    EGL::CMountableBehavior* mountable = Mountable(outpost);
    const EGL::CMountableBehaviorProps* full = mountable->GetMountableProps();
    EGL::CMountableBehaviorProps fewer = *full;
    fewer.Slots.resize(4);
    mountable->InitFromProperties(&fewer);
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountBuilding, outpost), 0);
    // The order is dropped in agreement with the query: neither the top nor the scheduled command
    // may be the climb.
    OrderOnto(leader, L::kOrderMountBuilding, outpost);
    EXPECT_NE(NextCommand(leader), EGL::CMilCommandMountBuilding::kClassId);
    // The original properties return before the real climb. The cast is needed because the getter
    // hands out a const pointer while InitFromProperties takes one that is not.
    mountable->InitFromProperties(const_cast<EGL::CMountableBehaviorProps*>(full));

    OrderOnto(leader, L::kOrderMountBuilding, outpost);
    // The pointer is kept to compare identity. A fresh command of the same class would pass a
    // check by class but would have started the climb over.
    const EGL::CMilCommand* mounting = LeaderFight(leader)->CommandStack.GetTop();
    ASSERT_TRUE(TopIs(leader, EGL::CMilCommandMountBuilding::kClassId));
    // The same order again changes nothing.
    OrderOnto(leader, L::kOrderMountBuilding, outpost);
    EXPECT_EQ(LeaderFight(leader)->CommandStack.GetTop(), mounting);
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandMountBuilding::kClassId, 1500), 1500);
    ASSERT_TRUE(Observes(leader, EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, outpost));
    // The battalion's own hold counts too, so even the one standing on the outpost is told that it
    // cannot climb it.
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountBuilding, outpost), 0);

    // Sent away, it comes down at the outpost's leave place and walks on.
    const EGL::C2DVector destination(2500.0f, 3000.0f);
    OrderTo(leader, EGL::CFightBehavior::kOrderMove, destination);
    // The walk lies on the command stack with the climb down scheduled above it. So the battalion
    // first leaves the outpost, and the walk beneath takes over when that is done.
    EXPECT_EQ(NextCommand(leader), EGL::CMilCommandDismountBuilding::kClassId);
    EXPECT_TRUE(TopIs(leader, EGL::CMilCommandPathToPos::kClassId));
    // Another move while it comes down is ignored.
    Turns(1);
    OrderTo(leader, EGL::CFightBehavior::kOrderMove, EGL::C2DVector(7000.0f, 7000.0f));
    EXPECT_TRUE(TopIs(leader, EGL::CMilCommandDismountBuilding::kClassId));
    EXPECT_LT(RunUntilAt(leader, destination, 2000), 2000);
    EXPECT_EQ(Mountable(outpost)->UsedSlotCount, 0);
    for (uint32_t id : Soldiers(leader)) {
        EXPECT_EQ(Entity(id)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING), 0u) << id;
    }

    // Up again, the building's request to leave brings it down at the leave place.
    OrderOnto(leader, L::kOrderMountBuilding, outpost);
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandMountBuilding::kClassId, 1500), 1500);
    ASSERT_TRUE(Observes(leader, EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, outpost));
    Tw::CEvent leave(L::kEventLeaveStructure);
    Entity(leader)->HandleEvent(leave);
    // The cast gives null if the top is missing or of another class, so the assertion covers both.
    // Unlike after a move order, the climb down is on the command stack at once, without a turn in
    // between.
    const auto* down = dynamic_cast<const EGL::CMilCommandDismountBuilding*>(LeaderFight(leader)->CommandStack.GetTop());
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->DestinationPos, Mountable(outpost)->GetMountLeavePosition());
}

TEST_F(MountOnSampleDataTest, OnTheOutpostABattalionComesDownToAttackAnEnemyOutOfReach) {
    MakeHostile(1, 2);
    const uint32_t outpost = Make("B_Outpost_ME", 5000.0f, 4000.0f);
    const uint32_t leader = Battalion(3000.0f, 4000.0f, 1);
    // From the outpost at (5000, 4000) the enemy is about 4243 away, 3000 along each axis, which
    // is too far to fight from the building.
    const uint32_t enemy = Battalion(2000.0f, 7000.0f, 2);
    ASSERT_NE(leader, 0u);
    ASSERT_NE(enemy, 0u);
    Turns(3);
    OrderOnto(leader, EGL::CLeaderFightBehavior::kOrderMountBuilding, outpost);
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandMountBuilding::kClassId, 1500), 1500);
    ASSERT_TRUE(Observes(leader, EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING, outpost));
    // The same event is sent twice: once to start the attack and once more during the climb down,
    // where it must have no effect.
    EGL::CQueuedEventAttack attack(EGL::CStationaryFightBehavior::kOrderAttack, 0, static_cast<int32_t>(enemy));
    Entity(leader)->HandleEvent(attack);
    EXPECT_EQ(NextCommand(leader), EGL::CMilCommandDismountBuilding::kClassId);
    Turns(1);
    ASSERT_TRUE(TopIs(leader, EGL::CMilCommandDismountBuilding::kClassId));
    // While it comes down another attack order is ignored.
    const EGL::CMilCommand* down = LeaderFight(leader)->CommandStack.GetTop();
    Entity(leader)->HandleEvent(attack);
    EXPECT_EQ(LeaderFight(leader)->CommandStack.GetTop(), down);
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandDismountBuilding::kClassId, 1500), 1500);
    EXPECT_EQ(Entity(leader)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_ON_MOUNTABLE_BUILDING), 0u);
    // Down at the leave place, the attack goes on from there.
    const EGL::CMilCommand* order = LeaderFight(leader)->CommandStack.GetBottom();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetClassIdentifier(), EGL::CMilCommandTargetAttack::kClassId);
}

// Walks as the crow flies, except to one place, which cannot be reached;
// installed while it lives.
class CNoWayTo final : public EGL::IWalkDistanceService {
public:
    // Members are set in the order they are declared, so the place is ready before the service is
    // installed and could be asked. Installing it returns the service used until then.
    explicit CNoWayTo(const EGL::C2DVector& place) : m_Place(place), m_Before(EGL::SetWalkDistanceService(this)) {}
    // Puts the earlier service back. Objects of this class must therefore end in the reverse order
    // of their creation, which block scope ensures.
    ~CNoWayTo() { EGL::SetWalkDistanceService(m_Before); }
    // A copy would not be installed itself, yet its destructor would still switch the service
    // back, so copying is ruled out.
    CNoWayTo(const CNoWayTo&) = delete;
    CNoWayTo& operator=(const CNoWayTo&) = delete;
    float GetWalkDistance(int32_t, int32_t, const EGL::C2DVector& from, const EGL::C2DVector& to, float,
                          int32_t) const override {
        // Just the end of the walk is compared with the blocked place, with a tolerance of 1.
        // Walks that start there keep their straight distance.
        return to.GetDistance(m_Place) < 1.0f ? EGL::CWalkDistance::kUnreachable : from.GetDistance(to);
    }

private:
    EGL::C2DVector m_Place;
    const EGL::IWalkDistanceService* m_Before;
};

class MountWallOnSampleDataTest : public MountOnSampleDataTest {
protected:
    // A segment from (3000, 6000) to (6000, 6000) between two turrets, with
    // eight soldier places along it.
    void SetUpWall() {
        // The turrets are made before the segment is fitted because FitSegment ties the segment to
        // both. The first stands at the lower X, the segment's own position is halfway between
        // them, and the tests rely on this when they work out which turret is nearer.
        m_First = Make("B_WallTurret_ME", 3000.0f, 6000.0f);
        m_Second = Make("B_WallTurret_ME", 6000.0f, 6000.0f);
        m_Segment = Make("B_WallSegment_ME", 4500.0f, 6000.0f);
        ASSERT_TRUE(FitSegment(m_Segment, m_First, m_Second));
    }
    uint32_t m_First = 0;
    uint32_t m_Second = 0;
    uint32_t m_Segment = 0;
};

TEST_F(MountWallOnSampleDataTest, ABattalionClimbsTheWallThroughTheNearerTurretAndComesDownAgain) {
    SetUpWall();
    // Measured to the middle of the turrets, the second is about 1581 away (500 and 1500 along the
    // axes) and the first about 2915, so the choice is clear.
    const uint32_t leader = Battalion(5500.0f, 4500.0f, 1);
    ASSERT_NE(leader, 0u);
    Turns(3);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
    auto* command = new EGL::CMilCommandMountWall(fight, MoveList(leader), m_Segment);
    fight->SetCommand(command);
    // The turret is chosen when the command runs, not when it is created, so one turn has to pass
    // before TurretID can be read.
    Turns(1);
    EXPECT_EQ(static_cast<uint32_t>(command->TurretID), m_Second);
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandMountWall::kClassId, 1500), 1500);
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, m_Segment));
    EXPECT_TRUE(Observes(leader, EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, m_Segment));
    for (uint32_t id : Soldiers(leader)) {
        EXPECT_TRUE(Observes(id, EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, m_Segment)) << id;
        EXPECT_TRUE(Observes(id, EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, m_Segment)) << id;
    }
    // The leader stands in the middle of the places the soldiers took.
    EXPECT_NEAR(Entity(leader)->Position.Y, 6000.0f, 0.01f);
    EXPECT_TRUE(TopIs(leader, EGL::CMilCommandStationaryDefend::kClassId));

    // A second battalion reaching the turret turns back.
    const uint32_t other = Battalion(3500.0f, 4500.0f, 1);
    Turns(3);
    EGL::CLeaderFightBehavior* otherFight = LeaderFight(other);
    otherFight->SetCommand(new EGL::CMilCommandMountWall(otherFight, MoveList(other), m_Segment));
    EXPECT_LT(RunWhileTop(other, EGL::CMilCommandMountWall::kClassId, 1500), 1500);
    // It ends without even the blocking link, so a refused climb leaves nothing behind that could
    // keep others off the segment.
    EXPECT_EQ(Entity(other)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT), 0u);

    // Down and off to the south.
    const EGL::C2DVector target(4500.0f, 3000.0f);
    // Given directly, the climb down carries the final goal itself. When it comes from an order,
    // as in the next test, its target is the turret's exit and the goal stays with the command
    // beneath it.
    fight->SetCommand(new EGL::CMilCommandDismountWall(fight, MoveList(leader), target));
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandDismountWall::kClassId, 1500), 1500);
    EXPECT_EQ(Entity(leader)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT), 0u);
    EXPECT_EQ(Entity(leader)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT), 0u);
    for (uint32_t id : Soldiers(leader)) {
        EXPECT_EQ(Entity(id)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT), 0u) << id;
        EXPECT_EQ(Entity(id)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT), 0u) << id;
    }
    Turns(600);
    EXPECT_LT(Entity(leader)->Position.GetDistance(target), 1.0f);
}

TEST_F(MountWallOnSampleDataTest, OrderedOntoTheWallTheBattalionComesDownThroughTheTurretNearerItsGoal) {
    SetUpWall();
    const uint32_t leader = Battalion(5500.0f, 4500.0f, 1);
    ASSERT_NE(leader, 0u);
    Turns(3);
    using L = EGL::CLeaderFightBehavior;
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountWall, m_Segment), 2);
    // Appended behind a walk, the order waits in the queue, closing it.
    OrderTo(leader, EGL::CFightBehavior::kOrderMove, EGL::C2DVector(5000.0f, 4500.0f));
    // The flag of 1 asks for the order to be appended, so the walk stays on top and the climb is
    // kept as an event, not yet as a command.
    OrderOnto(leader, L::kOrderMountWall, m_Segment, 1);
    const EGL::CMilEventQueue& queue = LeaderFight(leader)->EventQueue;
    ASSERT_EQ(queue.GetEvents().size(), 1u);
    EXPECT_EQ(queue.GetEvents()[0]->GetEventId(), L::kOrderMountWall);
    EXPECT_EQ(queue.QueueState, EGL::CMilEventQueue::StateClosed);
    EXPECT_TRUE(TopIs(leader, EGL::CMilCommandPathToPos::kClassId));
    // Handed out when the walk is done.
    int32_t turns = 0;
    // The link is awaited here instead of the command. While the first walk lasts, the climb is
    // not on top, and RunWhileTop would return 0 at once.
    while (!Observes(leader, EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, m_Segment) && turns < 2000) {
        Turns(1);
        ++turns;
    }
    ASSERT_LT(turns, 2000);
    // The leader can hold the link before the command has finished, so the rest of the climb is
    // run out before the query and the repeated order.
    EXPECT_LT(RunWhileTop(leader, EGL::CMilCommandMountWall::kClassId, 1500), 1500);
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountWall, m_Segment), 0);
    // Repeating the order for the segment it holds changes nothing.
    const EGL::CMilCommand* before = LeaderFight(leader)->CommandStack.GetTop();
    OrderOnto(leader, L::kOrderMountWall, m_Segment);
    EXPECT_EQ(LeaderFight(leader)->CommandStack.GetTop(), before);

    // Sent west on the ground: down through the first turret, then onwards.
    const EGL::C2DVector goal(1500.0f, 4500.0f);
    OrderTo(leader, EGL::CFightBehavior::kOrderAttackMove, goal);
    EXPECT_EQ(NextCommand(leader), EGL::CMilCommandDismountWall::kClassId);
    // An attack move puts an alert walk on the stack where a plain move puts an ordinary one. In
    // both cases the climb down is scheduled above it.
    EXPECT_TRUE(TopIs(leader, EGL::CMilCommandAlertPathToPos::kClassId));
    Turns(1);
    const auto* down = dynamic_cast<const EGL::CMilCommandDismountWall*>(LeaderFight(leader)->CommandStack.GetTop());
    ASSERT_NE(down, nullptr);
    // The climb down ends at the first turret's exit. The goal is not in this command but in the
    // alert walk below, which brings the battalion on to it.
    EXPECT_EQ(down->TargetPos, EntityAs<EGL::CWallTurret>(m_First)->GetFreeLeavePosition());
    EXPECT_LT(RunUntilAt(leader, goal, 2500), 2500);
    EXPECT_EQ(Entity(leader)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT), 0u);
}

TEST_F(MountWallOnSampleDataTest, TheTurretChoiceTakesTheFirstOnEqualWalksAndNoneThatCannotBeReached) {
    SetUpWall();
    // At X 4500 the leader is equally far from both turrets, about 2121 from each, which makes the
    // tie.
    const uint32_t leader = Battalion(4500.0f, 4500.0f, 1);
    Turns(3);
    EGL::CLeaderFightBehavior* fight = LeaderFight(leader);
    auto* even = new EGL::CMilCommandMountWall(fight, MoveList(leader), m_Segment);
    fight->SetCommand(even);
    Turns(1);
    // On equal distances the first turret stays chosen, so the second has to be truly nearer to
    // replace it.
    EXPECT_EQ(static_cast<uint32_t>(even->TurretID), m_First);

    // One turret only, which the leader cannot reach: the command ends at
    // once.
    auto* segment = EntityAs<EGL::CWallSegmentBase>(m_Segment);
    // A turret ID of 0 means there is none at that end, which leaves the first as the one
    // candidate.
    segment->SecondTurret = 0;
    // The walk is measured to the turret's entrance, so that is the place to block. The
    // replacement lasts until the end of the test, so the turns below run with it in force.
    CNoWayTo noWay(EntityAs<EGL::CWallTurret>(m_First)->GetEntrancePosition());
    fight->SetCommand(new EGL::CMilCommandMountWall(fight, MoveList(leader), m_Segment));
    Turns(2);
    // Two turns are far too few for a walk to the wall, so the command must have given up for want
    // of a turret and not after arriving.
    EXPECT_FALSE(TopIs(leader, EGL::CMilCommandMountWall::kClassId));
    EXPECT_EQ(Entity(leader)->GetAttachedEntityOfType(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT), 0u);
}

// Whether a battalion may climb a segment: 2 when it reaches a turret's
// entrance, 1 when the segment is free but no turret leads up to it, 0 when
// it is held, too short for the battalion or no segment at all.
TEST_F(MountWallOnSampleDataTest, WhetherABattalionMayClimbASegmentAndWhetherItReachesItsWayUp) {
    SetUpWall();
    const uint32_t leader = Battalion(4500.0f, 4500.0f, 1);
    const uint32_t other = Battalion(2000.0f, 2000.0f, 1);
    ASSERT_NE(leader, 0u);
    ASSERT_NE(other, 0u);
    Turns(3);
    using L = EGL::CLeaderFightBehavior;
    auto* segment = EntityAs<EGL::CWallSegment>(m_Segment);
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountWall, m_Segment), 2);
    // A turret is part of the wall but is not a segment, so asking about it gives 0.
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountWall, m_First), 0);

    // Without turrets the segment is still free and long enough, which gives the middle answer of
    // 1. Fitting it again afterwards restores both links for the cases that follow.
    segment->FirstTurret = 0;
    segment->SecondTurret = 0;
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountWall, m_Segment), 1);
    ASSERT_TRUE(FitSegment(m_Segment, m_First, m_Second));

    // The places are copied after the segment has been fitted again, so what is put back below
    // matches its present state. Five places for six soldiers is one too few and gives 0.
    const std::vector<EGL::C2DVector> places = segment->SoldierSlots;
    segment->SoldierSlots.resize(5);
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountWall, m_Segment), 0);
    segment->SoldierSlots = places;

    Entity(other)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, m_Segment, 0, 0);
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountWall, m_Segment), 0);
    Entity(other)->DetachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, m_Segment, false);
    // Back to 2 once the link is gone, which also shows that the turrets and places changed above
    // were properly restored.
    EXPECT_EQ(CanMount(leader, L::kQueryCanMountWall, m_Segment), 2);
}

}  // namespace
}  // namespace GGlue::SampleData
