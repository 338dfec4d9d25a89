// "Logic.AddClutter" and "Logic.RemoveAllClutter" on a running logic over
// the sample data: a circle that covers the map makes every attempt of
// every region land, so the counts show the density the painter was given.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

class ClutterScriptTest : public CScriptFunctionsTest {
protected:
    EGL::CClutterRegionArray& Regions() { return *Logic().GetClutterRegionArray()->GetRegions(); }
    static uint32_t Grass() { return Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey)->GetIDByName("ME_Grass"); }
    size_t Items() {
        size_t count = 0;
        for (uint32_t i = 0; i < Regions().GetRegionCount(); ++i) {
            const auto* items = Regions().GetRegion(i)->GetItems(Grass());
            count += items != nullptr ? items->size() : 0;
        }
        return count;
    }
};

TEST_F(ClutterScriptTest, DensityIsHeldWithinZeroAndOneAndBadArgumentsPaintNothing) {
    ASSERT_NE(Logic().GetClutterRegionArray(), nullptr);
    ASSERT_NE(Grass(), 0u);
    const size_t regions = Regions().GetRegionCount();
    ASSERT_GT(regions, 0u);
    Run("Logic.RemoveAllClutter()");
    ASSERT_EQ(Items(), 0u);
    const std::string grass = std::to_string(Grass());
    // 100 attempts a region at density 1.
    const struct {
        std::string Arguments;
        size_t PerRegion;
        bool Reports;
    } cases[] = {
        {"5000, 5000, 1e6, 1.7", 100, false},
        {"5000, 5000, 1e6, 1", 100, false},
        {"5000, 5000, 1e6, 0.5", 50, false},
        {"5000, 5000, 1e6, -3", 0, false},
        {"5000, 5000, 1e30, 1", 100, false},  // far beyond the map: only its regions
        {"-1e9, -1e9, 100, 1", 0, false},       // off the map
        {"5000, 5000, -10, 1", 0, true},
        {"5000, 5000, 1/0, 1", 0, true},
        {"0/0, 5000, 1e6, 1", 0, true},
        {"5000, 5000, 1e6, 0/0", 0, true},
    };
    for (const auto& c : cases) {
        ExpectCases({{"Logic.AddClutter(" + grass + ", " + c.Arguments + ")", "", c.Reports}});
        EXPECT_EQ(Items(), c.PerRegion * regions) << c.Arguments;
        Run("Logic.RemoveAllClutter()");
        EXPECT_EQ(Items(), 0u);
    }
    ExpectCases({{"Logic.AddClutter(0, 5000, 5000, 1e6, 1)", "", true},
                 {"Logic.AddClutter(999999, 5000, 5000, 1e6, 1)", "", true}});
    EXPECT_EQ(Items(), 0u);
}

}  // namespace
}  // namespace GGlue::SampleData
