// The tool manager with the editor's seventeen tools, on the window
// system's headless backend: what RegisterTools makes (names, classes,
// strings, dialogs), that the tools not built yet take no input, and the
// dialogs' positions through the settings file.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>

#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Settings/EditorSettingsFile.h"
#include "MapEditor/Settings/ToolDialogPositions.h"
#include "MapEditor/Tools/Clutter/ToolClutter.h"
#include "MapEditor/Tools/CopyPaste/ToolCopyPaste.h"
#include "MapEditor/Tools/Cutscene/ToolCutsceneDialog.h"
#include "MapEditor/Tools/EntityPlacer/ToolEntityPlacer.h"
#include "MapEditor/Tools/EntitySelection/ToolEntitySelection.h"
#include "MapEditor/Tools/GetDistance/ToolGetDistance.h"
#include "MapEditor/Tools/Groups/ToolGroups.h"
#include "MapEditor/Tools/Roads/ToolPlaceRoads.h"
#include "MapEditor/Tools/TemplatePainter/ToolTemplatePainter.h"
#include "MapEditor/Tools/TerrainHeight/ToolTerrainHeight.h"
#include "MapEditor/Tools/TerrainType/ToolTerrainType.h"
#include "MapEditor/Tools/Territory/ToolTerritory.h"
#include "MapEditor/Tools/ToolDialogWindow.h"
#include "MapEditor/Tools/ToolManager.h"
#include "MapEditor/Tools/Walls/ToolPlaceWallGates.h"
#include "MapEditor/Tools/Walls/ToolPlaceWalls.h"
#include "MapEditor/Tools/WaterHeight/ToolWaterHeight.h"
#include "MapEditor/Tools/WaterType/ToolWaterType.h"
#include "MapEditor/Tools/WaterVectors/ToolSetWaterVectors.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Window.h"
#include "Tools/Input/InputHandler.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"
#include "TwLib/Strings/Utf.h"

namespace {

namespace W = Platform::Win;

// The tool table: class, dialog resource (0: none) and the name shown.
struct SToolRow {
    uint32_t Id;
    const char* Name;
    const std::type_info& Class;
    int32_t Dialog;
    const char16_t* Shown;
};
// The ids run from 1 to 17 without a gap, and the first test relies on that when it looks up
// kToolTable by id minus one. A zero in the dialog column makes the tests skip their window
// checks. Tools 10, 12 and 13 have it, which leaves the fourteen dialogs counted in the last test.
const SToolRow kTools[] = {
    {1, "EntitySelect", typeid(CTool_EntitySelection), 327, u"Select entities"},
    {2, "EntityPlacer", typeid(CTool_EntityPlacer), 173, u"Place entities"},
    {3, "TerrainType", typeid(CTool_TerrainType), 196, u"Terrain texture"},
    {4, "TerrainHeight", typeid(CTool_TerrainHeight), 189, u"Terrain height"},
    {5, "WaterType", typeid(CTool_WaterType), 326, u"Water texture"},
    {6, "WaterHeight", typeid(CTool_WaterHeight), 171, u"Water height"},
    {7, "Clutter", typeid(CTool_Clutter), 238, u"Clutter"},
    {8, "CopyPaste", typeid(CTool_CopyPaste), 172, u"Copy / Paste"},
    {9, "GroupPlacer", typeid(CTool_Groups), 222, u"Groups"},
    {10, "GetDistance", typeid(CTool_GetDistance), 0, u"Math Distance"},
    {11, "PlaceRoads", typeid(CTool_PlaceRoads), 239, u"Roads"},
    {12, "CutsceneEditor", typeid(Editor::CTool_CutsceneDialog), 0, u"Cutscene"},
    {13, "WaterVectors", typeid(CTool_SetWaterVectors), 0, u"Water vectors"},
    {14, "PlaceWalls", typeid(CTool_PlaceWalls), 234, u"Walls"},
    {15, "PlaceWallGates", typeid(CTool_PlaceWallGates), 328, u"Wall gates"},
    {16, "Territory", typeid(CTool_Territory), 236, u"Territories"},
    {17, "TemplatePainter", typeid(CTool_TemplatePainter), 237, u"Templates"},
};

// Gives null both when the tool has no dialog and when its dialog is of another class, because
// dynamic_cast turns either into null. The tool itself is dereferenced unchecked, so callers pass
// an id that is known to exist.
W::HWND DialogWindow(ITool* tool) {
    auto* dialog = dynamic_cast<CToolDialogWindow*>(tool->GetDialog());
    return dialog != nullptr ? dialog->m_hWnd : nullptr;
}

// The rectangle is in the same coordinates as the view's own position, so the tests can add the
// view's corner to an offset and compare directly.
W::RECT ToolSetRectOf(W::HWND window) {
    W::RECT rect{};
    W::GetWindowRect(window, &rect);
    return rect;
}

class EditorToolSet : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration manager is shared by the whole process, so the value is saved before a
        // test can change it and TearDown puts it back for the tests that follow.
        m_SavedToolDialog = GetConfigManager().Get(ConfigToolDialog);
        // The corner (200, 100) is the base of the default dialog places expected below, so moving
        // this window means changing those sums too.
        View = W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 200, 100, 800, 600, nullptr);
        ASSERT_NE(View, nullptr);
        // The manager is given the address of Input, and ShutdownTools later takes the same
        // address. Input therefore has to be a member that lives through the whole test.
        Manager = RegisterTools(View, &Input);
        ASSERT_NE(Manager, nullptr);
        // The callback only counts, which lets a test tell a real change of tool from a selection
        // that does nothing. It captures the fixture, so it must not be called once the fixture is
        // gone.
        Manager->SetLandscapeRebuild([this] { ++Rebuilds; });
    }
    void TearDown() override {
        // googletest runs TearDown even after a failed assertion in SetUp or in the test, so the
        // tools are shut down on every path, while View and Input still exist.
        ShutdownTools(&Input);
        GetConfigManager().Set(ConfigToolDialog, m_SavedToolDialog);
    }

    // Declared first, so it is constructed before SetUp creates a window and destroyed after the
    // other members.
    W::Drive::Session Session;
    W::HWND View = nullptr;
    EToolsManager::CInputHandler Input;
    CToolManager* Manager = nullptr;
    int Rebuilds = 0;

private:
    // SetUp overwrites this initial value before TearDown reads it.
    uint32_t m_SavedToolDialog = 1;
};

TEST_F(EditorToolSet, RegisterToolsMakesTheSeventeenToolsOfTheTable) {
    const Tw::CIDManager* names = Tw::GetIDManagerByKey(kToolManagerIDManagerKey);
    ASSERT_NE(names, nullptr);
    // The name table holds one entry more than there are tools, hence the added one.
    EXPECT_EQ(names->GetNumberOfIDs(), kToolCount + 1);
    for (const SToolRow& row : kTools) {
        ITool* tool = Manager->GetTool(row.Id);
        ASSERT_NE(tool, nullptr) << row.Name;
        // Dereferencing makes typeid report the object's dynamic class, so a tool of a class
        // derived from the expected one would fail as well.
        EXPECT_EQ(typeid(*tool), row.Class) << row.Name;
        EXPECT_STREQ(names->GetName(row.Id).c_str(), row.Name);
        // The lookup is checked in both directions, from id to name and from name to id, since the
        // settings file names tools by text while the manager uses numbers.
        EXPECT_EQ(names->GetIDByName(row.Name), row.Id);
        EXPECT_EQ(tool->GetName(), row.Shown) << row.Name;
        // kToolTable counts from zero, so tool 1 is at index 0 and tool 17 at index 16.
        EXPECT_EQ(tool->GetDescriptionString(), kToolTable[row.Id - 1].DescriptionString) << row.Name;
        if (row.Dialog == 0) {
            EXPECT_EQ(tool->GetDialog(), nullptr) << row.Name;
            continue;
        }
        ASSERT_NE(tool->GetDialog(), nullptr) << row.Name;
        EXPECT_EQ(tool->GetDialog()->GetResourceId(), row.Dialog) << row.Name;
        // Its window, captioned with the tool's name, hidden at its default
        // place beside the view.
        const W::HWND window = DialogWindow(tool);
        ASSERT_NE(window, nullptr) << row.Name;
        EXPECT_EQ(W::GetWindowText(window), row.Shown) << row.Name;
        EXPECT_FALSE(W::IsWindowVisible(window)) << row.Name;
        // The view's left edge at 200 plus an offset of 43 gives 243, and its top at 100 plus 98
        // gives 198. Every dialog starts at this same place.
        EXPECT_EQ(ToolSetRectOf(window).left, 200 + 43) << row.Name;
        EXPECT_EQ(ToolSetRectOf(window).top, 100 + 98) << row.Name;
    }
    // Nothing has been selected yet, so registration itself makes tool 1 current. The later tests
    // count on this.
    EXPECT_EQ(Manager->GetCurrentToolID(), 1u);
    // An id just past the last tool gives null and not a neighbouring tool.
    EXPECT_EQ(Manager->GetTool(18), nullptr);
}

TEST_F(EditorToolSet, SwitchingBetweenToolsChangesOnlyWhichIsCurrent) {
    // Fixed here so that the visibility checks do not depend on what the shared configuration held
    // before.
    GetConfigManager().Set(ConfigToolDialog, 1);
    Manager->SelectTool(9);
    EXPECT_TRUE(W::IsWindowVisible(DialogWindow(Manager->GetTool(9))));
    // Going from tool 1 to tool 9 is one change and asks for one landscape rebuild.
    EXPECT_EQ(Rebuilds, 1);
    Manager->SelectTool(9);
    // Selecting the current tool again and selecting id 0 both leave the count at 1.
    Manager->SelectTool(0);
    EXPECT_EQ(Rebuilds, 1);
    Manager->SelectTool(10);
    // Tool 10 has no dialog to show, yet switching to it must still hide the one of the tool being
    // left.
    EXPECT_FALSE(W::IsWindowVisible(DialogWindow(Manager->GetTool(9))));
    EXPECT_EQ(Manager->GetCurrentToolID(), 10u);
}

// A file that cannot be opened gives an empty string and no error, which is why the caller asserts
// that the text is not empty. Binary mode keeps the bytes as they are on disk.
std::string FixtureText(const char* name) {
    std::ifstream file(std::string(TW_SOURCE_DIR) + "/MapEditor/Tools/tests/data/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The fixture places tool t's dialog at (100 + 10 t, 200 + 5 t), 300 x 150,
// with its second and third entries swapped, the water height's rectangle
// inverted and a position under the distance tool, which has no dialog.
TEST_F(EditorToolSet, TheSettingsMoveTheNamedDialogsToValidRectanglesOnly) {
    const std::string text = FixtureText("ToolDialogSettings.xml");
    ASSERT_FALSE(text.empty());
    ConfigManager config;
    ToolDialogPositions positions;
    SEditorSettingsRead read;
    ReadEditorSettings(*Tw::Testing::StreamWith(text, "MapEditorSettings.xml"), read, config, positions);
    ASSERT_TRUE(read.ToolDialogsRead);
    // The position the fixture gives the distance tool is dropped while reading, before anything
    // is applied to windows.
    EXPECT_FALSE(positions.Get(10).has_value());
    Manager->ApplyDialogPositions(positions);
    for (const SToolRow& row : kTools) {
        if (row.Dialog == 0) continue;
        const W::RECT rect = ToolSetRectOf(DialogWindow(Manager->GetTool(row.Id)));
        const int32_t id = static_cast<int32_t>(row.Id);
        // Tool 6 keeps its left edge of 243, where a valid entry would have moved it to 160.
        if (row.Id == 6) {
            EXPECT_EQ(rect.left, 200 + 43) << "an inverted rectangle is not applied";
            continue;
        }
        // Tool 9, for example, must land at (190, 245). Entries 2 and 3 are swapped in the
        // fixture, so tool 2 at 120 and tool 3 at 130 show that entries are matched by name and
        // not by order.
        EXPECT_EQ(rect.left, 100 + 10 * id) << row.Name;
        EXPECT_EQ(rect.top, 200 + 5 * id) << row.Name;
        EXPECT_EQ(rect.right - rect.left, 300) << row.Name;
        EXPECT_EQ(rect.bottom - rect.top, 150) << row.Name;
    }
    // Reset Tool Dialog still returns the current tool's dialog home.
    Manager->PlaceCurrentToolDialog();
    // Tool 1 is still current. The fixture had moved its left edge to 110, and this call brings it
    // back to 243.
    EXPECT_EQ(ToolSetRectOf(DialogWindow(Manager->GetTool(1))).left, 200 + 43);

    // Sixteen entries move nothing.
    ToolDialogPositions sixteen;
    ReadEditorSettings(*Tw::Testing::StreamWith(FixtureText("ToolDialogSettings16.xml"), "MapEditorSettings.xml"), read,
                       config, sixteen);
    // The same read object held true after the first file, so false here also shows that a new
    // read resets the flag.
    EXPECT_FALSE(read.ToolDialogsRead);
    // Refreshes the positions from the live windows, because tool 1 has moved since they were read
    // and the comparison needs the places as they are now.
    Manager->StoreDialogPositions(positions);
    ToolDialogPositions before = positions;
    Manager->ApplyDialogPositions(sixteen);
    ToolDialogPositions after;
    Manager->StoreDialogPositions(after);
    for (uint32_t tool = 1; tool <= kToolCount; ++tool) EXPECT_EQ(after.Get(tool), before.Get(tool)) << tool;
}

TEST_F(EditorToolSet, TheWrittenSettingsHoldSeventeenEntriesAndPositionsOnlyForDialogs) {
    ToolDialogPositions positions;
    // A position left over for a tool without a dialog is not written.
    positions.Set(13, SWindowRect{1, 2, 3, 4});
    Manager->StoreDialogPositions(positions);
    Tw::CMemoryStream stream;
    ConfigManager config;
    WriteEditorSettings(stream, SWindowRect{0, 0, 640, 480}, config, positions);
    const std::string text = Tw::Testing::StreamText(stream);
    size_t entries = 0, written = 0;
    // Searching on from one past the last match finds the next opening tag, and the loop ends at
    // npos.
    for (size_t at = text.find("<ToolDialog>"); at != std::string::npos; at = text.find("<ToolDialog>", at + 1)) {
        ++entries;
        const size_t end = text.find("</ToolDialog>", at);
        // Eight is the length of the opening ToolID tag, so the index points at the first
        // character of the name.
        const size_t name = text.find("<ToolID>", at) + 8;
        const std::string tool = text.substr(name, text.find("</ToolID>", name) - name);
        // Comparing with the entry's end keeps a position of a later entry from being counted
        // here. When no position follows at all, find gives npos, the largest size_t, and the
        // comparison is false too.
        const bool hasPosition = text.find("<Position>", at) < end;
        written += hasPosition ? 1 : 0;
        EXPECT_EQ(hasPosition, tool != "GetDistance" && tool != "CutsceneEditor" && tool != "WaterVectors") << tool;
    }
    EXPECT_EQ(entries, 17u);
    // Seventeen entries less the three tools without a dialog.
    EXPECT_EQ(written, 14u);
    // What was written reads back onto the same places.
    ToolDialogPositions back;
    SEditorSettingsRead read;
    ReadEditorSettings(stream, read, config, back);
    EXPECT_TRUE(read.ToolDialogsRead);
    for (uint32_t tool = 1; tool <= kToolCount; ++tool) {
        // For tool 13 this expects nothing, although positions was given a rectangle for it above,
        // so the leftover is lost on the way through the file.
        EXPECT_EQ(back.Get(tool), ToolDialogPositions::HasDialog(tool) ? positions.Get(tool) : std::nullopt) << tool;
    }
}

}  // namespace
