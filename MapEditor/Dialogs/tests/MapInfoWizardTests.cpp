// The map-info wizard and its pages over the sample data's climate zones
// and goods, driven headless: the sheet works on a copy that reaches the
// caller's record only after Finish or OK.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "MapEditor/Dialogs/MapInfo/MapInfoPlayerPages.h"
#include "MapEditor/Dialogs/MapInfo/MapInfoWizard.h"
#include "MapEditor/Dialogs/tests/QuestFixture.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Common/Violations.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGrid.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace MapWorldTest {
namespace {

using namespace Platform::Win;
namespace Drive = Platform::Win::Drive;
using Editor::EMapInfoForm;

// Looks the zone's ID up by name. SetUp calls World() before the first use, and tests compare IDs
// through this function so that no number is written down.
uint32_t Zone(const char* name) { return Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey)->GetIDByName(name); }

class MapInfoWizardTest : public CMapWorldTest {
protected:
    // The starting record is a valid one: 257 is a track bar position of 256 plus one, so a run
    // that leaves the size alone gives 257 back. Tests overwrite just the fields they are about.
    void SetUp() override {
        CMapWorldTest::SetUp();
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        World();
        m_Info.Name = "Old name";
        m_Info.SizeX = m_Info.SizeY = 257;
        m_Info.MaxPlayers = 2;
        m_Info.ClimateZone = Zone("Nordic");
    }
    void TearDown() override {
        SetResourceLanguage(0);
        CMapWorldTest::TearDown();
    }

    // Runs the wizard (or the sheet); the script drives it and ends it.
    bool Run(EMapInfoForm form, std::function<void(HWND sheet)> script) {
        // The script is tied to the page that shows first, and the properties sheet starts on a
        // different page from the two wizards.
        const int first = form == EMapInfoForm::Properties ? Editor::kMapInfoDescriptionPageId : Editor::kMapInfoFirstPageId;
        Drive::OnModal(first, std::move(script));
        // The context is read through a callback, so a test can change m_Context between two runs.
        Editor::CMapInfoWizard wizard([this] { return m_Context; });
        // True after Finish or OK, false after Cancel. m_Info is the caller's record that the
        // sheet's copy is written to.
        return wizard.Run(form, m_Info, nullptr);
    }
    // Asked for anew each time, because the active page changes with every Next or Back.
    static HWND Page(HWND sheet) { return CPropertySheetWindow(sheet).GetActivePage(); }
    // Searches the active page alone, so the sheet must already be on the page that owns the
    // control.
    static HWND Item(HWND sheet, int id) { return GetDlgItem(Page(sheet), id); }
    // Next until the page with the template shows.
    static void NextTo(HWND sheet, int page) {
        // The limit of six steps keeps a missing page from looping for ever. A failed ASSERT
        // leaves just this function, and the caller's script carries on to end the sheet.
        for (int step = 0; step < 6 && GetDialogResourceId(Page(sheet)) != page; ++step) Drive::WizardNext(sheet);
        ASSERT_EQ(GetDialogResourceId(Page(sheet)), page);
    }
    // Can be called from whichever page the script has reached. The box has to be ticked first, as
    // Finish is disabled until then.
    static void Finish(HWND sheet) {
        NextTo(sheet, Editor::kMapInfoLastPageId);
        Drive::Click(Drive::Control(Page(sheet), Editor::kMapInfoConfirmId));
        Drive::WizardFinish(sheet);
    }
    static CPropertyGridCtrl Grid(HWND sheet, int id) { return CPropertyGridCtrl(Item(sheet, id)); }

    Drive::Session m_Session;
    EGL::CMapInfo m_Info;
    Editor::SMapInfoContext m_Context;
};

TEST_F(MapInfoWizardTest, TheSizeShowsOnTheTrackBarAndIsStoredPlusOne) {
    // Each pair is a stored size and the position it should show. 100 goes down to 96, 2000 is cut
    // to the top of the range at 1024, and 0 is raised to the bottom at 64; they are stored again
    // as 97, 1025 and 65.
    for (const auto& [size, position] : std::vector<std::pair<int32_t, int>>{{100, 96}, {2000, 1024}, {0, 64}}) {
        m_Info.SizeX = m_Info.SizeY = size;
        // A structured binding cannot be captured directly in C++17, so the position is copied
        // into a capture of its own.
        ASSERT_TRUE(Run(EMapInfoForm::NewMapWizard, [position = position](HWND sheet) {
            Drive::WizardNext(sheet);
            EXPECT_EQ(CTrackBarCtrl(Item(sheet, Editor::kMapInfoSizeTrackId)).GetPos(), position);
            EXPECT_EQ(GetWindowText(Item(sheet, Editor::kMapInfoSizeTextId)), Editor::FormatDecimal(position));
            Finish(sheet);
        }));
        EXPECT_EQ(m_Info.SizeX, position + 1) << size;
        EXPECT_EQ(m_Info.SizeY, position + 1) << size;
    }
    // Moving the track bar snaps to a step and shows the size.
    ASSERT_TRUE(Run(EMapInfoForm::NewMapWizard, [](HWND sheet) {
        Drive::WizardNext(sheet);
        // 530 comes back as 512, so the step is taken downwards: the nearest multiple of 32 would
        // be 544. The record then gets 513.
        Drive::SetTrackbar(Drive::Control(Page(sheet), Editor::kMapInfoSizeTrackId), 530);
        EXPECT_EQ(GetWindowText(Item(sheet, Editor::kMapInfoSizeTextId)), u"512");
        Finish(sheet);
    }));
    EXPECT_EQ(m_Info.SizeX, 513);
}

TEST_F(MapInfoWizardTest, FinishNeedsTheBoxTickedAndCancelLeavesTheRecord) {
    // A copy of the record as it was, to compare with after the cancelled run.
    const EGL::CMapInfo before = m_Info;
    EXPECT_FALSE(Run(EMapInfoForm::CurrentMapWizard, [](HWND sheet) {
        EXPECT_EQ(GetWindowText(sheet), u"Map and Script Wizard");
        // The first page has nothing to go back to.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_WIZBACK)));
        Drive::WizardNext(sheet);
        // Edits the copy before cancelling, so that the check on the name after the run has
        // something to catch.
        Drive::SetText(Drive::Control(Page(sheet), Editor::kMapInfoNameId), u"Changed on the copy");
        NextTo(sheet, Editor::kMapInfoLastPageId);
        const HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
        EXPECT_TRUE(IsWindowVisible(finish));
        EXPECT_FALSE(IsWindowEnabled(finish));
        // Ticked and then unticked: the button has to follow the box both ways, not just come on
        // once.
        Drive::Click(Drive::Control(Page(sheet), Editor::kMapInfoConfirmId));
        EXPECT_TRUE(IsWindowEnabled(finish));
        Drive::Click(Drive::Control(Page(sheet), Editor::kMapInfoConfirmId));
        EXPECT_FALSE(IsWindowEnabled(finish));
        // Back and forth clears the box again.
        Drive::Click(Drive::Control(Page(sheet), Editor::kMapInfoConfirmId));
        // The box was ticked again just above, so leaving the page and returning has a tick to
        // clear. The button must go off with it.
        Drive::WizardBack(sheet);
        Drive::WizardNext(sheet);
        EXPECT_EQ(CWindow(Page(sheet)).IsDlgButtonChecked(Editor::kMapInfoConfirmId), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_FALSE(IsWindowEnabled(finish));
        Drive::Click(Drive::Control(sheet, IDCANCEL));
    }));
    EXPECT_STREQ(m_Info.Name.c_str(), before.Name.c_str());
    EXPECT_EQ(m_Info.SizeX, before.SizeX);
}

TEST_F(MapInfoWizardTest, TheClimateListLeavesOutGenericAndOnlyANewMapChangesSizeAndClimate) {
    // A zone the list does not offer, so the combo box falls back to its first entry.
    m_Info.ClimateZone = Zone("Generic");
    ASSERT_TRUE(Run(EMapInfoForm::CurrentMapWizard, [](HWND sheet) {
        Drive::WizardNext(sheet);
        const CComboBox climate(Item(sheet, Editor::kMapInfoClimateId));
        ASSERT_EQ(climate.GetCount(), 2);
        EXPECT_EQ(climate.GetLBText(0), u"Asia");
        EXPECT_EQ(climate.GetLBText(1), u"Nordic");
        EXPECT_EQ(climate.GetCurSel(), 0);
        // The climate and size of an existing map are fixed, so both controls are shown but
        // disabled; the number of players can still be chosen.
        EXPECT_FALSE(IsWindowEnabled(climate));
        EXPECT_FALSE(IsWindowEnabled(Item(sheet, Editor::kMapInfoSizeTrackId)));
        Drive::SelectCombo(Drive::Control(Page(sheet), Editor::kMapInfoMapTypeId), u"4 Player");
        Finish(sheet);
    }));
    // Still written back: the first zone for "Generic", the size + 1.
    EXPECT_EQ(m_Info.ClimateZone, Zone("Asia"));
    // The size makes a full round trip: 257 shows as 256 and is stored as 257 again.
    EXPECT_EQ(m_Info.SizeX, 257);
    EXPECT_EQ(m_Info.MaxPlayers, 4);

    ASSERT_TRUE(Run(EMapInfoForm::NewMapWizard, [](HWND sheet) {
        Drive::WizardNext(sheet);
        // In the new-map form the same list is enabled, and the choice replaces the Asia left by
        // the first run.
        Drive::SelectCombo(Drive::Control(Page(sheet), Editor::kMapInfoClimateId), u"Nordic");
        Finish(sheet);
    }));
    EXPECT_EQ(m_Info.ClimateZone, Zone("Nordic"));
    // A record of more players than the list offers keeps its number.
    m_Info.MaxPlayers = 6;
    // Finish walks through the pages without touching a control, so the 6 has to survive a player
    // list that has no entry for it.
    ASSERT_TRUE(Run(EMapInfoForm::NewMapWizard, [](HWND sheet) { Finish(sheet); }));
    EXPECT_EQ(m_Info.MaxPlayers, 6);
}

TEST_F(MapInfoWizardTest, ThePropertiesSheetHasTheParametersPageAloneAndOkKeepsTheEdits) {
    // One good the sample data does not know and one it does, to tell apart what the sheet's copy
    // drops and what it keeps.
    m_Info.StartGoods["G_Unobtainium"] = 5;
    m_Info.StartGoods["G_Bread"] = 7;
    ASSERT_TRUE(Run(EMapInfoForm::Properties, [](HWND sheet) {
        EXPECT_EQ(GetWindowText(sheet), u"Map Info");
        // A plain property sheet has no wizard buttons at all, so the button is absent and not
        // merely disabled.
        EXPECT_EQ(GetDlgItem(sheet, ID_WIZNEXT), nullptr);
        Drive::SetText(Drive::Control(Page(sheet), Editor::kMapInfoNameId), u"Island");
        Drive::SetText(Drive::Control(Page(sheet), Editor::kMapInfoDescriptionId), u"A small island.");
        Drive::Click(Drive::Control(sheet, IDOK));
    }));
    EXPECT_STREQ(m_Info.Name.c_str(), "Island");
    EXPECT_STREQ(m_Info.Desc.c_str(), "A small island.");
    // The unknown good left with the sheet's copy; the known one stays,
    // though the resources page does not show it.
    EXPECT_EQ(m_Info.StartGoods.count("G_Unobtainium"), 0u);
    EXPECT_EQ(m_Info.StartGoods.at("G_Bread"), 7);

    // Cancel keeps the record, the unknown good included.
    m_Info.StartGoods["G_Unobtainium"] = 5;
    // The good was put back just above because the confirmed run removed it. It stays this time,
    // since the copy that lost it is thrown away.
    EXPECT_FALSE(Run(EMapInfoForm::Properties, [](HWND sheet) { Drive::Click(Drive::Control(sheet, IDCANCEL)); }));
    EXPECT_EQ(m_Info.StartGoods.count("G_Unobtainium"), 1u);
}

TEST_F(MapInfoWizardTest, TheMapsPreviewIsStretchedIntoItsFrameAt90By75) {
    // A picture of two halves, red above blue.
    Platform::Gfx::Image preview = Platform::Gfx::Image::Rgba(32, 32);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            // Four bytes a pixel, row by row: the first blue pixel, at x 0 and y 16, starts at
            // byte 16 * 32 * 4 = 2048.
            uint8_t* pixel = &preview.pixels[(y * 32 + x) * 4];
            // Channel 0 is red for rows 0 to 15, channel 2 is blue for rows 16 to 31.
            pixel[y < 16 ? 0 : 2] = 255;
            pixel[3] = 255;
        }
    }
    // The context points at the local picture, which has to live until the run is over.
    m_Context.Preview = &preview;
    EXPECT_FALSE(Run(EMapInfoForm::Properties, [](HWND sheet) {
        const HWND page = Page(sheet);
        // Drops the calls recorded while the sheet opened, so that exactly one repaint is counted.
        Drive::ClearDcCalls();
        Drive::Repaint(page);
        std::vector<SDcCall> drawn;
        for (const SDcCall& call : Drive::DcCalls(page)) {
            if (call.op == "StretchDIBits") drawn.push_back(call);
        }
        ASSERT_EQ(drawn.size(), 1u);
        RECT frame{};
        GetWindowRect(GetDlgItem(page, Editor::kMapInfoPreviewFrameId), &frame);
        POINT corner{frame.left, frame.top};
        // The frame's rectangle is in screen coordinates while the drawing calls use the page's
        // own, so the corner is converted before the two are compared.
        ScreenToClient(page, &corner);
        EXPECT_EQ(drawn[0].rect.left, corner.x);
        EXPECT_EQ(drawn[0].rect.top, corner.y);
        EXPECT_EQ(drawn[0].rect.right - drawn[0].rect.left, frame.right - frame.left);
        EXPECT_EQ(drawn[0].dib.width, 90);
        // A negative height marks a bitmap whose rows run from the top down. With a positive one
        // the red half would come out below the blue.
        EXPECT_EQ(drawn[0].dib.height, -75) << "top row first";
        EXPECT_EQ(drawn[0].dib.bitCount, 32);
        // Red sits in the lowest byte and blue in the third, which matches the byte order of the
        // picture's pixels, so the colours need no swapping.
        EXPECT_EQ(drawn[0].dib.masks[0], 0x000000FFu);
        EXPECT_EQ(drawn[0].dib.masks[2], 0x00FF0000u);
        Drive::Click(Drive::Control(sheet, IDCANCEL));
    }));
    // Without a picture nothing is stretched.
    m_Context.Preview = nullptr;
    Run(EMapInfoForm::Properties, [](HWND sheet) {
        Drive::ClearDcCalls();
        Drive::Repaint(Page(sheet));
        for (const SDcCall& call : Drive::DcCalls(Page(sheet))) EXPECT_NE(call.op, "StretchDIBits");
        Drive::Click(Drive::Control(sheet, IDCANCEL));
    });
}

TEST_F(MapInfoWizardTest, ThePlayerPageShowsCategoriesHeadsAndTheAIOnlyCitiesMayChange) {
    // The script supplies the function that gives each player a category. The last part of the
    // test runs without it and gets cities throughout.
    ASSERT_TRUE(World().GetScriptState()->RunString(QuestFixture::kScript));
    m_Context.Script = World().GetScriptState();
    m_Context.AddOn = 1;
    // Players are numbered from 1 and grid rows from 0, so player 2 is row 1, player 3 is row 2
    // and player 7 is row 6.
    m_Info.PlayerInfos[2].Head = Tw::CWStr(u"H_Unknown");
    m_Info.PlayerInfos[3].Head = Tw::CWStr(u"H_Knight_Song");
    m_Info.PlayerInfos[7].AI = 3;
    ASSERT_TRUE(Run(EMapInfoForm::CurrentMapWizard, [](HWND sheet) {
        NextTo(sheet, Editor::kMapInfoPlayerPageId);
        CPropertyGridCtrl grid = Grid(sheet, Editor::kMapInfoPlayerGridId);
        std::vector<std::u16string> types;
        std::vector<bool> ai;
        for (int row = 0; row < 8; ++row) {
            types.push_back(grid.GetCellValue(row, Editor::PlayerColumnType));
            ai.push_back(grid.IsCellEnabled(row, Editor::PlayerColumnAI) != FALSE);
        }
        // The eighth player's category has no name to show, so its number appears instead.
        EXPECT_EQ(types, (std::vector<std::u16string>{u"City", u"City", u"Village", u"Cloister", u"Bandits", u"Harbour",
                                                      u"City", u"9"}));
        // A city's AI can be changed, except in row 0: player 1 is a city too, but its cell stays
        // locked.
        EXPECT_EQ(ai, (std::vector<bool>{false, true, false, false, false, false, true, false}));
        const std::vector<std::u16string> heads = Editor::MapInfoHeads(1);
        EXPECT_EQ(grid.GetCellValue(1, Editor::PlayerColumnHead), u"H_Knight_Vuzadu") << "an unknown head shows the first";
        EXPECT_EQ(grid.GetCellValue(2, Editor::PlayerColumnHead), u"H_Knight_Song");
        EXPECT_EQ(grid.GetCellValue(6, Editor::PlayerColumnAI), u"Aggressive");
        const Drive::Target target = Drive::Control(Page(sheet), Editor::kMapInfoPlayerGridId);
        Drive::SetGridCell(target, 1, Editor::PlayerColumnName, u"Harbour Town");
        Drive::SetGridCell(target, 1, Editor::PlayerColumnAI, u"Passive");
        Finish(sheet);
    }));
    // The grid's edits are in the record after Finish. The unknown head is replaced by the first
    // one that was shown for it, although nobody chose it.
    EXPECT_EQ(std::u16string(m_Info.PlayerInfos[2].Name), u"Harbour Town");
    EXPECT_EQ(std::u16string(m_Info.PlayerInfos[2].Head), u"H_Knight_Vuzadu");
    // Passive is stored as 1. Player 7 was not edited and keeps its 3, the value shown as
    // Aggressive.
    EXPECT_EQ(m_Info.PlayerInfos[2].AI, 1);
    EXPECT_EQ(m_Info.PlayerInfos[7].AI, 3);

    const std::vector<std::u16string> base = Editor::MapInfoHeads(0);
    const std::vector<std::u16string> addOn = Editor::MapInfoHeads(1);
    // The add-on puts nine heads in front of the base list and leaves the base order alone, so the
    // first head, used for unknown names, depends on the add-on.
    ASSERT_EQ(addOn.size(), base.size() + 9);
    EXPECT_EQ(std::vector<std::u16string>(addOn.begin() + 9, addOn.end()), base);
    EXPECT_EQ(base.front(), u"H_Knight_Chivalry");
    EXPECT_EQ(addOn[8], u"H_NPC_Villager_AS");

    // Without the category function every player is a city.
    m_Context.Script = nullptr;
    ASSERT_TRUE(Run(EMapInfoForm::CurrentMapWizard, [](HWND sheet) {
        NextTo(sheet, Editor::kMapInfoPlayerPageId);
        CPropertyGridCtrl grid = Grid(sheet, Editor::kMapInfoPlayerGridId);
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(grid.GetCellValue(row, Editor::PlayerColumnType), u"City");
            // Every player is a city now, so the row alone decides: locked for player 1, open for
            // the other seven.
            EXPECT_EQ(grid.IsCellEnabled(row, Editor::PlayerColumnAI) != FALSE, row > 0) << row;
        }
        Finish(sheet);
    }));
}

TEST_F(MapInfoWizardTest, DiplomacyIsStoredInBothDirections) {
    // Both directions are set, as the record holds a relation once for each of the two players.
    m_Info.PlayerInfos[1].Diplomacy[2] = -2;
    m_Info.PlayerInfos[2].Diplomacy[1] = -2;
    ASSERT_TRUE(Run(EMapInfoForm::CurrentMapWizard, [](HWND sheet) {
        NextTo(sheet, Editor::kMapInfoDiplomacyPageId);
        CPropertyGridCtrl grid = Grid(sheet, Editor::kMapInfoDiplomacyGridId);
        // The row is the player's number less one and the column is the other player's number, so
        // this cell is player 1 towards player 2. The colour has red in its low byte.
        EXPECT_EQ(grid.GetCellChoiceData(0, 2), 0x000000FFu) << "enemies show red";
        EXPECT_EQ(grid.GetCellChoiceData(4, 3), 0x00FFFFFFu) << "an unset relation is undecided";
        // Row 2 is player 3, so column 3 would be a relation with itself and cannot be edited.
        EXPECT_EQ(grid.GetCellKind(2, 3), PGK_READONLY) << "a player's own column";
        // The key packs both players into one number, the column's in the upper 16 bits and the
        // row's in the lower: row 2 and column 4 give 4 * 65536 + 3 = 262147.
        EXPECT_EQ(grid.GetCellKey(2, 4), 4 * 65536 + 3);
        // Player 3 allied with player 5: the fifth entry.
        Drive::SetGridCell(Drive::Control(Page(sheet), Editor::kMapInfoDiplomacyGridId), 2, 5, u"4");
        // The edit was made in row 2, column 5; its mirror is row 4, column 3, which is player 5
        // towards player 3.
        EXPECT_EQ(grid.GetCellChoice(4, 3), 4) << "the mirrored cell follows";
        // The legend shows the colours of the relations.
        const HWND allied = Item(sheet, 1193);
        Drive::ClearDcCalls();
        Drive::Repaint(allied);
        bool filled = false;
        // One matching fill is enough; other drawing in the legend is ignored. The colour is pure
        // green, with green in the second byte.
        for (const SDcCall& call : Drive::DcCalls(allied)) filled |= call.op == "FillRect" && call.fill.colour == 0x0000FF00u;
        EXPECT_TRUE(filled);
        Finish(sheet);
    }));
    // The choice with index 4 is stored as 2, and it arrives in both players' records from a
    // single edit.
    EXPECT_EQ(m_Info.PlayerInfos[3].Diplomacy[5], 2);
    EXPECT_EQ(m_Info.PlayerInfos[5].Diplomacy[3], 2);
    EXPECT_EQ(m_Info.PlayerInfos[1].Diplomacy[2], -2);
    // A colour that none of the relations checked above use gives -1.
    EXPECT_EQ(Editor::DiplomacyRelationOf(0x00123456u), -1);
}

TEST_F(MapInfoWizardTest, StartResourcesRefuseNegativeAmountsAndShowTheElevenGoods) {
    m_Info.StartGoods["G_Gold"] = 500;
    ASSERT_TRUE(Run(EMapInfoForm::CurrentMapWizard, [](HWND sheet) {
        NextTo(sheet, Editor::kMapInfoResourcesPageId);
        CPropertyGridCtrl grid = Grid(sheet, Editor::kMapInfoResourcesGridId);
        ASSERT_EQ(grid.GetItemCount(), 11);
        EXPECT_EQ(grid.GetCellValue(0, 0), u"G_Gold") << "no localised text: the good's name";
        EXPECT_EQ(grid.GetCellValue(0, 1), u"500");
        EXPECT_EQ(grid.GetCellValue(10, 0), u"G_Honeycomb");
        const Drive::Target target = Drive::Control(Page(sheet), Editor::kMapInfoResourcesGridId);
        // The refused amount leaves the cell at its previous value, so the record still holds 500
        // after Finish.
        Drive::SetGridCell(target, 0, 1, u"-5");
        EXPECT_EQ(grid.GetCellValue(0, 1), u"500");
        // Row 1 is wood, as the check on the record shows.
        Drive::SetGridCell(target, 1, 1, u"750");
        Finish(sheet);
    }));
    EXPECT_EQ(m_Info.StartGoods.at("G_Gold"), 500);
    EXPECT_EQ(m_Info.StartGoods.at("G_Wood"), 750);
    // Stone was neither set before the run nor edited in it; Finish still writes it, as 0.
    EXPECT_EQ(m_Info.StartGoods.at("G_Stone"), 0) << "every shown good is in the record";

    // The key is the group name, a slash and the good's name. Other keys get an empty text here,
    // the case in which the grid falls back to the good's own name.
    m_Context.LookupText = [](const std::string& key) { return key == "UI_ObjectNames/G_Gold" ? u"Gold" : u""; };
    ASSERT_TRUE(Run(EMapInfoForm::CurrentMapWizard, [](HWND sheet) {
        NextTo(sheet, Editor::kMapInfoResourcesPageId);
        EXPECT_EQ(Grid(sheet, Editor::kMapInfoResourcesGridId).GetCellValue(0, 0), u"Gold");
        Finish(sheet);
    }));
}

}  // namespace
}  // namespace MapWorldTest
