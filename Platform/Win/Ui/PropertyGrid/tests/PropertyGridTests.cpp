/*
 * Tests the property grid through a dialog page that owns it. The fixture subclasses the page's
 * list view and logs each PGN_ITEMCHANGED together with the value the cell had at that moment,
 * then passes it to onChange if a test has set one. Tests make edits through Drive::SetGridCell,
 * which stands for the user, and changes from code through the control's own methods, so the log
 * shows which of the two notify. Edits that can't be made are expected to raise a violation and
 * leave both log and cell unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Common/Violations.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGrid.h"
#include "Platform/Win/Ui/tests/WinTestSupport.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

constexpr int kPlayersPage = 212;
constexpr int kGridId = 1183;

struct SChange {
    int row;
    int column;
    LPARAM key;
    std::u16string value;  // the cell's value when the page heard of it
};

// The page of the map-info wizard that holds a grid: it logs each change
// and lets the test answer it.
class PropertyGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        ASSERT_NE(m_Owner.Create(nullptr, RECT{0, 0, 800, 600}, u"Wizard", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
        // Answers true only for the grid's change notification; for other messages it answers
        // false. The value is read back from the grid during the call, which is what proves the
        // store came first.
        m_Page.answer = [this](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
            if (message != WM_NOTIFY) return false;
            const auto* change = reinterpret_cast<const NMPROPERTYGRID*>(lParam);
            if (change->hdr.code != PGN_ITEMCHANGED) return false;
            m_Changes.push_back(
                SChange{change->iItem, change->iSubItem, change->lParam, m_Grid.GetCellValue(change->iItem, change->iSubItem)});
            // Runs after the log entry, so an entry keeps the user's value even if the handler
            // writes another one back.
            if (onChange) onChange(*change);
            return true;
        };
        ASSERT_NE(m_Page.Create(m_Owner), nullptr);
        m_Page.ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_Grid.SubclassWindow(m_Page.GetDlgItem(kGridId)));
    }
    void TearDown() override { SetResourceLanguage(0); }

    // The players' grid: ID and type read-only, the name a text, the head
    // and the AI drop-downs, the AI disabled for player 1.
    void BuildPlayers() {
        m_Grid.InsertColumn(0, u"ID", 28);
        m_Grid.InsertColumn(1, u"Type", 50);
        m_Grid.InsertColumn(2, u"Name", 115);
        m_Grid.InsertColumn(3, u"Head", 115);
        m_Grid.InsertColumn(4, u"AI", 75);
        for (int player = 1; player <= 8; ++player) {
            // Rows count from 0 and players from 1: player 3 sits in row 2 with item data 3.
            const int row = m_Grid.InsertItem(player - 1, player);
            // Adding to the character '0' gives one digit, which holds for players up to 9.
            m_Grid.SetCell(row, 0, PGK_READONLY, std::u16string(1, static_cast<char16_t>(u'0' + player)));
            m_Grid.SetCell(row, 1, PGK_READONLY, u"City");
            m_Grid.SetCell(row, 2, PGK_TEXT, u"Player");
            m_Grid.SetCell(row, 3, PGK_LIST, u"H_Knight_Song", {u"H_Knight_Chivalry", u"H_Knight_Song"});
            m_Grid.SetCell(row, 4, PGK_LIST, u"Normal", {u"None", u"Passive", u"Normal", u"Aggressive"});
            m_Grid.EnableCell(row, 4, player != 1);
        }
        Drive::PumpPending();
    }

    Drive::Session m_Session;
    CLoggingWindow m_Owner;
    CTestDialog m_Page{kPlayersPage};
    CPropertyGridCtrl m_Grid;
    std::vector<SChange> m_Changes;
    std::function<void(const NMPROPERTYGRID&)> onChange;
};

// Checks that the grid and a plain CListViewCtrl on the same window agree, then how SetCell treats
// values that don't fit, and last that custom drawing still reaches the parent.
TEST_F(PropertyGridTest, ColumnsRowsAndCellsAreTheListViewsWithKindsAndValues) {
    BuildPlayers();
    CListViewCtrl list(m_Grid);
    EXPECT_EQ(m_Grid.GetColumnCount(), 5);
    EXPECT_EQ(list.GetColumnWidth(2), 115);
    EXPECT_EQ(m_Grid.GetItemCount(), 8);
    EXPECT_EQ(m_Grid.GetItemData(2), 3);
    EXPECT_EQ(list.GetItemText(2, 0), u"3");
    EXPECT_EQ(list.GetItemText(4, 3), u"H_Knight_Song");
    EXPECT_EQ(m_Grid.GetCellKind(0, 1), PGK_READONLY);
    EXPECT_EQ(m_Grid.GetCellKind(0, 3), PGK_LIST);
    // "Normal" is the third of the four AI choices, hence 2.
    EXPECT_EQ(m_Grid.GetCellChoice(0, 4), 2);
    EXPECT_FALSE(m_Grid.IsCellEnabled(0, 4));
    EXPECT_TRUE(m_Grid.IsCellEnabled(1, 4));
    // A head that is not in the list chooses none.
    EXPECT_TRUE(m_Grid.SetCell(5, 3, PGK_LIST, u"H_Unknown", {u"H_Knight_Chivalry", u"H_Knight_Song"}));
    EXPECT_EQ(m_Grid.GetCellChoice(5, 3), -1);
    EXPECT_EQ(m_Grid.GetCellValue(5, 3), u"");
    EXPECT_TRUE(m_Grid.SetCell(6, 2, PGK_INTEGER, u"abc"));
    EXPECT_EQ(m_Grid.GetCellValue(6, 2), u"0");
    // Eight rows end at index 7, so row 8 has no cell and SetCell fails.
    EXPECT_FALSE(m_Grid.SetCell(8, 0, PGK_TEXT, u"no such row"));
    Drive::PumpPending();
    EXPECT_TRUE(m_Changes.empty()) << "code changes notify no one";

    // The page still draws each cell itself.
    int cells = 0;
    // Replaces the fixture's answer, so changes are no longer logged from here on.
    m_Page.answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != NM_CUSTOMDRAW) return false;
        const auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        if (draw->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) ++cells;
        // On Windows this has the same value as CDRF_NOTIFYSUBITEMDRAW, so returning it at the row
        // stage also asks for a notification per cell.
        result = CDRF_NOTIFYITEMDRAW;
        return true;
    };
    Drive::Repaint(m_Grid);
    EXPECT_EQ(cells, 8 * 5);
}

// Two valid edits must arrive in order with their row, column and key; a table of edits that must
// be refused follows.
TEST_F(PropertyGridTest, AUsersEditTellsThePageTheRowColumnAndKey) {
    BuildPlayers();
    m_Grid.SetCellKey(2, 2, 0x20003);
    Drive::SetGridCell(Drive::Control(m_Page, kGridId), 2, 2, u"Bandits");
    Drive::SetGridCell(Drive::Control(m_Page, kGridId), 3, 4, u"Aggressive");
    ASSERT_EQ(m_Changes.size(), 2u);
    EXPECT_EQ(m_Changes[0].row, 2);
    EXPECT_EQ(m_Changes[0].column, 2);
    EXPECT_EQ(m_Changes[0].key, 0x20003);
    EXPECT_EQ(m_Changes[0].value, u"Bandits") << "stored before the page hears of it";
    // "Aggressive" is the fourth choice, index 3.
    EXPECT_EQ(m_Grid.GetCellChoice(3, 4), 3);
    EXPECT_EQ(CListViewCtrl(m_Grid).GetItemText(3, 4), u"Aggressive");

    struct SCase {
        int row;
        int column;
        const char16_t* value;
        const char* code;
    };
    // Each case fails for a single reason. "Passive" is a valid choice for column 4, so in row 0
    // only the disabled flag can refuse it.
    const SCase refused[] = {
        {0, 0, u"9", "win.drive.value"},          // read-only
        {0, 4, u"Passive", "win.drive.touch"},    // disabled
        {1, 4, u"Clever", "win.drive.value"},     // not a choice
        {8, 0, u"x", "win.drive.item"},           // no such row
        {0, 5, u"x", "win.drive.item"},           // no such column
    };
    for (const SCase& c : refused) {
        // Made anew in each round, so every refused edit has to raise exactly one violation of its
        // own code.
        Platform::ExpectViolations violation(c.code);
        Drive::SetGridCell(Drive::Control(m_Page, kGridId), c.row, c.column, c.value);
        EXPECT_EQ(violation.Count(), 1u) << c.row << "," << c.column;
    }
    // Still the two valid edits: a refused one does not reach the page.
    EXPECT_EQ(m_Changes.size(), 2u);
    EXPECT_EQ(m_Grid.GetCellValue(0, 4), u"Normal");
}

TEST_F(PropertyGridTest, APageThatRefusesAValueWritesTheOldOneBack) {
    // The start resources: a negative amount is refused and the stored one
    // shown again.
    m_Grid.InsertColumn(0, u"Type", 150);
    m_Grid.InsertColumn(1, u"Amount", 100);
    int stored = 500;
    for (int row = 0; row < 2; ++row) {
        m_Grid.InsertItem(row, row);
        m_Grid.SetCell(row, 0, PGK_READONLY, row == 0 ? u"Gold" : u"Wood");
        m_Grid.SetCell(row, 1, PGK_INTEGER, u"500");
    }
    // -5 is a whole number, so the grid accepts and stores it; the refusal is the page's own rule.
    // The handler then writes 500 back with SetCell, which notifies no one and so can't call this
    // handler again.
    onChange = [&](const NMPROPERTYGRID& change) {
        const std::u16string value = m_Grid.GetCellValue(change.iItem, 1);
        const int amount = std::stoi(std::string(value.begin(), value.end()));
        if (amount < 0) {
            const std::string text = std::to_string(stored);
            m_Grid.SetCell(change.iItem, 1, PGK_INTEGER, std::u16string(text.begin(), text.end()));
        } else {
            stored = amount;
        }
    };
    Drive::SetGridCell(Drive::Control(m_Page, kGridId), 0, 1, u"-5");
    EXPECT_EQ(m_Grid.GetCellValue(0, 1), u"500");
    EXPECT_EQ(CListViewCtrl(m_Grid).GetItemText(0, 1), u"500");
    Drive::SetGridCell(Drive::Control(m_Page, kGridId), 0, 1, u"750");
    EXPECT_EQ(m_Grid.GetCellValue(0, 1), u"750");
    EXPECT_EQ(stored, 750);
    Platform::ExpectViolations notANumber("win.drive.value");
    Drive::SetGridCell(Drive::Control(m_Page, kGridId), 1, 1, u"12x");
    EXPECT_EQ(notANumber.Count(), 1u);
    // The edits to -5 and 750 were both reported, the first although it was refused afterwards;
    // "12x" never got that far.
    EXPECT_EQ(m_Changes.size(), 2u);
}

// Three players against each other: the cell at row r, column c holds a colour list for the pair,
// and the page copies each edit to the mirrored cell.
TEST_F(PropertyGridTest, ACellCanDropDownAListWindowOfThePagesOwn) {
    // The diplomacy grid: a colour list per cell, symmetric once edited.
    m_Grid.InsertColumn(0, u"ID", 28);
    for (int column = 1; column <= 3; ++column) m_Grid.InsertColumn(column, std::u16string(1, u'0' + column), 44);
    const COLORREF colours[] = {0x000000FF, 0x00FFFFFF, 0x00FFC0C0, 0x00C0FFC0, 0x0000FF00};
    std::vector<CListBox> pickers;
    for (int row = 0; row < 3; ++row) {
        m_Grid.InsertItem(row, row + 1);
        for (int column = 1; column <= 3; ++column) {
            // A player's own column gets no list, so the diagonal cells keep the read-only kind
            // they were inserted with.
            if (column == row + 1) continue;
            CListBox picker;
            picker.Create(m_Page, RECT{0, 0, 60, 80}, {}, WS_CHILD | WS_BORDER | LBS_OWNERDRAWFIXED | LBS_NOTIFY);
            // An owner-drawn list box without LBS_HASSTRINGS keeps the LPARAM as the entry's item
            // data, which is how GetCellChoiceData can answer the colour.
            for (COLORREF colour : colours) picker.SendMessage(LB_ADDSTRING, 0, static_cast<LPARAM>(colour));
            m_Grid.SetCellList(row, column, picker, 1);
            // Column in the high word, player number in the low word: row 0, column 3 gives 3 *
            // 65536 + 1.
            m_Grid.SetCellKey(row, column, column * 65536 + row + 1);
            pickers.push_back(picker);
        }
    }
    onChange = [&](const NMPROPERTYGRID& change) {
        const int i = static_cast<int>(change.lParam >> 16);
        const int j = static_cast<int>(change.lParam & 0xFFFF);
        // For that key i is 3 and j is 1, so the mirror is row 2, column 1. The row is one less
        // than the player because rows count from 0; the column is not, because column 0 holds the
        // ID. The mirrored cell keeps its own list window and takes over just the index.
        m_Grid.SetCellList(i - 1, j, m_Grid.GetCellListWindow(i - 1, j), m_Grid.GetCellChoice(change.iItem, change.iSubItem));
    };
    Drive::SetGridCell(Drive::Control(m_Page, kGridId), 0, 3, u"4");
    ASSERT_EQ(m_Changes.size(), 1u);
    EXPECT_EQ(m_Changes[0].key, 3 * 65536 + 1);
    // Entry 4 is the last of the five colours.
    EXPECT_EQ(m_Grid.GetCellChoiceData(0, 3), 0x0000FF00u);
    EXPECT_EQ(CListBox(m_Grid.GetCellListWindow(0, 3)).GetCurSel(), 4);
    EXPECT_EQ(m_Grid.GetCellChoice(2, 1), 4) << "the mirrored cell follows";
    EXPECT_EQ(m_Grid.GetCellValue(2, 1), u"4");

    Platform::ExpectViolations outside("win.drive.value");
    // The five entries run from 0 to 4, so 5 is just past the end, and a sign is refused whatever
    // number follows.
    Drive::SetGridCell(Drive::Control(m_Page, kGridId), 0, 2, u"5");
    Drive::SetGridCell(Drive::Control(m_Page, kGridId), 0, 2, u"-1");
    EXPECT_EQ(outside.Count(), 2u);
    Platform::ExpectViolations diagonal("win.drive.value");
    Drive::SetGridCell(Drive::Control(m_Page, kGridId), 1, 2, u"1");
    EXPECT_EQ(diagonal.Count(), 1u) << "the cell of a player's own column is read-only";
}

}  // namespace
