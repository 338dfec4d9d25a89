#pragma once
// The window model: every window as data (class, parent and owner, place,
// styles, text, message maps, control state), the message queue, focus,
// activation, capture and key state.  It is the source of truth that the
// backends mirror and that tests read.  This header is for the stand-in's
// own code (controls, dialogs, backends, Drive); the editor uses Window.h.

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

class CMessageMap;
class CWindowImplRoot;
struct SWindow;

// A control's own state; each control class derives its own.
struct SControlState {
    virtual ~SControlState() = default;
};

// A window class: its name, the procedure that answers what no message map
// handled, the control state it makes, and its class cursor.
using WindowClassProc = LRESULT (*)(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam);
using ControlStateFactory = std::unique_ptr<SControlState> (*)();

struct SWindowClass {
    std::string name;
    WindowClassProc proc = nullptr;
    ControlStateFactory makeState = nullptr;
    HCURSOR cursor = nullptr;
};

// Registers a class (a second registration of a name keeps the first);
// answers the registered class.
SWindowClass& RegisterWindowClass(const SWindowClass& windowClass);
SWindowClass* FindWindowClass(std::string_view name);

// One message map of a window's subclass chain.
struct SMessageMapEntry {
    CMessageMap* map = nullptr;
    DWORD mapId = 0;
    CWindowImplRoot* owner = nullptr;  // told of the final message; may be null
};

struct SDialogState {
    int resourceId = 0;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    SIZE minTrackSize;  // zero: none
};

// A window's scroll bar (or a scroll bar control's own).
struct SScrollBarInfo {
    int minimum = 0;
    int maximum = 100;
    int page = 0;
    int position = 0;
    int trackPosition = 0;
};

struct SWindow {
    HWND handle = nullptr;
    SWindowClass* windowClass = nullptr;
    HWND parent = nullptr;  // of a child window
    HWND owner = nullptr;   // of a top-level window
    std::vector<HWND> children;
    RECT rect;  // the window rectangle: in the parent's client area for a child, on the screen otherwise
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    std::u16string text;
    HMENU menu = nullptr;
    HFONT font = nullptr;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR dialogResult = 0;  // DWLP_MSGRESULT
    std::vector<SMessageMapEntry> maps;  // the newest subclass last
    std::unique_ptr<SControlState> control;
    std::unique_ptr<SDialogState> dialog;
    bool invalid = false;
    bool eraseBackground = false;
    bool eraseLeftToPaint = false;  // WM_ERASEBKGND came and answered 0
    RECT invalidRect;
    bool destroying = false;
    int showCount = 0;  // how often ShowWindow made it visible
    SScrollBarInfo scrollBars[2];  // horizontal (also a scroll bar control's own), vertical
};

// The window behind a handle; null for a destroyed or unknown handle.
SWindow* FindWindowObject(HWND window);
// Keeps a window object alive across a call that may destroy the window.
std::shared_ptr<SWindow> HoldWindowObject(HWND window);
// Every live window in the order of creation.
std::vector<HWND> AllWindows();

// The control state of a window of the given kind, or null.
template <class TState>
TState* ControlStateOf(HWND window) {
    SWindow* object = FindWindowObject(window);
    return object != nullptr ? dynamic_cast<TState*>(object->control.get()) : nullptr;
}

// Window creation as CreateWindowEx does it, with an optional message map
// attached before WM_CREATE.
struct SCreateWindow {
    DWORD exStyle = 0;
    std::string className;
    std::u16string text;
    DWORD style = 0;
    // CW_USEDEFAULT in x picks a default place, in width a default size.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    HWND parent = nullptr;
    int id = 0;
    HMENU menu = nullptr;  // of a top-level window
    void* param = nullptr;
    CMessageMap* map = nullptr;
    CWindowImplRoot* mapOwner = nullptr;
    std::unique_ptr<SDialogState> dialog;
};
HWND CreateWindowFromModel(SCreateWindow create);

// Calls the window's message maps that are older than `from` (all of them
// for null), newest first, then its class procedure.
LRESULT CallOlderMaps(HWND window, const CMessageMap* from, UINT message, WPARAM wParam, LPARAM lParam);

// The generic window procedure of every class.
LRESULT DefWindowProcOf(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam);

// Notifications from a control to its parent.
LRESULT NotifyParentCommand(HWND control, WORD code);
LRESULT NotifyParent(HWND control, struct NMHDR& header);

// Sizes of the window frame: how far the client area lies inside the
// window rectangle.
RECT NonClientInsets(const SWindow& window);

// The screen of the headless backend.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// The screen the windows are shown on: the backend's, else the headless one.
SIZE ScreenSize();

// State of the message system.
struct SMessageState {
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    std::array<uint8_t, 256> keys{};  // bit 0x80 down, bit 0x01 toggled
    POINT cursorPos{kScreenWidth / 2, kScreenHeight / 2};
    DWORD messageTime = 0;
    int modalDepth = 0;
    // The loop that RunLoopUntil runs: PeekMessage at loop level 0 asks it
    // whether to hand out an injected WM_QUIT.
    struct SRunUntil {
        bool active = false;
        bool quitPending = false;
        int iterations = 0;
        int maxIterations = 0;
        bool capHit = false;
        bool (*check)(void* context) = nullptr;
        void* context = nullptr;
    } runUntil;
};
SMessageState& MessageState();

// Clears the whole model: windows, queue, focus, key state (tests).
void ResetWindowModel();

}  // namespace Platform::Win
