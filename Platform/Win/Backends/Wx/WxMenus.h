#pragma once
// A frame's menu bar as a wxMenuBar.  Items show their shortcut text (what
// follows "\t") but get no native accelerator: shortcuts reach the frame's
// message filter, as every key does.  Every command item can take a check
// mark, as on the system the model copies, so greyed, checked and text
// changes update the shown item in place; only a change of the menus'
// structure builds the bar again, and never while one of its menus is open
// (the toolkit is still walking it): then once the last one has closed.
// Choosing an item posts WM_COMMAND, opening a menu sends WM_INITMENUPOPUP,
// as on the system the messages come from.

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "Platform/Win/Ui/Types.h"

class wxCommandEvent;
class wxFrame;
class wxMenu;
class wxMenuBar;
class wxMenuEvent;
class wxWindow;

namespace Platform::Win::Wx {

// Shows the menu at the screen point over the owner's widget until the user
// chooses an item or dismisses it: the chosen command, 0 for none.
int RunPopupMenu(HMENU menu, POINT at, wxWindow* owner);

class CMenuBarMirror {
public:
    CMenuBarMirror(HWND frame, wxFrame* widget) : m_Frame(frame), m_Widget(widget) {}
    ~CMenuBarMirror();
    CMenuBarMirror(const CMenuBarMirror&) = delete;
    CMenuBarMirror& operator=(const CMenuBarMirror&) = delete;
    // Builds the bar of the frame's menu again (or removes it).
    void Rebuild();
    // A change of a menu; false when the menu is not in this bar.
    bool MenuChanged(HMENU menu, int position, uint32_t what);
    HMENU Bar() const { return m_Bar; }

    // A wx menu of the model's menu (its items get ids of their own).
    wxMenu* BuildMenu(HMENU menu);
    // The command of a built item's id; 0 for none.
    UINT CommandOf(int id) const;
    // Whether one of the bar's menus is open now.
    bool IsMenuOpen() const { return !m_Open.empty(); }

private:
    void OnMenu(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    // The shown item of the model's menu item; null when there is none.
    wxMenuItem* ShownItem(HMENU menu, int position) const;
    // A structural change: built again now, or once no menu is open.
    void RebuildWhenClosed();

    HWND m_Frame;
    wxFrame* m_Widget;
    HMENU m_Bar = nullptr;
    std::map<HMENU, wxMenu*> m_Menus;
    std::map<int, UINT> m_Commands;  // wx item id -> command
    std::set<wxMenu*> m_Open;        // the bar's menus open now
    bool m_RebuildPending = false;
    // Gone with the mirror: a rebuild queued after the menus closed finds
    // it expired.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

}  // namespace Platform::Win::Wx
