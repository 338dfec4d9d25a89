// The entity selection tool over the sample map: scripted mouse and key
// input against the real logic, the process's selection and the undo
// history (the camera a fake that shows the map at a tenth of its size),
// the upgrade level's command line, and the dialog as a window driven as a
// user drives it.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <string>
#include <vector>

#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"
#include "MapEditor/Tools/tests/EntityToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/Strings/Utf.h"

namespace {

namespace W = Platform::Win;

// Scripts input into CTool_EntitySelection and reads the outcome from the process-wide selection
// mark, the undo history and the entities' descriptions. The fixture's helpers turn map points
// into press, frame and release sequences, and the cases set the selection directly where
// selecting is not their subject. Moving or turning an entity replaces it by a new one under
// another identifier, so after an edit the cases find it again through Selected(), OfType() or
// Only(). Maps are compared before an edit and after its undo, which catches any trace the edit
// leaves in the saved data.
constexpr float kSelectionTestPi = 3.14159265f;
// Windows virtual-key codes: 83 is the letter S whatever the state of Shift, and 107 and 109 are
// the numeric pad's plus and minus, not those of the main keyboard.
constexpr int32_t kSelectionTestShift = 16;
constexpr int32_t kSelectionTestCtrl = 17;
constexpr int32_t kSelectionTestS = 83;
constexpr int32_t kSelectionTestPlus = 107;
constexpr int32_t kSelectionTestMinus = 109;
constexpr int32_t kSelectionTestBackspace = 8;

class EntitySelectionTool : public EntityToolTest::CEntityToolTest {
protected:
    // The base fixture goes first, because OfType() and the script name lookup need its map. A
    // fatal failure here keeps the test body from running, so the cases can use m_Rocks[0] to
    // m_Rocks[2] without checking the size.
    void SetUp() override {
        CEntityToolTest::SetUp();
        m_Tool = std::make_unique<CTool_EntitySelection>();
        m_Tool->Activate();
        m_Rocks = OfType("D_Rock");
        ASSERT_GE(m_Rocks.size(), 3u) << "the sample map's rocks";
        // The first is the rock below the cliff, alone within 400 of it.
        ASSERT_EQ(m_Rocks.front(), EGL::GetEntityManager()->GetEntityIDByScriptName("CliffRock"));
    }
    // The tool goes before the base fixture is torn down, the reverse of the order in SetUp().
    void TearDown() override {
        m_Tool.reset();
        CEntityToolTest::TearDown();
    }
    // The key data holds the button and the modifier flags together, as Drag() uses it. The event
    // gives no position of its own, so a case calls Over() first wherever the place matters.
    bool Button(uint32_t id, int32_t keyData, int32_t clicks = 1) {
        return m_Tool->HandleInput(Tw::CMouseEvent(id, keyData, clicks, 0, 0, 0));
    }
    bool Key(uint32_t id, int32_t code) { return m_Tool->HandleInput(Tw::CKeyEvent(id, code)); }
    // Sends one event of 120 a notch, the standard wheel step, with the sign as the direction;
    // zero notches send nothing. The results are ignored, since the helper is also used when the
    // tool has nothing to turn.
    void Wheel(int notches) {
        for (int i = 0; i < std::abs(notches); ++i) {
            m_Tool->HandleInput(Tw::CMouseEvent(Tw::EventMouseWheel, 0, 0, 0, 0, notches > 0 ? 120 : -120));
        }
    }
    // A left drag between two map points (a tenth of them on the screen).
    void Band(float x0, float y0, float x1, float y1) {
        // No Update() runs between the press and the release, so a band has to work without a
        // frame. The capture is checked on both sides: taken by the press, given back by the
        // release.
        Over(x0, y0);
        EXPECT_TRUE(Button(Tw::EventMouseButtonDown, Tw::kMouseButtonLeft));
        EXPECT_TRUE(m_Captured);
        Over(x1, y1);
        EXPECT_TRUE(Button(Tw::EventMouseButtonUp, Tw::kMouseButtonLeft));
        EXPECT_FALSE(m_Captured);
    }
    // A right drag from one map point to another, a frame between.
    void Drag(float x0, float y0, float x1, float y1, bool ctrl) {
        // Ctrl is in the press's key data only. The release goes without it even for a clone, so
        // the choice between moving and cloning must not depend on the release.
        Over(x0, y0);
        EXPECT_TRUE(Button(Tw::EventMouseButtonDown, Tw::kMouseButtonRight | (ctrl ? Tw::kKeyDataCtrl : 0)));
        Over(x1, y1);
        m_Tool->Update(0.1f);
        EXPECT_TRUE(Button(Tw::EventMouseButtonUp, Tw::kMouseButtonRight));
        EXPECT_EQ(m_Tool->GetMode(), CTool_EntitySelection::ModeIdle);
    }
    // Shift (or S) held, the wheel turned, one frame, released.
    void HoldAndTurn(int32_t key, int notches) {
        // The order matters: the key's press starts the mode, the notches add up while it is held,
        // and its release applies the result and returns to idle. The release's own result is left
        // unchecked, but the idle mode is required even when nothing was selected.
        EXPECT_TRUE(Key(Tw::EventKeyDown, key));
        Wheel(notches);
        m_Tool->Update(0.1f);
        Key(Tw::EventKeyUp, key);
        EXPECT_EQ(m_Tool->GetMode(), CTool_EntitySelection::ModeIdle);
    }
    // Looks the entity up afresh, as its identifier changes when a tool remakes it. A wrong count
    // is reported without stopping the test; none gives 0, several give the first.
    uint32_t Only(const char* type) {
        const std::vector<uint32_t> ids = OfType(type);
        EXPECT_EQ(ids.size(), 1u) << type;
        return ids.empty() ? 0 : ids.front();
    }

    // Held by pointer so that the tool can be made after the base fixture's SetUp() and destroyed
    // before its TearDown().
    std::unique_ptr<CTool_EntitySelection> m_Tool;
    // The identifiers as the test began. An entry stops being valid once its rock is moved, turned
    // or deleted.
    std::vector<uint32_t> m_Rocks;
};

TEST_F(EntitySelectionTool, ABandSelectsWhatItSurroundsAndASmallOneIsAClick) {
    // The sample's rock at (5300, 16900) lies at the screen's (530, 1690).
    const uint32_t rock = m_Rocks.front();
    // The bands below are laid around this point, so a rock elsewhere would make their results
    // meaningless.
    ASSERT_FLOAT_EQ(Describe(rock).Position.X, 5300.0f);
    ASSERT_FLOAT_EQ(Describe(rock).Position.Y, 16900.0f);
    // 400 by 400 on the map is 40 by 40 pixels on the screen, large enough to count as a band.
    Band(5100.0f, 16700.0f, 5500.0f, 17100.0f);
    EXPECT_EQ(Selected(), std::vector<uint32_t>{rock});
    // 4 x 5 pixels around it: a click on what is under the mouse (the view
    // has no models here, so nothing), not a band.
    Band(5280.0f, 16880.0f, 5320.0f, 16930.0f);
    // The rock was selected before, so the empty result also shows that a click on nothing clears
    // the selection.
    EXPECT_TRUE(Selected().empty());
    // Inside means strictly inside.
    Band(5300.0f, 16700.0f, 5500.0f, 17100.0f);
    // The band's left edge runs through the rock's X of 5300. At 20 by 40 pixels it is no click,
    // so only the edge keeps the rock out.
    EXPECT_TRUE(Selected().empty());

    // Ctrl toggles: a band over a selected entity takes it out, over
    // others adds them, and nothing is cleared first.
    Band(5100.0f, 16700.0f, 5500.0f, 17100.0f);
    // Added directly, outside the band, to tell toggling from replacing. The same band then takes
    // the first rock out and leaves this one, puts the first back for two, and without Ctrl
    // selects the first alone.
    GetSelectionMark().Add(m_Rocks[1]);
    EXPECT_TRUE(Key(Tw::EventKeyDown, kSelectionTestCtrl));
    Band(5100.0f, 16700.0f, 5500.0f, 17100.0f);
    EXPECT_EQ(Selected(), std::vector<uint32_t>{m_Rocks[1]});
    Band(5100.0f, 16700.0f, 5500.0f, 17100.0f);
    EXPECT_EQ(Selected().size(), 2u);
    EXPECT_TRUE(Key(Tw::EventKeyUp, kSelectionTestCtrl));
    Band(5100.0f, 16700.0f, 5500.0f, 17100.0f);
    EXPECT_EQ(Selected(), std::vector<uint32_t>{rock});
}

TEST_F(EntitySelectionTool, ALeftDoubleClickOpensTheOneSelectedEntitysDialog) {
    // The second click of a double click arrives as a press with a click count of 2. With nothing
    // selected the tool still handles it but opens no dialog.
    EXPECT_TRUE(Button(Tw::EventMouseButtonDown, Tw::kMouseButtonLeft, 2));
    EXPECT_TRUE(m_Opened.empty());
    GetSelectionMark().Add(m_Rocks[1]);
    EXPECT_TRUE(Button(Tw::EventMouseButtonDown, Tw::kMouseButtonLeft, 2));
    ASSERT_EQ(m_Opened.size(), 1u);
    EXPECT_EQ(m_Opened[0], std::vector<uint32_t>{m_Rocks[1]});
    // Not while Ctrl is held, nor for two.
    Key(Tw::EventKeyDown, kSelectionTestCtrl);
    Button(Tw::EventMouseButtonDown, Tw::kMouseButtonLeft, 2);
    Key(Tw::EventKeyUp, kSelectionTestCtrl);
    GetSelectionMark().Add(m_Rocks[0]);
    Button(Tw::EventMouseButtonDown, Tw::kMouseButtonLeft, 2);
    // Still the one dialog from before: neither the double click under Ctrl nor the one with two
    // selected added another.
    EXPECT_EQ(m_Opened.size(), 1u);
}

TEST_F(EntitySelectionTool, ARightDragMovesOneEntityOntoThePickAndSeveralByTheOffset) {
    const std::vector<std::string> startEntities = Entities();
    const uint32_t rock = m_Rocks.front();
    GetSelectionMark().Add(rock);
    // Grabbed beside it, dropped: it lands where the mouse points.
    Drag(5350.0f, 16850.0f, 6110.0f, 16690.0f, false);
    // The move deletes the entity and makes a new one, so the old identifier is dead and the
    // selection has to hold the new one.
    EXPECT_FALSE(IsValidEntity(rock));
    const std::vector<uint32_t> moved = Selected();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FLOAT_EQ(Describe(moved[0]).Position.X, 6110.0f);
    EXPECT_FLOAT_EQ(Describe(moved[0]).Position.Y, 16690.0f);
    EXPECT_GT(m_Modified, 0);

    // Two keep their distance.
    const EGL::CEntityCreator a = Describe(moved[0]), b = Describe(m_Rocks[2]);
    GetSelectionMark().Add(m_Rocks[2]);
    Drag(6100.0f, 16700.0f, 6400.0f, 16900.0f, false);
    const std::vector<uint32_t> both = Selected();
    ASSERT_EQ(both.size(), 2u);
    // Both lists are sorted so that the comparison does not depend on the order in which the
    // selection gives the remade entities.
    std::vector<std::pair<float, float>> places;
    for (const uint32_t id : both) places.emplace_back(Describe(id).Position.X, Describe(id).Position.Y);
    std::sort(places.begin(), places.end());
    std::vector<std::pair<float, float>> expected = {{a.Position.X + 300.0f, a.Position.Y + 200.0f},
                                                     {b.Position.X + 300.0f, b.Position.Y + 200.0f}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(places, expected);

    // Both moves undo to the map's entities as they were, and redo again
    // (the entities made anew may come back in other slots).
    const std::vector<std::string> moved2 = Entities();
    UndoActionGroup();
    UndoActionGroup();
    EXPECT_EQ(Entities(), startEntities);
    RedoActionGroup();
    RedoActionGroup();
    EXPECT_EQ(Entities(), moved2);
}

TEST_F(EntitySelectionTool, AMovedEntityStaysTheOneEarlierUndoStepsReferTo) {
    // Made with undo, then moved twice: undoing all three leaves the map as
    // it was, which holds only when the history follows each new identifier.
    const UndoMapTest::SSavedMap before = Save();
    // Gives the creation an undo group of its own, so that it is a step apart from the drags after
    // it.
    BeginUndoGroup();
    EGL::CEntityCreator creator;
    creator.EntityType = Type("D_Rock");
    creator.Position = EGL::C2DVector(1500.0f, 3500.0f);
    const uint32_t rock = CreateEntityWithUndo(creator, false);
    ASSERT_NE(rock, 0u);
    GetSelectionMark().Add(rock);
    Drag(1500.0f, 3500.0f, 1800.0f, 3600.0f, false);
    Drag(1800.0f, 3600.0f, 2100.0f, 3900.0f, false);
    ASSERT_EQ(Selected().size(), 1u);
    // A third rock after them takes the first one's old number.
    BeginUndoGroup();
    // The first rock's original place, free again since that rock has moved on to (2100, 3900).
    creator.Position = EGL::C2DVector(1500.0f, 3500.0f);
    ASSERT_NE(CreateEntityWithUndo(creator, false), 0u);
    const std::vector<std::string> after = Entities();
    // Back and forth through the whole history twice.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) UndoActionGroup();
        EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
        for (int i = 0; i < 4; ++i) RedoActionGroup();
        EXPECT_EQ(Entities(), after);
    }
    EXPECT_EQ(OfType("D_Rock").size(), m_Rocks.size() + 2);
}

TEST_F(EntitySelectionTool, CtrlAndARightDragCloneAndUndoRemovesTheClones) {
    const UndoMapTest::SSavedMap before = Save();
    GetSelectionMark().Add(m_Rocks[0]);
    GetSelectionMark().Add(m_Rocks[1]);
    // The offset is (300, 100), applied to both copies; the trailing true presses Ctrl with the
    // right button.
    Drag(5300.0f, 16900.0f, 5600.0f, 17000.0f, true);
    // The originals stay where they were; the copies are selected.
    EXPECT_TRUE(IsValidEntity(m_Rocks[0]) && IsValidEntity(m_Rocks[1]));
    EXPECT_EQ(OfType("D_Rock").size(), m_Rocks.size() + 2);
    const std::vector<uint32_t> clones = Selected();
    ASSERT_EQ(clones.size(), 2u);
    // The selection must have passed from the originals to the copies, so no original may be in
    // it.
    for (const uint32_t id : clones) EXPECT_TRUE(std::find(m_Rocks.begin(), m_Rocks.end(), id) == m_Rocks.end());
    UndoActionGroup();
    // Identifiers are compared here, not just the count: cloning leaves the originals alone, so
    // undoing it must not remake them.
    EXPECT_EQ(OfType("D_Rock"), m_Rocks);
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
}

TEST_F(EntitySelectionTool, ShiftAndTheWheelTurnInStepsOfFiveOrThirtyDegrees) {
    struct SCase {
        bool Align;
        int Notches;
        float Degrees;
    };
    // A notch is 30 degrees with grid alignment on and 5 with it off: 3 x 30 = 90, 3 x 5 = 15, and
    // -2 x 5 = -10 for the other direction.
    for (const SCase& c : {SCase{true, 3, 90.0f}, SCase{false, 3, 15.0f}, SCase{false, -2, -10.0f}}) {
        GetConfigManager().Set(ConfigAlignToGrid, c.Align ? 1 : 0);
        // Looked up in each pass, since the undo that ends a pass may bring the entity back under
        // another identifier.
        const uint32_t rock = Only("D_Pit");
        const float start = Describe(rock).Orientation;
        GetSelectionMark().Clear();
        GetSelectionMark().Add(rock);
        HoldAndTurn(kSelectionTestShift, c.Notches);
        const uint32_t turned = Only("D_Pit");
        EXPECT_NE(turned, rock);
        // The logic keeps angles within a full turn.
        const float turn = std::remainder(Describe(turned).Orientation - start, 2.0f * kSelectionTestPi);
        EXPECT_NEAR(turn, c.Degrees * kSelectionTestPi / 180.0f, 1e-4) << c.Notches;
        // Restores the starting angle, so the cases do not add up.
        UndoActionGroup();
        EXPECT_NEAR(Describe(Only("D_Pit")).Orientation, start, 1e-6);
    }
    // Two turn about their middle: a half turn swaps their places (the
    // cliff's rock and one beside it, both on the grid).
    GetConfigManager().Set(ConfigAlignToGrid, 1);
    // The rocks stand at (5300, 16900) and (6300, 16300), so their middle is (5800, 16600) and a
    // half turn about it puts each on the other's place.
    const uint32_t beside = Place("D_Rock", 6300.0f, 16300.0f);
    ASSERT_NE(beside, 0u);
    const EGL::CEntityCreator a = Describe(m_Rocks[0]), b = Describe(beside);
    GetSelectionMark().Clear();
    GetSelectionMark().Add(m_Rocks[0]);
    GetSelectionMark().Add(beside);
    // Six notches of 30 degrees make the half turn; alignment has to be on, as six of 5 would give
    // only 30.
    HoldAndTurn(kSelectionTestShift, 6);
    std::vector<EGL::C2DVector> places;
    for (const uint32_t id : Selected()) places.push_back(Describe(id).Position);
    ASSERT_EQ(places.size(), 2u);
    // Either pairing is accepted, as the selection's order need not follow a and b. Comparing X is
    // enough to tell the places apart, 5300 against 6300, with a tolerance of 1 for rounding.
    const bool swapped = (std::abs(places[0].X - b.Position.X) < 1.0f && std::abs(places[1].X - a.Position.X) < 1.0f) ||
                         (std::abs(places[1].X - b.Position.X) < 1.0f && std::abs(places[0].X - a.Position.X) < 1.0f);
    EXPECT_TRUE(swapped) << places[0].X << ", " << places[1].X;
}

TEST_F(EntitySelectionTool, ScalingStaysWithinAFifthAndWithinTheScaleRange) {
    struct SCase {
        float Start;
        int Notches;
        float Expected;
    };
    // A notch is 0.05 and two limits apply: the change stays within 0.2, the result within 0.8 to
    // 1.2. Eight notches from 1.0 stop at 1.2 by the first. Three from 1.1 would give 1.25 and
    // stop at 1.2 by the second, and -8 from 0.9 would give 0.7 and stops at 0.8. One from 1.1 and
    // -3 from 1.0 meet neither limit.
    for (const SCase& c : {SCase{1.0f, 8, 1.2f}, SCase{1.1f, 1, 1.15f}, SCase{1.1f, 3, 1.2f}, SCase{0.9f, -8, 0.8f},
                           SCase{1.0f, -3, 0.85f}}) {
        // The rock at the start's scale, unrecorded.
        EGL::CEntityCreator creator = Describe(Only("D_Pit"));
        {
            // The pause lasts to the end of the braces, so replacing the entity leaves no undo
            // step while the tool's own edit below is recorded as usual. The description was taken
            // before the deletion, which ends the old identifier.
            CActionRecordingPause pause;
            ASSERT_TRUE(DeleteEntityWithUndo(Only("D_Pit")));
            creator.Scale = c.Start;
            ASSERT_NE(CreateEntityWithUndo(creator, false), 0u);
        }
        GetSelectionMark().Clear();
        GetSelectionMark().Add(Only("D_Pit"));
        EXPECT_TRUE(Key(Tw::EventKeyDown, kSelectionTestS));
        Wheel(c.Notches);
        m_Tool->Update(0.1f);
        // Read while S is still held: the preview must already show the limited scale that the
        // release then gives the entity, so the two checks use the same expected value.
        ASSERT_EQ(m_Tool->GetPreviews().size(), 1u);
        EXPECT_NEAR(m_Tool->GetPreviews()[0].Scale, c.Expected, 1e-5) << c.Start << " " << c.Notches;
        // The small slack is for float rounding when the notches add up to exactly 0.2.
        EXPECT_LE(std::abs(m_Tool->GetScaleDelta()), 0.2f + 1e-6f);
        Key(Tw::EventKeyUp, kSelectionTestS);
        EXPECT_NEAR(Describe(Only("D_Pit")).Scale, c.Expected, 1e-5) << c.Start << " " << c.Notches;
    }
}

TEST_F(EntitySelectionTool, MoreThanAHundredSelectedAreNotMovedTurnedOrScaled) {
    // Needed for the message boxes below, which are answered by script.
    W::Drive::Session session;
    for (int i = 0; i < 101; ++i) {
        // Rows of twenty, 50 apart: index 0 stands at (600, 5800), index 19 at (1550, 5800), and
        // index 100 begins a sixth row at (600, 6050).
        GetSelectionMark().Add(Place("D_Flowers", 600.0f + 50.0f * static_cast<float>(i % 20),
                                     5800.0f + 50.0f * static_cast<float>(i / 20)));
    }
    ASSERT_EQ(GetSelectionMark().GetCount(), 101u);
    const UndoMapTest::SSavedMap before = Save();
    for (const int32_t key : {kSelectionTestShift, kSelectionTestS}) {
        // Announced before the key, because the box opens and has to be answered inside the key's
        // handling.
        W::Drive::ExpectMessageBox(u"101 entities moved\n100 entities allowed", W::IDOK);
        // The key counts as handled although the mode does not start.
        EXPECT_TRUE(Key(Tw::EventKeyDown, key));
        EXPECT_EQ(m_Tool->GetMode(), CTool_EntitySelection::ModeIdle);
        Key(Tw::EventKeyUp, key);
    }
    W::Drive::ExpectMessageBox(u"You tried to move more entities than allowed.", W::IDOK);
    // The place of the flowers with index 42, so the press lands on a selected entity and only the
    // limit can refuse the drag.
    Over(700.0f, 5900.0f);
    EXPECT_TRUE(Button(Tw::EventMouseButtonDown, Tw::kMouseButtonRight));
    EXPECT_EQ(m_Tool->GetMode(), CTool_EntitySelection::ModeIdle);
    EXPECT_EQ(GetSelectionMark().GetCount(), 101u);
    EXPECT_EQ(Save(), before);
    // A hundred are.
    GetSelectionMark().Remove(Selected().back());
    HoldAndTurn(kSelectionTestShift, 1);
    EXPECT_EQ(GetSelectionMark().GetCount(), 100u);
}

TEST_F(EntitySelectionTool, WithNothingSelectedTheKeysChangeNothingAndKeepTheRedoList) {
    // A step to redo.
    GetSelectionMark().Add(m_Rocks[0]);
    // Deleting and undoing leaves one step to redo, which the keys below must not cost.
    Key(Tw::EventKeyDown, kSelectionTestBackspace);
    UndoActionGroup();
    ASSERT_TRUE(GetUndoHistory().CanRedo());
    // Reset so that the count covers only what follows, not the deletion and its undo.
    m_Modified = 0;
    GetSelectionMark().Clear();
    // Shift for a shortcut, S, the numeric pad, Backspace, a right drag.
    HoldAndTurn(kSelectionTestShift, 2);
    HoldAndTurn(kSelectionTestS, 2);
    Key(Tw::EventKeyDown, kSelectionTestPlus);
    Key(Tw::EventKeyDown, kSelectionTestBackspace);
    Drag(3000.0f, 3000.0f, 3300.0f, 3300.0f, false);
    // Called directly, as the dialog's button would need a window; an empty selection has to leave
    // the map and the history alone here too.
    m_Tool->SetPlayerOfSelection(2);
    EXPECT_EQ(m_Modified, 0);
    EXPECT_TRUE(GetUndoHistory().CanRedo());
}

TEST_F(EntitySelectionTool, BackspaceDeletesTheSelectionAsOneUndoGroup) {
    const UndoMapTest::SSavedMap before = Save();
    GetSelectionMark().Add(m_Rocks[0]);
    GetSelectionMark().Add(m_Rocks[2]);
    EXPECT_TRUE(Key(Tw::EventKeyDown, kSelectionTestBackspace));
    EXPECT_FALSE(IsValidEntity(m_Rocks[0]) || IsValidEntity(m_Rocks[2]));
    EXPECT_TRUE(IsValidEntity(m_Rocks[1]));
    EXPECT_TRUE(Selected().empty());
    // A single undo brings both rocks back, so the two deletions must share one group.
    UndoActionGroup();
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
}

TEST(UpgradeLevelCommandLine, OnlyTheLevelsStatementChanges) {
    // Everything of the statement up to the level's number, so a case can put any number after it.
    const std::string level = "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,";
    struct SCase {
        std::string Line;
        int32_t Read;
        std::string Written;  // with level 2
    };
    // An empty line reads as level 0 and gets the whole statement; a line without the statement
    // keeps its text and has it appended. Otherwise only the number is replaced, whatever stands
    // around it. 0x1 is read as hexadecimal and written back as decimal, and 99999999999, too
    // large for 32 bits, reads as INT32_MAX while all its digits are replaced.
    const SCase cases[] = {
        {"", 0, level + "2,0);"},
        {level + "1,0);", 1, level + "2,0);"},
        {"Foo(); " + level + "0x1,0); Bar();", 1, "Foo(); " + level + "2,0); Bar();"},
        {"Foo();", 0, "Foo();" + level + "2,0);"},
        {level + "99999999999,0);", INT32_MAX, level + "2,0);"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(UpgradeLevelInCommandLine(c.Line), c.Read) << c.Line;
        EXPECT_EQ(SetUpgradeLevelInCommandLine(c.Line, 2), c.Written) << c.Line;
    }
}

TEST_F(EntitySelectionTool, TheNumericPadChangesTheLevelOfUpgradableBuildingsAndKeepsTheirScript) {
    GiveTheMapTo(1);
    EGL::CEntityCreator creator;
    creator.EntityType = Type("B_Tavern");
    creator.PlayerID = 1;
    creator.Position = EGL::C2DVector(4400.0f, 3600.0f);
    creator.ScriptCommandLine = "Tavern = 1;";
    // The towns' taverns stay as they are; the new one is the only other.
    const std::vector<uint32_t> townTaverns = OfType("B_Tavern");
    // Finds the tavern by difference, since each change of level gives it another identifier. None
    // found is reported and returned as 0.
    const auto newTavern = [&townTaverns] {
        std::vector<uint32_t> added;
        for (const uint32_t id : OfType("B_Tavern")) {
            if (std::find(townTaverns.begin(), townTaverns.end(), id) == townTaverns.end()) added.push_back(id);
        }
        EXPECT_EQ(added.size(), 1u);
        return added.empty() ? 0 : added.front();
    };
    uint32_t tavern = 0;
    {
        // Unrecorded, so that the undos at the end stop at the map with the tavern in it, which is
        // what Save() takes below.
        CActionRecordingPause pause;
        tavern = CreateEntityWithUndo(creator, false);
    }
    ASSERT_NE(tavern, 0u);
    const UndoMapTest::SSavedMap before = Save();
    GetSelectionMark().Add(tavern);
    GetSelectionMark().Add(m_Rocks[0]);  // no building: left alone
    const std::string level = "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,";
    // Three presses from level 0 give 1, 2 and again 2, the highest. The script's own statement
    // must stay in front each time, and the selection must follow the tavern to its new
    // identifier.
    for (const std::string& expected : {level + "1,0);", level + "2,0);", level + "2,0);"}) {
        EXPECT_TRUE(Key(Tw::EventKeyDown, kSelectionTestPlus));
        const uint32_t now = newTavern();
        EXPECT_EQ(std::string(Describe(now).ScriptCommandLine.c_str()), "Tavern = 1;" + expected);
        EXPECT_TRUE(GetSelectionMark().Contains(now));
    }
    // At the highest level plus changed nothing: its rock was not touched either.
    EXPECT_TRUE(IsValidEntity(m_Rocks[0]));
    // Back from 2 to 1, the fourth press and the third that changes the level.
    EXPECT_TRUE(Key(Tw::EventKeyDown, kSelectionTestMinus));
    EXPECT_EQ(UpgradeLevelInCommandLine(Describe(newTavern()).ScriptCommandLine.c_str()), 1);
    for (const uint32_t id : townTaverns) EXPECT_TRUE(IsValidEntity(id));
    // Every step undoes; the three that changed it lead back to the start.
    for (int i = 0; i < 4; ++i) UndoActionGroup();
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
}

TEST_F(EntitySelectionTool, SettingThePlayerRemakesTheEntitiesAndUndoes) {
    const uint32_t first = Place("H_Knight_Song", 1200.0f, 4000.0f);
    const uint32_t second = Place("H_Knight_Song", 1600.0f, 4000.0f);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    // Drops whatever placing the knights recorded, so that the one undo below can only concern the
    // change of player.
    ClearUndoHistory();
    const UndoMapTest::SSavedMap before = Save();
    GetSelectionMark().Add(first);
    GetSelectionMark().Add(second);
    GetSelectionMark().Add(m_Rocks[0]);
    m_Tool->SetPlayerOfSelection(3);
    const std::vector<uint32_t> knights = OfType("H_Knight_Song");
    ASSERT_EQ(knights.size(), 2u);
    for (const uint32_t id : knights) EXPECT_EQ(Describe(id).PlayerID, 3);
    // Redo is held to the saved map as well, so the remade entities must come out the same in the
    // file.
    const UndoMapTest::SSavedMap after = Save();
    UndoActionGroup();
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);
    RedoActionGroup();
    EXPECT_EQ(Save(), after) << UndoMapTest::DifferingFiles(Save(), after);
}

TEST_F(EntitySelectionTool, TheDialogListsTheSelectionFiltersSelectsAllAndShowsByNumber) {
    W::Drive::Session session;
    const W::HWND owner = W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 800, 600, nullptr);
    CTool_EntitySelectionDialog& dialog = m_Tool->GetSelectionDialog();
    ASSERT_TRUE(dialog.CreateWindowFor(owner));
    dialog.Show(true);
    // The category filter is kept in the selection mark, not in the dialog alone, so the dialog's
    // choice is read from there.
    EXPECT_EQ(GetSelectionMark().GetCategoryFilter(), 0xBFFFEu);
    const W::HWND list = dialog.GetDlgItem(CTool_EntitySelectionDialog::kListControl);

    // "Select All" with the filter on "Trees" and "Resources".
    W::Drive::SelectCombo(W::Drive::Control(dialog.m_hWnd, CTool_EntitySelectionDialog::kFilterControl), u"Resources");
    EXPECT_EQ(GetSelectionMark().GetCategoryFilter(), 0x8120u);
    W::Drive::Click(W::Drive::Control(dialog.m_hWnd, CTool_EntitySelectionDialog::kSelectAllControl));
    const std::vector<uint32_t> resources = Selected();
    EXPECT_FALSE(resources.empty());
    for (const uint32_t id : resources) EXPECT_TRUE(IsEntityInAccessCategories(id, 0x8120)) << id;
    // One row each (their order is the list view's).
    std::vector<uint32_t> listed = dialog.GetListedEntities();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, resources);
    EXPECT_EQ(W::CListViewCtrl(list).GetItemCount(), static_cast<int>(resources.size()));

    // The row's texts.
    W::Drive::SelectCombo(W::Drive::Control(dialog.m_hWnd, CTool_EntitySelectionDialog::kFilterControl), u"All");
    GetSelectionMark().Clear();
    GetSelectionMark().Add(Only("D_Campfire"));
    // The mark was changed behind the dialog's back, so the rows are brought up to date before
    // they are read.
    dialog.RefreshList();
    ASSERT_EQ(W::CListViewCtrl(list).GetItemCount(), 1);
    EXPECT_EQ(dialog.GetCellText(0, 1), u"D_Campfire");
    EXPECT_EQ(dialog.GetCellText(0, 2), Tw::Utf8ToUtf16(std::to_string(Only("D_Campfire"))));
    EXPECT_EQ(dialog.GetCellText(0, 3), u"SampleCampfire");
    EXPECT_EQ(dialog.GetCellText(0, 4), u"6600.0");

    // "Show": the number's entity becomes the selection; no entity, no change.
    W::Drive::SetText(W::Drive::Control(dialog.m_hWnd, CTool_EntitySelectionDialog::kEntityIDControl),
                      Tw::Utf8ToUtf16(std::to_string(m_Rocks[1]) + " rock"));
    W::Drive::Click(W::Drive::Control(dialog.m_hWnd, CTool_EntitySelectionDialog::kShowControl));
    EXPECT_EQ(Selected(), std::vector<uint32_t>{m_Rocks[1]});
    W::Drive::SetText(W::Drive::Control(dialog.m_hWnd, CTool_EntitySelectionDialog::kEntityIDControl), u"rock");
    W::Drive::Click(W::Drive::Control(dialog.m_hWnd, CTool_EntitySelectionDialog::kShowControl));
    EXPECT_EQ(Selected(), std::vector<uint32_t>{m_Rocks[1]});
    // Leading blanks are skipped and reading stops at the first character that is no digit.
    // Without a leading number the result is 0, which stands for no entity.
    EXPECT_EQ(CTool_EntitySelectionDialog::ReadEntityID(u"  42abc"), 42u);
    EXPECT_EQ(CTool_EntitySelectionDialog::ReadEntityID(u"x42"), 0u);

    // "Set" gives the chosen player.
    const uint32_t knight = Place("H_Knight_Song", 1200.0f, 4000.0f);
    GetSelectionMark().Clear();
    GetSelectionMark().Add(knight);
    W::Drive::SelectCombo(W::Drive::Control(dialog.m_hWnd, CTool_EntitySelectionDialog::kPlayerControl), u"5");
    W::Drive::Click(W::Drive::Control(dialog.m_hWnd, CTool_EntitySelectionDialog::kSetPlayerControl));
    EXPECT_EQ(Describe(Only("H_Knight_Song")).PlayerID, 5);
    // Fatal, because the next line reads row 0, and the row must already show the remade knight
    // rather than the old identifier.
    ASSERT_EQ(dialog.GetListedEntities(), Selected());
    EXPECT_EQ(dialog.GetCellText(0, 0), u"5");
    // The dialog goes before its owner, since destroying an owner window takes the windows it owns
    // with it.
    W::DestroyWindow(dialog.m_hWnd);
    W::DestroyWindow(owner);
}

}  // namespace
