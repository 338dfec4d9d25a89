// Task lists in the running logic over the sample data: a list that makes
// no progress costs one pass a turn and is told once per task type, idle
// settlers wait for their animations, a worker sent away leaves the map,
// and a list file that is missing is told once at load and stops no turn.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TwLib/FileSystem/tests/TempFolder.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "EGameLogic/Testing/CountingBehaviors.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Testing/TestSupport.h"

namespace GGlue::SampleData {
namespace {

namespace fs = std::filesystem;

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

uint32_t TaskListNumber(const char* name) {
    const Tw::CIDManager* names = Tw::GetIDManagerByKey(EGL::CTaskListMgr::kTaskListNamesKey);
    return names != nullptr ? names->GetIDByName(name) : 0;
}

using LogicTest::CTaskRunCounter;

using TaskListTurnsOnSampleDataTest = CSampleLogicWorld;

// A list whose tasks all end at once runs once a turn, not until the step
// limit; each task type without a handler is told once, however many
// entities and turns meet it.
TEST_F(TaskListTurnsOnSampleDataTest, AListThatMakesNoProgressRunsOnceATurnAndIsToldOnce) {
    auto* lists = dynamic_cast<EGL::CTaskListMgr*>(EGL::GetLogicPointers().TaskListManager);
    ASSERT_NE(lists, nullptr);
    auto* list = new EGL::CTaskList(0);
    list->AddTask(new EGL::CTaskArgs(EGL::TASK_FARMER_HARVEST, false));
    list->AddTask(new EGL::CTaskArgs(EGL::TASK_CHECK_SOIL_QUALITY, false));
    const uint32_t number = lists->ReplaceTaskList("TL_OBJECT_INTERACTION", list);
    ASSERT_NE(number, 0u);
    TakeLog();
    std::vector<CTaskRunCounter*> counters;
    for (float x : {3000.0f, 4000.0f}) {
        EGL::CEntity* baker = Entity(Make("U_Baker", x, 3000));
        ASSERT_NE(baker, nullptr);
        auto* counter = new CTaskRunCounter(EGL::TASK_FARMER_HARVEST);
        baker->AddBehavior(counter);
        counters.push_back(counter);
        // In a wait for an animation that is over (not idle, which would
        // start the idle list again).
        baker->GetBehavior<EGL::CBehaviorAnimation>()->TurnToWaitFor = 0;
        baker->SetCurrentTaskState(EGL::CBehaviorAnimation::kTaskStateWaitForAnim);
        ASSERT_TRUE(baker->SetTaskList(number, false, true));
    }
    Turns(3);
    // The pass when the list was set, then one a turn.
    for (const CTaskRunCounter* counter : counters) EXPECT_EQ(counter->Runs, 4);
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, "TASK_CHECK_SOIL_QUALITY"), 1u) << log;
    EXPECT_EQ(CountOf(log, "TASK_FARMER_HARVEST"), 0u) << log;
}

// Settlers of the sample data idle by playing an idle animation and
// waiting for it (task state 3): they neither run their idle list through
// again and again nor are told as lists without progress.
TEST_F(TaskListTurnsOnSampleDataTest, IdleSettlersWaitForTheirIdleAnimation) {
    const uint32_t id = Make("U_Baker", 3000, 3000);
    auto* baker = Entity(id);
    ASSERT_NE(baker, nullptr);
    TakeLog();
    Turns(2);
    EXPECT_EQ(baker->CurrentTaskState, EGL::CBehaviorAnimation::kTaskStateWaitForAnim);
    const auto* animation = baker->GetBehavior<EGL::CBehaviorAnimation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_NE(animation->Animation, 0u);
    // The wait ends 2 to 5 lengths of the animation after its start.
    EXPECT_GE(animation->TurnToWaitFor, animation->StartTurn + 2 * animation->Duration);
    EXPECT_LE(animation->TurnToWaitFor, animation->StartTurn + 5 * animation->Duration);
    Turns(100);
    EXPECT_EQ(CountOf(TakeLog(), "TL_SETTLER_IDLE"), 0u);
}

// A worker whose workplace is gone runs the leave list to its end, where it
// is deleted, instead of running it again unseen for ever.
TEST_F(TaskListTurnsOnSampleDataTest, AWorkerWhoseWorkplaceIsGoneLeavesTheMap) {
    const uint32_t storehouse = Make("B_StoreHouse", 5000, 5000);
    const uint32_t id = Make("U_Geologist", 3000, 3000);
    auto* building = EntityAs<EGL::CBuilding>(storehouse);
    EGL::CEntity* worker = Entity(id);
    ASSERT_NE(building, nullptr);
    ASSERT_NE(worker, nullptr);
    building->AddWorker(*worker);
    ASSERT_EQ(worker->GetAttachedEntityOfType(EGL::ATTACHMENT_WORKER_WORKPLACE), storehouse);
    building->Hurt(building->Health);
    Turns(5);
    EXPECT_EQ(Entity(id), nullptr);
}

// "TL_NOT_THERE" is named in the extension list but has no file; bakers,
// given it as their idle list, run no list, and the turns go on.
class MissingTaskListOnSampleDataTest : public CSampleLogicWorld {
protected:
    std::string Overlay() override {
        m_Overlay = fs::path(m_OverlayFolder.Path()) / "missing-task-list";
        fs::create_directories(m_Overlay / "config");
        std::ofstream(m_Overlay / "config" / "tllistex.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><TaskList>TL_NOT_THERE</TaskList></root>\n";
        return m_Overlay.string();
    }
    Tw::Testing::CTempFolder m_OverlayFolder;
    fs::path m_Overlay;
};

TEST_F(MissingTaskListOnSampleDataTest, IsToldOnceAtLoadAndStopsNoTurn) {
    const uint32_t missing = TaskListNumber("TL_NOT_THERE");
    ASSERT_NE(missing, 0u);
    auto* props = const_cast<EGL::CSettlerProps*>(
        dynamic_cast<const EGL::CSettlerProps*>(EGL::GetLogicPointers().EntitiesProps->GetProps(TypeOf("U_Baker"))));
    ASSERT_NE(props, nullptr);
    props->IdleTaskList = missing;
    const uint32_t lost = Make("U_Baker", 3000, 3000);
    const uint32_t other = Make("U_Barkeeper", 4000, 3000);
    ASSERT_NE(Entity(lost), nullptr);
    ASSERT_NE(Entity(other), nullptr);
    EXPECT_FALSE(Entity(lost)->SetTaskList(missing, false, true));
    Turns(3);
    EXPECT_EQ(Entity(lost)->GetCurrentTaskList(), nullptr);
    EXPECT_EQ(Entity(other)->CurrentTaskState, EGL::CBehaviorAnimation::kTaskStateWaitForAnim);
    EXPECT_EQ(Logic().GetCurrentTurn(), 3u);
    EXPECT_EQ(CountOf(TakeLog(), "TL_NOT_THERE.xml was not read"), 1u);
}

}  // namespace
}  // namespace GGlue::SampleData
