/*
 * Keeps the enabled and checked state of commands in one table and hands it to toolbars and menus
 * at different moments. UIEnable and UISetCheck only record a state and mark it pending; toolbars
 * take pending states when UIUpdateToolBar runs, while a pop-up reads the current state whenever
 * it opens and ignores the mark. m_entries and m_states run in parallel, so an index from Find
 * serves both.
 */
#include "Platform/Win/Ui/UpdateUI.h"

#include <algorithm>

#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {

// Copies the table and marks each state pending, so the first UIUpdateToolBar brings the buttons
// in line. Flags of UPDUI_TOOLBAR | UPDUI_DISABLED (0x0102) start as disabled and unchecked.
void CUpdateUIBase::UIInit(std::span<const UpdateUIEntry> map) {
    m_entries.assign(map.begin(), map.end());
    m_states.assign(m_entries.size(), SState{});
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_states[i].enabled = (m_entries[i].flags & UPDUI_DISABLED) == 0;
        m_states[i].check = (m_entries[i].flags & UPDUI_CHECKED) != 0 ? 1 : 0;
        m_states[i].pending = true;
    }
}

// The first entry with the id wins, so a command shown in several places needs one entry with its
// flags combined.
int CUpdateUIBase::Find(int id) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

BOOL CUpdateUIBase::UIEnable(int id, BOOL enable, BOOL forceUpdate) {
    const int at = Find(id);
    if (at < 0) return FALSE;
    SState& state = m_states[static_cast<size_t>(at)];
    // Setting the same value again does not clear an earlier mark, so a change still waiting is
    // not lost.
    if (state.enabled != (enable != 0) || forceUpdate) state.pending = true;
    state.enabled = enable != 0;
    return TRUE;
}

BOOL CUpdateUIBase::UISetCheck(int id, int check, BOOL forceUpdate) {
    const int at = Find(id);
    if (at < 0) return FALSE;
    SState& state = m_states[static_cast<size_t>(at)];
    if (state.check != check || forceUpdate) state.pending = true;
    state.check = check;
    return TRUE;
}

BOOL CUpdateUIBase::UIAddToolBar(HWND toolBar) {
    if (toolBar == nullptr || std::find(m_toolBars.begin(), m_toolBars.end(), toolBar) != m_toolBars.end()) return FALSE;
    m_toolBars.push_back(toolBar);
    return TRUE;
}

BOOL CUpdateUIBase::UIUpdateToolBar(BOOL forceUpdate) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        SState& state = m_states[i];
        if ((m_entries[i].flags & UPDUI_TOOLBAR) == 0 || (!state.pending && !forceUpdate)) continue;
        for (HWND toolBar : m_toolBars) {
            // A destroyed toolbar stays in the list and is passed over; handles are never reused,
            // so it cannot match a newer window.
            if (!IsWindow(toolBar)) continue;
            CToolBarCtrl bar(toolBar);
            bar.EnableButton(m_entries[i].id, state.enabled ? TRUE : FALSE);
            bar.CheckButton(m_entries[i].id, state.check != 0 ? TRUE : FALSE);
        }
        // Cleared even when no toolbar took the state, so a toolbar added later needs forceUpdate
        // to get it.
        state.pending = false;
    }
    return TRUE;
}

bool CUpdateUIBase::UIIsEnabled(int id) const {
    const int at = Find(id);
    return at >= 0 && m_states[static_cast<size_t>(at)].enabled;
}

// An unknown id answers 0, the same as an unchecked command.
int CUpdateUIBase::UIGetCheck(int id) const {
    const int at = Find(id);
    return at >= 0 ? m_states[static_cast<size_t>(at)].check : 0;
}

BOOL CUpdateUIBase::ProcessUpdateUIMessage(HWND /*window*/, UINT message, WPARAM wParam, LPARAM /*lParam*/,
                                           LRESULT& /*result*/) {
    if (message != WM_INITMENUPOPUP) return FALSE;
    const HMENU popup = reinterpret_cast<HMENU>(wParam);
    const int count = GetMenuItemCount(popup);
    for (int position = 0; position < count; ++position) {
        const UINT id = GetMenuItemID(popup, position);
        const int at = Find(static_cast<int>(id));
        // An id of -1 marks an item without a command of its own, such as a submenu.
        if (id == static_cast<UINT>(-1) || at < 0 || (m_entries[static_cast<size_t>(at)].flags & UPDUI_MENUPOPUP) == 0) {
            continue;
        }
        const SState& state = m_states[static_cast<size_t>(at)];
        EnableMenuItem(popup, static_cast<UINT>(position), MF_BYPOSITION | (state.enabled ? MF_ENABLED : MF_GRAYED));
        CheckMenuItem(popup, static_cast<UINT>(position), MF_BYPOSITION | (state.check != 0 ? MF_CHECKED : MF_UNCHECKED));
    }
    return FALSE;
}

}  // namespace Platform::Win
