#include "Platform/Win/Backends/Wx/WxMenus.h"

#include <wx/wx.h>

#include <memory>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Wx/WxText.h"
#include "Platform/Win/Ui/CommandBar.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win::Wx {
namespace {

// The item's text with its shortcut set apart by spaces, not by the tab
// from which wx would make a native accelerator.
wxString MenuLabel(std::u16string text) {
    const size_t tab = text.find(u'\t');
    if (tab != std::u16string::npos) text.replace(tab, 1, u"\u2003\u2003");
    return ToWx(text);
}

}  // namespace

wxMenu* CMenuBarMirror::BuildMenu(HMENU menu) {
    auto* built = new wxMenu;
    m_Menus[menu] = built;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        const wxString label = MenuLabel(GetMenuString(menu, static_cast<UINT>(i), MF_BYPOSITION));
        if ((state & MF_SEPARATOR) != 0) {
            built->AppendSeparator();
            continue;
        }
        if ((state & MF_POPUP) != 0) {
            wxMenuItem* item = built->AppendSubMenu(BuildMenu(GetSubMenu(menu, i)), label);
            item->Enable((state & (MF_GRAYED | MF_DISABLED)) == 0);
            continue;
        }
        const UINT command = GetMenuItemID(menu, i);
        const int id = wxWindow::NewControlId();
        m_Commands[id] = command;
        m_Items[command] = id;
        const bool checked = (state & MF_CHECKED) != 0;
        wxMenuItem* item = built->Append(id, label, wxEmptyString, checked ? wxITEM_CHECK : wxITEM_NORMAL);
        if (checked) item->Check(true);
        item->Enable((state & (MF_GRAYED | MF_DISABLED)) == 0);
    }
    return built;
}

UINT CMenuBarMirror::CommandOf(int id) const {
    const auto found = m_Commands.find(id);
    return found != m_Commands.end() ? found->second : 0;
}

CMenuBarMirror::~CMenuBarMirror() {
    for (const auto& [id, command] : m_Commands) wxWindow::UnreserveControlId(id);
}

int RunPopupMenu(HMENU menu, POINT at, wxWindow* owner) {
    if (owner == nullptr || menu == nullptr) return 0;
    CMenuBarMirror items(nullptr, nullptr);
    std::unique_ptr<wxMenu> shown(items.BuildMenu(menu));
    const int id = owner->GetPopupMenuSelectionFromUser(*shown, owner->ScreenToClient(wxPoint(at.x, at.y)));
    return id == wxID_NONE ? 0 : static_cast<int>(items.CommandOf(id));
}

void CMenuBarMirror::Rebuild() {
    for (const auto& [id, command] : m_Commands) wxWindow::UnreserveControlId(id);
    m_Menus.clear();
    m_Commands.clear();
    m_Items.clear();
    // The frame's own menu, else the one its command bar took over.
    m_Bar = GetFrameMenu(m_Frame);
    if (m_Bar == nullptr) {
        wxMenuBar* old = m_Widget->GetMenuBar();
        m_Widget->SetMenuBar(nullptr);
        delete old;
        return;
    }
    auto* bar = new wxMenuBar;
    const int count = GetMenuItemCount(m_Bar);
    for (int i = 0; i < count; ++i) {
        const HMENU popup = GetSubMenu(m_Bar, i);
        if (popup == nullptr) continue;
        bar->Append(BuildMenu(popup), MenuLabel(GetMenuString(m_Bar, static_cast<UINT>(i), MF_BYPOSITION)));
    }
    wxMenuBar* old = m_Widget->GetMenuBar();
    m_Widget->SetMenuBar(bar);
    delete old;
    m_Widget->Unbind(wxEVT_MENU, &CMenuBarMirror::OnMenu, this);
    m_Widget->Bind(wxEVT_MENU, &CMenuBarMirror::OnMenu, this);
    m_Widget->Unbind(wxEVT_MENU_OPEN, &CMenuBarMirror::OnMenuOpen, this);
    m_Widget->Bind(wxEVT_MENU_OPEN, &CMenuBarMirror::OnMenuOpen, this);
}

void CMenuBarMirror::OnMenu(wxCommandEvent& event) {
    const auto found = m_Commands.find(event.GetId());
    if (found == m_Commands.end()) {
        event.Skip();
        return;
    }
    SendMessage(m_Frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(found->second), 0), 0);
}

void CMenuBarMirror::OnMenuOpen(wxMenuEvent& event) {
    event.Skip();
    for (const auto& [menu, built] : m_Menus) {
        if (built == event.GetMenu()) SendMessage(m_Frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    }
}

bool CMenuBarMirror::MenuChanged(HMENU menu, int position, uint32_t what) {
    if (menu != m_Bar && m_Menus.find(menu) == m_Menus.end()) return false;
    if ((what & (MenuChangeGreyed | MenuChangeChecked)) != 0 && menu != m_Bar) {
        const UINT command = GetMenuItemID(menu, position);
        const auto found = m_Items.find(command);
        wxMenuItem* item = found != m_Items.end() ? m_Widget->GetMenuBar()->FindItem(found->second) : nullptr;
        const UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
        const bool checked = (state & MF_CHECKED) != 0;
        if (item != nullptr && (item->IsCheckable() || !checked)) {
            item->Enable((state & (MF_GRAYED | MF_DISABLED)) == 0);
            if (item->IsCheckable()) item->Check(checked);
            return true;
        }
    }
    Rebuild();
    return true;
}

}  // namespace Platform::Win::Wx
