// The quest editor and the behaviour parameters on the sample map's quests,
// with the quest system of the fixture script, driven headless.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Quests/Quest.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "MapEditor/Dialogs/DialogValues.h"
#include "MapEditor/Dialogs/Quests/QuestBehaviorProps.h"
#include "MapEditor/Dialogs/Quests/QuestEditor.h"
#include "MapEditor/Dialogs/tests/QuestFixture.h"
#include "MapEditor/Dialogs/tests/SampleMapDialogTest.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Tools/EnterNameDialog.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/PropertyList/PropertyList.h"
#include "Script/Lua/LuaState.h"
#include "Script/Lua/LuaStateBlock.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

extern "C" {
#include <lua.h>
}

namespace MapWorldTest {
namespace {

using namespace Platform::Win;
namespace Drive = Platform::Win::Drive;
using Editor::CQuestSystemScript;

// Dialogs run modally here, so DoModal returns only once a dialog has closed. A test therefore
// registers what to do in a dialog before the call or click that opens it, acts and checks inside
// that handler, and reads the quests afterwards. Lua(), Quests() and m_Script all work on the one
// sample map, so what a handler changes is what the checks after it see.
class QuestEditorTest : public CSampleMapDialogTest {
protected:
    // A fatal failure in the base SetUp only returns from that function, so it is asked for here;
    // otherwise the fixture script would run on a map that may not have been loaded. The script
    // defines the functions that m_Script calls.
    void SetUp() override {
        CSampleMapDialogTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Lua().RunString(QuestFixture::kScript));
    }

    EScr::CLuaState& Lua() { return *World().GetScriptState(); }
    EGL::CQuestLoader& Quests() { return *Logic().GetQuestLoader(); }
    // Reads a global as text and leaves the Lua stack as it found it. lua_tostring gives null for
    // a value that is neither string nor number, which becomes an empty text. The copy is made
    // before the pop, because Lua guarantees the pointer only while the value is on the stack.
    std::string Global(const char* name) {
        lua_State* L = Lua().GetLua();
        lua_getglobal(L, name);
        const std::string text = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    static std::vector<std::string> Names(const EGL::CQuest& quest) {
        std::vector<std::string> names;
        for (const EGL::CQuestBehavior& behavior : quest.Behaviors) names.emplace_back(behavior.BehaviorName.c_str());
        return names;
    }
    // Runs the quest editor; the script acts in it and closes it.
    void RunEditor(std::function<void(HWND dialog)> script) {
        // The handler holds the script by reference, which is sound because DoModal below returns
        // before RunEditor's parameter goes out of scope. The script runs first and OK is clicked
        // last, so a script must leave the editor open and have closed the dialogs it opened.
        Drive::OnModal(Editor::kQuestDialogId, [&](HWND dialog) {
            script(dialog);
            Drive::Click(Drive::Control(dialog, IDOK));
        });
        // The callback only counts, so a test can tell how often the editor reported the map as
        // modified.
        Editor::CHelper_Quest(m_Script, Quests(), [this] { ++m_Modified; }).DoModal(nullptr);
    }
    // Adds a quest the way a user does. The handler is registered before the click, since the
    // click on Add opens the name dialog and comes back after it has closed. The text is typed as
    // given, blanks included, so trimming is left to the editor.
    static void AddQuest(HWND dialog, const char16_t* typed) {
        Drive::OnModal(Editor::kEnterNameDialogId, [typed](HWND ask) {
            EXPECT_EQ(GetWindowText(ask), u"Name");
            Drive::SetText(Drive::Control(ask, Editor::kEnterNameFieldId), typed);
            Drive::Click(Drive::Control(ask, IDOK));
        });
        Drive::Click(Drive::Control(dialog, Editor::kQuestAddId));
    }
    // Gives the entries in the order the box shows them, so a comparison checks the order as well
    // as the contents.
    static std::vector<std::u16string> ListTexts(HWND list) {
        std::vector<std::u16string> texts;
        CListBox box(list);
        for (int i = 0; i < box.GetCount(); ++i) texts.push_back(box.GetText(i));
        return texts;
    }
    // The parameter dialog on the behaviour; the script reads and acts.
    INT_PTR EditParameters(EGL::CQuestBehavior& behavior, std::function<void(CPropertyListCtrl&, Drive::Target)> script,
                           int button = IDOK) {
        // The list is handed over twice: as a control, to read items, kinds and choices, and as a
        // target, to type into it. The button is clicked after the script has run, so IDCANCEL
        // throws away what the script typed.
        Drive::OnModal(Editor::kQuestBehaviorPropsDialogId, [&](HWND dialog) {
            CPropertyListCtrl list(GetDlgItem(dialog, Editor::kQuestBehaviorPropsListId));
            script(list, Drive::Control(dialog, Editor::kQuestBehaviorPropsListId));
            Drive::Click(Drive::Control(dialog, button));
        });
        // The result is not the button's id: the tests below expect 1 after IDOK and 0 after
        // IDCANCEL.
        return Editor::CHelper_QuestBehaviorProps(m_Script, behavior).DoModal(nullptr);
    }

    Drive::Session m_Session;
    // Initialised in the fixture's constructor, which gtest runs before SetUp, so World() must
    // already give its script state by then. The functions it calls appear in that state only when
    // SetUp runs the fixture script. "en" is the language passed on to them.
    CQuestSystemScript m_Script{World().GetScriptState(), "en"};
    int m_Modified = 0;
};

// Four names are typed and two quests come of them: "Q_Harvest" without its blanks and tab, and
// "A_First". With the quest already on the map that makes the 3 counted at the end.
TEST_F(QuestEditorTest, NamesAreTrimmedAndATakenOrEmptyNameAddsNothing) {
    RunEditor([&](HWND dialog) {
        const HWND list = Drive::Control(dialog, Editor::kQuestListId);
        EXPECT_EQ(ListTexts(list), (std::vector<std::u16string>{u"Q_FindTheRock"}));
        AddQuest(dialog, u"  Q_Harvest\t ");
        AddQuest(dialog, u"Q_FindTheRock");
        AddQuest(dialog, u"   ");
        EXPECT_EQ(ListTexts(list), (std::vector<std::u16string>{u"Q_FindTheRock", u"Q_Harvest"}));
        // The new quest is shown only when an entry begins with the text as
        // typed; the blanks before "Q_Harvest" kept it from being chosen.
        EXPECT_EQ(CListBox(list).GetCurSel(), -1);
        AddQuest(dialog, u"A_First");
        // Typed without blanks, so the text matches an entry and the new quest becomes the chosen
        // one. The index is read from the box instead of being assumed, and a chosen quest enables
        // the property fields.
        EXPECT_EQ(CListBox(list).GetText(CListBox(list).GetCurSel()), u"A_First");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, Editor::kQuestTimeId)));
    });
    EXPECT_NE(Quests().FindQuest("Q_Harvest"), nullptr);
    EXPECT_NE(Quests().FindQuest("A_First"), nullptr);
    EXPECT_EQ(Quests().GetQuests().size(), 3u);
}

// Registers its own handler instead of using RunEditor, which would end with a click on OK. The
// edits go straight into the quest while the dialog is open, so there is nothing for a cancel to
// take back.
TEST_F(QuestEditorTest, ThePropertiesWriteIntoTheShownQuestAndCancelKeepsThem) {
    Drive::OnModal(Editor::kQuestDialogId, [&](HWND dialog) {
        // Nothing chosen: the properties are disabled and no behaviour shows.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, Editor::kQuestDescriptionId)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, Editor::kQuestAddBehaviorId)));
        EXPECT_EQ(CListViewCtrl(GetDlgItem(dialog, Editor::kQuestBehaviorListId)).GetItemCount(), 0);
        // Choosing the quest fills the fields from it; the values checked next are those of the
        // sample map.
        Drive::SelectListBox(Drive::Control(dialog, Editor::kQuestListId), u"Q_FindTheRock");
        EXPECT_EQ(GetWindowText(GetDlgItem(dialog, Editor::kQuestTimeId)), u"600");
        EXPECT_EQ(GetWindowText(GetDlgItem(dialog, Editor::kQuestDescriptionId)), u"Find the rock at the foot of the cliff in the north.");
        // The combo box counts from 0 and players from 1, so giver 2 is shown at index 1.
        EXPECT_EQ(CComboBox(GetDlgItem(dialog, Editor::kQuestGiverId)).GetCurSel(), 1);
        EXPECT_EQ(CListViewCtrl(GetDlgItem(dialog, Editor::kQuestBehaviorListId)).GetItemCount(), 2);

        const Drive::Target time = Drive::Control(dialog, Editor::kQuestTimeId);
        // The quest is read while the dialog is still open, which shows that a change of text is
        // written at once. Only the leading digits count: "45s" gives 45, and "abc", with no
        // digits, gives 0.
        Drive::SetText(time, u"45s");
        EXPECT_EQ(Quests().FindQuest("Q_FindTheRock")->QuestTime, 45);
        Drive::SetText(time, u"abc");
        EXPECT_EQ(Quests().FindQuest("Q_FindTheRock")->QuestTime, 0);
        // A last value that differs from the 600 at the start and from both trials, so the check
        // after closing can only be met by this edit.
        Drive::SetText(time, u"120");
        Drive::SetText(Drive::Control(dialog, Editor::kQuestFailureMessageId), u"Too late.");
        Drive::SelectCombo(Drive::Control(dialog, Editor::kQuestReceiverId), u"Player 4");
        Drive::Click(Drive::Control(dialog, Editor::kQuestHiddenId));
        // The dialog has no Cancel button: closing it cancels.
        Drive::Close(dialog);
    });
    // Opened directly, since the handler above closes the dialog itself.
    Editor::CHelper_Quest(m_Script, Quests(), [this] { ++m_Modified; }).DoModal(nullptr);
    const EGL::CQuest& quest = *Quests().FindQuest("Q_FindTheRock");
    EXPECT_EQ(quest.QuestTime, 120);
    EXPECT_STREQ(quest.FailureMessage.c_str(), "Too late.");
    EXPECT_EQ(quest.QuestReceiver, 4);
    EXPECT_TRUE(quest.QuestHidden);
    EXPECT_EQ(quest.QuestGiver, 2) << "untouched";
    // Several fields were edited, yet the callback ran once for the whole session.
    EXPECT_EQ(m_Modified, 1) << "Cancel marks the map modified too";
}

// The order of the remaining behaviours is not kept. From A, B, C, deleting row 1 moves C into its
// place and leaves A, C; deleting row 0 leaves C, B; deleting row 2 removes the last one itself
// and leaves A, B.
TEST_F(QuestEditorTest, DeletingABehaviourPutsTheLastInItsPlace) {
    EGL::CQuest& quest = *Quests().FindQuest("Q_FindTheRock");
    for (const auto& [row, expected] : std::vector<std::pair<int, std::vector<std::string>>>{
             {1, {"A", "C"}}, {0, {"C", "B"}}, {2, {"A", "B"}}}) {
        // Set afresh on each pass, because the pass before has deleted one of the three.
        quest.Behaviors = {EGL::CQuestBehavior("A"), EGL::CQuestBehavior("B"), EGL::CQuestBehavior("C")};
        // The row is captured as a copy under its own name, since C++17 does not let a lambda
        // capture a structured binding directly.
        RunEditor([row = row](HWND dialog) {
            Drive::SelectListBox(Drive::Control(dialog, Editor::kQuestListId), u"Q_FindTheRock");
            Drive::ClickListRow(Drive::Control(dialog, Editor::kQuestBehaviorListId), row);
            Drive::Click(Drive::Control(dialog, Editor::kQuestDeleteBehaviorId));
        });
        EXPECT_EQ(Names(quest), expected) << row;
    }
    // Deleting the quest itself.
    RunEditor([](HWND dialog) {
        // This removes the quest that the reference above names, so the reference must not be read
        // from here on.
        Drive::SelectListBox(Drive::Control(dialog, Editor::kQuestListId), u"Q_FindTheRock");
        Drive::Click(Drive::Control(dialog, Editor::kQuestDeleteId));
        EXPECT_EQ(CListBox(GetDlgItem(dialog, Editor::kQuestListId)).GetCount(), 0);
        // With the only quest gone nothing is chosen, and the fields go back to being disabled.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, Editor::kQuestTimeId)));
    });
    EXPECT_TRUE(Quests().GetQuests().empty());
}

// One click on Add can run two dialogs in turn, the chooser and then the parameter dialog, and the
// behaviour joins the quest only when both are confirmed. The four clicks cover: nothing chosen,
// parameters cancelled, parameters confirmed, and no parameters to ask for.
TEST_F(QuestEditorTest, ABehaviourIsAddedOnlyAfterItsParametersAreConfirmed) {
    RunEditor([&](HWND dialog) {
        Drive::SelectListBox(Drive::Control(dialog, Editor::kQuestListId), u"Q_FindTheRock");
        // OK in the chooser with nothing chosen adds nothing.
        Drive::OnModal(Editor::kBehaviorChooserDialogId, [](HWND chooser) {
            // The box lists the names alphabetically, whereas the fixture script has
            // Reprisal_Everything last. A row in the box is therefore not the behaviour's index in
            // the script.
            EXPECT_EQ(ListTexts(GetDlgItem(chooser, Editor::kBehaviorChooserListId)),
                      (std::vector<std::u16string>{u"Goal_EntityFound", u"Reprisal_Everything", u"Reward_Prestige",
                                                   u"Trigger_Always"}));
            Drive::Click(Drive::Control(chooser, IDOK));
        });
        Drive::Click(Drive::Control(dialog, Editor::kQuestAddBehaviorId));
        // Chosen, its description shown, then its parameters cancelled.
        Drive::OnModal(Editor::kBehaviorChooserDialogId, [](HWND chooser) {
            Drive::SelectListBox(Drive::Control(chooser, Editor::kBehaviorChooserListId), u"Reward_Prestige");
            // The fixture puts the language before the description, so the "en: " shows that the
            // language given to m_Script reaches the script.
            EXPECT_EQ(GetWindowText(GetDlgItem(chooser, Editor::kBehaviorChooserTextId)),
                      u"en: Prestige points for the receiver.");
            Drive::Click(Drive::Control(chooser, IDOK));
        });
        // Registered before the click as well, because both dialogs open and close within that one
        // click.
        Drive::OnModal(Editor::kQuestBehaviorPropsDialogId, [](HWND props) { Drive::Click(Drive::Control(props, IDCANCEL)); });
        Drive::Click(Drive::Control(dialog, Editor::kQuestAddBehaviorId));
        // Chosen by a double click and confirmed with its points.
        Drive::OnModal(Editor::kBehaviorChooserDialogId, [](HWND chooser) {
            Drive::SelectListBox(Drive::Control(chooser, Editor::kBehaviorChooserListId), u"Reward_Prestige");
            // This is what a list box sends its parent on a double click: the id in the low word,
            // the notification in the high word and its handle as the last argument. It has to
            // close the chooser by itself, as this handler clicks no OK.
            SendMessage(chooser, WM_COMMAND, MAKEWPARAM(Editor::kBehaviorChooserListId, LBN_DBLCLK),
                        reinterpret_cast<LPARAM>(GetDlgItem(chooser, Editor::kBehaviorChooserListId)));
        });
        Drive::OnModal(Editor::kQuestBehaviorPropsDialogId, [](HWND props) {
            EXPECT_EQ(GetWindowText(props), u"Reward_Prestige");
            Drive::SetProperty(Drive::Control(props, Editor::kQuestBehaviorPropsListId), u"Points", u"25");
            Drive::Click(Drive::Control(props, IDOK));
        });
        Drive::Click(Drive::Control(dialog, Editor::kQuestAddBehaviorId));
        // A behaviour without parameters needs no confirmation.
        Drive::OnModal(Editor::kBehaviorChooserDialogId, [](HWND chooser) {
            Drive::SelectListBox(Drive::Control(chooser, Editor::kBehaviorChooserListId), u"Trigger_Always");
            // The fixture declares no parameters for Trigger_Always, so no handler for the
            // parameter dialog is registered here.
            Drive::Click(Drive::Control(chooser, IDOK));
        });
        Drive::Click(Drive::Control(dialog, Editor::kQuestAddBehaviorId));
        // Two behaviours from the map, one confirmed Reward_Prestige and Trigger_Always. The empty
        // choice and the cancelled one left no row.
        EXPECT_EQ(CListViewCtrl(GetDlgItem(dialog, Editor::kQuestBehaviorListId)).GetItemCount(), 4);
    });
    const EGL::CQuest& quest = *Quests().FindQuest("Q_FindTheRock");
    EXPECT_EQ(Names(quest), (std::vector<std::string>{"Goal_EntityFound", "Reward_Prestige", "Reward_Prestige",
                                                      "Trigger_Always"}));
    // Index 2 is the behaviour added with 25 points; index 1 is the map's own Reward_Prestige. The
    // size is asserted first, so that a missing parameter ends the test before it is indexed.
    ASSERT_EQ(quest.Behaviors[2].Parameters.size(), 1u);
    EXPECT_STREQ(quest.Behaviors[2].Parameters[0].c_str(), "25");
}

// The colour follows from the type modulo 4. The fixture's types 0, 1 and 2 stand for themselves,
// and 7 has the low bits 3, the fourth colour. "Unknown" is not in the script, which answers 0 for
// it, so it shares the colour of Goal_EntityFound.
TEST_F(QuestEditorTest, BehaviourRowsAreColouredByTheTwoLowBitsOfTheirType) {
    EGL::CQuest& quest = *Quests().FindQuest("Q_FindTheRock");
    quest.Behaviors = {EGL::CQuestBehavior("Goal_EntityFound"), EGL::CQuestBehavior("Reward_Prestige"),
                       EGL::CQuestBehavior("Trigger_Always"), EGL::CQuestBehavior("Reprisal_Everything"),
                       EGL::CQuestBehavior("Unknown")};
    RunEditor([](HWND dialog) {
        Drive::SelectListBox(Drive::Control(dialog, Editor::kQuestListId), u"Q_FindTheRock");
        const HWND list = GetDlgItem(dialog, Editor::kQuestBehaviorListId);
        // Cleared after the quest is chosen and before the repaint, so the calls read below come
        // from this one drawing and not from the filling of the list.
        Drive::ClearDcCalls();
        Drive::Repaint(list);
        const std::vector<std::pair<std::u16string, COLORREF>> expected = {
            {u"Goal_EntityFound", RGB(210, 255, 255)}, {u"Reward_Prestige", RGB(192, 192, 255)},
            {u"Trigger_Always", RGB(224, 255, 224)},   {u"Reprisal_Everything", RGB(255, 224, 192)},  // type 7
            {u"Unknown", RGB(210, 255, 255)}};
        for (const auto& [name, colour] : expected) {
            bool drawn = false;
            for (const SDcCall& call : Drive::DcCalls(list)) {
                // A row is found by the text it draws, and the background colour is the one in
                // force at that call.
                if (call.op != "ExtTextOut" || call.text != name) continue;
                drawn = true;
                EXPECT_EQ(call.state.backColour, colour) << Tw::Utf16ToUtf8(name);
            }
            // The colour is compared only where the text was drawn; without this check a row that
            // never appeared would pass.
            EXPECT_TRUE(drawn) << Tw::Utf16ToUtf8(name);
        }
    });
}

TEST_F(QuestEditorTest, ADoubleClickEditsABehavioursParametersInPlace) {
    RunEditor([&](HWND dialog) {
        Drive::SelectListBox(Drive::Control(dialog, Editor::kQuestListId), u"Q_FindTheRock");
        Drive::OnModal(Editor::kQuestBehaviorPropsDialogId, [](HWND props) {
            const Drive::Target list = Drive::Control(props, Editor::kQuestBehaviorPropsListId);
            EXPECT_EQ(CPropertyListCtrl(list).GetItemValue(CPropertyListCtrl(list).FindProperty(u"Entity"), 256),
                      u"CliffRock");
            // Only the player is changed. The entity must come back as it was, which shows that OK
            // writes the whole parameter list and not just the edited item.
            Drive::SetProperty(list, u"Player", u"2");
            Drive::Click(Drive::Control(props, IDOK));
        });
        // The last argument makes it a double click, here on row 0, the map's Goal_EntityFound.
        Drive::ClickListRow(Drive::Control(dialog, Editor::kQuestBehaviorListId), 0, 0, true);
    });
    const EGL::CQuestBehavior& goal = Quests().FindQuest("Q_FindTheRock")->Behaviors[0];
    ASSERT_EQ(goal.Parameters.size(), 2u);
    EXPECT_STREQ(goal.Parameters[0].c_str(), "CliffRock");
    EXPECT_STREQ(goal.Parameters[1].c_str(), "2");
}

// The behaviour is brought to the number of parameters the script declares when the dialog takes
// it over, not when OK is clicked. Goal_EntityFound declares two, so "surplus" is gone even after
// a cancel, while the values that remain are untouched.
TEST_F(QuestEditorTest, TheParameterListTakesTheDeclaredLengthEvenWhenCancelled) {
    EGL::CQuestBehavior goal("Goal_EntityFound");
    goal.Parameters = {"SampleRock", "3", "surplus"};
    EXPECT_EQ(EditParameters(
                  goal,
                  [&](CPropertyListCtrl& list, Drive::Target) {
                      // The list is 200 pixels wider than the template has it.
                      RECT shown{};
                      GetWindowRect(list, &shown);
                      // These are dialog units, left, top, right and bottom. MapDialogRect turns
                      // them into pixels by the dialog's own font, so the comparison holds
                      // whatever the font's size.
                      RECT designed{4, 4, 173, 154};
                      MapDialogRect(GetParent(list), &designed);
                      EXPECT_EQ(shown.Width(), designed.Width() + Editor::kQuestBehaviorPropsExtraWidth);
                      EXPECT_EQ(GetWindowText(GetParent(list)), u"Goal_EntityFound");
                      EXPECT_EQ(list.GetItemValue(list.FindProperty(u"Player"), 256), u"3");
                  },
                  IDCANCEL),
              0);
    EXPECT_EQ(goal.Parameters.size(), 2u);
    EXPECT_STREQ(goal.Parameters[1].c_str(), "3");

    // Missing parameters come as empty texts; "abc" is player 0.
    EGL::CQuestBehavior reward("Reward_Prestige");
    // The behaviour starts with no parameters at all, and the script declares one. Its empty text
    // is confirmed unedited in an integer item, which writes it back as "0".
    EXPECT_EQ(EditParameters(reward, [](CPropertyListCtrl& list, Drive::Target) {
                  EXPECT_EQ(list.GetItemKind(list.FindProperty(u"Points")), PROPKIND_INTEGER);
              }),
              1);
    EXPECT_EQ(reward.Parameters.size(), 1u);
    EXPECT_STREQ(reward.Parameters[0].c_str(), "0");
    goal.Parameters = {"", "abc"};
    EditParameters(goal, [](CPropertyListCtrl& list, Drive::Target) {
        EXPECT_EQ(list.GetItemValue(list.FindProperty(u"Player"), 256), u"0");
    });
}

TEST_F(QuestEditorTest, EveryParameterTypeOffersItsChoices) {
    // Entities whose script names begin with a number other than 0 are not
    // offered; a territory parameter of "---" chooses the last entry.
    for (const char* name : {"12abc", "0abc", "abc"}) {
        EGL::CEntityCreator creator;
        // The type is looked up by name, so the test doesn't depend on the number behind "D_Rock".
        // All three entities share type and position and differ only in their script names.
        creator.EntityType = Tw::GetIDManagerByKey(0x68D5322Du)->GetIDByName("D_Rock");
        creator.Position = EGL::C2DVector(3000, 3000);
        creator.Name = name;
        Logic().CreateEntity(creator, true);
    }
    EGL::CQuestBehavior goal("Goal_EntityFound");
    goal.Parameters = {"0abc", "12"};
    EditParameters(goal, [](CPropertyListCtrl& list, Drive::Target) {
        const std::vector<std::u16string> names = list.GetItemChoices(list.FindProperty(u"Entity"));
        // What counts is the number a name begins with: 12 for "12abc", which drops it, and 0 for
        // both "0abc" and "abc", which keeps them.
        EXPECT_EQ(std::count(names.begin(), names.end(), u"12abc"), 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), u"0abc"), 1);
        EXPECT_EQ(std::count(names.begin(), names.end(), u"abc"), 1);
        EXPECT_EQ(std::count(names.begin(), names.end(), u"CliffRock"), 1);
        EXPECT_EQ(list.GetItemValue(list.FindProperty(u"Entity"), 256), u"0abc");
        EXPECT_EQ(list.GetItemValue(list.FindProperty(u"Player"), 256), u"") << "there is no player 12";
    });

    // The dialog above has already written to the log. It is emptied so that the comparison at the
    // end sees only the calls of the next dialog.
    Lua().RunString("QuestCalls = ''");
    EGL::CQuestBehavior everything("Reprisal_Everything");
    // One value for each of the twelve parameters, in the order the fixture declares them from
    // "Quest" to "Free". Those before the last are entries their lists offer, so the loop below
    // can expect each to be shown unchanged.
    everything.Parameters = {"Q_FindTheRock", "G_Iron", "B_Tavern", "East", "Baron", "Clothes",
                             "Allied", "---", "U_Trader", "G_Bread", "Option2", "free text"};
    std::vector<std::pair<std::string, std::vector<std::u16string>>> offered;
    EditParameters(everything, [&](CPropertyListCtrl& list, Drive::Target) {
        for (int i = 0; i < list.GetCount(); ++i) {
            const HPROPERTY item = list.GetProperty(i);
            // Category rows are headings and have no parameter. Skipping them before anything is
            // stored keeps offered.size() equal to the index of the parameter being looked at.
            if (list.GetItemKind(item) == PROPKIND_CATEGORY) continue;
            EXPECT_EQ(Tw::Utf16ToUtf8(list.GetItemValue(item, 256)), everything.Parameters[offered.size()].c_str())
                << Tw::Utf16ToUtf8(list.GetItemName(item));
            offered.emplace_back(Tw::Utf16ToUtf8(list.GetItemName(item)), list.GetItemChoices(item));
        }
    });
    // Asserted, because the lines below index up to 11.
    ASSERT_EQ(offered.size(), 12u);
    EXPECT_EQ(offered[0].second, (std::vector<std::u16string>{u"Q_FindTheRock"}));
    EXPECT_EQ(offered[1].second.size(), 11u);
    EXPECT_EQ(offered[1].second.front(), u"G_Gold");
    EXPECT_EQ(offered[2].second.size(), 38u);
    EXPECT_EQ(offered[2].second.back(), u"B_SheepPasture");
    EXPECT_EQ(offered[3].second, (std::vector<std::u16string>{u"West", u"East", u"Valley", u"Highland", u"WestMeadow", u"EastMeadow"}));
    EXPECT_EQ(offered[4].second, (std::vector<std::u16string>{u"Knight", u"Baron", u"Earl"}));
    EXPECT_EQ(offered[5].second, (std::vector<std::u16string>{u"Food", u"Clothes", u"Hygiene"}));
    // A script table is read from its lowest key to its highest. DiplomacyStates runs from -2 to
    // 2, which gives five entries with "Enemy" first; Goods has only key 5 and gives one.
    EXPECT_EQ(offered[6].second.front(), u"Enemy");
    EXPECT_EQ(offered[6].second.size(), 5u);
    // The same six territories as the plain territory parameter, with "---" added at the end.
    EXPECT_EQ(offered[7].second, (std::vector<std::u16string>{u"West", u"East", u"Valley", u"Highland", u"WestMeadow", u"EastMeadow", u"---"}));
    EXPECT_EQ(offered[8].second, (std::vector<std::u16string>{u"U_Thief", u"U_Trader"}));
    EXPECT_EQ(offered[9].second, (std::vector<std::u16string>{u"G_Bread"}));
    EXPECT_EQ(offered[10].second, (std::vector<std::u16string>{u"Option1", u"Option2"}));
    EXPECT_TRUE(offered[11].second.empty());
    // Knight titles from position 0; custom entries numbered from 1 for the
    // parameter at position 10 (counted from 0).
    EXPECT_EQ(Global("QuestCalls"), "count en Reprisal_Everything 0;title 0;title 1;title 2;"
                                    "custom count Reprisal_Everything 10;custom 10 1;custom 10 2;");
}

TEST_F(QuestEditorTest, CountsAndRangesFromTheScriptAreCut) {
    // Replaces the fixture's functions with ones that answer at the limits of int. From
    // -2147483648 to 2147483647 is 4294967296 keys, more than an int can count.
    ASSERT_TRUE(Lua().RunString(
        "function GameCallback_QuestSytem_GetNumberOfBehaviors() return 2147483647 end\n"
        "function GameCallback_QuestSytem_GetNumberOfKnightTitle() return 2147483647 end\n"
        "function GameCallback_QuestSytem_GetKnightTitleByIndex(position) while true do end end\n"
        "QuestTables.Huge = {}\n"
        "function GameCallback_QuestSytem_GetLowestNumberOfTable(name) return -2147483648 end\n"
        "function GameCallback_QuestSytem_GetHighestNumberOfTable(name) return 2147483647 end\n"
        "function GameCallback_QuestSytemBehavior_GetNumberOfParameter() return 1000000 end\n"));
    EXPECT_EQ(m_Script.GetNumberOfBehaviors(), Editor::kMaxScriptListEntries);
    // Huge has no entries at all, yet the list comes back at full length, so a key without a value
    // still takes a place.
    EXPECT_EQ(m_Script.GetTableEntries("Huge").size(), static_cast<size_t>(Editor::kMaxScriptListEntries));
    EXPECT_EQ(m_Script.GetNumberOfParameters("Reward_Prestige"), Editor::kMaxScriptListEntries);
    // A script that hangs in every call is stopped once, and the list ends.
    EScr::SScriptLimits limits;
    // The title function never returns, so only this budget ends a call. The title count is still
    // 2147483647; going on after the first stop would spend the budget again for each further
    // title.
    limits.m_InstructionBudget = 100000;
    Lua().SetScriptLimits(limits);
    EXPECT_LE(m_Script.GetKnightTitles().size(), 1u);
    // Without the functions there is nothing.
    ASSERT_TRUE(Lua().RunString("GameCallback_QuestSytem_GetNumberOfBehaviors = nil\n"
                                "GameCallback_QuestSytem_GetBehaviorTypeByName = nil"));
    EXPECT_TRUE(m_Script.GetBehaviorNames().empty());
    EXPECT_EQ(m_Script.GetBehaviorType("Goal_EntityFound"), 0);
    // With no Lua state at all the answer is an empty list, the same as for a missing function.
    EXPECT_TRUE(CQuestSystemScript(nullptr, "en").GetTableEntries("Needs").empty());
}

}  // namespace
}  // namespace MapWorldTest
