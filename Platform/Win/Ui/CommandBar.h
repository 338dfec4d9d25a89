#pragma once
// The flat menu bar of a frame: it takes over the frame's menu (which the
// frame then removes from itself), and it shows the images of toolbars
// handed to it.  Checking or enabling a command on the command bar reaches
// the toolbars it holds, so the update-UI state can treat it as a toolbar.

#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {

class CCommandBarCtrl : public CWindow {
public:
    CCommandBarCtrl(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return COMMANDBAR_CLASS; }
    HWND Create(HWND parent, const RECT& rect = RECT{}, DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                int id = 0);
    BOOL AttachMenu(HMENU menu);
    HMENU GetMenu() const;
    // Remembers the toolbar resource whose images the menu shows.
    BOOL LoadImages(int toolbarResource);
    BOOL AddToolBar(HWND toolBar);
};

// The command bar among the frame's (or its rebar's) children, or null.
HWND FindCommandBar(HWND frame);
// The menu a frame shows: its own, else its command bar's.
HMENU GetFrameMenu(HWND frame);

}  // namespace Platform::Win
