// The worker behavior and its timed work steps on the settler mini world: a
// production building with an inhabitant aspect, workers of a type read from
// XML, a real player status, a fake animation and a recording sound queue.

#include <algorithm>
#include <set>

#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Entities/WorkerVariableCart.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Predicates/EntityConditions.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/System/Random16.h"

namespace SettlerTest {
namespace {

// Stands for the needs behavior of a worker. It answers with that behavior's class ID, so a lookup
// by ID finds it, and the tests set both answers directly.
class CNeedsFake : public CBehavior, public IWorkerNeedsConditions {
public:
    uint32_t GetClassIdentifier() const override { return kWorkerNeedsBehaviorClassId; }
    void AttachToEntity(uint32_t id) override { EntityID = static_cast<int32_t>(id); }
    bool IsUnfit() const override { return Unfit; }
    bool CanMeetCriticalNeedAtHome() const override { return AtHome; }
    bool Unfit = true;
    bool AtHome = false;
};

// Player 1 alone has a status; for other players the answer is null. The worker count is read from
// this status.
class CPlayersWithStatus : public LogicTest::CPlayersFake {
public:
    CPlayerStatus* GetStatusOfPlayer(int32_t player) const override { return player == 1 ? Status.get() : nullptr; }
    std::unique_ptr<CPlayerStatus> Status = std::make_unique<CPlayerStatus>();
};

// One generator serves all names, since the getter ignores its argument. The order of draws
// therefore matters across all code that asks for a random number.
Tw::CRandom16 g_Random;
Tw::CRandom16& TestRandom(const char*) { return g_Random; }

enum EWorkerType : uint32_t {
    TypeWorkshop = 40,  // two workers of U_Smith
    TypeStorehouse,
    TypeIdleHouse,      // MaxWorkers 0
    TypeSmith,
    TypeLastWorkerType
};

// Task list numbers.
constexpr uint32_t kFramework = 260;
// SetUp registers these IDs under the names the worker looks for. The tests tell what the worker
// decided by comparing them with the ID of the current list.
constexpr uint32_t kLeave = 261;
constexpr uint32_t kIdleUnfit = 262;
constexpr uint32_t kIdleUnfitAtHome = 263;
constexpr uint32_t kGoToWork = 264;

// Builds the world in which a worker can live: named task lists, three building types and a smith
// type. A test calls UseWorkerProps first, then creates a building and smiths, and joins them with
// Employ. The order matters, because the worker checks its props when it is created.
class WorkerBehavior : public CSettlerWorld {
protected:
    void SetUp() override {
        CSettlerWorld::SetUp();
        // Kept so that TearDown can put it back; the getter is global and outlives the test.
        m_PreviousRandom = SetRandom16Getter(&TestRandom);
        // A fixed start makes the draws repeatable. The fitness test copies the generator to
        // predict the worker's first draw.
        g_Random.Seed = 4711;
        Tw::CIDManager* lists = Tw::GetIDManagerByKey(kTaskListsIDManagerKey);
        for (const auto& [name, id] : {std::pair{"TL_WORKER_LEAVE", kLeave}, {"TL_WORKER_IDLE_UNFIT", kIdleUnfit},
                                       {"TL_WORKER_IDLE_UNFIT_AT_HOME", kIdleUnfitAtHome},
                                       {"TL_WORKER_GO_TO_WORK_BUILDING", kGoToWork}}) {
            // The single long wait keeps a settler on the list it was given, so the test can still
            // see which one was chosen.
            Named(name, id).AddTask(LongWait());
        }
        // Left without tasks here; the daily cycle test fills it through m_Framework.
        m_Framework = &Named("TL_WORKER_FRAMEWORK", kFramework);
        // The manager must be set before ResolveAll, which looks up the names registered above.
        CStaticTaskListID::SetIDManager(lists);
        CStaticTaskListID::GetList().ResolveAll();

        // Shared by the three building types; each adds its own elements. The blocked area is a
        // square of 400 by 400 around the centre.
        const std::string house =
            "<AccessCategory>AccessCategoryBuilding</AccessCategory><MaxHealth>1000</MaxHealth>"
            "<BlockingAreas><BlockingArea><Blocked1><X>-200</X><Y>-200</Y></Blocked1><Blocked2><X>200</X><Y>200</Y>"
            "</Blocked2></BlockingArea></BlockingAreas>";
        AddType<CSettlerProps>(TypeSmith, "U_Smith",
                               "<AccessCategory>AccessCategorySettler</AccessCategory><MaxHealth>100</MaxHealth>");
        AddType<CBuildingProps>(TypeWorkshop, "B_Workshop", house + "<MaxWorkers>2</MaxWorkers><Worker>U_Smith</Worker>");
        AddType<CBuildingProps>(TypeStorehouse, "B_TestStorehouse", house);
        AddType<CBuildingProps>(TypeIdleHouse, "B_IdleHouse", house);
        // The smith starts without behaviors. UseWorkerProps adds the one a test wants, and smiths
        // made before that call have no worker behavior.
        m_Props[TypeSmith]->Behaviors = {};

        // The services are taken as the base class set them and two are exchanged, so the others
        // stay as they were.
        SEntityServices services = GetEntityServices();
        services.Players = &m_StatusPlayers;
        services.Sound = &m_Sound;
        SetEntityServices(services);
    }

    // The smith type holds plain pointers to props this fixture owns, so they are taken out first.
    // The world goes down while the list IDs are still resolved; after that the global ID list and
    // the random getter are put back.
    void TearDown() override {
        m_Props[TypeSmith]->Behaviors.clear();
        CSettlerWorld::TearDown();
        CStaticTaskListID::SetIDManager(nullptr);
        CStaticTaskListID::GetList().ResolveAll();
        SetRandom16Getter(m_PreviousRandom);
    }

    // A task list under a name of its own.
    CTaskList& Named(const char* name, uint32_t id) {
        Tw::CIDManager* lists = Tw::GetIDManagerByKey(kTaskListsIDManagerKey);
        if (lists->GetIDByName(name) == 0) lists->RegisterID(name, id);
        // The reference returned stays in use after this call, for m_Framework and for adding
        // tasks. An existing list of the same name is replaced.
        auto* list = new CTaskList(id);
        m_TaskLists.Get()->ReplaceTaskList(name, list);
        return *list;
    }
    static CTaskArgs* LongWait() {
        auto* task = new CTaskArgsThousandths();
        task->TaskType = TASK_WAIT;
        task->Thousandths = 100000;
        return task;
    }

    // Worker props read from their XML form; the smith type carries them.
    CWorkerBehaviorProps& UseWorkerProps(const std::string& xml, uint32_t classId = CWorkerBehaviorProps::kClassId) {
        // Any other class ID leaves the pointer null, which selects the branch for props of the
        // wrong type.
        std::unique_ptr<CWorkerBehaviorProps> props(static_cast<CWorkerBehaviorProps*>(
            classId == CWorkerBehaviorProps::kClassId ? new CWorkerBehaviorProps() : nullptr));
        // Civil unit props carry the class ID of the worker behavior, so a worker is created but
        // finds props that are not its own. The XML text is not used in this branch.
        if (props == nullptr) {
            m_OtherProps = std::make_unique<CCivilUnitBehaviorProps>();
            m_OtherProps->Class = CWorkerBehavior::kClassId;
            m_OtherProps->FrameworkTaskList = kFramework;
            m_Props[TypeSmith]->Behaviors = {m_OtherProps.get()};
            // Only there because a reference has to be returned. It is not connected to the smith
            // type, so changing it has no effect on a worker.
            static CWorkerBehaviorProps none;
            return none;
        }
        auto stream = std::make_unique<Tw::CMemoryStream>();
        const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>" + xml + "</root>\n";
        // The reader expects a whole document, so the elements are wrapped in a root block. The
        // position is set back because writing leaves it at the end.
        stream->Write(text.data(), static_cast<uint32_t>(text.size()));
        stream->SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        props->Serialize(reader.get(), 1);
        reader->EndOfBlock();
        // Names the behavior to create for these props. It is set after reading, so the text
        // cannot change it.
        props->Class = CWorkerBehavior::kClassId;
        // The fixture owns the props and the type only points at them, so both are renewed
        // together.
        m_WorkerProps = std::move(props);
        m_Props[TypeSmith]->Behaviors = {m_WorkerProps.get()};
        return *m_WorkerProps;
    }
    // A wait of 1000 ms is ten turns of 100 ms. More elements can be appended, such as a worker's
    // own go-to list.
    static std::string StandardProps(const std::string& more = "") {
        return "<FrameworkTaskList>TL_WORKER_FRAMEWORK</FrameworkTaskList><WorkBuilding>B_Workshop</WorkBuilding>"
               "<WorkWaitTime>1000</WorkWaitTime>" + more;
    }

    CSettler* Smith(C2DVector position = C2DVector(5000, 5000)) { return Make<CSettler>(TypeSmith, position); }
    // Gives null for a null entity and for one without a worker behavior, so a caller that expects
    // a worker must know that it has one.
    static CWorkerBehavior* WorkerOf(CEntity* entity) {
        return entity != nullptr ? entity->GetBehavior<CWorkerBehavior>() : nullptr;
    }
    // A worker at its workplace with an animation of the length in turns,
    // started in turn 0.
    CWorkerBehavior& Employ(CSettler& smith, CBuilding& workshop, int32_t animationTurns = 2) {
        // The smith must already have its worker behavior, since the result is dereferenced at the
        // end without a check. A smith made before UseWorkerProps does not qualify.
        workshop.AddWorker(smith);
        auto* animation = new CBehaviorAnimation();
        animation->Duration = animationTurns;
        // With a start in turn 0 and a length of 2, loops begin in turns 0, 2, 4 and so on. Tests
        // that name exact turns depend on this. A length of 0 gives an animation without loops.
        animation->StartTurn = 0;
        smith.AddBehavior(animation);
        return *WorkerOf(&smith);
    }
    // The caller owns the task: tests either hold it in a unique_ptr or hand it to a task list.
    static CTaskArgsStateWorkWaitUntil* WorkStep() {
        auto* task = new CTaskArgsStateWorkWaitUntil();
        task->TaskType = TASK_WORK_WAIT_UNTIL;
        return task;
    }
    // Gives the turns in which sounds were posted for this entity. The emitter ID is the entity ID
    // with bit 30 set. The turns come from the list RunTurns keeps beside the events, so all
    // events must have been stamped by it.
    std::vector<uint32_t> SoundsOf(const CEntity& entity) const {
        std::vector<uint32_t> turns;
        for (size_t i = 0; i < m_Sound.Events.size(); ++i) {
            const EntityTest::SPostedEvent& e = m_Sound.Events[i];
            if (e.EventId == 0x22002 && e.EmitterID == (entity.GetID() | 0x40000000u)) turns.push_back(m_SoundTurns[i]);
        }
        return turns;
    }
    void RunTurns(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            // The turn is raised before the world runs, so whoever asks during the turn gets its
            // number. Afterwards each event without a stamp gets this turn; one posted before the
            // first call would be stamped with the first turn run.
            ++m_Calls.Turn;
            m_Manager->ExecuteTurn();
            while (m_SoundTurns.size() < m_Sound.Events.size()) m_SoundTurns.push_back(m_Calls.Turn);
        }
    }

    CPlayersWithStatus m_StatusPlayers;
    EntityTest::CRecordingReceiver m_Sound;
    // Runs parallel to m_Sound.Events: entry i is the turn of event i. Clearing one without the
    // other would break SoundsOf.
    std::vector<uint32_t> m_SoundTurns;
    // These two own the props the smith type points at; at most one of them is in the type's list
    // at a time.
    std::unique_ptr<CWorkerBehaviorProps> m_WorkerProps;
    std::unique_ptr<CCivilUnitBehaviorProps> m_OtherProps;
    Random16Getter m_PreviousRandom = nullptr;
    CTaskList* m_Framework = nullptr;
};

// The table's tasks, and the three of a foundry's worker (200, 210, 211).
TEST_F(WorkerBehavior, RegistersTheTablesHandlersAndLeavesTask390Alone) {
    // The whole table is listed, so adding or dropping a handler fails here until the list is
    // changed with it.
    const std::set<uint32_t> expectedTasks = {
        20,  106, 107, 108, 109, 112, 114, 115, 165, 166, 167, 169, 191, 192, 200, 210, 211, 262, 281, 282,
        283, 284, 290, 300, 319, 320, 321, 324, 325, 326, 327, 328, 329, 330, 371, 375, 378, 379, 381, 382,
        385, 386, 387, 396, 397, 418, 419, 420, 421, 422, 423, 424, 425, 431, 440, 441, 455, 457, 458, 459,
        460, 461, 462, 463, 464, 479, 480, 489, 490, 499, 539, 541, 550, 551, 552, 553, 554, 555};
    std::set<uint32_t> tasks;
    // The insert reports whether the value was new, so a task registered twice fails even though
    // the set itself would hide it.
    for (const auto& row : CWorkerBehavior::GetTaskRegistrations()) EXPECT_TRUE(tasks.insert(row.TaskType).second);
    EXPECT_EQ(tasks, expectedTasks);
    EXPECT_EQ(tasks.count(TASK_CHECK_FOR_FESTIVAL_SPEECH), 0u);

    std::set<uint32_t> events;
    for (const auto& row : CWorkerBehavior::GetEventRegistrations()) events.insert(row.EventId);
    EXPECT_EQ(events, (std::set<uint32_t>{0x13002, 0x1300D, 0x1300E, 0x1300F, 0x13010, 0x1900D, 0x20023, 0x2005D,
                                          0x2005E, 0x2005F, 0x20067, 0x20073, 0x20074, 0x20089, 0x200AD, 0x20116,
                                          0x2011B}));
    // Compared as a vector, so here the order counts as well, unlike for the tasks and events
    // above.
    EXPECT_EQ(CWorkerBehavior::GetStateRegistrations(), (std::vector<int32_t>{32, 33, 37, 38, 40, 44, 49}));

    // On the entity: the worker's step answers task 165 and the civil unit's
    // handlers stay for the tasks only it registers.
    UseWorkerProps(StandardProps());
    CBuilding* workshop = House(TypeWorkshop);
    CSettler* smith = Smith();
    ASSERT_NE(smith, nullptr);
    Employ(*smith, *workshop);
    // HandleTask takes the task by reference, so the test keeps ownership. It stays alive for the
    // rest of the test, while the smith is in the state it started.
    std::unique_ptr<CTaskArgsStateWorkWaitUntil> step(WorkStep());
    smith->HandleTask(*step);
    EXPECT_EQ(smith->CurrentTaskState, CWorkerBehavior::kStateWorkWaitUntil);
    CTaskArgsGoodAmount take;
    take.TaskType = TASK_TAKE_RESOURCE_FROM_NOTHING;
    take.GoodAmount = CGoodAmount(0, 3);
    smith->HandleTask(take);
    // The worker has no take handler of its own in its table, yet the three units arrive in the
    // right hand through the handler of the civil unit.
    EXPECT_EQ(WorkerOf(smith)->GetCarriedGood(CCivilUnitBehavior::kRightHand).Amount, 3u);

    // The spouse animation tasks reach the workplace (the worker has no
    // animation set of its own here, so only the stop asks for a floor).
    std::vector<uint32_t> asked;
    // The recorder notes the event IDs that arrive at the workshop, whichever task caused them.
    workshop->AddEventHandler(0x20007, new CEventRecorder(asked));
    workshop->SetConstructionProgress(1.0f);
    CTaskArgsSpouseBuildingAnimation show;
    show.TaskType = TASK_SET_SPOUSE_ANIM_AT_WORKPLACE;
    smith->HandleTask(show);
    CTaskArgs stop;
    stop.TaskType = TASK_STOP_SPOUSE_ANIM_AT_WORKPLACE;
    smith->HandleTask(stop);
    // Two tasks were handled but one event arrived, the one from the stop.
    EXPECT_EQ(asked, (std::vector<uint32_t>{0x20007}));
}

TEST_F(WorkerBehavior, PropsThatDoNotFitDeleteTheWorker) {
    // Each case gives props and says whether a smith with them survives its creation. Other
    // selects civil unit props in place of the XML.
    struct SCase {
        const char* Name;
        std::string Xml;
        bool Other;
        bool Lives;
    } cases[] = {
        {"fits", StandardProps(), false, true},
        {"props of the civil unit", "<FrameworkTaskList>TL_WORKER_FRAMEWORK</FrameworkTaskList>", true, false},
        {"no framework",
         "<FrameworkTaskList></FrameworkTaskList><WorkBuilding>B_Workshop</WorkBuilding><WorkWaitTime>10</WorkWaitTime>",
         false, false},
        {"negative wait", "<FrameworkTaskList>TL_WORKER_FRAMEWORK</FrameworkTaskList><WorkBuilding>B_Workshop"
                          "</WorkBuilding><WorkWaitTime>-1</WorkWaitTime>", false, false},
        {"negative wait, no workers", "<FrameworkTaskList>TL_WORKER_FRAMEWORK</FrameworkTaskList><WorkBuilding>"
                                      "B_IdleHouse</WorkBuilding><WorkWaitTime>-1</WorkWaitTime>", false, true},
    };
    for (const SCase& c : cases) {
        UseWorkerProps(c.Xml, c.Other ? CCivilUnitBehaviorProps::kClassId : CWorkerBehaviorProps::kClassId);
        CSettler* smith = Smith();
        ASSERT_NE(smith, nullptr) << c.Name;
        // Checked right after creation and without a turn being run, so an unfit worker is already
        // gone by then. The last case lives because a negative wait is no fault when the building
        // takes no workers.
        EXPECT_EQ(Alive(smith->GetID()), c.Lives) << c.Name;
    }
    // Without TL_WORKER_GO_TO_WORK_BUILDING a worker of a building with
    // workers needs its own go-to list.
    CStaticTaskListID::SetIDManager(nullptr);
    // Resolving again without a manager drops the list IDs, the general go-to-work list among
    // them.
    CStaticTaskListID::GetList().ResolveAll();
    UseWorkerProps(StandardProps());
    // The same props fitted in the first case above; what is missing now is the list, not a value
    // in the props.
    EXPECT_FALSE(Alive(Smith()->GetID()));
    // TL_WORKER_LEAVE serves merely as a list that exists. What counts is that the worker names
    // one of its own.
    UseWorkerProps(StandardProps("<GoToWorkplaceTL>TL_WORKER_LEAVE</GoToWorkplaceTL>"));
    EXPECT_TRUE(Alive(Smith()->GetID()));
}

TEST_F(WorkerBehavior, FitnessChecksCountingAndWorkSearchesAreSpacedOut) {
    UseWorkerProps(StandardProps());
    // The copy must be taken before the building and the smith are made. The worker's first draw
    // then equals the next step of the copy, and v lies in 0..9. This offset spreads the checks of
    // different workers over the turns.
    Tw::CRandom16 copy = g_Random;
    int32_t v = static_cast<int32_t>(copy.Step() % 10);
    CBuilding* workshop = House(TypeWorkshop);
    CSettler* smith = Smith();
    CWorkerBehavior& worker = Employ(*smith, *workshop);
    EXPECT_EQ(worker.LastTurnCheckedWhetherWorkCanContinue, v);

    // The first check runs in the first turn after v + 10.
    auto* needs = new CNeedsFake();
    smith->AddBehavior(needs);
    needs->Unfit = false;
    // A fit worker does not belong on this list, so leaving it shows that the check has run.
    smith->SetTaskList(kIdleUnfit, false, true);
    smith->MovingEntityFlags = 0;  // under way
    // With v = 3 these are turns 1 to 13. None is more than ten turns after v, so nothing happens;
    // turn 14 would be the first to check.
    for (int32_t turn = 1; turn <= v + 10; ++turn) worker.ExecuteTurn(turn);
    EXPECT_EQ(smith->GetCurrentTaskListItem()->TaskListID, kIdleUnfit);
    // Standing, or held back by flag 0x400: the check is spent, nothing else.
    for (uint32_t flags : {1u, 0x400u}) {
        smith->MovingEntityFlags = flags;
        // Eleven turns after the last check one is due. It changes no list but still moves the
        // stored turn on, so the second pass starts from the value the first one left.
        worker.ExecuteTurn(worker.LastTurnCheckedWhetherWorkCanContinue + 11);
        EXPECT_EQ(smith->GetCurrentTaskListItem()->TaskListID, kIdleUnfit) << flags;
    }
    smith->MovingEntityFlags = 0;
    // Read again, because the two spent checks have moved it.
    v = worker.LastTurnCheckedWhetherWorkCanContinue;
    worker.ExecuteTurn(v + 10);
    EXPECT_EQ(smith->GetCurrentTaskListItem()->TaskListID, kIdleUnfit);
    worker.ExecuteTurn(v + 11);
    // Ten turns after the last check were too few, eleven are enough. The worker is fit, so it
    // goes back to its framework list.
    EXPECT_EQ(smith->GetCurrentTaskListItem()->TaskListID, kFramework);
    // Unfit, with its need met at home: the idle list at home.
    needs->Unfit = true;
    needs->AtHome = true;
    smith->SetTaskList(kIdleUnfit, false, true);
    smith->MovingEntityFlags = 0;
    // The previous check ran in turn v + 11, so v + 22 is again eleven turns later and the next
    // one is due.
    worker.ExecuteTurn(v + 22);
    EXPECT_EQ(smith->GetCurrentTaskListItem()->TaskListID, kIdleUnfitAtHome);

    // Counted once, uncounted once.
    CPlayerStatus& status = *m_StatusPlayers.Status;
    const uint32_t before = status.Workers;
    worker.SetAddsToWorkerCount(true);
    // The second call finds the worker already counted, so the total rises by one and not by two.
    worker.SetAddsToWorkerCount(true);
    EXPECT_EQ(status.Workers, before + 1);
    // Called directly, without deleting the smith. It takes the worker out of the count and clears
    // the flag, so a later removal has nothing left to subtract.
    worker.OnEntityRemoved(false);
    EXPECT_EQ(status.Workers, before);
    EXPECT_FALSE(worker.AddsToWorkerCount);

    // One work-related search per 50 turns for the building's workers.
    CSettler* second = Smith(C2DVector(5200, 5000));
    CWorkerBehavior& other = Employ(*second, *workshop);
    // The turn of the last search is kept at the building, not at the worker. That is how one
    // worker's search can hold back the other's.
    workshop->GetInhabitantAspect()->LastTurnSearchedWorkRelated = 0;
    m_Calls.Turn = 100;
    worker.UpdateAllowWorkRelatedSearch();
    other.UpdateAllowWorkRelatedSearch();
    // Turn 100 is far enough from 0, so the first worker to ask gets the search and the building
    // notes 100. The second asks in the same turn and is refused.
    EXPECT_TRUE(worker.IsWorkRelatedSearchAllowed());
    EXPECT_FALSE(other.IsWorkRelatedSearchAllowed());
    m_Calls.Turn = 149;
    other.UpdateAllowWorkRelatedSearch();
    EXPECT_FALSE(other.IsWorkRelatedSearchAllowed());
    m_Calls.Turn = 150;
    other.UpdateAllowWorkRelatedSearch();
    // 149 - 100 is 49 turns and too few; 150 - 100 is 50 and enough. The limit itself counts here,
    // while the fitness check needs more than its ten turns.
    EXPECT_TRUE(other.IsWorkRelatedSearchAllowed());
}

TEST_F(WorkerBehavior, ResetsAndReportsWriteTheTaskHistory) {
    UseWorkerProps(StandardProps());
    CBuilding* workshop = House(TypeWorkshop);
    CSettler* smith = Smith();
    CWorkerBehavior& worker = Employ(*smith, *workshop);
    // Without a history nothing is written and nothing fails.
    worker.ReportNoWork();
    worker.Restart();
    auto* history = new CTaskHistory();
    smith->AddBehavior(history);
    ASSERT_EQ(smith->GetTaskHistory(), history);

    // An older entry with known content, so the checks below can tell whether something was put in
    // front of it.
    STaskHistoryEntry carry;
    carry.TaskType = 13;
    carry.GoodType = 2;
    history->AddEntry(carry, false);
    // The outer-rim report leaves "no space in the storehouse" for the idle
    // entry the next reset writes.
    worker.ReportNoWork();
    // The building and the history number their reasons differently: the same report is 4 in the
    // building's status and 16 in the history.
    EXPECT_EQ(workshop->GetInhabitantAspect()->IdleStatus.IdleReason, 4);
    EXPECT_EQ(history->UpcomingIdleReason, 16);
    worker.Restart();
    EXPECT_EQ(history->GetEntry(0).TaskType, 32u);
    EXPECT_EQ(history->GetEntry(0).IdleReason, 16u);
    EXPECT_EQ(history->GetEntry(1), carry);
    // Writing the idle entry has used up the 16, and the pending reason is back at its default.
    EXPECT_EQ(history->UpcomingIdleReason, 1);
    // Already idle: a further reset adds nothing and leaves a pending reason.
    history->UpcomingIdleReason = 6;
    worker.Restart();
    // A second idle entry would have moved the carry on to index 2.
    EXPECT_EQ(history->GetEntry(1), carry);
    // AddEntry would have spent this reason and, as 6 differs from the newest entry's 16, added an
    // entry. So the reset stops before it reaches AddEntry.
    EXPECT_EQ(history->UpcomingIdleReason, 6);

    // Without a workplace the report is skipped, the history's included.
    history->UpcomingIdleReason = 1;
    // Created without Employ, so it has the worker behavior but no building.
    CSettler* loner = Smith(C2DVector(5200, 5000));
    auto* lonerHistory = new CTaskHistory();
    loner->AddBehavior(lonerHistory);
    WorkerOf(loner)->ReportNoWork();
    EXPECT_EQ(lonerHistory->UpcomingIdleReason, 1);

    // The variable cart counts only while one is in use.
    EXPECT_FALSE(worker.HasVariableCart());
    auto* cart = new CWorkerVariableCartBehavior();
    CSettler* carter = Smith(C2DVector(5400, 5000));
    carter->AddBehavior(cart);
    // Carrying the cart behavior is not enough: until a cart index is set the answer is no. Index
    // 0 already names a cart.
    EXPECT_FALSE(WorkerOf(carter)->HasVariableCart());
    cart->ActiveCartIndex = 0;
    EXPECT_TRUE(WorkerOf(carter)->HasVariableCart());
}

TEST_F(WorkerBehavior, StoredFormKeepsStateAndVersionOneHasNoGeologistPosition) {
    UseWorkerProps(StandardProps());
    Tw::CIDManager* sounds = Tw::GetIDManagerByKey(kLogicSoundsIDManagerKey);
    if (sounds->GetIDByName("SND_Hammer") == 0) sounds->RegisterID("SND_Hammer", 5);
    CBuilding* workshop = House(TypeWorkshop);
    CWorkerBehavior& worker = Employ(*Smith(), *workshop);
    worker.GeologistPositionAtObject = C2DVector(12, 34);
    worker.WorkWaitUntilRestTime = 777;
    // The arguments are sound ID, entity ID, trigger time and volume. Time and volume are checked
    // again after loading.
    worker.WorkWaitUntilEvents.push_back(std::make_unique<CWorkWaitUntilEventSound>(5, 9, 500, 64));
    // Writing and reading use the same version in each pass. Version 2 carries the position,
    // version 1 leaves it out.
    for (uint32_t version : {2u, 1u}) {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(1, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            worker.Serialize(writer.get(), version);
            writer->EndOfBlock();
        }
        stream.SetPosition(0);
        // The bytes move to a stream on the heap, because the reader takes ownership and the
        // stream written to is a local.
        auto copy = std::make_unique<Tw::CMemoryStream>();
        copy->Write(stream.GetData(), stream.GetSize());
        copy->SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(copy.release(), true, false));
        // Not attached to any entity, so loading must work from the stored data alone.
        CWorkerBehavior loaded;
        reader->BeginOfBlock("root", 1, 1, 0);
        loaded.Serialize(reader.get(), version);
        reader->EndOfBlock();
        EXPECT_EQ(loaded.WorkWaitUntilRestTime, 777) << version;
        ASSERT_EQ(loaded.GetWorkWaitUntilEvents().size(), 1u) << version;
        // The list holds base class pointers; the cast shows that the stored event came back as
        // its own class.
        auto* sound = dynamic_cast<CWorkWaitUntilEventSound*>(loaded.GetWorkWaitUntilEvents()[0].get());
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->SoundTriggerTime, 500);
        EXPECT_EQ(sound->Volume, 64);
        // In version 1 the position keeps the default 0 of the new behavior, though the worker
        // written had 12.
        EXPECT_EQ(loaded.GeologistPositionAtObject.X, version == 2 ? 12.0f : 0.0f) << version;
    }
    // The XML reader reads the position whatever the version.
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        // The XML is written with version 2, so the position is in the text; below it is read with
        // version 1 and still comes back.
        worker.Serialize(writer.get(), 2);
        writer->EndOfBlock();
    }
    auto text = std::make_unique<Tw::CMemoryStream>();
    text->Write(stream.GetData(), stream.GetSize());
    text->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(text.release(), true, false));
    CWorkerBehavior loaded;
    reader->BeginOfBlock("root", 1, 1, 0);
    loaded.Serialize(reader.get(), 1);
    reader->EndOfBlock();
    EXPECT_EQ(loaded.GeologistPositionAtObject.Y, 34.0f);
}

TEST_F(WorkerBehavior, RestTimeCountsFromTheListStartAndEndsExactly) {
    UseWorkerProps(StandardProps());
    // In task time this is 3000 units: ten for each millisecond, with 1000 units to a turn.
    m_WorkerProps->WorkWaitTime = 300;
    CBuilding* workshop = House(TypeWorkshop);
    CSettler* smith = Smith();
    // An animation of no length: the events wait, the time runs down.
    CWorkerBehavior& worker = Employ(*smith, *workshop, 0);
    std::unique_ptr<CTaskArgsStateWorkWaitUntil> step(WorkStep());
    // Gives the step one event, so the size of the event list shows when events are kept and when
    // they are dropped.
    step->Sounds[0].ID = 7;
    m_Calls.Turn = 20;
    // The list begins in the current turn, so nothing of the wait has passed yet.
    smith->TaskListStart = 20;
    worker.StartWorkWaitUntil(*step);
    EXPECT_EQ(worker.WorkWaitUntilRestTime, 3000);
    EXPECT_EQ(worker.HandleStateWorkWaitUntil(1000), -1);
    EXPECT_EQ(worker.HandleStateWorkWaitUntil(1000), -1);
    // An answer of -1 means the step goes on. The third budget brings the rest from 1000 to
    // exactly 0, which is answered with -2, and the events are dropped.
    EXPECT_EQ(worker.HandleStateWorkWaitUntil(1000), -2);
    EXPECT_TRUE(worker.GetWorkWaitUntilEvents().empty());

    // Begun two turns into the list: 1000 left; the budget outlasts it.
    smith->TaskListStart = 18;
    worker.StartWorkWaitUntil(*step);
    // Two turns have passed since the list began: 3000 - 2 * 1000.
    EXPECT_EQ(worker.WorkWaitUntilRestTime, 1000);
    // The answer is the budget less the rest: 1500 - 1000. After this kind of end the event is
    // still in the list, unlike after -2.
    EXPECT_EQ(worker.HandleStateWorkWaitUntil(1500), 500);
    EXPECT_EQ(worker.GetWorkWaitUntilEvents().size(), 1u);
    // Past the time already: more than the budget counts as used.
    smith->TaskListStart = 10;
    worker.StartWorkWaitUntil(*step);
    // Ten turns have passed: 3000 - 10 * 1000. By the same rule the answer is 1000 + 7000 = 8000,
    // more than the budget given.
    EXPECT_EQ(worker.WorkWaitUntilRestTime, -7000);
    EXPECT_EQ(worker.HandleStateWorkWaitUntil(1000), 8000);
}

// Wait times that are no whole number of turns: every millisecond counts
// ten task time units, whatever part of a turn is left.
TEST_F(WorkerBehavior, RestTimesOfWaitTimesBetweenWholeTurns) {
    struct SCase {
        int32_t waitTime;     // ms
        int32_t turnsPassed;  // since the task list began
        int32_t rest;
        int32_t firstAnswer;  // of the state with a budget of 1000
    };
    UseWorkerProps(StandardProps());
    CBuilding* workshop = House(TypeWorkshop);
    CSettler* smith = Smith();
    CWorkerBehavior& worker = Employ(*smith, *workshop, 0);
    std::unique_ptr<CTaskArgsStateWorkWaitUntil> step(WorkStep());
    // The rest is ten times the wait less 1000 for each turn passed: 1999 ms after one turn leaves
    // 19990 - 1000 = 18990. The first answer is the budget of 1000 less the rest if that is above
    // zero, so 1 ms gives 1000 - 10 = 990 and 350 ms after five turns gives 1000 + 1500 = 2500.
    // For 105 ms, 50 units are left and the step goes on.
    for (const SCase& c : {SCase{250, 0, 2500, -1}, SCase{1, 0, 10, 990}, SCase{1999, 1, 18990, -1},
                           SCase{350, 5, -1500, 2500}, SCase{150, 1, 500, 500}, SCase{105, 0, 1050, -1}}) {
        SCOPED_TRACE(testing::Message() << c.waitTime << " ms, " << c.turnsPassed << " turns");
        m_WorkerProps->WorkWaitTime = c.waitTime;
        m_Calls.Turn = 40;
        // The current turn is fixed at 40, so moving the start back is what makes turns pass.
        smith->TaskListStart = 40 - c.turnsPassed;
        worker.StartWorkWaitUntil(*step);
        EXPECT_EQ(worker.WorkWaitUntilRestTime, c.rest);
        EXPECT_EQ(worker.HandleStateWorkWaitUntil(1000), c.firstAnswer);
    }
}

TEST_F(WorkerBehavior, EventsFireOncePerLoopAndForgetTheirEntity) {
    UseWorkerProps(StandardProps());
    CBuilding* workshop = House(TypeWorkshop);
    CSettler* smith = Smith();
    Employ(*smith, *workshop);
    // Drops whatever was posted while the world was set up, so the counts below start from zero.
    m_Sound.Events.clear();

    CWorkWaitUntilEventSound sound(7, smith->GetID(), 500, 127);
    std::vector<int32_t> played;
    for (int32_t now : {0, 1000, 1500, 2500, 3000}) {
        const size_t before = m_Sound.Events.size();
        sound.Update(now, 2000);
        if (m_Sound.Events.size() > before) played.push_back(now);
    }
    // The sound is due 500 into a loop of 2000. At 0 it is too early, at 1000 it is overdue and
    // plays, and 1500 is still the same loop. 2500 is 500 into the next loop and plays again; 3000
    // is not a new one.
    EXPECT_EQ(played, (std::vector<int32_t>{1000, 2500}));
    sound.Update(4000, 0);  // a loop of no length has no moments
    EXPECT_EQ(m_Sound.Events.size(), 2u);

    std::vector<uint32_t>& workshopEvents = EventsOf(workshop, {0x2001E, 0x2001F});
    std::vector<uint32_t>& smithEvents = EventsOf(smith, {0x20020});
    // The arguments are entity, effect index, start, end and effect type. A type other than 0
    // makes it a typed effect, which is sent as event 0x20020.
    auto* typed = new CWorkWaitUntilEventEffect(smith->GetID(), 2, 0, 1999, 9);
    struct CSpawnRecorder : IEventHandler {
        void Handle(Tw::CEvent& event) override {
            if (auto* e = dynamic_cast<CEventIndexAndEffectType*>(&event)) Turns.push_back(e->DurationInTurns);
        }
        std::vector<uint32_t> Turns;
    };
    auto* spawn = new CSpawnRecorder();
    smith->AddEventHandler(0x20020, spawn);
    typed->Update(2000, 2000);
    // From 0 to 1999 is less than two turns of 1000 units, and the duration is cut down to one
    // whole turn.
    EXPECT_EQ(spawn->Turns, (std::vector<uint32_t>{1}));
    delete typed;  // a typed effect ends by itself
    EXPECT_EQ(smithEvents, (std::vector<uint32_t>{0x20020}));

    {
        // With type 0 this is an effect of the model. Update switches it on with 0x2001E, and the
        // destructor at the end of the scope switches it off with 0x2001F.
        CWorkWaitUntilEventEffect model(workshop->GetID(), 3, 0, 500, 0);
        model.Update(2000, 2000);
        EXPECT_EQ(workshopEvents, (std::vector<uint32_t>{0x2001E}));
    }
    EXPECT_EQ(workshopEvents, (std::vector<uint32_t>{0x2001E, 0x2001F}));
    {
        CWorkWaitUntilEventEffect model(workshop->GetID(), 3, 0, 500, 0);
        // After this the effect knows no entity, so neither the update nor the destructor sends
        // anything to the workshop.
        model.ForgetEntity();
        model.Update(4000, 2000);
    }
    EXPECT_EQ(workshopEvents.size(), 2u);

    // A worker leaving the world for good lets its effects go without a
    // message.
    CWorkerBehavior& worker = *WorkerOf(smith);
    worker.WorkWaitUntilEvents.push_back(std::make_unique<CWorkWaitUntilEventEffect>(workshop->GetID(), 3, 0, 500, 0));
    smith->Delete(true);
    EXPECT_TRUE(worker.GetWorkWaitUntilEvents().empty());
    // Still the pair from the first model effect: dropping the worker's effect sent no switch-off
    // to the workshop.
    EXPECT_EQ(workshopEvents.size(), 2u);
}

TEST_F(WorkerBehavior, AnEffectThatRemovesTheWorkerEndsTheStepSafely) {
    UseWorkerProps(StandardProps());
    CBuilding* workshop = House(TypeWorkshop);
    CSettler* smith = Smith();
    CWorkerBehavior& worker = Employ(*smith, *workshop);
    // Deletes the worker from inside the message its own effect sends, that is, while the worker
    // is still going through its events. The lookup gives null once the worker is gone, so a
    // further message does no harm.
    struct CRemover : IEventHandler {
        void Handle(Tw::CEvent&) override {
            if (CEntity* victim = CBehavior::GetEntityIfValid(Victim)) victim->Delete(false);
        }
        uint32_t Victim = 0;
    };
    auto* remover = new CRemover();
    remover->Victim = smith->GetID();
    workshop->AddEventHandler(CWorkWaitUntilEventEffect::kEventParticleEffectOn, remover);
    std::vector<uint32_t>& events = EventsOf(workshop, {0x2001F});
    std::unique_ptr<CTaskArgsStateWorkWaitUntil> step(WorkStep());
    // Each effect is index, start and end. Both start at 0 in the loop, so both are due in the
    // same update and the removal happens with one of them still waiting.
    step->Effects[0] = {1, 0, 500};
    step->Effects[1] = {2, 0, 500};
    smith->TaskListStart = 0;
    worker.StartWorkWaitUntil(*step);
    ASSERT_EQ(worker.GetWorkWaitUntilEvents().size(), 2u);
    m_Calls.Turn = 2;  // the second loop begins: both effects are due
    // The step must return normally after its worker has gone, and it answers as if the wait went
    // on.
    EXPECT_EQ(worker.HandleStateWorkWaitUntil(1000), -1);
    EXPECT_FALSE(Alive(smith->GetID()));
    EXPECT_TRUE(worker.GetWorkWaitUntilEvents().empty());
    // Both model effects are switched off as they go.
    EXPECT_EQ(events, (std::vector<uint32_t>{0x2001F, 0x2001F}));
}

TEST_F(WorkerBehavior, ASettlementWorksItsDailyCycle) {
    UseWorkerProps(StandardProps());
    auto* step = WorkStep();
    step->Sounds[0].ID = 7;
    // With loops beginning in even turns, 500 has passed by the next turn, so the sound is heard
    // in the odd ones.
    step->Sounds[0].Time = 500;
    step->Effects[0] = {1, 0, 1000};
    // The rest time of a work step counts from the start of the list, so the timer is reset before
    // each step. Without a fresh start the wait would already be partly or wholly used up.
    m_Framework->AddTask(new CTaskArgs(TASK_RESET_TASK_LIST_TIMER, false));
    m_Framework->AddTask(step);

    House(TypeStorehouse, C2DVector(3000, 3000));
    CBuilding* workshop = House(TypeWorkshop);
    std::vector<uint32_t>& effects = EventsOf(workshop, {0x2001E, 0x2001F});
    CSettler* first = Smith(C2DVector(7500, 8000));
    CSettler* second = Smith(C2DVector(8500, 8000));
    for (CSettler* smith : {first, second}) {
        CWorkerBehavior& worker = Employ(*smith, *workshop);
        worker.SetAddsToWorkerCount(true);
        // Puts the worker on its framework list; the assertion makes sure that the cycle really
        // starts there.
        worker.Restart();
        ASSERT_EQ(smith->GetCurrentTaskListItem()->TaskListID, kFramework);
    }
    EXPECT_EQ(m_StatusPlayers.Status->Workers, 2u);

    RunTurns(300);
    // Every turn is spent in work steps of ten turns; the sound of a loop of
    // two turns plays in every odd turn, once.
    for (CSettler* smith : {first, second}) {
        ASSERT_TRUE(Alive(smith->GetID()));
        EXPECT_EQ(smith->CurrentTaskState, CWorkerBehavior::kStateWorkWaitUntil);
        const std::vector<uint32_t> turns = SoundsOf(*smith);
        // 300 turns hold 150 loops of two turns, each with one sound, in turns 1, 3 and so on up
        // to 299.
        ASSERT_EQ(turns.size(), 150u);
        for (size_t i = 0; i < turns.size(); ++i) EXPECT_EQ(turns[i], 2 * i + 1);
        EXPECT_EQ(smith->GetAttachedEntityOfType(ATTACHMENT_WORKER_WORKPLACE), workshop->GetID());
        // A check follows eleven turns after the one before, so the last should fall in turns 290
        // to 300. The bound leaves a few turns to spare.
        EXPECT_GT(WorkerOf(smith)->LastTurnCheckedWhetherWorkCanContinue, 285);
    }
    // The chimney effect goes on and off in pairs.
    const auto on = std::count(effects.begin(), effects.end(), 0x2001Eu);
    const auto off = std::count(effects.begin(), effects.end(), 0x2001Fu);
    EXPECT_GT(on, 100);
    // The count may end in the middle of a loop, with at most one effect per worker still switched
    // on.
    EXPECT_LE(on - off, 2);

    // Released by the workshop: the worker leaves.
    CEvent1Entity release(0x13002, static_cast<int32_t>(workshop->GetID()));
    // Handled at once: flag and task list change inside this call, without another turn being run.
    first->HandleEvent(release);
    EXPECT_TRUE(WorkerOf(first)->IsLeavingSettlement);
    EXPECT_EQ(first->GetCurrentTaskListItem()->TaskListID, kLeave);
}

}  // namespace
}  // namespace SettlerTest
