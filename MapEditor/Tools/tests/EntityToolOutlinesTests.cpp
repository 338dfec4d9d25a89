// The ground a previewed building would take, over the sample map: the
// placer's preview of a bakery carries its door square and footprint, drawn
// as closed loops of short lines on the ground (white door, green
// footprint); where it may not stand the footprint turns red and the
// ground that its neighbour takes shows in red too; the selection tool's
// move shows them, its turn does not; other types have none.  In a kit
// scene they draw as one list of lines while a camera draws, without
// writing depth, and give the render states back.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "EGameLogic/Landscape/Landscape.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/EntityPlacer/ToolEntityPlacer.h"
#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"
#include "MapEditor/Tools/EntityToolOutlines.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Tools/tests/EntityToolFixture.h"
#include "Platform/Common/Trace.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Tools/Testing/ToolSceneTest.h"

namespace {

class EntityToolOutlines : public EntityToolTest::CEntityToolTest {
protected:
    void TearDown() override {
        m_Placer.reset();
        CEntityToolTest::TearDown();
    }
    // The placer's preview of the type with the mouse over the point.
    const SEntityToolPreview& PreviewAt(const char* type, float x, float y) {
        if (m_Placer == nullptr) {
            m_Placer = std::make_unique<CTool_EntityPlacer>();
            m_Placer->Activate();
        }
        m_Placer->GetPlacerDialog().SelectType(Type(type));
        Over(x, y);
        m_Placer->Update(0.1f);
        EXPECT_EQ(m_Placer->GetPreviews().size(), 1u);
        return m_Placer->GetPreviews().front();
    }
    // The lines by colour; each colour's lines must close into loops of
    // short pieces lying a little above the ground.
    static std::map<uint32_t, int> LinesByColour(const std::vector<CEntityToolOutlines::SLine>& lines) {
        std::map<uint32_t, int> colours;
        const EGL::CLandscape* landscape = EditedMapLandscape();
        for (size_t i = 0; i < lines.size(); ++i) {
            const CEntityToolOutlines::SLine& line = lines[i];
            ++colours[line.Colour];
            // The building's own edges in pieces of at most 50 (an edge of
            // the ground taken around may be long: at most 64 pieces).
            if (line.Colour != kOutlineInvalidColour) {
                EXPECT_LE(std::hypot(line.X1 - line.X0, line.Y1 - line.Y0), 50.01f) << i;
            }
            // Where a piece starts on a node of the ground, it lies 6 above it.
            if (std::fmod(line.X0, 100.0f) == 0.0f && std::fmod(line.Y0, 100.0f) == 0.0f) {
                const EGL::CGridPosition node(static_cast<int32_t>(line.X0 / 100), static_cast<int32_t>(line.Y0 / 100));
                EXPECT_FLOAT_EQ(line.Z0, static_cast<float>(landscape->GetHiResHeightAtCell(node)) + 6.0f) << i;
            }
        }
        return colours;
    }
    // The number of closed loops: a piece whose end is no next piece's
    // start ends a loop, which must end where it began.
    static int Loops(const std::vector<CEntityToolOutlines::SLine>& lines) {
        int loops = 0;
        size_t first = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool last = i + 1 == lines.size() || lines[i + 1].X0 != lines[i].X1 || lines[i + 1].Y0 != lines[i].Y1;
            if (!last) continue;
            EXPECT_NEAR(lines[i].X1, lines[first].X0, 0.01f) << "loop ending at " << i;
            EXPECT_NEAR(lines[i].Y1, lines[first].Y0, 0.01f) << "loop ending at " << i;
            ++loops;
            first = i + 1;
        }
        return loops;
    }

    std::unique_ptr<CTool_EntityPlacer> m_Placer;
    CEntityToolOutlines m_Outlines;
};

TEST_F(EntityToolOutlines, ThePlacersBuildingShowsItsDoorAndFootprintGreenWhereItMayStand) {
    const SEntityToolPreview preview = PreviewAt("B_Bakery", 4000.0f, 5000.0f);
    ASSERT_TRUE(preview.Valid);
    EXPECT_EQ(preview.Outline.size(), 8u);  // the door's square, one footprint rectangle
    EXPECT_TRUE(preview.Taken.empty());
    // Without a camera nothing is drawn, but the lines are built.
    EXPECT_FALSE(m_Outlines.Draw({preview}));
    const std::vector<CEntityToolOutlines::SLine>& lines = m_Outlines.GetBuiltLines();
    EXPECT_EQ(Loops(lines), 2);
    // 192 a side in pieces of 48, 500 a side in pieces of 50.
    EXPECT_EQ(LinesByColour(lines), (std::map<uint32_t, int>{{kOutlineDoorColour, 16}, {kOutlineValidColour, 40}}));
    // The footprint lies about the bakery's place.
    float minX = 1e9f, maxX = -1e9f;
    for (const CEntityToolOutlines::SLine& line : lines) {
        if (line.Colour != kOutlineValidColour) continue;
        minX = std::min(minX, line.X0);
        maxX = std::max(maxX, line.X0);
    }
    EXPECT_FLOAT_EQ(minX, 3750.0f);
    EXPECT_FLOAT_EQ(maxX, 4250.0f);
}

TEST_F(EntityToolOutlines, WhereItMayNotStandTheFootprintAndTheGroundTakenAroundItAreRed) {
    ASSERT_NE(Place("B_Bakery", 5000.0f, 5000.0f), 0u);
    const SEntityToolPreview preview = PreviewAt("B_Bakery", 4500.0f, 5000.0f);
    ASSERT_FALSE(preview.Valid);
    ASSERT_FALSE(preview.Taken.empty());
    EXPECT_EQ(preview.Taken.size() % 4, 0u);
    m_Outlines.Draw({preview});
    const std::vector<CEntityToolOutlines::SLine>& lines = m_Outlines.GetBuiltLines();
    EXPECT_EQ(Loops(lines), static_cast<int>(2 + preview.Taken.size() / 4));
    const std::map<uint32_t, int> colours = LinesByColour(lines);
    EXPECT_EQ(colours.count(kOutlineValidColour), 0u);
    EXPECT_EQ(colours.at(kOutlineDoorColour), 16);
    EXPECT_GT(colours.at(kOutlineInvalidColour), 40);

    // Types that are no buildings have no outlines: nothing to draw.
    const SEntityToolPreview rock = PreviewAt("D_Rock", 4000.0f, 3000.0f);
    EXPECT_TRUE(rock.Outline.empty());
    EXPECT_TRUE(rock.Taken.empty());
    EXPECT_FALSE(m_Outlines.Draw({rock}));
    EXPECT_TRUE(m_Outlines.GetBuiltLines().empty());
}

TEST_F(EntityToolOutlines, TheSelectionToolsMoveShowsThemAndItsTurnDoesNot) {
    const uint32_t bakery = Place("B_Bakery", 5000.0f, 5000.0f);
    ASSERT_NE(bakery, 0u);
    CTool_EntitySelection tool;
    tool.Activate();
    GetSelectionMark().Add(bakery);
    Over(5000.0f, 5000.0f);
    ASSERT_TRUE(tool.HandleInput(Tw::CMouseEvent(Tw::EventMouseButtonDown, Tw::kMouseButtonRight, 1, 0, 0, 0)));
    Over(5400.0f, 5000.0f);
    tool.Update(0.1f);
    ASSERT_EQ(tool.GetPreviews().size(), 1u);
    EXPECT_EQ(tool.GetPreviews()[0].Outline.size(), 8u);
    EXPECT_TRUE(tool.HandleInput(Tw::CMouseEvent(Tw::EventMouseButtonUp, Tw::kMouseButtonRight, 1, 0, 0, 0)));
    ASSERT_EQ(tool.GetMode(), CTool_EntitySelection::ModeIdle);

    // Shift and the wheel turn it: no outlines.
    EXPECT_TRUE(tool.HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 16)));
    tool.HandleInput(Tw::CMouseEvent(Tw::EventMouseWheel, 0, 0, 0, 0, 120));
    tool.Update(0.1f);
    ASSERT_EQ(tool.GetPreviews().size(), 1u);
    EXPECT_TRUE(tool.GetPreviews()[0].Outline.empty());
    tool.HandleInput(Tw::CKeyEvent(Tw::EventKeyUp, 16));
}

class EntityToolOutlinesScene : public ToolsTest::CToolSceneTest {};

TEST_F(EntityToolOutlinesScene, TheyDrawAsLinesWhileACameraDraws) {
    namespace Kit = Platform::Kit;
    SEntityToolPreview preview;
    preview.X = 2000.0f;
    preview.Y = 1000.0f;
    preview.Valid = true;
    preview.Outline = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
    CEntityToolOutlines outlines;
    ASSERT_NE(Camera->BeginUpdate(), nullptr);
    Kit::RenderStateSet(Kit::RS::ZWriteEnable, 1);
    DeviceTrace().Clear();
    EXPECT_TRUE(outlines.Draw({preview}));
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 1u) << DeviceTrace().Dump();
    EXPECT_EQ(outlines.GetIndexCount(), 2u * 8u);  // four sides of two pieces
    EXPECT_TRUE(Platform::ExpectSubsequence(DeviceTrace(), {"SetRenderState(ZWRITEENABLE,0)", "Draw*",
                                                            "SetRenderState(ZWRITEENABLE,1)"}))
        << DeviceTrace().Dump();
    // Nothing to outline: nothing drawn.
    DeviceTrace().Clear();
    EXPECT_FALSE(outlines.Draw({}));
    EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 0u);
    Camera->EndUpdate();
    outlines.Release(true);
}

}  // namespace
