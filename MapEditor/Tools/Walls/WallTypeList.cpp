/*
 * Collects the entity types that pass the dialog's props test and fit the map's climate, and
 * mirrors them into a list box when there is a window. Fill rebuilds both and ends by selecting
 * the first entry. With a window the list box answers which type is selected; without one,
 * m_Selected indexes m_Entries. Each list item carries its entity type as item data, so reading
 * the selection does not depend on the order of the items.
 */
#include "MapEditor/Tools/Walls/WallTypeList.h"

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "Platform/Win/Ui/Controls.h"
#include "TwLib/IDManager/IDManager.h"

namespace W = Platform::Win;

void CWallTypeListDialog::Fill() {
    m_Entries.clear();
    m_Selected = -1;
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    // Without a logic the props stay null, so the test below also covers the use of logic inside
    // the block. The list then ends up empty with nothing selected.
    const EGL::CEntitiesProps* props = logic != nullptr ? logic->GetInitRecord().EntitiesProps : nullptr;
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    if (props != nullptr && types != nullptr) {
        const uint32_t climate = logic->GetClimateZone();
        const uint32_t generic = GetGenericClimateZoneID();
        // IDs run from 1 to the count inclusive; 0 is kept free to mean no type.
        for (uint32_t type = 1; type <= types->GetNumberOfIDs(); ++type) {
            if (!m_Test(props->GetProps(type))) continue;
            // A type the editor data does not know keeps its defaults.
            const CEntityTypeEditorData& known = GetEntityTypeEditorData(type);
            const CEntityTypeEditorData data = known.Type == type ? known : CEntityTypeEditorData::DefaultsOf(type);
            if (data.Name.empty()) continue;
            // If the generic climate were 1 and the map's 2, types of climate 1 and 2 would stay
            // and those of 3 would be dropped; on a map of climate 1 nothing is dropped here.
            if (climate != generic && data.Clime != generic && data.Clime != climate) continue;
            m_Entries.push_back(SWallTypeEntry{std::u16string(data.Name), type});
        }
    }
    if (m_hWnd != nullptr) {
        W::CListBox list(GetDlgItem(kListControl));
        list.ResetContent();
        for (const SWallTypeEntry& entry : m_Entries) {
            // AddString answers the index the item landed at, or a negative value on failure, in
            // which case there is no item to attach the type to.
            const int item = list.AddString(entry.Name);
            if (item >= 0) list.SetItemData(item, entry.Type);
        }
    }
    Select(m_Entries.empty() ? -1 : 0);
}

uint32_t CWallTypeListDialog::GetSelectedType() const {
    // A click in the list box does not update m_Selected, so the control itself is asked while it
    // exists.
    if (m_hWnd != nullptr) {
        W::CListBox list(GetDlgItem(kListControl));
        const int item = list.GetCurSel();
        return item >= 0 ? static_cast<uint32_t>(list.GetItemData(item)) : 0;
    }
    return m_Selected >= 0 && m_Selected < static_cast<int>(m_Entries.size()) ? m_Entries[m_Selected].Type : 0;
}

void CWallTypeListDialog::Select(int index) {
    // An index outside the entries becomes -1, which also clears the selection in the list box.
    m_Selected = index >= 0 && index < static_cast<int>(m_Entries.size()) ? index : -1;
    if (m_hWnd != nullptr) W::CListBox(GetDlgItem(kListControl)).SetCurSel(m_Selected);
}

W::LRESULT CWallTypeListDialog::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    if ((GetStyle() & W::WS_THICKFRAME) != 0) DlgResize_Init(false, false);
    // A new window starts with an empty list box, so the entries are gathered again even if Fill
    // ran before there was a window.
    Fill();
    return W::TRUE;
}
