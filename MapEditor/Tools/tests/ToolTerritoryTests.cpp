// The territory tool on the sample map (the west is player 1's
// territory, the east player 2's): strokes of the brush assign the
// squares to the selected territory, one undo action a stroke added when
// it ends; the right button picks; the dialog lists, creates and deletes.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "EGameLogic/Editing/TerritoryEditing.h"
#include "EGameLogic/Territory/TerritoryRecord.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/Territory/ToolTerritory.h"
#include "MapEditor/Tools/Undo/TerritoryAction.h"
#include "MapEditor/Tools/tests/ObjectToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/System/Record.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGrid.h"
#include "Platform/Win/Ui/Window.h"

namespace {

namespace W = Platform::Win;
using Dlg = CTool_TerritoryDialog;

constexpr int32_t kTerritoryLeft = Tw::kMouseButtonLeft;
constexpr int32_t kTerritoryRight = Tw::kMouseButtonRight;

class TerritoryTool : public ObjectToolFixture::CObjectToolTest {
protected:
    void SetUp() override {
        CObjectToolTest::SetUp();
        m_Brush.SetSize(1);  // the one square under the mouse
        m_Tool = std::make_unique<CTool_Territory>(&m_Brush);
        m_Tool->Activate();
    }
    void TearDown() override {
        m_Tool.reset();
        CObjectToolTest::TearDown();
    }
    static uint32_t At(int32_t x, int32_t y) { return EditedTerritories()->GetTerritoryAtGridPosition(x, y); }
    // The territory of the player's strip.
    uint32_t Of(int32_t player) {
        for (const CTool_TerritoryDialog::SRow& row : Dialog().GetRows()) {
            if (row.Player == player && row.Territory != 0) return row.Territory;
        }
        return 0;
    }
    CTool_TerritoryDialog& Dialog() { return m_Tool->GetTerritoryDialog(); }
    void OverSquare(int32_t x, int32_t y) { Over(static_cast<float>(x) * 100.0f, static_cast<float>(y) * 100.0f); }
    void Stroke(const std::vector<std::pair<int32_t, int32_t>>& squares) {
        OverSquare(squares.front().first, squares.front().second);
        EXPECT_TRUE(Mouse(*m_Tool, Tw::EventMouseButtonDown, kTerritoryLeft));
        for (const auto& [x, y] : squares) {
            OverSquare(x, y);
            EXPECT_TRUE(Mouse(*m_Tool, Tw::EventMouseMove, kTerritoryLeft));
        }
        EXPECT_TRUE(Mouse(*m_Tool, Tw::EventMouseButtonUp, kTerritoryLeft));
    }
    static const CActionTerritory* NewestAction() {
        const auto& list = GetUndoHistory().GetUndoList();
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (*it != nullptr) return dynamic_cast<const CActionTerritory*>(*it);
        }
        return nullptr;
    }

    CSupport_TerrainBrush m_Brush;
    std::unique_ptr<CTool_Territory> m_Tool;
};

TEST_F(TerritoryTool, AStrokeAssignsTheSquaresAsOneActionAddedWhenItEnds) {
    const uint32_t west = Of(1);
    const uint32_t east = Of(2);
    ASSERT_NE(west, 0u);
    ASSERT_NE(east, 0u);
    ASSERT_EQ(At(50, 120), west);
    const UndoMapTest::SSavedMap saved = Save();
    Dialog().SelectTerritory(east);

    OverSquare(50, 120);
    Mouse(*m_Tool, Tw::EventMouseButtonDown, kTerritoryLeft);
    EXPECT_TRUE(m_Tool->IsPainting());
    EXPECT_EQ(At(50, 120), west);  // nothing on the press itself
    EXPECT_EQ(NewestAction(), nullptr);
    Mouse(*m_Tool, Tw::EventMouseMove, kTerritoryLeft);
    // The square crossed again, then its neighbour, then one of the east's
    // own (its town).
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{50, 120}, {51, 120}, {198, 96}}) {
        OverSquare(x, y);
        Mouse(*m_Tool, Tw::EventMouseMove, kTerritoryLeft);
    }
    EXPECT_EQ(NewestAction(), nullptr);  // not in the history before the release
    EXPECT_TRUE(Mouse(*m_Tool, Tw::EventMouseButtonUp, kTerritoryLeft));
    EXPECT_FALSE(m_Tool->IsPainting());
    EXPECT_EQ(At(50, 120), east);
    EXPECT_EQ(At(51, 120), east);
    EXPECT_EQ(At(52, 120), west);
    EXPECT_EQ(Groups(), 1u);
    EXPECT_GT(m_Modified, 0);
    const CActionTerritory* action = NewestAction();
    ASSERT_NE(action, nullptr);
    ASSERT_EQ(action->GetChanges().size(), 2u);  // each square once
    EXPECT_EQ(action->GetChanges()[0].Old, west);
    EXPECT_EQ(action->GetChanges()[0].New, east);

    Idle();
    UndoActionGroup();
    Idle();
    EXPECT_EQ(At(50, 120), west);
    EXPECT_EQ(At(51, 120), west);
    EXPECT_TRUE(Save() == saved) << UndoMapTest::DifferingFiles(Save(), saved);
    RedoActionGroup();
    EXPECT_EQ(At(51, 120), east);
}

TEST_F(TerritoryTool, WithoutASelectedRowAStrokeChangesNothingButIsStillRecorded) {
    Dialog().SelectTerritory(0xFFFFu);
    ASSERT_EQ(Dialog().GetSelectedTerritory(), EGL::kNoTerritory);
    const uint32_t before = At(50, 120);
    Stroke({{50, 120}, {51, 120}});
    EXPECT_EQ(At(50, 120), before);
    EXPECT_EQ(Groups(), 1u);
    ASSERT_NE(NewestAction(), nullptr);
    EXPECT_TRUE(NewestAction()->GetChanges().empty());
    EXPECT_GT(m_Modified, 0);
    // Moves without a stroke and other buttons' releases are not the tool's.
    EXPECT_FALSE(Mouse(*m_Tool, Tw::EventMouseMove, 0));
    EXPECT_FALSE(Mouse(*m_Tool, Tw::EventMouseButtonUp, kTerritoryRight));
    EXPECT_FALSE(Mouse(*m_Tool, Tw::EventMouseButtonDown, Tw::kMouseButtonMiddle));
}

TEST_F(TerritoryTool, TheRightButtonPicksTheTerritoryUnderTheMouse) {
    Dialog().SelectTerritory(0xFFFFu);
    OverSquare(198, 96);  // the east's town
    EXPECT_TRUE(Mouse(*m_Tool, Tw::EventMouseButtonDown, kTerritoryRight));
    EXPECT_EQ(Dialog().GetSelectedTerritory(), Of(2));
    OverSquare(56, 104);  // the west's
    Mouse(*m_Tool, Tw::EventMouseButtonDown, kTerritoryRight);
    EXPECT_EQ(Dialog().GetSelectedTerritory(), Of(1));
    EXPECT_EQ(Groups(), 0u);
}

TEST_F(TerritoryTool, TheDialogCreatesAndDeletesButKeepsTheFirstRow) {
    const std::vector<CTool_TerritoryDialog::SRow> rows = Dialog().GetRows();
    ASSERT_GE(rows.size(), 2u);
    const uint32_t created = Dialog().NewTerritory();
    ASSERT_EQ(Dialog().GetRows().size(), rows.size() + 1);
    const CTool_TerritoryDialog::SRow& row = Dialog().GetRows().back();
    EXPECT_EQ(row.Territory, created);
    EXPECT_EQ(row.Player, 1);
    EXPECT_EQ(row.Price, 1);
    EXPECT_EQ(row.Colour, 0xFFFFFFFFu);
    EXPECT_TRUE(row.Name.empty());

    Dialog().SelectTerritory(created);
    Dialog().StoreRow(3, u"North", 4);
    EXPECT_EQ(Dialog().GetRows().back().Name, u"North");
    EXPECT_EQ(Dialog().GetRows().back().Player, 3);
    EXPECT_EQ(Dialog().GetRows().back().Price, 4);
    EXPECT_EQ(Dialog().GetSelectedTerritory(), created);  // kept through the refill
    EXPECT_TRUE(Dialog().SetRowColour(Dialog().GetRows().size() - 1, 0x123456u));
    EXPECT_EQ(Dialog().GetRows().back().Colour, 0xFF123456u);
    EXPECT_TRUE(Dialog().DeleteSelected());
    EXPECT_EQ(Dialog().GetRows().size(), rows.size());

    Dialog().SelectTerritory(rows.front().Territory);
    EXPECT_FALSE(Dialog().DeleteSelected());
    EXPECT_FALSE(Dialog().SetRowColour(0, 0x123456u));
    EXPECT_EQ(Dialog().GetRows().size(), rows.size());
}

TEST_F(TerritoryTool, TheFirstRowPaintsTheNeutralLandBack) {
    const uint32_t neutral = Dialog().GetRows().front().Territory;
    ASSERT_EQ(At(50, 120), Of(1));
    Dialog().SelectTerritory(neutral);
    Stroke({{50, 120}});
    EXPECT_EQ(At(50, 120), neutral);
    ASSERT_NE(NewestAction(), nullptr);
    EXPECT_EQ(NewestAction()->GetChanges().size(), 1u);
}

// The dialog as the map maker uses it: cells edited in place, the colour
// column painted in the territory's colour and chosen in the colour dialog,
// the list's context menu.
TEST_F(TerritoryTool, TheListIsEditedInPlaceAndColouredAndHasAMenu) {
    W::Drive::Session session;
    const W::HWND owner =
        W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 800, 600, nullptr);
    ASSERT_TRUE(Dialog().CreateWindowFor(owner));
    Dialog().Show(true);
    const W::Drive::Target list = W::Drive::Control(Dialog().m_hWnd, Dlg::kListControl);
    const W::CPropertyGridCtrl grid(list);
    const size_t count = Dialog().GetRows().size();
    ASSERT_EQ(grid.GetItemCount(), static_cast<int>(count));
    EXPECT_FALSE(grid.IsCellEnabled(0, Dlg::ColumnID));
    EXPECT_FALSE(grid.IsCellEnabled(0, Dlg::ColumnName));
    EXPECT_TRUE(grid.IsCellEnabled(0, Dlg::ColumnPlayer));
    EXPECT_TRUE(grid.IsCellEnabled(1, Dlg::ColumnName));
    EXPECT_EQ(grid.GetCellKind(1, Dlg::ColumnSize), W::PGK_READONLY);

    // In place: the selected row's cells go into its territory.
    int east = -1;
    for (size_t i = 0; i < count; ++i) {
        if (Dialog().GetRows()[i].Territory == Of(2)) east = static_cast<int>(i);
    }
    ASSERT_GT(east, 0);
    const uint32_t eastId = Of(2);
    W::Drive::ClickListRow(list, east, Dlg::ColumnID);
    ASSERT_EQ(Dialog().GetSelectedTerritory(), eastId);
    W::Drive::SetGridCell(list, east, Dlg::ColumnName, u"Eastmarch");
    W::Drive::SetGridCell(list, east, Dlg::ColumnPlayer, u"5");
    W::Drive::SetGridCell(list, east, Dlg::ColumnPrice, u"Very Expensive");
    EGL::ITerritoryEditing& territories = *EditedTerritories();
    EXPECT_STREQ(territories.GetTerritory(eastId).Name.c_str(), "Eastmarch");
    EXPECT_EQ(territories.GetTerritoryPlayerID(eastId), 5);
    EXPECT_EQ(territories.GetTerritoryPrice(eastId), 4);
    EXPECT_EQ(Dialog().GetSelectedTerritory(), eastId);  // kept through the refill

    // The colour column shows the territory's colour; the selected row the
    // highlight.
    territories.SetTerritoryColor(eastId, 0xFF102030u);
    Dialog().Fill();
    W::Drive::ClearDcCalls();
    W::Drive::Repaint(list);
    bool highlighted = false, coloured = false;
    for (const W::SDcCall& call : W::Drive::DcCalls(list)) {
        if (call.op != "ExtTextOut") continue;
        if (call.text == u"Eastmarch") highlighted = call.state.backColour == W::GetSysColor(W::COLOR_HIGHLIGHT);
        coloured |= call.state.backColour == W::RGB(0x10, 0x20, 0x30);
    }
    EXPECT_TRUE(highlighted);
    EXPECT_TRUE(coloured);

    // A click on the colour cell: the colour chosen, made opaque.
    W::Drive::AnswerColour(W::RGB(0x12, 0x34, 0x56));
    W::Drive::ClickListRow(list, east, Dlg::ColumnColour);
    EXPECT_EQ(static_cast<uint32_t>(territories.GetTerritoryColor(eastId)), 0xFF123456u);
    // The first row is not recoloured: no dialog opens.
    const size_t asked = W::GetRecord().colourDialogs.size();
    const uint32_t neutralColour = static_cast<uint32_t>(territories.GetTerritoryColor(Dialog().GetRows()[0].Territory));
    W::Drive::ClickListRow(list, 0, Dlg::ColumnColour);
    EXPECT_EQ(W::GetRecord().colourDialogs.size(), asked);
    EXPECT_EQ(static_cast<uint32_t>(territories.GetTerritoryColor(Dialog().GetRows()[0].Territory)), neutralColour);

    // The context menu: New, then Delete of the new row.
    W::Drive::AnswerPopupMenu(Dlg::kNewCommand);
    W::Drive::ClickListRow(list, 0, Dlg::ColumnName, false, true);
    ASSERT_EQ(grid.GetItemCount(), static_cast<int>(count + 1));
    const CTool_TerritoryDialog::SRow created = Dialog().GetRows().back();
    EXPECT_EQ(created.Player, 1);
    EXPECT_EQ(grid.GetCellValue(static_cast<int>(count), Dlg::ColumnPrice), u"Normal");
    W::Drive::ClickListRow(list, static_cast<int>(count), Dlg::ColumnID);
    W::Drive::AnswerPopupMenu(Dlg::kDeleteCommand);
    W::Drive::ClickListRow(list, static_cast<int>(count), Dlg::ColumnID, false, true);
    EXPECT_EQ(grid.GetItemCount(), static_cast<int>(count));
    EXPECT_NE(Dialog().GetRows().back().Territory, created.Territory);
    W::DestroyWindow(Dialog().m_hWnd);
    W::DestroyWindow(owner);
}

TEST_F(TerritoryTool, TheGridShowsTheTerritoriesWhileTheToolIsCurrent) {
    // Chosen with the grid off: shown, in the territories' colours; put
    // back as the map maker had it when another tool is chosen.
    m_Tool->Deactivate();
    GetConfigManager().Set(ConfigDrawGrid, 0);
    m_Tool->Activate();
    EXPECT_EQ(GetConfigManager().Get(ConfigDrawGrid), 1u);
    EXPECT_EQ(Editor::GetGridMode(), Editor::GridModeTerritories);
    m_Tool->Deactivate();
    EXPECT_EQ(GetConfigManager().Get(ConfigDrawGrid), 0u);
    EXPECT_EQ(Editor::GetGridMode(), Editor::GridModeBlocking);
    m_Tool->Activate();
}

}  // namespace
