/*
 * Shows the parameters of one quest behaviour as rows of a property list and takes the edited
 * texts back. OnInitDialog asks the script which parameters the behaviour has, fits the stored
 * list to that number and has MakeQuestParameterRow turn each type and text into a row. The
 * choices are gathered when the dialog opens, from the open map's logic, fixed lists or script
 * tables. Row handles are kept in parameter order, which is how OnOk finds the parameter a row
 * belongs to.
 */
#include "MapEditor/Dialogs/Quests/QuestBehaviorProps.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Quests/Quest.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "MapEditor/Dialogs/DialogValues.h"
#include "MapEditor/Dialogs/StaticTypeLists.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {

using namespace Platform::Win;

namespace {

// The limit counts the terminating null, which leaves 1023 characters of text.
constexpr UINT kQuestParameterChars = 1024;

// Order and count are kept, so entry i of the result is still entry i of the script's list.
std::vector<std::u16string> QuestPropsWide(const std::vector<std::string>& texts) {
    std::vector<std::u16string> wide;
    wide.reserve(texts.size());
    for (const std::string& text : texts) wide.push_back(Tw::Utf8ToUtf16(text));
    return wide;
}

// Without a game logic or a quest loader the list is empty; the row is still made, just with
// nothing to choose.
std::vector<std::u16string> QuestNames() {
    std::vector<std::u16string> names;
    const EGL::CGameLogic* logic = EGL::CGameLogic::Get();
    if (const EGL::CQuestLoader* quests = logic != nullptr ? logic->GetQuestLoader() : nullptr) {
        for (const auto& entry : quests->GetQuests()) names.push_back(Tw::Utf8ToUtf16(entry.first.c_str()));
    }
    return names;
}

// Script names in the entity manager's order, but those whose leading
// number is not 0 ("12abc").
std::vector<std::u16string> EntityScriptNames() {
    // Slots are counted from 1 to the highest used one. A missing manager ends the loop before its
    // first step, and a slot without an entity is passed over. A name like "gate" or "0gate" has
    // the leading number 0 and is kept, while "7gate" is dropped.
    std::vector<std::u16string> names;
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    for (int32_t slot = 1; entities != nullptr && slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || entity->Name.IsEmpty() || LeadingInteger(entity->Name.c_str()) != 0) continue;
        names.push_back(Tw::Utf8ToUtf16(entity->Name.c_str()));
    }
    return names;
}

// The manager's own first and next calls lead the walk, which stops at the first id it calls
// invalid; ids need not be consecutive. Territory 0 is left out of the names but does not end the
// walk.
std::vector<std::u16string> TerritoryNames() {
    std::vector<std::u16string> names;
    const EGL::CGameLogic* logic = EGL::CGameLogic::Get();
    const EGL::CTerritoryManager* territories = logic != nullptr ? logic->GetTerritories() : nullptr;
    if (territories == nullptr) return names;
    for (uint32_t id = territories->GetFirstTerritoryID(); territories->IsValidTerritoryID(id);
         id = territories->GetNextTerritoryID(id)) {
        if (id != 0) names.push_back(Tw::Utf8ToUtf16(territories->GetTerritory(id).Name.c_str()));
    }
    return names;
}

}  // namespace

// The row starts as a choice list holding the stored text, so a plain list type has to fill in
// nothing but its choices. The cases for players, numbers and unknown types replace the value or
// the kind as well.
SQuestParameterRow MakeQuestParameterRow(const CQuestSystemScript& script, const std::string& behavior,
                                         int32_t position, int32_t type, const std::string& text) {
    SQuestParameterRow row;
    row.Kind = PROPKIND_LIST;
    row.Value = Tw::Utf8ToUtf16(text);
    switch (type) {
        case QuestParameterQuest: row.Choices = QuestNames(); break;
        case QuestParameterEntityName: row.Choices = EntityScriptNames(); break;
        case QuestParameterPlayer: {
            row.Choices = PlayerChoices();
            // Chosen by position: "abc" is player 0, "12" none.
            const int32_t player = LeadingInteger(text);
            // The range is tested before indexing: "3" takes the fourth choice, while "12" or "-1"
            // lies outside the list and leaves the value empty.
            row.Value = player >= 0 && player < static_cast<int32_t>(row.Choices.size()) ? row.Choices[size_t(player)]
                                                                                       : std::u16string();
            break;
        }
        case QuestParameterGood: row.Choices = StartGoodNames(); break;
        // The text is reduced to its leading number before it is shown: "12abc" becomes "12" and
        // "abc" becomes "0". OK then stores that reduced text, even if the row was not touched.
        case QuestParameterNumber:
            row.Kind = PROPKIND_INTEGER;
            row.Value = FormatDecimal(LeadingInteger(text));
            break;
        case QuestParameterBuilding: row.Choices = QuestBuildingNames(); break;
        case QuestParameterTerritory: row.Choices = TerritoryNames(); break;
        case QuestParameterKnightTitle: row.Choices = QuestPropsWide(script.GetKnightTitles()); break;
        case QuestParameterNeed: row.Choices = QuestPropsWide(script.GetTableEntries("Needs")); break;
        case QuestParameterDiplomacyState: row.Choices = QuestPropsWide(script.GetTableEntries("DiplomacyStates")); break;
        case QuestParameterTerritoryOrNone:
            row.Choices = TerritoryNames();
            row.Choices.push_back(kNoTerritoryEntry);
            break;
        case QuestParameterEntityType: row.Choices = QuestPropsWide(script.GetTableEntries("Entities")); break;
        case QuestParameterScriptGood: row.Choices = QuestPropsWide(script.GetTableEntries("Goods")); break;
        // These entries depend on the behaviour and on the parameter's position in it, not on the
        // type alone, which is why both are passed in.
        case QuestParameterCustom: row.Choices = QuestPropsWide(script.GetCustomData(behavior, position)); break;
        default: row.Kind = PROPKIND_TEXT; break;
    }
    return row;
}

// With a window 300 wide and a client area 290 wide the frame takes 10, so the new window is 300 +
// 200 + 10 = 510 wide and its client area 500.
void CHelper_QuestBehaviorProps::Widen() {
    RECT window{};
    RECT client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    // The client area becomes as wide as the window was plus the extra
    // width, and as high as the window was.
    const int frameX = window.Width() - client.Width();
    const int frameY = window.Height() - client.Height();
    // The zero position and the null window are placeholders: the two flags make the call change
    // the size alone.
    SetWindowPos(nullptr, 0, 0, window.Width() + kQuestBehaviorPropsExtraWidth + frameX, window.Height() + frameY,
                 SWP_NOMOVE | SWP_NOZORDER);
    const HWND list = GetDlgItem(kQuestBehaviorPropsListId);
    RECT rect{};
    ::Platform::Win::GetWindowRect(list, &rect);
    // The rectangle was read in screen coordinates, but a child window is moved in those of its
    // parent's client area. The conversion shifts it without changing its width or height.
    ScreenToClient(&rect);
    ::Platform::Win::MoveWindow(list, rect.left, rect.top, rect.Width() + kQuestBehaviorPropsExtraWidth, rect.Height(),
                                TRUE);
}

LRESULT CHelper_QuestBehaviorProps::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    Widen();
    SetWindowText(Tw::Utf8ToUtf16(m_Behavior.BehaviorName.c_str()));
    // The list wrapper must be attached to the control before the calls below, which all act on
    // that control.
    m_List.SubclassWindow(GetDlgItem(kQuestBehaviorPropsListId));
    m_List.SetExtendedListStyle(PLS_EX_CATEGORIZED);
    const HPROPERTY options = m_List.AddCategory(u"Options");
    m_List.SetColumnWidth(m_List.GetColumnWidth() - kQuestBehaviorPropsNameShift);
    const std::string behavior = m_Behavior.BehaviorName.c_str();
    const std::vector<CQuestSystemScript::SParameter> parameters = m_Script.GetParameters(behavior);
    // Ending here, before the list is resized, leaves the behaviour's stored texts untouched. The
    // result 1 lets a caller that is adding the behaviour go on as after OK.
    if (parameters.empty()) {
        EndDialog(1);
        return TRUE;
    }
    // The stored list takes the declared length at once, Cancel or not.
    m_Behavior.Parameters.resize(parameters.size());
    // The resize above makes index i valid in both lists. If two texts were stored and four are
    // declared, the last two rows start from empty texts.
    for (size_t i = 0; i < parameters.size(); ++i) {
        const SQuestParameterRow row = MakeQuestParameterRow(m_Script, behavior, static_cast<int32_t>(i),
                                                             parameters[i].Type, m_Behavior.Parameters[i].c_str());
        // Handles are added in parameter order and none is skipped; OnOk relies on m_Items[i]
        // being the row of parameter i.
        m_Items.push_back(
            m_List.AddItem(options, Tw::Utf8ToUtf16(parameters[i].Name), row.Kind, row.Value, row.Choices));
    }
    return TRUE;
}

LRESULT CHelper_QuestBehaviorProps::OnOk(WORD, WORD, HWND, BOOL&) {
    // Both lengths bound the loop, so a row without a stored parameter, or a parameter without a
    // row, is left alone.
    for (size_t i = 0; i < m_Items.size() && i < m_Behavior.Parameters.size(); ++i) {
        m_Behavior.Parameters[i] = Tw::Utf16ToUtf8(m_List.GetItemValue(m_Items[i], kQuestParameterChars)).c_str();
    }
    EndDialog(1);
    return 0;
}

// The result 0 is what makes CHelper_Quest::OnAddBehavior drop a behaviour it was about to add.
LRESULT CHelper_QuestBehaviorProps::OnCancel(WORD, WORD, HWND, BOOL&) {
    EndDialog(0);
    return 0;
}

}  // namespace Editor
