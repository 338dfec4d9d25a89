#pragma once
// The quest editor: the map's quests, each with its giver and receiver, its
// texts, hidden flag and time limit and its list of behaviours (the
// conditions and rewards the map's quest system script implements).
//
// It works on the game logic's quest list directly: every change is made
// the moment it is made, there is no copy and no undo; leaving with OK or
// Cancel keeps all changes and marks the map modified.
//
// - CHelper_Quest (template 337): the quest list (sorted), Add Quest asks
//   for a name (blanks at its ends dropped; an empty or taken name adds
//   nothing), Delete Quest; the shown quest's controls write into it on
//   every change; the behaviour list is coloured by each behaviour's type
//   (its two low bits); Add Behavior chooses a behaviour and edits its
//   parameters (it is appended only after OK there), Delete Behavior puts
//   the last behaviour in the deleted one's place, a double click edits a
//   behaviour's parameters in place.
// - CHelper_QuestBehavior (template 338): chooses a behaviour, showing its
//   description; ends with 1 and the name, or 0 (also for OK with nothing
//   chosen).

#include <cstdint>
#include <functional>
#include <string>

#include "MapEditor/Dialogs/Quests/QuestSystemScript.h"
#include "MapEditor/Frame/MainFrameCommands.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/MessageMap.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Strings/Str.h"

namespace EGL {
class CQuest;
class CQuestLoader;
}  // namespace EGL

namespace Editor {

// The message maps name the window system's BOOL unqualified.
using Platform::Win::BOOL;

inline constexpr int kQuestDialogId = 337;
inline constexpr int kQuestListId = 1178;
inline constexpr int kQuestAddId = 110;
inline constexpr int kQuestDeleteId = 3;
inline constexpr int kQuestDescriptionId = 1182;
inline constexpr int kQuestGiverId = 1088;
inline constexpr int kQuestStartMessageId = 1078;
inline constexpr int kQuestReceiverId = 1091;
inline constexpr int kQuestSuccessMessageId = 1081;
inline constexpr int kQuestFailureMessageId = 1079;
inline constexpr int kQuestHiddenId = 1087;
inline constexpr int kQuestTimeId = 1194;
inline constexpr int kQuestBehaviorListId = 1179;
inline constexpr int kQuestAddBehaviorId = 4;
inline constexpr int kQuestDeleteBehaviorId = 5;
inline constexpr int kQuestNameCaptionString = 120;
inline constexpr int kBehaviorChooserDialogId = 338;
inline constexpr int kBehaviorChooserListId = 1181;
inline constexpr int kBehaviorChooserTextId = 1182;
// Texts of the quest, at most this many characters.
inline constexpr size_t kQuestTextChars = 1023;

// The behaviour list's row colour (0x00BBGGRR) for a behaviour type.
Platform::Win::COLORREF QuestBehaviorColor(int32_t type);

class CHelper_QuestBehavior : public Platform::Win::CDialogImplBase {
public:
    explicit CHelper_QuestBehavior(const CQuestSystemScript& script)
        : CDialogImplBase(kBehaviorChooserDialogId), m_Script(script) {}
    const std::string& GetBehaviorName() const { return m_Name; }

    BEGIN_MSG_MAP(CHelper_QuestBehavior)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(kBehaviorChooserListId, Platform::Win::LBN_SELCHANGE, OnSelect)
        COMMAND_HANDLER(kBehaviorChooserListId, 3 /* LBN_SELCANCEL */, OnSelect)
        COMMAND_HANDLER(kBehaviorChooserListId, Platform::Win::LBN_DBLCLK, OnOk)
        COMMAND_ID_HANDLER(Platform::Win::IDOK, OnOk)
        COMMAND_ID_HANDLER(Platform::Win::IDCANCEL, OnCancel)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnSelect(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                    Platform::Win::BOOL&);
    Platform::Win::LRESULT OnOk(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnCancel(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                    Platform::Win::BOOL&);

    const CQuestSystemScript& m_Script;
    std::string m_Name;
};

class CHelper_Quest : public Platform::Win::CDialogImplBase {
public:
    // markModified: what leaving the dialog does to the map document.
    CHelper_Quest(const CQuestSystemScript& script, EGL::CQuestLoader& quests, std::function<void()> markModified)
        : CDialogImplBase(kQuestDialogId), m_Script(script), m_Quests(quests), m_MarkModified(std::move(markModified)) {}

    BEGIN_MSG_MAP(CHelper_Quest)
        MESSAGE_HANDLER(Platform::Win::WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(kQuestListId, Platform::Win::LBN_SELCHANGE, OnQuestSelected)
        COMMAND_HANDLER(kQuestListId, 3 /* LBN_SELCANCEL */, OnQuestSelected)
        COMMAND_ID_HANDLER(kQuestAddId, OnAddQuest)
        COMMAND_ID_HANDLER(kQuestDeleteId, OnDeleteQuest)
        COMMAND_ID_HANDLER(kQuestAddBehaviorId, OnAddBehavior)
        COMMAND_ID_HANDLER(kQuestDeleteBehaviorId, OnDeleteBehavior)
        COMMAND_ID_HANDLER(Platform::Win::IDOK, OnClose)
        COMMAND_ID_HANDLER(Platform::Win::IDCANCEL, OnClose)
        COMMAND_CODE_HANDLER(Platform::Win::EN_CHANGE, OnPropertyChanged)
        COMMAND_CODE_HANDLER(Platform::Win::CBN_SELCHANGE, OnPropertyChanged)
        COMMAND_HANDLER(kQuestHiddenId, Platform::Win::BN_CLICKED, OnPropertyChanged)
        NOTIFY_HANDLER(kQuestBehaviorListId, Platform::Win::NM_CUSTOMDRAW, OnBehaviorCustomDraw)
        NOTIFY_HANDLER(kQuestBehaviorListId, Platform::Win::NM_DBLCLK, OnBehaviorDoubleClick)
    END_MSG_MAP()

private:
    Platform::Win::LRESULT OnInitDialog(Platform::Win::UINT, Platform::Win::WPARAM, Platform::Win::LPARAM,
                                        Platform::Win::BOOL&);
    Platform::Win::LRESULT OnQuestSelected(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                           Platform::Win::BOOL&);
    Platform::Win::LRESULT OnAddQuest(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                      Platform::Win::BOOL&);
    Platform::Win::LRESULT OnDeleteQuest(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                         Platform::Win::BOOL&);
    Platform::Win::LRESULT OnAddBehavior(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                         Platform::Win::BOOL&);
    Platform::Win::LRESULT OnDeleteBehavior(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                            Platform::Win::BOOL&);
    Platform::Win::LRESULT OnClose(Platform::Win::WORD, Platform::Win::WORD, Platform::Win::HWND,
                                   Platform::Win::BOOL&);
    Platform::Win::LRESULT OnPropertyChanged(Platform::Win::WORD, Platform::Win::WORD id, Platform::Win::HWND,
                                             Platform::Win::BOOL&);
    Platform::Win::LRESULT OnBehaviorCustomDraw(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);
    Platform::Win::LRESULT OnBehaviorDoubleClick(int, Platform::Win::NMHDR*, Platform::Win::BOOL&);

    void FillQuestList();
    // The quest list's selection shown: the property controls enabled when
    // it names a quest, and filled when that quest is not the shown one.
    void EvaluateSelection();
    void FillControls();
    EGL::CQuest* ShownQuest();

    const CQuestSystemScript& m_Script;
    EGL::CQuestLoader& m_Quests;
    std::function<void()> m_MarkModified;
    Platform::Win::CListBox m_QuestList;
    Platform::Win::CListViewCtrl m_BehaviorList;
    Platform::Win::CComboBox m_Giver;
    Platform::Win::CComboBox m_Receiver;
    // The shown quest, by name (the list's entries may go).
    bool m_HasShown = false;
    Tw::CStr m_ShownName;
    // While the controls are filled from the quest they write nothing back.
    bool m_Filling = false;
};

// The quest editor the main frame opens: the quests of the open map's logic
// with the quest system of the document's script state, in the editor's
// language.
class CQuestEditor final : public IQuestEditor {
public:
    CQuestEditor(std::string language, std::function<void()> markModified)
        : m_Language(std::move(language)), m_MarkModified(std::move(markModified)) {}
    void Run(EScr::CLuaState* state, Platform::Win::HWND parent) override;

private:
    std::string m_Language;
    std::function<void()> m_MarkModified;
};

}  // namespace Editor
