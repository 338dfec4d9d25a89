#include <gtest/gtest.h>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GameLogicDisplay.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Players/Exploration.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "Platform/Kit/Scene/World.h"

namespace {

class CDisplayMapTest : public MapTest::CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        Platform::Kit::Testing::ShutKitDown();
        ASSERT_TRUE(Platform::Kit::Testing::StartKit());
    }
    void TearDown() override {
        Platform::Kit::Testing::ShutKitDown();
        CMapTest::TearDown();
    }
};

TEST_F(CDisplayMapTest, TheDisplayAttachedToALoadedMapSizesItsWorld) {
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture");
    MountFolder(root);
    Create();
    ED::CGameLogicDisplay logic(m_Logic);
    int32_t width = -1, height = -1;
    logic.GetTerrainNodeSize(width, height);
    EXPECT_EQ(width, 0);  // no map yet
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    logic.GetTerrainNodeSize(width, height);
    EXPECT_EQ(width, 65);
    EXPECT_EQ(height, 65);

    // The logic's own seasons, weather and exploration reach the display.
    EXPECT_EQ(logic.GetSeasonsDisplay(), m_Logic->GetSeasonsDisplay());
    EXPECT_NE(logic.GetSeasonsDisplay(), nullptr);
    EXPECT_EQ(logic.GetPlayerExplorationHandler(1), m_Logic->GetPlayers()->GetExplorationHandler(1));
    EXPECT_NE(logic.GetPlayerExplorationHandler(1), nullptr);
    EXPECT_EQ(logic.GetPlayerExplorationHandler(9), nullptr);
    EXPECT_EQ(logic.GetPlayerExplorationHandler(0x80000000u), nullptr);
    ED::IDisplayWeatherHandler* weather = logic.GetWeatherHandler();
    ASSERT_NE(weather, nullptr);
    EGL::SWeatherTransitionInfo info;
    dynamic_cast<EGL::IWeatherSystem&>(*m_Logic->GetWeatherHandler()).GetTransitionInfo(info);
    ED::SGfxSetTransitionRecord record{-5, -5, -5, -5};
    weather->GetGfxSetTransition(record);
    EXPECT_EQ(record.TargetSet, info.State);
    EXPECT_EQ(record.SourceSet, info.PrevState);
    EXPECT_EQ(record.StartTurn, info.StartTurn);
    EXPECT_EQ(record.DurationTurns, static_cast<int32_t>(info.Duration));
    EXPECT_EQ(ED::CGameLogicDisplay(nullptr).GetWeatherHandler(), nullptr);

    EDTest::CFakeEngine engine;
    ED::SDisplayOptions options;
    options.Engine = &engine;
    {
        ED::CDisplay display(options);
        display.AttachLogic(&logic);
        const Platform::Kit::BBox* box = ED::GetGlobalsBase()->World->GetKitWorld()->GetSectorBBox(0);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->sup.x, 6400.0f);
        EXPECT_EQ(box->sup.y, 6400.0f);
        display.Update(1, 0.1f, 0.1, true);
        display.RenderMainView(0.1f);
        EXPECT_EQ(display.GetFramesRendered(), 1u);
    }
}

}  // namespace
