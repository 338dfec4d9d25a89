#include <gtest/gtest.h>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GameLogicDisplay.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/tests/DisplayTestSupport.h"
#include "EDisplay/Services/Effects/VisibleEffectManager.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Effects/EffectDisplay.h"
#include "EGameLogic/GameLogic/GameLogic.h"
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

class CCountingEffectFactory final : public ED::IDisplayEffectFactory {
public:
    struct CEffect final : ED::IDisplayEffect {
        explicit CEffect(CCountingEffectFactory& owner) : Owner(owner) {}
        ~CEffect() override { ++Owner.Released; }
        void Update(uint32_t, float) override { ++Owner.Updates; }
        void Render() override { ++Owner.Renders; }
        CCountingEffectFactory& Owner;
    };
    std::unique_ptr<ED::IDisplayEffect> CreateDisplayEffect(EGL::IEffectDisplay& effect) override {
        uint32_t type = 0, id = 0;
        effect.GetTypeAndID(type, id);
        Made.push_back(id);
        return std::make_unique<CEffect>(*this);
    }
    std::vector<uint32_t> Made;
    int Updates = 0, Renders = 0, Released = 0;
};

TEST_F(CDisplayMapTest, TheLogicsEffectsInVisibleCellsGetDisplayEffects) {
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture");
    MountFolder(root);
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    ED::CGameLogicDisplay logic(m_Logic);
    EXPECT_EQ(logic.GetExplorationState(9, 1, 1), 2);  // no handler: visible
    const uint32_t near = m_Logic->CreateEffect(0, EGL::C2DVector(1000, 1000), 1);
    const uint32_t far = m_Logic->CreateEffect(0, EGL::C2DVector(5000, 1000), 1);
    ASSERT_NE(near, 0u);
    ASSERT_NE(far, 0u);

    CCountingEffectFactory factory;
    ED::SetDisplayEffectFactory(&factory);
    EDTest::CFakeEngine engine;
    ED::SDisplayOptions options;
    options.Engine = &engine;
    {
        ED::CDisplay display(options);
        display.AttachLogic(&logic);
        ED::CGlobalsBaseEx& base = *ED::GetGlobalsBase();
        ASSERT_NE(base.MainVisibleCells, nullptr);
        base.MainVisibleCells->BeginFrame();
        base.MainVisibleCells->Mark(0, 0, {0, 0, 32, 32}, 0);
        // The fog of war hides the unexplored square at first.
        const int32_t state = logic.GetExplorationState(1, 10, 10);
        display.Update(1, 0.1f, 0.1, true);
        EXPECT_EQ(factory.Made.size(), state >= 2 ? 1u : 0u);
        base.RenderSettings->SetFlag(ED::RenderFlagFogOfWar, true);
        display.Update(2, 0.2f, 0.2, true);
        EXPECT_EQ(factory.Made, std::vector<uint32_t>{near});
        EXPECT_NE(display.GetVisibleEffects()->GetDisplayEffect(static_cast<int32_t>(near)), nullptr);
        display.RenderMainView(0.2f);
        EXPECT_EQ(factory.Renders, 1);
        // Once the cell leaves the view the display effect goes.
        base.MainVisibleCells->BeginFrame();
        display.Update(3, 0.3f, 0.3, true);
        EXPECT_EQ(factory.Released, 1);
        EXPECT_EQ(display.GetVisibleEffects()->GetRecordCount(), 0u);
    }
    ED::SetDisplayEffectFactory(nullptr);
}

}  // namespace
