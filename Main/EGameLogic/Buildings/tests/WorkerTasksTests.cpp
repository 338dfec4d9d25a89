// The worker's construction, knock-down and special-upgrade tasks on the
// upgrade mini world: a house placed as a construction site, workers with a
// worker behavior and a task history, the storehouse and the keep with
// out-stocks, a special building under upgrade.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Buildings/ConstructionSite.h"
#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Buildings/tests/UpgradeTestWorld.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Settlers/OuterRimBaseBehavior.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace BuildingTest {
namespace {

// Takes the id right after the world's worker type. SetUp registers a building type under it and
// names it as the house's construction site, so the two places must stay in step.
constexpr uint32_t TypeWorkSite = TypeWorkerSettler + 1;

// Task list numbers.
constexpr uint32_t kTlConstruct = 301;
// These numbers stay apart from 101 and 102, which the tests below expect as the worker's
// framework and work lists. A check against a 300 number therefore can't be met by a worker that
// merely fell back to its framework.
constexpr uint32_t kTlLeave = 302;
constexpr uint32_t kTlBuildHouse = 303;
constexpr uint32_t kTlKnockDown = 304;
constexpr uint32_t kTlReturnMaterial = 305;
constexpr uint32_t kTlOther = 306;
constexpr uint32_t kTlOtherB = 307;

// Records the positions a worker is sent to.
class CWorkerWalkRecorder : public IEventHandler {
public:
    // Keeps a reference, so the vector has to outlive the handler and must not move. The fixture
    // passes an element of a std::map, whose address stays the same when further workers are
    // added.
    explicit CWorkerWalkRecorder(std::vector<C2DVector>& walks) : m_Walks(walks) {}
    void Handle(Tw::CEvent& event) override {
        // Events that carry no position are passed over by the cast, so the number of recorded
        // walks equals the number of position events received.
        if (auto* position = dynamic_cast<CEventPosition*>(&event)) m_Walks.push_back(position->Position);
    }

private:
    std::vector<C2DVector>& m_Walks;
};

// Answers an event through a function.
class CEventAnswer : public IEventHandler {
public:
    // The tests pass lambdas that capture their locals by reference. Those locals must live as
    // long as events can reach the entity, and a later change to one of them changes the answer.
    explicit CEventAnswer(std::function<void(Tw::CEvent&)> answer) : m_Answer(std::move(answer)) {}
    void Handle(Tw::CEvent& event) override { m_Answer(event); }

private:
    std::function<void(Tw::CEvent&)> m_Answer;
};

// Walks as the crow flies.
class CStraightWalks final : public IWalkDistanceService {
public:
    // Ignores everything but the two points, so each target counts as reachable, even across
    // sectors. A test that installs this service decides by distance alone.
    float GetWalkDistance(int32_t, int32_t, const C2DVector& from, const C2DVector& to, float, int32_t) const override {
        return (to - from).GetLength();
    }
};

// A gatherer's behavior as the stock-room check sees it: two goods a trip.
class CTwoPerTrip final : public CWorkerBehavior {
public:
    // With two goods a trip the room check has easy numbers: one gatherer at work and the next one
    // need 2 x 2 = 4 free places.
    uint32_t GetGatheredAmountPerTrip() const override { return 2; }
};

// The worker's needs as the delivery decisions see them.
class CNeedsFake final : public CBehavior, public IWorkerNeedsConditions {
public:
    // Answers with the class id of the worker's needs, as CUnfitFake does too. A worker should get
    // one or the other, since both would claim the same id.
    uint32_t GetClassIdentifier() const override { return kWorkerNeedsBehaviorClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    bool IsUnfit() const override { return false; }
    bool NeedsAttention() const override { return Attention; }
    // Keeps the last value, so a test can tell whether the worker was sent back to its framework
    // with the needs narrowed to the critical ones.
    void SetHandleCriticalOnly(bool value) override { CriticalOnly = value; }
    bool Attention = false;
    bool CriticalOnly = false;
};

// A worker's needs that make it unfit, ill or not.
class CUnfitFake final : public CBehavior, public IWorkerNeedsConditions {
public:
    uint32_t GetClassIdentifier() const override { return kWorkerNeedsBehaviorClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    bool IsUnfit() const override { return true; }
    // IsUnfit stays true for both values of Ill. The sermon test relies on this to show that
    // illness alone decides whether an unfit worker may go.
    bool IsWorkerIll() const override { return Ill; }
    bool Ill = false;
};

// The entertainment need as the sermon fulfils it.
class CEntertainmentFake final : public CBehavior, public ISettlerNeedState {
public:
    uint32_t GetClassIdentifier() const override { return kSettlerNeedEntertainmentClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    // State starts at 0, so the 1.0 a test finds after the worker enters the sermon must have come
    // through this call.
    void SetNeedState(float value) override { State = value; }
    float State = 0.0f;
};

// The storage wait as the worker tells it what it carries.
class CStorageWaitFake final : public CBehavior, public IStorageCapacityWait {
public:
    uint32_t GetClassIdentifier() const override { return kWaitForStorageCapacityBehaviorClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    // Appends each list instead of keeping the last one. A test can then see both the list sent
    // when material is taken and the empty one sent when it is laid down.
    void SetGoodsToStore(const std::vector<std::pair<uint32_t, uint32_t>>& goods) override { Lists.push_back(goods); }
    void OnGoodPutIntoHand(uint32_t good, uint32_t amount) override { InHand.emplace_back(good, amount); }
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> Lists;
    std::vector<std::pair<uint32_t, uint32_t>> InHand;
};

// Adds to the upgrade world a house type that is built through a construction site, a set of
// one-task lists and a storehouse for player 1. The tests send single tasks to a worker with Run
// and then read the outcome from its current list, its links, its newest history entry and the
// recorded events. No task list has to play through, so each step can be checked by itself.
class WorkerTasksTest : public CUpgradeWorld {
protected:
    // The base has to come first, because the types, the entity manager and the task list manager
    // used below belong to it.
    void SetUp() override {
        CUpgradeWorld::SetUp();
        // The limit of 10 goods a carrier is what splits the tower's 15 goods into two deliveries
        // in the special-upgrade test.
        LoadRules({{"MaxSpecialUpgradeResourceCarried", "10"}, {"ConstructionSiteHealth", "0"}});
        // The class decides which object is made for the type. Site() casts the new entity to a
        // construction site and would give null if this were left out.
        AddBuildingType(TypeWorkSite, "B_ConstructionSite", "<AccessCategory>AccessCategoryBuilding</AccessCategory>").Class =
            CConstructionSite::kClassId;
        Props(TypeHouse).Class = CBuilding::kClassId;
        // From here on a house placed through Site() gets a site of this type, a building time of
        // 10 and kTlBuildHouse as the list its builder runs.
        Props(TypeHouse).ConstructionInfo.ConstructionSite = TypeWorkSite;
        Props(TypeHouse).ConstructionInfo.Time = 10;
        Props(TypeHouse).ConstructionInfo.TaskListConstruction = kTlBuildHouse;
        Props(TypeHouse).Cost.Amounts = {CGoodAmount(GoodWood, 8), CGoodAmount(GoodGold, 40)};
        // The builder has to be of this type to stay on as the house's worker once the house
        // stands, which the first test checks.
        Props(TypeHouse).Worker = TypeWorkerSettler;

        // The manager is fetched by key and may still know the names from an earlier test, so a
        // name is registered only when its lookup gives 0.
        Tw::CIDManager* lists = Tw::GetIDManagerByKey(kTaskListsIDManagerKey);
        for (const auto& [name, id] :
             {std::pair{"TL_CONSTRUCT_BUILDING", kTlConstruct}, {"TL_WORKER_LEAVE", kTlLeave}, {"TL_BUILD_HOUSE", kTlBuildHouse},
              {"TL_WORKER_KNOCK_DOWN", kTlKnockDown}, {"TL_WORKER_RETURN_CONSTRUCTION_MATERIAL", kTlReturnMaterial},
              {"TL_OTHER", kTlOther}, {"TL_OTHER_B", kTlOtherB}}) {
            if (lists->GetIDByName(name) == 0) lists->RegisterID(name, id);
            // Each list holds one long wait, 100000 thousandths. A worker put on a list stays
            // there while the test looks, and the list has no effect of its own.
            auto* list = new CTaskList(id);
            auto* wait = new CTaskArgsThousandths();
            wait->TaskType = TASK_WAIT;
            wait->Thousandths = 100000;
            list->AddTask(wait);
            m_TaskLists.Get()->ReplaceTaskList(name, list);
        }
        // The static ids are resolved by name, so this must follow the loop that registers the
        // names. Resolved earlier, those not yet registered could not be found.
        CStaticTaskListID::SetIDManager(lists);
        CStaticTaskListID::GetList().ResolveAll();

        // The storehouse stands in the column from x = 12000 to 13000. Tests that need a depot
        // within reach place their house at x = 12500, and those that need another sector use x =
        // 5000.
        m_Store = Make<CStoreHouse>(TypeStore, C2DVector(12000, 12000), true);
        StockOf(m_Store)->SetCapacity(100);
    }
    void TearDown() override {
        CUpgradeWorld::TearDown();
        // Takes the manager away and resolves once more, so that the static ids, which outlive the
        // fixture, don't keep numbers from this test.
        CStaticTaskListID::SetIDManager(nullptr);
        CStaticTaskListID::GetList().ResolveAll();
    }

    // Creation gives back an id, so the site is looked up and cast. The result can be null, which
    // the tests check before they use it. The house itself is reached through GetSiteBuilding().
    CConstructionSite* Site(C2DVector position = C2DVector(5000, 5000)) {
        const uint32_t id = CConstructionSite::CreateConstructionSite(position, 0.0f, TypeHouse, 1, 0);
        return DynamicCastToConstructionSite(m_Manager->LookupEntityByID(id));
    }
    // A worker with a task history whose walks are recorded.
    CSettler* Worker(C2DVector position = C2DVector(3000, 3000), uint32_t type = TypeWorkerSettler) {
        auto* worker = dynamic_cast<CSettler*>(Create(type, position, 1, 0, CSettler::kClassId));
        if (worker == nullptr) return nullptr;
        // The history is attached by hand after it is added, since it needs the worker's id. The
        // arrival, repair and sermon tests read what the tasks write into it.
        auto* history = new CTaskHistory();
        worker->AddBehavior(history);
        history->AttachToEntity(worker->GetID());
        // Event 0x20003 carries the position a worker is sent to. Event 0x13002 is recorded apart
        // from it, and tests count it to see that a worker was released.
        worker->AddEventHandler(0x20003, new CWorkerWalkRecorder(m_Walks[worker->GetID()]));
        worker->AddEventHandler(0x13002, new CEventRecorder(m_Events[worker->GetID()]));
        return worker;
    }
    // Follows the pointer without a check, so it may be used only on entities that have a worker
    // behavior, such as those from Worker().
    static CWorkerBehavior& Behavior(CEntity* worker) { return *worker->GetBehavior<CWorkerBehavior>(); }
    // Hands one task straight to the entity instead of going through a list. Task kinds that take
    // no list get 0. A task that starts a state only sets it here, and the test then calls the
    // matching HandleState method itself, where -1 means keep waiting and -2 means done.
    static void Run(CEntity* worker, uint32_t taskType, uint32_t list = 0) {
        CTaskArgsTaskListID task;
        task.TaskType = taskType;
        task.TaskList = list;
        worker->HandleTask(task);
    }
    // Gives 0 for a worker without a current item. No list has that number, so 0 in a check means
    // that the worker was put on nothing.
    static uint32_t ListOf(CEntity* worker) {
        const STaskListItem* item = worker->GetCurrentTaskListItem();
        return item != nullptr ? item->TaskListID : 0;
    }
    // Entry 0 is the newest one, so a check must come right after the task whose entry it means,
    // before another task pushes its own.
    static uint32_t NewestHistoryType(CEntity* worker) { return worker->GetTaskHistory()->GetEntry(0).TaskType; }
    // A settler standing still on the given square of repelling ground.
    CSettler* Bystander(C2DVector position) {
        // Marks only the settler's own square as repelling. Squares are 100 wide: (5050, 5050)
        // lies in square (50, 50), and one step to the east, x = 5150, is no longer on repelling
        // ground.
        m_Recorder.Repelling.insert({CRecordingLandscape::Square(position.X), CRecordingLandscape::Square(position.Y)});
        auto* settler = dynamic_cast<CSettler*>(Create(TypeWorkerSettler, position, 1, 0, CSettler::kClassId));
        // A target equal to the position makes the settler count as standing. A test turns it into
        // a walking one by giving it a target farther off.
        settler->TargetPos = position;
        return settler;
    }
    bool Alive(uint32_t id) { return m_Manager->LookupEntityByID(id) != nullptr; }
    template <class T>
    static T* Give(CEntity* entity) {
        // The behavior is made, added and told its entity's id, in that order. The returned
        // pointer lets the test set the fake's answers later and read what it was told.
        auto* behavior = new T();
        entity->AddBehavior(behavior);
        behavior->AttachToEntity(entity->GetID());
        return behavior;
    }

    CStoreHouse* m_Store = nullptr;
    // Holds the outer-rim props beyond the end of the test body, because the behaviors set up from
    // them still exist until TearDown.
    std::unique_ptr<CWorkerBehaviorProps> m_RimProps;
    // Keyed by entity id. It has to stay a map with fixed element addresses, since each walk
    // recorder holds a reference to its vector.
    std::map<uint32_t, std::vector<C2DVector>> m_Walks;
};

// Follows one builder through the whole chain: walk to the entrance, log the arrival, wait for
// free ground, take over the site, build, and end as the worker of the finished house. Each task
// needs the link made by the step before it.
TEST_F(WorkerTasksTest, ABuilderWalksToTheSiteBuildsItAndBecomesItsWorker) {
    CConstructionSite* site = Site();
    ASSERT_NE(site, nullptr);
    CBuilding* house = site->GetSiteBuilding();
    ASSERT_NE(house, nullptr);
    CSettler* builder = Worker();
    ASSERT_NE(builder, nullptr);
    // The links have to exist before the first task. The idle worker at the end shows what happens
    // without them: it is sent nowhere and is released.
    house->AddApproachingBuilder(builder->GetID());
    house->AssignBuilderToApproach(builder->GetID());

    // It walks to the entrance of the building it approaches first.
    Run(builder, TASK_GO_TO_CONSTRUCTION_SITE);
    ASSERT_EQ(m_Walks[builder->GetID()].size(), 1u);
    EXPECT_EQ(m_Walks[builder->GetID()][0], house->GetEntrancePosition());
    // Arriving at an unfinished building is construction work.
    Run(builder, TASK_PUSH_ARRIVAL_ENTRY_ON_TASK_HISTORY);
    // The entry depends on the state of the building reached: 9 here for an unfinished one, 2 for
    // a finished one and 54 for one under upgrade, as the next test shows.
    EXPECT_EQ(NewestHistoryType(builder), 9u);
    // Nobody stands on the ground: the wait ends at once.
    Run(builder, TASK_WAIT_FOR_FREE_CONSTRUCTION_SITE);
    EXPECT_EQ(builder->CurrentTaskState, CWorkerBehavior::kStateFreeConstructionSite);
    EXPECT_EQ(Behavior(builder).HandleStateFreeConstructionSite(1000), -2);

    // It becomes the builder: the site starts and the worker builds.
    Run(builder, TASK_CHANGE_ATTACHMENT_TO_CONSTRUCTION_SITE);
    // The site becomes active only with this change of attachment. The builder's link leads to the
    // house and not to the site, so code that follows it gets the building.
    EXPECT_TRUE(site->IsActive);
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_WORKER_CONSTRUCTION_SITE), house->GetID());
    Run(builder, TASK_RESTART_CONSTRUCTION_WORKER);
    // This is the list named in the house's construction info, not the general kTlConstruct.
    EXPECT_EQ(ListOf(builder), kTlBuildHouse);

    m_Calls.Callbacks.clear();
    // The id is taken before the turns run, because whether the house still exists has to be asked
    // through the manager.
    const uint32_t houseId = house->GetID();
    // The loop ends as soon as the site is gone. The bound of 120 turns keeps a site that makes no
    // progress from hanging the test, and the checks below then fail.
    for (int32_t turn = 0; turn < 120 && Alive(site->GetID()); ++turn) site->ExecuteTurn();
    ASSERT_TRUE(Alive(houseId));
    EXPECT_TRUE(house->WasEverFullyConstructed());
    EXPECT_EQ(m_Calls.Count("GameCallback_OnBuildingConstructionComplete(1," + std::to_string(houseId) + ")"), 1);
    EXPECT_EQ(house->GetConstructionSite(), nullptr);
    // The builder's construction link has turned into a workplace link, with no separate hiring
    // step.
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), houseId);

    // A builder without anything to build or approach leaves.
    CSettler* idle = Worker(C2DVector(2000, 2000));
    Run(idle, TASK_RESTART_CONSTRUCTION_WORKER);
    EXPECT_EQ(ListOf(idle), kTlLeave);
    // Without a link it is released.
    Run(idle, TASK_GO_TO_CONSTRUCTION_SITE);
    Run(idle, TASK_CHANGE_ATTACHMENT_TO_CONSTRUCTION_SITE);
    // Two tasks without a link give two release events, one for each, and no walk is needed to get
    // there.
    EXPECT_EQ(m_Events[idle->GetID()], (std::vector<uint32_t>{0x13002, 0x13002}));
}

// Three workers arrive at a house with room for two. Each loses its approach link when it tries to
// start work, whether it is taken on or not, so the link can't keep a place blocked.
TEST_F(WorkerTasksTest, AFinishedBuildingTakesTheArrivingWorkerWhileItHasRoom) {
    CBuilding* house = Build(TypeHouse, C2DVector(5000, 5000));
    ASSERT_NE(house, nullptr);
    house->SetConstructionProgress(1.0f);
    std::vector<CSettler*> workers;
    for (int i = 0; i < 3; ++i) {
        // The workers stand 200 apart, at x = 3000, 3200 and 3400, so none is created on top of
        // another.
        CSettler* worker = Worker(C2DVector(3000 + 200.0f * i, 3000));
        house->AddApproachingBuilder(worker->GetID());
        Run(worker, TASK_PUSH_ARRIVAL_ENTRY_ON_TASK_HISTORY);
        EXPECT_EQ(NewestHistoryType(worker), 2u);
        Run(worker, TASK_START_WORK_IF_NO_CONSTRUCTION_NEEDED);
        EXPECT_EQ(worker->GetAttachedEntityOfType(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), 0u);
        workers.push_back(worker);
    }
    EXPECT_EQ(workers[0]->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), house->GetID());
    EXPECT_EQ(workers[1]->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), house->GetID());
    // Two workers fill it: the third is released.
    EXPECT_EQ(workers[2]->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), 0u);
    // A worker turned away is not left idle: it is marked as leaving the settlement.
    EXPECT_TRUE(Behavior(workers[2]).IsLeavingSettlement);

    // An upgrade in progress still needs construction: the worker stays linked.
    auto* workshop = Make<CUpgradableBuilding>(TypeWorkshop, C2DVector(8000, 8000));
    // Both values are needed for a running upgrade: a count above zero and a progress short of 1.
    // The building then counts as needing construction although it stands.
    workshop->NumberOfUpgrades = 1;
    workshop->UpgradeProgress = 0.5f;
    CSettler* upgrader = Worker(C2DVector(7000, 7000));
    workshop->AddApproachingBuilder(upgrader->GetID());
    Run(upgrader, TASK_PUSH_ARRIVAL_ENTRY_ON_TASK_HISTORY);
    EXPECT_EQ(NewestHistoryType(upgrader), 54u);
    Run(upgrader, TASK_START_WORK_IF_NO_CONSTRUCTION_NEEDED);
    // The start task leaves the approach link alone here, because the worker still needs it to
    // take part in the upgrade.
    EXPECT_EQ(upgrader->GetAttachedEntityOfType(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), workshop->GetID());

    // Without a workplace the worker first builds one, unless it leaves.
    CSettler* homeless = Worker(C2DVector(2000, 2000));
    Run(homeless, TASK_CONSTRUCT_WORKPLACE_IF_NECESSARY, kTlOther);
    EXPECT_EQ(ListOf(homeless), kTlOther);
    // This worker got a workplace above, so the list it is offered must not start.
    Run(workers[0], TASK_CONSTRUCT_WORKPLACE_IF_NECESSARY, kTlOtherB);
    EXPECT_NE(ListOf(workers[0]), kTlOtherB);
}

// The wait has two ways to end early, free ground or a blocked square under the settler, and one
// way to be forced, 100 turns after the start. The numbers below check both sides of that limit.
TEST_F(WorkerTasksTest, TheWaitForAFreeSiteIsForcedAfterAHundredTurns) {
    CConstructionSite* site = Site();
    ASSERT_NE(site, nullptr);
    CBuilding* house = site->GetSiteBuilding();
    CSettler* builder = Worker();
    house->AddApproachingBuilder(builder->GetID());
    CSettler* still = Bystander(C2DVector(5050, 5050));
    m_Calls.Turn = 1000;
    Run(builder, TASK_WAIT_FOR_FREE_CONSTRUCTION_SITE);
    // The task stores the current turn as the start of the wait, and the state handler measures
    // from it. Running the task again starts the count afresh.
    EXPECT_EQ(Behavior(builder).StartWaitForEmptyConstructionSiteTurn, 1000);
    // After 1, 50 and 99 turns the standing settler still holds the worker up.
    for (uint32_t turn : {1001u, 1050u, 1099u}) {
        m_Calls.Turn = turn;
        EXPECT_EQ(Behavior(builder).HandleStateFreeConstructionSite(1000), -1) << turn;
    }
    EXPECT_EQ(still->Position, C2DVector(5050, 5050));
    // 1100 - 1000 = 100 turns, so the limit is met exactly. The settler is pushed one square to
    // the east, from x = 5050 to 5150, and the wait ends in the same call.
    m_Calls.Turn = 1100;
    EXPECT_EQ(Behavior(builder).HandleStateFreeConstructionSite(1000), -2);
    EXPECT_EQ(still->Position, C2DVector(5150, 5050));

    // A walking settler on repelling ground keeps the worker waiting; on a
    // blocked square it is moved at once; with no free square near it goes.
    CSettler* walker = Bystander(C2DVector(4950, 4950));
    walker->TargetPos = C2DVector(9000, 9000);
    // The second run takes 1100 as its new start, so no time has passed and the next answers can't
    // come from the limit.
    Run(builder, TASK_WAIT_FOR_FREE_CONSTRUCTION_SITE);
    EXPECT_EQ(Behavior(builder).HandleStateFreeConstructionSite(1000), -1);
    // Square (49, 49) is the one under the walker. Blocking it makes the handler move the walker
    // to (5050, 4950) without waiting for the 100 turns.
    m_Recorder.Blocked.insert({49, 49});
    EXPECT_EQ(Behavior(builder).HandleStateFreeConstructionSite(1000), -2);
    EXPECT_EQ(walker->Position, C2DVector(5050, 4950));
    CSettler* stuck = Bystander(C2DVector(4850, 4850));
    stuck->TargetPos = C2DVector(9000, 9000);
    // Both the settler's own square and the next one to the east are blocked, so the push that
    // worked twice above finds no place and the settler is removed.
    m_Recorder.Blocked.insert({48, 48});
    m_Recorder.Blocked.insert({49, 48});
    // The id is kept because the settler object is gone after the next call.
    const uint32_t stuckId = stuck->GetID();
    EXPECT_EQ(Behavior(builder).HandleStateFreeConstructionSite(1000), -2);
    EXPECT_FALSE(Alive(stuckId));

    // Without the building the worker stays; without its site the wait ends.
    CSettler* lost = Worker(C2DVector(2000, 2000));
    // Without a link to a building the handler has nothing to judge the ground by and answers -1,
    // so ending this wait is left to something else.
    EXPECT_EQ(Behavior(lost).HandleStateFreeConstructionSite(1000), -1);
    CBuilding* finished = Build(TypeHouse, C2DVector(9000, 9000));
    finished->AddApproachingBuilder(lost->GetID());
    // A building that has no construction site leaves nothing to wait for, so the answer is -2 at
    // once.
    EXPECT_EQ(Behavior(lost).HandleStateFreeConstructionSite(1000), -2);
}

// A start turn read from a saved game far in the past forces the wait.
TEST_F(WorkerTasksTest, AWaitStartedLongAgoInASavedGameIsForced) {
    CConstructionSite* site = Site();
    ASSERT_NE(site, nullptr);
    CSettler* builder = Worker();
    site->GetSiteBuilding()->AddApproachingBuilder(builder->GetID());
    CSettler* still = Bystander(C2DVector(5050, 5050));
    // The elapsed time is 1000 + 2147483648 = 2147484648, one thousand and one above the largest
    // 32-bit signed value. Taken in 32 bits it would wrap to -2147482648, stay below 100 and keep
    // the worker waiting, so the difference needs a wider type.
    Behavior(builder).StartWaitForEmptyConstructionSiteTurn = INT32_MIN;
    m_Calls.Turn = 1000;
    EXPECT_EQ(Behavior(builder).HandleStateFreeConstructionSite(1000), -2);
    EXPECT_EQ(still->Position, C2DVector(5150, 5050));
}

TEST_F(WorkerTasksTest, ConstructionMaterialGoesBackAndGoldToTheTreasury) {
    CSettler* worker = Worker();
    CWorkerBehavior& behavior = Behavior(worker);
    // Only the first gold entry is left out of the material taken.
    behavior.TakeConstructionMaterial(CGoodAmounts{{{GoodGold, 5}, {GoodWood, 3}, {GoodGold, 7}, {GoodStone, 2}}});
    EXPECT_EQ(behavior.BuildingConstructionMaterial.Amounts,
              (std::vector<CGoodAmount>{{GoodStone, 2}, {GoodWood, 3}, {GoodGold, 7}}));

    // Gold goes to the keep; the last entry takes its place.
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(15000, 15000), true);
    // Gold is returned to the player's headquarters, so the keep has to be known as such before
    // the task runs.
    ASSERT_EQ(m_Manager->GetHeadquartersID(1), keep->GetID());
    behavior.BuildingConstructionMaterial.Amounts = {{GoodWood, 5}, {GoodGold, 20}, {GoodStone, 3}};
    // Puts the worker on a known list first, so that the change to kTlOther, and later the lack of
    // a change, can be seen.
    worker->SetTaskList(kTlReturnMaterial, true, true);
    Run(worker, TASK_CHECK_FOR_GOLD_TO_RETURN_TO_TREASURY, kTlOther);
    EXPECT_EQ(ListOf(worker), kTlOther);
    Run(worker, TASK_RETURN_GOLD);
    EXPECT_EQ(StockOf(keep)->Stored[GoodGold], 20u);
    // Again the last entry fills the gap: stone moves from the third place to the second.
    EXPECT_EQ(behavior.BuildingConstructionMaterial.Amounts, (std::vector<CGoodAmount>{{GoodWood, 5}, {GoodStone, 3}}));
    Run(worker, TASK_CHECK_FOR_GOLD_TO_RETURN_TO_TREASURY, kTlOtherB);
    // With the gold gone the check does not start the list it is given, and the worker stays on
    // the one from before.
    EXPECT_EQ(ListOf(worker), kTlOther);

    // The rest goes to the storehouse as far as the depot has room; the
    // worker's list stays as it was.
    StockOf(m_Store)->SetCapacity(6);
    m_Calls.Callbacks.clear();
    Run(worker, TASK_RETURN_CONSTRUCTION_MATERIAL);
    EXPECT_EQ(StockOf(m_Store)->Stored[GoodWood], 5u);
    EXPECT_EQ(StockOf(m_Store)->Stored[GoodStone], 1u);
    // One return gives one report, although two kinds of goods were handed in. The report is
    // queued and not called on the spot.
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_DepotLimitReached(1," + std::to_string(m_Store->GetID()) + ")"),
              1);
    // Storing the goods does not take them off the worker's list, not even those that fitted. The
    // deploy task clears it, so the two belong together in this order.
    EXPECT_EQ(behavior.BuildingConstructionMaterial.Amounts, (std::vector<CGoodAmount>{{GoodWood, 5}, {GoodStone, 3}}));
    Run(worker, TASK_DEPLOY_CONSTRUCTION_MATERIAL);
    EXPECT_TRUE(behavior.BuildingConstructionMaterial.IsEmpty());
}

// The knock-down passes through three tasks: the worker takes its workplace as target, the check
// starts the list because a target exists, and the start task gives the compensation and begins
// the work.
TEST_F(WorkerTasksTest, AKnockDownWorkerTakesTheCompensationAndKnocksTheBuildingDown) {
    CBuilding* house = Build(TypeHouse, C2DVector(5000, 5000));
    house->SetConstructionProgress(1.0f);
    CSettler* worker = Worker();
    house->AddWorker(*worker);
    // The workplace asks for a knock-down: its own worker takes it on.
    house->KnockDown();
    ASSERT_TRUE(house->IsWaitingForKnockDown());
    Run(worker, TASK_KNOCK_DOWN_WORKPLACE_IF_NESSARY);
    // The target is looked up by the worker's id. Without it the check that follows would leave
    // the worker's list as it is, as with the second worker at the end.
    ASSERT_EQ(CBuilding::GetKnockDownTarget(worker->GetID()), house->GetID());
    Run(worker, TASK_CHECK_FOR_BUILDING_TO_KNOCK_DOWN, kTlKnockDown);
    EXPECT_EQ(ListOf(worker), kTlKnockDown);

    CGoodAmounts compensation;
    // Read before the process starts, while the house is still whole, to compare it with what the
    // worker receives. It must not be empty, or the comparison would prove nothing.
    house->GetKnockDownCompensation(compensation);
    ASSERT_FALSE(compensation.IsEmpty());
    const uint32_t houseId = house->GetID();
    Run(worker, TASK_START_KNOCK_DOWN_PROCESS);
    EXPECT_EQ(Behavior(worker).BuildingConstructionMaterial.Amounts, compensation.Amounts);
    // At most 400 turns may pass, and the loop stops once the house is gone, so that no turn is
    // run on a removed building.
    for (int32_t turn = 0; turn < 400 && Alive(houseId); ++turn) house->ExecuteTurn();
    EXPECT_FALSE(Alive(houseId));

    // A worker with no building to knock down goes on.
    CSettler* other = Worker(C2DVector(2000, 2000));
    Run(other, TASK_CHECK_FOR_BUILDING_TO_KNOCK_DOWN, kTlKnockDown);
    EXPECT_NE(ListOf(other), kTlKnockDown);
}

// The tower needs 15 goods and a carrier brings at most 10, so one trip leaves the upgrade short.
// That gap is what makes the builder in the second half wait.
TEST_F(WorkerTasksTest, CarriersBringTheSpecialUpgradesMaterialsAndBuildersWaitForThem) {
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower, C2DVector(8000, 8000));
    ASSERT_NE(tower, nullptr);
    tower->TotalRequiredForUpgrade.Amounts = {{GoodWood, 10}, {GoodStone, 5}};
    CSettler* carrier = Worker(C2DVector(7000, 7000));
    carrier->AttachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE, tower->GetID(), 0, 0x200AD);
    Run(carrier, TASK_PUSH_SPECIAL_BUILDING_UPGRADE_ON_TASK_HISTORY);
    EXPECT_EQ(carrier->GetTaskHistory()->GetEntry(0).DestinationEntityType, static_cast<uint32_t>(TypeTower));
    EXPECT_EQ(NewestHistoryType(carrier), 54u);
    Run(carrier, TASK_GET_MATERIALS_FOR_SPECIAL_UPGRADE);
    // min(15, 10) = 10 goods are taken. The link changes from getting to delivering in the same
    // step, so the worker counts as one or the other but not as both.
    EXPECT_EQ(Behavior(carrier).BuildingConstructionMaterial.GetTotal(), 10u);
    EXPECT_EQ(carrier->GetAttachedEntityOfType(ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE), tower->GetID());
    EXPECT_EQ(carrier->GetAttachedEntityOfType(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE), 0u);
    Run(carrier, TASK_DELIVER_MATERIAL_FOR_SPECIAL_UPGRADE);
    EXPECT_EQ(tower->ArrivedAtUpgradeSite.GetTotal(), 10u);
    // Delivery empties the load and drops the link. The goods now count only at the tower, and the
    // carrier is free for another job.
    EXPECT_TRUE(Behavior(carrier).BuildingConstructionMaterial.IsEmpty());
    EXPECT_EQ(carrier->GetAttachedEntityOfType(ATTACHMENT_WORKER_SPECIAL_UPGRADE_DELIVERING_RESOURCE), 0u);

    // A builder arriving before the rest waits for it, then builds.
    CSettler* builder = Worker(C2DVector(7200, 7000));
    builder->AttachEntity(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE, tower->GetID(), 0, 0);
    // The first list is for building and the second for idling. With 10 of 15 goods there the
    // second one is chosen, and a link marks the builder as waiting.
    CTaskArgs2TaskListIDs choose;
    choose.TaskType = TASK_UPGRADE_OR_IDLE_AT_SPECIAL_BUILDING;
    choose.TaskList1 = kTlOther;
    choose.TaskList2 = kTlOtherB;
    builder->HandleTask(choose);
    EXPECT_EQ(ListOf(builder), kTlOtherB);
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_WORKER_SPECIAL_UPGRADE_WAIT_FOR_RESOURCE), tower->GetID());
    Run(builder, TASK_VERIFY_SPECIAL_UPGRADE, kTlOther);
    // The check changes nothing while goods are missing, so it can be repeated as often as the
    // idle list likes.
    EXPECT_EQ(ListOf(builder), kTlOtherB);
    // The last 5 goods bring the total to 15 of 15, and the same check now starts the given list.
    tower->AddArrivedMaterials(CGoodAmounts{{{GoodStone, 5}}});
    Run(builder, TASK_VERIFY_SPECIAL_UPGRADE, kTlOther);
    EXPECT_EQ(ListOf(builder), kTlOther);
    // The waiting link is replaced by the construction link, so from here on the builder counts as
    // working on the tower.
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_WORKER_CONSTRUCTION_SITE), tower->GetID());
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_WORKER_SPECIAL_UPGRADE_WAIT_FOR_RESOURCE), 0u);

    // Without its building each step starts the worker over (a worker
    // without a workplace leaves).
    CSettler* lost = Worker(C2DVector(2000, 2000));
    Run(lost, TASK_GO_TO_SPECIAL_UPGRADE);
    EXPECT_EQ(ListOf(lost), kTlLeave);
}

// The stock has 20 - 18 = 2 places for 5 wood. It takes 2, the other 3 are lost and the hand is
// empty afterwards, so a worker does not get stuck with goods it can't store.
TEST_F(WorkerTasksTest, AWorkerStoresWhatItMadeAsFarAsTheStockHasRoom) {
    // The produced good decides what the out-stock takes from a worker. The stone further down is
    // refused for this reason and not for lack of room.
    Props(TypeHouse).ProducedGood = CGoodAmount(GoodWood, 1);
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(5000, 5000), true);
    ASSERT_NE(house, nullptr);
    COutStockFake* stock = StockOf(house);
    stock->SetCapacity(20);
    stock->Stored[GoodWood] = 18;
    CSettler* worker = Worker();
    house->AddWorker(*worker);
    CWorkerBehavior& behavior = Behavior(worker);
    behavior.SetCarriedGood(CGoodAmount(GoodWood, 5), CCivilUnitBehavior::kRightHand);
    ASSERT_EQ(behavior.GetCarriedGood(CCivilUnitBehavior::kRightHand).Amount, 5u);
    Run(worker, TASK_ADD_CARRIED_GOOD_TO_WORKPLACE_OUTSTOCK);
    EXPECT_EQ(stock->Stored[GoodWood], 20u);
    EXPECT_EQ(behavior.GetCarriedGood(CCivilUnitBehavior::kRightHand).Amount, 0u);

    // A good the workplace does not make is dropped and the worker starts over.
    behavior.SetCarriedGood(CGoodAmount(GoodStone, 2), CCivilUnitBehavior::kRightHand);
    Run(worker, TASK_ADD_CARRIED_GOOD_TO_WORKPLACE_OUTSTOCK);
    EXPECT_EQ(stock->Stored[GoodStone], 0u);
    EXPECT_EQ(behavior.GetCarriedGood(CCivilUnitBehavior::kRightHand).Amount, 0u);
    // 101 is the framework list, so the worker starts over from its first decision.
    EXPECT_EQ(ListOf(worker), 101u);

    // Work starts with the first work list nobody runs (the worker itself
    // runs the first).
    Run(worker, TASK_START_WORK);
    // The worker itself is on 101 from the step before, so that list counts as in use and 102 is
    // the first free one.
    EXPECT_EQ(ListOf(worker), 102u);
    CSettler* second = Worker(C2DVector(3200, 3000));
    house->AddWorker(*second);
    Run(second, TASK_START_WORK);
    // The first worker has moved to 102, which leaves 101 free for the second.
    EXPECT_EQ(ListOf(second), 101u);
    // Outside, the worker first goes in.
    Run(second, TASK_ENTER_WORKPLACE_IF_NECESSARY, kTlOther);
    EXPECT_EQ(ListOf(second), kTlOther);
}

// An outer-rim worker sends its workplace's product to the storehouse:
// under way (a new or a standing arrangement), not now (a full storehouse,
// which the player hears of once a call, or another sector, which nobody
// hears of), or nothing to deliver.
TEST_F(WorkerTasksTest, AnOuterRimWorkerArrangesTheDeliveryOfItsWorkplaceToTheStorehouse) {
    // The house at x = 12500 shares the column from 12000 to 13000 with the storehouse. This
    // matters because an arrangement is made only within one sector.
    Props(TypeHouse).ProducedGood = CGoodAmount(GoodWood, 1);
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(12500, 9000), true);
    COutStockFake* stock = StockOf(house);
    stock->SetCapacity(10);
    CSettler* worker = Worker(C2DVector(12400, 9000));
    house->AddWorker(*worker);
    auto* rim = new COuterRimBaseBehavior();
    worker->AddBehavior(rim);
    CBuildingInhabitantAspect* record = house->GetInhabitantAspect();
    ASSERT_NE(record, nullptr);
    StockOf(m_Store)->SetCapacity(100);
    m_Calls.Callbacks.clear();
    const std::string limit = "queued GameCallback_Feedback_DepotLimitReached(1," + std::to_string(m_Store->GetID()) + ")";

    // Nothing made, or another good only: nothing to deliver.
    stock->Stored[GoodStone] = 3;
    EXPECT_EQ(rim->DeliverToStoreHouse(), COuterRimBaseBehavior::DepotNothingToDeliver);
    EXPECT_FALSE(CWorkerBehavior::HasSupplierDepotAttachment(*house));
    stock->Stored[GoodWood] = 4;
    EXPECT_EQ(rim->DeliverToStoreHouse(), COuterRimBaseBehavior::DepotDeliveryUnderWay);
    EXPECT_EQ(record->ReservedGood, CGoodAmount(GoodWood, 4));
    EXPECT_TRUE(CWorkerBehavior::HasSupplierDepotAttachment(*house));
    // A standing arrangement takes what has been made since.
    stock->Stored[GoodWood] = 6;
    // The reservation is set to the present stock of 6. Adding to it would give 4 + 6 = 10, more
    // than there is.
    EXPECT_EQ(rim->DeliverToStoreHouse(), COuterRimBaseBehavior::DepotDeliveryUnderWay);
    EXPECT_EQ(record->ReservedGood, CGoodAmount(GoodWood, 6));
    EXPECT_TRUE(m_Calls.Callbacks.empty());

    // A full storehouse: not now, and the player hears of it each time.
    record->ClearReservedGood();
    ASSERT_FALSE(CWorkerBehavior::HasSupplierDepotAttachment(*house));
    // 6 wood wait in the house and the storehouse holds 5 at most. The delivery is refused as a
    // whole instead of being cut to what would fit.
    StockOf(m_Store)->SetCapacity(5);
    EXPECT_EQ(rim->DeliverToStoreHouse(), COuterRimBaseBehavior::DepotNotNow);
    EXPECT_EQ(rim->DeliverToStoreHouse(), COuterRimBaseBehavior::DepotNotNow);
    EXPECT_EQ(m_Calls.Count(limit), 2);
    EXPECT_FALSE(CWorkerBehavior::HasSupplierDepotAttachment(*house));

    // The cart list starts on the worker.
    auto* props = new CWorkerBehaviorProps();
    // The fixture takes ownership at once, so the props are freed even if a check below ends the
    // test early.
    m_RimProps.reset(props);
    props->FrameworkTaskList = kTlOther;
    props->DeliverResourcesToWorkplaceTL = kTlOther;
    props->DeliverResourcesToKeepWithCartTL = kTlOtherB;
    rim->InitFromProperties(props);
    // Setting up the behavior removes the worker when a needed list is missing, so the worker has
    // to be alive before it can be used further.
    ASSERT_TRUE(Alive(worker->GetID()));
    rim->DeliverResourcesToDepot();
    EXPECT_EQ(ListOf(worker), kTlOtherB);

    // Another sector: not now, and nobody hears of it.
    auto* island = Make<CBuilding>(TypeHouse, C2DVector(5000, 9000), true);
    StockOf(island)->Stored[GoodWood] = 1;
    StockOf(m_Store)->SetCapacity(100);
    CSettler* islander = Worker(C2DVector(5100, 9000));
    island->AddWorker(*islander);
    auto* far = new COuterRimBaseBehavior();
    islander->AddBehavior(far);
    m_Calls.Callbacks.clear();
    EXPECT_EQ(far->DeliverToStoreHouse(), COuterRimBaseBehavior::DepotNotNow);
    EXPECT_TRUE(m_Calls.Callbacks.empty());

    // Without its cart list the outer-rim worker does not live.
    props->DeliverResourcesToKeepWithCartTL = 0;
    // Only the behavior set up after the change sees the missing list during its setup, so the
    // islander is removed here and not the first worker.
    far->InitFromProperties(props);
    EXPECT_FALSE(Alive(islander->GetID()));
}

// Unlike the workplace's own stock, the storehouse takes a delivery beyond its capacity. The goods
// have been carried there already, so they are kept and the player is told instead.
TEST_F(WorkerTasksTest, DeliveriesGoIntoAFullStoreAndThePlayerHearsOfIt) {
    Props(TypeHouse).ProducedGood = CGoodAmount(GoodWood, 1);
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(5000, 5000), true);
    CSettler* worker = Worker();
    house->AddWorker(*worker);
    CWorkerBehavior& behavior = Behavior(worker);
    worker->AttachEntity(ATTACHMENT_SUPPLIER_DEPOT, m_Store->GetID(), 0, 0);
    StockOf(m_Store)->SetCapacity(10);
    behavior.SetCarriedGood(CGoodAmount(GoodWood, 4), CCivilUnitBehavior::kRightHand);
    m_Calls.Callbacks.clear();
    Run(worker, TASK_WORKER_ADD_GOOD_TO_STORE_HOUSE_OUTSTOCK);
    EXPECT_EQ(StockOf(m_Store)->Stored[GoodWood], 4u);
    EXPECT_EQ(StockOf(m_Store)->Overflows, 0);
    EXPECT_TRUE(m_Calls.Callbacks.empty());
    // The delivery ends the worker's link to the depot. The second delivery below runs without one
    // and still reaches the storehouse.
    EXPECT_FALSE(worker->ObservesEntityOfType(ATTACHMENT_SUPPLIER_DEPOT));

    behavior.SetCarriedGood(CGoodAmount(GoodWood, 8), CCivilUnitBehavior::kRightHand);
    Run(worker, TASK_WORKER_ADD_GOOD_TO_STORE_HOUSE_OUTSTOCK);
    // 4 + 8 = 12 goods lie in a store for 10. All 8 are taken, the stock counts one overflow and
    // the hand is empty.
    EXPECT_EQ(StockOf(m_Store)->Stored[GoodWood], 12u);
    EXPECT_EQ(StockOf(m_Store)->Overflows, 1);
    // The report is made on the spot here. When a delivery is refused before it begins, as in the
    // reservation tests, the same report is queued.
    EXPECT_EQ(m_Calls.Callbacks,
              (std::vector<std::string>{"GameCallback_Feedback_DepotLimitReached(1," + std::to_string(m_Store->GetID()) + ")"}));
    EXPECT_EQ(behavior.GetCarriedGood(CCivilUnitBehavior::kRightHand).Amount, 0u);

    // Without a headquarters nothing happens.
    behavior.SetCarriedGood(CGoodAmount(GoodWood, 3), CCivilUnitBehavior::kRightHand);
    Run(worker, TASK_WORKER_ADD_GOOD_TO_HQ_OUTSTOCK);
    // The good stays in the hand, so the same task can succeed as soon as a keep exists, which the
    // next lines show.
    EXPECT_EQ(behavior.GetCarriedGood(CCivilUnitBehavior::kRightHand).Amount, 3u);
    auto* keep = Make<CCastle>(TypeKeep, C2DVector(15000, 15000), true);
    StockOf(keep)->SetCapacity(100);
    Run(worker, TASK_WORKER_ADD_GOOD_TO_HQ_OUTSTOCK);
    EXPECT_EQ(StockOf(keep)->Stored[GoodWood], 3u);
}

TEST_F(WorkerTasksTest, TheWorkplacesEffectsRepairAndUpgrade) {
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(5000, 5000), true);
    // The three ids share one recorder list, so the comparison below checks the order of the
    // events as well as their number.
    for (uint32_t id : {0x2001Eu, 0x2001Fu, 0x20025u}) house->AddEventHandler(id, new CEventRecorder(EventsOf(house)));
    CSettler* worker = Worker();
    house->AddWorker(*worker);
    CTaskArgsInteger effect;
    effect.TaskType = TASK_ACTIVATE_PARTICLE_EFFECT;
    effect.Value = 3;
    worker->HandleTask(effect);
    effect.TaskType = TASK_DEACTIVATE_PARTICLE_EFFECT;
    worker->HandleTask(effect);
    CTaskArgsUVAnim uv;
    uv.TaskType = TASK_ACTIVATE_UVANIM;
    uv.Activate = true;
    // The order of the two progress values matters: the first task at 0.5 must leave no trace, so
    // 0x20025 appears once in the list although the task is sent twice.
    house->SetConstructionProgress(0.5f);
    worker->HandleTask(uv);  // damaged below full construction: no UV animation
    house->SetConstructionProgress(1.0f);
    worker->HandleTask(uv);
    EXPECT_EQ(EventsOf(house), (std::vector<uint32_t>{0x2001E, 0x2001F, 0x20025}));

    Run(worker, TASK_START_REPAIR);
    // The repair link is what marks the worker as repairing, and the stop task has only to remove
    // it.
    EXPECT_EQ(worker->GetAttachedEntityOfType(ATTACHMENT_WORKER_BUILDING_REPAIR), house->GetID());
    EXPECT_EQ(NewestHistoryType(worker), 47u);
    Run(worker, TASK_STOP_REPAIR);
    EXPECT_FALSE(worker->ObservesEntityOfType(ATTACHMENT_WORKER_BUILDING_REPAIR));

    auto* workshop = Make<CUpgradableBuilding>(TypeWorkshop, C2DVector(8000, 8000));
    CSettler* smith = Worker(C2DVector(7000, 7000));
    // The smith gets its workplace through the bare link instead of AddWorker. The upgrade task
    // needs no more than this link to find the building.
    smith->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, workshop->GetID(), 0, 0);
    Run(smith, TASK_UPGRADE_WORK_BUILDING_IF_NEEDED, kTlOther);
    EXPECT_NE(ListOf(smith), kTlOther);  // no upgrade runs
    workshop->NumberOfUpgrades = 1;
    workshop->UpgradeProgress = 0.5f;
    Run(smith, TASK_UPGRADE_WORK_BUILDING_IF_NEEDED, kTlOther);
    EXPECT_EQ(ListOf(smith), kTlOther);
    // The worker now approaches its own workplace like any other builder, so the tasks for
    // arriving at and working on a site apply to it as well.
    EXPECT_EQ(smith->GetAttachedEntityOfType(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), workshop->GetID());
    EXPECT_EQ(NewestHistoryType(smith), 54u);
}

TEST_F(WorkerTasksTest, AWorkerInstallsAWeaponAndWaitsUntilItIsBuilt) {
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(5000, 5000));
    CEntity* weapon = Settler(C2DVector(5100, 5100));
    // Captured by reference below: setting it to false later makes the weapon answer that it is
    // finished.
    bool weaponBusy = true;
    std::vector<int32_t> installed;
    std::vector<int32_t> started;
    house->AddEventHandler(0x20083, new CEventAnswer([&](Tw::CEvent& e) {
        installed.push_back(dynamic_cast<CEventWeaponSlot&>(e).SlotIdx);
    }));
    // Tells which entity stands in a slot. Only slot 2 gives the weapon, so a task that asked with
    // another index would find nothing and the started list would stay empty.
    house->AddEventHandler(0x20081, new CEventAnswer([&](Tw::CEvent& e) {
        auto& query = dynamic_cast<CEventWeaponSlotGetInt&>(e);
        if (query.SlotIdx == 2) query.Value = static_cast<int32_t>(weapon->GetID());
    }));
    weapon->AddEventHandler(0x200FF, new CEventAnswer([&](Tw::CEvent& e) {
        started.push_back(dynamic_cast<CEventValueInt&>(e).Value);
    }));
    weapon->AddEventHandler(0x20100, new CEventAnswer([&](Tw::CEvent& e) {
        dynamic_cast<CEventGetValueBool&>(e).Result = weaponBusy;
    }));

    CSettler* worker = Worker();
    CWorkerBehavior& behavior = Behavior(worker);
    // Has to match the slot answered above. The worker uses this index both to install the weapon
    // and to ask for it afterwards.
    behavior.ConstructionSlotIdx = 2;
    worker->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON, house->GetID(), 0, 0);
    worker->AttachEntity(ATTACHMENT_WORKER_WEAPONSLOT, house->GetID(), 0, 0);
    CEntity* kit = Settler(C2DVector(3000, 3100));  // the weapon kit the worker brought
    // The same kind of link leads first to the kit and, after construction, to the weapon. Its
    // meaning therefore depends on how far the worker has got.
    worker->AttachEntity(ATTACHMENT_WORKER_SLOT_CONSTRUCTION, kit->GetID(), 0, 0);
    const uint32_t kitId = kit->GetID();

    // It walks to the building's entrance first.
    Run(worker, TASK_DELIVER_WEAPON);
    ASSERT_EQ(m_Walks[worker->GetID()].size(), 1u);
    EXPECT_EQ(m_Walks[worker->GetID()][0], house->GetEntrancePosition());

    CTaskArgsTargetType construct;
    // The target type names the link through which the task finds the building, here the one for
    // the weapon slot.
    construct.TaskType = TASK_CONSTRUCT_DEFENSE_WEAPON;
    construct.TargetType = ATTACHMENT_WORKER_WEAPONSLOT;
    worker->HandleTask(construct);
    // The task uses up the kit, tells the building to install slot 2, asks for the entity now in
    // that slot and starts its construction. Then it drops both links to the building and points
    // the construction link at the weapon.
    EXPECT_FALSE(Alive(kitId));
    EXPECT_EQ(installed, (std::vector<int32_t>{2}));
    EXPECT_EQ(started, (std::vector<int32_t>{1}));
    EXPECT_FALSE(worker->ObservesEntityOfType(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON));
    EXPECT_FALSE(worker->ObservesEntityOfType(ATTACHMENT_WORKER_WEAPONSLOT));
    EXPECT_EQ(worker->GetAttachedEntityOfType(ATTACHMENT_WORKER_SLOT_CONSTRUCTION), weapon->GetID());
    EXPECT_EQ(worker->CurrentTaskState, CWorkerBehavior::kStateWeaponSlot);
    EXPECT_EQ(behavior.HandleStateWeaponSlot(1000), -1);
    weaponBusy = false;
    // Once the weapon is no longer busy the wait ends and the link is dropped. A further call
    // finds no weapon and ends as well, so asking again does no harm.
    EXPECT_EQ(behavior.HandleStateWeaponSlot(1000), -2);
    EXPECT_FALSE(worker->ObservesEntityOfType(ATTACHMENT_WORKER_SLOT_CONSTRUCTION));
    EXPECT_EQ(behavior.HandleStateWeaponSlot(1000), -2);
}

TEST_F(WorkerTasksTest, AWorkerNearASpecialBuildingUnderUpgradeHelpsWithIt) {
    CStraightWalks walks;
    // The service is a global pointer to an object on this test's stack. The old one is kept here
    // and put back on the last line, before the object is gone.
    const IWalkDistanceService* previous = SetWalkDistanceService(&walks);
    auto* tower = Make<CSpecialUpgradableBuilding>(TypeTower, C2DVector(8000, 8000));
    ASSERT_NE(tower, nullptr);
    tower->TotalRequiredForUpgrade.Amounts = {{GoodWood, 10}};
    tower->NumberOfUpgrades = 1;
    tower->UpgradeProgress = 0.5f;
    // The first list is for fetching goods and the second for building, so the list a worker ends
    // up on shows which job it was given.
    const auto check = [](CEntity* worker) {
        CTaskArgs2TaskListIDs task;
        task.TaskType = TASK_CHECK_FOR_SPECIAL_BUILDING_TO_UPGRADE;
        task.TaskList1 = kTlOther;
        task.TaskList2 = kTlOtherB;
        worker->HandleTask(task);
    };
    // No special building under upgrade: nothing happens.
    CSettler* near = Worker(C2DVector(7000, 7000));
    check(near);
    EXPECT_EQ(ListOf(near), 0u);
    // The check looks only at the upgrades listed in the player's status. A tower that is being
    // upgraded but is not listed there is not found, as the step before shows.
    Status().AddSpecialBuildingUpgrade(static_cast<int32_t>(tower->GetID()));

    // Too far from the storehouse and from the building: it stays.
    CSettler* far = Worker(C2DVector(1000, 1000));
    check(far);
    EXPECT_EQ(ListOf(far), 0u);
    // Near the building: it fetches the missing goods.
    check(near);
    EXPECT_EQ(ListOf(near), kTlOther);
    EXPECT_EQ(near->GetAttachedEntityOfType(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE), tower->GetID());
    // With every good arrived the next one comes to build (the carrier has
    // gone: one worker is enough for this tower).
    EXPECT_TRUE(tower->HasEnoughUpgradeWorkers());
    // The carrier's link fills the tower's only place. As long as it stands nobody else would be
    // taken, even with all goods there.
    near->DetachEntity(ATTACHMENT_WORKER_SPECIAL_UPGRADE_GETTING_RESOURCE, tower->GetID(), false);
    // All 10 wood have arrived, so nothing is left to fetch and the next worker gets the building
    // list.
    tower->ArrivedAtUpgradeSite.Amounts = {{GoodWood, 10}};
    CSettler* builder = Worker(C2DVector(7500, 7000));
    check(builder);
    EXPECT_EQ(ListOf(builder), kTlOtherB);
    EXPECT_EQ(builder->GetAttachedEntityOfType(ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE), tower->GetID());

    // Without a storehouse the distance stays the largest float: nobody goes.
    m_Store->Delete(false);
    CSettler* late = Worker(C2DVector(7900, 7900));
    check(late);
    EXPECT_EQ(ListOf(late), 0u);
    SetWalkDistanceService(previous);
}

TEST_F(WorkerTasksTest, GoodsAreReservedForTheDepotWhenItHasRoomAndCanBeReached) {
    Props(TypeHouse).ProducedGood = CGoodAmount(GoodWood, 1);
    // Same sector as the storehouse (the test landscape's sectors are
    // columns 1000 wide).
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(12500, 9000), true);
    ASSERT_NE(house->GetInhabitantAspect(), nullptr);
    COutStockFake* stock = StockOf(house);
    stock->SetCapacity(10);
    stock->Stored[GoodWood] = 6;
    // Room for what is there and two per trip for each gatherer and the next.
    CTwoPerTrip gatherer;
    CSettler* helper = Worker(C2DVector(3000, 3000));
    // One gatherer is on its way already. Together with the next one that makes two trips of two
    // goods each.
    helper->AttachEntity(ATTACHMENT_CURRENTLY_GATHERING_SETTLER_WORKPLACE, house->GetID(), 0, 0);
    EXPECT_TRUE(gatherer.HasStockRoomForGathering(*house));  // 10 >= 6 + 2 x 2
    // 7 + 2 x 2 = 11 is more than the capacity of 10, one good too many. The case before met it
    // exactly.
    stock->Stored[GoodWood] = 7;
    EXPECT_FALSE(gatherer.HasStockRoomForGathering(*house));

    // A reservation above the capacity is cut to it first.
    house->GetInhabitantAspect()->ReservedGood = CGoodAmount(GoodWood, 12);
    stock->Stored[GoodWood] = 10;
    CSettler* worker = Worker();
    house->AddWorker(*worker);
    CWorkerBehavior& behavior = Behavior(worker);
    EXPECT_TRUE(behavior.HasReservedGoodAvailable(*house));
    EXPECT_EQ(house->GetInhabitantAspect()->ReservedGood.Amount, 10u);
    stock->Stored[GoodWood] = 4;
    // The question is whether the full reservation is there: 4 of 10 is not enough, and the
    // reservation is left at 10. Only the refresh below lowers it to the 4 in stock.
    EXPECT_FALSE(behavior.HasReservedGoodAvailable(*house));
    behavior.RefreshReservedAmount(*house, *stock);
    EXPECT_EQ(house->GetInhabitantAspect()->ReservedGood.Amount, 4u);

    // The depot takes the produced goods: they are reserved for it.
    EXPECT_FALSE(behavior.HasNoUsableStoreHouse());
    StockOf(m_Store)->SetCapacity(100);
    m_Calls.Callbacks.clear();
    // Success leaves two traces that belong together, the reserved good and the building's link to
    // the depot. The carrying task later needs both.
    EXPECT_TRUE(behavior.TryDeliverToDepot(*house, true));
    EXPECT_EQ(house->GetInhabitantAspect()->ReservedGood, CGoodAmount(GoodWood, 4));
    EXPECT_TRUE(CWorkerBehavior::HasSupplierDepotAttachment(*house));
    // A full depot refuses and the player hears of it later.
    house->GetInhabitantAspect()->ClearReservedGood();
    EXPECT_FALSE(CWorkerBehavior::HasSupplierDepotAttachment(*house));
    // The depot holds 2 and the house offers 4, so the offer is refused and no link is made.
    StockOf(m_Store)->SetCapacity(2);
    EXPECT_FALSE(behavior.TryDeliverToDepot(*house, true));
    EXPECT_EQ(m_Calls.Count("queued GameCallback_Feedback_DepotLimitReached(1," + std::to_string(m_Store->GetID()) + ")"),
              1);
    // Across sectors nothing is arranged and nobody is told.
    auto* island = Make<CBuilding>(TypeHouse, C2DVector(5000, 9000), true);
    StockOf(island)->Stored[GoodWood] = 1;
    StockOf(m_Store)->SetCapacity(100);
    m_Calls.Callbacks.clear();
    // The depot has room for 100, so the refusal comes from the sectors alone. More storage would
    // not help here, and no limit is reported.
    EXPECT_FALSE(behavior.TryDeliverToDepot(*island, true));
    EXPECT_TRUE(m_Calls.Callbacks.empty());
    EXPECT_FALSE(CWorkerBehavior::HasSupplierDepotAttachment(*island));
}

TEST_F(WorkerTasksTest, ACarriedGoodForTheWorkplaceStartsItsDelivery) {
    Props(TypeHouse).ProducedGood = CGoodAmount(GoodWood, 1);
    // The two lists answer the argument of StartDeliveryTaskList: false starts the one to the
    // workplace and true the one with the cart.
    m_WorkerProps->DeliverResourcesToWorkplaceTL = kTlOther;
    m_WorkerProps->DeliverResourcesToKeepWithCartTL = kTlOtherB;
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(5000, 5000), true);
    CSettler* worker = Worker();
    house->AddWorker(*worker);
    CWorkerBehavior& behavior = Behavior(worker);
    EXPECT_FALSE(behavior.StartDeliveryTaskList(false));  // empty hands
    // A full hand is not enough. The good has to be the one the workplace makes, or no list is
    // started.
    behavior.SetCarriedGood(CGoodAmount(GoodStone, 1), CCivilUnitBehavior::kRightHand);
    EXPECT_FALSE(behavior.StartDeliveryTaskList(false));  // not the workplace's good
    behavior.SetCarriedGood(CGoodAmount(GoodWood, 1), CCivilUnitBehavior::kRightHand);
    EXPECT_TRUE(behavior.StartDeliveryTaskList(false));
    EXPECT_EQ(ListOf(worker), kTlOther);
    EXPECT_TRUE(behavior.StartDeliveryTaskList(true));
    EXPECT_EQ(ListOf(worker), kTlOtherB);
    m_WorkerProps->DeliverResourcesToWorkplaceTL = 0;
    m_WorkerProps->DeliverResourcesToKeepWithCartTL = 0;
}

TEST_F(WorkerTasksTest, ABuilderWhoseSlotIsBlockedWalksToTheEntranceInstead) {
    CConstructionSite* site = Site();
    ASSERT_NE(site, nullptr);
    CBuilding* house = site->GetSiteBuilding();
    CSettler* builder = Worker();
    house->AssignBuilderToApproach(builder->GetID());
    const C2DVector slot(5000, 4700);
    // A free slot: the worker goes on as it was.
    const C2DVector before = builder->TargetPos;
    // Makes sure that the target differs from the entrance beforehand. Otherwise the last check
    // could pass without the worker having been sent anywhere.
    ASSERT_NE(before, house->GetEntrancePosition());
    CEventPosition free(0x20116, slot);
    builder->HandleEvent(free);
    EXPECT_EQ(builder->TargetPos, before);
    // (5000, 4700) lies in square (50, 47). The second event names the same slot, so the blocked
    // square is the only difference between the two.
    m_Recorder.Blocked.insert({50, 47});
    CEventPosition blocked(0x20116, slot);
    builder->HandleEvent(blocked);
    EXPECT_EQ(builder->TargetPos, house->GetEntrancePosition());
}

// A level collapse left the out-stock holding more than its capacity: the
// carried goods are lost, nothing is logged as made.
TEST_F(WorkerTasksTest, AnOutStockAboveItsCapacityTakesNothingAndLogsNothing) {
    Props(TypeHouse).ProducedGood = CGoodAmount(GoodWood, 1);
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(5000, 5000), true);
    COutStockFake* stock = StockOf(house);
    stock->SetCapacity(10);
    // The room is 10 - 14, below zero, and has to count as none. An unsigned difference would wrap
    // to 4294967292 and let all 5 goods in.
    stock->Stored[GoodWood] = 14;
    CSettler* worker = Worker();
    house->AddWorker(*worker);
    Behavior(worker).SetCarriedGood(CGoodAmount(GoodWood, 5), CCivilUnitBehavior::kRightHand);
    Run(worker, TASK_ADD_CARRIED_GOOD_TO_WORKPLACE_OUTSTOCK);
    EXPECT_EQ(stock->Stored[GoodWood], 14u);
    // There must be no entry at all, not one with an amount of 0, since nothing was added to the
    // stock.
    EXPECT_EQ(house->GetProductionStatistics(GoodWood), nullptr);
    EXPECT_EQ(Behavior(worker).GetCarriedGood(CCivilUnitBehavior::kRightHand).Amount, 0u);
}

// The decisions at the end of a work step: carry the reserved goods off,
// deliver for a need, or go back to the framework (list 101).
TEST_F(WorkerTasksTest, AWorkerCarriesReservedGoodsOrGoesBackToItsFramework) {
    Props(TypeHouse).ProducedGood = CGoodAmount(GoodWood, 1);
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(12500, 9000), true);
    COutStockFake* stock = StockOf(house);
    stock->SetCapacity(10);
    CSettler* worker = Worker(C2DVector(12400, 9000));
    house->AddWorker(*worker);
    CWorkerBehavior& behavior = Behavior(worker);
    CNeedsFake* needs = Give<CNeedsFake>(worker);
    CStorageWaitFake* wait = Give<CStorageWaitFake>(worker);
    CBuildingInhabitantAspect* aspect = house->GetInhabitantAspect();
    ASSERT_NE(aspect, nullptr);

    // One row is one state of stock, reservation and needs, together with what
    // TASK_CHECK_RESERVATION should make of it. ReservedAfter shows whether the reservation was
    // lowered, made anew or left alone.
    struct SCase {
        const char* Name;
        uint32_t Stored;
        bool Reserved;  // a depot reservation of 6 stands
        bool Attention;
        bool FellowDelivers;
        bool GoesOn;  // the task list goes on (no framework restart)
        uint32_t ReservedAfter;
    };
    // TASK_CHECK_RESERVATION.
    const SCase checks[] = {
        {"reserved and there", 6, true, false, false, true, 6},
        {"reserved, short, no need", 4, true, false, false, false, 6},
        {"reserved, short, a need", 4, true, true, false, true, 4},
        {"reserved, short, a need, a fellow delivers", 4, true, true, true, false, 6},
        {"reserved, nothing there, a need", 0, true, true, false, false, 6},
        {"nothing made", 0, false, true, false, false, 0},
        {"room left, no need", 5, false, false, false, false, 0},
        {"room left, a need", 5, false, true, false, true, 5},
        {"over full (a worker brings nothing a trip)", 11, false, false, false, true, 11},
    };
    // The fellow must work in the same house, because its newest history entry tells the worker
    // whether someone else is delivering already.
    CSettler* fellow = Worker(C2DVector(12300, 9000));
    house->AddWorker(*fellow);
    for (const SCase& c : checks) {
        SCOPED_TRACE(c.Name);
        // Each row starts from nothing reserved. This also cuts the depot link that an earlier row
        // may have left.
        aspect->ClearReservedGood();
        if (c.Reserved) {
            aspect->ReservedGood = CGoodAmount(GoodWood, 6);
            // A standing reservation is the good and the depot link together, so both are set by
            // hand.
            house->AttachEntity(ATTACHMENT_SUPPLIER_BUILDING_DEPOT, m_Store->GetID(), 0, 0x20074);
        }
        stock->Stored[GoodWood] = c.Stored;
        needs->Attention = c.Attention;
        STaskHistoryEntry entry;
        // 13 marks a delivery and 3 some other work. An entry is added for each row, so that a 13
        // from the row before does not remain the newest.
        entry.TaskType = c.FellowDelivers ? 13 : 3;
        fellow->GetTaskHistory()->AddEntry(entry, true);
        // Puts the worker on a list other than the framework, so that a restart can be told from
        // going on.
        worker->SetTaskList(kTlOther, true, true);
        Run(worker, TASK_CHECK_RESERVATION);
        EXPECT_EQ(ListOf(worker) == kTlOther, c.GoesOn);
        // With 4 in stock and 6 reserved, a need lowers the reservation to 4 and the worker goes.
        // Without a need, or with a fellow delivering, it stays at 6 and the worker starts over.
        EXPECT_EQ(aspect->ReservedGood.Amount, c.ReservedAfter);
    }

    // TASK_RESTART_FRAMEWORK_IF_WORK_CAN_CONTINUE: a full stock with the
    // reservation there goes on to carry it.
    stock->SetCapacity(8);
    aspect->ReservedGood = CGoodAmount(GoodWood, 10);
    stock->Stored[GoodWood] = 10;
    needs->Attention = false;
    worker->SetTaskList(kTlOther, true, true);
    Run(worker, TASK_RESTART_FRAMEWORK_IF_WORK_CAN_CONTINUE);
    EXPECT_EQ(ListOf(worker), kTlOther);
    EXPECT_FALSE(needs->CriticalOnly);
    // With 7 of 8 there is room again and the reservation of 10 is no longer covered. Only the
    // need keeps the worker on its list, and once it is gone the next call restarts the framework.
    stock->Stored[GoodWood] = 7;
    needs->Attention = true;
    Run(worker, TASK_RESTART_FRAMEWORK_IF_WORK_CAN_CONTINUE);
    EXPECT_EQ(ListOf(worker), kTlOther);
    needs->Attention = false;
    Run(worker, TASK_RESTART_FRAMEWORK_IF_WORK_CAN_CONTINUE);
    EXPECT_EQ(ListOf(worker), 101u);
    // The restart also limits the needs to the critical ones, so that the worker gets on with its
    // work. The two calls that went on left this alone or had no reason to check it.
    EXPECT_TRUE(needs->CriticalOnly);

    // TASK_CARRY_OUTSTOCK: the reservation goes into the hand, out of the
    // stock, and the worker is linked to the depot.
    stock->Stored[GoodWood] = 8;
    // The reservation left from above no longer fits the stock, so it is cleared and arranged anew
    // for the 8 wood.
    aspect->ClearReservedGood();
    ASSERT_TRUE(behavior.TryDeliverToDepot(*house, true));
    Run(worker, TASK_CARRY_OUTSTOCK);
    EXPECT_EQ(behavior.GetCarriedGood(CCivilUnitBehavior::kRightHand), CGoodAmount(GoodWood, 8));
    EXPECT_EQ(stock->Stored[GoodWood], 0u);
    EXPECT_EQ(wait->InHand, (std::vector<std::pair<uint32_t, uint32_t>>{{GoodWood, 8}}));
    EXPECT_EQ(aspect->ReservedGood.Amount, 0u);
    EXPECT_FALSE(CWorkerBehavior::HasSupplierDepotAttachment(*house));
    // The depot link moves from the house to the worker. The house is free for a new arrangement
    // while this load is still on its way.
    EXPECT_EQ(worker->GetAttachedEntityOfType(ATTACHMENT_SUPPLIER_DEPOT), m_Store->GetID());
    // Without a storehouse the reservation check sends the worker back.
    worker->SetTaskList(kTlOther, true, true);
    m_Store->Delete(false);
    Run(worker, TASK_CHECK_RESERVATION);
    EXPECT_EQ(ListOf(worker), 101u);
}

TEST_F(WorkerTasksTest, TheStorageWaitHearsOfTheMaterialTheWorkerCarries) {
    CSettler* worker = Worker();
    CStorageWaitFake* wait = Give<CStorageWaitFake>(worker);
    Behavior(worker).TakeConstructionMaterial(CGoodAmounts{{{GoodGold, 5}, {GoodWood, 3}}});
    Run(worker, TASK_DEPLOY_CONSTRUCTION_MATERIAL);
    using List = std::vector<std::pair<uint32_t, uint32_t>>;
    // The gold is missing from the first list, because it goes to the treasury and needs no
    // storage room. The empty second list tells the wait that nothing is left to store.
    EXPECT_EQ(wait->Lists, (std::vector<List>{List{{GoodWood, 3}}, List{}}));
}

TEST_F(WorkerTasksTest, AWeaponDestinationInAnotherSectorIsWalkedToOnlyWhenReachable) {
    CStraightWalks walks;
    const IWalkDistanceService* previous = SetWalkDistanceService(&walks);
    // The test landscape's sectors are columns 1000 wide.
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(5000, 5000));
    // x = 5100 is in the same column as the house, so the destination is accepted as it is and the
    // task sends no walk order.
    CSettler* near = Worker(C2DVector(5100, 3000));
    near->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON, house->GetID(), 0, 0);
    Run(near, TASK_VALIDATE_WEAPON_DESTINATION);
    EXPECT_TRUE(m_Walks[near->GetID()].empty());
    // x = 2500 is in another column. The straight-line service gives a distance to the house all
    // the same, so it counts as reachable and the worker is sent to its entrance.
    CSettler* far = Worker(C2DVector(2500, 3000));
    far->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON, house->GetID(), 0, 0);
    Run(far, TASK_VALIDATE_WEAPON_DESTINATION);
    EXPECT_EQ(m_Walks[far->GetID()], (std::vector<C2DVector>{house->GetEntrancePosition()}));
    // A destination that is no building sends the worker home.
    CEntity* post = Settler(C2DVector(6000, 6000));
    CSettler* lost = Worker(C2DVector(2500, 3000));
    lost->AttachEntity(ATTACHMENT_WORKER_BUILDING_TO_APPROACH_TO_INSTALL_WEAPON, post->GetID(), 0, 0);
    Run(lost, TASK_VALIDATE_WEAPON_DESTINATION);
    // The worker has no workplace, so starting over puts it on the leaving list.
    EXPECT_EQ(ListOf(lost), kTlLeave);
    // Must run before walks goes out of scope, since the service is held by pointer.
    SetWalkDistanceService(previous);
}

// Adds a chapel with a priest, both in the column from x = 5000 to 6000, to the worker's world.
// The tests switch the sermon on and off through the chapel's fields and see the payments as the
// priest receives them.
class WorkerSermonTest : public WorkerTasksTest {
protected:
    void SetUp() override {
        WorkerTasksTest::SetUp();
        SetCategories(TypeChapel, {CEntityManager::kCategoryCathedrals});
        // The list of types for each category is built from the props, so it has to be built again
        // after the category is set. Otherwise the manager would not find the chapel as the
        // player's cathedral.
        m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
        m_Chapel = Make<CCathedral>(TypeChapel, C2DVector(5500, 5000));
        m_Priest = Settler(C2DVector(5500, 4800));
        // The priest is known by this workplace link to the chapel, and that is how an attendee
        // finds the one to watch.
        m_Priest->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, m_Chapel->GetID(), 0, 0);
        m_Priest->AddEventHandler(0x2004B, new CEventAnswer([this](Tw::CEvent& e) {
            m_Paid.push_back(dynamic_cast<CEventValueUnsigned&>(e).Value);
        }));
    }
    // A worker in the chapel's sector (columns 1000 wide) that tries to go.
    CSettler* Goer(float x = 5200.0f) {
        // The default x = 5200 is in the chapel's column. Other values let a test start from
        // another sector.
        CSettler* worker = Worker(C2DVector(x, 3000));
        Run(worker, TASK_GO_TO_SERMON_IF_IN_PROGRESS, kTlOther);
        return worker;
    }
    // Tells only whether the given list was started. A worker that was refused has 0 or another
    // list.
    static bool Goes(CEntity* worker) { return ListOf(worker) == kTlOther; }

    CCathedral* m_Chapel = nullptr;
    CEntity* m_Priest = nullptr;
    std::vector<uint32_t> m_Paid;
};

TEST_F(WorkerSermonTest, WorkersGoToARunningSermonWhileItHasRoom) {
    ASSERT_EQ(m_Manager->GetCathedralID(1), m_Chapel->GetID());
    EXPECT_FALSE(Goes(Goer()));  // no sermon
    m_Chapel->SermonActive = true;
    CSettler* first = Goer();
    EXPECT_TRUE(Goes(first));
    EXPECT_EQ(first->GetAttachedEntityOfType(ATTACHMENT_WORKER_CATHEDRAL_SERMON), m_Chapel->GetID());
    EXPECT_EQ(NewestHistoryType(first), 25u);
    EXPECT_FALSE(Goes(Goer(2500.0f)));  // another sector

    // Carrying, leaving, unfit: they stay; the ill go.
    CSettler* carrier = Worker(C2DVector(5200, 3000));
    Behavior(carrier).SetCarriedGood(CGoodAmount(GoodWood, 1), CCivilUnitBehavior::kRightHand);
    Run(carrier, TASK_GO_TO_SERMON_IF_IN_PROGRESS, kTlOther);
    EXPECT_FALSE(Goes(carrier));
    // Both workers are unfit. The healthy one stays and the ill one goes, which makes it the
    // second on its way after the first worker above.
    for (const bool ill : {false, true}) {
        CSettler* worker = Worker(C2DVector(5200, 3000));
        Give<CUnfitFake>(worker)->Ill = ill;
        Run(worker, TASK_GO_TO_SERMON_IF_IN_PROGRESS, kTlOther);
        EXPECT_EQ(Goes(worker), ill);
    }
    // Below the top level limit + 5 may be on their way (limit 10: two
    // went, 13 more go); at the top level exactly the limit.
    for (int i = 0; i < 13; ++i) EXPECT_TRUE(Goes(Goer())) << i;
    // 2 + 13 = 15 are on their way, which is the limit of 10 plus 5, so the next one is refused.
    EXPECT_FALSE(Goes(Goer()));
    // The 15 already on their way count here too. The limit of 20 has no extra 5 at this level, so
    // 5 more may go and the sixth is refused.
    m_Chapel->SetUpgradeLevel(m_Chapel->GetMaxUpgradeLevel());  // limit 20
    ASSERT_TRUE(m_Chapel->IsAtMaxUpgradeLevel());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Goes(Goer())) << i;
    EXPECT_FALSE(Goes(Goer()));
    // A full sermon takes nobody, however few are on their way.
    m_Chapel->SetUpgradeLevel(0);
    m_Chapel->SettlersInSermon = 10;
    CSettler* again = Worker(C2DVector(5200, 3000));
    // Takes all workers off the way to the sermon, so that the refusal below can come only from
    // the 10 who are already inside.
    for (const uint32_t id : BuildingSupport::LinkedTo(m_Chapel->ObserverEntities, ATTACHMENT_WORKER_ON_WAY_TO_SERMON)) {
        m_Manager->LookupEntityByID(id)->DetachEntity(ATTACHMENT_WORKER_ON_WAY_TO_SERMON, m_Chapel->GetID(), false);
    }
    Run(again, TASK_GO_TO_SERMON_IF_IN_PROGRESS, kTlOther);
    EXPECT_FALSE(Goes(again));
}

TEST_F(WorkerSermonTest, AnAttendeeHearsTheSermonPaysTheCollectAndLeaves) {
    m_Chapel->SermonActive = true;
    CSettler* worker = Goer();
    ASSERT_TRUE(Goes(worker));
    CWorkerBehavior& behavior = Behavior(worker);
    // Given before the worker enters, because entering is the step that fulfils the need.
    CEntertainmentFake* need = Give<CEntertainmentFake>(worker);
    // The list passed here is meant for a full sermon. There is room, so the worker is counted in
    // and does not change to it.
    Run(worker, TASK_ENTER_SERMON, kTlOtherB);
    EXPECT_EQ(m_Chapel->SettlersInSermon, 1u);
    EXPECT_TRUE(behavior.CurrentlyAttendingSermon);
    EXPECT_TRUE(behavior.WaitingToPayCollect);
    EXPECT_EQ(need->State, 1.0f);
    Run(worker, TASK_OBSERVE_PRIEST);
    // This link has to be made before paying: the wait to pay depends on it, and the priest is the
    // one who receives the money.
    EXPECT_EQ(worker->GetAttachedEntityOfType(ATTACHMENT_WORKER_PRIEST_SERMON), m_Priest->GetID());
    Run(worker, TASK_WAIT_FOR_SERMON);
    EXPECT_EQ(worker->CurrentTaskState, CWorkerBehavior::kStateSermon);
    EXPECT_EQ(behavior.HandleStateSermon(1000), -1);

    // Paying: the collect list is pushed while the worker waits to pay; the
    // wait lasts while the priest is linked.
    Run(worker, TASK_STACK_TL_IF_GOING_TO_PAY_INTO_COLLECT, kTlOtherB);
    EXPECT_EQ(ListOf(worker), kTlOtherB);
    // The list is pushed and not exchanged, so the worker can return to the sermon after it has
    // paid.
    EXPECT_EQ(worker->GetTaskListStackDepth(), 1u);
    Run(worker, TASK_WAIT_TO_PAY_COLLECT);
    EXPECT_EQ(behavior.HandleStatePayCollect(1000), -1);
    Run(worker, TASK_PAY_COLLECT);
    EXPECT_EQ(m_Paid, (std::vector<uint32_t>{GetLogicPropertiesOrDefaults().GetCollectAmount()}));
    // Paying cuts the link to the priest, and the cut link is what ends the wait in the next line.
    // The wait then clears the flag, so the worker pays once in a sermon.
    EXPECT_FALSE(worker->ObservesEntityOfType(ATTACHMENT_WORKER_PRIEST_SERMON));
    EXPECT_EQ(behavior.HandleStatePayCollect(1000), -2);
    EXPECT_FALSE(behavior.WaitingToPayCollect);
    Run(worker, TASK_PUSH_PAY_COLLECT_ON_TASK_HISTORY);
    EXPECT_EQ(NewestHistoryType(worker), 45u);
    EXPECT_EQ(worker->GetTaskHistory()->GetEntry(0).GoodType, static_cast<uint32_t>(GoodGold));

    // The sermon ends: the waits end, the framework starts, the attendee
    // leaves (twice does not count twice).
    m_Chapel->SermonActive = false;
    EXPECT_EQ(behavior.HandleStateSermon(1000), -2);
    Run(worker, TASK_START_FRAMEWORK_IF_SERMON_DONE);
    EXPECT_EQ(ListOf(worker), kTlLeave);  // the framework of a worker without workplace
    Run(worker, TASK_SERMON_ATTENDEE_CLEANUP);
    // The second cleanup finds the attendance flag cleared and leaves the count at 0. Counting
    // down again would take an unsigned value below zero.
    Run(worker, TASK_SERMON_ATTENDEE_CLEANUP);
    EXPECT_EQ(m_Chapel->SettlersInSermon, 0u);
    EXPECT_FALSE(behavior.CurrentlyAttendingSermon);
    EXPECT_FALSE(worker->ObservesEntityOfType(ATTACHMENT_WORKER_CATHEDRAL_SERMON));
    EXPECT_FALSE(worker->ObservesEntityOfType(ATTACHMENT_WORKER_ON_WAY_TO_SERMON));

    // Entering a sermon that no longer runs starts over; a full one starts
    // the given list.
    CSettler* late = Worker(C2DVector(5200, 3000));
    // The link is set by hand to put the worker at the door of a sermon that has ended in the
    // meantime.
    late->AttachEntity(ATTACHMENT_WORKER_CATHEDRAL_SERMON, m_Chapel->GetID(), 0, 0);
    Run(late, TASK_ENTER_SERMON, kTlOtherB);
    EXPECT_EQ(ListOf(late), kTlLeave);
    m_Chapel->SermonActive = true;
    // 10 is the limit at the chapel's lowest level, so the sermon is full although it runs.
    m_Chapel->SettlersInSermon = 10;
    Run(late, TASK_ENTER_SERMON, kTlOtherB);
    EXPECT_EQ(ListOf(late), kTlOtherB);
    EXPECT_FALSE(Behavior(late).CurrentlyAttendingSermon);
    Run(late, TASK_SERMON_NON_ATTENDEE_CLEANUP);
    // Somebody who was turned away needs a cleanup of its own. It drops the link without touching
    // the number of settlers inside.
    EXPECT_FALSE(late->ObservesEntityOfType(ATTACHMENT_WORKER_CATHEDRAL_SERMON));
}

TEST_F(WorkerTasksTest, TheStorehouseSendsASpouseOfATypeTheRandomSourcePicks) {
    LoadRules({{"MaxSpecialUpgradeResourceCarried", "10"},
               {"ConstructionSiteHealth", "0"},
               {"SpouseTypes", "<SpouseType>B_House</SpouseType><SpouseType>U_Worker</SpouseType>"
                               "<SpouseType>B_Workshop</SpouseType>"}});
    // The worker needs a workplace first, because the spouse is linked to the same house.
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(5000, 5000), true);
    CSettler* worker = Worker();
    house->AddWorker(*worker);
    CWorkerBehavior& behavior = Behavior(worker);
    EXPECT_FALSE(behavior.HasSpouse());
    // A seed whose next value shifted right by 16 is 7: entry 7 mod 3 = 1,
    // the worker type.
    GetLogicRandom16("test").Seed = 0xECC27F93u;
    Tw::CEvent create(0x1300E);
    worker->HandleEvent(create);
    ASSERT_TRUE(behavior.HasSpouse());
    // The link runs from the spouse to the worker. The spouse is therefore found among the
    // worker's observers and not among its own attachments.
    CEntity* spouse = m_Manager->LookupEntityByID(
        static_cast<uint32_t>(worker->ObserverEntities.GetLast(ATTACHMENT_SPOUSE_WORKER)));
    ASSERT_NE(spouse, nullptr);
    EXPECT_EQ(spouse->EntityType, static_cast<uint32_t>(TypeWorkerSettler));
    EXPECT_EQ(spouse->GetAttachedEntityOfType(ATTACHMENT_SPOUSE_WORKPLACE), house->GetID());
    // The spouse appears at the storehouse and walks on from there, so without a storehouse this
    // test would have no place to expect it.
    EXPECT_EQ(spouse->Position, m_Store->GetWayPoint(2));
    // Letting the spouse go cuts the link; the script hears of it later.
    m_Calls.Callbacks.clear();
    // Two events end the marriage: the first cuts the link between the two, and the second reports
    // it to the script with the ids of the worker and its workplace.
    Tw::CEvent letGo(0x1300F);
    worker->HandleEvent(letGo);
    EXPECT_FALSE(behavior.HasSpouse());
    Tw::CEvent gone(0x13010);
    worker->HandleEvent(gone);
    EXPECT_EQ(m_Calls.Count("queued GameCallback_SpouseGone(1," + std::to_string(worker->GetID()) + "," +
                            std::to_string(house->GetID()) + ")"),
              1);
}

TEST_F(WorkerTasksTest, WithoutSpouseTypesNobodyMarries) {
    auto* house = Make<CBuilding>(TypeHouse, C2DVector(5000, 5000), true);
    CSettler* worker = Worker();
    house->AddWorker(*worker);
    // Taken after the house and the worker exist. If the number is the same after the event, no
    // entity was created, not even one that was removed again at once.
    const uint32_t before = m_Manager->GetHighestUsedSlot();
    Tw::CEvent create(0x1300E);
    worker->HandleEvent(create);
    EXPECT_FALSE(Behavior(worker).HasSpouse());
    // 0 means that there is no type to choose. With an empty list there is nothing to take a
    // remainder by, so the choice has to stop before it draws an entry.
    EXPECT_EQ(Behavior(worker).GetSpouseType(), 0u);
    EXPECT_EQ(m_Manager->GetHighestUsedSlot(), before);
}

}  // namespace
}  // namespace BuildingTest
