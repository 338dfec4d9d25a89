// The game logic over the whole sample data: every static ID the program
// looks up must name an entry of the type data.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/SampleData/tests/SampleDataSupport.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

namespace {

// Names the sample data does not define, each with its reason.  An entry
// that resolves must leave the list.
const std::set<std::string> kStaticIDOmissions = {};

template <class TStatic>
void CollectUnresolvedStaticIDs(const char* family, std::vector<std::string>& unresolved) {
    for (EGL::CStaticEntry* entry = TStatic::GetList().GetHead(); entry != nullptr; entry = entry->GetNext()) {
        if (entry->GetID() == 0) unresolved.push_back(std::string(family) + " " + entry->GetName().c_str());
    }
}

TEST(SampleDataLogic, EveryLookedUpStaticIDResolves) {
    GGlue::CGluePropsMgr typeData;
    EGL::CGameLogic* logic = GGlue::SampleData::CreateSampleDataLogic(typeData);
    ASSERT_NE(logic, nullptr);

    std::vector<std::string> unresolved;
    CollectUnresolvedStaticIDs<EGL::CStaticEntityTypeID>("EntityType", unresolved);
    CollectUnresolvedStaticIDs<EGL::CStaticEffectTypeID>("EffectType", unresolved);
    CollectUnresolvedStaticIDs<EGL::CStaticTaskListID>("TaskList", unresolved);
    CollectUnresolvedStaticIDs<EGL::CStaticGoodCategoryID>("GoodCategory", unresolved);
    CollectUnresolvedStaticIDs<EGL::CStaticGoodTypeID>("GoodType", unresolved);
    CollectUnresolvedStaticIDs<EGL::CStaticEntityCategoryID>("EntityCategory", unresolved);
    CollectUnresolvedStaticIDs<EGL::CStaticSeasonID>("Season", unresolved);
    CollectUnresolvedStaticIDs<EGL::CStaticClimateZoneID>("ClimateZone", unresolved);
    CollectUnresolvedStaticIDs<EGL::CStaticAnimationCategoryID>("AnimationCategory", unresolved);
    logic->Destroy();
    Tw::GetFileSystemMgr()->UnmountAll();

    std::set<std::string> left(unresolved.begin(), unresolved.end());
    for (const std::string& omission : kStaticIDOmissions) {
        EXPECT_EQ(left.erase(omission), 1u) << omission << " resolves now: take it off the list of omissions";
    }
    for (const std::string& name : left) ADD_FAILURE() << name << " is looked up but not in the sample data";
}

}  // namespace
