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

namespace Platform::Win::Wx {

class CMenuBarMirror {
public:
    CMenuBarMirror(HWND frame, wxFrame* widget) : m_Frame(frame), m_Widget(widget) {}
    // Builds the bar of the frame's menu again (or removes it).
    void Rebuild();
    // A change of a menu; false when the menu is not in this bar.
    bool MenuChanged(HMENU menu, int position, uint32_t what);
    HMENU Bar() const { return m_Bar; }

private:
    wxMenu* BuildMenu(HMENU menu);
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
