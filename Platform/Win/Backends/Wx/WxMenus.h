#pragma once
// A frame's menu bar as a wxMenuBar.  Items show their shortcut text (what
// follows "\t") but get no native accelerator: shortcuts reach the frame's
// message filter, as every key does.  Greyed and checked states follow the
// model; choosing an item sends WM_COMMAND, opening a menu
// WM_INITMENUPOPUP, as on the system the messages come from.

#include <cstdint>
#include <map>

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

private:
    void OnMenu(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);

    HWND m_Frame;
    wxFrame* m_Widget;
    HMENU m_Bar = nullptr;
    std::map<HMENU, wxMenu*> m_Menus;
    std::map<int, UINT> m_Commands;  // wx item id -> command
    std::map<UINT, int> m_Items;     // command -> wx item id
};

}  // namespace Platform::Win::Wx
