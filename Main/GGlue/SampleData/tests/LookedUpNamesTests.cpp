// Every name the system looks up in the game data (LookedUpNames.csv) is
// defined by the sample data, spelt as the code spells it, unless the table
// says why the data leaves it out.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/SampleData/tests/SampleDataSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue::SampleData;
using GGlue::Testing::SampleSharedDataFolder;

// Each row of the table is checked in one of two directions: a name without an omission note must
// be in the loaded data, and one with a note must be absent, so a note cannot outlive its reason.
TEST(LookedUpNames, TheDataDefinesEveryNameTheSystemLooksUpAndNothingItLeavesOut) {
    CLockedDataLoad data(SampleSharedDataFolder());
    // A fatal check, because the rows below are compared with the names and managers this load
    // fills.
    ASSERT_TRUE(LoadsWithLockedManagers(data));
    uint32_t checked = 0;
    for (const SLookedUpName& entry : ReadLookedUpNames()) {
        if (entry.kind == "task-type") continue;  // the task-list files' check uses these
        // Compared exactly: ID managers ignore letter case, the code's names do not.
        const bool defined = data.Names(entry.kind).count(entry.name) != 0;
        if (entry.omitted.empty()) {
            EXPECT_TRUE(defined) << entry.kind << " " << entry.name << " (" << entry.lookup << ") is not defined";
        } else {
            EXPECT_FALSE(defined) << entry.kind << " " << entry.name
                                  << " is defined now; take it off the list of names the data leaves out";
        }
        // (A fixed name with the number 0 takes the manager's next free number.)
        if (entry.lookup == "fixed" && entry.detail != "0" && defined && data.Manager(entry.kind) != nullptr) {
            // The detail column of a fixed row must hold a decimal number, as std::stoul throws on
            // an empty string. Kinds without an ID manager are checked by name only.
            EXPECT_EQ(data.Manager(entry.kind)->GetIDByName(entry.name.c_str()), std::stoul(entry.detail))
                << entry.kind << " " << entry.name;
        }
        ++checked;
    }
    // Guards against a pass on a table that was not read: with no rows the loop checks nothing and
    // fails nothing. Task-type rows are skipped before the count and do not help to reach it.
    EXPECT_GT(checked, 200u);
}

// The static IDs the game logic resolves when it is created, resolved here
// against the loaded data through the same static ID classes.
uint32_t ResolveStaticID(const std::string& kind, const std::string& name) {
    // Takes the common base by reference, so one helper serves each ID class below. Resolve has to
    // run before GetID, which hands out its result.
    auto resolve = [](EGL::CStaticEntry& id) {
        id.Resolve();
        return id.GetID();
    };
    if (kind == "entity-type") {
        EGL::CStaticEntityTypeID id(name.c_str());
        return resolve(id);
    }
    if (kind == "good") {
        EGL::CStaticGoodTypeID id(name.c_str());
        return resolve(id);
    }
    if (kind == "good-category") {
        EGL::CStaticGoodCategoryID id(name.c_str());
        return resolve(id);
    }
    if (kind == "entity-category") {
        EGL::CStaticEntityCategoryID id(name.c_str());
        return resolve(id);
    }
    if (kind == "task-list") {
        EGL::CStaticTaskListID id(name.c_str());
        return resolve(id);
    }
    if (kind == "effect-type") {
        EGL::CStaticEffectTypeID id(name.c_str());
        return resolve(id);
    }
    if (kind == "season") {
        EGL::CStaticSeasonID id(name.c_str());
        return resolve(id);
    }
    if (kind == "climate-zone") {
        EGL::CStaticClimateZoneID id(name.c_str());
        return resolve(id);
    }
    // The returned 0 also stands for a name that was not found, which the caller expects for
    // omitted rows. The added failure keeps an unhandled kind from passing as one of those.
    ADD_FAILURE() << "no static ID class for " << kind;
    return 0;
}

TEST(LookedUpNames, StaticIDsAndLogicConstantsResolveOnTheData) {
    CLockedDataLoad data(SampleSharedDataFolder());
    ASSERT_TRUE(LoadsWithLockedManagers(data));
    // The manager is static state of each ID class, so it has to be in place before
    // ResolveStaticID creates and resolves an ID of that class.
    EGL::CStaticEntityTypeID::SetIDManager(data.Manager("entity-type"));
    EGL::CStaticGoodTypeID::SetIDManager(data.Manager("good"));
    EGL::CStaticGoodCategoryID::SetIDManager(data.Manager("good-category"));
    EGL::CStaticTaskListID::SetIDManager(data.Manager("task-list"));
    EGL::CStaticEffectTypeID::SetIDManager(data.Manager("effect-type"));
    uint32_t statics = 0;
    for (const SLookedUpName& entry : ReadLookedUpNames()) {
        if (entry.lookup != "static") continue;
        const uint32_t id = ResolveStaticID(entry.kind, entry.name);
        // Compares two truth values: an ID other than 0 goes with an empty omission note, and 0
        // with a filled one.
        EXPECT_EQ(id != 0, entry.omitted.empty()) << entry.kind << " " << entry.name;
        if (!entry.detail.empty()) {
            EXPECT_EQ(id, std::stoul(entry.detail)) << entry.kind << " " << entry.name;
        }
        ++statics;
    }
    EXPECT_GT(statics, 50u);
    // These managers were taken from the local data object, while the static pointers live on
    // after the test, so they are cleared here. The loop above uses only non-fatal checks, so a
    // mismatch there does not skip this step.
    for (auto setIDManager : {&EGL::CStaticEntityTypeID::SetIDManager, &EGL::CStaticGoodTypeID::SetIDManager,
                              &EGL::CStaticGoodCategoryID::SetIDManager, &EGL::CStaticTaskListID::SetIDManager,
                              &EGL::CStaticEffectTypeID::SetIDManager}) {
        setIDManager(nullptr);
    }

    // The first add-on's constants: every name found, the file's values read.
    const EGL::CLogicConstantsEx1* constants = EGL::GetLogicConstantsEx1();
    ASSERT_NE(constants, nullptr);
    for (uint32_t id : {constants->KnightEntityType, constants->TradePostEntityType, constants->GeologistEntityType,
                        constants->GeologistWorkTaskList, constants->StoneMineRefillTaskList,
                        constants->IronMineRefillTaskList, constants->LeaveStoreHouseTaskList,
                        constants->StoneMineEntityType, constants->IronMineEntityType, constants->CisternEntityType,
                        constants->FullRockBarrierEntityType, constants->FinalRockBarrierEntityType,
                        constants->ClimateZone}) {
        EXPECT_NE(id, 0u);
    }
    // Being non-zero does not show that an ID belongs to the right name, so one is compared with
    // the manager's own answer.
    EXPECT_EQ(constants->GeologistEntityType, data.Manager("entity-type")->GetIDByName("U_Geologist"));
    // Two fields left at zero would fail this strict comparison.
    EXPECT_LT(constants->GeologistRefillMineMin, constants->GeologistRefillMineMax);
    EXPECT_FLOAT_EQ(constants->GeologistRefillMineMax, 0.9f);
}

}  // namespace
