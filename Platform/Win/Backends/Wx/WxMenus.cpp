/*
 * Shows a frame's menu model as a native wx menu bar and sends the user's choices back as
 * WM_COMMAND. Rebuild makes the whole bar, while MenuChanged updates single items in place where
 * it can and otherwise asks for a rebuild. Two maps link the sides, model menu to wx menu and wx
 * id to command, and both are valid only for the bar built last. A bar must not be replaced while
 * one of its menus is open, so the open menus are tracked and a rebuild waits until the last has
 * closed. RunPopupMenu borrows the same building code for context menus.
 */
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
    // Only the first tab is replaced, the one that separates the shortcut from the text.
    const size_t tab = text.find(u'\t');
    if (tab != std::u16string::npos) text.replace(tab, 1, u"\u2003\u2003");
    return ToWx(text);
}

}  // namespace

// Calls itself for sub-menus and records each menu and command on the way. Every model item yields
// exactly one wx item, separators included, so positions agree on both sides; ShownItem depends on
// that. The caller owns the returned menu.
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
            // The new sub-menu now belongs to built and is deleted with it.
            wxMenuItem* item = built->AppendSubMenu(BuildMenu(GetSubMenu(menu, i)), label);
            item->Enable((state & (MF_GRAYED | MF_DISABLED)) == 0);
            continue;
        }
        const UINT command = GetMenuItemID(menu, i);
        // Each item gets an id of its own, so two items with the same command remain distinct. The
        // id stays reserved until Rebuild or the destructor gives it back.
        const int id = wxWindow::NewControlId();
        m_Commands[id] = command;
        // Any command item may be checked later.
        wxMenuItem* item = built->Append(id, label, wxEmptyString, wxITEM_CHECK);
        item->Check((state & MF_CHECKED) != 0);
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

// Waits until the user has chosen and returns the command, or 0 when the menu is dismissed.
// Nothing is posted, so acting on the result is up to the caller.
int RunPopupMenu(HMENU menu, POINT at, wxWindow* owner) {
    if (owner == nullptr || menu == nullptr) return 0;
    // Used only for BuildMenu and its id map. It has no frame or widget, so Rebuild must not be
    // called on it. It is declared before the menu, so the menu is destroyed first and its ids are
    // released afterwards.
    CMenuBarMirror items(nullptr, nullptr);
    std::unique_ptr<wxMenu> shown(items.BuildMenu(menu));
    const int id = owner->GetPopupMenuSelectionFromUser(*shown, owner->ScreenToClient(wxPoint(at.x, at.y)));
    return id == wxID_NONE ? 0 : static_cast<int>(items.CommandOf(id));
}

void CMenuBarMirror::Rebuild() {
    // Cleared first, so a rebuild already scheduled by OnMenuClose finds nothing left to do.
    m_RebuildPending = false;
    // The open set and the menu map point into the old bar, which is deleted below.
    m_Open.clear();
    for (const auto& [id, command] : m_Commands) wxWindow::UnreserveControlId(id);
    m_Menus.clear();
    m_Commands.clear();
    // The frame's own menu, else the one its command bar took over.
    m_Bar = GetFrameMenu(m_Frame);
    if (m_Bar == nullptr) {
        wxMenuBar* old = m_Widget->GetMenuBar();
        // SetMenuBar only detaches the old bar, so it is deleted here, after the frame has let go
        // of it.
        m_Widget->SetMenuBar(nullptr);
        delete old;
        return;
    }
    auto* bar = new wxMenuBar;
    const int count = GetMenuItemCount(m_Bar);
    for (int i = 0; i < count; ++i) {
        const HMENU popup = GetSubMenu(m_Bar, i);
        // An entry without a pop-up has no place in the wx bar, so positions there can be lower
        // than in the model.
        if (popup == nullptr) continue;
        bar->Append(BuildMenu(popup), MenuLabel(GetMenuString(m_Bar, static_cast<UINT>(i), MF_BYPOSITION)));
        const UINT state = GetMenuState(m_Bar, static_cast<UINT>(i), MF_BYPOSITION);
        // The index is that of the menu just appended, not i, which also counts the skipped
        // entries.
        if ((state & (MF_GRAYED | MF_DISABLED)) != 0) bar->EnableTop(bar->GetMenuCount() - 1, false);
    }
    wxMenuBar* old = m_Widget->GetMenuBar();
    m_Widget->SetMenuBar(bar);
    delete old;
    // Unbinding first leaves one handler however often the bar is rebuilt; otherwise one choice
    // would post its command several times.
    m_Widget->Unbind(wxEVT_MENU, &CMenuBarMirror::OnMenu, this);
    m_Widget->Bind(wxEVT_MENU, &CMenuBarMirror::OnMenu, this);
    m_Widget->Unbind(wxEVT_MENU_OPEN, &CMenuBarMirror::OnMenuOpen, this);
    m_Widget->Bind(wxEVT_MENU_OPEN, &CMenuBarMirror::OnMenuOpen, this);
    m_Widget->Unbind(wxEVT_MENU_CLOSE, &CMenuBarMirror::OnMenuClose, this);
    m_Widget->Bind(wxEVT_MENU_CLOSE, &CMenuBarMirror::OnMenuClose, this);
}

// Ids that are not in the map are passed on to other handlers.
void CMenuBarMirror::OnMenu(wxCommandEvent& event) {
    const auto found = m_Commands.find(event.GetId());
    if (found == m_Commands.end()) {
        event.Skip();
        return;
    }
    // The toolkit toggled the item's mark itself: the model's state shows.
    if (wxMenuBar* bar = m_Widget->GetMenuBar()) {
        HMENU popup = nullptr;
        int position = 0;
        wxMenuItem* item = bar->FindItem(event.GetId());
        if (item != nullptr && item->IsCheckable() && FindMenuCommand(m_Bar, found->second, &popup, &position)) {
            item->Check((GetMenuState(popup, static_cast<UINT>(position), MF_BYPOSITION) & MF_CHECKED) != 0);
        }
    }
    // Posted, as the system posts it once its menu has closed: what the
    // command does (a chooser, a new map) runs outside the toolkit's menu.
    PostMessage(m_Frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(found->second), 0), 0);
}

// Finds the model menu by searching the map for the wx menu, and ignores menus that are not part
// of this bar.
void CMenuBarMirror::OnMenuOpen(wxMenuEvent& event) {
    event.Skip();
    wxMenu* opened = event.GetMenu();
    HMENU menu = nullptr;
    for (const auto& [model, built] : m_Menus) {
        if (built == opened) menu = model;
    }
    if (menu == nullptr) return;
    // Must come before the message. Its handler may change the menu, and with the set filled
    // MenuChanged puts off a rebuild that would delete the menu being opened.
    m_Open.insert(opened);
    SendMessage(m_Frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
}

// With a sub-menu open inside its parent the set holds both, so closing the sub-menu alone does
// not start the rebuild.
void CMenuBarMirror::OnMenuClose(wxMenuEvent& event) {
    event.Skip();
    m_Open.erase(event.GetMenu());
    if (!m_Open.empty() || !m_RebuildPending) return;
    // Not inside the toolkit's closing of the menu: from the loop.
    std::weak_ptr<bool> alive = m_Alive;
    m_Widget->CallAfter([this, alive] {
        // Tested again because things may have changed since the call was queued: the mirror may
        // be gone, the rebuild done, or another menu opened. In the last case the request stays
        // pending until that menu closes.
        if (!alive.expired() && m_RebuildPending && m_Open.empty()) Rebuild();
    });
}

// Null when the menu is not shown or the position is outside it.
wxMenuItem* CMenuBarMirror::ShownItem(HMENU menu, int position) const {
    const auto found = m_Menus.find(menu);
    if (found == m_Menus.end() || position < 0 || static_cast<size_t>(position) >= found->second->GetMenuItemCount()) {
        return nullptr;
    }
    return found->second->FindItemByPosition(static_cast<size_t>(position));
}

void CMenuBarMirror::RebuildWhenClosed() {
    if (m_Open.empty()) {
        Rebuild();
    } else {
        m_RebuildPending = true;
    }
}

// Returns false only for a menu this bar does not show; true means the change is shown or a
// rebuild has been done or is pending. The new state is read from the model, so the model must be
// changed before this is called.
bool CMenuBarMirror::MenuChanged(HMENU menu, int position, uint32_t what) {
    if (menu != m_Bar && m_Menus.find(menu) == m_Menus.end()) return false;
    constexpr uint32_t kInPlace = MenuChangeGreyed | MenuChangeChecked | MenuChangeText;
    // An added or removed item shifts the positions after it, so anything beyond grey, check or
    // text needs a full rebuild, as does a change without a position.
    if ((what & ~kInPlace) != 0 || position < 0 || m_Widget->GetMenuBar() == nullptr) {
        RebuildWhenClosed();
        return true;
    }
    const UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // GetMenuState gives this value when there is no such item.
    if (state == 0xFFFFFFFF) {
        RebuildWhenClosed();
        return true;
    }
    const bool enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
    const wxString label = MenuLabel(GetMenuString(menu, static_cast<UINT>(position), MF_BYPOSITION));
    if (menu == m_Bar) {
        // A top menu: its place in the bar counts the pop-ups before it.
        wxMenuBar* bar = m_Widget->GetMenuBar();
        // With a pop-up, a plain entry and another pop-up in the model, position 2 is menu 1 in
        // the wx bar.
        size_t top = 0;
        for (int i = 0; i < position; ++i) {
            if (GetSubMenu(m_Bar, i) != nullptr) ++top;
        }
        if (GetSubMenu(m_Bar, position) == nullptr || top >= bar->GetMenuCount()) {
            RebuildWhenClosed();
            return true;
        }
        if ((what & MenuChangeGreyed) != 0) bar->EnableTop(top, enabled);
        if ((what & MenuChangeText) != 0) bar->SetMenuLabel(top, label);
        return true;
    }
    wxMenuItem* item = ShownItem(menu, position);
    // The shown item no longer matches the model, so it cannot be updated in place.
    if (item == nullptr || item->IsSeparator()) {
        RebuildWhenClosed();
        return true;
    }
    if ((what & MenuChangeGreyed) != 0) item->Enable(enabled);
    if ((what & MenuChangeChecked) != 0 && item->IsCheckable()) item->Check((state & MF_CHECKED) != 0);
    if ((what & MenuChangeText) != 0) item->SetItemLabel(label);
    return true;
}

}  // namespace Platform::Win::Wx
