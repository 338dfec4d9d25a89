// The game logic over the whole sample data reads every task list and
// every animation set when it is made, and chooses random animations with
// the city reputation thresholds of its logic properties.

#include <gtest/gtest.h>

#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/SampleData/tests/SampleDataSupport.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Makes one logic from the sample data and checks its parts in turn: the loaded task lists, the
// animation sets, then the random draws of one category. Names are turned into ids through the
// shared ID managers, so the draws are compared by id. The reputation seen by the draws comes from
// g_SampleReputation through the source installed for the last part; that source is put back
// before the logic is destroyed.
float g_SampleReputation = 0.0f;
// Handed over as a plain function pointer without a context argument, so the value has to come
// from the global. For players other than 1 it returns false and leaves reputation untouched.
bool SampleReputation(int32_t player, float& reputation) {
    if (player != 1) return false;
    reputation = g_SampleReputation;
    return true;
}

TEST(SampleDataLogic, EveryTaskListAndAnimationSetIsReadWhenTheLogicIsMade) {
    GGlue::CGluePropsMgr typeData;
    EGL::CGameLogic* logic = GGlue::SampleData::CreateSampleDataLogic(typeData);
    ASSERT_NE(logic, nullptr);
    const EGL::SLogicPointers& parts = EGL::GetLogicPointers();

    auto* lists = dynamic_cast<EGL::CTaskListMgr*>(parts.TaskListManager);
    ASSERT_NE(lists, nullptr);
    Tw::CIDManager* names = lists->GetTaskListIDManager();
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(names->IsLocked());
    EXPECT_GT(names->GetNumberOfIDs(), 40u);
    // Number 0 is skipped, and the count is an exclusive bound: the highest number checked is the
    // count less one.
    for (uint32_t number = 1; number < names->GetNumberOfIDs(); ++number) {
        const EGL::CTaskList* list = lists->GetLoadedTaskList(number);
        ASSERT_NE(list, nullptr) << names->GetName(number).c_str();
        EXPECT_GT(list->GetTaskCount(), 0u) << names->GetName(number).c_str();
        EXPECT_NE(list->GetCategory(), 0u) << names->GetName(number).c_str();
    }

    auto* sets = dynamic_cast<EGL::CAnimationSets*>(parts.AnimationSets);
    ASSERT_NE(sets, nullptr);
    const Tw::CIDManager* setNames = Tw::GetIDManagerByKey(EGL::CAnimationSets::kAnimSetsKey);
    ASSERT_NE(setNames, nullptr);
    for (uint32_t id = 1; id < setNames->GetNumberOfIDs(); ++id) {
        const EGL::SAnimSet* set = sets->GetAnimSet(id);
        ASSERT_NE(set, nullptr) << setNames->GetName(id).c_str();
        EXPECT_NE(EGL::CAnimationSets::GetFirstCategory(*set), nullptr) << setNames->GetName(id).c_str();
    }

    // The worker's idle animations: ranks 3 and 1 open to everybody, the
    // cheer (rank 1) from reputation index 2 on.
    const Tw::CIDManager* categories = Tw::GetIDManagerByKey(EGL::CAnimCategory::kAnimCategoriesKey);
    const Tw::CIDManager* animations = Tw::GetIDManagerByKey(EGL::CAnimCategory::kAnimationsKey);
    const EGL::SAnimSet* worker = sets->GetAnimSet(setNames->GetIDByName("AS_Worker"));
    ASSERT_NE(worker, nullptr);
    const EGL::CAnimCategory* idle = EGL::CAnimationSets::FindCategory(*worker, categories->GetIDByName("Idle"));
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(idle->UsesCityReputation);
    // 3 + 1: the total leaves out the cheer's own rank.
    EXPECT_EQ(idle->TotalRank, 4u);
    const std::vector<float>& thresholds = parts.LogicProperties->GetCityReputationThresholds();
    ASSERT_EQ(thresholds.size(), 3u);
    EGL::CityReputationSource previous = EGL::SetCityReputationSource(&SampleReputation);
    const uint32_t cheer = animations->GetIDByName("U_Worker_Cheer");
    // One value below the second threshold, one exactly on it and one on the third. The middle one
    // shows that the limit is inclusive: at thresholds[1] itself the cheer must already turn up.
    for (float reputation : {0.0f, thresholds[1], thresholds[2]}) {
        g_SampleReputation = reputation;
        bool cheered = false;
        for (int i = 0; i < 200; ++i) {
            // A copy stepped once by hand foretells the seed after the draw, so a choice must use
            // up exactly one step of the logic's random numbers.
            Tw::CRandom16 expected = EGL::GetLogicRandom16("test");
            expected.Step();
            // The draw stands left of the ||, so it is made even after a cheer was seen. The other
            // way round it would be skipped from then on, and the seed check below would fail.
            cheered = idle->GetRandomAnim(1) == cheer || cheered;
            EXPECT_EQ(EGL::GetLogicRandom16("test").Seed, expected.Seed);
        }
        EXPECT_EQ(cheered, reputation >= thresholds[1]) << reputation;
    }
    // The source is set globally and would otherwise stay in force after this test.
    EGL::SetCityReputationSource(previous);

    logic->Destroy();
    Tw::GetFileSystemMgr()->UnmountAll();
}

}  // namespace
