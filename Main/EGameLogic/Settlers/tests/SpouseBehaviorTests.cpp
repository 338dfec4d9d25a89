// The spouse behavior: her required task lists, the queue in which
// bachelorettes leave the keep, losing her husband or workplace, and a
// kidnapping that ends with or without her husband taking her back.

#include <gtest/gtest.h>

#include "EGameLogic/Settlers/SpouseBehavior.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "EGameLogic/Settlers/tests/CivilUnitTestWorld.h"

namespace SettlerTest {
namespace CivilUnitTest {
namespace {

// The four ids differ from each other, so the number of the current list alone tells which step
// the spouse has reached.
constexpr uint32_t kSpouseInitTL = 290;
constexpr uint32_t kSpouseLeaveTL = 291;
constexpr uint32_t kSpouseLeaveKeepTL = 292;
constexpr uint32_t kSpouseKidnappedTL = 293;

// Provides spouses and husbands ready for linking, and props in which each required list is set.
// Each list holds one long wait, so it stays current after it starts and CurrentList can still
// read it.
class SpouseTest : public CivilUnit {
protected:
    void SetUp() override {
        CivilUnit::SetUp();
        for (uint32_t list : {kSpouseInitTL, kSpouseLeaveTL, kSpouseLeaveKeepTL}) m_TaskLists.Add(list, 0).AddTask(Wait());
        Tw::CIDManager* lists = Tw::GetIDManagerByKey(kTaskListsIDManagerKey);
        // The id manager is looked up by key and may already know the name from an earlier test,
        // so the name is registered only when it has no id yet.
        if (lists->GetIDByName("TL_SPOUSE_DURING_KIDNAPPING") == 0) {
            lists->RegisterID("TL_SPOUSE_DURING_KIDNAPPING", kSpouseKidnappedTL);
        }
        auto* kidnapped = new CTaskList(kSpouseKidnappedTL);
        kidnapped->AddTask(Wait());
        m_TaskLists.Get()->ReplaceTaskList("TL_SPOUSE_DURING_KIDNAPPING", kidnapped);
        // Resolving comes after the name is registered and the list is in place, because it turns
        // the names of static task list ids into numbers.
        CStaticTaskListID::GetList().ResolveAll();
        m_SpouseProps.FrameworkTaskList = kFramework;
        m_SpouseProps.InitTL = kSpouseInitTL;
        m_SpouseProps.LeaveTL = kSpouseLeaveTL;
        m_SpouseProps.BachloretteLeaveKeepTL = kSpouseLeaveKeepTL;
        m_SpouseProps.LeaveKeepQueueDelayMS = 1500;
    }
    static CTaskArgs* Wait() {
        auto* task = new CTaskArgsThousandths();
        task->TaskType = TASK_WAIT;
        task->Thousandths = 100000;
        return task;
    }
    CSpouseBehavior* Spouse(CSpouseBehaviorProps& props, C2DVector position = C2DVector(5200, 5000)) {
        CSettler* settler = Worker(position);
        // The id is taken beforehand because InitFromProperties can delete the settler. Afterwards
        // the settler is looked up by id, and null is returned for one that is gone, so no test
        // goes on with a dead spouse.
        const uint32_t id = settler->GetID();
        auto* spouse = new CSpouseBehavior();
        settler->AddBehavior(spouse);
        spouse->InitFromProperties(&props);
        return Alive(id) ? spouse : nullptr;
    }
    // A worker (bare worker behavior) of the workplace.
    CWorkerBehavior& Husband(CBuilding& workplace) {
        // The behavior is added without any props, and the workplace is linked by hand. That is
        // enough for LinkSpouse, which the tests call on it.
        CSettler* settler = Worker(C2DVector(5400, 5000));
        auto* worker = new CWorkerBehavior();
        settler->AddBehavior(worker);
        settler->AttachEntity(ATTACHMENT_WORKER_WORKPLACE, workplace.GetID(), 0, 0);
        return *worker;
    }
    static uint32_t CurrentList(CSpouseBehavior& spouse) {
        const STaskListItem* item = spouse.GetEntity()->GetCurrentTaskListItem();
        // Zero stands for no current list; none of the list ids used here is 0.
        return item != nullptr ? item->TaskListID : 0;
    }
    static void Post(CSpouseBehavior& spouse, uint32_t id) {
        Tw::CEvent event(id);
        spouse.GetEntity()->HandleEvent(event);
    }
    CSpouseBehaviorProps m_SpouseProps;
};

TEST_F(SpouseTest, EachOfTheThreeRequiredTaskListsKeepsTheSpouseAlive) {
    struct SCase {
        uint32_t CSpouseBehaviorProps::*Missing;
        const char* Name;
    };
    const SCase cases[] = {{&CSpouseBehaviorProps::InitTL, "InitTL"},
                           {&CSpouseBehaviorProps::LeaveTL, "LeaveTL"},
                           {&CSpouseBehaviorProps::BachloretteLeaveKeepTL, "BachloretteLeaveKeepTL"}};
    for (const SCase& c : cases) {
        // Each case starts from a full copy and clears one list through the member pointer, so the
        // lists cleared by earlier cases are back. The last check of the test shows that the full
        // props do keep her alive.
        CSpouseBehaviorProps props = m_SpouseProps;
        props.*c.Missing = 0;
        EXPECT_EQ(Spouse(props), nullptr) << c.Name;
    }
    // Props of a plain civil settler are no spouse's either.
    CSettler* settler = Worker();
    const uint32_t id = settler->GetID();
    auto* spouse = new CSpouseBehavior();
    settler->AddBehavior(spouse);
    CCivilUnitBehaviorProps civil;
    civil.FrameworkTaskList = kFramework;
    spouse->InitFromProperties(&civil);
    EXPECT_FALSE(Alive(id));
    ASSERT_NE(Spouse(m_SpouseProps), nullptr);
}

// Her place in the queue times the delay gives the wait: 3 x 1500 ms is 4500 ms, or 45 turns of
// 100 ms, so turn 1000 becomes 1045.
TEST_F(SpouseTest, ArrivalStartsTheInitListAndTheThirdBacheloretteLeavesTheKeep45TurnsLater) {
    CSpouseBehavior* spouse = Spouse(m_SpouseProps);
    ASSERT_NE(spouse, nullptr);
    Post(*spouse, CSpouseBehavior::kEventArrived);
    EXPECT_EQ(CurrentList(*spouse), kSpouseInitTL);

    m_Calls.Turn = 1000;
    // The marketplace tells her place through the entity's spouse behavior.
    ISpouseBehavior* told = spouse->GetEntity()->GetSpouseBehavior();
    ASSERT_EQ(told, static_cast<ISpouseBehavior*>(spouse));
    told->StartLeavingKeep(3);
    EXPECT_EQ(spouse->KeepLeaveTurn, 1045);
    EXPECT_EQ(CurrentList(*spouse), kSpouseLeaveKeepTL);
    CTaskArgs wait(TASK_WAIT_TO_LEAVE_KEEP, false);
    spouse->GetEntity()->HandleTask(wait);
    EXPECT_EQ(spouse->GetEntity()->CurrentTaskState, CSpouseBehavior::kStateWaitToLeaveKeep);
    m_Calls.Turn = 1044;
    // The state handler is called directly, with the turn set by hand. It returns -1 while she has
    // to stay and -2 once the booked turn is reached, so turn 1045 itself already lets her go.
    EXPECT_EQ(spouse->HandleStateWaitToLeaveKeep(CEntity::kTurnBudget), -1);
    m_Calls.Turn = 1045;
    EXPECT_EQ(spouse->HandleStateWaitToLeaveKeep(CEntity::kTurnBudget), -2);
    // The first of the queue may go at once; a place no turn counter can
    // reach waits until the last turn.
    spouse->StartLeavingKeep(0);
    // Place 0 adds no delay, so the booking is the present turn, 1045. The largest place would
    // overflow the turn number and is held at INT32_MAX.
    EXPECT_EQ(spouse->KeepLeaveTurn, 1045);
    spouse->StartLeavingKeep(0xFFFFFFFFu);
    EXPECT_EQ(spouse->KeepLeaveTurn, INT32_MAX);
}

TEST_F(SpouseTest, SpouseGoneIsQueuedWithZerosForLinksThatAreNoLongerValid) {
    CBuilding* home = CivilHouse(C2DVector(8000, 8000));
    CWorkerBehavior& husband = Husband(*home);
    const uint32_t husbandId = husband.GetEntity()->GetID();

    CSpouseBehavior* married = Spouse(m_SpouseProps);
    ASSERT_NE(married, nullptr);
    husband.LinkSpouse(*married->GetEntity(), *home);
    EXPECT_TRUE(married->HasHusband());
    EXPECT_TRUE(husband.HasSpouse());
    EXPECT_EQ(married->GetWorkplace(), home);
    // The husband lets her go: both links are read, then cut.
    m_Calls.Callbacks.clear();
    Post(*married, CSpouseBehavior::kEventGone);
    // The arguments are the player, the husband's id, the workplace's id and a 0. Real ids here
    // show that the call was put together before the links were dropped, since both are gone right
    // after it.
    EXPECT_EQ(m_Calls.Callbacks, (std::vector<std::string>{"queued GameCallback_SpouseGone(1," + std::to_string(husbandId) +
                                                           "," + std::to_string(home->GetID()) + ",0)"}));
    EXPECT_FALSE(married->HasHusband());
    EXPECT_EQ(married->GetWorkplace(), nullptr);
    EXPECT_EQ(CurrentList(*married), kSpouseLeaveTL);

    // A bachelorette has neither link; one whose husband is gone keeps
    // only her workplace.
    for (const bool withHome : {false, true}) {
        CSpouseBehavior* single = Spouse(m_SpouseProps, C2DVector(5600, 5000));
        ASSERT_NE(single, nullptr);
        if (withHome) single->GetEntity()->AttachEntity(ATTACHMENT_SPOUSE_WORKPLACE, home->GetID(), 0, 0);
        // Creating the spouse recorded her spawn calls; clearing them leaves the event's own call
        // as the only entry.
        m_Calls.Callbacks.clear();
        Post(*single, CSpouseBehavior::kEventGone);
        const std::string homeId = withHome ? std::to_string(home->GetID()) : "0";
        EXPECT_EQ(m_Calls.Callbacks, (std::vector<std::string>{"queued GameCallback_SpouseGone(1,0," + homeId + ",0)"}));
        EXPECT_EQ(single->GetWorkplace(), nullptr);
        EXPECT_EQ(CurrentList(*single), kSpouseLeaveTL);
    }
}

TEST_F(SpouseTest, AfterAKidnappingHerHusbandTakesHerBackUnlessHeHasAnotherWife) {
    CBuilding* home = CivilHouse(C2DVector(8000, 8000));
    CWorkerBehavior& husband = Husband(*home);
    CSpouseBehavior* spouse = Spouse(m_SpouseProps);
    ASSERT_NE(spouse, nullptr);
    husband.LinkSpouse(*spouse->GetEntity(), *home);

    Post(*spouse, CSpouseBehavior::kEventKidnappingBegins);
    // Her husband's id is noted in this field while the links themselves are cut. It is the way
    // back to him, and it returns to 0 when the kidnapping ends.
    EXPECT_EQ(spouse->DuringKidnappingHusbandID, husband.GetEntity()->GetID());
    EXPECT_FALSE(spouse->HasHusband());
    EXPECT_EQ(spouse->GetWorkplace(), nullptr);
    EXPECT_EQ(CurrentList(*spouse), kSpouseKidnappedTL);
    Post(*spouse, CSpouseBehavior::kEventKidnappingEnds);
    EXPECT_EQ(spouse->DuringKidnappingHusbandID, 0u);
    EXPECT_TRUE(spouse->HasHusband());
    EXPECT_EQ(spouse->GetWorkplace(), home);
    EXPECT_EQ(CurrentList(*spouse), kFramework);

    // Taken again; meanwhile he married another: she leaves.
    Post(*spouse, CSpouseBehavior::kEventKidnappingBegins);
    CSpouseBehavior* other = Spouse(m_SpouseProps, C2DVector(5600, 5000));
    ASSERT_NE(other, nullptr);
    // This link makes the husband taken while the first spouse still remembers him. Her return has
    // to respect it: she gets no husband back and starts the leave list instead of the framework
    // list.
    husband.LinkSpouse(*other->GetEntity(), *home);
    Post(*spouse, CSpouseBehavior::kEventKidnappingEnds);
    EXPECT_FALSE(spouse->HasHusband());
    EXPECT_EQ(CurrentList(*spouse), kSpouseLeaveTL);
}

TEST_F(SpouseTest, HerFourMembersSurviveASave) {
    CSpouseBehavior* spouse = Spouse(m_SpouseProps);
    ASSERT_NE(spouse, nullptr);
    spouse->FestivalDancePosition = C2DVector(1200.5f, 800.0f);
    spouse->FestivalEquipmentToBuilt = 2;
    spouse->KeepLeaveTurn = 777;
    // This id need not belong to an existing entity, because the test only stores the number and
    // reads it back.
    spouse->DuringKidnappingHusbandID = 0x10005;
    CSpouseBehavior copy;
    EGL::Testing::ReadSerialized(copy, EGL::Testing::WriteSerialized(*spouse));
    // From here on the pointer means the copy, so the checks below read the loaded values and not
    // those set above. The copy is a plain local object without an entity.
    spouse = &copy;
    EXPECT_FLOAT_EQ(spouse->FestivalDancePosition.X, 1200.5f);
    EXPECT_FLOAT_EQ(spouse->FestivalDancePosition.Y, 800.0f);
    EXPECT_EQ(spouse->FestivalEquipmentToBuilt, 2);
    EXPECT_EQ(spouse->KeepLeaveTurn, 777);
    EXPECT_EQ(spouse->DuringKidnappingHusbandID, 0x10005u);
}

}  // namespace
}  // namespace CivilUnitTest
}  // namespace SettlerTest
