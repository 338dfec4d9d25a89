/*
 * Lets the user edit the quests of the open map directly in the quest loader. CQuestEditor::Run
 * opens CHelper_Quest on the loader; there the selected list entry decides the shown quest,
 * FillControls copies that quest into the controls, and OnPropertyChanged writes each edit
 * straight back. The shown quest is remembered by name and looked up again for each use. A new
 * behaviour passes through two further dialogs, the chooser and the parameter list, before it
 * joins the quest.
 */
#include "MapEditor/Dialogs/Quests/QuestEditor.h"

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Quests/Quest.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "MapEditor/Dialogs/DialogValues.h"
#include "MapEditor/Dialogs/Quests/QuestBehaviorProps.h"
#include "MapEditor/Tools/EnterNameDialog.h"
#include "MapEditor/Shell/ShellServices.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {

using namespace Platform::Win;

namespace {

// EvaluateSelection enables and disables these controls together; a new control that edits the
// shown quest belongs in this list too.
constexpr int kQuestPropertyControls[] = {kQuestReceiverId,       kQuestGiverId,          kQuestHiddenId,
                                          kQuestBehaviorListId,   kQuestAddBehaviorId,    kQuestDeleteBehaviorId,
                                          kQuestStartMessageId,   kQuestFailureMessageId, kQuestSuccessMessageId,
                                          kQuestDescriptionId,    kQuestTimeId};
constexpr int kQuestBehaviorColumnWidth = 203;
constexpr COLORREF kQuestBehaviorColors[4] = {RGB(210, 255, 255), RGB(192, 192, 255), RGB(224, 255, 224),
                                              RGB(255, 224, 192)};

// The text is cut before it is converted, so the limit counts UTF-16 characters; the stored UTF-8
// text can have more bytes than that.
Tw::CStr QuestText(HWND control) {
    return Tw::CStr(Tw::Utf16ToUtf8(LimitChars(::Platform::Win::GetWindowText(control), kQuestTextChars)).c_str());
}

}  // namespace

// Masking keeps any type inside the table of four: 5 gives entry 1, and -1, taken as unsigned,
// gives entry 3.
COLORREF QuestBehaviorColor(int32_t type) { return kQuestBehaviorColors[static_cast<uint32_t>(type) & 3u]; }

// ------------------------------------------------------ behaviour chooser

LRESULT CHelper_QuestBehavior::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    CenterWindow();
    CListBox list(GetDlgItem(kBehaviorChooserListId));
    // The entry's text is itself the key that OnSelect and OnOk hand on, so the order in which the
    // box shows the names does not matter.
    for (const std::string& name : m_Script.GetBehaviorNames()) list.AddString(Tw::Utf8ToUtf16(name));
    return TRUE;
}

LRESULT CHelper_QuestBehavior::OnSelect(WORD, WORD, HWND, BOOL&) {
    CListBox list(GetDlgItem(kBehaviorChooserListId));
    const int selected = list.GetCurSel();
    // With nothing selected the description is empty, which clears the text of an earlier
    // selection.
    const std::string description =
        selected >= 0 ? m_Script.GetBehaviorDescription(Tw::Utf16ToUtf8(list.GetText(selected))) : std::string();
    SetDlgItemText(kBehaviorChooserTextId, Tw::Utf8ToUtf16(description));
    return 0;
}

LRESULT CHelper_QuestBehavior::OnOk(WORD, WORD, HWND, BOOL&) {
    CListBox list(GetDlgItem(kBehaviorChooserListId));
    const int selected = list.GetCurSel();
    // OK without a selection ends like Cancel, so a caller that sees 1 can count on a chosen name.
    if (selected < 0) {
        EndDialog(0);
        return 0;
    }
    m_Name = Tw::Utf16ToUtf8(list.GetText(selected));
    EndDialog(1);
    return 0;
}

LRESULT CHelper_QuestBehavior::OnCancel(WORD, WORD, HWND, BOOL&) {
    EndDialog(0);
    return 0;
}

// ----------------------------------------------------------- quest dialog

LRESULT CHelper_Quest::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    CenterWindow();
    m_QuestList = GetDlgItem(kQuestListId);
    m_BehaviorList = GetDlgItem(kQuestBehaviorListId);
    m_Giver = GetDlgItem(kQuestGiverId);
    m_Receiver = GetDlgItem(kQuestReceiverId);
    // Both boxes get the same eight entries. The player number goes into the item data, and
    // reading and writing a quest use that number instead of the entry's index: player 3 stands at
    // index 2.
    for (CComboBox* box : {&m_Receiver, &m_Giver}) {
        box->ResetContent();
        for (int player = 1; player <= 8; ++player) {
            const int index = box->AddString(u"Player " + FormatDecimal(player));
            box->SetItemData(index, static_cast<uintptr_t>(player));
        }
        box->SetCurSel(0);
    }
    m_BehaviorList.SetExtendedListViewStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_BehaviorList.InsertColumn(0, u"Name", LVCFMT_LEFT, kQuestBehaviorColumnWidth);
    // The boxes and columns must be ready first, because filling the list also evaluates the
    // selection and sets the state of the property controls.
    FillQuestList();
    return TRUE;
}

// The lookup by name gives null once the quest is gone, whereas a kept pointer could outlive it.
// Callers have to test the result.
EGL::CQuest* CHelper_Quest::ShownQuest() { return m_HasShown ? m_Quests.FindQuest(m_ShownName) : nullptr; }

// Emptying the list box drops its selection, so the evaluation that follows finds no quest and
// disables the property controls. A caller that wants a quest shown must select it afterwards and
// evaluate again, as OnAddQuest does.
void CHelper_Quest::FillQuestList() {
    m_QuestList.ResetContent();
    for (const auto& entry : m_Quests.GetQuests()) m_QuestList.AddString(Tw::Utf8ToUtf16(entry.first.c_str()));
    EvaluateSelection();
}

void CHelper_Quest::EvaluateSelection() {
    const int selected = m_QuestList.GetCurSel();
    const Tw::CStr name = selected >= 0 ? Tw::CStr(Tw::Utf16ToUtf8(m_QuestList.GetText(selected)).c_str()) : Tw::CStr();
    const bool found = selected >= 0 && m_Quests.FindQuest(name) != nullptr;
    // This runs before the early return below, so the controls get the right state even when the
    // shown quest has not changed.
    for (int id : kQuestPropertyControls) ::Platform::Win::EnableWindow(GetDlgItem(id), found ? TRUE : FALSE);
    // Selecting the quest that is already shown does not refill the controls.
    if (found == m_HasShown && (!found || name == m_ShownName)) return;
    // The flag and the name must be set before FillControls, which finds its quest through them.
    m_HasShown = found;
    m_ShownName = found ? name : Tw::CStr();
    FillControls();
}

void CHelper_Quest::FillControls() {
    // Setting an edit control's text sends a change notification, as typing does. The flag makes
    // OnPropertyChanged ignore these, so that filling the controls does not write back into the
    // quest.
    m_Filling = true;
    m_BehaviorList.DeleteAllItems();
    if (EGL::CQuest* quest = ShownQuest()) {
        for (auto [box, player] : {std::pair{&m_Receiver, quest->QuestReceiver}, std::pair{&m_Giver, quest->QuestGiver}}) {
            for (int i = 0; i < box->GetCount(); ++i) {
                if (static_cast<int32_t>(box->GetItemData(i)) == player) box->SetCurSel(i);
            }
        }
        SetDlgItemText(kQuestDescriptionId, Tw::Utf8ToUtf16(quest->Description.c_str()));
        SetDlgItemText(kQuestStartMessageId, Tw::Utf8ToUtf16(quest->StartMessage.c_str()));
        SetDlgItemText(kQuestFailureMessageId, Tw::Utf8ToUtf16(quest->FailureMessage.c_str()));
        SetDlgItemText(kQuestSuccessMessageId, Tw::Utf8ToUtf16(quest->SuccessMessage.c_str()));
        SetDlgItemText(kQuestTimeId, FormatDecimal(quest->QuestTime));
        CheckDlgButton(kQuestHiddenId, quest->QuestHidden ? BST_CHECKED : BST_UNCHECKED);
        for (size_t i = 0; i < quest->Behaviors.size(); ++i) {
            const int row = m_BehaviorList.InsertItem(static_cast<int>(i),
                                                      Tw::Utf8ToUtf16(quest->Behaviors[i].BehaviorName.c_str()));
            // The row carries its behaviour's position in the quest; deleting and double-clicking
            // go by this number. The positions hold until the behaviours are next added to or
            // removed, after which the list must be filled again.
            m_BehaviorList.SetItemData(row, static_cast<LPARAM>(i));
        }
    }
    m_Filling = false;
}

LRESULT CHelper_Quest::OnQuestSelected(WORD, WORD, HWND, BOOL&) {
    EvaluateSelection();
    return 0;
}

LRESULT CHelper_Quest::OnPropertyChanged(WORD, WORD id, HWND control, BOOL& handled) {
    EGL::CQuest* quest = ShownQuest();
    // Notifications are ignored while the controls are being filled and when there is no quest to
    // write to.
    if (m_Filling || quest == nullptr) return 0;
    switch (id) {
        case kQuestDescriptionId: quest->Description = QuestText(control); break;
        case kQuestStartMessageId: quest->StartMessage = QuestText(control); break;
        case kQuestFailureMessageId: quest->FailureMessage = QuestText(control); break;
        case kQuestSuccessMessageId: quest->SuccessMessage = QuestText(control); break;
        // The leading number counts: "90 s" is stored as 90. The control keeps the typed text
        // until it is filled again.
        case kQuestTimeId: quest->QuestTime = LeadingInteger(::Platform::Win::GetWindowText(control)); break;
        case kQuestHiddenId: quest->QuestHidden = IsDlgButtonChecked(kQuestHiddenId) == BST_CHECKED; break;
        case kQuestGiverId:
        case kQuestReceiverId: {
            const CComboBox& box = id == kQuestGiverId ? m_Giver : m_Receiver;
            const int selected = box.GetCurSel();
            // Without a selection there is no item data to read, so the stored player stays.
            if (selected < 0) break;
            (id == kQuestGiverId ? quest->QuestGiver : quest->QuestReceiver) =
                static_cast<int32_t>(box.GetItemData(selected));
            break;
        }
        // An id not listed here is handed back to the message map as not handled.
        default: handled = FALSE; break;
    }
    return 0;
}

LRESULT CHelper_Quest::OnAddQuest(WORD, WORD, HWND, BOOL&) {
    CHelper_EnterNameDlg ask(LoadResourceString(kQuestNameCaptionString));
    if (ask.DoModal(m_hWnd) != 1) return 0;
    const std::u16string typed = ask.GetName();
    const std::u16string name = TrimBlanks(typed);
    if (name.empty()) return 0;
    const Tw::CStr key(Tw::Utf16ToUtf8(name).c_str());
    // A name that is taken adds nothing, and nothing is said.
    if (m_Quests.FindQuest(key) != nullptr) return 0;
    // The quest starts with the default values of its class; the user fills it in once it is
    // shown.
    m_Quests.InsertQuest(key, EGL::CQuest());
    FillQuestList();
    // The entry that begins with the text as it was typed.
    for (int i = 0; i < m_QuestList.GetCount(); ++i) {
        if (StartsWithNoCase(m_QuestList.GetText(i), typed)) {
            m_QuestList.SetCurSel(i);
            break;
        }
    }
    // Selecting an entry from code sends no selection notification, so the new quest would not be
    // shown without this call.
    EvaluateSelection();
    return 0;
}

LRESULT CHelper_Quest::OnDeleteQuest(WORD, WORD, HWND, BOOL&) {
    const int selected = m_QuestList.GetCurSel();
    // With no entry selected there is no name to delete by.
    if (selected < 0) return 0;
    const Tw::CStr name(Tw::Utf16ToUtf8(m_QuestList.GetText(selected)).c_str());
    if (m_HasShown && name == m_ShownName) m_HasShown = false;
    m_Quests.RemoveQuest(name);
    FillQuestList();
    return 0;
}

LRESULT CHelper_Quest::OnAddBehavior(WORD, WORD, HWND, BOOL&) {
    if (ShownQuest() == nullptr) return 0;
    CHelper_QuestBehavior chooser(m_Script);
    if (chooser.DoModal(m_hWnd) != 1) return 0;
    // The new behaviour is a local object until both dialogs have ended with 1, so cancelling
    // either one leaves the quest as it was. A behaviour without parameters passes the second
    // dialog at once and is still added.
    EGL::CQuestBehavior behavior(Tw::CStr(chooser.GetBehaviorName().c_str()));
    CHelper_QuestBehaviorProps parameters(m_Script, behavior);
    if (parameters.DoModal(m_hWnd) != 1) return 0;
    // The quest may have gone while the dialogs ran their scripts.
    if (EGL::CQuest* quest = ShownQuest()) {
        // The quest is looked up afresh because the pointer must be valid now, not when the
        // dialogs opened. The refill gives the new row its position.
        quest->Behaviors.push_back(behavior);
        FillControls();
    }
    return 0;
}

LRESULT CHelper_Quest::OnDeleteBehavior(WORD, WORD, HWND, BOOL&) {
    EGL::CQuest* quest = ShownQuest();
    if (quest == nullptr) return 0;
    const int row = m_BehaviorList.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return 0;
    const size_t position = static_cast<size_t>(m_BehaviorList.GetItemData(row));
    // The position comes from the row's item data, so it is checked against the quest before it is
    // used as an index.
    if (position >= quest->Behaviors.size()) return 0;
    // The last behaviour takes the deleted one's place.
    quest->Behaviors[position] = quest->Behaviors.back();
    // Deleting B from A, B, C, D gives A, D, C: the order changes, but the other entries need not
    // move up. The refill then gives the rows their new positions.
    quest->Behaviors.pop_back();
    FillControls();
    return 0;
}

LRESULT CHelper_Quest::OnBehaviorDoubleClick(int, NMHDR* header, BOOL&) {
    EGL::CQuest* quest = ShownQuest();
    const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(header);
    // A double click beside the rows reports item -1 and does nothing.
    if (quest == nullptr || activate->iItem < 0) return 0;
    const size_t position = static_cast<size_t>(m_BehaviorList.GetItemData(activate->iItem));
    if (position >= quest->Behaviors.size()) return 0;
    // Changed in place; the list stays as it is.
    CHelper_QuestBehaviorProps parameters(m_Script, quest->Behaviors[position]);
    // The result is not needed: OK has already written the texts into the quest's own behaviour,
    // and the rows show just its name, which the parameter dialog does not change.
    parameters.DoModal(m_hWnd);
    return 0;
}

LRESULT CHelper_Quest::OnBehaviorCustomDraw(int, NMHDR* header, BOOL&) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    switch (draw->nmcd.dwDrawStage) {
        // The control reports the finer drawing stages only when asked. This reply requests a call
        // for each row, and the next one a call for each cell, where the colour is set.
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            if (ShownQuest() == nullptr) return CDRF_DODEFAULT;
            // The name is read from the first column whichever cell is being drawn, so a row has
            // one colour throughout. The script is asked for the type at each such call.
            const std::u16string name = m_BehaviorList.GetItemText(static_cast<int>(draw->nmcd.dwItemSpec), 0);
            draw->clrTextBk = QuestBehaviorColor(m_Script.GetBehaviorType(Tw::Utf16ToUtf8(name)));
            // This reply tells the control that the drawing attributes were changed and must be
            // applied to the cell.
            return CDRF_NEWFONT;
        }
        default: return CDRF_DODEFAULT;
    }
}

LRESULT CHelper_Quest::OnClose(WORD, WORD id, HWND, BOOL&) {
    // Every change is already in the quests; leaving in any way marks the map.
    if (m_MarkModified) m_MarkModified();
    // The dialog's result is the id of the command that closed it; CQuestEditor::Run does not use
    // it.
    EndDialog(id);
    return 0;
}

void CQuestEditor::Run(EScr::CLuaState* state, HWND parent) {
    EGL::CGameLogic* logic = EGL::CGameLogic::Get();
    EGL::CQuestLoader* quests = logic != nullptr ? logic->GetQuestLoader() : nullptr;
    // Without an open logic or its quest loader there is nothing to edit, and no dialog appears.
    if (quests == nullptr) return;
    const CQuestSystemScript script(state, m_Language);
    // The dialog gets the loader's quests themselves, so there is no result to copy back when it
    // closes.
    CHelper_Quest dialog(script, *quests, m_MarkModified);
    dialog.DoModal(parent);
}

}  // namespace Editor
