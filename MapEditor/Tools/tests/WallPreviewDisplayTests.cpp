// The wall tools' previews in the editor's real display over the sample
// data (headless, on llvmpipe): each planned piece becomes a group of the
// display's entity preview, standing and turned as the piece will be
// built, a segment in the model the wall display chooses for its length,
// tinted while the plan may not be built; the gate with its two turrets,
// turned by the wheel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EDisplay/Props/WallProps.h"
#include "EDisplay/Services/Overlays/EntityPreview.h"
#include "EGameLogic/Walls/WallManager.h"
#include "MapEditor/Tools/tests/HeadlessDisplayTestSupport.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Walls/ToolPlaceWallGates.h"
#include "MapEditor/Tools/Walls/ToolPlaceWalls.h"
#include "MapEditor/Tools/tests/ObjectToolFixture.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// The turn of a preview group's first clump about the vertical (radians,
// 0 .. 2 pi).
float PreviewDisplayTurn(const ED::CEntityPreviewManager& previews, uint32_t group) {
    Platform::Kit::Clump* clump = previews.GetClump(previews.GetGroupStart(group));
    if (clump == nullptr || clump->GetFrame() == nullptr) return -1.0f;
    const Platform::Kit::Matrix* matrix = clump->GetFrame()->GetMatrix();
    const float turn = std::atan2(matrix->right.y, matrix->right.x);
    return turn < 0.0f ? turn + 6.2831853f : turn;
}

float PreviewDisplayAngleApart(float a, float b) { return std::fabs(std::remainder(a - b, 6.2831853f)); }

class WallPreviewDisplay : public ObjectToolFixture::CObjectToolTest {
protected:
    void SetUp() override {
        CObjectToolTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_Display.Start(Logic()));
        m_Previews = ED::FindEntityPreviewManager();
        ASSERT_NE(m_Previews, nullptr);
        ASSERT_TRUE(m_Previews->IsReady()) << "the display's preview effects are missing";
    }
    void TearDown() override {
        SetToolPlayerSource(nullptr);
        if (m_Previews != nullptr) m_Previews->ClearPreviews();
        CObjectToolTest::TearDown();
    }
    static bool Choose(CWallTypeListDialog& dialog, const std::u16string& name) {
        for (size_t i = 0; i < dialog.GetEntries().size(); ++i) {
            if (dialog.GetEntries()[i].Name != name) continue;
            dialog.Select(static_cast<int>(i));
            return true;
        }
        return false;
    }
    static std::string ModelName(const Platform::Kit::Clump* clump) {
        return clump != nullptr && clump->GetFrame() != nullptr ? clump->GetFrame()->GetName() : std::string();
    }

    MapWorldTest::CHeadlessDisplay m_Display;
    ED::CEntityPreviewManager* m_Previews = nullptr;
};

// On the level ground south-west of the east's town, west of its marketplace, player 2's: a wall of 2800
// units in one segment, between its two turrets.
TEST_F(WallPreviewDisplay, APlannedWallShowsItsTurretsAndSegmentsAsTheyWillStand) {
    SetToolPlayerSource([] { return 2; });
    CTool_PlaceWalls tool;
    tool.Activate();
    ASSERT_TRUE(Choose(tool.GetWallsDialog(), u"B_WallSegment_ME"));
    Over(18400.0f, 6800.0f);
    Mouse(tool, Tw::EventMouseMove, 0);
    // Before the first click: the start turret alone, following the mouse.
    EXPECT_TRUE(tool.GetPreview().ShownInDisplay);
    EXPECT_EQ(m_Previews->GetGroupCount(), 1u);
    Mouse(tool, Tw::EventMouseButtonDown, Tw::kMouseButtonLeft);
    Over(15600.0f, 6900.0f);
    Mouse(tool, Tw::EventMouseMove, 0);

    const SWallPreview& preview = tool.GetPreview();
    ASSERT_TRUE(preview.ShownInDisplay);
    ASSERT_FALSE(preview.Invalid);
    const EGL::CWallPlan& plan = tool.GetPlan();
    ASSERT_EQ(plan.GetSegmentCount(), 1u);
    ASSERT_EQ(m_Previews->GetGroupCount(), 3u);
    const float turrets =
        EGL::CWallManager::GetTurretOrientationForPlanPoint(plan.TurretType, plan.GetOrientation(false));
    for (const uint32_t turret : {0u, 1u}) {
        EXPECT_EQ(ModelName(m_Previews->GetClump(m_Previews->GetGroupStart(turret))), "B_WallTurret_ME");
        EXPECT_LT(PreviewDisplayAngleApart(PreviewDisplayTurn(*m_Previews, turret), turrets), 1e-3f) << turret;
        EXPECT_EQ(m_Previews->GetGroup(turret)->State, ED::kPreviewValid);
    }
    // The segment, 2800 long, in the long model (the nearest width the wall
    // display offers), along the wall and bent to the ground.
    EXPECT_EQ(ModelName(m_Previews->GetClump(m_Previews->GetGroupStart(2))), "B_WallSegment_Long_ME");
    EXPECT_LT(PreviewDisplayAngleApart(PreviewDisplayTurn(*m_Previews, 2), plan.GetOrientation(false)), 1e-3f);
    EXPECT_TRUE(m_Previews->GetGroup(2)->SlopeInfoPresent);
    // What the display draws: the turrets, the segment and its two doors,
    // standing at its ends, all in the frame.
    const std::vector<Platform::Kit::Clump*> segment = m_Previews->GetGroupClumps(2);
    ASSERT_EQ(segment.size(), 3u);
    const Platform::Kit::Vec3 middle = segment[0]->GetFrame()->GetMatrix()->pos;
    for (size_t door = 1; door < 3; ++door) {
        EXPECT_EQ(ModelName(segment[door]), "B_WallDoor_ME");
        EXPECT_NE(segment[door]->GetWorld(), nullptr) << "the door is not in the world";
        const Platform::Kit::Vec3 at = segment[door]->GetFrame()->GetMatrix()->pos;
        EXPECT_NEAR(std::hypot(at.x - middle.x, at.y - middle.y), 1400.0f, 60.0f) << door;
    }
    const std::vector<void*> drawn = m_Display.FrameOver(middle.x, middle.y, middle.z);
    for (uint32_t group = 0; group < 3; ++group) {
        for (Platform::Kit::Clump* clump : m_Previews->GetGroupClumps(group)) {
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), clump), drawn.end()) << "group " << group << " not drawn";
        }
    }

    // Flipped, the segment faces the other way and the turrets turn with it.
    Key(tool, Tw::EventKeyDown, CTool_PlaceWalls::kShiftKey | Tw::kKeyDataShift);
    EXPECT_LT(PreviewDisplayAngleApart(PreviewDisplayTurn(*m_Previews, 2), plan.GetOrientation(false)), 1e-3f);
    EXPECT_GT(PreviewDisplayAngleApart(PreviewDisplayTurn(*m_Previews, 0), turrets), 3.1f);
    Key(tool, Tw::EventKeyUp, CTool_PlaceWalls::kShiftKey);

    // Onto the east's castle: every piece tinted.
    Over(19800.0f, 9600.0f);
    Mouse(tool, Tw::EventMouseMove, 0);
    ASSERT_TRUE(tool.GetPreview().Invalid);
    for (uint32_t group = 0; group < m_Previews->GetGroupCount(); ++group) {
        EXPECT_EQ(m_Previews->GetGroup(group)->State, ED::kPreviewInvalid) << group;
    }
    // A short wall shows no doors (as built, the display shows none).
    Over(17600.0f, 6800.0f);
    Mouse(tool, Tw::EventMouseMove, 0);
    ASSERT_EQ(tool.GetPlan().GetSegmentCount(), 1u);
    ASSERT_LT(2.0f * tool.GetPlan().GetSegmentHalfLength(0), 1000.0f);
    for (Platform::Kit::Clump* clump : m_Previews->GetGroupClumps(2)) {
        EXPECT_EQ(clump->GetWorld() != nullptr, ModelName(clump) != "B_WallDoor_ME") << ModelName(clump);
    }
    // Cancelled: the display shows nothing.
    Mouse(tool, Tw::EventMouseButtonDown, Tw::kMouseButtonRight);
    EXPECT_EQ(m_Previews->GetGroupCount(), 0u);
}

// In the west, by the cliff.
TEST_F(WallPreviewDisplay, AGateShowsWithItsTwoTurretsTurnedByTheWheel) {
    CTool_PlaceWallGates tool;
    tool.Activate();
    ASSERT_TRUE(Choose(tool.GetGatesDialog(), u"B_WallGate_ME"));
    Over(5600.0f, 12000.0f);
    Mouse(tool, Tw::EventMouseMove, 0);
    ASSERT_TRUE(tool.GetPreview().ShownInDisplay);
    ASSERT_EQ(m_Previews->GetGroupCount(), 3u);
    EXPECT_EQ(ModelName(m_Previews->GetClump(m_Previews->GetGroupStart(0))), "B_WallGate_ME");
    for (uint32_t group = 0; group < 3; ++group) {
        EXPECT_EQ(m_Previews->GetGroup(group)->State, ED::kPreviewValid) << group;
        EXPECT_LT(PreviewDisplayAngleApart(PreviewDisplayTurn(*m_Previews, group), 0.0f), 1e-3f) << group;
    }
    // Two notches: the gate and its turrets turn by 20 degrees at once.
    for (int notch = 0; notch < 2; ++notch) Mouse(tool, Tw::EventMouseWheel, Tw::kKeyDataShift, 120);
    ASSERT_EQ(m_Previews->GetGroupCount(), 3u);
    for (uint32_t group = 0; group < 3; ++group) {
        EXPECT_LT(PreviewDisplayAngleApart(PreviewDisplayTurn(*m_Previews, group), 20.0f * 0.017453293f), 1e-3f)
            << group;
    }
    tool.Deactivate();
    EXPECT_EQ(m_Previews->GetGroupCount(), 0u);
}

}  // namespace
