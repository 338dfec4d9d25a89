/*
 * Google Test cases drive settlers through a fake world and check what they send, call and store.
 * A test creates settlers and buildings with the world's helpers, presets fake state such as
 * blocked squares, then acts: it hands a task straight to HandleTask, starts a task list and steps
 * turns, or sends an event. Results are read from recorders that keep walks, event ids and script
 * callbacks in order. A recorder has to be attached before the action, and spawn callbacks cleared
 * where a later check counts calls. The two turn counters must show the same turn.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Errors/Exception.h"

namespace SettlerTest {
namespace {

// Adds walk recording, hand-built task lists and turn stepping to the settler world. The static
// helpers return tasks made with new, which List hands over to a task list; a test that needs a
// single task builds it on the stack and passes it to HandleTask instead.
class SettlerTest : public CSettlerWorld {
protected:
    // The events with a position the settler sends itself (0x20002 and
    // 0x20003), as "id x y".
    std::vector<std::string>& Walks(CEntity* settler) {
        struct CWalkRecorder : IEventHandler {
            explicit CWalkRecorder(std::vector<std::string>& out) : Out(out) {}
            void Handle(Tw::CEvent& event) override {
                C2DVector p;
                if (auto* e = dynamic_cast<CEventPositionAndEntity*>(&event)) p = e->Position;
                if (auto* e = dynamic_cast<CEventPosition*>(&event)) p = e->Position;
                // An event of neither class is still recorded, with the position p was constructed
                // with. Coordinates are rounded to whole numbers, so 7399.6 shows as 7400 and
                // small float errors cannot break the string comparisons.
                Out.push_back(std::to_string(event.GetEventId()) + " " + std::to_string(std::lround(p.X)) + " " +
                              std::to_string(std::lround(p.Y)));
            }
            std::vector<std::string>& Out;
        };
        // Call this once per settler: a second call adds two more handlers on the same vector, and
        // each walk would then be written twice. The reference stays valid while other settlers
        // are added, because a std::map does not move its elements.
        std::vector<std::string>& out = m_Walks[settler->GetID()];
        settler->AddEventHandler(0x20002, new CWalkRecorder(out));
        settler->AddEventHandler(0x20003, new CWalkRecorder(out));
        return out;
    }
    // A task list of the given tasks, numbered from 300 on.
    uint32_t List(std::vector<CTaskArgs*> tasks) {
        // Each call takes a new id, so the lists of one test do not overwrite each other: the
        // first is 300, the second 301. Google Test builds a new fixture for each test, so the
        // count starts again at 300.
        const uint32_t id = m_NextList++;
        CTaskList& list = m_TaskLists.Add(id, 0);
        for (CTaskArgs* task : tasks) list.AddTask(task);
        return id;
    }
    static CTaskArgs* Task(uint32_t type) { return new CTaskArgs(type, false); }
    static CTaskArgs* Orientation(float radians) {
        auto* task = new CTaskArgsOrientation();
        task->TaskType = TASK_SET_ORIENTATION;
        task->Orientation = radians;
        return task;
    }
    // A long wait: the list stops there, in the waiting state.
    static CTaskArgs* Wait() {
        auto* task = new CTaskArgsThousandths();
        task->TaskType = TASK_WAIT;
        task->Thousandths = 100000;
        return task;
    }
    // The two categories have different values, so a test can see that the first ends up as the
    // standing animation and the second as the fleeing one, and not the other way round.
    static CTaskArgs* WalkFailureWait() {
        auto* task = new CTaskArgs2AnimCategories();
        task->TaskType = TASK_WAIT_DUE_TO_WALK_FAILURE;
        task->AnimCategory1 = 5;
        task->AnimCategory2 = 6;
        return task;
    }
    // Both counters move before the entity runs, so code that reads either of them sees the same
    // new turn. Only the given entity is run; to let a second one act in the same turn, a test
    // must first take both counters back by one.
    void Turn(CEntity* entity) {
        ++m_Turn.Turn;
        ++m_Calls.Turn;
        entity->ExecuteTurn();
    }

    std::map<uint32_t, std::vector<std::string>> m_Walks;
    uint32_t m_NextList = 300;
};

// Gives the player and the entity id in the form in which the recorded script calls hold them, so
// an expected call can be put together as name(player,id).
std::string Args(const CEntity* entity) {
    return std::to_string(entity->PlayerID) + "," + std::to_string(entity->GetID());
}

// The callback recorder keeps calls in order and puts the word queued before those that are posted
// instead of run at once. Comparing the whole vector therefore checks order, kind and number of
// the calls together.
TEST_F(SettlerTest, SpawnCallbacksRunAtOnceAndQueuedAndNeverForOtherProps) {
    CSettler* worker = Worker();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(m_Calls.Callbacks, (std::vector<std::string>{"GameCallback_SettlerSpawned(" + Args(worker) + ")",
                                                           "queued GameCallback_Feedback_SettlerSpawned(" +
                                                               Args(worker) + ")"}));

    // A type whose props are no settler props: the settler deletes itself.
    m_Calls.Callbacks.clear();
    CEntity* other = Create(LogicTest::TypeSettler, C2DVector(500, 500), 1, 0, CSettler::kClassId);
    ASSERT_NE(other, nullptr);
    // The settler has already deleted itself but is still read through its pointer, here and in
    // later tests. The checks rely on a removed entity staying in memory for a while after it
    // leaves the registry.
    EXPECT_FALSE(other->IsRegistered());
    EXPECT_TRUE(other->IsRemoved());
    EXPECT_TRUE(m_Calls.Callbacks.empty());

    // A script that removes the settler in the immediate callback gets no
    // feedback call for the dead settler.
    m_Calls.DeleteOn = "GameCallback_SettlerSpawned";
    CSettler* removed = Worker();
    EXPECT_FALSE(removed->IsRegistered());
    EXPECT_EQ(m_Calls.Callbacks.size(), 1u);

    // After loading only the type check runs.
    m_Calls.DeleteOn.clear();
    m_Calls.Callbacks.clear();
    CSettler* loaded = Worker();
    // Creating the settler has recorded its spawn calls again. They are cleared once more so that
    // the list shows only what the load path adds.
    m_Calls.Callbacks.clear();
    loaded->InitEntityAfterLoad();
    EXPECT_TRUE(loaded->IsRegistered());
    EXPECT_TRUE(m_Calls.Callbacks.empty());
}

// The wait counts from TaskListStart, not from the turn in which the task runs. A turn is 100
// thousandths and takes 1000 of TimeToWait: 3000 thousandths are 30 turns, 10 have passed, so 20
// turns or 20000 remain. With exactly 30 turns gone nothing is left and the settler does not wait.
TEST_F(SettlerTest, WaitUntilCountsFromTheTaskListStart) {
    struct SCase {
        int32_t turnsAgo;
        int32_t thousandths;
        bool waits;
        int32_t timeToWait;
    };
    // 2500 thousandths in the list's first turn wait 25 turns; 30 turns late,
    // none; a wait beyond the 32-bit budget is bounded.
    for (const SCase& c : {SCase{10, 3000, true, 20000}, SCase{40, 3000, false, 0}, SCase{30, 3000, false, 0},
                           SCase{0, 500, true, 5000}, SCase{0, 2500, true, 25000}, SCase{30, 2500, false, 0},
                           SCase{0, INT32_MAX, true, INT32_MAX}}) {
        CSettler* worker = Worker();
        m_Calls.Turn = 100;
        worker->TaskListStart = 100 - c.turnsAgo;
        worker->TimeToWait = 0;
        // State 3 and a zero TimeToWait give each case the same known start, on a settler of its
        // own, so the values checked below come from this one task and not from the case before.
        worker->SetCurrentTaskState(3);
        CTaskArgsThousandths task;
        task.TaskType = TASK_WAIT_UNTIL;
        task.Thousandths = c.thousandths;
        worker->HandleTask(task);
        EXPECT_EQ(worker->CurrentTaskState == CMovingEntity::kTaskStateWaiting, c.waits) << c.turnsAgo;
        EXPECT_EQ(worker->TimeToWait, c.timeToWait) << c.turnsAgo;
    }
}

// The house lets settlers out one after another. Both ask in turn 50: the first is booked for turn
// 51, the second 10 to 12 turns after that, which is why a range is checked. The loop then steps
// turns 51 to 70, so even the latest booking, 63, falls within it.
TEST_F(SettlerTest, LeavingABuildingWaitsForTheBookedTurn) {
    CBuilding* house = House();
    m_Sectors.Blocked.push_back({80, 80});  // the house stands on its square
    // The walks in and out give their points in the house's frame.
    const C2DVector leavePosition = house->ToRelative(house->GetFreeLeavePosition());
    const std::string leaveWalk = "131074 " + std::to_string(std::lround(leavePosition.X)) + " " +
                                  std::to_string(std::lround(leavePosition.Y));
    // If the two points were equal, the leave walk could not be told from a walk to the centre of
    // the house.
    EXPECT_NE(leavePosition, house->Position);
    CSettler* first = Worker();
    CSettler* second = Worker(C2DVector(5100, 5000));
    std::vector<std::string>& firstWalks = Walks(first);
    std::vector<std::string>& secondWalks = Walks(second);
    first->EnterBuilding(house->GetID());
    second->EnterBuilding(house->GetID());
    // Both walk in through the door.
    EXPECT_EQ(firstWalks, (std::vector<std::string>{"131074 0 -150"}));
    // Turns the recorded local point into world coordinates and so ties the string above to the
    // door, wherever the house stands.
    EXPECT_EQ(house->ToWorld(C2DVector(0, -150)), house->GetDoorPosition());
    EXPECT_EQ(first->GetBuilding(), house->GetID());
    EXPECT_TRUE(first->IsInBuilding());
    // A second building is not entered while in one.
    CBuilding* other = House(TypeHouse, C2DVector(12000, 12000));
    first->EnterBuilding(other->GetID());
    EXPECT_EQ(firstWalks.size(), 1u);
    firstWalks.clear();
    secondWalks.clear();

    // The long wait behind the leave task keeps the list from running out, so a settler that is
    // out of the house can be recognised by the waiting state. Both settlers run the same list.
    const uint32_t leave = List({Task(TASK_LEAVE_BUILDING), Wait()});
    m_Calls.Turn = m_Turn.Turn = 50;
    ASSERT_TRUE(first->SetTaskList(leave, false, true));
    ASSERT_TRUE(second->SetTaskList(leave, false, true));
    EXPECT_EQ(first->CurrentTaskState, CSettler::kTaskStateLeavingBuilding);
    EXPECT_EQ(first->LeaveBuildingTurn, 51);
    EXPECT_GE(second->LeaveBuildingTurn, 61);
    EXPECT_LE(second->LeaveBuildingTurn, 63);
    int32_t firstLeft = 0;
    int32_t secondLeft = 0;
    for (int32_t turn = 0; turn < 20; ++turn) {
        Turn(first);
        // Takes the counters back so that the second settler runs the same turn as the first.
        // Without this each pass would use up two turns, each settler would see only every other
        // one, and the booked turn could be stepped over.
        --m_Turn.Turn;
        --m_Calls.Turn;
        Turn(second);
        // Zero means not left yet, so only the first turn with a recorded walk is kept. This works
        // because both recorders were emptied after the walks into the house.
        if (firstLeft == 0 && !firstWalks.empty()) firstLeft = static_cast<int32_t>(m_Calls.Turn);
        if (secondLeft == 0 && !secondWalks.empty()) secondLeft = static_cast<int32_t>(m_Calls.Turn);
    }
    EXPECT_EQ(firstLeft, first->LeaveBuildingTurn);
    EXPECT_EQ(secondLeft, second->LeaveBuildingTurn);
    // They show up at the leave position, as settlers leaving the house.
    EXPECT_EQ(firstWalks.front(), leaveWalk);
    EXPECT_EQ(secondWalks.front(), leaveWalk);
    EXPECT_TRUE(first->IsInRegionLists());
    // Once out, the task is done and the link to the house is dropped.
    EXPECT_FALSE(first->IsInBuilding());
    EXPECT_EQ(first->CurrentTaskState, CMovingEntity::kTaskStateWaiting);
}

TEST_F(SettlerTest, LeavingAtOnceAndAfterTheBuildingIsGone) {
    CBuilding* open = House(TypeOpenHouse);
    m_Sectors.Blocked.push_back({80, 80});
    const C2DVector leavePosition = open->ToRelative(open->GetFreeLeavePosition());
    CSettler* worker = Worker();
    std::vector<std::string>& walks = Walks(worker);
    worker->EnterBuilding(open->GetID());
    walks.clear();
    CTaskArgs leave(TASK_LEAVE_BUILDING, false);
    // This house type makes nobody wait: the walk out is sent within this call, with no turn
    // stepped.
    worker->HandleTask(leave);
    EXPECT_EQ(walks, (std::vector<std::string>{"131074 " + std::to_string(std::lround(leavePosition.X)) + " " +
                                                std::to_string(std::lround(leavePosition.Y))}));
    // The house moves from the entered link to the link for the building to leave, so the settler
    // still knows it while walking out but no longer counts as having entered it.
    EXPECT_EQ(worker->GetAttachedEntityOfType(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE), open->GetID());
    EXPECT_EQ(worker->GetAttachedEntityOfType(ATTACHMENT_SETTLER_ENTERED_BUILDING), 0u);

    // The house goes while a settler waits for its turn: the wait ends.
    CBuilding* house = House(TypeHouse, C2DVector(12000, 12000));
    CSettler* waiting = Worker();
    std::vector<std::string>& waitingWalks = Walks(waiting);
    waiting->EnterBuilding(house->GetID());
    waitingWalks.clear();
    const uint32_t list = List({Task(TASK_LEAVE_BUILDING), Wait()});
    ASSERT_TRUE(waiting->SetTaskList(list, false, true));
    EXPECT_EQ(waiting->CurrentTaskState, CSettler::kTaskStateLeavingBuilding);
    house->Delete(false);
    // One turn past the booking the walk out would be due. An empty recording therefore shows that
    // the missing house ended the wait, not that the time had not come; the list then goes on to
    // its own wait task.
    m_Calls.Turn = m_Turn.Turn = waiting->LeaveBuildingTurn + 1;
    waiting->ExecuteTurn();
    EXPECT_TRUE(waitingWalks.empty());
    EXPECT_EQ(waiting->CurrentTaskState, CMovingEntity::kTaskStateWaiting);
}

// Each turn checks the failed target again and counts in PathingPossibleTurns while it can be
// reached. Ten checks leave the settler in the state. The eleventh ends the task, and the
// orientation task behind it runs in that same turn, so the change by 1 radian is the visible sign
// that the list went on.
TEST_F(SettlerTest, WalkFailureWaitEndsAfterElevenReachableChecks) {
    CSettler* worker = Worker();
    worker->LastFailedMovementTargetPosition = C2DVector(9000, 5000);
    const float before = worker->Orientation;
    const uint32_t list = List({WalkFailureWait(), Orientation(1.0f)});
    ASSERT_TRUE(worker->SetTaskList(list, false, true));
    EXPECT_EQ(worker->CurrentTaskState, CSettler::kTaskStateWalkFailure);
    // Starting the task takes the last failed target and the two animation categories over into
    // fields of the settler. These fields are part of its saved state, as the save test shows.
    EXPECT_EQ(worker->FailedMovementTargetPosition, C2DVector(9000, 5000));
    EXPECT_EQ(worker->MoveFailedAnimCategoryStand, 5u);
    EXPECT_EQ(worker->MoveFailedAnimCategoryFlee, 6u);
    for (int32_t check = 1; check <= 10; ++check) {
        Turn(worker);
        EXPECT_EQ(worker->CurrentTaskState, CSettler::kTaskStateWalkFailure) << check;
        EXPECT_EQ(worker->PathingPossibleTurns, check);
    }
    EXPECT_NEAR(AngleDifference(worker->Orientation, before), 0.0f, 1e-4f);
    Turn(worker);
    EXPECT_NEAR(AngleDifference(worker->Orientation, before + 1.0f), 0.0f, 1e-4f);
    EXPECT_TRUE(m_Calls.Callbacks.size() == 2u);  // only the spawn calls: nobody threatens

    // A failed target in no sector: the settler gives up its work.
    CSettler* lost = Worker();
    std::vector<uint32_t>& events = EventsOf(lost, {0x13016, 0x13003});
    lost->LastFailedMovementTargetPosition = C2DVector(30000, 5000);
    ASSERT_TRUE(lost->SetTaskList(List({WalkFailureWait()}), false, true));
    Turn(lost);
    // More events may follow, so only the first two and their order are fixed. ASSERT ends the
    // test when it fails, which keeps the indexing below within the vector.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], 0x13016u);
    EXPECT_EQ(events[1], 0x13003u);
}

// Three soldiers test the choice of the threat. The one 500 away belongs to player 2, for whom a
// diplomacy entry is set below; another of player 2 stands 3000 away; the third is only 100 away
// but belongs to player 3, who gets no entry. The expected callbacks name the first.
TEST_F(SettlerTest, AHostileSoldierInRangeMakesTheSettlerFleeAndCallsBackEachCheck) {
    CSettler* worker = Worker();
    auto* movement = new CFleeMovementFake();
    worker->AddBehavior(movement);
    std::vector<uint32_t>& events = EventsOf(worker, {0x20112, 0x20113});
    CEntity* enemy = Create(LogicTest::TypeSoldier, C2DVector(5500, 5000), 2);
    CEntity* farEnemy = Create(LogicTest::TypeSoldier, C2DVector(5000, 8000), 2);
    CEntity* friendSoldier = Create(LogicTest::TypeSoldier, C2DVector(5100, 5000), 3);
    ASSERT_NE(farEnemy, nullptr);
    ASSERT_NE(friendSoldier, nullptr);
    m_Players.Diplomacy[{1, 2}] = 3;
    m_Sectors.HasFree = true;
    m_Sectors.Free = C2DVector(4150, 4950);
    worker->LastFailedMovementTargetPosition = C2DVector(9000, 5000);
    ASSERT_TRUE(worker->SetTaskList(List({WalkFailureWait()}), false, true));
    // Cleared after the spawn calls and the start of the list, so the counts below cover just the
    // two turns that follow: one immediate and one queued call for each check.
    m_Calls.Callbacks.clear();
    Turn(worker);
    Turn(worker);
    const std::string args = Args(worker) + "," + Args(enemy);
    EXPECT_EQ(m_Calls.Count("GameCallback_SettlerFlees(" + args + ")"), 2);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_SettlerFlees(" + args + ")"), 2);
    // Away from the enemy, by the movement's distance.
    ASSERT_FALSE(m_Sectors.FreeAsked.empty());
    // With the worker at x 5000 and the enemy at 5500, 800 straight away from the enemy is (4200,
    // 5000). The landscape is asked for free ground at that point and answers (4150, 4950), and
    // this answer is what the movement receives as its target.
    EXPECT_EQ(m_Sectors.FreeAsked.back(), C2DVector(4200, 5000));
    ASSERT_EQ(movement->Targets.size(), 2u);
    EXPECT_EQ(movement->Targets.back(), C2DVector(4150, 4950));
    EXPECT_TRUE(worker->IsFleeing);
    // Two checks found the enemy, yet there is one 0x20112: it marks the change into fleeing, as
    // 0x20113 further down marks the change back. The script calls repeat with each check, these
    // events do not.
    EXPECT_EQ(events, (std::vector<uint32_t>{0x20112}));

    // The enemy leaves: the settler stands again.
    enemy->Delete(false);
    m_Calls.Callbacks.clear();
    Turn(worker);
    EXPECT_TRUE(m_Calls.Callbacks.empty());
    EXPECT_FALSE(worker->IsFleeing);
    EXPECT_EQ(events, (std::vector<uint32_t>{0x20112, 0x20113}));
}

// Both settlers get the same call, and the link to a building makes the difference. The one inside
// leaves the registry with no drowning feedback; the one outside ends with health 0 and one
// feedback call.
TEST_F(SettlerTest, InABuildingTheSettlerIsDeletedInsteadOfDrowning) {
    CBuilding* house = House();
    CSettler* inside = Worker();
    inside->EnterBuilding(house->GetID());
    CSettler* outside = Worker();
    m_Calls.Callbacks.clear();
    m_Calls.Drowned.clear();
    inside->OnDrowned();
    EXPECT_FALSE(inside->IsRegistered());
    EXPECT_TRUE(m_Calls.Drowned.empty());
    // Outside a building the settler drowns as every moving entity does.
    outside->OnDrowned();
    EXPECT_EQ(outside->Health, 0);
    EXPECT_EQ(m_Calls.Drowned, (std::vector<std::string>{"GameCallback_Feedback_EntityDrowned"}));
}

// A building that has way points for the depot list alone. It gives out a pointer to its own
// vector, so the pointer is good only while the building lives; null tells the caller that there
// is no such list.
class CWayPointHouse : public CBuilding, public IWayPointBuilding {
public:
    const std::vector<C2DVector>* GetWayPoints(int32_t list) const override {
        return list == Depot ? &DepotPoints : nullptr;
    }
    std::vector<C2DVector> DepotPoints{C2DVector(100, 0), C2DVector(0, 300)};
};

// The task counts way points from 1: with two depot points, 0 and 3 lie outside the list and 2
// picks the second, (0, 300). For the keep the building returns no list, so its tasks do nothing
// either.
TEST_F(SettlerTest, WayPointsOfTheBuildingTheSettlerIsIn) {
    auto* castle = MakeDirect<CWayPointHouse>(TypeOpenHouse, C2DVector(8000, 8000));
    // The quarter turn makes the two frames differ. In world terms the offset (0, 300) would lie
    // along the x axis, so a walk recorded as 0 300 can only be given in the castle's frame.
    castle->SetOrientation(static_cast<float>(M_PI / 2));
    CSettler* worker = Worker();
    std::vector<std::string>& walks = Walks(worker);
    worker->EnterBuilding(castle->GetID());
    walks.clear();
    CTaskArgsWayPoint task;
    for (uint32_t type : {TASK_GO_TO_DEPOT_WAYPOINT, TASK_GO_TO_KEEP_WAYPOINT}) {
        for (uint32_t point : {0u, 3u}) {
            task.TaskType = type;
            task.WayPoint = point;
            worker->HandleTask(task);
        }
    }
    EXPECT_TRUE(walks.empty());
    task.TaskType = TASK_GO_TO_DEPOT_WAYPOINT;
    task.WayPoint = 2;
    worker->HandleTask(task);
    // (0, 300) as it stands in the castle's frame: the walk turns it with
    // the castle.
    EXPECT_EQ(walks, (std::vector<std::string>{"131074 0 300"}));
}

// The worker follows the logic properties set here, 9 and 4, while the lazy type keeps 3 and 7 in
// spite of them, so both sources of the healing values are covered.
TEST_F(SettlerTest, TypeValuesHealingExplorationAndQueries) {
    CSettler* worker = Worker();
    auto* lazy = Make<CSettler>(TypeLazy);
    ASSERT_TRUE(SetLogicPropertyInt(m_Rules, "SettlerHealingSeconds", 9));
    ASSERT_TRUE(SetLogicPropertyInt(m_Rules, "SettlerHealingPoints", 4));
    EXPECT_EQ(worker->GetHealingSeconds(), 9);
    EXPECT_EQ(worker->GetHealingPoints(), 4);
    EXPECT_EQ(lazy->GetHealingSeconds(), 3);
    EXPECT_EQ(lazy->GetHealingPoints(), 7);

    // The buildings' weather factors, not the settlers' keys.
    EXPECT_FLOAT_EQ(worker->GetExplorationRange(), 12.0f);
    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(m_Rules, "WeatherExplorationBuildingRainFactor", 0.5f));
    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(m_Rules, "WeatherExplorationBuildingSnowFactor", 0.25f));
    ASSERT_TRUE(LogicTest::SetLogicPropertyFloat(m_Rules, "WeatherExplorationSettlerRainFactor", 3.0f));
    // The plain range of 12 is multiplied by 0.5 for precipitation 1 and by 0.25 for 2. The last
    // case returns to 12, so no factor sticks to the settler. The settler rain factor of 3 would
    // show up as 36 if it were read.
    for (const auto& [precipitation, range] : {std::pair{1, 6.0f}, std::pair{2, 3.0f}, std::pair{0, 12.0f}}) {
        m_Calls.Precipitation = precipitation;
        EXPECT_FLOAT_EQ(worker->GetExplorationRange(), range) << precipitation;
    }

    // Each query names the type of another entity, and the settler answers in AvoidAlert. For
    // 0x1100D the soldier type counts because it is in the worker's Familiar list; for 0x20059 the
    // DoesntAlert list decides, which holds only the settler type, so the soldier still alerts.
    CEventQueryAvoidAlert familiar(0x1100D, LogicTest::TypeSoldier);
    worker->HandleEvent(familiar);
    EXPECT_TRUE(familiar.AvoidAlert);
    CEventQueryAvoidAlert alerted(0x20059, LogicTest::TypeSoldier);
    worker->HandleEvent(alerted);
    EXPECT_FALSE(alerted.AvoidAlert);
    CEventQueryAvoidAlert quiet(0x20059, LogicTest::TypeSettler);
    worker->HandleEvent(quiet);
    EXPECT_TRUE(quiet.AvoidAlert);

    EXPECT_EQ(worker->QueryDisplayPart(0x12345678u), nullptr);
    // The static_cast checks nothing by itself; it is right only because the id asked for belongs
    // to the interface it casts to. An id the settler does not know gives null, as the line before
    // shows.
    auto* display = static_cast<ISettlerDisplay*>(worker->QueryDisplayPart(ISettlerDisplay::kPartId));
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(display->IsMarked());
    // The flag is set after the display part was fetched, and the same pointer sees it. The part
    // reads the settler's present state and holds no copy.
    worker->EntityFlags |= CSettler::kFlagMarked;
    EXPECT_TRUE(display->IsMarked());
}

// A finished task list makes a settler idle. The worker's props name list 201, which starts with
// priority 1; the lazy settler ends in the plain idle state instead. State 3 is set beforehand so
// that both the change and, at health 0, its absence can be seen.
TEST_F(SettlerTest, IdlingStartsTheIdleTaskListOrFallsBackToTheIdleState) {
    CSettler* worker = Worker();
    CTaskArgs done(TASK_LIST_DONE, false);
    worker->HandleTask(done);
    ASSERT_NE(worker->GetCurrentTaskList(), nullptr);
    EXPECT_EQ(worker->GetCurrentTaskList()->GetNumber(), 201u);
    EXPECT_EQ(worker->CurrentTaskPriority, 1);

    auto* lazy = Make<CSettler>(TypeLazy);
    lazy->SetCurrentTaskState(3);
    Tw::CEvent idle(0x12002);
    lazy->Health = 0;
    lazy->HandleEvent(idle);
    EXPECT_EQ(lazy->CurrentTaskState, 3);  // a dead settler does not idle
    lazy->Health = 100;
    lazy->HandleEvent(idle);
    EXPECT_EQ(lazy->CurrentTaskState, CSettler::kTaskStateIdle);
}

// The offset is added to the workplace's position without being turned, although the house stands
// at orientation 1: (8000, 8000) plus (100, 50) is (8100, 8050). The orientations are added, and 6
// + 1 = 7 is brought below a full circle, to about 0.717.
TEST_F(SettlerTest, TaskPositionsRelativeToTheWorkplaceAndOrientation) {
    CBuilding* house = House();
    house->SetOrientation(1.0f);
    CSettler* worker = Worker();
    CTaskArgsPosAndOrientation place;
    place.TaskType = TASK_SET_POS;
    place.Position = C2DVector(100, 50);
    place.Orientation = 6.0f;
    worker->HandleTask(place);  // no workplace: nothing
    EXPECT_EQ(worker->Position, C2DVector(5000, 5000));
    worker->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, house->GetID(), 0, 0);
    worker->HandleTask(place);
    EXPECT_EQ(worker->Position, C2DVector(8100, 8050));
    EXPECT_NEAR(worker->Orientation, 7.0f - CEntity::kTwoPi, 1e-4f);

    CTaskArgsOrientation turn;
    turn.TaskType = TASK_SET_ORIENTATION;
    turn.Orientation = 0.5f;
    // This task adds to the settler's own present orientation: 0.717 + 0.5 is about 1.217, which
    // is 7.5 less a full circle. Measured from the house it would have been 1.5.
    worker->HandleTask(turn);
    EXPECT_NEAR(worker->Orientation, 7.5f - CEntity::kTwoPi, 1e-4f);

    // Vanishing and appearing twice is the same as once.
    CTaskArgs vanish(TASK_VANISH, false);
    CTaskArgs appear(TASK_APPEAR, false);
    for (int32_t i = 0; i < 2; ++i) {
        worker->HandleTask(vanish);
        EXPECT_FALSE(worker->IsInRegionLists()) << i;
        EXPECT_FALSE(worker->IsInOccupationGrid()) << i;
    }
    for (int32_t i = 0; i < 2; ++i) {
        worker->HandleTask(appear);
        EXPECT_TRUE(worker->IsInRegionLists()) << i;
        EXPECT_TRUE(worker->IsInOccupationGrid()) << i;
    }
}

// The fields get different values, so two numbers swapped between fields would show. Writing the
// copy again and comparing the whole text also covers stored fields that are not checked one by
// one.
TEST_F(SettlerTest, SaveAndLoadKeepTheSettlerFields) {
    CSettler* worker = Worker();
    worker->LeaveBuildingTurn = 77;
    worker->TurnCheckedWhetherNearbyConstructionFinished = 12;
    worker->FailedMovementTargetPosition = C2DVector(300, 400);
    worker->IsFleeing = true;
    worker->PathingPossibleTurns = 4;
    worker->MoveFailedAnimCategoryStand = 8;
    worker->MoveFailedAnimCategoryFlee = 9;
    const std::string text = Write(*worker);
    EXPECT_NE(text.find("<PathingPossibleTurns>"), std::string::npos);
    auto* copy = dynamic_cast<CSettler*>(NewEntityOfClass(CSettler::kClassId));
    ASSERT_NE(copy, nullptr);
    Read(*copy, text);
    EXPECT_EQ(copy->LeaveBuildingTurn, 77);
    EXPECT_EQ(copy->TurnCheckedWhetherNearbyConstructionFinished, 12);
    EXPECT_EQ(copy->FailedMovementTargetPosition, C2DVector(300, 400));
    EXPECT_TRUE(copy->IsFleeing);
    EXPECT_EQ(copy->PathingPossibleTurns, 4);
    EXPECT_EQ(copy->MoveFailedAnimCategoryStand, 8u);
    EXPECT_EQ(copy->MoveFailedAnimCategoryFlee, 9u);
    EXPECT_EQ(copy->Position, worker->Position);
    EXPECT_EQ(Write(*copy), text);
    // The copy was made straight from its class id, and the test frees it itself.
    delete copy;
}

TEST_F(SettlerTest, SettlerPropsDefaultsListsAndStoredForm) {
    const CSettlerProps defaults;
    EXPECT_EQ(defaults.ArmorClass, 1u);
    EXPECT_EQ(defaults.HealingSeconds, -1);
    EXPECT_EQ(defaults.HealingPoints, -1);
    EXPECT_FALSE(defaults.CanBePlacedOnBlockedGround);

    const auto* worker = static_cast<const CSettlerProps*>(m_EntitiesProps.GetProps(TypeWorker));
    EXPECT_EQ(worker->IdleTaskList, 201u);
    EXPECT_EQ(worker->Familiar, (std::vector<uint32_t>{LogicTest::TypeSoldier}));
    EXPECT_EQ(worker->DoesntAlert, (std::vector<uint32_t>{LogicTest::TypeSettler}));
    const auto* thief = static_cast<const CThiefProps*>(m_EntitiesProps.GetProps(TypeThief));
    EXPECT_EQ(thief->HiddenModel, 72u);
    EXPECT_EQ(thief->DetectedModel, 71u);

    // Written and read again the lists are replaced, not appended to.
    CThiefProps copy;
    // These two entries make the replacement visible: the stored list is empty, so a reader that
    // only appended would leave them in place.
    copy.Familiar = {TypeWorker, TypeWorker};
    std::string text;
    {
        Tw::CMemoryStream stream;
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        // Serialize is one non-const method for both directions, reading and writing, so the const
        // of the props has to be cast away even though they are only written out here.
        const_cast<CThiefProps*>(thief)->Serialize(writer.get(), 1);
        writer->EndOfBlock();
        // The writer goes before the buffer is copied, so the text is taken at a point where
        // nothing more can be added to it.
        writer.reset();
        text.assign(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    }
    EXPECT_NE(text.find("<HiddenModel>U_Thief_Hidden</HiddenModel>"), std::string::npos);
    EXPECT_NE(text.find("<DoesntAlert>"), std::string::npos);
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    stream->SetPosition(0);
    // After release() the unique_ptr no longer frees the stream; the reader gets the bare pointer.
    // The position was set back to 0 because writing had moved it to the end of the text.
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    copy.Serialize(reader.get(), 1);
    reader->EndOfBlock();
    EXPECT_TRUE(copy.Familiar.empty());
    EXPECT_EQ(copy.HiddenModel, 72u);
    EXPECT_EQ(copy.PlayerSectorType, thief->PlayerSectorType);
}

// Squares are 100 units wide, so (5020, 5020) lies in square {50, 50}. The static call is given no
// settler: it has to find the worker on the blocked square itself and put it on the free spot the
// landscape offers.
TEST_F(SettlerTest, SettlersOnBlockedGroundAreRelocated) {
    CSettler* worker = Worker(C2DVector(5020, 5020));
    m_Sectors.Blocked.push_back({50, 50});
    m_Sectors.HasFree = true;
    m_Sectors.Free = C2DVector(5250, 5050);
    CSettler::RelocateSettlersOnBlockedGround();
    EXPECT_EQ(worker->Position, C2DVector(5250, 5050));

    // A go-to-building order on blocked ground with no free square nearby
    // deletes the settler.
    CBuilding* house = House();
    CSettler* stuck = Worker(C2DVector(5020, 5020));
    m_Sectors.HasFree = false;
    CEventEntityAndInteger go(0x16006, static_cast<int32_t>(house->GetID()), 1);
    stuck->HandleEvent(go);
    EXPECT_FALSE(stuck->IsRegistered());
}

// The task looks for a castle first and for a storehouse after that, and sends 0x20001 when it has
// found one. The events add up over the test, so the second walk is seen as a size of 2.
TEST_F(SettlerTest, GoingToTheHeadquartersOrElseTheStoreHouse) {
    CSettler* worker = Worker();
    std::vector<uint32_t>& events = EventsOf(worker, {0x20001});
    CTaskArgsMoveReason go;
    go.TaskType = TASK_GO_TO_HQ;
    go.Reason = CTaskArgsMoveReason::ReasonEnterBuilding;
    worker->HandleTask(go);  // neither exists
    EXPECT_TRUE(events.empty());

    auto* castle = MakeDirect<CCastle>(TypeCastle, C2DVector(8000, 8000));
    worker->HandleTask(go);
    EXPECT_EQ(events, (std::vector<uint32_t>{0x20001}));
    // Facing from the approach position to the door.
    float orientation = 0.0f;
    EXPECT_TRUE(worker->GetTargetOrientation(orientation));

    // The castle gone, a storehouse takes its place.
    castle->Delete(false);
    SetCategories(TypeOpenHouse, {8});
    // The index from categories to types has to be built again after the type got its new
    // category; otherwise the search for a storehouse would not find this type.
    m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
    CBuilding* store = House(TypeOpenHouse, C2DVector(12000, 12000));
    worker->HandleTask(go);
    EXPECT_EQ(events.size(), 2u);
    CTaskArgs enter(TASK_ENTER_STORE_HOUSE, false);
    // The enter task carries no building id, so it has to find the storehouse by itself and arrive
    // at the same one the walk was for.
    worker->HandleTask(enter);
    EXPECT_EQ(worker->GetBuilding(), store->GetID());
}

TEST_F(SettlerTest, GoToFreePositionLeavesASharedSquare) {
    CSettler* first = Worker(C2DVector(5000, 5000));
    CSettler* second = Worker(C2DVector(5000, 5000));
    ASSERT_TRUE(first->IsInOccupationGrid());
    CTaskArgs go(TASK_GO_TO_FREE_POSITION, false);
    second->HandleTask(go);
    EXPECT_EQ(second->CurrentTaskState, CSettler::kTaskStateWalking);
    EXPECT_TRUE(second->IsMoving());
    const C2DVector d = second->TargetPos - C2DVector(5000, 5000);
    // The larger of the two differences is 100, the width of one square. This accepts each of the
    // eight neighbours, (100, 0) as well as (100, 100), and leaves open which one is taken.
    EXPECT_NEAR(std::max(std::fabs(d.X), std::fabs(d.Y)), 100.0f, 1e-3f);
    EXPECT_TRUE(second->IsInOccupationGrid());

    // Alone on its square it stays.
    CSettler* alone = Worker(C2DVector(9000, 9000));
    alone->SetCurrentTaskState(3);
    alone->HandleTask(go);
    EXPECT_EQ(alone->CurrentTaskState, 3);
}

// Four settlers cover the cases: one inside, one leaving, one without a link on the same blocked
// square, and one with a link but on free ground. The first three stand at different points, all
// of them in square {80, 80}.
TEST_F(SettlerTest, ABuildingMovesTheSettlersInsideOffBlockedGround) {
    CBuilding* house = House();
    CSettler* inside = Worker(C2DVector(8020, 8020));
    inside->EnterBuilding(house->GetID());
    CSettler* leaving = Worker(C2DVector(8040, 8040));
    leaving->SetBuildingToLeave(house->GetID());
    CSettler* passing = Worker(C2DVector(8060, 8060));
    CSettler* outsideFree = Worker(C2DVector(3020, 3020));
    outsideFree->SetBuildingToLeave(house->GetID());
    m_Sectors.Blocked.push_back({80, 80});
    m_Sectors.HasFree = true;
    m_Sectors.Free = C2DVector(8050, 7450);
    const C2DVector entrance = house->GetEntrancePosition();
    // The entrance must differ from the settler's own position, or the last check could not tell
    // from which of the two points the search began.
    ASSERT_NE(entrance, C2DVector(8020, 8020));
    m_Sectors.UnblockedAsked.clear();

    static_cast<CEntity*>(house)->CheckBlockedSquare();
    EXPECT_EQ(inside->Position, m_Sectors.Free);
    EXPECT_EQ(leaving->Position, m_Sectors.Free);
    // Not linked to the building, or on free ground: not moved.
    EXPECT_EQ(passing->Position, C2DVector(8060, 8060));
    EXPECT_EQ(outsideFree->Position, C2DVector(3020, 3020));
    // Both look for free ground from the building's entrance.
    EXPECT_EQ(m_Sectors.UnblockedAsked, (std::vector<C2DVector>{entrance, entrance}));
}

// The goal lies on the line from the market to the settler, at the distance of the present level.
// From the west at level 0 that is 8000 - 600 = 7400, from the north at level 1 it is 8000 + 250 =
// 8250. These walks are sent as 0x20003 with world coordinates, unlike those through a building's
// door.
TEST_F(SettlerTest, GoingToAMarketplaceStopsOnItsRingTowardTheSettler) {
    // The ring is 600 away at level 0 and 250 at level 1.
    AddType<CMarketplaceProps>(TypeLastSettlerType, "B_TestMarket",
                               "<AccessCategory>AccessCategoryBuilding</AccessCategory><MaxHealth>1000</MaxHealth>"
                               "<MaxNumberOfUpgrades>1</MaxNumberOfUpgrades><WellApproachDistances>"
                               "<WellApproachDistance>600</WellApproachDistance>"
                               "<WellApproachDistance>250</WellApproachDistance></WellApproachDistances>");
    auto* market = MakeDirect<CMarketplace>(TypeLastSettlerType, C2DVector(8000, 8000));
    CSettler* west = Worker(C2DVector(5000, 8000));
    CSettler* north = Worker(C2DVector(8000, 9000));
    std::vector<std::string>& westWalks = Walks(west);
    std::vector<std::string>& northWalks = Walks(north);
    for (const int32_t kind : {1, 2, 0}) {
        CEventEntityAndInteger go(0x16006, static_cast<int32_t>(market->GetID()), kind);
        west->HandleEvent(go);
    }
    // Whatever the reason, on the ring on the settler's side.
    EXPECT_EQ(westWalks, (std::vector<std::string>(3, "131075 7400 8000")));
    market->SetUpgradeLevel(1);
    CEventEntityAndInteger go(0x16006, static_cast<int32_t>(market->GetID()), 1);
    north->HandleEvent(go);
    EXPECT_EQ(northWalks, (std::vector<std::string>{"131075 8000 8250"}));

    // A free square near the ring point is taken when the landscape finds one.
    m_Sectors.HasFree = true;
    m_Sectors.Free = C2DVector(8030, 8290);
    northWalks.clear();
    north->HandleEvent(go);
    EXPECT_EQ(northWalks, (std::vector<std::string>{"131075 8030 8290"}));
}

TEST_F(SettlerTest, AFailedMoveIsReportedWhenTheTaskAsksAndTheMoveFailed) {
    struct CFeedbackQueue : Tw::IPostEvent {
        void PostEvent(Tw::CEvent& event) override {
            // An event of another class is kept as the word other, so an unexpected post makes the
            // comparison fail instead of going unnoticed.
            auto* noPath = dynamic_cast<CFeedBackEventNoPathFound*>(&event);
            Posted.push_back(noPath == nullptr ? "other" : std::to_string(event.GetEventId()) + " " +
                                                               std::to_string(noPath->PlayerID) + "," +
                                                               std::to_string(noPath->EntityID));
        }
        std::vector<std::string> Posted;
    } queue;
    SEntityServices services = GetEntityServices();
    services.CommandQueue = &queue;
    SetEntityServices(services);
    CSettler* worker = Worker();
    CTaskArgsTaskListID report;
    report.TaskType = TASK_FEEDBACK_ON_MOVE_FAILED;
    report.TaskList = 201;
    CTaskArgsTaskListID logOnly;
    logOnly.TaskType = TASK_LOG_ON_MOVE_FAILED;
    logOnly.TaskList = 201;

    worker->HandleTask(report);  // the move did not fail
    EXPECT_TRUE(queue.Posted.empty());
    // The old state bits are cleared before the failed state is set, so none of them survives. The
    // same is done again before the second task, so both start from a failed move whatever the
    // first one did to the flags.
    worker->MovingEntityFlags = (worker->MovingEntityFlags & ~CMovingEntity::kStateMask) | CMovingEntity::StateFailed;
    worker->HandleTask(logOnly);
    EXPECT_TRUE(queue.Posted.empty());
    worker->MovingEntityFlags = (worker->MovingEntityFlags & ~CMovingEntity::kStateMask) | CMovingEntity::StateFailed;
    worker->HandleTask(report);
    EXPECT_EQ(queue.Posted, (std::vector<std::string>{"143369 " + Args(worker)}));
    // The queue is a local object, so its pointer has to leave the shared services before the test
    // returns; a later post would otherwise reach an object that is gone.
    services.CommandQueue = nullptr;
    SetEntityServices(services);
}

}  // namespace
}  // namespace SettlerTest
