// The road tool on the sample map: chains of left clicks build segments
// from each end, the right button ends a chain or deletes the road under
// the mouse, the dialog's kind and player reach the logic, and segments
// the logic refuses are shown invalid and not built.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "MapEditor/Tools/Roads/ToolPlaceRoads.h"
#include "MapEditor/Tools/tests/ObjectToolFixture.h"

namespace {

constexpr int32_t kRoadsLeft = Tw::kMouseButtonLeft;
constexpr int32_t kRoadsRight = Tw::kMouseButtonRight;

// start, end, player, trail
using SRoad = std::tuple<float, float, float, float, int32_t, bool>;

class PlaceRoadsTool : public ObjectToolFixture::CObjectToolTest {
protected:
    void SetUp() override {
        CObjectToolTest::SetUp();
        m_Tool.Activate();
    }
    static std::vector<SRoad> Roads() {
        std::vector<SRoad> result;
        for (const EGL::CRoad* road : EGL::CRoadManager::Get()->GetRoads()) {
            EGL::CRoadCreator creator;
            road->FillCreator(creator);
            result.emplace_back(creator.Start.X, creator.Start.Y, creator.End.X, creator.End.Y, creator.PlayerID,
                                creator.Trail);
        }
        std::sort(result.begin(), result.end());
        return result;
    }
    // The roads in `after` that are not in `before`.
    static std::vector<SRoad> Added(const std::vector<SRoad>& before, const std::vector<SRoad>& after) {
        std::vector<SRoad> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
        return added;
    }

    CTool_PlaceRoads m_Tool;
};

// North of the west's town, in player 1's territory (the tool's player
// without a document is the document's first current player, 1).
TEST_F(PlaceRoadsTool, AChainOfClicksBuildsASegmentFromEachEndOneGroupEach) {
    const std::vector<SRoad> before = Roads();
    const UndoMapTest::SSavedMap saved = Save();
    EXPECT_TRUE(Click(m_Tool, 4800.0f, 11800.0f, kRoadsLeft));
    EXPECT_TRUE(m_Tool.IsStartPlaced());
    EXPECT_EQ(Roads(), before);  // a start builds nothing
    EXPECT_EQ(Groups(), 0u);

    EXPECT_TRUE(Click(m_Tool, 6000.0f, 11800.0f, kRoadsLeft));
    const std::vector<SRoad> one = Added(before, Roads());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], SRoad(4800.0f, 11800.0f, 6000.0f, 11800.0f, 1, false));
    EXPECT_EQ(Groups(), 1u);
    EXPECT_GT(m_Modified, 0);
    EXPECT_TRUE(m_Tool.IsStartPlaced());
    EXPECT_FLOAT_EQ(m_Tool.GetStart().X, 6000.0f);

    EXPECT_TRUE(Click(m_Tool, 6000.0f, 12400.0f, kRoadsLeft));
    const std::vector<SRoad> two = Added(before, Roads());
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(std::find(two.begin(), two.end(), SRoad(6000.0f, 11800.0f, 6000.0f, 12400.0f, 1, false)), two.end());
    EXPECT_EQ(Groups(), 2u);

    Idle();
    UndoActionGroup();
    UndoActionGroup();
    Idle();
    EXPECT_EQ(Roads(), before);
    EXPECT_TRUE(Save() == saved) << UndoMapTest::DifferingFiles(Save(), saved);
}

TEST_F(PlaceRoadsTool, TheRightButtonEndsAChainAndOnlyThenDeletesTheRoadUnderTheMouse) {
    const std::vector<SRoad> before = Roads();
    Click(m_Tool, 4800.0f, 11800.0f, kRoadsLeft);
    Click(m_Tool, 6000.0f, 11800.0f, kRoadsLeft);
    Over(5400.0f, 11800.0f);
    Mouse(m_Tool, Tw::EventMouseMove, 0);
    EXPECT_TRUE(m_Tool.GetPreview().Shown);
    const std::vector<SRoad> built = Roads();
    ASSERT_EQ(built.size(), before.size() + 1);

    // On the new road: the first right click only ends the chain.
    EXPECT_TRUE(Click(m_Tool, 5400.0f, 11800.0f, kRoadsRight));
    EXPECT_FALSE(m_Tool.IsStartPlaced());
    EXPECT_FALSE(m_Tool.GetPreview().Shown);
    EXPECT_EQ(Roads(), built);
    const size_t groups = Groups();

    EXPECT_TRUE(Click(m_Tool, 5400.0f, 11800.0f, kRoadsRight));
    EXPECT_EQ(Roads(), before);
    EXPECT_EQ(Groups(), groups + 1);
    Idle();
    UndoActionGroup();
    Idle();
    EXPECT_EQ(Roads().size(), built.size());

    // Where there is no road a right click deletes nothing.
    EXPECT_TRUE(Click(m_Tool, 4800.0f, 14800.0f, kRoadsRight));
    EXPECT_EQ(Roads().size(), built.size());
    // Other buttons are not the tool's.
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseButtonDown, kRoadsLeft | kRoadsRight));
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseButtonDown, Tw::kMouseButtonMiddle));
}

TEST_F(PlaceRoadsTool, TheDialogsKindAndPlayerZeroReachTheRoad) {
    m_Tool.GetRoadsDialog().SetTrail(true);
    m_Tool.GetRoadsDialog().SetUsePlayerZero(true);
    EXPECT_EQ(m_Tool.GetRoadsDialog().GetPlayer(), 0);
    const std::vector<SRoad> before = Roads();
    Click(m_Tool, 4800.0f, 11800.0f, kRoadsLeft);
    Click(m_Tool, 6000.0f, 11800.0f, kRoadsLeft);
    const std::vector<SRoad> added = Added(before, Roads());
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(std::get<4>(added[0]), 0);
    EXPECT_TRUE(std::get<5>(added[0]));
}

TEST_F(PlaceRoadsTool, ASegmentTheLogicRefusesIsShownInvalidAndNotBuilt) {
    const std::vector<SRoad> before = Roads();
    // Outside the map there is no start.
    EXPECT_TRUE(Click(m_Tool, -500.0f, 11800.0f, kRoadsLeft));
    EXPECT_FALSE(m_Tool.IsStartPlaced());

    Click(m_Tool, 4800.0f, 11800.0f, kRoadsLeft);
    ASSERT_TRUE(m_Tool.IsStartPlaced());
    // A segment too short to be a road.
    Over(4810.0f, 11800.0f);
    EXPECT_TRUE(Mouse(m_Tool, Tw::EventMouseMove, 0));
    EXPECT_TRUE(m_Tool.GetPreview().Shown);
    EXPECT_FALSE(m_Tool.GetPreview().Valid);
    EXPECT_FLOAT_EQ(m_Tool.GetPreview().Start.X, 4800.0f);
    Click(m_Tool, 4810.0f, 11800.0f, kRoadsLeft);
    EXPECT_EQ(Roads(), before);
    EXPECT_EQ(Groups(), 0u);
    EXPECT_EQ(m_Modified, 0);
    // The move while the middle button is held is the camera's.
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseMove, Tw::kMouseButtonMiddle));
    // Within the territory the preview turns valid.
    Over(5600.0f, 11800.0f);
    Mouse(m_Tool, Tw::EventMouseMove, 0);
    EXPECT_TRUE(m_Tool.GetPreview().Valid);
}

}  // namespace
