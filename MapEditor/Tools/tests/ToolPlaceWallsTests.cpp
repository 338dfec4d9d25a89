// The wall and wall gate tools on the sample map: chains of clicks build
// walls that share their turrets, Shift flips the planned wall, Shift +
// wheel turns a gate, the right button cancels a plan or deletes the piece
// under the mouse, all through the undo history.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Walls/WallManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/WallEditing.h"
#include "MapEditor/Tools/Walls/ToolPlaceWallGates.h"
#include "MapEditor/Tools/Walls/ToolPlaceWalls.h"
#include "MapEditor/Tools/tests/ObjectToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Window.h"

namespace {

constexpr int32_t kWallsLeft = Tw::kMouseButtonLeft;
constexpr int32_t kWallsRight = Tw::kMouseButtonRight;
// The Shift state as the events carry it: or-ed to the key code in key data, and passed without a
// button in wheel data. It is separate from CTool_PlaceWalls::kShiftKey, which is the code of the
// key itself.
constexpr int32_t kWallsShiftBit = Tw::kKeyDataShift;

// The entity the view's pick finds under the mouse (the display's picker
// is not there headless).
uint32_t WallsPicked = 0;
// The tools get this function's address when they are built, and it reads the global on every
// call, so a test changes the pick at any time by assigning WallsPicked.
uint32_t WallsPick() { return WallsPicked; }

// The base of both wall fixtures. The tests compare counts and ids with those taken before the
// tool acts, because the sample map already has walls and a gate of its own.
class WallTools : public ObjectToolFixture::CObjectToolTest {
protected:
    void SetUp() override {
        CObjectToolTest::SetUp();
        // The global outlives each fixture object, so a pick left by an earlier test has to be
        // cleared here.
        WallsPicked = 0;
    }
    // The manager keeps gates and segments together in GetSegments, so the predicate has to tell
    // them apart.
    static size_t Count(bool (*is)(uint32_t)) {
        const std::vector<uint32_t>& pieces = EGL::GetWallManager()->GetSegments();
        return static_cast<size_t>(std::count_if(pieces.begin(), pieces.end(), is));
    }
    // Returns the ids by value in the manager's order, so a list taken before an edit still holds
    // the old state afterwards and two lists can be compared directly.
    static std::vector<uint32_t> Pieces(bool (*is)(uint32_t)) {
        std::vector<uint32_t> found;
        for (const uint32_t id : EGL::GetWallManager()->GetSegments()) {
            if (is(id)) found.push_back(id);
        }
        return found;
    }
    static size_t Turrets() { return EGL::GetWallManager()->GetTurrets().size(); }
    // Selects the list's entry of the type name; false without one.
    static bool Choose(CWallTypeListDialog& dialog, const std::u16string& name) {
        // The name must match in full, and the first match is selected by its index in the list.
        const std::vector<SWallTypeEntry>& entries = dialog.GetEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].Name != name) continue;
            dialog.Select(static_cast<int>(i));
            return true;
        }
        return false;
    }
};

class PlaceWallsTool : public WallTools {
protected:
    void SetUp() override {
        WallTools::SetUp();
        m_Tool.Activate();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // type it did not ask for. The choice follows Activate because a filling of the list
        // selects its first entry.
        ASSERT_TRUE(Choose(m_Tool.GetWallsDialog(), u"B_WallSegment_ME"));
    }
    CTool_PlaceWalls m_Tool{&WallsPick};
};

TEST_F(PlaceWallsTool, TheListHoldsTheSegmentTypesOnly) {
    const std::vector<SWallTypeEntry>& entries = m_Tool.GetWallsDialog().GetEntries();
    ASSERT_FALSE(entries.empty());
    for (const SWallTypeEntry& entry : entries) {
        // The message narrows the UTF-16 name character by character, which is enough for plain
        // ASCII type names.
        EXPECT_NE(entry.Name.find(u"Segment"), std::u16string::npos) << std::string(entry.Name.begin(), entry.Name.end());
    }
    CTool_PlaceWallGates gates;
    gates.Activate();
    ASSERT_FALSE(gates.GetGatesDialog().GetEntries().empty());
    for (const SWallTypeEntry& entry : gates.GetGatesDialog().GetEntries()) {
        EXPECT_NE(entry.Name.find(u"Gate"), std::u16string::npos) << std::string(entry.Name.begin(), entry.Name.end());
    }
    // The first entry is selected after each filling.
    EXPECT_EQ(gates.GetGatesDialog().GetSelectedType(), gates.GetGatesDialog().GetEntries().front().Type);
}

// On the level ground south-west of the east's town, west of its marketplace, in player 2's
// territory, away from the east's wall, onto whose turrets a plan there would snap.
TEST_F(PlaceWallsTool, ThreeClicksBuildTwoWallsSharingTheMiddleTurret) {
    // The plan takes its player from this source, not from the tool object, so the test puts it
    // back with nullptr when it is done.
    SetToolPlayerSource([] { return 2; });
    const UndoMapTest::SSavedMap saved = Save();
    const size_t segments = Count(&IsWallSegmentEntity);
    const size_t turrets = Turrets();

    EXPECT_TRUE(Click(m_Tool, 18400.0f, 6800.0f, kWallsLeft));
    EXPECT_TRUE(m_Tool.IsDrawing());
    EXPECT_EQ(m_Tool.GetPointCount(), 1u);
    EXPECT_EQ(Turrets(), turrets);
    // Planning towards the next point: the start turret, the end turret and
    // the segments between.
    Over(17000.0f, 6500.0f);
    EXPECT_TRUE(Mouse(m_Tool, Tw::EventMouseMove, 0));
    EXPECT_FALSE(m_Tool.GetPreview().Invalid);
    // With n segments the plan has n + 1 turrets, 2n + 1 models in all. For n = 3 that is 2 end
    // turrets plus 3 * 2 - 1 = 5 for the segments and inner turrets, so 7.
    EXPECT_EQ(m_Tool.GetPreview().Models.size(), 2u + m_Tool.GetPlan().GetSegmentCount() * 2u - 1u);
    EXPECT_EQ(m_Tool.GetPlan().PlayerId, 2);

    // Read before the click, because building restarts the plan with this point as its first. The
    // plan's own end is kept for the comparison, not the mouse position.
    const EGL::C2DVector end = m_Tool.GetPlan().GetPointPosition(m_Tool.GetPlan().GetPointCount() - 1);
    EXPECT_TRUE(Click(m_Tool, 17000.0f, 6500.0f, kWallsLeft));
    const size_t firstSegments = Count(&IsWallSegmentEntity) - segments;
    ASSERT_GT(firstSegments, 0u);
    const size_t firstTurrets = Turrets();
    // A free-standing wall has one turret more than segments: 3 new segments bring 4 new turrets.
    EXPECT_EQ(firstTurrets, turrets + firstSegments + 1);
    EXPECT_EQ(Groups(), 1u);
    EXPECT_GT(m_Modified, 0);
    // The next wall starts at the end of the first.
    EXPECT_TRUE(m_Tool.IsDrawing());
    EXPECT_EQ(m_Tool.GetPointCount(), 1u);
    EXPECT_FLOAT_EQ(m_Tool.GetPlan().GetPointPosition(0).X, end.X);
    EXPECT_FLOAT_EQ(m_Tool.GetPlan().GetPointPosition(0).Y, end.Y);

    EXPECT_TRUE(Click(m_Tool, 15600.0f, 6900.0f, kWallsLeft));
    // Takes off both the map's own segments and those of the first wall, leaving only what this
    // click built.
    const size_t secondSegments = Count(&IsWallSegmentEntity) - segments - firstSegments;
    ASSERT_GT(secondSegments, 0u);
    // One new turret a new segment: the corner turret is the first wall's.
    EXPECT_EQ(Turrets(), firstTurrets + secondSegments);
    EXPECT_EQ(Groups(), 2u);

    Idle();
    UndoActionGroup();
    // One undo for each wall, since each building click made a group of its own.
    UndoActionGroup();
    Idle();
    EXPECT_EQ(Turrets(), turrets);
    // The whole saved map is compared, so anything left behind by the undo shows up, not only
    // turrets. The Save in the message runs only when the comparison fails.
    EXPECT_TRUE(Save() == saved) << UndoMapTest::DifferingFiles(Save(), saved);
    SetToolPlayerSource(nullptr);
}

// What the preview shows is what the click builds: each turret and segment
// of the plan at its place, turned as the built piece stands, flipped or
// not.
TEST_F(PlaceWallsTool, ThePreviewShowsEachPieceTurnedAsItIsBuilt) {
    SetToolPlayerSource([] { return 2; });
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "not flipped");
        // Taken anew in each pass. The undo at the end of the pass removes the wall, so the
        // flipped one is planned on the same ground.
        const std::vector<uint32_t> before = EGL::GetWallManager()->GetTurrets();
        const std::vector<uint32_t> segmentsBefore = EGL::GetWallManager()->GetSegments();
        Click(m_Tool, 18400.0f, 6800.0f, kWallsLeft);
        ASSERT_TRUE(m_Tool.IsDrawing());
        Over(15600.0f, 6900.0f);
        Mouse(m_Tool, Tw::EventMouseMove, 0);
        // Shift goes down after the last move, so the preview has to be updated by the key alone.
        if (flipped) Key(m_Tool, Tw::EventKeyDown, CTool_PlaceWalls::kShiftKey | kWallsShiftBit);
        // A copy, because the press below builds the wall and the tool then plans the next one.
        const std::vector<SWallPreviewModel> shown = m_Tool.GetPreview().Models;
        ASSERT_GE(shown.size(), 3u);
        EXPECT_FALSE(m_Tool.GetPreview().Invalid);
        // Pressed where the mouse already is. Shift is still held here and released only
        // afterwards, so the wall is built with the flip the preview showed.
        Mouse(m_Tool, Tw::EventMouseButtonDown, kWallsLeft);
        if (flipped) Key(m_Tool, Tw::EventKeyUp, CTool_PlaceWalls::kShiftKey);
        // Every piece shown stands built where it was shown, turned alike.
        std::vector<uint32_t> built;
        for (const std::vector<uint32_t>* now : {&EGL::GetWallManager()->GetTurrets(), &EGL::GetWallManager()->GetSegments()}) {
            for (const uint32_t id : *now) {
                if (std::find(before.begin(), before.end(), id) == before.end() &&
                    std::find(segmentsBefore.begin(), segmentsBefore.end(), id) == segmentsBefore.end()) {
                    built.push_back(id);
                }
            }
        }
        // Equal counts rule out extra pieces; the loop below then finds a built piece for each
        // model shown.
        ASSERT_EQ(built.size(), shown.size());
        for (const SWallPreviewModel& model : shown) {
            const EGL::CEntity* match = nullptr;
            for (const uint32_t id : built) {
                const EGL::CEntity* entity = EditedEntities()->GetEntity(id);
                if (entity != nullptr && entity->EntityType == model.Type &&
                    entity->Position.GetDistance(model.Position) < 1.0f) {
                    match = entity;
                }
            }
            ASSERT_NE(match, nullptr) << "nothing built of type " << model.Type << " at " << model.Position.X << ", "
                                      << model.Position.Y;
            // The remainder brings the difference into -pi to pi, so angles a full turn apart
            // count as equal: 4.712389 and -1.570796 differ by 6.283185, which becomes about 0.
            EXPECT_NEAR(std::remainder(match->Orientation - model.Orientation, 6.2831853f), 0.0f, 1e-3f)
                << "type " << model.Type;
        }
        // Building leaves a new plan started at the wall's end. Without this cancel the next
        // pass's first click would continue the chain instead of starting one.
        Mouse(m_Tool, Tw::EventMouseButtonDown, kWallsRight);
        Idle();
        UndoActionGroup();
        Idle();
    }
    SetToolPlayerSource(nullptr);
}

TEST_F(PlaceWallsTool, ShiftFlipsThePlannedWallAndThePreviewFollows) {
    Click(m_Tool, 4800.0f, 12000.0f, kWallsLeft);
    Over(5500.0f, 12000.0f);
    Mouse(m_Tool, Tw::EventMouseMove, 0);
    // Even a plan of one segment has 2 + 1 * 2 - 1 = 3 models, so index 2 exists.
    ASSERT_GE(m_Tool.GetPreview().Models.size(), 3u);
    const float before = m_Tool.GetPreview().Models[2].Orientation;
    EXPECT_TRUE(Key(m_Tool, Tw::EventKeyDown, CTool_PlaceWalls::kShiftKey | kWallsShiftBit));
    EXPECT_TRUE(m_Tool.GetPlan().ForceFliped);
    // The absolute value lets the flip go half a turn either way.
    EXPECT_NEAR(std::fabs(m_Tool.GetPreview().Models[2].Orientation - before), 3.14159265f, 1e-3f);
    // The repeat of a held key changes nothing.
    EXPECT_FALSE(Key(m_Tool, Tw::EventKeyDown, CTool_PlaceWalls::kShiftKey | kWallsShiftBit));
    EXPECT_TRUE(Key(m_Tool, Tw::EventKeyUp, CTool_PlaceWalls::kShiftKey));
    EXPECT_FALSE(m_Tool.GetPlan().ForceFliped);
    EXPECT_NEAR(m_Tool.GetPreview().Models[2].Orientation, before, 1e-5f);
    EXPECT_FALSE(Key(m_Tool, Tw::EventKeyDown, 17));
}

TEST_F(PlaceWallsTool, WithoutATypeNothingIsShownOrBuilt) {
    m_Tool.GetWallsDialog().Select(-1);
    const size_t turrets = Turrets();
    Over(4800.0f, 12000.0f);
    EXPECT_TRUE(Mouse(m_Tool, Tw::EventMouseMove, 0));
    EXPECT_TRUE(m_Tool.GetPreview().Models.empty());
    // The tool still takes the click, but no start is placed, so the second click below has no
    // wall to finish either.
    EXPECT_TRUE(Click(m_Tool, 4800.0f, 12000.0f, kWallsLeft));
    EXPECT_FALSE(m_Tool.IsDrawing());
    Click(m_Tool, 5500.0f, 12000.0f, kWallsLeft);
    EXPECT_EQ(Turrets(), turrets);
    EXPECT_EQ(Groups(), 0u);
}

TEST_F(PlaceWallsTool, TheRightButtonCancelsAPlanOrDeletesTheGateOrSegmentUnderTheMouse) {
    const std::vector<uint32_t> gates = Pieces(&IsWallGateEntity);
    ASSERT_EQ(gates.size(), 1u);
    // The gate is under the mouse before the plan starts, so a right click that deleted as well as
    // cancelled would be noticed.
    WallsPicked = gates[0];
    Click(m_Tool, 4800.0f, 12000.0f, kWallsLeft);
    ASSERT_TRUE(m_Tool.IsDrawing());
    // While planning the right button only cancels.
    EXPECT_TRUE(Click(m_Tool, 4800.0f, 12000.0f, kWallsRight));
    EXPECT_FALSE(m_Tool.IsDrawing());
    EXPECT_TRUE(m_Tool.GetPreview().Models.empty());
    EXPECT_TRUE(IsWallGateEntity(gates[0]));
    EXPECT_EQ(Groups(), 0u);

    const UndoMapTest::SSavedMap saved = Save();
    EXPECT_TRUE(Mouse(m_Tool, Tw::EventMouseButtonDown, kWallsRight));
    // The predicate is false for an id whose entity is gone, so it serves as the check for
    // deletion here and for the segment below.
    EXPECT_FALSE(IsWallGateEntity(gates[0]));
    EXPECT_GT(m_Modified, 0);
    EXPECT_EQ(Groups(), 1u);
    Idle();
    UndoActionGroup();
    Idle();
    EXPECT_TRUE(Save() == saved) << UndoMapTest::DifferingFiles(Save(), saved);

    const std::vector<uint32_t> segments = Pieces(&IsWallSegmentEntity);
    ASSERT_FALSE(segments.empty());
    WallsPicked = segments[0];
    EXPECT_TRUE(Mouse(m_Tool, Tw::EventMouseButtonDown, kWallsRight));
    EXPECT_FALSE(IsWallSegmentEntity(segments[0]));
    Idle();
    UndoActionGroup();
    Idle();
    EXPECT_TRUE(Save() == saved) << UndoMapTest::DifferingFiles(Save(), saved);
    // Anything else under the mouse stays.
    const size_t groups = Groups();
    // A turret is neither gate nor segment: the press is still taken, but no undo group is added.
    WallsPicked = EGL::GetWallManager()->GetTurrets().front();
    EXPECT_TRUE(Mouse(m_Tool, Tw::EventMouseButtonDown, kWallsRight));
    EXPECT_EQ(Groups(), groups);
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseButtonDown, Tw::kMouseButtonMiddle));
}

class PlaceWallGatesTool : public WallTools {
protected:
    void SetUp() override {
        WallTools::SetUp();
        m_Tool.Activate();
        ASSERT_TRUE(Choose(m_Tool.GetGatesDialog(), u"B_WallGate_ME"));
    }
    CTool_PlaceWallGates m_Tool{&WallsPick};
};

TEST_F(PlaceWallGatesTool, ShiftAndTheWheelTurnTheGateInStepsOfTen) {
    // Eleven notches of -120 at 10 degrees each give -110.
    for (int notch = 0; notch < 11; ++notch) EXPECT_TRUE(Mouse(m_Tool, Tw::EventMouseWheel, kWallsShiftBit, -120));
    EXPECT_EQ(m_Tool.GetRotation(), -110);
    // Without Shift the wheel is not the tool's and the rotation stays.
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseWheel, 0, -120));
    EXPECT_EQ(m_Tool.GetRotation(), -110);
    // 47 notches upwards add 470 to -110, which makes 360 and is kept as 0.
    for (int notch = 0; notch < 47; ++notch) Mouse(m_Tool, Tw::EventMouseWheel, kWallsShiftBit, 120);
    EXPECT_EQ(m_Tool.GetRotation(), 0);  // 360 wraps
    Mouse(m_Tool, Tw::EventMouseWheel, kWallsShiftBit, 120);
    Over(5600.0f, 12000.0f);
    Mouse(m_Tool, Tw::EventMouseMove, 0);
    // The rotation is held in whole degrees and the plan in radians: the one notch after the wrap
    // gives 10 * 0.017453293, about 0.1745.
    EXPECT_NEAR(m_Tool.GetPlan().Orientation, 10.0f * 0.017453293f, 1e-5f);
    ASSERT_EQ(m_Tool.GetPreview().Models.size(), 3u);
    for (const SWallPreviewModel& model : m_Tool.GetPreview().Models) {
        EXPECT_NEAR(model.Orientation, m_Tool.GetPlan().Orientation, 1e-6f);
    }
    // Ctrl or the middle button leave the move to the camera.
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseMove, Tw::kKeyDataCtrl));
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseMove, Tw::kMouseButtonMiddle));
}

TEST_F(PlaceWallGatesTool, ALeftClickBuildsAGateAndTheRightButtonDeletesIt) {
    const UndoMapTest::SSavedMap saved = Save();
    const std::vector<uint32_t> before = Pieces(&IsWallGateEntity);
    Over(5600.0f, 12000.0f);
    Mouse(m_Tool, Tw::EventMouseMove, 0);
    EXPECT_FALSE(m_Tool.GetPreview().Invalid);
    // The press goes on to the others.
    EXPECT_FALSE(Mouse(m_Tool, Tw::EventMouseButtonDown, kWallsLeft));
    const std::vector<uint32_t> after = Pieces(&IsWallGateEntity);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(Groups(), 1u);
    EXPECT_GT(m_Modified, 0);

    // Relies on the manager listing the newest piece last. The comparison with the earlier ids
    // below confirms that the new gate was the one deleted.
    WallsPicked = after.back();
    EXPECT_TRUE(Mouse(m_Tool, Tw::EventMouseButtonDown, kWallsRight));
    EXPECT_EQ(Pieces(&IsWallGateEntity), before);
    EXPECT_EQ(Groups(), 2u);
    Idle();
    // Undo goes backwards: this one brings the deleted gate back, and the next takes away its
    // building.
    UndoActionGroup();
    Idle();
    EXPECT_EQ(Pieces(&IsWallGateEntity).size(), after.size());
    UndoActionGroup();
    Idle();
    EXPECT_TRUE(Save() == saved) << UndoMapTest::DifferingFiles(Save(), saved);

    // With no type selected a left click builds nothing.
    m_Tool.GetGatesDialog().Select(-1);
    Mouse(m_Tool, Tw::EventMouseMove, 0);
    EXPECT_TRUE(m_Tool.GetPreview().Models.empty());
    // Unlike the press that builds, this one is kept by the tool.
    EXPECT_TRUE(Mouse(m_Tool, Tw::EventMouseButtonDown, kWallsLeft));
    EXPECT_EQ(Pieces(&IsWallGateEntity), before);
}

// The gate list follows its dialog's size; the walls' dialog keeps its own.
TEST_F(PlaceWallGatesTool, TheGateListFollowsTheDialogsSize) {
    namespace W = Platform::Win;
    W::Drive::Session session;
    const W::HWND owner =
        W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 800, 600, nullptr);
    CTool_PlaceWallGatesDialog& dialog = m_Tool.GetGatesDialog();
    ASSERT_TRUE(dialog.CreateWindowFor(owner));
    dialog.Show(true);
    const W::HWND list = W::GetDlgItem(dialog.m_hWnd, CWallTypeListDialog::kListControl);
    W::RECT before{}, window{};
    W::GetWindowRect(list, &before);
    W::GetWindowRect(dialog.m_hWnd, &window);
    // Only the growth is compared, by 60 and 40, so the widths of borders and margins do not
    // matter.
    W::Drive::Resize(dialog.m_hWnd, window.Width() + 60, window.Height() + 40);
    W::RECT after{};
    W::GetWindowRect(list, &after);
    EXPECT_EQ(after.Width(), before.Width() + 60);
    EXPECT_EQ(after.Height(), before.Height() + 40);
    EXPECT_GT(W::CListBox(list).GetCount(), 0);
    // The dialog goes first, since destroying an owner window also destroys the windows it owns.
    W::DestroyWindow(dialog.m_hWnd);
    W::DestroyWindow(owner);
}

}  // namespace
