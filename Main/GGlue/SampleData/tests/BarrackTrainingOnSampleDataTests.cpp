// The sample barracks as a training ground on the running logic: which of
// its three training task lists is free while trainees run them, the
// training time and leave list it answers, and its auto-fill switch, kept
// across a save and load.

#include <gtest/gtest.h>

#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/BarrackBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

using EGL::CBarrackBehavior;

// Barracks are questioned through their event interface: a typed query goes in by event id and the
// answer is read from its Result. Entities are looked up again by id for each call, so the tests
// hold no entity pointer across turns or a reload.
class BarrackTrainingOnSampleDataTest : public CSampleLogicWorld {
protected:
    // The handler receives the query by reference and writes the answer into it, so the returned
    // copy carries the result. The entity must exist, because the pointer is not checked here.
    template <class TQuery>
    static TQuery Ask(uint32_t entity, uint32_t eventId) {
        TQuery query(eventId);
        Entity(entity)->HandleEvent(query);
        return query;
    }
    // Builds the list's name from n, so 2 gives TL_BARRACKS_TRAINING_2, and looks the id up by
    // name instead of relying on a fixed number.
    static uint32_t TrainingList(int n) {
        const Tw::CIDManager* lists = Tw::GetIDManagerByKey(EGL::CTaskListMgr::kTaskListNamesKey);
        return lists->GetIDByName(("TL_BARRACKS_TRAINING_" + std::to_string(n)).c_str());
    }
};

// Each trainee linked to the barracks takes a list; with all three running
// none is free, and a trainee leaving frees its list.
TEST_F(BarrackTrainingOnSampleDataTest, TraineesTakeTheTrainingListsInTurn) {
    const uint32_t barracks = Make("B_Barracks", 4000.0f, 4000.0f, 1);
    ASSERT_NE(Entity(barracks), nullptr);
    std::vector<uint32_t> trainees;
    for (int i = 1; i <= 3; ++i) {
        // Asked before this pass makes its trainee, so in pass i the lists 1 to i - 1 are taken
        // and list i is expected.
        const auto free = Ask<EGL::CEventGetValueInt>(barracks, CBarrackBehavior::EVENT_GET_FREE_TRAINING_LIST);
        EXPECT_EQ(static_cast<uint32_t>(free.Result), TrainingList(i)) << i;
        EXPECT_TRUE(Ask<EGL::CEventGetValueBool>(barracks, CBarrackBehavior::EVENT_HAS_FREE_TRAINING_LIST).Result);
        const uint32_t trainee = Make("U_MilitarySword", 4600.0f + 150.0f * i, 4600.0f, 1);
        ASSERT_NE(Entity(trainee), nullptr);
        Entity(trainee)->AttachEntity(EGL::ATTACHMENT_FIGHTER_BARRACKS, barracks, 0, 0);
        ASSERT_TRUE(Entity(trainee)->SetTaskList(static_cast<uint32_t>(free.Result), false, true));
        trainees.push_back(trainee);
    }
    Turns(5);
    // An answer of 0 stands for no free list.
    EXPECT_EQ(Ask<EGL::CEventGetValueInt>(barracks, CBarrackBehavior::EVENT_GET_FREE_TRAINING_LIST).Result, 0);
    EXPECT_FALSE(Ask<EGL::CEventGetValueBool>(barracks, CBarrackBehavior::EVENT_HAS_FREE_TRAINING_LIST).Result);
    // Index 1 is the trainee of pass 2, which runs list 2; with lists 1 and 3 still taken, list 2
    // is the expected answer.
    Entity(trainees[1])->Delete(false);
    Turns(1);
    EXPECT_EQ(static_cast<uint32_t>(
                  Ask<EGL::CEventGetValueInt>(barracks, CBarrackBehavior::EVENT_GET_FREE_TRAINING_LIST).Result),
              TrainingList(2));
}

TEST_F(BarrackTrainingOnSampleDataTest, TheBarracksAnswersItsTimesAndKeepsItsAutoFillSwitch) {
    const uint32_t barracks = Make("B_Barracks", 4000.0f, 4000.0f, 1);
    ASSERT_NE(Entity(barracks), nullptr);
    EXPECT_FLOAT_EQ(Ask<EGL::CEventGetValueFloat>(barracks, CBarrackBehavior::EVENT_GET_TRAINING_TIME).Result, 12.5f);
    const Tw::CIDManager* lists = Tw::GetIDManagerByKey(EGL::CTaskListMgr::kTaskListNamesKey);
    EXPECT_EQ(static_cast<uint32_t>(Ask<EGL::CEventGetValueInt>(barracks, CBarrackBehavior::EVENT_GET_LEAVE_LIST).Result),
              lists->GetIDByName("TL_LEAVE_BUILDING"));
    EXPECT_TRUE(Ask<EGL::CEventGetValueBool>(barracks, CBarrackBehavior::EVENT_IS_AUTO_FILL_ON).Result);
    // The switch starts on, so it is turned off before the reload: a load that merely fell back to
    // the initial state would answer true below.
    Tw::CEvent off(CBarrackBehavior::EVENT_AUTO_FILL_OFF);
    Entity(barracks)->HandleEvent(off);
    Reload();
    EXPECT_FALSE(Ask<EGL::CEventGetValueBool>(barracks, CBarrackBehavior::EVENT_IS_AUTO_FILL_ON).Result);
    Tw::CEvent on(CBarrackBehavior::EVENT_AUTO_FILL_ON);
    Entity(barracks)->HandleEvent(on);
    EXPECT_TRUE(Ask<EGL::CEventGetValueBool>(barracks, CBarrackBehavior::EVENT_IS_AUTO_FILL_ON).Result);
}

}  // namespace
}  // namespace GGlue::SampleData
