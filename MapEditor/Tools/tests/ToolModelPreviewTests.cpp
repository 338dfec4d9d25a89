// The tools' model preview over the kit stand-in: a copy of the display's
// model drawn at the point, turned, plain or tinted, and gone from the tool
// world again after the drawing; the stand-in tree for a model the display
// lacks; the get-distance tool's markers drawn through it.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/GetDistance/ToolGetDistance.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/Tool.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "Platform/Common/Trace.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Events/InputEvents.h"
#include "Tools/Renderables/ClumpRenderable.h"
#include "Tools/Testing/ToolSceneTest.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace ToolsTest;

// The unknown id gets neither a name nor a source, so the lookup in SetUp returns null for it.
constexpr uint32_t kHouse = 5, kTree = 9, kUnknown = 7;

// Fills the global tool display with the scene's world, a name table and a lookup of source
// models, and clears it again afterwards. The sources stay the fixture's own, and the preview
// works on a copy.
class ToolModelPreview : public CToolSceneTest {
protected:
    void SetUp() override {
        CToolSceneTest::SetUp();
        m_Models.RegisterID("XD_House", kHouse);
        m_Models.RegisterID("XD_DummyTree", kTree);
        // The house is a low wide box, the tree a tall thin one.
        m_Sources[kHouse] = MakeSource({{0, 0, 0}, {200, 100, 50}, 0, true});
        // The tree's 150 against the house's 50 lets CopyHalfHeight tell which model was copied.
        m_Sources[kTree] = MakeSource({{0, 0, 0}, {10, 10, 150}, 0, true});
        SToolDisplay& display = GetToolDisplay();
        display.ToolWorld = World;
        display.ModelIDs = &m_Models;
        // The lambda keeps the fixture's address, so it must not stay in the global display after
        // the test. It lends out the clump without giving it away.
        display.GetModel = [this](uint32_t model) -> Kit::Clump* {
            // Looks up with find, because operator[] would add a null entry for an unknown id.
            const auto it = m_Sources.find(model);
            return it != m_Sources.end() ? it->second : nullptr;
        };
    }
    void TearDown() override {
        // The order matters: the preview goes first, while the world and the sources still exist,
        // then the display's pointers to them are cleared, and only then are the sources
        // destroyed. The base's scene comes down last.
        ReleaseToolModelPreview();
        GetToolDisplay() = SToolDisplay{};
        for (auto& [model, clump] : m_Sources) Kit::Clump::Destroy(clump);
        CToolSceneTest::TearDown();
    }
    // The clump and its box share one frame, so placing the clump places the box. The caller owns
    // the result, and TearDown destroys those kept in m_Sources.
    static Kit::Clump* MakeSource(const SBox& box) {
        Kit::Clump* clump = Kit::Clump::Create();
        Kit::Frame* frame = Kit::Frame::Create();
        clump->SetFrame(frame);
        clump->AddAtomic(MakeBoxAtomic(box, frame));
        return clump;
    }
    // Half the height of the copy's box.
    static float CopyHalfHeight() {
        const Kit::Clump* copy = GetToolModelPreview()->GetClump();
        // Reads a corner in the model's own coordinates, so turning or scaling the frame does not
        // change the value.
        return copy->Atomics()[0]->GetGeometry()->GetMorphTarget(0)->positions[7].z;
    }
    // Counts since the trace was last cleared, so a test clears it before the drawing it wants to
    // measure.
    size_t Draws() { return Platform::Count(DeviceTrace(), "Draw*"); }

    Tw::CIDManager m_Models{0x7E57AB1E, "TestModels"};
    std::map<uint32_t, Kit::Clump*> m_Sources;
};

TEST_F(ToolModelPreview, DrawsACopyAtThePointTurnedAndLeavesTheWorldEmpty) {
    ASSERT_NE(Camera->BeginUpdate(), nullptr);
    DeviceTrace().Clear();
    ITool::RenderModelPreview(kHouse, 1000, 2000, 30, 3.14159265f / 2, true);
    EXPECT_GT(Draws(), 0u);
    const ERwTools::CRpClumpRenderable* preview = GetToolModelPreview();
    ASSERT_NE(preview, nullptr);
    // The preview object survives the drawing, but hidden and out of the world, so that a normal
    // rendering of the world does not include it.
    EXPECT_EQ(preview->IsVisible(), ERwTools::RenderableHidden);
    EXPECT_TRUE(World->Clumps().empty());
    EXPECT_EQ(CopyHalfHeight(), 50.0f);
    const Kit::Matrix* m = preview->GetFrame()->GetMatrix();
    EXPECT_NEAR(m->pos.x, 1000, 1e-3f);
    EXPECT_NEAR(m->pos.y, 2000, 1e-3f);
    EXPECT_NEAR(m->pos.z, 30, 1e-3f);
    EXPECT_NEAR(m->right.y, 1.0f, 1e-5f);  // a quarter turn
    // The same model again keeps its copy; the turn is set anew.
    const Kit::Clump* copy = preview->GetClump();
    // An unchanged count of live clumps also rules out a second copy made and left behind
    // elsewhere.
    const size_t clumps = Kit::Clump::GetLiveCount();
    ITool::RenderModelPreview(kHouse, 0, 0, 0, 0.0f, false);
    EXPECT_EQ(preview->GetClump(), copy);
    EXPECT_EQ(Kit::Clump::GetLiveCount(), clumps);
    // Angle 0 must replace the earlier quarter turn. Had the turns added up, right.x would still
    // be 0. The matrix pointer stays good because the preview and its frame are kept.
    EXPECT_NEAR(m->right.x, 1.0f, 1e-5f);
    Camera->EndUpdate();
}

TEST_F(ToolModelPreview, AModelTheDisplayLacksIsShownAsTheStandInTree) {
    // No camera update is open here, since only the choice of the copy is checked and not the
    // drawing.
    ITool::RenderModelPreview(kUnknown, 0, 0, 0, 0, true);
    ASSERT_NE(GetToolModelPreview(), nullptr);
    EXPECT_EQ(CopyHalfHeight(), 150.0f);
    ITool::RenderModelPreview(kHouse, 0, 0, 0, 0, true);
    // A different model must replace the copy, so the tree does not linger after a model that was
    // lacking.
    EXPECT_EQ(CopyHalfHeight(), 50.0f);
}

TEST_F(ToolModelPreview, NothingIsDrawnForModelZeroOrWithoutTheToolWorld) {
    ASSERT_NE(Camera->BeginUpdate(), nullptr);
    DeviceTrace().Clear();
    ITool::RenderModelPreview(0, 0, 0, 0, 0, true);
    // TearDown resets the whole display, so the world need not be put back.
    GetToolDisplay().ToolWorld = nullptr;
    ITool::RenderModelPreview(kHouse, 0, 0, 0, 0, true);
    EXPECT_EQ(Draws(), 0u);
    // In both cases the call returns before a preview object exists at all, not merely with a
    // hidden one.
    EXPECT_EQ(GetToolModelPreview(), nullptr);
    Camera->EndUpdate();
}

// Facing a look-at: x towards it, z as near up as that leaves (x stands in
// for up straight above or below), every axis the scale long.
TEST_F(ToolModelPreview, FacesItsLookAtWithTheAxesScaled) {
    struct SCase {
        const char* Name;
        Kit::Vec3 Position, LookAt;
        float Scale;
        Kit::Vec3 Right, Up, At;
    };
    // From (0, 0, 100) to (100, 0, 0) the direction is (100, 0, -100), whose length is about
    // 141.4. Scaled to length one, that is (h, 0, -h).
    const float h = std::sqrt(0.5f);
    // The last two cases have no usual answer. Straight down, up is parallel to the view, so x
    // takes its place and each axis is 1.1 long. At its own place there is no direction at all,
    // and the axes stay unturned.
    const SCase cases[] = {
        {"level, a quarter turn", {1000, 2000, 30}, {1000, 2500, 30}, 1.0f, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"down and ahead", {0, 0, 100}, {100, 0, 0}, 1.0f, {h, 0, -h}, {0, 1, 0}, {h, 0, h}},
        {"straight down, larger", {0, 0, 100}, {0, 0, 0}, 1.1f, {0, 0, -1.1f}, {0, 1.1f, 0}, {1.1f, 0, 0}},
        {"at its own place", {5, 5, 5}, {5, 5, 5}, 1.0f, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    ASSERT_NE(Camera->BeginUpdate(), nullptr);
    const auto near = [](const Kit::Vec3& a, const Kit::Vec3& b) {
        return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
    };
    for (const SCase& c : cases) {
        // Cleared for each case, or the draws of an earlier one would satisfy the check.
        DeviceTrace().Clear();
        ITool::RenderModelPreviewLookingAt(kHouse, c.Position, c.LookAt, c.Scale, false);
        EXPECT_GT(Draws(), 0u) << c.Name;
        const ERwTools::CRpClumpRenderable* preview = GetToolModelPreview();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->IsVisible(), ERwTools::RenderableHidden) << c.Name;
        EXPECT_TRUE(World->Clumps().empty()) << c.Name;
        const Kit::Matrix* m = preview->GetFrame()->GetMatrix();
        EXPECT_TRUE(near(m->right, c.Right)) << c.Name << ": right " << m->right.x << ", " << m->right.y << ", " << m->right.z;
        EXPECT_TRUE(near(m->up, c.Up)) << c.Name << ": up " << m->up.x << ", " << m->up.y << ", " << m->up.z;
        EXPECT_TRUE(near(m->at, c.At)) << c.Name << ": at " << m->at.x << ", " << m->at.y << ", " << m->at.z;
        EXPECT_TRUE(near(m->pos, c.Position)) << c.Name;
    }
    // Level, it faces as the turned preview does.
    ITool::RenderModelPreview(kHouse, 1000, 2000, 30, 3.14159265f / 2, true);
    // Copied by value, because the next call writes its result to the same preview.
    const Kit::Matrix turned = *GetToolModelPreview()->GetFrame()->GetMatrix();
    ITool::RenderModelPreviewLookingAt(kHouse, {1000, 2000, 30}, {1000, 2500, 30}, 1.0f, true);
    const Kit::Matrix* facing = GetToolModelPreview()->GetFrame()->GetMatrix();
    EXPECT_TRUE(near(turned.right, facing->right) && near(turned.up, facing->up) && near(turned.at, facing->at));
    Camera->EndUpdate();
}

// The get-distance tool's markers: both drawn between measurements (at
// the origin before the first), none while the start is placed, then at
// the measured start and end.
TEST_F(ToolModelPreview, TheDistanceMarkersShowBetweenMeasurementsAtTheMeasuredPoints) {
    constexpr uint32_t kMarker = 11;
    m_Models.RegisterID("XD_CoordinateEntity", kMarker);
    m_Sources[kMarker] = MakeSource({{0, 0, 0}, {20, 20, 40}, 0, true});
    Platform::Win::Drive::Session session;
    const uint32_t savedAlign = GetConfigManager().Get(ConfigAlignToGrid);
    // The picked points have to reach the tool unchanged, as the test compares them with the
    // markers' places.
    GetConfigManager().Set(ConfigAlignToGrid, 0);
    // The pick is shared by the tools, so it is saved here and restored at the end.
    const SMousePick savedPick = SurfacePick;
    CTool_GetDistance tool;
    tool.Activate();
    // The pick is set before the event is sent, since the tool takes its point from there. The
    // event itself says 0, 0 each time.
    const auto release = [&tool](float x, float y) {
        SurfacePick.X = x;
        SurfacePick.Y = y;
        SurfacePick.Hit = true;
        tool.HandleInput(Tw::CMouseEvent(Tw::EventMouseButtonUp, Tw::kMouseButtonLeft, 1, 0, 0, 0));
    };
    ASSERT_NE(Camera->BeginUpdate(), nullptr);
    DeviceTrace().Clear();
    ITool::RenderModelPreview(kMarker, 0, 0, 0, 0, true);
    // Measures what one marker costs in draw calls, so the checks below hold however many a model
    // needs.
    const size_t one = Draws();
    ASSERT_GT(one, 0u);
    const auto markers = [&]() {
        DeviceTrace().Clear();
        tool.Render();
        return Draws();
    };
    EXPECT_EQ(markers(), 2 * one);
    // The preview keeps the place of the last marker drawn, so after Render its matrix belongs to
    // the second one, the end.
    EXPECT_NEAR(GetToolModelPreview()->GetFrame()->GetMatrix()->pos.x, 0.0f, 1e-3f);
    release(1000.0f, 2000.0f);
    EXPECT_EQ(markers(), 0u);
    // The answer to the message box is prepared before the release that opens it. From (1000,
    // 2000) to (1000, 2500) the distance is 500.
    Platform::Win::Drive::ExpectMessageBox(u"Distance: 500.000000", Platform::Win::IDOK);
    release(1000.0f, 2500.0f);
    EXPECT_EQ(markers(), 2 * one);
    const Kit::Matrix* end = GetToolModelPreview()->GetFrame()->GetMatrix();
    EXPECT_NEAR(end->pos.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(end->pos.y, 2500.0f, 1e-3f);
    Camera->EndUpdate();
    SurfacePick = savedPick;
    GetConfigManager().Set(ConfigAlignToGrid, savedAlign);
}

}  // namespace
