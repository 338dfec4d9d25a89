/*
 * Runs the property list inside real test dialogs, over an owner-drawn list box, a list view and a
 * window of its own class. The fixture builds a filled list and writes each notification to the
 * parent into m_Notes, so a test can compare both the order of events and the values seen at that
 * moment. Changes go in two ways: through the control's methods, which must leave the notes empty,
 * and through Drive::SetProperty, which acts as the user. Misuse is checked by counting reports
 * under their codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Common/Violations.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/PropertyList/PropertyList.h"
#include "Platform/Win/Ui/PropertyList/PropertyListModel.h"
#include "Platform/Win/Ui/tests/WinTestSupport.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

constexpr int kPropertiesDialog = 223;
constexpr int kListId = 1009;

// The entity property dialog's list: "Options" with the type and a disabled
// ID, "Properties" with a player list, a script name, a position and a
// True/False item.
class PropertyListTest : public ::testing::Test {
protected:
    // The order matters: the parent's answer is set before the dialog is created, the list is
    // taken over once the dialog exists, and the notes are cleared last so that each test starts
    // from none.
    void SetUp() override {
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        ASSERT_NE(m_Owner.Create(nullptr, RECT{0, 0, 800, 600}, u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
        m_Dialog.answer = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
            if (message == WM_NOTIFY) {
                const auto* item = reinterpret_cast<const NMPROPERTYITEM*>(lParam);
                if (item->hdr.code == PIN_ITEMCHANGING) {
                    // The value is read back while the parent is being asked, so the note proves
                    // that the old value is still in place at that point.
                    m_Notes.push_back("changing " + Name(item->prop) + " to " + Utf8(item->newValue) + " from " +
                                      Utf8(m_List.GetItemValue(item->prop, 256)));
                    // A non-zero result refuses the change; tests switch this with m_Refuse.
                    result = m_Refuse ? TRUE : FALSE;
                    return true;
                }
                if (item->hdr.code == PIN_ITEMCHANGED) {
                    m_Notes.push_back("changed " + Name(item->prop) + " to " + Utf8(m_List.GetItemValue(item->prop, 256)));
                    return true;
                }
            }
            // Owner drawing goes on to the list.
            BOOL reflected = TRUE;
            // Without this the draw requests would stop at the dialog and the kit would paint no
            // rows. The flag returned tells whether the message was dealt with.
            result = ReflectNotifications(m_Dialog, message, wParam, lParam, reflected);
            return reflected != FALSE;
        };
        ASSERT_NE(m_Dialog.Create(m_Owner), nullptr);
        m_Dialog.ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_List.SubclassWindow(m_Dialog.GetDlgItem(kListId)));
        m_List.SetExtendedListStyle(PLS_EX_CATEGORIZED);
        // Both categories are added before any item, so the items of Options have to be inserted
        // ahead of Properties rather than appended.
        m_Options = m_List.AddCategory(u"Options");
        m_Properties = m_List.AddCategory(u"Properties");
        m_Type = m_List.AddItem(m_Options, u"Type", PROPKIND_TEXT, u"PB_Farm1");
        m_Id = m_List.AddItem(m_Options, u"ID", PROPKIND_INTEGER, u"65537");
        m_List.EnableItem(m_Id, FALSE);
        m_Player = m_List.AddItem(m_Properties, u"PlayerID", PROPKIND_LIST, u"3",
                                  {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"});
        m_Name = m_List.AddItem(m_Properties, u"Script name", PROPKIND_TEXT, u"Farm");
        m_Size = m_List.AddItem(m_Properties, u"Size", PROPKIND_READONLY, u"12");
        m_Visible = m_List.AddItem(m_Properties, u"Visible", PROPKIND_BOOL, u"True");
        m_Amount = m_List.AddItem(m_Properties, u"Amount", PROPKIND_INTEGER, u"10000");
        // Lets anything still queued by the setup arrive before the notes are cleared.
        Drive::PumpPending();
        m_Notes.clear();
    }
    void TearDown() override { SetResourceLanguage(0); }

    // Turns each unit into one char, which is right for the plain ASCII names and values used in
    // the notes.
    static std::string Utf8(std::u16string_view text) { return std::string(text.begin(), text.end()); }
    std::string Name(HPROPERTY item) const { return Utf8(m_List.GetItemName(item)); }

    // Declared first and therefore destroyed last, so the session outlasts the windows below it.
    Drive::Session m_Session;
    CLoggingWindow m_Owner;
    CTestDialog m_Dialog{kPropertiesDialog};
    CPropertyListCtrl m_List;
    std::vector<std::string> m_Notes;
    bool m_Refuse = false;
    HPROPERTY m_Options = nullptr;
    HPROPERTY m_Properties = nullptr;
    HPROPERTY m_Type = nullptr;
    HPROPERTY m_Id = nullptr;
    HPROPERTY m_Player = nullptr;
    HPROPERTY m_Name = nullptr;
    HPROPERTY m_Size = nullptr;
    HPROPERTY m_Visible = nullptr;
    HPROPERTY m_Amount = nullptr;
};

// Checks the order, kinds, values and flags of the fixture's items, then that values set by code
// are stored or refused without a notification.
TEST_F(PropertyListTest, ItemsStandUnderTheirCategoriesWithTheirKindsAndValues) {
    std::vector<std::u16string> order;
    for (int i = 0; i < m_List.GetCount(); ++i) order.push_back(m_List.GetItemName(m_List.GetProperty(i)));
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Options", u"Type", u"ID", u"Properties", u"PlayerID",
                                                  u"Script name", u"Size", u"Visible", u"Amount"}));
    // A late item of the first category still goes under it.
    const HPROPERTY late = m_List.AddItem(m_Options, u"Late", PROPKIND_TEXT, u"x");
    // Options, Type and ID hold positions 0 to 2, so the new item lands at 3 and pushes Properties
    // down.
    EXPECT_EQ(m_List.GetProperty(3), late);
    EXPECT_EQ(m_List.GetItemCategory(late), m_Options);
    EXPECT_EQ(m_List.FindProperty(u"PlayerID"), m_Player);
    // Type exists, but under Options, so a search limited to Properties must miss it.
    EXPECT_EQ(m_List.FindProperty(u"Type", m_Properties), nullptr);

    struct SCase {
        HPROPERTY item;
        int kind;
        const char16_t* value;
        bool enabled;
    };
    // One item of each kind, with the disabled ID to show that a disabled item can still be read
    // and a category to show that it reads as empty.
    const SCase cases[] = {
        {m_Type, PROPKIND_TEXT, u"PB_Farm1", true},    {m_Id, PROPKIND_INTEGER, u"65537", false},
        {m_Player, PROPKIND_LIST, u"3", true},         {m_Name, PROPKIND_TEXT, u"Farm", true},
        {m_Size, PROPKIND_READONLY, u"12", true},      {m_Visible, PROPKIND_BOOL, u"True", true},
        {m_Options, PROPKIND_CATEGORY, u"", true},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(m_List.GetItemKind(c.item), c.kind);
        EXPECT_EQ(m_List.GetItemValue(c.item, 256), c.value);
        EXPECT_EQ(m_List.IsItemEnabled(c.item) != FALSE, c.enabled);
    }
    EXPECT_EQ(m_List.GetItemChoice(m_Player), 3);
    EXPECT_TRUE(m_List.SetItemData(m_Name, 0x1234));
    EXPECT_EQ(m_List.GetItemData(m_Name), 0x1234);

    // Code changes notify no one.
    EXPECT_TRUE(m_List.SetItemValue(m_Name, u"Farm 2"));
    EXPECT_TRUE(m_List.SetItemChoice(m_Player, 8));
    // Code may write the word in any case; the value reads back below as "False", because the item
    // keeps a flag and not the text.
    EXPECT_TRUE(m_List.SetItemValue(m_Visible, u"false"));
    EXPECT_TRUE(m_List.SetItemValue(m_Amount, u"-12"));
    // The refused text must not disturb the -12 stored just before.
    EXPECT_FALSE(m_List.SetItemValue(m_Amount, u"12abc"));
    EXPECT_EQ(m_List.GetItemValue(m_Amount, 256), u"-12");
    EXPECT_FALSE(m_List.SetItemValue(m_Player, u"9"));
    EXPECT_EQ(m_List.GetItemChoice(m_Player), -1) << "an unknown choice leaves the list without one";
    // A notification that was only queued would arrive here, so the empty notes cover late ones as
    // well.
    Drive::PumpPending();
    EXPECT_TRUE(m_Notes.empty());
    EXPECT_EQ(m_List.GetItemValue(m_Visible, 256), u"False");
}

// Reads one long value through several buffer sizes, then a character of two units at the edge,
// then buffers of no size.
TEST_F(PropertyListTest, ReadingKeepsAtMostOneCharacterLessThanTheBuffer) {
    const std::u16string longName(600, u'n');
    m_List.SetItemValue(m_Name, longName);
    EXPECT_EQ(m_List.GetItemValue(m_Name, 256).size(), 255u);
    EXPECT_EQ(m_List.GetItemValue(m_Name, 511).size(), 510u);
    // A buffer of one has room for the closing zero alone.
    EXPECT_EQ(m_List.GetItemValue(m_Name, 1), u"");
    // Filled with x so that a write too far shows: with max 3 the call writes two letters and a
    // zero, and the fourth place must keep its x.
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_TRUE(m_List.GetItemValue(m_Name, buffer, 3));
    EXPECT_EQ(std::u16string(buffer), u"nn");
    EXPECT_EQ(buffer[3], u'x') << "nothing is written past the buffer";
    // A character made of two units is not cut in half.
    m_List.SetItemValue(m_Name, u"ab\U0001F600");
    // The text is four units long. A max of 4 leaves room for three, which would split the pair,
    // so two remain; a max of 5 holds all four.
    EXPECT_EQ(m_List.GetItemValue(m_Name, 4), u"ab");
    EXPECT_EQ(m_List.GetItemValue(m_Name, 5), u"ab\U0001F600");

    Platform::ExpectViolations empty("win.property.buffer");
    EXPECT_FALSE(m_List.GetItemValue(m_Name, buffer, 0));
    // The n is left over from the earlier read; with max 0 not even the closing zero may be
    // written.
    EXPECT_EQ(buffer[0], u'n') << "a buffer of no characters is left alone";
    EXPECT_EQ(m_List.GetItemValue(m_Name, 0), u"");
    // One report from each overload, as the one returning a string passes its 0 on to the other.
    EXPECT_EQ(empty.Count(), 2u);
}

// Each accepted edit must leave two notes, the first with the old value still in place and the
// second with the new one; a refused edit leaves just the first.
TEST_F(PropertyListTest, AUsersEditAsksFirstAndARefusalKeepsTheValue) {
    Drive::SetProperty(Drive::Control(m_Dialog, kListId), u"Script name", u"Mill");
    EXPECT_EQ(m_Notes, (std::vector<std::string>{"changing Script name to Mill from Farm", "changed Script name to Mill"}));
    m_Notes.clear();
    // This form names the category as well as the item.
    Drive::SetProperty(Drive::Control(m_Dialog, kListId), u"Properties", u"PlayerID", u"5");
    Drive::SetProperty(Drive::Control(m_Dialog, kListId), u"Visible", u"False");
    Drive::SetProperty(Drive::Control(m_Dialog, kListId), u"Amount", u"-250");
    EXPECT_EQ(m_Notes, (std::vector<std::string>{"changing PlayerID to 5 from 3", "changed PlayerID to 5",
                                                 "changing Visible to False from True", "changed Visible to False",
                                                 "changing Amount to -250 from 10000", "changed Amount to -250"}));

    m_Notes.clear();
    m_Refuse = true;
    Drive::SetProperty(Drive::Control(m_Dialog, kListId), u"Script name", u"Bakery");
    EXPECT_EQ(m_Notes, (std::vector<std::string>{"changing Script name to Bakery from Mill"}));
    // Mill comes from the first edit of this test, so the refusal kept the latest value and not
    // the fixture's.
    EXPECT_EQ(m_List.GetItemValue(m_Name, 256), u"Mill");
}

// Every refused edit must give exactly one report under the expected code, leave the value alone
// and never reach the parent.
TEST_F(PropertyListTest, TheDriveEditsOnlyWhatAUserCould) {
    struct SCase {
        const char16_t* name;
        const char16_t* value;
        const char* code;
    };
    // The lower-case "true" is refused here although SetItemValue takes it, since a user can only
    // pick the exact words.
    const SCase cases[] = {
        {u"ID", u"7", "win.drive.touch"},              // disabled
        {u"Size", u"13", "win.drive.value"},           // read-only
        {u"PlayerID", u"9", "win.drive.value"},        // not a choice
        {u"Amount", u"12abc", "win.drive.value"},      // not a whole number
        {u"Amount", u"99999999999", "win.drive.value"},  // too large
        {u"Visible", u"true", "win.drive.value"},      // only "True" or "False"
        {u"Visible", u"1", "win.drive.value"},
        {u"Options", u"x", "win.drive.item"},          // a category is no item
        {u"Nothing", u"x", "win.drive.item"},
    };
    for (const SCase& c : cases) {
        // For a name that is not in the list the handle is null and the value reads as empty, so
        // the comparison after the edit holds for that case too.
        const std::u16string before = m_List.GetItemValue(m_List.FindProperty(c.name), 256);
        Platform::ExpectViolations refused(c.code);
        Drive::SetProperty(Drive::Control(m_Dialog, kListId), c.name, c.value);
        EXPECT_EQ(refused.Count(), 1u) << Utf8(c.name) << " = " << Utf8(c.value);
        EXPECT_EQ(m_List.GetItemValue(m_List.FindProperty(c.name), 256), before);
    }
    // An impossible edit is stopped before the parent is asked, so not even a "changing" note may
    // appear.
    EXPECT_TRUE(m_Notes.empty());
    Platform::ExpectViolations other("win.drive.touch");
    Drive::SetProperty(Drive::Control(m_Dialog, 1), u"Script name", u"x");
    EXPECT_EQ(other.Count(), 1u) << "the OK button is no property list";
}

TEST_F(PropertyListTest, TheListDrawsItsRowsThroughTheOwnerDrawnListBox) {
    // Drops the calls recorded while the dialog was first shown, so that the texts below come from
    // this one repaint.
    Drive::ClearDcCalls();
    Drive::Repaint(m_List);
    std::vector<std::u16string> texts;
    for (const SDcCall& call : Drive::DcCalls(m_List)) {
        if (call.op == "DrawText") texts.push_back(call.text);
    }
    ASSERT_GE(texts.size(), 4u);
    // A category draws one text and an item draws two, name before value, so the first two rows
    // give these three texts.
    EXPECT_EQ(texts[0], u"Options");
    EXPECT_EQ(texts[1], u"Type");
    EXPECT_EQ(texts[2], u"PB_Farm1");
    // Whatever the starting width, taking 100 away may not give a negative one, as the setter
    // stops at 0.
    m_List.SetColumnWidth(m_List.GetColumnWidth() - 100);
    EXPECT_GE(m_List.GetColumnWidth(), 0);
    // The kit goes with its window.
    const HWND list = m_List;
    m_Dialog.DestroyWindow();
    EXPECT_EQ(FindPropertyList(list), nullptr);
}

// The control is built straight from the new window without SubclassWindow, which works because
// the class attaches its kit during creation.
TEST_F(PropertyListTest, APropertyListWindowOfItsOwnClassWorksAlike) {
    CPropertyListCtrl own(CreateWindowEx(0, PROPERTYLIST_CLASS, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, m_Dialog,
                                         4242));
    ASSERT_NE(own.m_hWnd, nullptr);
    const HPROPERTY item = own.AddItem(nullptr, u"Speed", PROPKIND_INTEGER, u"3");
    Drive::SetProperty(Drive::Control(m_Dialog, 4242), u"Speed", u"4");
    EXPECT_EQ(own.GetItemValue(item, 16), u"4");
    // Only the number of notes is checked, one before and one after the change: the fixture looks
    // names up in m_List, where this item's handle is unknown, so their texts would lack the name.
    EXPECT_EQ(m_Notes.size(), 2u);
}

// Stands outside the fixture because it needs another dialog, whose list is a list view, and so it
// sets up the session and the language itself.
TEST(PropertyListHostTest, AListViewShowsTheNamesAndValuesInTwoColumns) {
    Drive::Session session;
    SetResourceLanguage(LANG_ID_ENGLISH_US);
    CLoggingWindow owner;
    owner.Create(nullptr, RECT{0, 0, 600, 400}, u"Tool", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    CTestDialog page(212);
    ASSERT_NE(page.Create(owner), nullptr);
    page.ShowWindow(SW_SHOW);
    CPropertyListCtrl list;
    ASSERT_TRUE(list.SubclassWindow(page.GetDlgItem(1183)));
    // The owner is a plain frame window, whose class is none of those accepted.
    EXPECT_FALSE(CPropertyListCtrl().SubclassWindow(owner)) << "only lists can be taken over";
    const HPROPERTY category = list.AddCategory(u"Options");
    const HPROPERTY name = list.AddItem(category, u"Name", PROPKIND_TEXT, u"North Hill");
    list.AddItem(category, u"Price", PROPKIND_LIST, u"Normal", {u"Cheap", u"Normal", u"Expensive"});
    // The edit changes the model, and the check on the third row shows that it also reached the
    // view.
    Drive::SetProperty(Drive::Control(page, 1183), u"Price", u"Cheap");
    CListViewCtrl view(list);
    // Three rows: the category at 0, Name at 1 and Price at 2.
    ASSERT_EQ(view.GetItemCount(), 3);
    EXPECT_EQ(view.GetItemText(1, 0), u"Name");
    EXPECT_EQ(view.GetItemText(1, 1), u"North Hill");
    EXPECT_EQ(view.GetItemText(2, 1), u"Cheap");
    // Each row's data is the item's handle, which ties a row of the view back to the model.
    EXPECT_EQ(reinterpret_cast<HPROPERTY>(view.GetItemData(1)), name);
    SetResourceLanguage(0);
}

}  // namespace
