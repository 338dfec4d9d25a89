// The selection tool in the editor's real display over the sample data
// (headless, on llvmpipe): what reaches the display, not the tool's own
// state.  A selected rock gets the display's selection ring and loses it
// when deselected; a move and a turn show the rock as a group of the
// display's entity preview, its atomics drawn with the placement effect,
// tinted where it may not stand, and the display's frame draws it; the
// group goes when the button is let go.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Overlays/EntityPreview.h"
#include "EDisplay/Services/Overlays/SelectionDecals.h"
#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"
#include "MapEditor/Tools/tests/EntityToolFixture.h"
#include "MapEditor/Tools/tests/HeadlessDisplayTestSupport.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"

namespace {

constexpr int32_t kSelectionDisplayShift = 16;

class SelectionDisplay : public EntityToolTest::CEntityToolTest {
protected:
    void SetUp() override {
        CEntityToolTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_Display.Start(Logic()));
        m_Previews = ED::FindEntityPreviewManager();
        ASSERT_NE(m_Previews, nullptr);
        ASSERT_TRUE(m_Previews->IsReady()) << "the display's preview effects are missing";
        m_Tool = std::make_unique<CTool_EntitySelection>();
        m_Tool->Activate();
        m_Rock = EGL::GetEntityManager()->GetEntityIDByScriptName("CliffRock");
        ASSERT_NE(m_Rock, 0u);
    }
    void TearDown() override {
        m_Tool.reset();
        if (m_Previews != nullptr) m_Previews->ClearPreviews();
        GetSelectionMark().Clear();
        GetSelectionMark().UpdateSelectionDisplay();
        CEntityToolTest::TearDown();
    }
    bool Button(uint32_t id, int32_t keyData) {
        return m_Tool->HandleInput(Tw::CMouseEvent(id, keyData, 1, 0, 0, 0));
    }
    void Band(float x0, float y0, float x1, float y1) {
        Over(x0, y0);
        Button(Tw::EventMouseButtonDown, Tw::kMouseButtonLeft);
        Over(x1, y1);
        Button(Tw::EventMouseButtonUp, Tw::kMouseButtonLeft);
    }
    // The display's selection rings: entity, opaque (selected, not only
    // highlighted) and with at least one decal on the ground.
    static std::vector<uint32_t> Ringed() {
        std::vector<uint32_t> ids;
        const ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
        if (logic == nullptr || logic->SelectionDecals == nullptr) return ids;
        for (const auto& [id, record] : logic->SelectionDecals->GetRecords()) {
            if (!record->Highlighted && !record->Decals.empty()) ids.push_back(id);
        }
        return ids;
    }
    // Every atomic of the group's clumps that draws with the effect.
    bool GroupDrawsWith(uint32_t group, const std::string& effect) const {
        const std::vector<Platform::Kit::Clump*> clumps = m_Previews->GetGroupClumps(group);
        size_t atomics = 0;
        for (Platform::Kit::Clump* clump : clumps) {
            for (Platform::Kit::Atomic* atomic : clump->Atomics()) {
                if (MapWorldTest::PreviewEffectName(atomic) != effect) return false;
                ++atomics;
            }
        }
        return atomics > 0;
    }
    static bool Drew(const std::vector<void*>& drawn, const Platform::Kit::Clump* clump) {
        return clump != nullptr && std::find(drawn.begin(), drawn.end(), clump) != drawn.end();
    }
    // The preview's turn about the vertical, radians in 0 .. 2 pi.
    float GroupTurn(uint32_t group) const {
        Platform::Kit::Clump* clump = m_Previews->GetClump(m_Previews->GetGroupStart(group));
        if (clump == nullptr || clump->GetFrame() == nullptr) return -1.0f;
        const Platform::Kit::Matrix* matrix = clump->GetFrame()->GetMatrix();
        const float turn = std::atan2(matrix->right.y, matrix->right.x);
        return turn < 0.0f ? turn + 6.2831853f : turn;
    }

    MapWorldTest::CHeadlessDisplay m_Display;
    ED::CEntityPreviewManager* m_Previews = nullptr;
    std::unique_ptr<CTool_EntitySelection> m_Tool;
    uint32_t m_Rock = 0;
};

TEST_F(SelectionDisplay, TheSelectedRockHasTheDisplaysRingUntilItIsDeselected) {
    // The sample's rock below the cliff stands at (5300, 16900).
    m_Display.FrameOver(5300.0f, 16900.0f, 0.0f);
    EXPECT_TRUE(Ringed().empty());
    Band(5100.0f, 16700.0f, 5500.0f, 17100.0f);
    m_Display.FrameOver(5300.0f, 16900.0f, 0.0f);
    EXPECT_EQ(Ringed(), std::vector<uint32_t>{m_Rock});
    // A band over open ground: the ring goes in the same frame.
    Band(7100.0f, 16700.0f, 7500.0f, 17100.0f);
    m_Display.FrameOver(5300.0f, 16900.0f, 0.0f);
    EXPECT_TRUE(Ringed().empty());
}

TEST_F(SelectionDisplay, AMovedAndTurnedRockShowsInThePlacementLookAndTheFrameDrawsIt) {
    GetSelectionMark().Add(m_Rock);
    Over(5300.0f, 16900.0f);
    ASSERT_TRUE(Button(Tw::EventMouseButtonDown, Tw::kMouseButtonRight));
    Over(6100.0f, 16700.0f);
    m_Tool->Update(0.1f);
    ASSERT_EQ(m_Previews->GetGroupCount(), 1u);
    EXPECT_EQ(m_Previews->GetGroup(0)->State, ED::kPreviewValid);
    EXPECT_TRUE(GroupDrawsWith(0, "Placement"));
    Platform::Kit::Clump* preview = m_Previews->GetClump(m_Previews->GetGroupStart(0));
    ASSERT_NE(preview, nullptr);
    const Platform::Kit::Vec3 at = preview->GetFrame()->GetMatrix()->pos;
    EXPECT_NEAR(at.x, 6100.0f, 1.0f);
    EXPECT_NEAR(at.y, 16700.0f, 1.0f);
    EXPECT_TRUE(Drew(m_Display.FrameOver(6100.0f, 16700.0f, at.z), preview)) << "the frame did not draw the preview";
    // Over the east's castle it may not stand: tinted.
    Over(19800.0f, 9600.0f);
    m_Tool->Update(0.1f);
    ASSERT_EQ(m_Previews->GetGroupCount(), 1u);
    EXPECT_EQ(m_Previews->GetGroup(0)->State, ED::kPreviewInvalid);
    // Let go back on open ground: the rock stands there, the preview is
    // gone and no frame draws it.
    Over(6100.0f, 16700.0f);
    ASSERT_TRUE(Button(Tw::EventMouseButtonUp, Tw::kMouseButtonRight));
    EXPECT_EQ(m_Previews->GetGroupCount(), 0u);
    const std::vector<void*> after = m_Display.FrameOver(6100.0f, 16700.0f, at.z);
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [this](void* clump) {
        return m_Previews->FindGroup(static_cast<Platform::Kit::Clump*>(clump)) >= 0;
    }));

    // Shift held and two notches: the turned rock in the display, turned by
    // ten degrees from where it stood.
    ASSERT_EQ(Selected().size(), 1u);
    const float before = Describe(Selected()[0]).Orientation;
    ASSERT_TRUE(m_Tool->HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, kSelectionDisplayShift)));
    for (int notch = 0; notch < 2; ++notch) {
        m_Tool->HandleInput(Tw::CMouseEvent(Tw::EventMouseWheel, 0, 0, 0, 0, 120));
    }
    m_Tool->Update(0.1f);
    ASSERT_EQ(m_Previews->GetGroupCount(), 1u);
    EXPECT_TRUE(GroupDrawsWith(0, "Placement"));
    const float turned = std::fabs(std::remainder(GroupTurn(0) - before, 6.2831853f));
    EXPECT_NEAR(turned, 10.0f * 0.017453293f, 1e-3f);
    EXPECT_TRUE(Drew(m_Display.FrameOver(6100.0f, 16700.0f, at.z),
                     m_Previews->GetClump(m_Previews->GetGroupStart(0))));
    m_Tool->HandleInput(Tw::CKeyEvent(Tw::EventKeyUp, kSelectionDisplayShift));
    EXPECT_EQ(m_Previews->GetGroupCount(), 0u);
}

}  // namespace
