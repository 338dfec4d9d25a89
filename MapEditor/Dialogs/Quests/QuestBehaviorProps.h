#pragma once
// CHelper_QuestBehaviorProps: the parameters of one quest behaviour as a
// property list (template 223, widened by 200 pixels), one row per
// parameter with an editor that suits its type.  The number, names and
// types of the parameters and several choice lists come from the quest
// system's script functions; every parameter is kept as text.
//
// Parameter types and what their row offers:
//   2 the quests of the map, 3 the entities' script names (not those that
//   begin with a number other than 0), 4 the players "0" to "8" (chosen by
//   the text's leading number), 5 the eleven goods, 6 a whole number, 7 the
//   38 building types, 8 the territories (not territory 0), 9 the knight
//   titles, 10 the script table "Needs", 11 "DiplomacyStates", 12 as 8 and
//   "---" last, 13 "Entities", 14 "Goods", 15 the parameter's own entries;
//   any other type the text itself.  In every choice list but type 4 the
//   current text chooses the entry with that text.
//
// Opening makes the behaviour's parameter list as long as the script says
// (cutting or adding empty texts), and that stays even when the dialog is
// cancelled.  A behaviour without parameters ends the dialog at once as if
// OK was pressed.  OK writes every row's text back (UTF-8, at most 1023
// characters) and ends with 1; Cancel ends with 0 and leaves the texts.

#include <cstdint>
#include <string>
#include <vector>

#include "MapEditor/Dialogs/Quests/QuestSystemScript.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/PropertyList/PropertyList.h"

namespace EGL {
class CQuestBehavior;
}

namespace Editor {

// The message maps name the window system's BOOL unqualified.
using Platform::Win::BOOL;

inline constexpr int kQuestBehaviorPropsDialogId = 223;
inline constexpr int kQuestBehaviorPropsListId = 1009;
inline constexpr int kQuestBehaviorPropsExtraWidth = 200;
inline constexpr int kQuestBehaviorPropsNameShift = 100;

enum EQuestParameterType : int32_t {
    QuestParameterQuest = 2,
    QuestParameterEntityName = 3,
    QuestParameterPlayer = 4,
    QuestParameterGood = 5,
    QuestParameterNumber = 6,
    QuestParameterBuilding = 7,
    QuestParameterTerritory = 8,
    QuestParameterKnightTitle = 9,
    QuestParameterNeed = 10,
    QuestParameterDiplomacyState = 11,
    QuestParameterTerritoryOrNone = 12,
    QuestParameterEntityType = 13,
    QuestParameterScriptGood = 14,
    QuestParameterCustom = 15,
};

// The entry a type-12 list ends with.
inline constexpr const char16_t* kNoTerritoryEntry = u"---";

// What a parameter's row offers.
struct SQuestParameterRow {
    int Kind = 0;  // a property list item kind (PROPKIND_*)
    std::u16string Value;
    std::vector<std::u16string> Choices;
};
// The row of a parameter of the type with the text, for the behaviour (its
// position from 0), over the open map's logic.
SQuestParameterRow MakeQuestParameterRow(const CQuestSystemScript& script, const std::string& behavior,
                                         int32_t position, int32_t type, const std::string& text);

class CHelper_QuestBehaviorProps : public Platform::Win::CDialogImplBase {
public:
    CHelper_QuestBehaviorProps(const CQuestSystemScript& script, EGL::CQuestBehavior& behavior)
        : CDialogImplBase(kQuestBehaviorPropsDialogId), m_Script(script), m_Behavior(behavior) {}

    BEGIN_MSG_MAP(CHelper_QuestBehaviorProps)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(Platform::Win::IDOK, OnOk)
        COMMAND_ID_HANDLER(Platform::Win::IDCANCEL, OnCancel)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnOk(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCancel(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                    Platform::Win::BOOL&);
    void Widen();

    const CQuestSystemScript& m_Script;
    EGL::CQuestBehavior& m_Behavior;
    Platform::Win::CPropertyListCtrl m_List;
    std::vector<Platform::Win::HPROPERTY> m_Items;
};

}  // namespace Editor
