// The copy and paste tool on the sample map: a dragged rectangle copied on
// the left button's release, pasted at the mouse with the right button,
// Escape back to a new rectangle, and the dialog's layers, height mode and
// file commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/FileSystem/tests/TempFolder.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "MapEditor/Tools/CopyPaste/ToolCopyPaste.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/SupportTerrainSelection.h"
#include "MapEditor/Tools/tests/PatternFixtures.h"
#include "MapEditor/Tools/tests/SurfaceToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace {

namespace W = Platform::Win;

class ToolCopyPasteTest : public SurfaceToolTest::CSurfaceToolTest {
protected:
    void SetUp() override {
        CSurfaceToolTest::SetUp();
        if (HasFatalFailure()) return;
        m_Session = std::make_unique<W::Drive::Session>();
        m_Owner = W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 800, 600, nullptr);
        m_Tool = std::make_unique<CTool_CopyPaste>(&m_Selection);
        ASSERT_TRUE(m_Tool->GetDialog()->CreateWindowFor(m_Owner));
        m_Tool->GetDialog()->Show(true);
        m_Tool->Activate();
    }
    void TearDown() override {
        m_Tool.reset();
        if (m_Owner != nullptr) W::DestroyWindow(m_Owner);
        m_Session.reset();
        CSurfaceToolTest::TearDown();
    }
    W::Drive::Target Control(int id) const {
        return W::Drive::Control(static_cast<CToolDialogWindow*>(m_Tool->GetDialog())->m_hWnd, id);
    }
    bool Up(int32_t buttons) { return Send(*m_Tool, Tw::EventMouseButtonUp, buttons); }
    void Escape() { m_Tool->HandleInput(Tw::CKeyEvent(Tw::EventKeyUp, 27)); }
    static uint32_t Place(const char* type, float x, float y) { return PatternFixtures::PlaceUnrecorded(type, x, y); }
    std::string PathOf(const char* name) const { return m_Folder / name; }

    CSupport_TerrainSelection m_Selection;
    std::unique_ptr<CTool_CopyPaste> m_Tool;
    Tw::Testing::CTempFolder m_Folder;

private:
    std::unique_ptr<W::Drive::Session> m_Session;
    W::HWND m_Owner = nullptr;
};

TEST_F(ToolCopyPasteTest, ARectangleIsCopiedOnReleaseAndPastedAtTheMouse) {
    EXPECT_EQ(m_Tool->GetState(), CTool_CopyPaste::StateSelecting);
    EXPECT_EQ(m_Selection.GetEnabled(), 1);
    // A click without a rectangle copies nothing.
    EXPECT_TRUE(Up(kLeft));
    EXPECT_EQ(m_Tool->GetState(), CTool_CopyPaste::StateSelecting);

    // A right click before a copy pastes nothing but marks the map.
    const int modified = m_Modified;
    Up(kRight);
    EXPECT_EQ(m_Modified, modified + 1);
    EXPECT_TRUE(GetUndoHistory().GetUndoList().empty());

    Ground(2, 2, 3, 3, 2777);
    {
        CActionRecordingPause pause;
        SetTerrainHeightWithUndo(9, 9, 2877);
    }
    m_Selection.SetRect(8, 8, 16, 16);  // cells (2, 2) to (4, 4)
    EXPECT_TRUE(Up(kLeft));
    EXPECT_EQ(m_Tool->GetState(), CTool_CopyPaste::StateHolding);
    EXPECT_EQ(m_Selection.GetEnabled(), 0);
    ASSERT_EQ(m_Tool->GetBuffer().GetSizeX(), 8u);
    const int32_t reference = m_Tool->GetBuffer().GetReferenceHeight();

    // Pasted centred on the mouse's cell (10, 10), corner at (36, 36),
    // relative to the ground there (the mode the dialog starts with); the
    // history is forgotten afterwards.
    Ground(8, 8, 12, 12, 2000);
    BeginUndoGroup();
    SetTerrainHeightWithUndo(0, 0, 2100);
    OverCell(10, 10);
    EXPECT_TRUE(Up(kRight));
    EXPECT_EQ(GetTerrainHeight(37, 37), 2877 - reference + 2000);
    EXPECT_EQ(GetTerrainHeight(36, 36), 2777 - reference + 2000);
    EXPECT_TRUE(GetUndoHistory().GetUndoList().empty());
    EXPECT_EQ(m_Tool->GetState(), CTool_CopyPaste::StateHolding);

    Escape();
    EXPECT_EQ(m_Tool->GetState(), CTool_CopyPaste::StateSelecting);
    EXPECT_EQ(m_Selection.GetEnabled(), 1);
    EXPECT_FALSE(m_Selection.IsValid());
    m_Tool->Deactivate();
    EXPECT_EQ(m_Selection.GetEnabled(), 0);
}

// The selection's ground overlay, recording what it is asked to draw.
struct SCopyPasteOverlay final : ITerrainSelectionOverlay {
    void Draw(const STerrainSelectionRect& rect, uint32_t colour) override {
        Rects.push_back(rect);
        Colours.push_back(colour);
    }
    std::vector<STerrainSelectionRect> Rects;
    std::vector<uint32_t> Colours;
};

// While a copy is held, every frame outlines on the ground the rectangle a
// paste at the mouse would cover, centred on the mouse's cell, turned with
// the dialog's rotation and kept inside the map; while selecting the tool
// draws nothing of its own.
TEST_F(ToolCopyPasteTest, TheHeldCopyIsOutlinedWhereAPasteWouldGo) {
    SCopyPasteOverlay overlay;
    m_Selection.SetOverlay(&overlay);
    OverCell(10, 10);
    m_Tool->Render();
    EXPECT_TRUE(overlay.Rects.empty());

    m_Selection.SetRect(8, 8, 20, 16);  // cells (2, 2) to (5, 4): 12 x 8 squares
    ASSERT_TRUE(Up(kLeft));
    ASSERT_EQ(m_Tool->GetBuffer().GetSizeX(), 12u);
    ASSERT_EQ(m_Tool->GetBuffer().GetSizeY(), 8u);
    const struct {
        const char16_t* Rotation;
        int32_t CellX, CellY;
        STerrainSelectionRect Expected;
    } cases[] = {
        {u"Rotation 0", 10, 10, {34, 36, 46, 44}},
        {u"Rotation 90", 10, 10, {36, 34, 44, 46}},
        {u"Rotation 180", 10, 10, {34, 36, 46, 44}},
        {u"Rotation 0", 0, 0, {0, 0, 6, 4}},  // clamped at the map's corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Tw::Utf16ToUtf8(c.Rotation) + " at " + std::to_string(c.CellX));
        W::Drive::SelectCombo(Control(CTool_CopyPasteDialog::kRotationControl), c.Rotation);
        OverCell(c.CellX, c.CellY);
        overlay.Rects.clear();
        m_Tool->Render();
        ASSERT_EQ(overlay.Rects.size(), 1u);
        EXPECT_EQ(overlay.Rects[0], c.Expected);
        EXPECT_EQ(overlay.Colours.back(), CSupport_TerrainSelection::kOverlayColour);
    }

    // Back to selecting: the held copy is no longer outlined.
    Escape();
    overlay.Rects.clear();
    m_Tool->Render();
    EXPECT_TRUE(overlay.Rects.empty());
    m_Selection.SetOverlay(nullptr);
}

TEST_F(ToolCopyPasteTest, TheDialogsLayersAndHeightMode) {
    const CTool_CopyPasteDialog& dialog = m_Tool->GetCopyDialog();
    EXPECT_EQ(dialog.GetLayers(), 0x1Fu);
    // The sorted list shows "Additive" first, and it is selected.
    EXPECT_EQ(dialog.GetHeightMode(), CCopyBuffer::HeightRelative);
    EXPECT_EQ(dialog.GetRotation(), 0);
    W::Drive::SelectCombo(Control(CTool_CopyPasteDialog::kHeightModeControl), u"Normal");
    EXPECT_EQ(dialog.GetHeightMode(), CCopyBuffer::HeightAbsolute);
    W::Drive::SelectCombo(Control(CTool_CopyPasteDialog::kRotationControl), u"Rotation 270");
    EXPECT_EQ(dialog.GetRotation(), 3);
    for (const int box : {CTool_CopyPasteDialog::kPasteTexturesControl, CTool_CopyPasteDialog::kPasteHeightControl,
                          CTool_CopyPasteDialog::kPasteEntitiesControl, CTool_CopyPasteDialog::kPasteClutterControl}) {
        W::Drive::Click(Control(box));
    }
    EXPECT_EQ(dialog.GetLayers(), CCopyBuffer::kLayerAlways);

    // With no layer the paste still clears the entities of its area.
    m_Selection.SetRect(0, 0, 8, 8);
    Up(kLeft);
    ASSERT_TRUE(m_Tool->GetBuffer().HoldsData());
    const uint32_t rock = Place("D_Rock", 4000.0f, 4000.0f);
    ASSERT_NE(rock, 0u);
    const int32_t height = GetTerrainHeight(40, 40);
    OverCell(10, 10);
    Up(kRight);
    EXPECT_FALSE(IsValidEntity(rock));
    EXPECT_EQ(GetTerrainHeight(40, 40), height);
}

TEST_F(ToolCopyPasteTest, PatternFilesAreSavedOpenedAndPastedIntoTheMap) {
    CTool_CopyPasteDialog& dialog = m_Tool->GetCopyDialog();
    // Nothing held: nothing written.
    EXPECT_FALSE(m_Tool->SavePattern(PathOf("Empty.bin")));
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "Empty.bin"));

    const uint32_t lake = Tw::GetIDManagerByKey(0xA24F7C94u)->GetIDByName("Lake");
    ASSERT_NE(lake, 0u);
    Water(2, 2, 3, 3, 2600, lake);
    m_Selection.SetRect(8, 8, 16, 16);
    Up(kLeft);
    W::Drive::AnswerFileDialog(Tw::Utf8ToUtf16(PathOf("Lake.bin")));
    EXPECT_TRUE(dialog.SavePattern());
    EXPECT_TRUE(std::filesystem::is_regular_file(m_Folder / "Lake.bin"));
    EXPECT_TRUE(std::filesystem::is_regular_file(m_Folder / "LakeIDMapping.bin"));
    EXPECT_EQ(dialog.GetSaveFolder(), m_Folder.Path());

    // A save that fails says so.
    W::Drive::ExpectMessageBox(u"An error has occurred while saving the file:", W::IDOK);
    EXPECT_FALSE(m_Tool->SavePattern(PathOf("missing-folder/Lake.bin")));

    // Pasted into the map's centre, with its water, at the stored heights.
    Escape();
    W::Drive::SelectCombo(Control(CTool_CopyPasteDialog::kHeightModeControl), u"Normal");
    W::Drive::AnswerFileDialog(Tw::Utf8ToUtf16(PathOf("Lake.bin")));
    EXPECT_TRUE(dialog.PastePatternIntoMap());
    const SGridSize cells = GetLowResGridSize();
    const CCopyBuffer::SPoint origin = [&] {
        CCopyBuffer probe;
        probe.Load(PathOf("Lake.bin"));
        return probe.GetPasteOrigin(cells.X / 2, cells.Y / 2);
    }();
    EXPECT_EQ(GetWaterHeight(origin.X / 4, origin.Y / 4), 2600);
    EXPECT_EQ(GetWaterType(origin.X / 4, origin.Y / 4), static_cast<int32_t>(lake));
    EXPECT_FALSE(m_Tool->GetBuffer().HoldsData());
    EXPECT_EQ(m_Tool->GetState(), CTool_CopyPaste::StateHolding);

    // A broken file is refused with a message and holds nothing.
    const std::string bytes = [&] {
        std::ifstream in(PathOf("Lake.bin"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::ofstream(PathOf("Cut.bin"), std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    W::Drive::AnswerFileDialog(Tw::Utf8ToUtf16(PathOf("Cut.bin")));
    W::Drive::ExpectMessageBox(u"The pattern could not be read:", W::IDOK);
    EXPECT_TRUE(dialog.OpenPattern());
    EXPECT_FALSE(m_Tool->GetBuffer().HoldsData());

    // The whole map as a pattern: every square, and the buffer empty after.
    W::Drive::AnswerFileDialog(Tw::Utf8ToUtf16(PathOf("Map.bin")));
    EXPECT_TRUE(dialog.SaveMapAsPattern());
    EXPECT_FALSE(m_Tool->GetBuffer().HoldsData());
    CCopyBuffer map;
    ASSERT_TRUE(map.Load(PathOf("Map.bin")));
    EXPECT_EQ(map.GetSizeX(), static_cast<uint32_t>(GetHiResGridSize().X));
    EXPECT_EQ(map.GetSizeY(), static_cast<uint32_t>(GetHiResGridSize().Y));
    // Cancelled: the buffer is cleared all the same.
    m_Selection.SetRect(8, 8, 16, 16);
    Escape();
    m_Selection.SetRect(8, 8, 16, 16);
    Up(kLeft);
    W::Drive::AnswerFileDialog(std::nullopt);
    EXPECT_FALSE(dialog.SaveMapAsPattern());
    EXPECT_FALSE(m_Tool->GetBuffer().HoldsData());
}

}  // namespace
